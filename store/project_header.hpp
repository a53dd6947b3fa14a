#pragma once
// The 672-byte record at the start of every project file.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "store/char_format.hpp"
#include "store/fixed_text.hpp"
#include "store/header_layout.hpp"

namespace zeq {

struct ProjectHeader {
  static constexpr std::size_t kSize = 672;
  static constexpr std::uint8_t kVersion = 2;
  static constexpr std::uint8_t kSubVersion = 1;
  static constexpr std::int32_t kInstallerKind = 6;
  static constexpr std::size_t kMaxTitle = 80;

  std::array<char, 3> magic{'V', 'X', 'O'};
  std::uint8_t magicByte = 0x11;
  std::uint8_t version = kVersion;  // a file is accepted with 2 or lower
  std::uint8_t subVersion = kSubVersion;
  std::uint16_t headerLength = kSize;
  std::int32_t kind = 0;      // 6: content-installer project
  std::uint8_t language = 0;  // 0 English, any other value French
  FixedText<81> title;        // at most 80 characters
  std::uint16_t reserved94 = 0;
  std::uint8_t readOnly = 0;
  std::uint8_t defaultHeaderLayout = 0;  // > 1 selects built-in layout 2
  std::uint8_t customProjectHeader = 0;  // sections use the layout below
  std::uint8_t headerOption = 0;
  HeaderLayout layout;  // at 100
  std::array<std::uint8_t, 160> secondLayout{};
  std::int32_t int420 = 0;
  std::int32_t int424 = 0;
  std::int32_t int428 = 0;
  std::uint16_t word432 = 0;
  std::uint16_t flagMask = 0;     // 434: bit 2 set: flagValues decides bit 2
  std::uint16_t flagValues = 0;   // 436
  std::uint16_t copyCounter = 0;  // 438
  std::int32_t int440 = 0;
  std::array<std::uint8_t, 28> reserved444{};
  std::array<std::uint16_t, 4> margins{25, 25, 25, 25};  // 472
  std::uint8_t locOptions = 7;                           // 480: list-of-contents options
  std::array<std::uint8_t, 3> bytes481{};
  std::int32_t settingsChanged = 0;  // 484
  FixedText<4> locNumberSuffix;      // 488: at most 3 characters
  std::array<std::uint8_t, 24> reserved492{};
  CharFormat defaultFormat;  // 516
  std::uint16_t word580 = 0;
  std::uint16_t word582 = 10;
  std::int32_t int584 = 2;
  std::array<std::uint8_t, 80> reserved588{};
  std::array<std::uint8_t, 4> trailer{0x11, 'K', 'U', 'B'};

  // The header of a new project: default format with bit 7, title "NewProject".
  static ProjectHeader defaults(std::int32_t kind, std::uint8_t language, std::uint8_t headerLayoutKind);

  void setTitle(std::string_view t) { title.assign(t, kMaxTitle); }

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  std::array<std::uint8_t, kSize> toBytes() const;
  static ProjectHeader fromBytes(std::span<const std::uint8_t, kSize> bytes);
  friend bool operator==(const ProjectHeader&, const ProjectHeader&) = default;
};

}  // namespace zeq
