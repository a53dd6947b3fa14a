#pragma once
// The character picture of a header layout that the header editor and preview draw: one
// letter per item ('A' for item 1), blanks elsewhere.

#include <array>
#include <cstddef>
#include <string_view>

#include "store/header_layout.hpp"

namespace zeq {

class HeaderGrid {
 public:
  static constexpr int kRows = 10;
  static constexpr int kColumns = 160;
  static constexpr std::size_t kRowBytes = kColumns + 1;  // each row ends in a zero byte

  HeaderGrid() { clear(); }

  // Every row 160 blanks and its zero.
  void clear();
  // clear(), then the first `count` items (at most 8) drawn in order: each item's letter
  // goes into every cell of its rectangle that still holds a blank, so the lower-numbered
  // item keeps a shared cell. Rectangles are clipped to 10 x 160; empty or inverted ones
  // are skipped.
  void build(const std::array<HeaderLayoutItem, HeaderLayout::kMaxItems>& items, int count);

  // Sets one cell (1-based); nothing outside the grid.
  void setCell(int line, int column, char letter);
  // Row `line` (1-10) as its 160 characters; empty for a line outside the grid.
  std::string_view row(int line) const;
  // Cell (line, column), 1-based; 0 outside the grid.
  char cell(int line, int column) const;
  // The 1,610 bytes as stored: cell (l, c) at (l - 1) x 161 + (c - 1).
  const std::array<char, kRows * kRowBytes>& bytes() const { return bytes_; }

 private:
  std::array<char, kRows * kRowBytes> bytes_{};
};

}  // namespace zeq
