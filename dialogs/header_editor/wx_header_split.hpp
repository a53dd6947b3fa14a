#pragma once
// The window of a HeaderSplitCore: 1 to 10 cells in one row or one column, each a child
// window (a field pane, the controls pane or a nested splitter), placed where the core's
// layout pass puts them, with the bars between them drawn and dragged. A bar follows the
// mouse while it is dragged; the mouse-up gives the cell before it its new size and lets
// the core reconcile the layout, as a size change of the window does.

#include <functional>
#include <vector>

#include <wx/window.h>

#include "dialogs/header_editor/header_split.hpp"

namespace zeq::ui {

class WxHeaderSplitter final : public wxWindow {
 public:
  // `layoutSplitter` false: the plain root, sized by its owner rather than by itself.
  WxHeaderSplitter(wxWindow* parent, HeaderSplitCore& core, SplitterBars bars, bool layoutSplitter);

  HeaderSplitCore& core() const { return core_; }
  const SplitterBars& bars() const { return bars_; }
  // The window of cell `index`; a nested splitter is marked so that it is given its place
  // whole, without the pane border.
  void setCell(int index, wxWindow* window);
  wxWindow* cell(int index) const;

  // The core's pass at the window's present size, then the cells placed.
  void layoutPass(bool suppressEdits, bool force = false);
  // The cells where the core's last pass put them, nested splitters' cells included.
  void placeCells();
  // Where cell `index` lies and where the bar after it lies, in this window.
  wxRect cellRect(int index) const;
  wxRect barRect(int index) const;
  // The bar under a point of this window, or -1.
  int barAt(const wxPoint& p) const;

  // What the mouse-up of a drag of bar `bar` does: the cell before it becomes `size`
  // pixels long and the core reconciles the layout. Tests call it in place of the mouse.
  void releaseBarDrag(int bar, int size);
  // Called after every pass that a drag or a size change started (the owner shows the
  // result).
  std::function<void()> onPassDone;

 private:
  bool rows() const { return core_.orientation() == HeaderSplitCore::Orientation::Rows; }
  int along(const wxSize& s) const { return rows() ? s.GetHeight() : s.GetWidth(); }
  int cellStart(int index) const;
  void onSize(wxSizeEvent& e);
  void onPaint(wxPaintEvent& e);
  void onLeftDown(wxMouseEvent& e);
  void onMotion(wxMouseEvent& e);
  void onLeftUp(wxMouseEvent& e);
  void onCaptureLost(wxMouseCaptureLostEvent& e);
  void showDrag(int size);
  void endDrag();

  HeaderSplitCore& core_;
  SplitterBars bars_;
  bool layoutSplitter_;
  std::vector<wxWindow*> cells_;
  std::vector<bool> nested_;
  wxWindow* tracker_ = nullptr;
  wxSize placedAt_{-1, -1};
  int dragBar_ = -1;
  int dragOffset_ = 0;
  int dragSize_ = 0;
};

}  // namespace zeq::ui
