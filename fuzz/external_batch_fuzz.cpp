// Any bytes as a batch file of external sections: each line is read into number, title
// and page count, and every field comes back within its bound; a line the batch adds has a
// number the checks take. The bytes are also a second path completed against a base.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/section_commands/external_section_properties.hpp"
#include "platform/codepage/codepage.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void checkLine(std::string_view line) {
  using namespace zeq::ui;
  const BatchLine b = readExternalBatchLine(line);
  // A refused field is shown cut: at most its bytes each made three of UTF-8, and "...".
  require(b.refused.size() <= 3 * BatchLine::kMaxRefusedShown + 3);
  require(zeq::codepage::isValidUtf8(b.refused));
  require(b.title.size() <= zeq::SectionDescription::kMaxTitle);
  switch (b.status) {
    case BatchLineStatus::added:
    case BatchLineStatus::noPageCount:
      require(b.number.size() >= 1 && b.number.size() <= 6 && allDigits(b.number));
      require(validateSectionNumber(b.number, nullptr));
      require(b.refused.empty());
      if (b.status == BatchLineStatus::noPageCount) require(b.title.empty() && b.pageCount == 0);
      break;
    case BatchLineStatus::noSeparator: require(line.find_first_of("\t, ") == std::string_view::npos); [[fallthrough]];
    case BatchLineStatus::badNumber:
    case BatchLineStatus::badPageCount: require(b.number.empty() && b.title.empty() && b.pageCount == 0); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The lines as the batch reads them: up to each LF, without the CR before it.
  std::size_t start = 0;
  while (start <= bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    checkLine(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  // The whole input as a second path: completed text stays within the input, the base's
  // name and a few separators; an empty one is refused.
  std::string path(bytes);
  const std::string base = "C:\\Base\\folder\\drawing.pdf";
  const bool usable = zeq::ui::validateRelativePath(path, base, nullptr, false);
  require(usable == !bytes.empty());
  require(path.size() <= bytes.size() + base.size() + 4);
  if (usable && path != "\\") require(path.find('/') == std::string::npos);
  return 0;
}
