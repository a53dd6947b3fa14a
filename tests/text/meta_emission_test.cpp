/*
 * Checks how a list of section elements becomes output lines, and the helpers that work on those
 * lines. Elements added with addElement pass through emitMetaList, and the Emitter keeps the hook
 * calls, line-pair records and output lines for comparison. The second argument of emitMetaList
 * turns on record mode, in which a text line travels in its record and the composed line stays
 * empty. Later groups check the record's byte layout, upper-casing, and writing text or a section
 * number into a span of columns. The tests attach a list and set an output before emitting, and
 * keep that list alive throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording_emitter.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"
#include "tests/text/section_text_builder.hpp"
#include "tests/support/files.hpp"

namespace {

using zeq::testing_support::readFixture;
using zeq::DEList;
using zeq::DocExportMetaEmission;
using zeq::DocMeta;
using zeq::MetaData;
using zeq::MyMetaList;
using zeq::ZEQDataLinePair;
using zeq::test_support::RecordingEmitter;
using zeq::test_support::traceQuote;
using Result = MetaData::SectionNumberResult;
using zeq::test_support::addElement;

// Copies the lines into a vector so that a whole output can be compared with a literal list in one
// expectation.
std::vector<std::string> linesOf(const DEList& list) { return {list.lines().begin(), list.lines().end()}; }

// A recording emitter over a borrowed list, with an output list.
struct Emitter : RecordingEmitter {
  // The list is only borrowed, so the caller keeps it alive for as long as the emitter runs. A
  // readMode of 1 selects the alternate column format and should match the format of the list.
  explicit Emitter(MyMetaList* list, int readMode = 0) : RecordingEmitter(readMode) {
    attachList(list, true);
    setOutput(std::make_unique<DEList>());
  }
  std::vector<std::string> out() const { return linesOf(*output); }
  // Counts by the name plus its opening bracket, found at position 0. A longer hook name with the
  // same beginning is not counted, nor is a name that merely occurs inside a quoted argument.
  int countOf(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls)
      if (c.rfind(name + "(", 0) == 0) ++n;
    return n;
  }
};

// ---- Line splitting ----

struct SplitCase {
  const char* name;
  std::string text;
  std::string marks;
  std::vector<std::string> lines;
  // Holds one entry per text line, because the text decides how many pieces there are. Lines for
  // which no marks are left expect an empty string.
  std::vector<std::string> marksLines;
};

class MetaSplitTest : public ::testing::TestWithParam<SplitCase> {};

// Drives splitNextLine by hand: the element and both cursors are set first, then each call that
// returns true leaves one piece in lineBuffer and its marks in marksBuffer. Text and marks have
// separate cursors, since their breaks lie at different offsets.
TEST_P(MetaSplitTest, GivesEachBrSeparatedPieceOnce) {
  const SplitCase& c = GetParam();
  MetaData md;
  DocMeta e(-7, 0);
  e.text = c.text;
  e.marks = c.marks;
  md.currentMeta = &e;
  md.textCursor = 0;
  md.marksCursor = 0;
  std::vector<std::string> lines;
  std::vector<std::string> marks;
  while (md.splitNextLine()) {
    // Checked on every pass, as a piece that is too long would otherwise show up only in the final
    // comparison.
    ASSERT_LE(md.lineBuffer().size(), MetaData::kLaidOutLineCapacity);
    ASSERT_LE(md.marksBuffer().size(), MetaData::kLaidOutLineCapacity);
    lines.push_back(md.lineBuffer());
    marks.push_back(md.marksBuffer());
    // Ends the loop if the cursor ever stops advancing; no case here has more than three pieces.
    ASSERT_LE(lines.size(), 10u);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(marks, c.marksLines);
}

// Marks are split at their own breaks, in step with the text: "**<br>_" against three text lines
// gives "**", "_" and an empty string. In the long case 250 x's are cut to 231 and the other 19
// are dropped, not carried to the next line, which starts after the break. The explicit lengths in
// the last case keep the zero byte in the string, where a plain literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaSplitTest,
    ::testing::Values(
        SplitCase{"TwoBreaksGiveAnEmptyLine", "A<br><br>B", "", {"A", "", "B"}, {"", "", ""}},
        SplitCase{"TrailingBreakGivesNoEmptyLastLine", "A<br>", "*<br>", {"A"}, {"*"}},
        SplitCase{"EmptyTextGivesNothing", "", "***", {}, {}},
        SplitCase{"MarksRunOutFirst", "ab<br>cd<br>ef", "**<br>_", {"ab", "cd", "ef"}, {"**", "_", ""}},
        // A piece is a line laid out at its column: as long as 160 bytes after level 11's
        // indent, and no longer.
        SplitCase{"LongPiecesCutAtALaidOutLine",
                  std::string(250, 'x') + "<br>" + std::string(240, 'y'),
                  std::string(235, '*'),
                  {std::string(231, 'x'), std::string(231, 'y')},
                  {std::string(231, '*'), ""}},
        SplitCase{"NulBytesAreText", std::string("a\0b<br>c", 8), "", {std::string("a\0b", 3), "c"}, {"", ""}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(MetaEmission, WithoutAListNothingIsCalled) {
  // Uses the bare RecordingEmitter, because Emitter attaches a list in its constructor. The output
  // is set, so the absent list is what makes both calls return false.
  RecordingEmitter w;
  w.setOutput(std::make_unique<DEList>());
  EXPECT_FALSE(w.emitMetaList(0, 0));
  EXPECT_FALSE(w.runWithList(1, 1));
  EXPECT_TRUE(w.calls.empty());
}

TEST(MetaEmission, RunWithListGivesAFreshOutput) {
  MyMetaList list;
  addElement(list, -7, "abc");
  Emitter w(&list);
  // Puts a line in the output before the run. It must not appear in the result, which shows that
  // runWithList starts from a new output and does not append to the old one.
  w.output->addLine("old");
  EXPECT_TRUE(w.runWithList(0, 0));
  EXPECT_EQ(w.out(), std::vector<std::string>{"abc"});
}

// The cut at 231 bytes applies to each piece after the split at the break. Cutting the whole
// element first would lose the y line altogether.
TEST(MetaEmission, ElementLinesLongerThanALaidOutLineAreCutPerLine) {
  MyMetaList list;
  addElement(list, -7, std::string(250, 'x') + "<br>" + std::string(240, 'y'));
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, 0));
  EXPECT_EQ(w.out(), (std::vector<std::string>{std::string(231, 'x'), std::string(231, 'y')}));
}

// An item's number goes out as a line of its own ahead of the text. The empty piece between two
// breaks is kept as a line, while the break that ends "C<br>" adds none.
TEST(MetaEmission, ItemTextWithTwoBreaksGivesThreeLines) {
  MyMetaList list;
  addElement(list, 1, "A<br><br>B", "", zeq::meta_layout::kRPar, ".1");
  addElement(list, 1, "C<br>", "", zeq::meta_layout::kRPar, ".2");
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, 0));
  EXPECT_EQ(w.out(), (std::vector<std::string>{".1", "A", "", "B", ".2", "C"}));
}

// ---- Directives and record mode ----

struct DirectiveCase {
  const char* name;
  int recordMode;
  // Outside record mode just the number of entries is used, as the expected count of emitTextLine
  // calls; their contents are not compared there.
  std::vector<std::string> recordTexts;  // the texts of the records of the emitted lines
};

class MetaDirectiveTest : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(MetaDirectiveTest, DirectivesReachOnlyTheRecordWriter) {
  const DirectiveCase& c = GetParam();
  MyMetaList list;
  // The directives differ in letter case and two carry an argument. "$other" begins like a
  // directive but is ordinary text, and "$end" does not count in the middle of a line.
  addElement(list, -7, "$TABLE 2<br>$page<br>$Cols 3<br>$other<br>text $end");
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, c.recordMode));
  std::vector<std::string> texts;
  for (const auto& r : w.records) texts.push_back(c.recordMode ? r.text : std::string());
  // A directive that is passed over must not start a text line at all, so the calls are counted
  // too: two of the five pieces outside record mode, all five within it.
  EXPECT_EQ(w.countOf("emitTextLine"), static_cast<int>(c.recordTexts.size()));
  if (c.recordMode) {
    EXPECT_EQ(texts, c.recordTexts);
  } else {
    // The two lines that remain are plain text, so the blank before "$end" has become the byte
    // 0xB0.
    EXPECT_EQ(w.out(), (std::vector<std::string>{"$other", "text\xB0$end"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetaDirectiveTest,
    ::testing::Values(DirectiveCase{"PassedOver", 0, {"", ""}},
                      DirectiveCase{"RecordMode", 1, {"$TABLE 2", "$page", "$Cols 3", "$other", "text $end"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct LevelCase {
  const char* name;
  int readMode;  // 1: the alternate column format
  std::string text;
  std::string marks;
  // The level found from the text's own indent; the blanks that make up this level are taken off
  // recordText.
  int control;
  std::string recordText;
  // The level of the marks added to 0x40, the code of '@'. It is worked out apart from the text's
  // level, so 0x41 can stand beside a control of 2.
  int attrControl;
  std::string recordMarks;
};

class MetaRecordLevelTest : public ::testing::TestWithParam<LevelCase> {};

// One element with one line gives exactly one record. The stored lengths must match the strings
// after the indent is removed and the end trimmed, not the strings that were put in.
TEST_P(MetaRecordLevelTest, TextLineTravelsInTheRecordWithItsLevel) {
  const LevelCase& c = GetParam();
  MyMetaList list(c.readMode);
  addElement(list, -7, c.text, c.marks);
  Emitter w(&list, c.readMode);
  ASSERT_TRUE(w.emitMetaList(0, 1));
  ASSERT_EQ(w.records.size(), 1u);
  const ZEQDataLinePair& r = w.records[0];
  EXPECT_EQ(r.control, c.control);
  EXPECT_EQ(r.text, c.recordText);
  EXPECT_EQ(r.textLength, c.recordText.size());
  EXPECT_EQ(r.attrControl, c.attrControl);
  EXPECT_EQ(r.marks, c.recordMarks);
  EXPECT_EQ(r.marksLength, c.recordMarks.size());
  // The composed line itself is empty: the line is in the record only.
  EXPECT_EQ(w.out(), std::vector<std::string>{""});
}

// In the standard format level 1 starts at column 22 and each further level five columns later.
// With 23 leading blanks the line is at level 1, which takes 21, so two stay in the text. With 79
// blanks the level stops at 10, which takes 66 and leaves 13. Nine blanks reach no level and are
// all kept, but in the alternate format the same line is at level 2. Marks 28 columns long pad the
// two-character text to 28, so that the text reaches as far as its marks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaRecordLevelTest,
    ::testing::Values(
        LevelCase{"Column27IsLevel2", 0, std::string(26, ' ') + "Deep", "", 2, "Deep", 0x40, ""},
        LevelCase{"Column10KeepsItsBlanks", 0, std::string(9, ' ') + "Ten", "", 0, std::string(9, ' ') + "Ten", 0x40,
                  ""},
        LevelCase{"Column22IsLevel1", 0, std::string(21, ' ') + "One", "", 1, "One", 0x40, ""},
        LevelCase{"BetweenStopsKeepsTheRest", 0, std::string(23, ' ') + "x", "", 1, "  x", 0x40, ""},
        LevelCase{"MarksHaveTheirOwnLevel", 0, std::string(26, ' ') + "Bold", std::string(23, ' ') + "***", 2, "Bold",
                  0x41, "  ***"},
        LevelCase{"LongMarksPadTheText", 0, "ab", std::string(26, ' ') + "**", 0, "ab" + std::string(26, ' '), 0x42,
                  "**"},
        LevelCase{"LevelAtMostTen", 0, std::string(79, ' ') + "Z", "", 10, std::string(13, ' ') + "Z", 0x40, ""},
        LevelCase{"AlternateFormatColumn10IsLevel2", 1, std::string(9, ' ') + "Ten", "", 2, "Ten", 0x40, ""},
        LevelCase{"RightTrimmed", 0, "abc   ", "*     ", 0, "abc", 0x40, "*"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Trailing blanks are trimmed before the inner ones are replaced: "a b  " becomes three bytes, not
// five. Marks get the same treatment, so "* *" keeps its columns under the text.
TEST(MetaEmission, OutsideRecordModeBlanksBecomeHardSpaces) {
  MyMetaList list;
  addElement(list, -7, "a b  ", "* *");
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, 0));
  // The literal is split in two because b is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(w.out(), std::vector<std::string>{"a\xB0" "b"});
  ASSERT_EQ(w.records.size(), 1u);
  EXPECT_EQ(w.records[0].text, "");  // the record stays clear
  // The check in the loop proves nothing if no emitComposedLine call was recorded, so the flag
  // makes sure that at least one was looked at.
  bool seen = false;
  for (const auto& call : w.calls)
    if (call.rfind("emitComposedLine(", 0) == 0) {
      EXPECT_NE(call.find(traceQuote("*\xB0*")), std::string::npos) << call;
      seen = true;
    }
  EXPECT_TRUE(seen);
}

// ---- Alternates and the merge position ----

TEST(MetaEmission, UseAlternateEmitsTheAlternateOrTheElementItself) {
  // Holds the replacement element, to which the main list only points. It has to stay alive while
  // that list is being emitted.
  MyMetaList alternates;
  DocMeta* alt = addElement(alternates, -7, "alternate text");
  MyMetaList list;
  addElement(list, -7, "first")->alternate = alt;
  addElement(list, -7, "second");  // no alternate
  {
    Emitter w(&list);
    // The first argument of 1 asks for alternates. "second" has none, so the element itself is
    // emitted and the line is not dropped.
    ASSERT_TRUE(w.emitMetaList(1, 0));
    EXPECT_EQ(w.out(), (std::vector<std::string>{"alternate\xB0text", "second"}));
  }
  {
    Emitter w(&list);
    ASSERT_TRUE(w.emitMetaList(0, 0));
    EXPECT_EQ(w.out(), (std::vector<std::string>{"first", "second"}));
  }
}

// Sets the merge position at every element it sees, and notes whether it was set on entry.
struct MergeProbe : DocExportMetaEmission {
  std::vector<int> seen;
  // Notes the state first and sets the position afterwards. A later 0 therefore means that the
  // emission cleared it between two elements, and a 1 that it was left alone.
  void note() {
    seen.push_back(mergePosition.has_value() ? 1 : 0);
    mergePosition = output->end();
  }
  // These three hooks together see every kind of element in the list except the trailer: the
  // header has its own hook, blank and stray lines arrive at endBlankLine, and the rest pass
  // through beginMetaElement.
  void beginHeader() override { note(); }
  void beginMetaElement() override { note(); }
  void endBlankLine() override { note(); }
};

// Items, blank lines, notes and stray lines keep the position that the element before them set; a
// header, text line, title or part starts without one. The list places clearing and keeping kinds
// side by side so that both show in one run.
TEST(MetaEmission, MergePositionIsClearedAtHeaderTextTitleAndPartOnly) {
  MyMetaList list;
  addElement(list, -11, "HEADER");
  addElement(list, 1, "a", "", 3, ".1");
  addElement(list, 1, "b", "", 3, ".2");
  addElement(list, -7, "text");
  addElement(list, -2, "");
  addElement(list, -1, "SPEC NOTE", "", 3);
  addElement(list, -5, "PART 2", "", 0, "2");
  addElement(list, -3, "x");
  addElement(list, -6, "TITLE", "", 1, "1.1");
  addElement(list, 2, "c", "", 3, ".1");
  addElement(list, -9, "");
  MergeProbe w;
  w.attachList(&list, true);
  w.setOutput(std::make_unique<DEList>());
  ASSERT_TRUE(w.emitMetaList(0, 0));
  //                       hdr item item text blank note part -3 title item
  EXPECT_EQ(w.seen, (std::vector<int>{0, 1, 1, 0, 1, 1, 0, 1, 0, 1}));
  EXPECT_FALSE(w.mergePosition.has_value());  // the trailer clears it
}

// ---- Golden traces ----

// A small section: header, PART, paragraph title, item, text, blank line, a stray
// item-position line, trailer.
void buildSmallList(MyMetaList& list) {
  // The kinds used here are -11 header, -5 part, -6 paragraph title, 1 item, -7 text, -2 blank
  // line, -3 stray line and -9 trailer. The part's text already holds its number, and the trace
  // shows that text emitted once, with no separate number line as for the title and the item.
  addElement(list, -11, "SECTION 01234<br>MASONRY");
  addElement(list, -5, "PART 1  GENERAL", "", 0, "1");
  addElement(list, -6, "SUMMARY", "", 1, "1.1", "", 2);
  addElement(list, 1, "Item text<br>more", "", 3, ".1");
  addElement(list, -7, "Plain text");
  addElement(list, -2, "");
  addElement(list, -3, "stray");
  addElement(list, -9, "");
}

// Pins the exact order of the hooks, not just the lines. An emitter that overrides them relies on
// the nesting seen here: attributes are pushed before an element begins and popped after its text
// ends, and endMetaElement comes last.
TEST(MetaEmissionTrace, SmallListInParagraphMode) {
  MyMetaList list;
  buildSmallList(list);
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, 0));
  // Marks are filled up to the length of their line, here the seven characters of "SUMMARY". Title
  // and text lines are filled with 0xB0, while part and item lines use plain blanks.
  const std::string b7(7, '\xB0');
  // The trace writes the byte 0xB0 as the four characters \xB0. Raw strings leave that sequence as
  // it stands, and the two ordinary literals need a doubled backslash or traceQuote to get the
  // same characters. The last argument of emitComposedLine is null for part and item lines; title
  // and text lines pass a record, which stays clear outside record mode.
  const std::vector<std::string> expected = {
      R"(beginDocument())",
      // header
      R"(emitHeader(0))",
      R"(pushAttributes("", 255))",
      R"(beginHeader())",
      R"(formatHeaderLine("", "SECTION 01234", "", 0))",
      R"(prepareHeaderLine("SECTION 01234", 0))",
      R"(emitLine("SECTION 01234") -> 1)",
      R"(afterHeaderLine())",
      R"(formatHeaderLine("", "MASONRY", "", 0))",
      R"(prepareHeaderLine("MASONRY", 0))",
      R"(emitLine("MASONRY") -> 1)",
      R"(afterHeaderLine())",
      R"(closeHeader() -> "")",
      R"(popAttributes("", 255) -> 255)",
      R"(emitLine("") -> 1)",
      // PART
      R"(emitPart(0))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(1))",
      R"(beginMetaElement())",
      R"(beginElement(-5, 0))",
      R"(beginPartTitle(""))",
      R"(emitLine("") -> 1)",
      R"(pushAttributes("", 255))",
      R"(endComposedLine("PART 1  GENERAL"))",
      R"(firstElementLine("PART 1  GENERAL") -> 0)",
      R"(emitComposedLine("PART 1  GENERAL", "               ", null))",
      R"(emitLine("PART 1  GENERAL") -> 1)",
      R"(popAttributes("", 255) -> 255)",
      R"(lineBreak(""))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endMetaElement())",
      // paragraph title: the number with its gap, then the title line
      R"(emitParagraph(0))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(1))",
      R"(beginMetaElement())",
      R"(beginElement(-6, 0))",
      R"(beginParagraphTitle(""))",
      R"(endComposedLine("1.1  "))",
      R"(firstElementLine("1.1  ") -> 0)",
      R"(emitComposedLine("1.1  ", "     ", record(0, 0, "", "")))",
      R"(emitLine("1.1  ") -> 1)",
      R"(endComposedLine("SUMMARY"))",
      R"(lineBreak("SUMMARY"))",
      R"(firstElementLine("SUMMARY") -> 0)",
      "emitComposedLine(\"SUMMARY\", " + traceQuote(b7) + ", record(0, 0, \"\", \"\"))",
      R"(emitLine("SUMMARY") -> 1)",
      R"(paragraphTitleLine(""))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endMetaElement())",
      // item: number, then its two lines
      R"(emitItem(0, 0))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(2))",
      R"(beginMetaElement())",
      R"(beginMarkup("", 1))",
      R"(beginElement(1, 1))",
      R"(endComposedLine(".1"))",
      R"(firstElementLine(".1") -> 0)",
      R"(emitComposedLine(".1", "  ", null))",
      R"(emitLine(".1") -> 1)",
      R"(afterItemNumber("", 2))",
      R"(endComposedLine(""))",
      R"(endComposedLine("Item text"))",
      R"(lineBreak("Item text"))",
      R"(firstElementLine("Item text") -> 0)",
      R"(emitComposedLine("Item text", "         ", null))",
      R"(emitLine("Item text") -> 1)",
      R"(endComposedLine("more"))",
      R"(lineBreak("more"))",
      R"(firstElementLine("more") -> 0)",
      R"(emitComposedLine("more", "    ", null))",
      R"(emitLine("more") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 1) -> 0)",
      R"(endMetaElement())",
      // text line: blanks as 0xB0
      R"(emitTextLine(-7, 0))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(3))",
      R"(beginMetaElement())",
      R"(beginElement(-2, 0))",
      R"(endComposedLine("Plain\xB0text"))",
      R"(lineBreak("Plain\xB0text"))",
      R"(firstElementLine("Plain\xB0text") -> 0)",
      "emitComposedLine(\"Plain\\xB0text\", " + traceQuote(std::string(10, '\xB0')) + ", record(0, 0, \"\", \"\"))",
      R"(emitLine("Plain\xB0text") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endMetaElement())",
      // blank line, then the stray line as a blank line
      R"(beginElement(-2, 0))",
      R"(endBlankLine())",
      R"(beginElement(-3, 0))",
      R"(endBlankLine())",
      R"(endDocument())",
  };
  EXPECT_EQ(w.structure(), expected);
  // The first empty line closes the header and the second comes from beginPartTitle. The blank and
  // stray elements add nothing at the end, because they reach endBlankLine without a call to
  // emitLine.
  EXPECT_EQ(w.out(), (std::vector<std::string>{"SECTION 01234", "MASONRY", "", "", "PART 1  GENERAL", "", "1.1  ",
                                               "SUMMARY", "", ".1", "Item text", "more", "Plain\xB0text"}));
}

// In record mode the number ".1" still passes through all its hooks, but emitLine returns 0 for
// it, whereas the item's text returns 1. Item text is composed as usual and passes no record.
TEST(MetaEmissionTrace, RecordModeSwallowsNumbersAndCarriesTextInRecords) {
  MyMetaList list;
  addElement(list, -11, "SECTION 01234");
  addElement(list, 1, "Item text", "", 3, ".1");
  // Gives two pieces, and each runs through the whole emitTextLine sequence with its own push and
  // pop. The item's lines in the small list share a single emitItem. The 26 blanks become level 2
  // in the first record, and the directive is carried as text at level 0.
  addElement(list, -7, std::string(26, ' ') + "Deep<br>$TABLE");
  addElement(list, -9, "");
  Emitter w(&list);
  ASSERT_TRUE(w.emitMetaList(0, 1));
  // The 64 in the records is 0x40, that is '@' with a marks level of 0, since these lines have no
  // marks.
  const std::vector<std::string> expected = {
      R"(beginDocument())",
      R"(emitHeader(1))",
      R"(pushAttributes("", 255))",
      R"(beginHeader())",
      R"(formatHeaderLine("", "SECTION 01234", "", 0))",
      R"(prepareHeaderLine("SECTION 01234", 0))",
      R"(emitLine("SECTION 01234") -> 1)",
      R"(afterHeaderLine())",
      R"(closeHeader() -> "")",
      R"(popAttributes("", 255) -> 255)",
      // no closing header line in record mode
      R"(emitItem(1, 0))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(2))",
      R"(beginMetaElement())",
      R"(beginMarkup("", 1))",
      R"(beginElement(1, 1))",
      R"(endComposedLine(".1"))",
      R"(firstElementLine(".1") -> 0)",
      R"(emitComposedLine(".1", "  ", null))",
      R"(emitLine(".1") -> 0)",
      R"(afterItemNumber("", 2))",
      R"(endComposedLine(""))",
      R"(endComposedLine("Item text"))",
      R"(lineBreak("Item text"))",
      R"(firstElementLine("Item text") -> 0)",
      R"(emitComposedLine("Item text", "         ", null))",
      R"(emitLine("Item text") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 1) -> 0)",
      R"(endMetaElement())",
      R"(emitTextLine(-7, 1))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(3))",
      R"(beginMetaElement())",
      R"(beginElement(-2, 0))",
      R"(endComposedLine(""))",
      R"(lineBreak(""))",
      R"(firstElementLine("") -> 0)",
      R"(emitComposedLine("", "", record(2, 64, "Deep", "")))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endMetaElement())",
      R"(emitTextLine(-7, 1))",
      R"(pushAttributes("", 255))",
      R"(setLayoutMode(3))",
      R"(beginMetaElement())",
      R"(beginElement(-2, 0))",
      R"(endComposedLine(""))",
      R"(lineBreak(""))",
      R"(firstElementLine("") -> 0)",
      R"(emitComposedLine("", "", record(0, 64, "$TABLE", "")))",
      R"(emitLine("") -> 1)",
      R"(endElementText(""))",
      R"(popAttributes("", 255) -> 255)",
      R"(endMarkup("", 99) -> 0)",
      R"(endMetaElement())",
      R"(endDocument())",
  };
  EXPECT_EQ(w.structure(), expected);
}

TEST(MetaEmission, AlternateFormatSignalsNoLayoutModes) {
  // The list and the emitter are both given the alternate format; setting one alone would mix two
  // column layouts.
  MyMetaList list(zeq::kAlternateFormat);
  buildSmallList(list);
  Emitter w(&list, 1);
  ASSERT_TRUE(w.emitMetaList(0, 0));
  EXPECT_EQ(w.countOf("setLayoutMode"), 0);
  // The part, title, item and text line each count once. The header and the two blank lines do not
  // pass through this hook, and the count shows that leaving out the layout modes skips no
  // element.
  EXPECT_EQ(w.countOf("beginMetaElement"), 4);
}

// ---- From a section file, through the builder ----

TEST(MetaEmissionFile, BuiltListInAndOutOfRecordMode) {
  const std::string bytes = readFixture("sections/emit_record.mas");
  ASSERT_FALSE(bytes.empty());
  // Here the list comes from collectElements over real section bytes instead of addElement, so the
  // builder and the emission are tested together. The builder is declared before both emitters and
  // outlives them, as they borrow its elements.
  zeq::DocExportMeta builder(zeq::kStandardFormat);
  builder.setRange(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(builder.collectElements(1), 1);
  ASSERT_NE(builder.elements, nullptr);

  // Record mode runs first and paragraph mode then uses the same list, so a run that changed an
  // element would spoil the second result.
  Emitter records(builder.elements);
  ASSERT_TRUE(records.emitMetaList(0, 1));
  std::vector<std::string> texts;
  std::vector<int> controls;
  for (const auto& r : records.records) {
    if (r.text.empty()) continue;  // the paragraph and blank records
    texts.push_back(r.text);
    controls.push_back(r.control);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Deep text", "$TABLE", std::string(9, ' ') + "Ten"}));
  // "Deep text" has lost its 26 blanks to level 2. "Ten" has only nine, too few for a level, so it
  // keeps them and stays at 0.
  EXPECT_EQ(controls, (std::vector<int>{2, 0, 0}));

  Emitter lines(builder.elements);
  ASSERT_TRUE(lines.emitMetaList(0, 0));
  const std::vector<std::string> out = lines.out();
  // Looks for single lines with a count of exactly one, so the rest of the fixture may vary.
  // Without records the indent stays in the line as 26 bytes of 0xB0, and "$TABLE" must be gone.
  EXPECT_EQ(std::count(out.begin(), out.end(), std::string(26, '\xB0') + "Deep\xB0text"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), std::string(9, '\xB0') + "Ten"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "$TABLE"), 0);
  // Item text keeps its ordinary blank, unlike the text lines above.
  EXPECT_EQ(std::count(out.begin(), out.end(), "Item one"), 1);
  // The emitters only read the builder's list.
  EXPECT_EQ(records.borrowedList, 1);
}

// ---- The line-pair record ----

ZEQDataLinePair::Bytes handBuiltRecord(std::uint8_t control, const std::string& text, std::uint8_t attr,
                                       const std::string& marks, std::uint8_t storedTextLength,
                                       std::uint8_t storedMarksLength) {
  // Starts from all zeros, so a text shorter than its field is followed by a zero that ends it.
  // The text field covers bytes 7 to 167 and the marks field bytes 169 to 329.
  ZEQDataLinePair::Bytes b{};
  b[0] = 0xDE;  // reserved bytes carry no meaning
  b[3] = 0xAD;
  b[4] = storedTextLength;
  b[5] = storedMarksLength;
  b[6] = control;
  // Allows 161 bytes, one more than a record keeps, so that a test can fill the field completely
  // and leave no zero at its end.
  for (std::size_t i = 0; i < text.size() && i < 161; ++i) b[7 + i] = static_cast<std::uint8_t>(text[i]);
  b[168] = attr;
  for (std::size_t i = 0; i < marks.size() && i < 161; ++i) b[169 + i] = static_cast<std::uint8_t>(marks[i]);
  return b;
}

TEST(LinePairRecord, StoresFieldByField) {
  ZEQDataLinePair r;
  r.setText(2, "Ab");
  r.setMarks(0x42, "*_");
  // Everything not set below stays zero, so the comparison also shows that the reserved bytes and
  // the unused ends of both fields are written as zeros.
  ZEQDataLinePair::Bytes expected{};
  expected[4] = 2;  // text length
  expected[5] = 2;  // marks length
  expected[6] = 2;  // control
  expected[7] = 'A';
  expected[8] = 'b';
  expected[168] = 0x42;  // '@' + 2
  expected[169] = '*';
  expected[170] = '_';
  EXPECT_EQ(r.toBytes(), expected);

  ZEQDataLinePair cleared;
  cleared.setText(5, "x");
  cleared.clear();
  // Clearing resets the control and attribute bytes as well. A cleared attribute is 0 and not
  // 0x40, a difference that appendPair has to cope with.
  EXPECT_EQ(cleared.toBytes(), ZEQDataLinePair::Bytes{});
}

TEST(LinePairRecord, LoadKeepsTheAttributeByteAsStored) {
  // The stored lengths are wrong on purpose: the texts give them.
  const auto bytes = handBuiltRecord(3, "Hello", 0x43, "**", 99, 0);
  ZEQDataLinePair r;
  ASSERT_EQ(r.load(bytes), 0);
  EXPECT_EQ(r.control, 3);
  EXPECT_EQ(r.text, "Hello");
  EXPECT_EQ(r.textLength, 5);
  EXPECT_EQ(r.attrControl, 0x43);  // '@' + 3, not raised a second time
  EXPECT_EQ(r.marks, "**");
  EXPECT_EQ(r.marksLength, 2);
}

TEST(LinePairRecord, SurvivesStoreAndLoad) {
  struct Case {
    std::uint8_t control;
    std::string text;
    std::uint8_t attr;
    std::string marks;
  };
  // Covers the empty record, both fields at their full 160 characters with level 11 (0x4B is 0x40
  // + 11), and bytes above 0x7F, which must come back unchanged even where char is signed.
  const Case cases[] = {
      {0, "", 0x40, ""},
      {2, "Deep text", 0x42, "****_"},
      {11, std::string(160, 'T'), 0x4B, std::string(160, '%')},
      {1, "\x82l\x82ment \xB0", 0x41, "*"},
  };
  for (const Case& c : cases) {
    ZEQDataLinePair r;
    r.setText(c.control, c.text);
    r.setMarks(c.attr, c.marks);
    const auto bytes = r.toBytes();
    ZEQDataLinePair back;
    ASSERT_EQ(back.load(bytes), 0);
    EXPECT_EQ(back.control, c.control);
    EXPECT_EQ(back.text, c.text);
    EXPECT_EQ(back.textLength, c.text.size());
    EXPECT_EQ(back.attrControl, c.attr);
    EXPECT_EQ(back.marks, c.marks);
    EXPECT_EQ(back.marksLength, c.marks.size());
    // Storing the loaded record again also catches a difference in bytes that the field checks
    // above do not look at.
    EXPECT_EQ(back.toBytes(), bytes);
    ZEQDataLinePair copy;
    copy.assign(back);
    EXPECT_EQ(copy.toBytes(), bytes);
  }
}

TEST(LinePairRecord, UntrustedBytesStayInBounds) {
  // A text field without its zero: 161 bytes of text, of which 160 are kept.
  auto bytes = handBuiltRecord(1, std::string(161, 'a'), 0x41, std::string(161, 'b'), 255, 255);
  ZEQDataLinePair r;
  ASSERT_EQ(r.load(bytes), 0);
  EXPECT_EQ(r.text, std::string(160, 'a'));
  EXPECT_EQ(r.marks, std::string(160, 'b'));
  EXPECT_EQ(r.textLength, 160);

  // Fills the record first, so that the empty text and the control of 0 below show that a refused
  // load clears the old contents.
  r.setText(1, "kept");
  // 331 bytes reach past the last marks byte at 329, and load still refuses them.
  EXPECT_EQ(r.load(std::span<const std::uint8_t>(bytes.data(), 331)), -1);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.control, 0);

  r.setText(1, std::string("ab\0cd", 5));  // the stored field ends at a zero
  EXPECT_EQ(r.text, "ab");
  r.setText(1, std::string(200, 'z'));
  EXPECT_EQ(r.textLength, 160);
}

// Appending joins the texts and the marks end to end and keeps the larger attribute level. Either
// side may hold a level with 0x40 added or a raw one, and the result has the 0x40 exactly once:
// 0x40 with a raw 2 gives 0x42.
TEST(LinePairRecord, AppendPairKeepsAtPlusLevel) {
  struct Case {
    std::uint8_t mine;
    std::uint8_t theirs;
    std::uint8_t joined;
  };
  const Case cases[] = {
      {0x41, 0x42, 0x42},                   // both '@' + level: the larger, never raised again
      {0x42, 0x41, 0x42}, {0x40, 2, 0x42},  // a raw level counts as '@' + level
      {0x43, 2, 0x43},    {0, 0x41, 0x41},  // a cleared record takes the other's
  };
  for (const Case& c : cases) {
    ZEQDataLinePair a;
    a.setText(1, "ab");
    a.setMarks(c.mine, "*");
    ZEQDataLinePair b;
    b.setText(3, "cd");
    b.setMarks(c.theirs, "_");
    a.appendPair(b);
    EXPECT_EQ(a.attrControl, c.joined) << int(c.mine) << " + " << int(c.theirs);
    EXPECT_EQ(a.control, 3);
    EXPECT_EQ(a.text, "abcd");
    EXPECT_EQ(a.marks, "*_");
    EXPECT_EQ(a.textLength, 4);
    EXPECT_EQ(a.marksLength, 2);
  }
  // Joins 150 and 20 characters, which exceeds the field: ten b's fit and the other ten are
  // dropped. The marks start at 170 and end at 160.
  ZEQDataLinePair a;
  a.setText(0, std::string(150, 'a'));
  ZEQDataLinePair b;
  b.setText(0, std::string(20, 'b'));
  b.setMarks(0x41, std::string(170, '*'));
  a.appendPair(b);
  EXPECT_EQ(a.text, std::string(150, 'a') + std::string(10, 'b'));
  EXPECT_EQ(a.textLength, 160);
  EXPECT_EQ(a.marks, std::string(160, '*'));
}

// ---- Upper-casing ----

TEST(MetaUpperCase, EveryLowerCaseOemLetter) {
  struct Case {
    unsigned char lower;
    unsigned char upper;
  };
  // The accent is dropped as for a-diaeresis, except e-acute and c-cedilla, which keep
  // their capitals; ae and n-tilde are letters of their own and get theirs.
  const Case cases[] = {
      {0x81, 'U'}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 'A'},  {0x85, 'A'}, {0x86, 'A'}, {0x87, 0x80},
      {0x88, 'E'}, {0x89, 'E'},  {0x8A, 'E'}, {0x8B, 'I'},  {0x8C, 'I'}, {0x8D, 'I'}, {0x91, 0x92},
      {0x93, 'O'}, {0x94, 'O'},  {0x95, 'O'}, {0x96, 'U'},  {0x97, 'U'}, {0x98, 'Y'}, {0xA0, 'A'},
      {0xA1, 'I'}, {0xA2, 'O'},  {0xA3, 'U'}, {0xA4, 0xA5},
  };
  // The int cast makes a failure print the byte as a hexadecimal number; an unsigned char would be
  // written as a character.
  for (const Case& c : cases) EXPECT_EQ(zeq::foldUpperCaseByte(c.lower), c.upper) << std::hex << int(c.lower);
  for (int ch = 'a'; ch <= 'z'; ++ch) EXPECT_EQ(zeq::foldUpperCaseByte(static_cast<unsigned char>(ch)), ch - 'a' + 'A');
  // Capitals, sharp s (no capital in the code page), digits and signs stay.
  const unsigned char unchanged[] = {0x80, 0x8E, 0x8F, 0x90, 0x92, 0x99, 0x9A, 0xA5, 0xE1, 0xB0, 0x00, '1', 'Z', '@'};
  // 0xB0 is among these because text lines use it for a blank, so upper-casing a composed line
  // must leave it alone.
  for (const unsigned char same : unchanged) EXPECT_EQ(zeq::foldUpperCaseByte(same), same) << std::hex << int(same);
}

TEST(MetaUpperCase, FoldsTheGivenColumnsOfTheLine) {
  MetaData md;
  md.lineBuffer() = "\x82l\x82ment";
  // Columns count from 1 and both ends are included. The result is the column after the last one
  // handled, not the length: the word has 7 bytes, so the end at 999 is brought back to 7 and 8 is
  // returned.
  EXPECT_EQ(md.foldUpperCase(1, 999), 8);
  EXPECT_EQ(md.lineBuffer(), "\x90L\x90MENT");

  md.lineBuffer() = "p\x83te ou g\x83teau";
  // Stops after column 4, so the same accented byte later in the line keeps its lower-case form.
  md.foldUpperCase(1, 4);
  EXPECT_EQ(md.lineBuffer(), "PATE ou g\x83teau");

  md.lineBuffer() = "abcd";
  // Folds columns 2 and 3 and returns 4, the next column, which here happens to equal the length.
  EXPECT_EQ(md.foldUpperCase(2, 3), 4);
  EXPECT_EQ(md.lineBuffer(), "aBCd");
}

// ---- Fitting text into a span ----

struct FitCase {
  const char* name;
  int width;
  std::string text;
  // Which wrapped line is wanted, counted from 1.
  int n;
  // The length of that line without its trailing blank, or 0 when the text has no such line. It
  // can be smaller than the number of bytes written.
  int result;
  std::string written;  // the start of the destination afterwards ('#' untouched)
};

class MetaFitTextTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(MetaFitTextTest, WritesTheNthWrappedLine) {
  const FitCase& c = GetParam();
  // Four bytes more than the width, all filled with '#', so that a write beyond the width shows
  // up. The function does not pad the line either, and what it leaves alone still holds the
  // filler.
  std::string dest(static_cast<std::size_t>(c.width) + 4, '#');
  EXPECT_EQ(zeq::fitTextInLine(std::span<char>(dest.data(), dest.size()), c.width, c.text, c.n), c.result);
  std::string expected = c.written;
  expected.resize(dest.size(), '#');
  EXPECT_EQ(dest, expected);
}

const std::string kWord25 = "abcdefghijklmnopqrstuvwxy";

// With width 10, "one two three" would need 13 columns, so the first line ends after "two". Its
// blank is written as the eighth byte while the result is 7. A word longer than the width is cut
// and goes on in the next line, 25 letters giving 20 and then 5, but after a short word it first
// moves to a line of its own. Blanks at a wrap are skipped, so the second line starts with "def".
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaFitTextTest,
    ::testing::Values(
        FitCase{"FirstLine", 10, "one two three four", 1, 7, "one two "},
        FitCase{"SecondLineFillsTheWidth", 10, "one two three four", 2, 10, "three four"},
        FitCase{"NoThirdLine", 10, "one two three four", 3, 0, ""}, FitCase{"EmptyText", 10, "", 1, 0, ""},
        FitCase{"LongWordIsCut", 20, kWord25, 1, 20, kWord25.substr(0, 20)},
        FitCase{"LongWordGoesOn", 20, kWord25, 2, 5, "uvwxy"}, FitCase{"LongWordEnds", 20, kWord25, 3, 0, ""},
        FitCase{"LongWordAfterAShortOne", 10, "ab abcdefghijklmno", 2, 10, "abcdefghij"},
        FitCase{"RestOfTheLongWord", 10, "ab abcdefghijklmno", 3, 5, "klmno"},
        FitCase{"BlanksBetweenLinesSkipped", 5, "abc    def", 2, 3, "def"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(MetaReplaceSpan, LongTitleSpreadsOverTheSpanLinesAndNothingIsLost) {
  MetaData md;
  md.lineBuffer() = "HEADER: old title here";
  // Columns 9 to 18 hold "old title " with its blank, ten columns in all. "A NEW TITLE" needs 11,
  // so the first line takes "A NEW" and five blanks that wipe out the old title; "here" keeps its
  // column.
  EXPECT_EQ(md.replaceSpan("A NEW TITLE TEXT", 1, 9, 18), 1);
  EXPECT_EQ(md.lineBuffer(), "HEADER: A NEW     here");
  md.lineBuffer() = "HEADER: old title here";
  md.replaceSpan("A NEW TITLE TEXT", 2, 9, 18);
  // The second line fills all ten columns, so no blank is left before "here".
  EXPECT_EQ(md.lineBuffer(), "HEADER: TITLE TEXThere");

  // A 25-character word in a 20-column span: cut, with the rest on the span's next line.
  md.lineBuffer() = "";
  md.replaceSpan(kWord25, 1, 1, 20);
  std::string first = md.lineBuffer();
  md.lineBuffer() = "";
  md.replaceSpan(kWord25, 2, 1, 20);
  EXPECT_EQ(first, kWord25.substr(0, 20));
  // The span is filled with blanks up to its last column, even when the line was empty before.
  EXPECT_EQ(md.lineBuffer(), "uvwxy" + std::string(15, ' '));

  md.lineBuffer() = "short";
  // The end at 999 is brought back to column 160, and the gap after "short" is filled so that the
  // x lands in column 155, index 154.
  md.replaceSpan("x", 1, 155, 999);  // never past 160
  EXPECT_EQ(md.lineBuffer().size(), 160u);
  EXPECT_EQ(md.lineBuffer()[154], 'x');
}

// ---- Widening the section number ----

struct NumberCase {
  const char* name;
  std::string line;
  std::string newNumber;
  int first;
  int last;
  // Says why nothing was written when it is not Replaced. In those cases the line must come back
  // exactly as it was.
  Result result;
  std::string after;  // the line afterwards
};

class MetaSectionNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The number may grow only over blanks and must leave one on each side that has text, so
// neighbouring words are not overwritten or joined to it.
TEST_P(MetaSectionNumberTest, WritesIntoBlanksOnlyAndSaysWhatItDid) {
  const NumberCase& c = GetParam();
  MetaData md;
  md.lineBuffer() = c.line;
  EXPECT_EQ(md.replaceSectionNumber(c.newNumber, c.first, c.last), c.result);
  EXPECT_EQ(md.lineBuffer(), c.after);
  EXPECT_LE(md.lineBuffer().size(), 160u);
}

// The pads bring a line to exactly 160 columns: 147 with the 13 of "SECTION 12345", or 145 with
// the 15 of the form with three blanks.
const std::string kPad145(145, ' ');
const std::string kPad147(147, ' ');

// At the end of a line the number grows to the right if the span and the 160 columns allow it,
// otherwise to the left. In TextAfterBothSides eight digits need three more columns: one comes
// from the two blanks on the right and two from the three on the left, leaving one on each side.
// The old number must have exactly five digits, so four, six or a letter give BadNumber. Starting
// at column 2 misses the S, and the word is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaSectionNumberTest,
    ::testing::Values(
        NumberCase{"AtLineEndMovesLeft", "SECTION   12345", "1234567", 1, 15, Result::Replaced, "SECTION 1234567"},
        NumberCase{"AtLineEndNoRoom", "SECTION 12345", "1234567", 1, 13, Result::NoRoom, "SECTION 12345"},
        NumberCase{"SpanWiderThanText", "SECTION 12345", "1234567", 1, 40, Result::Replaced, "SECTION 1234567"},
        NumberCase{"SpanPast160", "SECTION 12345", "123456", 1, 999, Result::Replaced, "SECTION 123456"},
        NumberCase{"LineEndsAt160", kPad147 + "SECTION 12345", "123456", 1, 999, Result::NoRoom,
                   kPad147 + "SECTION 12345"},
        NumberCase{"LineEndsAt160MovesLeft", kPad145 + "SECTION   12345", "1234567", 1, 160, Result::Replaced,
                   kPad145 + "SECTION 1234567"},
        NumberCase{"TextAfterKeepsOneBlank", "SECTION 12345   TITLE", "1234567", 1, 40, Result::Replaced,
                   "SECTION 1234567 TITLE"},
        NumberCase{"TextAfterBothSides", "SECTION   12345  TITLE", "12345678", 1, 40, Result::Replaced,
                   "SECTION 12345678 TITLE"},
        NumberCase{"TextAfterNoRoom", "SECTION 12345 TITLE", "1234567", 1, 40, Result::NoRoom, "SECTION 12345 TITLE"},
        NumberCase{"SpanEndsInsideTheNumber", "SECTION 12345", "123456", 1, 10, Result::NoRoom, "SECTION 12345"},
        NumberCase{"AnyCase", "Section 12345", "1234567", 1, 20, Result::Replaced, "Section 1234567"},
        NumberCase{"SearchFromFirst", "SECTION 12345", "1234567", 2, 40, Result::NoSectionWord, "SECTION 12345"},
        NumberCase{"NoWord", "CHAPTER 12345", "1234567", 1, 40, Result::NoSectionWord, "CHAPTER 12345"},
        NumberCase{"FourDigits", "SECTION 1234", "1234567", 1, 40, Result::BadNumber, "SECTION 1234"},
        NumberCase{"SixDigits", "SECTION 123456", "1234567", 1, 40, Result::BadNumber, "SECTION 123456"},
        NumberCase{"Letter", "SECTION A2345", "1234567", 1, 40, Result::BadNumber, "SECTION A2345"},
        NumberCase{"NoNumber", "SECTION", "1234567", 1, 40, Result::BadNumber, "SECTION"},
        NumberCase{"NotWider", "SECTION 12345", "54321", 1, 40, Result::NotWider, "SECTION 12345"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
