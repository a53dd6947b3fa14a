/*
 * Exercises the export base class through a writer that records its hook calls as text traces,
 * then the output list on its own, then the free functions that take words from a line. A writer
 * test sets the public state directly, feeds in a header line, a composed line or an element
 * start, and compares the kept lines, the trace, or both. Element records show lines that live in
 * the writer's output list, so an element shows text only when both an element list and an output
 * are set. Several expectations depend on earlier steps in the same test, because the state
 * carries over from call to call.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recording_writer.hpp"
#include "text/export_framework.hpp"

namespace {

using zeq::DEList;
using zeq::DocExport;
using zeq::DocStrs;
using zeq::DocStrsList;
using zeq::test_support::RecordingWriter;

// Copies the text into strings of its own, so the result stays good when the list is changed or
// cleared afterwards.
std::vector<std::string> linesOf(const DEList& list) { return {list.lines().begin(), list.lines().end()}; }

// A recording writer with an output list, as an owner sets one up before a pass.
struct Recorder : RecordingWriter {
  explicit Recorder(int readMode = 0) : RecordingWriter(readMode) { setOutput(std::make_unique<DEList>()); }
  // Needs an output list: it must not be called after reset() or setOutput(nullptr), which leave
  // the pointer null.
  std::vector<std::string> out() const { return linesOf(*output); }
};

// ---- Header lines and the page-number field ----

struct PageCase {
  const char* name;
  std::string text;
  // Goes into paragraphMode: 1 keeps the text after the page-number field, 0 drops it.
  int paragraphs;
  // What the header loop ends up with: the lines formatHeaderLine emitted itself, then the
  // rest of the line when the loop emits it.
  std::vector<std::string> lines;
};

class FrameworkPageFieldTest : public ::testing::TestWithParam<PageCase> {};

// The text before the field leaves through formatHeaderLine's own emit, and the text after it
// stays in out. For "PAGE 12" the field takes the 1, so out holds "2". In paragraph mode the emit
// below keeps that "2"; in line mode the pending skip swallows it.
TEST_P(FrameworkPageFieldTest, OnlyTheFirstDigitIsTheFieldAndTheRestFollowsTheMode) {
  const PageCase& c = GetParam();
  Recorder w;
  w.paragraphMode = c.paragraphs;
  std::string out;
  w.formatHeaderLine(out, c.text, "", 0);
  w.emitLine(out);  // the header loop's emit of the rest
  EXPECT_EQ(w.out(), c.lines);
  EXPECT_EQ(w.skipNextLine, 0);  // the swallow is used up by that one line
}

// The word is matched in either case and needs a blank and then a digit after it. In "Section 3 -
// page   7 of 9" the 3 is passed over, the three blanks stay with the first line, the 7 becomes
// the field and " of 9" is the rest. Without a field no skip is set, so "PAGE X" comes through
// whole even in line mode. The stray-byte literal is split because B would otherwise be read as
// another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameworkPageFieldTest,
    ::testing::Values(PageCase{"TwoDigitsParagraphs", "PAGE 12", 1, {"PAGE ", "2"}},
                      PageCase{"TwoDigitsLines", "PAGE 12", 0, {"PAGE "}},
                      PageCase{"AnyCaseAndBlanks", "Section 3 - page   7 of 9", 1, {"Section 3 - page   ", " of 9"}},
                      PageCase{"AnyCaseAndBlanksLines", "Section 3 - page   7 of 9", 0, {"Section 3 - page   "}},
                      PageCase{"NoDigit", "PAGE X", 0, {"PAGE X"}},
                      PageCase{"NoBlankAfterWord", "PAGES 3", 0, {"PAGES 3"}},
                      PageCase{"WordAtEnd", "PAGE ", 0, {"PAGE "}},
                      // A control byte in the text is not a field: only the position found is.
                      PageCase{"StrayFieldByte", std::string("A\x02" "B"), 0, {std::string("A\x02" "B")}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(FrameworkPageField, AttributesAreClosedAroundTheFieldAndReopenedWithTheStateInForce) {
  Recorder w;
  w.echoChars = false;
  std::string out;
  w.formatHeaderLine(out, "PAGE 12", "*******", 1);
  // The order matters: one push and pop closes the attributes before the number goes in, the line
  // is emitted, and a second push and pop reopens them for the rest. The first push carries 0 and
  // the second 1, the state handed to formatHeaderLine. All strings are empty because echoing is
  // off.
  const std::vector<std::string> expected = {
      R"(formatHeaderLine("", "PAGE 12", "*******", 1))",
      R"(prepareHeaderLine("PAGE 12", 1))",
      R"(pushAttributes("", 0))",
      R"(popAttributes("", 1) -> 255)",
      R"(insertPageNumber(1, ""))",
      R"(emitLine("") -> 1)",
      R"(pushAttributes("", 1))",
      R"(popAttributes("", 1) -> 255)",
  };
  EXPECT_EQ(w.structure(), expected);
}

TEST(FrameworkPageField, PaddedHeaderTextEndsWithTheModesMarkOfATrailingBlank) {
  for (const int paragraphs : {1, 0}) {
    Recorder w;
    w.paragraphMode = paragraphs;
    std::string out;
    w.formatHeaderLine(out, "AB", "**__", 1);
    // Two characters of text against four marks need two pad characters. The first stays a plain
    // blank; the last becomes \xB0 in paragraph mode and \xFF in line mode, so the underlined end
    // of the line is not an ordinary trailing blank.
    EXPECT_EQ(out, paragraphs ? "AB \xB0" : "AB \xFF") << paragraphs;
  }
}

// ---- emitLine ----

TEST(FrameworkEmitLine, SkipNextLineSwallowsExactlyOneLine) {
  Recorder w;
  // The element list has to be in place before startElement, since no record is kept without one
  // and currentElement would stay null.
  w.setElementList(std::make_unique<DocStrsList>());
  w.startElement(-7);
  w.skipNextLine = 1;
  std::string a = "a", b = "b", c = "c";
  // A swallowed line returns 0 and is missing everywhere: from the output, from linesEmitted and
  // from the element's lines.
  EXPECT_EQ(w.emitLine(a), 0);
  EXPECT_EQ(w.skipNextLine, 0);
  EXPECT_EQ(w.emitLine(b), 1);
  EXPECT_EQ(w.emitLine(c), 1);
  EXPECT_EQ(w.out(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(w.linesEmitted, 2);
  ASSERT_NE(w.currentElement, nullptr);
  EXPECT_EQ(std::vector<std::string>(w.currentElement->lines.begin(), w.currentElement->lines.end()),
            (std::vector<std::string>{"b", "c"}));
}

// ---- composeLine ----

struct FieldCase {
  const char* name;
  std::string text;
  int fields;  // "[______]" fields that get their markup
};

class FrameworkBlankFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Counts the begin and end markup calls as well as the text, so a field that is echoed without its
// markup, or opened and not closed, also fails.
TEST_P(FrameworkBlankFieldTest, NeedsAllEightCharacters) {
  const FieldCase& c = GetParam();
  Recorder w;
  w.echoChars = false;  // only the field's own text reaches the line then
  std::string out;
  w.composeLine(c.text, "", out, 0, ' ', nullptr);
  std::string expected;
  for (int i = 0; i < c.fields; ++i) expected += "[______]";
  // With no field the expected result is one empty line, not an empty list: composeLine emits its
  // line even when nothing was echoed into it.
  EXPECT_EQ(w.out(), std::vector<std::string>{expected});
  int begins = 0;
  int ends = 0;
  for (const auto& call : w.calls) {
    // rfind with position 0 is a prefix test. The code is searched for inside the call because a
    // trace may go on with " -> result" after the closing parenthesis, and other codes must not be
    // counted.
    if (call.rfind("beginMarkup(", 0) == 0 && call.find(", -4)") != std::string::npos) ++begins;
    if (call.rfind("endMarkup(", 0) == 0 && call.find(", -4)") != std::string::npos) ++ends;
  }
  EXPECT_EQ(begins, c.fields);
  EXPECT_EQ(ends, c.fields);
}

// A field is a bracket, exactly six underscores and a closing bracket. In "[[______]" the first
// bracket fails at the second character, and the scan must then still try the second bracket as a
// start. The cut case ends one character short, so the lookahead must stop at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameworkBlankFieldTest,
    ::testing::Values(FieldCase{"Alone", "[______]", 1}, FieldCase{"InText", "Use [______] mm", 1},
                      FieldCase{"TwoInARow", "[______][______]", 2}, FieldCase{"BracketAlone", "a [ b", 0},
                      FieldCase{"BracketAtEnd", "a [", 0}, FieldCase{"SevenCharacters", "[_____]", 0},
                      FieldCase{"CutAtEnd", "a [______", 0}, FieldCase{"OtherInside", "[___x__]", 0},
                      FieldCase{"AfterAFalseStart", "[[______]", 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct PadCase {
  const char* name;
  std::string text;
  std::string marks;
  // Fills up the text when the marks are longer; '\0' turns padding off for the text and the marks
  // alike.
  char pad;
  int paragraphs;
  std::string line;      // the composed line
  std::string marksOut;  // the marks handed to emitComposedLine
};

class FrameworkPaddingTest : public ::testing::TestWithParam<PadCase> {};

// Checks both sides of the padding: the text through the emitted line, the marks through the trace
// of emitComposedLine, since they do not appear in the output.
TEST_P(FrameworkPaddingTest, ShorterSideIsPadded) {
  const PadCase& c = GetParam();
  Recorder w;
  w.paragraphMode = c.paragraphs;
  std::string out;
  w.composeLine(c.text, c.marks, out, 0, c.pad, nullptr);
  EXPECT_EQ(w.out(), std::vector<std::string>{c.line});
  // composeLine hands the line over and leaves out empty, ready for the next line.
  EXPECT_TRUE(out.empty());
  bool found = false;
  for (const auto& call : w.calls) {
    if (call.rfind("emitComposedLine(", 0) == 0) {
      // The expected marks go through traceQuote so that they are written the same way as in the
      // trace. They stand just before the closing null argument.
      EXPECT_NE(call.find(", " + zeq::test_support::traceQuote(c.marksOut) + ", null)"), std::string::npos) << call;
      found = true;
    }
  }
  // Without this the loop would pass silently if emitComposedLine had not been called.
  EXPECT_TRUE(found);
}

// "ab" with "**__" gets two pad characters, and the last turns into the mode's mark because the
// marks there are not blank; with "**  " both stay plain blanks. "ab " with three marks needs no
// padding, so its own trailing blank is left alone. A pad of \xB0 is used as it is, twice. When
// the text is longer the marks grow instead: "*" becomes "*   " for "abcd".
INSTANTIATE_TEST_SUITE_P(Cases, FrameworkPaddingTest,
                         ::testing::Values(PadCase{"MarksLongerParagraphs", "ab", "**__", ' ', 1, "ab \xB0", "**__"},
                                           PadCase{"MarksLongerLines", "ab", "**__", ' ', 0, "ab \xFF", "**__"},
                                           PadCase{"PlainTail", "ab", "**  ", ' ', 1, "ab  ", "**  "},
                                           PadCase{"OwnTrailingBlankIsText", "ab ", "***", ' ', 1, "ab ", "***"},
                                           PadCase{"HardSpacePad", "ab", "****", '\xB0', 1, "ab\xB0\xB0", "****"},
                                           PadCase{"TextLonger", "abcd", "*", ' ', 1, "abcd", "*   "},
                                           PadCase{"PadZeroPadsNeither", "ab", "**__", '\0', 1, "ab", "**__"},
                                           PadCase{"PadZeroShortMarks", "abcd", "*", '\0', 1, "abcd", "*"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(FrameworkComposeLine, CallsCloseAttributesAndLineBreakAfterTheLastCharacter) {
  Recorder w;
  std::string out = "<p>";
  w.composeLine("ab", "**", out, 1, ' ', nullptr);
  // The hooks up to firstElementLine see only "ab", while emitComposedLine sees "<p>ab". The line
  // is built apart from out and joined to what out already held just before it is emitted, so
  // markup waiting in out comes first.
  const std::vector<std::string> expected = {
      R"(endComposedLine("ab"))",
      R"(closeAttributes("ab", 1))",
      R"(lineBreak("ab"))",
      R"(firstElementLine("ab") -> 0)",
      R"(emitComposedLine("<p>ab", "**", null))",
      R"(emitLine("<p>ab") -> 1)",
  };
  EXPECT_EQ(w.structure(), expected);
  // The first attribute change goes to out in paragraph mode, the others to the line.
  EXPECT_EQ(w.calls[0], R"(changeAttributes("<p>", 0, 1, 1) -> 1)");
  EXPECT_TRUE(out.empty());
}

// Uses empty marks and 0 as the fourth argument, so no attribute is open at the end of the line
// and neither closing hook may run.
TEST(FrameworkComposeLine, PlainLineClosesNothing) {
  Recorder w;
  std::string out;
  w.composeLine("ab", "", out, 0, ' ', nullptr);
  for (const auto& call : w.calls) {
    EXPECT_EQ(call.rfind("closeAttributes(", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("lineBreak(", 0), std::string::npos) << call;
  }
}

TEST(FrameworkComposeLine, FirstElementLineOncePerElementWithAListAndEveryLineWithout) {
  auto firstLines = [](Recorder& w) {
    int n = 0;
    for (const auto& call : w.calls)
      if (call.rfind("firstElementLine(", 0) == 0) ++n;
    return n;
  };
  // Both writers get the same calls; only the element list differs.
  Recorder withList;
  withList.setElementList(std::make_unique<DocStrsList>());
  Recorder without;
  for (Recorder* w : {&withList, &without}) {
    std::string out;
    w->startElement(3);
    w->composeLine(".1", "", out, 0, ' ', nullptr);
    w->composeLine("text", "", out, 1, ' ', nullptr);
    w->composeLine("more", "", out, 1, ' ', nullptr);
    w->closeElement(3);
    w->startElement(-7);
    w->composeLine("body", "", out, 0, ' ', nullptr);
  }
  // Three lines go to the first element and one to the second. With a list the hook runs once for
  // each element, 2 times; without one there is no record to tell that an element already has a
  // line, so it runs for all 4.
  EXPECT_EQ(firstLines(withList), 2);
  EXPECT_EQ(firstLines(without), 4);
}

// ---- Elements and the closing sequence ----

TEST(FrameworkStartElement, DropsAnElementThatTookNoLines) {
  Recorder w;
  // Set before the elements start, because the record takes the flag over, as the check on
  // part.french shows.
  w.french = true;
  w.startElement(-7);  // no lines: dropped by the next start
  w.startElement(-5, 1);
  std::string line = "PARTIE 1";
  w.emitLine(line);
  w.startElement(2);
  ASSERT_FALSE(w.elementRecords);  // nothing is kept without a list

  w.setElementList(std::make_unique<DocStrsList>());
  w.startElement(-7);
  w.startElement(-5, 1);
  w.emitLine(line);
  w.startElement(2);
  // Three starts leave two records. The -7 took no line and is dropped when -5 starts; the last
  // one has no line either, but it is still open and only a later start could drop it.
  ASSERT_EQ(w.elementRecords->size(), 2U);
  const DocStrs& part = w.elementRecords->front();
  EXPECT_EQ(part.code, -5);
  EXPECT_EQ(part.kind, zeq::element_kind::kPartLine);
  EXPECT_EQ(part.layout, 1);
  EXPECT_TRUE(part.french);
  EXPECT_EQ(std::vector<std::string>(part.lines.begin(), part.lines.end()), std::vector<std::string>{line});
  EXPECT_EQ(w.currentElement, &w.elementRecords->back());
  EXPECT_EQ(w.currentElement->kind, zeq::element_kind::kItem);
  // startElement without a second argument uses the default layout, unlike the part line above,
  // which asked for 1.
  EXPECT_EQ(w.currentElement->layout, DocExport::kDefaultLayout);
}

// A writer whose closing markup writes a tag and says so.
struct ClosingWriter : Recorder {
  // The base call comes first so that the call is still traced; the returned 1 says that something
  // was written to out.
  int endMarkup(std::string& out, int code) override {
    Recorder::endMarkup(out, code);
    out += "</x>";
    return 1;
  }
};

// closeElement is called without a matching start, so the only text it can emit is the closing
// markup itself.
TEST(FrameworkCloseElement, ASwallowedTailStillGetsItsClosingMarkup) {
  struct Case {
    int skip;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{0, {"</x>"}}, Case{1, {"</x>"}}}) {
    ClosingWriter w;
    w.skipNextLine = c.skip;
    w.closeElement(99);
    EXPECT_EQ(w.out(), c.lines) << c.skip;
    int ends = 0;
    for (const auto& call : w.calls)
      if (call.rfind("endMarkup(", 0) == 0) ++ends;
    // With skipNextLine set, the first emit is swallowed together with its tag, so the closing
    // markup is asked for a second time and emitted then. The output is the same single "</x>" in
    // both cases; only the number of calls differs.
    EXPECT_EQ(ends, c.skip ? 2 : 1);
  }
}

// Here endMarkup writes nothing and returns 0. The whole trace is compared, so an emitLine call
// for the empty text would show up.
TEST(FrameworkCloseElement, EmptyTailEmitsNothing) {
  Recorder w;
  w.closeElement(2);
  EXPECT_TRUE(w.out().empty());
  const std::vector<std::string> expected = {
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 2) -> 0)",
  };
  EXPECT_EQ(w.calls, expected);
}

// ---- Pass state ----

TEST(FrameworkState, ConstructionAndResetGiveTheSameState) {
  // Starts in read mode 1, which selects the alternate format and splits item numbers.
  Recorder w(1);
  EXPECT_EQ(w.formatIndex(), zeq::kAlternateFormat);
  EXPECT_EQ(w.mode, 1);
  EXPECT_EQ(w.splitItemNumbers, 1);
  EXPECT_EQ(w.paragraphMode, 1);
  // Moves the fields away from their starting values, so that a field reset() forgets is noticed.
  w.skipNextLine = 1;
  w.blankLinesToSkip = 3;
  w.paragraphMode = 0;
  w.french = true;
  w.writerText = "x";
  w.linesEmitted = 5;
  w.inTableLayout = 1;
  w.reset(0);
  EXPECT_EQ(w.mode, 0);
  EXPECT_EQ(w.skipNextLine, 0);
  EXPECT_EQ(w.blankLinesToSkip, 0);
  // paragraphMode goes back to 1, not 0: it starts as 1 whatever the read mode is.
  EXPECT_EQ(w.paragraphMode, 1);
  EXPECT_FALSE(w.french);
  EXPECT_TRUE(w.writerText.empty());
  EXPECT_EQ(w.linesEmitted, 0);
  EXPECT_EQ(w.inTableLayout, 0);
  // reset() drops the output as well, so a new one has to be set before the next pass if its lines
  // are to be kept.
  EXPECT_FALSE(w.output);
  EXPECT_EQ(w.currentElement, nullptr);
  std::string line = "after reset";
  EXPECT_EQ(w.emitLine(line), 1);  // no output list: counted, nothing kept
}

TEST(FrameworkState, AttributeStackIsBounded) {
  DocExport w;
  for (int i = 0; i < DocExport::kAttributeStackSize; ++i)
    EXPECT_TRUE(w.pushAttributeState(static_cast<unsigned char>(i)));
  // A push on a full stack returns false and stores nothing, so the first pop below gives the last
  // value that fitted, not 99. A pop on an empty stack gives kNoAttribute and may be repeated
  // without harm to the count.
  EXPECT_FALSE(w.pushAttributeState(99));
  for (int i = DocExport::kAttributeStackSize - 1; i >= 0; --i) EXPECT_EQ(w.popAttributeState(), i);
  EXPECT_EQ(w.popAttributeState(), zeq::element_code::kNoAttribute);
}

// ---- DEList ----

TEST(FrameworkDEList, PositionsStayOnTheirLines) {
  DEList list;
  EXPECT_FALSE(list.hasCurrentPosition());
  list.addLine("header");
  // A position works like an iterator: it can be dereferenced, compared and stepped, and it stays
  // with its line while others are added around it.
  const DEList::Position header = list.currentPosition();
  list.addLine("body");
  const DEList::Position body = list.currentPosition();
  EXPECT_EQ(*body, "body");

  // Inserting leaves the current position alone and keeps the saved positions valid.
  const DEList::Position toc = list.insertLineBefore(body, "contents");
  EXPECT_EQ(*toc, "contents");
  EXPECT_EQ(list.currentPosition(), body);
  // Inserting before end() puts the line last but does not make it current, so addLine is the call
  // that moves the current position. The 200 lines that follow come after "tail" and are enough to
  // show positions that break when storage grows.
  const DEList::Position tail = list.insertLineBefore(list.end(), "tail");
  for (int i = 0; i < 200; ++i) list.addLine("line " + std::to_string(i));
  EXPECT_EQ(*list.currentPosition(), "line 199");

  list.replaceLine(header, "HEADER");
  EXPECT_EQ(list.currentPosition(), header);
  EXPECT_EQ(*toc, "contents");
  EXPECT_EQ(*tail, "tail");
  std::vector<std::string> lines = linesOf(list);
  // Only the head is compared; the size check covers the rest, 4 lines plus the 200 added.
  lines.resize(4);
  EXPECT_EQ(lines, (std::vector<std::string>{"HEADER", "contents", "body", "tail"}));
  EXPECT_EQ(list.size(), 204U);
}

TEST(FrameworkDEList, ReplacementsLongerOrShorterAndLinesOfItsOwnAsTheText) {
  DEList list;
  list.addLine("first line");
  const DEList::Position first = list.currentPosition();
  list.addLine("second");
  const DEList::Position second = list.currentPosition();
  list.addLine("third");

  list.replaceLine(first, "one");                                // shorter: in place
  list.replaceLine(second, "the second line, now much longer");  // longer: moved
  EXPECT_EQ(linesOf(list), (std::vector<std::string>{"one", "the second line, now much longer", "third"}));
  // This line was cut to 3 characters from 10 and now needs 28, more than it ever had; the
  // position must still lead to it.
  list.replaceLine(first, "one, grown past its old room");
  EXPECT_EQ(*first, "one, grown past its old room");

  // A line of the list itself as the new text.
  for (int i = 0; i < 100; ++i) list.addLine(*second);
  list.replaceLine(first, *second);
  const DEList::Position copy = list.insertLineBefore(second, *std::prev(list.end()));
  EXPECT_EQ(*first, "the second line, now much longer");
  EXPECT_EQ(*copy, "the second line, now much longer");
  EXPECT_EQ(*std::next(copy), "the second line, now much longer");
  EXPECT_EQ(list.size(), 104U);
  // 104 lines are the first three, the 100 copies and the inserted one. All but "third" hold the
  // same 32 characters, giving 103 * 32 + 5. Only current text counts: no terminators, and no room
  // left behind by replaced lines.
  EXPECT_EQ(list.byteSize(), 103U * 32U + 5U);

  // Empty lines are lines too.
  list.addLine("");
  EXPECT_EQ(list.lines().back(), "");
  EXPECT_EQ(list.size(), 105U);
}

TEST(FrameworkDEList, AListAfterALongerOneHoldsOnlyItsOwnLines) {
  // A list leaves its buffers to the next one made on the thread, and a cleared list keeps
  // them: neither may show what was there before.
  {
    DEList longer;
    // Fills the buffers well past what the next list writes, so left-over text or sizes would be
    // seen there.
    for (int i = 0; i < 5000; ++i) longer.addLine("a long line of the first section, number " + std::to_string(i));
  }
  DEList list;
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.hasCurrentPosition());
  EXPECT_EQ(list.begin(), list.end());
  EXPECT_EQ(list.byteSize(), 0U);
  list.addLine("short");
  list.addLine("");
  EXPECT_EQ(linesOf(list), (std::vector<std::string>{"short", ""}));

  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.lines().empty());
  EXPECT_FALSE(list.hasCurrentPosition());
  list.addLine("x");
  EXPECT_EQ(linesOf(list), (std::vector<std::string>{"x"}));
  EXPECT_EQ(list.byteSize(), 1U);

  // Lines longer than the blocks lines are kept in, between short ones, before and after a
  // clear; a line read earlier stays readable while others are added.
  const std::string wide(100000, 'w');
  const std::string wider(300000, 'v');
  list.addLine(wide);
  // A view into the list, not a copy. It is compared after 3002 further lines and before clear(),
  // since the buffers are reused from then on.
  const std::string_view first = list.lines().back();
  for (int i = 0; i < 3000; ++i) list.addLine("short line " + std::to_string(i));
  list.addLine(wider);
  list.addLine("after");
  EXPECT_EQ(first, wide);
  std::vector<std::string> lines = linesOf(list);
  // "x", the wide line, 3000 short ones, the wider line and "after" make 3004, which puts the
  // wider line at index 3002.
  ASSERT_EQ(lines.size(), 3004U);
  EXPECT_EQ(lines[1], wide);
  EXPECT_EQ(lines[2], "short line 0");
  EXPECT_EQ(lines[3002], wider);
  EXPECT_EQ(lines[3003], "after");
  list.clear();
  list.addLine("again");
  list.addLine(wider + wide);
  EXPECT_EQ(linesOf(list), (std::vector<std::string>{"again", wider + wide}));
}

// A list that goes away after its thread's own objects (held by one made earlier on the
// thread) may not leave its buffers to storage that is gone.
TEST(FrameworkDEList, AListThatOutlivesItsThreadsObjectsLeavesNothingBehind) {
  std::thread([] {
    // Thread-local objects are destroyed in reverse order of construction. The empty pointer is
    // made before any list exists on this thread, so whatever thread-local storage the list sets
    // up later is destroyed first, and the list after it. The list's destructor runs at thread
    // exit, before join() returns, and no expectation covers it beyond the run surviving.
    thread_local std::unique_ptr<DEList> late;
    late = std::make_unique<DEList>();
    for (int i = 0; i < 1000; ++i) late->addLine("a line that outlives the thread's buffers");
    EXPECT_EQ(late->size(), 1000U);
  }).join();
}

TEST(FrameworkElementLines, AnElementShowsTheOutputLinesItTookAndWithoutAnOutputOnlyCounts) {
  Recorder w;
  w.setElementList(std::make_unique<DocStrsList>());
  std::string a = "a", b = "b", c = "c";
  // Emitted before any element starts, so it is in the output but belongs to no element.
  w.emitLine(a);
  w.startElement(-7);
  w.emitLine(b);
  w.emitLine(c);
  w.startElement(-8);
  ASSERT_EQ(w.elementRecords->size(), 2U);
  const DocStrs& taken = w.elementRecords->front();
  EXPECT_EQ(std::vector<std::string>(taken.lines.begin(), taken.lines.end()), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(taken.lines.size(), 2U);
  EXPECT_TRUE(w.currentElement->lines.empty());
  EXPECT_EQ(w.currentElement->lines.begin(), w.currentElement->lines.end());

  Recorder none;
  // Takes away the output that the Recorder constructor installed.
  none.setOutput(nullptr);
  none.setElementList(std::make_unique<DocStrsList>());
  none.startElement(-7);
  none.emitLine(a);
  none.startElement(-8);  // the first took a line, so it stays
  ASSERT_EQ(none.elementRecords->size(), 2U);
  // The text of an element's lines lives in the output. Without one, size() still counts the line
  // taken but there is nothing to walk, so begin() equals end(); size() must not be used as a
  // bound for reading here.
  EXPECT_EQ(none.elementRecords->front().lines.size(), 1U);
  EXPECT_EQ(none.elementRecords->front().lines.begin(), none.elementRecords->front().lines.end());
}

// ---- Helpers ----

TEST(FrameworkExtract, PartNumber) {
  struct Case {
    std::string line;
    bool french;
    int offset;
    std::string word;
  };
  // The offset is the position just after the word: in "  PART   3" the 3 stands at 9, so the
  // result is 10. A line that does not match gives 0 and leaves word alone, while "PART" by itself
  // matches, gives 4 and empties word. Read as English, "PARTIE 2" matches its first four letters
  // and yields "IE".
  const Case cases[] = {
      {"PART 2 - PRODUCTS", false, 6, "2"},
      {"  PART   3", false, 10, "3"},
      {"PARTIE 2", false, 6, "IE"},  // English reading of a French line
      {"PARTIE 2", true, 8, "2"},
      {"PART 2", true, 0, "untouched"},
      {"PART", false, 4, ""},
      {"SECTION 09900", false, 0, "untouched"},
      {"", false, 0, "untouched"},
  };
  for (const Case& c : cases) {
    std::string word = "untouched";
    EXPECT_EQ(zeq::extractPartNumber(word, c.line, c.french), c.offset) << c.line;
    EXPECT_EQ(word, c.word) << c.line;
  }
}

TEST(FrameworkExtract, FirstWordWithAndWithoutBlanks) {
  struct Case {
    std::string line;
    std::string word;
    int afterWord;
    int afterBlanks;
  };
  // In "   A.   Text" the word fills positions 3 and 4, so the first function returns 5 and the
  // second, which also passes the three blanks, returns 8. An empty line returns 0 but still
  // empties word, unlike extractPartNumber.
  const Case cases[] = {
      {".1  Provide", ".1", 2, 4},
      {"   A.   Text", "A.", 5, 8},
      {"word", "word", 4, 4},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string word = "x";
    EXPECT_EQ(zeq::extractFirstWord(word, c.line), c.afterWord) << c.line;
    EXPECT_EQ(word, c.word) << c.line;
    // Set again so that the second function has to write the word itself.
    word = "x";
    EXPECT_EQ(zeq::extractFirstWordAndBlanks(word, c.line), c.afterBlanks) << c.line;
    EXPECT_EQ(word, c.word) << c.line;
  }
}

}  // namespace
