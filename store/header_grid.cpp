/*
 * Paints layout items as letters into one fixed character buffer. Building wipes the buffer first,
 * so a picture never mixes two layouts, while single cells can be overwritten afterwards. The
 * accessors turn 1-based positions into buffer offsets and check the range first.
 */
#include "store/header_grid.hpp"

#include <algorithm>

namespace zeq {

void HeaderGrid::clear() {
  for (int l = 0; l < kRows; ++l) {
    char* row = bytes_.data() + l * kRowBytes;
    std::fill(row, row + kColumns, ' ');
    row[kColumns] = '\0';
  }
}

void HeaderGrid::build(const std::array<HeaderLayoutItem, HeaderLayout::kMaxItems>& items, int count) {
  clear();
  // Records come from files and the registry: the count and every rectangle are cut to
  // the grid, so a wild record draws less, never outside it.
  const int n = std::clamp(count, 0, HeaderLayout::kMaxItems);
  for (int i = 0; i < n; ++i) {
    const HeaderLayoutItem& it = items[i];
    const int firstLine = std::max<int>(it.firstLine, 1), lastLine = std::min<int>(it.lastLine, kRows);
    const int firstColumn = std::max<int>(it.firstColumn, 1), lastColumn = std::min<int>(it.lastColumn, kColumns);
    const char letter = static_cast<char>('A' + i);
    for (int l = firstLine; l <= lastLine; ++l) {
      char* row = bytes_.data() + (l - 1) * kRowBytes;
      for (int c = firstColumn; c <= lastColumn; ++c)
        if (row[c - 1] == ' ') row[c - 1] = letter;
    }
  }
}

std::string_view HeaderGrid::row(int line) const {
  if (line < 1 || line > kRows) return {};
  // The view leaves out the row's zero byte and points into the grid itself, so it must not
  // outlive the grid.
  return std::string_view(bytes_.data() + (line - 1) * kRowBytes, kColumns);
}

char HeaderGrid::cell(int line, int column) const {
  if (line < 1 || line > kRows || column < 1 || column > kColumns) return 0;
  return bytes_[(line - 1) * kRowBytes + (column - 1)];
}

void HeaderGrid::setCell(int line, int column, char letter) {
  if (line < 1 || line > kRows || column < 1 || column > kColumns) return;
  bytes_[static_cast<std::size_t>(line - 1) * kRowBytes + static_cast<std::size_t>(column - 1)] = letter;
}

}  // namespace zeq
