// The editor's model of a section: what it reads back byte for byte, the marks it aligns
// with the text, the header area it keeps out of reach, and what a changed line is
// written as.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;

const std::string kFixtures = ZEQ_FIXTURES_DIR "/sections/";
const std::string kDemo = ZEQ_DEMO_SOURCE_DIR "/";

std::vector<fs::path> storedSections() {
  std::vector<fs::path> out;
  for (const std::string& folder : {kFixtures, kDemo, kDemo + "fr/"})
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".mas") out.push_back(e.path());
  return out;
}

std::string saved(const SectionText& text) {
  SaveProblem problem;
  const auto bytes = text.serialize(problem);
  EXPECT_TRUE(bytes.has_value()) << static_cast<int>(problem.kind) << " at " << problem.line;
  return bytes.value_or("");
}

TEST(SectionText, EveryStoredSectionIsWrittenBackByteForByte) {
  const std::vector<fs::path> files = storedSections();
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& f : files) {
    const std::string bytes = readFile(f);
    const SectionText text = SectionText::parse(bytes);
    EXPECT_FALSE(text.changed()) << f;
    EXPECT_EQ(saved(text), bytes) << f;
  }
}

TEST(SectionText, MarksStandUnderTheCharactersTheAttributeLineMarks) {
  const SectionText text = SectionText::parse(readFile(kFixtures + "edit_item_marks.mas"));
  const auto& lines = text.lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2].text, ".1   Bold number only.");
  EXPECT_EQ(lines[2].marks, "**" + std::string(lines[2].text.size() - 2, ' '));
  EXPECT_EQ(lines[4].text, ".2   Marked words after the number.");
  EXPECT_EQ(lines[4].marks, "     ******" + std::string(lines[4].text.size() - 11, ' '));
  // Marks beyond the text's end have no character to stand under.
  EXPECT_EQ(lines[7].level, 2);
  EXPECT_EQ(lines[7].marks, "     " + std::string(lines[7].text.size() - 5, '_'));
  // '@' alone marks from column 1, where a title's text stands.
  EXPECT_EQ(lines[9].marks[0], kBold);
  EXPECT_EQ(lines[9].marks.find(kBold, 1), std::string::npos);
}

// A format line that ends before the 48 bytes a short one holds is that line only: the
// lines after it are text, shown and printed.
TEST(SectionText, AFormatLineShorterThanItsFormIsOnlyItsOwnLine) {
  const std::string bytes = readFile(kFixtures + "struct_french.mas");
  const SectionText text = SectionText::parse(bytes);
  EXPECT_EQ(text.formatLine(), "\0\x03!\r\n"s);
  ASSERT_FALSE(text.lines().empty());
  EXPECT_EQ(text.lines()[0].text, "SECTION 09 91 00");
  EXPECT_EQ(saved(text), bytes);
}

TEST(SectionText, TheHeaderAreaIsFlaggedUpToTheEndOfItsBlock) {
  const SectionText text = SectionText::parse(readFile(kDemo + "033000.mas"));
  ASSERT_FALSE(text.formatLine().empty());
  EXPECT_EQ(text.formatLine().substr(text.formatLine().size() - 2), "\r\n");
  const auto& lines = text.lines();
  // The identifier line and the three header lines; the rules are their underlines.
  ASSERT_EQ(text.headerLineCount(), 4u);
  EXPECT_NE(lines[1].text.find("Section 03 30 00"), std::string::npos);
  EXPECT_EQ(lines[3].marks.find_first_not_of(kUnderline), std::string::npos);
  EXPECT_FALSE(lines[4].header);
  // A section without a header has none.
  const SectionText plain = SectionText::parse(readFile(kFixtures + "edit_item_marks.mas"));
  EXPECT_EQ(plain.headerLineCount(), 0u);
}

TEST(SectionText, AChangedLineIsWrittenWithItsMarksAndTheOthersAsRead) {
  const std::string bytes = readFile(kFixtures + "edit_item_marks.mas");
  SectionText text = SectionText::parse(bytes);
  TextLine& line = text.lines()[4];
  line.text += " More.";
  line.marks += "   ***";
  EXPECT_TRUE(text.changed());
  const std::string out = saved(text);
  const std::string before = "\x01.1   Bold number only.\r\nA**\r\n\0\r\n"s;
  EXPECT_NE(out.find(before), std::string::npos);
  EXPECT_NE(
      out.find("\x01.2   Marked words after the number. More.\r\nA     ******" + std::string(24, ' ') + "   ***\r\n"),
      std::string::npos);
  // Marks taken away: no attribute line at all.
  line.marks.assign(line.text.size(), kPlain);
  EXPECT_NE(saved(text).find("More.\r\n\0\r\n"s), std::string::npos);
}

TEST(SectionText, LinesThatCannotBeStoredAreNamed) {
  SectionText text = SectionText::parse("\0First\r\n\x01Second\r\n"s);
  struct Case {
    int level;
    std::string text;
    SaveProblem::Kind kind;
  } cases[] = {{1, std::string(161, 'x'), SaveProblem::Kind::tooLong},
               {12, "x", SaveProblem::Kind::badLevel},
               {1, "two\r\nlines", SaveProblem::Kind::lineBreak},
               {1, "a NUL\0 byte"s, SaveProblem::Kind::nulByte},
               {1, std::string(160, 'x') + "   ", SaveProblem::Kind::none}};
  for (const Case& c : cases) {
    text.lines()[1] = TextLine::made(c.level, c.text);
    SaveProblem problem;
    const auto out = text.serialize(problem);
    EXPECT_EQ(problem.kind, c.kind) << c.text.size();
    EXPECT_EQ(out.has_value(), c.kind == SaveProblem::Kind::none);
    if (!out) {
      EXPECT_EQ(problem.line, 1u);
    }
  }
}

TEST(SectionText, ALineWrittenAfterALastLineWithoutItsLineEndStaysALine) {
  struct Case {
    const char* name;
    std::string bytes, expected;
  } cases[] = {
      {"NoLineEnd", "\0One\r\n\x01Last"s, "\0One\r\n\x01Last\r\n\x01New\r\n"s},
      {"LoneCarriageReturn", "\0One\r\n\x01Last\r"s, "\0One\r\n\x01Last\r\n\x01New\r\n"s},
      {"MarksWithoutLineEnd", "\0One\r\n\x01Last\r\nA**"s, "\0One\r\n\x01Last\r\nA**\r\n\x01New\r\n"s},
  };
  for (const Case& c : cases) {
    SectionText text = SectionText::parse(c.bytes);
    ASSERT_EQ(text.lines().size(), 2u) << c.name;
    EXPECT_EQ(saved(text), c.bytes) << c.name;
    text.lines().push_back(TextLine::made(1, "New"));
    EXPECT_EQ(saved(text), c.expected) << c.name;
    EXPECT_EQ(SectionText::parse(saved(text)).lines().size(), 3u) << c.name;
  }
}

TEST(SectionText, AKeptLineThatWouldReadOtherwiseAmongNewLinesIsNeverWrittenSo) {
  // "Hello" stands first, so its 'H' is read as a level byte; after a new line before it,
  // its bytes would be read as that line's marks: it must be written anew, which its
  // level cannot be.
  SectionText text = SectionText::parse("Hello\r\n\0Two\r\n"s);
  ASSERT_EQ(text.lines().size(), 2u);
  text.lines().insert(text.lines().begin(), TextLine::made(1, "New"));
  SaveProblem problem;
  EXPECT_FALSE(text.serialize(problem).has_value());
  EXPECT_EQ(problem.kind, SaveProblem::Kind::badLevel);
  EXPECT_EQ(problem.line, 1u);
  // Put back first, it is written as read.
  std::rotate(text.lines().begin(), text.lines().begin() + 1, text.lines().end() - 1);
  EXPECT_EQ(saved(text), "Hello\r\n\x01New\r\n\0Two\r\n"s);
}

TEST(SectionText, RemovingOrMovingALineIsAChange) {
  SectionText text = SectionText::parse("\0One\r\n\0Two\r\n"s);
  EXPECT_FALSE(text.changed());
  std::swap(text.lines()[0], text.lines()[1]);
  EXPECT_TRUE(text.changed());
  EXPECT_EQ(saved(text), "\0Two\r\n\0One\r\n"s);
  text.lines().pop_back();
  EXPECT_TRUE(text.changed());
}

// Every line deleted: what is left is the format line, written alone when it reads back
// as itself, else refused (a format line whose end was what followed it reads as text by
// itself), never a look past the lines.
TEST(SectionText, WithEveryLineDeletedTheFormatLineIsWrittenAloneOrTheSaveRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> expected;
  } cases[] = {
      {"no format line", "\0One\r\n\x01Two\r\n"s, ""s},
      {"a short format line", "\0\x03"s + std::string(44, ' ') + "\r\n\x01Line\r\n",
       "\0\x03"s + std::string(44, ' ') + "\r\n"},
      {"a format line cut at a line feed, its CR further on",
       "\0\x03" "ab!\n\x02"s + std::string(58, 'x') + "\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionText text = SectionText::parse(c.bytes);
    ASSERT_FALSE(text.lines().empty());
    EXPECT_EQ(saved(text), c.bytes);
    text.lines().clear();
    SaveProblem problem;
    const std::optional<std::string> out = text.serialize(problem);
    EXPECT_EQ(out, c.expected);
    if (!c.expected) {
      EXPECT_EQ(problem.kind, SaveProblem::Kind::unreadable);
      EXPECT_EQ(problem.line, 0u);
    }
  }
}

}  // namespace
}  // namespace zeq::section_editor
