// The SGML tokenizer over buffers and files: which tokens come out, with which text, and
// what it traces. Token streams are written one token a line, as `zeqtool sgml tokens`
// shows them: kind, name, attributes, then the text read before the token.

#include "model/sgml_tokenizer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/model_trace.hpp"
#include "platform/files/file.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Printable ASCII stays as it is, while quotes, backslashes and all other bytes become \xHH. The
// expected lines can therefore be written in plain ASCII: the join marker, byte B7, shows as \xB7,
// and a quote in the text can't be taken for the end of a field.
std::string escaped(std::string_view bytes) {
  std::string out;
  // The bytes have to be unsigned. Where char is signed, B7 would be negative, pass to snprintf as
  // FFFFFFB7 and be cut to fit the buffer.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c <= 0x7E && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%2.2X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

// Every token to the end, the parser's way: the pending text is taken with each token.
Lines tokensOf(TagServr& t) {
  Lines lines;
  TokenKind kind{};
  std::string name;
  // A result other than 1 ends the loop, whether the input is finished or a read failed. A caller
  // that needs to tell the two apart asks readError afterwards.
  while (t.getTag(kind, name) == 1) {
    std::string line = kind == TokenKind::StartTag ? "start" : kind == TokenKind::EndTag ? "end" : "comment";
    if (!name.empty()) line += " " + escaped(name);
    for (const AttributeSlot& a : t.attributes()) line += " " + escaped(a.name) + "=\"" + escaped(a.value) + "\"";
    line += " text=\"" + escaped(t.pendingText()) + "\"";
    lines.push_back(line);
    // The tokenizer leaves clearing to its caller. Text not cleared here would still be pending at
    // the next token and be shown twice.
    t.clearPendingText();
    if (lines.size() > 100000) {
      ADD_FAILURE() << "the token stream does not end";
      break;
    }
  }
  // Text after the last tag belongs to no token. This closing line shows it, so that nothing read
  // at the end of the input goes unnoticed.
  lines.push_back("eof text=\"" + escaped(t.pendingText()) + "\"");
  return lines;
}

Lines bufferTokens(std::string_view buffer, std::size_t windowCapacity = LineWindow::kCapacity) {
  TagServr t;
  // The capacity is set before the level is opened, so the smaller window holds from the first
  // read on. Tests use it to provoke overflows that short inputs would not reach with the real
  // size.
  t.setWindowCapacityForTesting(windowCapacity);
  EXPECT_EQ(t.setBufferLevel(buffer), 1);
  return tokensOf(t);
}

// The model's trace lines without the component prefix.
Lines traced(const trace::Capture& capture) {
  Lines out;
  const std::string prefix = std::string(kModelTraceComponent) + ": ";
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test. Lines without the model's prefix are kept whole and would make the comparison fail.
  for (const std::string& l : capture.lines()) out.push_back(l.rfind(prefix, 0) == 0 ? l.substr(prefix.size()) : l);
  return out;
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Lower-case filler: no acronym can be found in it.
std::string filler(std::size_t n) {
  std::string out;
  const std::string_view words = "lorem ipsum dolor sit amet, consectetur adipiscing elit ";
  while (out.size() < n) out += words;
  out.resize(n);
  // For example filler(12) would end in the blank after "ipsum" and gives "lorem ipsumx" instead.
  // The length stays exactly n, which the tests on piece and window limits count on.
  if (!out.empty() && out.back() == ' ') out.back() = 'x';  // a blank at the end would join differently
  return out;
}

// Left out, the trace is an empty list, and that is checked too: a case without trace lines also
// demands that the tokenizer reports nothing.
struct Case {
  const char* what;
  std::string input;
  Lines tokens;
  Lines trace = {};  // the model trace lines, in order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Tokens : public ::testing::TestWithParam<Case> {};

TEST_P(Tokens, GiveTheirStreamAndTrace) {
  const Case& c = GetParam();
  // The capture has to be open before the tokenizer runs, since it is what the trace lines are
  // collected in.
  trace::Capture capture;
  EXPECT_EQ(bufferTokens(c.input), c.tokens);
  EXPECT_EQ(traced(capture), c.trace);
}

// These three names straddle the tag length limits. A start tag of 41 characters is a tag and one
// of 42 is text; an end tag of 42 is a tag and one of 43 is text.
const std::string n41(41, 'a');
const std::string n42(42, 'b');
const std::string n43(43, 'c');
// These 200 characters exceed the 158 that two pieces of a long line bring into the window, so the
// run must be put together from several fillings without a blank at the seams.
const std::string longRun = repeat("abcdefghij", 20);

// The line break cases belong together. A break between two pieces of text becomes one blank,
// unless the text already ends with one. A break between a tag and text leaves the join marker
// \xB7 in front of the text. A break before a tag leaves nothing. So "Hello\nworld" on the line
// after a tag reads "\xB7Hello world".
INSTANTIATE_TEST_SUITE_P(
    Markup, Tokens,
    ::testing::Values(
        Case{"tags and text",
             "<para>Hello</para>",
             {"start para text=\"\"", "end para text=\"Hello\"", "eof text=\"\""}},
        Case{
            "attributes quoted, unquoted, spaced and without value",
            "<table frame=\"all\" colsep=1 rowsep = \"0\" bare>x</table>",
            {"start table frame=\"all\" colsep=\"1\" rowsep=\"0\" text=\"\"", "end table text=\"x\"", "eof text=\"\""}},
        Case{"a comment ends at its first '>'; the rest is text",
             "<!-- a > b --><p>",
             {"comment text=\"\"", "start p text=\" b -->\"", "eof text=\"\""}},
        Case{"a comment without a blank keeps its name",
             "<!--x--><p>",
             {"comment !--x-- text=\"\"", "start p text=\"\"", "eof text=\"\""}},
        Case{"a comment over two lines",
             "<!-- one\ntwo -->\n<p>",
             {"comment text=\"\"", "start p text=\"\"", "eof text=\"\""}},
        Case{"a comment longer than the window",
             "<!-- " + filler(70) + "\n" + filler(70) + "\n" + filler(70) + "\n -->\n<p>x</p>",
             {"comment !-- text=\"\"", "start p text=\"\"", "end p text=\"x\"", "eof text=\"\""}},
        Case{"start tags up to 41 characters, end tags up to 42",
             "<" + n41 + ">x<" + n42 + ">y</" + n42 + ">z</" + n43 + ">",
             {"start " + n41 + " text=\"\"", "end " + n42 + " text=\"x<" + n42 + ">y\"",
              "eof text=\"z</" + n43 + ">\""}},
        Case{"a '<' before anything but a letter, '!' or '/' is text",
             "a < b<3 c<=d<p>",
             {"start p text=\"a < b<3 c<=d\"", "eof text=\"\""}},
        Case{"a tag cut off by the end of the input", "<p>text <b", {"start p text=\"\"", "eof text=\"text \""}},
        Case{"a '<' at the very end", "<p>text <", {"start p text=\"\"", "eof text=\"text \""}},
        Case{"an end tag with a blank", "<p>x</p >", {"start p text=\"\"", "end p text=\"x\"", "eof text=\"\""}},
        Case{"a text run that starts a line after a tag begins with the join marker",
             "<para>\nHello\nworld</para>\n<p>x</p>",
             {"start para text=\"\"", "end para text=\"\\xB7Hello world\"", "start p text=\"\"", "end p text=\"x\"",
              "eof text=\"\""}},
        Case{"a line break before a tag joins nothing",
             "<a>\n<b>text</b>",
             {"start a text=\"\"", "start b text=\"\"", "end b text=\"text\"", "eof text=\"\""}},
        Case{"no second blank where the text ends with one",
             "<p>one \ntwo</p>",
             {"start p text=\"\"", "end p text=\"one two\"", "eof text=\"\""}},
        Case{"a line of 200 characters is one run without blanks",
             "<p>\n" + longRun + "\n</p>",
             {"start p text=\"\"", "end p text=\"\\xB7" + longRun + "\"", "eof text=\"\""}},
        Case{
            "a document type declaration with an internal subset",
            "<!DOCTYPE zeq PUBLIC \"-//X//DTD ZEQ//EN\" [\n<!ENTITY s0101 SYSTEM \"s0101.sgm\">\n" "<!-- c -->\n]>\n<zeq>x</zeq>",
            {"start !DOCTYPE text=\"\"", "start !ENTITY text=\"\"", "comment text=\"\"", "start zeq text=\"\"",
             "end zeq text=\"x\"", "eof text=\"\""}},
        Case{"an internal subset on the line of its declaration",
             "<!DOCTYPE zeq [<!ENTITY s0101 SYSTEM \"x.sgm\">]><zeq></zeq>",
             {"start !DOCTYPE text=\"\"", "start !ENTITY text=\"\"", "start zeq text=\"\"", "end zeq text=\"\"",
              "eof text=\"\""}},
        Case{"a document type declaration without a subset",
             "<!DOCTYPE zeq SYSTEM \"zeq.dtd\">\n<zeq>x</zeq>",
             {"start !DOCTYPE text=\"\"", "start zeq text=\"\"", "end zeq text=\"x\"", "eof text=\"\""}}));

// The expected traces separate two failures. A name that isn't in the map gives NOT FOUND, while a
// declared one is reported as found first and fails only when its file can't be opened. In the
// last case both limits are tried from each side: the 9 character name and the 65 character path
// are refused, the 64 character path passes without a warning, and the refused s0109 is later
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Entities, Tokens,
    ::testing::Values(
        Case{"with no entity declared every reference stays text",
             "<p>\n&s0101;x\n&amp;</p>",
             {"start p text=\"\"", "end p text=\"\\xB7&s0101;x &amp;\"", "eof text=\"\""}},
        Case{"with entities declared an unknown s0/s1 reference at a line start is dropped",
             "<!ENTITY a SYSTEM \"a.sgm\">\n<p>\n&s0101;\n&s1;\n&amp;\n&t1;</p>",
             {"start !ENTITY text=\"\"", "start p text=\"\"", "end p text=\"\\xB7&amp; &t1;\"", "eof text=\"\""},
             {"entity instance 's0101' NOT FOUND!", "entity instance 's1' NOT FOUND!"}},
        Case{"a reference inside the text, or in the text's next line, is not looked up",
             "<!ENTITY a SYSTEM \"a.sgm\">\n<p>see &s0101; and\n&s0102;</p>",
             {"start !ENTITY text=\"\"", "start p text=\"\"", "end p text=\"see &s0101; and &s0102;\"",
              "eof text=\"\""}},
        Case{"a reference found with text pending",
             "<!ENTITY a SYSTEM \"a.sgm\">\n<p>x\n&a;</p>",
             {"start !ENTITY text=\"\"", "start p text=\"\"", "end p text=\"x\"", "eof text=\"\""},
             {"Found entity instance 'a', path 'a.sgm'.",
              "   WARNING - Push: pending text size=1, atr size=0, map_size=1.",
              "ERROR: Unable to open entity file 'a.sgm'."}},
        Case{"buffer input reads no file entity, and the parse goes on",
             "<!ENTITY s0101 SYSTEM \"sub\\s0101.sgm\">\n<zeq>\n&s0101;\n</zeq>",
             {"start !ENTITY text=\"\"", "start zeq text=\"\"", "end zeq text=\"\"", "eof text=\"\""},
             {"Found entity instance 's0101', path 'sub\\s0101.sgm'.",
              "ERROR: Unable to open entity file 'sub\\s0101.sgm'."}},
        Case{"an entity name over 8 characters or a path over 64 is refused whole",
             "<!ENTITY s01234567 SYSTEM \"x.sgm\">\n<!ENTITY s0109 SYSTEM \"" + std::string(65, 'p') +
                 "\">\n<!ENTITY ok SYSTEM \"" + std::string(64, 'q') + "\">\n<p>\n&s0109;\n</p>",
             {"start !ENTITY text=\"\"", "start !ENTITY text=\"\"", "start !ENTITY text=\"\"", "start p text=\"\"",
              "end p text=\"\"", "eof text=\"\""},
             {"   WARNING - declareEntity: entity name 's01234567' longer than 8 characters, not declared.",
              "   WARNING - declareEntity: path of entity 's0109' longer than 64 characters, not declared.",
              "entity instance 's0109' NOT FOUND!"}}));

// Followed by one more "m" in the input, this name is 41 characters long and is cut back to these
// 40. The value v41 is likewise one character over the limit.
const std::string n40(40, 'n');
const std::string v41(41, 'v');

// The ten slots are filled in source order, so it is the last attribute that is lost. In the
// second case the value's warning already quotes the shortened name, which shows that the name is
// cut before the value is handled.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Tokens,
    ::testing::Values(
        Case{"an eleventh attribute is dropped",
             "<x a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 k=11>",
             {"start x a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" i=\"9\" j=\"10\" text=\"\"",
              "eof text=\"\""},
             {"   WARNING - parseAttribute: more than 10 attributes, 'k' dropped."}},
        Case{"names and values over 40 characters are cut",
             "<x " + n40 + "m=\"" + v41 + "\">",
             {"start x " + n40 + "=\"" + std::string(40, 'v') + "\" text=\"\"", "eof text=\"\""},
             {"   WARNING - parseAttribute: attribute name '" + n40 + "m' cut to 40 characters.",
              "   WARNING - parseAttribute: value of attribute '" + n40 + "' cut to 40 characters."}}));

// A recognised number comes out as if the source had a standref element around it, with the
// acronym as idref. Punctuation after the number stays in the following text. The pad \xB6 is put
// between a '(' and the number, so "(ASTM C 150)" gives the text "(\xB6" before the start tag and
// ")" after the end tag. Where no end can be placed, as for AMMA, the start token and its pad are
// both withdrawn and the text reads as in the source.
INSTANTIATE_TEST_SUITE_P(
    StandardNumbers, Tokens,
    ::testing::Values(Case{"the comma stays outside",
                           "<p>see CSA A23.1, clause 4</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"see \"",
                            "end standref text=\"CSA A23.1\"", "end p text=\", clause 4\"", "eof text=\"\""}},
                      Case{"a '(' before the acronym gives the pilcrow pad",
                           "<p>(ASTM C 150)</p>",
                           {"start p text=\"\"", "start standref idref=\"ASTM\" text=\"(\\xB6\"",
                            "end standref text=\"ASTM C 150\"", "end p text=\")\"", "eof text=\"\""}},
                      Case{"the final point stays outside",
                           "<p>CSA A23.1.</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"\"",
                            "end standref text=\"CSA A23.1\"", "end p text=\".\"", "eof text=\"\""}},
                      Case{"rows are tried in order: ANSI/ASTM before ANSI",
                           "<p>ANSI/ASTM E119 test</p>",
                           {"start p text=\"\"", "start standref idref=\"ANSI/ASTM\" text=\"\"",
                            "end standref text=\"ANSI/ASTM E119\"", "end p text=\" test\"", "eof text=\"\""}},
                      Case{"an acronym inside a word is no candidate",
                           "<p>FULL BUILD</p>",
                           {"start p text=\"\"", "end p text=\"FULL BUILD\"", "eof text=\"\""}},
                      Case{"a citation that begins a source line gets no pad and keeps its join marker",
                           "<p>\nCSA A23.1</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"\"",
                            "end standref text=\"\\xB7CSA A23.1\"", "end p text=\"\"", "eof text=\"\""}},
                      Case{"a citation that begins the second line of a run",
                           "<p>see\n(CSA A23.1)</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"see (\\xB6\"",
                            "end standref text=\"CSA A23.1\"", "end p text=\")\"", "eof text=\"\""}},
                      Case{"the pad is decided by the chosen acronym's own delimiter",
                           "<p>(ULTRA) CSA A23.1 " + filler(60) + "</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"(ULTRA) \"",
                            "end standref text=\"CSA A23.1\"", "end p text=\" " + filler(60) + "\"", "eof text=\"\""}},
                      Case{"a tagged number at the input's end",
                           "<p>x</p>see CSA A23.1",
                           {"start p text=\"\"", "end p text=\"x\"", "start standref idref=\"CSA\" text=\"see \"",
                            "end standref text=\"CSA A23.1\"", "eof text=\"\""}},
                      Case{"a number in the input's last piece, text after it",
                           "see (CSA A23.1) now",
                           {"start standref idref=\"CSA\" text=\"see (\\xB6\"", "end standref text=\"CSA A23.1\"",
                            "eof text=\") now\""}},
                      Case{"a closing standref after the window's first markup start: no automatic tag",
                           "<p>CSA A23.1 and <standref idref=ASTM>ASTM C 150</standref> here</p>",
                           {"start p text=\"\"", "start standref idref=\"ASTM\" text=\"CSA A23.1 and \"",
                            "end standref text=\"ASTM C 150\"", "end p text=\" here\"", "eof text=\"\""}},
                      Case{"a closing standref at the first markup start counts: no tag inside a tagged number",
                           "<p><standref idref=\"CSA\">CSA A23.1</standref></p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"\"",
                            "end standref text=\"CSA A23.1\"", "end p text=\"\"", "eof text=\"\""}},
                      Case{"a number tagged by hand keeps its tags and gets idref OTHR",
                           "<p>see <standref>CSA A23.1</standref> and CSA A23.2</p>",
                           {"start p text=\"\"", "start standref idref=\"OTHR\" text=\"see \"",
                            "end standref text=\"CSA A23.1\"", "start standref idref=\"CSA\" text=\" and \"",
                            "end standref text=\"CSA A23.2\"", "end p text=\"\"", "eof text=\"\""},
                           {"   Note - getTag: found manual <standref> 'CSA A23.1'."}},
                      Case{"no automatic tag inside a number tagged by hand",
                           "<p><standref>" + filler(100) + " CSA A23.1 " + filler(100) + "</standref></p>",
                           {"start p text=\"\"", "start standref idref=\"OTHR\" text=\"\"",
                            "end standref text=\"" + filler(100) + " CSA A23.1 " + filler(100) + "\"",
                            "end p text=\"\"", "eof text=\"\""},
                           {"   Note - getTag: found manually edited standard number."}},
                      Case{"a kind-0 row with nothing after it: the opening tag is dropped, the pad too",
                           "<p>(AMMA) and CSA A23.1 with more words after it</p>",
                           {"start p text=\"\"", "start standref idref=\"CSA\" text=\"(AMMA) and \"",
                            "end standref text=\"CSA A23.1\"", "end p text=\" with more words after it\"",
                            "eof text=\"\""},
                           {"   WARNING - getTag: no end for automatic <standref idref=AMMA>, tag dropped."}}));

// Where the pieces end must not change what is tagged: the same citations at every
// place in a line longer than the window, against the tokens of the text read whole.
// (The window holds two pieces: 158 characters of a long line.)
TEST(TokensAcrossPieces, ACandidateInThePiecesLastFortyCharactersIsTaggedWhole) {
  // With the three characters of the p tag in front, these positions move the citation across the
  // piece ends at 79, 158 and 237. At 74, for instance, the C of CSA is the last character of the
  // first piece and "SA A23.1" comes with the second.
  for (std::size_t at = 60; at <= 240; ++at) {
    for (const std::string_view cite : {" CSA A23.1 ", " (ASTM C 150) "}) {
      const std::string before = filler(at);
      const std::string after = filler(120);
      const Lines got = bufferTokens("<p>" + before + std::string(cite) + after + "</p>");
      // Both citations start with a blank, so the second character tells them apart.
      const bool paren = cite[1] == '(';
      const std::string number = paren ? "ASTM C 150" : "CSA A23.1";
      // The blank before the citation belongs to the text before the start tag. What follows the
      // number, the ')' included, goes to the text before the closing p.
      const Lines want{"start p text=\"\"",
                       std::string("start standref idref=\"") + (paren ? "ASTM" : "CSA") + "\" text=\"" + before +
                           (paren ? " (\\xB6" : " ") + "\"",
                       "end standref text=\"" + number + "\"",
                       "end p text=\"" + std::string(paren ? ") " : " ") + after + "\"", "eof text=\"\""};
      // The assertion stops at the first bad position, where a non-fatal check could repeat much
      // the same long difference up to 362 times.
      ASSERT_EQ(got, want) << "citation at " << at;
    }
  }
}

TEST(TokensAcrossPieces, ALineOfAHundredThousandCharactersIsOneRun) {
  // The line has no blank at which it could be split, so any blank in the result would have been
  // added where two pieces meet.
  const std::string line = repeat("abcdefghij", 10000);
  EXPECT_EQ(bufferTokens("<p>" + line + "</p>\n<q>"),
            (Lines{"start p text=\"\"", "end p text=\"" + line + "\"", "start q text=\"\"", "eof text=\"\""}));
}

TEST(TokensAcrossPieces, CrLfAndLfGiveTheSameTokens) {
  // The three fillers sit around the piece length of 79. With a CR added, the 78 fill exactly one
  // piece, the 79 leave the CR alone at the start of the next, and the 80 leave one character and
  // the CR. The list also has a tag broken over two lines and an empty line.
  const std::string lines[] = {
      "<!DOCTYPE zeq [",
      "<!ENTITY a SYSTEM \"a.sgm\">",
      "]>",
      "<zeq>",
      "<para id=\"p1\"",
      "type=\"x\">see CSA A23.1,",
      filler(78),
      filler(79),
      filler(80),
      "(ASTM C 150) and",
      "CAN/ULC-S102 last</para>",
      "",
      "</zeq>",
  };
  std::string lf;
  std::string crlf;
  for (const std::string& l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  // The LF stream is the reference. Equality alone would also hold for two streams that both lost
  // the text, so the checks further down look for particular tokens in it.
  const Lines want = bufferTokens(lf);
  EXPECT_EQ(bufferTokens(crlf), want);
  // And the text really came through, joined by single blanks.
  ASSERT_GE(want.size(), 5u);
  EXPECT_NE(std::find(want.begin(), want.end(), "end standref text=\"CAN/ULC-S102\""), want.end());
  EXPECT_NE(std::find(want.begin(), want.end(),
                      "start standref idref=\"ASTM\" text=\", " + filler(78) + " " + filler(79) + " " + filler(80) +
                          " (\\xB6\""),
            want.end())
      << ::testing::PrintToString(want);
}

// A window close to full: the opening tag still fits, its closing tag does not. The
// opening token is dropped, so the number is plain text, and the count due goes down.
TEST(TokensAcrossPieces, ClosingTagThatDoesNotFitDropsItsOpeningTag) {
  // The text "CSA A23.1 " has 10 characters and the filler 69, so the line is exactly one piece of
  // 79. The opening tag with idref=CSA takes 20 more and still fits into 110. The 11 of the
  // closing tag bring the sum to 110, which the trace reports as too many by 1.
  const std::string line = "CSA A23.1 " + filler(69);
  ASSERT_EQ(line.size(), 79u);
  const std::string input = line + "\nmore</p>";
  {
    trace::Capture capture;
    EXPECT_EQ(bufferTokens(input, 110), (Lines{"end p text=\"" + line + " more\"", "eof text=\"\""}));
    EXPECT_EQ(traced(capture), (Lines{"ERROR: Overflow inserting CLOSING </standref> tag by 1.",
                                      "   WARNING - getTag: no end for automatic <standref idref=CSA>, tag dropped."}));
  }
  // With the window's real size the same text is tagged.
  EXPECT_EQ(bufferTokens(input), (Lines{"start standref idref=\"CSA\" text=\"\"", "end standref text=\"CSA A23.1\"",
                                        "end p text=\"" + line.substr(9) + " more\"", "eof text=\"\""}));
}

TEST(TokensAcrossPieces, OpeningTagThatDoesNotFitIsNotInserted) {
  const std::string line = "CSA A23.1 " + filler(69);
  trace::Capture capture;
  // The text of 119 characters alone is longer than the window of 110. The overflow of 20 is the
  // whole length of the opening tag, so there was no room left at all. As no opening tag went in,
  // none has to be dropped, and the second warning of the test above must not appear.
  EXPECT_EQ(bufferTokens(line + filler(40) + "</p>", 110),
            (Lines{"end p text=\"" + line + filler(40) + "\"", "eof text=\"\""}));
  EXPECT_EQ(traced(capture), (Lines{"ERROR: Overflow inserting OPENING <standref> tag by 20."}));
}

TEST(TokensAcrossPieces, AttributesRunPastTheWindow) {
  // The window holds the line's first two pieces (158 characters); the last attribute
  // comes with the next piece.
  std::string tag = "<x";
  // The tag's first two characters, three attributes of 38 and the last one of 42 make 2 + 114 +
  // 42 = 158. The two pieces therefore end exactly after the value of d, and neither e nor the
  // closing '>' is in the window when the attributes are first read.
  for (char name : {'a', 'b', 'c'}) tag += std::string(" ") + name + "=\"" + std::string(33, name) + "\"";
  tag += " d=\"" + std::string(37, 'd') + "\"";
  ASSERT_EQ(tag.size(), 158u);
  tag += " e=\"last\">";
  EXPECT_EQ(bufferTokens(tag + "y</x>"),
            (Lines{"start x a=\"" + std::string(33, 'a') + "\" b=\"" + std::string(33, 'b') + "\" c=\"" +
                       std::string(33, 'c') + "\" d=\"" + std::string(37, 'd') + "\" e=\"last\" text=\"\"",
                   "end x text=\"y\"", "eof text=\"\""}));
}

TEST(TokenizerState, EntityDeclarationsAreRecordedAndReplaced) {
  TagServr t;
  ASSERT_EQ(
      t.setBufferLevel(
          "<!DOCTYPE zeq [\n<!ENTITY s0101 SYSTEM \"a\\s0101.sgm\">\n<!ENTITY s0102 SYSTEM " "s0102.sgm>\n<!ENTITY s0101 SYSTEM \"b.sgm\">\n<!ENTITY none PUBLIC \"x\">\n]>"),
      1);
  tokensOf(t);
  // A second declaration of a name replaces the first, so s0101 has the path b.sgm. A path without
  // quotes ends before the '>', and an entity declared without SYSTEM is kept with an empty path.
  EXPECT_EQ(t.entityMap(),
            (std::map<std::string, std::string>{{"none", ""}, {"s0101", "b.sgm"}, {"s0102", "s0102.sgm"}}));
  // The "]>" on the last line has to end the subset mode, or what follows would still be read as
  // part of the declaration.
  EXPECT_FALSE(t.internalSubsetMode());
}

TEST(TokenizerState, ResetEmptiesEverything) {
  TagServr t;
  // This input leaves as much state behind as possible: a declared entity, a standref opened by
  // hand and never closed, and the text "x" still pending.
  ASSERT_EQ(t.setBufferLevel("<!ENTITY a SYSTEM \"a\">\n<p><standref>x"), 1);
  tokensOf(t);
  EXPECT_TRUE(t.manualStandardMode());
  // Reading to the end doesn't close the buffer's level, so a second buffer is refused with 0
  // until reset is called.
  EXPECT_EQ(t.setBufferLevel("again"), 0) << "a level is still open";
  t.reset();
  EXPECT_EQ(t.level(), 0);
  EXPECT_TRUE(t.entityMap().empty());
  EXPECT_TRUE(t.pendingText().empty());
  EXPECT_FALSE(t.manualStandardMode());
  EXPECT_EQ(t.closingTagsDue(), 0);
  // Here the buffer is set and opened in two steps, where setBufferLevel does both in one call. A
  // number that is tagged automatically shows that the manual standref mode didn't survive the
  // reset, since that mode suppresses such tags.
  t.setBuffer("<p>CSA A23.1</p>");
  ASSERT_EQ(t.openBufferInput(), 1);
  EXPECT_EQ(tokensOf(t), (Lines{"start p text=\"\"", "start standref idref=\"CSA\" text=\"\"",
                                "end standref text=\"CSA A23.1\"", "end p text=\"\"", "eof text=\"\""}));
  // Automatic closing tags still to come are counted. Once the number's end tag has been read the
  // count must be back at 0.
  EXPECT_EQ(t.closingTagsDue(), 0);
  EXPECT_EQ(t.openBufferInput(), 0);
}

TEST(TokenizerState, CarriedTextIsBoundedAtFortyCharacters) {
  TagServr t;
  EXPECT_FALSE(t.hasCarry());
  EXPECT_EQ(t.appendCarry(std::string(30, 'a')), 1);
  // The 30 characters already carried and these 11 make 41, one too many. The whole piece is
  // refused and nothing of it is kept, as the b's missing from the result show; the next 10 then
  // fill the carry to exactly 40.
  EXPECT_EQ(t.appendCarry(std::string(11, 'b')), 0);
  EXPECT_EQ(t.appendCarry(std::string(10, 'c')), 1);
  std::string out = "x";
  // The carried text is appended to what the string already holds, and the carry is empty
  // afterwards.
  t.takeCarry(out);
  EXPECT_EQ(out, "x" + std::string(30, 'a') + std::string(10, 'c'));
  EXPECT_FALSE(t.hasCarry());
}

TEST(TokenizerState, ClosingTagOfAKindZeroRowWithNothingAfterIt) {
  TagServr t;
  LineWindow w;
  const std::string_view text = "AMMA, and more";
  // The window is filled by hand: the text goes to the front of its fixed array and end marks how
  // much of it counts.
  std::copy(text.begin(), text.end(), w.bytes.begin());
  w.end = text.size();
  // A result of 0 means that no closing tag went in, and the window must then be unchanged. An
  // acronym that isn't in the table gives the same answer.
  EXPECT_EQ(t.insertStandardEnd(w, "AMMA"), 0);
  EXPECT_EQ(w.text(), text);
  EXPECT_EQ(t.insertStandardEnd(w, "NOSUCH"), 0);
}

// ---- Files ----

class ScratchTree : public ::testing::Test {
 protected:
  // The scratch folder holds two neighbours: "master", where the documents go, and "outside",
  // whose file no document may reach. The word "leaked" in a token stream would prove that it had
  // been read.
  void SetUp() override {
    root_ = top_ / "master";
    fs::create_directories(root_);
    fs::create_directories(top_ / "outside");
    write(top_ / "outside" / "secret.sgm", "<secret>leaked</secret>\n");
  }
  static void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    testing_support::writeFile(path, bytes);
  }
  // The main file stays on disk after the call, so a later buffer parse in the same test can name
  // it as its source.
  Lines fileTokens(const std::string& mainText, const std::string& mainName = "main.sgm") {
    write(root_ / mainName, mainText);
    TagServr t;
    t.setInputPath((root_ / mainName).string());
    EXPECT_EQ(t.openFileInput(false), 1);
    return tokensOf(t);
  }
  // The tokens of the text as a buffer read from the file `sourceName` in the master's
  // folder (no file at all when empty).
  Lines bufferTokens(const std::string& text, const std::string& sourceName) {
    // Inside the fixture this member hides the free function bufferTokens. The difference is the
    // source path: it gives the buffer a folder in which its entities can be looked up.
    TagServr t;
    t.setBuffer(text, sourceName.empty() ? std::string() : (root_ / sourceName).string());
    EXPECT_EQ(t.openBufferInput(), 1);
    return tokensOf(t);
  }
  // This member must stay declared before top_, which is initialised from its path; members are
  // built in the order of their declaration.
  testing_support::ScratchDir scratch_{"zeq-sgml-test"};
  fs::path top_{scratch_.path()};
  fs::path root_;
};

const std::string kSubset =
    "<!DOCTYPE zeq [\n"
    "<!ENTITY s0101 SYSTEM \"sub\\s0101.sgm\">\n"
    "<!ENTITY s0102 SYSTEM \"other/s0102.sgm\">\n"
    "]>\n";

TEST_F(ScratchTree, EntitiesAreReadRelativeToTheMainFolderFromEveryLevel) {
  // The second reference stands inside the first entity's file, two levels down. Its path
  // "other/s0102.sgm" fits a file below the main folder and another below "sub", and only the
  // contents tell which of them was opened.
  write(root_ / "sub" / "s0101.sgm", "<sect>one</sect>\n&s0102;\n");
  write(root_ / "other" / "s0102.sgm", "<para>two</para>\n");
  // The including entity's own folder is not where the path starts.
  write(root_ / "sub" / "other" / "s0102.sgm", "<wrong>folder</wrong>\n");
  trace::Capture capture;
  EXPECT_EQ(fileTokens(kSubset + "<zeq>\n&s0101;\n</zeq>\n"),
            (Lines{"start !DOCTYPE text=\"\"", "start !ENTITY text=\"\"", "start !ENTITY text=\"\"",
                   "start zeq text=\"\"", "start sect text=\"\"", "end sect text=\"one\"", "start para text=\"\"",
                   "end para text=\"two\"", "end zeq text=\"\"", "eof text=\"\""}));
  // Both lines print the path as it was declared, one with a backslash and one with a slash, not
  // the file name it was turned into.
  EXPECT_EQ(traced(capture), (Lines{"Found entity instance 's0101', path 'sub\\s0101.sgm'.",
                                    "Found entity instance 's0102', path 'other/s0102.sgm'."}));
}

TEST_F(ScratchTree, StoredPathFormsAreMappedWithoutRegardToCase) {
  // The file on disk is Sub/S0101.sgm, and none of the spellings below matches it exactly. They
  // differ in case and separators, and add a drive letter, a leading ".\" or a leading backslash.
  write(root_ / "Sub" / "S0101.sgm", "<sect>one</sect>\n");
  for (const std::string& path :
       std::vector<std::string>{"sub\\s0101.sgm", "C:\\SUB\\S0101.SGM", ".\\sub\\S0101.sgm", "\\Sub\\s0101.SGM"}) {
    trace::Capture capture;
    EXPECT_EQ(fileTokens("<!ENTITY e SYSTEM \"" + path + "\">\n<zeq>\n&e;\n</zeq>"),
              (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "start sect text=\"\"", "end sect text=\"one\"",
                     "end zeq text=\"\"", "eof text=\"\""}))
        << path;
    EXPECT_EQ(traced(capture), (Lines{"Found entity instance 'e', path '" + path + "'."})) << path;
  }
}

TEST_F(ScratchTree, PathsLeavingTheFolderTreeAreRefusedAndTheParseGoesOn) {
  // The link's own name lies inside the folder while its target doesn't. Checking the path's text
  // alone would let it through, so the place it leads to has to count.
  fs::create_symlink(top_ / "outside" / "secret.sgm", root_ / "link.sgm");
  fs::create_directories(root_ / "folder.sgm");
  ASSERT_EQ(::mkfifo((root_ / "fifo.sgm").c_str(), 0600), 0);
  for (const std::string& path :
       {std::string("..\\outside\\secret.sgm"), std::string("sub/../../outside/secret.sgm"), std::string("/etc/passwd"),
        std::string("link.sgm"), std::string("missing.sgm"), std::string("folder.sgm"), std::string("fifo.sgm")}) {
    trace::Capture capture;
    // All these paths must end alike: the entity contributes nothing, the reference leaves no text
    // behind and the tokens after it are complete. A FIFO opened in the waiting way would hang
    // here instead of failing.
    EXPECT_EQ(fileTokens("<!ENTITY e SYSTEM \"" + path + "\">\n<zeq>\n&e;\n<p>on</p></zeq>"),
              (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "start p text=\"\"", "end p text=\"on\"",
                     "end zeq text=\"\"", "eof text=\"\""}))
        << path;
    EXPECT_EQ(traced(capture), (Lines{"Found entity instance 'e', path '" + path + "'.",
                                      "ERROR: Unable to open entity file '" + path + "'."}))
        << path;
  }
}

TEST_F(ScratchTree, ABufferReadFromAFileReadsTheEntitiesThatFileReads) {
  write(root_ / "sub" / "s0101.sgm", "<sect>one</sect>\n");
  fs::create_symlink(top_ / "outside" / "secret.sgm", root_ / "link.sgm");
  for (const std::string& path : {std::string("sub\\s0101.sgm"), std::string("..\\outside\\secret.sgm"),
                                  std::string("link.sgm"), std::string("/etc/passwd"), std::string("missing.sgm")}) {
    const std::string text = "<!ENTITY e SYSTEM \"" + path + "\">\n<zeq>\n&e;\n<p>on</p></zeq>";
    trace::Capture fromFile;
    const Lines file = fileTokens(text);
    // The lines are copied out before the second capture is opened, so the comparison doesn't
    // depend on how two captures that are open at once share the trace.
    const Lines fileTrace = traced(fromFile);
    trace::Capture fromBuffer;
    EXPECT_EQ(bufferTokens(text, "main.sgm"), file) << path;
    EXPECT_EQ(traced(fromBuffer), fileTrace) << path;
    // The buffer's tokens were just compared with these, so looking through one of the two streams
    // is enough.
    for (const std::string& line : file) EXPECT_EQ(line.find("leaked"), std::string::npos) << path;
  }
  // The folder's entity is read; without a file behind the buffer none is.
  const std::string text = "<!ENTITY e SYSTEM \"sub\\s0101.sgm\">\n<zeq>\n&e;\n</zeq>";
  EXPECT_EQ(bufferTokens(text, "main.sgm"),
            (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "start sect text=\"\"", "end sect text=\"one\"",
                   "end zeq text=\"\"", "eof text=\"\""}));
  EXPECT_EQ(bufferTokens(text, ""),
            (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "end zeq text=\"\"", "eof text=\"\""}));
}

TEST_F(ScratchTree, AFourthLevelIsRefusedAndTheTextAroundItParsedOn) {
  write(root_ / "e1.sgm", "<one>\n&e2;\n</one>\n");
  write(root_ / "e2.sgm", "<two>\n&e3;\n</two>\n");
  write(root_ / "e3.sgm", "<three>\n&e4;\n</three>\n");
  write(root_ / "e4.sgm", "<four></four>\n");
  trace::Capture capture;
  EXPECT_EQ(
      fileTokens(
          "<!ENTITY e1 SYSTEM e1.sgm>\n<!ENTITY e2 SYSTEM e2.sgm>\n<!ENTITY e3 SYSTEM e3.sgm>\n" "<!ENTITY e4 SYSTEM e4.sgm>\n<zeq>\n&e1;\n</zeq>"),
      (Lines{"start !ENTITY text=\"\"", "start !ENTITY text=\"\"", "start !ENTITY text=\"\"", "start !ENTITY text=\"\"",
             "start zeq text=\"\"", "start one text=\"\"", "start two text=\"\"", "end two text=\"\"",
             "end one text=\"\"", "end zeq text=\"\"", "eof text=\"\""}));
  // The main document and two nested files: e3 would be the fourth level.
  EXPECT_EQ(traced(capture),
            (Lines{"Found entity instance 'e1', path 'e1.sgm'.", "Found entity instance 'e2', path 'e2.sgm'.",
                   "Found entity instance 'e3', path 'e3.sgm'.",
                   "ERROR: Exceeded entity level, entity not processed."}));
}

TEST_F(ScratchTree, TextLeftAtAnEntitysEndIsDroppedWithTheWarning) {
  write(root_ / "e.sgm", "<sect>one</sect>\ntail text");
  // The single blank after the last tag is dropped as well, but without a warning. Only leftover
  // text that holds more than blanks is worth reporting.
  write(root_ / "blank.sgm", "<sect>two</sect> ");
  trace::Capture capture;
  EXPECT_EQ(fileTokens("<!ENTITY e SYSTEM e.sgm>\n<!ENTITY b SYSTEM blank.sgm>\n<zeq>\n&e;\n&b;\n</zeq>"),
            (Lines{"start !ENTITY text=\"\"", "start !ENTITY text=\"\"", "start zeq text=\"\"", "start sect text=\"\"",
                   "end sect text=\"one\"", "start sect text=\"\"", "end sect text=\"two\"", "end zeq text=\"\"",
                   "eof text=\"\""}));
  // The size is 10 because the join marker counts as one character before the 9 of "tail text".
  // The trace holds the marker as a raw byte, unlike the token lines, which pass through escaped.
  // The map size of 2 is the number of declared entities.
  EXPECT_EQ(traced(capture),
            (Lines{"Found entity instance 'e', path 'e.sgm'.",
                   "   WARNING - Pop: pending text size=10, atr size=0, map_size=2.",
                   "            text='\xB7tail text'", "Found entity instance 'b', path 'blank.sgm'."}));
}

TEST_F(ScratchTree, PopWarningShowsTheLast119CharactersOfTheText) {
  const std::string text = filler(150);
  write(root_ / "e.sgm", "<x>\n" + text);
  trace::Capture capture;
  fileTokens("<!ENTITY e SYSTEM e.sgm>\n<zeq>\n&e;\n</zeq>");
  const Lines lines = traced(capture);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "   WARNING - Pop: pending text size=151, atr size=0, map_size=1.");
  // The pending text is the join marker and the 150 characters, so its last 119 start at character
  // 31 of the filler and the marker isn't shown.
  EXPECT_EQ(lines[2], "            text='" + text.substr(150 - 119) + "'");
}

TEST_F(ScratchTree, ANumberCarriedAtAnEntitysEndIsTaggedThere) {
  // No line break or tag follows the number, so its end is known only when the entity's input runs
  // out. It has to be tagged before the level is closed, or it would be dropped as leftover text.
  // The reference itself follows the zeq tag on the same line and is still looked up.
  write(root_ / "e.sgm", "<p>x</p>see (CSA A23.1");
  trace::Capture capture;
  EXPECT_EQ(fileTokens("<!ENTITY e SYSTEM e.sgm>\n<zeq>&e;</zeq>"),
            (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "start p text=\"\"", "end p text=\"x\"",
                   "start standref idref=\"CSA\" text=\"see (\\xB6\"", "end standref text=\"CSA A23.1\"",
                   "end zeq text=\"\"", "eof text=\"\""}));
}

TEST_F(ScratchTree, CarriedTextStaysWithItsLevelWhenAnEntityIsPushed) {
  // The tail of the line after the reference is carried before the reference is seen.
  // The line break that ended the entity's last line still counts for the text after it.
  write(root_ / "e.sgm", "<in></in>\n");
  EXPECT_EQ(fileTokens("<!ENTITY e SYSTEM e.sgm>\n<zeq>\n&e;after CSA A23.1</zeq>"),
            (Lines{"start !ENTITY text=\"\"", "start zeq text=\"\"", "start in text=\"\"", "end in text=\"\"",
                   "start standref idref=\"CSA\" text=\"\\xB7after \"", "end standref text=\"CSA A23.1\"",
                   "end zeq text=\"\"", "eof text=\"\""}));
}

TEST_F(ScratchTree, FindElementTextLeavesTheReadPositionAlone) {
  write(root_ / "main.sgm", "<zeq>\n<title>Cast-in-Place Concrete</title>\n<p>one</p>\n</zeq>\n");
  TagServr t;
  t.setInputPath((root_ / "main.sgm").string());
  std::string_view text;
  // Without an open level there is nothing to search, and the call answers 0 like a search that
  // finds nothing.
  EXPECT_EQ(t.findElementText("title", text, 1000), 0) << "no level open";
  ASSERT_EQ(t.openFileInput(false), 1);
  TokenKind kind{};
  std::string name;
  ASSERT_EQ(t.getTag(kind, name), 1);
  ASSERT_EQ(t.getTag(kind, name), 1);
  EXPECT_EQ(name, "title");
  // The name is matched without regard to case. The element is found although its start tag has
  // already been read, because the search begins at the start of the input and not at the read
  // position.
  ASSERT_EQ(t.findElementText("TITLE", text, 1000), 1);
  EXPECT_EQ(text, "Cast-in-Place Concrete");
  ASSERT_EQ(t.findElementText("p", text, 1000), 1);
  EXPECT_EQ(text, "one");
  // The limit counts bytes from the start of the input: 6 for the first line with its newline, 7
  // for the title tag, which leaves 7 of the 20 for "Cast-in". With a limit of 10 the cut falls
  // inside the start tag and nothing is found.
  ASSERT_EQ(t.findElementText("title", text, 20), 1);
  EXPECT_EQ(text, "Cast-in");
  EXPECT_EQ(t.findElementText("title", text, 10), 0);
  EXPECT_EQ(t.findElementText("zeq", text, 0), 0);
  EXPECT_EQ(t.findElementText("nosuch", text, 1000), 0);
  // A failed search empties the result, so the text of an earlier call can't be taken for the
  // answer.
  EXPECT_TRUE(text.empty());
  t.clearPendingText();
  EXPECT_EQ(tokensOf(t), (Lines{"end title text=\"Cast-in-Place Concrete\"", "start p text=\"\"", "end p text=\"one\"",
                                "end zeq text=\"\"", "eof text=\"\""}));
}

TEST_F(ScratchTree, BufferInputFindsElementTextUpToItsEnd) {
  TagServr t;
  ASSERT_EQ(t.setBufferLevel("<zeq><title>Open"), 1);
  std::string_view text;
  // The title is never closed and the buffer is shorter than the limit. What there is up to the
  // end counts as the element's text, not as a failure.
  ASSERT_EQ(t.findElementText("title", text, 1000), 1);
  EXPECT_EQ(text, "Open");
}

TEST_F(ScratchTree, TheMainFileIsReadFromItsStartOffset) {
  write(root_ / "main.sgm", "HEADER BYTES\n<zeq>x</zeq>");
  std::unique_ptr<files::File> file;
  ASSERT_EQ(openSgmlSourceFile((root_ / "main.sgm").string(), file), 0);
  TagServr t;
  t.setInputPath((root_ / "main.sgm").string());
  // "HEADER BYTES" and its newline are 13 bytes, so reading begins at the zeq tag. The caller has
  // opened the file itself and hands over its ownership; the path set before it still names the
  // input.
  ASSERT_EQ(t.openFileInput(false, std::move(file), 13), 1);
  EXPECT_EQ(tokensOf(t), (Lines{"start zeq text=\"\"", "end zeq text=\"x\"", "eof text=\"\""}));
}

TEST_F(ScratchTree, AnUnreadableMainFileOpensNoLevel) {
  TagServr t;
  t.setInputPath((root_ / "missing.sgm").string());
  EXPECT_EQ(t.openFileInput(false), 0);
  EXPECT_EQ(t.level(), 0);
  fs::create_directories(root_ / "folder.sgm");
  t.setInputPath((root_ / "folder.sgm").string());
  EXPECT_EQ(t.openFileInput(false), 0);
  TokenKind kind{};
  std::string name;
  // With no level open getTag answers 0 at once, so a caller that overlooks the failed open sees
  // an empty input.
  EXPECT_EQ(t.getTag(kind, name), 0);
}

// Reads fail once the given number of bytes has been read.
class FailingFile final : public files::File {
 public:
  FailingFile(std::string bytes, std::size_t good) : bytes_(std::move(bytes)), good_(good) {}
  int read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // What counts is where a read ends, not how much has been read so far. With good at 4, reading
    // 4 bytes from offset 0 succeeds however often it is repeated, and reading 5 fails as a whole
    // without giving the first 4.
    if (offset + out.size() > good_) return files::kReadFailed;
    // A read is all or nothing: one that reaches beyond the last byte copies nothing and reports
    // the short read.
    if (offset + out.size() > bytes_.size()) return files::kShortRead;
    std::copy_n(bytes_.data() + offset, out.size(), out.data());
    return 0;
  }
  int write(std::uint64_t, std::span<const std::uint8_t>) override { return files::kWriteFailed; }
  // The length is answered even when every read fails, so code that asks for the size first gets
  // past that step and meets the error at the read.
  int length(std::uint64_t& out) override {
    out = bytes_.size();
    return 0;
  }
  int truncate(std::uint64_t) override { return files::kWriteFailed; }
  int sync() override { return 0; }
  int close() override { return 0; }

 private:
  std::string bytes_;
  std::size_t good_;
};

TEST(TokenizerFiles, AReadErrorEndsTheInputWithItsTrace) {
  trace::Capture capture;
  TagServr t;
  t.setInputPath("/masters/main.sgm");
  // With 0 good bytes the very first read fails, but opening still succeeds: the error comes up
  // only when the first token is asked for.
  ASSERT_EQ(t.openFileInput(false, std::make_unique<FailingFile>("<zeq>text</zeq>", 0)), 1);
  EXPECT_EQ(tokensOf(t), (Lines{"eof text=\"\""}));
  // The token stream looks just like that of an empty file. This code is what tells a failed read
  // from a real end, and a further getTag still answers 0.
  EXPECT_EQ(t.readError(), files::kReadFailed);
  TokenKind kind{};
  std::string name;
  EXPECT_EQ(t.getTag(kind, name), 0);
  // The trace names the folder part of the input path. No file is opened under that path, as the
  // one handed in is read instead.
  EXPECT_EQ(traced(capture), (Lines{"ERROR: Reading file '/masters/', terminating."}));
}

TEST(TokenizerFiles, TheTraceFileIsOpenedInTheTraceFolder) {
  const testing_support::ScratchDir scratch("zeq-sgml-trace");
  const fs::path dir = scratch.path();
  for (const bool flag : {true, false}) {
    {
      // The tokenizer lives in a block of its own because its destructor closes the trace. Only
      // after that is the file complete and can be read below.
      TagServr t;
      t.setTraceFolder(dir.string());
      ASSERT_EQ(t.openFileInput(flag, std::make_unique<files::MemoryFile>(std::vector<std::uint8_t>{'x'})), 1);
      EXPECT_TRUE(modelTraceOpen());
      traceLine("a line");
    }
    EXPECT_FALSE(modelTraceOpen()) << "the tokenizer closes the trace it opened";
    // The flag given to openFileInput chooses the name of the trace file: EViewer.txt for true and
    // FViewer.txt for false.
    EXPECT_EQ(testing_support::readFile(dir / (flag ? "EViewer.txt" : "FViewer.txt")),
              std::string(kModelTraceComponent) + ": a line\n");
  }
  {
    trace::Capture capture;
    TagServr t;
    t.setTraceFolder((dir / "no" / "such").string());
    // A trace file that can't be created doesn't stop the input from being opened. The message
    // goes to whatever trace is already open, here the capture.
    EXPECT_EQ(t.openFileInput(true, std::make_unique<files::MemoryFile>()), 1);
    EXPECT_EQ(traced(capture), (Lines{"ERROR: Unable to open trace file '" + (dir / "no" / "such").string() + "'."}));
  }
}

}  // namespace
}  // namespace zeq
