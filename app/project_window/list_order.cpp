#include "app/project_window/list_order.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/project_window/row_key.hpp"

namespace zeq::ui {

namespace {

constexpr std::size_t kOrderTextWidth = 14;
constexpr std::size_t kOrderTextPadding = 11;

bool inRange(int d, const ListOrderContext& c) {
  return d >= 0 && static_cast<std::size_t>(d) < c.rows.size() && static_cast<std::size_t>(d) < c.keys.size();
}

std::string_view textOf(int d, int column, const ListOrderContext& c) {
  if (!inRange(d, c) || column < 0 || column >= kListColumns) return {};
  return c.rows[static_cast<std::size_t>(d)].texts[static_cast<std::size_t>(column)];
}

RowKey keyOf(int d, const ListOrderContext& c) {
  return inRange(d, c) ? RowKey::unpack(c.keys[static_cast<std::size_t>(d)]) : RowKey{};
}

// The Section text the order reads for a row: its group section's row's, or its own when
// the reference names no section row.
std::string_view orderText(int d, const RowKey& k, const ListOrderContext& c) {
  if (k.rowReference != 0) {
    const int ref = k.rowReference - 1;
    if (inRange(ref, c) && !keyOf(ref, c).isHeading()) return textOf(ref, kSectionColumn, c);
  }
  return textOf(d, kSectionColumn, c);
}

// The headings that lead a block of their own at the end of a list by division.
bool isBlockHeading(const RowKey& k) {
  return k.isHeading() && (k.divisionIndex() == kExternalDivision || k.divisionIndex() == kUnknownDivision);
}

// The external sections of a list by division come after every other row, and the
// sections counted under "?? " after them, each block led by its heading: sorted by
// their own numbers, these would stand among the numbered or lettered divisions, apart
// from the heading that selects them.
int orderPrefix(const RowKey& k) {
  if (!k.isHeading()) return k.markerPrefix();
  if (k.divisionIndex() == kExternalDivision) return 1;
  return k.divisionIndex() == kUnknownDivision ? 2 : 0;
}

// "%1.1d%14.14s%3.3X%1.1s%3.3X" of the prefix, the text (with its blank at `bang` read
// as "!") followed by 11 blanks, the parent position, the language letter and the base
// position.
struct OrderKey {
  char bytes[1 + kOrderTextWidth + 3 + 1 + 3];
  std::size_t length = 0;

  void put(char c) { bytes[length++] = c; }
  void putHex3(std::uint16_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    put(kHex[(v >> 8) & 0xF]);
    put(kHex[(v >> 4) & 0xF]);
    put(kHex[v & 0xF]);
  }
  std::string_view view() const { return {bytes, length}; }
};

OrderKey orderKey(const RowKey& k, std::string_view text, std::size_t bang, std::string_view language) {
  OrderKey out;
  out.put(static_cast<char>('0' + orderPrefix(k)));
  const std::size_t shown = std::min(text.size(), kOrderTextWidth);
  // A text shorter than 3 characters stays shorter than the field with its padding and
  // is right-aligned in it.
  const std::size_t padded = text.size() + kOrderTextPadding;
  for (std::size_t i = padded; i < kOrderTextWidth; ++i) out.put(' ');
  for (std::size_t i = 0; i < shown; ++i) out.put(i == bang && text[i] == ' ' ? '!' : text[i]);
  for (std::size_t i = shown; i < std::min(padded, kOrderTextWidth); ++i) out.put(' ');
  out.putHex3(k.isHeading() ? 0 : k.parentPosition);
  if (!language.empty()) out.put(language.front());
  out.putHex3(k.isHeading() ? 0 : k.basePosition);
  return out;
}

constexpr std::size_t kNoBang = static_cast<std::size_t>(-1);

std::size_t firstBlank(std::string_view text) {
  const std::size_t p = text.find(' ');
  return p == std::string_view::npos ? kNoBang : p;
}

}  // namespace

bool isColumnOrder(const std::array<int, kListColumns>& order) {
  std::array<bool, kListColumns> seen{};
  for (int c : order) {
    if (c < 0 || c >= kListColumns || seen[static_cast<std::size_t>(c)]) return false;
    seen[static_cast<std::size_t>(c)] = true;
  }
  return true;
}

int compareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    if (int r = std::memcmp(a.data(), b.data(), n); r != 0) return r < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int compareColumnText(int a, int b, const ListOrderContext& c) {
  return compareBytes(textOf(a, c.sortColumn, c), textOf(b, c.sortColumn, c));
}

int compareColumnThenOrder(int a, int b, const ListOrderContext& c) {
  if (int r = compareColumnText(a, b, c); r != 0) return r;
  ListOrderContext byOrder = c;
  byOrder.sortColumn = kSectionColumn;
  return compareListOrder(a, b, byOrder);
}

int comparePageCounts(int a, int b, const ListOrderContext& c) {
  auto padded = [&](int d) {
    const std::string text(textOf(d, c.sortColumn, c));
    char out[24];
    std::snprintf(out, sizeof out, "%5.5d", std::atoi(text.c_str()));
    return std::string(out);
  };
  return compareBytes(padded(a), padded(b));
}

int compareListOrder(int a, int b, const ListOrderContext& c) {
  const RowKey ka = keyOf(a, c);
  const RowKey kb = keyOf(b, c);
  const int pa = orderPrefix(ka);
  const int pb = orderPrefix(kb);
  if (pa != pb) return pa < pb ? -1 : 1;
  if (isBlockHeading(ka) != isBlockHeading(kb)) return isBlockHeading(ka) ? -1 : 1;

  const std::string_view ta = orderText(a, ka, c);
  const std::string_view tb = orderText(b, kb, c);
  // A heading's first blank makes the blank at that place of the other row's text a "!",
  // which puts the heading before the sections of its division.
  const std::size_t bangA = kb.isHeading() ? firstBlank(tb) : kNoBang;
  const std::size_t bangB = ka.isHeading() ? firstBlank(ta) : kNoBang;
  const OrderKey oa = orderKey(ka, ta, bangA, textOf(a, kLanguageColumn, c));
  const OrderKey ob = orderKey(kb, tb, bangB, textOf(b, kLanguageColumn, c));
  if (int r = compareBytes(oa.view(), ob.view()); r != 0) return r;

  auto tie = [&](int d) {
    const int indent = inRange(d, c) ? c.rows[static_cast<std::size_t>(d)].indent : 0;
    return std::to_string(indent) + std::string(textOf(d, kEditedColumn, c));
  };
  return compareBytes(tie(a), tie(b));
}

ListComparator listComparatorFor(int sortColumn) {
  switch (sortColumn) {
    case kSectionColumn: return compareListOrder;
    case kLanguageColumn:
    case kHistoryColumn: return compareColumnThenOrder;
    case kPagesColumn: return comparePageCounts;
    default: return compareColumnText;
  }
}

void sortListRows(std::vector<int>& order, const ListOrderContext& context) {
  const ListComparator compare = listComparatorFor(context.sortColumn);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b, context) < 0; });
}

int compareTreeGroupText(std::string_view a, std::string_view b) { return compareBytes(a, b); }

int compareTreeDatesDescending(std::string_view a, std::string_view b) { return compareBytes(b, a); }

std::string treeDateText(std::string_view date, std::string_view time) {
  std::string out = "0";
  out.append(date);
  out.append("  ");
  out.append(time);
  return out;
}

}  // namespace zeq::ui
