// The batch operations over a section's text: what each leaves of a small text, that the
// marks go with their characters, and that what an operation does not change is written
// back as it was read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tools/section_editor/batch_runs.hpp"

namespace zeq::section_editor {
namespace {

using namespace std::string_literals;

// Runs the batch operations on a section's text over small texts written as level, text and marks.
// bytesOf turns such lines into the bytes of a section, SectionText::parse reads them, one
// operation changes the parsed text in place, and the result is compared in the short form of
// shown or, where the exact bytes matter, through saved. The parameterised suites check the
// returned count along with the text left, so a wrong count fails even when the lines are right.
// The fixture tests do the same on stored sections.
struct L {
  int level;
  std::string text;
  std::string marks = {};
};

// Line-pair bytes of the lines (standard column format, no format line, no header).
std::string bytesOf(const std::vector<L>& lines) {
  std::string out;
  for (const L& l : lines) {
    out += static_cast<char>(l.level);
    out += l.text + "\r\n";
    // The mark line leads with '@' plus the level, so level 1 gives 'A': {1, ".1 a", "**"} becomes
    // the byte 1, ".1 a" and CR LF, then "A**" and CR LF. A line with empty marks gets no mark
    // line, but one with marks of blanks only still does.
    if (!l.marks.empty()) out += static_cast<char>('@' + l.level) + l.marks + "\r\n";
  }
  return out;
}

// "level|text" per line, and the marks where a line has any ("level|text|marks").
std::vector<std::string> shown(const SectionText& t) {
  std::vector<std::string> out;
  for (const TextLine& l : t.lines()) {
    std::string s = std::to_string(l.level) + "|" + l.text;
    // Copied so that trailing blanks can be cut: "** " and "**" mark the same characters and must
    // compare equal. A line whose marks are all blanks is shown like one without marks.
    std::string m = l.marks;
    while (!m.empty() && m.back() == ' ') m.pop_back();
    if (!m.empty()) s += "|" + m;
    out.push_back(s);
  }
  return out;
}

std::string saved(const SectionText& t) {
  SaveProblem p;
  // A text that cannot be written gives "<not saved>", which equals none of the expected bytes, so
  // the comparison fails and prints it.
  return t.serialize(p).value_or("<not saved>");
}

// ---- Spec notes ----

struct NoteCase {
  const char* name;
  std::vector<L> in;
  // The whole text left, in the form of shown.
  std::vector<std::string> out;
  // Counts notes, not lines: the first case loses a note, its continuation and a blank line, and
  // expects 1.
  int notes;
};

class DropSpecNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(DropSpecNotes, RemovesTheNotesAndTheirContinuationsOnly) {
  SectionText t = SectionText::parse(bytesOf(GetParam().in));
  // The built texts have no header, so the operation may reach every line and the expected list
  // covers the text from its first line.
  ASSERT_EQ(t.firstBodyLine(), 0u);
  EXPECT_EQ(dropSpecNotes(t), GetParam().notes);
  EXPECT_EQ(shown(t), GetParam().out);
}

// A note between two blank lines takes one of them along, so a single blank is left. The French
// word is accepted with its accented E as 0x90 and as 0xC9; the literals are broken after those
// escapes because the D that follows is a hex digit and would be read into them. The names at the
// end become test names, so they must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropSpecNotes,
    ::testing::Values(NoteCase{"NoteWithContinuationBetweenBlanks",
                               {{0, "PART 1  GENERAL"},
                                {0, ""},
                                {1, "SPEC NOTE: Delete what is not required."},
                                {1, "Keep the rest as written."},
                                {0, ""},
                                {1, ".1 An item."}},
                               {"0|PART 1  GENERAL", "0|", "1|.1 An item."},
                               1},
                      NoteCase{"FrenchNoteWordsOldAndNew",
                               {{1,
                                 "R\x90" "DACTEUR: choisir."s},
                                {0, ""},
                                {1,
                                 "R\xC9" "DACTEUR: ancien."s},
                                {0, ""},
                                {1, ".1 Texte."}},
                               {"0|", "1|.1 Texte."},
                               2},
                      NoteCase{"ContinuationEndsAtAnItemAndAtAnotherLevel",
                               {{1, "SPEC NOTE: one"},
                                {1, "two"},
                                {1, ".2 Item right after."},
                                {1, "SPEC NOTE: three"},
                                {2, "deeper text stays"}},
                               {"1|.2 Item right after.", "2|deeper text stays"},
                               2},
                      NoteCase{"NoteAtTheEndTakesTheBlankBeforeIt",
                               {{1, ".1 Item."}, {0, ""}, {1, "SPEC NOTE: last words"}},
                               {"1|.1 Item."},
                               1},
                      NoteCase{"WordsThatOnlyBeginLikeANoteStay",
                               {{1, "SPEC NOTEBOOK is a word."}, {1, "Spec note: lower case is text."}},
                               {"1|SPEC NOTEBOOK is a word.", "1|Spec note: lower case is text."},
                               0},
                      NoteCase{"AControlZeroNoteAndItsIndentedContinuation",
                               {{0, "                     SPEC NOTE: set out."},
                                {0, "                     more of it"},
                                {0, "1.2  NEXT"}},
                               {"0|1.2  NEXT"},
                               1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DropSpecNotesMarks, TheLinesLeftAreWrittenBackAsRead) {
  // The kept text ends in a blank line and so does the note's block. One of the two must go and
  // one stay; as their bytes are equal, the expected result is the same whichever is dropped.
  const std::string before = bytesOf({{1, ".1 Bold item.", "** ****"}, {0, ""}});
  const std::string note = bytesOf({{1, "SPEC NOTE: gone", "*********"}, {1, "also gone"}, {0, ""}});
  const std::string after = bytesOf({{1, ".2 Underlined.", "   __________"}});
  // The pieces can be joined as plain bytes because bytesOf writes no format line and no header.
  // The note carries a mark line of its own, which has to go with it.
  SectionText t = SectionText::parse(before + note + after);
  EXPECT_EQ(dropSpecNotes(t), 1);
  EXPECT_EQ(saved(t), before + after);
}

TEST(DropSpecNotesFixture, TheGoldenNoteSectionLosesItsNoteAndKeepsTheItem) {
  SectionText t = SectionText::parse(testing_support::readFile(ZEQ_FIXTURES_DIR "/sections/edit_note_marks.mas"));
  // Taken before the notes are dropped and used afterwards to skip the header lines, which works
  // because the operation leaves the header as long as it was.
  const std::size_t body = t.firstBodyLine();
  EXPECT_EQ(dropSpecNotes(t), 1);
  std::vector<std::string> lines = shown(t);
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(body));
  for (const std::string& l : lines) EXPECT_EQ(l.find("SPEC NOTE"), std::string::npos) << l;
  // The item must keep the three blanks after its number and, as nothing follows its text here,
  // have no marks.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1|.1   An item after the note."), lines.end());
}

// ---- Renumbering ----

struct RenumberCase {
  const char* name;
  std::vector<L> in;
  std::vector<std::string> out;
  // Counts the numbers rewritten, not the lines: a paragraph line that also carries its first
  // item, with 1.4 and .6 becoming 1.1 and .1, counts as 2. Numbers that were right already are
  // not counted.
  int changed;
};

// Paragraph numbers take the part's number and start again at each part; item numbers are counted
// per level and start again below a shallower item or a new paragraph. Items .1, .3 at level 1
// with .5 under the second become .1, .2 and .1, which is 2 changes. The text after a number keeps
// its column: ".1   j" turned into .10 gives up one blank, and "1.10 X" turned into 1.1 gains one.
class Renumber : public ::testing::TestWithParam<RenumberCase> {};

TEST_P(Renumber, MakesNumbersConsecutive) {
  SectionText t = SectionText::parse(bytesOf(GetParam().in));
  // Runs before the text is shown, since it rewrites the numbers in place.
  EXPECT_EQ(renumber(t), GetParam().changed);
  EXPECT_EQ(shown(t), GetParam().out);
}

const std::string k21(21, ' ');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Renumber,
    ::testing::Values(
        RenumberCase{"ParagraphsWithinEachPart",
                     {{0, "PART 1  GENERAL"}, {0, "1.1  A"}, {0, "1.3  B"}, {0, "1.3  C"}, {0, "PART 2  PRODUCTS"},
                      {0, "2.5  D"}},
                     {"0|PART 1  GENERAL", "0|1.1  A", "0|1.2  B", "0|1.3  C", "0|PART 2  PRODUCTS", "0|2.1  D"},
                     2},
        RenumberCase{"ItemsPerLevelAndADeeperCountStartsAgain",
                     {{0, "1.1  A"}, {1, ".1 a"}, {2, ".1 a1"}, {2, ".1 a2"}, {1, ".3 b"}, {2, ".5 b1"},
                      {0, "1.2  B"}, {1, ".4 c"}},
                     {"0|1.1  A", "1|.1 a", "2|.1 a1", "2|.2 a2", "1|.2 b", "2|.1 b1", "0|1.2  B", "1|.1 c"},
                     4},
        RenumberCase{"NotesAndTextLinesAreNotCounted",
                     {{1, ".1 a"}, {1, "SPEC NOTE: x"}, {1, "continued .7 text"}, {1, ".3 b"}},
                     {"1|.1 a", "1|SPEC NOTE: x", "1|continued .7 text", "1|.2 b"},
                     1},
        RenumberCase{"AFirstItemOnTheParagraphLineKeepsItsColumn",
                     {{0, "1.4  SUMMARY         .6   Section includes."}, {1, ".2 More."}},
                     {"0|1.1  SUMMARY         .1   Section includes.", "1|.2 More."},
                     2},
        RenumberCase{"ALongerNumberTakesABlankFromTheRunAfterIt",
                     {{1, ".1 a"}, {1, ".1 b"}, {1, ".1 c"}, {1, ".1 d"}, {1, ".1 e"}, {1, ".1 f"}, {1, ".1 g"},
                      {1, ".1 h"}, {1, ".1 i"}, {1, ".1   j"}, {0, "1.10 X"}},
                     {"1|.1 a", "1|.2 b", "1|.3 c", "1|.4 d", "1|.5 e", "1|.6 f", "1|.7 g", "1|.8 h", "1|.9 i",
                      "1|.10  j", "0|1.1  X"},
                     10},
        RenumberCase{"FrenchPartsAndNumbersThatAreNoParagraphs",
                     {{0, "PARTIE 3  EX\x90" "CUTION"s}, {0, "3.2  A"}, {0, "01 23 45 is a section"},
                      {0, "2.5mm is a size"}},
                     {"0|PARTIE 3  EX\x90" "CUTION"s, "0|3.1  A", "0|01 23 45 is a section", "0|2.5mm is a size"},
                     1}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(RenumberMarks, ANumberKeepsItsMarksAndUntouchedLinesStayAsRead) {
  // The blank at the end of these marks is on purpose: it comes back in the saved bytes only if
  // the untouched line is written from what was read. The form of shown cuts it, so the check on
  // the lines alone could not tell.
  const std::string first = bytesOf({{1, ".1 First.", "** "}});
  SectionText t = SectionText::parse(first + bytesOf({{1, ".3 Second.", "**"}}));
  EXPECT_EQ(renumber(t), 1);
  EXPECT_EQ(shown(t), (std::vector<std::string>{"1|.1 First.|**", "1|.2 Second.|**"}));
  // The rewritten line gets its marks back as "**", not filled up with blanks to the length of the
  // text.
  EXPECT_EQ(saved(t), first + bytesOf({{1, ".2 Second.", "**"}}));
}

TEST(RenumberFixture, TheGoldenSectionIsAlreadyInOrder) {
  const std::string bytes = testing_support::readFile(ZEQ_FIXTURES_DIR "/sections/tool_base.mas");
  SectionText t = SectionText::parse(bytes);
  // With nothing to change, the count is 0 and the bytes below must be those of the file.
  EXPECT_EQ(renumber(t), 0);
  EXPECT_EQ(saved(t), bytes);
}

// ---- Reformatting ----

struct ReformatCase {
  const char* name;
  // Counted in columns from the left edge of the page, so the blank space before a level's stop
  // uses up part of it.
  int lineLength;
  std::vector<L> in;
  std::vector<std::string> out;
  // Only paragraphs whose lines changed are counted: in the case of short lines, ".2 Next." fits
  // as it stands and the result is 1, not 2.
  int paragraphs;
};

// A paragraph is its first line and the lines after it at the same level, up to a blank line or
// the next item. Its words are joined and broken again wherever the next one no longer fits. At
// level 2 and length 50 there is room for 24 characters: ".1 twenty-four" has 14, and "
// characters" would make 25, so the line breaks there, while "characters fit here only" fills the
// next line exactly.
class Reformat : public ::testing::TestWithParam<ReformatCase> {};

TEST_P(Reformat, WrapsEachParagraphAtItsStop) {
  SectionText t = SectionText::parse(bytesOf(GetParam().in));
  EXPECT_EQ(reformat(t, GetParam().lineLength), GetParam().paragraphs);
  EXPECT_EQ(shown(t), GetParam().out);
  for (const TextLine& l : t.lines()) {
    // Lines that may run over are left out: a single word too long for the room it has,
    // control-zero lines, and cases where nothing is reflowed, such as the table.
    if (l.text.find(' ') == std::string::npos || l.level == 0 || GetParam().paragraphs == 0) continue;
    // The stop is a column counted from 1, so one less is the space before it: at level 1, 21
    // columns and 29 characters make 50.
    EXPECT_LE(textColumnOf(t.columnFormat(), l.level) - 1 + static_cast<int>(l.text.size()), GetParam().lineLength)
        << l.text;
  }
}

// Level 1 stands at column 22: a line of 50 holds 29 characters there, level 2 (27) 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reformat,
    ::testing::Values(
        ReformatCase{"ALongLineIsSplitAtBlanks",
                     50,
                     {{1, ".1 Provide the materials and the labour that the work needs."}},
                     {"1|.1 Provide the materials and", "1|the labour that the work", "1|needs."},
                     1},
        ReformatCase{"ShortLinesAreJoined",
                     50,
                     {{1, ".1 Provide"}, {1, "the materials"}, {1, "and labour."}, {0, ""}, {1, ".2 Next."}},
                     {"1|.1 Provide the materials and", "1|labour.", "0|", "1|.2 Next."},
                     1},
        ReformatCase{"ControlZeroLinesAndTablesStandAsWritten",
                     50,
                     {{0, "1.1  A TITLE THAT IS LONGER THAN THE LINE OF FIFTY IT HAS"},
                      {0, "$TABLE"},
                      {1, "a table row that is far too long for the line it stands on"},
                      {0, "$END"}},
                     {"0|1.1  A TITLE THAT IS LONGER THAN THE LINE OF FIFTY IT HAS", "0|$TABLE",
                      "1|a table row that is far too long for the line it stands on", "0|$END"},
                     0},
        ReformatCase{"EachLevelAtItsOwnStop",
                     50,
                     {{2, ".1 twenty-four characters fit here only"}},
                     {"2|.1 twenty-four", "2|characters fit here only"},
                     1},
        ReformatCase{"AWordLongerThanALineStandsAlone",
                     41,
                     {{1, "a Supercalifragilisticexpialidocious b"}},
                     {"1|a", "1|Supercalifragilisticexpialidocious", "1|b"},
                     1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReformatMarks, MarkedWordsMoveWithTheirMarks) {
  // The bold "the" stays at offset 11. The word "and" moves up, as 24 characters, a blank and 3
  // more make 28 of the 29 allowed, so "labour" comes to the start of its line and its underline
  // moves from offset 4 to 0.
  SectionText t = SectionText::parse(
      bytesOf({{1, ".1 Provide the materials", "           ***"}, {1, "and labour now.", "    ______"}}));
  EXPECT_EQ(reformat(t, 50), 1);
  EXPECT_EQ(shown(t),
            (std::vector<std::string>{"1|.1 Provide the materials and|           ***", "1|labour now.|______"}));
}

TEST(ReformatMarks, AParagraphAlreadyWrappedIsWrittenBackAsRead) {
  // The first line has 28 characters and " labour." would make 36, so the break is already where
  // wrapping would put it. The line must then not even count as changed.
  const std::string bytes = bytesOf({{1, ".1 Provide the materials and", "   *******"}, {1, "labour."}});
  SectionText t = SectionText::parse(bytes);
  EXPECT_EQ(reformat(t, 50), 0);
  EXPECT_FALSE(t.changed());
  EXPECT_EQ(saved(t), bytes);
}

TEST(ReformatWidth, TheLineLengthFollowsThePageWidth) {
  // A width of 0 gives the same length as 660, and a width 10 smaller gives one character less.
  EXPECT_EQ(lineLengthOf(0), 79);
  EXPECT_EQ(lineLengthOf(660), 79);
  EXPECT_EQ(lineLengthOf(650), 78);
  EXPECT_EQ(lineLengthOf(800), 96);
}

// ---- Replacing ----

struct ReplaceCase {
  const char* name;
  std::string text, find, with;
  // In the order in which the test passes them on as search options. Both are plain bools given by
  // position, so swapping them would still compile.
  bool matchCase, wholeWords;
  std::string out;
  int count;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesWhatMatchesAndCountsIt) {
  const ReplaceCase& c = GetParam();
  SectionText t = SectionText::parse(bytesOf({{1, c.text}}));
  EXPECT_EQ(replaceAll(t, c.find, c.with, {c.matchCase, c.wholeWords}), c.count);
  EXPECT_EQ(t.lines()[0].text, c.out);
}

// Case is folded for accented letters too, so 0x90 and 0x82 match each other, and an accented
// letter next to a word counts as part of it: "te" inside "t\x82te" is no whole word. The search
// goes on behind the text just put in; otherwise "a" replaced by "aa" would keep finding itself.
// An empty search text matches nothing and returns 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    ::testing::Values(
        ReplaceCase{"AnyCase", "Paint the paint PAINT.", "paint", "coat", false, false, "coat the coat coat.", 3},
        ReplaceCase{"MatchCase", "Paint the paint PAINT.", "paint", "coat", true, false, "Paint the coat PAINT.", 1},
        ReplaceCase{"WholeWords", "paint painter repaint paint.", "paint", "coat", false, true,
                    "coat painter repaint coat.", 2},
        ReplaceCase{"AccentedCapitalsFoldToo",
                    "\x90" "tage et \x82" "tage"s,
                    "\x82" "tage"s, "niveau", false, false, "niveau et niveau", 2},
        ReplaceCase{"AWordNextToAnAccentIsNoWholeWord",
                    "t\x82" "te te"s, "te", "X", false, true,
                    "t\x82" "te X"s, 1},
        ReplaceCase{"ReplacedTextIsNotSearchedAgain", "aa", "a", "aa", false, false, "aaaa", 2},
        ReplaceCase{"ToNothing", "remove this word", " this", "", false, false, "remove word", 1},
        ReplaceCase{"EmptyFindChangesNothing", "text", "", "x", false, false, "text", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReplaceAllLimits, ALineThatWouldOutgrowALineIsLeftAndCounted) {
  // The first line would grow to 101 + 70 = 171 characters and must stay whole; the second becomes
  // 70 long and is replaced. One refused line does not stop the others.
  SectionText t = SectionText::parse(bytesOf({{1, std::string(100, 'a') + " x"}, {1, "x"}}));
  // Starts at a value that is no valid count, so a call that leaves it alone, or adds to it
  // without setting it first, fails the check below.
  int tooLong = -1;
  EXPECT_EQ(replaceAll(t, "x", std::string(70, 'y'), {}, &tooLong), 1);
  EXPECT_EQ(tooLong, 1);
  EXPECT_EQ(t.lines()[0].text, std::string(100, 'a') + " x");
  EXPECT_EQ(t.lines()[1].text, std::string(70, 'y'));
}

TEST(ReplaceAllMarks, TheNewTextTakesTheMarkOfWhatItReplaces) {
  // Three bold characters become five, as the new word is longer and takes the mark over its full
  // length, while the text behind it stays plain.
  SectionText t = SectionText::parse(bytesOf({{1, "use red paint", "    ***"}, {1, "untouched", "_"}}));
  const std::string untouched = t.lines()[1].original;
  EXPECT_EQ(replaceAll(t, "red", "green", {}), 1);
  EXPECT_EQ(shown(t)[0], "1|use green paint|    *****");
  // A line without a match must still count as read, or it would be written anew.
  EXPECT_TRUE(t.lines()[1].unchanged());
}

// ---- Standards ----

TEST(Standards, AreFoundOncePerDesignationWithEveryPlace) {
  // The first designation comes back in the third line, to be listed once with two places. The
  // bare "ASTM" at the end has no number and must not be found.
  SectionText t = SectionText::parse(bytesOf({{1, ".1 Galvanize to ASTM A123/A123M-09 and CSA G164-M92."},
                                              {1, ".2 Concrete to CSA A23.1-04."},
                                              {1, ".3 Again ASTM A123/A123M-09, not a standard: ASTM."}}));
  const std::vector<CitedStandard> found = findStandards(t);
  std::vector<std::string> names;
  for (const CitedStandard& s : found) names.push_back(s.designation);
  // The order is that of first appearance, not of the alphabet.
  EXPECT_EQ(names, (std::vector<std::string>{"ASTM A123/A123M-09", "CSA G164-M92", "CSA A23.1-04"}));
  ASSERT_EQ(found.size(), 3u);
  // An assertion that ends the test, because the places are indexed below.
  ASSERT_EQ(found[0].places.size(), 2u);
  EXPECT_EQ(found[0].places[0].line, 0u);
  // Line and column count from 0: ".1 ", "Galvanize " and "to " take up 3 + 10 + 3 = 16
  // characters.
  EXPECT_EQ(found[0].places[0].column, 16u);
  EXPECT_EQ(found[0].places[1].line, 2u);
  EXPECT_EQ(found[0].places[1].column, 9u);
}

struct ChangeCase {
  const char* name;
  std::string text, from, to;
  std::string out;
  int count;
};

class ChangeStandard : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeStandard, ChangesTheWholeDesignationOnly) {
  const ChangeCase& c = GetParam();
  SectionText t = SectionText::parse(bytesOf({{1, c.text}}));
  // The count is the number of places changed, so one line can give 2.
  EXPECT_EQ(changeStandard(t, c.from, c.to), c.count);
  EXPECT_EQ(t.lines()[0].text, c.out);
}

// A match must cover a whole designation as the standards search sees it: "ASTM A123" is not taken
// out of "ASTM A1234", and "A23.1-04" without its organisation in front stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeStandard,
                         ::testing::Values(ChangeCase{"ItsYear", "To CSA A23.1-04 and CSA A23.1-04.", "CSA A23.1-04",
                                                      "CSA A23.1-14", "To CSA A23.1-14 and CSA A23.1-14.", 2},
                                           ChangeCase{"NotALongerNumberThatBeginsTheSame", "ASTM A1234 and ASTM A123.",
                                                      "ASTM A123", "ASTM A124", "ASTM A1234 and ASTM A124.", 1},
                                           ChangeCase{"NotTheSameTextOutsideAStandard", "CSA A23.1-04 (A23.1-04)",
                                                      "CSA A23.1-04", "CSA A23.1-19", "CSA A23.1-19 (A23.1-04)", 1}),
                         [](const auto& p) { return std::string(p.param.name); });

struct YearCase {
  std::string designation;
  // Empty where the designation has no year.
  std::string year;
};

TEST(StandardYear, IsTheTrailingTwoOrFourDigitsAfterADashColonOrBlank) {
  // A blank before the digits is not enough by itself: 1999 follows a number and is a year, but
  // 1234 in "NFPA 1234" is the number. The three digits of "ASTM C 150" are too many for a short
  // year and too few for a long one.
  const YearCase cases[] = {
      {"CSA A23.1-04", "04"}, {"ASTM A123/A123M-09", "09"}, {"ISO 9001:2015", "2015"}, {"ANSI A208.1 1999", "1999"},
      {"CSA A23.1", ""},      {"ASTM C 150", ""},           {"NFPA 1234", ""}};
  for (const YearCase& c : cases) {
    const YearSpan y = yearOf(c.designation);
    // With no year the length must be 0 and the offset still within the text, since substr throws
    // for an offset past the end.
    EXPECT_EQ(c.designation.substr(y.offset, y.length), c.year) << c.designation;
  }
}

}  // namespace
}  // namespace zeq::section_editor
