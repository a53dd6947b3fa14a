/*
 * Checks the 96-position format line in both directions: from a character format to positions and
 * text, and from text back to positions and a format. Golden byte arrays pin the layout, while
 * parameter tables probe the limits of widths and line lengths. The helpers build a format with
 * its set bit, turn it into a line, or make raw text with the CR at a chosen place. Round trips
 * then join the steps, format to line to text to line to format, and compare what comes back.
 */
#include "store/format_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeq {
namespace {

using Bytes96 = std::array<std::uint8_t, FormatLine::kSize>;

// The default line, typed from the layout table: 0, 3, "!!6 ", columns 54.. clipped at
// 104, "h", "!U", " ! ! #", "!" at 30 and 46 among blanks, "+" and an empty face.
constexpr Bytes96 kDefaultLine = {0,   3,   33,  33,  54,  32,  54, 59, 64, 69, 74, 79, 84, 89, 94, 99,  // 0-15
                                  104, 104, 104, 104, 104, 104, 33, 85, 32, 33, 32, 33, 32, 35, 33, 32,  // 16-31
                                  32,  32,  32,  32,  32,  32,  32, 32, 32, 32, 32, 32, 32, 32, 33, 32,  // 32-47
                                  32,  32,  32,  32,  32,  32,  32, 32, 32, 32, 32, 32, 32, 43, 0,  0,   // 48-63
                                  0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 64-79
                                  0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0};  // 80-95

// The new project's format (660, "Courier New", size 11, default tabs) with its set bit:
// columns 22..82 + 32 held at the page width 104, tab byte 15 = 0x11 giving "!" at 30
// and 46, size 11 = "+", the face from 62.
constexpr Bytes96 kDefaultFormatLine = {
    0,   3,   33,  33,  54,  32,  54,  59,  64,  69, 74, 79, 84, 89, 94,  99,   // 0-15
    104, 104, 104, 104, 104, 104, 33,  33,  32,  33, 32, 33, 32, 35, 33,  32,   // 16-31
    32,  32,  32,  32,  32,  32,  32,  32,  32,  32, 32, 32, 32, 32, 33,  32,   // 32-47
    32,  32,  32,  32,  32,  32,  32,  32,  32,  32, 32, 32, 32, 43, 'C', 'o',  // 48-63
    'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w', 0,  0,  0,  0,  0,  0,   0,    // 64-79
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  0,   0};   // 80-95

// The default format has the set bit clear, and fromCharFormat would then do no more than mark the
// line unset. This assignment replaces all the flags, so tests add further ones afterwards.
CharFormat setFormat() {
  CharFormat f = CharFormat::defaults();
  f.flags = charflag::kSet;
  return f;
}

FormatLine lineFrom(const CharFormat& f) {
  FormatLine line;
  line.fromCharFormat(f);
  return line;
}

// Builds the string byte by byte, because text made from a plain literal would end at the first
// zero, and a format line begins with one.
std::string bytesText(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A text that opens with 0, 3 and has its CR LF at `cr`, then some body text.
std::string textWithCrAt(std::size_t cr, std::string_view body = "BODY") {
  // The filler is capital letters by position, so it holds no CR of its own and a misplaced byte
  // is visible; position 23 gets 'X'. With 46 the CR is at 46, the LF at 47 and the body starts at
  // 48. The value must be at least 2, since the marker is already there.
  std::string s = bytesText({0, 3});
  while (s.size() < cr) s.push_back(static_cast<char>('A' + s.size() % 26));
  s += "\r\n";
  s += body;
  return s;
}

TEST(FormatLine, DefaultsMatchTheTable) {
  FormatLine line;
  // Filled with a value the table does not use, so any position that setDefaults leaves out would
  // fail the comparison.
  line.pos.fill(0x77);
  line.setDefaults();
  EXPECT_EQ(line.pos, kDefaultLine);
  EXPECT_TRUE(line.isUnset());
}

TEST(FormatLine, FromDefaultFormatGoldenBytes) { EXPECT_EQ(lineFrom(setFormat()).pos, kDefaultFormatLine); }

TEST(FormatLine, FormatWithoutSetBitOnlyMarksTheLineUnset) {
  FormatLine line;
  // Every position is preset to 'x', so the comparison shows that 23 is the one position written
  // and that the rest of the line keeps its old content.
  line.pos.fill('x');
  CharFormat f = CharFormat::defaults();  // flags bit 7 clear
  line.fromCharFormat(f);
  Bytes96 expected;
  expected.fill('x');
  expected[23] = 'U';
  EXPECT_EQ(line.pos, expected);
}

TEST(FormatLine, OptionAndFlagMarks) {
  CharFormat f = setFormat();
  f.option = 0x40;
  f.flags = charflag::kSet | charflag::kJustify | charflag::kTextSwitch;
  const FormatLine line = lineFrom(f);
  // All four differ from the golden line, where positions 2 and 3 hold "!" and positions 5 and 45
  // are blank. Option bit 6 therefore blanks a mark, while the two flags set one.
  EXPECT_EQ(line.pos[2], ' ');
  EXPECT_EQ(line.pos[3], ' ');
  EXPECT_EQ(line.pos[5], '!');
  EXPECT_EQ(line.pos[45], '!');
}

struct WidthCase {
  std::uint16_t width;
  std::uint8_t position21;
};

class PageWidth : public ::testing::TestWithParam<WidthCase> {};

// The width becomes characters as width * 72 / 660, rounded to nearest, plus 32 to stay printable.
// So 660 gives 72 + 32 = 104, which is 'h', and 2030 gives 221 + 32 = 253. Bit 15 is left out
// first, and results above 255 are held there.
TEST_P(PageWidth, Position21) {
  CharFormat f = setFormat();
  f.width = GetParam().width;
  EXPECT_EQ(lineFrom(f).pos[21], GetParam().position21) << "width " << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P(Widths, PageWidth,
                         ::testing::Values(WidthCase{0, 32}, WidthCase{660, 'h'},
                                           WidthCase{660 | 0x8000, 'h'},  // bit 15 is a flag, not width
                                           WidthCase{4, 32},              // 288/660: remainder below 330
                                           WidthCase{5, 33},              // 360/660: rounded up
                                           WidthCase{2030, 253},
                                           WidthCase{2040, 255},  // 223 characters, the most a byte holds
                                           WidthCase{2050, 255},  // 224 would wrap to 0
                                           WidthCase{2200, 255},  // 240 would wrap to a control byte
                                           WidthCase{0x7FFF, 255}, WidthCase{0xFFFF, 255}));

TEST(FormatLine, ColumnsNeverPassThePageWidth) {
  CharFormat f = setFormat();
  f.width = 330;  // 36 characters: position 21 = 68
  const FormatLine line = lineFrom(f);
  ASSERT_EQ(line.pos[21], 68);
  // Positions 6 to 20 in order. The first three lie below the limit and stay as they are; the next
  // would be 69 and is held at 68, like all that follow.
  const std::array<std::uint8_t, 15> expected = {54, 59, 64, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(line.pos[6 + i], expected[i]) << "position " << 6 + i;
}

TEST(FormatLine, LargeValuesClampInsteadOfWrapping) {
  CharFormat f = setFormat();
  // The widest page puts the limit for columns at 255, so the clamp tested here is that of the
  // byte and not that of a narrower page. Size 250 would need 282 and column 230 would need 262.
  f.width = 0x7FFF;
  f.size = 250;
  f.para.bytes[0] = 240;
  f.para.bytes[1] = 233;  // 233 + 32 would wrap to 13, a CR
  f.para.bytes[2] = 230;
  const FormatLine line = lineFrom(f);
  EXPECT_EQ(line.pos[61], 255);
  EXPECT_EQ(line.pos[28], 255);
  EXPECT_EQ(line.pos[29], 255);
  EXPECT_EQ(line.pos[6], 255);
  // Nothing in the printable part became a CR, so the line reads back whole.
  FormatLine back;
  const std::string text = line.toText();
  EXPECT_EQ(back.parse(text), text.size());
}

TEST(FormatLine, TabNibblesTravelSeparately) {
  CharFormat f = setFormat();
  // The high nibble counts up while the low one counts down, from 0x0F to 0xC3, and the two are
  // never equal. Swapped nibbles or a shifted index would therefore show in every byte.
  for (std::size_t i = 15; i < 28; ++i) f.para.bytes[i] = static_cast<std::uint8_t>(((i - 15) << 4) | (15 - (i - 15)));
  const FormatLine line = lineFrom(f);
  for (std::size_t i = 0; i < 13; ++i) {
    // Each nibble is stored with 32 added. For the last byte, 0xC3, the low 3 gives 35 at position
    // 42 and the high 12 gives 44 at position 58.
    EXPECT_EQ(line.pos[30 + i], 32 + 15 - i) << "low " << i;
    EXPECT_EQ(line.pos[46 + i], 32 + i) << "high " << i;
  }
  CharFormat back;
  ASSERT_EQ(line.toCharFormat(back, 0), 1);
  for (std::size_t i = 15; i < 28; ++i) EXPECT_EQ(back.para.bytes[i], f.para.bytes[i]) << "byte " << i;
}

TEST(FormatLine, FaceOf31CharactersFillsItsField) {
  CharFormat f = setFormat();
  const std::string face(31, 'F');
  f.face.assign(face, 31);
  const FormatLine line = lineFrom(f);
  // The face runs from 62 through 92, and the three positions behind it must stay zero.
  for (std::size_t i = 62; i < 93; ++i) EXPECT_EQ(line.pos[i], 'F');
  for (std::size_t i = 93; i < 96; ++i) EXPECT_EQ(line.pos[i], 0);
}

struct CharSizeCase {
  std::uint16_t editorCharSize;
  std::uint8_t position21;
  std::uint16_t width;
};

class WidthBack : public ::testing::TestWithParam<CharSizeCase> {};

// The way back is (position - 32) * character size * 10 / 72, rounded down. With 'h' and 66 that
// is 72 * 660 / 72 = 660, and with 255 it is 223 * 660 / 72 = 2044. Positions of 32 and below give
// 0.
TEST_P(WidthBack, FromPosition21) {
  FormatLine line = lineFrom(setFormat());
  // Overwriting this one position in an otherwise valid line keeps the other fields out of the
  // result and allows values that fromCharFormat would not write.
  line.pos[21] = GetParam().position21;
  CharFormat f;
  line.toCharFormat(f, GetParam().editorCharSize);
  EXPECT_EQ(f.width, GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WidthBack,
                         ::testing::Values(CharSizeCase{0, 'h', 660},  // 0 stands for 66
                                           CharSizeCase{66, 'h', 660}, CharSizeCase{80, 'h', 800},
                                           CharSizeCase{0, 33, 9},  // 660 / 72, integer division
                                           CharSizeCase{0, 255, 2044}, CharSizeCase{0, 32, 0},
                                           CharSizeCase{0, 31, 0},  // damaged: never negative
                                           CharSizeCase{0, 0, 0}));

TEST(FormatLine, ToCharFormatLongForm) {
  CharFormat original = setFormat();
  original.flags |= charflag::kJustify | charflag::kTextSwitch;
  original.size = 14;
  original.face.assign("Arial");
  CharFormat f;
  // Bit 6 is set beforehand to show that the line's own marks clear it, while bit 0, which the
  // line does not carry, survives.
  f.option = 0x41;
  EXPECT_EQ(lineFrom(original).toCharFormat(f, 0), 1);
  EXPECT_EQ(f.width, 660);
  EXPECT_EQ(f.face.view(), "Arial");
  EXPECT_EQ(f.size, 14);
  EXPECT_EQ(f.option, 0x01);  // bit 6 cleared, the others kept
  EXPECT_EQ(f.flags, charflag::kSet | charflag::kJustify | charflag::kTextSwitch);
  // Column positions come back held at the page width: 77 and 82 were written as 104.
  ParaFormatBlock expected;
  expected.setDefaults();
  expected.bytes[13] = 72;
  expected.bytes[14] = 72;
  EXPECT_EQ(f.para, expected);
}

TEST(FormatLine, ToCharFormatShortFormHasNoFaceSizeOrHighNibbles) {
  FormatLine line;
  // Cutting at 46 and adding CR LF turns a long line into a short one of 48 bytes. Whatever was
  // stored from position 46 on is lost: the high tab nibbles, the size and the face.
  ASSERT_EQ(line.parse(lineFrom(setFormat()).toText().substr(0, 46) + "\r\nbody"), 48u);
  CharFormat f = CharFormat::defaults();
  f.option = 0x40;
  EXPECT_EQ(line.toCharFormat(f, 0), 1);
  EXPECT_TRUE(f.face.empty());
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(f.option, 0);
  EXPECT_EQ(f.flags, charflag::kSet);
  // The byte was 0x11; its low half sits at position 30 and survives, while its high half sat at
  // 46 and was cut away.
  EXPECT_EQ(f.para.bytes[15], 0x01);  // the low nibble only
}

TEST(FormatLine, ToCharFormatOfUnsetLine) {
  FormatLine line;
  line.setDefaults();  // position 23 "U"
  CharFormat f = setFormat();
  // Starts from a format with the set bit on, so the 0 checked below must come from the
  // conversion.
  f.flags |= charflag::kJustify;
  EXPECT_EQ(line.toCharFormat(f, 0), 0);
  EXPECT_EQ(f.flags & charflag::kSet, 0);
}

TEST(FormatLine, ParseShort) {
  FormatLine line;
  line.pos.fill('x');
  std::string text = bytesText({0, 3});
  // Two marker bytes and 44 stars put the CR at 46, the place where a short line ends.
  text += std::string(44, '*');
  text[23] = 'U';  // the text's own position 23 does not count
  text += "\r\nthe rest of the section, which is long enough to fill 96 bytes and more";
  EXPECT_EQ(line.parse(text), 48u);
  for (std::size_t i = 0; i < 46; ++i) {
    if (i == 23) continue;
    EXPECT_EQ(line.pos[i], static_cast<std::uint8_t>(text[i])) << i;
  }
  EXPECT_EQ(line.pos[23], '!');
  // The text goes on well past this point, but a short line takes nothing from it: the rest of the
  // positions are zeroed, not filled from the body.
  for (std::size_t i = 46; i < 96; ++i) EXPECT_EQ(line.pos[i], 0) << i;
  EXPECT_TRUE(line.isShort());
}

TEST(FormatLine, ParseLongWithCrAt70) {
  FormatLine line;
  const std::string text = textWithCrAt(70);
  EXPECT_EQ(line.parse(text), 72u);
  for (std::size_t i = 0; i < 70; ++i) {
    if (i == 23) continue;
    EXPECT_EQ(line.pos[i], static_cast<std::uint8_t>(text[i])) << i;
  }
  // The CR LF is counted in the 72 but not stored. Positions behind a long line get 0xFE, unlike
  // the zeros behind a short one.
  for (std::size_t i = 70; i < 96; ++i) EXPECT_EQ(line.pos[i], 0xFE) << i;
  EXPECT_EQ(line.pos[23], '!');
}

struct ParseCase {
  // Used as the suffix of the test's name through the lambda below, so it must be unique and made
  // of letters, digits or underscores.
  const char* name;
  std::string text;
  std::size_t result;
};

class ParseLength : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLength, Result) {
  FormatLine line;
  line.pos.fill('x');
  // The result is the number of bytes the format line takes from the text, with 0 meaning that the
  // text does not start with one.
  const std::size_t got = line.parse(GetParam().text);
  EXPECT_EQ(got, GetParam().result);
  if (got == 0) {
    // No format line: only position 23 changes.
    Bytes96 expected;
    expected.fill('x');
    expected[23] = 'U';
    EXPECT_EQ(line.pos, expected);
  } else {
    EXPECT_EQ(line.pos[23], '!');
  }
}

// A text must open with 0, 3. A CR at 63 to 95 makes it long, and the result is that position plus
// 2; otherwise it is short and takes 48 bytes, even without a CR. Text that ends too early gives
// 0: 47 bytes are not enough for a short line, and a long one cut before its LF does not fall back
// to short, although 71 bytes would suffice.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLength,
    ::testing::Values(ParseCase{"CrAt62IsShort", textWithCrAt(62, std::string(40, 'b')), 48},
                      ParseCase{"CrAt63IsLong", textWithCrAt(63), 65}, ParseCase{"CrAt95IsLong", textWithCrAt(95), 97},
                      ParseCase{"CrPast96IsShort", textWithCrAt(100), 48},
                      ParseCase{"NoCrIsShort", bytesText({0, 3}) + std::string(60, 'a'), 48},
                      ParseCase{"NotZeroThree", "plain section text that has no format line at all\r\n", 0},
                      ParseCase{"ThreeZero", bytesText({3, 0}) + std::string(60, 'a'), 0},
                      ParseCase{"OnlyZero", bytesText({0}), 0}, ParseCase{"Empty", "", 0},
                      ParseCase{"OnlyTheMarker", bytesText({0, 3}), 0},
                      ParseCase{"ShortWithout47th", bytesText({0, 3}) + std::string(45, 'a'), 0},
                      ParseCase{"ShortMissingLf", textWithCrAt(46).substr(0, 47), 0},
                      ParseCase{"ShortExactly48", textWithCrAt(46, ""), 48},
                      ParseCase{"LongMissingLf", textWithCrAt(70).substr(0, 71), 0},
                      ParseCase{"LongExactlyItsLength", textWithCrAt(70, ""), 72},
                      ParseCase{"CrAt95MissingLf", textWithCrAt(95).substr(0, 96), 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FormatLine, ToTextUnsetIsEmpty) {
  FormatLine line;
  line.setDefaults();
  EXPECT_EQ(line.toText(), "");
}

TEST(FormatLine, ToTextLongForm) {
  const std::string text = lineFrom(setFormat()).toText();
  // The length is given because the first byte is zero. Positions 0 to 61 plus the 11 letters of
  // the face and CR LF make 62 + 11 + 2 = 75.
  std::string expected(reinterpret_cast<const char*>(kDefaultFormatLine.data()), 62);
  expected += "Courier New\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.size(), 75u);
}

TEST(FormatLine, ToTextShortForm) {
  FormatLine line;
  std::string source = textWithCrAt(46, "section body");
  // Parsing puts "!" at position 23 whatever the text had there, so the source needs it too or the
  // comparison would fail on the filler letter.
  source[23] = '!';
  ASSERT_EQ(line.parse(source), 48u);
  EXPECT_EQ(line.toText(), source.substr(0, 48));
}

TEST(FormatLine, EmptyFaceReadsBackLong) {
  CharFormat f = setFormat();
  f.face.assign("");
  f.size = 12;
  const std::string text = lineFrom(f).toText();
  // One position is written even for an empty face, which puts the CR at 63, the first place that
  // reads as long. At 62 the line would be taken as short and the size at position 61 would be
  // lost.
  ASSERT_EQ(text.size(), 65u);  // positions 0-62, CR LF
  EXPECT_EQ(text[63], '\r');

  FormatLine back;
  EXPECT_EQ(back.parse(text + "body"), 65u);
  EXPECT_FALSE(back.isShort());
  CharFormat g;
  ASSERT_EQ(back.toCharFormat(g, 0), 1);
  EXPECT_TRUE(g.face.empty());
  EXPECT_EQ(g.size, 12);
}

// Whatever fromCharFormat writes, as text, parses back to a line of the same length
// that gives the same format and the same text again.
class LongRoundTrip : public ::testing::TestWithParam<CharFormat> {};

TEST_P(LongRoundTrip, TextParseText) {
  const FormatLine line = lineFrom(GetParam());
  const std::string text = line.toText();
  FormatLine back;
  // Body text is added so that the result also shows where parsing stops: it must take the format
  // line and none of what follows.
  ASSERT_EQ(back.parse(text + "the section text"), text.size());
  EXPECT_EQ(back.toText(), text);
  CharFormat a;
  CharFormat b;
  // Both conversions get the same character size, so the two formats can differ only through the
  // line itself. Face and size are then compared with the original, because a and b alone could
  // agree on a wrong value.
  ASSERT_EQ(line.toCharFormat(a, 72), 1);
  ASSERT_EQ(back.toCharFormat(b, 72), 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.face, GetParam().face);
  EXPECT_EQ(b.size, GetParam().size);
}

CharFormat formatWith(std::string_view face, std::uint8_t size, std::uint8_t flags, std::uint8_t option) {
  CharFormat f = setFormat();
  f.face.assign(face, 31);
  f.size = size;
  // The set bit is added whatever flags the caller passes, since a format without it would not
  // produce a line to read back.
  f.flags = static_cast<std::uint8_t>(charflag::kSet | flags);
  f.option = option;
  return f;
}

// The faces cover both ends of the field: the empty one gives the shortest long line, 65 bytes,
// and the one of 31 characters the longest, 62 + 31 + 2 = 95.
INSTANTIATE_TEST_SUITE_P(
    Formats, LongRoundTrip,
    ::testing::Values(formatWith("Courier New", 11, 0, 0), formatWith("", 10, 0, 0),
                      formatWith("X", 9, charflag::kJustify, 0),
                      formatWith("Thirty-one characters of face!!", 8, charflag::kTextSwitch, 0),
                      formatWith("Times New Roman", 12, charflag::kJustify | charflag::kTextSwitch, 0)));

TEST(FormatLine, ShortRoundTripKeepsTheLine) {
  FormatLine line;
  // No body follows the CR LF here, so exactly 48 bytes must be enough; the second parse has text
  // behind it and must give an equal line.
  ASSERT_EQ(line.parse(lineFrom(setFormat()).toText().substr(0, 46) + "\r\n"), 48u);
  FormatLine again;
  ASSERT_EQ(again.parse(line.toText() + "text"), 48u);
  EXPECT_EQ(again, line);
}

}  // namespace
}  // namespace zeq
