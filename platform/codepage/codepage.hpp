#pragma once
// The one place where text changes code page. Inside the program text is code page 437
// bytes as the files store them; section titles in entries are Windows-1252 (ANSI).
// Besides the display conversions (UTF-8) stand the fixed OEM (code page 437) <-> ANSI
// (Windows-1252) tables through which section text becomes ANSI (RTF, titles) and
// converted ANSI text comes back as OEM bytes (import); they are built from the two
// display code pages, so both always agree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeq::codepage {

// Code page 437 to UTF-8 for display: 0x00-0x7F stay as they are (section text uses
// the control bytes as controls), 0x80-0xFF become their code page 437 characters.
std::string cp437ToUtf8(std::string_view cp437);
// UTF-8 (command-line input) to code page 437; characters without a place become
// `replacement`; malformed UTF-8 sequences become `replacement` too.
std::string utf8ToCp437(std::string_view utf8, char replacement = '?');

// Windows-1252 to UTF-8 (the five unassigned bytes map to U+FFFD).
std::string cp1252ToUtf8(std::string_view cp1252);
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// Windows-1252 text in upper case, byte for byte: a-z, the accented small letters
// (0xE0-0xFE but the division sign 0xF7), and the small s, oe and z with caron or
// ligature (0x9A, 0x9C, 0x9E) and y with diaeresis (0xFF) become their capitals. The
// sharp s and the micro sign, whose capitals the code page lacks, and every other byte
// stay as they are.
std::string upperCaseCp1252(std::string_view cp1252);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// The length of the UTF-8 sequence that starts at `i` by its lead byte (1 for a stray
// byte), never past the end of `s`.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);
// Host bytes (file paths as the file system gives them) for display: as they are when
// they are UTF-8, else read byte by byte as Windows-1252, so that a path written by an
// older program still shows readably instead of as replacement characters.
std::string hostToUtf8(std::string_view host);

}  // namespace zeq::codepage

namespace zeq {

struct OemAnsiPair {
  std::uint8_t oem;
  std::uint8_t ansi;
};

// Where section text gives a code page 437 byte a meaning of its own, that meaning goes to
// ANSI instead of the code page's character: 0xB0 is the hard blank (the writers make it a
// no-break space), 0xED is the o-slash of the entity table (the diameter sign, written
// with the capital) and 0xFC is its superscript three. The ANSI sides of the last two come
// back to those bytes; the no-break space comes back as CP437's own (0xFF).
inline constexpr std::array<OemAnsiPair, 3> kSectionTextPairs = {{
    {0xB0, 0xA0},
    {0xED, 0xD8},
    {0xFC, 0xB3},
}};

// The character both code pages lack.
inline constexpr std::uint8_t kNoCounterpart = '?';

class ANSI_OEM_Cnvrt {
 public:
  ANSI_OEM_Cnvrt();

  // Fills the four tables afresh: every character of 32-255 that both code pages hold
  // maps to itself, the section text pairs above as listed, the rest to '?'. Codes 0-31
  // are control bytes in section text and stay 0 in both directions.
  void buildTables();

  // Bytes 0-31 have no entry and convert to 0.
  char toAnsi(char oem) const { return static_cast<char>(oemToAnsi[static_cast<unsigned char>(oem)]); }
  char toOem(char ansi) const { return static_cast<char>(ansiToOem[static_cast<unsigned char>(ansi)]); }

  // In this order.
  std::array<std::uint8_t, 256> ansiToOem{};
  std::array<std::uint8_t, 256> ansiDefault{};  // 1: no OEM counterpart, the entry is '?'
  std::array<std::uint8_t, 256> oemDefault{};   // 1: no ANSI counterpart, the entry is '?'
  std::array<std::uint8_t, 256> oemToAnsi{};
  std::string scratch = " ";  // one character for writers that convert char by char
};

// ANSI (Windows-1252) text to OEM (code page 437) for text that goes into a section:
// control bytes (0x00 included) become blanks and the no-break space the section text's
// hard blank (0xB0); a character code page 437 holds too goes to it (the table above);
// of the rest, curly quotes, dashes and the ellipsis become one ASCII look-alike each,
// and anything else '?'. Never writes 0, and one byte out for each byte in, so marks
// kept beside the text stay aligned.
char ansiToOemChar(char ansi);
std::string ansiToOemText(std::string_view ansi);

}  // namespace zeq
