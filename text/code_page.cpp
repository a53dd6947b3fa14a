#include "text/code_page.hpp"

#include <cstddef>

#include "platform/codepage/codepage.hpp"

namespace zeq {

namespace {

// The byte of the other code page that holds the same character, through the display
// tables; false when that code page lacks it.
bool sameCharacter(std::uint8_t b, bool fromOem, std::uint8_t& out) {
  const std::string one(1, static_cast<char>(b));
  const std::string other = fromOem ? codepage::utf8ToCp1252(codepage::cp437ToUtf8(one), '\0')
                                    : codepage::utf8ToCp437(codepage::cp1252ToUtf8(one), '\0');
  if (other.size() != 1 || other[0] == '\0') return false;
  out = static_cast<std::uint8_t>(other[0]);
  return true;
}

// The ANSI punctuation that code page 437 lacks, as the ASCII character it looks like.
struct Lookalike {
  std::uint8_t ansi;
  char ascii;
};
constexpr std::array<Lookalike, 11> kLookalikes = {{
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
    {0x9B, '>'},   // single right angle quotation mark
}};

std::array<char, 256> buildAnsiToOemText() {
  const ANSI_OEM_Cnvrt tables;
  std::array<char, 256> out{};
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    char c = static_cast<char>(tables.ansiToOem[u]);
    if (u < 0x20) {
      c = ' ';
    } else if (u == 0xA0) {
      c = static_cast<char>(0xB0);
    } else if (tables.ansiDefault[u]) {
      for (const Lookalike& l : kLookalikes)
        if (l.ansi == u) c = l.ascii;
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
  for (int b = 32; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    std::uint8_t to = 0;
    if (sameCharacter(u, true, to)) {
      oemToAnsi[u] = to;
    } else {
      oemToAnsi[u] = kNoCounterpart;
      oemDefault[u] = 1;
    }
    if (sameCharacter(u, false, to)) {
      ansiToOem[u] = to;
    } else {
      ansiToOem[u] = kNoCounterpart;
      ansiDefault[u] = 1;
    }
  }
  for (const OemAnsiPair& p : kSectionTextPairs) {
    oemToAnsi[p.oem] = p.ansi;
    oemDefault[p.oem] = 0;
    // The no-break space keeps its own counterpart; the others come back.
    if (ansiDefault[p.ansi]) {
      ansiToOem[p.ansi] = p.oem;
      ansiDefault[p.ansi] = 0;
    }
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
