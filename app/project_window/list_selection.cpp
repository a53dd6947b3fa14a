/*
 * Keeps a set of selected row numbers in which no negative row ever lands, whichever call brings
 * it in.
 */
#include "app/project_window/list_selection.hpp"

namespace zeq::ui {

void ListSelection::clear() { rows_.clear(); }

void ListSelection::set(int row, bool selected) {
  if (row < 0) return;
  if (selected)
    rows_.insert(row);
  else
    rows_.erase(row);
}

void ListSelection::assign(std::span<const int> rows) {
  rows_.clear();
  for (int row : rows)
    if (row >= 0) rows_.insert(row);
}

}  // namespace zeq::ui
