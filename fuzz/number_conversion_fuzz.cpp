// Any bytes as one line of a text file whose section numbers are converted. The first
// byte picks which old numbers the table double knows, what it answers and whether the
// new numbers keep their blanks; the rest is the line. Every search must end, and undoing
// the reported replacements must give back the line exactly: nothing outside the
// replaced numbers may change.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/number_conversion.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool spaced = mode & 0x01;
  int asked = 0;
  const zeq::NumberLookup lookup = [&](std::string_view old) -> std::optional<std::string> {
    ++asked;
    require(!old.empty() && old.size() <= line.size() + 64 * static_cast<std::size_t>(asked));
    if ((mode & 0x02) && (old.back() & 1)) return std::nullopt;
    // Answers of every shape the table may hold: six digits, short, long, with blanks, or
    // text that looks like an old number itself.
    switch ((mode >> 2) & 0x03) {
      case 0: return std::string("013300");
      case 1: return std::string(old.substr(0, 3));
      case 2: return std::string(old) + std::string(old);
      default: return std::string("01330 ") + std::string(old);
    }
  };
  const zeq::LineConversion c = zeq::convertSectionNumbersInLine(line, lookup, spaced);
  require(c.converted == static_cast<int>(c.replaced.size()));
  require(asked == c.converted + static_cast<int>(c.unknown.size()));
  // Undo from the last replacement back.
  std::string undone = c.line;
  for (auto it = c.replaced.rbegin(); it != c.replaced.rend(); ++it) {
    require(it->position + it->newNumber.size() <= undone.size());
    require(undone.compare(it->position, it->newNumber.size(), it->newNumber) == 0);
    undone.replace(it->position, it->newNumber.size(), it->oldNumber);
  }
  require(undone == line);
  return 0;
}
