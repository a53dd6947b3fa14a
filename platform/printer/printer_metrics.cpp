#include "platform/printer/printer_metrics.hpp"

#include <climits>
#include <cstdint>

namespace zeq::printer {

int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t quotient = product / c;
  const std::int64_t remainder = product % c;
  // Half away from zero: a remainder of at least half the divisor moves the quotient
  // one step further from zero, in the direction of the true result's sign.
  const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  const std::int64_t absDivisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
  if (2 * absRemainder >= absDivisor) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}

int resolutionFromText(std::string_view text) {
  std::size_t i = 0;
  long x = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && x < 1000000) x = x * 10 + (text[i++] - '0');
  if (i == 0 || x == 0 || x >= 1000000) return 0;
  if (i < text.size() && text[i] == 'x') {
    // The vertical value is not needed, but it has to be a number.
    std::size_t start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return 0;
  }
  const std::string_view unit = text.substr(i);
  if (unit == "dpi") return static_cast<int>(x);
  if (unit == "dpcm") return static_cast<int>((x * 254 + 50) / 100);
  return 0;
}

}  // namespace zeq::printer
