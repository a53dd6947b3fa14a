#pragma once
// The stand-in editor's service "VAZI2000": one server socket, a session per open
// section (served on its topic; each session keyed by its conversation, and two sections
// of one handle from two programs told apart by the data file their run names), the topic "SYSTEM" through which a second instance hands
// its index file over ("/OPENINDEXFILE <path>"), and the watch on the private folder
// that serves each new "XKBExec" index file. No threads: the host calls pump() whenever
// one of descriptors() is readable or nextTimeoutMs() has passed.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dde/server.hpp"
#include "platform/shell/shell.hpp"
#include "tools/section_editor/editor_script.hpp"
#include "tools/section_editor/editor_session.hpp"
#include "tools/section_editor/page_print.hpp"
#include "tools/section_editor/transcript.hpp"

namespace zeq::section_editor {

inline constexpr const char* kServiceName = "VAZI2000";
inline constexpr const char* kSystemTopic = "SYSTEM";
inline constexpr const char* kOpenIndexCommand = "/OPENINDEXFILE";
// A section nobody connects to within this time is closed (its file freed): the program
// gives up connecting long before.
inline constexpr std::chrono::seconds kConnectWait{30};

using WindowFactory = std::function<std::unique_ptr<SessionWindow>(EditorSession&)>;
using BatchUserFactory = std::function<std::unique_ptr<BatchUser>(EditorSession&)>;

struct ServiceOptions {
  std::optional<EditorScript> script{};
  std::string printProgram = kDefaultPrintProgram;
  // The printer lp is given; none: the user's default destination, which the program's
  // Print Setup sets.
  std::function<std::string()> printDestination{};
  WindowFactory windows{};                            // none: no windows (scripted mode)
  BatchUserFactory batchUser{};                       // none: the runs that need the user are not run
  shell::Shell* shell = nullptr;                      // none: the current shell
  std::function<void(const std::string&)> message{};  // none: standard error
};

// Reads an index file as the editor takes it: only a "ZEQEDIT" line of a file of ours in
// the private folder. The record, or none with `error`.
std::optional<ui::TempIndexRecord> readEditorIndexFile(const std::string& path, std::string& error);

// Hands an index file to the editor that serves the service: 0 when it took it, 1 when it
// refused it (`error` says so), -1 when no editor answers there.
int handOverIndexFile(const std::string& path, std::string& error);

class EditorService {
 public:
  using Clock = std::chrono::steady_clock;

  explicit EditorService(ServiceOptions options);
  ~EditorService();
  EditorService(const EditorService&) = delete;
  EditorService& operator=(const EditorService&) = delete;

  // The transcript of every transaction from now on: true, or false with `error`.
  bool openTranscript(const std::string& path, std::string& error);
  // Listens on the service: dde::kDone, dde::kServiceInUse (a live editor serves it), or
  // another result of dde::Server::listen.
  int listen();
  // Serves each new "XKBExec" index file of the private folder: true, or false with `error`.
  bool watchExecFiles(std::string& error);

  // A session for an index file, its data file open and locked; none with `error`.
  EditorSession* openIndexFile(const std::string& path, std::string& error);
  // Ends every session (their files close).
  void endAll();
  // Takes the signals that end the editor from `fd` (a signalfd of SIGTERM, SIGHUP and
  // SIGINT, owned from now on): at the first, every session keeps its changes in its
  // recovery file and ends, and the editor finishes.
  void watchEndSignals(int fd);
  // The signal that ended the editor; 0 when none did.
  int endingSignal() const { return endingSignal_; }
  const std::vector<std::unique_ptr<EditorSession>>& sessions() const { return sessions_; }

  std::vector<int> descriptors() const;
  // Milliseconds until pump() has timed work to do; -1 when nothing waits for time.
  int nextTimeoutMs() const;
  void pump();
  // Every session has ended, or a script ended the program.
  bool finished() const;
  int exitStatus() const { return exitStatus_; }

  // For the sessions.
  dde::Server& server() { return server_; }
  Transcript& transcript() { return transcript_; }
  const EditorScript* script() const { return options_.script ? &*options_.script : nullptr; }
  const std::string& printProgram() const { return options_.printProgram; }
  // The printer a print goes to now (empty: lp's own choice).
  std::string printDestination();
  shell::Shell& shell();
  std::unique_ptr<SessionWindow> makeWindow(EditorSession& session);
  std::unique_ptr<BatchUser> makeBatchUser(EditorSession& session);
  bool hasBatchUser() const { return static_cast<bool>(options_.batchUser); }
  void after(std::chrono::milliseconds delay, std::function<void()> work);
  void requestExit(int status);
  void message(const std::string& text);

 private:
  EditorSession* sessionOf(dde::ConversationId conversation);
  // The sections of a topic that wait for their conversation.
  std::vector<EditorSession*> waitingSessions(const std::string& topic);
  EditorSession* sessionWithData(const std::string& topic, const std::string& dataPath);
  // A poke of a conversation not yet matched, or the data file a matched one names: the
  // answer when the service gives it, none when the session answers.
  std::optional<dde::Answer> matchByFileSpec(dde::ConversationId c, const std::string& item, const std::string& text);
  // A conversation of no section here: ended once its transaction is answered.
  void endConversationSoon(dde::ConversationId c);
  std::string topicOf(dde::ConversationId conversation);
  bool onConnect(dde::ConversationId conversation, const std::string& topic);
  dde::Answer onSystemExecute(const std::string& command);
  void readExecFileEvents();
  void readEndSignals();
  void runTimers();

  ServiceOptions options_;
  dde::Server server_;
  Transcript transcript_;
  std::vector<std::unique_ptr<EditorSession>> sessions_;
  std::set<dde::ConversationId> system_;
  // Conversations on a topic several sections wait on, with the pokes that came before
  // the data file named their run.
  std::map<dde::ConversationId, std::vector<std::pair<std::string, std::string>>> pending_;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  int refuseLeft_ = 0;
  int watchFd_ = -1;
  std::string watchedFolder_;
  int signalFd_ = -1;
  int endingSignal_ = 0;
  bool exitRequested_ = false;
  int exitStatus_ = 0;
};

}  // namespace zeq::section_editor
