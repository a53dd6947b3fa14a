#pragma once
// The 160-byte header of an appended section record. A record is the header, the name
// part (the source path, no terminator), the text part, and 0xFF padding to a multiple
// of 16 of name + text.

#include <array>
#include <cstdint>
#include <span>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "store/format_line.hpp"

namespace zeq {

struct SectionRecordHeader {
  static constexpr std::size_t kSize = 160;
  static constexpr std::array<std::uint8_t, 8> kMagic{'Z', 'E', 'Q', 0x11, 0, 1, 0xA0, 0x00};

  std::array<std::uint8_t, 8> magic = kMagic;
  std::uint16_t nameLength = 0;
  std::uint16_t word10 = 0;
  std::uint32_t textLength = 0;
  std::array<std::uint8_t, 48> reserved16{};
  FormatLine formatLine;

  static std::uint32_t paddingFor(std::uint64_t nameAndText) {
    auto r = static_cast<std::uint32_t>(nameAndText % 16);
    return r == 0 ? 0 : 16 - r;
  }
  // 160 + name + text + padding.
  std::uint64_t recordSize() const {
    std::uint64_t body = std::uint64_t{nameLength} + textLength;
    return kSize + body + paddingFor(body);
  }
  bool magicOk() const { return magic[0] == 'Z' && magic[1] == 'E' && magic[2] == 'Q'; }

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  std::array<std::uint8_t, kSize> toBytes() const;
};

}  // namespace zeq
