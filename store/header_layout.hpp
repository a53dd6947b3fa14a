#pragma once
// The 160-byte section header layout: where each header item lies, in lines and
// character columns. Two layouts are built in: 1 (three columns) and 2 (three lines).

#include <array>
#include <cstdint>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq {

struct HeaderLayoutItem {
  std::uint8_t code = 0;           // 0x10 + item number; 0 = empty
  std::uint8_t reserved1 = 0;
  std::uint8_t gap = 0;            // blank columns to the item it is tied to on its left
  std::uint8_t justification = 0;  // 1 left, 3 right in the built-in layouts
  std::uint8_t firstColumn = 0;    // 1-based
  std::uint8_t firstLine = 0;
  std::uint8_t lastColumn = 0;
  std::uint8_t lastLine = 0;
  std::uint32_t reserved8 = 0;
  std::uint32_t reserved12 = 0;

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const HeaderLayoutItem&, const HeaderLayoutItem&) = default;
};

class HeaderLayout {
 public:
  static constexpr std::size_t kSize = 160;
  static constexpr int kMaxItems = 8;

  std::uint8_t underlines = 6;  // bits 1 and 2: the header's two underline flags
  std::uint8_t layout = 0;      // 0 means built-in layout 1
  std::uint16_t reserved2 = 0;
  std::uint8_t lines = 3;
  std::uint8_t columns = 72;
  std::uint8_t items = 5;       // items in use
  std::uint8_t revision = 1;
  std::array<HeaderLayoutItem, kMaxItems> item{};
  std::array<std::uint8_t, 16> reserved136{};
  std::uint32_t code1 = 0;      // packed geometry of layout 1, 0 = none
  std::uint32_t code2 = 0;      // packed geometry of layout 2, 0 = none

  // The defaults with built-in layout 1 loaded and layout number 0.
  HeaderLayout();

  void clearItems();
  // layout := n; loads built-in layout n (1 for 0): the item count and each item's code,
  // gap, justification, columns and lines. Other bytes stay.
  void selectLayout(int n);
  // selectLayout(n) only when n differs from the layout number.
  void setLayout(int n);
  // Item i (1-based): its width and its height.
  int columnSpan(int i) const { return item[i - 1].lastColumn - item[i - 1].firstColumn + 1; }
  int rowSpan(int i) const { return item[i - 1].lastLine - item[i - 1].firstLine + 1; }
  // Recomputes `lines` from the items' heights when they agree as the layout needs;
  // 1 when the count changed, 0 when it did not or the items disagree.
  int recountLines();

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const HeaderLayout&, const HeaderLayout&) = default;
};

}  // namespace zeq
