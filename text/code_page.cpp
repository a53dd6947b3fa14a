#include "text/code_page.hpp"

#include <cstddef>

namespace zeq {

namespace {

// The tables are built from cleared tables, each OEM code visited once: an OEM entry can
// already hold a fixed assignment when a fixed pair arrives only if the list names that
// OEM code twice. It does not.
constexpr bool eachOemCodeOnce() {
  for (std::size_t i = 1; i < kOemAnsiFixedPairs.size(); ++i)
    if (kOemAnsiFixedPairs[i - 1].oem >= kOemAnsiFixedPairs[i].oem) return false;
  return true;
}
static_assert(eachOemCodeOnce(), "an OEM code with two fixed pairs");

}  // namespace

ANSI_OEM_Cnvrt::ANSI_OEM_Cnvrt() { buildTables(); }

void ANSI_OEM_Cnvrt::buildTables() {
  ansiToOem.fill(0);
  ansiDefault.fill(0);
  oemDefault.fill(0);
  oemToAnsi.fill(0);

  std::array<int, 256> fixedAnsi{};  // 0: no fixed pair
  for (const OemAnsiPair& p : kOemAnsiFixedPairs) fixedAnsi[p.oem] = p.ansi;

  for (int b = 255; b >= 32; --b) {
    const bool identity = fixedAnsi[b] == 0;
    const int c = identity ? b : fixedAnsi[b];
    const auto ub = static_cast<std::uint8_t>(b);
    oemToAnsi[b] = static_cast<std::uint8_t>(c);
    oemDefault[b] = identity ? 1 : 0;

    if (ansiToOem[c] == 0) {
      ansiToOem[c] = ub;
      ansiDefault[c] = identity ? 1 : 0;
    } else if (!identity && ansiDefault[c] == 1) {
      // A fixed pair outranks an identity default; the entry is then no default any more.
      ansiToOem[c] = ub;
      ansiDefault[c] = 0;
    }
    // An identity default never replaces; of two fixed pairs the earlier (higher OEM
    // code) stays.
  }
}

}  // namespace zeq
