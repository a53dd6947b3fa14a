// The print commands over a small project in the store: which sections reach the editor,
// in which order and with which run mode and options, the series file and its temporary
// section, and what a section out for editing keeps.

#include "app/section_commands/section_printing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "dialogs/print_range.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/series_file.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using namespace cmd;

// The dialog answered as the test sets it, the messages kept.
struct ScriptedPrintingUi final : PrintingUi {
  void message(const std::string& text) override { messages.push_back(text); }
  // Follows a dialog's life: onInitDialog fills in the defaults first, so the answers set
  // afterwards stand. A cancel (`ok` false) returns before any answer is given, and an accepted
  // dialog returns whatever onOk decides.
  bool runPrintRange(PrintRange& d) override {
    ++dialogs;
    d.onInitDialog();
    if (!ok) return false;
    // Goes through the click handler, while the class and pause are plain assignments. In these
    // tests button 0 leads to the series file and button 1 to one opening for each section.
    d.onSeriesClicked(seriesButton);
    d.classButton = classButton;
    d.pause = pause;
    // Left unset, the dialog keeps its own choice about external sections; only a test that sets a
    // value overrides it.
    if (externals) d.externals = *externals;
    return d.onOk();
  }
  std::vector<std::string> messages;
  int dialogs = 0;
  bool ok = true;
  int seriesButton = 1;
  int classButton = 1;
  int pause = 0;
  std::optional<bool> externals;
};

// Records each opening with the options the store holds for the section then, and for a
// series section the series file's bytes.
struct RecordingOpenings final : SectionEditorPort {
  // A copy of what the store held during the call. The tests look at it after the command has
  // returned, when the series file and its section are already gone.
  struct Opened {
    SectionHandle h;
    int runMode = 0;
    EditorRunOptions options;
    std::optional<std::vector<std::optional<std::string>>> series;
  };
  // Stands in for the editor and answers 1 without starting anything. Everything worth checking is
  // read here, inside the call, because the print command clears the series up before it returns.
  int openSectionForOperation(SectionHandle h, int runMode, int) override {
    Opened o{h, runMode, {}, std::nullopt};
    // The options are copied by value, so a later change to the section's options in the store
    // does not alter what was recorded.
    if (const EditorRunOptions* r = store->getSectionWordArray(h)) o.options = *r;
    // Only a section whose text lies in a data file is read. A section without a loaded text
    // leaves `series` empty, which is how the tests tell a single print from a series.
    if (const SectionTextOut* out = store->getLoadedSectionText(h); out && out->inDataFile()) {
      std::string bytes;
      if (files::readWholeFile(out->path(), bytes) == 0)
        o.series = series::readSeriesFile(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      seriesPath = out->path();
      // The kind is -1 when the store has no record for the handle, so it cannot be mistaken for
      // the temporary kind the series tests expect.
      seriesKind = store->getSectionRecord(h) ? store->getSectionRecord(h)->desc.kind : -1;
    }
    opened.push_back(o);
    return 1;
  }
  // Set by the fixture's constructor; openSectionForOperation uses it without a check, so it must
  // be set before any command runs.
  ZEQPIO* store = nullptr;
  std::vector<Opened> opened;
  std::string seriesPath;
  int seriesKind = -1;
};

// Runs the print commands through the command router against a real store, with doubles for the
// dialog, the editor and the printer. Tests add their sections, call active() to get a view wired
// to those doubles, run a command and then read `openings`, `ui` and `notices`.
class Printing : public testing::ListViewProject {
 protected:
  Printing() {
    ::setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    // Comes after XDG_RUNTIME_DIR is pointed at the scratch folder, so that the folder counted by
    // seriesFilesLeft() belongs to this test alone.
    EXPECT_EQ(files::privateTempFolder(privateFolder), 0);
    // The handlers must be in the set before a view is made from it; active() and make() only
    // build on what is registered here.
    printing.registerOn(set);
    handlers = &set;
    openings.store = &store();
  }
  // Gives the shown view the recording editor and makes its commands the router's view level.
  // Without the second step router.run() would not reach this view's print commands.
  CVantorqPView& active() {
    CVantorqPView& v = shown();
    v.setEditor(&openings);
    router.setTarget(CommandRouter::Level::view, &v.commands);
    return v;
  }
  // Adds a section that has a text record, unlike add(), whose line-pair sections have none. Only
  // sections with text can go into a series, so the series tests depend on the difference.
  SectionHandle addText(const std::string& number, const std::string& text, std::int32_t cls = 4) {
    SectionDescription d;
    section_number::setShortNumber(d, number);
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, d, text, h, nullptr, nullptr), 0);
    // The class is written to the stored record after the add. The default 4 is the class that the
    // edited-sections filter lets through.
    store().getSectionRecord(h)->desc.state = cls;
    return h;
  }
  std::vector<SectionHandle> openedHandles() const {
    std::vector<SectionHandle> out;
    for (const auto& o : openings.opened) out.push_back(o.h);
    return out;
  }
  // Counts the files in the private folder whose names start with the series prefix; rfind with
  // position 0 matches at the start only. Zero after a command means that it removed its file.
  int seriesFilesLeft() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(privateFolder))
      if (e.path().filename().string().rfind(kSeriesFilePrefix, 0) == 0) ++n;
    return n;
  }
  // Walks the store's tables directly, so it also finds entries that the list does not show.
  // Divisions and sections count from 1 while the entries vector counts from 0, hence s - 1.
  int entriesOfKind(std::int32_t kind) {
    int n = 0;
    DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.record(d).count; ++s)
        if (t.record(d).entries[static_cast<std::size_t>(s - 1)].desc.kind == kind) ++n;
    return n;
  }

  // Declared before the scratch folder, so it is destroyed after it: the folder goes first, then
  // the guard for the two variables ends.
  testing_support::EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  testing_support::ScratchDir scratch{"zeq-printing"};
  std::string privateFolder;
  ScriptedPrintingUi ui;
  RecordingOpenings openings;
  // Shared with the workspace by pointer: the commands clear it after the first print, and the
  // tests read it here. It starts true for each test, because the fixture is built anew.
  bool firstPrint = true;
  printer::FakePrinterMetrics printerMetrics;  // `present`: whether a printer is set up
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    p.firstPrint = &firstPrint;
    p.printer = [this] { return &printerMetrics; };
    return p;
  }()};
  // Takes the workspace and the dialog double in its constructor, so both are declared above it.
  SectionPrinting printing{workspace, ui};
  ProjectViewHandlerSet set;
};

TEST_F(Printing, TheCommandsNoLongerWaitForHandlers) {
  CVantorqPView& v = make();
  for (int id : {kPrintProject, kPrintSelected, kPrintSection, kPrintPageRange})
    EXPECT_TRUE(v.commandTable().hasHandler(id)) << id;
}

// Four sections go in out of order: 05100 and 03100 in class 4, 04000 in class 3, and a retired
// 02000 in class 4. Only the two live class 4 sections come out, 03100 before 05100.
TEST_F(Printing, TheClassFilterPrintsEditedSectionsInNumberOrderWithoutRetiredOnes) {
  const SectionHandle b = add("05100", texttype::kLinePair, 4);
  add("04000", texttype::kLinePair, 3);
  const SectionHandle a = add("03100", texttype::kLinePair, 4);
  testing::SectionFields retired("02000");
  retired.cls = 4;
  retired.retired = true;
  add(retired);
  active();
  // Button 0 limits the print to edited sections, which drops 04000 for its class. 02000 would
  // pass the class test and is dropped for being retired.
  ui.classButton = 0;
  ui.pause = 2;
  ASSERT_TRUE(router.run(kPrintProject));
  EXPECT_EQ(openedHandles(), (std::vector<SectionHandle>{a, b}));
  for (const auto& o : openings.opened) EXPECT_EQ(o.runMode, kPrintRunMode);
  // The first print after start waits at least 3 seconds, the rest as asked.
  EXPECT_EQ(openings.opened[0].options.pauseSeconds, 3);
  // With a pause of 2 the first section got max(2, 3) = 3; the floor holds for that one section,
  // so the second gets the 2 asked for.
  EXPECT_EQ(openings.opened[1].options.pauseSeconds, 2);
  EXPECT_FALSE(firstPrint);

  openings.opened.clear();
  // A later command still makes its first section wait at least 1 second: a pause of 0 becomes 1
  // for the first opening and stays 0 for the second.
  ui.pause = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 2u);
  EXPECT_EQ(openings.opened[0].options.pauseSeconds, 1);
  EXPECT_EQ(openings.opened[1].options.pauseSeconds, 0);
}

// The sort has to be stable. The two sections numbered 05100 stay in the order given, and 01000
// moves ahead of both.
TEST_F(Printing, EqualNumbersKeepTheStoreOrder) {
  const SectionHandle first = add("05100", texttype::kLinePair, 4);
  const SectionHandle second = add("05100", texttype::kLinePair, 4);
  const SectionHandle third = add("01000", texttype::kLinePair, 4);
  std::vector<SectionHandle> handles{first, second, third};
  sortBySectionNumber(handles);
  EXPECT_EQ(handles, (std::vector<SectionHandle>{third, first, second}));
}

// With external sections asked for, single prints open both sections, but a series holds native
// texts only, so its file has one entry for 05100 and none for 06000.
TEST_F(Printing, PrintableExternalSectionsJoinSinglePrintsOnly) {
  addText("05100", "SECTION 05100\r\n");
  testing::SectionFields external("06000");
  external.kind = 3;
  external.format = texttype::kExternalFile;
  external.cls = 7;
  external.marks = 0x20;
  external.flagMask = 0x10;
  external.flagValues = 0x10;
  const SectionHandle x = add(external);
  active();
  ui.externals = true;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 2u);
  // Number order holds across the two kinds of section: 05100 is opened first and the external
  // 06000 second.
  EXPECT_EQ(openings.opened[1].h, x);

  openings.opened.clear();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 1u);
  ASSERT_TRUE(openings.opened[0].series);
  EXPECT_EQ(openings.opened[0].series->size(), 1u);
}

// Three sections go in, and the middle one has no text. The whole series is one opening of a
// temporary section whose data file holds the texts.
TEST_F(Printing, ASeriesSkipsAnEmptySectionAndLeavesNoFileOrEntryBehind) {
  const SectionHandle a = addText("01000", "SECTION A\r\n");
  add("02000", texttype::kLinePair, 4);  // no text record
  const SectionHandle c = addText("03000", "SECTION C\r\n");
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 1u);
  const auto& o = openings.opened[0];
  EXPECT_EQ(o.runMode, kPrintSeriesRunMode);
  EXPECT_EQ(openings.seriesKind, ZEQPIO::kTemporarySectionKind);
  // The two lists differ on purpose: the handles name only the sections with text, {a, c}, while
  // the file keeps an empty place for the middle one and so has 3 entries.
  EXPECT_EQ(o.options.seriesHandles, (std::vector<SectionHandle>{a, c}));
  ASSERT_TRUE(o.series);
  ASSERT_EQ(o.series->size(), 3u);
  ASSERT_TRUE((*o.series)[0]);
  EXPECT_NE((*o.series)[0]->find("SECTION A"), std::string::npos);
  EXPECT_FALSE((*o.series)[1]);
  ASSERT_TRUE((*o.series)[2]);
  EXPECT_NE((*o.series)[2]->find("SECTION C"), std::string::npos);
  // The loaded texts went back, the series file and its stand-in section are gone.
  EXPECT_FALSE(store().getLoadedSectionText(a));
  EXPECT_FALSE(store().getLoadedSectionText(c));
  EXPECT_EQ(seriesFilesLeft(), 0);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);
}

// With autosave on, the store may write the project while the temporary section exists. Saving,
// closing and reading the project back shows that the entry is gone from the file too, not just
// from memory.
TEST_F(Printing, AnAutoSavedSeriesLeavesNoEntryInTheProjectFile) {
  store().slot(slot).autoSave = 1;
  addText("01000", "SECTION A\r\n");
  addText("02000", "SECTION B\r\n");
  ASSERT_EQ(store().commitProject(slot), 0);
  // Copied now, because the slot is closed before the file is opened again.
  const std::string path = store().slot(slot).path;
  // The number of ordinary entries before the print. The same number after reopening shows that
  // removing the temporary entry took no real section with it.
  const int before = entriesOfKind(0);
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 1u);
  EXPECT_EQ(openings.seriesKind, ZEQPIO::kTemporarySectionKind);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);

  ASSERT_EQ(store().commitProject(slot), 0);
  // The view and its filler show this project, so they are let go before the slot they read is
  // closed.
  view.reset();
  filler.reset();
  ASSERT_EQ(store().closeProject(slot), 0);
  slot = 0;
  // Opens the project again through its file; `slot` receives the new slot number, which
  // entriesOfKind() then uses.
  ASSERT_EQ(store().openProjectFile(path, 2, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);
  EXPECT_EQ(entriesOfKind(0), before);
  EXPECT_EQ(seriesFilesLeft(), 0);
}

// Having nothing to put in the series is not an error: the command still counts as handled, but it
// opens nothing, says nothing and leaves no file or entry.
TEST_F(Printing, ASeriesOfSectionsWithoutTextDoesNothing) {
  add("02000", texttype::kLinePair, 4);
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  EXPECT_TRUE(openings.opened.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(seriesFilesLeft(), 0);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);
}

TEST_F(Printing, AFullProjectHasNoPlaceForTheSeriesAndSaysSo) {
  addText("01000", "SECTION A\r\n");
  // Starts at 1 because the text section already takes one place. Together they fill all
  // kMaxDivisions * kSectionsPerDivision places, so the series' own section cannot be added.
  for (int i = 1; i < kMaxDivisions * kSectionsPerDivision; ++i) {
    SectionDescription d;
    d.kind = 9;  // neither listed nor printed
    section_number::setShortNumber(d, std::to_string(10000 + i));
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  }
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  EXPECT_TRUE(openings.opened.empty());
  // One notice and no opening. The series file must be gone as well, although the failure came
  // from the store and not from the file.
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kProjectFullMessage);
  EXPECT_EQ(seriesFilesLeft(), 0);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);
}

// Any other refusal of the series' section is told too, with the store's code.
TEST_F(Printing, AProjectThatTakesNoNewDivisionHasNoPlaceForTheSeriesAndSaysWhy) {
  addText("01000", "SECTION A\r\n");
  // Fills exactly one division, counting the text section added above. The next section would need
  // a second division, which the partial load below forbids.
  for (int i = 1; i < kSectionsPerDivision; ++i) {
    SectionDescription d;
    d.kind = 9;  // neither listed nor printed
    section_number::setShortNumber(d, std::to_string(10000 + i));
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  }
  // Loaded past damage: the divisions beyond it are unread, so none is added.
  store().slot(slot).partialLoad = 1;
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  EXPECT_TRUE(openings.opened.empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].text,
            "SectionPrinting::printSectionsAsSeries::addSectionRecord - error adding the series section, rc=-63");
  EXPECT_EQ(seriesFilesLeft(), 0);
  EXPECT_EQ(entriesOfKind(ZEQPIO::kTemporarySectionKind), 0);
}

// A section already extracted to a temporary file is left out of the series, because loading and
// releasing its text would end the user's editing. The other section still prints.
TEST_F(Printing, ASectionOutForEditingKeepsItsCheckOut) {
  const SectionHandle out = addText("01000", "SECTION OUT\r\n");
  const SectionHandle b = addText("02000", "SECTION B\r\n");
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(out, path, 0), 0);
  active();
  ui.seriesButton = 0;
  ASSERT_TRUE(router.run(kPrintProject));
  ASSERT_EQ(openings.opened.size(), 1u);
  EXPECT_EQ(openings.opened[0].options.seriesHandles, (std::vector<SectionHandle>{b}));
  // The record must still point to the same file after the print; if the series had released it,
  // there would be nothing left to check in.
  const SectionTextOut* still = store().getLoadedSectionText(out);
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->inDataFile());
  EXPECT_EQ(still->path(), path);
  SectionHandle checkedIn;
  // The final check-in shows that the check-out still works, not merely that its record is there.
  EXPECT_EQ(store().checkInSectionText(out, checkedIn, 0, 0), 0);
}

// Runs the same command on an external-file section and on a native one. Only the run mode
// differs: kPrintShellRunMode for the first, kPrintRunMode for the second.
TEST_F(Printing, PrintSelectedUsesTheShellForAnExternalFileSection) {
  testing::SectionFields external("05100");
  external.format = texttype::kExternalFile;
  external.cls = 7;
  external.marks = 0x20;
  external.flagMask = 0x18;
  external.flagValues = 0x18;
  const SectionHandle x = add(external);
  const SectionHandle n = add("05200", texttype::kLinePair, 4);
  active();
  for (auto [handle, mode] : {std::pair{x, kPrintShellRunMode}, std::pair{n, kPrintRunMode}}) {
    openings.opened.clear();
    selectSection(handle);
    ASSERT_TRUE(router.run(kPrintSelected));
    ASSERT_EQ(openings.opened.size(), 1u);
    EXPECT_EQ(openings.opened[0].runMode, mode);
    EXPECT_EQ(openings.opened[0].options.lastPage, 999);
  }
  // Printing a selected section asks for no range or class, unlike the project and division
  // prints.
  EXPECT_EQ(ui.dialogs, 0);
}

// Division 05 holds an edited and an unedited section, 06 an edited one and 07 an unedited one, so
// the class filter can be seen to keep, widen or empty the result.
TEST_F(Printing, ADivisionPrintKeepsTheClassTheDialogChose) {
  const SectionHandle edited = add("05200", texttype::kLinePair, 4);
  const SectionHandle master = add("05100", texttype::kLinePair, 0);
  add("06100", texttype::kLinePair, 4);
  add("07100", texttype::kLinePair, 0);
  // Set before active(), so that the list is filled with division headings; the rows are collected
  // from it just below.
  frame.settings[1] = 1;
  active();
  std::vector<int> headings;
  for (int r = 0; r < static_cast<int>(list.rows.size()); ++r)
    if (view->filler->rowKey(r).isHeading()) headings.push_back(r);
  ASSERT_EQ(headings.size(), 3u);
  struct Case {
    const char* what;
    int heading;
    int classButton;
    std::vector<SectionHandle> printed;  // empty: nothing to print, and said so
  };
  // Heading 0 is division 05: button 0 prints 05200 alone, button 1 prints 05100 and then 05200.
  // Heading 2 is division 07, whose only section is not edited, so nothing is left.
  for (const Case& c :
       {Case{"edited sections only", headings[0], 0, {edited}}, Case{"all sections", headings[0], 1, {master, edited}},
        Case{"a division without edited sections", headings[2], 0, {}}}) {
    SCOPED_TRACE(c.what);
    openings.opened.clear();
    ui.messages.clear();
    // A click on the heading: the list selects its row, the view the division's rows.
    list.selectOnly({c.heading});
    ASSERT_EQ(view->selectRow(c.heading, CVantorqPView::kLeftClick), 1);
    view->selectDivisionRows(view->filler->selectedDivision);
    ASSERT_TRUE(view->headingRowSelected());
    ui.classButton = c.classButton;
    ASSERT_TRUE(router.run(kPrintSelected));
    EXPECT_EQ(openedHandles(), c.printed);
    EXPECT_EQ(ui.messages, c.printed.empty() ? std::vector<std::string>{kNothingToPrint} : std::vector<std::string>{});
  }
}

// Here the section itself would pass the filter, but none of its rows is selected, only the
// heading. The command prints from the selected rows and so reports that there is nothing to
// print.
TEST_F(Printing, ADivisionWithNothingSelectableSaysSo) {
  add("05100", texttype::kLinePair, 4);
  active();
  frame.settings[1] = 1;
  CVantorqPView& v = active();
  (void)v;
  // A division heading row selected, then its sections' rows taken away from the selection.
  int heading = -1;
  for (int r = 0; r < static_cast<int>(list.rows.size()); ++r)
    if (view->filler->rowKey(r).isHeading()) heading = r;
  ASSERT_GE(heading, 0);
  ASSERT_EQ(view->selectRow(heading, CVantorqPView::kLeftClick), 1);
  // Narrows the selection to the heading alone, after selectRow has made it the view's current
  // row.
  list.selectOnly({heading});
  ASSERT_TRUE(view->headingRowSelected());
  ASSERT_TRUE(router.run(kPrintSelected));
  EXPECT_EQ(ui.messages, std::vector<std::string>{kNothingToPrint});
  EXPECT_TRUE(openings.opened.empty());
}

// Without a printer nothing could print: each command says so (and names Print Setup)
// before it asks for anything, and hands no section out, not even a division's.
TEST_F(Printing, WithoutAPrinterEveryCommandSaysSoBeforeItAsksOrHandsOutAnything) {
  const SectionHandle native = add("05100", texttype::kLinePair, 4);
  testing::SectionFields external("06000");
  external.format = texttype::kExternalFile;
  external.cls = 7;
  external.marks = 0x20;
  external.flagMask = 0x18;
  external.flagValues = 0x18;
  const SectionHandle file = add(external);
  frame.settings[1] = 1;  // by division: the heading rows are there to select
  active();
  printerMetrics.present = false;
  int heading = -1;
  for (int r = 0; r < static_cast<int>(list.rows.size()); ++r)
    if (view->filler->rowKey(r).isHeading() && heading < 0) heading = r;
  ASSERT_GE(heading, 0);
  struct Case {
    const char* what;
    int command;
    std::optional<SectionHandle> section;  // none: the first division's heading row
  };
  const Case cases[] = {{"the project", kPrintProject, native},     {"the selected section", kPrintSelected, native},
                        {"an external file", kPrintSelected, file}, {"a division", kPrintSelected, std::nullopt},
                        {"the first page", kPrintSection, native},  {"a page range", kPrintPageRange, native}};
  // Runs every print command in turn against the same project. The notices are cleared each time,
  // while the dialog count and the openings must stay at zero for the whole loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.section) {
      selectSection(*c.section);
    } else {
      ASSERT_EQ(view->selectRow(heading, CVantorqPView::kLeftClick), 1);
      list.selectOnly({heading});
      ASSERT_TRUE(view->headingRowSelected());
    }
    notices.shown.clear();
    ASSERT_TRUE(router.run(c.command));
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].id, strings::ids::kNoPrinterSetUp);
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(openings.opened.empty());
    // No options were stored on either section, so a refused print leaves nothing behind for a
    // later opening to pick up.
    for (SectionHandle h : {native, file}) EXPECT_EQ(store().getSectionWordArray(h), nullptr);
    EXPECT_EQ(seriesFilesLeft(), 0);
    // A refused print does not use up the first print, so the longer first wait still applies once
    // a printer is there.
    EXPECT_TRUE(firstPrint);
  }

  // Once Print Setup has chosen one, the same command prints.
  printerMetrics.present = true;
  notices.shown.clear();
  selectSection(native);
  ASSERT_TRUE(router.run(kPrintSection));
  EXPECT_TRUE(notices.shown.empty());
  ASSERT_EQ(openings.opened.size(), 1u);
  EXPECT_EQ(openings.opened[0].h, native);
}

// Printing the current section sends pages 1 to 1 without a dialog. The page range command asks
// first, so a cancel has to stop it.
TEST_F(Printing, TheCurrentSectionsFirstPageOrARange) {
  add("05100", texttype::kLinePair, 4);
  active();
  ASSERT_EQ(view->selectRow(rowOf("05100"), CVantorqPView::kLeftClick), 1);
  ASSERT_TRUE(router.run(kPrintSection));
  ASSERT_EQ(openings.opened.size(), 1u);
  EXPECT_EQ(openings.opened[0].options.firstPage, 1);
  EXPECT_EQ(openings.opened[0].options.lastPage, 1);
  // No pause was asked for, so 3 is the floor for the first print after start.
  EXPECT_EQ(openings.opened[0].options.pauseSeconds, 3);

  openings.opened.clear();
  ui.ok = false;
  ASSERT_TRUE(router.run(kPrintPageRange));
  EXPECT_TRUE(openings.opened.empty());
  ui.ok = true;
  // The first print is already behind, and 5 is above either floor, so the wait is passed on
  // unchanged.
  ui.pause = 5;
  ASSERT_TRUE(router.run(kPrintPageRange));
  ASSERT_EQ(openings.opened.size(), 1u);
  EXPECT_EQ(openings.opened[0].options.pauseSeconds, 5);
  EXPECT_EQ(openings.opened[0].options.optionFlag, 0);
  EXPECT_EQ(openings.opened[0].runMode, kPrintRunMode);
}

}  // namespace
}  // namespace zeq::ui
