/*
 * Keeps the rectangles of a header's items consistent with each other, with the line and column
 * totals and with two compact 32-bit codes. A layout starts from a built-in table, and the unpack
 * methods then replace its widths and heights with those from a code, deriving positions from
 * neighbouring items and gaps. Fitting stretches or shrinks a layout to its column count and
 * commits only a usable result. Records are read without checks, so isUsable or layoutToUse has to
 * judge them before their rectangles are relied on.
 */
#include "store/header_layout.hpp"

#include <algorithm>
#include <cstdio>

namespace zeq {
namespace {

// Positions are bytes in the record; arithmetic on them is done in int and kept in range
// here, so a wild value never wraps round into a plausible one.
std::uint8_t toByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// `value` clamped to [low, high], as an unsigned field `bits` wide at `shift`.
std::uint32_t field(int value, int low, int high, int shift) {
  // Clamping comes before the shift so that an oversized value cannot spill into the neighbouring
  // field. A width of 80 in a 6-bit field is stored as 63 and reads back as 64.
  return static_cast<std::uint32_t>(std::clamp(value, low, high)) << shift;
}
int bitsAt(std::uint32_t code, int shift, int width) { return static_cast<int>((code >> shift) & ((1u << width) - 1)); }

// The two flags change order on the way: 0x04 goes to bit 30 and 0x02 to bit 31. The unpack
// methods do not copy them back into underlines.
std::uint32_t underlineBits(std::uint8_t underlines) {
  return ((underlines & 0x04) ? 1u << 30 : 0u) | ((underlines & 0x02) ? 1u << 31 : 0u);
}

constexpr std::string_view kItemNames[6] = {"Project", "Section", "Number", "Page#", "Date", "AltPTitle"};

}  // namespace

void HeaderLayoutItem::setLineCount(int n) { lastLine = toByte(firstLine + n - 1); }
void HeaderLayoutItem::setColumnCount(int n) { lastColumn = toByte(firstColumn + n - 1); }

void HeaderLayoutItem::moveToLine(int n) {
  // The shift must be taken before firstLine is overwritten, or the last line would not follow and
  // the height would change.
  int shift = n - firstLine;
  firstLine = toByte(n);
  lastLine = toByte(lastLine + shift);
}

int HeaderLayoutItem::moveToColumn(int n) {
  int shift = n - firstColumn;
  firstColumn = toByte(n);
  lastColumn = toByte(lastColumn + shift);
  // This is the requested shift, which is larger than the real one if the first column was clamped
  // to a byte.
  return shift;
}

// Only the rectangle is taken over; code, gap and justification stay with this item.
void HeaderLayoutItem::takePlaceOf(const HeaderLayoutItem& other) {
  firstColumn = other.firstColumn;
  firstLine = other.firstLine;
  lastColumn = other.lastColumn;
  lastLine = other.lastLine;
}

bool HeaderLayoutItem::samePlaceAs(const HeaderLayoutItem& other) const {
  return firstColumn == other.firstColumn && firstLine == other.firstLine && lastColumn == other.lastColumn &&
         lastLine == other.lastLine;
}

HeaderLayoutItem::HeaderLayoutItem(const bytes::RecordBytes<kSize>& b)
    : code(b.u8<0>()),
      reserved1(b.u8<1>()),
      gap(b.u8<2>()),
      justification(b.u8<3>()),
      firstColumn(b.u8<4>()),
      firstLine(b.u8<5>()),
      lastColumn(b.u8<6>()),
      lastLine(b.u8<7>()),
      reserved8(b.u32<8>()),
      reserved12(b.u32<12>()) {}

void HeaderLayoutItem::read(bytes::ByteReader& r) { *this = HeaderLayoutItem(r); }

void HeaderLayoutItem::write(bytes::ByteWriter& w) const {
  w.u8(code);
  w.u8(reserved1);
  w.u8(gap);
  w.u8(justification);
  w.u8(firstColumn);
  w.u8(firstLine);
  w.u8(lastColumn);
  w.u8(lastLine);
  w.u32(reserved8);
  w.u32(reserved12);
}

HeaderLayout::HeaderLayout() {
  clearItems();
  selectLayout(0);
  reserved136.fill(0);
}

void HeaderLayout::clearItems() { item.fill(HeaderLayoutItem{}); }

// Overwrites only the items the built-in table covers, and in those not the reserved fields. The
// layout's lines, columns and packed codes also stay as they were, so a caller that needs matching
// totals must set them itself.
void HeaderLayout::selectLayout(int n) {
  layout = static_cast<std::uint8_t>(n);
  const BuiltInHeaderLayout& b = builtInHeaderLayout(n);
  items = static_cast<std::uint8_t>(b.count);
  for (int i = 0; i < b.count; ++i) {
    HeaderLayoutItem& it = item[i];
    const HeaderLayoutItem& src = b.items[i];
    it.code = src.code;
    it.gap = src.gap;
    it.justification = src.justification;
    it.firstColumn = src.firstColumn;
    it.lastColumn = src.lastColumn;
    it.firstLine = src.firstLine;
    it.lastLine = src.lastLine;
  }
}

void HeaderLayout::setLayout(int n) {
  // Choosing the current number again is a no-op, so rectangles that were already adjusted are not
  // reset to the built-in ones.
  if (n != layout) selectLayout(n);
}

// An inverted rectangle gives zero or a negative width, so a result of 0 does not by itself mean a
// bad item number.
int HeaderLayout::columnSpan(int i) const {
  if (i < 1 || i > kMaxItems) return 0;
  return item[i - 1].lastColumn - item[i - 1].firstColumn + 1;
}

int HeaderLayout::rowSpan(int i) const {
  if (i < 1 || i > kMaxItems) return 0;
  return item[i - 1].lastLine - item[i - 1].firstLine + 1;
}

// Returns 1 only when lines was actually changed. A result of 0 covers both heights that do not
// agree and a total that was already right.
int HeaderLayout::recountLines() {
  int count;
  if (layout >= 2) {
    // Three lines of two items: each pair shares its height.
    if (rowSpan(5) != rowSpan(3) || rowSpan(1) != rowSpan(2) || rowSpan(6) != rowSpan(4)) return 0;
    count = rowSpan(1) + rowSpan(6) + rowSpan(5);
  } else {
    // Three columns: items 1 and 2 span the header, items 3 to 5 stack beside them.
    if (rowSpan(1) != rowSpan(2) || rowSpan(1) != rowSpan(3) + rowSpan(4) + rowSpan(5)) return 0;
    // With items 3, 4 and 5 at 2, 1 and 1 lines, items 1 and 2 must both be 4 lines high, and 4 is
    // the total.
    count = rowSpan(1);
  }
  if (count <= 0 || count > 255 || count == lines) return 0;
  lines = static_cast<std::uint8_t>(count);
  return 1;
}

int HeaderLayout::copyItemGaps(const HeaderLayout& source) {
  for (int i = 0; i < 6; ++i) item[i].gap = source.item[i].gap;
  return 1;
}

// An item tied to a left neighbour must start exactly one gap after it: first column 41 with a gap
// of 2 needs the neighbour to end at column 38. An untied item passes.
bool HeaderLayout::checkItemWidth(int i) const {
  int tied = tiedHeaderItem(layout, i);
  if (tied == 0) return true;
  const HeaderLayoutItem& it = item[i - 1];
  return it.firstColumn - it.gap - 1 == item[tied - 1].lastColumn;
}

int HeaderLayout::setItemGap(int i) {
  if (i < 1 || i > kMaxItems) return 1;
  int tied = tiedHeaderItem(layout, i);
  // This is the inverse of checkItemWidth: a start at 41 after an end at 38 gives 2. Overlapping
  // items give a negative gap, which is stored as 0, so the check still fails for them.
  int gap = tied == 0 ? 0 : item[i - 1].firstColumn - item[tied - 1].lastColumn - 1;
  item[i - 1].gap = toByte(gap);
  return 1;
}

// Only widths and heights go into the code, not positions or gaps; unpackCode1 takes the gaps from
// the built-in layout. Each height is stored as is, without the minus 1 used for widths.
std::uint32_t HeaderLayout::packedCode1() const {
  // Widths are stored minus 1 in 6 bits (at most 64), heights in 3 bits (at most 7).
  return field(columnSpan(1) - 1, 0, 63, 0) | field(columnSpan(2) - 1, 0, 63, 6) | field(columnSpan(3) - 1, 0, 63, 12) |
         field(rowSpan(3), 0, 7, 18) | field(rowSpan(4), 0, 7, 21) | field(rowSpan(5), 0, 7, 24) |
         underlineBits(underlines);
}

// The fields and the two underline flags fill all 32 bits, so no field can grow without moving
// others, and unpackCode2 must use the same shifts.
std::uint32_t HeaderLayout::packedCode2() const {
  // Items 3 and 4 keep at most 15 columns and item 1 at most 63; item 2 takes what its
  // 7 bits hold (128), each line's height what 3 bits hold (7). A line's height is
  // that of its left item (5, 1, 6).
  return field(columnSpan(3) - 1, 0, 14, 0) | field(columnSpan(1) - 1, 0, 62, 4) |
         field(columnSpan(2) - 1, 0, 127, 10) | field(columnSpan(4) - 1, 0, 14, 17) | field(rowSpan(5), 0, 7, 21) |
         field(rowSpan(1), 0, 7, 24) | field(rowSpan(6), 0, 7, 27) | underlineBits(underlines);
}

// A code of 0 means no stored sizes: the built-in rectangles remain, lines and columns are not
// touched, and the result is 0.
int HeaderLayout::unpackCode1() {
  selectLayout(1);
  if (code1 == 0) return 0;
  const int width1 = bitsAt(code1, 0, 6) + 1, width2 = bitsAt(code1, 6, 6) + 1, width3 = bitsAt(code1, 12, 6) + 1;
  const int lines3 = bitsAt(code1, 18, 3), lines4 = bitsAt(code1, 21, 3), lines5 = bitsAt(code1, 24, 3);
  HeaderLayoutItem* it = item.data();
  it[0].setColumnCount(width1);
  // The items are placed from left to right because each start depends on the end before it. If
  // item 1 ends at column 40 and the gap is 1, item 2 starts at 42.
  it[1].moveToColumn(it[0].lastColumn + it[1].gap + 1);
  it[1].setColumnCount(width2);
  for (int i = 2; i < 5; ++i) {
    it[i].moveToColumn(it[1].lastColumn + it[i].gap + 1);
    it[i].setColumnCount(width3);
  }
  columns = it[2].lastColumn;
  it[2].firstLine = 1;
  it[2].setLineCount(lines3);
  it[3].firstLine = toByte(it[2].lastLine + 1);
  it[3].setLineCount(lines4);
  it[4].firstLine = toByte(it[3].lastLine + 1);
  it[4].setLineCount(lines5);
  lines = it[4].lastLine;
  // Items 1 and 2 run the full height, which is known only once the stack of items 3 to 5 has been
  // placed.
  for (int i = 0; i < 2; ++i) {
    it[i].firstLine = 1;
    it[i].lastLine = lines;
  }
  return 1;
}

// Works like unpackCode1, but the middle line, items 1 and 2, sets the header's width, and the
// other two lines are aligned to its right edge.
int HeaderLayout::unpackCode2() {
  selectLayout(2);
  if (code2 == 0) return 0;
  const int width3 = bitsAt(code2, 0, 4) + 1, width1 = bitsAt(code2, 4, 6) + 1, width2 = bitsAt(code2, 10, 7) + 1,
            width4 = bitsAt(code2, 17, 4) + 1;
  const int height1 = bitsAt(code2, 21, 3), height2 = bitsAt(code2, 24, 3), height3 = bitsAt(code2, 27, 3);
  HeaderLayoutItem* it = item.data();
  it[0].setColumnCount(width1);
  it[1].moveToColumn(it[0].lastColumn + it[1].gap + 1);
  it[1].setColumnCount(width2);
  columns = it[1].lastColumn;
  // Items 3 and 4 end at the right edge; their left neighbours end a gap before them.
  it[2].firstColumn = toByte(columns - width3 + 1);
  it[2].lastColumn = columns;
  // Item 5 keeps its built-in first column and only its end is set. With 80 columns, a width of 10
  // for item 3 and a gap of 1, item 3 covers 71 to 80 and item 5 ends at 69.
  it[4].lastColumn = toByte(it[2].firstColumn - it[2].gap - 1);
  it[3].firstColumn = toByte(columns - width4 + 1);
  it[3].lastColumn = columns;
  it[5].lastColumn = toByte(it[3].firstColumn - it[3].gap - 1);
  const struct {
    int left, right, first, height;
  } rows[3] = {{5, 3, 1, height1}, {1, 2, 1 + height1, height2}, {6, 4, 1 + height1 + height2, height3}};
  for (const auto& r : rows) {
    for (int i : {r.left, r.right}) {
      it[i - 1].firstLine = toByte(r.first);
      it[i - 1].setLineCount(r.height);
    }
  }
  lines = it[3].lastLine;
  return 1;
}

bool HeaderLayout::fitToLineLength() {
  // All changes are made on this copy, so a refused fit leaves the layout exactly as it was, gaps
  // included.
  HeaderLayout f = *this;
  // Sums are taken in ints; the stores keep the low byte, as the record holds bytes.
  auto a = [&f](int k) -> int { return f.item[k - 1].firstColumn; };
  auto b = [&f](int k) -> int { return f.item[k - 1].lastColumn; };
  auto g = [&f](int k) -> int { return f.item[k - 1].gap; };
  auto w = [&](int k) { return b(k) - a(k) + 1; };
  auto setGap = [&f](int k, int v) { f.item[k - 1].gap = static_cast<std::uint8_t>(v); };

  LayoutMetrics item3;
  item3.set(f.item[2].firstColumn, f.item[2].firstLine, f.item[2].lastColumn, f.item[2].lastLine);
  const int end = item3.right;
  int used = 0;
  if (f.layout <= 1) {
    // If widths and gaps do not add up to item 3's right edge, the stored gaps are stale and are
    // measured again from the columns. A start at 42 after an end at 40 is a gap of 1.
    if (w(2) + w(1) + w(3) + g(3) + g(1) + g(2) != end) {
      setGap(1, 0);
      if (a(2) - b(1) - 1 != g(2)) setGap(2, a(2) - b(1) - 1);
      if (const int gap3 = a(3) - b(2) - 1; gap3 != g(3)) {
        setGap(3, gap3);
        setGap(4, gap3);
        setGap(5, gap3);
      }
    }
    used = w(1) + w(2) + w(3) + g(1) + g(2) + g(3);
  } else {
    // Item 1 counts for at most 63 columns, the same limit packedCode2 applies to it.
    const int w1 = std::min(w(1), 63);
    if (w1 + g(1) + w(2) + g(2) != end) {
      setGap(1, 0);
      setGap(5, 0);
      setGap(6, 0);
      if (a(3) - b(5) - 1 != g(3)) setGap(3, a(3) - b(5) - 1);
      if (a(2) - b(1) - 1 != g(2)) setGap(2, a(2) - b(1) - 1);
      if (a(4) - b(6) - 1 != g(4)) setGap(4, a(4) - b(6) - 1);
    }
    used = w1 + g(1) + w(2) + g(2);
  }

  // Positive when the header must widen: 80 columns with 72 used gives 8, and every column moved
  // below moves by that amount.
  const int d = static_cast<int>(f.columns) - used;
  // Each moved column in ints first: one outside the grid refuses the fit rather than
  // wrapping round through 0 or past 160.
  bool inGrid = true;
  auto shift = [&](std::uint8_t& column) {
    const int moved = column + d;
    if (moved < 1 || moved > kMaxColumns) inGrid = false;
    // The cast may wrap here, but inGrid is then already false and the copy is dropped.
    column = static_cast<std::uint8_t>(moved);
  };
  if (d != 0) {
    if (f.layout <= 1) {
      // Item 2 takes up the whole difference, as only its end moves; items 3 to 5 move at both
      // ends and keep their widths.
      shift(f.item[1].lastColumn);
      for (int k = 3; k <= 5; ++k) {
        shift(f.item[k - 1].firstColumn);
        shift(f.item[k - 1].lastColumn);
      }
    } else {
      // On each line one item stretches, namely 5, 2 and 6, while items 3 and 4 move along with
      // the right edge. Item 1 stays in place.
      shift(f.item[4].lastColumn);
      shift(f.item[2].firstColumn);
      shift(f.item[2].lastColumn);
      shift(f.item[1].lastColumn);
      shift(f.item[5].lastColumn);
      shift(f.item[3].firstColumn);
      shift(f.item[3].lastColumn);
    }
  }
  // The grid check alone is not enough: narrowing can pull an item's end before its start, which
  // isUsable catches.
  if (!inGrid || !f.isUsable()) return false;
  *this = f;
  return true;
}

// Only the first `items` records are checked, so unused ones may hold anything, and a layout with
// no items passes if its totals are in range.
bool HeaderLayout::isUsable() const {
  if (items > kMaxItems || lines < 1 || lines > kMaxLines || columns < 1 || columns > kMaxColumns) return false;
  for (int i = 0; i < items; ++i) {
    const HeaderLayoutItem& it = item[i];
    if (it.firstLine < 1 || it.firstLine > it.lastLine || it.lastLine > kMaxLines) return false;
    if (it.firstColumn < 1 || it.firstColumn > it.lastColumn || it.lastColumn > kMaxColumns) return false;
  }
  return true;
}

HeaderLayout HeaderLayout::layoutToUse() const {
  if (isUsable()) return *this;
  HeaderLayout use = *this;
  // Clearing first removes wild rectangles from items that the built-in table does not cover.
  use.clearItems();
  use.selectLayout(kind());
  // selectLayout has just stored the kind as the layout number, so the record's own number is put
  // back.
  use.layout = layout;
  use.lines = kBuiltInHeaderLines;
  use.columns = kBuiltInHeaderColumns;
  return use;
}

std::string_view HeaderLayout::itemName(int i) {
  if (i < 1 || i > 6) return {};
  return kItemNames[i - 1];
}

std::string HeaderLayout::itemCheckText(int i) const {
  std::string_view name = itemName(i);
  if (name.empty()) return {};
  const HeaderLayoutItem& it = item[i - 1];
  char buf[48];
  // Columns come before lines, as in "Project: (1,1)-(40,4)". Byte values need at most 21
  // characters, so the buffer cannot cut the text.
  std::snprintf(buf, sizeof buf, ": (%d,%d)-(%d,%d)", it.firstColumn, it.firstLine, it.lastColumn, it.lastLine);
  return std::string(name) + buf;
}

std::vector<std::string> HeaderLayout::itemCheckTexts() const {
  std::vector<std::string> out;
  // Names exist for six items only, so items 7 and 8 get no text.
  for (int i = 1; i <= std::min<int>(items, 6); ++i) out.push_back(itemCheckText(i));
  return out;
}

namespace {

// The eight items at 8, 16 bytes each.
std::array<HeaderLayoutItem, HeaderLayout::kMaxItems> itemsAt8(const bytes::RecordBytes<HeaderLayout::kSize>& b) {
  // The offsets must be compile-time constants, hence the index sequence instead of a loop. Item 8
  // starts at 8 + 16 x 7 = 120 and ends just before the reserved bytes at 136.
  return [&b]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<HeaderLayoutItem, HeaderLayout::kMaxItems>{
        {HeaderLayoutItem(b.sub<8 + HeaderLayoutItem::kSize * I, HeaderLayoutItem::kSize>())...}};
  }(std::make_index_sequence<HeaderLayout::kMaxItems>{});
}

}  // namespace

HeaderLayout::HeaderLayout(const bytes::RecordBytes<kSize>& b)
    : underlines(b.u8<0>()),
      layout(b.u8<1>()),
      reserved2(b.u16<2>()),
      lines(b.u8<4>()),
      columns(b.u8<5>()),
      items(b.u8<6>()),
      revision(b.u8<7>()),
      item(itemsAt8(b)),
      reserved136(b.bytes<136, 16>()),
      code1(b.u32<152>()),
      code2(b.u32<156>()) {}

void HeaderLayout::read(bytes::ByteReader& r) { *this = HeaderLayout(r); }

// Order and field sizes must match the offsets in the reading constructor: 8 bytes of head, 128 of
// items, 16 reserved and two 4-byte codes, 160 in all.
void HeaderLayout::write(bytes::ByteWriter& w) const {
  w.u8(underlines);
  w.u8(layout);
  w.u16(reserved2);
  w.u8(lines);
  w.u8(columns);
  w.u8(items);
  w.u8(revision);
  for (const auto& it : item) it.write(w);
  w.bytes(reserved136);
  w.u32(code1);
  w.u32(code2);
}

}  // namespace zeq
