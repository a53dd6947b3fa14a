#pragma once
// The window of a `ZEQSplit`: its panes in one row (columns) or one column (rows), as a
// chain of nested wxSplitterWindows. Pane k is the first window of splitter k and the last
// pane the second window of the last splitter, so a 1 x 3 splitter is column 0 beside a
// splitter of columns 1 and 2. Every splitter has sash gravity 0 (the last pane takes what
// is left) and a minimum pane size of 5.
//
// The bar sizes of the core (a fixed-rows splitter's thin row bars) apply: the gap between
// panes is the sash, and the border goes round the whole. The toolkit keeps its own sizes
// for the splitters whose core leaves them at -1.
//
// The toolkit moves a sash while it is dragged; at the end of the drag the dragged pane's
// size becomes its ideal size and the core runs its layout pass, as it does for every size
// change of the outermost window. The sizes the core reads are those the last re-fit gave.

#include <functional>
#include <memory>
#include <vector>

#include "ui/zeq_split.hpp"

class wxWindow;

namespace zeq::ui {

class WxZEQSplit final : public SplitterBackend {
 public:
  static constexpr int kMinimumPane = 5;

  // A splitter of `rows` x `columns` panes (one of them 1, the other at least 2) in
  // `parent`, laid out by `core`, which it attaches itself to.
  WxZEQSplit(wxWindow* parent, ZEQSplit& core, int rows, int columns);
  ~WxZEQSplit() override;
  WxZEQSplit(const WxZEQSplit&) = delete;
  WxZEQSplit& operator=(const WxZEQSplit&) = delete;

  ZEQSplit& core() const { return core_; }
  // The outermost window, which fills the place the splitter is given.
  wxWindow* window() const;
  // The window a pane at (row, column) is made in, and its place; once every place holds
  // its pane the windows are split.
  wxWindow* paneParent(int row, int column) const;
  void setPane(int row, int column, wxWindow* pane);
  wxWindow* pane(int row, int column) const;
  // The toolkit's sash between panes, the border round the panes, and where the sash after
  // pane `index` stands (in the splitter window of that pane; -1 for no such sash).
  int sashSize() const;
  int borderSize() const;
  int sashPosition(int index) const;

  // ---- SplitterBackend ----
  int rowCount() const override { return rows_; }
  int columnCount() const override { return columns_; }
  void getRowInfo(int row, int& current, int& minimum) const override;
  void getColumnInfo(int column, int& current, int& minimum) const override;
  void setRowInfo(int row, int ideal, int minimum) override;
  void setColumnInfo(int column, int ideal, int minimum) override;
  void recalcLayout() override;
  void setActivePane(int row, int column) override;

  // From the splitter windows: the end of a drag of sash `index` at `position`, and a size
  // change of the outermost window.
  void sashDragged(int index, int position);
  void sized();
  // Told of each drag the user ended, before the layout follows it; empty: nobody.
  std::function<void(int index)> onUserDrag;

 private:
  class Sash;
  class BarRenderer;
  // A splitter window is destroyed.
  void forget(const Sash* sash);
  struct Line {
    int ideal = 0;
    int minimum = 0;
    int current = -1;
  };
  int count() const { return static_cast<int>(lines_.size()); }
  int indexOf(int row, int column) const { return rows_ > 1 ? row : column; }
  bool stacked() const { return rows_ > 1; }
  int extent(const wxWindow* w) const;
  void split();
  void getInfo(int index, bool alongPanes, int& current, int& minimum) const;
  void setInfo(int index, bool alongPanes, int ideal, int minimum);

  ZEQSplit& core_;
  int rows_;
  int columns_;
  std::vector<Sash*> sashes_;
  std::vector<wxWindow*> panes_;
  std::vector<Line> lines_;
  Line cross_;  // the one row of a columns splitter, the one column of a rows splitter
  bool split_ = false;
  bool laying_ = false;
};

}  // namespace zeq::ui
