/*
 * Tests the HTML writer at three depths: single callbacks driven on a Writer, whole pages from
 * lists that add builds by hand, and pages from section files or generated text that a
 * DocExportMeta has parsed into a list. Expected pages are put together from the line constants
 * below with concat and compared line by line. Pages then go through expectValidPage, which runs
 * the tag-balance check and, where it is installed, xmllint. The random lists have no expected
 * text and are held to balance alone. The last tests cover the file helper and the balance checker
 * itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/section_generator.hpp"
#include "html_check.hpp"
#include "platform/codepage/codepage.hpp"
#include "tests/support/scratch.hpp"
#include "tests/support/xmllint.hpp"
#include "text/html_writer.hpp"
#include "text/structure_list.hpp"

extern char** environ;

namespace {

using zeq::DEList;
using zeq::DocExportMeta;
using zeq::DocMeta;
using zeq::HTMLExport;
using zeq::MyMetaList;
using zeq::test_support::checkHtmlBalance;
using zeq::testing_support::readFile;
using zeq::testing_support::readFixture;
using zeq::testing_support::ScratchDir;
using zeq::testing_support::ToolRun;
using zeq::testing_support::haveXmllint;
using zeq::testing_support::runXmllint;
using Lines = std::vector<std::string>;

// ---- The page lines, by hand ----

const std::string kHead = "<HTML><HEAD>";
// Bytes without an entity or markup of their own leave convertChar as UTF-8, so the page has to
// declare that encoding to show them properly.
const std::string kCharset = "<meta charset=\"utf-8\">";
const std::string kTitle = "<TITLE>\n</TITLE></HEAD><BODY><PRE style=\"font-family: Courier New; font-size: 8pt\">";
const std::string kPreEnd = "</PRE>";
const std::string kEnd = "</BODY></HTML>";
// The table pieces. The narrow left column holds titles and the right one holds items and notes,
// while a text line gets a single full-width cell. Pieces without an end tag leave their cell open
// for the lines that follow.
const std::string T =
    "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"font-family: Courier New; " "font-size: 8pt\">";
const std::string R = "  <tr>";
const std::string xR = "  </tr>";
const std::string L = "    <td width=170 valign=top>";
// The empty left cell written when content opens a row with no title beside it. E further down is
// its counterpart, the empty right cell after a title with no content.
const std::string LE = "    <td width=170 valign=top></td>";
const std::string D = "    <td>";
const std::string V = "    <td valign=top>";
const std::string E = "    <td></td>";
const std::string xD = "    </td>";
const std::string xT = "</table>";
const std::string kNbsp = "&nbsp;";

// Zero or a negative count gives an empty string, so nbsp(0) can stand for an indentation line
// with nothing on it.
std::string nbsp(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kNbsp;
  return s;
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Three entries, although kTitle has a newline inside it. A page's first header line is therefore
// at index 3, which the tests that index into a page rely on.
const Lines kPageHead = {kHead, kCharset, kTitle};

// Ends the last line with a newline too. The checker counts lines in this joined text, so an entry
// with a newline inside moves its line numbers past the page's own indexes.
std::string joined(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// ---- The outside validator ----

// Both checkers on one page: our tag balance, then xmllint's HTML parser, which exits 0
// even on errors, so any message on standard error fails. The page goes to disk through
// the writer's own helper.
void expectValidPage(const Lines& page, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(checkHtmlBalance(joined(page)), "");
  // The balance check has already counted by now. GTEST_SKIP returns from this helper alone: the
  // calling test runs on, and is reported as skipped unless something in it fails.
  if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils); run scripts/setup";
  const ScratchDir scratch("zeq-html-writer");
  const std::string file = scratch / "page.htm";
  ASSERT_EQ(zeq::writeHtmlPage(file, page), 0);
  const ToolRun r = runXmllint(scratch, {"--html", "--noout", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// The body's text as a browser would show it, in UTF-8, by xmllint.
std::string shownText(const Lines& page) {
  const ScratchDir scratch("zeq-html-writer");
  const std::string file = scratch / "page.htm";
  // A failed write gives empty text, so a search for expected characters in the caller fails
  // instead of reading an older page.
  if (zeq::writeHtmlPage(file, page) != 0) return {};
  return runXmllint(scratch, {"--html", "--xpath", "string(//body)", file}).out;
}

// ---- Lists ----

DocMeta* add(MyMetaList& list, int code, std::string text, std::string marks = {}, std::string number = {},
             std::string numberMarks = {}, int gap = 0) {
  // The list takes ownership of the element. The pointer that comes back lets a caller set further
  // fields, as the colour tests do with matchState, and is good while the list keeps the element.
  auto e = std::make_unique<DocMeta>(code, 0, std::move(number), std::move(numberMarks));
  e->text = std::move(text);
  e->marks = std::move(marks);
  e->numberGap = static_cast<std::uint8_t>(gap);
  return list.addTail(std::move(e));
}

// The format of a section file from its format line: the alternate row of column stops
// at bytes 6.. (column + 32), else standard.
int formatOf(const std::string& text) {
  // Level 11 is read from byte 16, so fewer than 17 bytes cannot hold the whole row of stops.
  // Without the leading 0 and 3 there is no format line to read.
  if (text.size() < 17 || text[0] != 0 || text[1] != 3) return zeq::kStandardFormat;
  // Stops five columns apart mark the alternate format: byte 6 must be 37 (32 + 5) and byte 16
  // must be 87 (32 + 55). One stop that differs is enough to make the file standard.
  for (int level = 1; level <= 11; ++level)
    if (static_cast<unsigned char>(text[static_cast<std::size_t>(5 + level)]) - 32 != 5 * level)
      return zeq::kStandardFormat;
  return zeq::kAlternateFormat;
}

// A structure list built from a section file; the text stays alive with the builder.
struct Built {
  // The builder's format is worked out from text, so text has to be filled first. Members are
  // initialised in the order they are declared, not in the order written here.
  explicit Built(const std::string& name) : text(readFixture("sections/" + name)), builder(formatOf(text)) {
    builder.setRange(text.data(), static_cast<int>(text.size()));
    // The argument is 1 when the file starts with a format line (bytes 0 and 3) and 0 when it does
    // not. EXPECT is used because the fatal ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_EQ(builder.collectElements(text.size() >= 2 && text[0] == 0 && text[1] == 3 ? 1 : 0), 1) << name;
  }
  MyMetaList& list() { return *builder.elements; }
  // Takes the format from the list itself, so an alternate section file is drawn in the alternate
  // layout without the test naming it.
  Lines page() { return zeq::htmlPageOf(list(), list().formatIndex, false, false); }
  // Keep this above builder: the constructor reads it to make the builder, and setRange hands over
  // a pointer into its bytes.
  std::string text;
  DocExportMeta builder;
};

// A writer over a list with an output, for driving callbacks one at a time.
struct Writer : HTMLExport {
  // Gives the writer an output at once, since take and the callbacks need somewhere for the lines
  // to go.
  explicit Writer(MyMetaList* list, int format = 0) : HTMLExport(list, format) {
    setOutput(std::make_unique<DEList>());
  }
  // Copies the lines out and starts a fresh output, so the next call returns just what was written
  // in between. The writer's own state, such as inTableLayout, is untouched, which lets a test
  // step through a sequence.
  Lines take() {
    Lines lines(output->lines().begin(), output->lines().end());
    setOutput(std::make_unique<DEList>());
    return lines;
  }
};

// ---- Characters ----

TEST(HtmlConvertChar, ListedBytesGiveTheirEntitiesAndMarkup) {
  // The bytes are listed as int, so those from 0x80 up stay positive when a failure prints them in
  // hex; the cast to char comes at the call.
  MyMetaList list;
  Writer w(&list);
  // clang-format off
  const std::vector<std::pair<int, std::string>> cases = {
      {'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"},
      {'[', "<FONT COLOR=RED>[</FONT>"}, {']', "<FONT COLOR=RED>]</FONT>"},
      {0x80, "&Ccedil;"}, {0x81, "&uuml;"}, {0x82, "&eacute;"}, {0x83, "&acirc;"}, {0x84, "&auml;"},
      {0x85, "&agrave;"}, {0x86, "&aring;"}, {0x87, "&ccedil;"}, {0x88, "&ecirc;"}, {0x89, "&euml;"},
      {0x8A, "&egrave;"}, {0x8B, "&iuml;"}, {0x8C, "&icirc;"}, {0x8D, "&igrave;"}, {0x8E, "&Auml;"},
      {0x8F, "&Aring;"}, {0x90, "&Eacute;"}, {0x91, "&aelig;"}, {0x92, "&AElig;"}, {0x93, "&ocirc;"},
      {0x94, "&ouml;"}, {0x95, "&ograve;"}, {0x96, "&ucirc;"}, {0x97, "&ugrave;"}, {0x98, "&yuml;"},
      {0x99, "&Ouml;"}, {0x9A, "&Uuml;"}, {0x9B, "&cent;"}, {0x9C, "&pound;"}, {0x9D, "&yen;"},
      {0xA0, "&aacute;"}, {0xA1, "&iacute;"}, {0xA2, "&oacute;"}, {0xA3, "&uacute;"},
      {0xAB, "&frac12;"}, {0xAC, "&frac14;"}, {0xAE, "&laquo;"}, {0xAF, "&raquo;"},
      {0xA4, "<sub>6</sub>"}, {0xA5, "<sub>5</sub>"}, {0xA6, "<sub>4</sub>"}, {0xA7, "<sub>3</sub>"},
      {0xA8, "<sub>2</sub>"}, {0xA9, "<sub>1</sub>"}, {0xAA, "<sub>0</sub>"}, {0xAD, "<sub>9</sub>"},
      {0xE0, "<sup>0</sup>"}, {0xE1, "<sup>1</sup>"}, {0xE2, "<sup>-</sup>"}, {0xE4, "<sup>4</sup>"},
      {0xE5, "<sup>5</sup>"}, {0xE6, "<sup>6</sup>"}, {0xE7, "<sup>7</sup>"}, {0xE8, "<sup>8</sup>"},
      {0xE9, "<sup>9</sup>"}, {0xFC, "<sup>3</sup>"}, {0xFD, "<sup>2</sup>"},
      {0xF1, "&#177;"}, {0xF6, "&divide;"}, {0xF8, "&deg;"}, {0xFA, "&middot;"},
      {0xB0, "&nbsp;"}, {0xFF, "&nbsp;"},
      // Plain ASCII stays, controls become blanks, and so does DEL, which the display
      // table keeps a control.
      {'a', "a"}, {'Z', "Z"}, {'0', "0"}, {'\'', "'"}, {' ', " "}, {'~', "~"}, {0x00, " "}, {0x01, " "},
      {0x0A, " "}, {0x1F, " "}, {0x7F, " "},
      // Unlisted bytes from 0x80 up: their code page 437 characters in UTF-8.
      {0xB3, "\xE2\x94\x82"}, {0xBA, "\xE2\x95\x91"}, {0xBB, "\xE2\x95\x97"}, {0xC9, "\xE2\x95\x94"},
      {0xCD, "\xE2\x95\x90"}, {0xDB, "\xE2\x96\x88"}, {0xB1, "\xE2\x96\x92"}, {0xDF, "\xE2\x96\x80"},
      {0x9E, "\xE2\x82\xA7"}, {0x9F, "\xC6\x92"}, {0xE3, "\xCF\x80"}, {0xEC, "\xE2\x88\x9E"},
      {0xF7, "\xE2\x89\x88"}, {0xFB, "\xE2\x88\x9A"}, {0xFE, "\xE2\x96\xA0"}, {0xF0, "\xE2\x89\xA1"},
  };
  // clang-format on
  for (const auto& [byte, want] : cases)
    EXPECT_EQ(w.convertChar(static_cast<char>(byte)), want) << "byte 0x" << std::hex << byte;
}

// Runs all 256 byte values, so the bytes that the table above leaves out are covered as well.
TEST(HtmlConvertChar, NoByteLeavesARawHighByteOrBreaksTheMarkup) {
  MyMetaList list;
  Writer w(&list);
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const std::string s = w.convertChar(static_cast<char>(b));
    // An empty result has to stop the test here, since it would pass the loops over its characters
    // below without a single comparison.
    ASSERT_FALSE(s.empty()) << b;
    EXPECT_EQ(checkHtmlBalance(s), "") << "byte " << b;
    // Either pure ASCII, or exactly the display table's character.
    bool ascii = true;
    for (const char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
      EXPECT_EQ(s, zeq::codepage::cp437ToUtf8(std::string(1, static_cast<char>(b)))) << b;
    }
    // DEL is below 0x80 and so counts as ASCII above; it needs a check of its own.
    for (const char c : s) EXPECT_NE(static_cast<unsigned char>(c), 0x7F) << b;
  }
}

// ---- Bold and underline ----

struct MarksCase {
  // Becomes the end of the test's name through the lambda at the suite's instantiation, so it must
  // be unique and made of letters, digits and underscores.
  const char* name;
  std::string text;
  // One mark per character of text: '*' is bold, '_' underline, '%' both. Other bytes, such as a
  // space, 'x' or '-', leave the character plain.
  std::string marks;
  std::string line;
};

class HtmlAttributes : public ::testing::TestWithParam<MarksCase> {};

// The finished line is read from the writer's output, not from out, and it must be exactly one
// line. The "<br>" at its end comes after the closing tags, so no attribute runs on into the next
// line.
TEST_P(HtmlAttributes, TagsNestAndCloseInnermostFirst) {
  const MarksCase& c = GetParam();
  MyMetaList list;
  Writer w(&list);
  std::string out;
  w.composeLine(c.text, c.marks, out, 1, ' ', nullptr);
  const Lines lines = w.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], c.line);
  EXPECT_EQ(checkHtmlBalance(lines[0]), "");
}

// When both start on one character the underline opens first, so bold is the inner one. An outer
// tag that ends first forces the inner one to close and open again: "abc" with "_%*" opens U at a
// and B at b, and at c writes "</B></U><B>", giving "<U>a<B>b</B></U><B>c</B>".
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlAttributes,
    ::testing::Values(MarksCase{"StartTogetherEndTogetherAtLineEnd", "ab", "%%", "<U><B>ab</B></U><br>"},
                      MarksCase{"StartTogetherEndTogetherInside", "abc", "%% ", "<U><B>ab</B></U>c<br>"},
                      MarksCase{"BoldEndsFirst", "abc", "%_ ", "<U><B>a</B>b</U>c<br>"},
                      MarksCase{"UnderlineEndsWhileBoldGoesOn", "abc", "%* ", "<U><B>a</B></U><B>b</B>c<br>"},
                      MarksCase{"UnderlineInsideBold", "abc", "*%*", "<B>a<U>b</U>c</B><br>"},
                      MarksCase{"BoldInsideUnderline", "abc", "_%_", "<U>a<B>b</B>c</U><br>"},
                      MarksCase{"OuterUnderlineEndsBeforeInnerBold", "abc", "_%*", "<U>a<B>b</B></U><B>c</B><br>"},
                      MarksCase{"OuterBoldEndsBeforeInnerUnderline", "abc", "*%_", "<B>a<U>b</U></B><U>c</U><br>"},
                      MarksCase{"Alternating", "abcd", "*_*_", "<B>a</B><U>b</U><B>c</B><U>d</U><br>"},
                      MarksCase{"UnmarkedIsPlain", "a<b", "x-y", "a&lt;b<br>"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(HtmlAttributes, PopAndCloseGiveBackTheOuterState) {
  MyMetaList list;
  Writer w(&list);
  std::string out;
  // Saves the state to return to: 1 is bold, and the 3 passed to the pop below is bold and
  // underline together. The push writes nothing, as the comparison covers the whole of out.
  w.pushAttributes(out, 1);
  // Back to bold: the underline, opened with it and so outside it, closes, and the bold
  // opens again inside nothing.
  EXPECT_EQ(w.popAttributes(out, 3), 1);
  EXPECT_EQ(out, "</B></U><B>");
  EXPECT_EQ(w.skipNextLine, 1);
  // A saved -1 asks for no change: the pop returns the 255 it was given. Together the pop and the
  // close that follows add a single "</B>".
  w.pushAttributes(out, -1);
  EXPECT_EQ(w.popAttributes(out, 255), 255);
  w.closeAttributes(out, 1);
  EXPECT_EQ(out, "</B></U><B></B>");
}

// ---- Layout transitions ----

struct Transition {
  // The writer's inTableLayout before the call: 1 is an open title cell, 2 an open content cell, 3
  // an open full-width cell.
  int state;
  // The argument to setLayoutMode. Mode 4 keeps whichever cell is open and opens a full-width one
  // if there is none; mode 9 closes what is open and ends the page's tables.
  int mode;
  Lines lines;
  // The state afterwards, which is not always the mode asked for: 4 from state 0 ends in 3, 9 ends
  // in -1, and an unknown mode leaves the state as it was.
  int next;
};

// Every pair, by hand. States 1-3 have a cell open; every other state has nothing open.
const std::vector<Transition> kTransitions = {
    {0, 0, {}, 0},
    {0, 1, {T, R, L}, 1},
    {0, 2, {T, R, LE, D}, 2},
    {0, 3, {T, R, V}, 3},
    {0, 4, {T, R, V}, 3},
    {0, 9, {}, -1},
    {1, 0, {xD, E, xR, xT}, 0},
    {1, 1, {xD, E, xR, R, L}, 1},
    {1, 2, {xD, D}, 2},
    {1, 3, {xD, E, xR, xT, T, R, V}, 3},
    {1, 4, {}, 1},
    {1, 9, {xD, E, xR, xT}, -1},
    {2, 0, {xD, xR, xT}, 0},
    {2, 1, {xD, xR, R, L}, 1},
    {2, 2, {}, 2},
    {2, 3, {xD, xR, xT, T, R, V}, 3},
    {2, 4, {}, 2},
    {2, 9, {xD, xR, xT}, -1},
    {3, 0, {xD, xR, xT}, 0},
    {3, 1, {xD, xR, xT, T, R, L}, 1},
    {3, 2, {xD, xR, xT, T, R, LE, D}, 2},
    {3, 3, {}, 3},
    {3, 4, {}, 3},
    {3, 9, {xD, xR, xT}, -1},
    {-1, 1, {T, R, L}, 1},
    {-1, 2, {T, R, LE, D}, 2},
    {-1, 3, {T, R, V}, 3},
    {-1, 4, {T, R, V}, 3},
    {-1, 9, {}, -1},
    {-1, 0, {}, 0},
    {7, 1, {T, R, L}, 1},
    {7, 9, {}, -1},
    // Modes the table does not know change nothing.
    {0, 5, {}, 0},
    {1, 5, {}, 1},
    {2, -3, {}, 2},
    {3, 8, {}, 3},
};

TEST(HtmlLayout, EveryTransitionEmitsItsLinesAndOnlyClosesWhatIsOpen) {
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE("from " + std::to_string(t.state) + " to " + std::to_string(t.mode));
    MyMetaList list;
    Writer w(&list);
    // Reach the state the way the page does, so the lines before it are the real ones.
    Lines before;
    // States 1 to 3 promise an open cell, so setLayoutMode has to open it and its lines are kept
    // for the page check. The others have nothing open, and 7 is not reachable through a mode, so
    // they are set directly.
    if (t.state >= 1 && t.state <= 3) {
      w.setLayoutMode(t.state);
      before = w.take();
    } else {
      w.inTableLayout = t.state;
    }
    ASSERT_EQ(w.inTableLayout, t.state);
    w.setLayoutMode(t.mode);
    EXPECT_EQ(w.take(), t.lines);
    EXPECT_EQ(w.inTableLayout, t.next);
    // Closes whatever the transition left open. Only then do the opening lines, the transition and
    // these lines make a complete page that can be checked.
    w.setLayoutMode(9);
    const Lines after = w.take();
    expectValidPage(concat({{"<HTML><BODY>"}, before, t.lines, after, {kEnd}}), "as a page");
  }
}

TEST(HtmlLayout, TheTableCoversEveryStateAndMode) {
  // Each (state, mode) with state 0-3 and mode 0-4, 9 leads to a state whose closing is
  // balanced with what was opened: checked by walking every path of two steps.
  const int modes[] = {0, 1, 2, 3, 4, 9};
  // Six modes in three nested loops make 216 sequences, each closed with mode 9. Only the balance
  // is checked here; the exact lines are the table's business above.
  for (const int a : modes)
    for (const int b : modes)
      for (const int c : modes) {
        MyMetaList list;
        Writer w(&list);
        w.setLayoutMode(a);
        w.setLayoutMode(b);
        w.setLayoutMode(c);
        w.setLayoutMode(9);
        const Lines lines = w.take();
        EXPECT_EQ(checkHtmlBalance(joined(lines)), "") << a << " " << b << " " << c;
      }
}

// ---- Whole pages ----

TEST(HtmlPage, EmptyListClosesOnlyThePre) {
  // With no elements there is no body, so no table is opened in either format and the two pages
  // are the same.
  MyMetaList list;
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  EXPECT_EQ(page, concat({kPageHead, {kPreEnd, kEnd}}));
  expectValidPage(page, "empty list");
  MyMetaList alternate(1);
  EXPECT_EQ(zeq::htmlPageOf(alternate, 1, false, false), page);
}

TEST(HtmlPage, TitleThenTwoItems) {
  MyMetaList list;
  // The codes used in these lists: -11 is the header inside the PRE, -5 a PART line, -6 a title,
  // -7 a full-width text line, -1 a note and -2 a blank line. A positive code is an item at that
  // level.
  add(list, -11, "SECTION 1");
  // The gap of 2 becomes the two spaces in "1.1  " on the number's line.
  add(list, -6, "SUMMARY", "", "1.1", "", 2);
  add(list, 1, "First.", "", ".1");
  add(list, 1, "Second.", "", ".2");
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  // The body opens its first row with an empty title cell and an open content cell before it looks
  // at an element. A title that comes first therefore closes that row while it is still empty and
  // starts another.
  const Lines want = concat({kPageHead,
                             {"SECTION 1", kPreEnd, T, R, LE, D},
                             {xD, xR, R, L, "1.1  ", "SUMMARY<br>"},
                             // The title cell closes and the content cell opens: "</td>", "<td>".
                             {xD, D, "", ".1", nbsp(2) + "First.<br>"},
                             // A second item adds no table lines.
                             {"", ".2", nbsp(2) + "Second.<br>"},
                             {xD, xR, xT, kEnd}});
  EXPECT_EQ(page, want);
  expectValidPage(page, "title then two items");
}

TEST(HtmlPage, ItemThenTextLineThenTitle) {
  MyMetaList list;
  add(list, -11, "H");
  add(list, 1, "Item.", "", ".1");
  add(list, -7, "a<b c");
  // The page ends on a title here, so its closing lines include the empty right cell; the row
  // would otherwise have one cell instead of two.
  add(list, -6, "NEXT", "", "1.2", "", 1);
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  const Lines want = concat({kPageHead,
                             {"H", kPreEnd, T, R, LE, D},
                             {"", ".1", nbsp(2) + "Item.<br>"},
                             // The two-column table closes and a full-width one opens.
                             {xD, xR, xT, T, R, V, "a&lt;b&nbsp;c<br>"},
                             // And back to a new two-column table.
                             {xD, xR, xT, T, R, L, "1.2 ", "NEXT<br>"},
                             {xD, E, xR, xT, kEnd}});
  EXPECT_EQ(page, want);
  expectValidPage(page, "item, text line, title");
}

TEST(HtmlPage, PartNoteBlankLinesAndContinuationLines) {
  MyMetaList list;
  add(list, -11, "H", "*");
  // The four marks cover "PART" alone, and the rest of the line stays plain. The number comes from
  // the text: the separate number "1" adds no line of its own.
  add(list, -5, "PART 1  GENERAL", "****", "1");
  add(list, -2, "");
  // The nine marks cover "SPEC NOTE". The "<br>" splits the note into two page lines, and the blue
  // FONT stays open across both.
  add(list, -1, "SPEC NOTE: x<br>more", "*********");
  // The text of a -3 element does not show; it gives the same blank line as the -2 above.
  add(list, -3, "ignored");
  // A line after "<br>" gets an indentation line of its own, four "&nbsp;" for level 1, in place
  // of the number and its padding.
  add(list, 1, "One<br>two", "", ".1");
  add(list, 2, "Deep", "", ".1");
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  const Lines want = concat({kPageHead,
                             {"<B>H</B>", kPreEnd, T, R, LE, D},
                             // PART lines and notes keep their blanks; only text lines turn them into "&nbsp;".
                             {xD, xR, R, L, "<B>PART</B> 1  GENERAL", "<br>"},
                             {"&nbsp;<br>"},
                             {xD, D, "<FONT COLOR=BLUE><B>SPEC NOTE</B>: x<br>", "more<br>", "</FONT>"},
                             {"&nbsp;<br>"},
                             {"", ".1", nbsp(2) + "One<br>", nbsp(4), "two<br>"},
                             {nbsp(4), ".1", nbsp(2) + "Deep<br>"},
                             {xD, xR, xT, kEnd}});
  EXPECT_EQ(page, want);
  expectValidPage(page, "part, note, blank lines, items");
}

TEST(HtmlPage, WithoutAHeaderThePreClosesBeforeTheBody) {
  MyMetaList list;
  add(list, -2, "");
  add(list, 1, "Text", "", ".1");
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  EXPECT_EQ(
      page,
      concat({kPageHead, {kPreEnd, T, R, LE, D, "&nbsp;<br>", "", ".1", nbsp(2) + "Text<br>"}, {xD, xR, xT, kEnd}}));
  expectValidPage(page, "no header");

  // An empty header text makes no header either (what a section starting with an empty
  // line gives).
  MyMetaList second;
  add(second, -11, "");
  add(second, -6, "T", "", "1.1", "", 1);
  const Lines page2 = zeq::htmlPageOf(second, 0, false, false);
  EXPECT_EQ(page2, concat({kPageHead, {kPreEnd, T, R, LE, D, xD, xR, R, L, "1.1 ", "T<br>", xD, E, xR, xT, kEnd}}));
  expectValidPage(page2, "empty header");
}

TEST(HtmlPage, AlternateFormatWithAndWithoutHeader) {
  for (const bool header : {true, false}) {
    SCOPED_TRACE(header ? "with header" : "without header");
    // The list and htmlPageOf are both given format 1. The elements include a -7 text line, which
    // in the standard format would close the table and open another.
    MyMetaList list(1);
    if (header) add(list, -11, "H");
    add(list, 1, "One", "", ".1");
    add(list, 2, "Two<br>more", "", ".1");
    add(list, -7, "plain");
    const Lines page = zeq::htmlPageOf(list, 1, false, false);
    // The body stays in one full-width cell; no layout changes between elements.
    const Lines want = concat({kPageHead,
                               header ? Lines{"H"} : Lines{},
                               {kPreEnd, T, R, V},
                               {"", ".1", nbsp(2) + "One<br>"},
                               {nbsp(4), ".1", nbsp(2) + "Two<br>", nbsp(4), "more<br>"},
                               {"plain<br>"},
                               {xD, xR, xT, kEnd}});
    EXPECT_EQ(page, want);
    expectValidPage(page, "alternate");
  }
}

TEST(HtmlPage, HeaderPageFieldShowsOneAndEndsTheLine) {
  MyMetaList list;
  // "TITLE  " is seven characters, so the '%' marks start at the P of "PAGE". The underline and
  // bold close before the number, 12 is replaced by 1, and " end" is dropped, while the text after
  // "<br>" still makes its own line.
  add(list, -11, "TITLE  PAGE 12 end<br>SECOND", "**     %%%%%%%%");
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  // Guards the two fixed indexes below: a shorter page ends the test here instead of reading past
  // the end.
  ASSERT_GE(page.size(), 5u);
  EXPECT_EQ(page[3], "<B>TI</B>TLE  <U><B>PAGE </B></U>1");
  EXPECT_EQ(page[4], "SECOND");
  expectValidPage(page, "page field");
}

TEST(HtmlPage, NumberLengthDecidesThePadding) {
  // The padding is four less the number's length and not below zero: ".1" gets 4 - 2 = 2, and
  // "1.234", at five characters, gets none.
  const std::vector<std::pair<std::string, int>> cases = {{"1", 3}, {".1", 2}, {".12", 1}, {".123", 0}, {"1.234", 0}};
  for (const auto& [number, pads] : cases) {
    MyMetaList list;
    Writer w(&list);
    std::string out;
    // The callback is tried alone first, then the same count is looked for in a whole page, where
    // the number has a line to itself and the padding starts the next one.
    w.afterItemNumber(out, static_cast<int>(number.size()));
    EXPECT_EQ(out, nbsp(pads)) << number;
    add(list, 1, "x", "", number);
    const Lines page = zeq::htmlPageOf(list, 0, false, false);
    const auto at = std::find(page.begin(), page.end(), number);
    ASSERT_NE(at, page.end()) << number;
    ASSERT_NE(at + 1, page.end());
    EXPECT_EQ(*(at + 1), nbsp(pads) + "x<br>") << number;
  }
}

TEST(HtmlPage, IndentationLinesFollowTheColumnStops) {
  // (level, first line) -> "&nbsp;" count: the level's column less level 1's, less one.
  const std::vector<std::tuple<int, int, int>> cases = {{1, 1, 0}, {1, 0, 4},   {2, 1, 4},   {2, 0, 4},
                                                        {3, 1, 9}, {10, 1, 44}, {11, 1, 49}, {11, 0, 49}};
  // With stops five columns apart, level 3 gives 15 - 5 - 1 = 9 and level 11 gives 55 - 5 - 1 =
  // 49. Level 1 would come to -1 and gets none on its first line; its continuation lines take the
  // 4 of level 2. Both formats must agree.
  for (const int format : {0, 1}) {
    for (const auto& [level, first, count] : cases) {
      MyMetaList list(format);
      Writer w(&list, format);
      w.beginElement(level, first);
      // A count of zero still expects one line, an empty one. That is the "" in front of level-1
      // numbers in the expected pages.
      EXPECT_EQ(w.take(), Lines{nbsp(count)}) << "format " << format << " level " << level << " first " << first;
    }
  }
  MyMetaList list;
  Writer w(&list);
  // Includes 0 and 12, the values just outside the levels 1 to 11. These codes must write no line
  // at all, not an empty one.
  for (const int code : {-5, -6, -7, -1, -4, 12, 0}) w.beginElement(code, 1);
  EXPECT_EQ(w.take(), Lines{}) << "codes that are no item";
}

TEST(HtmlPage, TextLinesEscapeTheirCharacters) {
  // Spaces inside the FONT tags must stay plain while those of the text become "&nbsp;". A
  // "[______]" run is wrapped once as a whole, but the brackets of "[a]" one by one. In the last
  // case the literal is split before the 3 because a hex escape takes in every hex digit that
  // follows it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a<b", "a&lt;b<br>"},
      {"a b  c", "a&nbsp;b&nbsp;&nbsp;c<br>"},
      {"x \"y\" & z>", "x&nbsp;&quot;y&quot;&nbsp;&amp;&nbsp;z&gt;<br>"},
      {"[______] [a]", "<FONT COLOR=RED>[______]</FONT>&nbsp;<FONT COLOR=RED>[</FONT>a<FONT COLOR=RED>]</FONT><br>"},
      {"<script>", "&lt;script&gt;<br>"},
      {"\xC9\xCD\xBB \x82", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97&nbsp;&eacute;<br>"},
      {"\xAE" "q\xAF 6\xF6" "3", "&laquo;q&raquo;&nbsp;6&divide;3<br>"},
  };
  for (const auto& [text, want] : cases) {
    MyMetaList list;
    add(list, -7, text);
    const Lines page = zeq::htmlPageOf(list, 0, false, false);
    EXPECT_EQ(page, concat({kPageHead, {kPreEnd, T, R, LE, D, xD, xR, xT, T, R, V, want, xD, xR, xT, kEnd}})) << text;
    expectValidPage(page, text);
  }
}

TEST(HtmlPage, BoxDrawingAndAccentsShowAsTheirCharacters) {
  MyMetaList list;
  add(list, -11, "\xC9\xCD\xBB \x82t\x82");
  add(list, -7, "\xBA caf\x82 \xBA");
  const Lines page = zeq::htmlPageOf(list, 0, false, false);
  expectValidPage(page, "box drawing");
  const std::string shown = shownText(page);
  // In the header a space stays a space, so the search has a plain one between the box corner and
  // the accented letter.
  EXPECT_NE(shown.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA9t\xC3\xA9"), std::string::npos) << shown;
  // In a text line the space was written as "&nbsp;", so it comes back as the UTF-8 bytes C2 A0.
  EXPECT_NE(shown.find("\xE2\x95\x91\xC2\xA0" "caf\xC3\xA9\xC2\xA0\xE2\x95\x91"), std::string::npos) << shown;
}

TEST(HtmlPage, ComparedElementsAreWrappedInTheirColours) {
  Built base("html_base.mas");
  Built viewed("html_viewed.mas");
  // The alignment sets the match states that the colours come from, and brings the removed item of
  // the base into the viewed list, so one page shows both kinds of change.
  ASSERT_NE(viewed.builder.alignMetaLists(base.builder), zeq::CompareScope::None);
  const Lines page = viewed.page();
  expectValidPage(page, "compared page");
  const std::string deletedBegin = "<strike><font color=\"#800080\">";
  const std::string addedBegin = "<font color=\"#006600\"><strong><em>";
  // Joins the lines between the first begin line and the next end line, leaving both out. A
  // missing marker gives a bracketed word that cannot equal the expected text, so the failure
  // shows which of the two was absent.
  const auto block = [&](const std::string& begin, const std::string& end) {
    const auto from = std::find(page.begin(), page.end(), begin);
    if (from == page.end()) return std::string("(none)");
    const auto to = std::find(from, page.end(), end);
    if (to == page.end()) return std::string("(not closed)");
    std::string s;
    for (auto it = from + 1; it != to; ++it) s += *it + "\n";
    return s;
  };
  // The leading newline is the empty indentation line of a level-1 item, which lies inside the
  // colour lines along with the number and text.
  EXPECT_EQ(
      block(deletedBegin, "</font></strike>"),
      "\n<B>.2</B>\n&nbsp;&nbsp;<B>Relate</B>d: caf&eacute; \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 removed item.<br>\n");
  EXPECT_EQ(block(addedBegin, "</em></strong></font>"),
            "\n<U>.4</U>\n&nbsp;&nbsp;<U>Prot</U>ect board from rain.<br>\n");
  // Unchanged elements have no colour lines: one of each.
  EXPECT_EQ(std::count(page.begin(), page.end(), deletedBegin), 1);
  EXPECT_EQ(std::count(page.begin(), page.end(), addedBegin), 1);
}

TEST(HtmlPage, ColourLinesByState) {
  for (const int state : {0, 1, 2, 3, 4, 5}) {
    MyMetaList list;
    // A text line needs a change of layout first. The expected page has the new table opened
    // before the colour lines and closed after them, so the colour tags do not straddle a cell.
    add(list, -7, "t")->matchState = state;
    Writer w(&list);
    w.runWithList(0, 0);
    const Lines page = w.take();
    const Lines colours = state == 5   ? Lines{"<strike><font color=\"#800080\">", "t<br>", "</font></strike>"}
                          : state == 4 ? Lines{"<font color=\"#006600\"><strong><em>", "t<br>", "</em></strong></font>"}
                                       : Lines{"t<br>"};
    EXPECT_EQ(page, concat({kPageHead, {kPreEnd, T, R, LE, D, xD, xR, xT, T, R, V}, colours, {xD, xR, xT, kEnd}}))
        << state;
    expectValidPage(page, "state " + std::to_string(state));
  }
}

// ---- Fixtures and generated sections through both checkers ----

TEST(HtmlPage, FixturePagesAreValid) {
  for (const char* name : {"html_mixed.mas", "html_alternate.mas", "html_alternate_noheader.mas", "html_noheader.mas",
                           "html_base.mas", "html_viewed.mas", "compare_base.mas", "struct_title_item.mas",
                           "struct_french.mas", "route_standard.mas", "tool_base.mas"}) {
    // The html_base and html_viewed files are drawn here without being aligned to one another, as
    // ordinary sections.
    Built b(name);
    expectValidPage(b.page(), name);
  }
}

TEST(HtmlPage, FixturePagesHaveTheirShape) {
  {
    Built b("html_mixed.mas");
    const Lines page = b.page();
    ASSERT_GE(page.size(), 6u);
    EXPECT_EQ(page[3], "<B>SECTION</B> 09 21 16" + std::string(34, ' ') + "<U><B>PAGE </B></U>1");
    EXPECT_EQ(page[4], "GYPSUM BOARD &amp; &lt;TRIM&gt; &quot;ASSEMBLIES&quot;");
    EXPECT_EQ(page[5], kPreEnd);
    const std::string all = joined(page);
    EXPECT_NE(all.find("<FONT COLOR=RED>[______]</FONT>"), std::string::npos);
    EXPECT_NE(all.find(nbsp(49) + "\n.1\n"), std::string::npos) << "level-11 item indentation";
    EXPECT_NE(all.find("DEL&nbsp; ,&nbsp;cm<sup>2</sup>."), std::string::npos);
  }
  for (const char* name : {"html_alternate.mas", "html_alternate_noheader.mas"}) {
    Built b(name);
    ASSERT_EQ(b.list().formatIndex, 1) << name;
    const Lines page = b.page();
    const auto pre = std::find(page.begin(), page.end(), kPreEnd);
    ASSERT_NE(pre, page.end()) << name;
    // The full-width cell opens directly after the PRE, and the checks below find its closing
    // lines at the very end and one table in total, so no element in between changed the layout.
    EXPECT_EQ(Lines(pre + 1, pre + 4), (Lines{T, R, V})) << name;
    EXPECT_EQ(Lines(page.end() - 4, page.end()), (Lines{xD, xR, xT, kEnd})) << name;
    EXPECT_EQ(std::count(page.begin(), page.end(), T), 1) << name;
  }
}

TEST(HtmlPage, GeneratedSectionsAreValid) {
  for (const bool french : {false, true}) {
    zeq::bench::SectionShape shape;
    shape.elements = 300;
    shape.french = french;
    shape.seed = french ? 77 : 3300;
    // The builder is given a pointer into this string, so it is kept in a variable declared before
    // the builder and outlives it.
    const std::string text = zeq::bench::generateSection(shape).text();
    DocExportMeta b(0);
    // The language is set in two places, on the builder that parses the text and in the call that
    // makes the page, and the two have to match.
    b.french = french;
    b.setRange(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(b.collectElements(1), 1);
    expectValidPage(zeq::htmlPageOf(*b.elements, 0, french, false), french ? "generated, French" : "generated");
  }
}

// Random elements with random bytes and marks: the tags still balance.
TEST(HtmlPage, RandomListsStayBalanced) {
  // A fixed seed gives the same lists on each run. The draws use the remainder instead of the
  // library's distributions, whose results may differ between standard libraries.
  std::mt19937 rng(1234);
  const int codes[] = {-11, -9, -8, -7, -6, -5, -3, -2, -1, 1, 2, 5, 11};
  const char markBytes[] = {'*', '_', '%', ' ', 'x'};
  for (int round = 0; round < 300; ++round) {
    const int format = static_cast<int>(rng() % 2);
    MyMetaList list(format);
    const int n = static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) {
      const int code = codes[rng() % std::size(codes)];
      std::string text;
      std::string marks;
      const int len = static_cast<int>(rng() % 30);
      for (int k = 0; k < len; ++k) {
        // A "<br>" adds four characters to the text but one mark, and the blank added below adds
        // none. The marks so fall out of step with the text and are often shorter, which the
        // writer has to cope with.
        text += (rng() % 9 == 0) ? std::string("<br>") : std::string(1, static_cast<char>(rng() % 256));
        marks += markBytes[rng() % std::size(markBytes)];
      }
      if (rng() % 5 == 0) text += "[______]";
      DocMeta* e = add(list, code, text, marks, code > 0 ? ".1" : (code == -6 ? "1.1" : ""), "%*", 2);
      // States 0 to 5 take in both colours, so their tags get mixed with bold, underline and the
      // layout changes.
      e->matchState = static_cast<int>(rng() % 6);
    }
    const Lines page = zeq::htmlPageOf(list, format, false, false);
    ASSERT_EQ(checkHtmlBalance(joined(page)), "") << "round " << round << "\n" << joined(page);
    // Writing a file and starting xmllint is left to the first ten rounds; the balance check above
    // runs on all 300.
    if (round < 10) expectValidPage(page, "random round " + std::to_string(round));
  }
}

// ---- The file helper ----

TEST(HtmlPageFile, WritesOneFileLinePerPageLine) {
  const ScratchDir scratch("zeq-html-writer");
  const std::string path = scratch / "out.htm";
  // Page lines end in CR LF in the file, but a newline inside a line is written as it stands:
  // "b\nc" keeps its bare LF.
  EXPECT_EQ(zeq::writeHtmlPage(path, Lines{"a", "", "b\nc"}), 0);
  EXPECT_EQ(readFile(path), std::string("a\r\n\r\nb\nc\r\n"));
  DEList list;
  list.addLine("x");
  // Writes to the same path as before, and the file must then hold this page alone: a page
  // replaces the file and is not added to it.
  EXPECT_EQ(zeq::writeHtmlPage(path, list), 0);
  EXPECT_EQ(readFile(path), "x\r\n");
  // The helper does not create a missing directory; it reports the failure as -48.
  EXPECT_EQ(zeq::writeHtmlPage(scratch / "missing/out.htm", Lines{"a"}), -48);
}

// ---- The checker itself ----

TEST(HtmlCheck, FindsTheFaultsItIsFor) {
  // The flag tells whether the page should pass. Among the good ones, a '>' inside quotes does not
  // end the tag and a "<b>" inside a comment does not count. A "tr" left open is a fault here,
  // although HTML lets its end tag be omitted.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"<HTML><body>a<br>b<BR/></BODY></html>", true},
      {"<p><meta charset=\"utf-8\"><img src='x>y'></p>", true},
      {"<!-- <b> --><!DOCTYPE html><i>&amp;&#177;&#xA0;</i>", true},
      {"<U><B>a</U></B>", false},
      {"<b>a", false},
      {"</td>", false},
      {"a<b", false},
      {"a < b", false},
      {"&laquo x", false},
      {"& x", false},
      {"<br></br>", false},
      {"<b", false},
      {"<table><tr></table>", false},
  };
  for (const auto& [html, ok] : cases) EXPECT_EQ(checkHtmlBalance(html).empty(), ok) << html;
  EXPECT_NE(checkHtmlBalance("x\n<U><B>a</U>").find("line 2"), std::string::npos);
}

}  // namespace
