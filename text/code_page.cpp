#include "text/code_page.hpp"

#include <cstddef>

#include "platform/codepage/codepage.hpp"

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

// The ANSI punctuation that the table leaves without an OEM code, as the ASCII character
// it looks like.
struct Lookalike {
  std::uint8_t ansi;
  char ascii;
};
constexpr std::array<Lookalike, 10> kLookalikes = {{
    {0x82, ','},   // single low quotation mark
    {0x84, '"'},   // double low quotation mark
    {0x85, '.'},   // ellipsis: one byte, so the text keeps its length
    {0x8B, '<'},   // single left angle quotation mark
    {0x91, '\''},  // left single quotation mark
    {0x92, '\''},  // right single quotation mark, the apostrophe of typed text
    {0x93, '"'},   // left double quotation mark
    {0x94, '"'},   // right double quotation mark
    {0x96, '-'},   // en dash
    {0x97, '-'},   // em dash
}};

std::array<char, 256> buildAnsiToOemText() {
  const ANSI_OEM_Cnvrt tables;
  std::array<char, 256> out{};
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    char c = static_cast<char>(tables.ansiToOem[u]);
    if (c == 0) {
      if (u < 0x20) {
        c = ' ';
      } else if (u == 0xA0) {
        c = static_cast<char>(0xB0);
      } else {
        for (const Lookalike& l : kLookalikes)
          if (l.ansi == u) c = l.ascii;
        if (c == 0) {
          // A character CP437 has in its upper half (the lower half is the table's).
          const std::string oem =
              codepage::utf8ToCp437(codepage::cp1252ToUtf8(std::string(1, static_cast<char>(u))), '\0');
          if (oem.size() == 1 && static_cast<unsigned char>(oem[0]) >= 0x80) c = oem[0];
        }
        if (c == 0) c = '?';
      }
    }
    out[u] = c;
  }
  return out;
}

const std::array<char, 256>& ansiToOemTextTable() {
  static const std::array<char, 256> table = buildAnsiToOemText();
  return table;
}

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

char ansiToOemChar(char ansi) { return ansiToOemTextTable()[static_cast<unsigned char>(ansi)]; }

std::string ansiToOemText(std::string_view ansi) {
  const std::array<char, 256>& table = ansiToOemTextTable();
  std::string out(ansi.size(), ' ');
  for (std::size_t i = 0; i < ansi.size(); ++i) out[i] = table[static_cast<unsigned char>(ansi[i])];
  return out;
}

}  // namespace zeq
