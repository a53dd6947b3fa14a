/*
 * Carries out the project view's commands on sections: edits and batch runs, retiring and
 * restoring, capital titles, renumbering, and the conversion of section numbers in a text file.
 * registerOn binds command ids to handlers, which check their handle or slot first and then pass
 * the work to the editor, the store or the rewriting functions. The handlers that change section
 * records directly do so between the construction of a TransactionMark and its closeForSection,
 * and refresh the viewers afterwards. Both renumbering commands and the file conversion try the
 * section titles table before they start. The functions at namespace level take no view and show
 * nothing; the handlers turn their results into messages.
 */
#include "app/section_commands/section_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/reports/cross_reference_report.hpp"
#include "app/reports/list_of_contents.hpp"
#include "app/shell/user_dialogs.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/section_titles_set.hpp"
#include "store/shell_messages.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"
#include "store/write_failure.hpp"
#include "text/number_conversion.hpp"
#include "text/renumbering.hpp"
#include "text/uppercase_titles.hpp"

namespace zeq::ui {

namespace {

using namespace cmd;
namespace ids = section_ops_ids;

// The run mode of an ordinary edit. The batch modes in runModeCommands start at 1, so 0 cannot be
// mistaken for one of them.
constexpr int kEditorRunMode = 0;
// Handed to the editor by runMode, where edit and editOtherLanguage work out an explicit 0 or 1
// from the project's language.
constexpr int kProjectLanguageChoice = 2;
// Where the open prompt of the conversion starts.
constexpr const char* kAnyFileStart = "C:\\*.*";

// A view without a filler gives the none handle, so one isNone test in a handler covers both a
// missing list and a missing selection. Past that test view.filler is known to be set.
SectionHandle currentOf(const CVantorqPView& view) {
  return view.filler ? view.filler->currentSection : SectionHandle::none();
}

// Kind 0, native text, any class, any mark.
SectionFilter renumberFilter() {
  // anyToRenumber and renumberAllSections share this filter and toRenumber, so the question and
  // the run agree on which sections qualify.
  SectionFilter filter;
  filter.clear();
  filter.add(texttype::kLinePair, 12, 255, 0);
  return filter;
}

// No sixth digit yet, and no list-of-contents file.
bool toRenumber(const SectionDescription& d) { return !d.hasCurrentNumber() && !d.isListOfContents(); }

// Whether the project has a section the renumbering would take, without marking any.
bool anyToRenumber(ZEQPIO& store, int slot) {
  // Stops at the first match. Marks already in the project survive a negative answer, because
  // renumberAllSections, which clears them, is then not called.
  const SectionFilter filter = renumberFilter();
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (toRenumber(store.getSectionRecord(h)->desc)) return true;
  return false;
}

}  // namespace

// The table is built on the first call and the same object is returned from then on, so references
// to it stay valid. The run modes are not consecutive: 4 and 5 have no command here.
const std::vector<RunModeCommand>& runModeCommands() {
  static const std::vector<RunModeCommand> commands{
      {kGlobalReplace, 1, "REPLACE"},   {kStandardsCheck, 2, "UPSTDS"}, {kSpellCheck, 3, "SPELL"},
      {kDropSpecNotes, 6, "DROPSPEC"},  {kDropOptions, 7, "DROPOPT"},   {kReformat, 8, "REFORM"},
      {kRenumberInEditor, 9, "RENUMB"}, {kSeparateYes, 10, "SEPAR_Y"},  {kSeparateNo, 11, "SEPAR_N"},
      {kUnseparate, 12, "UNSEPAR"},     {kExecFile, 13, "EXECFILE"}};
  return commands;
}

// The handlers capture this object by pointer, so it has to outlive their use in the set. The run
// mode is captured by value, since the loop variable is gone by the time a command arrives.
void SectionOperations::registerOn(ProjectViewHandlerSet& set) {
  for (const RunModeCommand& c : runModeCommands())
    set.set(c.id, [this, mode = c.runMode](CVantorqPView& v) { runMode(v, mode); });
  set.set(kEdit, [this](CVantorqPView& v) { edit(v); });
  set.set(kEditOtherLanguage, [this](CVantorqPView& v) { editOtherLanguage(v); });
  set.set(kRetireSection, [this](CVantorqPView& v) { retire(v); });
  set.set(kRestoreSection, [this](CVantorqPView& v) { restore(v); });
  set.set(kRetireOrRestore, [this](CVantorqPView& v) { retireOrRestore(v); });
  set.set(kUppercaseTitles, [this](CVantorqPView& v) { uppercaseTitles(v); });
  set.set(kRenumberSection, [this](CVantorqPView& v) { renumberSection(v); });
  set.set(kRenumberProject, [this](CVantorqPView& v) { renumberProject(v); });
  set.set(kConvertNumbersInFile, [this](CVantorqPView&) { convertNumbersInFile(); });
}

// ---- The dialogs ----

std::string DialogSectionOperationsUi::caption() const { return programName(parts_.language ? parts_.language() : 0); }

// The shower is used without a test here and in the two questions below, so Parts must carry one.
void DialogSectionOperationsUi::message(const std::string& text) {
  parts_.shower->show(text, caption(), MessageIcon::Information, DialogShower::Buttons::ok, 1);
}

// An answer other than ok counts as a refusal, so the caller changes nothing unless the user
// agreed outright.
bool DialogSectionOperationsUi::askOkCancel(const std::string& text) {
  return parts_.shower->show(text, caption(), MessageIcon::Question, DialogShower::Buttons::okCancel, 1) ==
         DialogShower::Answer::ok;
}

bool DialogSectionOperationsUi::askYesNo(const std::string& text) {
  return parts_.shower->show(text, caption(), MessageIcon::Question, DialogShower::Buttons::yesNo, 1) ==
         DialogShower::Answer::yes;
}

std::optional<int> DialogSectionOperationsUi::chooseUppercaseScope(int choice) {
  return parts_.chooseUppercaseScope ? parts_.chooseUppercaseScope(choice) : std::nullopt;
}

// Without a prompt function the path is left as the caller set it and the result reads as a
// cancel.
bool DialogSectionOperationsUi::promptOpenAnyFile(std::string& path) {
  return parts_.promptOpenAnyFile && parts_.promptOpenAnyFile(path);
}

void DialogSectionOperationsUi::showLines(const files::Lines& lines, const std::string& baseName) {
  showLinesInNotepad(lines, baseName);
}

// Without a string bundle the text is made from the id and its arguments, so a message still says
// something: id 3706 with "4" and "10" becomes "string 3706 4 10".
std::string SectionOperations::text(int id, const std::vector<std::string>& args) const {
  if (const strings::StringBundle* bundle = ws_.strings()) return bundle->format(id, args);
  std::string t = "string " + std::to_string(id);
  for (const std::string& a : args) t += " " + a;
  return t;
}

// Worked out anew at each call, so the default place follows the preferences as they are at that
// moment.
std::string SectionOperations::sectionTitlesPath() const {
  return sectionTitlesPath_.empty() ? CDAOSectionTitlesSet::GetDefaultDBName(ws_.preferences()) : sectionTitlesPath_;
}

void SectionOperations::refresh(CVantorqPView& view) {
  if (view.filler) view.filler->refreshViewers(1, 0);
}

// True means refused, and the user has been told. Callers put it last in their chain of
// conditions, because it needs the slot of a handle that has already passed the other tests.
bool SectionOperations::refuseReadOnly(int slot) {
  if (ws_.store().isWritable(slot)) return false;
  ui_.message(text(ids::kProjectReadOnly, {projectTitleOf(ws_.store(), slot)}));
  return true;
}

// The table is looked at before anything changes, so that the user learns where the file
// was looked for and what belongs there.
bool SectionOperations::titlesTableUsable() {
  // The set is opened only as a trial and closed again at once. The work that follows receives the
  // path and opens the table for itself.
  const std::string path = sectionTitlesPath();
  std::string reason;
  std::unique_ptr<CDAOSectionTitlesSet> set = openSectionTitlesSet(path, &reason);
  if (!set) {
    ui_.message(text(ids::kTitlesTableUnusable, {reason, path}));
    return false;
  }
  closeSectionTitlesSet(std::move(set));
  return true;
}

// ---- The run modes and the edits ----

void SectionOperations::runMode(CVantorqPView& view, int mode) {
  const SectionHandle h = currentOf(view);
  if (h.isNone()) return;
  view.editor().openSectionForOperation(h, mode, kProjectLanguageChoice);
}

// One command both starts and ends an edit. The image the list shows for the section decides: an
// open image leads to closing or resetting, any other to opening.
void SectionOperations::edit(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  ZEQPIO& store = ws_.store();
  if (h.isNone() || !store.isLoadedSectionHandle(h)) return;
  const int image = view.filler ? view.filler->imageOfSection(h) : -1;
  if (image == kOpenImage || image == kOpenSavedImage) {
    if (SectionDocument* open = store.openSectionDocument(h)) {
      // The run ends only once what its editor holds is saved or knowingly discarded.
      if (!open->mayEndRun()) return;
      // The document is closed by a message that carries the section's handle value, not by a
      // direct call. Without a bus nothing is sent and the document stays open.
      if (messages::MessageBus* bus = ws_.bus()) {
        messages::Message m;
        m.id = messages::kCloseSectionDoc;
        m.payload = h.value;
        bus->send(m);
      }
    } else {
      // The list shows the section as open but the store has no document for it, so there is
      // nothing to close and only the state is put back.
      resetSectionLevel(view, h);
    }
    return;
  }
  // External sections have their own entry into the editor, which takes neither a run mode nor a
  // language.
  if (store.getSectionRecord(h)->isExternal()) {
    view.editor().editExternalSection(h);
    return;
  }
  // Any nonzero project language becomes 1, since the editor is given 0 or 1 here.
  const int language = view.filler->projectLanguage() != 0 ? 1 : 0;
  view.editor().openSectionForOperation(h, kEditorRunMode, language);
}

// The editing run went without its document: the section is made available again.
void SectionOperations::resetSectionLevel(CVantorqPView& view, SectionHandle h) {
  ZEQPIO& store = ws_.store();
  messages::sendStatus(ws_.bus(), ids::kResetLevelStatus);
  TransactionMark mark(store, *store.services().transactions, kResetSectionLevelTransaction);
  SectionEntry& e = *store.getSectionRecord(h);
  // A section already in the normal state is not marked changed, so a reset that alters nothing
  // does not make it look modified.
  if (e.desc.state != state::kNormal) {
    traceCall(2, "setSectionLevel");
    e.desc.state = state::kNormal;
    store.markSectionChanged(h);
  }
  mark.closeForSection(h);
  // Done even when the state was normal already: the vanished run may still have the text checked
  // out.
  store.releaseSectionText(h);
  refresh(view);
}

void SectionOperations::editOtherLanguage(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  if (h.isNone()) return;
  // The mirror of the choice in edit: a project language of 0 opens 1, and any other opens 0.
  const int language = view.filler->projectLanguage() != 0 ? 0 : 1;
  view.editor().openSectionForOperation(h, kEditorRunMode, language);
}

// ---- Retiring and restoring ----

void SectionOperations::retire(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  ZEQPIO& store = ws_.store();
  if (h.isNone() || !store.isLoadedSectionHandle(h) || refuseReadOnly(h.slot())) return;
  const SectionEntry& e = *store.getSectionRecord(h);
  // The question comes before the transaction mark is made, so a Cancel leaves with no transaction
  // begun. It is put only for a structured section while the filler's twinCount is 0.
  if (e.desc.type == texttype::kStructured && view.filler->twinCount == 0 &&
      !ui_.askOkCancel(text(ids::kRetireStructuredQuestion)))
    return;
  TransactionMark mark(store, *store.services().transactions, kRetireTransaction);
  // Retiring is done through the section's date alone; restore takes it back with
  // clearSectionDate.
  store.stampSectionDate(h);
  mark.closeForSection(h);
  refresh(view);
}

void SectionOperations::restore(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  ZEQPIO& store = ws_.store();
  if (h.isNone() || !store.isLoadedSectionHandle(h) || refuseReadOnly(h.slot())) return;
  TransactionMark mark(store, *store.services().transactions, kRestoreTransaction);
  store.clearSectionDate(h);
  mark.closeForSection(h);
  refresh(view);
}

// No test for a read-only project here: retire and restore each make it themselves, and a second
// one would show the message twice.
void SectionOperations::retireOrRestore(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  if (h.isNone() || !ws_.store().isLoadedSectionHandle(h)) return;
  if (ws_.store().getSectionRecord(h)->isRetired())
    restore(view);
  else
    retire(view);
}

// ---- The rewrites ----

void SectionOperations::uppercaseTitles(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  if (h.isNone() || !ws_.store().isLoadedSectionHandle(h) || refuseReadOnly(h.slot())) return;
  // The dialog starts on header and body. An empty result is a Cancel and leaves before anything
  // is rewritten.
  const std::optional<int> scope = ui_.chooseUppercaseScope(uppercase_scope::kHeaderAndBody);
  if (!scope) return;
  const std::string number = codepage::cp437ToUtf8(section_number::formatNumber(ws_.store().getSectionRecord(h)->desc));
  // A result of 0 alone does not tell a rewrite from a section that needed none, so the notice
  // also requires that this flag stayed false.
  bool changed = false;
  // Titles in capitals already: the section is left alone, as the list of contents is
  // when it would store what it holds.
  if (uppercaseSectionTitles(ws_.store(), h, *scope, &changed) == 0 && !changed)
    ws_.notices().information(ids::kTitlesInCapitalsAlready, {number});
}

void SectionOperations::renumberSection(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  ZEQPIO& store = ws_.store();
  if (h.isNone() || !store.isLoadedSectionHandle(h) || refuseReadOnly(h.slot())) return;
  // Tested before the titles table, so a section that needs no work is reported as such even when
  // the table is missing.
  if (store.getSectionRecord(h)->desc.hasCurrentNumber()) {
    ui_.message(text(ids::kAlreadyRenumbered));
    return;
  }
  if (!titlesTableUsable()) return;
  RenumberSettings settings;
  // Only interface language 1 selects the texts of index 1; all other values fall back to 0.
  settings.texts = ReportTexts(ws_.strings(), ws_.preferences().interfaceLanguage == 1 ? 1 : 0);
  settings.sectionTitlesPath = sectionTitlesPath();
  // The null pointer means that no reference index is shared, as this run has one section. The
  // list is refreshed only after success.
  if (renumberProjectSections(store, h, nullptr, settings) == 0) refresh(view);
}

void SectionOperations::renumberProject(CVantorqPView& view) {
  ZEQPIO& store = ws_.store();
  const int slot = view.slot();
  // The slot number is tested against 1 to kSlots before it is used to ask the store anything. The
  // read-only test comes last because it shows a message.
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0 || refuseReadOnly(slot)) return;
  if (!anyToRenumber(store, slot)) {
    ws_.notices().notice(ids::kNothingToRenumber, {}, NoticeIcon::Information);
    return;
  }
  if (!titlesTableUsable()) return;
  RenumberSettings settings;
  settings.texts = ReportTexts(ws_.strings(), ws_.preferences().interfaceLanguage == 1 ? 1 : 0);
  settings.sectionTitlesPath = sectionTitlesPath();
  files::Lines report;
  // Named before the run: a failed commit may take the project out of the store.
  const std::string path = store.slot(slot).path;
  RunStop stopped;
  const int count = renumberAllSections(store, slot, settings, report, &stopped);
  // A stopped run is reported first, and the code then goes on to the count: if the third of five
  // sections stops the run after two successes, the user gets the warning and then the report on
  // those two.
  if (stopped.code != 0) {
    // Why the file took nothing: another program's change, a project held for reading, or
    // the system's reason for the failed write.
    const int reasonId = stopped.code == rc::kChangedElsewhere ? ids::kChangedElsewhereReason
                         : stopped.code == rc::kOpenedReadOnly ? ids::kHeldReadOnlyReason
                                                               : 0;
    const std::string sentence =
        reasonId != 0 ? writeFailureText(codepage::hostToUtf8(path), text(reasonId), stopped.code, ws_.strings())
                      : writeFailureText(store.writeFailureFor(stopped.code, path), stopped.code, ws_.strings());
    ws_.notices().notice(ids::kRunStopped, {stopped.number, sentence}, NoticeIcon::Warning);
  }
  // The run gives -1 when it could mark no section, which is told apart from 0, where sections
  // were marked but none was renumbered.
  if (count < 0) {
    ws_.notices().notice(ids::kNothingToRenumber, {}, NoticeIcon::Information);
    return;
  }
  if (count > 0) {
    files::Lines lines{"\n" + text(ids::kRenumberReportHeading) + "\n",
                       text(ids::kRenumberedCount, {std::to_string(count)})};
    // What each section's run found, as the command line prints it, after the two lines.
    lines.insert(lines.end(), report.begin(), report.end());
    ui_.showLines(lines, kRenumberReportName);
    refresh(view);
  }
}

// Works in three passes: mark what qualifies, collect the marked handles, then renumber from that
// list. The last pass therefore does not walk the store while it is being changed.
int renumberAllSections(ZEQPIO& store, int slot, const RenumberSettings& settings, files::Lines& report,
                        RunStop* stopped) {
  const SectionFilter filter = renumberFilter();
  // Old marks go first, because the collecting pass takes whatever is marked and would otherwise
  // pick up sections marked for another purpose.
  store.clearSectionMarks(slot);
  int count = 0;
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (toRenumber(store.getSectionRecord(h)->desc)) count += store.markSection(h, 0, false);
  if (count < 1) return -1;

  // The marked sections first: each renumbering checks a new version of its section in.
  std::vector<SectionHandle> marked;
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (store.isSectionMarked(h)) marked.push_back(h);

  // One reference index for the whole run.
  CSuperReferenceIDList project;
  // From here the variable counts successes; until now it held the number of marked sections.
  count = 0;
  for (SectionHandle h : marked) {
    // Formatted before the renumbering, since a failed run may take the project out of the store
    // and the record with it.
    const std::string number = codepage::cp437ToUtf8(section_number::formatNumber(store.getSectionRecord(h)->desc));
    const int rc = renumberProjectSections(store, h, &project, settings);
    // A failure that does not stop the run leaves its section uncounted and the loop goes on: with
    // five marked sections and one such failure the result is 4.
    if (rc == 0) ++count;
    // The sections after it are left as they are: each would fail the same way.
    if (rc != 0 && runOverSectionsStops(store, slot, rc)) {
      if (stopped) *stopped = RunStop{rc, number};
      break;
    }
  }
  // The report lines are ANSI, some holding several lines.
  const files::Lines shown = reportDisplayLines(project.reportLines, true);
  // Appended after a stop as well, so the sections handled before it still appear in the report.
  report.insert(report.end(), shown.begin(), shown.end());
  return count;
}

// ---- The numbers of a text file ----

void SectionOperations::convertNumbersInFile() {
  // Without a usable table there is nothing to convert with: said before anything is asked.
  if (!titlesTableUsable()) return;
  std::string path = kAnyFileStart;
  if (!ui_.promptOpenAnyFile(path)) return;
  // The dialog's path as it is: trailing blanks belong to a Linux file name.
  if (!files::pathExists(path) || files::isFolder(path)) {
    ui_.message(text(ids::kFileNotAccessible));
    return;
  }
  files::Lines lines;
  // A FIFO or a device is refused at once, never waited on.
  if (files::readFileLines(path, lines) != 0) {
    ui_.message(text(ids::kFileUnreadable));
    return;
  }
  if (lines.empty()) {
    ui_.message(text(ids::kFileEmpty));
    return;
  }
  // No does not cancel the conversion; the answer only sets how converted numbers are spaced.
  const bool spaced = ui_.askYesNo(text(ids::kWantSpacedNumbers));

  const std::string tablePath = sectionTitlesPath();
  std::string reason;
  // The trial at the start closed its set, and the table may have changed while the prompts were
  // open, so the opening is checked again.
  std::unique_ptr<CDAOSectionTitlesSet> set = openSectionTitlesSet(tablePath, &reason);
  if (!set) {
    ui_.message(text(ids::kTitlesTableUnusable, {reason, tablePath}));
    return;
  }
  const auto tellUnknown = [&](const std::string& unknown) {
    ui_.message(text(ids::kNumberNotFound, {codepage::cp437ToUtf8(unknown)}));
  };
  // The lookup is made from the open set, so the set is closed only after the last line has been
  // converted.
  const int converted = convertSectionNumbersInLines(lines, sectionTitlesLookup(*set), spaced, tellUnknown);
  closeSectionTitlesSet(std::move(set));

  // Nothing converted: the file and its backup stay as they are.
  if (converted > 0) {
    // On failure the function ends with this one message, so the user does not also read that
    // numbers were converted.
    if (const int rc = replaceFileKeepingBackup(path, lines); rc != 0) {
      ui_.message(text(ids::kConvertedNotWritten, {codepage::hostToUtf8(path), std::to_string(rc)}));
      return;
    }
  }
  ui_.message(text(ids::kNumbersConverted, {std::to_string(converted), std::to_string(lines.size())}));
}

// Lines are replaced one for one, so their count stays the same. The result counts numbers, not
// lines: two numbers converted in one line and one in another give 3.
int convertSectionNumbersInLines(files::Lines& lines, const NumberLookup& lookup, bool spaced,
                                 const std::function<void(const std::string&)>& unknown) {
  int converted = 0;
  for (std::string& line : lines) {
    LineConversion c = convertSectionNumbersInLine(line, lookup, spaced);
    if (unknown)
      for (const std::string& number : c.unknown) unknown(number);
    converted += c.converted;
    line = std::move(c.line);
  }
  return converted;
}

// Writes a complete, synced copy before it touches the original, then swaps the names with two
// renames. Each failing step before the swap removes the copy, and a failed second rename also
// moves the backup back.
int replaceFileKeepingBackup(const std::string& path, const files::Lines& lines) {
  // The copy is made in the file's own folder because a rename works only within one file system.
  const std::string folder = files::folderOf(path);
  const std::string name = files::fileNameOf(path);
  // The new file takes the original's mode: a private file stays private, a script runnable.
  struct stat original{};
  if (::stat(path.c_str(), &original) != 0) return files::kOpenFailed;
  std::unique_ptr<files::File> file;
  std::string fresh;
  int rc = files::kOpenFailed;
  // For notes.txt and process 4711 the first name tried is ".notes.txt.4711-0.new". Only a name
  // already taken leads to another try; any other failure ends the loop, and after 100 taken names
  // kAlreadyExists is returned.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fresh = folder + "/." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
    // O_EXCL makes the call fail if the name exists, even as a link, so no other file is
    // overwritten. Until the original's mode is set, only the owner has access.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The mode given to open is reduced by the umask, that given to fchmod is not. The mask
      // 07777 keeps the permission bits and drops the file type.
      if (::fchmod(fd, original.st_mode & 07777) != 0) {
        ::close(fd);
        files::removeFile(fresh);
        return files::kWriteFailed;
      }
      file = files::PosixFile::adopt(fd);
      rc = 0;
      break;
    }
    rc = errno == EEXIST ? files::kAlreadyExists : files::kOpenFailed;
    if (rc != files::kAlreadyExists) break;
  }
  if (rc != 0) return rc;
  const std::string bytes = files::joinWithCrLf(lines);
  rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // Synced before the renames, so that after a crash the original's name does not lead to a file
  // whose contents had not reached the disk.
  if (rc == 0) rc = file->sync();
  // Closed whatever happened before. Its code counts only if the earlier steps succeeded, so the
  // first failure is the one returned.
  const int closed = file->close();
  if (rc == 0) rc = closed;
  if (rc != 0) {
    files::removeFile(fresh);
    return rc;
  }
  const std::string backup = path + ".bak";
  // An earlier backup of the same name is replaced. Once this succeeds nothing is left under the
  // original name until the next rename, which is why a failure there has to move the backup back.
  if ((rc = files::renameFile(path, backup)) != 0) {
    files::removeFile(fresh);
    return rc;
  }
  if ((rc = files::renameFile(fresh, path)) != 0) {
    // The original goes back under its name.
    files::renameFile(backup, path);
    files::removeFile(fresh);
    return rc;
  }
  // Makes the renames themselves durable. The file has been replaced by now, so the outcome does
  // not alter the result.
  files::syncFolderOf(path);
  return 0;
}

}  // namespace zeq::ui
