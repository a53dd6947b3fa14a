/*
 * Turns bytes into line lists and back. readFileLines() and FileParser both split at LF and drop a
 * CR before it, but only FileParser limits how far it looks for the LF. Writing goes through
 * joinWithCrLf(), which also supplies the text behind the header room in joinHeaderAndLines().
 */
#include "platform/files/lines.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/files/file_codes.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq::files {

int readFileLines(const std::string& path, Lines& lines) {
  lines.clear();
  std::string text;
  const int r = readWholeFile(path, text);
  if (r == kShortRead) return kReadFailed;  // the file changed under us
  if (r != 0) return r;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    std::size_t end = lf;
    // The test against pos keeps an empty first line from reading before the buffer. A CR at the
    // very end without a LF stays: "a\r\nb\r" gives "a" and "b\r".
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(pos, end - pos));
    pos = lf + 1;
  }
  return 0;
}

std::string joinWithCrLf(const Lines& lines) {
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

int writeFileLines(const std::string& path, const Lines& lines, unsigned flags) {
  return writeWholeFile(path, joinWithCrLf(lines), flags);
}

// n is the header size going in and the total size coming out: 16 with the single line "ab"
// becomes 20. It must be set back before another call, or the old total counts as header room.
int joinHeaderAndLines(std::string& out, std::size_t& n, const Lines& lines) {
  if (n > kMaxHeaderRoom) return kHeaderTooLong;
  std::string joined(n, '\0');
  joined += joinWithCrLf(lines);
  n = joined.size();
  out = std::move(joined);
  return 0;
}

int countDelimiterBalance(DelimiterCount& count, const Lines& lines) {
  std::int64_t opening = 0, closing = 0;
  for (const auto& line : lines) {
    for (char c : line) {
      if (c == count.opening) ++opening;
      if (c == count.closing) ++closing;
    }
  }
  // For example, 40000 openings and no closings give -25536, while the returned count is still
  // 40000.
  count.balance = static_cast<std::int16_t>(opening - closing);  // wraps, as a 16-bit field does
  return static_cast<int>(std::min<std::int64_t>(opening, std::numeric_limits<int>::max()));
}

FileParser::FileParser(const char* text, std::size_t length) {
  if (!text) length = 0;
  std::size_t pos = 0;
  while (pos < length) {
    // The LF itself must lie inside the window, so at most 254 bytes, a CR included, can precede
    // it.
    const std::size_t window = std::min(kWindow, length - pos);
    const void* found = std::memchr(text + pos, '\n', window);
    if (!found) break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    std::size_t end = lf;
    if (end > pos && text[end - 1] == '\r') --end;
    add(std::string(text + pos, end - pos));
    pos = lf + 1;
  }
  if (pos < length) add(std::string(text + pos, length - pos));
}

void FileParser::add(std::string line) {
  longest_ = std::max(longest_, static_cast<std::uint32_t>(std::min<std::size_t>(line.size(), UINT32_MAX)));
  lines_.push_back(std::move(line));
}

}  // namespace zeq::files
