/*
 * Keeps the pixel sizes of nested splitter cells and the header layout's columns and lines in
 * step, in both directions. releaseDrag stores a wanted size and starts a sync, which refits the
 * cells and compares their sizes before and after. While resizing, a moved cell is converted to
 * characters or lines and sent to the owner as a layout edit; otherwise it goes back to the size
 * the layout gives. The splitters only read the layout, so after an edit each size is taken from
 * it again, and a refused edit undoes itself on screen. The root splitter does the same for the
 * height of the whole header.
 */
#include "dialogs/header_editor/header_split.hpp"

#include <algorithm>

#include "dialogs/header_editor/header_preview.hpp"

namespace zeq::ui {

namespace {

constexpr int kUnmeasuredLineLength = 72;
constexpr int kLineLengthString = 148;
constexpr int kUnmeasuredLineLengthString = 149;

// Item numbers count from 1 and the array from 0; there is no range check, so callers must pass a
// real item number.
const HeaderLayoutItem& itemOf(const HeaderLayout& l, int i) { return l.item[static_cast<std::size_t>(i - 1)]; }
int widthOf(const HeaderLayout& l, int i) { return l.columnSpan(i); }
int heightOf(const HeaderLayout& l, int i) { return l.rowSpan(i); }

}  // namespace

SplitterBars headerLayoutBars(bool rows, int layoutKind, int columnBar) {
  if (!rows) return {columnBar, columnBar, 2, 1};
  if (layoutKind == 2) return {6, 6, 2, 1};
  return {2, 1, 2, 1};
}

SplitterBars plainSplitterBars() { return {7, 7, 2, 2}; }

SplitterPaint splitterPaint(bool layoutSplitter, bool rows, SplitterPart part, int width, int height, bool hasDc) {
  // True when exactly one side measures 7: a 7 by 200 bar qualifies, a 7 by 7 square does not.
  const bool oneSide = (width == 7) != (height == 7);
  switch (part) {
    case SplitterPart::Bar:
      if ((layoutSplitter && oneSide) || !rows) return SplitterPaint::Base;
      if (!layoutSplitter) return hasDc ? SplitterPaint::Light : SplitterPaint::None;
      return SplitterPaint::None;
    case SplitterPart::Border:
      if (!layoutSplitter || (width == 4) != (height == 4)) return SplitterPaint::Base;
      if (hasDc && width != 1024) return SplitterPaint::Red;
      return SplitterPaint::Base;
    default: return SplitterPaint::None;
  }
}

// The name is cut to eight characters, which "Hrzontal", the name syncColumns compares with, just
// fits. The cell count is held between 1 and 10, so a new splitter has a first cell, which
// syncRoot uses without asking.
HeaderSplitCore::HeaderSplitCore(std::string name, Orientation orientation, int cellCount, int bar, Kind kind)
    : name_(name.substr(0, 8)), orientation_(orientation), bar_(bar), kind_(kind) {
  cells.resize(static_cast<std::size_t>(std::clamp(cellCount, 1, 10)));
}

// Gives each cell its ideal size as far as there is room, and the last cell whatever remains. With
// an extent of 300, bars of 7 and ideals of 100 and 150, three cells get 100, 150 and 300 - 264 =
// 36. Ideals are not changed, so a squeezed cell grows back when there is room again.
void HeaderSplitCore::refit() {
  int used = 0;
  const int n = cellCount();
  for (int i = 0; i < n; ++i) {
    Cell& c = cells[static_cast<std::size_t>(i)];
    const int room = std::max(0, extent - used - (i < n - 1 ? bar_ : 0));
    int size = i == n - 1 ? std::max(0, extent - used) : std::min(c.ideal, room);
    // A cell that cannot have its minimum closes completely instead of being shown too small; its
    // bar still takes up space.
    if (size < c.minimum) size = 0;
    c.current = size;
    used += size + bar_;
    // The nested splitter uses its own `extent`, which is not set here.
    if (c.nested) c.nested->refit();
  }
}

// Looks one level down only: a nested cell yields the items directly inside it, and nested cells
// within those are passed over. An empty cell yields nothing.
std::vector<int> HeaderSplitCore::itemsOf(int cell) const {
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(cell)];
  if (entry == 0) return {};
  if (entry != kNestedCell) return {entry};
  std::vector<int> out;
  const HeaderSplitCore* n = cells[static_cast<std::size_t>(cell)].nested;
  if (!n) return out;
  for (int i = 0; i < n->cellCount(); ++i) {
    const std::uint16_t e = n->fieldTable[static_cast<std::size_t>(i)];
    if (e != 0 && e != kNestedCell) out.push_back(e);
  }
  return out;
}

// False both when no owner is attached and when the owner refuses, so callers can treat the two
// alike.
bool HeaderSplitCore::send(const LayoutEditCode& code) { return onLayoutEdit && onLayoutEdit(code.encode()); }

// Returns the pixel width the layout asks for, or 0 when there is no measure, no layout or no
// item. Only a splitter of columns also stores it in the cell. A negative `charWidth` counts as
// not yet measured.
int HeaderSplitCore::setColumnWidthFromLayout(int col, int minWidth) {
  if (!charWidth || *charWidth < 0 || !layout || col < 0 || col >= cellCount()) return 0;
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(col)];
  if (entry == 0) return 0;
  Cell& c = cells[static_cast<std::size_t>(col)];
  int width = 0;
  if (entry == kNestedCell) {
    if (!c.nested) return 0;
    if (c.nested->orientation() == Orientation::Rows) {
      // Stacked items share one width, so the first row stands for them all.
      width = c.nested->setColumnWidthFromLayout(0, 0);
      c.nested->refit();
    } else {
      for (int j = 0; j < c.nested->cellCount(); ++j) width += c.nested->setColumnWidthFromLayout(j, 0);
      // The nested row's own bars, so that its last item gets its whole width.
      width += (c.nested->cellCount() - 1) * c.nested->spacing();
    }
  } else {
    // An item of 20 columns at 8 pixels a character with a padding of 4 needs 20 * 8 + 4 = 164
    // pixels.
    width = widthOf(*layout, entry) * *charWidth + padding;
  }
  // A splitter of rows has one column: its cells' sizes are heights.
  if (orientation_ == Orientation::Columns) {
    c.ideal = width;
    c.minimum = minWidth;
  }
  return width;
}

// The counterpart of setColumnWidthFromLayout for heights: side by side cells are measured by the
// first one, stacked cells are added up, and only a splitter of rows stores the result.
int HeaderSplitCore::setRowHeightFromLayout(int row, int minHeight) {
  if (!lineHeight || *lineHeight < 0 || !layout || row < 0 || row >= cellCount()) return 0;
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(row)];
  if (entry == 0) return 0;
  Cell& c = cells[static_cast<std::size_t>(row)];
  int height = 0;
  if (entry == kNestedCell) {
    if (!c.nested) return 0;
    if (c.nested->orientation() == Orientation::Columns) {
      height = c.nested->setRowHeightFromLayout(0, 0);
      c.nested->refit();
    } else {
      for (int i = 0; i < c.nested->cellCount(); ++i) height += c.nested->setRowHeightFromLayout(i, 0);
    }
  } else {
    // A row flagged in `extraLineTable` is one line taller than its item: 2 lines at 16 pixels
    // give 3 * 16 = 48.
    const int lines = heightOf(*layout, entry) + (extraLineTable[static_cast<std::size_t>(row)] ? 1 : 0);
    height = lines * *lineHeight;
  }
  if (orientation_ == Orientation::Rows) {
    c.ideal = height;
    c.minimum = minHeight;
  }
  return height;
}

// Turns a column's pixel width into characters, or takes `chars` as given when it is not -1. A
// cell of 172 pixels with a padding of 4 and 8 pixels a character holds 168 / 8 = 21; if the item
// had 20, the edit asks for 21 and the result is 1. The result is 0 when nothing changed or the
// last edit was refused.
int HeaderSplitCore::setColumnCharsFromWidth(int col, bool suppressEdits, int chars) {
  if (!charWidth || *charWidth < 0 || !layout || col < 0 || col >= cellCount()) return 0;
  // The pane's own border is not text: only what lies inside it counts in characters.
  if (chars == -1)
    chars = roundToUnits(std::max(0, cells[static_cast<std::size_t>(col)].current - padding), *charWidth);
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(col)];
  if (entry == 0) return 0;
  if (entry == kNestedCell) {
    const HeaderSplitCore* n = cells[static_cast<std::size_t>(col)].nested;
    if (!n || n->orientation() != Orientation::Rows) return 0;
  }
  int change = 0;
  if (!suppressEdits && onLayoutEdit) {
    for (int item : itemsOf(col)) {
      const int old = widthOf(*layout, item);
      if (old == chars) continue;
      // A dropped edit leaves the layout as it was: the column snaps back.
      change = send({LayoutEditOp::SetItemColumns, item, chars}) ? chars - old : 0;
    }
  }
  // Run even when edits are suppressed or refused, so that the cell ends on a whole number of
  // characters. The minimum of 0 keeps refit from closing it.
  setColumnWidthFromLayout(col, 0);
  return change;
}

int HeaderSplitCore::setRowLinesFromHeight(int row, int lastRow, bool suppressEdits) {
  if (!lineHeight || *lineHeight < 0 || !layout || row < 0 || row >= cellCount()) return 0;
  int lines = roundToUnits(cells[static_cast<std::size_t>(row)].current, *lineHeight);
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(row)];
  if (entry == 0) return 0;
  // The last row's height holds one line that does not belong to its item, so it is taken off
  // before the count is compared with the layout.
  if (row == lastRow) --lines;
  if (lines <= 0) lines = 1;
  int change = 0;
  if (!suppressEdits && onLayoutEdit) {
    if (entry == kNestedCell) {
      const HeaderSplitCore* n = cells[static_cast<std::size_t>(row)].nested;
      if (!n || n->orientation() != Orientation::Columns) return 0;
    }
    for (int item : itemsOf(row)) {
      const int old = heightOf(*layout, item);
      if (old == lines) continue;
      change = send({LayoutEditOp::SetItemLines, item, lines}) ? lines - old : 0;
    }
    // Sent after the items have their new line counts, because the owner places the rows below
    // from those.
    if (entry == kNestedCell) send({LayoutEditOp::RestackRows, row, 0});
  }
  setRowHeightFromLayout(row, 0);
  return change;
}

// Moves a column's items by `delta` characters after the column before them changed. With
// keepRightEdge a delta of 3 sends a shift of 3 and then an adjustment of -3. The result 1 means
// the column could be handled, not that the owner accepted the edits.
int HeaderSplitCore::shiftColumnFields(int col, bool suppressEdits, int delta, bool keepRightEdge) {
  if (!charWidth || *charWidth < 0 || !layout || col < 0 || col >= cellCount()) return 0;
  if (fieldTable[static_cast<std::size_t>(col)] == 0) return 0;
  if (fieldTable[static_cast<std::size_t>(col)] == kNestedCell) {
    const HeaderSplitCore* n = cells[static_cast<std::size_t>(col)].nested;
    if (!n || n->orientation() != Orientation::Rows) return 0;
  }
  int width = delta;
  if (!suppressEdits && onLayoutEdit) {
    for (int item : itemsOf(col)) {
      if (delta != 0) send({LayoutEditOp::ShiftItemColumns, item, delta});
      if (keepRightEdge) send({LayoutEditOp::AdjustItemColumns, item, -delta});
      // Read back from the layout after the edits, so that setColumnCharsFromWidth below finds
      // this item already at its width. When no edits go out, that call ignores the number.
      width = widthOf(*layout, item);
    }
  }
  setColumnCharsFromWidth(col, suppressEdits, width);
  return 1;
}

// Works like shiftColumnFields, but afterwards only takes the height from the layout and sends no
// line count.
int HeaderSplitCore::shiftRowFields(int row, int /*lastRow*/, bool suppressEdits, int delta, bool keepBottomEdge) {
  if (!lineHeight || *lineHeight < 0 || !layout || row < 0 || row >= cellCount()) return 0;
  if (fieldTable[static_cast<std::size_t>(row)] == 0) return 0;
  if (fieldTable[static_cast<std::size_t>(row)] == kNestedCell) {
    const HeaderSplitCore* n = cells[static_cast<std::size_t>(row)].nested;
    if (!n || n->orientation() != Orientation::Columns) return 0;
  }
  if (!suppressEdits && onLayoutEdit) {
    for (int item : itemsOf(row)) {
      if (delta != 0) send({LayoutEditOp::ShiftItemLines, item, delta});
      if (keepBottomEdge) send({LayoutEditOp::AdjustItemLines, item, -delta});
    }
  }
  setRowHeightFromLayout(row, 0);
  return 1;
}

void HeaderSplitCore::syncPanesWithLayout(bool suppressEdits, bool force) {
  if (kind_ == Kind::Root) {
    syncRoot(suppressEdits);
    return;
  }
  if (orientation_ == Orientation::Columns)
    syncColumns(suppressEdits, force);
  else
    syncRows(suppressEdits, force);
}

void HeaderSplitCore::syncColumns(bool suppressEdits, bool force) {
  // "Hrzontal" keeps the controls pane in its last column, which no item fills.
  const int considered = name_ == "Hrzontal" ? cellCount() - 1 : cellCount();
  std::vector<int> before(static_cast<std::size_t>(considered));
  // The old sizes must be saved before refit overwrites them; the difference is the only sign of
  // which cell was dragged.
  for (int i = 0; i < considered; ++i) before[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)].current;
  refit();
  std::vector<bool> changed(static_cast<std::size_t>(considered));
  bool any = false;
  for (int i = 0; i < considered; ++i) {
    const int b = before[static_cast<std::size_t>(i)];
    // A size of -1 means the cell had not been laid out yet, so its first fit does not count as a
    // change.
    changed[static_cast<std::size_t>(i)] = b != -1 && b != cells[static_cast<std::size_t>(i)].current;
    any = any || changed[static_cast<std::size_t>(i)];
  }
  if (any || force) {
    int delta = 0;
    int first = -1;
    for (int col = 0; col < considered; ++col) {
      if (!(changed[static_cast<std::size_t>(col)] || force) || !measuredColumns()) continue;
      if (resizing()) {
        const int r = setColumnCharsFromWidth(col, suppressEdits, -1);
        // Only the first column handled supplies `delta`; its right neighbour is the one that has
        // to make room.
        if (first < 0) {
          first = col;
          delta = r;
        }
      } else {
        setColumnWidthFromLayout(col, cells[static_cast<std::size_t>(col)].minimum);
      }
      // Refitted after each column, because the next one is measured by its current width, which
      // the column before it may have changed.
      refit();
    }
    if (delta != 0) {
      const int t = first + 1;
      if (t < considered && shiftColumnFields(t, suppressEdits, delta, !changed[static_cast<std::size_t>(t)]) == 1)
        refit();
      // The items must fill the layout's line length: the last one absorbs the difference.
      int total = 0;
      int last = -1;
      int lastItem = 0;
      for (int col = 0; col < considered; ++col) {
        const std::vector<int> items = itemsOf(col);
        if (items.empty()) continue;
        total += itemOf(*layout, items.front()).gap + widthOf(*layout, items.front());
        last = col;
        lastItem = items.front();
      }
      if (last >= 0 && total != layout->columns) {
        const bool measured = lineLength && *lineLength >= 0;
        if (onLineLengthMessage)
          onLineLengthMessage(measured ? kLineLengthString : kUnmeasuredLineLengthString,
                              measured ? *lineLength : kUnmeasuredLineLength);
        // With 80 columns and items that add up to 78, a last item of 28 is set to 80 - 78 + 28 =
        // 30.
        setColumnCharsFromWidth(last, suppressEdits, layout->columns - total + widthOf(*layout, lastItem));
        refit();
      }
      for (int col = 0; col < considered; ++col) checkPaneLineWidths(col);
    }
  }
  // A forced pass in which no cell moved is not reported to the owner.
  if (any && onLayoutChanged) onLayoutChanged(0);
}

// Follows the same plan as syncColumns, but the last row is not measured, as it only takes the
// height left over. All rows below the changed one may have to move, not just the next.
void HeaderSplitCore::syncRows(bool suppressEdits, bool force) {
  const int n = cellCount();
  std::vector<int> before(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) before[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)].current;
  refit();
  std::vector<bool> changed(static_cast<std::size_t>(n));
  bool any = false;
  bool collapsed = false;
  for (int i = 0; i < n; ++i) {
    const int b = before[static_cast<std::size_t>(i)];
    const int now = cells[static_cast<std::size_t>(i)].current;
    changed[static_cast<std::size_t>(i)] = b != -1 && b != now;
    any = any || changed[static_cast<std::size_t>(i)];
    // A row dragged to half a line or less is not a line count.
    if (changed[static_cast<std::size_t>(i)] && resizing() && lineHeight && now <= *lineHeight / 2) collapsed = true;
  }
  if (any || force) {
    int delta = 0;
    int first = -1;
    for (int row = 0; row < n - 1; ++row) {
      if (!(changed[static_cast<std::size_t>(row)] || force) || !measuredRows()) continue;
      if (resizing() && !collapsed) {
        const int r = setRowLinesFromHeight(row, n - 1, suppressEdits);
        if (first < 0) {
          first = row;
          delta = r;
        }
      } else {
        setRowHeightFromLayout(row, cells[static_cast<std::size_t>(row)].minimum);
      }
      refit();
    }
    if (collapsed)
      for (int row = 0; row < n; ++row) setRowHeightFromLayout(row, 0);
    // A row of nested columns was restacked with its rows below by its owner already:
    // shifting them again would move them past their place, onto the next row.
    const bool restacked = first >= 0 && fieldTable[static_cast<std::size_t>(first)] == kNestedCell;
    if (delta != 0 && first >= 0 && !restacked) {
      const int k = first + 1;
      if (k < n && !changed[static_cast<std::size_t>(k)] && changed[static_cast<std::size_t>(n - 1)])
        changed[static_cast<std::size_t>(k)] = true;
      // The last row moves only when it directly follows the changed one. Of four rows with the
      // first changed, rows 1 and 2 shift and row 3 stays; of two rows, row 1 shifts.
      const int end = k == n - 1 ? n : n - 1;
      for (int m = k; m < end; ++m)
        if (fieldTable[static_cast<std::size_t>(m)] != 0 &&
            shiftRowFields(m, n - 1, suppressEdits, delta, changed[static_cast<std::size_t>(m)]) == 1)
          refit();
    }
    refit();
  }
  if (any && onLayoutChanged) onLayoutChanged(0);
}

// Bar i lies after cell i, so the last cell has none. Only the ideal is set: changing `current` or
// refitting here would hide the drag from the sync, which compares the sizes before and after.
void HeaderSplitCore::releaseDrag(int bar, int newSize) {
  if (bar < 0 || bar >= cellCount() - 1) return;
  cells[static_cast<std::size_t>(bar)].ideal = std::max(0, newSize);
  syncPanesWithLayout(false, false);
}

}  // namespace zeq::ui

namespace zeq::ui {

// The header's row is one line taller than the header itself, so 3 header lines make 4.
// setHeaderLinesFromHeight takes that line off again before it tells the owner.
int HeaderSplitCore::headerRowLines() const { return layout ? headerLineCount(*layout) + 1 : 0; }

void HeaderSplitCore::fitBodyRow(bool fillBody) {
  if (!measuredRows() || cellCount() < 2) return;
  // With 4 row lines of 16 pixels and a `rowPadding` of 6 the header row needs 4 * 16 + 6 = 70
  // pixels.
  const int h = headerRowLines() * *lineHeight + rowPadding;
  if (fillBody) {
    cells[1].ideal = std::max(0, cells[0].current + cells[1].current + 2 - h);
    cells[1].minimum = 0;
  } else {
    cells[0].ideal = h;
    cells[0].minimum = 0;
  }
}

void HeaderSplitCore::setHeaderLinesFromHeight(bool suppressEdits, bool fillBody) {
  if (!measuredRows() || cellCount() < 2) return;
  const int n = std::min(10, roundToUnits(std::max(0, cells[0].current - rowPadding), *lineHeight));
  // The owner refuses a count it cannot lay out; the row then takes the layout's height.
  if (!suppressEdits && n != headerRowLines() && onHeaderLinesChanged) onHeaderLinesChanged(n - 1);
  // With edits suppressed the row snaps to the whole lines just measured and the layout keeps its
  // old count.
  if (suppressEdits) {
    if (fillBody) {
      cells[1].ideal = std::max(0, cells[0].current + cells[1].current + 2 - n * *lineHeight - rowPadding);
      cells[1].minimum = 0;
    } else {
      cells[0].ideal = n * *lineHeight + rowPadding;
      cells[0].minimum = 0;
    }
    return;
  }
  fitBodyRow(fillBody);
}

// The first cell's height decides everything here. Outside resizing the row simply returns to the
// height the layout needs; while resizing the owner is asked first, and the nested rows are then
// set from the layout it leaves.
void HeaderSplitCore::syncRoot(bool suppressEdits) {
  const int before = cells[0].current;
  refit();
  const bool changed = before != -1 && before != cells[0].current;
  if (!changed || !lineHeight || *lineHeight <= 0) return;
  if (!resizing()) {
    fitBodyRow(false);
    refit();
    return;
  }
  setHeaderLinesFromHeight(suppressEdits, false);
  if (suppressEdits) {
    refit();
    return;
  }
  // The first cell with a nested splitter is taken as the header; without one there are no inner
  // rows to update.
  HeaderSplitCore* header = nullptr;
  for (Cell& c : cells)
    if (c.nested) {
      header = c.nested;
      break;
    }
  if (!header) {
    refit();
    return;
  }
  // The rows of the header's nested cells follow the new line count.
  for (int i = 0; i + 1 < header->cellCount(); ++i)
    if (HeaderSplitCore* n = header->cells[static_cast<std::size_t>(i)].nested)
      for (int r = 0; r < n->cellCount(); ++r) n->setRowHeightFromLayout(r, 0);
  // Comes after the owner's change, since the panes are checked against the layout's new heights.
  // The header's last cell is left out, as in the loop above.
  for (int i = 0; i + 1 < header->cellCount(); ++i) header->checkPaneLineCounts(i);
  refit();
}

void HeaderSplitCore::checkPaneLineCounts(int index) { checkPanes(index, false); }
void HeaderSplitCore::checkPaneLineWidths(int index) { checkPanes(index, true); }

// Goes down through nested splitters at any depth and reports each item it finds with the width or
// height the layout allows, so the receiver can compare its text with that limit. Empty cells
// report nothing.
void HeaderSplitCore::checkPanes(int index, bool widths) {
  if (index < 0 || index >= cellCount() || !layout) return;
  const std::uint16_t entry = fieldTable[static_cast<std::size_t>(index)];
  if (entry == 0) return;
  if (entry == kNestedCell) {
    if (HeaderSplitCore* n = cells[static_cast<std::size_t>(index)].nested)
      for (int i = 0; i < n->cellCount(); ++i) n->checkPanes(i, widths);
    return;
  }
  if (onCheckPane) onCheckPane(entry, widths ? widthOf(*layout, entry) : heightOf(*layout, entry), widths);
}

}  // namespace zeq::ui
