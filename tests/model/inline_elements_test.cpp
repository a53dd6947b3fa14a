// The inline element classes: small digits, fractions, option brackets with the privacy
// filter, fill-in blanks, processing instructions, and the numbers read back from
// laid-out references.

#include "model/inline_elements.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/element_layout.hpp"
#include "model/line_layout.hpp"
#include "model/sgml_parser.hpp"
#include "model/tag_tree.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildTag;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingLines;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kTextId = 46;
const std::string kPad = "\xB6";

// The tokens inside a `text` element, built as its tree; the first child is the element
// under test.
struct Built {
  // The source is a member because its formatter is used again by laidOut() after the tree is
  // built.
  explicit Built(std::vector<Token> inner) : source(wrap(std::move(inner))) { root = buildTag(source); }
  static std::vector<Token> wrap(std::vector<Token> inner) {
    inner.insert(inner.begin(), S(kTextId));
    inner.push_back(E(kTextId));
    return inner;
  }
  // The front child must be an element. Character data on the first inner token would put a text
  // node there, so a case of that kind has to lay out the root instead.
  Tag& first() { return *root->childList().front().element(); }
  // The element's line-form text, joined.
  std::string raw(int language = 0) {
    RecordingLines lines;
    // printText takes two line sinks and accepts null for either; this one fills the first,
    // rawPieces() the second, where the separate items are what the tests compare.
    first().printText(language, &lines, nullptr);
    std::string out;
    for (const std::string& item : lines.items) out += item;
    return out;
  }
  std::vector<std::string> rawPieces(int language = 0) {
    RecordingLines lines;
    first().printText(language, nullptr, &lines);
    return lines.items;
  }
  // The element laid out on its own line.
  std::string laidOut(int language = 0) {
    // A fresh record for each call keeps earlier layouts out of the result; getTextFromAtr then
    // turns just the first `count` cells back into characters.
    LineRecord record(kElementLineCells);
    PrintNULL null;
    layoutElementToLine(source.formatter(), first(), record, language, null);
    std::string out;
    getTextFromAtr(out, record.cells, record.count);
    return out;
  }

  ScriptedTagSource source;
  std::unique_ptr<Tag> root;
};

TEST(InlineFactoryTest, BuildsEachClassWithItsDefaultPrivacy) {
  struct Case {
    int id;
    const char* className;
    int privacy;
  };
  const Case cases[] = {
      {57, "SubSuper", 3}, {58, "SubSuper", 3},  {59, "Fraction", 3}, {60, "Action", 0}, {61, "Empty", 3},
      {62, "Options", 0},  {63, "Graphic", 3},   {92, "Ulst", 3},     {95, "Ulst", 3},   {96, "Dlst", 3},
      {102, "Dlst", 3},    {166, "ProcInst", 3}, {168, "Tag", 3},
  };
  for (const Case& c : cases) {
    Built built({S(c.id), E(c.id, "x")});
    EXPECT_EQ(built.first().className(), c.className) << c.id;
    EXPECT_EQ(built.first().privacyClass(), c.privacy) << c.id;
  }
  // An attribute replaces the default of 0 that Options has in the table, and its value is
  // accepted in mixed case.
  Built marked({S(62, "", {{"PRIVPUB", "Private"}}), E(62, "x")});
  EXPECT_EQ(marked.first().privacyClass(), privacy::kPrivate);
}

TEST(SubSuperTest, SmallDigitsAfterAPad) {
  struct Case {
    int id;
    std::string text;
    std::string expected;
    std::vector<std::string> notes;
  };
  const std::string zeroNote = "   NOTE: SubSuper::outputTo - Found superscript '0', changed to 'o' (degree).";
  // Surrounding blanks are dropped, so " o " gives the degree glyph silently, while "0" gives the
  // same glyph with a note. Each unsupported character gets its own note and stays full-size,
  // hence two for "nd". A subscript "-" becomes a blank without any note.
  const Case cases[] = {
      {57, " o ", kPad + "\xF8", {}},
      {57, "0", kPad + "\xF8", {zeroNote}},
      {57, "2", kPad + "\xFD", {}},
      {57, "3", kPad + "\xFC", {}},
      // The font's table gives '6' the glyph of '8'.
      {57, "6", kPad + "\xE8", {}},
      {57, "10", kPad + "\xE1\xE0", {}},
      {57,
       "nd",
       kPad + "nd",
       {"   NOTE: SubSuper::outputTo - Superscript 'n' not supported; using full-size.",
        "   NOTE: SubSuper::outputTo - Superscript 'd' not supported; using full-size."}},
      {58, "-", kPad + " ", {}},
      {58, "1 2", kPad + "\xA9\xA8", {}},
      {58, "x", kPad + "x", {"   NOTE: SubSuper::outputTo - Subscript 'x' not supported; using full-size."}},
  };
  for (const Case& c : cases) {
    // The capture has to be open before raw() runs, because the conversion writes the notes; one
    // per case keeps the notes of different cases apart.
    trace::Capture capture;
    Built built({S(c.id), E(c.id, c.text)});
    EXPECT_EQ(built.raw(), c.expected) << c.text;
    EXPECT_EQ(modelLines(capture), c.notes) << c.text;
  }
}

TEST(SubSuperTest, FormattedLikeLineForm) {
  Built built({S(57), E(57, "2")});
  LineRecord record(kElementLineCells);
  PrintNULL null;
  layoutElementToLine(built.source.formatter(), *built.root, record, 0, null);
  std::string out;
  getTextFromAtr(out, record.cells, record.count);
  EXPECT_EQ(out, "\xFD");  // the pad opens the run and is not kept at a line start
  // The "m" stands before the start tag, so it is a text child of the wrapper and not part of the
  // superscript. Laying out the root brings both onto one line.
  Built after({S(57, "m"), E(57, "2")});
  LineRecord line(kElementLineCells);
  layoutElementToLine(after.source.formatter(), *after.root, line, 0, null);
  getTextFromAtr(out, line.cells, line.count);
  EXPECT_EQ(out, "m\xFD");  // the pad joins the small digit to the word before it
}

TEST(SubSuperTest, NothingWithoutDirectCharacterData) {
  // The "2" belongs to the nested element 64, so element 57 has no text of its own and emits
  // nothing, not even the pad.
  Built built({S(57), S(64), E(64, "2"), E(57)});
  EXPECT_THAT(built.rawPieces(), IsEmpty());
}

TEST(FractionTest, PartsWithOperatorsInParentheses) {
  // Parentheses are decided for each part: "a+b" holds an operator and gets them after its blanks
  // are trimmed, while "2" does not. The word "four" below shows that length alone does not bring
  // them.
  Built withOperator({S(59), S(74), E(74, " a+b "), S(75), E(75, "2"), E(59)});
  EXPECT_EQ(withOperator.laidOut(), "(a+b) / 2");
  Built plain({S(59), S(74), E(74, "3"), S(75), E(75, "four"), E(59)});
  EXPECT_EQ(plain.laidOut(), "3 / four");
}

TEST(OptionsTest, ThreeChildrenBetweenOneBracketPair) {
  Built built({S(62), S(64), E(64, kPad + "red" + kPad), S(64), E(64, " " + kPad + "green" + kPad + " "), S(64),
               E(64, kPad + "blue" + kPad), E(62)});
  // Every choice loses its leading pad and outer blanks, but only the last keeps its trailing pad,
  // which ties "blue" to the closing bracket.
  EXPECT_THAT(built.rawPieces(), ElementsAre(kPad + "[" + kPad, "red", "green", "blue" + kPad, kPad + "]" + kPad));
  // The runs join with one blank each; the brackets hold on to their neighbours.
  EXPECT_EQ(built.laidOut(), "[red green blue]" + kPad);
}

TEST(OptionsTest, PrivacyFilterCountsSkippedElements) {
  struct Case {
    int selection;
    const char* privpub;  // null: none
    bool kept;
  };
  // Selection 1 drops public elements, 2 drops private ones and 0 drops neither. An element
  // without the attribute is kept under both filters, and the value is compared without regard to
  // case.
  const Case cases[] = {
      {1, "private", true}, {1, "public", false}, {1, nullptr, true},   {2, "private", false},
      {2, "PUBLIC", true},  {2, nullptr, true},   {0, "private", true}, {0, "public", true},
  };
  for (int id : {60, 62}) {
    for (const Case& c : cases) {
      std::vector<std::pair<std::string, std::string>> attrs;
      // A null leaves the attribute out altogether, which is a different input from an empty
      // value.
      if (c.privpub != nullptr) attrs.emplace_back("PRIVPUB", c.privpub);
      Built built({S(id, "", attrs), E(id, "choice")});
      ParseSelection selection;
      selection.selection() = c.selection;
      {
        // The selection applies only while this object lives. The inner block ends it before the
        // counter is read and before the next case sets up its own.
        const ActiveSelection active(selection);
        EXPECT_EQ(built.raw().empty(), !c.kept) << id << " " << c.selection;
        EXPECT_EQ(built.laidOut().empty(), !c.kept) << id << " " << c.selection;
      }
      // raw() and laidOut() each visit the element once and each visit counts a skip, so a dropped
      // element adds two.
      EXPECT_EQ(selection.skippedInlineElements(), c.kept ? 0 : 2) << id << " " << c.selection;
    }
  }
}

TEST(OptionsTest, WithoutActiveSelectionEverythingIsKept) {
  Built built({S(62, "", {{"PRIVPUB", "public"}}), E(62, "choice")});
  // This also depends on the scopes of other tests having ended: a selection left active would
  // make the public element subject to the filter.
  EXPECT_EQ(activeSelection(), nullptr);
  EXPECT_EQ(built.raw(), kPad + "[" + kPad + "choice" + kPad + "]" + kPad);
}

TEST(OptionsTest, EveryStartEventHasItsEnd) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string start;
  };
  // Only the values private and public reach the start event, spelled as they were written;
  // "draft" and unrelated attributes leave the bare start.
  const Case cases[] = {
      {{}, "1 62"},
      {{{"PRIVPUB", "Private"}}, "1 62 [privpub] =Private"},
      {{{"PRIVPUB", "public"}}, "1 62 [privpub] =public"},
      // Other attributes still open the element the end event closes.
      {{{"ID", "x1"}}, "1 62"},
      {{{"PRIVPUB", "draft"}}, "1 62"},
  };
  for (const Case& c : cases) {
    Built built({S(62, "", c.attrs), S(64), E(64, "a"), E(62, "b")});
    RecordingEvents events;
    built.first().walkOwnEvents(events, 0);
    // The "b" stands after the nested element and before the end tag of 62, so its text event
    // follows "2 64" and still carries id 62.
    EXPECT_THAT(events.events, ElementsAre(c.start, "1 64", "3 64 [a]", "2 64", "3 62 [b]", "2 62")) << c.start;
  }
}

TEST(EmptyTest, FillInBlank) {
  // The element has no character data, so the brackets and underscores come from the class itself,
  // the same in line form and laid out.
  Built built({S(61), E(61)});
  EXPECT_EQ(built.raw(), "[______]");
  EXPECT_EQ(built.laidOut(), "[______]");
}

TEST(ProcInstTest, PadOnlyAfterCellsOnTheLine) {
  Built built({S(166), E(166)});
  LineFormatter& formatter = built.source.formatter();
  PrintNULL null;
  built.first().outputTo(0, formatter, null);
  EXPECT_EQ(formatter.line().count, 0);
  formatter.formatText("abc", 0x10, nullptr, 0, null);
  const int before = formatter.line().count;
  // Makes sure the text has really reached the line; with cells still at zero, the check after it
  // would repeat the empty-line case.
  ASSERT_GT(before, 0);
  built.first().outputTo(0, formatter, null);
  EXPECT_EQ(formatter.line().count, before + 1);
}

// Puts the text into the cells without the formatter, so blanks and pads stay exactly as given.
// packTextAtr receives only the cell array, so `count` must be set here, and the text must fit in
// kElementLineCells.
LineRecord recordOf(const std::string& text) {
  LineRecord record(kElementLineCells);
  packTextAtr(record.cells, text, 0x10, static_cast<int>(text.size()));
  record.count = static_cast<int>(text.size());
  return record;
}

TEST(NormalizeStandardNumberTest, BlanksWhereTheOrganisationTakesThem) {
  struct Case {
    std::string text;
    std::string organisation;
    std::string expected;
  };
  // "CSAA23.1" gets a blank between the name and the letter after it, but a hyphen or \xB0 in that
  // place prevents it. "No." gets a blank in front unless one is there. For ASTM a second blank
  // follows the letter: "ASTMC150" becomes "ASTM C 150". A blank before "[" is removed only after
  // a hyphen.
  const Case cases[] = {
      {"CSAA23.1", "CSA", "CSA A23.1"},
      {"CSA-A23.1", "CSA", "CSA-A23.1"},
      {"CSA\xB0" "A23.1", "CSA",
       "CSA\xB0" "A23.1"},
      {"CSA A23.1No.5", "CSA", "CSA A23.1 No.5"},
      {"CSA A23.1 No.5", "CSA", "CSA A23.1 No.5"},
      {"CAN/CSA-B72n\xF8" "1", "CAN/CSA",
       "CAN/CSA-B72 n\xF8" "1"},
      {"CGSB 1No.5", "CGSB", "CGSB 1No.5"},  // only the CSA family
      {"ASTM C150", "ASTM", "ASTM C 150"},
      {"ASTMC150", "ASTM", "ASTM C 150"},
      {"ASTM C 150", "ASTM", "ASTM C 150"},
      {"ANSI/ASTM C150", "ANSI/ASTM", "ANSI/ASTM C150"},  // not kind 4
      {"CGSB-1.2- [M89]", "CGSB", "CGSB-1.2-[M89]"},
      {"CGSB 1.2 [M89]", "CGSB", "CGSB 1.2 [M89]"},
      // Group 0: left as written.
      {"Federal TT-P-1511", "OTHR", "Federal TT-P-1511"},
      {"ULC/ORD-C1234", "ULC", "ULC/ORD-C1234"},
      {"XYZ123", "XYZ", "XYZ123"},
      {"CSAA23", "csa", "CSAA23"},  // exact names only
  };
  for (const Case& c : cases) {
    std::string result;
    // The result is 1 for unchanged text too, so it says that the cells were accepted, not that a
    // blank was inserted.
    EXPECT_EQ(normalizeStandardNumber(result, recordOf(c.text), c.organisation), 1) << c.text;
    EXPECT_EQ(result, c.expected) << c.text;
  }
}

TEST(NormalizeStandardNumberTest, CellLimitsAndCapacity) {
  std::string result = "stale";
  // No cells means failure, and the stale content must be cleared rather than left for the caller.
  EXPECT_EQ(normalizeStandardNumber(result, recordOf(""), "CSA"), 0);
  EXPECT_EQ(result, "");
  const std::string longest = "ASTMC1" + std::string(78, '9');
  ASSERT_EQ(longest.size(), 84u);
  // 84 cells are still accepted. The blank after ASTM brings the text to 85 characters, which is
  // the most the buffer holds.
  EXPECT_EQ(normalizeStandardNumber(result, recordOf(longest), "ASTM"), 1);
  // The second blank would make 86 characters: refused.
  EXPECT_EQ(result, "ASTM C1" + std::string(78, '9'));
  // One cell more, 85, is refused outright and empties the result, unlike a blank that does not
  // fit, which is merely left out.
  EXPECT_EQ(normalizeStandardNumber(result, recordOf(longest + "9"), "ASTM"), 0);
  EXPECT_EQ(result, "");
  // Insertions stop at the 86-byte buffer (85 characters and the terminator).
  const std::string full = "CSAA" + std::string(75, '1') + "2No.5";
  ASSERT_EQ(full.size(), 84u);
  EXPECT_EQ(normalizeStandardNumber(result, recordOf(full), "CSA"), 1);
  EXPECT_EQ(result, "CSA A" + std::string(75, '1') + "2No.5");
  // Two digits fewer give 82 cells, so both blanks fit and the result has 84 characters; with 84
  // cells above, the blank before "No." was the one left out.
  EXPECT_EQ(normalizeStandardNumber(result, recordOf("CSAA" + std::string(73, '1') + "2No.5"), "CSA"), 1);
  EXPECT_EQ(result, "CSA A" + std::string(73, '1') + "2 No.5");
}

TEST(SectionNumberFromCellsTest, AtMostFourteenCharacters) {
  struct Case {
    std::string cells;
    int result;
    std::string number;
  };
  // The first number is exactly 14 characters once its outer blanks are trimmed; the second has 15
  // and fails. Blank cells succeed with an empty number. In the last case 38 blanks and "01" fill
  // the 40 cells, so "234567" is never read.
  const Case cases[] = {
      {"  01 33 00.01.02  ", 1, "01 33 00.01.02"},
      {"01 33 00.01.023", 0, ""},
      {"   ", 1, ""},
      // Only the first 40 cells count.
      {std::string(38, ' ') + "01" + "234567", 1, "01"},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that a refused number clears the output instead of leaving the
    // old value.
    std::string number = "stale";
    EXPECT_EQ(sectionNumberFromCells(number, recordOf(c.cells)), c.result) << c.cells;
    EXPECT_EQ(number, c.number) << c.cells;
  }
}

}  // namespace
}  // namespace zeq
