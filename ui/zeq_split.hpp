#pragma once
// The program's named splitter without a window: its fields, its constructors and the
// layout pass that every size change, end of a drag and explicit re-fit goes through.
// The window it lays out sits behind `SplitterBackend`, which the adapter implements
// over the toolkit's splitter and tests implement with a recording double.
//
// Plain splitters report a changed width of their first column to the owner; fixed-rows
// splitters keep their row heights: a dragged row bar snaps back. The header-layout fields
// (layout, the metric pointers, the two word tables) are not used by the header editor,
// whose splitters have their own core; a plain or fixed-rows splitter leaves them null
// and empty.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "store/fixed_text.hpp"

namespace zeq {
class HeaderLayout;
}

namespace zeq::ui {

class ZEQSplit;

// The splitter window as the core sees it: rows and columns, each with an ideal and a
// minimum size that the next re-fit applies, and the sizes the last re-fit gave them.
class SplitterBackend {
 public:
  virtual ~SplitterBackend() = default;
  virtual int rowCount() const = 0;
  virtual int columnCount() const = 0;
  // The size the last re-fit gave (-1 while none has laid the panes out) and the minimum.
  virtual void getRowInfo(int row, int& current, int& minimum) const = 0;
  virtual void getColumnInfo(int column, int& current, int& minimum) const = 0;
  // The ideal size the next re-fit gives, and the minimum.
  virtual void setRowInfo(int row, int ideal, int minimum) = 0;
  virtual void setColumnInfo(int column, int ideal, int minimum) = 0;
  // The toolkit's own layout: every row and column but the last takes its ideal size, the
  // last takes what is left.
  virtual void recalcLayout() = 0;
  virtual void setActivePane(int row, int column) = 0;
  // The pane at a place when it is itself one of our splitters, else null.
  virtual ZEQSplit* splitterAt(int /*row*/, int /*column*/) const { return nullptr; }
};

class ZEQSplit {
 public:
  using IntCallback = void (*)(void* owner, int value);
  using LayoutEditCallback = void (*)(void* owner, std::uint32_t code);  // a LayoutEditCode word
  static constexpr std::size_t kNameLength = 8;
  static constexpr int kDefaultSizeCount = 8;

  // Bar and border sizes in pixels; -1 keeps the toolkit's own.
  struct BarMetrics {
    int rowBar = -1;
    int rowGap = -1;
    int rowBorderShare = -1;
    int rowBorder = -1;
    int columnBar = -1;
    int columnGap = -1;
    int columnBorderShare = -1;
    int columnBorder = -1;
    friend bool operator==(const BarMetrics&, const BarMetrics&) = default;
  };

  // The plain splitter: orientation 1 stacks rows, 0 puts columns side by side.
  ZEQSplit(void* owner, IntCallback onSizeChanged, int orientation, std::string_view name);
  // The fixed-rows splitter: stacked rows whose heights a layout pass keeps, thin row bars.
  // The last argument is not used.
  static std::unique_ptr<ZEQSplit> ZEQSplitWithCallback(void* owner, IntCallback onSizeChanged, std::string_view name,
                                                        int ignored = 0);

  ZEQSplit(const ZEQSplit&) = delete;
  ZEQSplit& operator=(const ZEQSplit&) = delete;

  // The window the splitter lays out, once the adapter has made it; null detaches it.
  void attach(SplitterBackend* backend) { backend_ = backend; }
  SplitterBackend* backend() const { return backend_; }

  // ---- Fields ----
  int rowsOrientation = 0;
  bool followsLayout = false;
  bool fixedRows = false;
  FixedText<kNameLength + 1> name;
  void* owner = nullptr;
  IntCallback onLayoutChanged = nullptr;
  IntCallback onSizeChanged = nullptr;
  IntCallback onHeaderLinesChanged = nullptr;
  LayoutEditCallback onLayoutEdit = nullptr;
  HeaderLayout* layout = nullptr;
  int* charWidth = nullptr;
  int* lineHeight = nullptr;
  int* lineLength = nullptr;
  int* editMode = nullptr;
  std::array<int, kDefaultSizeCount> defaultSizes{};
  std::vector<std::uint16_t> fieldTable;
  std::vector<std::uint16_t> extraLineTable;
  BarMetrics bars;

  // ---- Operations ----
  // The toolkit's layout request: a layout pass.
  void RecalcLayout() { syncPanesWithLayout(0, 0); }
  void fitPanes(int suppressEdits) { syncPanesWithLayout(suppressEdits, 0); }
  // Re-fits the panes and reconciles the sizes: a columns splitter reports a changed
  // first column; a fixed-rows splitter gives the rows that a drag changed (the height of
  // the whole stayed) their old heights back and re-fits. Nothing happens without a window.
  void syncPanesWithLayout(int suppressEdits, int force);
  void SetActivePane(int row, int column);
  void setRowsOrientation() { rowsOrientation = 1; }

  // What to draw in an area of the splitter.
  enum class Area { splitBar, border, box, intersection };
  enum class Drawing {
    base,       // the toolkit draws it
    fillLight,  // a bar filled with the system's 3-D light colour
    nothing,
  };
  // `haveDc`: a device is given to draw on (without one the toolkit only invalidates).
  Drawing OnDrawSplitter(Area area, bool haveDc) const;

 private:
  ZEQSplit() = default;
  void syncColumns();
  void syncFixedRows();

  SplitterBackend* backend_ = nullptr;
};

}  // namespace zeq::ui
