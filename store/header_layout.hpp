#pragma once
// The 160-byte section header layout: where each header item lies, in lines and
// character columns. Two layouts are built in: 1 (three columns) and 2 (three lines).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq {

struct HeaderLayoutItem {
  std::uint8_t code = 0;  // 0x10 + item number; 0 = empty
  std::uint8_t reserved1 = 0;
  std::uint8_t gap = 0;            // blank columns to the item it is tied to on its left
  std::uint8_t justification = 0;  // 1 left, 3 right in the built-in layouts
  std::uint8_t firstColumn = 0;    // 1-based
  std::uint8_t firstLine = 0;
  std::uint8_t lastColumn = 0;
  std::uint8_t lastLine = 0;
  std::uint32_t reserved8 = 0;
  std::uint32_t reserved12 = 0;

  static constexpr std::size_t kSize = 16;

  constexpr HeaderLayoutItem() = default;
  // Read in place from its 16 bytes.
  explicit HeaderLayoutItem(const bytes::RecordBytes<kSize>& b);
  explicit HeaderLayoutItem(bytes::ByteReader& r) : HeaderLayoutItem(bytes::RecordBytes<kSize>(r)) {}

  // last line (column) := first + n - 1.
  void setLineCount(int n);
  void setColumnCount(int n);
  // first := n, last moved by the same amount; the column move returns the shift.
  void moveToLine(int n);
  int moveToColumn(int n);
  // The item's first and last column and line: taken from another item, compared with one.
  void takePlaceOf(const HeaderLayoutItem& other);
  bool samePlaceAs(const HeaderLayoutItem& other) const;

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const HeaderLayoutItem&, const HeaderLayoutItem&) = default;
};

// One built-in layout: its item count and its items, codes filled in.
struct BuiltInHeaderLayout {
  int count = 0;
  std::array<HeaderLayoutItem, 8> items{};
};

namespace header_layout_detail {
constexpr HeaderLayoutItem item(int n, int firstColumn, int lastColumn, int firstLine, int lastLine, int gap,
                                int justification) {
  HeaderLayoutItem it;
  it.code = static_cast<std::uint8_t>(0x10 + n);
  it.gap = static_cast<std::uint8_t>(gap);
  it.justification = static_cast<std::uint8_t>(justification);
  it.firstColumn = static_cast<std::uint8_t>(firstColumn);
  it.firstLine = static_cast<std::uint8_t>(firstLine);
  it.lastColumn = static_cast<std::uint8_t>(lastColumn);
  it.lastLine = static_cast<std::uint8_t>(lastLine);
  return it;
}
}  // namespace header_layout_detail

// Built-in layouts 1 (index 0) and 2 (index 1); both are 3 lines by 72 columns.
inline constexpr std::array<BuiltInHeaderLayout, 2> kBuiltInHeaderLayouts{{
    {5,
     {header_layout_detail::item(1, 1, 25, 1, 3, 0, 1), header_layout_detail::item(2, 27, 55, 1, 3, 1, 1),
      header_layout_detail::item(3, 57, 72, 1, 1, 1, 1), header_layout_detail::item(4, 57, 72, 2, 2, 1, 1),
      header_layout_detail::item(5, 57, 72, 3, 3, 1, 1)}},
    {6,
     {header_layout_detail::item(1, 1, 20, 2, 2, 0, 1), header_layout_detail::item(2, 22, 72, 2, 2, 1, 3),
      header_layout_detail::item(3, 57, 72, 1, 1, 1, 3), header_layout_detail::item(4, 66, 72, 3, 3, 1, 3),
      header_layout_detail::item(5, 1, 55, 1, 1, 0, 1), header_layout_detail::item(6, 1, 64, 3, 3, 0, 1)}},
}};
inline constexpr int kBuiltInHeaderLines = 3;
inline constexpr int kBuiltInHeaderColumns = 72;

// The item each item (1-8) is tied to on its left, 0 for none: layout 1, then layout 2.
inline constexpr std::array<std::array<std::uint8_t, 8>, 2> kHeaderItemTies{{
    {0, 1, 2, 2, 2, 0, 0, 0},
    {0, 1, 5, 6, 0, 0, 0, 0},
}};

// The built-in layout of a layout number: 2 for numbers above 1, else 1.
inline const BuiltInHeaderLayout& builtInHeaderLayout(int layoutNumber) {
  return kBuiltInHeaderLayouts[layoutNumber >= 2 ? 1 : 0];
}
// The item that item i (1-based) is tied to in the layout of that number; 0 for none.
inline int tiedHeaderItem(int layoutNumber, int i) {
  if (i < 1 || i > 8) return 0;
  return kHeaderItemTies[layoutNumber >= 2 ? 1 : 0][i - 1];
}

// A rectangle of four ints, filled in one call.
struct LayoutMetrics {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  LayoutMetrics& set(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
  }
};

class HeaderLayout {
 public:
  static constexpr std::size_t kSize = 160;
  static constexpr int kMaxItems = 8;
  // The grid's bounds: every layout that is used must fit them.
  static constexpr int kMaxLines = 10;
  static constexpr int kMaxColumns = 160;

  std::uint8_t underlines = 6;  // bits 1 and 2: the header's two underline flags
  std::uint8_t layout = 0;      // 0 means built-in layout 1
  std::uint16_t reserved2 = 0;
  std::uint8_t lines = 3;
  std::uint8_t columns = 72;
  std::uint8_t items = 5;  // items in use
  std::uint8_t revision = 1;
  std::array<HeaderLayoutItem, kMaxItems> item{};
  std::array<std::uint8_t, 16> reserved136{};
  std::uint32_t code1 = 0;  // packed geometry of layout 1, 0 = none
  std::uint32_t code2 = 0;  // packed geometry of layout 2, 0 = none

  // The defaults with built-in layout 1 loaded and layout number 0.
  HeaderLayout();
  // Read in place from its 160 bytes, without the defaults first.
  explicit HeaderLayout(const bytes::RecordBytes<kSize>& b);
  explicit HeaderLayout(bytes::ByteReader& r) : HeaderLayout(bytes::RecordBytes<kSize>(r)) {}

  // 2 for layout numbers above 1, else 1.
  int kind() const { return layout >= 2 ? 2 : 1; }

  void clearItems();
  // layout := n; loads built-in layout n (1 for 0): the item count and each item's code,
  // gap, justification, columns and lines. Other bytes stay.
  void selectLayout(int n);
  // selectLayout(n) only when n differs from the layout number.
  void setLayout(int n);
  // Item i (1-based): its width and its height; 0 for an item number outside 1-8.
  int columnSpan(int i) const;
  int rowSpan(int i) const;
  // Recomputes `lines` from the items' heights when they agree as the layout needs;
  // 1 when the count changed, 0 when it did not or the items disagree.
  int recountLines();
  // Items 1-6 take the gap bytes of the source's items; 1.
  int copyItemGaps(const HeaderLayout& source);
  // True when item i is not tied, or sits its gap to the right of the item it is tied to.
  bool checkItemWidth(int i) const;
  // Gap of item i := its distance to the item it is tied to (0 when not tied, or when
  // the two overlap); 1.
  int setItemGap(int i);

  // The two codes keep each built-in layout's geometry while the other one is in use.
  // Every field is clamped to what its bits can hold, so one item never spills into the
  // next field.
  std::uint32_t packedCode1() const;
  std::uint32_t packedCode2() const;
  // code1 (code2) := the current items packed as layout 1 (2).
  void packCode() { code1 = packedCode1(); }
  void encodeLayoutCode() { code2 = packedCode2(); }
  // Rebuilds layout 1 (2) from code1 (code2): 0 when the code is 0 (the built-in layout
  // is then loaded), else 1. The underline flags of the code stay out of byte 0.
  int unpackCode1();
  int unpackCode2();

  // Whether the record can be laid out: at most 8 items, 1-10 lines, 1-160 columns, and
  // every item in use within 10 x 160 with its first line and column not after the last.
  bool isUsable() const;
  // Re-fits the items to the line length in `columns`: the gaps made to agree with the
  // columns, then item 2 (layout 2: items 2, 5 and 6) widened or narrowed and the items
  // right of it moved by the difference. Item 1 counts at most 63 columns in layout 2.
  // A fit that would leave the record unusable (an item outside columns 1-160 or
  // narrower than one column, or a line length outside 1-160) is not made: false, and
  // the record is unchanged.
  bool fitToLineLength();

  // The layout to draw and fill: the record itself when usable, else a copy carrying the
  // built-in layout of its kind (3 x 72). The stored bytes are never rewritten.
  HeaderLayout layoutToUse() const;

  // "Project", "Section", "Number", "Page#", "Date", "AltPTitle" for items 1-6; empty
  // otherwise.
  static std::string_view itemName(int i);
  // "Project: (1,1)-(25,3)": the item's name, first column and line, last column and line;
  // empty for an item without a name.
  std::string itemCheckText(int i) const;
  // The check text of each named item in use.
  std::vector<std::string> itemCheckTexts() const;

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const HeaderLayout&, const HeaderLayout&) = default;
};

}  // namespace zeq
