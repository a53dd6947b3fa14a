#include "ui/wx_zeq_split.hpp"

#include <algorithm>
#include <memory>

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/splitter.h>

namespace zeq::ui {

// One wxSplitterWindow of the chain, with its sash and border sizes (-1: the toolkit's).
class WxZEQSplit::Sash final : public wxSplitterWindow {
 public:
  Sash(wxWindow* parent, WxZEQSplit* owner, int index, int gapSize, int borderSize)
      : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxSP_3DSASH | wxSP_LIVE_UPDATE | wxSP_NOBORDER),
        gap(gapSize),
        border(borderSize),
        owner_(owner),
        index_(index) {
    SetSashGravity(0.0);
    SetMinimumPaneSize(kMinimumPane);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &Sash::onChanged, this);
    Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& e) { e.Veto(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& e) {
      dragging_ = false;
      e.Skip();
    });
    if (index_ == 0) Bind(wxEVT_SIZE, &Sash::onSize, this);
    // A redraw inside a pane (a list row under the pointer) reaches every splitter round
    // it. A splitter draws its sash alone, the panes cover the rest: no erase pass, and
    // no painting for a redraw that misses the sash (the toolkit's windows on GTK need no
    // paint context made).
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      if (IsSplit() && GetUpdateRegion().Contains(sashBand()) != wxOutRegion) e.Skip();
    });
  }
  ~Sash() override {
    if (owner_) owner_->forget(this);
  }
  void detach() { owner_ = nullptr; }

  const int gap;
  const int border;

  // Only a drag asks for its position while it goes on; the toolkit's own corrections of
  // the position (a window too small for it) are no drags.
  int OnSashPositionChanging(int position) override {
    dragging_ = true;
    return wxSplitterWindow::OnSashPositionChanging(position);
  }

  void DrawSash(wxDC& dc) override {
    if (!owner_ || !IsSplit() ||
        owner_->core().OnDrawSplitter(ZEQSplit::Area::splitBar, true) != ZEQSplit::Drawing::fillLight) {
      wxSplitterWindow::DrawSash(dc);
      return;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)));
    dc.DrawRectangle(sashBar());
  }

 private:
  wxRect sashBar() const {
    const wxSize size = GetClientSize();
    return GetSplitMode() == wxSPLIT_HORIZONTAL ? wxRect(0, GetSashPosition(), size.x, GetSashSize())
                                                : wxRect(GetSashPosition(), 0, GetSashSize(), size.y);
  }
  // The bar with the border the toolkit's own drawing may add on either side.
  wxRect sashBand() const {
    const int edge = GetBorderSize() + 1;
    return GetSplitMode() == wxSPLIT_HORIZONTAL ? sashBar().Inflate(0, edge) : sashBar().Inflate(edge, 0);
  }
  void onChanged(wxSplitterEvent& e) {
    e.Skip();
    // The events of the nested splitters pass through their parents.
    if (e.GetEventObject() != this || !dragging_) return;
    dragging_ = false;
    if (owner_) owner_->sashDragged(index_, e.GetSashPosition());
  }
  void onSize(wxSizeEvent& e) {
    // The toolkit's own handling first (it sizes the panes), then the pass.
    wxSplitterWindow::OnSize(e);
    if (owner_) owner_->sized();
  }

  WxZEQSplit* owner_;
  int index_;
  bool dragging_ = false;
};

// The toolkit takes a splitter's sash and border sizes from the renderer alone. This one
// gives our splitters the sizes their cores ask for and passes everything else on to the
// renderer it was installed over.
class WxZEQSplit::BarRenderer final : public wxDelegateRendererNative {
 public:
  static void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto* renderer = new BarRenderer(wxRendererNative::Get());
    // The one set before (none: the toolkit's own) now lives as long as this one.
    renderer->previous_.reset(wxRendererNative::Set(renderer));
  }

  wxSplitterRenderParams GetSplitterParams(const wxWindow* win) override {
    const wxSplitterRenderParams base = wxDelegateRendererNative::GetSplitterParams(win);
    const auto* sash = dynamic_cast<const Sash*>(win);
    if (!sash) return base;
    return wxSplitterRenderParams(sash->gap >= 0 ? sash->gap : base.widthSash,
                                  sash->border >= 0 ? sash->border : base.border, base.isHotSensitive);
  }

 private:
  explicit BarRenderer(wxRendererNative& base) : wxDelegateRendererNative(base) {}
  std::unique_ptr<wxRendererNative> previous_;
};

WxZEQSplit::WxZEQSplit(wxWindow* parent, ZEQSplit& core, int rows, int columns)
    : core_(core), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {
  const int n = std::max(2, std::max(rows_, columns_));
  lines_.resize(static_cast<std::size_t>(n));
  panes_.assign(static_cast<std::size_t>(n), nullptr);
  const ZEQSplit::BarMetrics& bars = core_.bars;
  const int gap = stacked() ? bars.rowGap : bars.columnGap;
  const int border = stacked() ? bars.rowBorder : bars.columnBorder;
  if (gap >= 0 || border >= 0) BarRenderer::install();
  wxWindow* in = parent;
  for (int k = 0; k + 1 < n; ++k) {
    // The border goes round the whole: the splitters inside the first have none.
    auto* s = new Sash(in, this, k, gap, k == 0 || border < 0 ? border : 0);
    sashes_.push_back(s);
    in = s;
  }
  core_.attach(this);
}

WxZEQSplit::~WxZEQSplit() {
  if (core_.backend() == this) core_.attach(nullptr);
  for (Sash* s : sashes_)
    if (s) s->detach();
}

void WxZEQSplit::forget(const Sash* sash) {
  // Its windows are going: nothing is laid out any more.
  split_ = false;
  for (Sash*& s : sashes_)
    if (s == sash) s = nullptr;
  for (wxWindow*& p : panes_) p = nullptr;
}

wxWindow* WxZEQSplit::window() const { return sashes_.front(); }

wxWindow* WxZEQSplit::paneParent(int row, int column) const {
  const int k = std::clamp(indexOf(row, column), 0, count() - 1);
  return sashes_[static_cast<std::size_t>(std::min(k, count() - 2))];
}

wxWindow* WxZEQSplit::pane(int row, int column) const {
  const int k = indexOf(row, column);
  return k >= 0 && k < count() ? panes_[static_cast<std::size_t>(k)] : nullptr;
}

void WxZEQSplit::setPane(int row, int column, wxWindow* p) {
  const int k = indexOf(row, column);
  if (k < 0 || k >= count()) return;
  panes_[static_cast<std::size_t>(k)] = p;
  if (!split_ && std::all_of(panes_.begin(), panes_.end(), [](wxWindow* w) { return w != nullptr; })) split();
}

void WxZEQSplit::split() {
  split_ = true;
  for (int k = count() - 2; k >= 0; --k) {
    Sash* s = sashes_[static_cast<std::size_t>(k)];
    wxWindow* first = panes_[static_cast<std::size_t>(k)];
    wxWindow* second =
        k + 2 == count() ? panes_.back() : static_cast<wxWindow*>(sashes_[static_cast<std::size_t>(k) + 1]);
    const int at = std::max(lines_[static_cast<std::size_t>(k)].ideal, kMinimumPane) + s->GetBorderSize();
    if (stacked())
      s->SplitHorizontally(first, second, at);
    else
      s->SplitVertically(first, second, at);
  }
}

int WxZEQSplit::sashSize() const { return sashes_.front() ? sashes_.front()->GetSashSize() : 0; }
int WxZEQSplit::borderSize() const { return sashes_.front() ? sashes_.front()->GetBorderSize() : 0; }

int WxZEQSplit::sashPosition(int index) const {
  if (index < 0 || index + 1 >= count()) return -1;
  const Sash* s = sashes_[static_cast<std::size_t>(index)];
  return s ? s->GetSashPosition() : -1;
}

int WxZEQSplit::extent(const wxWindow* w) const {
  const wxSize size = w->GetSize();
  return stacked() ? size.y : size.x;
}

void WxZEQSplit::getInfo(int index, bool alongPanes, int& current, int& minimum) const {
  if (!alongPanes) {
    const wxSize size = split_ ? window()->GetSize() : wxSize();
    current = split_ && extent(window()) > 0 ? std::max((stacked() ? size.x : size.y) - 2 * borderSize(), 0) : -1;
    minimum = cross_.minimum;
    return;
  }
  if (index < 0 || index >= count()) {
    current = -1;
    minimum = 0;
    return;
  }
  current = lines_[static_cast<std::size_t>(index)].current;
  minimum = lines_[static_cast<std::size_t>(index)].minimum;
}

void WxZEQSplit::setInfo(int index, bool alongPanes, int ideal, int minimum) {
  if (!alongPanes) {
    cross_.ideal = ideal;
    cross_.minimum = minimum;
    return;
  }
  if (index < 0 || index >= count()) return;
  lines_[static_cast<std::size_t>(index)].ideal = ideal;
  lines_[static_cast<std::size_t>(index)].minimum = minimum;
}

void WxZEQSplit::getRowInfo(int row, int& current, int& minimum) const { getInfo(row, stacked(), current, minimum); }
void WxZEQSplit::getColumnInfo(int column, int& current, int& minimum) const {
  getInfo(column, !stacked(), current, minimum);
}
void WxZEQSplit::setRowInfo(int row, int ideal, int minimum) { setInfo(row, stacked(), ideal, minimum); }
void WxZEQSplit::setColumnInfo(int column, int ideal, int minimum) { setInfo(column, !stacked(), ideal, minimum); }

void WxZEQSplit::recalcLayout() {
  if (!split_) return;
  // Until the window has a size nothing is laid out, and every size stays unknown.
  if (extent(window()) <= 0) {
    for (Line& l : lines_) l.current = -1;
    return;
  }
  laying_ = true;
  for (int k = 0; k + 1 < count(); ++k) {
    Sash* s = sashes_[static_cast<std::size_t>(k)];
    const Line& l = lines_[static_cast<std::size_t>(k)];
    // The sash stands past the pane and the border before it.
    const int border = s->GetBorderSize();
    s->SetSashPosition(std::max({l.ideal, l.minimum, kMinimumPane}) + border, true);
    // The toolkit keeps the sash inside the window: the pane gets what there is room for.
    lines_[static_cast<std::size_t>(k)].current = std::max(s->GetSashPosition() - border, 0);
  }
  lines_.back().current = std::max(extent(panes_.back()), 0);
  laying_ = false;
}

void WxZEQSplit::setActivePane(int row, int column) {
  if (wxWindow* p = pane(row, column)) p->SetFocus();
}

void WxZEQSplit::sashDragged(int index, int position) {
  if (laying_ || index < 0 || index + 1 >= count()) return;
  const Sash* s = sashes_[static_cast<std::size_t>(index)];
  lines_[static_cast<std::size_t>(index)].ideal = std::max(position - (s ? s->GetBorderSize() : 0), 0);
  if (onUserDrag) onUserDrag(index);
  core_.RecalcLayout();
}

void WxZEQSplit::sized() {
  if (!laying_) core_.RecalcLayout();
}

}  // namespace zeq::ui
