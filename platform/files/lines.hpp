#pragma once
// Line lists: files read and written as lines, and text buffers split into lines. Text
// lines are bytes (code page 437) and may hold NUL. Files have no text mode here: the
// line functions write and drop the CR of CR LF themselves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::files {

using Lines = std::vector<std::string>;

// Empties `lines`, then adds each line of the file: lines end at LF, and a CR just before
// the LF is dropped; a last line without LF counts, an empty file gives no line.
// 0, -40, -48 (also for what is not a regular file), -53.
int readFileLines(const std::string& path, Lines& lines);

// Writes each line followed by CR LF, opening by the mode bits as writeWholeFile does;
// same codes.
int writeFileLines(const std::string& path, const Lines& lines, unsigned flags);

// Every line followed by CR LF.
std::string joinWithCrLf(const Lines& lines);

inline constexpr std::size_t kMaxHeaderRoom = 1024;

// out := n bytes of header room (zeros, for the caller to fill) followed by every line
// and CR LF, without a terminating zero; n grows by the lines' bytes. -59 when n > 1024
// (out and n untouched).
int joinHeaderAndLines(std::string& out, std::size_t& n, const Lines& lines);

struct DelimiterCount {
  char opening = '{';
  char closing = '}';
  std::int16_t balance = 0;  // openings minus closings, kept in 16 bits
};
// Counts both characters over all lines; sets the balance and returns the opening count.
int countDelimiterBalance(DelimiterCount& count, const Lines& lines);

// Splits a text buffer into lines (copies; the buffer is not kept). A line end is
// looked for only within 255 bytes of the line's start: a longer line and everything
// after it become one last line, as do bytes after the last LF. The CR of a CR LF pair is
// dropped; any other byte before a LF is kept.
class FileParser {
 public:
  static constexpr std::size_t kWindow = 255;

  FileParser(const char* text, std::size_t length);
  explicit FileParser(std::string_view text) : FileParser(text.data(), text.size()) {}

  const Lines& lines() const { return lines_; }
  std::size_t size() const { return lines_.size(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  // The length of the longest line in bytes.
  std::uint32_t longestLine() const { return longest_; }

 private:
  void add(std::string line);

  Lines lines_;
  std::uint32_t longest_ = 0;
};

}  // namespace zeq::files
