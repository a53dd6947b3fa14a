/*
 * Runs the export framework over line-pair text and checks what it makes of each line. Text builds
 * the bytes, Writer::runOver sets them as the range and starts a pass, and the recording writer
 * logs the calls it receives. Tests then compare either the element records, through elements(),
 * or the order of calls, through callsNamed(), bodyCalls() and structure(). Settings such as
 * blankLinesToSkip, paragraphMode and french go in before the run, and each writer serves one
 * pass. Damaged bytes and two whole sections from fixtures finish the set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "recording_writer.hpp"
#include "text/export_framework.hpp"
#include "tests/text/section_text_builder.hpp"
#include "tests/support/files.hpp"

namespace {

using zeq::testing_support::readFixture;
using zeq::DEList;
using zeq::DocStrsList;
using zeq::test_support::RecordingWriter;

// ---- Building line-pair text ----

using zeq::test_support::at;
using zeq::test_support::Text;

// A header line and the blank line that ends the header, ahead of the body under test.
Text withHeader() {
  // The empty line is what closes the header, so a body added behind it starts after the records
  // "-11:H" and "-2:<blank>". Without it the body lines would be taken as further header lines.
  Text t;
  t.line("H").line("");
  return t;
}

// A recording writer with an output list and element records. Blank lines put a marker
// line into their record, so that every element shows in the records.
struct Writer : RecordingWriter {
  // The writer takes ownership of both lists. The element list holds the records that elements()
  // reads back, the output list the plain lines that LineModeElementStarts compares.
  explicit Writer(int readMode = 0) : RecordingWriter(readMode) {
    setOutput(std::make_unique<DEList>());
    setElementList(std::make_unique<DocStrsList>());
  }
  // The base call comes first so that endBlankLine() is logged ahead of the marker. The marker
  // goes through emitLine, which is logged too and also reaches the output, so tests that compare
  // full traces or output lines switch keepBlankMarker off.
  void endBlankLine() override {
    RecordingWriter::endBlankLine();
    if (keepBlankMarker) {
      std::string marker = "<blank>";
      emitLine(marker);
    }
  }
  bool keepBlankMarker = true;

  // The range is set as a pointer and a length into the caller's string, so that string must live
  // until run returns. A temporary in the same expression, as in
  // runOver(withHeader().line("x").bytes), lives long enough. With skipFirstLine set the result is
  // false when there is no line to skip.
  bool runOver(const std::string& bytes, int skipFirstLine = 0) {
    setRange(bytes.data(), static_cast<int>(bytes.size()));
    return run(skipFirstLine);
  }

  // One entry per element: its code, then its non-empty lines joined by '|'.
  std::vector<std::string> elements() const {
    // An element with code 1 and the lines ".1", "" and "One" becomes "1:.1|One". Empty lines are
    // left out because the route emits them around titles and between items, where they'd only
    // clutter the expected lists; an element with nothing else shows as its bare code, such as
    // "-9:".
    std::vector<std::string> r;
    for (const auto& e : *elementRecords) {
      std::string s = std::to_string(e.code) + ":";
      bool firstLine = true;
      for (const auto& l : e.lines) {
        if (l.empty()) continue;
        if (!firstLine) s += '|';
        s += l;
        firstLine = false;
      }
      r.push_back(s);
    }
    return r;
  }

  // The structure log of the body: after the blank line that ends a one-line header, up
  // to the trailer.
  std::vector<std::string> bodyCalls() const {
    // Cuts at the first endBlankLine(), so it fits only texts whose header ends in a blank line,
    // and the cut drops that call itself. If either mark is missing or they stand in the wrong
    // order the result is empty, which makes a comparison with a real trace fail instead of
    // reading past the end.
    const std::vector<std::string> all = structure();
    const auto from = std::find(all.begin(), all.end(), "endBlankLine()");
    const auto to = std::find(all.begin(), all.end(), "beginTrailer()");
    if (from == all.end() || to == all.end() || to < from) return {};
    return {std::next(from), to};
  }

  // Compares the whole name in front of the bracket, so asking for "emitLine" does not bring in
  // "emitComposedLine". The calls keep their logged order, which lets a test check how two kinds
  // of call alternate.
  std::vector<std::string> callsNamed(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> kept;
    for (const auto& c : calls) {
      const std::string_view name = std::string_view(c).substr(0, c.find('('));
      if (std::find(names.begin(), names.end(), name) != names.end()) kept.push_back(c);
    }
    return kept;
  }
};

// ---- What each line becomes ----

struct RouteCase {
  // A readMode of 1 selects the alternate columns, 0 the standard ones. Both numbers come last and
  // have defaults, so that ordinary cases can leave them out.
  const char* name;
  Text text;
  std::vector<std::string> elements;
  int readMode = 0;
  int blankLinesToSkip = 0;
};

// Prints only the name when a case fails; GoogleTest would otherwise dump the bytes of the whole
// struct.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ParseRouteElementsTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ParseRouteElementsTest, LinesBecomeTheseElements) {
  const RouteCase& c = GetParam();
  Writer w(c.readMode);
  // Has to be set before the run, which counts it down. With 3, the header's blank line and the
  // one behind it vanish, the text line clears the remaining one, and the next blank line is an
  // element again.
  w.blankLinesToSkip = c.blankLinesToSkip;
  ASSERT_TRUE(w.runOver(c.text.bytes));
  EXPECT_EQ(w.elements(), c.elements);
}

// Records that nearly every case shares. The blank one has text only because Writer::endBlankLine
// adds its marker, and the trailer's lines are all empty, so nothing follows its colon.
const std::string kHeader = "-11:H";
const std::string kBlank = "-2:<blank>";
const std::string kTrailer = "-9:";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRouteElementsTest,
    ::testing::Values(
        // Levelled lines, even empty ones, do not end the header; a line of blanks is
        // empty once trimmed and does; what follows is body even when it looks like
        // header.
        RouteCase{"HeaderEndsAtFirstControlZeroEmptyLine",
                  Text{}.line("SECTION 01").line(1, "INDENTED").line(3, "").line("   ").line("LOOKS LIKE HEADER"),
                  {"-11:SECTION 01|" + at(22, "INDENTED") + "|" + std::string(31, ' '), kBlank,
                   "-7:LOOKS LIKE HEADER", kTrailer}},
        RouteCase{"HeaderRunsToTheEnd", Text{}.line("ONLY HEADER"), {"-11:ONLY HEADER", kTrailer}},
        RouteCase{"PartLines",
                  withHeader()
                      .line("PART 4 - X")
                      .line("PART X")
                      .line("PARTIE 2 - PRODUITS")
                      .line("PART   3 - EXECUTION")
                      .line(1, "PART 1 - GENERAL")
                      .line("Part 1 - General")
                      .line("PARTS 1"),
                  {kHeader, kBlank, "-7:PART 4 - X", "-7:PART X", "-5:PARTIE 2 - PRODUITS", "-5:PART   3 - EXECUTION",
                   "-7:" + at(22, "PART 1 - GENERAL"), "-7:Part 1 - General", "-7:PARTS 1", kTrailer}},
        RouteCase{"TitleAndItemFromTheSameLines",
                  withHeader().line(at(1, "1.1 GENERAL") + std::string(10, ' ') + ".1 First part").line(
                      "    TITLE2" + std::string(11, ' ') + "more"),
                  {kHeader, kBlank, "-6:1.1 GENERAL|    TITLE2", "1:.1|First part|more", kTrailer}},
        RouteCase{"LevelledItemEndsControlZeroItem",
                  withHeader().line(at(22, ".1 One")).line(2, ".1 Sub").line(at(22, "tail")),
                  {kHeader, kBlank, "1:.1|One", "2:.1|Sub", "-7:" + at(22, "tail"), kTrailer}},
        // A levelled line that starts nothing continues a control-0 item; after it a
        // control-0 item is a new call.
        RouteCase{"LevelledContinuationThenNewItem",
                  withHeader().line(at(22, ".1 One")).line(1, "goes on").line(at(22, ".2 Two")),
                  {kHeader, kBlank, "1:.1|One|goes on", "1:.2|Two", kTrailer}},
        RouteCase{"SecondControlZeroItemGetsItsOwnElement",
                  withHeader().line(at(22, ".1 One")).line(at(27, ".1 Sub")).line(at(72, ".9 Deep")).line(""),
                  {kHeader, kBlank, "1:.1|One", "2:.1|Sub", "7:.9|Deep", kBlank, kTrailer}},
        RouteCase{"ControlZeroNoteIsAnItemOfItsOwn",
                  withHeader().line(at(22, "SPEC NOTE: edit")).line(at(22, "R\x90" "DACTEUR: voir")),
                  {kHeader, kBlank, "-1:SPEC NOTE: edit", "-1:R\x90" "DACTEUR: voir", kTrailer}},
        RouteCase{"DirectivesInAnyCaseAreNoElement",
                  withHeader()
                      .line("$TABLE")
                      .line("$page 2")
                      .line("$Cols 3 R 5")
                      .line("$end")
                      .line("$SPACE 2")
                      .line("$Reset")
                      .line("$foot")
                      .line("$other")
                      .line("$"),
                  {kHeader, kBlank, "-7:$other", "-7:$", kTrailer}},
        RouteCase{"DollarLineEndsItem", withHeader().line(at(22, ".1 One")).line("$TABLE").line(at(22, "x")),
                  {kHeader, kBlank, "1:.1|One", "-7:" + at(22, "x"), kTrailer}},
        // After a levelled line an unlevelled one is no continuation.
        RouteCase{"ControlZeroAfterLevelledLineEndsItem",
                  withHeader().line(2, ".1 Sub").line(2, "more").line(at(27, "plain")),
                  {kHeader, kBlank, "2:.1|Sub|more", "-7:" + at(27, "plain"), kTrailer}},
        // A margin-only line inside an item breaks its paragraph and is no text of it.
        RouteCase{"MarginLineInsideItem", withHeader().line(at(22, ".1 One")).line("LEFT").line(at(22, "two")),
                  {kHeader, kBlank, "1:.1|One|two", kTrailer}},
        RouteCase{"BlankLinesAtTheEndMakeNoElement", withHeader().line(at(22, ".1 One")),
                  {kHeader, kBlank, "1:.1|One", kTrailer}},
        // The header's blank line and the next are skipped; the text clears the rest.
        RouteCase{"BlankLinesToSkip", withHeader().line("").line("x").line(""), {kHeader, "-7:x", kBlank, kTrailer},
                  0, 3},
        // An item number without a blank after it stays text, as in the structure list.
        RouteCase{"NumberWithoutText", withHeader().line(at(22, ".12")), {kHeader, kBlank, "1:.12", kTrailer}},
        // Alternate columns: the title is the whole line, found by its paragraph number,
        // and its further lines are not read a second time.
        RouteCase{"AlternateTitleAndItems",
                  withHeader()
                      .line("1.2 LONG TITLE")
                      .line("CONTINUED")
                      .line("")
                      .line(1, ".1 Item")
                      .line(at(10, ".1 By column"))
                      .line("")
                      .line("2.1 NEXT"),
                  {kHeader, kBlank, "-6:1.2 LONG TITLE|CONTINUED", kBlank, "1:.1|Item", "2:.1|By column", kBlank,
                   "-6:2.1 NEXT", kTrailer},
                  1},
        RouteCase{"AlternateTitleBeforeItemLine", withHeader().line("1.1 TITLE").line(1, ".1 Item"),
                  {kHeader, kBlank, "-6:1.1 TITLE", "1:.1|Item", kTrailer}, 1}),
    [](const auto& tc) { return std::string(tc.param.name); });
// clang-format on

// After a levelled line the item is closed and the next one starts in a call of its own;
// only a control-0 item directly after a control-0 item continues the call.
TEST(ParseRoute, ItemAfterALevelledLineIsANewCall) {
  // If the second item had joined the first one's call, continueItem would be logged. Instead each
  // item closes its own markup at level 1, and the 99 at the end comes from the trailer, which
  // closes like a plain text.
  Writer w;
  ASSERT_TRUE(w.runOver(withHeader().line(at(22, ".1 One")).line(1, "goes on").line(at(22, ".2 Two")).bytes));
  EXPECT_TRUE(w.callsNamed({"continueItem"}).empty());
  EXPECT_EQ(
      w.callsNamed({"endMarkup"}),
      (std::vector<std::string>{R"(endMarkup("", 1) -> 0)", R"(endMarkup("", 1) -> 0)", R"(endMarkup("", 99) -> 0)"}));
}

// A writer that keeps a table layout open: its blank lines start with the table code.
TEST(ParseRoute, BlankLinesInATableLayout) {
  struct TableWriter : Writer {
    void beginHeader() override {
      Writer::beginHeader();
      inTableLayout = 1;
    }
  } w;
  ASSERT_TRUE(w.runOver(withHeader().line("x").line("").bytes));
  // The two -3 codes are the blank line that ends the header and the one behind the text. The -2
  // codes belong to the text "x" and to the trailer, which are not changed by the table layout.
  EXPECT_EQ(w.callsNamed({"beginElement"}), (std::vector<std::string>{"beginElement(-3, 0)", "beginElement(-2, 0)",
                                                                      "beginElement(-3, 0)", "beginElement(-2, 0)"}));
}

// ---- Runs without text ----

TEST(ParseRoute, SkippingTheFirstLineOfNoTextFails) {
  // Two kinds of having no text are tried: a range of length 0, and a writer whose range was never
  // set. Both must make a run that should skip a line return false.
  Writer empty;
  const std::string nothing;
  EXPECT_FALSE(empty.runOver(nothing, 1));
  Writer unset;
  EXPECT_FALSE(unset.run(1));
  // A format line alone is a line to skip.
  Writer formatOnly;
  // The run succeeds because there was a line to skip, even though no text follows it. The empty
  // end line then becomes the header's own line instead of closing it, which is why no blank
  // element is expected.
  EXPECT_TRUE(formatOnly.runOver(Text{}.line("\x03 ").bytes, 1));
  // The header starts with whatever line comes next, here the empty end line.
  EXPECT_EQ(formatOnly.elements(), (std::vector<std::string>{"-11:", kTrailer}));
}

// The same writer without a range that fails when a line is to be skipped succeeds when none is.
// No header record appears, yet the document is still opened first and closed last.
TEST(ParseRoute, WithoutTextAPassGivesABlankLineAndAnEmptyTrailer) {
  Writer w;
  EXPECT_TRUE(w.run(0));
  EXPECT_EQ(w.elements(), (std::vector<std::string>{kBlank, kTrailer}));
  EXPECT_EQ(w.calls.front(), "beginDocument()");
  EXPECT_EQ(w.calls.back(), "endDocument()");
}

// ---- Column stops and marks ----

struct DeepCase {
  // The first byte leads the text line, the second the line of marks below it, written as '@' plus
  // the level. The code is the element code expected for the item, which differs from the control
  // byte where the level is cut down.
  unsigned char control;
  unsigned char attrControl;
  int code;
};

// The braces turn the bytes into int; streamed as unsigned char they would come out as raw control
// characters.
void PrintTo(const DeepCase& c, std::ostream* os) {
  *os << "control " << int{c.control} << ", attribute control " << int{c.attrControl};
}

class ParseRouteDeepLevelTest : public ::testing::TestWithParam<DeepCase> {};

// Level 11 and control bytes whose low bits read 12-15 (or 0) place text and marks at
// the last stop; the number keeps its bold and the text its underline.
TEST_P(ParseRouteDeepLevelTest, MarksStayWithTheirText) {
  const DeepCase& c = GetParam();
  Writer w;
  // Marks stand under the characters they belong to: two stars under ".1", a blank, then four
  // underscores under "Deep". If text and marks were placed at different stops, the attribute
  // numbers 1 and 2 below would not come out with these pieces.
  ASSERT_TRUE(w.runOver(withHeader().line(c.control, ".1 Deep").marks(c.attrControl, "** ____").bytes));
  EXPECT_EQ(w.elements(), (std::vector<std::string>{kHeader, kBlank, std::to_string(c.code) + ":.1|Deep", kTrailer}));
  // The first beginElement(-2, 0) is the blank line behind the header and the last one is the
  // trailer; the item with its two marked pieces lies between them.
  EXPECT_EQ(w.callsNamed({"beginElement", "closeAttributes"}),
            (std::vector<std::string>{"beginElement(-2, 0)", "beginElement(" + std::to_string(c.code) + ", 1)",
                                      R"(closeAttributes(".1", 1))", R"(closeAttributes("Deep", 2))",
                                      "beginElement(-2, 0)"}));
}

// Only the low four bits count as a level: 0x1E gives 14, which is cut to 11 like 12 and 15, while
// 0x10 gives 0 and ends up with code 1. Levels 11 and 1 are the plain cases on either side.
INSTANTIATE_TEST_SUITE_P(Cases, ParseRouteDeepLevelTest,
                         ::testing::Values(DeepCase{11, '@' + 11, 11}, DeepCase{12, '@' + 12, 11},
                                           DeepCase{15, '@' + 15, 11}, DeepCase{0x1E, '@' + 14, 11},
                                           DeepCase{0x10, '@', 1}, DeepCase{1, '@' + 1, 1}));

TEST(ParseRoute, TitleAndItemMarksAreCutWithTheirColumns) {
  Writer w;
  // The title's 11 characters and 10 blanks put the item number at column 22, where the item part
  // of a line begins. The marks repeat the same widths, 11, 10, 3, 3 and 4, so each kind of mark
  // covers exactly one piece.
  const std::string line = "1.1 GENERAL" + std::string(10, ' ') + ".12   Text";
  const std::string marks = std::string(11, '*') + std::string(10, ' ') + "%%%   ____";
  ASSERT_TRUE(w.runOver(withHeader().line(line).marks('@', marks).bytes));
  // Each piece closes with its own attribute only, so no title mark leaks into the item. The 3
  // given to afterItemNumber matches the three characters of ".12"; the traces with ".1" show 2.
  EXPECT_EQ(w.callsNamed({"closeAttributes", "afterItemNumber"}),
            (std::vector<std::string>{R"(closeAttributes("1.1 GENERAL", 1))", R"(closeAttributes(".12", 3))",
                                      R"(afterItemNumber("", 3))", R"(closeAttributes("Text", 2))"}));
}

// Outside paragraph mode a text line starts no element of its own and every further item
// line does.
TEST(ParseRoute, LineModeElementStarts) {
  Writer w;
  w.paragraphMode = 0;
  w.keepBlankMarker = false;
  ASSERT_TRUE(w.runOver(withHeader().line(at(22, ".1 One")).line(at(22, "two")).line("").line("text").bytes));
  // The pair (1, 1) opens the item and (1, 0) its further line "two". The -2 codes are the two
  // blank lines; "text" and the trailer start nothing here, unlike in paragraph mode.
  EXPECT_EQ(w.callsNamed({"beginElement"}), (std::vector<std::string>{"beginElement(-2, 0)", "beginElement(1, 1)",
                                                                      "beginElement(1, 0)", "beginElement(-2, 0)"}));
  // With the marker off, the output holds only what the route writes itself. The second line comes
  // from closing the header and the last from the trailer; the blank line between "two" and "text"
  // adds no line.
  const std::vector<std::string> out(w.output->lines().begin(), w.output->lines().end());
  EXPECT_EQ(out, (std::vector<std::string>{"H", "", ".1", "One", "two", "text", ""}));
}

// ---- Golden traces, assembled from the route's steps ----

TEST(ParseRouteTrace, HeaderWithPageField) {
  Writer w;
  w.keepBlankMarker = false;
  // In "Page 12" the first digit gives way to the page number field and the "2" behind it stays
  // text, emitted as a line of its own. The attributes are popped before the field and pushed
  // again after it, so the field stands outside them.
  ASSERT_TRUE(w.runOver(Text{}.line("SECTION 1").line("Page 12").line("").bytes));
  const std::vector<std::string> expected = {
      R"(beginDocument())",
      R"(pushAttributes("", 255))",
      R"(beginHeader())",
      R"(formatHeaderLine("", "SECTION 1", "", 0))",
      R"(prepareHeaderLine("SECTION 1", 0))",
      R"(emitLine("SECTION 1") -> 1)",
      R"(afterHeaderLine())",
      R"(formatHeaderLine("", "Page 12", "", 0))",
      R"(prepareHeaderLine("Page 12", 0))",
      R"(popAttributes("Page ", 0) -> 255)",
      R"(insertPageNumber(1, "Page "))",
      R"(emitLine("Page ") -> 1)",
      R"(pushAttributes("", 0))",
      R"(emitLine("2") -> 1)",
      R"(afterHeaderLine())",
      R"(closeHeader() -> "")",
      R"(popAttributes("", 255) -> 255)",
      R"(emitLine("") -> 1)",
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
      R"(beginTrailer())",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(0))",
      R"(beginElement(-2, 0))",
      R"(endComposedLine(""))",
      R"(firstElementLine("") -> 0)",
      R"(emitComposedLine("", "", null))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endTrailer())",
      R"(endDocument())",
  };
  // Compares the whole log from beginDocument to endDocument, unlike the traces below that use
  // bodyCalls. This is the place where the order of calls in the header and the trailer is fixed.
  EXPECT_EQ(w.structure(), expected);
}

TEST(ParseRouteTrace, StandardTitleAndItemBlock) {
  Writer w;
  w.keepBlankMarker = false;
  // Both lines carry a title part and an item part, the latter from column 22 on. The pass goes
  // through them twice: first for the title, closing with 99, then back to the first line for the
  // item, closing with level 1. Hence "TITLE2" is logged before "First" although it stands on the
  // later line.
  ASSERT_TRUE(w.runOver(withHeader()
                            .line("1.1 GENERAL" + std::string(10, ' ') + ".1 First")
                            .line("    TITLE2" + std::string(11, ' ') + "more")
                            .line("")
                            .bytes));
  const std::vector<std::string> expected = {
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(1))",
      R"(beginElement(-6, 0))",
      R"(beginParagraphTitle(""))",
      R"(endComposedLine("1.1 GENERAL"))",
      R"(lineBreak("1.1 GENERAL"))",
      R"(firstElementLine("1.1 GENERAL") -> 0)",
      R"(emitComposedLine("1.1 GENERAL", "           ", null))",
      R"(emitLine("1.1 GENERAL") -> 1)",
      R"(paragraphTitleLine(""))",
      R"(emitLine("") -> 1)",
      R"(endComposedLine("    TITLE2"))",
      R"(lineBreak("    TITLE2"))",
      R"(emitComposedLine("    TITLE2", "          ", null))",
      R"(emitLine("    TITLE2") -> 1)",
      R"(paragraphTitleLine(""))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      // The same lines again, from the item column.
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(2))",
      R"(beginMarkup("", 1))",
      R"(beginElement(1, 1))",
      R"(endComposedLine(".1"))",
      R"(firstElementLine(".1") -> 0)",
      R"(emitComposedLine(".1", "  ", null))",
      R"(emitLine(".1") -> 1)",
      R"(afterItemNumber("", 2))",
      R"(endComposedLine(""))",
      R"(endComposedLine("First"))",
      R"(lineBreak("First"))",
      R"(emitComposedLine("First", "     ", null))",
      R"(emitLine("First") -> 1)",
      R"(endComposedLine("more"))",
      R"(lineBreak("more"))",
      R"(emitComposedLine("more", "    ", null))",
      R"(emitLine("more") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 1) -> 0)",
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
  };
  EXPECT_EQ(w.bodyCalls(), expected);
}

TEST(ParseRouteTrace, NestedControlZeroItem) {
  Writer w;
  w.keepBlankMarker = false;
  // The second item is taken up inside the first one's call. Its old attributes and markup are
  // closed first, then beginElement comes ahead of beginMarkup, the reverse of the first item, and
  // continueItem follows. setLayoutMode is logged just once for both.
  ASSERT_TRUE(w.runOver(withHeader().line(at(22, ".1 One")).line(at(22, ".2 Two")).line("").bytes));
  const std::vector<std::string> expected = {
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(2))",
      R"(beginMarkup("", 1))",
      R"(beginElement(1, 1))",
      R"(endComposedLine(".1"))",
      R"(firstElementLine(".1") -> 0)",
      R"(emitComposedLine(".1", "  ", null))",
      R"(emitLine(".1") -> 1)",
      R"(afterItemNumber("", 2))",
      R"(endComposedLine(""))",
      R"(endComposedLine("One"))",
      R"(lineBreak("One"))",
      R"(emitComposedLine("One", "   ", null))",
      R"(emitLine("One") -> 1)",
      // The second item, inside the same call.
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 1) -> 0)",
      R"(emitLine("") -> 1)",
      R"(beginElement(1, 1))",
      R"(beginMarkup("", 1))",
      R"(pushAttributes("", 255))",
      R"(continueItem(""))",
      R"(endElementText(""))",
      R"(emitLine("") -> 1)",
      R"(endComposedLine(".2"))",
      R"(firstElementLine(".2") -> 0)",
      R"(emitComposedLine(".2", "  ", null))",
      R"(emitLine(".2") -> 1)",
      R"(afterItemNumber("", 2))",
      R"(endComposedLine(""))",
      R"(endComposedLine("Two"))",
      R"(lineBreak("Two"))",
      R"(emitComposedLine("Two", "   ", null))",
      R"(emitLine("Two") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 1) -> 0)",
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
  };
  EXPECT_EQ(w.bodyCalls(), expected);
}

TEST(ParseRouteTrace, DirectivesAndAText) {
  Writer w;
  w.keepBlankMarker = false;
  ASSERT_TRUE(w.runOver(withHeader().line("$TABLE").line("$page 2").line("$other").line("").bytes));
  // The two known directives leave no call at all, so the body starts with "$other". A text starts
  // with beginElement(-2, 0), the same as a blank line, although its record carries -7; the two
  // codes must not be mixed up when a trace is changed.
  const std::vector<std::string> expected = {
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(0))",
      R"(beginElement(-2, 0))",
      R"(endComposedLine("$other"))",
      R"(firstElementLine("$other") -> 0)",
      R"(emitComposedLine("$other", "      ", null))",
      R"(emitLine("$other") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
  };
  EXPECT_EQ(w.bodyCalls(), expected);
}

TEST(ParseRouteTrace, FrenchPartLine) {
  Writer w;
  w.french = true;
  w.keepBlankMarker = false;
  // The literal is split behind \x90 because the C that follows is a hex digit and would be taken
  // into the escape.
  ASSERT_TRUE(w.runOver(withHeader().line("PARTIE 2 - EX\x90" "CUTION").line("").bytes));
  // The raw strings hold a backslash and "x90" as plain characters, since the log writes that byte
  // out as an escape. In the text it is still one byte, so the line is 20 characters long and its
  // blank marks number 20.
  const std::vector<std::string> expected = {
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(1))",
      R"(beginElement(-5, 0))",
      R"(beginPartTitle(""))",
      R"(emitLine("") -> 1)",
      R"(pushAttributes("", 255))",
      R"(endComposedLine("PARTIE 2 - EX\x90CUTION"))",
      R"(firstElementLine("PARTIE 2 - EX\x90CUTION") -> 0)",
      R"(emitComposedLine("PARTIE 2 - EX\x90CUTION", ")" + std::string(20, ' ') + R"(", null))",
      R"(emitLine("PARTIE 2 - EX\x90CUTION") -> 1)",
      R"(popAttributes("", 255) -> 255)",
      R"(lineBreak(""))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
  };
  EXPECT_EQ(w.bodyCalls(), expected);
  ASSERT_FALSE(w.elementRecords->empty());
}

// ---- Damaged text ----

// Every prefix of a section and random line-pair bytes, in both column formats: each pass
// ends (no read past a line, no endless rewind) and closes its document.
TEST(ParseRoute, AnyBytesGiveACompletePass) {
  std::vector<std::string> inputs;
  const std::string whole = withHeader()
                                .line("1.1 GENERAL" + std::string(10, ' ') + ".1 First")
                                .marks('@', std::string(30, '*'))
                                .line(at(22, ".2 Two"))
                                .line(11, ".1 Deep")
                                .marks('@' + 15, "%%%%%%%")
                                .line(15, ".")
                                .line("PART 2")
                                .line("$TABLE")
                                .bytes;
  // Runs from the empty string to the complete section, so the text breaks off once at every byte:
  // inside a number, within a row of marks and between the two lines of a pair.
  for (std::size_t n = 0; n <= whole.size(); ++n) inputs.push_back(whole.substr(0, n));
  // A list of single characters has no closing zero, so sizeof gives the 30 entries. Blank and
  // line feed are repeated to come up more often, which makes lines and columns likely enough to
  // reach the deeper branches.
  static constexpr char kAlphabet[] = {'\0', '\x01', '\x02', '\x0B', '\x0C', '\x0F', '\x1F', '@',    'A',    'O',
                                       '.',  '1',    '2',    ' ',    ' ',    ' ',    '\r',   '\n',   '\n',   '$',
                                       'P',  'R',    'T',    '*',    '_',    '%',    '[',    '\xB0', '\x90', '\xFF'};
  // A fixed start value makes the 400 inputs the same on every run, so a failure can be repeated.
  unsigned state = 12345;
  for (int k = 0; k < 400; ++k) {
    std::string bytes;
    // The shift binds tighter than the mask, giving a length from 0 to 511. Bits from 16 up are
    // used because the low bits of such a generator repeat after short periods.
    const unsigned length = (state = state * 1103515245u + 12345u) >> 16 & 0x1FF;
    for (unsigned i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      bytes += kAlphabet[(state >> 16) % sizeof kAlphabet];
    }
    inputs.push_back(bytes);
  }
  // The framework's defaults plus a count of the document's start and end: fast enough
  // for many passes.
  struct Plain : zeq::DocExport {
    explicit Plain(int readMode) : DocExport(readMode) {
      setOutput(std::make_unique<DEList>());
      setElementList(std::make_unique<DocStrsList>());
    }
    void beginDocument() override { ++begun; }
    // Adding begun instead of 1 checks the order as well: one start followed by one end gives 1,
    // an end without a start gives 0, and a second start before the end gives 2.
    void endDocument() override { ended += begun; }
    int begun = 0;
    int ended = 0;
  };
  for (const std::string& bytes : inputs) {
    for (const int readMode : {0, 1}) {
      for (const int skip : {0, 1}) {
        // Each of the four combinations gets a fresh writer, since the counts, lists and position
        // of one pass must not carry into the next.
        Plain w(readMode);
        w.setRange(bytes.data(), static_cast<int>(bytes.size()));
        // False means that there was no line to skip, as with the empty prefix. Nothing was
        // promised for such a run, so the checks below don't apply.
        if (!w.run(skip)) continue;
        EXPECT_EQ(w.ended, 1);
        // No element may stay open after the pass, however the text broke off. The output can't be
        // empty either, because even a pass without text writes the trailer's line.
        EXPECT_EQ(w.currentElement, nullptr);
        EXPECT_FALSE(w.output->empty());
      }
    }
  }
}

// ---- Whole sections ----

TEST(ParseRouteFixture, StandardSection) {
  const std::string bytes = readFixture("sections/route_standard.mas");
  ASSERT_FALSE(bytes.empty());
  Writer w;
  // The first line of the fixture is skipped, so the header record starts with the section line
  // behind it.
  ASSERT_TRUE(w.runOver(bytes, 1));
  // The second header line stops at "Page " because the page number goes in as a field, not as
  // text. The last item has code 2 from its column alone, with no item of level 1 before it in
  // that part.
  const std::vector<std::string> expected = {
      "-11:SECTION 01 10 00|SUMMARY OF WORK" + std::string(34, ' ') + "Page ",
      kBlank,
      "-5:PART 1 - GENERAL",
      kBlank,
      "-6:1.1 SUMMARY",
      "1:.1|Section includes:|general requirements.",
      "2:.1|Sub item one",
      "2:.2|Sub item two",
      kBlank,
      "-1:SPEC NOTE: Edit to suit.",
      kBlank,
      "-7:Plain text line",
      kBlank,
      "-5:PARTIE 2 - PRODUITS",
      kBlank,
      "2:.1|Level two by column",
      kTrailer,
  };
  EXPECT_EQ(w.elements(), expected);
}

TEST(ParseRouteFixture, AlternateSection) {
  const std::string bytes = readFixture("sections/route_alternate.mas");
  ASSERT_FALSE(bytes.empty());
  // Read mode 1 takes the alternate columns. A title then fills the whole line and is found by its
  // number, and a further title line keeps its leading blanks in the record.
  Writer w(1);
  w.french = true;
  ASSERT_TRUE(w.runOver(bytes, 1));
  const std::vector<std::string> expected = {
      "-11:SECTION 01 10 00",
      kBlank,
      "-5:PART 1 - G\x90N\x90RAL",
      kBlank,
      "-6:1.1 SUMMARY",
      kBlank,
      "1:.1|Section includes:",
      "2:.1|Sub one|continued sub text",
      kBlank,
      "-6:1.2 REFERENCES|    SECOND TITLE LINE",
      kBlank,
      "1:.1|Level eleven follows.",
      "11:.1|Deepest level",
      kTrailer,
  };
  EXPECT_EQ(w.elements(), expected);
  // No layout modes are signalled in the alternate format.
  EXPECT_TRUE(w.callsNamed({"setLayoutMode"}).empty());
}

}  // namespace
