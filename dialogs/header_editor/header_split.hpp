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

// The pixels between and round a splitter's cells: the bar a drag grabs, the gap it
// leaves between two cells, and the border drawn round each pane (columns: left and
// right; rows: top and bottom).
struct SplitterBars {
  int bar = 0;
  int gap = 0;
  int columnBorder = 0;
  int rowBorder = 0;
  friend bool operator==(const SplitterBars&, const SplitterBars&) = default;
};

// The editor's header-layout splitters: columns take `columnBar` (the editor gives 11);
// rows are 6 pixels apart in layout 2 and 1 pixel (a 2-pixel bar) otherwise.
SplitterBars headerLayoutBars(bool rows, int layoutKind, int columnBar);
// The plain splitter at the editor's root keeps the common bar metrics.
SplitterBars plainSplitterBars();

// How a splitter's bars and borders are drawn.
enum class SplitterPart { Bar, Border, Box, Intersection };
enum class SplitterPaint {
  None,   // not drawn
  Base,   // the ordinary raised bar or sunken border
  Light,  // filled with the light 3-D colour
  Red,    // a 3-D rectangle in pure red
};
// `hasDc` false: asked without anything to draw into.
SplitterPaint splitterPaint(bool layoutSplitter, bool rows, SplitterPart part, int width, int height,
                            bool hasDc = true);

class HeaderSplitCore {
 public:
  enum class Orientation { Columns, Rows };
  // Layout: a header-layout splitter. Root: the plain rows splitter at the editor's root,
  // the header in row 0 and the body in row 1.
  enum class Kind { Layout, Root };
  struct Cell {
    int ideal = 0;
    int minimum = 0;
    int current = -1;  // -1 until the first pass
    HeaderSplitCore* nested = nullptr;
  };

  HeaderSplitCore(std::string name, Orientation orientation, int cellCount, int bar, Kind kind = Kind::Layout);

  // At most 8 characters are kept, as the splitters are named.
  const std::string& name() const { return name_; }
  Orientation orientation() const { return orientation_; }
  Kind kind() const { return kind_; }
  // The pixels between two cells.
  int spacing() const { return bar_; }
  int cellCount() const { return static_cast<int>(cells.size()); }

  // ---- What the owner sets ----
  std::array<std::uint16_t, 10> fieldTable{};      // item per cell, 0 none, kNestedCell
  std::array<std::uint16_t, 10> extraLineTable{};  // a row one line higher than its item
  std::array<int, 8> defaultSizes{};
  std::vector<Cell> cells;
  int extent = 0;  // the pixels the cells share, bars included
  const HeaderLayout* layout = nullptr;
  const int* charWidth = nullptr;  // pixels; negative: not measured
  const int* lineHeight = nullptr;
  const int* lineLength = nullptr;  // the measured line length; negative: not measured
  const int* editMode = nullptr;    // 1 Resize
  int padding = 0;                  // a field pane's non-client width (columns)
  // The root: the header row's pixels beyond its lines, the bars and pane borders of the
  // header's rows, left out of the line count as `padding` is out of the characters.
  int rowPadding = 0;
  // Applies an edit; false when the owner dropped it.
  std::function<bool(std::uint32_t)> onLayoutEdit;
  std::function<void(int)> onLayoutChanged;
  // The line-length message: string 148 with the measured value, or 149 with 72.
  std::function<void(int stringId, int value)> onLineLengthMessage;
  // The root: the header row was dragged to a new line count (the count minus one).
  std::function<void(int)> onHeaderLinesChanged;
  // A field pane's flags against its item: its line widths (`widths`) or its line count.
  std::function<void(int item, int size, bool widths)> onCheckPane;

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

  // ---- The root ----
  // The header row at its layout's height (`fillBody` false), or the body given the rest.
  void fitBodyRow(bool fillBody);
  // The header row's height rounded to lines (at most 10) becomes the header's line count.
  void setHeaderLinesFromHeight(bool suppressEdits, bool fillBody);
  // The header's height in lines as the root shows it: its items' rows and the marker line.
  int headerRowLines() const;

  // The flags of the field panes in a cell, nested cells included.
  void checkPaneLineCounts(int index);
  void checkPaneLineWidths(int index);

 private:
  bool measuredColumns() const { return charWidth && *charWidth > 0 && layout; }
  bool measuredRows() const { return lineHeight && *lineHeight > 0 && layout; }
  bool resizing() const { return editMode && *editMode == 1; }
  // The items a cell holds: its item, or the items of a nested splitter's cells.
  std::vector<int> itemsOf(int cell) const;
  bool send(const LayoutEditCode& code);
  void syncColumns(bool suppressEdits, bool force);
  void syncRows(bool suppressEdits, bool force);
  void syncRoot(bool suppressEdits);
  void checkPanes(int index, bool widths);

  std::string name_;
  Orientation orientation_;
  int bar_;
  Kind kind_;
};

}  // namespace zeq::ui
