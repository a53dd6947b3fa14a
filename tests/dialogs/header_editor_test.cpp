// The section header editor without its windows: the working layout, its edits, the
// Change and Resize modes and the status line.

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/header_editor/header_apply.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "dialogs/header_editor/std_head_split.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "tests/dialogs/header_editor_project.hpp"

namespace zeq::ui {
namespace {

// One call to the editor's owner. The defaulted comparison lets a test check a whole sequence,
// order included, in one expectation.
struct Sent {
  std::string text;
  std::uint32_t command;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// The project is a base class, so its store and services exist before the constructor below fills
// in the callbacks, and it closes its projects after the members here are gone.
class HeaderEditor : public ::testing::Test, protected testing::HeaderEditorProject {
 protected:
  HeaderEditor() {
    services.refuseTooWideNumber = [this] { ++refusals; };
    // The answer is read when the question is asked, so a test may change it after opening the
    // editor.
    services.askSaveChanges = [this] {
      ++questions;
      return answer;
    };
    services.setPane1Text = [this](const std::string& t) { pane1.push_back(t); };
    services.refuseReadOnly = [this](const std::string& t) { readOnlyWarnings.push_back(t); };
  }

  // An editor over the project's layout, its panes attached.
  std::unique_ptr<StdHeadSplit> open() {
    auto e = std::make_unique<StdHeadSplit>(services);
    int lines = 0;
    e->loadItemLayout(slot, SectionHandle::none(), lines);
    e->attachPanes();
    // Set last, so sent holds nothing from loading the layout or attaching the panes.
    e->setOwner([this](std::string_view t, std::uint32_t c) { sent.push_back({std::string(t), c}); });
    return e;
  }
  // rowSpan takes item numbers from 1, whereas the item array counts from 0: item[0] is item 1.
  static std::vector<int> heights(const HeaderLayout& l, int items) {
    std::vector<int> out;
    for (int i = 1; i <= items; ++i) out.push_back(l.rowSpan(i));
    return out;
  }
  ProjectHeader& project() { return *store.slot(slot).header; }

  int refusals = 0;
  int questions = 0;
  bool answer = true;
  std::vector<std::string> pane1;
  std::vector<std::string> readOnlyWarnings;
  std::vector<Sent> sent;
};

TEST_F(HeaderEditor, MoreHeaderLinesRestackLayoutOneAndFewerThanThreeAreRefused) {
  auto e = open();
  ASSERT_TRUE(e->setHeaderLines(5));
  // Items 1 and 2 fill the full height side by side. The other three are stacked and share the
  // five lines as 1 + 3 + 1.
  EXPECT_EQ(heights(e->working, 5), (std::vector<int>{5, 5, 1, 3, 1}));
  EXPECT_EQ(e->working.lines, 5);
  const HeaderLayout before = e->working;
  EXPECT_FALSE(e->setHeaderLines(2));
  EXPECT_EQ(e->working, before);
}

TEST_F(HeaderEditor, FrameOpensAtItsKindsHeightAndEachFurtherLineAddsOneLineHeight) {
  auto e = open();
  ASSERT_EQ(e->editorKind, 1);
  EXPECT_EQ(e->activationHeight(), 116);
  ASSERT_TRUE(e->setHeaderLines(4));
  // Until measureCell has run, a line counts as 18 pixels: 116 + 18 = 134.
  EXPECT_EQ(e->activationHeight(), 116 + 18);  // not measured yet
  e->measureCell(9, 23, 10);
  ASSERT_TRUE(e->setHeaderLines(5));
  // The measured height of 23 now applies to both lines beyond the first three, including the one
  // added before measuring: 116 + 46 = 162.
  EXPECT_EQ(e->activationHeight(), 116 + 2 * 23);

  // Has to be set before opening, because the editor takes its kind from the layout it loads.
  project().defaultHeaderLayout = 2;
  auto two = open();
  ASSERT_EQ(two->editorKind, 2);
  EXPECT_EQ(two->activationHeight(), 124 + 18 * (headerLineCount(two->working) - 3));
}

TEST_F(HeaderEditor, RootRowsGiveTheHeader110PixelsOnlyAbove115) {
  using Rows = StdHeadSplit::RootRows;
  struct Case {
    int height;
    Rows rows;
  };
  // Above 115 the header gets 110 and the rest goes below, but not less than 10: height 116 would
  // leave 6 and gives 10. From 115 down the height is halved and the header takes the odd pixel,
  // 58 and 57.
  for (const Case& c :
       {Case{400, {110, 290}}, Case{116, {110, 10}}, Case{121, {110, 11}}, Case{115, {58, 57}}, Case{40, {20, 20}}})
    EXPECT_EQ(StdHeadSplit::rootRowsForHeight(c.height), c.rows) << c.height;
}

TEST_F(HeaderEditor, EditsThatLeaveTheGridAreDropped) {
  auto e = open();
  // Item 1 covers columns 1-25, item 2 starts at 27 and item 3 covers 57-72. Shifting item 3 by
  // 100 would end at 172, and narrowing it by 20 would end at 52, left of its start.
  const HeaderLayout before = e->working;
  // Past column 160, wrapped below column 1, past row 10, narrower than nothing.
  for (const LayoutEditCode c :
       {LayoutEditCode{LayoutEditOp::ShiftItemColumns, 3, 100}, LayoutEditCode{LayoutEditOp::ShiftItemColumns, 1, -1},
        LayoutEditCode{LayoutEditOp::SetItemLines, 5, 12}, LayoutEditCode{LayoutEditOp::AdjustItemColumns, 3, -20},
        LayoutEditCode{LayoutEditOp::SetItemColumns, 2, 150}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    EXPECT_FALSE(e->layoutEditCallback(c.encode()));
    EXPECT_EQ(e->working, before);
  }
  EXPECT_TRUE(e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, 2}.encode()));
  // The accepted edit moves the right edge of item 1 from 25 to 27, so the refusals above are not
  // just a callback that drops everything.
  EXPECT_EQ(e->working.item[0].lastColumn, 27);
}

TEST_F(HeaderEditor, ResizeThenCancelRestoresTheLayoutByteForByte) {
  auto e = open();
  e->onModeCommand(header_code::kEnterResize);
  const HeaderLayout before = e->working;
  // Two edits on different items, so Cancel has to go back to the state on entering Resize and not
  // merely undo the last step.
  e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, 3}.encode());
  e->layoutEditCallback(LayoutEditCode{LayoutEditOp::ShiftItemColumns, 2, 3}.encode());
  ASSERT_NE(e->working, before);
  e->onModeCommand(header_code::kCancel);
  EXPECT_EQ(e->working, before);
  EXPECT_EQ(e->editMode, header_mode::kIdle);
  EXPECT_TRUE(sent.empty());
}

TEST_F(HeaderEditor, ResizeOkStoresAChangedLayoutAndAlwaysAsksForTheRun) {
  auto e = open();
  e->onModeCommand(header_code::kEnterResize);
  e->onModeCommand(header_code::kOk);
  EXPECT_EQ(sent, (std::vector<Sent>{{"", 254}}));
  EXPECT_EQ(project().customProjectHeader, 1);  // the layout shown is now the project's

  // Cleared by hand so that a second store would show up as a 1.
  store.slot(slot).headerDirty = 0;
  sent.clear();
  e->onModeCommand(header_code::kEnterResize);
  e->onModeCommand(header_code::kOk);  // identical: nothing stored
  EXPECT_EQ(store.slot(slot).headerDirty, 0);
  EXPECT_EQ(sent, (std::vector<Sent>{{"", 254}}));

  e->onModeCommand(header_code::kEnterResize);
  e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, -2}.encode());
  e->onModeCommand(header_code::kOk);
  // Item 1 ended at column 25 and was narrowed by 2.
  EXPECT_EQ(project().layout.item[0].lastColumn, 23);
  EXPECT_EQ(store.slot(slot).headerDirty, 1);
  EXPECT_EQ(tx.kind, txkind::kNone);
}

TEST_F(HeaderEditor, ATooWideNumberRefusesOkAndCancelStillRestores) {
  auto e = open();
  e->onModeCommand(header_code::kEnterResize);
  const HeaderLayout before = e->working;
  // Item 3 shrinks from 16 columns to 8, while the text set next has 16 characters.
  e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 3, -8}.encode());
  e->setFieldText(3, "Section 03 30 00", -1);
  e->checkPaneWidths();
  // The 0 goes with staying in Resize, so the user can still widen the item or cancel.
  EXPECT_EQ(e->onModeCommand(header_code::kOk), 0);
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(e->editMode, header_mode::kResize);
  EXPECT_TRUE(sent.empty());
  e->onModeCommand(header_code::kCancel);
  EXPECT_EQ(e->working, before);
  EXPECT_EQ(project().customProjectHeader, 0);
}

// OK over a read-only project stores nothing in either mode: the Resize layout goes back
// to the one shown before, and the editor leaves its mode with one warning.
TEST_F(HeaderEditor, OkOverAReadOnlyProjectIsRefusedBeforeAnythingChanges) {
  project().readOnly = 1;
  store.slot(slot).headerDirty = 0;
  auto e = open();
  e->onModeCommand(header_code::kEnterResize);
  const HeaderLayout before = e->working;
  e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, -2}.encode());
  // Returns 1 where the too wide number gave 0: here the mode is left, since no further edit could
  // make this OK succeed.
  EXPECT_EQ(e->onModeCommand(header_code::kOk), 1);
  EXPECT_EQ(e->working, before);
  EXPECT_EQ(e->editMode, header_mode::kIdle);
  EXPECT_EQ(project().customProjectHeader, 0);
  EXPECT_EQ(store.slot(slot).headerDirty, 0);
  EXPECT_TRUE(sent.empty());

  e->setFieldText(5, "2005-05-17", -1);
  e->onModeCommand(header_code::kEnterChange);
  e->itemPane(5)->setControlText("2026-12-17");
  e->onModeCommand(header_code::kOk);
  EXPECT_EQ(e->editMode, header_mode::kIdle);
  EXPECT_TRUE(sent.empty());
  // One warning for the OK in Resize and one for the OK in Change.
  ASSERT_EQ(readOnlyWarnings.size(), 2u);
  for (const std::string& w : readOnlyWarnings) {
    EXPECT_NE(w.find("read-only"), std::string::npos) << w;
    EXPECT_NE(w.find("rc=-11."), std::string::npos) << w;
  }
}

TEST_F(HeaderEditor, ChangeOkSendsTheTextsOnlyWhenOneWasAltered) {
  auto e = open();
  e->setFieldText(1, "Tower", -1);
  e->setFieldText(5, "2005-05-17", -1);
  e->onModeCommand(header_code::kEnterChange);
  e->onModeCommand(header_code::kOk);
  EXPECT_TRUE(sent.empty());

  e->onModeCommand(header_code::kEnterChange);
  e->itemPane(1)->setControlText("Tower\nEast wing\n");
  e->onModeCommand(header_code::kOk);
  // The block opens with 255 and ends with 0. The altered text carries the flag in its command
  // word, while the date goes along unaltered under plain 5. The inner line break becomes 0E and
  // the last one is dropped. The literal is split because the E of "East" would otherwise be read
  // as part of the hex escape.
  const std::vector<Sent> expected{{"", 255},
                                   {"Tower\x0E" "East wing", headerCommandWord(headercmd::kProjectText, true)},
                                   {"2005-05-17", 5},
                                   {"", 0}};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(e->editMode, header_mode::kIdle);
}

TEST_F(HeaderEditor, ClosingWithChangesAsksOnceAndYesStoresNoDrops) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    answer = yes;
    questions = 0;
    sent.clear();
    // The round answered with yes stored a layout and set this flag, which would hide whether no
    // stores anything.
    project().customProjectHeader = 0;
    auto e = open();
    EXPECT_TRUE(e->closeRequested());  // nothing changed: no question
    e->onModeCommand(header_code::kEnterResize);
    e->layoutEditCallback(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, -2}.encode());
    // Closing goes ahead with either answer; the answer decides only whether the layout is stored
    // and the owner told.
    EXPECT_TRUE(e->closeRequested());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(project().customProjectHeader, yes ? 1 : 0);
    EXPECT_EQ(sent.size(), yes ? 1u : 0u);
  }
}

TEST_F(HeaderEditor, TheStatusLineDescribesTheLayout) {
  SectionHandle h;
  SectionDescription d;
  ASSERT_EQ(store.addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  auto e = open();
  EXPECT_EQ(e->dumpLayout(h, 0), "Prj: 3 ht; cols(default rows): P:1-25; S:27-55; rest:57-72");
  // The same editor stays open throughout: each call reads the project and the preferences again,
  // so changing them is enough.
  project().defaultHeaderLayout = 2;
  EXPECT_EQ(e->dumpLayout(h, 0), "Prj: 3 ht; cols(1 row each): Dt:1-55 S#:57-72; P:1-20 S:22-72; P2:1-64 Pg:66-72");
  project().defaultHeaderLayout = 0;
  project().customProjectHeader = 1;
  EXPECT_EQ(e->dumpLayout(h, 0), "Prj: 3x72; cols(rows): P:1-25(3); S:27-55(3); rest:57-72(S#:1 Pg:1 Dt:1)");
  // Turns the description from the project's layout to the section's own, hence "Sec" in place of
  // "Prj".
  prefs.ViewHeaderSectionLayout = 1;
  store.getSectionRecord(h)->layout.selectLayout(2);
  EXPECT_EQ(e->dumpLayout(h, 0), "Sec: 3x72; Dt:1-55 S#:57-72 (1); P:1-20 S:22-72 (1); P2:1-64 Pg:66-72 (1)");
  // Each of the four descriptions was also sent to the status pane.
  EXPECT_EQ(pane1.size(), 4u);
  EXPECT_EQ(e->dumpLayout(SectionHandle::none(), 0), "");
}

TEST_F(HeaderEditor, SmallDesktopsCapThePaneFonts) {
  auto e = open();
  e->applyDesktopWidth(1024);
  EXPECT_EQ(e->panes[0].fontCap, 255);
  // Applied to the same editor, a narrower desktop lowers the cap of the panes and of the controls
  // together.
  e->applyDesktopWidth(899);
  EXPECT_EQ(e->panes[0].fontCap, 9);
  EXPECT_EQ(e->controls.fontCap, 9);
}

}  // namespace
}  // namespace zeq::ui
