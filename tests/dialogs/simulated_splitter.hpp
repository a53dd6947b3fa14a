#pragma once
// A splitter window as the toolkit lays one out, without a display: each row and column
// but the last gets its ideal size as far as the room goes, the last what is left, and a
// size stays unknown (-1) until the first layout. The calls a core makes are recorded.

#include <algorithm>
#include <string>
#include <vector>

#include "ui/zeq_split.hpp"

namespace zeq::ui::testing {

class SimulatedSplitter final : public SplitterBackend {
 public:
  struct Line {
    int ideal = 0;
    int minimum = 0;
    int current = -1;
  };

  SimulatedSplitter(int rowTotal, int columnTotal, int windowWidth, int windowHeight)
      : rows(static_cast<std::size_t>(rowTotal)),
        columns(static_cast<std::size_t>(columnTotal)),
        width(windowWidth),
        height(windowHeight) {}

  int rowCount() const override { return static_cast<int>(rows.size()); }
  int columnCount() const override { return static_cast<int>(columns.size()); }
  void getRowInfo(int row, int& current, int& minimum) const override {
    current = rows.at(static_cast<std::size_t>(row)).current;
    minimum = rows.at(static_cast<std::size_t>(row)).minimum;
  }
  void getColumnInfo(int column, int& current, int& minimum) const override {
    current = columns.at(static_cast<std::size_t>(column)).current;
    minimum = columns.at(static_cast<std::size_t>(column)).minimum;
  }
  void setRowInfo(int row, int ideal, int minimum) override {
    rows.at(static_cast<std::size_t>(row)) = {ideal, minimum, rows.at(static_cast<std::size_t>(row)).current};
    calls.push_back("row " + std::to_string(row) + " " + std::to_string(ideal) + " " + std::to_string(minimum));
  }
  void setColumnInfo(int column, int ideal, int minimum) override {
    Line& c = columns.at(static_cast<std::size_t>(column));
    c = {ideal, minimum, c.current};
    calls.push_back("column " + std::to_string(column) + " " + std::to_string(ideal) + " " + std::to_string(minimum));
  }
  void recalcLayout() override {
    ++refits;
    lay(rows, height);
    lay(columns, width);
  }
  void setActivePane(int row, int column) override {
    calls.push_back("active " + std::to_string(row) + " " + std::to_string(column));
  }

  // The user drags the bar after row (column) `index` so that it becomes `size`: the
  // toolkit takes the size as the ideal one and asks for a layout.
  void dragRow(ZEQSplit& s, int index, int size) {
    rows.at(static_cast<std::size_t>(index)).ideal = size;
    s.RecalcLayout();
  }
  void dragColumn(ZEQSplit& s, int index, int size) {
    columns.at(static_cast<std::size_t>(index)).ideal = size;
    s.RecalcLayout();
  }
  void resize(ZEQSplit& s, int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    s.RecalcLayout();
  }
  int rowHeight(int row) const { return rows.at(static_cast<std::size_t>(row)).current; }
  int columnWidth(int column) const { return columns.at(static_cast<std::size_t>(column)).current; }

  std::vector<Line> rows, columns;
  int width, height;
  int refits = 0;
  std::vector<std::string> calls;

 private:
  static void lay(std::vector<Line>& lines, int total) {
    int left = total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int size = i + 1 == lines.size() ? left : std::min(std::max(lines[i].ideal, 0), left);
      lines[i].current = std::max(size, 0);
      left = std::max(left - size, 0);
    }
  }
};

}  // namespace zeq::ui::testing
