#include "app/project_window/wx_project_list.hpp"

#include <algorithm>
#include <optional>

#include <wx/settings.h>
#include <wx/utils.h>

#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// Room beside a text in a cell, and beside a caption in its header button.
constexpr int kTextMargin = 12;
constexpr int kHeaderMargin = 16;
// The toolkit drags no header narrower than its button's frame.
constexpr int kNarrowestHeader = 32;
// The image and its gap before the first column's text.
constexpr int kImageRoom = 16 + 6;

wxAlignment alignmentOf(ColumnAlignment a) {
  switch (a) {
    case ColumnAlignment::centre: return wxALIGN_CENTRE;
    case ColumnAlignment::right: return wxALIGN_RIGHT;
    case ColumnAlignment::left: break;
  }
  return wxALIGN_LEFT;
}

}  // namespace

// The rows as the control reads them, by row number.
class WxProjectList::Rows final : public wxDataViewVirtualListModel {
 public:
  explicit Rows(const WxProjectList* list) : wxDataViewVirtualListModel(0), list_(list) {}
  void detach() { list_ = nullptr; }

  unsigned int GetColumnCount() const override { return kListColumns; }
  wxString GetColumnType(unsigned int column) const override {
    return column == kSectionColumn ? "wxDataViewIconText" : "string";
  }
  void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override {
    if (!list_ || row >= list_->rows_.size() || column >= kListColumns) {
      value = wxString();
      return;
    }
    const Row& r = list_->rows_[row];
    if (column != kSectionColumn) {
      value = r.texts[column];
      return;
    }
    const bool hasImage = r.image >= 0 && static_cast<std::size_t>(r.image) < list_->images_.size();
    value << wxDataViewIconText(r.texts[column], hasImage
                                                     ? wxBitmapBundle(list_->images_[static_cast<std::size_t>(r.image)])
                                                     : wxBitmapBundle());
  }
  bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }

 private:
  const WxProjectList* list_;
};

wxFont WxProjectList::shownFont() {
  // The column widths were laid out for a font smaller than this toolkit's: the list shows
  // its texts and captions a size smaller, and its widths are scaled from that font.
  return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller();
}

WxProjectList::WxProjectList(wxWindow* parent, const wxSize& size, std::vector<wxBitmap> images)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                     wxDV_MULTIPLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES | wxBORDER_THEME),
      images_(std::move(images)) {
  SetFont(shownFont());
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    e.Skip();
    watchUserWidths();
  });
  Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& e) {
    e.Skip();
    reportSelection();
  });
  model_ = new Rows(this);
  AssociateModel(model_);
  model_->DecRef();  // the control holds it
}

WxProjectList::~WxProjectList() {
  // The control may read its model once more while it goes, and report the rows going.
  model_->detach();
  selection_ = nullptr;
}

wxDataViewItem WxProjectList::item(int row) const {
  return row >= 0 && row < rowCount() ? model_->GetItem(static_cast<unsigned int>(row)) : wxDataViewItem();
}

int WxProjectList::rowOf(const wxDataViewItem& i) const {
  if (!i.IsOk()) return -1;
  const unsigned int row = model_->GetRow(i);
  return row < rows_.size() ? static_cast<int>(row) : -1;
}

// ---- Rows ----

void WxProjectList::keepSelectionIn(ListSelection* record) {
  selection_ = record;
  reportSelection();
}

void WxProjectList::reportSelection() {
  if (!selection_) return;
  wxDataViewItemArray items;
  GetSelections(items);
  std::vector<int> rows;
  rows.reserve(items.size());
  for (const wxDataViewItem& i : items) rows.push_back(rowOf(i));
  selection_->assign(rows);
}

void WxProjectList::deleteAllRows() {
  rows_.clear();
  model_->Reset(0);
  if (selection_) selection_->clear();
  for (Column& c : columns_) {
    c.textWidth = 0;
  }
}

bool WxProjectList::insertRow(int row, const ListSinkRow& r) {
  // The filler appends its rows in their order.
  if (row != rowCount()) return false;
  Row shown;
  for (int c = 0; c < kListColumns; ++c)
    shown.texts[static_cast<std::size_t>(c)] = fromUtf8(r.texts[static_cast<std::size_t>(c)]);
  if (r.indent > 0) shown.texts[kSectionColumn].Prepend(wxString(' ', static_cast<size_t>(r.indent * kIndentBlanks)));
  shown.image = r.overlay ? ImageLst::withOverlay5(r.image) : r.image;
  shown.data = r.data;
  for (int c = 0; c < kListColumns; ++c) measure(c, shown.texts[static_cast<std::size_t>(c)]);
  rows_.push_back(std::move(shown));
  model_->RowAppended();
  if (r.selected) {
    setRowSelected(row, true);
    setRowFocused(row, true);
  }
  return true;
}

void WxProjectList::setRowSelected(int row, bool selected) {
  const wxDataViewItem i = item(row);
  if (!i.IsOk()) return;
  if (selected)
    Select(i);
  else
    Unselect(i);
  if (selection_) selection_->set(row, selected);
}

void WxProjectList::setRowFocused(int row, bool focused) {
  // The control has one current row; losing the focus leaves it where it is.
  if (const wxDataViewItem i = item(row); i.IsOk() && focused) SetCurrentItem(i);
}

bool WxProjectList::isRowSelected(int row) const {
  const wxDataViewItem i = item(row);
  return i.IsOk() && IsSelected(i);
}

int WxProjectList::topIndex() const { return std::max(rowOf(GetTopItem()), 0); }

int WxProjectList::rowsPerPage() const { return GetCountPerPage(); }

int WxProjectList::rowHeight() const {
  if (rowCount() < 2) return 0;
  return GetItemRect(item(1)).GetBottom() - GetItemRect(item(0)).GetBottom();
}

void WxProjectList::scrollBy(int pixels) {
  const int height = rowHeight();
  if (height <= 0 || pixels <= 0) return;
  const int top = std::min(topIndex() + pixels / height, rowCount() - 1);
  // Shown from the end first, the row then comes into view at the top.
  EnsureVisible(item(rowCount() - 1));
  EnsureVisible(item(top));
}

void WxProjectList::setRowImage(int row, int image) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)].image = image;
  model_->RowChanged(static_cast<unsigned int>(row));
}

// ---- Columns ----

wxDataViewColumn* WxProjectList::makeColumn(int column) {
  const Column& c = columns_[static_cast<std::size_t>(column)];
  wxDataViewRenderer* renderer = column == kSectionColumn
                                     ? static_cast<wxDataViewRenderer*>(new wxDataViewIconTextRenderer)
                                     : new wxDataViewTextRenderer;
  // The first column's image and indent read from the left.
  renderer->SetAlignment((column == kSectionColumn ? wxALIGN_LEFT : alignmentOf(c.alignment)) |
                         wxALIGN_CENTRE_VERTICAL);
  renderer->EnableEllipsize(wxELLIPSIZE_END);
  const int width = widthOf(column);
  // A hidden column keeps the width of its caption, which the toolkit lays its header
  // out in.
  auto* made = new wxDataViewColumn(c.caption, renderer, static_cast<unsigned int>(column),
                                    std::max({width, c.captionWidth, kTextMargin}), alignmentOf(c.alignment),
                                    wxDATAVIEW_COL_REORDERABLE | wxDATAVIEW_COL_RESIZABLE);
  made->SetHidden(width <= 0);
  return made;
}

bool WxProjectList::insertColumn(int column, const std::string& caption, ColumnAlignment alignment) {
  if (column < 0 || column >= kListColumns) return false;
  Column& c = columns_[static_cast<std::size_t>(column)];
  c.caption = fromUtf8(caption);
  c.alignment = alignment;
  c.captionWidth = textWidth(c.caption) + kHeaderMargin;
  if (c.inserted) {
    if (wxDataViewColumn* shown = viewColumn(column)) shown->SetTitle(c.caption);
    return true;
  }
  if (!AppendColumn(makeColumn(column))) return false;
  c.inserted = true;
  knownOrder_ = columnOrder();
  return true;
}

wxDataViewColumn* WxProjectList::viewColumn(int column) const {
  for (unsigned int i = 0; i < GetColumnCount(); ++i)
    if (wxDataViewColumn* c = GetColumn(i); c && static_cast<int>(c->GetModelColumn()) == column) return c;
  return nullptr;
}

int WxProjectList::listColumnOf(const wxDataViewColumn* column) {
  if (!column) return -1;
  const int c = static_cast<int>(column->GetModelColumn());
  return c >= 0 && c < kListColumns ? c : -1;
}

int WxProjectList::widthOf(int column) const {
  const Column& c = columns_[static_cast<std::size_t>(column)];
  if (c.ruleWidth <= 0) return 0;
  if (column != kTitleColumn) return std::max({c.ruleWidth, c.captionWidth, c.textWidth, kNarrowestHeader});
  // The title takes what the others leave of the width the list was given; a longer one
  // ends with an ellipsis.
  int width = c.ruleWidth;
  for (int other = 0; other < kListColumns; ++other)
    if (other != kTitleColumn && columns_[static_cast<std::size_t>(other)].ruleWidth > 0)
      width -= widthOf(other) - columns_[static_cast<std::size_t>(other)].ruleWidth;
  return std::max(width, c.captionWidth);
}

void WxProjectList::applyWidth(int column) {
  applyShownWidth(column);
  if (column != kTitleColumn) applyShownWidth(kTitleColumn);
}

void WxProjectList::applyShownWidth(int column) {
  wxDataViewColumn* shown = viewColumn(column);
  if (!shown) return;
  const int width = widthOf(column);
  const auto i = static_cast<std::size_t>(column);
  applied_[i] = std::max(width, 0);
  differing_[i] = 0;
  if (width <= 0) {
    if (!shown->IsHidden()) shown->SetHidden(true);
    return;
  }
  if (shown->IsHidden()) shown->SetHidden(false);
  if (shown->GetWidth() != width) shown->SetWidth(width);
}

void WxProjectList::watchUserWidths() {
  int last = -1;
  for (int c : columnOrder())
    if (c >= 0 && shownWidth(c) > 0) last = c;
  // A drag of a header's edge holds the button down while the width follows the pointer;
  // a width that differs only while it is up is one the toolkit has not laid out yet. The
  // button is asked of the X server only when a width differs: this runs at every idle pass.
  std::optional<bool> pressed;
  bool dragged = false;
  for (int c = 0; c < kListColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    const wxDataViewColumn* shown = viewColumn(c);
    if (c == last || applied_[i] <= 0 || !shown || shown->IsHidden()) continue;
    const int now = shown->GetWidth();
    if (now == applied_[i] || now == reported_[i]) {
      differing_[i] = 0;
      continue;
    }
    if (differing_[i] == 0) {
      if (!pressed) pressed = wxGetMouseState().LeftIsDown();
      if (!*pressed) continue;
    }
    if (++differing_[i] < 2) continue;
    // The toolkit keeps a dragged width over the ones given later: it is told once.
    applied_[i] = now;
    reported_[i] = now;
    differing_[i] = 0;
    dragged = true;
  }
  if (dragged && onUserResizedColumn) onUserResizedColumn();
}

int WxProjectList::textWidth(const wxString& text) const {
  // The sum of its characters' widths, each measured once: a refresh of thousands of rows
  // measures a few dozen characters.
  int width = 0;
  for (const wxUniChar c : text) {
    auto it = charWidths_.find(c.GetValue());
    if (it == charWidths_.end()) it = charWidths_.emplace(c.GetValue(), GetTextExtent(wxString(c)).x).first;
    width += it->second;
  }
  return width;
}

void WxProjectList::measure(int column, const wxString& text) {
  Column& c = columns_[static_cast<std::size_t>(column)];
  if (column == kTitleColumn || text.empty()) return;
  const int width = textWidth(text) + kTextMargin + (column == kSectionColumn ? kImageRoom : 0);
  if (width <= c.textWidth) return;
  c.textWidth = width;
  if (c.inserted && c.ruleWidth > 0 && width > shownWidth(column)) applyWidth(column);
}

void WxProjectList::setColumnWidth(int column, int width) {
  if (column < 0 || column >= kListColumns) return;
  columns_[static_cast<std::size_t>(column)].ruleWidth = width;
  applyWidth(column);
}

int WxProjectList::shownWidth(int column) const {
  const wxDataViewColumn* shown = viewColumn(column);
  return shown && !shown->IsHidden() ? shown->GetWidth() : 0;
}

std::array<int, kListColumns> WxProjectList::columnOrder() const {
  std::array<int, kListColumns> order;
  order.fill(-1);
  for (unsigned int i = 0; i < GetColumnCount(); ++i) {
    wxDataViewColumn* c = GetColumn(i);
    const int place = c ? GetColumnPosition(c) : -1;
    if (place >= 0 && place < kListColumns) order[static_cast<std::size_t>(place)] = listColumnOf(c);
  }
  return order;
}

void WxProjectList::setColumnOrder(const std::array<int, kListColumns>& order) {
  if (!isColumnOrder(order) || columnCount() != kListColumns) return;
  // The toolkit moves columns only as the user drags them: the columns are made again in
  // the order asked for.
  ClearColumns();
  for (int column : order) AppendColumn(makeColumn(column));
  knownOrder_ = columnOrder();
}

bool WxProjectList::takeColumnOrderChange() {
  const std::array<int, kListColumns> now = columnOrder();
  if (now == knownOrder_) return false;
  knownOrder_ = now;
  return true;
}

int WxProjectList::hitTest(ListPoint point) const {
  wxDataViewItem hit;
  wxDataViewColumn* column = nullptr;
  HitTest(wxPoint(point.x, point.y), hit, column);
  return rowOf(hit);
}

ListPoint WxProjectList::pointerPoint() const {
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  return {p.x, p.y};
}

wxRect WxProjectList::rowScreenRect(int row) const {
  const wxDataViewItem i = item(row);
  if (!i.IsOk()) return GetScreenRect();
  wxRect r = GetItemRect(i);
  r.SetPosition(ClientToScreen(r.GetPosition()));
  return r;
}

// ---- What the view and the tests read ----

wxString WxProjectList::shownText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= kListColumns) return {};
  return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

int WxProjectList::shownImage(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].image : -1;
}

int WxProjectList::rowData(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].data : -1;
}

}  // namespace zeq::ui
