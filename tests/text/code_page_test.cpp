#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "text/code_page.hpp"

namespace {

using zeq::ANSI_OEM_Cnvrt;

std::vector<std::uint8_t> fieldOrder(const ANSI_OEM_Cnvrt& t) {
  std::vector<std::uint8_t> out;
  for (const auto* table : {&t.ansiToOem, &t.ansiDefault, &t.oemDefault, &t.oemToAnsi})
    out.insert(out.end(), table->begin(), table->end());
  return out;
}

// The golden file was made once from the table rules by the script beside it, apart from
// this code, and its fixed pairs checked against iconv's CP437 -> CP1252.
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
  EXPECT_EQ(t.oemToAnsi[130], 233);
  EXPECT_EQ(t.ansiToOem[233], 130);
  EXPECT_EQ(t.oemToAnsi[65], 65);
  EXPECT_EQ(t.ansiToOem[65], 65);
  EXPECT_EQ(t.ansiToOem[176], 248);  // the degree sign, not OEM 224
  EXPECT_EQ(t.ansiToOem[126], 176);
  EXPECT_EQ(t.oemToAnsi[126], 126);
  // É: OEM 0x90 and ANSI 0xC9.
  EXPECT_EQ(t.toAnsi('\x90'), '\xC9');
  EXPECT_EQ(t.toOem('\xC9'), '\x90');
  EXPECT_EQ(t.scratch, " ");
}

TEST(OemAnsiTables, DefaultFlags) {
  const ANSI_OEM_Cnvrt t;
  // A fixed pair replaced the identity default: no default any more.
  EXPECT_EQ(t.ansiDefault[233], 0);
  EXPECT_EQ(t.oemDefault[130], 0);
  // The backslash and the braces are fixed pairs, never defaults.
  for (int c : {92, 123, 125}) {
    EXPECT_EQ(t.oemDefault[c], 0) << c;
    EXPECT_EQ(t.ansiDefault[c], 0) << c;
  }
  EXPECT_EQ(t.oemDefault[65], 1);
  EXPECT_EQ(t.ansiDefault[65], 1);
  // OEM 233 keeps its identity default on the OEM side only.
  EXPECT_EQ(t.oemToAnsi[233], 233);
  EXPECT_EQ(t.oemDefault[233], 1);
  for (int c = 0; c < 32; ++c) {
    EXPECT_EQ(t.oemToAnsi[c], 0) << c;
    EXPECT_EQ(t.ansiToOem[c], 0) << c;
    EXPECT_EQ(t.oemDefault[c], 0) << c;
    EXPECT_EQ(t.ansiDefault[c], 0) << c;
  }
}

// "Attempted to convert OEM ..." would need an OEM entry holding a fixed assignment when
// a fixed pair arrives. The tables start cleared and every OEM code is visited once, so
// it needs an OEM code listed twice: none is, and every pair lands as listed.
TEST(OemAnsiTables, NoOemCodeIsAssignedTwice) {
  std::set<int> seen;
  for (const auto& p : zeq::kOemAnsiFixedPairs) EXPECT_TRUE(seen.insert(p.oem).second) << int(p.oem);
  EXPECT_EQ(seen.size(), 46u);
  ANSI_OEM_Cnvrt t;
  for (const auto& p : zeq::kOemAnsiFixedPairs) {
    EXPECT_EQ(t.oemToAnsi[p.oem], p.ansi) << int(p.oem);
    EXPECT_EQ(t.oemDefault[p.oem], 0) << int(p.oem);
  }
  // Building again starts from cleared tables and gives the same result.
  const std::vector<std::uint8_t> first = fieldOrder(t);
  t.buildTables();
  EXPECT_EQ(fieldOrder(t), first);
}

}  // namespace
