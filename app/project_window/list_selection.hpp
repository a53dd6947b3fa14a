#pragma once
// The rows selected in the section list, kept as the list control reports each change
// (the user's, through its selection events, and those made through its port), so that
// the view and its commands read the selection without asking the control row by row:
// the toolkit answers each row's question slowly, and the update passes of the menus and
// the toolbar ask often.

#include <set>
#include <span>

namespace zeq::ui {

class ListSelection {
 public:
  // The control's rows went: none is selected.
  void clear();
  void set(int row, bool selected);
  // The rows the control has selected now, in any order, in place of the others.
  void assign(std::span<const int> rows);

  int count() const { return static_cast<int>(rows_.size()); }
  bool contains(int row) const { return rows_.count(row) != 0; }
  // The first selected row, -1 for none.
  int first() const { return rows_.empty() ? -1 : *rows_.begin(); }
  // In row order.
  const std::set<int>& rows() const { return rows_; }

 private:
  std::set<int> rows_;
};

}  // namespace zeq::ui
