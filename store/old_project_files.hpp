#pragma once
// The file pair of the previous generation's projects, decoded from bytes in memory: the
// ".res" chunk stream with the "HEDR" 1000 page format, and the ".prj" list of 791-byte
// section entries. No file access here, so that every decoder can be fuzzed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/date_stamp.hpp"
#include "store/header_layout.hpp"

namespace zeq::oldproject {

// Result codes of the pair.
inline constexpr int kBadEntry = -12;  // a number above 99999 or a title above 79 characters
inline constexpr int kBadChunk = -13;  // a ".res" chunk with an unknown tag, or cut off

// ---- ".res" ----
enum class ResChunkKind : std::uint8_t { Header = 0, StringList = 1, String = 2 };

struct ResChunk {
  ResChunkKind kind = ResChunkKind::Header;
  std::uint16_t id = 0;
  std::uint32_t length = 0;
  std::size_t dataOffset = 0;  // of the data in the buffer; length bytes lie inside it
};

inline constexpr std::size_t kResChunkHeaderSize = 10;
inline constexpr std::uint16_t kPageFormatId = 1000;
inline constexpr std::size_t kPageFormatSize = 32;  // sixteen 16-bit words

// Every chunk of the buffer, in order. False at the first unknown tag or at a chunk
// (header or data) that runs past the end; `out` then holds the chunks before it.
bool splitResChunks(std::span<const std::uint8_t> data, std::vector<ResChunk>& out);

// The "HEDR" 1000 chunk, or null.
const ResChunk* findPageFormat(const std::vector<ResChunk>& chunks);

// out := built-in layout 1 laid out by the page format's words. A chunk shorter than 32
// bytes, or words that give a layout the grid cannot hold (outside 1-10 lines or 1-160
// columns, an item whose first line or column lies after its last), leave built-in
// layout 1. True when the words were used.
bool layoutFromPageFormat(std::span<const std::uint8_t> chunkData, HeaderLayout& out);

// Splits the ".res" and, with `out`, writes its page format into it (built-in layout 1
// when it has none): 0, or kBadChunk.
int readResPageFormat(std::span<const std::uint8_t> data, HeaderLayout* out);

// ---- ".prj" ----
inline constexpr std::size_t kPrjEntrySize = 791;
inline constexpr std::int32_t kMaxSectionNumber = 99999;
inline constexpr std::size_t kMaxEntryTitle = 79;

struct PrjEntry {
  std::int32_t number = 0;
  std::string fileName;           // code page 437, at most 255 bytes
  std::uint8_t titleLength = 0;   // as stored; above 79 the title is cut
  std::string title;              // code page 437, at most 79 bytes
  std::string folder;             // code page 437, DOS form with its trailing "\"
  std::uint8_t reservedByte = 0;  // byte 772, copied into the description's byte 33
  std::uint16_t time = 0;         // MS-DOS time
  std::uint16_t date = 0;         // MS-DOS date

  bool numberInRange() const { return number >= 0 && number <= kMaxSectionNumber; }
  bool titleCut() const { return titleLength > kMaxEntryTitle; }
};

struct PrjEntries {
  std::vector<PrjEntry> entries;
  std::size_t tailLength = 0;  // bytes after the last whole entry, ignored
};

// The whole entries of the buffer; a shorter tail is counted, not read.
void decodePrjEntries(std::span<const std::uint8_t> data, PrjEntries& out);

// The stamp of an MS-DOS date and time, written as they stand (local time). A value out
// of range (month 0, day 0 or past the month's end, hour 24, minute 60, seconds 60)
// leaves the stamp unset: false.
bool dosDateStamp(std::uint16_t date, std::uint16_t time, DateStamp& out);

}  // namespace zeq::oldproject
