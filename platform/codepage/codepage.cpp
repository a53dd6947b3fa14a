#include "platform/codepage/codepage.hpp"

#include <algorithm>
#include <cstddef>
#include <array>
#include <cstdint>
#include <utility>

namespace zeq::codepage {

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

// Bytes 0x80-0xFF of code page 437.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Bytes 0x80-0x9F of Windows-1252; 0 marks the five unassigned bytes. 0xA0-0xFF are
// U+00A0-U+00FF.
constexpr std::array<char16_t, 32> kCp1252Block80 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 0x98
};

using Pair = std::pair<char16_t, std::uint8_t>;  // character, byte

template <std::size_t N>
std::array<Pair, N> sortedInverse(const std::array<char16_t, N>& table, unsigned firstByte) {
  std::array<Pair, N> inv{};
  for (std::size_t i = 0; i < N; ++i) inv[i] = {table[i], static_cast<std::uint8_t>(firstByte + i)};
  std::sort(inv.begin(), inv.end());
  return inv;
}

template <std::size_t N>
bool lookUp(const std::array<Pair, N>& inv, char32_t c, std::uint8_t& out) {
  if (c == 0 || c > 0xFFFF) return false;
  auto it = std::lower_bound(inv.begin(), inv.end(), Pair{static_cast<char16_t>(c), 0});
  if (it == inv.end() || it->first != c) return false;
  out = it->second;
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the character at s[i] and moves i past it. A malformed sequence (a stray
// continuation byte, a byte that never starts one, an overlong form, a surrogate, a
// value above U+10FFFF, or one cut short by the end or by a byte that does not
// continue it) is taken whole and gives U+FFFD once.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  std::size_t more;
  char32_t c;
  char32_t least;
  if (b >= 0xC0 && b <= 0xDF) {
    more = 1, c = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2, c = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF7) {
    more = 3, c = b & 0x07, least = 0x10000;
  } else {
    return kReplacementChar;
  }
  for (; more > 0; --more) {
    if (i >= s.size()) return kReplacementChar;
    auto cb = static_cast<unsigned char>(s[i]);
    if ((cb & 0xC0) != 0x80) return kReplacementChar;  // that byte starts the next character
    c = (c << 6) | (cb & 0x3F);
    ++i;
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementChar;
  return c;
}

}  // namespace

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto b = static_cast<unsigned char>(ch);
    appendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kCp437High[b - 0x80]});
  }
  return out;
}

std::string utf8ToCp437(std::string_view utf8, char replacement) {
  static const auto inverse = sortedInverse(kCp437High, 0x80);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = decodeUtf8(utf8, i);
    std::uint8_t b = 0;
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else if (lookUp(inverse, c, b))
      out.push_back(static_cast<char>(b));
    else
      out.push_back(replacement);
  }
  return out;
}

std::string cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (char ch : cp1252) {
    auto b = static_cast<unsigned char>(ch);
    char32_t c = b;
    if (b >= 0x80 && b <= 0x9F) {
      c = kCp1252Block80[b - 0x80];
      if (c == 0) c = kReplacementChar;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
  static const auto inverse = sortedInverse(kCp1252Block80, 0x80);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = decodeUtf8(utf8, i);
    std::uint8_t b = 0;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
      out.push_back(static_cast<char>(c));
    else if (lookUp(inverse, c, b))  // U+0080-U+009F and U+FFFD have no place
      out.push_back(static_cast<char>(b));
    else
      out.push_back(replacement);
  }
  return out;
}

std::string upperCaseCp1252(std::string_view cp1252) {
  std::string out(cp1252);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned char upper = b;
    if (b >= 'a' && b <= 'z')
      upper = static_cast<unsigned char>(b - 0x20);
    else if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
      upper = static_cast<unsigned char>(b - 0x20);
    else if (b == 0x9A || b == 0x9C || b == 0x9E)  // š œ ž
      upper = static_cast<unsigned char>(b - 0x10);
    else if (b == 0xFF)  // ÿ
      upper = 0x9F;
    ch = static_cast<char>(upper);
  }
  return out;
}

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (b >= 0xF0)
    n = 4;
  else if (b >= 0xE0)
    n = 3;
  else if (b >= 0xC0)
    n = 2;
  return std::min(n, s.size() - i);
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    // A replacement character taken from the text itself is valid; one made by the
    // decoder for a malformed sequence is not.
    if (decodeUtf8(bytes, i) == kReplacementChar && bytes.substr(start, i - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string hostToUtf8(std::string_view host) {
  if (isValidUtf8(host)) return std::string(host);
  return cp1252ToUtf8(host);
}

}  // namespace zeq::codepage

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
