#pragma once
// The link of one editing run to the external section editor, over the program's one DDE
// client (app/editing/dde_client.hpp), and the editor protocol: the service "VAZI2000", the
// section handle as the topic ("%8.8X"), every item and command with its data.
//
// A run: connect (250 ms, then up to 31 tries 250 ms apart), the set-up pokes, the page
// layout, four hot advise loops with acknowledgement, the run mode's command, and for a
// print its pause and the releases of a series; the window notices while it lasts;
// the advise stops and "/CMDSHUTDOWN" at its end. Results: 0, kNoEditorConnection (-11),
// kEditorNotConnected (-13), kEditorTransactionFailed (-21).
//
// The editor's reports come back through the client's callbacks: its advise data becomes
// the main frame's UM_EDITORREPORT (sent, or posted for "/READYTOPRINT", so that a
// series release waits for the transaction and message under way), its disconnect
// UM_CLOSESECTIONDOC. A report may arrive while a transaction of the run waits, and is
// then handled before that call returns; a disconnect only ever comes from the event
// loop, after the call that was waiting has returned.
//
// Texts go as bytes with their NUL, with no conversion to another code page: paths are
// the host's bytes and section texts code page 437, and both ends are this program's own.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/editing/dde_client.hpp"
#include "app/editing/section_frame.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/editor_run_options.hpp"
#include "store/header_layout.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
struct SystemPreferences;
}  // namespace zeq

namespace zeq::ui {

inline constexpr const char* kEditorService = "VAZI2000";

inline constexpr int kNoEditorConnection = -11;
inline constexpr int kEditorNotConnected = -13;
inline constexpr int kEditorTransactionFailed = -21;
// The end of a run the program asked for was refused by the user in the editor (Cancel),
// or no answer came within kEndAnswerWait: the run goes on.
inline constexpr int kEditorRunKept = -24;
inline constexpr int kEditorEndUnanswered = -25;

// Before the program ends a run on its own, the editor is asked whether it holds changes,
// and if so to put its own question ("Save changes to 01 23 45?"); the outcome is read
// while the program waits (see tools/section_editor: "WAIT", "SAVED", "DISCARDED",
// "KEEP", "NONE").
inline constexpr const char* kHasChangesItem = "/HASCHANGES";
inline constexpr const char* kAskSaveExitCommand = "/ASKSAVEEXIT";
inline constexpr const char* kEndAnswerItem = "/ENDANSWER";
// How long the program waits for the user's answer in the editor, and how often it looks.
inline constexpr std::chrono::minutes kEndAnswerWait{2};
inline constexpr std::chrono::milliseconds kEndAnswerPoll{100};

// The four advise loops, in the order they are started and stopped.
inline constexpr std::array<const char*, 4> kEditorAdviseItems{"/DOSAVE", "/DOSAVEEXIT", "/DODISCARD", "/READYTOPRINT"};

// Report codes of UM_EDITORREPORT.
inline constexpr int kReportSave = 1;
inline constexpr int kReportSaveAndExit = 2;
inline constexpr int kReportDiscard = 3;
inline constexpr int kReportSaveAs = 4;
inline constexpr int kReportReadyToPrint = 6;

// The code of an advise item, by exact comparison; 0 for any other item.
int editorReportCode(std::string_view item);

// What an editor's report data says: exactly four characters are the page count;
// otherwise characters 1-4 the page count, 5-7 the page width and 8-10 the character
// size, each its leading digits as a decimal number (none, or missing: 0).
struct EditorReportData {
  int pageCount = 0;
  int pageWidth = 0;
  int charSize = 0;
  friend bool operator==(const EditorReportData&, const EditorReportData&) = default;
};
EditorReportData readEditorReportData(std::string_view data);

// The section handle of a topic: its hexadecimal value's low 16 bits; none for a topic
// that is not a hexadecimal number.
std::optional<std::uint16_t> topicHandle(std::string_view topic);

// The number of the section a topic names, as the user reads it (UTF-8); empty when it
// names no section of a loaded project.
std::string editorTopicSection(ZEQPIO& store, std::string_view topic);

// The message of a report, packed as the main frame reads it (page count and character
// size in 8 bits); none for report code 0 or a topic that names no handle.
std::optional<messages::EditorReport> editorReport(std::string_view topic, std::string_view item,
                                                   std::string_view data);

// The client's three callbacks. `topic` is always the client's record, never a text
// from the editor.
void onEditorAdvise(messages::MessageBus& bus, const std::string& topic, const std::string& item,
                    const std::string& data);
// The editor's end of its conversation closes the run: marked with kEditorEndedMark
// unless the link ended it for the editor's fault (`faulted`, told to the user already).
void onEditorDisconnect(messages::MessageBus& bus, const std::string& topic, bool faulted = false);
inline void onTransactionComplete(const std::string& /*topic*/) {}
DdeClientCallbacks editorLinkCallbacks(messages::MessageBus& bus);

// The texts of the page-layout pokes of a layout.
std::string headerMainLayoutText(const HeaderLayout& layout);
std::string headerLinesText(const HeaderLayout& layout);
std::string headerJustificationText(const HeaderLayout& layout);

struct EditorLinkServices {
  TDDEClient* client = nullptr;                    // required
  ZEQPIO* store = nullptr;                         // required
  const SystemPreferences* preferences = nullptr;  // required
  // The pauses of the connect and of a print; empty: this thread sleeps.
  std::function<void(std::chrono::milliseconds)> sleep;
};

class EDIIntrf final : public EditorWindowLink {
 public:
  static constexpr std::chrono::milliseconds kConnectPause{250};
  static constexpr int kConnectAttempts = 32;  // the first one and 31 more
  static constexpr std::size_t kDataPathLength = 260;
  static constexpr std::size_t kPageCountAnswerSize = 80;

  explicit EDIIntrf(const EditorLinkServices& services);

  // The run's section: its handle, the topic made from it, and the data path's copy.
  void setSection(SectionHandle handle, const std::string& path);

  // ---- Members ----
  SectionHandle sectionHandle;
  std::string topic;     // "%8.8X" of the handle
  std::string dataPath;  // at most 260 bytes
  int suppressReformat = 0;
  int connected = 0;
  // After a connect that failed: why its last try failed (TDDEClient::lastConnectFailure).
  int connectFailure = 0;
  std::string pageCountAnswer;  // the page-count request's answer, at most 80 bytes with its NUL

  // Connects the run's topic: 0, or kNoEditorConnection after the last try (the topic is
  // then removed from the client and the time-out traced).
  int ddeInit();
  // Connects, sets up, starts the advise loops and executes the command (the run mode's,
  // "/FILEOPEN" ...) with the run's options or none.
  int sendCommand(const std::string& command, const EditorRunOptions* options);
  // The page width and header layout of a section.
  int setPageLayout(SectionHandle handle);
  // n > 0: "/PRINTRELEASEDOCUMENT n" (with " [SUPPRESSREFORMAT]" once a command had it);
  // else "/STOPPRINTER". Made whether connected or not.
  int printRelease(int n);
  // The window notices: kEditorNotConnected while not connected. `kind` 2 maximised,
  // 1 minimised, else normal.
  int retMoveWindow(int left, int top) override;
  int retResizeWindow(int kind, int cx, int cy) override;
  int sendActiveState(bool active);
  // "/GETPAGECNT" into pageCountAnswer.
  int requestPageCount();
  // The client's shared data word.
  int readSharedValue(std::uint32_t& out);
  // Stops the four loops (kEditorTransactionFailed at the first that cannot be stopped),
  // "/CMDSHUTDOWN" when connected, and removes the topic from the client.
  int ddeTerm();
  // Before the program ends the run itself: when the editor holds changes, its question
  // and the wait for the user's answer (the "/DOSAVEEXIT" or "/DODISCARD" report is
  // handled while it waits). 0: the run may end (nothing held, saved, discarded, not
  // connected, or an editor that does not know the question); kEditorRunKept: the user
  // keeps it; kEditorEndUnanswered: no answer within `wait`.
  int askToEnd(std::chrono::milliseconds wait = kEndAnswerWait);

  // The command's text as it is executed (without its suppress-reformat suffix).
  static std::string commandText(const std::string& command, const EditorRunOptions* options);

 private:
  int poke(const std::string& item, const std::string& text);
  int execute(const std::string& command);
  int setUpPokes(const EditorRunOptions* options);
  void pause(std::chrono::milliseconds time);

  TDDEClient& client_;
  ZEQPIO& store_;
  const SystemPreferences& prefs_;
  std::function<void(std::chrono::milliseconds)> sleep_;
};

}  // namespace zeq::ui
