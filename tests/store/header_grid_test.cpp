/*
 * Draws header layout items as letters on a grid of 10 rows by 160 columns and checks the picture.
 * Item 1 is drawn as A, item 2 as B and so on; build() starts from blanks, takes the first count
 * items and clips each rectangle to the grid. Rows, single cells and raw bytes are checked against
 * each other as views of one picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/header_grid.hpp"

namespace zeq {
namespace {

// The arguments go first column, first line, last column, last line. They are stored as bytes, so
// positions must stay within 0 to 255.
HeaderLayoutItem rect(int firstColumn, int firstLine, int lastColumn, int lastLine) {
  HeaderLayoutItem it;
  it.firstColumn = static_cast<std::uint8_t>(firstColumn);
  it.firstLine = static_cast<std::uint8_t>(firstLine);
  it.lastColumn = static_cast<std::uint8_t>(lastColumn);
  it.lastLine = static_cast<std::uint8_t>(lastLine);
  return it;
}

// Spells a row as runs of one character and fills it with blanks to 160 columns, so a case names
// just the part that is drawn.
std::string rowOf(std::initializer_list<std::pair<char, int>> runs) {
  std::string r;
  for (const auto& [c, n] : runs) r.append(n, c);
  r.resize(160, ' ');
  return r;
}

const std::string kBlank(160, ' ');

TEST(HeaderGridTest, DrawsItemsClippedToTheGrid) {
  struct Case {
    const char* name;
    std::vector<HeaderLayoutItem> items;
    // Given apart from the items, so a case can draw fewer than it lists; 0 and -5 draw nothing.
    int count;
    std::vector<std::string> rows;  // rows 1.., the rest blank
  } cases[] = {
      {"built-in layout 1",
       std::vector<HeaderLayoutItem>(builtInHeaderLayout(1).items.begin(), builtInHeaderLayout(1).items.begin() + 5),
       5,
       {rowOf({{'A', 25}, {' ', 1}, {'B', 29}, {' ', 1}, {'C', 16}}),
        rowOf({{'A', 25}, {' ', 1}, {'B', 29}, {' ', 1}, {'D', 16}}),
        rowOf({{'A', 25}, {' ', 1}, {'B', 29}, {' ', 1}, {'E', 16}})}},
      {"built-in layout 2",
       std::vector<HeaderLayoutItem>(builtInHeaderLayout(2).items.begin(), builtInHeaderLayout(2).items.begin() + 6),
       6,
       {rowOf({{'E', 55}, {' ', 1}, {'C', 16}}), rowOf({{'A', 20}, {' ', 1}, {'B', 51}}),
        rowOf({{'F', 64}, {' ', 1}, {'D', 7}})}},
      {"overlap: the lower letter wins",
       {rect(1, 1, 30, 2), rect(20, 2, 40, 3)},
       2,
       {rowOf({{'A', 30}}), rowOf({{'A', 30}, {'B', 10}}), rowOf({{' ', 19}, {'B', 21}})}},
      {"an item inside an earlier one", {rect(1, 1, 40, 1), rect(10, 1, 20, 1)}, 2, {rowOf({{'A', 40}})}},
      {"count below the items given", {rect(1, 1, 10, 1), rect(11, 1, 20, 1)}, 1, {rowOf({{'A', 10}})}},
      {"last column 200 and last line 15",
       {rect(150, 9, 200, 15)},
       1,
       {kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, rowOf({{' ', 149}, {'A', 11}}),
        rowOf({{' ', 149}, {'A', 11}})}},
      {"first column and line 0", {rect(0, 0, 3, 1)}, 1, {rowOf({{'A', 3}})}},
      {"first after last is skipped", {rect(10, 1, 5, 1), rect(1, 3, 4, 2), rect(1, 1, 2, 1)}, 3, {rowOf({{'C', 2}})}},
      {"wholly outside the grid",
       {rect(161, 1, 255, 1), rect(1, 11, 5, 255), rect(1, 1, 1, 1)},
       3,
       {rowOf({{'C', 1}})}},
      {"no items", {rect(1, 1, 10, 1)}, 0, {}},
      {"negative count", {rect(1, 1, 10, 1)}, -5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<HeaderLayoutItem, HeaderLayout::kMaxItems> items{};
    std::copy(c.items.begin(), c.items.end(), items.begin());
    HeaderGrid g;
    g.build(items, c.count);
    for (int l = 1; l <= HeaderGrid::kRows; ++l) {
      const std::string& want = l <= static_cast<int>(c.rows.size()) ? c.rows[l - 1] : kBlank;
      EXPECT_EQ(g.row(l), want) << "row " << l;
      // A row takes 161 bytes: 160 cells and a closing zero, which drawing up to the last column
      // must not overwrite.
      EXPECT_EQ(g.bytes()[(l - 1) * 161 + 160], '\0') << "row " << l;
    }
  }
}

TEST(HeaderGridTest, ItemCountAbove8TakesTheEightItems) {
  std::array<HeaderLayoutItem, HeaderLayout::kMaxItems> items{};
  // Eight items of ten columns side by side, from 1 to 10 up to 71 to 80. A count of 255 must stop
  // at these eight instead of reading past the array.
  for (int i = 0; i < 8; ++i) items[i] = rect(1 + 10 * i, 1, 10 + 10 * i, 1);
  HeaderGrid g;
  g.build(items, 255);
  EXPECT_EQ(g.row(1), rowOf({{'A', 10}, {'B', 10}, {'C', 10}, {'D', 10}, {'E', 10}, {'F', 10}, {'G', 10}, {'H', 10}}));
}

TEST(HeaderGridTest, CellsAndRowsAreWhereTheBytesSayAndRebuildsStartClean) {
  std::array<HeaderLayoutItem, HeaderLayout::kMaxItems> items{};
  items[0] = rect(160, 10, 160, 10);
  items[1] = rect(1, 1, 1, 1);
  HeaderGrid g;
  g.build(items, 2);
  EXPECT_EQ(g.bytes().size(), 1610u);
  EXPECT_EQ(g.bytes()[9 * 161 + 159], 'A');
  EXPECT_EQ(g.cell(10, 160), 'A');
  EXPECT_EQ(g.bytes()[0], 'B');
  EXPECT_EQ(g.cell(1, 1), 'B');
  EXPECT_EQ(g.cell(1, 2), ' ');
  // Outside the grid cell() gives 0, which differs from the blank of an empty cell inside it.
  for (auto [l, c] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 161}, {-1, -1}})
    EXPECT_EQ(g.cell(l, c), 0) << l << "," << c;
  EXPECT_TRUE(g.row(0).empty());
  EXPECT_TRUE(g.row(11).empty());
  EXPECT_EQ(g.row(10).size(), 160u);
  // A second build starts from blanks: nothing of the first picture stays.
  items[0] = rect(1, 1, 1, 1);
  g.build(items, 1);
  EXPECT_EQ(g.cell(10, 160), ' ');
  EXPECT_EQ(g.cell(1, 1), 'A');
  g.clear();
  EXPECT_EQ(g.row(1), kBlank);
}

}  // namespace
}  // namespace zeq
