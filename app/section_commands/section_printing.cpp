/*
 * Prints sections by attaching run options to a section and opening it in the editor in a print
 * run mode. The options come from a PrintRange dialog for a project, a heading row or a page
 * range, and are fixed for a single section. Several sections are sorted by number and then either
 * opened one after another or written into one temporary series file, which a temporary section
 * entry carries into a single run. giveOptions has to come before openSectionForOperation, as the
 * options travel with the section. A first-print flag in the workspace lengthens the pause until a
 * print command clears it.
 */
#include "app/section_commands/section_printing.hpp"

#include <algorithm>
#include <memory>

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "dialogs/print_range.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/section_filter.hpp"
#include "store/series_file.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

using namespace cmd;

// Each print run passes this choice, so no language is worked out here for the editor.
constexpr int kProjectLanguageChoice = 2;
// Used as the last page when a single selected section is printed, so the range 1 to 999 stands
// for all its pages.
constexpr int kWholeSection = 999;
// Serves both as the class in the project print's filter and as the state compared in
// printSelected, so that "edited only" means the same in both.
constexpr std::int32_t kEditedClass = 4;
constexpr std::int32_t kSeriesSectionState = 11;

SectionHandle currentOf(const CVantorqPView& view) {
  return view.filler ? view.filler->currentSection : SectionHandle::none();
}

// Takes the options by value and gives the store its own copy, so the caller's set can serve for
// further sections. suppressRepaginate is set to 0 whatever the caller had in it.
void giveOptions(ZEQPIO& store, SectionHandle h, EditorRunOptions options) {
  options.suppressRepaginate = 0;
  store.setSectionWordArray(h, std::make_unique<EditorRunOptions>(std::move(options)));
}

}  // namespace

// The sort is stable: sections whose numbers compare equal keep the order in which they were
// collected.
void sortBySectionNumber(std::vector<SectionHandle>& handles) {
  std::stable_sort(handles.begin(), handles.end(),
                   [](const SectionHandle& a, const SectionHandle& b) { return compareSectionNumbers(&a, &b) < 0; });
}

void SectionPrinting::registerOn(ProjectViewHandlerSet& set) {
  set.set(kPrintProject, [this](CVantorqPView& v) { printProject(v); });
  set.set(kPrintSelected, [this](CVantorqPView& v) { printSelected(v); });
  set.set(kPrintSection, [this](CVantorqPView& v) { printSection(v); });
  set.set(kPrintPageRange, [this](CVantorqPView& v) { printPageRange(v); });
}

// Without a printer object there is nothing to ask and printing goes ahead; only a known lack of a
// printer refuses, after telling the user. Callers test it last, so the notice does not appear for
// a command that would do nothing anyway.
bool SectionPrinting::printerReady() const {
  const printer::PrinterMetrics* printer = ws_.printer();
  if (!printer || printer->hasPrinter()) return true;
  ws_.notices().notice(strings::ids::kNoPrinterSetUp, {}, NoticeIcon::Warning);
  return false;
}

// The least pause in seconds: 3 while the first-print flag is set, 1 once it is cleared or when
// the workspace has none.
int SectionPrinting::pauseFloor() const { return ws_.firstPrint() && *ws_.firstPrint() ? 3 : 1; }

void SectionPrinting::clearFirstPrint() {
  if (bool* first = ws_.firstPrint()) *first = false;
}

// The options for a print without a dialog. Pages run from 1 to lastPage, and the footer setting
// comes from the preferences as 0 or 1.
EditorRunOptions SectionPrinting::currentSectionOptions(int lastPage) const {
  EditorRunOptions o;
  o.firstPage = 1;
  o.lastPage = lastPage;
  o.pauseSeconds = pauseFloor();
  o.optionFlag = 0;
  o.floatingFooter = ws_.preferences().PrintFloatingFooter != 0 ? 1 : 0;
  o.suppressRepaginate = 0;
  return o;
}

void SectionPrinting::printProject(CVantorqPView& view) {
  ZEQPIO& store = ws_.store();
  const int slot = view.slot();
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0 || !printerReady()) return;
  EditorRunOptions options;
  // The dialog gets the addresses of these variables and of the options, so their values here are
  // its starting choices and they hold the user's afterwards.
  int series = 0, classFilter = 0, externals = 1;
  PrintRange dialog(PrintRange::kProjectMode, &options, {&series, &classFilter, &externals},
                    ws_.preferences().PrintFloatingFooter != 0, ws_.preferences().PrintAllSeparatorPages != 0,
                    &ws_.notices(), help());
  if (!ui_.runPrintRange(dialog)) return;

  SectionFilter filter;
  filter.clear();
  filter.add(texttype::kLinePair, classFilter ? kEditedClass : 12, 255, 0);
  // Printable external sections go only to single prints: a series holds native texts.
  if (externals && !series) addPrintableExternals(filter, markbit::kExternalFile, descflag::kFilePrints);
  std::vector<SectionHandle> handles;
  // The walk also ends when a handle of another slot turns up, so no other project's sections are
  // printed.
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone() && h.slot() == slot;
       h = store.findNextSection(h, true, filter))
    handles.push_back(h);
  printInNumberOrder(view, handles, options, series != 0);
  clearFirstPrint();
}

void SectionPrinting::printInNumberOrder(CVantorqPView& view, std::vector<SectionHandle>& handles,
                                         const EditorRunOptions& options, bool series) {
  // Sorts the caller's vector in place; single prints and the series both rely on this order.
  sortBySectionNumber(handles);
  if (series)
    printSectionsAsSeries(view, handles, options);
  else
    printSectionsSingly(view, handles, options);
}

void SectionPrinting::printSelected(CVantorqPView& view) {
  ZEQPIO& store = ws_.store();
  // With a section row selected that one section is printed at once, without a dialog. A heading
  // row goes on below and prints the sections under it.
  if (!view.headingRowSelected()) {
    const SectionHandle h = currentOf(view);
    const SectionEntry* e = h.isNone() ? nullptr : store.getSectionRecord(h);
    // The null record covers both no current section and a handle the store does not know.
    if (!e || !printerReady()) return;
    giveOptions(store, h, currentSectionOptions(kWholeSection));
    // An external file cannot go through the editor's own print mode and gets the shell mode
    // instead.
    const int mode = e->desc.type == texttype::kExternalFile ? kPrintShellRunMode : kPrintRunMode;
    view.editor().openSectionForOperation(h, mode, kProjectLanguageChoice);
    clearFirstPrint();
    return;
  }
  if (!printerReady()) return;
  EditorRunOptions options;
  int series = 0, classFilter = 0;
  // The null pointer stands where printProject passes its choice about external sections; a
  // heading row offers none.
  PrintRange dialog(PrintRange::kProjectMode, &options, {&series, &classFilter, nullptr},
                    ws_.preferences().PrintFloatingFooter != 0, ws_.preferences().PrintAllSeparatorPages != 0,
                    &ws_.notices(), help());
  if (ui_.runPrintRange(dialog)) {
    std::vector<SectionHandle> handles;
    // Called for the list of handles it fills in; its return value is not used.
    view.isSectionSelectable(false, &handles);
    // "Edited sections only" keeps the division's edited sections, as the project print does.
    if (classFilter)
      std::erase_if(handles, [&](SectionHandle h) {
        // Handles without a record are dropped along with the unedited ones, so the record can be
        // read without harm.
        const SectionEntry* e = store.getSectionRecord(h);
        return !e || e->desc.state != kEditedClass;
      });
    if (handles.empty()) {
      ui_.message(kNothingToPrint);
    } else {
      printInNumberOrder(view, handles, options, series != 0);
    }
  }
  clearFirstPrint();
}

void SectionPrinting::printSection(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  if (h.isNone() || !ws_.store().getSectionRecord(h) || !printerReady()) return;
  // The options cover page 1 to page 1, unlike the range printSelected gives.
  giveOptions(ws_.store(), h, currentSectionOptions(1));
  view.editor().openSectionForOperation(h, kPrintRunMode, kProjectLanguageChoice);
  clearFirstPrint();
}

void SectionPrinting::printPageRange(CVantorqPView& view) {
  const SectionHandle h = currentOf(view);
  if (h.isNone() || !ws_.store().getSectionRecord(h) || !printerReady()) return;
  EditorRunOptions options;
  PrintRange dialog(PrintRange::kSectionMode, &options, {}, ws_.preferences().PrintFloatingFooter != 0,
                    ws_.preferences().PrintAllSeparatorPages != 0, &ws_.notices(), help());
  if (!ui_.runPrintRange(dialog)) return;
  // The dialog may lengthen the pause but not go below the floor: on a first print 1 becomes 3,
  // while 5 stays 5.
  options.pauseSeconds = std::max(options.pauseSeconds, pauseFloor());
  giveOptions(ws_.store(), h, options);
  view.editor().openSectionForOperation(h, kPrintRunMode, kProjectLanguageChoice);
  clearFirstPrint();
}

void SectionPrinting::printSectionsSingly(CVantorqPView& view, const std::vector<SectionHandle>& handles,
                                          const EditorRunOptions& options) {
  // Only the first section is held to the pause floor; the later ones use the pause from the
  // options as it is.
  bool first = true;
  for (SectionHandle h : handles) {
    // Copied for each section because giveOptions hands its set over to the store.
    EditorRunOptions copy = options;
    if (first) copy.pauseSeconds = std::max(copy.pauseSeconds, pauseFloor());
    first = false;
    giveOptions(ws_.store(), h, std::move(copy));
    view.editor().openSectionForOperation(h, kPrintRunMode, kProjectLanguageChoice);
  }
}

void SectionPrinting::printSectionsAsSeries(CVantorqPView& view, const std::vector<SectionHandle>& handles,
                                            const EditorRunOptions& options) {
  ZEQPIO& store = ws_.store();
  const int slot = view.slot();
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0 || handles.empty()) return;
  // The file holds the full texts: the private folder, made exclusively with mode 0600.
  std::string path;
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile(kSeriesFilePrefix, "", path, file) != 0 || !file) return;
  series::SeriesFileWriter writer(*file);
  EditorRunOptions seriesOptions = options;
  // Filled again below with just the sections whose text went into the file, so the list and the
  // file's contents agree.
  seriesOptions.seriesHandles.clear();
  const int language = store.slot(slot).header && store.slot(slot).header->language != 0 ? 1 : 0;
  bool ok = writer.begin(static_cast<std::uint32_t>(handles.size())) == 0;
  for (std::size_t i = 0; ok && i < handles.size(); ++i) {
    const SectionHandle h = handles[i];
    // A section another run holds out is not loaded here, and so not released here:
    // releasing it would end that run's check-out.
    if (store.loadSectionText(h, language, 1, 0, 0, nullptr, 0) != 0) continue;
    const SectionTextOut* out = store.getLoadedSectionText(h);
    // The number is the place in the sorted list, not a running count: if the second of three
    // sections cannot be loaded, the file holds entries 1 and 3 and the list two handles.
    if (out && writer.add(static_cast<std::uint32_t>(i + 1), out->text())) seriesOptions.seriesHandles.push_back(h);
    // Released before the next section is loaded, so texts do not pile up in memory over a long
    // series.
    store.releaseSectionText(h);
  }
  // The writer is finished and the file closed even after a failure, and an error in either step
  // discards the series.
  if (writer.finish() != 0) ok = false;
  if (file->close() != 0) ok = false;
  if (!ok || seriesOptions.seriesHandles.empty()) {
    files::removePrivateTempFile(path);
    return;
  }

  // The editor opens sections, not loose files, so the series gets an entry of the temporary kind
  // to carry the file.
  SectionDescription d;
  d.kind = ZEQPIO::kTemporarySectionKind;
  d.type = texttype::kLinePair;
  d.state = kSeriesSectionState;
  SectionHandle made;
  TransactionMark mark(store, *store.services().transactions, kSeriesSectionTransaction);
  const int rc = store.addSectionRecord(slot, d, nullptr, made, nullptr, nullptr);
  if (rc != 0 || made.isNone()) {
    // The mark is closed on this path too, with the none handle because no section was made.
    mark.closeForSection(SectionHandle::none());
    files::removePrivateTempFile(path);
    // Nothing prints, and the user hears why (a full project has no place for the
    // series' section).
    reportAddFailure(ws_.notices(), rc,
                     "SectionPrinting::printSectionsAsSeries::addSectionRecord - error adding the series section");
    return;
  }
  store.setSectionTempFile(made, path);
  // Cleared while the transaction is still open, so the temporary entry does not count as a
  // changed section when the mark closes.
  store.clearSectionChanged(made);
  mark.closeForSection(made);
  // Attached to the new entry before it is opened; the list of handles tells the run which
  // sections the file holds.
  giveOptions(store, made, std::move(seriesOptions));
  view.editor().openSectionForOperation(made, kPrintSeriesRunMode, kProjectLanguageChoice);
  // The opening road removes the file; the stand-in entry goes with its run.
  if (const SectionTextOut* out = store.getLoadedSectionText(made); out && out->inDataFile())
    files::removePrivateTempFile(out->path());
  store.releaseSectionText(made);
  // An open document means the run still uses the entry, so it is removed here only when the run
  // left none behind.
  if (!store.openSectionDocument(made)) store.removeTemporarySection(made);
}

}  // namespace zeq::ui
