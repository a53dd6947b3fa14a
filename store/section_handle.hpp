#pragma once
// The 16-bit code of a section among the open projects ("codenum"):
//   bit 15 none, bits 12-14 slot - 1, bits 6-11 division - 1, bits 0-5 section - 1.

#include <cstdint>
#include <cstdio>
#include <string>

namespace zeq {

struct SectionHandle {
  std::uint16_t value = 0x8000;

  constexpr SectionHandle() = default;
  constexpr explicit SectionHandle(std::uint16_t v) : value(v) {}

  // The handle computed in 32 bits as the program always has: ((slot + 15) << 12) |
  // ((division + 1023) << 6) | (section - 1). Bit 16 comes out set; only the low 16
  // bits are ever kept.
  static constexpr std::uint32_t compute32(int slot, int division, int section) {
    return (static_cast<std::uint32_t>(slot + 15) << 12) | (static_cast<std::uint32_t>(division + 1023) << 6) |
           static_cast<std::uint32_t>(section - 1);
  }
  static constexpr SectionHandle make(int slot, int division, int section) {
    return SectionHandle(static_cast<std::uint16_t>(compute32(slot, division, section) & 0xFFFF));
  }
  static constexpr SectionHandle none() { return SectionHandle(0x8000); }

  constexpr bool isNone() const { return (value & 0x8000) != 0; }
  constexpr int slot() const { return ((value >> 12) & 7) + 1; }
  constexpr int division() const { return ((value >> 6) & 63) + 1; }
  constexpr int section() const { return (value & 63) + 1; }
  // Division and section alone: the position within its project used by link words.
  constexpr std::uint16_t position() const { return static_cast<std::uint16_t>(value & 0x0FFF); }
  // The handle of such a position in the project of `slot`.
  static constexpr SectionHandle atPosition(int slot, std::uint16_t position) {
    return make(slot, ((position >> 6) & 63) + 1, (position & 63) + 1);
  }

  friend constexpr bool operator==(SectionHandle a, SectionHandle b) { return a.value == b.value; }
};

inline constexpr std::uint16_t kUnassignedPosition = 0x0FFF;

// As handles are written in logs and index files: "%8.8X".
inline std::string formatHandle(SectionHandle h) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8.8X", static_cast<unsigned>(h.value));
  return buf;
}

}  // namespace zeq
