// The header-layout splitter's layout passes over the editor's working layout: drags in
// the Resize mode become layout edits, anything else snaps back.

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/header_editor/header_split.hpp"

namespace zeq::ui {
namespace {

// Layout 1's header row: items 1 and 2, the number column (items 3, 4, 5 in rows) and the
// controls pane, 10 pixels a character, 18 a line, 16 pixels of pane border.
class HeaderSplit : public ::testing::Test {
 protected:
  // Both splitters point at the fixture's own layout, measures and mode, so a test that changes
  // one of these members changes what both see. The last constructor argument is the thickness of
  // a bar.
  HeaderSplit()
      : columns("Hrzontal", HeaderSplitCore::Orientation::Columns, 4, 11),
        rows("Vertical", HeaderSplitCore::Orientation::Rows, 3, 2) {
    columns.fieldTable = {1, 2, kNestedCell, 0};
    columns.cells[2].nested = &rows;
    rows.fieldTable = {3, 4, 5};
    rows.extraLineTable = {0, 0, 1};
    for (HeaderSplitCore* s : {&columns, &rows}) {
      s->layout = &layout;
      s->charWidth = &charWidth;
      s->lineHeight = &lineHeight;
      s->lineLength = &lineLength;
      s->editMode = &editMode;
      s->padding = 16;
      // An edit comes as one packed word; the returned bool tells the splitter whether the owner
      // took it.
      s->onLayoutEdit = [this](std::uint32_t w) { return apply(LayoutEditCode::decode(w)); };
      s->onLineLengthMessage = [this](int id, int value) { messages.push_back({id, value}); };
    }
    columns.extent = 1000;
    rows.extent = 4 * 18;
    // Ideal sizes must be set before refit, which turns them into current ones. The controls cell
    // has no item in the layout, so its width is given by hand.
    for (int c = 0; c < 3; ++c) columns.setColumnWidthFromLayout(c, 0);
    columns.cells[3].ideal = 96;
    for (int r = 0; r < 3; ++r) rows.setRowHeightFromLayout(r, 0);
    columns.refit();
    rows.refit();
  }
  // The owner's edits, dropped when the item would leave the grid.
  bool apply(const LayoutEditCode& c) {
    // Recorded before it is judged, so refused edits are in the list too.
    edits.push_back(c);
    HeaderLayoutItem& it = layout.item[static_cast<std::size_t>(c.item - 1)];
    // The whole layout is kept, since usability is judged over all items together and only after
    // the change.
    const HeaderLayout before = layout;
    switch (c.op) {
      // Columns are inclusive: an item starting at column 1 and set to 28 columns ends at 28.
      // Adjust moves the right edge alone, Shift moves both edges and keeps the width.
      case LayoutEditOp::SetItemColumns: it.lastColumn = static_cast<std::uint8_t>(it.firstColumn + c.value - 1); break;
      case LayoutEditOp::AdjustItemColumns: it.lastColumn = static_cast<std::uint8_t>(it.lastColumn + c.value); break;
      case LayoutEditOp::ShiftItemColumns:
        it.firstColumn = static_cast<std::uint8_t>(it.firstColumn + c.value);
        it.lastColumn = static_cast<std::uint8_t>(it.lastColumn + c.value);
        break;
      case LayoutEditOp::SetItemLines: it.lastLine = static_cast<std::uint8_t>(it.firstLine + c.value - 1); break;
      default: return true;
    }
    if (layout.isUsable()) return true;
    layout = before;
    return false;
  }
  // The gaps and widths of the three items side by side; it must equal the line length of 72 after
  // a drag.
  int total() const {
    int t = 0;
    for (int i : {1, 2, 3}) t += layout.item[static_cast<std::size_t>(i - 1)].gap + layout.columnSpan(i);
    return t;
  }

  HeaderLayout layout;
  int charWidth = 10, lineHeight = 18, lineLength = 72, editMode = 1;
  HeaderSplitCore columns, rows;
  std::vector<LayoutEditCode> edits;
  std::vector<std::pair<int, int>> messages;
};

// The cell is 25 * 10 + 16 = 266 pixels wide and is dragged to 291. Without the border that is
// 27.5 characters, rounded to 28. The title starts three columns later and gives up those three,
// so the line length is unchanged and no message goes out.
TEST_F(HeaderSplit, ADragOfTheFirstBarWidensItemOneAndTheTitleKeepsItsRightEdge) {
  columns.releaseDrag(0, columns.cells[0].current + 25);
  EXPECT_EQ(layout.columnSpan(1), 28);
  EXPECT_EQ(layout.item[1].firstColumn, 30);
  EXPECT_EQ(layout.item[1].lastColumn, 55);
  EXPECT_EQ(total(), 72);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(columns.cells[0].ideal, 28 * 10 + 16);
}

// The forced pass finds each size equal to what the layout gives, so there is no drag to turn into
// an edit.
TEST_F(HeaderSplit, AForcedPassWithNothingDraggedSendsNoEdit) {
  columns.syncPanesWithLayout(false, true);
  rows.syncPanesWithLayout(false, true);
  EXPECT_TRUE(edits.empty());
  EXPECT_EQ(layout, HeaderLayout());
}

TEST_F(HeaderSplit, ADragPastTheLastColumnSnapsBack) {
  layout.item[1].lastColumn = 150;  // a wide title: its drag reaches past column 160
  // At 10 pixels a column the widened title needs more than the usual 1000, and refit would
  // squeeze it.
  columns.extent = 4000;
  columns.setColumnWidthFromLayout(1, 0);
  columns.refit();
  // 200 pixels are 20 columns, which would put the right edge at 170.
  columns.releaseDrag(1, columns.cells[1].current + 200);
  EXPECT_EQ(layout.item[1].lastColumn, 150);
  EXPECT_EQ(columns.cells[1].ideal, layout.columnSpan(2) * 10 + 16);
}

TEST_F(HeaderSplit, TheLineLengthIsToldAndTheLastItemAbsorbsTheDifference) {
  for (int measured : {72, -1}) {
    SCOPED_TRACE(measured);
    // The pass before left its edits behind, so the layout and the sizes taken from it are set up
    // again.
    layout = HeaderLayout();
    lineLength = measured;
    messages.clear();
    for (int c = 0; c < 3; ++c) columns.setColumnWidthFromLayout(c, 0);
    columns.refit();
    // Item 1 grows by 3 while item 2 (dragged too) keeps its width: 3 columns too many.
    columns.cells[1].ideal = columns.cells[1].current + 1;
    // The one extra pixel above marks item 2 as dragged but rounds to no column. The sum becomes
    // 75, and item 3 gives up three columns to return to 72.
    columns.releaseDrag(0, columns.cells[0].current + 30);
    ASSERT_EQ(messages.size(), 1u);
    // An unmeasured line length changes the message's id, not the 72 it carries.
    EXPECT_EQ(messages[0], (std::pair<int, int>{measured < 0 ? 149 : 148, 72}));
    EXPECT_EQ(total(), 72);
  }
}

TEST_F(HeaderSplit, OutsideResizeAndForCollapsedRowsEverythingSnapsBack) {
  editMode = 2;
  columns.releaseDrag(0, columns.cells[0].current + 40);
  EXPECT_TRUE(edits.empty());
  // The drag has already changed the size, so the pass must put the layout's width back.
  EXPECT_EQ(columns.cells[0].ideal, 25 * 10 + 16);

  editMode = 1;
  rows.releaseDrag(0, 5);  // at most half a line
  EXPECT_TRUE(edits.empty());
  // Row heights carry no border padding: one line is exactly 18.
  EXPECT_EQ(rows.cells[0].ideal, 18);
}

TEST_F(HeaderSplit, ARowDraggedALineTallerGivesItsItemALine) {
  // Two more lines of room, so that the row can grow without squeezing those below.
  rows.extent = 6 * 18;
  rows.refit();
  rows.releaseDrag(0, 2 * 18);
  ASSERT_FALSE(edits.empty());
  // Only the first edit is fixed here: 36 pixels at 18 a line are two lines for item 3.
  EXPECT_EQ(edits.front(), (LayoutEditCode{LayoutEditOp::SetItemLines, 3, 2}));
  EXPECT_EQ(layout.rowSpan(3), 2);
}

// The cell normally nests rows, whose items share its width. Columns nested there stand side by
// side, so the width is no single item's and both calls return 0.
TEST_F(HeaderSplit, NestedColumnsInAColumnCellSendNothing) {
  HeaderSplitCore inner("Hrz1ntal", HeaderSplitCore::Orientation::Columns, 2, 11);
  inner.fieldTable = {5, 3};
  columns.cells[2].nested = &inner;
  EXPECT_EQ(columns.setColumnCharsFromWidth(2, false, 10), 0);
  EXPECT_EQ(columns.shiftColumnFields(2, false, 2, true), 0);
  EXPECT_TRUE(edits.empty());
}

TEST(HeaderSplitName, KeepsEightCharacters) {
  EXPECT_EQ(HeaderSplitCore("Hrzontalx", HeaderSplitCore::Orientation::Columns, 2, 11).name(), "Hrzontal");
}

// Both bars count even beside a collapsed cell: 200 - 100 - 2 * 10 leaves 80. The middle cell
// needs 120 and gets nothing, so all 80 go to the last cell, which has no ideal size of its own.
TEST(HeaderSplitRefit, TheLastCellTakesTheRestAndASqueezedOneCollapses) {
  HeaderSplitCore s("Test", HeaderSplitCore::Orientation::Columns, 3, 10);
  s.extent = 200;
  s.cells[0].ideal = 100;
  s.cells[1].ideal = 150;
  s.cells[1].minimum = 120;
  s.refit();
  EXPECT_EQ(s.cells[0].current, 100);
  EXPECT_EQ(s.cells[1].current, 0);  // 80 left, below its minimum
  EXPECT_EQ(s.cells[2].current, 80);
}

}  // namespace
}  // namespace zeq::ui
