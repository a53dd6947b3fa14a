/*
 * Checks how a section header is read out of native and structured section texts, from classifying
 * the first bytes to the values kept in a section's entry. A case builds a text or takes a
 * fixture, gives an HDRUtils its grid and, for structured texts, a language or source, and then
 * loads from a buffer or a file. The load fills the reader's parse counters, line table, item
 * table and data items, which the assertions read back. That state stays in the reader, so the
 * loops that use one make a new one per round. The last tests carry a header on into a
 * SectionDescription, first directly and then through the store.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/sgml_parser.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/support/files.hpp"

namespace zeq {
namespace {

using header_test::line;
using header_test::nativeText;
using header_test::row;
using header_test::threeLineHeader;
using testing_support::readFixture;

// A reader set up as callers do: built-in layout n, header language 0.
HDRUtils reader(int layout = 1) {
  // The layout number goes in before the grid is reset, and the tests count on that order:
  // reader(2) has to come back with the item positions of layout 2, not those of layout 1.
  HDRUtils h;
  h.layoutNumber = layout;
  h.resetHeaderGrid();
  return h;
}

TEST(SectionFormat, ClassifiesFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    std::int32_t kind;
    int checkResult;
  };
  // Forty blanks bring the short samples well over the length at which classification starts.
  // Without them a three-byte sample would test the length limit instead of its first bytes.
  const std::string pad(40, ' ');
  // The native samples start with a zero byte, so they are built with an explicit length of 3; a
  // plain C string would end before its first character. In the last case the brace, "\rtf1",
  // "\ansi" and "\def" make 1 + 5 + 5 + 4 = 15 bytes, which is too short even though the RTF mark
  // is complete.
  const std::vector<Case> cases{
      {std::string("\0\x03!", 3) + pad, formatkind::kNative, 1},
      {std::string("\0\x03 ", 3) + pad, formatkind::kNative, 1},
      // Not native: the text tests decide.
      {std::string("\0\x03#", 3) + pad, formatkind::kOther, 1},
      {std::string("\0\x03#", 3) + " <sect id=\"S1\">" + pad, formatkind::kStructured, 1},
      {"<!DOCTYPE ZEQ>\n  <SECT ID=\"S033000\">" + pad, formatkind::kStructured, 1},
      // The declaration is removed before the element is looked for.
      {"<!DOCTYPE ZEQ \"sect id=\">\n<para>" + pad, formatkind::kOther, 1},
      {"{\\RTF1\\ansi\\deff0" + pad, formatkind::kRtf, 1},
      {" {\\rtf1\\ansi\\deff0" + pad, formatkind::kOther, 1},
      // Fifteen bytes are not classified.
      {"{\\rtf1\\ansi\\def", formatkind::kOther, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    HDRUtils h;
    std::int32_t kind = -1;
    EXPECT_EQ(h.checkBuffer(c.bytes, kind), c.checkResult);
    EXPECT_EQ(kind, c.kind);
    // The reader's own formatKind is compared only after a result of 1. The 15-byte case returns 0
    // and still has to report kOther through the out parameter.
    if (c.checkResult) {
      EXPECT_EQ(h.formatKind, c.kind);
    }
  }
}

// Shared by the tests whose texts all carry the header of the small section, so a change to the
// fixture or to threeLineHeader() shows up here. It uses EXPECT throughout: a mismatch is reported
// and the calling test runs on.
void expectSmallSectionHeader(const HDRUtils& h) {
  EXPECT_EQ(h.loaded, 1);
  EXPECT_EQ(h.data.item(1), "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1");
  EXPECT_EQ(h.data.item(3), "Cast-in-Place Concrete");
  EXPECT_EQ(h.data.item(4), "Section 03 30 00");
  EXPECT_EQ(h.data.item(5), "Page  1");
  EXPECT_EQ(h.data.item(6), "2005-05-17");
  // The bits add up to 0x3E: five bits for the five items compared above. Item 2 is left out
  // because layout 1 puts no text in it.
  EXPECT_EQ(h.data.presence, 0x02 | 0x04 | 0x08 | 0x10 | 0x20);
  // The number is taken from item 4 without the word before it: "Section 03 30 00" gives "03 30
  // 00".
  EXPECT_EQ(h.findSectionNumberText(), "03 30 00");
}

TEST(NativeHeader, TheParsersTextOfAStructuredFixture) {
  const std::string text = readFixture("sgml/section_small.en.mas");
  HDRUtils h = reader();
  // The format is passed as kOther and the next check expects kNative, so the load has to classify
  // the bytes itself.
  ASSERT_EQ(h.loadHeader(nullptr, text, formatkind::kOther), 1);
  EXPECT_EQ(h.formatKind, formatkind::kNative);
  expectSmallSectionHeader(h);
  EXPECT_EQ(h.parse.formatLine, 1);
  EXPECT_EQ(h.parse.nonHeaderFirstLine, 1);
  EXPECT_EQ(h.parse.topRule, 1);
  EXPECT_EQ(h.parse.bottomRule, 1);
  // Header lines are counted from 1 over the whole text: the format line, one line that is not
  // header and the top rule come first, which makes the first header line number 4. The three
  // lines counted next exclude the rules.
  EXPECT_EQ(h.parse.firstHeaderLine, 4);
  EXPECT_EQ(h.parse.lineCount, 3);
  EXPECT_EQ(h.parsedLineCount, 3);
  EXPECT_EQ(h.parsedWidth, 72);
  // The block: from the top rule to the end of the bottom rule.
  const std::size_t top = text.find("\r\n@") + 2;
  // Adding 2 steps over the CR LF, so both offsets name the control byte '@' that starts a rule
  // line. The second search begins behind the first match; otherwise it could find the top rule
  // again.
  const std::size_t bottom = text.find("\r\n@", top + 1) + 2;
  EXPECT_EQ(h.blockBegin, top);
  // blockEnd is exclusive: it lies one past the line feed of the bottom rule, so blockEnd -
  // blockBegin is the length of the block in bytes.
  EXPECT_EQ(h.blockEnd, text.find('\n', bottom) + 1);

  HDRUtils fromFile = reader();
  ASSERT_EQ(fromFile.loadHeaderFromFile(std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.en.mas"), 1);
  expectSmallSectionHeader(fromFile);
}

// With the fourth argument set, the lines of an item are joined by the byte 0x0E instead of a
// blank, so a caller can split them again. Compare item 1 in expectSmallSectionHeader, which has
// blanks at the same two places.
TEST(NativeHeader, JoinFlagSeparatesTheLinesOfAnItem) {
  HDRUtils h = reader();
  ASSERT_EQ(h.loadHeader(nullptr, nativeText(threeLineHeader(), ""), formatkind::kNative, true), 1);
  EXPECT_EQ(h.data.item(1), "MASTER GUIDE SPEC\x0ESPECIFICATION TEXTS\x0EZEQ EDITION 1");
  // The title has one line: no separator at its end.
  EXPECT_EQ(h.data.item(3), "Cast-in-Place Concrete");
}

TEST(NativeHeader, LineEndsAndAttributeLinesGiveTheSameHeader) {
  // The body keeps its CR LF ends in all three texts, because nativeText applies the chosen line
  // end to the lines it builds and appends the body as it is. That lets the loop compare the rest
  // of each text with one and the same string.
  const std::string body = line('\0', "") + line('\x01', "PART 1 - GENERAL");
  const std::string crlf = nativeText(threeLineHeader(), body, "\r\n");
  const std::string lf = nativeText(threeLineHeader(), body, "\n");
  // An attribute line under the title line belongs to it.
  std::vector<std::string> rows = threeLineHeader();
  // The marks stand under the title: 22 asterisks from column 27 cover columns 27 to 48, the width
  // of "Cast-in-Place Concrete". Four lines lie between the rules, yet the loop expects a line
  // count of 3, since the attribute line is folded into the line above it.
  const std::string withMarks = header_test::formatLine() + line('\0', "A-ZEQ033000++") + header_test::rule(72) +
                                line('\0', rows[0]) + line('@', row({{27, std::string(22, '*')}})) +
                                line('\0', rows[1]) + line('\0', rows[2]) + header_test::rule(72) + body;
  for (const std::string* text : {&crlf, &lf, &withMarks}) {
    HDRUtils h = reader();
    ASSERT_EQ(h.loadHeader(nullptr, *text, formatkind::kOther), 1);
    expectSmallSectionHeader(h);
    EXPECT_EQ(h.parse.lineCount, 3);
    // The line end is not part of a stored line. A CR left at the end would pass into the last
    // item of the line, here the section number.
    EXPECT_EQ(h.lineTable.line[0].text.find('\r'), std::string::npos);
    EXPECT_EQ(text->substr(h.blockEnd), body);
  }
  // Loaded once more outside the loop to look at the line table: the control byte of the attribute
  // line is kept with the first line, and the second line must not inherit it.
  HDRUtils h = reader();
  ASSERT_EQ(h.loadHeader(nullptr, withMarks, formatkind::kNative), 1);
  EXPECT_EQ(h.lineTable.line[0].hasAttributes, 1);
  EXPECT_EQ(h.lineTable.line[0].attrControl, '@');
  EXPECT_EQ(h.lineTable.line[1].hasAttributes, 0);
}

// A result of 0 goes with loaded 0, a line count of 0 and an empty section number, so a caller can
// ask for the number after a failed load without testing the result first. Reaching the cap of ten
// lines is not a failure: the ten lines are used and the load returns 1.
TEST(NativeHeader, WhereTheScanStops) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    int lineCount;
  };
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i)
    twelve.push_back(row({{1, "Project line " + std::to_string(i)}, {27, "Title"}, {57, "Section 01"}}));
  std::string twelveText = header_test::formatLine();
  for (const auto& r : twelve) twelveText += line('\0', r);
  twelveText += line('\x01', "BODY");
  // 300 characters are far more than the 72 columns of layout 1, so the search for the line feed
  // gives up before it gets to the one at the end.
  const std::string longLine(300, 'x');
  const std::vector<Case> cases{
      {"twelve lines without an end are capped at ten", twelveText, 1, 10},
      {"an empty header", nativeText({}, line('\0', "Section body")), 0, 0},
      {"only the lines before a header", header_test::formatLine() + line('\0', "A-ZEQ033000++"), 0, 0},
      {"no line feed in reach", header_test::formatLine() + line('\0', longLine), 0, 0},
      {"a last line without line feed", header_test::formatLine() + std::string("\0Section 01 header", 18), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDRUtils h = reader();
    EXPECT_EQ(h.loadHeader(nullptr, c.text, formatkind::kNative), c.result);
    EXPECT_EQ(h.loaded, c.result);
    EXPECT_EQ(h.parse.lineCount, c.lineCount);
    if (c.result == 0) {
      EXPECT_TRUE(h.findSectionNumberText().empty());
    }
  }
  // twelve[10] is the eleventh row. Its control byte is put in front of the search text, so the
  // offset compared is the start of the whole line and not that of its first letter.
  HDRUtils h = reader();
  ASSERT_EQ(h.loadHeader(nullptr, twelveText, formatkind::kNative), 1);
  // Lines 11 and 12 are body: the block ends before them.
  EXPECT_EQ(h.blockEnd, twelveText.find(std::string(1, '\0') + twelve[10]));
}

TEST(NativeHeader, LongLinesAreCutAndTruncatedTextsAreSafe) {
  // Lines are searched within the header width + 3 bytes: a 161-character line ended by
  // LF alone is found and stored as 160 characters; a 200-character line is out of reach
  // and ends the header before it.
  HeaderLayout layout;
  // Stretching the number item to column 160 widens the header, and with it the distance searched
  // for a line end, to 160 + 3 = 163 bytes. A control byte, 161 characters and a line feed come to
  // exactly 163; with CR LF the line would need 164, which is why the text is built with LF alone.
  layout.item[2].lastColumn = 160;
  for (std::size_t length : {161u, 200u}) {
    SCOPED_TRACE(length);
    std::vector<std::string> rows = threeLineHeader();
    rows[1] += std::string(length - rows[1].size(), 'y');
    const std::string text = nativeText(rows, "", "\n");
    HDRUtils wide;
    wide.layoutNumber = 1;
    wide.resetHeaderGrid();
    // The caller's layout follows the reset, so its 160 columns take the place of the built-in
    // ones before the text is loaded.
    wide.buildHeaderGrid(&layout);
    ASSERT_EQ(wide.loadHeader(nullptr, text, formatkind::kNative), 1);
    if (length == 161) {
      EXPECT_EQ(wide.parse.lineCount, 3);
      EXPECT_EQ(wide.lineTable.line[1].text.size(), 160u);
    } else {
      // Only the first row is left. The block ends at the start of the long line, whose first two
      // bytes are its control byte and the S of "SPECIFICATION TEXTS".
      EXPECT_EQ(wide.parse.lineCount, 1);
      EXPECT_EQ(text.substr(wide.blockEnd, 2), std::string("\0S", 2));
    }
  }

  // Every prefix of a real text: bounded by the buffer, whatever is cut off.
  const std::string text = readFixture("sgml/section_small.en.mas");
  // The prefix is copied into a vector of exactly n bytes. A view into the full text would have
  // the rest of the fixture behind it, and a read past the end would find plausible bytes and go
  // unnoticed. The result of the load is ignored, because a prefix may hold a header or not; what
  // has to hold is that the block does not end beyond n.
  for (std::size_t n = 0; n <= 700 && n <= text.size(); ++n) {
    std::vector<char> exact(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    HDRUtils h = reader();
    h.loadHeader(nullptr, std::string_view(exact.data(), exact.size()), formatkind::kOther);
    EXPECT_LE(h.blockEnd, n);
  }
}

TEST(NativeHeader, TitleRunningIntoTheNumberColumnIsRefitted) {
  // The title ends at column 57, the first column of the number item; the right column
  // starts at 59 on every line.
  const std::string title = "Cast-in-Place Concrete Formwork";  // 27..57
  // Guards the premise: 27 + 31 - 1 = 57. If the title is edited to another length, the test stops
  // here instead of passing without touching the number column.
  ASSERT_EQ(27 + title.size() - 1, 57u);
  const std::vector<std::string> rows{row({{1, "MASTER GUIDE SPEC"}, {27, title}, {59, "Section 033000"}}),
                                      row({{1, "SPECIFICATION TEXTS"}, {59, "Page  1"}}),
                                      row({{1, "ZEQ EDITION 1"}, {59, "2005-05-17"}})};
  HDRUtils h = reader();
  ASSERT_EQ(h.loadHeader(nullptr, nativeText(rows, ""), formatkind::kNative), 1);
  EXPECT_EQ(h.data.item(3), title);
  EXPECT_EQ(h.data.item(4), "Section 033000");
  EXPECT_EQ(h.data.item(5), "Page  1");
  EXPECT_EQ(h.data.item(6), "2005-05-17");
  // itemTable counts from 0 and follows the layout, while data.item uses its own numbers: entry 1
  // is the title, read as item 3, and entry 2 is the number, read as item 4. The built-in border
  // of 55 and 57 has moved to 57 and 59, with column 58 left blank between them.
  EXPECT_EQ(h.itemTable[1].lastColumn, 57);
  EXPECT_EQ(h.itemTable[2].firstColumn, 59);
  EXPECT_EQ(h.findSectionNumberText(), "033000");
}

TEST(NativeHeader, FitChecksLeaveTheTextsAndWidenTheGrid) {
  // A title one blank into its item does not fit; re-fitting keeps its columns.
  const std::vector<std::string> indented{
      row({{1, "MASTER GUIDE SPEC"}, {28, "Cast-in-Place Concrete"}, {57, "Section 03 30 00"}}),
      row({{1, "SPECIFICATION TEXTS"}, {57, "Page  1"}}), row({{1, "ZEQ EDITION 1"}, {57, "2005-05-17"}})};
  // The title starts at 28 in an item that starts at 27. The text comes out without the leading
  // blank, and the item table still has the title starting at 27 and the item before it ending at
  // 25.
  HDRUtils shifted = reader();
  ASSERT_EQ(shifted.loadHeader(nullptr, nativeText(indented, ""), formatkind::kNative), 1);
  EXPECT_EQ(shifted.data.item(3), "Cast-in-Place Concrete");
  EXPECT_EQ(shifted.itemTable[1].firstColumn, 27);
  EXPECT_EQ(shifted.itemTable[0].lastColumn, 25);

  // Every item fits with blank columns between them: the letters take those columns.
  HDRUtils h = reader();
  ASSERT_EQ(h.loadHeader(nullptr, nativeText(threeLineHeader(), ""), formatkind::kNative), 1);
  // A cell is addressed by line and column, both from 1. Columns 26 and 56 are the gaps between
  // the items: 26 goes to the item on its left, A, and 56 to the title, B. The last item ends at
  // 72, so column 73 stays blank. The texts below must be the same as without the widening.
  EXPECT_EQ(h.grid.cell(1, 26), 'A');
  EXPECT_EQ(h.grid.cell(1, 56), 'B');
  EXPECT_EQ(h.grid.cell(1, 72), 'C');
  EXPECT_EQ(h.grid.cell(1, 73), ' ');
  EXPECT_EQ(h.data.item(1), "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1");
  EXPECT_EQ(h.data.item(3), "Cast-in-Place Concrete");
  EXPECT_EQ(h.data.item(4), "Section 03 30 00");
}

TEST(NativeHeader, LinesPlacedByTheCallerAreFittedAndExtracted) {
  HDRUtils h = reader();
  const std::vector<std::string> rows{
      row({{1, "Project"}, {27, "Cast-in-Place Concrete Formwork"}, {59, "Section 033000"}}),
      row({{1, "More"}, {27, "Walls"}, {59, "Page 3"}}), row({{59, "2005-05-17"}})};
  // Nothing is parsed here: the rows go straight into the line table, and the count passed to
  // layoutHeaderFields tells how many of its entries to use. The title again reaches column 57, so
  // this road has to refit the columns as a load does.
  for (std::size_t k = 0; k < rows.size(); ++k) h.lineTable.line[k].text = rows[k];
  ASSERT_EQ(h.layoutHeaderFields(3), 1);
  EXPECT_EQ(h.loaded, 1);
  EXPECT_EQ(h.data.item(1), "Project More");
  EXPECT_EQ(h.data.item(3), "Cast-in-Place Concrete Formwork Walls");
  EXPECT_EQ(h.data.item(4), "Section 033000");
  EXPECT_EQ(h.data.item(5), "Page 3");
  EXPECT_EQ(h.data.item(6), "2005-05-17");
}

TEST(NativeHeader, FourLineHeadersReassignTheItemsLines) {
  struct Case {
    const char* name;
    int layout;
    std::vector<std::string> rows;
    std::vector<std::string> items;  // HeaderData items 1-6
  };
  const std::vector<Case> cases{
      {"layout 1: page on line 3, date on line 4",
       1,
       {row({{1, "MASTER GUIDE SPEC"}, {27, "Cast-in-Place"}, {57, "Section 03 30 00"}}),
        row({{1, "SPECIFICATION TEXTS"}, {27, "Concrete"}, {57, "Division 03"}}),
        row({{1, "ZEQ EDITION 1"}, {57, "Page 2"}}), row({{57, "2005-05-17"}})},
       {"MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1", "", "Cast-in-Place Concrete",
        "Section 03 30 00 Division 03", "Page 2", "2005-05-17"}},
      {"layout 1: neither page nor date",
       1,
       {row({{1, "A"}, {27, "T1"}, {57, "Section 01"}}), row({{1, "B"}, {27, "T2"}, {57, "second"}}),
        row({{1, "C"}, {27, "T3"}, {57, "third"}}), row({{1, "D"}, {27, "T4"}, {57, "last"}})},
       {"A B C D", "", "T1 T2 T3 T4", "Section 01", "second third", "last"}},
      {"layout 2: page on line 4",
       2,
       {row({{1, "Riverside Clinic"}, {57, "Section 03 30 00"}}), row({{1, "Phase 2"}, {48, "Cast-in-Place"}}),
        row({{1, "Block B"}, {53, "Concrete"}}), row({{1, "2005-05-17"}, {67, "Page 2"}})},
       {"Phase 2 Block B", "2005-05-17", "Cast-in-Place Concrete", "Section 03 30 00", "Page 2", "Riverside Clinic"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDRUtils h = reader(c.layout);
    // The rows follow the format line directly, without an id line or a top rule; the bottom rule
    // alone closes the block after the fourth line.
    std::string text = header_test::formatLine();
    for (const auto& r : c.rows) text += line('\0', r);
    text += header_test::rule(72);
    ASSERT_EQ(h.loadHeader(nullptr, text, formatkind::kNative), 1);
    EXPECT_EQ(h.parse.lineCount, 4);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(h.data.item(i), c.items[static_cast<std::size_t>(i - 1)]) << "item " << i;
  }
}

// Only a block that looks like a header may be replaced by a new one: the header apply
// leaves any other text as it is.
TEST(NativeHeader, ABlockIsAHeaderToReplaceOnlyWhenItLooksLikeOne) {
  AppContext context;  // the parser of the structured case
  using header_test::formatLine;
  const std::string body = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\x01', ".1  Work.");
  struct Case {
    const char* name;
    std::string text;
    bool header;
  };
  const std::vector<Case> cases{
      {"layout 1 between rules", nativeText(threeLineHeader(), body), true},
      {"no rules, ended by an empty line",
       formatLine() + line('\0', threeLineHeader()[0]) + line('\0', threeLineHeader()[1]) +
           line('\0', threeLineHeader()[2]) + body,
       true},
      {"an old number", nativeText({row({{1, "MASTER GUIDE SPEC"}, {27, "Plumbing"}, {57, "Section   15400"}})}, body),
       true},
      {"a lettered number",
       nativeText({row({{1, "MASTER GUIDE SPEC"}, {27, "Plumbing"}, {57, "Section A1234"}})}, body), true},
      // Two lines laid out against the layout: the block runs on to the rule under PART 1.
      {"runs into PART 1",
       formatLine() + line('\0', row({{1, "SECTION 03 30 00"}, {67, "[______]"}})) +
           line('\0', row({{1, "CAST-IN-PLACE CONCRETE"}, {67, "PAGE 1"}})) + body + line('@', "***************"),
       false},
      {"runs into PARTIE 2",
       formatLine() + line('\0', row({{1, "MASTER GUIDE SPEC"}, {57, "Section 03 30 00"}})) + line('\0', "") +
           line('\0', "  PARTIE 2  PRODUITS") + line('\0', ""),
       false},
      {"the number item names no number",
       nativeText({row({{1, "MASTER GUIDE SPEC"}, {27, "Concrete"}, {57, "Section [      ]"}})}, body), false},
      {"no header lines", formatLine() + line('\x01', ".1  Work of this section."), false},
      {"structured markup", readFixture("sgml/section_small.sgm"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDRUtils h = reader();
    HeaderLayout layout;
    h.buildHeaderGrid(&layout);
    // The result is ignored on purpose, since some cases have no header to load. readBlockIsHeader
    // judges from what the load left in the reader and has to say false for those too.
    h.loadHeader(nullptr, c.text, formatkind::kOther);
    EXPECT_EQ(h.readBlockIsHeader(), c.header);
  }
}

TEST(HeaderGridRecord, UnusableRecordsAreReadAsTheBuiltInLayout) {
  struct Case {
    const char* name;
    void (*damage)(HeaderLayout&);
  };
  const std::vector<Case> cases{
      {"last column 200", [](HeaderLayout& l) { l.item[1].lastColumn = 200; }},
      {"last line 11", [](HeaderLayout& l) { l.item[0].lastLine = 11; }},
      {"first after last", [](HeaderLayout& l) { l.item[2].firstColumn = 73; }},
      {"item count 255", [](HeaderLayout& l) { l.items = 255; }},
  };
  HeaderLayout builtIn;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderLayout bad;
    c.damage(bad);
    // The copy is taken after the damage, so the comparison proves that the caller's record is
    // left as it was, bad field included, and that the built-in layout is used only inside the
    // reader.
    const HeaderLayout stored = bad;
    HDRUtils h = reader();
    h.buildHeaderGrid(&bad);
    EXPECT_EQ(bad, stored);
    EXPECT_EQ(h.itemCount(), 5);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(h.itemTable[static_cast<std::size_t>(i)], builtIn.item[static_cast<std::size_t>(i)]);
    ASSERT_EQ(h.loadHeader(nullptr, readFixture("sgml/section_small.en.mas"), formatkind::kOther), 1);
    expectSmallSectionHeader(h);
  }
}

// Stands in for the SGML parser: it hands out a copy of one prepared header whatever file or
// buffer is named, so the test depends on how the reader places the fields and not on parsing. It
// returns 0 for success, while loadHeader returns 1.
class FakeStructuredSource final : public StructuredHeaderSource {
 public:
  SGMLSectionHeader header;
  int calls = 0;
  int readFileHeader(const std::string&, SGMLSectionHeader& out) override {
    ++calls;
    out = header;
    return 0;
  }
  int readBufferHeader(std::string_view, SGMLSectionHeader& out) override {
    ++calls;
    out = header;
    return 0;
  }
};

TEST(StructuredHeader, ItemsByHeaderLanguage) {
  struct Case {
    int language;
    std::string item1;
    std::string item3;
  };
  // The language decides which texts fill items 1 and 3. 0 and 1 pair the guide's name with the
  // title in the same language; 2 shows both titles, the French one as item 1 and the English one
  // as item 3. The byte 0x82 is an e with acute accent in the DOS code pages, the form header
  // texts have here.
  const std::vector<Case> cases{
      {0, "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1", "Concrete"},
      {1, "DEVIS DIRECTEUR TEXTES DE CHANTIER PLW ED. 1", "B\x82ton"},
      {2, "B\x82ton", "Concrete"},
  };
  FakeStructuredSource source;
  source.header.englishTitle = "Concrete";
  source.header.frenchTitle = "B\x82ton";
  source.header.number = "03 30 00";
  source.header.date = "2005-06-30";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    HDRUtils h = reader();
    h.headerLanguage = c.language;
    // The reader is given a pointer to the source, which is declared outside the loop and so
    // outlives each reader. Language and source are both set before the load, which uses them to
    // fill the items.
    h.setStructuredSource(&source);
    ASSERT_EQ(h.loadHeader(nullptr, "<!DOCTYPE zeq>\n<sect id=\"S033000\">", formatkind::kOther), 1);
    EXPECT_EQ(h.formatKind, formatkind::kStructured);
    EXPECT_EQ(h.loaded, 1);
    EXPECT_EQ(h.data.item(1), c.item1);
    EXPECT_EQ(h.data.item(3), c.item3);
    EXPECT_EQ(h.data.item(4), "03 30 00");
    EXPECT_EQ(h.data.item(5), "Page 1");
    EXPECT_EQ(h.data.item(6), "2005-06-30");
  }
}

TEST(StructuredHeader, TheApplicationsParserReadsTheFixture) {
  // No reader below is given a source; the context in scope brings the parser they use, so it has
  // to exist before the first load.
  AppContext context;
  const std::string path = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm";
  const std::string text = readFixture("sgml/section_small.sgm");
  struct Case {
    int language;
    std::string item1;
    std::string item3;
  };
  const std::vector<Case> cases{
      {0, "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1", "Cast-in-Place Concrete"},
      {1, "DEVIS DIRECTEUR TEXTES DE CHANTIER PLW ED. 1", "B\x82ton coul\x82 en place"},
      {2, "B\x82ton coul\x82 en place", "Cast-in-Place Concrete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    HDRUtils fromFile = reader();
    fromFile.headerLanguage = c.language;
    ASSERT_EQ(fromFile.loadHeaderFromFile(path), 1);
    HDRUtils fromBuffer = reader();
    fromBuffer.headerLanguage = c.language;
    ASSERT_EQ(fromBuffer.loadHeader(nullptr, text, formatkind::kOther), 1);
    // Both roads must agree. Item 4 of a structured header is the bare number without "Section",
    // and findSectionNumberText has to cope with that form as well as with the native one.
    for (const HDRUtils* h : {&fromFile, &fromBuffer}) {
      EXPECT_EQ(h->formatKind, formatkind::kStructured);
      EXPECT_EQ(h->data.item(1), c.item1);
      EXPECT_EQ(h->data.item(3), c.item3);
      EXPECT_EQ(h->data.item(4), "03 30 00");
      EXPECT_EQ(h->findSectionNumberText(), "03 30 00");
    }
  }
}

TEST(SectionDescriptionFromHeader, NumberSubNumbersDateAndTitle) {
  struct Case {
    std::string item4;
    std::string item6;
    std::string number;  // the six stored characters
    std::uint8_t suffix1;
    std::uint8_t suffix2;
    std::string dateText;  // the entry's text at 64, which the list shows as the header's date
  };
  // A sub-number is stored as 0x80 plus its value, and 0 means there is none: .3 gives 0x83, .12
  // gives 0x8C and .34 gives 0xA2. The blanks of the number are dropped, and A1234, being one
  // short of six characters, is filled up with a zero byte. The long date is cut after 15
  // characters.
  const std::vector<Case> cases{
      {"Section   01 23 45", "2006-06-30", std::string("012345", 6), 0, 0, "2006-06-30"},
      {"Section 01 23 45.3", "", std::string("012345", 6), 0x83, 0, ""},
      {"Section 01 23 45.12.34", "June 30, 2006 (revised)", std::string("012345", 6), 0x8C, 0xA2, "June 30, 2006 ("},
      {"Section A1234", "2005-05-17", std::string("A1234\0", 6), 0, 0, "2005-05-17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item4);
    HDRUtils h;
    // loaded is set by hand and the items are filled directly, so the conversion is tested without
    // a text, a grid or a parser.
    h.loaded = 1;
    h.data.setItem3Text("B\x82ton");
    h.data.setItem4Text(c.item4);
    h.data.setItem6Text(c.item6);
    SectionDescription d;
    ASSERT_EQ(readSectionHeaderIntoDescription(h, d), 1);
    EXPECT_EQ(std::string(d.number.data(), 6), c.number);
    EXPECT_EQ(d.suffix1, c.suffix1);
    EXPECT_EQ(d.suffix2, c.suffix2);
    EXPECT_EQ(d.dateText.view(), c.dateText);
    // The entry keeps the ANSI form of the title.
    EXPECT_EQ(d.title.view(), "B\xE9ton");
  }
}

TEST(SectionDescriptionFromHeader, StoreReadsFilesAndBuffers) {
  AppContext context;
  ZEQPIO& store = context.store();
  HeaderLayout layout;
  struct Case {
    const char* name;
    int flag;
    std::string file;  // empty: the buffer
    std::string buffer;
    int result;
    std::string title;
    std::string date;  // the Hdr Date column's text
  };
  const std::string dir = std::string(ZEQ_FIXTURES_DIR) + "/sgml/";
  // The two fixtures carry different dates, 2005-05-17 and 2005-06-30, so a header taken from the
  // wrong one would show. Flag 1 picks the French title of the structured file; the buffer with
  // the same markup and flag 0 gives the English one.
  const std::vector<Case> cases{
      {"native buffer", 0, "", readFixture("sgml/section_small.en.mas"), 1, "Cast-in-Place Concrete", "2005-05-17"},
      {"native file", 0, dir + "section_small.en.mas", "", 1, "Cast-in-Place Concrete", "2005-05-17"},
      {"structured file, French", 1, dir + "section_small.sgm", "", 1, "B\xE9ton coul\xE9 en place", "2005-06-30"},
      {"structured buffer", 0, "", readFixture("sgml/section_small.sgm"), 1, "Cast-in-Place Concrete", "2005-06-30"},
      {"RTF loads no header", 0, "", "{\\rtf1\\ansi\\deff0 Hello}", 0, "", ""},
      {"missing file", 0, dir + "no-such-file.mas", "", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDescription d;
    const int rc = c.file.empty() ? store.readSectionHeaderFromBuffer(c.flag, c.buffer, layout, d)
                                  : store.readSectionHeaderFromFile(c.flag, c.file, layout, d);
    EXPECT_EQ(rc, c.result);
    // Without a header there is nothing to compare, and the test makes no demand on what the
    // description holds then.
    if (rc != 1) continue;
    EXPECT_EQ(std::string(d.number.data(), 6), "033000");
    EXPECT_EQ(d.dateText.view(), c.date);
    EXPECT_EQ(d.title.view(), c.title);
  }
}

}  // namespace
}  // namespace zeq
