/*
 * Checks what a single text line can tell about itself, and how element codes map to element
 * kinds. The line tables build a ZEQLine directly through lineOf, without a reader or a region,
 * and put their queries to it. Positions and columns count from 1. The control byte decides
 * whether an item is looked for at the start of the text or from a given column, and the paragraph
 * number check can carry the last accepted number along through a pointer. The mapping of codes at
 * the end needs no line at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/element_kind.hpp"
#include "text/line_pair_text.hpp"

namespace {

using zeq::ZEQLine;

// Takes the literal's length from the compiler, so a NUL inside it does not cut the string short.
std::string operator""_b(const char* s, std::size_t n) { return std::string(s, n); }

// The column 0 leaves the text without an indent, so the queries see it from its first character
// whatever the control. The cast keeps a control above 127 from turning negative.
ZEQLine lineOf(int control, const std::string& text) {
  ZEQLine line;
  line.setText(static_cast<unsigned char>(control), text, 0);
  return line;
}

struct PositionCase {
  const char* name;
  std::string text;
  // Counted from 1; 0 and positions past the text are allowed and answer false.
  int pos;
  bool noteWord;
  // Also true for a note word, so a case with noteWord set has this set too.
  bool itemOrNote;
};

class PositionQueries : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionQueries, NoteWordAndItemOrNote) {
  const PositionCase& c = GetParam();
  const ZEQLine line = lineOf(0, c.text);
  EXPECT_EQ(line.isNoteWordAt(c.pos), c.noteWord);
  EXPECT_EQ(line.isItemOrNoteAt(c.pos), c.itemOrNote);
}

// An item is a point with a digit right after it: "x.1" at 2 passes though the digit ends the
// text, while "abc." at 4 has nothing behind its point and must not be read further. A note word
// has to be complete, so "SPEC NOT" fails. The literals are split after \x90, \xC9 and \x82
// because the D and A that follow are hex digits and would be drawn into the escape. The case name
// becomes part of the test's name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Lines, PositionQueries,
                         ::testing::Values(PositionCase{"SpecNote", "SPEC NOTE: read", 1, true, true},
                                           PositionCase{"Redacteur", "REDACTEUR: lire", 1, true, true},
                                           // É in code page 437 (what the import and the upper-casing write) and
                                           // as the ANSI byte older texts hold.
                                           PositionCase{"RedacteurCp437",
                                                        "R\x90" "DACTEUR: lire", 1, true, true},
                                           PositionCase{"RedacteurAnsi",
                                                        "R\xC9" "DACTEUR: lire", 1, true, true},
                                           PositionCase{"LowerCaseEacuteIsNoNoteWord",
                                                        "R\x82" "DACTEUR", 1, false, false},
                                           PositionCase{"NoteWordFurtherOn", "   SPEC NOTE", 4, true, true},
                                           PositionCase{"NoteWordCutShort", "SPEC NOT", 1, false, false},
                                           PositionCase{"NoteWordEndsTheText", "SPEC NOTE", 1, true, true},
                                           PositionCase{"PositionZero", "SPEC NOTE", 0, false, false},
                                           PositionCase{"PointAndDigit", ".1 Scope", 1, false, true},
                                           PositionCase{"PointAndDigitEndTheText", "x.1", 2, false, true},
                                           PositionCase{"PointOnTheLastCharacter", "abc.", 4, false, false},
                                           PositionCase{"PointAndLetter", ".a", 1, false, false},
                                           PositionCase{"PositionPastTheText", ".1", 5, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct StartsItemCase {
  const char* name;
  int control;
  std::string text;
  // Matters for control 0 only; a levelled line is judged by the start of its text.
  int column;
  bool expected;
};

class StartsItem : public ::testing::TestWithParam<StartsItemCase> {};

TEST_P(StartsItem, AtTheColumnOrAtTheLevel) {
  const StartsItemCase& c = GetParam();
  EXPECT_EQ(lineOf(c.control, c.text).startsItemAt(c.column), c.expected);
}

// With control 0 the search starts at the column and skips blanks: in "Title  .3 Text" from column
// 6 it passes two blanks and finds the point at 8, but from column 1 it meets the T and answers
// false. Blanks up to the end, or a column past the text, give false. The levelled cases pass
// their level's column stop, 27 or 32, though their text is far shorter.
INSTANTIATE_TEST_SUITE_P(Lines, StartsItem,
                         ::testing::Values(StartsItemCase{"LevelledItem", 2, ".1 Scope", 27, true},
                                           StartsItemCase{"LevelledShortText", 2, ".", 27, false},
                                           StartsItemCase{"LevelledNote", 3, "SPEC NOTE: x", 32, true},
                                           StartsItemCase{"LevelledText", 2, "Scope", 27, false},
                                           StartsItemCase{"ControlZeroAfterBlanks", 0, "          .2 Text", 5, true},
                                           StartsItemCase{"ControlZeroTitleThenItem", 0, "Title  .3 Text", 6, true},
                                           StartsItemCase{"ControlZeroAtTheTitle", 0, "Title  .3 Text", 1, false},
                                           StartsItemCase{"ControlZeroOnlyBlanks", 0, "Title     ", 6, false},
                                           StartsItemCase{"ControlZeroPastTheText", 0, "Title", 20, false},
                                           StartsItemCase{"ControlZeroNote", 0, "   REDACTEUR", 1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ParagraphNumberCase {
  const char* name;
  std::string text;
  // -1 accepts any of the parts 1 to 3; another value accepts that part alone.
  int part;
  int lastBefore;  // -100: no lastNumber given
  bool expected;
  // What the caller's number holds afterwards: the new number if accepted, the old one if refused.
  // Not looked at when no number was given.
  int lastAfter;
};

class ParagraphNumber : public ::testing::TestWithParam<ParagraphNumberCase> {};

TEST_P(ParagraphNumber, Accepts) {
  const ParagraphNumberCase& c = GetParam();
  const ZEQLine line = lineOf(0, c.text);
  // Without a last number the order is not checked, only the form and the part.
  if (c.lastBefore == -100) {
    EXPECT_EQ(line.isParagraphNumber(c.part, nullptr), c.expected);
    return;
  }
  // A copy, because the call writes the accepted number back through the pointer and the case
  // itself is const.
  int last = c.lastBefore;
  EXPECT_EQ(line.isParagraphNumber(c.part, &last), c.expected);
  EXPECT_EQ(last, c.lastAfter);
}

// After 2, "1.3" is accepted and stored, "1.4" leaves a gap and is refused with 2 kept, and "1.1"
// may follow anything, as numbering starts again there. The number is read with all its digits, so
// "3.10" follows 9, and in "1.2.3" the 2 counts. The run of digits and points must end at a blank
// or the hard space 0xB0; a letter or the end of the text refuses it. The 150 nines must be
// accepted without overflowing an int.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParagraphNumber,
    ::testing::Values(ParagraphNumberCase{"OnePointTwo", "1.2 General", -1, -100, true, 0},
                      ParagraphNumberCase{"TwoPointTenHardSpace", "2.10\xB0Products"_b, -1, -100, true, 0},
                      ParagraphNumberCase{"PointThenBlank", "1. General", -1, -100, false, 0},
                      ParagraphNumberCase{"PartFour", "4.1 General", -1, -100, false, 0},
                      ParagraphNumberCase{"GapRefused", "1.4 General", -1, 2, false, 2},
                      ParagraphNumberCase{"NextAccepted", "1.3 General", -1, 2, true, 3},
                      ParagraphNumberCase{"OneAfterAnything", "1.1 General", -1, 7, true, 1},
                      ParagraphNumberCase{"TenAfterNine", "3.10 General", 3, 9, true, 10},
                      ParagraphNumberCase{"OtherPart", "1.2 General", 2, -100, false, 0},
                      ParagraphNumberCase{"GivenPart", "2.2 General", 2, -100, true, 0},
                      ParagraphNumberCase{"NoPoint", "1 General", -1, -100, false, 0},
                      ParagraphNumberCase{"PointThenZero", "1.0 General", -1, -100, false, 0},
                      ParagraphNumberCase{"TwoPoints", "1.2.3 General", -1, 1, true, 2},
                      ParagraphNumberCase{"RunEndsAtALetter", "1.2General", -1, -100, false, 0},
                      ParagraphNumberCase{"RunEndsTheText", "1.2", -1, -100, false, 0},
                      ParagraphNumberCase{"Empty", "", -1, -100, false, 0},
                      ParagraphNumberCase{"HugeNumberNoOverflow", "1." + std::string(150, '9') + " x", -1, -100, true,
                                          0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ElementKind, OfEachCode) {
  namespace code = zeq::element_code;
  namespace kind = zeq::element_kind;
  // The codes -25 and -24 stand on either side of the boundary range's edge, and 0 counts as a
  // boundary as well. The item levels are tried at both ends. kEndOfElement has the item kind too,
  // so code that must tell it from a real item has to compare the code, not the kind.
  const std::vector<std::pair<int, int>> cases = {
      {code::kBoundary, kind::kBoundary},
      {-25, kind::kBoundary},
      {-24, 3},
      {code::kHeader, kind::kHeader},
      {code::kTrailer, kind::kTrailer},
      {code::kSecondTextLine, kind::kSecondTextLine},
      {code::kBodyText, kind::kBodyText},
      {code::kParagraphTitle, kind::kParagraphTitle},
      {code::kPartLine, kind::kPartLine},
      {code::kBlankField, kind::kBlankField},
      {code::kTableBlankLine, kind::kTableBlankLine},
      {code::kBlankLine, kind::kBlankLine},
      {code::kNote, kind::kNote},
      {0, kind::kBoundary},
      {code::kFirstItemLevel, kind::kItem},
      {code::kLastItemLevel, kind::kItem},
      {code::kEndOfElement, kind::kItem},
  };
  for (const auto& [c, k] : cases) EXPECT_EQ(zeq::elementKindOf(c), k) << "code " << c;
}

}  // namespace
