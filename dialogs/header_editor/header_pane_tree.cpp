/*
 * Turns a table of splitters, chosen by layout kind, into linked HeaderSplitCore objects and gives
 * their cells sizes. The constructor builds and wires the cores and works out default sizes;
 * resizePanes later asks the layout for the real sizes and falls back on those defaults, and
 * activate reconciles the panes once they are shown. Table and cores share one index, with the
 * root at 0 and the splitter that ends in the controls pane at 1. The cores keep pointers into the
 * editor, so it must outlive the tree.
 */
#include "dialogs/header_editor/header_pane_tree.hpp"

#include <algorithm>

#include "dialogs/header_editor/std_head_split.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t V = kNestedCell;
constexpr int kDefaultCharWidth = 10;
constexpr int kDefaultLineHeight = 18;
constexpr int kDefaultPadding = 18;
constexpr int kDefaultHeaderColumnExtra = 33;

}  // namespace

// Any kind other than 2 gets the second table. The two numbers after the orientation are the
// parent's index and the cell in it: "Hrz2ntal" with 2, 1 sits in the middle row of "Vertical".
// The constructor relies on "Hrzontal" at index 1 and "Vertical" at index 2 in both tables.
std::vector<PaneTreeSplitter> headerPaneTree(int layoutKind) {
  if (layoutKind == 2)
    return {
        {"VertFill", true, -1, 0, {V, 0}, {0, 0}},      {"Hrzontal", false, 0, 0, {V, 0}, {0, 0}},
        {"Vertical", true, 1, 0, {V, V, V}, {0, 0, 0}}, {"Hrz1ntal", false, 2, 0, {5, 3}, {0, 0}},
        {"Hrz2ntal", false, 2, 1, {1, 2}, {0, 0}},      {"Hrz3ntal", false, 2, 2, {6, 4}, {1, 1}},
    };
  return {
      {"VertFill", true, -1, 0, {V, 0}, {0, 0}},
      {"Hrzontal", false, 0, 0, {1, 2, V, 0}, {1, 1, 0, 0}},
      {"Vertical", true, 1, 2, {3, 4, 5}, {0, 0, 1}},
  };
}

HeaderPaneTree::HeaderPaneTree(StdHeadSplit& editor) : editor_(editor), nodes_(headerPaneTree(editor.layoutKind())) {
  const int kind = editor.layoutKind();
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const PaneTreeSplitter& s = nodes_[i];
    const bool root = i == 0;
    const SplitterBars b = root ? plainSplitterBars() : headerLayoutBars(s.rows, kind, kColumnBar);
    auto core = std::make_unique<HeaderSplitCore>(
        s.name, s.rows ? HeaderSplitCore::Orientation::Rows : HeaderSplitCore::Orientation::Columns,
        static_cast<int>(s.cells.size()), b.gap, root ? HeaderSplitCore::Kind::Root : HeaderSplitCore::Kind::Layout);
    // cells and extraLines run in parallel, so a table row needs as many entries in one as in the
    // other.
    for (std::size_t c = 0; c < s.cells.size(); ++c) {
      core->fieldTable[c] = s.cells[c];
      core->extraLineTable[c] = s.extraLines[c];
    }
    // These are pointers, not copies: a newly measured font, a changed layout or another mode
    // reaches the splitters without a further call.
    core->layout = &editor.working;
    core->lineHeight = &editor.lineHeight;
    core->lineLength = &editor.lineLength;
    core->editMode = &editor.editMode;
    // The root sizes rows only: it has no character width.
    if (!root) core->charWidth = &editor.charWidth;
    core->onLayoutEdit = [&editor](std::uint32_t code) { return editor.layoutEditCallback(code); };
    // The size counts columns when widths is set, else lines. The check comes before the repaint
    // because the background colour depends on the flags it sets. The callback captures this tree,
    // which therefore must stay at its address.
    core->onCheckPane = [this](int item, int size, bool widths) {
      if (HeaderItemPaneCore* p = editor_.itemPane(item)) {
        if (widths)
          p->checkLineWidths(size);
        else
          p->checkLineCount(size);
        p->updateBackground();
      }
    };
    if (root) {
      core->onHeaderLinesChanged = [&editor](int lines) {
        if (editor.setHeaderLines(lines)) editor.controls.showLineRuler(lines);
      };
      core->cells[0].ideal = kDefaultHeaderRow;
    }
    // The parent's core is already in cores_ because the table lists parents first. The nested
    // pointer does not own: cores_ does, and moving the unique_ptr into it leaves the object where
    // it is.
    if (s.parent >= 0)
      cores_[static_cast<std::size_t>(s.parent)]->cells[static_cast<std::size_t>(s.parentCell)].nested = core.get();
    cores_.push_back(std::move(core));
  }

  // The header row holds the rows of "Vertical" with their bars and pane borders, and in
  // layout 1 the full-height panes with theirs.
  const SplitterBars rowBars = headerLayoutBars(true, kind, kColumnBar);
  // With three rows, a gap of 4 and a border of 2, the rows need 2 * 4 + 3 * 2 * 2 = 20 pixels
  // beyond their text.
  const int rowsInHeader = static_cast<int>(nodes_[2].cells.size());
  cores_[0]->rowPadding =
      std::max(2 * rowBars.rowBorder, (rowsInHeader - 1) * rowBars.gap + rowsInHeader * 2 * rowBars.rowBorder);

  // The sizes the cells take while the font is not measured.
  const HeaderLayout& l = editor.working;
  // An item of 12 columns gets 12 * 10 + 18 = 138 pixels, and one of 3 lines gets 3 * 18 = 54.
  auto columns = [&](int item) { return l.columnSpan(item) * kDefaultCharWidth + kDefaultPadding; };
  auto lines = [&](int item) { return l.rowSpan(item) * kDefaultLineHeight; };
  for (std::size_t i = 1; i < nodes_.size(); ++i) {
    HeaderSplitCore& c = *cores_[i];
    const PaneTreeSplitter& s = nodes_[i];
    for (std::size_t k = 0; k < s.cells.size() && k < c.defaultSizes.size(); ++k) {
      const std::uint16_t e = s.cells[k];
      if (s.rows) {
        if (e != 0 && e != V) c.defaultSizes[k] = lines(e);
      } else if (e != 0 && e != V) {
        c.defaultSizes[k] = columns(e);
      }
    }
  }
  // Nested cells and the controls were passed over by the loop above. In kind 2 each row of
  // "Vertical" takes its height from the first item of the splitter nested there, and the last row
  // gets one line more, as "Hrz3ntal" asks for in its extraLines.
  if (kind == 2) {
    HeaderSplitCore& h = *cores_[1];
    h.defaultSizes[0] = l.columns * kDefaultCharWidth + kDefaultHeaderColumnExtra;
    h.defaultSizes[1] = kControlsWidth;
    HeaderSplitCore& v = *cores_[2];
    v.defaultSizes[0] = lines(5);
    v.defaultSizes[1] = lines(1);
    v.defaultSizes[2] = lines(6) + kDefaultLineHeight;
  } else {
    // The nested column takes the width of item 3, the top row of "Vertical".
    HeaderSplitCore& h = *cores_[1];
    h.defaultSizes[2] = columns(3);
    h.defaultSizes[3] = kControlsWidth;
  }
}

SplitterBars HeaderPaneTree::bars(int i) const {
  if (i == 0) return plainSplitterBars();
  return headerLayoutBars(node(i).rows, editor_.layoutKind(), kColumnBar);
}

HeaderSplitCore* HeaderPaneTree::find(std::string_view name) const {
  for (const auto& c : cores_)
    if (c->name() == name) return c.get();
  return nullptr;
}

void HeaderPaneTree::setPadding(int pixels) {
  for (const auto& c : cores_) c->padding = pixels;
}

void HeaderPaneTree::setLineLengthMessage(std::function<void(int, int)> f) {
  for (const auto& c : cores_) c->onLineLengthMessage = f;
}

void HeaderPaneTree::resizePanes() {
  for (std::size_t i = 1; i < cores_.size(); ++i) {
    HeaderSplitCore& c = *cores_[i];
    const bool rows = c.orientation() == HeaderSplitCore::Orientation::Rows;
    for (int k = 0; k < c.cellCount(); ++k) {
      // A result of 0 means that the layout set no size, so the default from the constructor is
      // used. The panes are fitted after the loop, when all cells of the splitter have their
      // sizes.
      const int set = rows ? c.setRowHeightFromLayout(k, 0) : c.setColumnWidthFromLayout(k, 0);
      if (set == 0 && k < static_cast<int>(c.defaultSizes.size()))
        c.cells[static_cast<std::size_t>(k)].ideal = c.defaultSizes[static_cast<std::size_t>(k)];
    }
    c.fitPanes(true);
  }
}

void HeaderPaneTree::activate() {
  for (std::size_t i = 1; i < cores_.size(); ++i) cores_[i]->syncPanesWithLayout(false, true);
}

int HeaderPaneTree::headerWidth() const {
  const HeaderSplitCore& h = core(1);
  int w = 0;
  // The last cell is left out and the fixed controls width added instead, whatever that cell's
  // ideal size is. A kind 2 header with a first cell of 833 wants 833 + spacing + 96.
  for (int k = 0; k + 1 < h.cellCount(); ++k) w += h.cells[static_cast<std::size_t>(k)].ideal + h.spacing();
  return w + kControlsWidth;
}

}  // namespace zeq::ui
