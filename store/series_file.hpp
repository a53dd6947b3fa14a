#pragma once
// The series file: the texts of a series print in one file that the section editor reads
// ("/PRINTDOCUMENTSERIES"). All integers are 32-bit little-endian: the count n, n
// offsets (entry i at byte 4 x i: where section i's text starts, 0 when it has none), then
// the texts one after the other without separators; a text runs to the next non-zero
// offset, the last to the end of the file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::files {
class File;
}

namespace zeq::series {

// Builds a series file on an open, empty file.
class SeriesFileWriter {
 public:
  explicit SeriesFileWriter(files::File& file) : file_(file) {}
  // The count and its zero entries. 0 or the file's code.
  int begin(std::uint32_t count);
  // Section `index` (1 to n) with its text: true when the text went in. An empty text, or
  // one whose append or entry fails, leaves entry `index` at 0 and the file cut back to
  // where the text would have started, so the next text lands there.
  bool add(std::uint32_t index, std::string_view text);
  // Zeroes again the entries whose failed write may have left part of an offset: 0, or
  // the file's code while one of them still cannot be written. Called by add too.
  int finish();

 private:
  files::File& file_;
  std::vector<std::uint32_t> toZero_;
  std::uint32_t count_ = 0;
  std::uint64_t end_ = 0;
};

// A series file read back: entry i-1 holds section i's text, none when it has none.
// Refused (nullopt): a file shorter than its count's table, a non-zero offset inside the
// table or past the end, or offsets that go back.
std::optional<std::vector<std::optional<std::string>>> readSeriesFile(std::span<const std::uint8_t> bytes);

// The n-th text that a section contributed (1 for the first non-empty entry), none
// when there are fewer.
std::optional<std::string> nthSeriesText(const std::vector<std::optional<std::string>>& entries, int n);

}  // namespace zeq::series
