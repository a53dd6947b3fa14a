// The print range and project export dialogs without windows: their enabling rules, the
// clicks, OK's page checks and what they write into the caller's records and answers.

#include <gtest/gtest.h>

#include <string>

#include "dialogs/print_range.hpp"
#include "dialogs/project_export.hpp"
#include "tests/app/ui_doubles.hpp"

namespace zeq::ui {
namespace {

namespace pe = project_export_ids;
namespace pr = print_range_ids;
using testing::RecordingNotices;

// Both Word options start on and the selection flag starts off, so a preset that got lost or
// swapped on the way through the dialog is noticed.
SectionExportOptions presetOptions(int target) {
  SectionExportOptions o;
  o.targetKind = target;
  o.mirrorMargins = 1;
  o.selectionFlag = 0;
  o.listNumbering = 1;
  return o;
}

// Disabling a box affects the control alone: its preset is still loaded and OK writes it back, so
// a record exported natively keeps its Word options for a later Word export.
TEST(ProjectExportDialog, TheNativeTargetDisablesTheWordOptionsAndKeepsTheirPresets) {
  for (int target : {exportkind::kNative, exportkind::kWord}) {
    SCOPED_TRACE(target);
    SectionExportOptions o = presetOptions(target);
    ProjectExport d(&o);
    d.onInitDialog();
    const bool word = target == exportkind::kWord;
    EXPECT_EQ(d.enabled[pe::kMirrorMargins], word);
    EXPECT_EQ(d.enabled[pe::kListNumbering], word);
    EXPECT_TRUE(d.enabled[pe::kSelectionFlag]);
    EXPECT_TRUE(d.mirrorMargins);
    EXPECT_TRUE(d.listNumbering);
    d.onOk();
    EXPECT_EQ(o.mirrorMargins, 1);
    EXPECT_EQ(o.listNumbering, 1);
    EXPECT_EQ(o.selectionFlag, 0);
    EXPECT_EQ(o.selectionMode, 1);
    EXPECT_EQ(o.targetKind, target);
    EXPECT_EQ(d.sectionChoice(), 0);
  }
}

// Variant 2 moves the section choice from 2 back to 0 and disables its three buttons; variants 0
// and 1 enable them again. OK stores the variant plus one, so variant 1, the last clicked in the
// loop, gives selectionMode 2.
TEST(ProjectExportDialog, TheThirdVariantFixesTheFirstSectionChoiceUntilAnotherVariant) {
  SectionExportOptions o = presetOptions(exportkind::kWord);
  ProjectExport d(&o);
  d.onInitDialog();
  d.sectionButton = 2;
  d.onVariantClicked(2);
  EXPECT_EQ(d.sectionButton, 0);
  for (int id : {pe::kSectionFirst, pe::kSectionSecond, pe::kSectionThird}) EXPECT_FALSE(d.enabled[id]) << id;
  for (int back : {0, 1}) {
    d.onVariantClicked(2);
    d.onVariantClicked(back);
    for (int id : {pe::kSectionFirst, pe::kSectionSecond, pe::kSectionThird}) EXPECT_TRUE(d.enabled[id]) << id;
  }
  d.sectionButton = 1;
  d.selectionFlag = true;
  d.listNumbering = false;
  d.mirrorMargins = false;
  d.onOk();
  EXPECT_EQ(d.sectionChoice(), 1);
  EXPECT_EQ(o.selectionMode, 2);
  EXPECT_EQ(o.selectionFlag, 1);
  EXPECT_EQ(o.listNumbering, 0);
  EXPECT_EQ(o.mirrorMargins, 0);
}

// A null record is allowed: the Word options stay disabled and OK has nothing to fill in, but the
// section choice can still be asked of the dialog.
TEST(ProjectExportDialog, WithoutARecordOnlyTheSectionChoiceIsKept) {
  ProjectExport d(nullptr);
  d.onInitDialog();
  EXPECT_FALSE(d.enabled[pe::kMirrorMargins]);
  d.sectionButton = 2;
  d.onOk();
  EXPECT_EQ(d.sectionChoice(), 2);
}

// The -1 starts are values OK does not write here, so an untouched answer can be told from a
// written one. The dialogs hold pointers to these members, so answers carry over from one dialog
// to the next within a test.
struct PrintRangeFixture : ::testing::Test {
  EditorRunOptions record;
  int series = -1, classFilter = -1, externals = 1;
  RecordingNotices notices;
  PrintRange make(int mode, bool footer = false, bool separators = false) {
    return PrintRange(mode, &record, {&series, &classFilter, &externals}, footer, separators, &notices);
  }
};

// The project pass runs first and leaves optionFlag at 1, so the 0 after the section pass has to
// be written by OK, although the box is still shown checked.
TEST_F(PrintRangeFixture, ProjectModeEnablesTheProjectOptionsAndSectionModeStoresNoSeparators) {
  for (int mode : {PrintRange::kProjectMode, PrintRange::kSectionMode}) {
    SCOPED_TRACE(mode);
    PrintRange d = make(mode, true, true);
    d.onInitDialog();
    const bool project = mode == PrintRange::kProjectMode;
    for (int id : {pr::kSeparatorPages, pr::kClassFour, pr::kAnyClass}) EXPECT_EQ(d.enabled[id], project) << id;
    EXPECT_TRUE(d.floatingFooter);
    EXPECT_TRUE(d.separatorPages);
    EXPECT_TRUE(d.externals);  // the caller's answer is the box's start
    ASSERT_TRUE(d.onOk());
    EXPECT_EQ(record.optionFlag, project ? 1 : 0);
    EXPECT_EQ(record.floatingFooter, 1);
  }
}

// Series button 0 turns both controls off; buttons 1 and 2 turn them on.
TEST_F(PrintRangeFixture, TheSeriesGroupGatesTheExternalsAndThePause) {
  PrintRange d = make(PrintRange::kProjectMode);
  d.onInitDialog();
  EXPECT_FALSE(d.enabled[pr::kExternals]);
  EXPECT_FALSE(d.enabled[pr::kPause]);
  // 1158 behaves as 1159.
  for (int singles : {1, 2}) {
    d.onSeriesClicked(singles);
    EXPECT_TRUE(d.enabled[pr::kExternals]) << singles;
    EXPECT_TRUE(d.enabled[pr::kPause]) << singles;
    d.onSeriesClicked(0);
    EXPECT_FALSE(d.enabled[pr::kExternals]);
    EXPECT_FALSE(d.enabled[pr::kPause]);
  }
  // A dialog that opens on single prints has them enabled from the start.
  PrintRange singlesFirst = make(PrintRange::kProjectMode);
  // The button has to be set before onInitDialog, which works out the enabled state from it.
  singlesFirst.seriesButton = 1;
  singlesFirst.onInitDialog();
  EXPECT_TRUE(singlesFirst.enabled[pr::kExternals]);
}

// The page texts count once onPagesEdited has been called; without it 5 to 7 is passed over and
// the range is 1 to 999. The two pages are not compared with each other, so 12 to 3 is stored as
// typed. A pause of 10 becomes 0. Series button 0 answers 1 and the others 0, and class button 0
// answers 1 and button 1 answers 0.
TEST_F(PrintRangeFixture, OkWritesTheRangePauseAndAnswers) {
  struct Case {
    const char* name;
    bool editPages;
    std::string from, to;
    int pause;
    int seriesButton, classButton;
    bool externals;
    int firstPage, lastPage, pauseSeconds, series, classFilter, externalsAnswer;
  };
  const Case cases[] = {
      {"whole range", false, "5", "7", 4, 0, 0, false, 1, 999, 4, 1, 1, 0},
      {"page range", true, "0", "999", 9, 1, 1, true, 0, 999, 9, 0, 0, 1},
      {"pause above nine", true, "12", "3", 10, 2, 1, false, 12, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintRange d = make(PrintRange::kProjectMode);
    d.onInitDialog();
    d.fromText = c.from;
    d.toText = c.to;
    if (c.editPages) d.onPagesEdited();
    d.pause = c.pause;
    d.onSeriesClicked(c.seriesButton);
    d.classButton = c.classButton;
    d.externals = c.externals;
    ASSERT_TRUE(d.onOk());
    EXPECT_EQ(record.firstPage, c.firstPage);
    EXPECT_EQ(record.lastPage, c.lastPage);
    EXPECT_EQ(record.pauseSeconds, c.pauseSeconds);
    EXPECT_EQ(series, c.series);
    EXPECT_EQ(classFilter, c.classFilter);
    EXPECT_EQ(externals, c.externalsAnswer);
  }
}

// Each field must hold a number from 0 to 999. One bad field gives a single notice, and OK returns
// false before anything reaches the record or the answers, so the caller sees no half-written
// result.
TEST_F(PrintRangeFixture, APageFieldOutsideTheRangeKeepsTheDialogOpen) {
  for (const char* bad : {"", "1000", "-1", "abc"}) {
    for (int field : {0, 1}) {
      SCOPED_TRACE(std::string(bad) + (field ? " to" : " from"));
      record = EditorRunOptions{};
      series = -1;
      notices.shown.clear();
      PrintRange d = make(PrintRange::kSectionMode);
      d.onInitDialog();
      (field ? d.toText : d.fromText) = bad;
      d.onPagesEdited();
      EXPECT_FALSE(d.onOk());
      ASSERT_EQ(notices.shown.size(), 1u);
      EXPECT_EQ(notices.shown[0].id, pr::kPageRangeString);
      EXPECT_EQ(record, EditorRunOptions{});
      EXPECT_EQ(series, -1);
    }
  }
}

// Null answer pointers are skipped, and without an externals answer to start from the box opens
// unchecked. An untouched dialog still writes its defaults: the range up to 999 and series 1.
TEST(PrintRangeDialog, OnlyTheAnswersGivenAreWritten) {
  EditorRunOptions record;
  int series = -1;
  PrintRange d(PrintRange::kSectionMode, &record, {&series, nullptr, nullptr}, false, false, nullptr);
  d.onInitDialog();
  EXPECT_FALSE(d.externals);
  ASSERT_TRUE(d.onOk());
  EXPECT_EQ(series, 1);
  EXPECT_EQ(record.lastPage, 999);
}

}  // namespace
}  // namespace zeq::ui
