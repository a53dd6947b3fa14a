/*
 * Shows the cells of a HeaderSplitCore as child windows and turns mouse drags on the bars between
 * them into new cell lengths. The core owns the lengths; each position here is worked out from
 * them when needed, so painting, hit testing and placing agree. A layout pass hands the window's
 * size to the core, lets it reconcile, then places the cells and goes down into nested splitters.
 * A drag moves only the tracker line until the mouse-up, which passes the final size to the core.
 */
#include "dialogs/header_editor/wx_header_split.hpp"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace zeq::ui {

namespace {

// A negative length counts as zero, so a squeezed cell never pulls the cells after it backwards.
int lengthOf(const HeaderSplitCore::Cell& c) { return std::max(0, c.current); }

}  // namespace

// The core is held by reference and must outlive the window. The cell slots are sized once, from
// the core's cell count at this moment.
WxHeaderSplitter::WxHeaderSplitter(wxWindow* parent, HeaderSplitCore& core, SplitterBars bars, bool layoutSplitter)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN),
      core_(core),
      bars_(bars),
      layoutSplitter_(layoutSplitter) {
  cells_.resize(static_cast<std::size_t>(core.cellCount()), nullptr);
  nested_.resize(cells_.size(), false);
  // onPaint clears and fills the whole client area itself, so the system must not erase it first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The line that follows the mouse while a bar is dragged.
  tracker_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(1, 1));
  tracker_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
  tracker_->Hide();
  Bind(wxEVT_SIZE, &WxHeaderSplitter::onSize, this);
  Bind(wxEVT_PAINT, &WxHeaderSplitter::onPaint, this);
  Bind(wxEVT_LEFT_DOWN, &WxHeaderSplitter::onLeftDown, this);
  Bind(wxEVT_MOTION, &WxHeaderSplitter::onMotion, this);
  Bind(wxEVT_LEFT_UP, &WxHeaderSplitter::onLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &WxHeaderSplitter::onCaptureLost, this);
  // The cursor stays as it is during a drag, when the captured mouse may well leave the window.
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (dragBar_ < 0) SetCursor(wxNullCursor);
    e.Skip();
  });
}

// The cast decides how placeCells and onPaint treat the cell: a nested splitter gets its whole
// rectangle and no border. An index out of range is ignored, and a null window leaves the slot
// empty.
void WxHeaderSplitter::setCell(int index, wxWindow* window) {
  if (index < 0 || index >= static_cast<int>(cells_.size())) return;
  cells_[static_cast<std::size_t>(index)] = window;
  nested_[static_cast<std::size_t>(index)] = dynamic_cast<WxHeaderSplitter*>(window) != nullptr;
}

wxWindow* WxHeaderSplitter::cell(int index) const {
  return index >= 0 && index < static_cast<int>(cells_.size()) ? cells_[static_cast<std::size_t>(index)] : nullptr;
}

// Adds up the lengths and bar thicknesses before the cell. With lengths 40 and 60 and a spacing of
// 4, cell 1 starts at 44 and cell 2 at 108.
int WxHeaderSplitter::cellStart(int index) const {
  int at = 0;
  for (int i = 0; i < index && i < core_.cellCount(); ++i)
    at += lengthOf(core_.cells[static_cast<std::size_t>(i)]) + core_.spacing();
  return at;
}

wxRect WxHeaderSplitter::cellRect(int index) const {
  if (index < 0 || index >= core_.cellCount()) return {};
  const wxSize client = GetClientSize();
  const int start = cellStart(index);
  const int length = lengthOf(core_.cells[static_cast<std::size_t>(index)]);
  return rows() ? wxRect(0, start, client.GetWidth(), length) : wxRect(start, 0, length, client.GetHeight());
}

// Bar n follows cell n, so the last cell has none and gives an empty rectangle.
wxRect WxHeaderSplitter::barRect(int index) const {
  if (index < 0 || index + 1 >= core_.cellCount()) return {};
  const wxSize client = GetClientSize();
  const int start = cellStart(index) + lengthOf(core_.cells[static_cast<std::size_t>(index)]);
  const int thickness = core_.spacing();
  return rows() ? wxRect(0, start, client.GetWidth(), thickness) : wxRect(start, 0, thickness, client.GetHeight());
}

// With a bar at 40, a thickness of 4 and a border of 2, positions 38 to 45 hit it. Where squeezed
// cells make bars overlap, the lowest index wins.
int WxHeaderSplitter::barAt(const wxPoint& p) const {
  // A bar is grabbed anywhere between the two panes it parts, their borders included.
  const int border = rows() ? bars_.rowBorder : bars_.columnBorder;
  const int at = rows() ? p.y : p.x;
  for (int i = 0; i + 1 < core_.cellCount(); ++i) {
    const wxRect r = barRect(i);
    const int start = rows() ? r.GetTop() : r.GetLeft();
    const int length = rows() ? r.GetHeight() : r.GetWidth();
    if (at >= start - border && at < start + length + border) return i;
  }
  return -1;
}

// The extent must be set before the sync, since the core reconciles against it.
void WxHeaderSplitter::layoutPass(bool suppressEdits, bool force) {
  core_.extent = along(GetClientSize());
  core_.syncPanesWithLayout(suppressEdits, force);
  placeCells();
}

void WxHeaderSplitter::placeCells() {
  // Noted before the cells are placed; onSize and a parent's placeCells compare against it to tell
  // whether this size has had its pass.
  placedAt_ = GetClientSize();
  for (int i = 0; i < core_.cellCount(); ++i) {
    wxWindow* w = cell(i);
    if (!w) continue;
    const wxRect r = cellRect(i);
    if (nested_[static_cast<std::size_t>(i)]) {
      auto* n = static_cast<WxHeaderSplitter*>(w);
      // The resize may already have run the nested onSize and its pass. Comparing the sizes
      // afterwards avoids a second pass and only places the cells again.
      w->SetSize(r);
      // A new size is a size change of the nested splitter: its own pass follows.
      if (n->GetClientSize() != n->placedAt_)
        n->layoutPass(false);
      else
        n->placeCells();
      continue;
    }
    // The border comes off both sides: a cell 100 wide with a column border of 2 leaves its pane
    // 96.
    const wxRect inner = r.Deflate(bars_.columnBorder, bars_.rowBorder);
    // A cell squeezed to nothing shows nothing.
    if (inner.GetWidth() <= 0 || inner.GetHeight() <= 0) {
      w->Hide();
      continue;
    }
    w->SetSize(inner);
    // Brings back a pane that an earlier pass hid, once its cell has room again.
    w->Show();
  }
  Refresh();
}

// The callback runs last, so the owner finds the windows already in their new places.
void WxHeaderSplitter::releaseBarDrag(int bar, int size) {
  core_.releaseDrag(bar, size);
  placeCells();
  if (onPassDone) onPassDone();
}

void WxHeaderSplitter::onSize(wxSizeEvent& e) {
  // The root is sized and passed by its frame, which knows what its rows are for.
  if (layoutSplitter_ && GetClientSize() != placedAt_) layoutPass(false);
  e.Skip();
}

void WxHeaderSplitter::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT);
  dc.SetBackground(wxBrush(face));
  dc.Clear();
  const bool stacked = rows();
  for (int i = 0; i + 1 < core_.cellCount(); ++i) {
    const wxRect r = barRect(i);
    if (r.IsEmpty()) continue;
    switch (splitterPaint(layoutSplitter_, stacked, SplitterPart::Bar, r.GetWidth(), r.GetHeight())) {
      case SplitterPaint::Base:
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(r);
        // A bar thinner than 3 pixels has no room for a light edge, a dark edge and a face between
        // them, so it stays flat.
        if ((stacked ? r.GetHeight() : r.GetWidth()) >= 3) {
          dc.SetPen(wxPen(highlight));
          if (stacked)
            dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetTop());
          else
            dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetLeft(), r.GetBottom() + 1);
          dc.SetPen(wxPen(shadow));
          if (stacked)
            dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
          else
            dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom() + 1);
        }
        break;
      case SplitterPaint::Light:
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(light));
        dc.DrawRectangle(r);
        break;
      default: break;
    }
  }
  for (int i = 0; i < core_.cellCount(); ++i) {
    // A nested splitter paints itself and gets no border here.
    if (!cell(i) || nested_[static_cast<std::size_t>(i)]) continue;
    const wxRect r = cellRect(i);
    if (r.IsEmpty()) continue;
    switch (splitterPaint(layoutSplitter_, stacked, SplitterPart::Border, r.GetWidth(), r.GetHeight())) {
      case SplitterPaint::Red: {
        // Both edges red, as wide as the border the pane is set in.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
        // At least one pixel, so the red shows even with a border of 0. GetBottom is the last row
        // inside: for rows 10 to 29 and a border of 2, the lower strip starts at 28.
        const int bx = std::max(1, bars_.columnBorder);
        const int by = std::max(1, bars_.rowBorder);
        dc.DrawRectangle(r.GetLeft(), r.GetTop(), r.GetWidth(), by);
        dc.DrawRectangle(r.GetLeft(), r.GetBottom() + 1 - by, r.GetWidth(), by);
        dc.DrawRectangle(r.GetLeft(), r.GetTop(), bx, r.GetHeight());
        dc.DrawRectangle(r.GetRight() + 1 - bx, r.GetTop(), bx, r.GetHeight());
        break;
      }
      case SplitterPaint::Base:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(shadow));
        // DrawLine leaves out its end point, so the shadow lines stop short of two corners, which
        // the highlight lines below then fill.
        dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
        dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetLeft(), r.GetBottom());
        dc.SetPen(wxPen(highlight));
        dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
        dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
        break;
      default: break;
    }
  }
}

void WxHeaderSplitter::onLeftDown(wxMouseEvent& e) {
  const int bar = barAt(e.GetPosition());
  if (bar < 0) {
    e.Skip();
    return;
  }
  // Must be set before showDrag, which places the tracker by it.
  dragBar_ = bar;
  const int at = rows() ? e.GetPosition().y : e.GetPosition().x;
  // Keeps the distance between the pointer and the bar's start, so the bar doesn't jump. For cell
  // 0 of length 40, a press at 42 gives 2, and moving to 62 gives a size of 60.
  dragOffset_ = at - (cellStart(bar) + lengthOf(core_.cells[static_cast<std::size_t>(bar)]));
  dragSize_ = lengthOf(core_.cells[static_cast<std::size_t>(bar)]);
  // With the capture, motion and the mouse-up still arrive when the pointer is outside the window.
  if (!HasCapture()) CaptureMouse();
  showDrag(dragSize_);
}

void WxHeaderSplitter::onMotion(wxMouseEvent& e) {
  const int at = rows() ? e.GetPosition().y : e.GetPosition().x;
  if (dragBar_ >= 0) {
    const int size = at - dragOffset_ - cellStart(dragBar_);
    // The size stays between 0 and the room from the cell's start to the extent. The inner max
    // keeps the upper limit from falling below the lower, which std::clamp requires.
    showDrag(std::clamp(size, 0, std::max(0, core_.extent - cellStart(dragBar_))));
    return;
  }
  SetCursor(barAt(e.GetPosition()) >= 0 ? wxCursor(rows() ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE) : wxNullCursor);
  e.Skip();
}

void WxHeaderSplitter::onLeftUp(wxMouseEvent& e) {
  if (dragBar_ < 0) {
    e.Skip();
    return;
  }
  // Copied first, because endDrag resets dragBar_. The capture is also given up before the layout
  // changes.
  const int bar = dragBar_;
  const int size = dragSize_;
  endDrag();
  releaseBarDrag(bar, size);
}

// A lost capture abandons the drag: the tracker goes and the core keeps its lengths.
void WxHeaderSplitter::onCaptureLost(wxMouseCaptureLostEvent&) { endDrag(); }

// Only remembers the size and moves the line. The tracker is a sibling of the cell windows and
// must be raised to be seen over them.
void WxHeaderSplitter::showDrag(int size) {
  dragSize_ = size;
  const wxSize client = GetClientSize();
  const int at = cellStart(dragBar_) + size;
  const int thickness = std::max(2, core_.spacing());
  tracker_->SetSize(rows() ? wxRect(0, at, client.GetWidth(), thickness)
                           : wxRect(at, 0, thickness, client.GetHeight()));
  tracker_->Show();
  tracker_->Raise();
}

void WxHeaderSplitter::endDrag() {
  dragBar_ = -1;
  tracker_->Hide();
  if (HasCapture()) ReleaseMouse();
}

}  // namespace zeq::ui
