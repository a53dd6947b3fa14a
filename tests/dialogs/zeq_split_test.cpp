/*
 * Exercises a splitter in three forms: plain columns, plain rows and fixed rows. Layout tests
 * attach it to a simulated window, which supplies the pane sizes and records calls as text, while
 * an owner object collects the widths the splitter reports. A window has to be attached and sizes
 * set before a layout pass has anything to work on. Expected lists hold the whole history so far,
 * so an extra or missing report fails as surely as a wrong number. Construction and drawing are
 * checked from tables without a window.
 */
#include "ui/zeq_split.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/dialogs/simulated_splitter.hpp"

namespace zeq::ui {
namespace {

using testing::SimulatedSplitter;

// The owner the callbacks come back to.
struct Owner {
  // Grows by one entry per callback and is never cleared, so its length also counts the reports.
  std::vector<int> widths;
  // Static, so that it fits a plain function pointer; the owner passed with it must really be an
  // Owner for the cast to hold.
  static void sizeChanged(void* owner, int width) { static_cast<Owner*>(owner)->widths.push_back(width); }
};

TEST(SplitterTest, KeepsAtMostEightCharactersOfItsNameAndLeavesTheLayoutFieldsEmpty) {
  Owner owner;
  struct Case {
    const char* what;
    std::unique_ptr<ZEQSplit> splitter;
    // The expected name, after the cut: "HorizontaL" has ten characters and keeps "Horizont".
    const char* name;
    int rowsOrientation;
    bool fixedRows;
  };
  // The checks after the loop pick entries 0 and 2 by position, so new cases belong at the end.
  Case cases[] = {
      {"plain columns", std::make_unique<ZEQSplit>(&owner, &Owner::sizeChanged, 0, "MainCFHz"), "MainCFHz", 0, false},
      {"plain rows, 10 characters", std::make_unique<ZEQSplit>(&owner, &Owner::sizeChanged, 1, "HorizontaL"),
       "Horizont", 1, false},
      {"fixed rows", ZEQSplit::ZEQSplitWithCallback(&owner, &Owner::sizeChanged, "ViewCFVt", 7), "ViewCFVt", 1, true},
      {"fixed rows, long name", ZEQSplit::ZEQSplitWithCallback(&owner, &Owner::sizeChanged, "TreeColumnSplit"),
       "TreeColu", 1, true},
      {"empty name", std::make_unique<ZEQSplit>(nullptr, nullptr, 0, ""), "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZEQSplit& s = *c.splitter;
    EXPECT_EQ(s.name.view(), c.name);
    // The last byte stays zero even when a longer name was cut to eight characters, so the stored
    // name is always terminated.
    EXPECT_EQ(s.name.bytes.back(), '\0');
    EXPECT_EQ(s.rowsOrientation, c.rowsOrientation);
    EXPECT_EQ(s.fixedRows, c.fixedRows);
    EXPECT_FALSE(s.followsLayout);
    EXPECT_EQ(s.onLayoutChanged, nullptr);
    EXPECT_EQ(s.onHeaderLinesChanged, nullptr);
    EXPECT_EQ(s.onLayoutEdit, nullptr);
    EXPECT_EQ(s.layout, nullptr);
    EXPECT_EQ(s.charWidth, nullptr);
    EXPECT_EQ(s.lineHeight, nullptr);
    EXPECT_EQ(s.lineLength, nullptr);
    EXPECT_EQ(s.editMode, nullptr);
    EXPECT_EQ(s.defaultSizes, (std::array<int, 8>{}));
    EXPECT_TRUE(s.fieldTable.empty());
    EXPECT_TRUE(s.extraLineTable.empty());
  }
  // Fixed rows have thin row bars; a plain splitter keeps the toolkit's.
  EXPECT_EQ(cases[2].splitter->bars, (ZEQSplit::BarMetrics{1, 1, 0, 2, -1, -1, -1, -1}));
  EXPECT_EQ(cases[0].splitter->bars, ZEQSplit::BarMetrics{});
  EXPECT_EQ(cases[2].splitter->owner, &owner);
  EXPECT_EQ(cases[2].splitter->onSizeChanged, &Owner::sizeChanged);
}

// A 1 x 3 splitter 900 pixels wide, laid out once.
class ColumnsSplitterTest : public ::testing::Test {
 protected:
  // Sets the wanted widths but calls no RecalcLayout; the first test relies on its own call being
  // the first pass.
  ColumnsSplitterTest() {
    splitter.attach(&window);
    window.setColumnInfo(0, 300, 5);
    window.setColumnInfo(1, 200, 5);
  }
  Owner owner;
  // Holds a pointer to owner, which is therefore declared first and destroyed after it.
  ZEQSplit splitter{&owner, &Owner::sizeChanged, 0, "MainCFHz"};
  SimulatedSplitter window{1, 3, 900, 400};
};

TEST_F(ColumnsSplitterTest, ReportsColumnZeroOnlyWhenAPassChangedAKnownWidth) {
  // The first pass: every width was unknown before it, so nothing changed.
  splitter.RecalcLayout();
  EXPECT_EQ(window.columnWidth(0), 300);
  EXPECT_TRUE(owner.widths.empty());

  window.dragColumn(splitter, 0, 350);
  EXPECT_EQ(owner.widths, (std::vector<int>{350}));

  // The bar between columns 1 and 2, and a wider window: column 0 keeps its width.
  window.dragColumn(splitter, 1, 260);
  window.resize(splitter, 1200, 400);
  // The last column takes what the others leave, here 1200 - 350 - 260 = 590; the bars take no
  // width in this sum.
  EXPECT_EQ(window.columnWidth(2), 1200 - 350 - 260);
  EXPECT_EQ(owner.widths, (std::vector<int>{350}));

  // A window too narrow for column 0 squeezes it, which is a change too.
  window.resize(splitter, 200, 400);
  // Column 0 wanted 350 but gets the full 200 of the window.
  EXPECT_EQ(owner.widths, (std::vector<int>{350, 200}));

  // A fit after the owner set column 0.
  window.resize(splitter, 900, 400);
  window.setColumnInfo(0, 420, 5);
  splitter.fitPanes(1);
  // The third entry comes from widening to 900: the squeeze to 200 did not overwrite the wanted
  // 350. The fourth is the 420 set just before the fit.
  EXPECT_EQ(owner.widths, (std::vector<int>{350, 200, 350, 420}));
}

TEST_F(ColumnsSplitterTest, WithoutAWindowOrACallbackAPassDoesNothing) {
  ZEQSplit detached(&owner, &Owner::sizeChanged, 0, "MainCFHz");
  detached.RecalcLayout();
  detached.SetActivePane(0, 1);
  EXPECT_TRUE(owner.widths.empty());

  ZEQSplit silent(&owner, nullptr, 0, "MainCFHz");
  silent.attach(&window);
  silent.RecalcLayout();
  // The drag still takes effect with a null callback; only the report is dropped.
  window.dragColumn(silent, 0, 100);
  EXPECT_EQ(window.columnWidth(0), 100);
  EXPECT_TRUE(owner.widths.empty());
}

// "ViewCFVt": the list form in row 0 (19 pixels), the list below it.
class FixedRowsSplitterTest : public ::testing::Test {
 protected:
  FixedRowsSplitterTest() {
    splitter->attach(&window);
    window.setRowInfo(0, 19, 0);
    window.setRowInfo(1, 200, 0);
    splitter->RecalcLayout();
    // Drops whatever the setup logged, so that the tests compare only later calls.
    window.calls.clear();
  }
  Owner owner;
  std::unique_ptr<ZEQSplit> splitter = ZEQSplit::ZEQSplitWithCallback(&owner, &Owner::sizeChanged, "ViewCFVt");
  SimulatedSplitter window{2, 1, 576, 300};
};

TEST_F(FixedRowsSplitterTest, RowZeroKeeps19PixelsAfterAResizeAndAfterADrag) {
  window.resize(*splitter, 576, 500);
  EXPECT_EQ(window.rowHeight(0), 19);
  EXPECT_EQ(window.rowHeight(1), 481);
  // Row 0 was already at 19, so the pass had nothing to put back and set no row.
  EXPECT_TRUE(window.calls.empty());

  // Dragged to 60, the bar snaps back at once, and stays back through later passes.
  window.dragRow(*splitter, 0, 60);
  EXPECT_EQ(window.rowHeight(0), 19);
  // Both rows are set again, row 1 to the rest of the height: 500 - 19 = 481.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"row 0 19 0", "row 1 481 0"}));
  window.resize(*splitter, 576, 400);
  window.resize(*splitter, 576, 450);
  EXPECT_EQ(window.rowHeight(0), 19);
  EXPECT_EQ(window.rowHeight(1), 431);

  // Squeezed by a window lower than the form, the row comes back to 19 with the room.
  window.resize(*splitter, 576, 10);
  // The 10 pixels are only what fits; the next resize shows that they did not become the row's
  // fixed height.
  EXPECT_EQ(window.rowHeight(0), 10);
  window.resize(*splitter, 576, 300);
  EXPECT_EQ(window.rowHeight(0), 19);

  // A fixed-rows splitter never reports a size.
  EXPECT_TRUE(owner.widths.empty());
}

TEST(SplitterDrawingTest, APlainRowsSplitterFillsItsBarsWithTheLightColour) {
  ZEQSplit columns(nullptr, nullptr, 0, "MainCFHz");
  std::unique_ptr<ZEQSplit> rows = ZEQSplit::ZEQSplitWithCallback(nullptr, nullptr, "ViewCFVt");
  ZEQSplit plainRows(nullptr, nullptr, 1, "VertFill");
  using P = ZEQSplit::Area;
  using D = ZEQSplit::Drawing;
  struct Case {
    const char* what;
    const ZEQSplit* splitter;
    P area;
    // Whether there is a device to draw on; without one even a rows bar falls back to the base
    // drawing.
    bool dc;
    D drawing;
  };
  const Case cases[] = {
      {"columns bar", &columns, P::splitBar, true, D::base},
      {"fixed rows bar", rows.get(), P::splitBar, true, D::fillLight},
      {"plain rows bar", &plainRows, P::splitBar, true, D::fillLight},
      {"rows bar without a device", rows.get(), P::splitBar, false, D::base},
      {"border", rows.get(), P::border, true, D::base},
      {"columns border", &columns, P::border, true, D::base},
      {"box", &columns, P::box, true, D::nothing},
      {"intersection", rows.get(), P::intersection, true, D::nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result names the drawing to be done, so the choice can be checked without painting. The
    // light fill needs a split bar, rows orientation and a device together.
    EXPECT_EQ(c.splitter->OnDrawSplitter(c.area, c.dc), c.drawing);
  }
}

TEST(SplitterTest, SetActivePaneGoesToTheWindowAndSetRowsOrientationStacksRows) {
  ZEQSplit s(nullptr, nullptr, 0, "MainCFHz");
  SimulatedSplitter window{1, 3, 900, 400};
  s.attach(&window);
  s.SetActivePane(0, 2);
  // Row comes before column, and the single entry shows that attaching logs no call of its own.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"active 0 2"}));
  s.setRowsOrientation();
  EXPECT_EQ(s.rowsOrientation, 1);
}

}  // namespace
}  // namespace zeq::ui
