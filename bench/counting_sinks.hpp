#pragma once
// The section list and the division tree as the benchmarks give them to the list filler
// and the project list view: controls that only count what they are given.

#include <array>
#include <cstddef>
#include <string>

#include "app/project_list_filler.hpp"
#include "app/project_list_view.hpp"

namespace zeq::bench {

struct CountingList final : ui::ListControlPort {
  void deleteAllRows() override { rows = 0; }
  bool insertRow(int, const ui::ListSinkRow& r) override {
    ++rows;
    bytes += r.texts[ui::kSectionColumn].size() + r.texts[ui::kTitleColumn].size();
    return true;
  }
  int rowCount() const override { return rows; }
  void setRowSelected(int, bool) override {}
  void setRowFocused(int, bool) override {}
  bool isRowSelected(int) const override { return false; }
  int topIndex() const override { return 0; }
  int rowsPerPage() const override { return 30; }
  int rowHeight() const override { return 17; }
  void scrollBy(int) override {}
  bool insertColumn(int, const std::string&, ui::ColumnAlignment) override {
    ++columns;
    return true;
  }
  int columnCount() const override { return columns; }
  void setColumnWidth(int, int) override {}
  std::array<int, ui::kListColumns> columnOrder() const override { return {0, 1, 2, 3, 4, 5, 6, 7}; }
  void setColumnOrder(const std::array<int, ui::kListColumns>&) override {}
  int hitTest(ui::ListPoint) const override { return -1; }
  int rows = 0;
  int columns = 0;
  std::size_t bytes = 0;
};

struct CountingTree final : ui::TreeSink {
  void deleteAllItems() override { items = 0; }
  ui::TreeItemId insertItem(ui::TreeItemId, const ui::TreeSinkItem&) override { return ++items; }
  void selectItem(ui::TreeItemId) override {}
  void ensureVisible(ui::TreeItemId) override {}
  bool hasChildren(ui::TreeItemId) const override { return false; }
  ui::TreeItemId items = 0;
};

}  // namespace zeq::bench
