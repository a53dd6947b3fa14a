#pragma once
// The orders of the project list and the division tree. The list's comparators get two
// data values (a row's insertion number); a data value names the row and its key, and
// every text is read from the row so named. Texts are compared byte by byte as unsigned
// values; results are negative, 0 or positive.
//
// The list order is not a strict weak order (a heading's blank-to-"!" substitution
// depends on the pair), so rows are only ever sorted with std::stable_sort, whose merges
// stay inside their range whatever the comparator answers.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::ui {

inline constexpr int kListColumns = 8;
enum ListColumn : int {
  kSectionColumn = 0,
  kLanguageColumn = 1,
  kHistoryColumn = 2,
  kUserColumn = 3,
  kEditedColumn = 4,
  kPagesColumn = 5,
  kHeaderDateColumn = 6,
  kTitleColumn = 7,
};

// Whether an order names each of the list's columns once.
bool isColumnOrder(const std::array<int, kListColumns>& order);

// The division index of the external sections' heading ("EX "), and that of the numbers
// of no known form ("?? ").
inline constexpr int kExternalDivision = 57;
inline constexpr int kUnknownDivision = 58;

// One row of the list as the filler made it. The texts are the data side's bytes (code
// page 437 numbers, Windows-1252 titles and words); they are converted for the screen only
// when the row reaches the control.
struct ListRow {
  std::array<std::string, kListColumns> texts;
  int image = 0;
  bool overlay = false;  // shown with overlay 5
  int indent = 0;
  bool selected = false;  // selected and focused when it reaches the control
};

// What the comparators read: rows and keys by data value, and the sort column.
struct ListOrderContext {
  std::span<const ListRow> rows;
  std::span<const std::uint64_t> keys;
  int sortColumn = 0;
};

using ListComparator = int (*)(int a, int b, const ListOrderContext& context);

// The two rows' texts in the sort column.
int compareColumnText(int a, int b, const ListOrderContext& context);
// compareColumnText; on a tie, compareListOrder.
int compareColumnThenOrder(int a, int b, const ListOrderContext& context);
// The sort column's texts read as integers, compared as "%5.5d".
int comparePageCounts(int a, int b, const ListOrderContext& context);
// The default order: external sections of a list by division after all other rows, and
// the sections it counts under "?? " after those, each block led by its heading; then the Section text of each row's group section (a heading
// before the sections of its division), the parent position, the language letter and the
// base position; then the indent and the edit date.
int compareListOrder(int a, int b, const ListOrderContext& context);

// The comparator the list uses for a sort column: 0 compareListOrder, 1 and 2
// compareColumnThenOrder, 5 comparePageCounts, any other compareColumnText.
ListComparator listComparatorFor(int sortColumn);

// Sorts `order` (data values) stably with the comparator of the context's sort column.
void sortListRows(std::vector<int>& order, const ListOrderContext& context);

// The tree's groups by their group texts, ascending; the root's texts count as empty.
int compareTreeGroupText(std::string_view a, std::string_view b);
// The tree's versions by "0DATE  TIME" of their last edit, the latest first.
int compareTreeDatesDescending(std::string_view a, std::string_view b);
// "0%s  %s" of an edit's date and time texts, as compareTreeDatesDescending reads them.
std::string treeDateText(std::string_view date, std::string_view time);

// Byte order of two texts, as strcmp over unsigned bytes.
int compareBytes(std::string_view a, std::string_view b);

}  // namespace zeq::ui
