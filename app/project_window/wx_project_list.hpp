#pragma once
// The section list's control: a report list of eight columns over the list filler's rows,
// the section image in the first column. The generic list control of this toolkit cannot
// reorder its columns, so the list is a data view, whose headers the user drags to
// reorder them; the view reads and sets that order in the list's column numbers.
//
// The rows are the filler's, in its order: the control never sorts. The indent of a row
// shows as leading blanks in its first column (the control has no indent of its own); the
// filler's texts, which its sort reads, stay as they are. The widths the list view sets
// are minimums: a column shows at least its caption and, but for the Title, its widest
// text, in this toolkit's font; the Title gives up what the others took beyond theirs.

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dataview.h>

#include "app/project_window/project_list_view.hpp"

namespace zeq::ui {

class WxProjectList final : public wxDataViewCtrl, public ListControlPort {
 public:
  // Blanks before a row's first text per indent level.
  static constexpr int kIndentBlanks = 4;

  // Made at the pane's initial size; `images`: the project icons in list order, the ones
  // with overlay 5 included.
  WxProjectList(wxWindow* parent, const wxSize& size, std::vector<wxBitmap> images);
  // The font the list shows its texts and captions in: a size smaller than the toolkit's.
  static wxFont shownFont();
  ~WxProjectList() override;

  // ---- ListSink ----
  void deleteAllRows() override;
  bool insertRow(int row, const ListSinkRow& r) override;
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  void setRowSelected(int row, bool selected) override;
  void setRowFocused(int row, bool focused) override;
  bool isRowSelected(int row) const override;
  void keepSelectionIn(ListSelection* record) override;
  int topIndex() const override;
  int rowsPerPage() const override;
  int rowHeight() const override;
  void scrollBy(int pixels) override;
  void setRowImage(int row, int image) override;

  // ---- ListControlPort ----
  bool insertColumn(int column, const std::string& caption, ColumnAlignment alignment) override;
  int columnCount() const override { return static_cast<int>(GetColumnCount()); }
  void setColumnWidth(int column, int width) override;
  std::array<int, kListColumns> columnOrder() const override;
  void setColumnOrder(const std::array<int, kListColumns>& order) override;
  int hitTest(ListPoint point) const override;

  // ---- What the view and the tests read ----
  // What a row shows in a list column, its image and its data value.
  wxString shownText(int row, int column) const;
  int shownImage(int row) const;
  int rowData(int row) const;
  // The width a list column shows, 0 while it is hidden.
  int shownWidth(int column) const;
  // The list column of a view column, -1 for none.
  static int listColumnOf(const wxDataViewColumn* column);
  // Where the pointer is, in the list's client coordinates (the toolkit reports mouse
  // events of this control from below its header).
  ListPoint pointerPoint() const;
  // True once after the user reordered the columns: dragging a header ends in a click on
  // it, which then reorders only.
  bool takeColumnOrderChange();
  // Told each time the user changed a column's width by dragging its header's edge; empty:
  // nobody.
  std::function<void()> onUserResizedColumn;
  // The screen rectangle of a row, for a menu opened from the keyboard.
  wxRect rowScreenRect(int row) const;

 private:
  class Rows;
  struct Row {
    std::array<wxString, kListColumns> texts;
    int image = 0;
    int data = 0;
  };
  struct Column {
    bool inserted = false;
    wxString caption;
    ColumnAlignment alignment = ColumnAlignment::left;
    int ruleWidth = 0;     // what the list view set
    int captionWidth = 0;  // what the caption needs
    int textWidth = 0;     // what the widest text of the rows needs
  };

  wxDataViewItem item(int row) const;
  int rowOf(const wxDataViewItem& item) const;
  // Tells the record what the toolkit has selected: after the user's changes, which the
  // toolkit reports (its own changes through the port it does not).
  void reportSelection();
  wxDataViewColumn* makeColumn(int column);
  wxDataViewColumn* viewColumn(int column) const;
  int widthOf(int column) const;
  // A column's width, and the title's, which follows the others.
  void applyWidth(int column);
  void applyShownWidth(int column);
  void measure(int column, const wxString& text);
  // Finds the widths the user dragged: a column that shows another width than the one
  // last given to it while the mouse button is down, and still at the next idle pass (the
  // toolkit takes a given width at its next layout), but the last one shown, which the
  // toolkit stretches to the list's edge.
  void watchUserWidths();
  int textWidth(const wxString& text) const;

  Rows* model_ = nullptr;
  ListSelection* selection_ = nullptr;
  std::vector<wxBitmap> images_;
  std::vector<Row> rows_;
  std::array<Column, kListColumns> columns_;
  std::array<int, kListColumns> applied_{};    // the width last given to each column
  std::array<int, kListColumns> differing_{};  // idle passes its shown width differed
  std::array<int, kListColumns> reported_{};   // the dragged width last told
  std::array<int, kListColumns> knownOrder_{0, 1, 2, 3, 4, 5, 6, 7};
  mutable std::unordered_map<wxUint32, int> charWidths_;
};

}  // namespace zeq::ui
