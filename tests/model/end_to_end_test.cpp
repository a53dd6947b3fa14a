// Whole masters through the parser, as the store and the dialogs use it: the header, the
// statistics, the citation summaries and the line-pair text of every section.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/sgml_parser.hpp"
#include "tests/support/files.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using SS = SectionStatistics;

using testing_support::fixturePath;
using testing_support::ParsedText;
using testing_support::readFixture;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Keeps the summary's order and its duplicates, so a comparison checks both. An item without a key
// text becomes an empty string instead of being dropped, which keeps the number of entries right.
std::vector<std::string> keysOf(const SRSummary& summary) {
  std::vector<std::string> keys;
  for (const auto& item : summary.items) keys.push_back(item->keyText() ? *item->keyText() : "");
  return keys;
}

TEST(SmallMasterTest, EverySectionLaidOutNothingOfTheFrontMatter) {
  ParsedText parsed(readFixture("sgml/master_small.sgm"), 0);
  ASSERT_EQ(parsed.rc, 0);
  // The explicit length 2 is needed: built from the literal alone, the string would end at its
  // leading zero byte and be empty.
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
  // The same standard cited twice keeps two entries; the summary does not merge them. The two
  // counts checked next, 2 and 1, add up to the three entries.
  EXPECT_EQ(keysOf(parsed.parser.standardsSummary()), (std::vector<std::string>{"ABC 12", "ABC 12", "XYZ 3"}));
  EXPECT_EQ(parsed.parser.standardsSummary().generalCount, 2);
  EXPECT_EQ(parsed.parser.standardsSummary().otherUses, 1);
  // One parse in language 0 fills both reference summaries, so the French one does not depend on a
  // French parse.
  EXPECT_EQ(keysOf(parsed.parser.englishReferences()), (std::vector<std::string>{"03 10 00", "03 30 00"}));
  EXPECT_EQ(keysOf(parsed.parser.frenchReferences()), (std::vector<std::string>{"03 10 00", "03 30 00"}));
  EXPECT_EQ(parsed.parser.header().number, "03 30 00");
}

// Compared with the English parse of the same master, the entry "XYZ 3" is absent and both "ABC
// 12" entries remain.
TEST(SmallMasterTest, FrenchParseRegistersFrenchStandards) {
  ParsedText parsed(readFixture("sgml/master_small.sgm"), 1);
  ASSERT_EQ(parsed.rc, 0);
  EXPECT_THAT(parsed.output, HasSubstr("A-PLW033000++\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("PARTIE 2 - PRODUITS\r\n"));
  // Only the standards of the French text count in a French parse.
  EXPECT_EQ(keysOf(parsed.parser.standardsSummary()), (std::vector<std::string>{"ABC 12", "ABC 12"}));
}

}  // namespace
}  // namespace zeq

namespace zeq {
namespace {

// Empty lines are kept, because the tests address lines by index: "a\r\n\r\nb" gives "a", "" and
// "b". A final line break adds no empty entry, while text after the last break still becomes a
// line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A text line of the line-pair form: level byte, then the text after its dropped blanks.
std::string textLine(const std::string& text) { return std::string(1, '\0') + text; }

// GoogleTest creates a new fixture object for each test, so the tests share no parser or text. The
// path serves the file-based parse and the text the buffer-based one.
class SmallSectionTest : public ::testing::Test {
 protected:
  const std::string path = fixturePath("sgml/section_small.sgm");
  const std::string text = readFixture("sgml/section_small.sgm");
};

// Both ways of opening the same section must give equal headers. The return codes are asserted
// first, since the fields mean nothing after a failed parse.
TEST_F(SmallSectionTest, HeaderFromFileAndFromBufferAgree) {
  SGMLParser fromFile;
  fromFile.OpenFile(path);
  ASSERT_EQ(fromFile.ParseFileHeader(0), 0);
  SGMLParser fromBuffer;
  fromBuffer.OpenBuffer(text);
  ASSERT_EQ(fromBuffer.ParseBufferHeader(), 0);
  for (const SGMLParser* p : {&fromFile, &fromBuffer}) {
    const SGMLSectionHeader& h = p->header();
    EXPECT_EQ(h.number, "03 30 00");
    EXPECT_EQ(h.id, "S033000");
    EXPECT_EQ(h.englishTitle, "Cast-in-Place Concrete");
    // The byte 0x82 is the accented e of the DOS code page, so the header title is not in ANSI.
    // The letter or blank after each escape matters: a hex digit there would be read as part of
    // it.
    EXPECT_EQ(h.frenchTitle, "B\x82ton coul\x82 en place");
    EXPECT_EQ(h.date, "2005-06-30");
  }
}

TEST_F(SmallSectionTest, StatisticsBlocks) {
  ParsedText parsed(text, 0);
  ASSERT_EQ(parsed.rc, 0);
  const SectionStatistics& st = parsed.parser.statistics();
  // Per block: paragraphs, sub-paragraphs, spec notes, text blocks (all neutral), then
  // the neutral other elements (the actions) and the two reference counts of row other.
  struct Expected {
    std::size_t block;
    int paragraphs, subParagraphs, specNotes, textBlocks, otherNeutral, standardRefs, sectionRefs;
  };
  // The first row is the sum of the other four. Text blocks, for example, are 3 + 3 + 0 + 1 = 7,
  // and spec notes 0 + 1 + 0 + 1 = 2. A change to the fixture that alters one part therefore has
  // to change the total as well.
  const Expected expected[] = {
      {SS::kTotal, 4, 1, 2, 7, 4, 2, 2}, {SS::kPart1, 2, 1, 0, 3, 4, 2, 2}, {SS::kPart2, 1, 0, 1, 3, 0, 0, 0},
      {SS::kPart3, 1, 0, 0, 0, 0, 0, 0}, {SS::kNotes, 0, 0, 1, 1, 0, 0, 0},
  };
  for (const Expected& e : expected) {
    const SS::Block& b = st.blocks[e.block];
    // Whole rows are compared, so a count landing in the wrong column fails the test even when the
    // neutral count in the third column is right.
    EXPECT_EQ(b[SS::kParagraphs], (SS::Row{0, 0, e.paragraphs, 0, 0})) << e.block;
    EXPECT_EQ(b[SS::kSubParagraphs], (SS::Row{0, 0, e.subParagraphs, 0, 0})) << e.block;
    EXPECT_EQ(b[SS::kSpecNotes], (SS::Row{0, 0, e.specNotes, 0, 0})) << e.block;
    EXPECT_EQ(b[SS::kTextBlocks], (SS::Row{0, 0, e.textBlocks, 0, 0})) << e.block;
    EXPECT_EQ(b[SS::kOther], (SS::Row{0, 0, e.otherNeutral, e.standardRefs, e.sectionRefs})) << e.block;
    // The table is set to privacy 3 by its paragraph: it adds no privacy count.
    EXPECT_EQ(b[SS::kTables], (SS::Row{})) << e.block;
  }
  EXPECT_EQ(st.standardRefTotal, 2);
  EXPECT_EQ(st.sectionRefTotal, 2);
}

TEST_F(SmallSectionTest, Summaries) {
  ParsedText parsed(text, 0);
  const SRSummary& standards = parsed.parser.standardsSummary();
  // The key list is asserted, not just expected, because items[0] and items[1] are used below and
  // would be out of range in a shorter summary.
  ASSERT_EQ(keysOf(standards), (std::vector<std::string>{"ASTM C 150", "XYZ-42"}));
  // The summary stores its items under a common base type. The cast is unchecked, so it relies on
  // a standards summary holding StandSummElem items; the reference summaries below need RefIDElem
  // instead.
  const auto& automatic = static_cast<const StandSummElem&>(*standards.items[0]);
  EXPECT_EQ(automatic.separatorKind, 0);
  EXPECT_TRUE(automatic.editions[0].empty());
  const auto& hand = static_cast<const StandSummElem&>(*standards.items[1]);
  EXPECT_EQ(hand.separatorKind, 1);
  EXPECT_EQ(hand.editions[0], "2004");
  EXPECT_EQ(hand.organisationIndex, 81);  // OTHR
  EXPECT_EQ(standards.generalCount, 2);
  EXPECT_EQ(standards.otherUses, 0);

  const SRSummary& english = parsed.parser.englishReferences();
  ASSERT_EQ(keysOf(english), std::vector<std::string>{"03 31 00"});
  const auto& reference = static_cast<const RefIDElem&>(*english.items[0]);
  EXPECT_EQ(reference.title, "Structural Concrete");
  EXPECT_EQ(reference.count, 1);
  EXPECT_EQ(reference.inPart1, 1);
  ASSERT_EQ(reference.occurrences.size(), 1u);
  // This is the number of the citing paragraph, the same "1.1" that opens its line in the
  // line-pair text.
  EXPECT_EQ(static_cast<const RefIDItemInstance&>(*reference.occurrences[0]).numberText, "1.1");
  const SRSummary& french = parsed.parser.frenchReferences();
  ASSERT_EQ(keysOf(french), std::vector<std::string>{"03 31 00"});
  EXPECT_EQ(french.generalCount, 1);
  // The French citation takes the title of its own text (in ANSI).
  EXPECT_EQ(static_cast<const RefIDElem&>(*french.items[0]).title, "B\xE9ton de structure");
}

TEST_F(SmallSectionTest, LinePairTextInBothLanguages) {
  struct Case {
    int language;
    const char* golden;
    std::vector<std::pair<std::size_t, std::string>> keyLines;  // line index, exact bytes
  };
  // The zero byte is added by count, since a literal starting with it would give an empty string.
  std::string record = std::string(1, '\0') + "\x03";
  // Each value is stored as a character 32 higher, so 0 becomes a blank, 1 becomes "!" and 72
  // becomes "h". The blanks appended next are thus fourteen zeros. The last character, added in
  // the cases, follows the same rule with the language: a blank for 0 and "!" for 1.
  for (int v : {1, 1, 22, 0, 22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 72, 72, 72, 72, 72, 1, 1, 0, 1, 0, 1, 0, 3, 1})
    record.push_back(static_cast<char>(v + 32));
  record += std::string(14, ' ');
  // The "@" stands where a text line has its level byte and marks a line of underscores. Such a
  // rule is as long as what it underlines: "PART 1 - GENERAL" has 16 characters and gets 16
  // underscores.
  const std::string rule72 = "@" + std::string(72, '_');
  const Case cases[] = {
      {0,
       "sgml/section_small.en.mas",
       {{0, record + " "},
        {1, textLine("A-ZEQ033000++")},
        {2, rule72},
        {3, textLine("MASTER GUIDE SPEC         Cast-in-Place Concrete        Section 03 30 00")},
        {4, textLine("SPECIFICATION TEXTS                                     Page  1")},
        {5, textLine("ZEQ EDITION 1                                           2005-05-17")},
        {6, rule72},
        {8, "\x01SPEC NOTE: Use this section for site-cast work."},
        {12, textLine("PART 1 - GENERAL")},
        {13, "@" + std::string(16, '_')},
        // Paragraphs: the 19-column header field, the text from column 22.
        {17, textLine("1.1 Related          [03 31 00] - [Structural Concrete].")},
        {18, textLine("Sections")},
        {19, "@" + std::string(19, '_')},
        // The sub-paragraph: its number at column 22, its text at column 27.
        {26, "\x01.1   Cement to ASTM C 150."},
        {37, textLine("$LIST 1")},
        {38, textLine("(1) Aggregates.")},
        {42, textLine("$LISTEND 1")}}},
      {1,
       "sgml/section_small.fr.mas",
       {{0, record + "!"},
        {1, textLine("A-PLW033000++")},
        {3, textLine("DEVIS DIRECTEUR           B\x82ton coul\x82 en place          Section 03 30 00")},
        {8, "\x01REDACTEUR: Utiliser cette section."},
        {12, textLine("PARTIE 1 - GENERALITES")}}},
  };
  for (const Case& c : cases) {
    ParsedText parsed(text, c.language);
    ASSERT_EQ(parsed.rc, 0);
    // The golden file covers the whole output byte for byte. The key lines then repeat the telling
    // ones in readable form, so a failure names the line and a wrongly regenerated golden file
    // does not pass unnoticed.
    EXPECT_EQ(parsed.output, readFixture(c.golden)) << c.golden;
    const std::vector<std::string> lines = linesOf(parsed.output);
    for (const auto& [index, bytes] : c.keyLines) {
      // Guards the index on the next line. A failed assertion leaves the whole test, so when the
      // English output is too short the French case is not run.
      ASSERT_LT(index, lines.size()) << c.golden;
      EXPECT_EQ(lines[index], bytes) << c.golden << " line " << index;
    }
  }
}

TEST_F(SmallSectionTest, TableRowsFittedIntoTheLine) {
  ParsedText parsed(text, 0);
  const std::vector<std::string> lines = linesOf(parsed.output);
  // The heading row is located by its text, not by a fixed index, so lines added before the table
  // do not disturb the check.
  auto at = std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("Item") != std::string::npos; });
  ASSERT_NE(at, lines.end());
  // Two proportional columns (20* and 30*) side by side, each row underlined.
  EXPECT_EQ(at->find("Item"), 1u + 20u);
  // The 1 accounts for the level byte in front of the text, and 42 is the zero-based offset within
  // the text.
  EXPECT_EQ(at->find("Limit"), 1u + 42u);
  EXPECT_EQ((at + 1)->front(), '@');
  EXPECT_NE((at + 2)->find("Slab"), std::string::npos);
  // The position is compared with that of the heading, so the cell must line up with its column
  // even if the offsets change.
  EXPECT_EQ((at + 2)->find("6 mm"), at->find("Limit"));
}

}  // namespace
}  // namespace zeq
