/*
 * Checks how one text is wrapped into lines of limited width, both as cuts (offset and length into
 * the text) and as a list of strings. A table of cases compares finished lists through one helper
 * that also trims them. The later tests read the cuts themselves and check rules: dropped
 * characters are blanks, widths stay within their limits, and a parallel string of marks can be
 * split at the same offsets. Trailing blanks are trimmed before comparing because a cut may
 * include the blank it broke at.
 */
#include "text/text_wrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zeq::WrapCut;
using zeq::WrapLayout;

std::string rightTrimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Drops the byte 0xFA along with the space. The cast matters where char is signed: the byte then
// compares as a negative number and would not match a plain 0xFA.
std::string withoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != static_cast<char>(0xFA)) out += c;
  return out;
}

std::vector<std::string> wrap(std::string_view text, int first, int further, int firstColumn = 1, int lastLine = 160,
                              int firstLine = 1) {
  // The list starts with a stale entry, so a wrap that appended instead of replacing would fail,
  // even for the empty text, whose expected list is empty.
  std::vector<std::string> lines{"left over"};
  EXPECT_EQ(zeq::wrapTextToList(lines, text, first, further, firstColumn, lastLine, firstLine), 1);
  for (std::string& l : lines) l = rightTrimmed(l);
  return lines;
}

struct WrapCase {
  const char* name;
  std::string text;
  int first;
  int further;
  int lastLine;
  std::vector<std::string> lines;  // right-trimmed
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) { return os << c.name; }

class WrapCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, CutsAsExpected) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(wrap(c.text, c.first, c.further, 1, c.lastLine), c.lines);
}

// Thirty characters without a blank, longer than the widths it is wrapped at, so it has to be cut
// inside the word: 20 + 10 at width 20, and 19 + 11 at the floor.
const std::string k30(30, 'W');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TextWrap, WrapCases,
    ::testing::Values(
        WrapCase{"Empty", "", 40, 40, 160, {}},
        WrapCase{"BlanksOnly", "      ", 40, 40, 160, {}},
        WrapCase{"FitsOnOneLine", "short text", 40, 40, 160, {"short text"}},
        WrapCase{"BreaksAtTheLastBlankBeforeTheWidth",
                 "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd",
                 20, 20, 160, {"aaaaaaaaa bbbbbbbbb", "ccccccccc ddddddddd"}},
        WrapCase{"FirstAndFurtherWidthsDiffer",
                 "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj",
                 20, 30, 160, {"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh iiii jjjj"}},
        WrapCase{"FurtherWidth255MeansTheSame",
                 "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj",
                 20, 255, 160, {"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh", "iiii jjjj"}},
        WrapCase{"NoLineStartsWithABlank", "   aaaaaaaaaaaaaaaaaaa     bbbb", 20, 20, 160,
                 {"aaaaaaaaaaaaaaaaaaa", "bbbb"}},
        WrapCase{"LongWordIsCutAtTheWidth", "x " + k30 + " y", 20, 20, 160,
                 {"x", std::string(20, 'W'), std::string(10, 'W') + " y"}},
        WrapCase{"ZeroAndNegativeWidthsHaveAFloor", k30 + " end", 0, -5, 160,
                 {std::string(19, 'W'), std::string(11, 'W') + " end"}},
        WrapCase{"LineLimitLastLineTakesTheRest",
                 "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj",
                 20, 20, 2, {"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh iiii jjjj"}},
        WrapCase{"HardSpaceDoesNotBreak",
                 "aaaaaaaaaa\xB0" "bbbbbbbbbb cc",
                 20, 20, 160, {"aaaaaaaaaa\xB0" "bbbbbbbbb", "b cc"}}));
// clang-format on

TEST(TextWrap, NothingIsLostWhateverTheText) {
  // Long texts (no cap), long words, runs of blanks, line limits that bite.
  std::string longText;
  // Gives 129 runs of 37 letters among 771 short words, 10077 characters without the blanks. At
  // width 45 the 160 lines hold at most 7200, so the line limit bites there too.
  for (int i = 0; i < 900; ++i) longText += (i % 7 == 0 ? std::string(37, 'L') : "word" + std::to_string(i)) + "  ";
  struct Case {
    std::string text;
    int first, further, lastLine;
  };
  const std::vector<Case> cases = {
      {longText, 45, 45, 160},
      {longText, 0, 0, 160},
      {longText, 20, 255, 3},
      {longText, 200, 200, 160},
      {std::string(9000, 'z'), 30, 20, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const WrapLayout layout = zeq::wrapTextCuts(c.text, c.first, c.further, 1, c.lastLine, 1);
    ASSERT_FALSE(layout.cuts.empty());
    EXPECT_LE(layout.cuts.size(), static_cast<std::size_t>(c.lastLine));
    std::string joined;
    std::size_t expectedFrom = 0;
    for (std::size_t i = 0; i < layout.cuts.size(); ++i) {
      const WrapCut& cut = layout.cuts[i];
      // Stops the test here because the offsets are unsigned: a cut starting before the previous
      // one ended would make the subtraction below wrap round.
      ASSERT_GE(cut.offset, expectedFrom);
      // Only blanks lie between two lines.
      EXPECT_EQ(withoutBlanks(c.text.substr(expectedFrom, cut.offset - expectedFrom)), "");
      // substr shortens a length that runs past the end without complaint, so a cut that is too
      // long has to be caught beforehand.
      ASSERT_LE(cut.offset + cut.length, c.text.size());
      const std::string line = c.text.substr(cut.offset, cut.length);
      EXPECT_NE(line.front(), ' ');
      const bool last = i + 1 == layout.cuts.size();
      // The width expected for this line: 255 as further width stands for the first one, then 120
      // caps it and the floor raises it. So 200 gives 120, and 20 with 255 gives 20 on each line.
      const int width =
          std::max(zeq::kMinWrapWidth, std::min(i == 0 ? c.first : (c.further == 255 ? c.first : c.further), 120));
      if (!(last && layout.lastTookRest)) {
        EXPECT_LE(rightTrimmed(line).size(), static_cast<std::size_t>(width));
      }
      joined += line;
      expectedFrom = cut.offset + cut.length;
    }
    // The loop looks at the gaps in front of the cuts; what follows the last cut has to be blank
    // as well.
    EXPECT_EQ(withoutBlanks(c.text.substr(expectedFrom)), "");
    EXPECT_EQ(withoutBlanks(joined), withoutBlanks(c.text));
  }
}

TEST(TextWrap, LastLineReportsWhenItTookTheRest) {
  const std::string text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
  // The text has 39 characters: one line of 20 must take the rest, while with 160 lines allowed
  // two are enough. "short" fits, so using up the limit does not set the flag by itself.
  EXPECT_TRUE(zeq::wrapTextCuts(text, 20, 20, 1, 1, 1).lastTookRest);
  EXPECT_FALSE(zeq::wrapTextCuts(text, 20, 20, 1, 160, 1).lastTookRest);
  EXPECT_FALSE(zeq::wrapTextCuts("short", 20, 20, 1, 1, 1).lastTookRest);
  // A limit at or below zero still gives one line, so the text is kept.
  EXPECT_EQ(zeq::wrapTextCuts(text, 20, 20, 1, 0, 5).cuts.size(), 1u);
}

TEST(TextWrap, WidthEndsAtColumn120FromTheFirstColumn) {
  const std::string text(100, 'a');
  // From column 91 only 30 columns are left.
  const WrapLayout from91 = zeq::wrapTextCuts(text, 80, 80, 91, 160, 1);
  ASSERT_FALSE(from91.cuts.empty());
  // 120 - 91 + 1 = 30, which is less than the 80 asked for. From column 115 just 6 would be left,
  // and the floor applies.
  EXPECT_EQ(from91.cuts[0].length, 30u);
  // Never narrower than the floor.
  const WrapLayout from115 = zeq::wrapTextCuts(text, 80, 80, 115, 160, 1);
  EXPECT_EQ(from115.cuts[0].length, static_cast<std::size_t>(zeq::kMinWrapWidth));
}

TEST(TextWrap, MarksAreCutAtTheTextsOffsets) {
  // The marks' own blanks lie elsewhere than the text's: the pieces follow the text.
  const std::string text = "aaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb cc";
  const std::string marks = "****** ******************* ********** *";
  const WrapLayout layout = zeq::wrapTextCuts(text, 20, 20, 1, 160, 1);
  // The blank at offset 15 belongs to the first piece, but the one at 36 lies between the cuts
  // {16, 20} and {37, 2}. The mark at offset 36 is therefore dropped too, and the last piece
  // begins with the marks' blank at 37.
  ASSERT_EQ(layout.cuts, (std::vector<WrapCut>{{0, 16}, {16, 20}, {37, 2}}));
  EXPECT_EQ(zeq::splitAtCuts(marks, layout.cuts),
            (std::vector<std::string>{"****** *********", "********** *********", " *"}));
  // Marks that end early give short and then empty pieces, never fewer of them.
  EXPECT_EQ(zeq::splitAtCuts("********************", layout.cuts),
            (std::vector<std::string>{std::string(16, '*'), "****", ""}));
}

TEST(TextWrap, ZeroBytesAreText) {
  // The length is given because a string built from the bare literal would end at the zero byte.
  // The first 18 characters fit into 20; with " dd" they would be 21.
  const std::string text("aa\0bb cccccccccccc dd", 21);
  const std::vector<std::string> lines = wrap(text, 20, 20);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("aa\0bb cccccccccccc", 18));
  EXPECT_EQ(lines[1], "dd");
}

}  // namespace
