/*
 * Parses short section texts with PARParse and compares the resulting blocks of levelled entries
 * with hand-written lists. Most samples go through blocksOf, which calls collectBlock until it
 * returns 0 and copies each entry's text out of the parser, so that a whole parse compares as one
 * value. The flag, depth and parseNumber tests use a parser directly, since the lists don't show
 * its state or positions. The room tests build texts whose entry counts land on or beside a
 * block's 120 entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "text/paragraph_parser.hpp"

namespace {

using zeq::PARParse;
using zeq::ParagraphBlock;

// An entry that owns its text. Getting the text of a ParagraphEntry takes its parser, and blocksOf
// returns after its parser is gone, so the lists hold copies.
struct Entry {
  int level;
  std::string text;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Block = std::vector<Entry>;
using Blocks = std::vector<Block>;

std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << "{" << e.level << ", \"" << e.text << "\"}"; }

constexpr int N = zeq::kUncertaintyNoteLevel;
const std::string kNote(zeq::kUncertaintyNoteText);

// Every block of the text, as the import reads them.
Blocks blocksOf(const std::string& text, bool numbered = false) {
  PARParse p(text, numbered);
  Blocks blocks;
  ParagraphBlock b;
  // Allows at most text.size() + 2 calls. A parser that stopped moving forward would then give a
  // wrong list and a failed comparison instead of a test that never ends.
  for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
    if (p.collectBlock(b) == 0) break;
    Block block;
    for (int i = 0; i < b.count; ++i) {
      const zeq::ParagraphEntry& e = b.entries[static_cast<std::size_t>(i)];
      block.push_back({e.flags, std::string(p.entryText(e))});
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Puts CR LF behind every piece, the last one too: lines({"A", "B"}) is "A\r\nB\r\n". Samples that
// must end without a line end spell their text out.
std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\r\n";
  return s;
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores. The outer list of blocks has one item for each collectBlock call that
// found something.
struct BlockCase {
  const char* name;
  std::string text;
  bool numbered;
  Blocks blocks;
};

class ParagraphBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ParagraphBlocks, Entries) {
  const BlockCase& c = GetParam();
  EXPECT_EQ(blocksOf(c.text, c.numbered), c.blocks);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Samples, ParagraphBlocks,
    ::testing::Values(
        BlockCase{"HeadingAndItemsOnOneLine", "1.2 TITLE .1 first item .2 second", false,
                  {{{0, "1.2 TITLE"}, {1, ".1 first item"}, {1, ".2 second"}}}},
        BlockCase{"UncertainItemLowersWhatFollowsAtItsDepth",
                  lines({"1.1 T", ".1 a", ".2 b", ".3 c", ".1 d", ".2 e", ".3 f", ".4 g"}), false,
                  {{{0, "1.1 T"}, {1, ".1 a"}, {1, ".2 b"}, {1, ".3 c"}, {2, ".1 d"}, {2, ".2 e"}, {2, ".3 f"},
                    {N, kNote}, {1, ".4 g"}}}},
        BlockCase{"NoLoweringWhenTheBlockEndsHigher",
                  lines({"1.1 T", ".1 a", ".2 b", ".3 c", ".1 d", ".2 e", ".3 f", ".4 g", ".2 z"}), false,
                  {{{0, "1.1 T"}, {1, ".1 a"}, {1, ".2 b"}, {1, ".3 c"}, {2, ".1 d"}, {2, ".2 e"}, {2, ".3 f"},
                    {N, kNote}, {2, ".4 g"}, {0, ".2 z"}}}},
        BlockCase{"NoteWithAnItemInItsSentence", "SPEC NOTE: see clause .4 of the standard.", false,
                  {{{1, "SPEC NOTE: see clause .4 of the standard."}}}},
        BlockCase{"NoteEndsAtAnItemAfterAPeriod", "1.1 T\r\nSPEC NOTE: done. .1 next", false,
                  {{{0, "1.1 T"}, {1, "SPEC NOTE: done."}, {1, ".1 next"}}}},
        BlockCase{"NoteEndsAtTheNextNote", "1.1 T\r\nSPEC NOTE: one REDACTEUR: two", false,
                  {{{0, "1.1 T"}, {1, "SPEC NOTE: one"}, {1, "REDACTEUR: two"}}}},
        BlockCase{"ColonAtTheTwentyNinthCharacter", "1.1 T\r\nSPEC NOTE" + std::string(19, 'x') + ": n", false,
                  {{{0, "1.1 T"}, {1, "SPEC NOTE" + std::string(19, 'x') + ": n"}}}},
        BlockCase{"ColonAtTheThirtiethCharacterIsText", "1.1 T\r\nSPEC NOTE" + std::string(20, 'x') + ": n", false,
                  {{{0, "1.1 T"}, {0, "SPEC NOTE" + std::string(20, 'x') + ": n"}}}},
        BlockCase{"LeadingZeroIsNoHeading", "0.5 X", false, {{{0, "0.5 X"}}}},
        BlockCase{"FourPointOneWithoutTheFlag", "4.1 X .1 y", false, {{{0, "4.1 X .1 y"}}}},
        BlockCase{"FourPointOneWithTheFlag", "4.1 X .1 y", true, {{{0, "4.1 X"}, {1, ".1 y"}}}},
        BlockCase{"PartLinesEndBlocks", lines({"PART 1", "1.1 A", "PART 2 - PRODUCTS", "2.1 B"}), false,
                  {{{0, "PART 1"}}, {{0, "1.1 A"}}, {{0, "PART 2 - PRODUCTS"}}, {{0, "2.1 B"}}}},
        BlockCase{"PartAloneOnALine", lines({"PART 2", "2.1 A", ".1 item", "PART 3", "3.1 B"}), false,
                  {{{0, "PART 2"}}, {{0, "2.1 A"}, {1, ".1 item"}}, {{0, "PART 3"}}, {{0, "3.1 B"}}}},
        BlockCase{"PartAloneAtTheEndWithoutLineEnd", "PART 1\r\n1.1 A\r\nPART 2", false,
                  {{{0, "PART 1"}}, {{0, "1.1 A"}}, {{0, "PART 2"}}}},
        BlockCase{"PartOutOfSequenceContinuesAsText", lines({"PART 1", "1.1 A", "PART 1 again"}), false,
                  {{{0, "PART 1"}}, {{0, "1.1 A"}, {0, "PART 1 again"}}}},
        BlockCase{"FrenchPartLine", lines({"PARTIE 1", "1.1 A"}), false, {{{0, "PARTIE 1"}}, {{0, "1.1 A"}}}},
        BlockCase{"LongPartLineCutAtItsMarker", "PART 1 - GENERAL REQUIREMENTS OF WORK .1 first", false,
                  {{{0, "PART 1 - GENERAL REQUIREMENTS OF WORK"}, {0, ".1 first"}}}},
        BlockCase{"ShortPartLineKeepsItsMarker", "PART 1 .1 x", false, {{{0, "PART 1 .1 x"}}}},
        BlockCase{"TextWithoutLineEndIsOneLine", "Just one line of text", false, {{{0, "Just one line of text"}}}},
        BlockCase{"NoteAtDepthZeroEndsTheUnit", lines({"Intro", "SPEC NOTE: x"}), false,
                  {{{0, "Intro"}}, {{1, "SPEC NOTE: x"}}}},
        BlockCase{"NextHeadingEndsTheUnit", lines({"1.1 A", "Some text", "1.2 B", "2.1 C"}), false,
                  {{{0, "1.1 A"}, {0, "Some text"}}, {{0, "1.2 B"}}, {{0, "2.1 C"}}}},
        BlockCase{"HeadingOutOfSequenceIsText", lines({"1.1 A", "1.3 B"}), false, {{{0, "1.1 A"}, {0, "1.3 B"}}}},
        BlockCase{"NumberedLines", lines({"12 GENERAL", "Text", "13 NEXT"}), true,
                  {{{0, "12 GENERAL"}, {0, "Text"}}, {{0, "13 NEXT"}}}},
        BlockCase{"FirstHeadingClearsTheNumberedFlag", lines({"1.1 A", "2 B", "5.1 C"}), true,
                  {{{0, "1.1 A"}, {0, "2 B"}, {0, "5.1 C"}}}},
        BlockCase{"TabsAndTrailingBlanks", "1.1\tTITLE\t \t.1\titem  ", false, {{{0, "1.1 TITLE"}, {1, ".1 item"}}}},
        BlockCase{"FirstNoBreakSpaceOfATitle", "1.1 TITLE\xA0" "A\xA0" "B", false, {{{0, "1.1 TITLE A\xA0" "B"}}}},
        BlockCase{"EmptyLinesBetweenTexts", "A\r\n\r\nB\r\n\r\n\r\nC\r\n", false,
                  {{{0, "A"}, {0, ""}, {0, "B"}, {0, ""}, {0, ""}, {0, "C"}}}},
        BlockCase{"EmptyFirstLine", "\r\nA", false, {{{0, ""}, {0, "A"}}}},
        BlockCase{"LeadingBlanksOfALine", "   1.1 A\r\n    .1 b", false, {{{0, "1.1 A"}, {1, ".1 b"}}}},
        BlockCase{"NothingAtAll", "", false, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST(ParagraphNumberedFlag, LookAheadLeavesItAndTheHeadingReadClearsIt) {
  PARParse p("3 GENERAL\r\n4.1 X", true);
  int length = 0;
  std::size_t offset = 0;
  // The look-ahead sees 4.1 as the next heading and ends the unit, but only reading it
  // makes it the first heading.
  EXPECT_EQ(p.nextParagraph(length, offset), zeq::kParagraphEndsUnit);
  EXPECT_EQ(p.text().substr(offset, static_cast<std::size_t>(length)), "3 GENERAL");
  EXPECT_TRUE(p.numberedFlag());
  EXPECT_EQ(p.nextParagraph(length, offset), zeq::kParagraphEndsUnit);
  EXPECT_EQ(p.text().substr(offset, static_cast<std::size_t>(length)), "4.1 X");
  EXPECT_FALSE(p.numberedFlag());
  // Reading 4.1 as a heading leaves depth 1 with the 4 stored at that depth, while the 1 behind
  // the point becomes the last paragraph number.
  EXPECT_EQ(p.depth(), 1);
  EXPECT_EQ(p.numberAt(1), 4);
  EXPECT_EQ(p.lastParagraphNumber(), 1);
  EXPECT_EQ(p.nextParagraph(length, offset), zeq::kNoParagraphLeft);
}

// ---- Notes in both languages ----

class NoteWords : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

// The heading in front gives the parser a depth. At depth 0 a note ends the unit and comes in a
// block of its own; here note and plain text both stay in one block and differ only in level.
TEST_P(NoteWords, AreNotes) {
  const auto& [word, isNote] = GetParam();
  const std::string line = word + ": see above";
  const Blocks got = blocksOf("1.1 T\r\n" + line);
  const Block expected = {{0, "1.1 T"}, {isNote ? 1 : 0, line}};
  EXPECT_EQ(got, Blocks{expected});
}

// Literals are split behind \xC9 and \xE9 because the letters that follow are hex digits and would
// be read as part of the escape. RXDACTEUR shows that not just any character may stand for the
// accented letter, SPECNOTE that the blank is needed.
INSTANTIATE_TEST_SUITE_P(
    Words, NoteWords,
    ::testing::Values(
        std::pair<std::string, bool>{"SPEC NOTE", true}, std::pair<std::string, bool>{"Spec Note", true},
        std::pair<std::string, bool>{"REDACTEUR", true}, std::pair<std::string, bool>{"redacteur", true},
        std::pair<std::string, bool>{"R\xC9" "DACTEUR", true}, std::pair<std::string, bool>{"r\xE9" "dacteur", true},
        std::pair<std::string, bool>{"R\xE9" "dacteur", true}, std::pair<std::string, bool>{"RXDACTEUR", false},
        std::pair<std::string, bool>{"SPECNOTE", false}));

// ---- Fixed room ----

TEST(ParagraphDepth, StaysAtTwelve) {
  std::string text = "1.1 T\r\n";
  // Thirteen items that all say .1: none can follow the one before it, so each opens a deeper
  // level, the last asking for depth 14, two past the limit.
  for (int i = 0; i < 13; ++i) text += ".1 x\r\n";
  PARParse p(text, false);
  ParagraphBlock b;
  ASSERT_EQ(p.collectBlock(b), 1);
  EXPECT_EQ(p.depth(), PARParse::kMaxDepth);
  // A heading, an item at depth 2, and from depth 3 on every first item repeats the
  // number above it and is followed by its note.
  Block expected = {{0, "1.1 T"}, {1, ".1 x"}};
  // Twelve pairs, for the second to the thirteenth item. The depth is capped at 12 for the table
  // lookup, so the items that ask for 13 and 14 get the level of 12.
  for (int depth = 3; depth <= 14; ++depth) {
    expected.push_back({zeq::paragraphLevelByDepth[static_cast<std::size_t>(std::min(depth, 12))], ".1 x"});
    expected.push_back({N, kNote});
  }
  Block got;
  for (int i = 0; i < b.count; ++i)
    got.push_back({b.entries[static_cast<std::size_t>(i)].flags,
                   std::string(p.entryText(b.entries[static_cast<std::size_t>(i)]))});
  EXPECT_EQ(got, expected);
  EXPECT_EQ(p.collectBlock(b), 0);
}

// A heading, optionally a text line, items .1 to .m at depth 2 and .1 to .m one level
// deeper: the last of those repeats the number above it and is uncertain.
std::string uncertainAt(int m, bool textLine) {
  // uncertainAt(3, false) gives seven lines and eight entries: the heading, .1 to .3 twice and the
  // note behind the second .3. In general there are 2m + 2 entries, one more with the text line.
  std::string s = "1.1 T\r\n";
  if (textLine) s += "Some text\r\n";
  for (int i = 1; i <= m; ++i) s += "." + std::to_string(i) + " a\r\n";
  for (int i = 1; i <= m; ++i) s += "." + std::to_string(i) + " b\r\n";
  return s;
}

// Heading, text line, 59 items and 58 deeper ones make 119 entries. The last item would take the
// 120th place and leave none for its note, so the block closes one short and both move on
// together.
TEST(ParagraphBlockRoom, UncertainItemThatWouldBeTheLastEntryOpensTheNextBlock) {
  const Blocks blocks = blocksOf(uncertainAt(59, true));
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0].size(), 119u);
  EXPECT_EQ(blocks[0].back(), (Entry{2, ".58 b"}));
  EXPECT_EQ(blocks[1], (Block{{2, ".59 b"}, {N, kNote}}));
}

// Without the text line the last item is the 119th entry and its note the 120th, so the pair just
// fits and no second block follows.
TEST(ParagraphBlockRoom, UncertainItemBeforeTheLastEntryKeepsItsNote) {
  const Blocks blocks = blocksOf(uncertainAt(59, false));
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].size(), static_cast<std::size_t>(ParagraphBlock::kEntries));
  EXPECT_EQ(blocks[0][118], (Entry{2, ".59 b"}));
  EXPECT_EQ(blocks[0][119], (Entry{N, kNote}));
}

// The heading and 300 items are 301 entries: 120, 120 and 61. The numbers run on without a gap, so
// no notes are added, and the level is still 1 in the third block.
TEST(ParagraphBlockRoom, LongUnitsSplitIntoFullBlocks) {
  std::string text = "1.1 T\r\n";
  for (int i = 1; i <= 300; ++i) text += "." + std::to_string(i) + " item\r\n";
  const Blocks blocks = blocksOf(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].size(), 120u);
  EXPECT_EQ(blocks[1].size(), 120u);
  EXPECT_EQ(blocks[2].size(), 61u);
  EXPECT_EQ(blocks[2].back(), (Entry{1, ".300 item"}));
}

// ---- Numbers ----

struct NumberCase {
  // The value is -1 when no number can be read; after is the index just behind the digits and is
  // compared only when a number was expected.
  std::string text;
  int value;
  std::size_t after;
};

class ParagraphNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParagraphNumbers, Parse) {
  const NumberCase& c = GetParam();
  PARParse p(c.text, false);
  std::size_t after = 99;
  EXPECT_EQ(p.parseNumber(0, after), c.value) << c.text;
  if (c.value > 0) {
    EXPECT_EQ(after, c.after) << c.text;
  }
}

// A number has at most nine digits, which fits a 32-bit int, no leading zero, and a blank, tab,
// point, line end or the end of the text behind it. In "3\r\nX" the position stays at the CR,
// index 1.
INSTANTIATE_TEST_SUITE_P(Cases, ParagraphNumbers,
                         ::testing::Values(NumberCase{"12 x", 12, 2}, NumberCase{"12.3", 12, 2},
                                           NumberCase{"7\tx", 7, 1}, NumberCase{"12", 12, 2}, NumberCase{"12\r", 12, 2},
                                           NumberCase{"12\nx", 12, 2}, NumberCase{"3\r\nX", 3, 1},
                                           NumberCase{"123456789 ", 123456789, 9}, NumberCase{"1234567890 ", -1, 0},
                                           NumberCase{"012 ", -1, 0}, NumberCase{"0", -1, 0}, NumberCase{"12a", -1, 0},
                                           NumberCase{"12:", -1, 0}, NumberCase{"", -1, 0}, NumberCase{"x1", -1, 0}));

}  // namespace
