#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/codepage/codepage.hpp"

namespace {

using zeq::ANSI_OEM_Cnvrt;
using zeq::ansiToOemChar;
using zeq::ansiToOemText;

// Where the import's own rules decide rather than the table: the no-break space is the
// section text's hard blank, and punctuation CP437 lacks becomes a look-alike.
const std::map<int, int> kImportRules = {
    {0x82, ','}, {0x84, '"'}, {0x85, '.'}, {0x8B, '<'}, {0x91, '\''}, {0x92, '\''},
    {0x93, '"'}, {0x94, '"'}, {0x96, '-'}, {0x97, '-'}, {0x9B, '>'},  {0xA0, 0xB0},
};
// What the table gives a few bytes: the same character, or '?' where CP437 lacks it
// (never some unrelated letter or box-drawing byte).
const std::map<int, int> kTableSpots = {
    {0x80, '?'},  {0x83, 0x9F}, {0x99, '?'}, {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA4, '?'},
    {0xA5, 0x9D}, {0xAC, 0xAA}, {0xAE, '?'}, {0xB0, 0xF8}, {0xC0, '?'},  {0xC3, '?'},  {0xE0, 0x85},
    {0xE3, '?'},  {0xF1, 0xA4}, {0xF5, '?'}, {0xF8, '?'},  {0xFD, '?'},  {0x7E, '~'},
};

TEST(AnsiToOemText, EveryByteHasAnOemCodeAndNoneBecomesZero) {
  const ANSI_OEM_Cnvrt table;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto in = static_cast<char>(b);
    const int out = static_cast<unsigned char>(ansiToOemChar(in));
    EXPECT_NE(out, 0);
    const int fixed = table.ansiToOem[static_cast<std::size_t>(b)];
    if (b < 0x20) {
      EXPECT_EQ(out, ' ');
    } else if (auto it = kImportRules.find(b); it != kImportRules.end()) {
      EXPECT_EQ(out, it->second);
    } else {
      // Elsewhere the table holds, so text the writers turned into ANSI comes back as it
      // was.
      EXPECT_EQ(out, fixed);
      if (auto spot = kTableSpots.find(b); spot != kTableSpots.end()) {
        EXPECT_EQ(out, spot->second);
      }
    }
  }
}

TEST(AnsiToOemText, TextKeepsItsLengthAndItsNulBytesBecomeBlanks) {
  struct Case {
    std::string ansi;
    std::string oem;
  } cases[] = {
      {"", ""},
      {"Plain 01 33 00", "Plain 01 33 00"},
      {"Caf\xE9 d\x92" "Espa\xF1" "a",
       "Caf\x82 d'Espa\xA4" "a"},
      {"\x93" "Quoted\x94 \x96 \x85", "\"Quoted\" - ."},
      {std::string("a\0b\tc\r\n", 7), "a b c  "},
      {"\xA3" "5\xA0\xA2",
       "\x9C" "5\xB0\x9B"},
      {"\x80 \x99", "? ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    const std::string out = ansiToOemText(c.ansi);
    EXPECT_EQ(out, c.oem);
    EXPECT_EQ(out.size(), c.ansi.size());
    EXPECT_EQ(out.find('\0'), std::string::npos);
  }
}

}  // namespace
