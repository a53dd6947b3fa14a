#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"

namespace {

using zeq::ANSI_OEM_Cnvrt;
namespace codepage = zeq::codepage;

std::vector<std::uint8_t> fieldOrder(const ANSI_OEM_Cnvrt& t) {
  std::vector<std::uint8_t> out;
  for (const auto* table : {&t.ansiToOem, &t.ansiDefault, &t.oemDefault, &t.oemToAnsi})
    out.insert(out.end(), table->begin(), table->end());
  return out;
}

// The golden file was made once by the script beside it from Python's own cp437 and
// cp1252 codecs, apart from this code.
TEST(OemAnsiTables, MatchTheGoldenFileInFieldOrder) {
  std::ifstream in(ZEQ_FIXTURES_DIR "/code_page/oem_ansi_tables.bin", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(golden.size(), 1024u);
  const ANSI_OEM_Cnvrt tables;
  const std::vector<std::uint8_t> built = fieldOrder(tables);
  for (std::size_t i = 0; i < golden.size(); ++i)
    EXPECT_EQ(built[i], golden[i]) << "table " << i / 256 << " entry " << i % 256;
}

TEST(OemAnsiTables, SpotChecks) {
  const ANSI_OEM_Cnvrt t;
  struct Case {
    const char* what;
    int oem, ansi;
  } both[] = {
      {"e acute", 130, 233}, {"A", 65, 65},          {"E acute", 0x90, 0xC9}, {"cent", 155, 162},
      {"pound", 156, 163},   {"yen", 157, 165},      {"f hook", 159, 131},    {"n tilde", 164, 241},
      {"sharp s", 225, 223}, {"degree", 248, 176},   {"tilde", 126, 126},     {"backslash", 92, 92},
      {"braces", 123, 123},  {"no-break", 255, 160}, {"o-slash", 237, 216},   {"superscript 3", 252, 179},
  };
  for (const Case& c : both) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.oemToAnsi[c.oem], c.ansi);
    EXPECT_EQ(t.ansiToOem[c.ansi], c.oem);
  }
  EXPECT_EQ(t.toAnsi('\x9C'), '\xA3');
  EXPECT_EQ(t.toOem('\xC9'), '\x90');
  // The hard blank goes out as a no-break space, which comes back as CP437's own.
  EXPECT_EQ(t.oemToAnsi[0xB0], 0xA0);
  // Letters CP437 lacks are not some box-drawing byte.
  for (int ansi : {0xC0, 0xC3, 0xE3, 0xF5, 0xA4}) EXPECT_EQ(t.ansiToOem[ansi], '?') << ansi;
  // Greek and box drawing are not ANSI letters.
  for (int oem : {0xE0, 0xE3, 0xC4, 0xDB}) EXPECT_EQ(t.oemToAnsi[oem], '?') << oem;
  EXPECT_EQ(t.scratch, " ");
}

// Over every byte: where both code pages hold the character, it goes over and comes back
// unchanged; where the other lacks it the entry is '?' with its default flag set; control
// bytes have no entry.
TEST(OemAnsiTables, EveryByteGoesToTheSameCharacterOrToAQuestionMark) {
  const ANSI_OEM_Cnvrt t;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    if (b < 32) {
      EXPECT_EQ(t.oemToAnsi[b], 0);
      EXPECT_EQ(t.ansiToOem[b], 0);
      EXPECT_EQ(t.oemDefault[b] + t.ansiDefault[b], 0);
      continue;
    }
    const std::string oemAsAnsi = codepage::utf8ToCp1252(codepage::cp437ToUtf8(one), '\0');
    const bool sectionTextPair = std::any_of(zeq::kSectionTextPairs.begin(), zeq::kSectionTextPairs.end(),
                                             [&](const zeq::OemAnsiPair& p) { return p.oem == b; });
    if (oemAsAnsi[0] != '\0') {
      EXPECT_EQ(t.oemToAnsi[b], static_cast<unsigned char>(oemAsAnsi[0]));
      EXPECT_EQ(t.ansiToOem[t.oemToAnsi[b]], b) << "no round trip";
      EXPECT_EQ(t.oemDefault[b], 0);
    } else if (!sectionTextPair) {
      EXPECT_EQ(t.oemToAnsi[b], '?');
      EXPECT_EQ(t.oemDefault[b], 1);
    }
    const std::string ansiAsOem = codepage::utf8ToCp437(codepage::cp1252ToUtf8(one), '\0');
    if (ansiAsOem[0] != '\0') {
      EXPECT_EQ(t.ansiToOem[b], static_cast<unsigned char>(ansiAsOem[0]));
      EXPECT_EQ(t.oemToAnsi[t.ansiToOem[b]], b) << "no round trip";
      EXPECT_EQ(t.ansiDefault[b], 0);
    } else if (t.ansiDefault[b] == 1) {
      EXPECT_EQ(t.ansiToOem[b], '?');
    } else {
      // Only the section text pairs bring an ANSI character CP437 lacks back.
      EXPECT_EQ(t.oemToAnsi[t.ansiToOem[b]], b);
    }
  }
  // Building again starts from cleared tables and gives the same result.
  ANSI_OEM_Cnvrt again;
  const std::vector<std::uint8_t> first = fieldOrder(again);
  again.buildTables();
  EXPECT_EQ(fieldOrder(again), first);
}

}  // namespace
