#pragma once
// The character format of a project or a section: document width, font face and size,
// flags, and the per-level tab and indent block.

#include <array>
#include <cstdint>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "store/fixed_text.hpp"

namespace zeq {

// The 28-byte tab and indent settings.
struct ParaFormatBlock {
  static constexpr std::size_t kSize = 28;
  std::array<std::uint8_t, kSize> bytes{};

  ParaFormatBlock() = default;
  explicit ParaFormatBlock(const bytes::RecordBytes<kSize>& b) : bytes(b.bytes<0, kSize>()) {}
  explicit ParaFormatBlock(bytes::ByteReader& r) : ParaFormatBlock(bytes::RecordBytes<kSize>(r)) {}

  // byte 0 = 0, byte 1 = 3, bytes 2..14 = 22, 27, ... 82, byte 15 = 17, the rest 0.
  void setDefaults();
  void read(bytes::ByteReader& r) { *this = ParaFormatBlock(r); }
  void write(bytes::ByteWriter& w) const { w.bytes(bytes); }
  friend bool operator==(const ParaFormatBlock&, const ParaFormatBlock&) = default;
};

// Flag bits of CharFormat::flags.
namespace charflag {
inline constexpr std::uint8_t kTextSwitch = 0x01;
inline constexpr std::uint8_t kJustify = 0x02;
inline constexpr std::uint8_t kOwnJustify = 0x04;
inline constexpr std::uint8_t kOwnWidth = 0x08;
inline constexpr std::uint8_t kOwnFace = 0x10;
inline constexpr std::uint8_t kOwnSize = 0x20;
inline constexpr std::uint8_t kOwnTabs = 0x40;
inline constexpr std::uint8_t kSet = 0x80;
}  // namespace charflag

// 64 bytes. A value-initialised CharFormat is all zero ("not set"), as it stands in a
// new section entry; defaults() gives the format of a new project.
struct CharFormat {
  static constexpr std::size_t kSize = 64;
  static constexpr std::uint8_t kDefaultSize = 11;  // points
  std::uint16_t width = 0;                          // 1/100 inch; bit 15 is a flag, masked off where used
  FixedText<31> face;                               // zero-terminated when shorter than 31
  std::uint8_t option = 0;                          // bit 6: blanks at format-line positions 2 and 3
  std::uint8_t size = 0;                            // points
  std::uint8_t flags = 0;                           // charflag bits
  ParaFormatBlock para;

  CharFormat() = default;
  // Read in place from its 64 bytes, each field set once.
  explicit CharFormat(const bytes::RecordBytes<kSize>& b);
  explicit CharFormat(bytes::ByteReader& r) : CharFormat(bytes::RecordBytes<kSize>(r)) {}

  static CharFormat defaults();  // 660, "Courier New", 0, 11, 0, default tabs
  bool isSet() const { return (flags & charflag::kSet) != 0; }
  std::uint16_t effectiveWidth() const { return static_cast<std::uint16_t>(width & 0x7FFF); }

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

}  // namespace zeq
