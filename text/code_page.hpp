#pragma once
// The fixed OEM (code page 437) <-> ANSI (Windows) tables: the one place where the data
// side turns section text into ANSI (RTF) and converted ANSI text back into OEM bytes
// (import). Display conversion to UTF-8 lives in platform/codepage/.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeq {

struct OemAnsiPair {
  std::uint8_t oem;
  std::uint8_t ansi;
};

// The pairs that are not the identity, plus the backslash and the braces, which count as
// fixed pairs so that no default ever claims them. Each OEM code occurs once.
inline constexpr std::array<OemAnsiPair, 46> kOemAnsiFixedPairs = {{
    {92, 92},   {123, 123}, {125, 125}, {128, 199}, {129, 252}, {130, 233}, {131, 226}, {132, 228},
    {133, 224}, {134, 229}, {135, 231}, {136, 234}, {137, 235}, {138, 232}, {139, 239}, {140, 238},
    {141, 236}, {142, 196}, {143, 197}, {144, 201}, {145, 230}, {146, 198}, {147, 244}, {148, 246},
    {149, 242}, {150, 251}, {151, 249}, {152, 255}, {153, 214}, {154, 220}, {160, 225}, {161, 237},
    {162, 243}, {163, 250}, {171, 189}, {172, 188}, {174, 171}, {175, 187}, {176, 126}, {224, 176},
    {230, 181}, {237, 216}, {241, 177}, {248, 176}, {252, 179}, {253, 178},
}};

class ANSI_OEM_Cnvrt {
 public:
  ANSI_OEM_Cnvrt();

  // Fills the four tables afresh (OEM 255 down to 32). Codes 0-31 stay 0 in both
  // directions.
  void buildTables();

  // Bytes 0-31 have no entry and convert to 0.
  char toAnsi(char oem) const { return static_cast<char>(oemToAnsi[static_cast<unsigned char>(oem)]); }
  char toOem(char ansi) const { return static_cast<char>(ansiToOem[static_cast<unsigned char>(ansi)]); }

  // In this order.
  std::array<std::uint8_t, 256> ansiToOem{};
  std::array<std::uint8_t, 256> ansiDefault{};  // 1: the entry is only the identity default
  std::array<std::uint8_t, 256> oemDefault{};   // 1: the entry is only the identity default
  std::array<std::uint8_t, 256> oemToAnsi{};
  std::string scratch = " ";  // one character for writers that convert char by char
};

// ANSI (Windows-1252) text to OEM (code page 437) for text that goes into a section:
// the table above wherever it has an entry, and where it has none (where toOem gives 0)
// a character CP437 also has goes to its CP437 code (n with tilde to 0xA4, the cent and
// pound signs to 0x9B and 0x9C), curly quotes, dashes and the ellipsis to one ASCII
// lookalike each, the no-break space to 0xB0 (the section text's hard blank), control
// bytes (0x00 included) to blanks and anything else to '?'. Never writes 0, and one byte
// out for each byte in, so marks kept beside the text stay aligned.
char ansiToOemChar(char ansi);
std::string ansiToOemText(std::string_view ansi);

}  // namespace zeq
