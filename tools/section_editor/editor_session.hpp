#pragma once
// One section in the stand-in editor: the index file it came from, its locked data file,
// its text, what the program poked, and the conversation on its topic (the section
// handle as "%8.8X").
//
// What the editor does goes through one queue of steps, run in order: saves, reports,
// answers, prints, pauses. Two rules hold it back:
//  - a save (a write of the data file) and a report wait until the last report was
//    acknowledged, since the program reads the file while it handles a report;
//  - a step waits for every step before it, so a report put before an answer goes out
//    before it. For every command but "/FILEOPEN" the final report goes before the
//    command's answer: a batch run's window closes as soon as the command is answered.
// The data file is closed before the final report ("/DOSAVEEXIT", "/DODISCARD"), so the
// program's removal finds it free while it handles that report.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/temp_index_file.hpp"
#include "platform/dde/server.hpp"
#include "tools/section_editor/data_file.hpp"
#include "tools/section_editor/editor_script.hpp"
#include "tools/section_editor/section_edits.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

class EditorService;
class EditorSession;

// The character size the editor reports: the size the store takes when an editor reports
// none, so that a save through this editor changes no section's width.
inline constexpr int kCharacterSize = 66;

// What a section's window does when the session asks; scripted runs have none.
class SessionWindow {
 public:
  virtual ~SessionWindow() = default;
  // "/FILEOPEN": shown and raised, maximised for "[OPENWINDOWSFULL]", with the tool bar
  // for "[ICONBAR]".
  virtual void open(bool maximised, bool toolBar) = 0;
  virtual void moveTo(int left, int top) = 0;
  // kind: "MAX", "MIN" or "NORM".
  virtual void resize(const std::string& kind, int width, int height) = 0;
  virtual void raise() = 0;
  // The text or the section's name changed under the window.
  virtual void refresh() = 0;
  // A save that could not be written.
  virtual void showError(const std::string& message) = 0;
  // The session no longer shows the window: it goes.
  virtual void close() = 0;
};

class EditorSession {
 public:
  using Clock = std::chrono::steady_clock;

  EditorSession(EditorService& service, std::string indexPath, ui::TempIndexRecord record);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // Opens, locks and reads the data file: true, or false with `error`.
  bool open(std::string& error);

  const std::string& topic() const { return topic_; }
  const std::string& indexPath() const { return indexPath_; }
  const std::string& dataPath() const { return record_.dataPath; }
  bool french() const { return record_.languageFlag != 0; }
  // What "/SETSECTIONNAME" gave, as UTF-8; empty before.
  std::string sectionName() const;
  // What the program poked for `item`, as it came; none before.
  std::optional<std::string> poked(const std::string& item) const;
  bool fileOpen() const { return file_.isOpen(); }
  bool ended() const { return ended_; }
  // The section's text as the window edits it; the format line and every line left as
  // read are written back byte for byte.
  SectionText& text() { return text_; }
  const SectionText& text() const { return text_; }
  // The window's edits of the text, with their undo and redo.
  SectionEdits& edits() { return edits_; }
  const SectionEdits& edits() const { return edits_; }
  // The text differs from what the data file holds (edits not saved, or undone past the
  // last save).
  bool hasUnsavedChanges() const { return edits_.modified() || text_.changed(); }
  SessionWindow* window() { return window_.get(); }
  // "%4.4d%3.3d%3.3d": the page count of the text as saved (what the program checks in),
  // the width "/SETPAGEWIDTH" gave (0 when none or when it does not fit its three digits)
  // and kCharacterSize.
  std::string adviseData() const;

  // The window's commands. save and saveAndClose answer why the text cannot be saved
  // (nothing is done then), in the run's language, or empty.
  std::string save();
  std::string saveAndClose();
  void discard();
  // What "/FILEOPEN" does: the window shown (made when there is none).
  void openWindow();

  // The conversation on the topic; false when one is open already.
  bool attach(dde::ConversationId conversation);
  dde::ConversationId conversation() const { return conversation_; }
  bool everConnected() const { return everConnected_; }
  Clock::time_point created() const { return created_; }

  // Its transactions, as the server hands them on.
  dde::Answer onPoke(std::uint32_t txid, const std::string& item, const std::string& text);
  dde::Answer onExecute(std::uint32_t txid, const std::string& command);
  dde::Answer onRequest(std::uint32_t txid, const std::string& item, std::string& text);
  dde::Answer onAdviseStart(std::uint32_t txid, const std::string& item, std::uint8_t flags);
  dde::Answer onAdviseStop(std::uint32_t txid, const std::string& item);
  void onAdviseAck(const std::string& item);
  void onDisconnect();

  // Runs the queue as far as it may now. Never inside a server callback: an answer given
  // there would find no transaction waiting for it yet.
  void advance();
  // When a pause ends; none when nothing waits for time.
  std::optional<Clock::time_point> wakeTime() const;
  // Ends the session: the window goes, the file closes, the conversation (if any) ends.
  void end();

 private:
  struct Step {
    enum class Kind {
      write,        // the data file gets `bytes` (and the text becomes them with `reload`)
      setLine,      // one line changed, then the text written
      report,       // advise data of `item`
      answer,       // the answer `status` to `txid`
      answerLate,   // the same, `milliseconds` from now; the queue goes on
      pause,
      waitAck,
      print,        // pages `first` to `last`
      openWindow,
      raiseWindow,
      closeWindow,
      closeFile,
      disconnect,   // the conversation ends, and with it the session
      end,          // the session ends
      exit,         // the program ends
    };
    Kind kind = Kind::answer;
    std::string bytes{};
    bool reload = false;
    std::string item{};
    std::optional<std::string> data{};
    bool afterSave = false;     // report: left out when the save before it failed
    TransactionKind transaction = TransactionKind::execute;
    std::uint32_t txid = 0;
    dde::Status status = dde::Status::done;
    bool printResult = false;   // answer: refused when the print before it failed
    int milliseconds = 0;
    int first = 0, last = 0;
    std::size_t row = 0;
    int level = 0;
    std::string text{};
  };

  dde::Server& server();
  void queue(Step step) { outbox_.push_back(std::move(step)); }
  void queueAnswer(TransactionKind kind, std::uint32_t txid, dde::Status status = dde::Status::done,
                   bool printResult = false);
  void queueReport(const std::string& item, bool afterSave = false);
  // The text made the saved text and queued for writing, then the report `report`; false
  // with `problem` when it cannot be written.
  bool queueSave(const std::string& report, std::string& problem);
  void queueScript(const ScriptRule& rule, TransactionKind kind, std::uint32_t txid, const std::string& name,
                   const std::string& text);
  // What the editor does without a script.
  void queueStandard(TransactionKind kind, std::uint32_t txid, const std::string& name, const std::string& text);
  void queueExecute(std::uint32_t txid, const std::string& command);
  bool waitsForAck(const Step& step) const;
  void run(Step& step);
  // The text's bytes, or none with `problem` told in the run's language.
  std::optional<std::string> serialized(std::string& problem) const;
  // The text becomes what was saved: its lines are as read from `bytes` from now on.
  // `edited`: the bytes are the window's edits (they can still be undone), else they came
  // from elsewhere (nothing to undo).
  void saved(const std::string& bytes, bool edited);
  void sendAnswer(const Step& step);
  void tell(const std::string& message);
  std::string requestAnswer(const std::string& item) const;
  // Answers a transaction through the queue when a rule names it, else at once.
  dde::Answer answerOf(TransactionKind kind, std::uint32_t txid, const std::string& name, const std::string& text);

  EditorService& service_;
  std::string indexPath_;
  ui::TempIndexRecord record_;
  std::string topic_;
  DataFile file_;
  SectionText text_;
  SectionEdits edits_{text_, record_.languageFlag != 0};
  // The data file's bytes as opened: a series section's series file.
  std::string openedBytes_;
  std::map<std::string, std::string> pokes_;
  std::map<std::string, std::uint8_t> adviseFlags_;
  std::unique_ptr<SessionWindow> window_;
  dde::ConversationId conversation_ = 0;
  bool everConnected_ = false;
  Clock::time_point created_ = Clock::now();
  std::deque<Step> outbox_;
  std::optional<std::string> awaitingAck_;  // the item of the report whose ADVACK is due
  std::optional<Clock::time_point> pauseUntil_;
  int savedPages_ = 1;
  bool saveFailed_ = false;
  bool printFailed_ = false;
  struct Series {
    int first = 0, last = 0;
    // The texts of the series file the session opened on, entry by entry.
    std::vector<std::optional<std::string>> texts;
  };
  std::optional<Series> series_;
  bool ended_ = false;
  bool advancing_ = false;
};

}  // namespace zeq::section_editor
