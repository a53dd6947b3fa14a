// Numbered strings read from a bundle file, and their placeholders.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/strings/string_bundle.hpp"

namespace zeq::strings {
namespace {

class BundleFile : public ::testing::Test {
 protected:
  BundleFile() {
    char name[] = "/tmp/zeq-bundle.XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~BundleFile() override { std::remove(path.c_str()); }
  void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string path;
};

TEST_F(BundleFile, ReadsNumberedLinesWithEscapesAndSkipsComments) {
  write("# comment\r\n\r\n165\tFile %1 not found.\r\n166\tLine one\\nline two\\\\ and a \\ttab\n7\t\n");
  StringBundle b;
  ASSERT_EQ(b.load(path), 0);
  ASSERT_NE(b.text(165), nullptr);
  EXPECT_EQ(*b.text(165), "File %1 not found.");
  EXPECT_EQ(*b.text(166), "Line one\nline two\\ and a \ttab");
  EXPECT_EQ(*b.text(7), "");
  EXPECT_EQ(b.text(8), nullptr);
}

TEST_F(BundleFile, AMalformedLineFailsTheLoadAndKeepsTheEarlierTexts) {
  write("1\tone\n");
  StringBundle b;
  ASSERT_EQ(b.load(path), 0);
  for (const char* bad : {"x1\ttext\n", "12 text\n", "\ttext\n", "-3\ttext\n", "12x\ttext\n"}) {
    SCOPED_TRACE(bad);
    write(std::string("2\ttwo\n") + bad);
    std::string error;
    EXPECT_EQ(b.load(path, &error), -54);
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    ASSERT_NE(b.text(1), nullptr);
    EXPECT_EQ(b.text(2), nullptr);
  }
  EXPECT_EQ(b.load(path + ".missing"), -40);
}

TEST(Substitute, ReplacesPlaceholdersInOnePass) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {"File %1 in %2.", {"a.mas", "/x"}, "File a.mas in /x."},
      {"%2 before %1", {"one", "two"}, "two before one"},
      {"An argument %1 is never a pattern", {"%2%%"}, "An argument %2%% is never a pattern"},
      {"100%% done, %3 missing", {"a"}, "100% done,  missing"},
      {"trailing %", {}, "trailing %"},
      {"%x stays", {}, "%x stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(substitute(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(StringBundle, UnknownIdsNameTheIdAndTheArguments) {
  StringBundle b;
  EXPECT_EQ(b.format(165, {"a.mas"}), "string 165 a.mas");
  EXPECT_EQ(bundlePath("/opt/p", 1), "/opt/p/ZEQResF.strings");
  EXPECT_EQ(bundlePath("/opt/p/", 0), "/opt/p/ZEQResE.strings");
}

TEST(StringBundle, TheShippedBundlesLoadAndHoldTheSameIds) {
  StringBundle en, fr;
  ASSERT_EQ(en.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 0)), 0);
  ASSERT_EQ(fr.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 1)), 0);
  for (int id = 0; id < 70000; ++id) EXPECT_EQ(en.text(id) != nullptr, fr.text(id) != nullptr) << id;
  EXPECT_NE(en.text(160), nullptr);
}

}  // namespace
}  // namespace zeq::strings
