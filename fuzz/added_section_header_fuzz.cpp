// Any bytes as the first bytes of a file added to a project, read as the additions read
// them: the header through the header reader (the format detected), its number item made
// the new section's number and sub-numbers, and the same bytes taken as a number item
// themselves. The number field must stay terminated, a sub-number byte is either empty
// or marked present, and the number is either six digits or at most five characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "store/master_file_description.hpp"
#include "store/hdr_utils.hpp"
#include "store/section_entry.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void check(std::string_view numberText) {
  zeq::SectionDescription d;
  zeq::setNumberFromHeaderText(d, numberText);
  require(d.number[6] == 0);
  for (std::uint8_t suffix : {d.suffix1, d.suffix2}) require(suffix == 0 || (suffix & 0x80) != 0);
  require(d.suffix2 == 0 || d.suffix1 != 0);
  if (d.number[5] != 0) {
    for (int i = 0; i < 6; ++i) require(isDigit(d.number[static_cast<std::size_t>(i)]));
  } else {
    require(std::strlen(d.number.data()) <= 5);
    require(d.suffix1 == 0 && d.suffix2 == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes.substr(0, 64));

  for (const int language : {0, 1, 2}) {
    zeq::HDRUtils h;
    h.headerLanguage = language;
    h.layoutNumber = 1;
    h.resetHeaderGrid();
    if (h.loadHeader(nullptr, bytes, zeq::formatkind::kOther) == 0 || h.loaded == 0) continue;
    check(h.findSectionNumberText());
  }
  return 0;
}
