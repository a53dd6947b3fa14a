/*
 * Checks how a LineFormatter turns text runs, paragraph definitions and headers into print calls.
 * Most tests push a ParaDef, set its fields, feed runs through formatText and end the paragraph; a
 * Recorder sink stores what the formatter prints, and the test compares that list with the
 * expected calls. Warnings are read back through a trace capture, so a test can also require that
 * none was written. The copy helpers and mergeSideRows are called directly, and the last tests
 * cover state that must survive nested layouts, lent records and a reset.
 */
#include "model/line_layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "model/print_sinks.hpp"
#include "platform/trace/trace.hpp"

namespace {

using zeq::LineFormatter;
using zeq::LineRecord;
using zeq::ParaDef;
using zeq::RowBlock;
using zeq::TextAtr;

// One print request as the formatter made it: kind, start cell, count, last flag and the
// printed cells' characters and attributes.
struct Call {
  int kind = 0;
  int start = 0;
  int count = 0;
  int last = 0;
  std::string text;
  std::string attrs;

  // Leaves attrs out, so a test that compares whole calls says nothing about attributes; tests
  // that care about them check attrs separately.
  bool operator==(const Call& o) const {
    return kind == o.kind && start == o.start && count == o.count && last == o.last && text == o.text;
  }
  // GoogleTest finds this through argument-dependent lookup and uses it in failure messages. Like
  // the comparison it omits attrs, so the printed form shows just what was compared.
  friend void PrintTo(const Call& c, std::ostream* os) {
    *os << "{kind " << c.kind << ", start " << c.start << ", count " << c.count << ", last " << c.last << ", \""
        << c.text << "\"}";
  }
};

Call call(int kind, int start, int count, int last, std::string text) {
  return {kind, start, count, last, std::move(text), {}};
}
// An empty line is printed as an empty span with the last flag set, which the Recorder stores with
// start 0 and count 0.
Call blankLine() { return call(0, 0, 0, 1, ""); }

// A sink only sees the printed cells; the start is where they sit in the output line.
// An empty print has no position of its own and is recorded at cell 0.
class Recorder final : public zeq::PrintCallback {
 public:
  // Must be given the same formatter that does the printing, because print() measures positions
  // against that formatter's output line. The reference is kept, so the formatter has to outlive
  // the recorder.
  explicit Recorder(const LineFormatter& formatter) : formatter_(formatter) {}
  int letter() const override { return 'z'; }
  std::vector<Call> calls;

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override {
    Call c;
    c.kind = lineKind;
    // The span points into the formatter's output line, so the pointer difference is the cell
    // index. Text without a margin starts at cell 51 and a margin grows to the left of it: six
    // columns of indent give start 45. An empty span is tested first because its data pointer need
    // not lie in that line.
    c.start = line.empty() ? 0 : static_cast<int>(line.data() - formatter_.outputLine().data());
    c.count = static_cast<int>(line.size());
    c.last = lastLine;
    // The cells are copied out at once, since the span refers to a buffer that the formatter fills
    // again for later lines.
    for (const TextAtr& cell : line) {
      c.text.push_back(static_cast<char>(cell.character));
      c.attrs.push_back(static_cast<char>(cell.attribute));
    }
    calls.push_back(std::move(c));
  }

 private:
  const LineFormatter& formatter_;
};

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::vector<std::string> withoutPrefix(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the very start, so a line that has "model: " further
  // in, or not at all, passes through unchanged. The prefix is seven characters long.
  for (const std::string& l : lines) out.push_back(l.rfind("model: ", 0) == 0 ? l.substr(7) : l);
  return out;
}

class LayoutTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the capture is in place before the formatter exists,
  // the formatter needs the attribute stack, and the recorder needs the formatter. Reordering them
  // would bind references to objects not yet constructed.
  zeq::trace::Capture capture;
  zeq::AttributeStack attributes;
  LineFormatter f{attributes};
  Recorder rec{f};

  // Pushes a definition and returns the entry itself, so a test sets its fields before the first
  // text() call opens the paragraph. A standard push also takes some values from the entry below,
  // which matters when one test lays out several paragraphs.
  ParaDef& para() { return f.pushStandardParaDef(); }
  // A run without side rows. The default attribute 0x10 is also the one the formatter gives the
  // blank it puts between two runs.
  void text(std::string_view chars, std::uint8_t attribute = 0x10) { f.formatText(chars, attribute, nullptr, 0, rec); }
  void end() { f.endParagraph(rec); }
  std::vector<std::string> traces() const { return withoutPrefix(capture.lines()); }
};

// ---------------------------------------------------------------------------------------
// copyCellsToWidth and copyTextToWidth share one rule; every case runs through both.

struct CopyCase {
  const char* name;
  std::string source;
  // First destination cell to write; cells before it belong to the caller.
  int start;
  // Last destination cell that may be written, inclusive: start 0 with limit 4 leaves room for
  // five characters.
  int limit;
  // 1 lets a word that is longer than the room be split at the limit; 0 copies nothing of it and
  // leaves the index where it was.
  int cut;
  std::string copied;  // what lands at destination[start...]
  // Source index where the next copy has to go on.
  int nextIndex;
  // 1 when the source was used up, 0 when something is left over. An empty source counts as used
  // up.
  int result;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyToWidth : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyToWidth, CellsAndTextFollowTheSameRule) {
  const CopyCase& c = GetParam();
  const int last = static_cast<int>(c.source.size()) - 1;
  // The limit is handed back as the last cell really written. For an empty copy that is start - 1,
  // so the next free cell is limit + 1 in either case.
  const int expectedLimit = c.start + static_cast<int>(c.copied.size()) - 1;

  std::vector<TextAtr> source;
  for (char ch : c.source) source.push_back({static_cast<std::uint8_t>(ch), 0x30});
  // '#' occurs in no source string, so a cell that still holds it was not written.
  std::vector<TextAtr> cells(20, TextAtr{'#', 0x70});
  int index = 0;
  int limit = c.limit;
  EXPECT_EQ(zeq::copyCellsToWidth(source, index, last, cells, c.start, limit, c.cut), c.result);
  EXPECT_EQ(index, c.nextIndex);
  EXPECT_EQ(limit, expectedLimit);
  std::string got;
  for (int i = c.start; i <= limit; ++i) got.push_back(static_cast<char>(cells[static_cast<std::size_t>(i)].character));
  EXPECT_EQ(got, c.copied);
  EXPECT_EQ(cells[static_cast<std::size_t>(limit + 1)].character, '#') << "written past the copy";

  std::string chars(20, '#');
  // Both index and limit were changed by the first call and have to be set again before the second
  // helper runs.
  index = 0;
  limit = c.limit;
  EXPECT_EQ(zeq::copyTextToWidth(c.source, index, last, chars, c.start, limit, c.cut), c.result);
  EXPECT_EQ(index, c.nextIndex);
  EXPECT_EQ(limit, expectedLimit);
  EXPECT_EQ(chars.substr(static_cast<std::size_t>(c.start), c.copied.size()), c.copied);
  EXPECT_EQ(chars[static_cast<std::size_t>(limit + 1)], '#');
}

// Traced: "hello world" with limit 7 has room for "hello wo", backs up to the blank at 5, copies
// six characters and goes on at 6. If the character after the limit is a blank, as in "abcde fgh"
// with limit 4, the word ends exactly there and nothing is backed up; the blank is left for the
// next copy. A blank at the starting index is no break point, since stopping there would leave the
// word just as long.
INSTANTIATE_TEST_SUITE_P(Cases, CopyToWidth,
                         ::testing::Values(CopyCase{"AllFits", "abc", 0, 9, 0, "abc", 3, 1},
                                           CopyCase{"ExactFit", "abcde", 0, 4, 0, "abcde", 5, 1},
                                           CopyCase{"BacksUpToABlank", "hello world", 0, 7, 0, "hello ", 6, 0},
                                           CopyCase{"BacksUpToTheNearestBlank", "ab cd ef gh", 0, 6, 0, "ab cd ", 6, 0},
                                           CopyCase{"BacksUpToADotBlank", "hello\xFAworld", 0, 7, 0, "hello\xFA", 6, 0},
                                           CopyCase{"LimitOnABlank", "abcd efgh", 0, 4, 0, "abcd ", 5, 0},
                                           CopyCase{"BlankRightAfterTheLimit", "abcde fgh", 0, 4, 0, "abcde", 5, 0},
                                           CopyCase{"LongWordNoCut", "abcdefghij", 0, 3, 0, "", 0, 0},
                                           CopyCase{"LongWordCut", "abcdefghij", 0, 3, 1, "abcd", 4, 0},
                                           CopyCase{"BlankOnlyAtTheIndexNoCut", " abcdefgh", 0, 3, 0, "", 0, 0},
                                           CopyCase{"BlankOnlyAtTheIndexCut", " abcdefgh", 0, 3, 1, " abc", 4, 0},
                                           CopyCase{"FromAStartIndex", "abc def", 3, 8, 0, "abc ", 4, 0},
                                           CopyCase{"NoRoom", "abc", 5, 4, 1, "", 0, 0},
                                           CopyCase{"EmptySource", "", 2, 9, 0, "", 0, 1}),
                         [](const auto& c) { return std::string(c.param.name); });

// A limit of 100 is cut to 9, the last index of a ten-character destination. With cutting allowed
// ten characters are copied, so the index ends at 10 and the result is 0 for the twenty left.
TEST(CopyToWidthTest, TheLimitIsKeptInsideTheDestination) {
  const std::string source(30, 'x');
  std::vector<char> destination(10, '#');
  int index = 0;
  int limit = 100;
  EXPECT_EQ(zeq::copyTextToWidth(source, index, 29, destination, 0, limit, 1), 0);
  EXPECT_EQ(limit, 9);
  EXPECT_EQ(index, 10);
}

// ---------------------------------------------------------------------------------------
// The definition stack.

TEST_F(LayoutTest, ClearedEntriesHaveTheirDefaults) {
  ParaDef& def = f.pushParaDef();
  EXPECT_EQ(def.leader, ' ');
  EXPECT_EQ(def.firstFill, ' ');
  EXPECT_EQ(def.nextFill, ' ');
  EXPECT_EQ(def.underlineMode, 1);
  EXPECT_EQ(def.numberAttr, 0x70);
  EXPECT_EQ(def.titleAttr, 0x70);
  EXPECT_EQ(def.textAttr, 0x70);
  EXPECT_EQ(def.leftIndent, 0);
  EXPECT_EQ(def.pending, 0);
  EXPECT_FALSE(def.numberText.has_value());
  EXPECT_EQ(def.labelLine, nullptr);
}

// Separates what a nested paragraph inherits from what it starts afresh: line kinds, left and
// right indents and the carry come from the entry below, while the first-line indent and the title
// do not.
TEST_F(LayoutTest, StandardPushCopiesKindsIndentsAndCarryFromBelow) {
  ParaDef& outer = f.pushParaDef();
  outer.firstLineKind = 3;
  outer.nextLineKind = 4;
  outer.leftIndent = 5;
  outer.firstRightIndent = 6;
  outer.rightIndent = 7;
  outer.carry = 8;
  outer.firstIndent = 9;
  outer.titleText = "T";
  const ParaDef& inner = f.pushStandardParaDef();
  EXPECT_EQ(f.paraDefDepth(), 2);
  EXPECT_EQ(inner.firstLineKind, 3);
  EXPECT_EQ(inner.nextLineKind, 4);
  EXPECT_EQ(inner.leftIndent, 5);
  EXPECT_EQ(inner.firstRightIndent, 6);
  EXPECT_EQ(inner.rightIndent, 7);
  EXPECT_EQ(inner.carry, 8);
  EXPECT_EQ(inner.firstIndent, 0);
  EXPECT_FALSE(inner.titleText.has_value());
  EXPECT_EQ(&f.paraDefBelow(), &outer);
}

// Nineteen entries fit above the base entry. A refused push is still counted, so its matching pop
// must not remove a real entry; otherwise one overflow would shift each later push and pop pair by
// one level.
TEST_F(LayoutTest, TwentyPushesOverflowOnceAndThePopsStayBalanced) {
  for (int i = 0; i < 19; ++i) f.pushParaDef().carry = i + 1;
  EXPECT_EQ(f.paraDefDepth(), 19);
  EXPECT_TRUE(traces().empty());

  f.pushParaDef();  // the 20th
  EXPECT_EQ(f.paraDefDepth(), 19);
  EXPECT_EQ(traces(), std::vector<std::string>{"PARADEF OVERFLOW!"});
  // The top entry has carry 19, so 18 below it shows that the refused push moved nothing.
  EXPECT_EQ(f.paraDefBelow().carry, 18);

  f.popParaDef();  // the refused push's pop
  EXPECT_EQ(f.paraDefDepth(), 19);
  for (int i = 0; i < 19; ++i) f.popParaDef();
  EXPECT_EQ(f.paraDefDepth(), 0);
  f.popParaDef();  // one too many keeps the base entry
  EXPECT_EQ(f.paraDefDepth(), 0);
}

// ---------------------------------------------------------------------------------------
// Wrapping.

TEST_F(LayoutTest, HundredLettersFillTheLineAndGoOn) {
  para();
  text(std::string(100, 'a'));
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 72, 0, std::string(72, 'a')),
                                                call(0, 51, 28, 1, std::string(28, 'a'))));
}

TEST_F(LayoutTest, AWordMovesWholeWithTwentyFreeAndIsCutWithThirty) {
  para();
  text(std::string(51, 'x'));  // with the joining blank 52 used, 20 free
  text(std::string(25, 'y'));
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 51, 0, std::string(51, 'x')),
                                                call(0, 51, 25, 1, std::string(25, 'y'))));

  rec.calls.clear();
  para();
  text(std::string(41, 'x'));  // 30 free: 30 x 2.5 exceeds 72
  text(std::string(40, 'y'));
  end();
  // 41 letters, one joining blank and 30 letters make 72; the remaining 10 of the 40 go to the
  // second line.
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 72, 0, std::string(41, 'x') + " " + std::string(30, 'y')),
                                                call(0, 51, 10, 1, std::string(10, 'y'))));
}

struct JoinCase {
  const char* name;
  std::vector<std::string> runs;
  std::string line;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

// Lays the runs out as one paragraph that fits a single line, so the text of the only call shows
// what was put between them or taken away.
TEST_P(JoinTest, RunsJoinAsTheLineEndsAndTheRunStarts) {
  zeq::AttributeStack attributes;
  LineFormatter f{attributes};
  Recorder rec{f};
  f.pushStandardParaDef();
  for (const std::string& run : GetParam().runs) f.formatText(run, 0x30, nullptr, 0, rec);
  f.endParagraph(rec);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, GetParam().line);
}

// Literals such as "\xB7" "def" are split because a hex escape takes in as many hex digits as
// follow, and d, e and f are hex digits. "\xB7,def" needs no split, as the comma ends the escape.
INSTANTIATE_TEST_SUITE_P(Cases, JoinTest,
                         ::testing::Values(JoinCase{"Letters", {"abc", "def"}, "abc def"},
                                           JoinCase{"Comma", {"abc", ",def"}, "abc,def"},
                                           JoinCase{"ClosingParenthesis", {"abc", ")"}, "abc)"},
                                           JoinCase{"DegreeSign", {"20", "\xF8"}, "20\xF8"},
                                           JoinCase{"AfterAnApostrophe", {"l'", "eau"}, "l'eau"},
                                           JoinCase{"AfterABlank", {"abc ", "def"}, "abc def"},
                                           JoinCase{"MarkerAfterABlankIsSkipped",
                                                    {"abc ",
                                                     "\xB7" "def"},
                                                    "abc def"},
                                           JoinCase{"MarkerBecomesABlank",
                                                    {"abc",
                                                     "\xB7" "def"},
                                                    "abc def"},
                                           JoinCase{"MarkerBeforeACommaIsSkipped", {"abc", "\xB7,def"}, "abc,def"},
                                           JoinCase{"PlainPadsAreDropped", {"abc\xB6\xB6", "def"}, "abcdef"},
                                           JoinCase{"ALonePadRunStays", {"abc", "\xB6"}, "abc\xB6"},
                                           JoinCase{"RunStartingWithAPad",
                                                    {"abc",
                                                     "\xB6" "def"},
                                                    "abcdef"},
                                           JoinCase{"FreshLineSkipsBlanksAndOnePad",
                                                    {" \xFA\xB6\xB6" "abc"},
                                                    "\xB6" "abc"}),
                         [](const auto& c) { return std::string(c.param.name); });

// Both runs use 0x30, yet the blank between them gets 0x10: it belongs to neither run.
TEST_F(LayoutTest, TheJoiningBlankHasItsOwnAttribute) {
  para();
  text("abc", 0x30);
  text("def", 0x30);
  end();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].attrs, std::string("\x30\x30\x30\x10\x30\x30\x30"));
}

TEST_F(LayoutTest, AnUnderlinedPadSurvivesTheJoin) {
  para();
  // Laid out with an underline attribute the pad keeps its 0x80 bit; plain pads go.
  text("abc\xB6", 0x90);
  text("def", 0x10);
  end();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "abc\xB6" "def");
  // The cast is needed where plain char is signed: 0x80 would then read as -128 and never equal
  // the expected value.
  EXPECT_EQ(static_cast<std::uint8_t>(rec.calls[0].attrs[3]), 0x80);
}

// 60 letters and " foo" use 64 cells, and ",barbazzz" needs nine more, which is one too many. As
// no blank separates the runs, "foo" is part of the same word and must be taken back from the
// line. The 8 free cells are too few for a cut, since 8 times 2.5 is 20.
TEST_F(LayoutTest, AWordRunningAcrossTheJoinMovesWhole) {
  para();
  text(std::string(60, 'w') + " foo");
  text(",barbazzz qux");
  end();
  EXPECT_THAT(rec.calls,
              ::testing::ElementsAre(call(0, 51, 60, 0, std::string(60, 'w')), call(0, 51, 16, 1, "foo,barbazzz qux")));
}

// First-line and following-line indents are added to the left indent. Here that gives 4 + 2 = 6
// columns, leaving 66 for text, and then 0 + 2 = 2 columns for the remaining 34 letters. The
// starts 45 and 49 are 51 less the indent.
TEST_F(LayoutTest, FirstLineAndFollowingLinesTakeTheirIndentsKindsAndRightIndents) {
  ParaDef& def = para();
  def.firstIndent = 4;
  def.nextIndent = 0;
  def.leftIndent = 2;
  def.firstLineKind = 3;
  def.nextLineKind = 4;
  text(std::string(100, 'a'));
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(3, 45, 72, 0, blanks(6) + std::string(66, 'a')),
                                                call(4, 49, 36, 1, blanks(2) + std::string(34, 'a'))));

  rec.calls.clear();
  // Popped first because a standard push copies the left indent and the line kinds, which would
  // otherwise carry over into the second half.
  f.popParaDef();
  ParaDef& narrow = para();
  narrow.firstRightIndent = 62;  // 10 columns, then 60
  narrow.rightIndent = 12;
  text(std::string(75, 'b'));
  end();
  EXPECT_THAT(rec.calls,
              ::testing::ElementsAre(call(0, 51, 10, 0, std::string(10, 'b')), call(0, 51, 60, 0, std::string(60, 'b')),
                                     call(0, 51, 5, 1, std::string(5, 'b'))));
}

// An indent of -1 centres the line: (72 - 20) / 2 = 26 blanks, so printing starts at 51 - 26 = 25.
// Nothing is added on the right, hence 46 cells.
TEST_F(LayoutTest, ACentredShortLineStartsAtCell25) {
  para().firstIndent = -1;
  text(std::string(20, 'c'));
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 25, 46, 1, blanks(26) + std::string(20, 'c'))));
}

// A first indent of 99 counts as none, but the left indent still applies, so the line starts three
// cells to the left of 51.
TEST_F(LayoutTest, NoIndentFrom99On) {
  ParaDef& def = para();
  def.firstIndent = 99;
  def.leftIndent = 3;
  text("abc");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 48, 6, 1, "   abc")));
}

TEST_F(LayoutTest, DotBlanksAreTrimmedLikeBlanks) {
  para();
  text("abc\xFA\xFA\xFA");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 3, 1, "abc")));
}

// The fill keeps one blank on either side of the text. The four-column margin becomes "... ", then
// come "abc", a blank and 64 dots, which make up the full 72 columns.
TEST_F(LayoutTest, FillCharactersFillTheMarginAndTheRestOfTheLine) {
  ParaDef& def = para();
  def.firstIndent = 4;
  def.firstFill = '.';
  text("abc");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 47, 72, 1, "... abc " + std::string(64, '.'))));
  EXPECT_EQ(rec.calls[0].attrs[0], 0x10);
}

// ---------------------------------------------------------------------------------------
// Blank lines and paragraph ends.

TEST_F(LayoutTest, EmitBlankLinesZeroEndsTheLineAndTwoGivesTwoEmptyCalls) {
  para();
  text("abc");
  // Zero closes the line in hand without adding an empty one, so the call after it yields exactly
  // two empty lines.
  f.emitBlankLines(0, rec);
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 3, 1, "abc")));
  f.emitBlankLines(2, rec);
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 3, 1, "abc"), blankLine(), blankLine()));
}

// blankBefore is used together with pending, blankBeforeText without it. The third paragraph break
// comes from breakWithBlankLine, which adds a single empty line when no text is in hand.
TEST_F(LayoutTest, BlankLinesBeforeTheParagraphAndBeforeItsText) {
  ParaDef& def = para();
  def.pending = 1;
  def.blankBefore = 1;
  text("one");
  end();
  para().blankBeforeText = 2;
  text("two");
  end();
  f.breakWithBlankLine(rec);
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(blankLine(), call(0, 51, 3, 1, "one"), blankLine(), blankLine(),
                                                call(0, 51, 3, 1, "two"), blankLine()));
}

// The error is only reported: the text is still laid out and printed, and the waiting blank line
// is neither printed nor taken off the count.
TEST_F(LayoutTest, TextForAnOpenParagraphWithBlankLinesPendingIsError1) {
  para().blankBeforeText = 1;
  f.flushText(rec);  // opens without text: the blank line waits for the text
  EXPECT_EQ(f.state().pendingBlankLines, 1);
  text("abc");
  EXPECT_EQ(traces(), std::vector<std::string>{"******** ERROR 1 ********"});
  EXPECT_EQ(f.state().pendingBlankLines, 1);
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 3, 1, "abc")));
}

// ---------------------------------------------------------------------------------------
// Headers.

struct UnderlineCase {
  const char* name;
  // Selects the header lines whose highlighted cells are underlined: 0 the first, 1 every one, 2
  // the last, 3 none.
  int mode;
  // Attribute expected on the whole first header line: 0x60 is plain highlighting, 0x80 is
  // underlined.
  std::uint8_t first;
  std::uint8_t second;
};
void PrintTo(const UnderlineCase& c, std::ostream* os) { *os << c.name; }

class UnderlineModes : public LayoutTest, public ::testing::WithParamInterface<UnderlineCase> {};

// The title is 29 characters long and the header is 20 columns wide, so it breaks after "DDDD"
// into lines of 19 and 9 cells. Two lines are enough to tell the modes apart.
TEST_P(UnderlineModes, HighlightedHeaderCellsAreUnderlinedOnTheChosenLines) {
  ParaDef& def = para();
  def.pending = 1;
  def.titleText = "AAAA BBBB CCCC DDDD EEEE FFFF";
  def.titleAttr = 0x60;
  // The first-line right indent narrows the header too: 72 - 52 = 20.
  def.firstRightIndent = 52;  // a 20-column header
  def.underlineMode = GetParam().mode;
  text("body");
  end();
  ASSERT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 19, 0, "AAAA BBBB CCCC DDDD"),
                                                call(0, 51, 9, 1, "EEEE FFFF"), call(0, 51, 4, 1, "body")));
  EXPECT_EQ(rec.calls[0].attrs, std::string(19, static_cast<char>(GetParam().first)));
  EXPECT_EQ(rec.calls[1].attrs, std::string(9, static_cast<char>(GetParam().second)));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnderlineModes,
    ::testing::Values(UnderlineCase{"FirstLine", 0, 0x80, 0x60}, UnderlineCase{"EveryLine", 1, 0x80, 0x80},
                      UnderlineCase{"LastLine", 2, 0x60, 0x80}, UnderlineCase{"None", 3, 0x60, 0x60}),
    [](const auto& c) { return std::string(c.param.name); });

// Number, gap and title take 3 + 2 + 5 = 10 columns, so 62 pads complete the line. Underlining
// begins at the first highlighted cell: five cells keep 0x70 and the other 67 become 0x80.
TEST_F(LayoutTest, UnderlineRestUnderlinesFromTheFirstHighlightAndPadsTheLine) {
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1.1";
  def.numberGap = 2;
  def.titleText = "TITLE";
  def.titleAttr = 0x60;
  def.underlineRest = 1;
  text("body");
  end();
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], call(0, 51, 72, 1, "1.1  TITLE" + std::string(62, '\xB6')));
  EXPECT_EQ(rec.calls[0].attrs, std::string(5, '\x70') + std::string(67, '\x80'));
  EXPECT_EQ(rec.calls[1], call(0, 51, 4, 1, "body"));

  // With a highlighted number, the gap and the plain title after it are underlined too.
  rec.calls.clear();
  ParaDef& numbered = para();
  numbered.pending = 1;
  numbered.numberText = "1.1";
  numbered.numberAttr = 0x60;
  numbered.numberGap = 2;
  numbered.titleText = "TITLE";
  numbered.underlineRest = 1;
  text("body");
  end();
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].attrs, std::string(72, '\x80'));

  // Without any highlighted cell nothing is underlined or padded.
  rec.calls.clear();
  ParaDef& plain = para();
  plain.pending = 1;
  plain.titleText = "TITLE";
  plain.underlineRest = 1;
  text("body");
  end();
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], call(0, 51, 5, 1, "TITLE"));
  EXPECT_EQ(rec.calls[0].attrs, std::string(5, '\x70'));
}

// Mode 3 turns underlining off, so the highlight shows as 0x60 and isn't replaced by 0x80.
TEST_F(LayoutTest, NumberAndTitleAreHighlightedBesideALabel) {
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1";
  def.numberGap = 1;
  def.titleText = "T";
  def.titleGap = 1;
  def.labelText = "L";
  def.underlineMode = 3;
  text("x");
  end();
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].text, "1 T L");
  // Number and title take 0x60 beside a label as their attributes equal the text's; so
  // do the gaps between them.
  EXPECT_EQ(rec.calls[0].attrs, std::string(5, '\x60'));
}

// A label gap of -6 makes a field six columns wide that is filled up with the leader: "1." and a
// blank, then three dots. blankAfterHeader -1 keeps the text on the header's line, where a joining
// blank follows the last dot. That blank is cell 6 and has 0x10, while the field itself has 0x70.
TEST_F(LayoutTest, ANegativeLabelGapMakesAFieldWithALeader) {
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1.";
  def.labelGap = -6;
  def.leader = '.';
  def.blankAfterHeader = -1;
  def.nextIndent = 6;
  text(rep("wwww ", 13) + "wwww");
  end();
  // Seven cells of field and blank plus thirteen words make 71, so the fourteenth word wraps and
  // takes the next-line indent of six.
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 71, 0, "1. ... " + rep("wwww ", 12) + "wwww"),
                                                call(0, 45, 10, 1, blanks(6) + "wwww")));
  EXPECT_EQ(rec.calls[0].attrs.substr(0, 7), std::string("\x70\x70\x70\x70\x70\x70\x10"));
}

// Without a leader the field ends in blanks, so no joining blank is added and the text starts
// right at column 6. The first indent adds no margin, because the text goes on in a line that is
// already begun.
TEST_F(LayoutTest, TextRunsOnAtTheEndOfAFieldWithoutLeader) {
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1.";
  def.labelGap = -6;
  def.blankAfterHeader = -1;
  def.firstIndent = 6;
  text("Text");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 10, 1, "1.    Text")));
}

// Centred like text: (72 - 5) / 2 = 33 blanks, printed from 51 - 33 = 18. A positive
// blankAfterHeader puts that many empty lines before the text.
TEST_F(LayoutTest, ACentredHeader) {
  ParaDef& def = para();
  def.pending = 1;
  def.titleText = "TITLE";
  def.headerIndent = -1;
  def.blankAfterHeader = 1;
  text("body");
  end();
  EXPECT_THAT(rec.calls,
              ::testing::ElementsAre(call(0, 18, 38, 1, blanks(33) + "TITLE"), blankLine(), call(0, 51, 4, 1, "body")));
}

// The header indent is added to the left indent, 4 + 2 = 6, while the body keeps only the left
// indent of 2.
TEST_F(LayoutTest, AnIndentedHeader) {
  ParaDef& def = para();
  def.pending = 1;
  def.titleText = "TITLE";
  def.headerIndent = 4;
  def.leftIndent = 2;
  text("body");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 45, 11, 1, blanks(6) + "TITLE"), call(0, 49, 6, 1, "  body")));
}

TEST_F(LayoutTest, TitleBreakPoursTheTitleOutBeforeTheLabel) {
  // Right after the reset: the title is laid out with this paragraph's header width.
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1";
  def.numberGap = 2;
  def.titleText = "TITLE";
  def.titleBreak = 2;
  def.labelText = "LABEL";
  def.labelGap = 2;
  def.blankAfterHeader = -1;
  text("text");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 8, 1, "1  TITLE"), call(0, 51, 11, 1, "LABEL  text")));
  // The label is highlighted, and the default underline mode 1 turns that into 0x80.
  EXPECT_EQ(rec.calls[1].attrs.substr(0, 5), std::string(5, '\x80'));
  EXPECT_TRUE(traces().empty());
}

// Centring needs a line of its own. Text that continues the header's line ignores the -1 and
// follows the number and its gap: 3 + 2 + 9 = 14 cells.
TEST_F(LayoutTest, TextRunsOnInTheHeaderLineAndIsNotCentred) {
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1.1";
  def.numberGap = 2;
  def.blankAfterHeader = -1;
  def.firstIndent = -1;
  text("Body text");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 14, 1, "1.1  Body text")));
}

// Fourteen words with their blanks make 69 characters and a fifteenth would need 74, so two words
// go to a second line. Only the last header line has the last flag set.
TEST_F(LayoutTest, ALongHeaderWrapsAndTheTextFollowsOnTheNextLine) {
  ParaDef& def = para();
  def.pending = 1;
  def.titleText = rep("tttt ", 15) + "tttt";  // 79 characters
  text("body");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 69, 0, rep("tttt ", 13) + "tttt"),
                                                call(0, 51, 9, 1, "tttt tttt"), call(0, 51, 4, 1, "body")));
}

// 600 characters are offered and 565 kept, which is 113 whole words of five characters with their
// blanks. The cut falls behind a blank and not inside a word, and the second trace line quotes the
// start of the rejected data.
TEST_F(LayoutTest, HeaderBufferOverflowKeepsWhatFittedUpToABlank) {
  f.buildHeaderBuffer(rep("word ", 120), 0x70);
  EXPECT_EQ(f.header().length, 565);
  const auto lines = traces();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "buildHeaderBuffer: Header buffer overflow!");
  EXPECT_THAT(lines[1], ::testing::StartsWith("        data from: word word "));
}

TEST_F(LayoutTest, ALabelLineWithSideRowsGoesIntoTheHeader) {
  LineRecord label(zeq::kElementLineCells);
  label.cells[0] = {'x', 0x50};
  label.cells[1] = {'2', 0x50};
  label.count = 2;
  label.rows.rows = 1;
  // Rows are numbered from the bottom up. With one row in all and one above, there is no main row
  // in the block; the main line comes from the cells.
  label.rows.rowsAbove = 1;
  label.rows.setRow(0, " s");
  ParaDef& def = para();
  def.pending = 1;
  def.numberText = "1";
  def.numberGap = 1;
  def.labelLine = &label;
  def.labelGap = 1;
  def.blankAfterHeader = -1;
  text("text");
  end();
  // The label begins at column 2, after the number and its gap, so the "s" at offset 1 of the side
  // row lands at column 3. Side rows have to move along with the label they belong to.
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 4, 1, "   s"), call(0, 51, 9, 1, "1 x2 text")));
}

// ---------------------------------------------------------------------------------------
// Side rows.

TEST_F(LayoutTest, SideRowsAboveAndBelowMergeWithALineThatHasFewer) {
  para();
  RowBlock a;  // main row "x", one row above
  a.rows = 2;
  a.rowsAbove = 1;
  a.setRow(0, "x");
  a.setRow(1, "^");
  // An empty run with a RowBlock takes its main-line characters from the block's main row; the
  // width is given as 1 column.
  f.formatText({}, 0x10, &a, 1, rec);
  text("ab");
  RowBlock b;  // one row below, main row "y", two rows above
  b.rows = 4;
  b.rowsAbove = 2;
  b.setRow(0, "v");
  b.setRow(1, "y");
  b.setRow(2, "1");
  b.setRow(3, "2");
  f.formatText({}, 0x10, &b, 1, rec);
  end();
  // Lines come out from top to bottom, the reverse of the row numbering. "x", a blank, "ab" and a
  // blank put "y" at column 5, so the rows of the second block are placed there too. Where the
  // first block has no row at a level, its columns stay blank.
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 51, 6, 1, "     2"), call(0, 51, 6, 1, "^    1"),
                                                call(0, 51, 6, 1, "x ab y"), call(0, 51, 6, 1, "     v")));
  EXPECT_EQ(rec.calls[0].attrs, std::string(6, '\x10'));
  EXPECT_EQ(static_cast<std::uint8_t>(rec.calls[2].attrs[0]), 0x70);
  // The side rows have to be cleared along with the cells, or they would be printed again with the
  // next line.
  EXPECT_EQ(f.line().rows.rows, 0);
  EXPECT_EQ(f.line().count, 0);
}

// Two of the 32 rows are free, so of three rows below the line the two nearest to it are kept.
// They are inserted at the bottom and the 30 rows above move up, leaving "mid" in row 0 and "top"
// in row 1.
TEST(MergeSideRowsTest, RowsPast32AreDroppedFarthestFromTheMainLineFirst) {
  zeq::trace::Capture capture;
  RowBlock destination;
  destination.rows = 30;
  destination.rowsAbove = 30;
  RowBlock source;  // three rows below, no main row of its own
  source.rows = 3;
  source.setRow(0, "low");
  source.setRow(1, "mid");
  source.setRow(2, "top");
  zeq::mergeSideRows(source, 3, 1, destination, 0);
  EXPECT_EQ(destination.rows, 32);
  EXPECT_EQ(destination.rowsAbove, 30);
  EXPECT_EQ(destination.text(1).substr(0, 3), "top");
  EXPECT_EQ(destination.text(0).substr(0, 3), "mid");
  const auto lines = withoutPrefix(capture.lines());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("mergeSideRows: 1 side row(s) dropped"));

  // With all 32 rows already below the line nothing can be added above it: both counts stay as
  // they are and one more trace line is written.
  RowBlock full;
  full.rows = 32;
  RowBlock above;
  above.rows = 2;
  above.rowsAbove = 2;
  above.setRow(0, "a");
  above.setRow(1, "b");
  zeq::mergeSideRows(above, 1, 1, full, 0);
  EXPECT_EQ(full.rows, 32);
  EXPECT_EQ(full.rowsAbove, 0);
  EXPECT_EQ(withoutPrefix(capture.lines()).size(), 2u);
}

TEST(MergeSideRowsTest, CharactersPastColumn72AreDropped) {
  zeq::trace::Capture capture;
  RowBlock destination;
  RowBlock source;
  source.rows = 1;
  source.rowsAbove = 1;
  source.setRow(0, "abcdefghij");
  // The width of 600 is far more than a row holds. From column 68 only four characters fit before
  // column 72, and index 72 must keep its terminating zero.
  zeq::mergeSideRows(source, 600, 1, destination, 68);
  ASSERT_EQ(destination.rows, 1);
  EXPECT_EQ(destination.text(0), blanks(68) + "abcd");
  EXPECT_EQ(destination.row[0][72], '\0');
  const auto lines = withoutPrefix(capture.lines());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("mergeSideRows: side-row characters past column 72 dropped"));
}

TEST(MergeSideRowsTest, NothingForNoWidthOrNoRows) {
  RowBlock destination;
  RowBlock source;
  source.rows = 2;
  source.rowsAbove = 1;
  zeq::mergeSideRows(source, 0, 0, destination, 0);
  EXPECT_EQ(destination.rows, 0);
  RowBlock empty;
  zeq::mergeSideRows(empty, 5, 0, destination, 0);
  EXPECT_EQ(destination.rows, 0);
}

// ---------------------------------------------------------------------------------------
// Indents that leave no room still lay every character out.

struct NoRoomCase {
  const char* name;
  int leftIndent;
  int firstIndent;
  int rightIndent;
  // 51 less the left and first indents, or 0 if that is negative: 51 - 42 = 9, while indents of 80
  // would give -29.
  int start;  // printed from (never below cell 0)
};
void PrintTo(const NoRoomCase& c, std::ostream* os) { *os << c.name; }

class NoRoom : public LayoutTest, public ::testing::WithParamInterface<NoRoomCase> {};

// When the indents use up the whole width, one column is still granted, so each line takes one
// character and the loop makes progress. The blank in "ab c" is dropped at the break, which leaves
// three lines.
TEST_P(NoRoom, OneColumnALineAndTheLoopEnds) {
  const NoRoomCase& c = GetParam();
  ParaDef& def = para();
  def.leftIndent = c.leftIndent;
  def.firstIndent = c.firstIndent;
  def.nextIndent = c.firstIndent;
  def.firstRightIndent = c.rightIndent;
  def.rightIndent = c.rightIndent;
  text("ab c");
  end();
  // Margin cells from the start up to cell 50, plus the one character at cell 51.
  const int count = 51 - c.start + 1;
  const std::string pad = blanks(51 - c.start);
  EXPECT_THAT(rec.calls,
              ::testing::ElementsAre(call(0, c.start, count, 0, pad + "a"), call(0, c.start, count, 0, pad + "b"),
                                     call(0, c.start, count, 1, pad + "c")));
  // The warning is written once for each line laid out, not once for the paragraph.
  const auto lines = traces();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("wrapText: no room between the indents"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoRoom,
                         ::testing::Values(NoRoomCase{"ExactlyFull", 10, 32, 30, 9},
                                           NoRoomCase{"PastTheMargin", 40, 40, 0, 0}),
                         [](const auto& c) { return std::string(c.param.name); });

// A header indent equal to the full width leaves no column, so the title is printed one letter a
// line. The margin of 72 is cut to the 51 cells in front of the text, and the body below is not
// affected.
TEST_F(LayoutTest, AHeaderWithNoRoomIsPouredOneColumnALine) {
  ParaDef& def = para();
  def.pending = 1;
  def.titleText = "AB";
  def.headerIndent = 72;
  text("x");
  end();
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 0, 52, 0, blanks(51) + "A"),
                                                call(0, 0, 52, 1, blanks(51) + "B"), call(0, 51, 1, 1, "x")));
  EXPECT_THAT(traces(), ::testing::Each(::testing::StartsWith("flushHeaderText: no room for the header")));
}

// ---------------------------------------------------------------------------------------
// The private single-line layout.

TEST_F(LayoutTest, LayoutToLineFillsTheRecordAndRestoresTheFormatter) {
  ParaDef& def = para();
  def.leftIndent = 10;
  // Leaves seven cells unprinted in the formatter's own line. The private layout must set them
  // aside and bring them back afterwards.
  text("in hand");
  const int depth = f.paraDefDepth();

  LineRecord target(zeq::kElementLineCells);
  // The body draws on the same formatter but gets a different sink. The left indent of 10 is not
  // applied inside, and the line is wider than 72: 100 letters, a joining blank and one more
  // letter make 102 cells.
  const int cells = f.layoutToLine(target, [this](zeq::PrintCallback& sink) {
    f.formatText(std::string(100, 'a'), 0x10, nullptr, 0, sink);
    f.formatText("b", 0x30, nullptr, 0, sink);
  });
  EXPECT_EQ(cells, 102);
  EXPECT_EQ(target.count, 102);
  EXPECT_EQ(target.cells[99].character, 'a');
  EXPECT_EQ(target.cells[100], (TextAtr{' ', 0x10}));
  EXPECT_EQ(target.cells[101], (TextAtr{'b', 0x30}));
  EXPECT_TRUE(rec.calls.empty());

  EXPECT_EQ(f.paraDefDepth(), depth);
  EXPECT_EQ(f.state().width, 72);
  EXPECT_EQ(f.state().flushOnEnd, 1);
  EXPECT_EQ(f.line().capacity(), 72);
  EXPECT_EQ(f.line().count, 7);
  end();
  // The seven cells set aside are printed with the outer left indent of 10, so the outer
  // definition is in force again too.
  EXPECT_THAT(rec.calls, ::testing::ElementsAre(call(0, 41, 17, 1, blanks(10) + "in hand")));
}

// This overload uses the caller's sink, which receives whatever overflows the record: of 645
// characters the first 640 are printed and five stay in the target.
TEST_F(LayoutTest, LayoutToLineHandsItsSinkToTheBody) {
  LineRecord target(zeq::kElementLineCells);
  Recorder inner{f};
  const int cells = f.layoutToLine(target, inner, [this, &inner](zeq::PrintCallback& sink) {
    EXPECT_EQ(&sink, static_cast<zeq::PrintCallback*>(&inner));
    f.formatText(std::string(645, 'z'), 0x10, nullptr, 0, sink);
  });
  // What went past the record's 640 columns was a line of its own; the record keeps the rest.
  EXPECT_EQ(cells, 5);
  ASSERT_EQ(inner.calls.size(), 1u);
  EXPECT_EQ(inner.calls[0].count, 640);
}

TEST_F(LayoutTest, ALentElementLineIsBlankAndEachNestedOneIsItsOwn) {
  // Checks all cells and all side rows rather than just the counts, because old contents left
  // behind a zero count would show up as soon as the record grew again.
  const auto isBlank = [](const LineRecord& r) {
    if (r.count != 0 || r.rows.rows != 0 || r.rows.rowsAbove != 0 || r.capacity() != zeq::kElementLineCells)
      return false;
    for (const TextAtr& c : r.cells)
      if (c != TextAtr{' ', 0x70}) return false;
    for (int i = 0; i < zeq::kRowBlockRows; ++i)
      if (r.rows.text(i) != blanks(zeq::kLineColumns)) return false;
    return true;
  };
  const LineRecord* first = nullptr;
  {
    const zeq::ElementLine outer(f);
    first = &*outer;
    // Used as a layout and by hand, side rows included.
    f.layoutToLine(*outer, [this](zeq::PrintCallback& sink) { f.formatText("outer text", 0x10, nullptr, 0, sink); });
    outer->rows.setRow(3, "side row");
    outer->rows.rows = 4;
    {
      const zeq::ElementLine inner(f);
      // A record still on loan must not be lent a second time, or the inner user would overwrite
      // the outer one's line.
      EXPECT_NE(&*inner, &*outer);
      EXPECT_TRUE(isBlank(*inner));
      // Writes to the very last cell, so that clearing only part of the record would be noticed by
      // the next borrower.
      inner->cells[639] = {'z', 0x10};
      inner->count = 640;
    }
    // The inner record's use leaves the outer one as it was.
    EXPECT_EQ(outer->count, 10);
    EXPECT_EQ(outer->cells[0].character, 'o');
    const zeq::ElementLine second(f);
    EXPECT_TRUE(isBlank(*second));
  }
  // Lent again, the first record comes back blank.
  const zeq::ElementLine again(f);
  EXPECT_EQ(&*again, first);
  EXPECT_TRUE(isBlank(*again));
}

// The same run is laid out twice, once with a plain recorder and once with a sink that uses the
// formatter again during each print. Equal results show that the nested layout disturbs neither
// the remaining text nor the line being built.
TEST_F(LayoutTest, ASinkThatLaysOutAsALineIsPrintedLeavesTheRunBeingWrappedAsItWas) {
  // Records what it is handed, laying a run of its own out on its own first.
  class LayingOut final : public zeq::PrintCallback {
   public:
    LayingOut(LineFormatter& formatter, Recorder& recorder) : formatter_(formatter), recorder_(recorder) {}
    int letter() const override { return 'z'; }

   protected:
    void print(int lineKind, std::span<const TextAtr> line, int lastLine) override {
      // Recorded before the nested layout, because the span points into the formatter's output
      // line, which another layout may write to.
      recorder_(lineKind, line, 0, static_cast<int>(line.size()), lastLine);
      const zeq::ElementLine record(formatter_);
      formatter_.layoutToLine(*record, [this](zeq::PrintCallback& sink) {
        formatter_.formatText("a run of its own, longer than the lines are", 0x30, nullptr, 0, sink);
      });
    }

   private:
    LineFormatter& formatter_;
    Recorder& recorder_;
  };
  const std::string run = rep("wrapped over several lines ", 12);
  para();
  text(run);
  end();
  ASSERT_GT(rec.calls.size(), 3u);

  zeq::AttributeStack otherAttributes;
  LineFormatter other{otherAttributes};
  // Tied to the second formatter, as start positions are measured against the line of the
  // formatter that prints.
  Recorder got{other};
  LayingOut sink(other, got);
  other.pushStandardParaDef();
  other.formatText(run, 0x10, nullptr, 0, sink);
  other.endParagraph(sink);
  EXPECT_EQ(got.calls, rec.calls);
}

// The pushed 0x40 combines with the base attribute 0x10, so the text is laid out with 0x50.
TEST_F(LayoutTest, TextOutputUsesTheTopOfTheAttributeStack) {
  para();
  attributes.push(0x40);
  zeq::Text("abc").outputTo(f, rec);
  attributes.pop();
  end();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "abc");
  EXPECT_EQ(rec.calls[0].attrs, std::string(3, '\x50'));
}

// Leaves text in hand, a second definition and a pushed attribute behind, then expects all of them
// to be gone. The final end() prints nothing, which shows that the text was discarded and not
// flushed.
TEST_F(LayoutTest, ResetPutsTheFormatterBack) {
  para().pending = 1;
  text("abc");
  f.pushParaDef();
  attributes.push(0x40);
  f.reset();
  EXPECT_EQ(f.paraDefDepth(), 0);
  EXPECT_EQ(f.line().count, 0);
  EXPECT_EQ(f.header().length, 0);
  EXPECT_EQ(f.state().width, 72);
  EXPECT_EQ(f.state().flushOnEnd, 1);
  EXPECT_EQ(attributes.index(), 0);
  EXPECT_EQ(attributes.top(), 0x10);
  end();
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
