// Any bytes as a section-titles cross-walk file: the reader ends, names a line of the file
// for each problem, and hands on only rows that keep every rule the table's readers rely
// on; a file with a problem hands on nothing to write.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "store/section_titles_import.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void checkTitle(std::string_view t) {
  require(!t.empty());
  require(zeq::codepage::isValidUtf8(t));
  // Windows-1252 keeps it byte for byte, at most the table's 255 characters.
  const std::string ansi = zeq::codepage::utf8ToCp1252(t, '\0');
  require(ansi.size() <= 255);
  require(ansi.find('\0') == std::string::npos);
  require(zeq::codepage::cp1252ToUtf8(ansi) == t);
  for (char c : ansi) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zeq::CrossWalkFile file = zeq::readCrossWalkCsv(bytes);
  // Lines are counted from 1 and never beyond the file's lines.
  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  int last = 0;
  for (const zeq::CrossWalkProblem& p : file.problems) {
    require(p.line >= 1 && static_cast<std::size_t>(p.line) <= lines);
    require(p.line >= last);
    require(!p.text.empty());
    last = p.line;
  }
  require(!file.problems.empty() || !file.rows.empty());
  for (const zeq::CrossWalkRow& r : file.rows) {
    require(r.line >= 2 && static_cast<std::size_t>(r.line) <= lines);
    require(r.mf1995.size() == 5 && allDigits(std::string_view(r.mf1995).substr(1)));
    require(r.mf2004.size() == 6 && allDigits(r.mf2004));
    checkTitle(r.eTitle1995);
    checkTitle(r.fTitle1995);
    checkTitle(r.eTitle2004);
    checkTitle(r.fTitle2004);
  }
  return 0;
}
