/*
 * Runs RTFParse over small RTF documents held in strings and compares the header lines, the
 * paragraph mark count and the warnings with what is expected. Most checks go through parse(),
 * which copies the results out of the parser, and hdr(), which wraps a header body in a minimal
 * document. The token cases call nextToken() directly instead. The last test feeds the output of
 * sectionTextToRtf back into the parser and converts the lines to the OEM character set, so that
 * writer and reader are held to the same text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/workspace_calls.hpp"
#include "tests/text/section_text_builder.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/rtf_header_parser.hpp"
#include "text/rtf_writer.hpp"

namespace {

using zeq::RTFParse;
using zeq::RtfTokenKind;
using Lines = std::vector<std::string>;

// Keeps the text of warnings and drops their captions, information messages and file errors, so an
// empty boxes list proves only that no warning was shown.
class BoxNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string& text, const std::string&, zeq::NoticeIcon) override { boxes.push_back(text); }
  void fileError(const std::string&, int) override {}
  Lines boxes;
};

// Holds its own strings, so it stays valid after the parser and the notices inside parse() are
// gone.
struct Parsed {
  // Counts paragraph marks, not slots with text: it can exceed the number of slots, and text after
  // the last mark fills a slot without being counted.
  int lineCount = 0;
  Lines slots;  // every slot, empty ones included
  Lines boxes;
};

// The notices are declared before the parser that is given them, so they are also destroyed after
// it.
Parsed parse(const std::string& rtf, int slots = 8) {
  BoxNotices notices;
  RTFParse p(rtf, slots, notices);
  p.parseDocument();
  Parsed r;
  r.lineCount = p.lineCount();
  for (int i = 0; i < p.lineSlots(); ++i) r.slots.emplace_back(p.line(i));
  r.boxes = notices.boxes;
  return r;
}

// The slots up to the last one with text.
Lines filled(const Parsed& p) {
  // Only empty slots at the end are removed. An empty line between two filled ones stays and keeps
  // the later lines in their places.
  Lines l = p.slots;
  while (!l.empty() && l.back().empty()) l.pop_back();
  return l;
}

// The blank after \header delimits that word and does not become part of the first line. The X
// paragraph behind the header is body text, so a parser that reads too far would show it in the
// lines or the count.
std::string hdr(const std::string& body) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header " + body + "}X\\par}";
}

// ---- Header text ----

struct HeaderCase {
  // Becomes part of the test name, so it must be unique within the suite and consist of letters,
  // digits and underscores.
  const char* name;
  std::string rtf;
  int lineCount;
  Lines lines;
};

class RtfHeaderText : public ::testing::TestWithParam<HeaderCase> {};

// None of these documents may raise a warning, not even those without a header or without a
// paragraph mark.
TEST_P(RtfHeaderText, Lines) {
  const HeaderCase& c = GetParam();
  const Parsed p = parse(c.rtf);
  EXPECT_EQ(p.lineCount, c.lineCount);
  EXPECT_EQ(filled(p), c.lines);
  EXPECT_EQ(p.boxes, Lines{});
}

// A \tab inside a run gives four blanks and keeps its delimiting blank, so A\tab B has five
// between the letters; at the start of a token it gives two in all. Expected strings such as
// "A\xA0" "B" are split because a hex escape in C++ takes every hex digit that follows, and B
// would be one. The NUL case is joined from pieces, since a plain literal converted to std::string
// would end at the NUL and the second header would never reach the parser.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfHeaderText,
    ::testing::Values(
        HeaderCase{"Sample", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\header \\pard A\\par B\\par}X\\par}", 2, {"A", "B"}},
        HeaderCase{"NoParagraphMarkNoLines", hdr("\\pard Only text"), 0, {}},
        HeaderCase{"TextAfterLastMarkInNextSlot", hdr("A\\par B"), 1, {"A", "B"}},
        HeaderCase{"TabInsideRunFourBlanksAndItsBlank", hdr("A\\tab B\\par"), 1, {"A     B"}},
        HeaderCase{"TabAtTokenStartTwoBlanks", hdr("\\tab B\\par"), 1, {"  B"}},
        HeaderCase{"HexEscape", hdr("caf\\'e9 \\'E9\\par"), 1, {"caf\xE9 \xE9"}},
        HeaderCase{"HardBlank", hdr("A\\~B\\~ C\\par"), 1, {"A\xA0" "B\xA0 C"}},
        HeaderCase{"UnderlineOffNumber", hdr("\\ul A\\ul0 B\\par"), 1, {"AB"}},
        HeaderCase{"UnderlineNone", hdr("A\\ulnone B\\ulw C\\par"), 1, {"ABC"}},
        HeaderCase{"ParagraphWordWithLongerName", hdr("A\\pararsid12 B\\par"), 1, {"AB"}},
        HeaderCase{"TabWordWithLongerName", hdr("A\\tabsnone B\\par"), 1, {"AB"}},
        HeaderCase{"RightQuoteInRun", hdr("OWNER\\rquote S\\par"), 1, {"OWNER\x92S"}},
        HeaderCase{"QuotesAtTokenStart", hdr("\\lquote A\\rquote \\par"), 1, {"\x91" "A\x92"}},
        HeaderCase{"QuoteWithoutBlank", hdr("A\\rquote;B\\par"), 1, {"A\x92;B"}},
        HeaderCase{"BraceEscapeAtTokenStart", hdr("\\{A\\}\\par"), 1, {"{A}"}},
        HeaderCase{"BackslashEscape", hdr("a\\\\b \\\\c\\par"), 1, {"a\\b \\c"}},
        HeaderCase{"ControlWordBlankIsItsDelimiter", hdr("\\fs24 Text\\par"), 1, {"Text"}},
        HeaderCase{"SignedNumber", hdr("\\fi-360 Text\\par"), 1, {"Text"}},
        HeaderCase{"UnicodeFallbackByte", hdr("\\uc1\\u8217\\'92s\\par"), 1, {"\x92s"}},
        HeaderCase{"ControlSymbolsIgnored", hdr("a\\-b\\_c\\par"), 1, {"abc"}},
        HeaderCase{"MarksInSubgroupsCount", hdr("{A\\par}{\\b B\\par}"), 2, {"A", "B"}},
        HeaderCase{"IgnorableDestinationSkipped", hdr("A{\\*\\bkmkstart x{y}}B\\par"), 1, {"AB"}},
        HeaderCase{"FieldResultKept", hdr("Page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {3}}}\\par"), 1, {"Page 3"}},
        HeaderCase{"LineFeedOnly",
                   "{\\rtf1\n{\\header \\pard\\fs24\nFirst\\par\n\\f1\nSecond\\par\n}\n}",
                   2,
                   {"First", "Second"}},
        HeaderCase{"CarriageReturnOnly", "{\\rtf1\r{\\header \\fs24\rFirst\\par\r}\r}", 1, {"First"}},
        HeaderCase{"HeaderRightPages", "{\\rtf1{\\headerr R\\par}}", 1, {"R"}},
        HeaderCase{"OtherHeaderWordsNotTaken", "{\\rtf1{\\headerl L\\par}{\\headerf F\\par}{\\footer G\\par}}", 0, {}},
        HeaderCase{"OnlyTheFirstHeader", "{\\rtf1{\\header A\\par}{\\header B\\par}}", 1, {"A"}},
        HeaderCase{"FirstHeaderNestedSecondNotAdded", "{\\rtf1{{\\header A\\par}}{\\header B\\par}}", 1, {"A"}},
        HeaderCase{"NoHeader", "{\\rtf1 Body\\par}", 0, {}},
        HeaderCase{
            "TextStopsAtNul", std::string("{\\rtf1{\\header A\\par}}") + '\0' + "{\\rtf1{\\header B\\par}}", 1, {"A"}}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST(RtfHeaderSlots, TextBeyondTheLastSlotIsDropped) {
  std::string body;
  for (int i = 1; i <= 11; ++i) body += std::to_string(i) + "\\par ";
  const Parsed p = parse(hdr(body + "tail"));
  EXPECT_EQ(p.lineCount, 11);
  EXPECT_EQ(p.slots, (Lines{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(p.boxes, Lines{});

  const Parsed none = parse(hdr("A\\par B\\par"), 0);
  EXPECT_EQ(none.lineCount, 2);
  EXPECT_TRUE(none.slots.empty());
}

// The count runs on past the eight slots to 13, the slots keep the first eight lines, and no
// warning appears.
TEST(RtfHeaderSlots, ExactlyThirteenMarksAreACountNotAnError) {
  std::string body;
  for (int i = 1; i <= 13; ++i) body += "L\\par ";
  const Parsed p = parse(hdr(body));
  EXPECT_EQ(p.lineCount, 13);
  EXPECT_EQ(p.slots, Lines(8, "L"));
  EXPECT_EQ(p.boxes, Lines{});
}

// ---- Nesting ----

TEST(RtfHeaderNesting, DeepGroupsInTheHeaderAreSkipped) {
  // The text within 10000 braces is dropped, but the braces must still be matched one by one: B
  // has to land in the second slot, and its mark has to bring the count to 2.
  const std::string deep = std::string(10000, '{') + "lost" + std::string(10000, '}');
  const Parsed p = parse(hdr("A\\par " + deep + "B\\par"));
  EXPECT_EQ(p.lineCount, 2);
  EXPECT_EQ(filled(p), (Lines{"A", "B"}));
  EXPECT_EQ(p.boxes, Lines{});
}

TEST(RtfHeaderNesting, GroupsJustBelowTheCapAreRead) {
  // With n pairs of braces the innermost group is at depth n, equal to the cap, and its text is
  // kept. One more pair puts the text at n + 1, where it is dropped; the mark outside the groups
  // then ends an empty line.
  const int n = RTFParse::kMaxGroupDepth;  // the header's subgroups start at depth 1
  const std::string nested =
      std::string(static_cast<std::size_t>(n), '{') + "kept" + std::string(static_cast<std::size_t>(n), '}');
  EXPECT_EQ(filled(parse(hdr(nested + "\\par"))), Lines{"kept"});
  const std::string deeper = "{" + nested + "}";
  EXPECT_EQ(filled(parse(hdr(deeper + "\\par"))), Lines{});
}

TEST(RtfHeaderNesting, UnclosedDeepGroups) {
  // Inside the header: the end of the text is reported once and no line is taken.
  const Parsed inHeader = parse("{\\rtf1{\\header A\\par " + std::string(10000, '{') + "B");
  // The paragraph A was complete before the text ran out, yet it is not counted either: a header
  // that breaks off in a subgroup yields nothing.
  EXPECT_EQ(inHeader.lineCount, 0);
  EXPECT_EQ(filled(inHeader), Lines{});
  EXPECT_EQ(inHeader.boxes, Lines{"RTFParse::parseHeader: End-of-file encountered."});
  // Behind the header and around it.
  const Parsed behind = parse("{\\rtf1{\\header A\\par}" + std::string(10000, '{') + "B");
  // Once the header has closed, unclosed groups behind it neither take its line away nor raise a
  // warning.
  EXPECT_EQ(filled(behind), Lines{"A"});
  EXPECT_EQ(behind.boxes, Lines{});
  // Here the header itself lies 10000 groups deep and is still found, so the cap on depth applies
  // to groups inside a header, not to those around it.
  const Parsed before = parse(std::string(10000, '{') + "\\rtf1{\\header A\\par}");
  EXPECT_EQ(filled(before), Lines{"A"});
}

// ---- Messages ----

struct MessageCase {
  // These cases leave out the line count; they check the warnings, in order, and the lines that
  // survive them.
  const char* name;
  std::string rtf;
  Lines boxes;
  Lines lines;
};

class RtfHeaderMessages : public ::testing::TestWithParam<MessageCase> {};

// A table or a header subgroup cut off by the end of the text gives exactly one warning, named
// after the method that was reading. A header cut off in its own group gives none, but its lines
// are lost as well. The last two cases need the table to be skipped to its true end: neither a
// header inside it nor an escaped brace may end it early.
TEST_P(RtfHeaderMessages, ShownAndParsingGoesOn) {
  const MessageCase& c = GetParam();
  const Parsed p = parse(c.rtf);
  EXPECT_EQ(p.boxes, c.boxes);
  EXPECT_EQ(filled(p), c.lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfHeaderMessages,
    ::testing::Values(
        MessageCase{"FontTable", "{\\rtf1{\\fonttbl{\\f0 Arial;}", {"RTFParse::parseFontTbl: End-of-file encountered."}, {}},
        MessageCase{"ColourTable", "{\\rtf1{\\colortbl;\\red0;", {"RTFParse::parseColorTbl: End-of-file encountered."}, {}},
        MessageCase{"StyleSheet", "{\\rtf1{\\stylesheet{\\s0 Normal;}", {"RTFParse::parseStyleSheet: End-of-file encountered."}, {}},
        MessageCase{"Info", "{\\rtf1{\\info{\\title T}", {"RTFParse::parseInfo: End-of-file encountered."}, {}},
        MessageCase{"HeaderSubgroup", "{\\rtf1{\\header A\\par{B\\par", {"RTFParse::parseHeader: End-of-file encountered."}, {}},
        MessageCase{"HeaderGroupItself", "{\\rtf1{\\header A\\par B\\par", {}, {}},
        // A header inside a table group is not a header: the table is skipped whole.
        MessageCase{"HeaderInsideATable", "{\\rtf1{\\stylesheet{\\header A\\par}}{\\header B\\par}}", {}, {"B"}},
        MessageCase{"EscapedBracesDoNotCloseTables", "{\\rtf1{\\fonttbl{\\f0 A\\}\\{;}}{\\header H\\par}}", {}, {"H"}}),
    [](const ::testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });
// clang-format on

// ---- Tokens ----

struct TokenCase {
  const char* name;
  std::string rtf;
  // The text is what the token delivers, not always its source: \'41 is listed as A and \~ as the
  // byte 0xA0, while control words keep their backslash and number but lose the delimiting blank.
  std::vector<std::pair<RtfTokenKind, std::string>> tokens;  // up to End, which is not listed
};

class RtfTokens : public ::testing::TestWithParam<TokenCase> {};

// A \' without two hex digits gives an empty HexChar, and a single valid digit is used up with it:
// \'e} leaves only the brace, while \'zz leaves zz as text. A semicolon is a token of its own at
// the start of a token but plain text within a run, as in c;d.
TEST_P(RtfTokens, Sequence) {
  const TokenCase& c = GetParam();
  BoxNotices notices;
  RTFParse p(c.rtf, 8, notices);
  std::vector<std::pair<RtfTokenKind, std::string>> got;
  // Allows one token for each input byte, plus spare turns for End. If nextToken() stopped
  // advancing, the loop would still finish and the comparison below would fail instead of the test
  // hanging.
  for (std::size_t guard = 0; guard <= c.rtf.size() + 1; ++guard) {
    zeq::RtfToken t = p.nextToken();
    if (t.kind == RtfTokenKind::End) break;
    got.emplace_back(t.kind, t.text);
  }
  EXPECT_EQ(got, c.tokens);
  // End has to be repeatable: further calls after the end keep returning it.
  EXPECT_EQ(p.nextToken().kind, RtfTokenKind::End);
  EXPECT_EQ(p.nextToken().kind, RtfTokenKind::End);
}

using K = RtfTokenKind;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTokens,
    ::testing::Values(
        TokenCase{"Kinds",
                  "{\\tab\\ul\\~\\pard\\par\\*\\'41;x}",
                  {{K::GroupStart, "{"}, {K::Tab, "\\tab"}, {K::Underline, "\\ul"}, {K::NoBreakSpace, "\xA0"},
                   {K::ParagraphDefaults, "\\pard"}, {K::ParagraphMark, "\\par"}, {K::IgnorableDestination, "\\*"},
                   {K::HexChar, "A"}, {K::Semicolon, ";"}, {K::Text, "x"}, {K::GroupEnd, "}"}}},
        TokenCase{"WholeWords",
                  "\\ul0 \\ulnone \\pararsid12 \\pardeftab720 \\fs24",
                  {{K::Underline, "\\ul0"}, {K::ControlWord, "\\ulnone"}, {K::ControlWord, "\\pararsid12"},
                   {K::ControlWord, "\\pardeftab720"}, {K::ControlWord, "\\fs24"}}},
        TokenCase{"OneDelimitingBlankOnly", "\\b  x", {{K::ControlWord, "\\b"}, {K::Text, " x"}}},
        TokenCase{"HexFollowedByBlankKeepsIt", "\\'e9 x", {{K::HexChar, "\xE9"}, {K::Text, " x"}}},
        TokenCase{"HexAtTheEnd", "a\\'", {{K::Text, "a"}, {K::HexChar, ""}}},
        TokenCase{"HexWithOneDigitAtTheEnd", "a\\'e", {{K::Text, "a"}, {K::HexChar, ""}}},
        TokenCase{"HexWithOneDigitBeforeABrace", "\\'e}", {{K::HexChar, ""}, {K::GroupEnd, "}"}}},
        TokenCase{"HexWithoutDigits", "\\'zz", {{K::HexChar, ""}, {K::Text, "zz"}}},
        TokenCase{"BackslashAtTheEnd", "a\\", {{K::Text, "a"}, {K::ControlWord, "\\"}}},
        TokenCase{"WordAtTheEnd", "\\par", {{K::ParagraphMark, "\\par"}}},
        TokenCase{"MinusWithoutDigitIsText", "\\li- x", {{K::ControlWord, "\\li"}, {K::Text, "- x"}}},
        TokenCase{"LineEnds", "a\r\nb\nc\rd", {{K::Text, "a"}, {K::LineEnd, "\r\n"}, {K::Text, "b"}, {K::LineEnd, "\n"},
                                                 {K::Text, "c"}, {K::LineEnd, "\r"}, {K::Text, "d"}}},
        TokenCase{"WordEndsAtLineFeed", "\\fs24\nText", {{K::ControlWord, "\\fs24"}, {K::LineEnd, "\n"}, {K::Text, "Text"}}},
        TokenCase{"EscapesStartARun", "\\{a\\}b\\\\", {{K::Text, "{a}b\\"}}},
        TokenCase{"RunStopsAtOtherWords", "ab\\b c;d", {{K::Text, "ab"}, {K::ControlWord, "\\b"}, {K::Text, "c;d"}}},
        TokenCase{"QuoteWordsInARun", "a\\lquote b\\rquote c", {{K::Text, "a\x91" "b\x92" "c"}}}),
    [](const ::testing::TestParamInfo<TokenCase>& i) { return std::string(i.param.name); });
// clang-format on

// ---- Round trip through our own writer ----

TEST(RtfHeaderRoundTrip, WriterHeaderComesBack) {
  using zeq::test_support::at;
  // The expected lines are in the OEM character set, where 0x90 is a capital E with acute accent;
  // the writer has to turn it into \'c9, the same letter in the ANSI set.
  const Lines header = {
      at(1, "MASTER PROJECT") + at(43, "Page 12"),
      at(1, "EXTERIOR\xB0PAINTING") + at(40, "Section 09910"),
      at(1, "OWNER'S CAF\x90 {A}\\B") + at(30, "2026/12/15"),
  };
  zeq::test_support::Text t;
  // The marks line is not among the expected lines: it must come back as underlining that the
  // parser drops, not as a line of its own.
  t.line("\x03 ").line(header[0]).line(header[1]).marks('@', "________").line(header[2]).line("");
  t.line(2, ".1 Body text");
  Lines rtf;
  // An assertion, because everything below works on the lines this call produces.
  ASSERT_TRUE(zeq::sectionTextToRtf(t.bytes, false, nullptr, rtf));

  const std::string bytes = zeq::joinRtfLines(rtf);
  // What the header reading has to get right: underline off, hard blanks, escapes, CR LF.
  for (const char* part : {"\\ul0 ", "\\~", "\\{", "\\\\", "\\'c9", "\r\n"})
    EXPECT_NE(bytes.find(part), std::string::npos) << part;

  const Parsed p = parse(bytes);
  EXPECT_EQ(p.boxes, Lines{});
  // More than three marks are allowed; fewer would make the comparison of the first three slots
  // pointless, so the test stops here.
  ASSERT_GE(p.lineCount, 3);
  Lines back;
  for (int i = 0; i < 3; ++i) {
    std::string line = zeq::ansiToOemText(p.slots[static_cast<std::size_t>(i)]);
    // Drops the blanks at the end of the line. For a line with no other character find_last_not_of
    // returns npos, npos + 1 wraps to 0, and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    back.push_back(line);
  }
  EXPECT_EQ(back, header);
  // The writer ends the header with an empty paragraph.
  for (std::size_t i = 3; i < p.slots.size(); ++i) EXPECT_EQ(p.slots[i], "") << i;
}

}  // namespace
