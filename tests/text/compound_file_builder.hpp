#pragma once
// Builds small compound files byte by byte for the tests: a header, the allocation-table
// sectors (with extra location sectors once there are more than the header holds),
// optional filler sectors and a directory chain. Entry 0 is the root storage. Streams
// carry no data: only the directory matters to the reader under test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zeq::testing_support {

inline constexpr std::uint32_t kCfbNoEntry = 0xFFFFFFFF;
inline constexpr std::uint32_t kCfbFree = 0xFFFFFFFF;
inline constexpr std::uint32_t kCfbEnd = 0xFFFFFFFE;
inline constexpr std::uint32_t kCfbFatSect = 0xFFFFFFFD;
inline constexpr std::uint32_t kCfbDifSect = 0xFFFFFFFC;
inline constexpr std::uint8_t kCfbStorage = 1;
inline constexpr std::uint8_t kCfbStream = 2;
inline constexpr std::uint8_t kCfbRoot = 5;

struct CfbEntry {
  std::string name;  // one UTF-16 unit per byte
  std::uint8_t type = kCfbStream;
  std::uint32_t left = kCfbNoEntry;
  std::uint32_t right = kCfbNoEntry;
  std::uint32_t child = kCfbNoEntry;
};

inline void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct CompoundFileBuilder {
  int sectorShift = 9;  // 9 (version 3) or 12 (version 4)
  std::vector<CfbEntry> entries;
  // Unused sectors between the allocation table and the directory; enough of them put
  // the directory's table entries past what the header's 109 locations cover.
  std::uint32_t fillerSectors = 0;
  // The last directory sector links back to the first.
  bool loopDirectory = false;

  // The file offset of sector n.
  std::size_t sectorOffset(std::uint32_t n) const { return (static_cast<std::size_t>(n) + 1) << sectorShift; }
  // Set by build().
  std::uint32_t fatSectors = 0;
  std::uint32_t difatSectors = 0;
  std::uint32_t firstDirectorySector = 0;

  std::vector<std::uint8_t> build() {
    const std::size_t size = std::size_t{1} << sectorShift;
    const std::uint32_t perFat = static_cast<std::uint32_t>(size / 4);
    const std::uint32_t dirSectors =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, (entries.size() * 128 + size - 1) / size));
    fatSectors = 1;
    difatSectors = 0;
    for (;;) {
      const std::uint32_t total = fatSectors + difatSectors + fillerSectors + dirSectors;
      const std::uint32_t fat = (total + perFat - 1) / perFat;
      const std::uint32_t difat = fat > 109 ? (fat - 109 + perFat - 2) / (perFat - 1) : 0;
      if (fat == fatSectors && difat == difatSectors) break;
      fatSectors = fat;
      difatSectors = difat;
    }
    const std::uint32_t total = fatSectors + difatSectors + fillerSectors + dirSectors;
    firstDirectorySector = fatSectors + difatSectors + fillerSectors;

    std::vector<std::uint8_t> out(sectorOffset(total), 0);
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, out.begin());
    putU16(out, 24, 0x003E);
    putU16(out, 26, sectorShift == 12 ? 4 : 3);
    putU16(out, 28, 0xFFFE);
    putU16(out, 30, static_cast<std::uint16_t>(sectorShift));
    putU16(out, 32, 6);
    putU32(out, 40, sectorShift == 12 ? dirSectors : 0);
    putU32(out, 44, fatSectors);
    putU32(out, 48, firstDirectorySector);
    putU32(out, 56, 4096);
    putU32(out, 60, kCfbEnd);
    putU32(out, 68, difatSectors > 0 ? fatSectors : kCfbEnd);
    putU32(out, 72, difatSectors);
    for (std::uint32_t i = 0; i < 109; ++i) putU32(out, 76 + 4 * i, i < fatSectors ? i : kCfbFree);

    // Extra location sectors follow the allocation-table sectors.
    std::uint32_t location = 109;
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
      const std::size_t at = sectorOffset(fatSectors + d);
      for (std::uint32_t i = 0; i < perFat - 1; ++i, ++location)
        putU32(out, at + 4 * i, location < fatSectors ? location : kCfbFree);
      putU32(out, at + 4 * (perFat - 1), d + 1 < difatSectors ? fatSectors + d + 1 : kCfbEnd);
    }

    auto setFat = [&](std::uint32_t sector, std::uint32_t value) {
      putU32(out, sectorOffset(sector / perFat) + 4 * (sector % perFat), value);
    };
    for (std::uint32_t s = 0; s < fatSectors * perFat; ++s) setFat(s, kCfbFree);
    for (std::uint32_t s = 0; s < fatSectors; ++s) setFat(s, kCfbFatSect);
    for (std::uint32_t s = 0; s < difatSectors; ++s) setFat(fatSectors + s, kCfbDifSect);
    for (std::uint32_t s = 0; s < dirSectors; ++s) {
      const std::uint32_t sector = firstDirectorySector + s;
      const bool last = s + 1 == dirSectors;
      setFat(sector, !last ? sector + 1 : loopDirectory ? firstDirectorySector : kCfbEnd);
    }

    const std::size_t dirAt = sectorOffset(firstDirectorySector);
    const std::size_t slots = dirSectors * size / 128;
    for (std::size_t i = 0; i < slots; ++i) {
      const std::size_t at = dirAt + 128 * i;
      putU32(out, at + 68, kCfbNoEntry);
      putU32(out, at + 72, kCfbNoEntry);
      putU32(out, at + 76, kCfbNoEntry);
      if (i >= entries.size()) continue;
      const CfbEntry& e = entries[i];
      const std::size_t chars = std::min<std::size_t>(e.name.size(), 31);
      for (std::size_t c = 0; c < chars; ++c) putU16(out, at + 2 * c, static_cast<unsigned char>(e.name[c]));
      putU16(out, at + 64, static_cast<std::uint16_t>(2 * (chars + 1)));
      out[at + 66] = e.type;
      out[at + 67] = 1;  // black
      putU32(out, at + 68, e.left);
      putU32(out, at + 72, e.right);
      putU32(out, at + 76, e.child);
      putU32(out, at + 116, kCfbEnd);
    }
    return out;
  }

  // The file offset of directory entry `id` in the last build.
  std::size_t entryOffset(std::uint32_t id) const {
    return sectorOffset(firstDirectorySector) + 128 * static_cast<std::size_t>(id);
  }
};

// A root whose only child is `name` (a stream unless told otherwise).
inline CompoundFileBuilder rootWith(std::string name, std::uint8_t type = kCfbStream) {
  CompoundFileBuilder b;
  b.entries = {{"Root Entry", kCfbRoot, kCfbNoEntry, kCfbNoEntry, 1}, {std::move(name), type}};
  return b;
}

inline const std::string kSummaryName = std::string("\005SummaryInformation");

}  // namespace zeq::testing_support
