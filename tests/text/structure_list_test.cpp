/*
 * Checks how line-pair text becomes a structure list, and the node and list types that hold it.
 * Built runs the builder over hand-made bytes, and expectElements compares the nodes it leaves
 * with a table of Want values. Named case tables drive the tests of whole lists, PART lines and
 * item levels, and two fixture files do the same for longer sections. The remaining tests work on
 * the types directly: how DocMeta joins and splits lines, how MyMetaList keeps order and
 * addresses, and who owns a list attached to a builder.
 */
#include "text/structure_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/element_kind.hpp"
#include "tests/support/files.hpp"

namespace {

using zeq::testing_support::readFixture;
using zeq::DocExportMeta;
using zeq::DocMeta;
using zeq::MyMetaList;
namespace code = zeq::element_code;
namespace kind = zeq::element_kind;

// ---- Line-pair text by hand ----

std::string line(int control, std::string_view text) {
  // A line is one control byte, the text, then CR LF: line(2, "x") gives the bytes 02, 'x', 0D,
  // 0A. The control byte is there even for plain text, where it is 0.
  std::string s(1, static_cast<char>(control));
  s += text;
  s += "\r\n";
  return s;
}
// An attribute line: '@' + level, then the marks.
std::string marksLine(int level, std::string_view marks) { return line('@' + level, marks); }
// Columns count from 1, so at(22, ".1") puts 21 blanks in front. A column below 1 must not be
// passed, as the subtraction would turn into a huge unsigned count.
std::string at(int column, std::string_view text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
}
// Text in the left margin, then `rest` from `column` on.
std::string margin(std::string_view left, std::string_view rest, int column = 22) {
  // The resize both pads and cuts. "1.1  TITLE" has 10 characters and gets 11 blanks, so that
  // `rest` starts at column 22; a left part longer than 21 characters would lose its end.
  std::string s(left);
  s.resize(static_cast<std::size_t>(column - 1), ' ');
  return s + std::string(rest);
}

const std::string kHeader = line(0, "SECTION 01 10 00");
// An empty line with control 0 ends the header. Most bodies below start with it for that reason,
// and it is also the first kBlankElement they expect.
const std::string kBlank = line(0, "");

// A builder over its own copy of the bytes, sized exactly so that a read past the text
// trips ASan.
struct Built {
  // The language and the range are set before collectElements, which reads with both. Its return
  // value is kept, not checked, so that tests can also expect a refusal.
  Built(const std::string& bytes, int format, bool french = false, int skipFirstLine = 0)
      : data(new char[bytes.size() + 1]), meta(format) {
    bytes.copy(data.get(), bytes.size());
    meta.french = french;
    meta.setRange(data.get(), static_cast<int>(bytes.size()));
    result = meta.collectElements(skipFirstLine);
  }
  std::vector<const DocMeta*> elements() const {
    std::vector<const DocMeta*> v;
    // A refused format leaves no list, and the result is then empty. The pointers lead into the
    // list held by meta, so they are good only while this Built lives.
    if (meta.elements)
      for (const DocMeta& e : *meta.elements) v.push_back(&e);
    return v;
  }
  // Declared before meta and therefore destroyed after it, so the bytes given to setRange stay
  // valid for as long as meta exists.
  std::unique_ptr<char[]> data;
  DocExportMeta meta;
  int result = 0;
};

// What one element should hold. The kind is not listed because expectElements derives it from the
// code. Marks and gap default to none, so a case names them only where they matter.
struct Want {
  int code;
  int layout;
  std::string number;
  std::string text;
  std::string marks = "";
  std::string numberMarks = "";
  int gap = 0;
};

std::string describe(const DocMeta& e) {
  return "code " + std::to_string(e.code) + " layout " + std::to_string(e.layout) + " number '" + e.numberText +
         "' text '" + e.text + "' marks '" + e.marks + "'";
}

void expectElements(const Built& b, const std::vector<Want>& want) {
  // A failed ASSERT leaves this function only, and the calling test goes on; a caller that needs
  // the list afterwards has to check again.
  ASSERT_EQ(b.result, 1);
  const auto got = b.elements();
  // Collects all elements for the message, since a wrong count alone would not tell which element
  // was split, joined or lost. The count must match before the loop, which indexes both vectors by
  // the same i.
  std::string all;
  for (const DocMeta* e : got) all += "\n  " + describe(*e);
  ASSERT_EQ(got.size(), want.size()) << all;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const DocMeta& e = *got[i];
    const Want& w = want[i];
    SCOPED_TRACE("element " + std::to_string(i) + ": " + describe(e));
    EXPECT_EQ(e.code, w.code);
    EXPECT_EQ(e.kind, DocMeta::kindOfCode(w.code));
    EXPECT_EQ(e.layout, w.layout);
    EXPECT_EQ(e.numberText, w.number);
    EXPECT_EQ(e.text, w.text);
    EXPECT_EQ(e.marks, w.marks);
    EXPECT_EQ(e.numberMarks, w.numberMarks);
    EXPECT_EQ(e.numberGap, w.gap);
    // Building sets no match state, partner or occurrences; a fresh element has to show their
    // starting values.
    EXPECT_EQ(e.matchState, zeq::kUndefined);
    EXPECT_EQ(e.partner, nullptr);
    EXPECT_TRUE(e.refOccurrences.empty() && e.stdOccurrences.empty());
  }
}

const Want kHeaderElement{code::kHeader, 0, "", "SECTION 01 10 00"};
const Want kBlankElement{code::kBlankLine, 0, "", ""};
const Want kTrailerElement{code::kTrailer, 0, "", ""};

// ---- Whole-list cases: header, body elements, trailer ----

struct ListCase {
  // The name becomes the test's name, so it must be unique and without blanks or punctuation. The
  // two header fields need a value only when the body's first lines still belong to the header.
  std::string name;
  int format;
  std::string body;           // after the header line
  std::vector<Want> between;  // the elements between the header and the trailer
  std::string header = "SECTION 01 10 00";
  std::string headerMarks = "";
};

// Lets the test framework print a failing case by its name instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.name; }

// An empty line ends the header only if its control is 0: in HeaderRunsToFirstEmptyUnlevelledLine
// the empty line with control 3 is joined on, which gives the second "<br>" with nothing after it.
// A text run takes in a levelled line at its level's column, so control 2 puts "levelled" behind
// 26 blanks, at column 27. An item drops such an indent: "second" written at column 24 is joined
// as plain "second".
std::vector<ListCase> listCases() {
  // Number and title text of the margin are split at the first blanks, and the count of those
  // blanks is kept as the gap, here 2. In TitleMarginWithoutBlank the whole margin is one word, so
  // it becomes the number, the title text is empty and the gap runs to the item: 5 characters and
  // 16 blanks fill columns 1 to 21.
  const std::string titleItem1 = margin("1.1  TITLE", ".1  Item text");
  // The marks stand under the same columns as titleItem1: three under 1.1, five under TITLE, two
  // under .1 and four under Item. The title's number marks are expected as "***  ", with the two
  // blanks of the gap, while the item's are just "**".
  const std::string titleMarks1 = margin("***  *****", "**  ****");
  // A second line of the same block feeds both elements again. Its left part is joined to the
  // title with its five leading blanks, since only the first line has a number to cut off, and its
  // right part is joined to the item.
  const std::string titleItem2 = margin("     MORE", "more item");
  // An item's number ends at the first blank, and the blanks after it are dropped up to a limit
  // column. In ItemIndentBeyondLimitKept .1 fills columns 22 and 23 and X stands at column 36;
  // four of the twelve blanks stay, so those in columns 24 to 31 went. At column 80 the single
  // blank is past the limit and stays. With no blank at all, as in ItemNumberWithoutBlank, .1 is
  // taken as text and the number is empty. Marks are cut where the text is: "** ****" under ".1
  // Bold" gives "**" and "****".
  std::vector<ListCase> cases = {
      // The header.
      {"HeaderThenEnd", 0, "", {}},
      {"HeaderRunsToFirstEmptyUnlevelledLine",
       0,
       line(0, "TITLE") + line(3, "") + kBlank + line(0, "after"),
       {kBlankElement, {code::kBodyText, 0, "", "after"}},
       "SECTION 01 10 00<br>TITLE<br>",
       "<br><br>"},
      // Blank lines: one element each, none for the end line.
      {"BlankLinesEachTheirOwn", 0, kBlank + line(0, "   ") + kBlank, {kBlankElement, kBlankElement, kBlankElement}},
      // Text runs and what ends them.
      {"TextRunJoined",
       0,
       kBlank + line(0, "Some text  ") + line(0, "more text"),
       {kBlankElement, {code::kBodyText, 0, "", "Some text<br>more text", "<br>"}}},
      {"TextRunWithMarks",
       0,
       kBlank + line(0, "Bold text") + marksLine(0, "****  "),
       {kBlankElement, {code::kBodyText, 0, "", "Bold text", "****"}}},
      {"TextRunEndsAtPart",
       0,
       kBlank + line(0, "Text") + line(0, "PART 2"),
       {kBlankElement, {code::kBodyText, 0, "", "Text"}, {code::kPartLine, 0, "2", "PART 2"}}},
      {"TextRunEndsAtItem",
       0,
       kBlank + line(0, "Text") + line(0, at(22, ".1 X")),
       {kBlankElement, {code::kBodyText, 0, "", "Text"}, {1, 3, ".1", "X"}}},
      {"TextRunEndsAtLevelledNote",
       0,
       kBlank + line(0, "Text") + line(1, "SPEC NOTE x"),
       {kBlankElement, {code::kBodyText, 0, "", "Text"}, {code::kNote, 3, "", "SPEC NOTE x"}}},
      {"TextRunTakesLevelledText",
       0,
       kBlank + line(0, "Text") + line(2, "levelled"),
       {kBlankElement, {code::kBodyText, 0, "", "Text<br>" + at(27, "levelled"), "<br>"}}},
      {"TextRunEndsAtTitleFormat0",
       0,
       kBlank + line(0, "Text") + line(0, margin("1.2 T", ".1 X")),
       {kBlankElement,
        {code::kBodyText, 0, "", "Text"},
        {code::kParagraphTitle, 1, "1.2", "T", "", "", 1},
        {1, 3, ".1", "X"}}},
      // In format 0 a paragraph number alone is text.
      {"ParagraphNumberIsTextFormat0",
       0,
       kBlank + line(0, "Text") + line(0, "1.3 TITLE"),
       {kBlankElement, {code::kBodyText, 0, "", "Text<br>1.3 TITLE", "<br>"}}},
      {"TextRunEndsAtParagraphNumberFormat1",
       1,
       kBlank + line(0, "Text") + line(0, "1.3 TITLE"),
       {kBlankElement, {code::kBodyText, 0, "", "Text"}, {code::kParagraphTitle, 0, "", "1.3 TITLE"}}},
      // A directive is kept as text (the emitters pass it over).
      {"DirectiveIsText", 0, kBlank + line(0, "$TABLE"), {kBlankElement, {code::kBodyText, 0, "", "$TABLE"}}},

      // Items: number, blanks up to the limit column dropped, indent beyond it kept.
      {"ItemLevelOne", 0, kBlank + line(0, at(22, ".1  Item text")), {kBlankElement, {1, 3, ".1", "Item text"}}},
      {"ItemIndentBeyondLimitKept",
       0,
       kBlank + line(0, at(22, ".1" + std::string(12, ' ') + "X")),
       {kBlankElement, {1, 3, ".1", "    X"}}},
      {"ItemLevelTwo", 0, kBlank + line(0, at(27, ".2  Sub")), {kBlankElement, {2, 3, ".2", "Sub"}}},
      {"ItemBetweenColumns", 0, kBlank + line(0, at(24, ".3 X")), {kBlankElement, {1, 3, ".3", "X"}}},
      {"ItemFarRightIsLevelSeven", 0, kBlank + line(0, at(80, ".1 X")), {kBlankElement, {7, 3, ".1", " X"}}},
      {"ItemLevelled", 0, kBlank + line(2, ".1  Levelled"), {kBlankElement, {2, 3, ".1", "Levelled"}}},
      {"ItemLevelledWithMarks",
       0,
       kBlank + line(1, ".1 Bold") + marksLine(1, "** ****"),
       {kBlankElement, {1, 3, ".1", "Bold", "****", "**"}}},
      {"ItemLevelTen", 0, kBlank + line(10, ".1  X"), {kBlankElement, {10, 3, ".1", "X"}}},
      // Level 11 has no next column: its limit is its own column, so no blank is dropped.
      {"ItemLevelEleven",
       0,
       kBlank + line(11, ".1  X") + marksLine(11, "**  *"),
       {kBlankElement, {11, 3, ".1", "  X", "  *", "**"}}},
      {"ItemLevelElevenFormat1", 1, kBlank + line(11, ".1  X"), {kBlankElement, {11, 3, ".1", "  X"}}},
      // A control byte past level 11 is read as level 11.
      {"ItemControlFifteen",
       0,
       kBlank + line(15, ".1  X") + marksLine(15, "**"),
       {kBlankElement, {11, 3, ".1", "  X", "", "**"}}},
      {"ItemNumberWithoutBlank", 0, kBlank + line(1, ".1"), {kBlankElement, {1, 3, "", ".1"}}},
      {"ItemContinuedUnlevelled",
       0,
       kBlank + line(0, at(22, ".1 First")) + line(0, at(24, "second")),
       {kBlankElement, {1, 3, ".1", "First<br>second", "<br>"}}},
      {"ItemContinuedLevelled",
       0,
       kBlank + line(0, at(22, ".1 First")) + line(1, "levelled"),
       {kBlankElement, {1, 3, ".1", "First<br>levelled", "<br>"}}},
      {"ItemContinuedLevelledAfterLevelled",
       1,
       kBlank + line(1, ".1 First") + line(1, "more") + marksLine(1, "**"),
       {kBlankElement, {1, 3, ".1", "First<br>more", "<br>**"}}},
      {"UnlevelledLineEndsLevelledItem",
       0,
       kBlank + line(1, ".1 First") + line(0, at(22, "plain")),
       {kBlankElement, {1, 3, ".1", "First"}, {code::kBodyText, 0, "", at(22, "plain")}}},
      {"LevelledItemEndsItem",
       0,
       kBlank + line(1, ".1 A") + line(1, ".2 B"),
       {kBlankElement, {1, 3, ".1", "A"}, {1, 3, ".2", "B"}}},
      {"SecondUnlevelledItem",
       0,
       kBlank + line(0, at(22, ".1 A")) + line(0, at(27, ".1 B")),
       {kBlankElement, {1, 3, ".1", "A"}, {2, 3, ".1", "B"}}},
      {"DirectiveEndsItem",
       0,
       kBlank + line(0, at(22, ".1 A")) + line(0, "$TABLE"),
       {kBlankElement, {1, 3, ".1", "A"}, {code::kBodyText, 0, "", "$TABLE"}}},
      {"BlankLineEndsItem",
       0,
       kBlank + line(0, at(22, ".1 A")) + kBlank + line(0, at(22, "B")),
       {kBlankElement, {1, 3, ".1", "A"}, kBlankElement, {code::kBodyText, 0, "", at(22, "B")}}},
      {"NoteStartsElementInItem",
       0,
       kBlank + line(0, at(22, ".1 A")) + line(0, at(22, "SPEC NOTE x")),
       {kBlankElement, {1, 3, ".1", "A"}, {code::kNote, 3, "", "SPEC NOTE x"}}},
      {"TextRunEndsAtOemNote",
       0,
       kBlank + line(0, "Text") +
           line(0, at(22,
                      "R\x90" "DACTEUR x")),
       {kBlankElement,
        {code::kBodyText, 0, "", "Text"},
        {code::kNote, 3, "",
         "R\x90" "DACTEUR x"}}},
      // Margin-only text after an item line: neither '.' nor a note word, so no item
      // element; it ends the item and keeps its text.
      {"MarginLineEndsItem",
       0,
       kBlank + line(0, at(22, ".1 A")) + line(0, "MARGIN"),
       {kBlankElement, {1, 3, ".1", "A"}, {code::kBodyText, 0, "", "MARGIN"}}},
      {"ControlByteFromEightyIsNoLevel",
       0,
       kBlank + line(1, ".1 A") + line(0x81, "MARGIN"),
       {kBlankElement, {1, 3, ".1", "A"}, {code::kBodyText, 0, "", "MARGIN"}}},
      // A control byte of 12-127 is read as level 11, where the line is laid out.
      {"ItemOfControlByteSixteen", 0, kBlank + line(0x10, ".1 A"), {kBlankElement, {11, 3, ".1", " A"}}},

      // Notes.
      {"NoteLevelled",
       0,
       kBlank + line(1, "SPEC NOTE: Edit"),
       {kBlankElement, {code::kNote, 3, "", "SPEC NOTE: Edit"}}},
      {"NoteUnlevelled",
       0,
       kBlank + line(0, at(23, "REDACTEUR: x")) + marksLine(0, at(23, "*")),
       {kBlankElement, {code::kNote, 3, "", "REDACTEUR: x", "*"}}},
      {"NoteEAcuteOem",
       0,
       kBlank + line(1,
                     "R\x90" "DACTEUR: x"),
       {kBlankElement,
        {code::kNote, 3, "",
         "R\x90" "DACTEUR: x"}}},
      {"NoteEAcuteAnsi",
       0,
       kBlank + line(1,
                     "R\xC9" "DACTEUR: x"),
       {kBlankElement,
        {code::kNote, 3, "",
         "R\xC9" "DACTEUR: x"}}},
      {"NoteEAcuteOemUnlevelled",
       0,
       kBlank + line(0, at(22,
                           "R\x90" "DACTEUR: x")),
       {kBlankElement,
        {code::kNote, 3, "",
         "R\x90" "DACTEUR: x"}}},
      {"LowerCaseEAcuteIsNoNote",
       0,
       kBlank + line(1,
                     "R\x82" "DACTEUR: x"),
       {kBlankElement,
        {code::kBodyText, 0, "",
         at(22,
            "R\x82" "DACTEUR: x")}}},

      // Paragraph titles, format 0: the margin, then the item from the same lines.
      {"TitleAndItemOneLine",
       0,
       kBlank + line(0, titleItem1) + marksLine(0, titleMarks1),
       {kBlankElement,
        {code::kParagraphTitle, 1, "1.1", "TITLE", "*****", "***  ", 2},
        {1, 3, ".1", "Item text", "****", "**"}}},
      {"TitleAndItemTwoLines",
       0,
       kBlank + line(0, titleItem1) + line(0, titleItem2) + kBlank,
       {kBlankElement,
        {code::kParagraphTitle, 1, "1.1", "TITLE<br>     MORE", "<br>", "", 2},
        {1, 3, ".1", "Item text<br>more item", "<br>"},
        kBlankElement}},
      {"TitleEndsAtLevelledLine",
       0,
       kBlank + line(0, titleItem1) + line(2, ".1 Sub"),
       {kBlankElement,
        {code::kParagraphTitle, 1, "1.1", "TITLE", "", "", 2},
        {1, 3, ".1", "Item text"},
        {2, 3, ".1", "Sub"}}},
      {"TitleAtEndOfText",
       0,
       line(0, "") + line(0, titleItem1),
       {kBlankElement, {code::kParagraphTitle, 1, "1.1", "TITLE", "", "", 2}, {1, 3, ".1", "Item text"}}},
      {"MarginWithoutItemIsText",
       0,
       kBlank + line(0, "1.1  TITLE"),
       {kBlankElement, {code::kBodyText, 0, "", "1.1  TITLE"}}},
      {"TitleMarginWithoutBlank",
       0,
       kBlank + line(0, margin("TITLE", ".1 X")),
       {kBlankElement, {code::kParagraphTitle, 1, "TITLE", "", "", "", 16}, {1, 3, ".1", "X"}}},

      // Paragraph titles, format 1: whole lines, the stopping line held.
      {"TitleFormat1",
       1,
       kBlank + line(0, "1.2 TITLE") + line(0, "SECOND LINE") + line(1, ".1 Item") + kBlank,
       {kBlankElement,
        {code::kParagraphTitle, 0, "", "1.2 TITLE<br>SECOND LINE", "<br>"},
        {1, 3, ".1", "Item"},
        kBlankElement}},
      {"TitleFormat1EndsAtBlank",
       1,
       kBlank + line(0, "2.10 TITLE") + kBlank + line(0, "    .1 Item"),
       {kBlankElement, {code::kParagraphTitle, 0, "", "2.10 TITLE"}, kBlankElement, {1, 3, ".1", "Item"}}},
      {"NoParagraphNumberFormat1",
       1,
       kBlank + line(0, "1. TITLE"),
       {kBlankElement, {code::kBodyText, 0, "", "1. TITLE"}}},
      {"PartFourIsNoParagraphFormat1",
       1,
       kBlank + line(0, "4.1 TITLE"),
       {kBlankElement, {code::kBodyText, 0, "", "4.1 TITLE"}}},
  };
  // Format 2 reads the standard row: its titles and items come out as in format 0.
  for (const char* name :
       {"TitleAndItemOneLine", "TitleAndItemTwoLines", "ItemLevelEleven", "MarginLineInItemIsKind24"})
    for (const ListCase& c : std::vector<ListCase>(cases))
      if (c.name == name) {
        // The loop walks a copy because push_back may move the elements of `cases`. The suffix
        // keeps the test names unique, and the new name no longer equals the one searched for.
        ListCase f2 = c;
        f2.format = 2;
        f2.name += "Format2";
        cases.push_back(f2);
      }
  return cases;
}

class StructureListBuild : public ::testing::TestWithParam<ListCase> {};

TEST_P(StructureListBuild, Elements) {
  const ListCase& c = GetParam();
  const Built b(kHeader + c.body, c.format);
  // The header is built from the case and not taken from kHeaderElement, because some bodies add
  // lines to it. The trailer is added here for each case, so no table entry lists it.
  std::vector<Want> want{{code::kHeader, 0, "", c.header, c.headerMarks}};
  want.insert(want.end(), c.between.begin(), c.between.end());
  want.push_back(kTrailerElement);
  expectElements(b, want);
  // Needed although expectElements has checked the result: its failure does not stop this test,
  // and the next line would then follow a null list.
  ASSERT_NE(b.meta.elements, nullptr);
  EXPECT_EQ(b.meta.elements->formatIndex, c.format);
}

INSTANTIATE_TEST_SUITE_P(Cases, StructureListBuild, ::testing::ValuesIn(listCases()),
                         [](const auto& p) { return p.param.name; });

// Names the two kinds outright. The table cases compare a kind only with what kindOfCode gives,
// which would not notice a wrong mapping.
TEST(StructureList, HeaderThenEndGivesHeaderAndTrailerKinds) {
  const Built b(kHeader, 0);
  const auto got = b.elements();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->kind, kind::kHeader);
  EXPECT_EQ(got[1]->kind, kind::kTrailer);
}

// ---- PART lines ----

struct PartCase {
  // The expected code and number for one line under one language setting. Lines that are not PART
  // lines are expected as body text with an empty number.
  const char* name;
  int control;
  std::string text;
  bool french;
  int code;
  std::string number;
};

std::ostream& operator<<(std::ostream& os, const PartCase& c) { return os << c.name; }

class PartLine : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartLine, Classified) {
  const PartCase& c = GetParam();
  // Header, blank line, the line under test and the trailer make four elements, so the tested one
  // is at index 2. The blank line is needed to end the header, which would otherwise take the line
  // in.
  const Built b(kHeader + kBlank + line(c.control, c.text), 0, c.french);
  const auto got = b.elements();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2]->code, c.code);
  EXPECT_EQ(got[2]->numberText, c.number);
  EXPECT_EQ(got[2]->layout, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartLine,
                         ::testing::Values(PartCase{"Part1", 0, "PART 1 - GENERAL", false, code::kPartLine, "1"},
                                           PartCase{"SeveralBlanks", 0, "PART   3", false, code::kPartLine, "3"},
                                           PartCase{"PartieFrench", 0, "PARTIE 2", true, code::kPartLine, "2"},
                                           // Classified as a PART whatever the language, but the word taken is
                                           // the one after "PART".
                                           PartCase{"PartieNotFrench", 0, "PARTIE 2", false, code::kPartLine, "IE"},
                                           PartCase{"PartInFrenchText", 0, "PART 2", true, code::kPartLine, ""},
                                           PartCase{"PartFour", 0, "PART 4", false, code::kBodyText, ""},
                                           PartCase{"PartLetter", 0, "PART X", false, code::kBodyText, ""},
                                           PartCase{"MixedCase", 0, "Part 1", false, code::kBodyText, ""},
                                           PartCase{"NoBlank", 0, "PART1", false, code::kBodyText, ""},
                                           PartCase{"LeadingBlank", 0, " PART 1", false, code::kBodyText, ""},
                                           PartCase{"Levelled", 1, "PART 1", false, code::kBodyText, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Start, end and refused formats ----

TEST(StructureList, FormatLineSkipped) {
  // With 1 as the last argument the first line is passed over, so the header's text starts at
  // SECTION.
  const Built b(line(0, "\x03!") + kHeader, 0, false, 1);
  expectElements(b, {kHeaderElement, kTrailerElement});
}

TEST(StructureList, NoFirstLine) {
  // An empty region still yields its end line, which can be the header but not also the
  // line skipped before it.
  EXPECT_EQ(Built("", 0, false, 1).result, 0);
  const Built empty("", 0, false, 0);
  expectElements(empty, {{code::kHeader, 0, "", ""}, kTrailerElement});

  // No range was ever set, so collecting fails even though no line is to be skipped.
  DocExportMeta noRange(0);
  EXPECT_EQ(noRange.collectElements(0), 0);
}

TEST(StructureList, OnlyFormatsZeroToTwoBuild) {
  // -1 and 3 lie just outside the accepted formats. The text itself is good, so the refusal can
  // only come from the format.
  for (int format : {-1, 3, 7}) {
    SCOPED_TRACE(format);
    const Built b(kHeader + kBlank + line(1, ".1 A"), format);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.meta.elements, nullptr);
  }
}

TEST(StructureList, CollectAgainStartsAFreshList) {
  const std::string bytes = kHeader + kBlank + line(1, ".1 A");
  DocExportMeta meta(0);
  meta.setRange(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(meta.collectElements(0), 1);
  EXPECT_EQ(meta.elements->size(), 4u);
  // The first run has read to the end, so the range is set again to start from the top. The second
  // list must again have 4 elements, header, blank line, item and trailer, and not 8.
  meta.setRange(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(meta.collectElements(0), 1);
  EXPECT_EQ(meta.elements->size(), 4u);
  // After a run the current element is the last one of the new list, not one of the list it
  // replaced.
  EXPECT_EQ(meta.currentMeta, meta.elements->tail());
}

// Every control byte below the attribute range, with an item text and marks at every
// level: built within bounds, one element per body line, the trailer last.
TEST(StructureList, AnyControlByteStaysInBounds) {
  for (int format : {0, 1, 2}) {
    // Stops before 0x40, the '@' from which attribute control bytes start. The range takes in 10
    // and 13, the values of LF and CR, here at the start of a line where the control byte belongs.
    for (int control = 0; control < 0x40; ++control) {
      SCOPED_TRACE("format " + std::to_string(format) + " control " + std::to_string(control));
      // Both forms are 160 characters long, as are the marks: 149 + 2 + 8 + 1 for the unlevelled
      // line, whose item starts at column 150, and 2 + 157 + 1 for the levelled one. Laying such a
      // long line out at a level's column is what strains the bounds.
      const std::string text =
          control == 0 ? at(150, ".1" + std::string(8, ' ') + "X") : ".1" + std::string(157, ' ') + "X";
      const Built b(kHeader + kBlank + line(control, text) + marksLine(control & 0x3F, std::string(160, '*')), format);
      ASSERT_EQ(b.result, 1);
      const auto got = b.elements();
      ASSERT_GE(got.size(), 4u);
      EXPECT_EQ(got.back()->code, code::kTrailer);
      for (const DocMeta* e : got) {
        // The limit holds for each element, since the long line may end up in an item or in a text
        // run depending on the control byte.
        EXPECT_LE(e->text.size(), 231u);
        EXPECT_LE(e->marks.size(), 231u);
      }
    }
  }
}

// ---- Whole files ----

TEST(StructureListFile, TitleItemNoteAndText) {
  const std::string bytes = readFixture("sections/struct_title_item.mas");
  // Fails here if the fixture gave nothing, before the missing text can show up as a list of wrong
  // elements.
  ASSERT_FALSE(bytes.empty());
  // Formats 0 and 2 have to give the same list from the same bytes, title blocks with their item
  // on the right included.
  for (int format : {0, 2}) {
    SCOPED_TRACE(format);
    const Built b(bytes, format, false, 1);
    expectElements(b, {{code::kHeader, 0, "", "SECTION 09 91 00<br>PAINTING", "<br>"},
                       kBlankElement,
                       {code::kPartLine, 0, "1", "PART 1  GENERAL", "****"},
                       kBlankElement,
                       {code::kParagraphTitle, 1, "1.1", "SUMMARY<br>     OF WORK", "<br>", "", 2},
                       {1, 3, ".1", "Section includes surface preparation<br>and field painting.", "<br>"},
                       {2, 3, ".1", "Exterior surfaces."},
                       kBlankElement,
                       {code::kNote, 3, "", "SPEC NOTE: Delete items not required."},
                       kBlankElement,
                       {code::kBodyText, 0, "", "Text run, first line<br>and its second line", "<br>"},
                       kBlankElement,
                       kTrailerElement});
  }
}

TEST(StructureListFile, FrenchPartsAndNotes) {
  const std::string bytes = readFixture("sections/struct_french.mas");
  ASSERT_FALSE(bytes.empty());
  // The language changes just the number taken from a PARTIE line. The notes are found under both
  // settings, with the accented letter as 0x90 or as 0xC9, and the text keeps the byte it came
  // with.
  for (bool french : {true, false}) {
    SCOPED_TRACE(french);
    const Built b(bytes, 0, french, 1);
    // Without French the word after "PART" is taken, which in "PARTIE 1" is "IE".
    const std::string part = french ? "1" : "IE";
    expectElements(b, {{code::kHeader, 0, "", "SECTION 09 91 00"},
                       kBlankElement,
                       {code::kPartLine, 0, part, "PARTIE 1  G\x90N\x90RALIT\x90S"},
                       kBlankElement,
                       {code::kNote, 3, "",
                        "R\x90" "DACTEUR: choisir."},
                       {code::kNote, 3, "",
                        "R\xC9" "DACTEUR: ancien texte."},
                       kBlankElement,
                       {code::kPartLine, 0, french ? "2" : "IE", "PARTIE 2  PRODUITS"},
                       kTrailerElement});
  }
}

// ---- ZEQLine::itemLevel ----

struct LevelCase {
  // One line given as control byte and text, and the value itemLevel should return for it in the
  // given format. Values above 0 are levels, -1 and -26 tell that the line starts no numbered
  // item.
  const char* name;
  int format;
  int control;
  std::string text;
  int level;
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << c.name; }

class ItemLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ItemLevel, OfLine) {
  const LevelCase& c = GetParam();
  zeq::ZEQLine l;
  // The line is filled directly, without a parser. That matters for large control bytes: 0x13 here
  // gives level 3, its low four bits, whereas a list built from a line with control 0x10 has an
  // item of level 11.
  l.setText(static_cast<unsigned char>(c.control), c.text, 0);
  // An unlevelled line gets its level from the column. Twenty-one characters end short of column
  // 22 and give -26; a '.' as the twenty-second gives level 1, and an "A" there gives -1. Column
  // 31 still counts as level 2, the level of column 27, and column 72 is held at 7. In format 1
  // the stops differ, and column 10 is level 2 already.
  EXPECT_EQ(l.itemLevel(c.format), c.level);
  EXPECT_EQ(l.textTaken, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemLevel,
    ::testing::Values(
        LevelCase{"Levelled", 0, 3, ".1 A", 3}, LevelCase{"LevelledNotNumber", 0, 3, "A", -1},
        LevelCase{"LevelledLowFourBits", 0, 0x13, ".1", 3}, LevelCase{"ShortOfColumn", 0, 0, std::string(21, 'x'), -26},
        LevelCase{"ReachesColumn", 0, 0, std::string(21, 'x') + ".", 1}, LevelCase{"NotPoint", 0, 0, at(22, "A"), -1},
        LevelCase{"ColumnTwentySeven", 0, 0, at(27, ".1"), 2}, LevelCase{"BetweenColumns", 0, 0, at(31, ".1"), 2},
        LevelCase{"CappedAtSeven", 0, 0, at(72, ".1"), 7}, LevelCase{"Format1", 1, 0, at(10, ".1"), 2},
        LevelCase{"Format2IsStandard", 2, 0, at(27, ".1"), 2}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- DocMeta ----

TEST(DocMeta, KindOfCode) {
  // The values sit at the edges between groups of codes: -26 and -25 against -24, and 0 against 1.
  // A code from 1 up is an item whose code is also its level; 0 is not an item.
  const std::vector<std::pair<int, int>> cases = {
      {-26, kind::kBoundary}, {-25, kind::kBoundary}, {-24, 3},
      {-11, kind::kHeader},   {-9, kind::kTrailer},   {-3, kind::kTableBlankLine},
      {-2, kind::kBlankLine}, {-1, kind::kNote},      {0, kind::kBoundary},
      {1, kind::kItem},       {15, kind::kItem}};
  for (const auto& [c, k] : cases) EXPECT_EQ(DocMeta::kindOfCode(c), k) << c;
}

TEST(DocMeta, SetAndAppendTexts) {
  DocMeta e(-7, 0);
  // Trailing blanks are cut from each piece as it comes in, leading ones are kept. Each append
  // adds one "<br>" to the text and one to the marks, even for an empty piece, so line n of the
  // marks always belongs to line n of the text. That is why the marks end as "**<br><br>  *": the
  // second line has none. setTexts throws all of this away and starts over.
  e.setTexts("first  ", "**  ");
  EXPECT_EQ(e.text, "first");
  EXPECT_EQ(e.marks, "**");
  e.appendTexts("  second  ", "");
  e.appendTexts("", "  *  ");
  EXPECT_EQ(e.text, "first<br>  second<br>");
  EXPECT_EQ(e.marks, "**<br><br>  *");
  e.setTexts("again", "");
  EXPECT_EQ(e.text, "again");
  EXPECT_EQ(e.marks, "");
}

TEST(DocMeta, TextsMayHoldNul) {
  DocMeta e(-7, 0);
  // The length 4 is given because a plain literal would end at the NUL. Trimming removes the last
  // blank and must not stop at the NUL, which leaves three bytes.
  e.setTexts(std::string("a\0b ", 4), "");
  EXPECT_EQ(e.text, std::string("a\0b", 3));
}

TEST(DocMeta, AssignCopiesAllButOccurrences) {
  DocMeta other(-6, 0);
  DocMeta p(1, 3);
  DocMeta a(1, 3);
  DocMeta src(2, 3, ".2", "**");
  src.spare = 7;
  src.matchState = zeq::kDeleted;
  src.spare2 = {1, 2};
  src.numberGap = 3;
  // Partner and alternate are copied as plain pointers: afterwards source and copy refer to the
  // same two elements.
  src.partner = &p;
  src.alternate = &a;
  src.setTexts("text", "mm");
  src.reserved = 9;
  src.refOccurrences.addOwned(std::make_unique<zeq::RefIDItemInstance>());

  DocMeta dst(-7, 0);
  // The target has an occurrence of its own before the copy. It must still be there afterwards,
  // and the one in the source's other collection must not come across. The reserved value stays
  // behind too: 9 in the source, 0 in the copy.
  dst.stdOccurrences.addOwned(std::make_unique<zeq::RefIDItemInstance>());
  dst.assign(src);
  EXPECT_EQ(dst.kind, src.kind);
  EXPECT_EQ(dst.spare, 7);
  EXPECT_EQ(dst.code, 2);
  EXPECT_EQ(dst.layout, 3);
  EXPECT_EQ(dst.matchState, zeq::kDeleted);
  EXPECT_EQ(dst.spare2, src.spare2);
  EXPECT_EQ(dst.numberGap, 3);
  EXPECT_EQ(dst.partner, &p);
  EXPECT_EQ(dst.alternate, &a);
  EXPECT_EQ(dst.numberText, ".2");
  EXPECT_EQ(dst.numberMarks, "**");
  EXPECT_EQ(dst.text, "text");
  EXPECT_EQ(dst.marks, "mm");
  EXPECT_EQ(dst.reserved, 0);
  EXPECT_TRUE(dst.refOccurrences.empty());
  EXPECT_EQ(dst.stdOccurrences.size(), 1u);
  // The compare text follows the copied text.
  other.setTexts("other", "");
  EXPECT_TRUE(dst.equalText(src));
  EXPECT_FALSE(dst.equalText(other));
}

// The lines of a text are the ones joined: a "<br>" a line holds is text, whether it
// stands in the first line or in one joined later; texts set whole, or changed behind
// the joins' back, break at every "<br>". The marks follow the same rule.
TEST(DocMeta, LinesAreTheOnesJoined) {
  // `joined` is fed in piece by piece and `lines` is what must come back out. HalvesAroundAJoin
  // stores "x<b<br>r>y", where the pieces on both sides look like parts of a break, and still has
  // to come apart at the one join.
  struct Case {
    const char* name;
    std::vector<std::string> joined;  // the first line, then those appended
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"PlainLines", {"a", "b", "c"}, {"a", "b", "c"}},
      {"BreakInTheFirstLine", {"a<br>b", "c"}, {"a<br>b", "c"}},
      {"BreakInALaterLine", {"a", "b<br>c", "d", "e"}, {"a", "b<br>c", "d", "e"}},
      {"BreakAtALinesEnd", {"a", "b", "c<br>"}, {"a", "b", "c<br>"}},
      {"OnlyBreaks", {"<br>", "<br><br>", ""}, {"<br>", "<br><br>", ""}},
      // A join between halves of the word is still one join.
      {"HalvesAroundAJoin", {"x<b", "r>y", "<br"}, {"x<b", "r>y", "<br"}},
      {"OneLine", {"a<br>b"}, {"a<br>b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool ofMarks : {false, true}) {
      DocMeta e(-7, 0);
      // Puts the piece into the text or into the marks and leaves the other empty. The first piece
      // goes through setFirstLine, which takes it as one line whatever it holds; setTexts would
      // break it at each "<br>", as the checks after the loop show.
      const auto put = [ofMarks](DocMeta& m, const std::string& piece, bool first) {
        if (first)
          m.setFirstLine(ofMarks ? "" : piece, ofMarks ? piece : "");
        else
          m.appendTexts(ofMarks ? "" : piece, ofMarks ? piece : "");
      };
      for (std::size_t i = 0; i < c.joined.size(); ++i) put(e, c.joined[i], i == 0);
      EXPECT_EQ(e.lines(ofMarks), c.lines) << (ofMarks ? "marks" : "text");
      // A copy keeps where its lines were joined.
      DocMeta copy(-7, 0);
      copy.assign(e);
      EXPECT_EQ(copy.lines(ofMarks), c.lines) << (ofMarks ? "marks" : "text");
    }
  }
  DocMeta set(-7, 0);
  set.setTexts("a<br>b", "*<br>_");
  EXPECT_EQ(set.lines(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(set.lines(true), (std::vector<std::string>{"*", "_"}));
  DocMeta changed(-7, 0);
  changed.setFirstLine("a<br>b", "");
  changed.appendTexts("c", "");
  // Writing to the string directly leaves the remembered joins out of date. lines() then splits at
  // each "<br>", so the first line, put in as one, now comes back as a and b.
  changed.text += "<br>d";
  EXPECT_EQ(changed.lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  changed.appendTexts("e<br>f", "");  // from here on the joins are known again
  EXPECT_EQ(changed.lines(), (std::vector<std::string>{"a", "b", "c", "d", "e<br>f"}));
}

// ---- MyMetaList ----

// Elements the list makes in its own blocks are nodes like any other: they keep their
// place and address while thousands more are made, before, between and after them, and
// mix with elements handed in.
TEST(MyMetaList, ElementsMadeInTheListStayPut) {
  MyMetaList list;
  // Far fewer than the 1000 elements that follow, so addresses must also hold once the reserved
  // room is used up.
  list.reserve(100);
  std::vector<DocMeta*> made;
  std::vector<std::string> numbers;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    // One in ten elements is allocated by the caller and handed over; the rest are made in the
    // list and get the mark "m", which tells the two sorts apart in the walk below.
    DocMeta* e = i % 10 == 3 ? list.addTail(std::make_unique<DocMeta>(1, 3, n)) : list.emplaceTail(1, 3, n, "m");
    ASSERT_NE(e, nullptr);
    e->setFirstLine("text " + n, "");
    made.push_back(e);
  }
  DocMeta* head = list.emplaceBefore(made[0], -11, 0, "head");
  DocMeta* middle = list.emplaceBefore(made[500], -2, 0, "middle");
  MyMetaList other;
  DocMeta* foreign = other.emplaceTail(-7, 0, "f");
  // An element of another list is no valid place to insert before. The call gives null and adds
  // nothing, so the size stays at 1000 plus head and middle.
  EXPECT_EQ(list.emplaceBefore(foreign, -7, 0, "no"), nullptr);
  ASSERT_EQ(list.size(), 1002u);
  EXPECT_EQ(list.head(), head);
  EXPECT_EQ(MyMetaList::next(middle), made[500]);
  // The last element had position 999 and moved up by two, for the new head and the one before
  // made[500].
  EXPECT_EQ(list.indexOf(made[999]), 1001);
  EXPECT_TRUE(list.holds(middle));
  EXPECT_FALSE(list.holds(foreign));
  int i = 0;
  for (const DocMeta* e = MyMetaList::next(head); e; e = MyMetaList::next(e)) {
    if (e == middle) continue;
    // Stops the test before `made` is read past its end, should the list hold more elements than
    // were added.
    ASSERT_LT(i, 1000);
    EXPECT_EQ(e, made[static_cast<std::size_t>(i)]);
    EXPECT_EQ(e->numberText, std::to_string(i));
    EXPECT_EQ(e->text, "text " + std::to_string(i));
    EXPECT_EQ(e->numberMarks, i % 10 == 3 ? "" : "m");
    ++i;
  }
  EXPECT_EQ(i, 1000);
}

// A cleared list and the list made after one went away use the same blocks again; each
// element made there starts as a new one, and what the old ones owned went with them.
TEST(MyMetaList, BlocksServeTheNextElements) {
  // Kept as an integer because the element is gone by the time its address is compared, and the
  // value of a pointer to freed storage may not be relied on.
  std::uintptr_t first = 0;  // where the first element stood
  {
    MyMetaList list;
    for (int i = 0; i < 300; ++i) {
      DocMeta* e = list.emplaceTail(1, 3, ".1");
      // Strings of 100 characters and an occurrence give each element memory of its own, so that a
      // clear which only reused the blocks would leak it. The match state and the partner are set
      // so that values left behind would show in the next element.
      e->setFirstLine(std::string(100, 'x'), std::string(100, '*'));
      e->matchState = zeq::kDeleted;
      e->partner = e;
      e->refOccurrences.addOwned(std::make_unique<zeq::RefIDItemInstance>());
      if (i == 0) first = reinterpret_cast<std::uintptr_t>(e);
    }
    list.clear();
    EXPECT_TRUE(list.empty());
    DocMeta* again = list.emplaceTail(-7, 0);
    // After clear the first element made must stand where the first one stood before.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again), first);
    EXPECT_EQ(list.head(), again);
    EXPECT_EQ(list.size(), 1u);
    // Fills the list up to 300 again, so that it is destroyed while its elements still own
    // occurrences.
    for (int i = 0; i < 299; ++i)
      list.emplaceTail(1, 3, ".2")->refOccurrences.addOwned(std::make_unique<zeq::RefIDItemInstance>());
  }
  // No other list is made between the two, so this one has to get the same first block. The
  // address shows the reuse, and the checks below show that nothing of the old element is left.
  MyMetaList next;
  const DocMeta* e = next.emplaceTail(1, 3);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e), first);
  EXPECT_EQ(e->matchState, zeq::kUndefined);
  EXPECT_EQ(e->partner, nullptr);
  EXPECT_TRUE(e->text.empty());
  EXPECT_TRUE(e->numberText.empty());
  EXPECT_TRUE(e->refOccurrences.empty());
  EXPECT_EQ(next.indexOf(e), 0);
}

TEST(MyMetaList, InsertBeforeKeepsNodes) {
  MyMetaList list(1);
  DocMeta* a = list.addTail(std::make_unique<DocMeta>(-11, 0, "a"));
  DocMeta* b = list.addTail(std::make_unique<DocMeta>(-2, 0, "b"));
  DocMeta* c = list.addTail(std::make_unique<DocMeta>(-9, 0, "c"));
  // The letters are stored as number texts, so the order can be read off as a word. From abc, x
  // before b gives axbc, h before a gives haxbc, and a null position means the end, which gives
  // haxbct.
  DocMeta* x = list.insertBefore(b, std::make_unique<DocMeta>(-7, 0, "x"));
  DocMeta* h = list.insertBefore(a, std::make_unique<DocMeta>(-7, 0, "h"));
  DocMeta* t = list.insertBefore(nullptr, std::make_unique<DocMeta>(-7, 0, "t"));
  // A null element is not added: the size below is 6, for the three first elements and the three
  // inserted.
  EXPECT_EQ(list.addTail(nullptr), nullptr);

  MyMetaList other;
  DocMeta* foreign = other.addTail(std::make_unique<DocMeta>(-7, 0, "f"));
  EXPECT_EQ(list.insertBefore(foreign, std::make_unique<DocMeta>(-7, 0, "no")), nullptr);

  std::string order;
  for (const DocMeta& e : list) order += e.numberText;
  EXPECT_EQ(order, "haxbct");
  std::string backwards;
  // Walks the links in the other direction as well, since an insertion that sets only the forward
  // link would still pass the first walk.
  for (const DocMeta* e = list.tail(); e; e = MyMetaList::prev(e)) backwards += e->numberText;
  EXPECT_EQ(backwards, "tcbxah");
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(list.head(), h);
  EXPECT_EQ(list.tail(), t);
  EXPECT_EQ(MyMetaList::next(a), x);
  EXPECT_EQ(MyMetaList::next(x), b);
  EXPECT_EQ(MyMetaList::next(b), c);
  EXPECT_EQ(list.indexOf(b), 3);
  EXPECT_EQ(list.indexOf(foreign), -1);
  EXPECT_TRUE(list.holds(x));
  EXPECT_FALSE(list.holds(foreign));
  EXPECT_EQ(other.size(), 1u);
  EXPECT_EQ(list.formatIndex, 1);
}

// A compare inserts copies anywhere in the viewed list; positions asked before, between and
// after the insertions are the places of a walk from the head.
TEST(MyMetaList, IndexOfFollowsInsertionsAnywhere) {
  MyMetaList list;
  std::vector<DocMeta*> nodes;
  for (int i = 0; i < 50; ++i) nodes.push_back(list.addTail(std::make_unique<DocMeta>(-7, 0)));
  // Asks for the position of each element while walking from the head, so that each answer is held
  // against a plain count.
  const auto expectPlaces = [&list](const char* when) {
    int i = 0;
    for (const DocMeta& e : list) EXPECT_EQ(list.indexOf(&e), i++) << when;
  };
  expectPlaces("built");
  // Positions are asked before anything is inserted, so answers remembered from here would be
  // wrong after the next lines.
  EXPECT_EQ(list.indexOf(nodes[49]), 49);
  list.insertBefore(nodes[0], std::make_unique<DocMeta>(-7, 0));
  list.insertBefore(nodes[25], std::make_unique<DocMeta>(-7, 0));
  // One insertion in front moves nodes[0] to 1. Two lie before nodes[25], which moves it to 27.
  EXPECT_EQ(list.indexOf(nodes[0]), 1);
  EXPECT_EQ(list.indexOf(nodes[25]), 27);
  list.addTail(std::make_unique<DocMeta>(-7, 0));
  list.insertBefore(nodes[49], std::make_unique<DocMeta>(-7, 0));
  expectPlaces("after the insertions");
  // 50 elements and four more make 54, so the tail is at 53.
  EXPECT_EQ(list.indexOf(list.tail()), 53);
  list.clear();
  // The pointers in `nodes` are dead after clear and are not used again. Counting starts at 0 for
  // the first new element.
  DocMeta* again = list.addTail(std::make_unique<DocMeta>(-7, 0));
  EXPECT_EQ(list.indexOf(again), 0);
  EXPECT_EQ(list.indexOf(nullptr), -1);
}

TEST(MetaData, BorrowedListIsNotDeleted) {
  auto list = std::make_unique<MyMetaList>();
  list->addTail(std::make_unique<DocMeta>(-7, 0));
  {
    DocExportMeta meta(0);
    // True as the second argument marks the list as borrowed: meta uses it but must leave it alive
    // when it goes. If meta deleted it, the size check below would read freed memory and the
    // unique_ptr would delete it a second time.
    meta.attachList(list.get(), true);
  }
  EXPECT_EQ(list->size(), 1u);
  {
    DocExportMeta meta(0);
    meta.attachList(list.get(), true);
    // Detaching gives the same pointer back, and the list still belongs to the unique_ptr above.
    EXPECT_EQ(meta.detachList(), list.get());
  }
  EXPECT_EQ(list->size(), 1u);
}

// Attaching the list already held changes only who owns it.
TEST(MetaData, AttachHeldListKeepsIt) {
  DocExportMeta meta(0);
  // The list belongs to meta; `own` is only a pointer to it.
  MyMetaList* own = meta.createElementList(0);
  own->addTail(std::make_unique<DocMeta>(-7, 0));
  // Attaching must not first delete the list held so far, as that is the very list being attached.
  // It is now marked as borrowed, so for the moment nobody would delete it.
  meta.attachList(own, true);
  ASSERT_EQ(meta.elements, own);
  EXPECT_EQ(own->size(), 1u);
  EXPECT_EQ(meta.borrowedList, 1);
  meta.attachList(own, false);  // handed back: deleted with meta
  EXPECT_EQ(meta.borrowedList, 0);
}

}  // namespace
