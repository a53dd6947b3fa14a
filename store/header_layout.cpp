#include "store/header_layout.hpp"

namespace zeq {
namespace {

struct BuiltInItem {
  std::uint8_t firstColumn, lastColumn, firstLine, lastLine, gap, justification;
};

struct BuiltInLayout {
  int count;
  BuiltInItem items[6];
};

// Layout 1: three columns; layout 2: three lines of two items. 3 lines by 72 columns.
constexpr BuiltInLayout kLayout1{5,
                                 {{1, 25, 1, 3, 0, 1},
                                  {27, 55, 1, 3, 1, 1},
                                  {57, 72, 1, 1, 1, 1},
                                  {57, 72, 2, 2, 1, 1},
                                  {57, 72, 3, 3, 1, 1},
                                  {}}};
constexpr BuiltInLayout kLayout2{6,
                                 {{1, 20, 2, 2, 0, 1},
                                  {22, 72, 2, 2, 1, 3},
                                  {57, 72, 1, 1, 1, 3},
                                  {66, 72, 3, 3, 1, 3},
                                  {1, 55, 1, 1, 0, 1},
                                  {1, 64, 3, 3, 0, 1}}};

}  // namespace

void HeaderLayoutItem::read(bytes::ByteReader& r) {
  // One bounded read of the 16 bytes, then the fields: every entry holds eight items.
  std::array<std::uint8_t, 16> b{};
  r.bytes(b);
  code = b[0];
  reserved1 = b[1];
  gap = b[2];
  justification = b[3];
  firstColumn = b[4];
  firstLine = b[5];
  lastColumn = b[6];
  lastLine = b[7];
  bytes::ByteReader words(std::span<const std::uint8_t>(b).subspan(8));
  reserved8 = words.u32();
  reserved12 = words.u32();
}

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

void HeaderLayout::selectLayout(int n) {
  layout = static_cast<std::uint8_t>(n);
  const BuiltInLayout& b = n >= 2 ? kLayout2 : kLayout1;
  items = static_cast<std::uint8_t>(b.count);
  for (int i = 0; i < b.count; ++i) {
    HeaderLayoutItem& it = item[i];
    const BuiltInItem& src = b.items[i];
    it.code = static_cast<std::uint8_t>(0x10 + i + 1);
    it.gap = src.gap;
    it.justification = src.justification;
    it.firstColumn = src.firstColumn;
    it.lastColumn = src.lastColumn;
    it.firstLine = src.firstLine;
    it.lastLine = src.lastLine;
  }
}

void HeaderLayout::setLayout(int n) {
  if (n != layout) selectLayout(n);
}

int HeaderLayout::recountLines() {
  int count;
  if (layout >= 2) {
    // Three lines of two items: each pair shares its height.
    if (rowSpan(5) != rowSpan(3) || rowSpan(1) != rowSpan(2) || rowSpan(6) != rowSpan(4)) return 0;
    count = rowSpan(1) + rowSpan(6) + rowSpan(5);
  } else {
    // Three columns: items 1 and 2 span the header, items 3 to 5 stack beside them.
    if (rowSpan(1) != rowSpan(2) || rowSpan(1) != rowSpan(3) + rowSpan(4) + rowSpan(5)) return 0;
    count = rowSpan(1);
  }
  if (count <= 0 || count > 255 || count == lines) return 0;
  lines = static_cast<std::uint8_t>(count);
  return 1;
}

void HeaderLayout::read(bytes::ByteReader& r) {
  underlines = r.u8();
  layout = r.u8();
  reserved2 = r.u16();
  lines = r.u8();
  columns = r.u8();
  items = r.u8();
  revision = r.u8();
  for (auto& it : item) it.read(r);
  r.bytes(reserved136);
  code1 = r.u32();
  code2 = r.u32();
}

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
