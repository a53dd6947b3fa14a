#pragma once
// The header editor's splitters as data and as cores: the root "VertFill" (the header in
// row 0, the empty body in row 1) over the header's splitters of the editor's layout
// kind, each cell an item's field pane, the controls pane or a nested splitter. The tree
// wires every splitter to the editor's measured cell, working layout and mode, and sends
// the splitters' layout edits and header line counts to the editor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "dialogs/header_editor/header_split.hpp"

namespace zeq::ui {

class StdHeadSplit;

// One splitter of the tree. `cells` hold item numbers, kNestedCell for a nested splitter
// (the splitter whose parent names this one and this cell) or 0 (the controls pane, or
// the root's body).
struct PaneTreeSplitter {
  const char* name = "";
  bool rows = false;
  int parent = -1;  // the index of the splitter holding it; -1 for the root
  int parentCell = 0;
  std::vector<std::uint16_t> cells;
  std::vector<std::uint16_t> extraLines;
};

// The tree of an editor layout kind (1 or 2); the root comes first, a splitter always
// after the one that holds it.
std::vector<PaneTreeSplitter> headerPaneTree(int layoutKind);

class HeaderPaneTree {
 public:
  static constexpr int kColumnBar = 11;
  // The root's header row before the editor knows its font.
  static constexpr int kDefaultHeaderRow = 110;
  static constexpr int kControlsWidth = 96;

  // The splitters of the editor's layout kind, over its working layout.
  explicit HeaderPaneTree(StdHeadSplit& editor);
  HeaderPaneTree(const HeaderPaneTree&) = delete;
  HeaderPaneTree& operator=(const HeaderPaneTree&) = delete;

  int count() const { return static_cast<int>(cores_.size()); }
  const PaneTreeSplitter& node(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  HeaderSplitCore& core(int i) const { return *cores_[static_cast<std::size_t>(i)]; }
  SplitterBars bars(int i) const;
  HeaderSplitCore& root() const { return core(0); }
  HeaderSplitCore* find(std::string_view name) const;

  // A field pane's non-client width: pixels of a column cell that hold no text.
  void setPadding(int pixels);
  // The line-length message (string 148 or 149 and its number).
  void setLineLengthMessage(std::function<void(int stringId, int value)> f);

  // Every header splitter's cells from the layout, their default sizes while the cell is
  // not measured, then a pass that sends no edit.
  void resizePanes();
  // The passes of a frame being shown: every header splitter reconciled with the layout.
  void activate();
  // The pixels the header's cells want side by side, the controls included.
  int headerWidth() const;

 private:
  StdHeadSplit& editor_;
  std::vector<PaneTreeSplitter> nodes_;
  std::vector<std::unique_ptr<HeaderSplitCore>> cores_;
};

}  // namespace zeq::ui
