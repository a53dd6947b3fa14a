#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "text/line_pair_text.hpp"

namespace {

using zeq::ZEQLine;
using zeq::ZEQParser;

std::string operator""_b(const char* s, std::size_t n) { return std::string(s, n); }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The region copied into a heap block of exactly its size, so that a read past the region
// trips ASan; `tail` follows the region in the same block, where a reader that overruns
// the region's end would find it.
class Region {
 public:
  Region(const std::string& region, const std::string& tail = "")
      : size_(region.size()), bytes_(new char[region.size() + tail.size() + 1]) {
    (region + tail).copy(bytes_.get(), region.size() + tail.size());
  }
  const char* data() const { return bytes_.get(); }
  int size() const { return static_cast<int>(size_); }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

struct Line {
  int control;
  std::string text;
  std::string indented;
  int attrControl = 0;  // 0: no attribute line
  std::string marks = "";
  std::string indentedMarks = "";
};

struct RegionCase {
  const char* name;
  std::string region;
  int format;
  std::vector<Line> lines;  // the built-in end line is checked after them
  int lineCount;
  std::string tail = "";  // bytes after the region's end
};

std::vector<RegionCase> regionCases() {
  const std::string a160(160, 'A');
  const std::string x400(400, 'x');
  const std::string m400(400, '*');
  // clang-format off
  return {
      {"EmptyRegion", "", 0, {}, 0},
      {"LevelTwoWithMarks", std::string("\x02" "ABCD\r\n" "\x42" "**__\r\n"), 0,
       {{2, "ABCD", blanks(26) + "ABCD", 0x42, "**__", blanks(26) + "**__"}}, 2},
      {"MarksAtColumnOne", std::string("\x02" "ABCD\r\n" "@**__\r\n"), 0,
       {{2, "ABCD", blanks(26) + "ABCD", '@', "**__", "**__"}}, 2},
      {"LfAloneLikeCrLf", ("\x00" "ABC\n" "\x01" "DEF\n" "A*\n"_b), 0,
       {{0, "ABC", "ABC"}, {1, "DEF", blanks(21) + "DEF", 'A', "*", blanks(21) + "*"}}, 3},
      {"AlternateFormat", std::string("\x02" "AB\r\n" "B**\r\n"), 1,
       {{2, "AB", blanks(9) + "AB", 'B', "**", blanks(9) + "**"}}, 2},
      // 0xB0 is no attribute control: a new text line, placed like control 0.
      {"HardSpaceStartsATextLine", ("\x00" "ABC\r\n" "\xB0" "X\r\n"_b), 0,
       {{0, "ABC", "ABC"}, {0xB0, "X", "X"}}, 2},
      {"ControlTwelvePlacedAtLevelEleven", std::string("\x0C" "T\r\n"), 0, {{12, "T", blanks(71) + "T"}}, 1},
      {"ControlSixtyThreePlacedAtLevelEleven", std::string("?T\r\n"), 1, {{63, "T", blanks(54) + "T"}}, 1},
      {"AttributeControlLPlacedAtLevelEleven", std::string("\x01" "T\r\n" "L*\r\n"), 0,
       {{1, "T", blanks(21) + "T", 'L', "*", blanks(71) + "*"}}, 2},
      // The CR of an empty line's control byte is no terminator of its text.
      {"EmptyLineWithControlCr", ("\r\n" "\x00" "X\n"_b), 0,
       {{13, "", blanks(71)}, {0, "X", "X"}}, 2},
      {"TrailingBlanksTrimmed", ("\x00" "AB   \r\n" "@*  \r\n"_b), 0,
       {{0, "AB", "AB", '@', "*", "*"}}, 2},
      {"LastLineWithoutTerminator", ("\x00" "ABC"_b), 0, {{0, "ABC", "ABC"}}, 1},
      {"LoneCrAtTheEnd", ("\x00" "ABC\r"_b), 0, {{0, "ABC", "ABC"}}, 1},
      // The 161st byte is a letter: read as a line of its own it would even pass for
      // an attribute line.
      {"Line161CutAt160", std::string(1, '\0') + a160 + "B\r\n" + ("\x00" "NEXT\r\n"_b), 0,
       {{0, a160, a160}, {0, "NEXT", "NEXT"}}, 2},
      {"Line400WithMarks400", "\x01" + x400 + "\r\n@" + m400 + "\r\n" + ("\x00" "END\r\n"_b), 0,
       {{1, std::string(160, 'x'), blanks(21) + std::string(160, 'x'), '@', std::string(160, '*'),
         std::string(160, '*')},
        {0, "END", "END"}},
       3},
      // A NUL without an LF after it: the line ends at the region's end, not at the LF
      // that happens to follow the region in memory.
      {"NulWithoutLfFarFromTheEnd", "\x00" "X\r\n" "\x00" "AB\0"_b + std::string(200, 'C'), 0,
       {{0, "X", "X"}, {0, ("AB\0"_b) + std::string(157, 'C'), ("AB\0"_b) + std::string(157, 'C')}},
       2, "QQ\nZZZ\n"},
      {"NulWithoutLfOnTheFirstLine", ("\x00" "AB\0CD"_b), 0,
       {{0, ("AB\0CD"_b), ("AB\0CD"_b)}}, 1, "QQ\nZZZ\n"},
      {"NulWithoutLfNearTheEnd", ("\x00" "X\r\n" "\x00" "AB\0CD"_b), 0,
       {{0, "X", "X"}, {0, ("AB\0CD"_b), ("AB\0CD"_b)}}, 2, "QQ\nZZZ\n"},
      // The format line may hold a NUL: on the first line the text runs on to its LF.
      {"NulInTheFirstLine", ("\x00\x03\x00" "R\r\n" "\x00" "NEXT\r\n"_b), 0,
       {{0, ("\x03\x00R"_b), ("\x03\x00R"_b)}, {0, "NEXT", "NEXT"}}, 2},
      // Far from the end a NUL is text and the line runs on to the next LF.
      {"NulInTextFarFromTheEnd",
       ("\x00" "A\r\n" "\x00" "B\0C\r\n"_b) + std::string(1, '\0') + std::string(170, 'D') + "\r\n", 0,
       {{0, "A", "A"}, {0, ("B\0C"_b), ("B\0C"_b)}, {0, std::string(160, 'D'),
        std::string(160, 'D')}},
       3},
  };
  // clang-format on
}

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class RegionTable : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionTable, ReadsTheLinesThenTheEndLineThenNothing) {
  const RegionCase& c = GetParam();
  Region region(c.region, c.tail);
  ZEQParser parser(c.format);
  parser.setRange(region.data(), region.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const Line& want = c.lines[i];
    ASSERT_TRUE(parser.readLine());
    const ZEQLine& got = parser.currentLine();
    EXPECT_EQ(got.control, want.control);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.indentedText, want.indented);
    EXPECT_EQ(got.hasAttributes, want.attrControl != 0);
    EXPECT_EQ(got.attrControl, want.attrControl);
    EXPECT_EQ(got.attrText, want.marks);
    EXPECT_EQ(got.indentedAttrText, want.indentedMarks);
    EXPECT_EQ(parser.endState(), ZEQParser::kReading);
  }
  ASSERT_TRUE(parser.readLine());
  const ZEQLine& end = parser.currentLine();
  EXPECT_EQ(end.control, 0);
  EXPECT_EQ(end.text, "");
  EXPECT_EQ(end.indentedText, "");
  EXPECT_FALSE(end.hasAttributes);
  EXPECT_EQ(parser.endState(), ZEQParser::kEndLineDelivered);
  EXPECT_EQ(parser.lineCount(), c.lineCount);

  EXPECT_FALSE(parser.readLine());
  EXPECT_EQ(parser.endState(), ZEQParser::kExhausted);
  EXPECT_FALSE(parser.readLine());
  EXPECT_EQ(parser.lineCount(), c.lineCount);
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionTable, ::testing::ValuesIn(regionCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LinePairReader, WithoutARegionReadsNothing) {
  ZEQParser parser;
  EXPECT_FALSE(parser.readLine());
  EXPECT_EQ(parser.endState(), ZEQParser::kReading);
  parser.setRange(nullptr, 10);
  EXPECT_FALSE(parser.readLine());
}

TEST(LinePairReader, MeasureLineGivesTheWholeLengthAndTheTerminator) {
  const std::string text = "\x01" + std::string(300, 'q') + "\r\n" + "\x01" "ab\n" "\x01" "cd";
  ZEQParser parser;
  parser.setRange(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(parser.currentLine().text.size(), 160u);
  EXPECT_EQ(parser.cursorOffset(), 303u);  // past the whole line and its CR LF
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(parser.currentLine().text, "ab");
  EXPECT_EQ(parser.lineStartOffset(), 303u);
}

TEST(LinePairReader, ANewRegionStartsAfresh) {
  const std::string first = ("\x00" "A\r\n"_b);
  const std::string second = ("\x00" "B\r\n" "\x00" "C\r\n"_b);
  ZEQParser parser;
  parser.setRange(first.data(), static_cast<int>(first.size()));
  while (parser.readLine()) {
  }
  ASSERT_EQ(parser.endState(), ZEQParser::kExhausted);
  parser.holdLine();
  parser.setRange(second.data(), static_cast<int>(second.size()));
  EXPECT_EQ(parser.endState(), ZEQParser::kReading);
  EXPECT_EQ(parser.lineCount(), 0);
  EXPECT_FALSE(parser.lineHeld());
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(parser.currentLine().text, "B");
}

TEST(LinePairReader, GettersMarkTheTextAndMarksTakenAndHoldingClearsThem) {
  const std::string text = ("\x01" "AB\r\n" "A*\r\n" "\x01" "CD\r\n"_b);
  ZEQParser parser;
  parser.setRange(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(parser.readLine());
  ZEQLine& line = parser.currentLine();
  EXPECT_EQ(line.textTaken, 0);
  EXPECT_EQ(line.attributesTaken, 0);
  EXPECT_EQ(line.getIndentedText(), blanks(21) + "AB");
  EXPECT_EQ(line.getIndentedAttrText(), blanks(21) + "*");
  EXPECT_EQ(line.textTaken, 1);
  EXPECT_EQ(line.attributesTaken, 1);

  parser.holdLine();
  EXPECT_TRUE(parser.lineHeld());
  EXPECT_EQ(line.textTaken, 0);
  EXPECT_EQ(line.attributesTaken, 0);

  // Reading the next line clears them too.
  line.getIndentedText();
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(line.text, "CD");
  EXPECT_EQ(line.textTaken, 0);
}

TEST(LinePairReader, RewindReadsTheRememberedLineAgainWithItsCount) {
  const std::string text = ("\x00" "HEAD\r\n" "\x00" "TITLE\r\n" "@*\r\n" "\x00" "MORE\r\n"_b);
  ZEQParser parser;
  parser.setRange(text.data(), static_cast<int>(text.size()));
  EXPECT_FALSE(parser.rewind());  // no point yet
  ASSERT_TRUE(parser.readLine());
  ASSERT_TRUE(parser.readLine());
  ASSERT_EQ(parser.currentLine().text, "TITLE");
  ASSERT_EQ(parser.lineCount(), 3);
  parser.saveRewindPoint();
  EXPECT_TRUE(parser.hasRewindPoint());

  // Read to the end line, hold it, then go back.
  ASSERT_TRUE(parser.readLine());
  ASSERT_TRUE(parser.readLine());
  ASSERT_EQ(parser.endState(), ZEQParser::kEndLineDelivered);
  parser.holdLine();
  ASSERT_TRUE(parser.rewind());
  EXPECT_FALSE(parser.hasRewindPoint());
  EXPECT_FALSE(parser.lineHeld());
  EXPECT_EQ(parser.endState(), ZEQParser::kReading);
  EXPECT_EQ(parser.lineCount(), 1);  // as it stood before the title line
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(parser.currentLine().text, "TITLE");
  EXPECT_EQ(parser.currentLine().attrText, "*");
  EXPECT_EQ(parser.lineCount(), 3);
}

TEST(LinePairReader, RewindToTheEndLineDeliversItAgain) {
  const std::string text = ("\x00" "A\r\n"_b);
  ZEQParser parser;
  parser.setRange(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(parser.readLine());
  ASSERT_TRUE(parser.readLine());
  ASSERT_EQ(parser.endState(), ZEQParser::kEndLineDelivered);
  parser.saveRewindPoint();
  EXPECT_FALSE(parser.readLine());
  ASSERT_TRUE(parser.rewind());
  ASSERT_TRUE(parser.readLine());
  EXPECT_EQ(parser.endState(), ZEQParser::kEndLineDelivered);
  EXPECT_EQ(parser.lineCount(), 1);
}

TEST(ColumnStops, BothRowsAndTheBounds) {
  EXPECT_EQ(zeq::columnStop(0, 1), 22);
  EXPECT_EQ(zeq::columnStop(0, 11), 72);
  EXPECT_EQ(zeq::columnStop(1, 1), 5);
  EXPECT_EQ(zeq::columnStop(1, 11), 55);
  EXPECT_EQ(zeq::columnStop(2, 3), 32);  // any format but 1 is the standard row
  EXPECT_EQ(zeq::columnStop(0, 12), 72);
  EXPECT_EQ(zeq::columnStop(1, 1000), 55);
  EXPECT_EQ(zeq::columnStop(0, 0), 0);
  EXPECT_EQ(zeq::columnStop(0, -5), 0);
}

TEST(ZEQLineBuild, SetTextSetAttributesAndReset) {
  ZEQLine line;
  line.textTaken = 1;
  line.setText(3, "X", 32);
  EXPECT_EQ(line.textTaken, 0);
  EXPECT_EQ(line.indentedText, blanks(31) + "X");
  line.setText(0, "  Y", 0);
  EXPECT_EQ(line.indentedText, "  Y");
  line.setAttributes('C', "_", 32);
  EXPECT_TRUE(line.hasAttributes);
  EXPECT_EQ(line.indentedAttrText, blanks(31) + "_");
  line.attributesTaken = 1;
  line.reset();
  EXPECT_FALSE(line.hasAttributes);
  EXPECT_EQ(line.attributesTaken, 0);
  EXPECT_EQ(line.attrControl, 0);
  EXPECT_EQ(line.attrText, "");
  EXPECT_EQ(line.indentedAttrText, "");
  EXPECT_EQ(line.text, "  Y");  // the text line stays
}

}  // namespace
