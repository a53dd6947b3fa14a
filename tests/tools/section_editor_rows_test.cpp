// The stand-in editor's rows over line-pair text: what a save writes back (the bytes read
// for unchanged rows, a plain line pair for changed and new ones, nothing at all for a text
// code page 437 cannot hold), the kinds of lines and pages (the printed pages are the page
// layout's).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tools/section_editor/section_rows.hpp"

namespace {

using namespace std::string_literals;
using zeq::section_editor::LineKind;
using zeq::section_editor::SectionRows;

std::string saved(const SectionRows& rows) {
  std::string problem;
  const std::optional<std::string> bytes = rows.serialize(problem);
  EXPECT_TRUE(bytes) << problem;
  return bytes.value_or("");
}

std::string problemOf(const SectionRows& rows) {
  std::string problem;
  EXPECT_FALSE(rows.serialize(problem));
  return problem;
}

// Texts whose every row is read and written back untouched: attribute lines, a format
// line, LF alone, a last line without its end, a line longer than a line holds, a level
// byte out of range, trailing blanks.
class UnchangedRows : public ::testing::TestWithParam<std::string> {};

TEST_P(UnchangedRows, SaveTheBytesAsRead) {
  SectionRows rows;
  rows.load(GetParam());
  EXPECT_FALSE(rows.changed());
  EXPECT_EQ(saved(rows), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, UnchangedRows,
                         ::testing::Values(zeq::testing_support::readFixture("sections/edit_note_marks.mas"),
                                           zeq::testing_support::readFixture("sections/edit_title_item.mas"),
                                           zeq::testing_support::readFixture("sections/struct_french.mas"),
                                           "\0one\n\x01two  \n@***\n"s, "\0no line end"s,
                                           "\0"s + std::string(200, 'x') + "\r\n", "Hello\r\n\x0c page\r\n"s, ""s));

TEST(SectionRows, ShowsOneRowPerTextLineWithItsLevelAndUtf8Text) {
  SectionRows rows;
  rows.load("\0PARTIE 1  G\x90N\x90RAL\r\n\x01.1   Item\r\nA****\r\n\x02  more\r\n"s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.rows()[0].text, "PARTIE 1  G\u00c9N\u00c9RAL");
  EXPECT_EQ(SectionRows::shownLevel(rows.rows()[1].level), "01");
  EXPECT_EQ(rows.rows()[1].text, ".1   Item");
  EXPECT_EQ(rows.rows()[2].level, 2);
}

TEST(SectionRows, WritesAChangedRowAsOneLinePairWithoutItsAttributes) {
  const std::string before = "\0Title\r\n\x01.1   Old text\r\nA*****\r\n\x01Next\r\nA**\r\n"s;
  SectionRows rows;
  rows.load(before);
  rows.setText(1, ".1   New t\u00e9xt");
  EXPECT_EQ(saved(rows), "\0Title\r\n\x01.1   New t\x82xt\r\n\x01Next\r\nA**\r\n"s);

  // Back as it was: the row is unchanged again, its attribute line kept.
  rows.setText(1, ".1   Old text");
  EXPECT_FALSE(rows.changed());
  EXPECT_EQ(saved(rows), before);

  rows.setLevel(1, 3);
  EXPECT_EQ(saved(rows), "\0Title\r\n\x03.1   Old text\r\n\x01Next\r\nA**\r\n"s);
}

TEST(SectionRows, InsertsAndRemovesRows) {
  SectionRows rows;
  rows.load("\0First\r\n\x02Second\r\n\x03Last without end"s);
  EXPECT_EQ(rows.insert(1), 1u);
  rows.setText(1, "Between");
  const std::size_t end = rows.insert(rows.size());
  rows.setText(end, "After");
  // A new row takes the level of the row before it.
  EXPECT_EQ(saved(rows), "\0First\r\n\0Between\r\n\x02Second\r\n\x03Last without end\r\n\x03" "After\r\n"s);

  rows.remove(0);
  rows.remove(0);
  EXPECT_TRUE(rows.changed());
  EXPECT_EQ(saved(rows), "\x02Second\r\n\x03Last without end\r\n\x03" "After\r\n"s);

  // The format line stays first.
  rows.load("\0\x03!!6\r\n\0Text\r\n"s);
  EXPECT_EQ(rows.insert(0), 1u);
}

TEST(SectionRows, WritesALevelOutOfRangeAsZeroOnceTheRowChanges) {
  SectionRows rows;
  rows.load("Hello\r\n"s);  // 'H' stands where the level byte goes
  EXPECT_EQ(rows.rows()[0].level, 'H');
  rows.setText(0, "ello, world");
  EXPECT_EQ(saved(rows), "\0ello, world\r\n"s);

  // Unchanged, but behind a new line it would be read as that line's marks.
  rows.load("Hello\r\n"s);
  rows.setText(rows.insert(0), "First");
  EXPECT_EQ(saved(rows), "\0First\r\n\0ello\r\n"s);
  rows.load("\0Text\r\n@**\r\nHello\r\n"s);
  EXPECT_EQ(saved(rows), "\0Text\r\n@**\r\nHello\r\n"s);
  rows.setText(0, "Changed");
  EXPECT_EQ(saved(rows), "\0Changed\r\n\0ello\r\n"s);
}

struct RefusedText {
  const char* name;
  std::string text;
  std::vector<std::string> told;  // what the message must name
};

class RefusedRows : public ::testing::TestWithParam<RefusedText> {};

TEST_P(RefusedRows, StopTheSaveWithAMessageNamingTheProblem) {
  SectionRows rows;
  rows.load("\0One\r\n\0Two\r\n"s);
  rows.setText(1, GetParam().text);
  const std::string problem = problemOf(rows);
  for (const std::string& part : GetParam().told) EXPECT_NE(problem.find(part), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedRows,
    ::testing::Values(RefusedText{"EuroSign", "Price \u20ac5", {"\u20ac", "U+20AC", "line 2"}},
                      RefusedText{"CharacterOutsideTheBasicPlane", "Note \U0001F600", {"U+1F600", "line 2"}},
                      // A graphic form code page 437 gives its control bytes, which this
                      // text shows as controls: it would not come back as itself.
                      RefusedText{"SmileyOfAControlByte", "\u263a", {"U+263A"}},
                      RefusedText{"TooLong", std::string(161, 'x'), {"line 2", "161", "160"}},
                      RefusedText{"LineBreak", "two\nlines", {"line 2", "line break"}},
                      RefusedText{"NulByte", "before\0after"s, {"line 2", "NUL"}}),
    [](const auto& c) { return std::string(c.param.name); });

struct KindCase {
  const char* name;
  int level;
  std::string text;
  LineKind kind;
};

class LineKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LineKinds, AreReadFromLevelAndText) {
  SectionRows rows;
  rows.load("\0x\r\n"s);
  rows.setLevel(0, GetParam().level);
  rows.setText(0, GetParam().text);
  EXPECT_EQ(rows.kind(0), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineKinds,
                         ::testing::Values(KindCase{"LevelZero", 0, ".1   stands as written", LineKind::title},
                                           KindCase{"Item", 2, ".12  Item", LineKind::item},
                                           KindCase{"Note", 1, "SPEC NOTE: x", LineKind::note},
                                           KindCase{"FrenchNote", 1, "R\u00c9DACTEUR: x", LineKind::note},
                                           KindCase{"OlderFrenchNote", 1, "R\u2554DACTEUR: x", LineKind::note},
                                           KindCase{"Continuation", 1, "     more text", LineKind::text},
                                           KindCase{"DotWithoutDigit", 1, ". not a number", LineKind::text}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(SectionRows, ChangesALinesKindAndKeepsItsNumbering) {
  SectionRows rows;
  rows.load("\0Body\r\n"s);
  rows.setKind(0, LineKind::item, false);
  EXPECT_EQ(rows.rows()[0].level, 1);
  EXPECT_EQ(rows.rows()[0].text, ".1   Body");
  rows.setKind(0, LineKind::item, false);  // an item already: left as it is
  EXPECT_EQ(rows.rows()[0].text, ".1   Body");
  rows.setKind(0, LineKind::note, true);
  EXPECT_EQ(rows.rows()[0].text, "R\u00c9DACTEUR: Body");
  rows.setKind(0, LineKind::note, false);
  EXPECT_EQ(rows.rows()[0].text, "R\u00c9DACTEUR: Body");
  rows.setKind(0, LineKind::text, false);
  EXPECT_EQ(rows.rows()[0].text, "Body");
  rows.setLevel(0, 4);
  rows.setKind(0, LineKind::title, false);
  EXPECT_EQ(rows.rows()[0].level, 0);
  rows.setText(0, ".7.2 Numbered");
  rows.setLevel(0, 5);
  rows.setKind(0, LineKind::note, false);
  EXPECT_EQ(rows.rows()[0].text, "SPEC NOTE: Numbered");
  EXPECT_EQ(rows.rows()[0].level, 5);
  rows.setLevel(0, 40);
  EXPECT_EQ(rows.rows()[0].level, 11);
}

std::string linesOf(int count, bool formatLine = false) {
  std::string text = formatLine ? "\0\x03!!6\r\n"s : ""s;
  for (int i = 1; i <= count; ++i) text += "\0line "s + std::to_string(i) + "\r\n";
  return text;
}

TEST(SectionRows, CountsPagesOfAFixedNumberOfLinesWithoutTheFormatLine) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 1}, {linesOf(1), 1}, {linesOf(60), 1}, {linesOf(61), 2}, {linesOf(60, true), 1}, {linesOf(121, true), 3}};
  for (const auto& [text, pages] : cases) {
    SectionRows rows;
    rows.load(text);
    EXPECT_EQ(rows.pageCount(), pages) << rows.size() << " rows";
  }
}

TEST(SectionRows, LayoutDirectivesTakeNoLineOfAPage) {
  struct Case {
    const char* name;
    std::string text;
    int pages;
  };
  std::string sixtyAndTable = linesOf(60, true) + "\0$TABLE\r\n\0$COLS 9 R69\r\n\0$END\r\n"s;
  std::string sixtyAndLevelled = linesOf(60, true) + "\x01$TABLE\r\n"s;
  std::string sixtyAndMarkers = linesOf(60) + "\0$LIST 1\r\n\0$LISTEND 1\r\n\0$PAGE\r\n"s;
  const Case cases[] = {
      {"sixty lines and a table's directives", sixtyAndTable, 1},
      {"a levelled line is text, whatever it reads", sixtyAndLevelled, 2},
      {"the structured master's markers", sixtyAndMarkers, 1},
  };
  for (const Case& c : cases) {
    SectionRows rows;
    rows.load(c.text);
    EXPECT_EQ(rows.pageCount(), c.pages) << c.name;
  }
}

}  // namespace
