#pragma once
// The header-layout splitter without its window: 1 to 10 cells in one orientation, each
// a field pane (an item of the layout), the controls pane or a nested splitter, with an
// ideal, a minimum and a current size in pixels. A layout pass places the cells at their
// ideal sizes in order, the last taking the rest and a cell squeezed below its minimum
// collapsing to 0. In the Resize mode a pass that finds a cell resized turns the new size
// into layout edits in characters and lines (LayoutEditCode, sent to the owner, who may
// drop them); in any other mode the cell snaps back to the layout's size.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/header_editor/layout_edit_code.hpp"
#include "store/header_layout.hpp"

namespace zeq::ui {

inline constexpr std::uint16_t kNestedCell = 0xFFFF;

class HeaderSplitCore {
 public:
  enum class Orientation { Columns, Rows };
  struct Cell {
    int ideal = 0;
    int minimum = 0;
    int current = -1;  // -1 until the first pass
    HeaderSplitCore* nested = nullptr;
  };

  HeaderSplitCore(std::string name, Orientation orientation, int cellCount, int bar);

  // At most 8 characters are kept, as the splitters are named.
  const std::string& name() const { return name_; }
  Orientation orientation() const { return orientation_; }
  int cellCount() const { return static_cast<int>(cells.size()); }

  // ---- What the owner sets ----
  std::array<std::uint16_t, 10> fieldTable{};     // item per cell, 0 none, kNestedCell
  std::array<std::uint16_t, 10> extraLineTable{};  // a row one line higher than its item
  std::array<int, 8> defaultSizes{};
  std::vector<Cell> cells;
  int extent = 0;                      // the pixels the cells share, bars included
  const HeaderLayout* layout = nullptr;
  const int* charWidth = nullptr;      // pixels; negative: not measured
  const int* lineHeight = nullptr;
  const int* lineLength = nullptr;     // the measured line length; negative: not measured
  const int* editMode = nullptr;       // 1 Resize
  int padding = 0;                     // a field pane's non-client width (columns)
  // Applies an edit; false when the owner dropped it.
  std::function<bool(std::uint32_t)> onLayoutEdit;
  std::function<void(int)> onLayoutChanged;
  // The line-length message: string 148 with the measured value, or 149 with 72.
  std::function<void(int stringId, int value)> onLineLengthMessage;

  // ---- Operations ----
  void refit();
  int setColumnWidthFromLayout(int col, int minWidth);
  int setRowHeightFromLayout(int row, int minHeight);
  int setColumnCharsFromWidth(int col, bool suppressEdits, int chars);
  int setRowLinesFromHeight(int row, int lastRow, bool suppressEdits);
  int shiftColumnFields(int col, bool suppressEdits, int delta, bool keepRightEdge);
  int shiftRowFields(int row, int lastRow, bool suppressEdits, int delta, bool keepBottomEdge);
  void syncPanesWithLayout(bool suppressEdits, bool force);
  void fitPanes(bool suppressEdits) { syncPanesWithLayout(suppressEdits, false); }
  // The mouse-up of a bar drag: the cell before bar `bar` gets the new size as its ideal
  // size, then a layout pass runs as after any size change.
  void releaseDrag(int bar, int newSize);

 private:
  bool measuredColumns() const { return charWidth && *charWidth > 0 && layout; }
  bool measuredRows() const { return lineHeight && *lineHeight > 0 && layout; }
  bool resizing() const { return editMode && *editMode == 1; }
  // The items a cell holds: its item, or the items of a nested splitter's cells.
  std::vector<int> itemsOf(int cell) const;
  bool send(const LayoutEditCode& code);
  void syncColumns(bool suppressEdits, bool force);
  void syncRows(bool suppressEdits, bool force);

  std::string name_;
  Orientation orientation_;
  int bar_;
};

}  // namespace zeq::ui
