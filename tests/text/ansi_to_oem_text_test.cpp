#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/code_page.hpp"

namespace {

using zeq::ANSI_OEM_Cnvrt;
using zeq::ansiToOemChar;
using zeq::ansiToOemText;

// What the ANSI codes that the fixed table leaves at 0 become (control bytes aside).
const std::map<int, int> kNoTableEntry = {
    {0x80, '?'},  {0x81, '?'},  {0x82, ','},  {0x83, 0x9F}, {0x84, '"'},  {0x85, '.'},  {0x86, '?'},
    {0x87, '?'},  {0x88, '?'},  {0x89, '?'},  {0x8A, '?'},  {0x8B, '<'},  {0x8C, '?'},  {0x8D, '?'},
    {0x8E, '?'},  {0x8F, '?'},  {0x90, '?'},  {0x91, '\''}, {0x92, '\''}, {0x93, '"'},  {0x94, '"'},
    {0x95, '?'},  {0x96, '-'},  {0x97, '-'},  {0x98, '?'},  {0x99, '?'},  {0x9A, '?'},
    {0xA0, 0xB0},  // the no-break space is the section text's hard blank
    {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xAC, 0xAA}, {0xAE, '?'},  {0xAF, '?'},
    {0xF1, 0xA4}, {0xF8, '?'},  {0xFD, '?'},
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
      EXPECT_EQ(fixed, 0);
      EXPECT_EQ(out, ' ');
    } else if (auto it = kNoTableEntry.find(b); it != kNoTableEntry.end()) {
      EXPECT_EQ(fixed, 0) << "the table has an entry after all";
      EXPECT_EQ(out, it->second);
    } else {
      // Where the table has an entry it holds, so text the writers turned into ANSI
      // comes back as it was.
      EXPECT_NE(fixed, 0) << "a byte the table lacks with no rule of its own";
      EXPECT_EQ(out, fixed);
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
      {"Caf\xE9 d\x92" "Espa\xF1" "a", "Caf\x82 d'Espa\xA4" "a"},
      {"\x93" "Quoted\x94 \x96 \x85", "\"Quoted\" - ."},
      {std::string("a\0b\tc\r\n", 7), "a b c  "},
      {"\xA3" "5\xA0\xA2", "\x9C" "5\xB0\x9B"},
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
