/*
 * Checks the 160-byte header layout record and the date stamp. A layout is an item table with line
 * and column counts; it is read and written as bytes, packed into one 32-bit code per layout
 * number, and unpacked again into full geometry. Records that cannot be drawn stay as stored and
 * are replaced by the built-in layout on use. The store tests reach the same record through
 * project headers and section entries, where a conversion packs the layout in use before it
 * unpacks the other. The date tests turn calendar fields into text and text back into a file time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "store/date_stamp.hpp"
#include "store/header_layout.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

struct ItemGeometry {
  int firstColumn, lastColumn, firstLine, lastLine, gap, justification;
  friend bool operator==(const ItemGeometry&, const ItemGeometry&) = default;
  friend std::ostream& operator<<(std::ostream& o, const ItemGeometry& g) {
    return o << g.firstColumn << "-" << g.lastColumn << " lines " << g.firstLine << "-" << g.lastLine << " gap "
             << g.gap << " just " << g.justification;
  }
};

// Compares the leading items, as many as are listed; later slots are not looked at. Item codes run
// from 0x11 for item 1 to 0x16 for item 6.
void expectItems(const HeaderLayout& l, std::initializer_list<ItemGeometry> items) {
  int i = 0;
  for (const auto& g : items) {
    const HeaderLayoutItem& it = l.item[i];
    EXPECT_EQ(it.code, 0x11 + i) << "item " << i + 1;
    EXPECT_EQ(it.firstColumn, g.firstColumn) << "item " << i + 1;
    EXPECT_EQ(it.lastColumn, g.lastColumn) << "item " << i + 1;
    EXPECT_EQ(it.firstLine, g.firstLine) << "item " << i + 1;
    EXPECT_EQ(it.lastLine, g.lastLine) << "item " << i + 1;
    EXPECT_EQ(it.gap, g.gap) << "item " << i + 1;
    EXPECT_EQ(it.justification, g.justification) << "item " << i + 1;
    ++i;
  }
}

TEST(HeaderLayoutTest, DefaultRecordHoldsLayoutOneUnderNumberZero) {
  HeaderLayout l;
  EXPECT_EQ(l.layout, 0);
  EXPECT_EQ(l.items, 5);
  expectItems(
      l, {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}, {57, 72, 1, 1, 1, 1}, {57, 72, 2, 2, 1, 1}, {57, 72, 3, 3, 1, 1}});
  EXPECT_EQ(l.item[5], HeaderLayoutItem{});
  HeaderLayout same = l;
  // Numbers 0 and 1 stand for the same geometry, so setting either one leaves the default columns
  // where they were.
  same.setLayout(0);
  EXPECT_EQ(same, l);
  same.setLayout(1);
  EXPECT_EQ(same.layout, 1);
  expectItems(same, {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}});
}

TEST(HeaderLayoutTest, LayoutTwoHasSixItemsOnThreeLines) {
  HeaderLayout l;
  l.selectLayout(2);
  EXPECT_EQ(l.layout, 2);
  EXPECT_EQ(l.items, 6);
  expectItems(l, {{1, 20, 2, 2, 0, 1},
                  {22, 72, 2, 2, 1, 3},
                  {57, 72, 1, 1, 1, 3},
                  {66, 72, 3, 3, 1, 3},
                  {1, 55, 1, 1, 0, 1},
                  {1, 64, 3, 3, 0, 1}});
  // Going back to layout 1 keeps item 6 as it was: only the layout's own items load.
  l.selectLayout(1);
  EXPECT_EQ(l.items, 5);
  EXPECT_EQ(l.item[5].code, 0x16);
  l.clearItems();
  for (const auto& it : l.item) EXPECT_EQ(it, HeaderLayoutItem{});
}

std::vector<std::uint8_t> bytesOf(const HeaderLayout& l) {
  std::vector<std::uint8_t> b(HeaderLayout::kSize, 0xEE);
  bytes::ByteWriter w(b);
  l.write(w);
  EXPECT_FALSE(w.failed());
  // A record of another length would shift everything stored behind it in the project header or
  // section entry.
  EXPECT_EQ(w.position(), HeaderLayout::kSize);
  return b;
}

HeaderLayout layoutOf(const std::vector<std::uint8_t>& b) {
  HeaderLayout l;
  bytes::ByteReader r(b);
  l.read(r);
  return l;
}

// code, reserved, gap, justification, first column, first line, last column, last line
using ItemBytes = std::array<std::uint8_t, 8>;

// Builds the expected 160 bytes without using write(): 8 head bytes, item slots of 16 bytes each
// from byte 8, code1 at 152 and code2 at 156. An item fills the first 8 bytes of its slot; what is
// not filled stays 0.
std::vector<std::uint8_t> goldenLayout(std::array<std::uint8_t, 8> head, std::initializer_list<ItemBytes> items,
                                       std::uint32_t code1 = 0, std::uint32_t code2 = 0) {
  std::vector<std::uint8_t> b(160, 0);
  std::copy(head.begin(), head.end(), b.begin());
  std::size_t at = 8;
  for (const auto& it : items) {
    std::copy(it.begin(), it.end(), b.begin() + at);
    at += 16;
  }
  testing::putU32(b, 152, code1);
  testing::putU32(b, 156, code2);
  return b;
}

const std::initializer_list<ItemBytes> kLayout1Bytes = {{0x11, 0, 0, 1, 1, 1, 25, 3},
                                                        {0x12, 0, 1, 1, 27, 1, 55, 3},
                                                        {0x13, 0, 1, 1, 57, 1, 72, 1},
                                                        {0x14, 0, 1, 1, 57, 2, 72, 2},
                                                        {0x15, 0, 1, 1, 57, 3, 72, 3}};
const std::initializer_list<ItemBytes> kLayout2Bytes = {{0x11, 0, 0, 1, 1, 2, 20, 2},  {0x12, 0, 1, 3, 22, 2, 72, 2},
                                                        {0x13, 0, 1, 3, 57, 1, 72, 1}, {0x14, 0, 1, 3, 66, 3, 72, 3},
                                                        {0x15, 0, 0, 1, 1, 1, 55, 1},  {0x16, 0, 0, 1, 1, 3, 64, 3}};

TEST(HeaderLayoutRecordTest, GoldenBytes) {
  HeaderLayout layout2;
  layout2.selectLayout(2);
  HeaderLayout coded;
  coded.code1 = 0x11223344;
  coded.code2 = 0xA1B2C3D4;
  // Stored low byte first, so 0x0201 appears as 1, 2 in bytes 2 and 3 of the golden record.
  coded.reserved2 = 0x0201;
  struct Case {
    const char* name;
    HeaderLayout layout;
    std::vector<std::uint8_t> golden;
  } cases[] = {
      {"default", HeaderLayout{}, goldenLayout({6, 0, 0, 0, 3, 72, 5, 1}, kLayout1Bytes)},
      {"built-in layout 2", layout2, goldenLayout({6, 2, 0, 0, 3, 72, 6, 1}, kLayout2Bytes)},
      {"codes and reserved word", coded,
       goldenLayout({6, 0, 1, 2, 3, 72, 5, 1}, kLayout1Bytes, 0x11223344, 0xA1B2C3D4)},
  };
  for (const auto& c : cases) {
    // Both directions are held against the same bytes, since a write and a read that share a
    // mistake would still agree with each other.
    EXPECT_EQ(bytesOf(c.layout), c.golden) << c.name;
    EXPECT_EQ(layoutOf(c.golden), c.layout) << c.name;
  }
}

TEST(HeaderLayoutRecordTest, ForeignBytesSurviveARoundTrip) {
  // Reserved bytes, empty slots with stray bytes and impossible geometry are all kept.
  std::vector<std::uint8_t> b(160);
  // 37 is odd, so the 160 values are all different and a swapped or lost byte shows up.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
  EXPECT_EQ(bytesOf(layoutOf(b)), b);
}

TEST(HeaderLayoutRecordTest, ProjectHeaderAndSectionEntryKeepTheirLayoutBytes) {
  std::vector<std::uint8_t> header = testing::goldenHeader();
  // The layout fills bytes 100 to 259 of the project header, which puts code1 at 100 + 152 = 252
  // and code2 at 256.
  for (std::size_t i = 100; i < 260; ++i) header[i] = static_cast<std::uint8_t>(i * 13 + 5);
  auto h = ProjectHeader::fromBytes(std::span<const std::uint8_t, 672>(header.data(), 672));
  EXPECT_EQ(h.layout.code1, testing::getU32(header, 252));
  EXPECT_EQ(h.layout.code2, testing::getU32(header, 256));
  auto out = h.toBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), header);

  auto entryBytes = SectionEntry{}.toBytes();
  std::vector<std::uint8_t> entry(entryBytes.begin(), entryBytes.end());
  // In a section entry the layout fills bytes 288 to 447. Item 1 starts 8 bytes in and its first
  // column is the fifth byte of the slot, hence 288 + 12.
  for (std::size_t i = 288; i < 448; ++i) entry[i] = static_cast<std::uint8_t>(i * 29 + 3);
  SectionEntry e;
  bytes::ByteReader r(entry);
  e.read(r);
  EXPECT_EQ(e.layout.underlines, entry[288]);
  EXPECT_EQ(e.layout.item[0].firstColumn, entry[288 + 12]);
  auto again = e.toBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), entry);
}

// The default code1: widths 25, 29, 16 (stored minus 1), heights 1, 1, 1, both underlines.
constexpr std::uint32_t kDefaultCode1 = 24u | 28u << 6 | 15u << 12 | 1u << 18 | 1u << 21 | 1u << 24 | 3u << 30;
// The built-in layout 2's code2: item 3 at most 15 wide (14), item 1 20 (19), item 2 51 (50),
// item 4 7 (6), heights 1, 1, 1, both underlines.
constexpr std::uint32_t kLayout2Code2 =
    14u | 19u << 4 | 50u << 10 | 6u << 17 | 1u << 21 | 1u << 24 | 1u << 27 | 3u << 30;

HeaderLayout layout2() {
  HeaderLayout l;
  l.selectLayout(2);
  return l;
}

// Widths are stored minus 1 and heights as they are. A value too big for its field takes the
// largest one allowed instead of spilling into the next: a 160-column item 1 would give 159 and is
// stored as 63, and 10 lines become 7. In layout 2 the limits of items 1, 3 and 4 are 62, 14 and
// 14, one below what the bits could hold, so item 3 gives the same code with 20 columns as with
// its built-in 16.
TEST(HeaderLayoutCodeTest, PackedFieldsAreClampedToTheirBits) {
  static_assert(kDefaultCode1 == 0xC124F718u);
  static_assert(kLayout2Code2 == 0xC92CC93Eu);
  // clang-format off
  struct Case {
    const char* name;
    int layout;
    // Applied to the selected layout before packing. Underline bit 0x02 goes to code bit 31 and
    // bit 0x04 to bit 30, so the two change order on the way.
    void (*change)(HeaderLayout&);
    std::uint32_t code;
  } cases[] = {
      {"default", 1, [](HeaderLayout&) {}, 0xC124F718u},
      {"underline bit 1 only", 1, [](HeaderLayout& l) { l.underlines = 0x02; }, (kDefaultCode1 & 0x3FFFFFFF) | 1u << 31},
      {"underline bit 2 only", 1, [](HeaderLayout& l) { l.underlines = 0x04; }, (kDefaultCode1 & 0x3FFFFFFF) | 1u << 30},
      {"160-column item 1", 1, [](HeaderLayout& l) { l.item[0].lastColumn = 160; }, (kDefaultCode1 & ~0x3Fu) | 63u},
      {"160-column item 2", 1, [](HeaderLayout& l) { l.item[1].lastColumn = 160; },
       (kDefaultCode1 & ~(0x3Fu << 6)) | 63u << 6},
      {"160-column item 3", 1, [](HeaderLayout& l) { l.item[2].firstColumn = 1; l.item[2].lastColumn = 160; },
       (kDefaultCode1 & ~(0x3Fu << 12)) | 63u << 12},
      {"10-line item 3", 1, [](HeaderLayout& l) { l.item[2].lastLine = 10; },
       (kDefaultCode1 & ~(7u << 18)) | 7u << 18},
      {"10-line item 5", 1, [](HeaderLayout& l) { l.item[4].lastLine = 12; },
       (kDefaultCode1 & ~(7u << 24)) | 7u << 24},
      {"inverted item 1 packs as width 1", 1, [](HeaderLayout& l) { l.item[0].firstColumn = 30; },
       kDefaultCode1 & ~0x3Fu},
      {"built-in layout 2", 2, [](HeaderLayout&) {}, 0xC92CC93Eu},
      {"20-column item 3", 2, [](HeaderLayout& l) { l.item[2].firstColumn = 53; }, kLayout2Code2},
      {"100-column item 1", 2, [](HeaderLayout& l) { l.item[0].lastColumn = 100; },
       (kLayout2Code2 & ~(0x3Fu << 4)) | 62u << 4},
      {"160-column item 2", 2, [](HeaderLayout& l) { l.item[1].firstColumn = 1; l.item[1].lastColumn = 160; },
       (kLayout2Code2 & ~(0x7Fu << 10)) | 127u << 10},
      {"30-column item 4", 2, [](HeaderLayout& l) { l.item[3].firstColumn = 43; },
       (kLayout2Code2 & ~(0xFu << 17)) | 14u << 17},
      {"10-line first row", 2, [](HeaderLayout& l) { l.item[4].lastLine = 10; },
       (kLayout2Code2 & ~(7u << 21)) | 7u << 21},
      {"10-line third row", 2, [](HeaderLayout& l) { l.item[5].lastLine = 12; },
       (kLayout2Code2 & ~(7u << 27)) | 7u << 27},
  };
  // clang-format on
  for (const auto& c : cases) {
    HeaderLayout l;
    l.selectLayout(c.layout);
    c.change(l);
    // Taken after the change and before packing; once the expected code is put in, it must equal
    // the packed record in all compared fields.
    HeaderLayout before = l;
    if (c.layout == 1) {
      l.packCode();
      EXPECT_EQ(l.code1, c.code) << c.name << std::hex << " got " << l.code1;
      before.code1 = c.code;
    } else {
      l.encodeLayoutCode();
      EXPECT_EQ(l.code2, c.code) << c.name << std::hex << " got " << l.code2;
      before.code2 = c.code;
    }
    EXPECT_EQ(l, before) << c.name << ": packing changes only its code";
  }
}

// A code holds widths and heights, so unpacking has to work out the positions. In layout 1, item 2
// starts one gap column after item 1, and items 3 to 5 are stacked one gap column after item 2.
// Widths 30, 20 and 10 give 1-30, 32-51 and 53-62, so 62 columns; heights 2, 1 and 3 give 6 lines,
// which items 1 and 2 span in full.
TEST(HeaderLayoutCodeTest, UnpackingRebuildsTheGeometry) {
  // clang-format off
  struct Case {
    const char* name;
    int layout;
    std::uint32_t code;
    // 1 when a code was unpacked, 0 when the code is 0 and the built-in layout was loaded instead.
    int result;
    int lines, columns;
    // In layout 2, items 1 and 2 set the total: 30 + 1 + 40 = 71 columns. Items 3 and 4 are placed
    // from the right edge, so a width of 10 gives 62-71. Items 5 and 6 take the rest of their rows
    // up to the gap column, 1-60 and 1-65.
    std::vector<ItemGeometry> items;
  } cases[] = {
      {"no code1: built-in layout 1", 1, 0, 0, 3, 72,
       {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}, {57, 72, 1, 1, 1, 1}, {57, 72, 2, 2, 1, 1}, {57, 72, 3, 3, 1, 1}}},
      {"default code1", 1, 0xC124F718u, 1, 3, 72,
       {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}, {57, 72, 1, 1, 1, 1}, {57, 72, 2, 2, 1, 1}, {57, 72, 3, 3, 1, 1}}},
      // widths 30, 20, 10; heights 2, 1, 3
      {"custom code1", 1, 29u | 19u << 6 | 9u << 12 | 2u << 18 | 1u << 21 | 3u << 24, 1, 6, 62,
       {{1, 30, 1, 6, 0, 1}, {32, 51, 1, 6, 1, 1}, {53, 62, 1, 2, 1, 1}, {53, 62, 3, 3, 1, 1}, {53, 62, 4, 6, 1, 1}}},
      {"no code2: built-in layout 2", 2, 0, 0, 3, 72,
       {{1, 20, 2, 2, 0, 1}, {22, 72, 2, 2, 1, 3}, {57, 72, 1, 1, 1, 3},
        {66, 72, 3, 3, 1, 3}, {1, 55, 1, 1, 0, 1}, {1, 64, 3, 3, 0, 1}}},
      {"built-in code2: item 3 kept 15 wide", 2, 0xC92CC93Eu, 1, 3, 72,
       {{1, 20, 2, 2, 0, 1}, {22, 72, 2, 2, 1, 3}, {58, 72, 1, 1, 1, 3},
        {66, 72, 3, 3, 1, 3}, {1, 56, 1, 1, 0, 1}, {1, 64, 3, 3, 0, 1}}},
      // widths: item 1 30, item 2 40, item 3 10, item 4 5; heights 2, 1, 1
      {"custom code2", 2, 9u | 29u << 4 | 39u << 10 | 4u << 17 | 2u << 21 | 1u << 24 | 1u << 27, 1, 4, 71,
       {{1, 30, 3, 3, 0, 1}, {32, 71, 3, 3, 1, 3}, {62, 71, 1, 2, 1, 3},
        {67, 71, 4, 4, 1, 3}, {1, 60, 1, 2, 0, 1}, {1, 65, 4, 4, 0, 1}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderLayout l;
    l.underlines = 0;
    l.lines = 9;
    l.columns = 9;
    (c.layout == 1 ? l.code1 : l.code2) = c.code;
    EXPECT_EQ(c.layout == 1 ? l.unpackCode1() : l.unpackCode2(), c.result);
    EXPECT_EQ(l.layout, c.layout);
    EXPECT_EQ(l.items, c.items.size());
    EXPECT_EQ(l.underlines, 0) << "the code's underline flags stay out of byte 0";
    if (c.result == 1) {
      EXPECT_EQ(l.lines, c.lines);
      EXPECT_EQ(l.columns, c.columns);
    }
    int i = 0;
    for (const auto& g : c.items) {
      const HeaderLayoutItem& it = l.item[i++];
      EXPECT_EQ(it.code, 0x10 + i) << "item " << i;
      EXPECT_EQ((ItemGeometry{it.firstColumn, it.lastColumn, it.firstLine, it.lastLine, it.gap, it.justification}), g)
          << "item " << i;
    }
  }
}

TEST(HeaderLayoutCodeTest, TwentyColumnItemThreeComesBackAt58To72) {
  HeaderLayout l = layout2();
  // Columns 53 to 72 are 20 wide, but the field holds at most 14, for 15 columns. The item comes
  // back starting at 72 - 15 + 1 = 58, so the round trip loses five columns on the left.
  l.item[2].firstColumn = 53;
  l.encodeLayoutCode();
  EXPECT_EQ(l.unpackCode2(), 1);
  EXPECT_EQ(l.columnSpan(3), 15);
  EXPECT_EQ(l.item[2].firstColumn, 58);
  EXPECT_EQ(l.item[2].lastColumn, 72);
  EXPECT_EQ(l.columns, 72);
}

TEST(HeaderLayoutCodeTest, AWideCodeUnpacksIntoARecordThatIsNotUsed) {
  // Three 64-column items make 194 columns; seven-line items make 21 lines.
  HeaderLayout l;
  // Sets each width field to 63 and each height field to 7, with the underline bits clear. The 194
  // columns are 3 * 64 plus two gap columns; they and the 21 lines exceed the limits of 160 and
  // 10.
  l.code1 = 0x3FFFFFFF;
  EXPECT_EQ(l.unpackCode1(), 1);
  EXPECT_EQ(l.columns, 194);
  EXPECT_EQ(l.lines, 21);
  EXPECT_FALSE(l.isUsable());
  HeaderLayout use = l.layoutToUse();
  EXPECT_EQ(use.columns, 72);
  EXPECT_EQ(use.lines, 3);
  expectItems(use, {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}, {57, 72, 1, 1, 1, 1}});
  // A narrow code2 pushes item 3 left of column 1: it stays at 0, not wrapped round.
  HeaderLayout narrow;
  narrow.code2 = 0xF | 1u << 21 | 1u << 24 | 1u << 27;  // item 3 16 wide, items 1, 2 and 4 1 wide
  EXPECT_EQ(narrow.unpackCode2(), 1);
  // The total is 1 + 1 + 1 = 3 columns, so an item 16 wide that ends at column 3 would begin at
  // -12.
  EXPECT_EQ(narrow.columns, 3);
  EXPECT_EQ(narrow.item[2].firstColumn, 0);
  EXPECT_FALSE(narrow.isUsable());
}

// The line count is renewed when the heights agree. In layout 1, items 3, 4 and 5 together must be
// as high as items 1 and 2: a two-line date gives 1 + 1 + 2 = 4. In layout 2, the items of a row
// must be equally high and the rows are added: 2 + 1 + 1 = 4. If the heights disagree or nothing
// changes, the result is 0 and the old count stays. Heights matter here, not positions: the taller
// first row overlaps the second and is still accepted.
TEST(HeaderLayoutTest, RecountLines) {
  // clang-format off
  struct Case {
    const char* name;
    int layout;
    void (*change)(HeaderLayout&);
    int result, lines;
  } cases[] = {
      {"layout 1 unchanged", 1, [](HeaderLayout&) {}, 0, 3},
      {"layout 1 with a taller date", 1,
       [](HeaderLayout& l) { l.item[0].lastLine = 4; l.item[1].lastLine = 4; l.item[4].lastLine = 4; }, 1, 4},
      {"layout 1 with a column too short", 1, [](HeaderLayout& l) { l.item[0].lastLine = 4; l.item[1].lastLine = 4; },
       0, 3},
      {"layout 2 unchanged", 2, [](HeaderLayout&) {}, 0, 3},
      {"layout 2 with a taller first row", 2,
       [](HeaderLayout& l) { l.item[4].lastLine = 2; l.item[2].lastLine = 2; }, 1, 4},
      {"layout 2 with unequal pair spans", 2, [](HeaderLayout& l) { l.item[5].lastLine = 4; }, 0, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    HeaderLayout l;
    l.selectLayout(c.layout);
    c.change(l);
    EXPECT_EQ(l.recountLines(), c.result) << c.name;
    EXPECT_EQ(l.lines, c.lines) << c.name;
  }
}

TEST(HeaderLayoutTest, SectionDifferingOnlyInGapsComparesEqualAfterTheCopy) {
  HeaderLayout project = layout2();
  project.item[1].gap = 2;
  project.item[2].gap = 3;
  project.item[3].gap = 4;
  project.item[4].gap = 5;
  project.item[5].gap = 6;
  HeaderLayout section = layout2();
  ASSERT_NE(section, project);
  EXPECT_EQ(section.copyItemGaps(project), 1);
  EXPECT_EQ(section, project);
  // Items 7 and 8 are not compared that way and keep their gaps.
  HeaderLayout other;
  other.item[6].gap = 9;
  section.copyItemGaps(other);
  EXPECT_EQ(section.item[6].gap, 0);
  // The sixth gap was 6 and is now the other layout's 0, which shows that the second copy did run.
  EXPECT_EQ(section.item[5].gap, 0);
}

// A tied item fits when its first column is the last column of the item it is tied to, plus its
// own gap, plus 1. setItemGap turns this round: item 2 at column 28, behind item 1 ending at 25,
// gets 28 - 25 - 1 = 2. At column 20 that would be -6, so the gap becomes 0. An item without a tie
// fits wherever it is moved and has gap 0.
TEST(HeaderLayoutTest, ItemTiesAndGaps) {
  struct Case {
    const char* name;
    int layout;
    int itemNumber;
    int firstColumn;  // 0 leaves the built-in position
    bool fits;
    int gap;  // after setItemGap
  } cases[] = {
      {"layout 1 item 1 is not tied", 1, 1, 5, true, 0},
      {"layout 1 item 2 as built in", 1, 2, 0, true, 1},
      {"layout 1 item 2 one further right", 1, 2, 28, false, 2},
      {"layout 1 item 4 tied to item 2", 1, 4, 60, false, 4},
      {"layout 1 item 2 overlapping item 1", 1, 2, 20, false, 0},
      {"layout 2 item 3 tied to item 5", 2, 3, 0, true, 1},
      {"layout 2 item 3 moved", 2, 3, 59, false, 3},
      {"layout 2 item 4 tied to item 6", 2, 4, 0, true, 1},
      {"layout 2 item 5 is not tied", 2, 5, 3, true, 0},
  };
  for (const auto& c : cases) {
    HeaderLayout l;
    l.selectLayout(c.layout);
    HeaderLayoutItem& it = l.item[c.itemNumber - 1];
    if (c.firstColumn) it.moveToColumn(c.firstColumn);
    EXPECT_EQ(l.checkItemWidth(c.itemNumber), c.fits) << c.name;
    EXPECT_EQ(l.setItemGap(c.itemNumber), 1) << c.name;
    EXPECT_EQ(it.gap, c.gap) << c.name;
    // An overlap cannot be expressed as a gap, so this second check leaves out moved items that
    // ended with gap 0.
    if (c.gap > 0 || c.firstColumn == 0) {
      EXPECT_TRUE(l.checkItemWidth(c.itemNumber)) << c.name << " after the gap";
    }
  }
  HeaderLayout l;
  // Item numbers outside 1 to 8 are accepted: they count as fitting and span nothing.
  EXPECT_TRUE(l.checkItemWidth(0));
  EXPECT_TRUE(l.checkItemWidth(9));
  EXPECT_EQ(l.columnSpan(0), 0);
  EXPECT_EQ(l.rowSpan(9), 0);
}

TEST(HeaderLayoutItemTest, SettersAndMovers) {
  HeaderLayoutItem it;
  it.firstColumn = 57;
  it.lastColumn = 72;
  it.firstLine = 2;
  it.lastLine = 3;
  // Moving keeps the size: the last column goes from 72 to 65 by the same -7 that is returned.
  EXPECT_EQ(it.moveToColumn(50), -7);
  EXPECT_EQ(it.firstColumn, 50);
  EXPECT_EQ(it.lastColumn, 65);
  EXPECT_EQ(it.moveToColumn(60), 10);
  EXPECT_EQ(it.lastColumn, 75);
  it.moveToLine(5);
  EXPECT_EQ(it.firstLine, 5);
  EXPECT_EQ(it.lastLine, 6);
  it.setLineCount(4);
  EXPECT_EQ(it.lastLine, 8);
  it.setColumnCount(1);
  EXPECT_EQ(it.lastColumn, 60);
  it.setColumnCount(10);
  EXPECT_EQ(it.lastColumn, 69);
  // Positions stay bytes: a move past 255 stops there instead of wrapping round.
  EXPECT_EQ(it.moveToColumn(250), 190);
  // The last column would be 69 + 190 = 259 and is held at 255, so the item is no longer ten
  // columns wide.
  EXPECT_EQ(it.lastColumn, 255);
}

TEST(HeaderLayoutTest, AnInvalidRecordIsLaidOutAsItsBuiltInLayout) {
  // clang-format off
  struct Case {
    const char* name;
    int layout;
    void (*change)(HeaderLayout&);
    bool usable;
  } cases[] = {
      {"default", 0, [](HeaderLayout&) {}, true},
      {"layout 2", 2, [](HeaderLayout&) {}, true},
      {"10 lines of 160 columns", 1,
       [](HeaderLayout& l) { l.lines = 10; l.columns = 160; l.item[0].lastLine = 10; l.item[2].lastColumn = 160; },
       true},
      {"stray item beyond the count", 1, [](HeaderLayout& l) { l.item[6].firstColumn = 250; }, true},
      {"no items", 1, [](HeaderLayout& l) { l.items = 0; l.clearItems(); }, true},
      {"item count 9", 1, [](HeaderLayout& l) { l.items = 9; }, false},
      {"item count 255", 2, [](HeaderLayout& l) { l.items = 255; }, false},
      {"0 lines", 1, [](HeaderLayout& l) { l.lines = 0; }, false},
      {"11 lines", 2, [](HeaderLayout& l) { l.lines = 11; }, false},
      {"0 columns", 1, [](HeaderLayout& l) { l.columns = 0; }, false},
      {"161 columns", 1, [](HeaderLayout& l) { l.columns = 161; }, false},
      {"last column 200", 1, [](HeaderLayout& l) { l.item[1].lastColumn = 200; }, false},
      {"last line 11", 2, [](HeaderLayout& l) { l.item[5].lastLine = 11; }, false},
      {"first column after last", 1, [](HeaderLayout& l) { l.item[2].firstColumn = 73; }, false},
      {"first line after last", 2, [](HeaderLayout& l) { l.item[3].firstLine = 4; }, false},
      {"first column 0", 1, [](HeaderLayout& l) { l.item[0].firstColumn = 0; }, false},
      {"first line 0", 2, [](HeaderLayout& l) { l.item[5].firstLine = 0; }, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    HeaderLayout l;
    l.selectLayout(c.layout);
    // A value unlike the built-in codes, to show that replacing the geometry carries the stored
    // code over.
    l.code1 = 0x12345678;
    c.change(l);
    const HeaderLayout stored = l;
    EXPECT_EQ(l.isUsable(), c.usable) << c.name;
    HeaderLayout use = l.layoutToUse();
    EXPECT_EQ(l, stored) << c.name << ": the record stays as it is";
    if (c.usable) {
      EXPECT_EQ(use, stored) << c.name;
      continue;
    }
    EXPECT_TRUE(use.isUsable()) << c.name;
    EXPECT_EQ(use.layout, c.layout) << c.name;
    EXPECT_EQ(use.code1, 0x12345678u) << c.name;
    EXPECT_EQ(use.lines, 3) << c.name;
    EXPECT_EQ(use.columns, 72) << c.name;
    HeaderLayout builtIn;
    // A new layout holds the items of layout 1, and selectLayout loads just its own items.
    // Clearing first leaves the unused slots empty, so comparing the item arrays also requires
    // empty slots in the replacement.
    builtIn.clearItems();
    builtIn.selectLayout(c.layout);
    EXPECT_EQ(use.items, builtIn.items) << c.name;
    EXPECT_EQ(use.item, builtIn.item) << c.name;
  }
}

TEST(HeaderLayoutTest, BuiltInTablesAndTies) {
  // The addresses are compared: 0 shares the table of 1, and 7 shares that of 2.
  EXPECT_EQ(&builtInHeaderLayout(0), &builtInHeaderLayout(1));
  EXPECT_EQ(&builtInHeaderLayout(2), &builtInHeaderLayout(7));
  EXPECT_EQ(builtInHeaderLayout(2).count, 6);
  EXPECT_EQ(builtInHeaderLayout(1).items[5], HeaderLayoutItem{});
  // Entry i - 1 is the item that item i is tied to, 0 for none. In layout 1, items 3, 4 and 5 are
  // tied to item 2; in layout 2, item 3 is tied to 5 and item 4 to 6, their left neighbours in the
  // same row.
  const int ties1[] = {0, 1, 2, 2, 2, 0, 0, 0};
  const int ties2[] = {0, 1, 5, 6, 0, 0, 0, 0};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(tiedHeaderItem(0, i), ties1[i - 1]) << i;
    EXPECT_EQ(tiedHeaderItem(2, i), ties2[i - 1]) << i;
  }
  EXPECT_EQ(tiedHeaderItem(2, 0), 0);
  EXPECT_EQ(tiedHeaderItem(2, 9), 0);
}

TEST(HeaderLayoutTest, ItemCheckTexts) {
  EXPECT_EQ(HeaderLayout{}.itemCheckTexts(),
            (std::vector<std::string>{"Project: (1,1)-(25,3)", "Section: (27,1)-(55,3)", "Number: (57,1)-(72,1)",
                                      "Page#: (57,2)-(72,2)", "Date: (57,3)-(72,3)"}));
  EXPECT_EQ(layout2().itemCheckTexts(),
            (std::vector<std::string>{"Project: (1,2)-(20,2)", "Section: (22,2)-(72,2)", "Number: (57,1)-(72,1)",
                                      "Page#: (66,3)-(72,3)", "Date: (1,1)-(55,1)", "AltPTitle: (1,3)-(64,3)"}));
  HeaderLayout wild;
  // The count is out of range here; the list stops at six texts, and item 7 gives an empty one.
  wild.items = 200;
  wild.item[7].firstColumn = 250;
  EXPECT_EQ(wild.itemCheckTexts().size(), 6u);
  EXPECT_EQ(wild.itemCheckText(7), "");
  EXPECT_EQ(wild.itemCheckText(0), "");
  EXPECT_EQ(HeaderLayout::itemName(4), "Page#");
}

// A project in memory whose header holds a custom layout of the given number and kind.
struct LayoutProject : testing::MemoryProject {
  LayoutProject(int custom, int kind, int layoutNumber) {
    ProjectHeader& h = header();
    h.customProjectHeader = static_cast<std::uint8_t>(custom);
    h.defaultHeaderLayout = static_cast<std::uint8_t>(kind);
    h.layout.selectLayout(layoutNumber);
    // Setting up the header must not count as a change, since the conversion test reads this flag
    // afterwards.
    store.slot(slot).headerDirty = 0;
  }
  ProjectHeader& header() { return *store.slot(slot).header; }
};

TEST(HeaderLayoutStoreTest, ProjectAndSectionLayouts) {
  LayoutProject p(0, 2, 2);
  HeaderLayout out;
  // The return value follows the header's customProjectHeader flag, 0 here and 1 once it is set;
  // the layout is handed out even when the flag is 0.
  EXPECT_EQ(p.store.getProjectHeaderLayout(p.slot, &out), 0);
  EXPECT_EQ(out, p.header().layout);
  p.header().customProjectHeader = 1;
  EXPECT_EQ(p.store.getProjectHeaderLayout(p.slot, &out), 1);
  EXPECT_EQ(p.store.getProjectHeaderLayout(p.slot + 1, &out), rc::kBadSlot);

  SectionHandle h = p.addText("01 10 00", "text\r\n");
  p.store.getSectionRecord(h)->layout.selectLayout(2);
  p.store.getSectionRecord(h)->layout.item[0].gap = 7;
  HeaderLayout section;
  EXPECT_EQ(p.store.getSectionHeaderLayout(h, &section), 1);
  EXPECT_EQ(section, p.store.getSectionRecord(h)->layout);
  EXPECT_EQ(p.store.getSectionHeaderLayout(SectionHandle::none(), &section), rc::kBadSlot);
  // A well-formed handle is not enough: its project slot must also be in use.
  EXPECT_EQ(p.store.getSectionHeaderLayout(SectionHandle::make(p.slot + 1, 1, 1), &section), rc::kBadSlot);
}

// A project with a custom layout is converted when its kind byte does not suit the layout number
// in the record. The layout in use is first packed into its own code, then the wanted one is
// unpacked from the other. Kind 1 over layout 2 thus fills code2 and unpacks code1: 30 + 1 + 20 +
// 1 + 10 = 62 columns and 2 + 1 + 3 = 6 lines. Kind 3 is left alone over layout 2, but over layout
// 1 it is rewritten to 1.
TEST(HeaderLayoutStoreTest, ConvertProjectHeaderLayout) {
  // widths 30, 20, 10; heights 2, 1, 3; both underlines
  constexpr std::uint32_t kCustomCode1 = 29u | 19u << 6 | 9u << 12 | 2u << 18 | 1u << 21 | 3u << 24 | 3u << 30;
  struct Case {
    const char* name;
    int custom, kind, layoutNumber;
    int result;
    int kindAfter, layoutAfter;
    std::uint32_t code1, code2;  // after
    int columns, lines;          // after
  } cases[] = {
      {"no custom layout", 0, 1, 2, 0, 1, 2, kCustomCode1, 0, 72, 3},
      {"kind 1 over layout 1", 1, 1, 1, 0, 1, 1, kCustomCode1, 0, 72, 3},
      {"kind 2 over layout 2", 1, 2, 2, 0, 2, 2, kCustomCode1, 0, 72, 3},
      {"kind 3 over layout 2", 1, 3, 2, 0, 3, 2, kCustomCode1, 0, 72, 3},
      {"kind 1 over layout 2", 1, 1, 2, 1, 1, 1, kCustomCode1, kLayout2Code2, 62, 6},
      {"kind 2 over layout 1", 1, 2, 1, 1, 2, 2, kDefaultCode1, kLayout2Code2, 72, 3},
      // Layout 2 in use is packed before layout 1 replaces it, as for kind 1.
      {"kind 0 over layout 2", 1, 0, 2, 1, 1, 1, kCustomCode1, kLayout2Code2, 62, 6},
      // A kind byte above 2 over layout 1 packs layout 1 and leaves layout 2's code alone.
      {"kind 3 over layout 1", 1, 3, 1, 1, 1, 1, kDefaultCode1, 0, 72, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutProject p(c.custom, c.kind, c.layoutNumber);
    // The cases start from the same custom code1, so finding kDefaultCode1 afterwards proves that
    // layout 1 was packed over it.
    p.header().layout.code1 = kCustomCode1;
    // code2 of the kind-2 conversion comes from the one packed just before it.
    p.header().layout.code2 = c.kind == 2 && c.layoutNumber == 1 ? kLayout2Code2 : 0;
    const auto before = p.header().toBytes();
    EXPECT_EQ(p.store.convertProjectHeaderLayout(p.slot), c.result);
    EXPECT_EQ(p.store.slot(p.slot).headerDirty, c.result);
    if (c.result == 0) {
      EXPECT_EQ(p.header().toBytes(), before) << "nothing to do leaves the header alone";
      continue;
    }
    const HeaderLayout& l = p.header().layout;
    EXPECT_EQ(p.header().defaultHeaderLayout, c.kindAfter);
    EXPECT_EQ(l.layout, c.layoutAfter);
    EXPECT_EQ(l.code1, c.code1) << std::hex << l.code1;
    EXPECT_EQ(l.code2, c.code2) << std::hex << l.code2;
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.lines, c.lines);
    EXPECT_EQ(l.items, c.layoutAfter == 2 ? 6 : 5);
  }
  ZEQPIO store;
  EXPECT_EQ(store.convertProjectHeaderLayout(1), rc::kBadSlot);
}

TEST(DateStampTest, LayoutOfDateAndTime) {
  DateStamp d;
  EXPECT_FALSE(d.isSet());
  d.set(2026, 3, 7, 9, 5, 1);
  // Ten characters of date, a zero, eight of time and a zero fill the 20 bytes, so the time starts
  // at byte 11.
  EXPECT_EQ(std::string(d.text.data(), 20), std::string("2026/03/07\0" "09:05:01\0", 20));
  EXPECT_EQ(d.date(), "2026/03/07");
  EXPECT_EQ(d.time(), "09:05:01");
  d.clear();
  EXPECT_EQ(d, DateStamp{});
}

TEST(DateStampTest, LocalTimeOfAFileTime) {
  // setLocal works in local time; fixing the zone to UTC keeps the expected text independent of
  // the machine.
  const testing_support::TimeZoneGuard zone("UTC");
  DateStamp d;
  d.setLocal(1234567890);  // 2009-02-13 23:31:30 UTC
  EXPECT_EQ(d.date(), "2009/02/13");
  EXPECT_EQ(d.time(), "23:31:30");
}

TEST(DateStampTest, OnlyAStampOfARealDayAndTimeGivesAFileTime) {
  const testing_support::TimeZoneGuard zone("UTC");
  const struct {
    const char* date;
    const char* time;
    std::time_t t;  // -1: refused
  } cases[] = {
      {"2009/02/13", "23:31:30", 1234567890},
      {"2000/02/29", "00:00:00", 951782400},
      {"2005/13/40", "08:09:10", -1},  // mktime would carry it into 2006
      {"2001/02/29", "00:00:00", -1},
      {"2005/03/04", "24:00:00", -1},
      {"2005/03/04", "", -1},  // a date without its time
      {"", "08:09:10", -1},
      {"2005/03/4x", "08:09:10", -1},
      {"2005/3/4", "8:9:10", 1109923750},  // the three numbers, each as "%d" reads it
      {"99999/01/01", "00:00:00", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    DateStamp d;
    // The texts are copied in raw, since set() takes numbers and could not leave a part empty or
    // put a letter in it. At most 10 and 8 bytes are taken, so the five-digit year arrives as
    // 99999/01/0.
    std::memcpy(d.text.data(), c.date, std::min<std::size_t>(std::strlen(c.date), 10));
    std::memcpy(d.text.data() + 11, c.time, std::min<std::size_t>(std::strlen(c.time), 8));
    std::time_t out = 42;
    EXPECT_EQ(d.toLocalTime(out), c.t != -1);
    EXPECT_EQ(out, c.t != -1 ? c.t : 42) << "a refused stamp leaves the time alone";
  }
}

}  // namespace
}  // namespace zeq
