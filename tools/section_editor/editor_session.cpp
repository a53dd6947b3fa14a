/*
 * Serves one open section: it holds the text, answers the program's transactions and carries out
 * the work they ask for. Transactions reach answerOf(), which takes a script rule first and the
 * built-in behaviour otherwise, and turns the work into Steps in outbox_. advance() runs those
 * steps in order, stopping at a pause or at a report not yet acknowledged, so the order of
 * queueing is the order the program sees. text_ is the text being edited, savedBytes_ the text
 * last taken as saved, and openedBytes_ what the file held when it was opened. Unsaved changes go
 * to a recovery file through tick() and end().
 */
#include "tools/section_editor/editor_session.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <span>
#include <sstream>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage/codepage.hpp"
#include "store/project_header.hpp"
#include "store/section_handle.hpp"
#include "store/series_file.hpp"
#include "tools/section_editor/batch_runs.hpp"
#include "tools/section_editor/editor_service.hpp"
#include "tools/section_editor/editor_texts.hpp"
#include "tools/section_editor/page_count.hpp"
#include "tools/section_editor/page_layout.hpp"
#include "tools/section_editor/page_print.hpp"
#include "store/recovery_file.hpp"
#include "tools/section_editor/section_edits.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

namespace {

using Kind = TransactionKind;

// The commands of the batch run modes.
constexpr std::array<std::string_view, 11> kBatchCommands = {
    "/GLOBREPL", "/STDSCHECK",  "/SPELLCHECK", "/DROPSPECS",  "/DROPOPTIONS", "/REFORMAT",
    "/RENUMBER", "/SEPARATE_Y", "/SEPARATE_N", "/UNSEPARATE", "/EXPORTWP6"};

// The runs nothing defines the work of, with the string of their name: told, not done.
struct NotPerformed {
  std::string_view command;
  int nameId;
};
// Each command here must also stand in kBatchCommands, because queueExecute() sends only those to
// queueBatch().
constexpr std::array<NotPerformed, 5> kNotPerformed = {
    {{"/DROPOPTIONS", 461}, {"/SEPARATE_Y", 462}, {"/SEPARATE_N", 463}, {"/UNSEPARATE", 464}, {"/EXPORTWP6", 465}}};

namespace text_id {
constexpr int kNotPerformed = 460;       // %1 command, %2 its name, %3 the section
constexpr int kNeedsWindows = 466;       // %1 command, %2 the section
constexpr int kCannotStore = 467;        // %1 command, %2 line, %3 the section
constexpr int kBatchHoldsChanges = 472;  // %1 the section
}  // namespace text_id

// These two are the final reports of a run: run() closes the data file before it posts either of
// them.
constexpr std::string_view kDiscard = "/DODISCARD";
constexpr std::string_view kSaveExit = "/DOSAVEEXIT";

// Without a blank, find() gives npos and the whole text is the word.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The whole string must be a number that fits: "", "12x" and "+5" all fail. After a failure `out`
// may still have changed ("12x" leaves 12), so callers look at it only on success.
bool toInt(std::string_view s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "COMMAND Y|N Y|N FIRST LAST [...]": the page range.
bool printRange(const std::string& command, int& first, int& last) {
  // "/PRINTDOCUMENT Y N 2 5" gives first 2 and last 5. The two Y/N words are checked for form and
  // not used further, and whether first lies before last is not checked here.
  const std::vector<std::string> w = wordsOf(command);
  auto yesNo = [](const std::string& s) { return s == "Y" || s == "N"; };
  return w.size() >= 5 && yesNo(w[1]) && yesNo(w[2]) && toInt(w[3], first) && toInt(w[4], last);
}

// The default font and width of the project "/SETPROJNAME" named, from its file's header;
// nothing when the file cannot be read as a project (the built-in format stands then).
ProjectFont projectFontOfFile(const std::string& path) {
  ProjectFont font;
  if (path.empty()) return font;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe; the
  // regular-file test below then turns such files away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return font;
  struct stat st{};
  std::array<std::uint8_t, ProjectHeader::kSize> bytes{};
  std::size_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A read may deliver less than was asked for, so it goes on until the header is full or the
    // file ends.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  // A file shorter than a header counts as no project.
  if (got != bytes.size()) return font;
  const ProjectHeader header = ProjectHeader::fromBytes(bytes);
  if (header.magic != ProjectHeader{}.magic) return font;
  return projectFontOf(header);
}

// An item that was not poked and one poked with empty text look the same here; poked() tells them
// apart.
std::string pokeOf(const std::map<std::string, std::string>& pokes, const std::string& item) {
  auto it = pokes.find(item);
  return it == pokes.end() ? std::string() : it->second;
}

dde::Status statusOf(ScriptAction::Answer a) {
  switch (a) {
    case ScriptAction::Answer::refused: return dde::Status::refused;
    case ScriptAction::Answer::busy: return dde::Status::busy;
    // never and late do not arrive here, as queueScript() deals with both before it asks for a
    // status.
    default: return dde::Status::done;
  }
}

}  // namespace

// topic_ is made from the member record_, not from the moved-from parameter, so record_ has to be
// initialised before it.
EditorSession::EditorSession(EditorService& service, std::string indexPath, ui::TempIndexRecord record)
    : service_(service),
      indexPath_(std::move(indexPath)),
      record_(std::move(record)),
      topic_(formatHandle(record_.sectionHandle)) {}

// The dialog goes first because its callback points back into this session. Nothing is written for
// recovery here; that is the work of end().
EditorSession::~EditorSession() {
  batchUser_.reset();
  if (window_) window_->close();
}

dde::Server& EditorSession::server() { return service_.server(); }

// The file stays open after success, since later saves write through file_; a failure closes it
// again. openedBytes_ is not changed after this: series printing reads it, and currentBytes()
// falls back on it.
bool EditorSession::open(std::string& error) {
  std::string bytes;
  if (!file_.open(record_.dataPath, error) || !file_.read(bytes, error)) {
    file_.close();
    return false;
  }
  text_ = SectionText::parse(bytes);
  savedBytes_ = bytes;
  edits_.reset();
  openedBytes_ = std::move(bytes);
  return true;
}

// Built afresh from the pokes at each call, including a read of the project file's header, so a
// poke that comes later counts from the next call on.
PageFormat EditorSession::pageFormat(const SectionText& text) const {
  return pageFormatOf(text, projectFontOfFile(pokeOf(pokes_, "/SETPROJNAME")), pokeOf(pokes_, "/SETPRINTMARGINS"),
                      pokeOf(pokes_, "/SETPAGEWIDTH"));
}

int EditorSession::pagesOf(const SectionText& text) const { return pageCounter_.pagesOf(text, pageFormat(text)); }

EditorSession::Pages EditorSession::laidOutPages() const {
  Pages out;
  out.format = pageFormat(text_);
  out.pages = layOutPages(text_, out.format);
  return out;
}

// Returns an empty string on success and the message for the user otherwise; callers test for
// empty.
std::string EditorSession::printText(const SectionText& text, int first, int last) {
  const PageFormat format = pageFormat(text);
  PrintJob job;
  job.program = service_.printProgram();
  // Only lp is told the printer; asking the printing system for it costs a connection.
  if (std::filesystem::path(job.program).filename() == "lp") job.destination = service_.printDestination();
  job.title = sectionName().empty() ? topic_ : sectionName();
  std::string error;
  if (printPages(service_.shell(), job, layOutPages(text, format), format, first, last, error)) return {};
  return EditorTexts::of(french()).text(kPrintFailedText, {error});
}

std::string EditorSession::printNow(int first, int last) { return printText(text_, first, last); }

// Converted to UTF-8 for showing and printing. The recovery key in sectionNumber() uses the bytes
// as they were poked.
std::string EditorSession::sectionName() const {
  auto it = pokes_.find("/SETSECTIONNAME");
  return it == pokes_.end() ? std::string() : codepage::hostToUtf8(it->second);
}

std::optional<std::string> EditorSession::poked(const std::string& item) const {
  auto it = pokes_.find(item);
  if (it == pokes_.end()) return std::nullopt;
  return it->second;
}

// Part of what identifies the recovery file. Writing, reading and removing it all go through here,
// so they agree on the section as long as the pokes stay the same.
std::string EditorSession::sectionNumber() const {
  return recoverySection(poked("/SETSECTIONNAME").value_or(std::string()), topic_);
}

// ---- The recovery file ----

std::string EditorSession::recoveryFile() const {
  // An empty path means there is no recovery folder; callers then do without recovery and go on.
  std::string folder;
  if (recoveryFolder(folder) != 0) return {};
  return recoveryPath(folder, poked("/SETPROJNAME").value_or(std::string()), sectionNumber());
}

// Writes the current text to the recovery file, or removes the file when there is nothing to keep.
// `force` writes even when the file is believed to hold the same bytes already.
void EditorSession::keepRecovery(bool force) {
  // Nothing held and no save to keep: the section's file holds it all (typing undone
  // back to it leaves no file).
  if (!hasChanges() && !holdsSaved_) {
    if (recoveryKept_) {
      if (const std::string path = recoveryFile(); !path.empty()) removeRecovery(path);
      recoveryKept_.reset();
    }
    return;
  }
  std::string problem;
  // A text a save would refuse is not kept half: the file keeps what it held.
  std::optional<std::string> bytes = serialized(problem);
  if (!bytes) return;
  // recoveryKept_ is what the file was last known to hold, which spares a write when a change has
  // been undone back to it.
  if (!force && recoveryKept_ == *bytes) return;
  const std::string path = recoveryFile();
  if (path.empty()) return;
  Recovery r{poked("/SETPROJNAME").value_or(std::string()), sectionNumber(),
             static_cast<std::int64_t>(std::time(nullptr)), *bytes};
  std::string error;
  if (!writeRecovery(path, r, error)) {
    service_.message(topic_ + ": the unsaved changes cannot be kept for recovery: " + error);
    return;
  }
  // Set only after a write that worked, so a failed one is not mistaken for a kept text next time.
  recoveryKept_ = std::move(*bytes);
}

void EditorSession::keepSavedText(const std::string& bytes) {
  // Saved, but only into the program's memory until it commits the project: the file
  // keeps the saved text for the program to remove once a commit holds it.
  recovered_ = false;
  // From here on keepRecovery() leaves the file in place even with no unsaved changes, as it now
  // holds a save.
  holdsSaved_ = true;
  if (recoveryKept_ == bytes) return;
  const std::string path = recoveryFile();
  if (path.empty()) return;
  std::string error;
  if (!writeRecovery(path,
                     {poked("/SETPROJNAME").value_or(std::string()), sectionNumber(),
                      static_cast<std::int64_t>(std::time(nullptr)), bytes},
                     error)) {
    service_.message(topic_ + ": the saved text cannot be kept for recovery: " + error);
    return;
  }
  recoveryKept_ = bytes;
}

// Example: a change at time 0 sets the due time to kRecoveryDelay, and further typing before then
// does not move it. Someone who types without a break therefore still gets the text kept.
void EditorSession::tick(Clock::time_point now) {
  if (ended_) return;
  if (const std::uint64_t seen = revision(); seen != seenRevision_) {
    seenRevision_ = seen;
    // The first change the file does not hold sets the time; later ones go with it.
    if (!recoveryDue_) recoveryDue_ = now + kRecoveryDelay;
  }
  if (!recoveryDue_ || now < *recoveryDue_) return;
  // Cleared before the write, so the next change starts a new delay.
  recoveryDue_.reset();
  keepRecovery();
}

void EditorSession::answerRecovery(bool take) {
  const std::string path = recoveryFile();
  std::string error;
  // Read again rather than carried over from the offer, as the answer may come much later.
  std::optional<Recovery> r =
      path.empty() ? std::nullopt
                   : readRecovery(path, poked("/SETPROJNAME").value_or(std::string()), sectionNumber(), error);
  if (!take || !r) {
    if (!path.empty()) removeRecovery(path);
    recoveryKept_.reset();
    holdsSaved_ = false;
    return;
  }
  // Unsaved changes, as if typed: nothing of the file's own text is lost until a save.
  text_ = SectionText::parse(r->text);
  edits_.reset();
  recovered_ = true;
  ++textRevision_;
  // Without this, tick() would take the restored text for new typing and start a delay to write
  // back what the file already holds.
  seenRevision_ = revision();
  recoveryKept_ = r->text;
  if (window_) window_->refresh();
}

void EditorSession::offerRecovery() {
  const EditorScript* script = service_.script();
  const ScriptChoice scripted = script ? script->recovery : ScriptChoice::unset;
  // Offered once per session. With neither a window nor a scripted choice nobody can answer, so
  // offered_ stays false and a window opened later can still ask.
  if (offered_ || (!window_ && scripted == ScriptChoice::unset)) return;
  offered_ = true;
  const std::string path = recoveryFile();
  if (path.empty()) return;
  std::string error;
  std::optional<Recovery> r = readRecovery(path, poked("/SETPROJNAME").value_or(std::string()), sectionNumber(), error);
  if (!error.empty()) service_.message(error);
  if (!r) return;
  std::string problem;
  // A file that holds what the section holds now has nothing to give back; it may be a
  // save the program has not committed yet, which the program removes once it has.
  if (std::optional<std::string> now = serialized(problem); now && *now == r->text) {
    recoveryKept_ = r->text;
    holdsSaved_ = true;
    return;
  }
  char when[64] = "";
  const std::time_t t = static_cast<std::time_t>(r->writtenAt);
  std::tm local{};
  // If the time cannot be converted, `when` stays empty and the offer is made without it.
  if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  // An unset choice has already returned above, so anything but yes means no here.
  if (!window_) return answerRecovery(scripted == ScriptChoice::yes);
  window_->offerRecovery(sectionNumber(), when, [this](bool take) { answerRecovery(take); });
}

// ---- The end of a run the program asks for ----

void EditorSession::answerEnd(EndChoice choice) {
  // The answer comes from a dialog and may arrive after the run has ended.
  if (ended_) return;
  switch (choice) {
    case EndChoice::save: {
      std::string problem;
      // The text cannot be stored, so nothing was queued: the user is told and the program finds
      // "KEEP", which leaves the run open.
      if (!queueSave(std::string(kSaveExit), problem)) {
        tell(problem);
        endAnswer_ = "KEEP";
        return;
      }
      // Not marked afterSave, unlike the steps below: it has to run after a failed write too,
      // because run() then turns "SAVED" into "KEEP". The others are skipped in that case, and the
      // window stays with its text.
      queue({.kind = Step::Kind::endAnswer, .text = "SAVED"});
      queue({.kind = Step::Kind::closeWindow, .afterSave = true});
      queue({.kind = Step::Kind::waitAck, .afterSave = true});
      queue({.kind = Step::Kind::disconnect, .afterSave = true});
      break;
    }
    case EndChoice::discard: discard(); return;
    case EndChoice::keep: endAnswer_ = "KEEP"; return;
  }
  advance();
}

// Counted from the last saved text, not from what is being typed, since a report describes what
// the program gets. 12 pages, width 65 and size 10 give "0012065010".
std::string EditorSession::adviseData() const {
  const RunPages pages = savedPagesOf(savedBytes_, projectFontOfFile(pokeOf(pokes_, "/SETPROJNAME")),
                                      pokeOf(pokes_, "/SETPRINTMARGINS"), pokeOf(pokes_, "/SETPAGEWIDTH"));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4.4d%3.3d%3.3d", pages.pageCount, pages.pageWidth, pages.charSize);
  return buf;
}

std::string EditorSession::requestAnswer(const std::string& item) const {
  if (item == kHasChangesItem) return hasChanges() || batchHoldsChanges() ? "Y" : "N";
  if (item == kEndAnswerItem) return endAnswer_;
  if (item != "/GETPAGECNT") return {};
  char buf[16];
  // Counts the text as it stands now, unlike adviseData(). The cap keeps the answer at four
  // digits: 12 gives "0012", and 12000 gives "9999".
  std::snprintf(buf, sizeof buf, "%4.4d", std::min(pagesOf(text_), 9999));
  return buf;
}

// ---- The window's commands ----

std::optional<std::string> EditorSession::serialized(std::string& problem) const {
  SaveProblem why;
  // `problem` is filled only when the text cannot be stored.
  std::optional<std::string> bytes = text_.serialize(why);
  if (!bytes) problem = saveProblemText(why, EditorTexts::of(french()));
  return bytes;
}

// Parsing the bytes again makes the text in memory exactly what a reader of the file would get.
// `edited` is true only for a save from queueSave(), where edits_ goes on from the saved state;
// other callers have replaced the text, so edits_ starts over.
void EditorSession::saved(const std::string& bytes, bool edited) {
  text_ = SectionText::parse(bytes);
  savedBytes_ = bytes;
  if (edited)
    edits_.saved();
  else
    edits_.reset();
}

// The text counts as saved from here on, before the write step has run. If that step fails, run()
// sets recovered_ so the text is again treated as unsaved. The caller must call advance() to set
// the queue going.
bool EditorSession::queueSave(const std::string& report, std::string& problem) {
  std::optional<std::string> bytes = serialized(problem);
  if (!bytes) return false;
  saved(*bytes, true);
  queue({.kind = Step::Kind::write, .bytes = std::move(*bytes)});
  queueReport(report, true);
  return true;
}

// An empty result means the save was queued. A failure of the write itself is not returned; it
// reaches the user through tell().
std::string EditorSession::save() {
  std::string problem;
  if (!queueSave("/DOSAVE", problem)) return problem;
  advance();
  return {};
}

std::string EditorSession::saveAndClose() {
  std::string problem;
  if (!queueSave(std::string(kSaveExit), problem)) return problem;
  // A save that was not written keeps the window, and the edits in it.
  queue({.kind = Step::Kind::closeWindow, .afterSave = true});
  queue({.kind = Step::Kind::waitAck, .afterSave = true});
  queue({.kind = Step::Kind::disconnect, .afterSave = true});
  advance();
  return {};
}

void EditorSession::discard() {
  // Knowingly thrown away: nothing typed since the last save is kept to offer back. A
  // text saved before stays in the file until the program's commit holds it.
  userEnded_ = true;
  recoveryDue_.reset();
  // The recovery file may by now hold typing done after that save, so the saved text is put back
  // over it.
  if (holdsSaved_) {
    keepSavedText(savedBytes_);
  } else if (const std::string path = recoveryFile(); !path.empty()) {
    removeRecovery(path);
    recoveryKept_.reset();
  }
  // None of these steps is marked afterSave: a discard must go through even when the last save
  // failed. The acknowledgement is awaited before the disconnect so that the report is not cut
  // off.
  queueReport(std::string(kDiscard));
  queue({.kind = Step::Kind::endAnswer, .text = "DISCARDED"});
  queue({.kind = Step::Kind::closeWindow});
  queue({.kind = Step::Kind::waitAck});
  queue({.kind = Step::Kind::disconnect});
  advance();
}

void EditorSession::openWindow() {
  queue({.kind = Step::Kind::openWindow});
  advance();
}

// ---- The conversation ----

bool EditorSession::attach(dde::ConversationId conversation) {
  // A session takes one conversation at a time, and none after it has ended.
  if (conversation_ != 0 || ended_) return false;
  conversation_ = conversation;
  everConnected_ = true;
  return true;
}

// Returns the session to the state of waiting for its program. Pokes, advise flags and queued
// steps belonged to the other run's conversation and are dropped; created_ starts again so that
// the section gets the full connect wait.
void EditorSession::detachConversation() {
  conversation_ = 0;
  everConnected_ = false;
  created_ = Clock::now();
  pokes_.clear();
  adviseFlags_.clear();
  outbox_.clear();
  awaitingAck_.reset();
}

void EditorSession::onDisconnect() {
  // Cleared first, so that end() does not try to disconnect a conversation that is already gone.
  conversation_ = 0;
  end();
}

// `later` promises an answer step in the queue. A script rule takes precedence; without one,
// executes are queued and the other kinds are answered done at once, ahead of any steps still
// waiting.
dde::Answer EditorSession::answerOf(Kind kind, std::uint32_t txid, const std::string& name, const std::string& text) {
  if (const EditorScript* script = service_.script()) {
    if (const ScriptRule* rule = script->find(kind, name)) {
      queueScript(*rule, kind, txid, name, text);
      return dde::Answer::later;
    }
  }
  if (kind == Kind::execute) {
    queueExecute(txid, name);
    return dde::Answer::later;
  }
  return dde::Answer::done;
}

dde::Answer EditorSession::onPoke(std::uint32_t txid, const std::string& item, const std::string& text) {
  // Stored even when a script rule refuses the poke. A later poke of the same item replaces the
  // earlier one.
  pokes_[item] = text;
  if (window_) {
    std::istringstream in(text);
    if (item == "/RETMOVEWINDOW") {
      int left = 0, top = 0;
      // Text that does not hold all its numbers is ignored. Without a window the poke is just
      // kept, and the openWindow step applies it.
      if (in >> left >> top) window_->moveTo(left, top);
    } else if (item == "/RETRESIZEWINDOW") {
      std::string kind;
      int width = 0, height = 0;
      if (in >> kind >> width >> height) window_->resize(kind, width, height);
    } else if (item == "/SETSECTIONNAME") {
      window_->refresh();
    }
  }
  return answerOf(Kind::poke, txid, item, text);
}

dde::Answer EditorSession::onExecute(std::uint32_t txid, const std::string& command) {
  return answerOf(Kind::execute, txid, command, {});
}

dde::Answer EditorSession::onRequest(std::uint32_t txid, const std::string& item, std::string& text) {
  // A script has queued the answer, and sendAnswer() will supply the data; otherwise it is given
  // here at once.
  if (answerOf(Kind::request, txid, item, {}) == dde::Answer::later) return dde::Answer::later;
  if (item != "/GETPAGECNT" && item != kHasChangesItem && item != kEndAnswerItem) return dde::Answer::refused;
  text = requestAnswer(item);
  return dde::Answer::done;
}

dde::Answer EditorSession::onAdviseStart(std::uint32_t txid, const std::string& item, std::uint8_t flags) {
  // The flags are looked up when a report is posted, to tell whether an acknowledgement will
  // follow.
  adviseFlags_[item] = flags;
  return answerOf(Kind::adviseStart, txid, item, {});
}

dde::Answer EditorSession::onAdviseStop(std::uint32_t txid, const std::string& item) {
  adviseFlags_.erase(item);
  // A stopped loop's acknowledgement may never come.
  if (awaitingAck_ == item) awaitingAck_.reset();
  return answerOf(Kind::adviseStop, txid, item, {});
}

void EditorSession::onAdviseAck(const std::string& item) {
  // An acknowledgement of another item leaves the wait in place.
  if (awaitingAck_ == item) awaitingAck_.reset();
}

// ---- The queue ----

void EditorSession::queueAnswer(Kind kind, std::uint32_t txid, dde::Status status, bool printResult) {
  // Carries no item name, so it does not suit a request that is answered with data: sendAnswer()
  // needs the name to find that data.
  queue({.kind = Step::Kind::answer, .transaction = kind, .txid = txid, .status = status, .printResult = printResult});
}

void EditorSession::queueReport(const std::string& item, bool afterSave) {
  queue({.kind = Step::Kind::report, .item = item, .afterSave = afterSave});
}

// Turns the actions of a rule into steps in the rule's order, so a line set before an answer is in
// the text by the time the answer goes.
void EditorSession::queueScript(const ScriptRule& rule, Kind kind, std::uint32_t txid, const std::string& name,
                                const std::string& text) {
  using A = ScriptAction::Kind;
  for (const ScriptAction& a : rule.actions) {
    switch (a.kind) {
      case A::answer:
        // No step is queued, so the program gets no answer from this action.
        if (a.answer == ScriptAction::Answer::never) break;
        if (a.answer == ScriptAction::Answer::late) {
          queue({.kind = Step::Kind::answerLate,
                 .item = name,
                 .transaction = kind,
                 .txid = txid,
                 .milliseconds = a.milliseconds});
        } else {
          queue({.kind = Step::Kind::answer,
                 .item = name,
                 .transaction = kind,
                 .txid = txid,
                 .status = statusOf(a.answer)});
        }
        break;
      case A::standard: queueStandard(kind, txid, name, text); break;
      case A::replace: queue({.kind = Step::Kind::write, .bytes = a.bytes, .reload = true}); break;
      case A::setLine: queue({.kind = Step::Kind::setLine, .row = a.row, .level = a.level, .text = a.text}); break;
      case A::holdLine:
        // The same step as setLine, with `reload` marking it as typing that is held but not
        // written.
        queue({.kind = Step::Kind::setLine, .reload = true, .row = a.row, .level = a.level, .text = a.text});
        break;
      case A::report: queue({.kind = Step::Kind::report, .item = a.item, .data = a.data}); break;
      case A::waitAck: queue({.kind = Step::Kind::waitAck}); break;
      case A::pause: queue({.kind = Step::Kind::pause, .milliseconds = a.milliseconds}); break;
      case A::disconnect: queue({.kind = Step::Kind::disconnect}); break;
      case A::exit: queue({.kind = Step::Kind::exit}); break;
    }
  }
  // A rule that says nothing about the answer still has to give one, or the program would wait; it
  // is a plain done after the actions.
  if (!rule.answers()) queue({.kind = Step::Kind::answer, .item = name, .transaction = kind, .txid = txid});
}

// The built-in answer placed among scripted actions. It is queued rather than given at once, so it
// keeps its place between them.
void EditorSession::queueStandard(Kind kind, std::uint32_t txid, const std::string& name, const std::string&) {
  switch (kind) {
    case Kind::execute: queueExecute(txid, name); break;
    case Kind::request:
      queue({.kind = Step::Kind::answer,
             .item = name,
             .transaction = kind,
             .txid = txid,
             .status = name == "/GETPAGECNT" || name == kHasChangesItem || name == kEndAnswerItem
                           ? dde::Status::done
                           : dde::Status::refused});
      break;
    default: queueAnswer(kind, txid); break;
  }
}

// Queues the work and the answer of a command. Work whose result the program must learn stands
// before the answer, and anything that waits for a person stands after it.
void EditorSession::queueExecute(std::uint32_t txid, const std::string& command) {
  const std::string_view word = firstWord(command);
  int first = 0, last = 0;
  if (word == "/FILEOPEN") {
    queue({.kind = Step::Kind::openWindow});
    queueAnswer(Kind::execute, txid);
  } else if (std::find(kBatchCommands.begin(), kBatchCommands.end(), word) != kBatchCommands.end()) {
    queueBatch(txid, word);
  } else if (word == "/PRINTDOCUMENT") {
    if (!printRange(command, first, last)) return queueAnswer(Kind::execute, txid, dde::Status::refused);
    queue({.kind = Step::Kind::print, .first = first, .last = last});
    queueReport(std::string(kDiscard));
    // The flag makes sendAnswer() refuse if the print step before it failed.
    queueAnswer(Kind::execute, txid, dde::Status::done, true);
  } else if (word == "/PRINTDOCUMENTSERIES") {
    if (!printRange(command, first, last)) return queueAnswer(Kind::execute, txid, dde::Status::refused);
    // The series file is outside input: a table that points outside it is refused.
    auto texts = series::readSeriesFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(openedBytes_.data()), openedBytes_.size()));
    if (!texts) return queueAnswer(Kind::execute, txid, dde::Status::refused);
    // The page range is given once with the series and then holds for each release printed from
    // it.
    series_ = Series{first, last, std::move(*texts)};
    queueAnswer(Kind::execute, txid);
  } else if (word == "/PRINTRELEASEDOCUMENT") {
    // Release n prints the n-th text of the series (the n-th section that gave one).
    const std::vector<std::string> w = wordsOf(command);
    int n = 0;
    std::optional<std::string> text;
    if (series_ && w.size() >= 2 && toInt(w[1], n)) text = series::nthSeriesText(series_->texts, n);
    // An empty text is no release: the print step would fall back on the text, which is
    // the series file itself.
    if (!text || text->empty()) return queueAnswer(Kind::execute, txid, dde::Status::refused);
    queue({.kind = Step::Kind::print, .first = series_->first, .last = series_->last, .text = std::move(*text)});
    queueAnswer(Kind::execute, txid, dde::Status::done, true);
  } else if (word == "/STOPPRINTER") {
    // Later release commands are refused until a new series is given.
    series_.reset();
    queueReport(std::string(kDiscard));
    queueAnswer(Kind::execute, txid);
  } else if (word == "/RETACTIVEWINDOW") {
    queue({.kind = Step::Kind::raiseWindow});
    queueAnswer(Kind::execute, txid);
  } else if (word == "/RETINACTIVEWINDOW") {
    queueAnswer(Kind::execute, txid);
  } else if (word == kAskSaveExitCommand && batchHoldsChanges()) {
    // A batch dialog's changes are the user's to keep or drop there: the run stays until
    // they are done with it.
    endAnswer_ = "KEEP";
    queueAnswer(Kind::execute, txid);
    queue({.kind = Step::Kind::tellUser,
           .text = EditorTexts::of(french()).text(text_id::kBatchHoldsChanges, {sectionNumber()})});
  } else if (word == kAskSaveExitCommand) {
    // Set before the answer goes, so that the program's first look finds the question.
    const EditorScript* script = service_.script();
    // The question is put only when there are changes and someone to answer, a user at a window or
    // a script. Otherwise the program finds "NONE" and need not wait.
    const bool held = hasChanges() && (window_ || (script && script->endAnswer != ScriptChoice::unset));
    endAnswer_ = held ? "WAIT" : "NONE";
    queueAnswer(Kind::execute, txid);
    if (held) queue({.kind = Step::Kind::askEnd});
  } else if (word == "/CMDSHUTDOWN") {
    // The file and the window are let go before the answer, so the program may use the file as
    // soon as it has it. The end comes last because it clears the queue and drops the
    // conversation, which would lose the answer.
    queue({.kind = Step::Kind::closeFile});
    queue({.kind = Step::Kind::closeWindow});
    queueAnswer(Kind::execute, txid);
    queue({.kind = Step::Kind::end});
  } else {
    queueAnswer(Kind::execute, txid, dde::Status::refused);
  }
}

// 0 stands for no usable width: not poked, not a whole number, or not above zero.
int EditorSession::pageWidth() const {
  int width = 0;
  if (auto it = pokes_.find("/SETPAGEWIDTH"); it != pokes_.end() && toInt(it->second, width) && width > 0) return width;
  return 0;
}

// A text that cannot be stored gives the bytes the file was opened with.
std::string EditorSession::currentBytes() const {
  SaveProblem problem;
  std::optional<std::string> bytes = text_.serialize(problem);
  return bytes ? *bytes : openedBytes_;
}

// Three kinds of run: rewrites done here at once, commands that are only reported to the user, and
// dialogs that take their time. Each way out queues exactly one answer.
void EditorSession::queueBatch(std::uint32_t txid, std::string_view word) {
  const EditorTexts& texts = EditorTexts::of(french());
  const std::string section = sectionName().empty() ? topic_ : sectionName();
  const std::string command(word);
  const bool rewrite = word == "/DROPSPECS" || word == "/REFORMAT" || word == "/RENUMBER";
  if (rewrite) {
    // Done at once: the final report, then the answer, after which the program ends the
    // run. A run that changes nothing is no new version.
    const std::string bytes = currentBytes();
    // The rewrite works on a copy. text_ changes only when the write step, marked `reload`, makes
    // the new bytes the saved text.
    SectionText text = SectionText::parse(bytes);
    // A count of changes: 0 skips the storing and leads to the discard report below.
    const int done = word == "/DROPSPECS"  ? dropSpecNotes(text)
                     : word == "/REFORMAT" ? reformat(text, lineLengthOf(pageWidth()))
                                           : renumber(text);
    SaveProblem problem;
    std::optional<std::string> out = done > 0 ? text.serialize(problem) : std::nullopt;
    if (done > 0 && !out) {
      // problem.line counts from 0, while the user sees lines from 1.
      queue({.kind = Step::Kind::tellUser,
             .text = texts.text(text_id::kCannotStore, {command, std::to_string(problem.line + 1), section})});
    }
    // Compared byte for byte, since changes may be counted and still give the same file.
    if (out && *out != bytes) {
      queue({.kind = Step::Kind::write, .bytes = std::move(*out), .reload = true});
      queueReport(std::string(kSaveExit), true);
    } else {
      queueReport(std::string(kDiscard));
    }
    queueAnswer(Kind::execute, txid);
    return;
  }
  const auto other = std::find_if(kNotPerformed.begin(), kNotPerformed.end(),
                                  [&](const NotPerformed& n) { return n.command == word; });
  if (other != kNotPerformed.end()) {
    queueReport(std::string(kDiscard));
    queueAnswer(Kind::execute, txid);
    // Told after the answer, so the notice does not hold up the program.
    queue({.kind = Step::Kind::tellUser,
           .text = texts.text(text_id::kNotPerformed, {command, texts.text(other->nameId), section})});
    return;
  }
  // Replace, standards, spelling: they wait for the user, far longer than the program
  // waits for an answer. The command is answered first; the report comes when the user
  // is done, and the program keeps the run until then.
  if (!service_.hasBatchUser()) {
    queueReport(std::string(kDiscard));
    queueAnswer(Kind::execute, txid);
    queue({.kind = Step::Kind::tellUser, .text = texts.text(text_id::kNeedsWindows, {command, section})});
    return;
  }
  queueAnswer(Kind::execute, txid);
  queue({.kind = Step::Kind::startBatch, .item = command});
}

void EditorSession::startBatch(const std::string& word) {
  // May exist already, as a notice to the user makes one too.
  if (!batchUser_) batchUser_ = service_.makeBatchUser(*this);
  if (!batchUser_) return;
  // The dialog works on this copy, so dropping its changes needs no undoing in text_.
  batchText_ = std::make_unique<SectionText>(SectionText::parse(currentBytes()));
  // Only the three dialog commands get this far, so the last case is "/SPELLCHECK".
  const BatchDialog kind = word == "/GLOBREPL"    ? BatchDialog::replace
                           : word == "/STDSCHECK" ? BatchDialog::standards
                                                  : BatchDialog::spelling;
  batchUser_->start(kind, *batchText_, [this](bool keep) { batchDone(keep); });
}

void EditorSession::batchDone(bool keep) {
  // Guards against an answer that comes after the run ended, or a second one for the same dialog.
  if (ended_ || !batchText_) return;
  SaveProblem problem;
  std::optional<std::string> out;
  if (keep && batchText_->changed()) {
    out = batchText_->serialize(problem);
    // `out` stays empty when the text cannot be stored, so the run is then reported as discarded
    // after the user has been told why.
    if (!out) {
      const std::string section = sectionName().empty() ? topic_ : sectionName();
      tell(EditorTexts::of(french()).text(text_id::kCannotStore, {"", std::to_string(problem.line + 1), section}));
    }
  }
  batchText_.reset();
  if (out) {
    queue({.kind = Step::Kind::write, .bytes = std::move(*out), .reload = true});
    queueReport(std::string(kSaveExit), true);
  } else {
    queueReport(std::string(kDiscard));
  }
  // The run is over: the program ends it when the conversation goes.
  queue({.kind = Step::Kind::waitAck});
  queue({.kind = Step::Kind::disconnect});
  advance();
}

// While the program handles a report, the file must not change under it and no further report may
// go, so these steps wait. Answers and window steps pass, because the program may be waiting for
// them; a disconnect passes too, which is why a waitAck step is queued before it where the report
// matters.
bool EditorSession::waitsForAck(const Step& step) const {
  if (!awaitingAck_) return false;
  switch (step.kind) {
    case Step::Kind::write:
    case Step::Kind::setLine:
    case Step::Kind::report:
    case Step::Kind::waitAck: return true;
    default: return false;
  }
}

void EditorSession::advance() {
  // Steps can call back into advance(), for instance a scripted end answer through discard(). The
  // inner call returns at once, and the loop already running picks up the steps it added.
  if (advancing_ || ended_) return;
  advancing_ = true;
  while (!outbox_.empty() && !ended_) {
    Step& front = outbox_.front();
    if (front.kind == Step::Kind::pause) {
      const auto now = Clock::now();
      // The time runs from when the pause reaches the front, not from when it was queued. The step
      // stays in front until then, where wakeTime() finds it.
      if (!pauseUntil_) pauseUntil_ = now + std::chrono::milliseconds(front.milliseconds);
      if (now < *pauseUntil_) break;
      pauseUntil_.reset();
      outbox_.pop_front();
      continue;
    }
    if (waitsForAck(front)) break;
    // Moved out and popped before it runs, because run() may add to the queue or clear it, which
    // would leave a reference into it dangling.
    Step step = std::move(front);
    outbox_.pop_front();
    // Steps that depend on a save fall away when the last write failed, and those queued behind
    // them still run.
    if (step.afterSave && saveFailed_) continue;
    run(step);
  }
  advancing_ = false;
}

std::optional<EditorSession::Clock::time_point> EditorSession::wakeTime() const {
  if (ended_ || outbox_.empty() || outbox_.front().kind != Step::Kind::pause) return std::nullopt;
  // A pause that has not started reports the present moment, so the host calls pump() at once and
  // starts it.
  return pauseUntil_ ? *pauseUntil_ : Clock::now();
}

// Goes to the nearest place the user can see: the batch dialog, else the window, else the
// service's own message.
void EditorSession::tell(const std::string& message) {
  if (batchUser_)
    batchUser_->tell(message);
  else if (window_)
    window_->showError(message);
  else
    service_.message(topic_ + ": " + message);
}

void EditorSession::sendAnswer(const Step& step) {
  // The program has gone, and there is nobody left to answer.
  if (conversation_ == 0) return;
  dde::Status status = step.status;
  if (step.printResult && printFailed_) status = dde::Status::refused;
  if (step.transaction == Kind::request && status == dde::Status::done)
    (void)server().sendData(conversation_, step.txid, requestAnswer(step.item));
  else
    (void)server().ack(conversation_, step.txid, status);
}

void EditorSession::run(Step& step) {
  std::string error;
  switch (step.kind) {
    case Step::Kind::write:
      if (step.reload) {
        // New content from outside the window becomes the text at once. A user's save has already
        // done this in queueSave().
        saved(step.bytes, false);
        if (window_) window_->refresh();
      }
      saveFailed_ = !file_.write(step.bytes, error);
      if (saveFailed_) {
        // The text was made the saved one when the save was queued: what the file did
        // not take is still to be kept.
        recovered_ = !step.reload;
        tell(error);
      } else if (!step.reload) {
        keepSavedText(step.bytes);
      }
      break;
    case Step::Kind::setLine: {
      // Lines are counted as the file holds them: a format line is line 1.
      const std::size_t shift = text_.formatLine().empty() ? 0 : 1;
      std::vector<TextLine>& lines = text_.lines();
      std::string missing;
      const std::optional<std::string> cp437 = toCp437Exact(step.text, &missing);
      // Assumed failed until the write has worked, so each early way out below also makes
      // afterSave steps fall away.
      saveFailed_ = true;
      // One row past the end is allowed and adds a line. With a format line and 10 text lines,
      // rows 2 to 12 are accepted, and 12 appends.
      if (step.row < 1 + shift || step.row - 1 - shift > lines.size()) {
        tell(shift == 1 && step.row == 1 ? "line 1 is the format line"
                                         : "there is no line " + std::to_string(step.row));
        break;
      }
      if (!cp437) {
        tell("the character \"" + missing + "\" of line " + std::to_string(step.row) + " has no code page 437 form");
        break;
      }
      const std::size_t at = step.row - 1 - shift;
      if (at == lines.size()) lines.push_back(TextLine::made(step.level, {}));
      lines[at].level = std::clamp(step.level, 0, kMaxLevel);
      lines[at].text = *cp437;
      // One mark for each byte of the converted text; the two must keep the same length.
      lines[at].marks.assign(cp437->size(), kPlain);
      // A held line is typing not yet saved (`reload` marks it).
      if (step.reload) {
        saveFailed_ = false;
        ++textRevision_;
        if (window_) window_->refresh();
        break;
      }
      std::optional<std::string> bytes = serialized(error);
      saveFailed_ = !bytes || !file_.write(*bytes, error);
      if (saveFailed_) {
        tell(error);
        break;
      }
      // Here the text is made the saved one after the write, the other way round from queueSave().
      saved(*bytes, false);
      keepSavedText(*bytes);
      if (window_) window_->refresh();
      break;
    }
    case Step::Kind::report: {
      if (step.afterSave && saveFailed_) break;
      // The final report frees the file first: the program removes it while it handles
      // the report, and waits for nothing after.
      if (step.item == kSaveExit || step.item == kDiscard) file_.close();
      if (conversation_ == 0) break;
      // A script may give its own data; otherwise the report carries the page figures of the saved
      // text.
      const std::string data = step.data ? *step.data : adviseData();
      if (server().postAdvise(conversation_, step.item, data) == dde::kDone) {
        auto flags = adviseFlags_.find(step.item);
        // Waits only for a report that was really posted and whose advise loop asked for
        // acknowledgement, or the queue would stand still for one that never comes.
        if (flags != adviseFlags_.end() && (flags->second & dde::kAdviseAckWanted)) awaitingAck_ = step.item;
      }
      break;
    }
    case Step::Kind::answer: sendAnswer(step); break;
    case Step::Kind::answerLate: {
      if (conversation_ == 0) break;
      const bool withData = step.transaction == Kind::request;
      // The timer may fire after this session is gone, so it holds the server and the conversation
      // number instead of `this`. The data is fixed now, when the step runs, not when the answer
      // leaves.
      service_.after(std::chrono::milliseconds(step.milliseconds),
                     [&server = server(), conversation = conversation_, txid = step.txid, withData,
                      text = requestAnswer(step.item)] {
                       if (withData)
                         (void)server.sendData(conversation, txid, text);
                       else
                         (void)server.ack(conversation, txid, dde::Status::done);
                     });
      break;
    }
    case Step::Kind::pause:
    // Nothing is left to do: advance() handles pauses itself, and a waitAck step has done its work
    // by holding the queue until it could run.
    case Step::Kind::waitAck: break;
    case Step::Kind::print: {
      // A series release prints its own text, any other print the section as it stands.
      const std::string problem = step.text.empty() ? printText(text_, step.first, step.last)
                                                    : printText(SectionText::parse(step.text), step.first, step.last);
      // Read by the answer step that follows, which is refused when this is set.
      printFailed_ = !problem.empty();
      if (printFailed_) tell(problem);
      break;
    }
    case Step::Kind::openWindow: {
      if (!window_) {
        window_ = service_.makeWindow(*this);
        if (!window_) {
          // A script can still answer the offer when there is no window.
          offerRecovery();
          break;
        }
        // Notices that came before the window was there place it before it shows.
        std::istringstream move(pokes_.count("/RETMOVEWINDOW") ? pokes_.at("/RETMOVEWINDOW") : std::string());
        int left = 0, top = 0;
        if (move >> left >> top) window_->moveTo(left, top);
        std::istringstream size(pokes_.count("/RETRESIZEWINDOW") ? pokes_.at("/RETRESIZEWINDOW") : std::string());
        std::string kind;
        int width = 0, height = 0;
        if (size >> kind >> width >> height) window_->resize(kind, width, height);
      }
      const std::string flags = pokes_.count("/SETSYSTEMFLAGS") ? pokes_.at("/SETSYSTEMFLAGS") : std::string();
      window_->open(flags.find("[OPENWINDOWSFULL]") != std::string::npos, flags.find("[ICONBAR]") != std::string::npos);
      // Comes after the window has opened, as the question is put in it.
      offerRecovery();
      break;
    }
    case Step::Kind::raiseWindow:
      if (window_) window_->raise();
      break;
    case Step::Kind::closeWindow:
      if (window_) {
        window_->close();
        window_.reset();
      }
      break;
    case Step::Kind::closeFile: file_.close(); break;
    case Step::Kind::startBatch: startBatch(step.item); break;
    case Step::Kind::tellUser:
      // Made here so that a notice can reach the user in a run without a window; if none can be
      // made, tell() falls back on the window or the service's message.
      if (!batchUser_) batchUser_ = service_.makeBatchUser(*this);
      tell(step.text);
      break;
    case Step::Kind::askEnd:
      if (!window_) {
        const EditorScript* script = service_.script();
        const ScriptChoice c = script ? script->endAnswer : ScriptChoice::unset;
        // Without a scripted choice the run is kept, so nothing is saved or thrown away unasked.
        answerEnd(c == ScriptChoice::yes  ? EndChoice::save
                  : c == ScriptChoice::no ? EndChoice::discard
                                          : EndChoice::keep);
        break;
      }
      window_->raise();
      // Returns without waiting. The answer arrives through answerEnd() later, and until then the
      // program reads "WAIT".
      window_->askToSaveBeforeEnd(sectionNumber(), [this](EndChoice c) { answerEnd(c); });
      break;
    case Step::Kind::endAnswer:
      if (step.text == "SAVED" && saveFailed_) {
        endAnswer_ = "KEEP";
        break;
      }
      // The changes are in the file, so end() need not keep them for recovery.
      if (step.text == "SAVED") userEnded_ = true;
      endAnswer_ = step.text;
      break;
    case Step::Kind::disconnect:
    case Step::Kind::end: end(); break;
    case Step::Kind::exit:
      // The session is not ended here. The service is merely asked to finish, with status 0, and
      // the remaining steps are dropped.
      outbox_.clear();
      service_.requestExit(0);
      break;
  }
}

// May be called more than once; later calls return at once. The object itself lives on until the
// service removes it from its list.
void EditorSession::end() {
  if (ended_) return;
  // A run that ends with changes neither saved nor discarded (the program went away or
  // shut the run down) keeps them for the next run of the section.
  if (!userEnded_ && hasChanges()) keepRecovery(true);
  // Set after the recovery file is written and before the window, dialog and conversation are
  // closed, so that anything they call back finds an ended session and does nothing.
  ended_ = true;
  outbox_.clear();
  pauseUntil_.reset();
  // A dialog still open goes with the run, its changes unsaved.
  batchUser_.reset();
  batchText_.reset();
  if (window_) {
    window_->close();
    window_.reset();
  }
  file_.close();
  // The service no longer finds this session by its conversation, so a disconnect reported back
  // does not lead here again.
  if (conversation_ != 0 && server().isConnected(conversation_)) server().disconnect(conversation_);
  conversation_ = 0;
}

}  // namespace zeq::section_editor
