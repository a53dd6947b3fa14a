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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/editing/temp_index_file.hpp"
#include "platform/dde/server.hpp"
#include "tools/section_editor/data_file.hpp"
#include "tools/section_editor/editor_script.hpp"
#include "tools/section_editor/page_count.hpp"
#include "tools/section_editor/page_layout.hpp"
#include "tools/section_editor/section_edits.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

class EditorService;
class EditorSession;

// What the program may ask before it ends a run on its own (Edit Section again, closing
// the project, leaving): whether the editor holds changes ("Y"/"N"), then the editor's
// own question, whose outcome the program reads while it waits: "WAIT" while the user
// has not answered, "SAVED" (the "/DOSAVEEXIT" report went first), "DISCARDED" (so did
// "/DODISCARD"), "KEEP" (the run goes on), "NONE" (nothing was held, nothing asked).
inline constexpr const char* kHasChangesItem = "/HASCHANGES";
inline constexpr const char* kAskSaveExitCommand = "/ASKSAVEEXIT";
inline constexpr const char* kEndAnswerItem = "/ENDANSWER";

// The user's answer to the question before the program ends a run.
enum class EndChoice { save, discard, keep };

// The recovery file is written this long after a change the user can see, so that a
// burst of typing makes one write: what was typed up to this long before the editor dies
// is in the file.
inline constexpr std::chrono::milliseconds kRecoveryDelay{250};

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
  // "Save changes to NUMBER?" before the program ends the run: the answer comes through
  // `answer`, later, and only while the session lasts. A window that cannot ask keeps
  // the run.
  virtual void askToSaveBeforeEnd(const std::string& /*number*/, std::function<void(EndChoice)> answer) {
    answer(EndChoice::keep);
  }
  // A recovery file of the section, written at `when`: answer(true) takes its text as
  // unsaved changes, answer(false) drops the file. Without an answer the file stays.
  virtual void offerRecovery(const std::string& /*number*/, const std::string& /*when*/,
                             std::function<void(bool)> /*answer*/) {}
};

// The batch runs that need the user.
enum class BatchDialog { replace, standards, spelling };

// What a batch run asks of the user through the windows; scripted runs have none. The
// dialogs are shown without waiting for them: the run's command is answered at once, and
// the session reports when the user is done.
class BatchUser {
 public:
  virtual ~BatchUser() = default;
  // A message (UTF-8) shown once the transaction at hand has been answered.
  virtual void tell(const std::string& message) = 0;
  // The dialog of `kind` over `text`; `done(keep)` once the user is done with it, keep
  // false when the changes are to be thrown away. Never called after the BatchUser goes.
  virtual void start(BatchDialog kind, SectionText& text, std::function<void(bool keep)> done) = 0;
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
  // The section's number as the questions name it: the name's leading number ("01 23 45"),
  // else the topic.
  std::string sectionNumber() const;
  // Changes not in the data file: edits (also those undone past the last save), or a
  // recovered text not yet saved. The one notion of unsaved work: the window's close and
  // its status, the program's "/HASCHANGES" and the end of a run all ask this.
  bool hasChanges() const { return edits_.modified() || text_.changed() || recovered_; }
  // A batch run's dialog holds changes the user has not yet kept or thrown away.
  bool batchHoldsChanges() const { return batchText_ && batchText_->changed(); }
  // What "/ENDANSWER" answers now.
  const std::string& endAnswer() const { return endAnswer_; }
  // The user's answer to the question before the program ends the run.
  void answerEnd(EndChoice choice);
  // The recovery file's answer: true takes its text as unsaved changes.
  void answerRecovery(bool take);
  // Where this section's recovery file is (empty when the private folder is refused).
  std::string recoveryFile() const;
  // Keeps the text as it stands in the recovery file when it differs from what the file
  // holds (`force`: even when it does not), while changes are held or the file keeps a
  // saved text; with neither (typing undone back to the data file's text) the file goes.
  void keepRecovery(bool force = false);
  // The periodic work of the service's loop: a change of the text is noticed, and the
  // recovery file written kRecoveryDelay after the first change it does not hold yet.
  void tick(Clock::time_point now);
  // When tick has the recovery file to write; none while nothing waits.
  std::optional<Clock::time_point> recoveryDue() const { return recoveryDue_; }
  bool fileOpen() const { return file_.isOpen(); }
  bool ended() const { return ended_; }
  // The section's text as the window edits it; the format line and every line left as
  // read are written back byte for byte.
  SectionText& text() { return text_; }
  const SectionText& text() const { return text_; }
  // The window's edits of the text, with their undo and redo.
  SectionEdits& edits() { return edits_; }
  const SectionEdits& edits() const { return edits_; }
  SessionWindow* window() { return window_.get(); }
  // The batch run's dialogs while a run that needs the user is under way.
  BatchUser* batchUser() { return batchUser_.get(); }
  // The width "/SETPAGEWIDTH" gave, 0 when none.
  int pageWidth() const;
  // The page format of `text` as the pokes give it: margins, width, the project's font.
  PageFormat pageFormat(const SectionText& text) const;
  // The pages `text` makes on that format: the page painter's count, which the reports
  // carry and "/GETPAGECNT" answers.
  int pagesOf(const SectionText& text) const;
  // The section as it stands laid out on pages, for the preview.
  struct Pages {
    std::vector<LaidOutPage> pages;
    PageFormat format;
  };
  Pages laidOutPages() const;
  // Prints pages `first` to `last` of the section as it stands, as a print command does:
  // empty, or why it could not be printed.
  std::string printNow(int first, int last);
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
  // The conversation was another run's (its data file named another section): the
  // session waits for its own again, with nothing of that one kept.
  void detachConversation();
  // A poke that arrived before the conversation was matched to this session: kept, not
  // answered (it was answered on arrival).
  void notePoke(const std::string& item, const std::string& text) { pokes_[item] = text; }
  // The pokes so far, taken away (a conversation that goes to another run takes them).
  std::map<std::string, std::string> takeEarlyPokes() { return std::exchange(pokes_, {}); }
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
      write,       // the data file gets `bytes` (and the text becomes them with `reload`)
      setLine,     // one line changed, then the text written
      report,      // advise data of `item`
      answer,      // the answer `status` to `txid`
      answerLate,  // the same, `milliseconds` from now; the queue goes on
      pause,
      waitAck,
      print,  // pages `first` to `last`
      openWindow,
      raiseWindow,
      closeWindow,
      closeFile,
      askEnd,      // the question before the program ends the run
      endAnswer,   // "/ENDANSWER" becomes `text` ("SAVED" becomes "KEEP" after a failed save)
      disconnect,  // the conversation ends, and with it the session
      end,         // the session ends
      exit,        // the program ends
      startBatch,  // the dialog of the batch run `item` shown
      tellUser,    // `text` told to the user
    };
    Kind kind = Kind::answer;
    std::string bytes{};
    bool reload = false;
    std::string item{};
    std::optional<std::string> data{};
    bool afterSave = false;  // report: left out when the save before it failed
    TransactionKind transaction = TransactionKind::execute;
    std::uint32_t txid = 0;
    dde::Status status = dde::Status::done;
    bool printResult = false;  // answer: refused when the print before it failed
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
  // A batch run's command: performed, or its dialog started, or told as not performed.
  void queueBatch(std::uint32_t txid, std::string_view word);
  // The section's bytes as they stand.
  std::string currentBytes() const;
  void startBatch(const std::string& word);
  void batchDone(bool keep);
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
  // Prints pages of `text`: empty, or the message that says why not.
  std::string printText(const SectionText& text, int first, int last);
  // At "/FILEOPEN": a recovery file of the section is offered back, once.
  void offerRecovery();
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
  // The text as last opened or saved: its page count is what the reports carry.
  std::string savedBytes_;
  mutable PageCounter pageCounter_;  // the window's status asks on every caret move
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
  std::unique_ptr<BatchUser> batchUser_;
  std::unique_ptr<SectionText> batchText_;
  // The question before the program's end of the run, and the recovery file.
  std::string endAnswer_ = "NONE";
  bool userEnded_ = false;  // the user saved-and-closed or discarded: nothing to recover
  bool recovered_ = false;  // the text holds a recovered text not yet saved
  bool offered_ = false;
  // The bytes this session last wrote to (or found in) the recovery file; none while it
  // knows of no file.
  std::optional<std::string> recoveryKept_;
  // The file holds a text saved into the data file, which the program may not have
  // committed yet: a discard of later typing leaves it that text.
  bool holdsSaved_ = false;
  // Changes of the text made other than through edits_ (a held line, a recovered text).
  std::uint64_t textRevision_ = 0;
  std::uint64_t seenRevision_ = 0;
  std::optional<Clock::time_point> recoveryDue_;
  // The recovery file becomes `bytes`, the text last saved into the data file.
  void keepSavedText(const std::string& bytes);
  std::uint64_t revision() const { return edits_.revision() + textRevision_; }
};

}  // namespace zeq::section_editor
