// Whole masters through the parser, as the store and the dialogs use it: the header, the
// statistics, the citation summaries and the line-pair text of every section.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/sgml_parser.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using SS = SectionStatistics;

std::string fixture(const std::string& relative) { return (fs::path(ZEQ_FIXTURES_DIR) / relative).string(); }

std::string readAll(const std::string& path) {
  std::string text;
  EXPECT_EQ(files::readWholeFile(path, text), 0) << path;
  return text;
}

struct FullParse {
  FullParse(const std::string& path, int language) {
    parser.OpenBuffer(readAll(path));
    rc = parser.ParseAndCopyText(language, 0, 0, &output, &length, 1, selection);
  }
  SGMLParser parser;
  ParseSelection selection;
  std::string output;
  std::size_t length = 0;
  int rc = -1;
};

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> keysOf(const SRSummary& summary) {
  std::vector<std::string> keys;
  for (const auto& item : summary.items) keys.push_back(item->keyText() ? *item->keyText() : "");
  return keys;
}

TEST(SmallMasterTest, EverySectionLaidOutNothingOfTheFrontMatter) {
  FullParse parsed(fixture("sgml/master_small.sgm"), 0);
  ASSERT_EQ(parsed.rc, 0);
  EXPECT_EQ(countOf(parsed.output, std::string("\0\x03", 2)), 2u);  // one format record per section
  EXPECT_THAT(parsed.output, HasSubstr("A-ZEQ031000++\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("A-ZEQ033000++\r\n"));
  for (const char* front : {"LOGO TEXT", "FRONT MATTER TITLE", "FRONT DISCLAIMER", "BACK MATTER GLOSSARY"})
    EXPECT_THAT(parsed.output, Not(HasSubstr(front))) << front;
  // The division's head is not section text either.
  EXPECT_EQ(countOf(parsed.output, "Concrete Forming"), 1u);

  // The statistics are the last section's; the summaries gather both.
  const SectionStatistics& st = parsed.parser.statistics();
  EXPECT_EQ(st.blocks[SS::kPart1][SS::kParagraphs][SS::kNeutral], 1);
  EXPECT_EQ(st.blocks[SS::kPart1][SS::kSubParagraphs][SS::kNeutral], 1);
  EXPECT_EQ(st.blocks[SS::kPart2][SS::kParagraphs][SS::kNeutral], 0);
  EXPECT_EQ(st.standardRefTotal, 2);
  EXPECT_EQ(st.sectionRefTotal, 2);
  EXPECT_EQ(keysOf(parsed.parser.standardsSummary()), (std::vector<std::string>{"ABC 12", "ABC 12", "XYZ 3"}));
  EXPECT_EQ(parsed.parser.standardsSummary().generalCount, 2);
  EXPECT_EQ(parsed.parser.standardsSummary().otherUses, 1);
  EXPECT_EQ(keysOf(parsed.parser.englishReferences()), (std::vector<std::string>{"03 10 00", "03 30 00"}));
  EXPECT_EQ(keysOf(parsed.parser.frenchReferences()), (std::vector<std::string>{"03 10 00", "03 30 00"}));
  EXPECT_EQ(parsed.parser.header().number, "03 30 00");
}

TEST(SmallMasterTest, FrenchParseRegistersFrenchStandards) {
  FullParse parsed(fixture("sgml/master_small.sgm"), 1);
  ASSERT_EQ(parsed.rc, 0);
  EXPECT_THAT(parsed.output, HasSubstr("A-PLW033000++\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("PARTIE 2 - PRODUITS\r\n"));
  // Only the standards of the French text count in a French parse.
  EXPECT_EQ(keysOf(parsed.parser.standardsSummary()), (std::vector<std::string>{"ABC 12", "ABC 12"}));
}

}  // namespace
}  // namespace zeq
