#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/editor_format_writer.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"
#include "tests/text/section_text_builder.hpp"
#include "tests/support/files.hpp"
#include "tests/text/structure_check.hpp"

namespace {

using zeq::testing_support::readFixture;
using zeq::DEList;
using zeq::DocMeta;
using zeq::EditRewriteSpecs;
using zeq::MyMetaList;
using zeq::RangeSpec;
using zeq::ZEQDataLinePair;
using zeq::ZEQEditExport;
using Result = zeq::MetaData::SectionNumberResult;

// A text line (control byte + text) and an attribute line ('@' + level + marks).
std::string T(int level, std::string_view text) { return std::string(1, static_cast<char>(level)) + std::string(text); }
std::string A(int level, std::string_view marks) {
  return std::string(1, static_cast<char>(0x40 + level)) + std::string(marks);
}
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}
// The file's lines without their CR LF, so that a failure shows the line that differs.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
std::string pad(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

std::string rewrite(const std::string& text, int format = zeq::kStandardFormat, bool french = false,
                    const EditRewriteSpecs& specs = {}, std::optional<Result>* outcome = nullptr) {
  return zeq::rewriteSectionText(text, format, french, specs, outcome);
}

// ---- The round trip ----

// Every hand-made fixture is in canonical form, so a rewrite with cleared specs gives back
// its bytes. Each one carries a case the writer once got wrong: markup in the text, marks
// shifted or dropped, a level lost, a format line cut short.
class CanonicalRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(CanonicalRoundTrip, ComesBackByteForByte) {
  const std::string bytes = readFixture("sections/" + std::string(GetParam()));
  ASSERT_FALSE(bytes.empty()) << GetParam();
  const std::string once = rewrite(bytes);
  EXPECT_EQ(linesOf(once), linesOf(bytes));
  EXPECT_EQ(once, bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CanonicalRoundTrip,
                         ::testing::Values("edit_part_bold.mas", "edit_title_item.mas", "edit_item_marks.mas",
                                           "edit_note_marks.mas", "edit_title_blank.mas", "edit_level_eleven.mas",
                                           "edit_header_marks.mas", "edit_format_line.mas", "edit_directives.mas"));

// Text the writer wrote is canonical: rewriting it changes nothing, whatever the first
// input looked like.
struct RewriteCase {
  const char* fixture;
  int format;
  bool french;
};

class WrittenTextRoundTrip : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(WrittenTextRoundTrip, RewriteOfARewriteIsTheSame) {
  const RewriteCase& c = GetParam();
  const std::string bytes = readFixture("sections/" + std::string(c.fixture));
  ASSERT_FALSE(bytes.empty()) << c.fixture;
  const std::string once = rewrite(bytes, c.format, c.french);
  ASSERT_FALSE(once.empty());
  EXPECT_EQ(once.find("<B>"), std::string::npos);
  EXPECT_EQ(once.find("</B>"), std::string::npos);
  const std::string twice = rewrite(once, c.format, c.french);
  EXPECT_EQ(linesOf(twice), linesOf(once));
  EXPECT_EQ(twice, once);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WrittenTextRoundTrip,
    ::testing::Values(RewriteCase{"route_standard.mas", 0, false}, RewriteCase{"route_alternate.mas", 1, true},
                      RewriteCase{"struct_title_item.mas", 0, false}, RewriteCase{"struct_french.mas", 0, true},
                      RewriteCase{"compare_base.mas", 0, false}, RewriteCase{"tool_base.mas", 0, false},
                      RewriteCase{"emit_record.mas", 0, false}),
    [](const auto& p) {
      std::string name = p.param.fixture;
      return name.substr(0, name.find('.'));
    });

// Texts on which a rewrite must keep the structure the list was built from: what it
// writes reads back as the same list, so a second rewrite changes nothing.
struct StructureCase {
  const char* name;
  std::vector<std::string> in;
  std::vector<std::string> out;
  int format = zeq::kStandardFormat;
};

class RewriteKeepsStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(RewriteKeepsStructure, WritesLinesThatReadBackAlike) {
  const StructureCase& c = GetParam();
  const std::string in = joined(c.in);
  const std::string once = rewrite(in, c.format);
  EXPECT_EQ(linesOf(once), c.out);
  const auto given = zeq::test_support::structureOf(in, c.format, false);
  const auto readBack = zeq::test_support::structureOf(once, c.format, false);
  ASSERT_TRUE(given && readBack);
  EXPECT_EQ(zeq::test_support::checkSameStructure(*given->elements, *readBack->elements), "");
  EXPECT_EQ(linesOf(rewrite(once, c.format)), linesOf(once));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteKeepsStructure,
    ::testing::Values(
        // An empty line inside or at the end of the header is levelled, or the header
        // would end there.
        StructureCase{
            "EmptyHeaderLines",
            {T(0, "SECTION 09910"), T(3, "   "), T(0, "PAINTING"), T(1, ""), A(0, "**"), T(0, ""), T(1, ".1   Item.")},
            {T(0, "SECTION 09910"), T(1, ""), T(0, "PAINTING"), T(1, ""), A(0, "**"), T(0, ""), T(1, ".1   Item.")}},
        // A text that begins with an empty line keeps it.
        StructureCase{"EmptyFirstLine",
                      {T(0, ""), A(0, "*"), T(0, ""), T(1, ".1   Item.")},
                      {T(0, ""), A(0, "*"), T(0, ""), T(1, ".1   Item.")}},
        // A number with no blank after it stays where it stood.
        StructureCase{"NumberAlone",
                      {T(0, "SECTION"), T(0, ""), T(1, ".12"), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(1, ".12"), T(0, "")}},
        // Text that ended an item is not written as the item's next line.
        StructureCase{"TextAfterAnItem",
                      {T(0, "SECTION"), T(0, ""), T(1, ".1   Item."), T(0, std::string(36, ' ') + "Indented text."),
                       T(2, "More text.")},
                      {T(0, "SECTION"), T(0, ""), T(1, ".1   Item."), T(0, std::string(36, ' ') + "Indented text."),
                       T(2, "More text.")}},
        // A text line whose number-like start stands at a level's column stays text.
        StructureCase{"ItemLikeTextLine",
                      {T(0, "SECTION"), T(0, ""), T(0, "Text run"), T(1, std::string(25, ' ') + ".12 in a text line")},
                      {T(0, "SECTION"), T(0, ""), T(0, "Text run"), T(5, "     .12 in a text line")}},
        // The blanks between a title's number and its text stay where the number's marks
        // reach into them.
        StructureCase{
            "TitleGapUnderNumberMarks",
            {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Item."), A(0, "****"), T(0, "")},
            {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Item."), A(0, "****"), T(0, "")}},
        // Level 11 keeps the blanks after its number as text.
        StructureCase{"LevelElevenBlanksAfterNumber",
                      {T(0, "SECTION"), T(0, ""), T(11, ".1 One blank."), T(11, ".2    Four blanks.")},
                      {T(0, "SECTION"), T(0, ""), T(11, ".1 One blank."), T(11, ".2    Four blanks.")}},
        // A title line with nothing beside it, then text at the item column under it.
        StructureCase{"ContinuationUnderABareTitleLine",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Section includes"),
                       T(0, "     OF WORK"), T(0, pad("     AND SCOPE", 26) + "the walls."), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Section includes"),
                       T(0, "     OF WORK"), T(0, pad("     AND SCOPE", 26) + "the walls."), T(0, "")}},
        // Marks beside a title line that has no item are that line's.
        StructureCase{"MarksBesideABareTitleLine",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Item."), T(0, "     OF WORK"),
                       A(0, pad("     *******", 26) + "____"), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   Item."), T(0, "     OF WORK"),
                       A(0, pad("     *******", 26) + "____"), T(0, "")}},
        // A title line whose margin is empty, beside an item, stays a title line.
        StructureCase{"TitleLineWithEmptyMargin",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   First."),
                       T(0, pad("", 21) + ".2   Second."), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1  SUMMARY", 21) + ".1   First."),
                       T(0, pad("", 21) + ".2   Second."), T(0, "")}},
        // A title of a number alone.
        StructureCase{"TitleOfANumberAlone",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1", 21) + ".1   Item."), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(0, pad("1.1", 21) + ".1   Item."), T(0, "")}},
        // Text only in the margin after an item placed by blanks is text, not part of it.
        StructureCase{"MarginLineAfterAnItem",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("", 21) + ".1 Item."), T(0, "MARGIN"), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(1, ".1   Item."), T(0, "MARGIN"), T(0, "")}},
        // "<br>" in a line is text: the line stays one.
        StructureCase{"LineHoldingBr",
                      {T(0, "SECTION<br>HEAD"), T(0, ""), T(0, "A <br> in text."), T(1, ".1   An <br> in an item.")},
                      {T(0, "SECTION<br>HEAD"), T(0, ""), T(0, "A <br> in text."), T(1, ".1   An <br> in an item.")}},
        // A level-11 line of 160 bytes is longer than 160 laid out: it keeps its level.
        StructureCase{"LongLevelElevenLines",
                      {T(0, "SECTION"), T(11, std::string(160, 'h')), T(0, ""), T(11, std::string(160, 't'))},
                      {T(0, "SECTION"), T(11, std::string(160, 'h')), T(0, ""), T(11, std::string(160, 't'))}},
        // An item whose text fills its line gets fewer blanks after the number.
        StructureCase{"ItemTextFillingItsLine",
                      {T(0, "SECTION"), T(0, ""), T(1, ".1 " + std::string(157, 'x'))},
                      {T(0, "SECTION"), T(0, ""), T(1, ".1 " + std::string(157, 'x'))}},
        // A level-1 number of five places or more, placed by blanks.
        StructureCase{"WideNumberPlacedByBlanks",
                      {T(0, "SECTION"), T(0, ""), T(0, pad("", 21) + ".123456 Wide number.")},
                      {T(0, "SECTION"), T(0, ""), T(0, pad("", 21) + ".123456 Wide number.")}},
        // Marks far beside an item, aligned to level 11.
        StructureCase{"MarksFarBesideAnItem",
                      {T(0, "SECTION"), T(0, ""), T(1, ".1   Item."), A(11, std::string(160, '_'))},
                      {T(0, "SECTION"), T(0, ""), T(1, ".1   Item."), A(11, std::string(160, '_'))}},
        // Underlined blanks on an empty line.
        StructureCase{"MarksOnABlankLine",
                      {T(0, "SECTION"), T(0, ""), T(0, "Text."), T(0, ""), A(0, "__________"), T(0, "")},
                      {T(0, "SECTION"), T(0, ""), T(0, "Text."), T(0, ""), A(0, "__________"), T(0, "")}},
        // Marks under the format line.
        StructureCase{"MarksUnderTheFormatLine",
                      {std::string("\0\3 !", 4), A(0, "***"), T(0, "SECTION"), T(0, "")},
                      {std::string("\0\3 !", 4), A(0, "***"), T(0, "SECTION"), T(0, "")}},
        // Control bytes outside 0-11 stand for the level the line is laid out at: 11 for
        // 12-127, none from 0x80 on. An item of 0x10 keeps its text, and its continuation
        // line keeps its marks.
        StructureCase{
            "ControlBytesOutsideTheLevels",
            {T(0, "SECTION"), T(0, ""), T(0x10, ".1   Item."), T(0x31, "more"), A(11, "****"), T(0, ""),
             T(0x8B, "Text.")},
            {T(0, "SECTION"), T(0, ""), T(11, ".1   Item."), T(11, "more"), A(11, "****"), T(0, ""), T(0, "Text.")}},
        StructureCase{"ControlByteFromEightyAfterATitle",
                      {T(0, "SECTION"), T(0, ""), T(0, "1.1 TITLE"), T(0x81, "Text."), T(0, "PART 1 - GENERAL")},
                      {T(0, "SECTION"), T(0, ""), T(0, "1.1 TITLE"), T(0, "Text."), T(0, "PART 1 - GENERAL")},
                      zeq::kAlternateFormat}),
    [](const auto& p) { return std::string(p.param.name); });

// Bytes a line cannot hold as they are (NUL, CR, LF, FF) are written as blanks, so the
// text reads back as it was read and a second rewrite changes nothing.
struct UnholdableCase {
  const char* name;
  std::string in;  // the bytes after the header and its blank line
  std::vector<std::string> out;
};

class UnholdableBytes : public ::testing::TestWithParam<UnholdableCase> {};

TEST_P(UnholdableBytes, BecomeBlanksAndTheRewriteIsStable) {
  const UnholdableCase& c = GetParam();
  const std::vector<std::string> head = {T(0, "SECTION 09 91 00"), T(0, "")};
  const std::string in = joined(head) + c.in;
  const std::string once = rewrite(in);
  std::vector<std::string> out = head;
  out.insert(out.end(), c.out.begin(), c.out.end());
  EXPECT_EQ(linesOf(once), out);
  const auto given = zeq::test_support::structureOf(in, zeq::kStandardFormat, false);
  const auto readBack = zeq::test_support::structureOf(once, zeq::kStandardFormat, false);
  ASSERT_TRUE(given && readBack);
  EXPECT_EQ(zeq::test_support::checkSameStructure(*given->elements, *readBack->elements), "");
  EXPECT_EQ(linesOf(rewrite(once)), linesOf(once));
}

const std::string kNul(1, '\0');
// More than a line's length after a NUL: there it is text and the line runs on to its LF.
const std::string kFarFromTheEnd = T(0, "") + "\r\n" + T(0, std::string(170, 'z')) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnholdableBytes,
    ::testing::Values(
        UnholdableCase{"CrInText", T(0, "Text\rline.") + "\r\n", {T(0, "Text line.")}},
        UnholdableCase{"FfInText", T(0, "Page\fbreak.") + "\r\n", {T(0, "Page break.")}},
        UnholdableCase{"FfEndingAMarginTitle",
                       T(0, pad("1.1 TITLE\f", 21) + ".1   Item.") + "\r\n" + T(0, "    LINE\f") + "\r\n",
                       {T(0, pad("1.1 TITLE", 21) + ".1   Item."), T(0, "    LINE")}},
        UnholdableCase{"NulInAnItem",
                       T(1, ".1   Item" + kNul + "text.") + "\r\n" + kFarFromTheEnd,
                       {T(1, ".1   Item text."), T(0, ""), T(0, std::string(170, 'z').substr(0, 160))}},
        UnholdableCase{"NulInAHeaderLikeLine",
                       T(0, "Text" + kNul + "more") + "\r\n" + kFarFromTheEnd,
                       {T(0, "Text more"), T(0, ""), T(0, std::string(160, 'z'))}},
        // Near the end a NUL takes the line on to the end, over any LF: one line.
        UnholdableCase{
            "NulNearTheEndRunsOverLf", T(0, "Last" + kNul + "line\r\n.1 more"), {T(0, "Last line  .1 more")}},
        UnholdableCase{"NulInMarks",
                       T(1, ".1   Bold item.") + "\r\n" + A(1, "**   *" + kNul + "**") + "\r\n" + kFarFromTheEnd,
                       {T(1, ".1   Bold item."), A(1, "**   * **"), T(0, ""), T(0, std::string(160, 'z'))}},
        // A tab that a cut leaves at the end of the number's marks is white space the
        // reader drops: it is not written.
        UnholdableCase{
            "TabEndingCutMarks", T(1, ".1 Item.") + "\r\n" + A(1, "*\t*") + "\r\n", {T(1, ".1   Item."), A(1, "*")}},
        // A CR or LF as a line's control byte is a level past 11 or level 10.
        UnholdableCase{"CrAndLfAsControlBytes",
                       "\r.1 Item.\r\n\n.2 Item.\r\n\rText.\r\n",
                       {T(11, ".1 Item."), T(10, ".2   Item."), T(10, "Text.")}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Layout of items, titles and notes ----

TEST(EditorFormatLayout, ItemUnderFormatZeroTitleGoesInFromColumn22AtControl0) {
  const std::string in = joined({T(0, "SECTION 09 91 00"), T(0, ""),
                                 T(0, "1.1 SUMMARY          .1  Section includes painting."), T(0, "")});
  const std::vector<std::string> out = linesOf(rewrite(in));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2], T(0, pad("1.1 SUMMARY", 21) + ".1   Section includes painting."));
}

TEST(EditorFormatLayout, ItemOutsideATitleBlockIsOneLineAtControl1) {
  // Levelled or placed by blanks, with its number followed by one blank: one line at
  // control 1, the number and blanks to five places, the text.
  const std::string in = joined({T(0, "SECTION 09 91 00"), T(0, ""), T(1, ".1 Levelled item."), T(0, ""),
                                 T(0, std::string(21, ' ') + ".12 Placed by blanks."), T(0, "")});
  EXPECT_EQ(linesOf(rewrite(in)),
            (std::vector<std::string>{T(0, "SECTION 09 91 00"), T(0, ""), T(1, ".1   Levelled item."), T(0, ""),
                                      T(1, ".12  Placed by blanks."), T(0, "")}));
}

TEST(EditorFormatLayout, NoteLinesAtControl1WithAttributeControlA) {
  const std::string in =
      joined({T(0, "SECTION 09 91 00"), T(0, ""), T(0, std::string(21, ' ') + "SPEC NOTE: Edit to suit."),
              T(0, std::string(21, ' ') + "More note text."), A(0, std::string(21, ' ') + "****"), T(0, "")});
  EXPECT_EQ(linesOf(rewrite(in)),
            (std::vector<std::string>{T(0, "SECTION 09 91 00"), T(0, ""), T(1, "SPEC NOTE: Edit to suit."),
                                      T(1, "More note text."), A(1, "****"), T(0, "")}));
}

TEST(EditorFormatLayout, AlternateFormatTitleKeepsItsOwnLine) {
  // A title of the alternate format is a whole line: the item after it is not merged in.
  const std::string in =
      joined({T(0, "SECTION 09 91 00"), T(0, ""), T(0, "1.1 SUMMARY"), T(1, ".1   First item."), T(0, "")});
  EXPECT_EQ(rewrite(in, zeq::kAlternateFormat), in);
}

// Hand-built lists for what the builder does not make on its own.
using zeq::test_support::addElement;

std::vector<std::string> emitted(MyMetaList& list) {
  ZEQEditExport w(&list);
  DEList* lines = new DEList;
  w.setOutput(std::unique_ptr<DEList>(lines));
  EXPECT_TRUE(w.emitMetaList(0, 1));
  return {lines->lines().begin(), lines->lines().end()};
}

TEST(EditorFormatLayout, BlankLineInATitleBlockMovesTheMergeOnByOneOrTwoLines) {
  MyMetaList list;
  addElement(list, -11, "SECTION 09 91 00");
  addElement(list, -6, "SUMMARY<br>OF WORK<br>AND SCOPE<br>ENDS", "<br>*******<br><br>", 1, "1.1", "", 2);
  addElement(list, 1, "First.", {}, 3, ".1");
  addElement(list, -2, {});  // line 2 and its attribute line
  addElement(list, 1, "Second.", {}, 3, ".2");
  addElement(list, -2, {});  // line 4, no attribute line
  addElement(list, -2, {});  // the title's lines have run out: an empty line
  addElement(list, 1, "Third.", {}, 3, ".3");
  addElement(list, -9, {});
  EXPECT_EQ(emitted(list),
            (std::vector<std::string>{T(0, "SECTION 09 91 00"), T(0, pad("1.1  SUMMARY", 21) + ".1   First."),
                                      T(0, "OF WORK"), A(0, "*******"), T(0, pad("AND SCOPE", 21) + ".2   Second."),
                                      T(0, "ENDS"), T(0, ""), T(1, ".3   Third.")}));
}

TEST(EditorFormatLayout, ItemMarksJoinTheTitleMarksOrGetALineOfTheirOwn) {
  MyMetaList list;
  addElement(list, -6, "BOLD<br>PLAIN", "****<br>", 1, "1.1", "", 2);
  addElement(list, 1, "Text.<br>More.", "<br>****", 3, ".1", "**");
  addElement(list, -9, {});
  EXPECT_EQ(emitted(list),
            (std::vector<std::string>{T(0, pad("1.1  BOLD", 21) + ".1   Text."), A(0, pad("     ****", 21) + "**"),
                                      T(0, pad("PLAIN", 26) + "More."), A(2, "****")}));
}

TEST(EditorFormatLayout, LevelsOneToElevenKeepTheirControlByte) {
  MyMetaList list;
  for (int level = 1; level <= 11; ++level) addElement(list, level, "L<br>cont", {}, 3, ".1");
  addElement(list, -9, {});
  std::vector<std::string> expected;
  for (int level = 1; level <= 11; ++level) {
    expected.push_back(T(level, ".1   L"));
    expected.push_back(T(level == 1 ? 2 : level, "cont"));  // a level-1 item continues under its text
  }
  EXPECT_EQ(emitted(list), expected);
}

// ---- Records and text lines ----

TEST(EditorFormatWriter, TextLinesAreNotReadAsRecords) {
  // A text-path line of a record's length is a line like any other.
  ZEQDataLinePair r;
  r.setText(1, "record text");
  const auto bytes = r.toBytes();
  std::string line(bytes.begin(), bytes.end());
  ZEQEditExport w(nullptr);
  w.setOutput(std::make_unique<DEList>());
  EXPECT_EQ(w.emitLine(line), 1);
  ASSERT_EQ(w.output->size(), 1u);
  EXPECT_EQ(w.output->lines().front(), line);

  w.writeLinePair(r);
  EXPECT_EQ(w.output->lines().back(), T(1, "record text"));
}

TEST(EditorFormatWriter, ClearRangeSpecZeroesEveryField) {
  RangeSpec s{1, 2, 3, 4, 5, 6, std::string("x")};
  zeq::clearRangeSpec(s);
  EXPECT_EQ(s.reserved, 0);
  EXPECT_EQ(s.firstColumn, 0);
  EXPECT_EQ(s.firstLine, 0);
  EXPECT_EQ(s.lastColumn, 0);
  EXPECT_EQ(s.lastLine, 0);
  EXPECT_EQ(s.flag, 0);
  EXPECT_FALSE(s.text.has_value());
}

// ---- The format line ----

const std::string kFormatLine = std::string("\0\3", 2) + "  6 6;@EJOTY^chhhhhh!! ! ! #!" + std::string(15, ' ');

TEST(EditorFormatWriter, FormatLineWrittenByteForByteAndCountedAsHeaderLineOne) {
  ASSERT_EQ(kFormatLine.size(), 46u);
  const std::string in = joined({kFormatLine, T(0, "Project") + std::string(20, ' ') + "SECTION 09910",
                                 T(0, "PAINTING"), T(0, ""), T(1, ".1   Item."), T(0, "")});
  EditRewriteSpecs specs;
  specs.numberSpec = RangeSpec{0, 1, 2, 60, 2, 0, std::string("09 91 00")};
  std::optional<Result> outcome;
  const std::vector<std::string> out = linesOf(rewrite(in, 0, false, specs, &outcome));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], kFormatLine);
  EXPECT_EQ(out[1], T(0, "Project") + std::string(20, ' ') + "SECTION 09 91 00");
  EXPECT_EQ(outcome, Result::Replaced);
}

TEST(EditorFormatWriter, FormatLineBeforeAnEmptyHeader) {
  // The first body line stays out of the header: it keeps its level.
  const std::string in = joined({kFormatLine, T(0, ""), T(1, ".1   Item."), T(2, "continued."), T(0, "")});
  EXPECT_EQ(rewrite(in), in);
}

TEST(EditorFormatWriter, StoredFormatLineMustBeOne) {
  ZEQEditExport w(nullptr);
  EXPECT_TRUE(w.setStoredFormatLine(kFormatLine));
  EXPECT_FALSE(w.setStoredFormatLine("SECTION"));
  EXPECT_FALSE(w.setStoredFormatLine(kFormatLine + "\n" + T(0, "x")));
}

// ---- The specs ----

std::vector<std::string> header(bool markedLine3) {
  std::vector<std::string> h = {T(0, "SECTION 09910"), T(0, "Demo project"), T(0, pad("OLD TITLE", 30) + "PAGE 1")};
  if (markedLine3) h.push_back(A(0, "*********"));
  h.push_back(T(0, pad("OLD SECOND LINE", 30) + "DATE"));
  h.push_back(T(0, "NOTES"));
  h.push_back(T(0, ""));
  return h;
}

struct SpanCase {
  const char* name;
  bool markedLine3;
  int lastLine;
  std::vector<std::string> expected;
};

class HeaderSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(HeaderSpanTest, TitlePiecesGoToTheSpansTextLines) {
  const SpanCase& c = GetParam();
  EditRewriteSpecs specs;
  specs.headerSpec = RangeSpec{0, 1, 3, 20, c.lastLine, 0, std::string("EXTERIOR PAINTING AND COATINGS")};
  EXPECT_EQ(linesOf(rewrite(joined(header(c.markedLine3)), 0, false, specs)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderSpanTest,
    ::testing::Values(
        SpanCase{"Lines3To4",
                 false,
                 4,
                 {T(0, "SECTION 09910"), T(0, "Demo project"), T(0, pad("EXTERIOR PAINTING", 30) + "PAGE 1"),
                  T(0, pad("AND COATINGS", 30) + "DATE"), T(0, "NOTES"), T(0, "")}},
        // The attribute line of line 3 is line 4: the span ends there and line 5 is left.
        SpanCase{"Lines3To4AttributeLineOn3",
                 true,
                 4,
                 {T(0, "SECTION 09910"), T(0, "Demo project"), T(0, pad("EXTERIOR PAINTING", 30) + "PAGE 1"),
                  A(0, "*********"), T(0, pad("OLD SECOND LINE", 30) + "DATE"), T(0, "NOTES"), T(0, "")}},
        // Over the attribute line the second piece still goes to the next text line.
        SpanCase{"Lines3To5AttributeLineOn3",
                 true,
                 5,
                 {T(0, "SECTION 09910"), T(0, "Demo project"), T(0, pad("EXTERIOR PAINTING", 30) + "PAGE 1"),
                  A(0, "*********"), T(0, pad("AND COATINGS", 30) + "DATE"), T(0, "NOTES"), T(0, "")}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EditorFormatSpecs, HeaderSpanUpperCased) {
  EditRewriteSpecs specs;
  specs.headerSpec = RangeSpec{0, 6, 2, 8, 3, 1, std::nullopt};
  const std::vector<std::string> out = linesOf(rewrite(joined(header(false)), 0, false, specs));
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[1], T(0, "Demo PROject"));
  EXPECT_EQ(out[2], T(0, pad("OLD TITLE", 30) + "PAGE 1"));
}

struct NumberCase {
  const char* name;
  std::vector<std::string> lines;  // header lines
  std::optional<Result> outcome;
  std::string firstLine;  // header line 1 after the rewrite
};

class SectionNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SectionNumberTest, WideningReportsItsOutcome) {
  const NumberCase& c = GetParam();
  std::vector<std::string> lines = c.lines;
  lines.push_back(T(0, ""));
  EditRewriteSpecs specs;
  specs.numberSpec = RangeSpec{0, 1, 1, 40, 2, 0, std::string("09 91 00")};
  std::optional<Result> outcome = Result::Replaced;  // overwritten by the call
  const std::vector<std::string> out = linesOf(rewrite(joined(lines), 0, false, specs, &outcome));
  EXPECT_EQ(outcome, c.outcome);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], c.firstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionNumberTest,
    ::testing::Values(
        NumberCase{"Widened", {T(0, "SECTION 09910"), T(0, "PAINTING")}, Result::Replaced, T(0, "SECTION 09 91 00")},
        NumberCase{"NoRoom", {T(0, "SECTION 09910 PAINTING")}, Result::NoRoom, T(0, "SECTION 09910 PAINTING")},
        NumberCase{"NotFiveDigits", {T(0, "SECTION 09 91 00")}, Result::BadNumber, T(0, "SECTION 09 91 00")},
        NumberCase{"NoSectionWord", {T(0, "PAINTING"), T(0, "STEEL")}, Result::NoSectionWord, T(0, "PAINTING")},
        // A line that could not be widened is reported although the other one was.
        NumberCase{"OneWidenedOneNot",
                   {T(0, "SECTION 09910"), T(0, "SECTION 09910 PAINTING")},
                   Result::NoRoom,
                   T(0, "SECTION 09 91 00")},
        // The range counts physical lines: line 2 is line 1's attribute line.
        NumberCase{"OutOfRangeAfterAttributeLine",
                   {T(0, "PAINTING"), A(0, "********"), T(0, "SECTION 09910")},
                   Result::NoSectionWord,
                   T(0, "PAINTING")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EditorFormatSpecs, NoNumberTextNoOutcome) {
  std::optional<Result> outcome = Result::Replaced;
  rewrite(joined({T(0, "SECTION 09910"), T(0, "")}), 0, false, {}, &outcome);
  EXPECT_FALSE(outcome.has_value());
}

TEST(EditorFormatSpecs, TitleSpecUpperCasesEveryTitleLine) {
  const std::string e = "\x82";  // e acute
  const std::string E = "\x90";
  const std::string in = joined(
      {T(0, "SECTION 09 91 00"), T(0, ""), T(0, "1.1  summary         .1   Section includes painting."),
       T(0, "     of work " + e + "t" + e), A(0, "     *******"), T(0, "     and scope       .2   Related work."),
       T(0, ""), T(0, "Body text stays as written."), T(0, "")});
  EditRewriteSpecs specs;
  specs.titleSpec.flag = 1;
  EXPECT_EQ(linesOf(rewrite(in, 0, false, specs)),
            (std::vector<std::string>{T(0, "SECTION 09 91 00"), T(0, ""),
                                      T(0, "1.1  SUMMARY         .1   Section includes painting."),
                                      T(0, "     OF WORK " + E + "T" + E), A(0, "     *******"),
                                      T(0, "     AND SCOPE       .2   Related work."), T(0, ""),
                                      T(0, "Body text stays as written."), T(0, "")}));
}

}  // namespace
