// The header editor's splitter tree over its working layout: the trees of both layout
// kinds, drags of the header's bars and of the root's header row in and out of the Resize
// mode, and how the bars and borders are drawn.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "dialogs/header_editor/header_pane_tree.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "dialogs/header_editor/std_head_split.hpp"
#include "tests/dialogs/header_editor_project.hpp"

namespace zeq::ui {
namespace {

class PaneTree : public ::testing::Test, protected testing::HeaderEditorProject {
 protected:
  // An editor of layout `kind` measured at 10 pixels a character and 18 a line, its tree
  // laid out in a frame of 1000 x 200 pixels as the window side lays it out.
  void open(int kind) {
    store.slot(slot).header->defaultHeaderLayout = static_cast<std::uint8_t>(kind);
    editor = std::make_unique<StdHeadSplit>(services);
    int lines = 0;
    editor->loadItemLayout(slot, SectionHandle::none(), lines);
    editor->attachPanes();
    editor->controls.initialised = true;
    editor->charWidth = 10;
    editor->lineHeight = 18;
    editor->lineLength = editor->working.columns;
    tree = std::make_unique<HeaderPaneTree>(*editor);
    tree->setPadding(16);
    tree->setLineLengthMessage([this](int id, int value) { messages.push_back({id, value}); });
    tree->root().extent = 200;
    tree->resizePanes();
    tree->root().fitBodyRow(false);
    place();
  }
  // Every splitter's extent as the windows give it: rows splitters are the header row
  // high, "Hrzontal" the frame wide and the rows of layout 2 as wide as its header column.
  void place() {
    HeaderSplitCore& root = tree->root();
    root.refit();
    for (int i = 1; i < tree->count(); ++i) {
      HeaderSplitCore& c = tree->core(i);
      if (tree->node(i).rows)
        c.extent = root.cells[0].current;
      else
        c.extent = i == 1 ? 1000 : tree->core(1).cells[0].current;
      c.fitPanes(true);
    }
  }
  HeaderSplitCore& split(const char* name) {
    HeaderSplitCore* s = tree->find(name);
    EXPECT_NE(s, nullptr) << name;
    return *s;
  }
  int total() const {
    int t = 0;
    for (int i : {1, 2, 3})
      t += editor->working.item[static_cast<std::size_t>(i - 1)].gap + editor->working.columnSpan(i);
    return t;
  }

  std::unique_ptr<StdHeadSplit> editor;
  std::unique_ptr<HeaderPaneTree> tree;
  std::vector<std::pair<int, int>> messages;
};

TEST_F(PaneTree, BothKindsHoldEveryPaneOnceUnderTheRoot) {
  struct Case {
    int kind;
    std::vector<const char*> names;
    std::set<int> items;
  };
  for (const Case& c :
       {Case{1, {"VertFill", "Hrzontal", "Vertical"}, {1, 2, 3, 4, 5}},
        Case{2, {"VertFill", "Hrzontal", "Vertical", "Hrz1ntal", "Hrz2ntal", "Hrz3ntal"}, {1, 2, 3, 4, 5, 6}}}) {
    SCOPED_TRACE(c.kind);
    open(c.kind);
    ASSERT_EQ(tree->count(), static_cast<int>(c.names.size()));
    std::multiset<int> seen;
    int controls = 0;
    for (int i = 0; i < tree->count(); ++i) {
      EXPECT_EQ(tree->core(i).name(), c.names[static_cast<std::size_t>(i)]);
      for (int k = 0; k < tree->core(i).cellCount(); ++k) {
        const std::uint16_t e = tree->core(i).fieldTable[static_cast<std::size_t>(k)];
        if (e == kNestedCell)
          EXPECT_NE(tree->core(i).cells[static_cast<std::size_t>(k)].nested, nullptr);
        else if (e != 0)
          seen.insert(e);
        else if (i > 0)
          ++controls;
      }
    }
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), c.items);
    EXPECT_EQ(seen.size(), c.items.size());
    EXPECT_EQ(controls, 1);
    EXPECT_EQ(tree->root().kind(), HeaderSplitCore::Kind::Root);
    // The header row shows the layout's lines and the marker line.
    EXPECT_EQ(tree->root().cells[0].current, (headerLineCount(editor->working) + 1) * 18 + tree->root().rowPadding);
  }
}

// The splitter of the tree that holds an item's pane, and the pane's cell in it; an
// empty name when the layout kind shows no such item.
struct ItemPlace {
  std::string_view splitter;
  int cell = 0;
};
ItemPlace placeOfItem(int kind, int item) {
  for (const PaneTreeSplitter& s : headerPaneTree(kind))
    for (std::size_t c = 0; c < s.cells.size(); ++c)
      if (s.cells[c] == item) return {s.name, static_cast<int>(c)};
  return {};
}

TEST(HeaderItemPane, NamesThePaneOfEachItem) {
  EXPECT_EQ(placeOfItem(1, 4).splitter, "Vertical");
  EXPECT_EQ(placeOfItem(1, 4).cell, 1);
  EXPECT_TRUE(placeOfItem(1, 6).splitter.empty());
  EXPECT_EQ(placeOfItem(2, 6).splitter, "Hrz3ntal");
  EXPECT_EQ(placeOfItem(2, 5).splitter, "Hrz1ntal");
}

TEST_F(PaneTree, UnmeasuredCellsTakeTheirDefaultSizes) {
  open(1);
  editor->charWidth = -1;
  editor->lineHeight = -1;
  tree->resizePanes();
  const HeaderSplitCore& h = split("Hrzontal");
  EXPECT_EQ(h.cells[0].ideal, editor->working.columnSpan(1) * 10 + 18);
  EXPECT_EQ(h.cells[2].ideal, editor->working.columnSpan(3) * 10 + 18);
  EXPECT_EQ(split("Vertical").cells[1].ideal, editor->working.rowSpan(4) * 18);
}

TEST_F(PaneTree, ResizeDragOfTheTitleBarMovesTwoColumnsBetweenProjectAndTitle) {
  open(1);
  editor->onModeCommand(header_code::kEnterResize);
  const HeaderLayout before = editor->working;
  HeaderSplitCore& h = split("Hrzontal");
  // A pass with nothing dragged changes nothing.
  h.syncPanesWithLayout(false, true);
  EXPECT_EQ(editor->working, before);

  h.releaseDrag(0, h.cells[0].current + 2 * 10);
  EXPECT_EQ(editor->working.columnSpan(1), before.columnSpan(1) + 2);
  EXPECT_EQ(editor->working.columnSpan(2), before.columnSpan(2) - 2);
  EXPECT_EQ(editor->working.item[1].lastColumn, before.item[1].lastColumn);
  EXPECT_EQ(total(), 72);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(h.cells[0].ideal, editor->working.columnSpan(1) * 10 + 16);

  // Cancel gives the layout back; outside Resize a drag snaps back.
  editor->onModeCommand(header_code::kCancel);
  EXPECT_EQ(editor->working, before);
  tree->resizePanes();
  h.releaseDrag(0, h.cells[0].current + 40);
  EXPECT_EQ(editor->working, before);
  EXPECT_EQ(h.cells[0].ideal, before.columnSpan(1) * 10 + 16);
}

TEST_F(PaneTree, TheRootsHeaderRowBecomesTheLineCountOnlyInResize) {
  open(1);
  HeaderSplitCore& root = tree->root();
  const int pad = root.rowPadding;
  EXPECT_GT(pad, 0);  // the number column's bars and borders
  ASSERT_EQ(headerLineCount(editor->working), 3);

  // Idle: the row snaps back.
  root.releaseDrag(0, 6 * 18 + pad);
  EXPECT_EQ(headerLineCount(editor->working), 3);
  EXPECT_EQ(root.cells[0].current, 4 * 18 + pad);

  editor->onModeCommand(header_code::kEnterResize);
  // Six lines of row: five header lines and the marker; the number column follows.
  root.releaseDrag(0, 6 * 18 + pad + 4);
  EXPECT_EQ(headerLineCount(editor->working), 5);
  EXPECT_EQ(editor->controls.rulerText(), headerRulerText(5));
  EXPECT_EQ(root.cells[0].current, 6 * 18 + pad);
  EXPECT_EQ(split("Vertical").cells[1].ideal, editor->working.rowSpan(4) * 18);

  // Three rows would leave two header lines: refused, and the row snaps back.
  const HeaderLayout five = editor->working;
  root.releaseDrag(0, 3 * 18 + pad);
  EXPECT_EQ(editor->working, five);
  EXPECT_EQ(root.cells[0].current, 6 * 18 + pad);

  // The frame's own passes send no edit.
  root.cells[0].ideal = 110;
  root.fitPanes(true);
  EXPECT_EQ(editor->working, five);
}

TEST_F(PaneTree, LayoutTwoRowDragRestacksTheRowsBelow) {
  open(2);
  editor->onModeCommand(header_code::kEnterResize);
  HeaderSplitCore& v = split("Vertical");
  v.extent = 10 * 18;
  v.refit();
  const int lines = headerLineCount(editor->working);
  v.releaseDrag(0, 2 * 18);
  EXPECT_EQ(editor->working.rowSpan(5), 2);
  EXPECT_EQ(editor->working.rowSpan(3), 2);
  // Each row right below the one above, once: none moved onto the next.
  const HeaderLayout& l = editor->working;
  auto first = [&](int item) { return static_cast<int>(l.item[static_cast<std::size_t>(item - 1)].firstLine); };
  auto last = [&](int item) { return static_cast<int>(l.item[static_cast<std::size_t>(item - 1)].lastLine); };
  EXPECT_EQ(first(1), last(5) + 1);
  EXPECT_EQ(first(2), last(5) + 1);
  EXPECT_EQ(first(6), last(1) + 1);
  EXPECT_EQ(first(4), last(1) + 1);
  EXPECT_EQ(l.rowSpan(1), 1);
  EXPECT_EQ(headerLineCount(l), lines + 1);
  EXPECT_TRUE(l.isUsable());
}

TEST_F(PaneTree, ForcedResizePassesOverEitherKindSendNoEdit) {
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    open(kind);
    editor->onModeCommand(header_code::kEnterResize);
    const HeaderLayout before = editor->working;
    tree->activate();
    EXPECT_EQ(editor->working, before);
    EXPECT_TRUE(messages.empty());
  }
}

TEST(SplitterPaint, BarsAndBordersAreDrawnByTheirSplittersRules) {
  struct Case {
    bool layout;
    bool rows;
    SplitterPart part;
    int w, h;
    SplitterPaint paint;
  };
  for (const Case& c : {
           Case{true, false, SplitterPart::Bar, 11, 80, SplitterPaint::Base},   // layout columns
           Case{true, true, SplitterPart::Bar, 300, 1, SplitterPaint::None},    // layout rows
           Case{true, true, SplitterPart::Bar, 7, 80, SplitterPaint::Base},     // one side 7
           Case{true, true, SplitterPart::Bar, 7, 7, SplitterPaint::None},      // both sides 7
           Case{false, true, SplitterPart::Bar, 600, 7, SplitterPaint::Light},  // the root's bar
           Case{false, true, SplitterPart::Border, 600, 72, SplitterPaint::Base},
           Case{true, false, SplitterPart::Border, 266, 72, SplitterPaint::Red},
           Case{true, false, SplitterPart::Border, 4, 72, SplitterPaint::Base},
           Case{true, false, SplitterPart::Border, 1024, 72, SplitterPaint::Base},
           Case{true, false, SplitterPart::Box, 20, 20, SplitterPaint::None},
           Case{false, false, SplitterPart::Intersection, 7, 7, SplitterPaint::None},
       }) {
    SCOPED_TRACE(::testing::Message() << c.layout << c.rows << static_cast<int>(c.part) << " " << c.w << "x" << c.h);
    EXPECT_EQ(splitterPaint(c.layout, c.rows, c.part, c.w, c.h), c.paint);
  }
  EXPECT_EQ(splitterPaint(true, false, SplitterPart::Border, 266, 72, false), SplitterPaint::Base);
  EXPECT_EQ(splitterPaint(false, true, SplitterPart::Bar, 600, 7, false), SplitterPaint::None);
}

}  // namespace
}  // namespace zeq::ui
