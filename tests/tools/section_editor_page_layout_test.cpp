// The page painter's layout: where the pages of a section break, the header rows and
// their page number on every page, the bold and underlined runs, the layout directives
// and tables, and the page format that the pokes and the format line give.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/char_format.hpp"
#include "store/format_line.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/page_layout.hpp"

namespace zeq::section_editor {
namespace {

using namespace std::string_literals;

const std::string kDemo = ZEQ_DEMO_SOURCE_DIR "/";

// A text line pair: level, text, and an attribute line at the text's column when marks
// are given.
std::string pair(int level, const std::string& text, const std::string& marks = {}) {
  std::string out(1, static_cast<char>(level));
  out += text + "\r\n";
  if (!marks.empty()) out += static_cast<char>('@' + level) + marks + "\r\n";
  return out;
}

// The header of the shipped demonstration section 01 10 00 (format line, identification
// line, rules and three header rows), as the program lays it out.
std::string demoHeader() {
  const std::string bytes = testing_support::readFile(kDemo + "011000.mas");
  const std::size_t end = bytes.find("PART 1");
  return bytes.substr(0, bytes.rfind('\n', end) + 1);
}

std::string bodyLines(int n, int from = 1) {
  std::string out;
  for (int i = from; i < from + n; ++i) out += pair(i % 3 == 0 ? 1 : 0, "line " + std::to_string(i));
  return out;
}

PageFormat standardFormat(const SectionText& text) { return pageFormatOf(text, {}, "25 25 25 25", "660"); }

std::vector<LaidOutPage> pagesOf(const std::string& bytes) {
  const SectionText text = SectionText::parse(bytes);
  return layOutPages(text, standardFormat(text));
}

std::vector<std::string> allRows(const std::vector<LaidOutPage>& pages) {
  std::vector<std::string> out;
  for (const LaidOutPage& p : pages)
    for (const std::string& r : p.plainRows()) out.push_back(r);
  return out;
}

bool holds(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

TEST(PageLayout, TheStandardPageHoldsFiftySevenRowsOfSeventyTwoColumns) {
  const SectionText text = SectionText::parse(demoHeader());
  const PageFormat f = standardFormat(text);
  EXPECT_EQ(f.lineColumns, 72);
  EXPECT_DOUBLE_EQ(f.columnWidth, 6.6);
  EXPECT_EQ(f.rowsPerPage(), 57);  // (792 - 2 x 18) / 13.2
  EXPECT_DOUBLE_EQ(f.marginLeft, 18);
  EXPECT_EQ(f.face, "Courier New");
  EXPECT_DOUBLE_EQ(f.fontSize, 11);
}

// Page breaks: the first page runs from the top of the text; each later page is the
// header again, a blank row and the next rows of text; nothing is lost or doubled.
TEST(PageLayout, BreaksPagesAndRepeatsTheHeaderWithItsPageNumber) {
  struct Case {
    const char* name;
    int bodyRows;
    int pages;
  };
  // The header takes 4 rows (the identification line over its rule, three rows, the
  // last underlined) and a blank row follows it on every page: 52 rows of text a page.
  const Case cases[] = {
      {"one line", 1, 1},    {"a full first page", 52, 1}, {"one row over", 53, 2}, {"a full second page", 104, 2},
      {"170 lines", 170, 4},
  };
  for (const Case& c : cases) {
    const std::string bytes = demoHeader() + bodyLines(c.bodyRows);
    const std::vector<LaidOutPage> pages = pagesOf(bytes);
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages) << c.name;
    const SectionText text = SectionText::parse(bytes);
    EXPECT_EQ(pageCountOf(text, standardFormat(text)), c.pages) << c.name;
    int seen = 0;
    for (const LaidOutPage& p : pages) {
      const std::vector<std::string> rows = p.plainRows();
      EXPECT_LE(static_cast<int>(rows.size()), 57) << c.name << " page " << p.number;
      ASSERT_GE(rows.size(), 6u) << c.name;
      EXPECT_EQ(rows[4], "") << c.name << " page " << p.number;
      EXPECT_EQ(rows[0].substr(0, 13), "A-ZEQ011000++") << c.name << " page " << p.number;
      EXPECT_NE(rows[1].find("Section 01 10 00"), std::string::npos) << c.name << " page " << p.number;
      EXPECT_NE(rows[2].find("Page  " + std::to_string(p.number)), std::string::npos) << c.name << " page " << p.number;
      for (const std::string& r : rows) {
        const std::size_t at = r.find("line ");
        if (at == std::string::npos) continue;
        EXPECT_EQ(r.substr(at), "line " + std::to_string(++seen)) << c.name << " page " << p.number;
      }
    }
    EXPECT_EQ(seen, c.bodyRows) << c.name;
  }
}

// The counter that keeps its last answer gives the fresh count after every change of the
// text or of the format, each of which moves the count.
TEST(PageLayout, TheKeptPageCountFollowsEveryChange) {
  struct Step {
    const char* name;
    void (*change)(SectionText&, PageFormat&);
    int pages;
  };
  const Step steps[] = {
      {"as read", [](SectionText&, PageFormat&) {}, 1},
      {"asked again", [](SectionText&, PageFormat&) {}, 1},
      {"a line added",
       [](SectionText& t, PageFormat&) {
         TextLine added;
         added.text = "extra";
         t.lines().push_back(added);
       },
       2},
      {"the line taken away", [](SectionText& t, PageFormat&) { t.lines().pop_back(); }, 1},
      {"a line wider than the page", [](SectionText& t, PageFormat&) { t.lines().back().text = std::string(150, 'w'); },
       2},
      {"narrowed again", [](SectionText& t, PageFormat&) { t.lines().back().text = "short"; }, 1},
      {"a larger type", [](SectionText&, PageFormat& f) { f.fontSize = 12; }, 2},
      {"the standard type", [](SectionText&, PageFormat& f) { f.fontSize = 11; }, 1},
      {"a deeper bottom margin", [](SectionText&, PageFormat& f) { f.marginBottom = 18 + 2 * 13.2; }, 2},
      {"the standard margin", [](SectionText&, PageFormat& f) { f.marginBottom = 18; }, 1},
      {"the header no longer one",
       [](SectionText& t, PageFormat& f) {
         f.fontSize = 12;
         for (TextLine& l : t.lines()) l.header = false;
       },
       2},
  };
  SectionText text = SectionText::parse(demoHeader() + bodyLines(52));
  PageFormat format = standardFormat(text);
  PageCounter counter;
  for (const Step& s : steps) {
    s.change(text, format);
    EXPECT_EQ(counter.pagesOf(text, format), s.pages) << s.name;
    EXPECT_EQ(counter.pagesOf(text, format), pageCountOf(text, format)) << s.name;
  }
}

TEST(PageLayout, LinesStandAtTheirLevelsColumnAndPagesStartWithText) {
  const std::string bytes =
      demoHeader() + bodyLines(52) + pair(0, "") + pair(0, "") + pair(2, "second level") + pair(0, "tab\there\x01");
  const std::vector<LaidOutPage> pages = pagesOf(bytes);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string> second = pages[1].plainRows();
  // Header (4 rows), a blank row, then the text: the blank lines at the break are dropped.
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[4], "");
  EXPECT_EQ(second[5], std::string(26, ' ') + "second level");
  // Control bytes print as the blanks they stand in for.
  EXPECT_EQ(second[6], "tab here");
  const std::vector<std::string> first = pages[0].plainRows();
  EXPECT_EQ(first[5 + 2], std::string(21, ' ') + "line 3");
}

TEST(PageLayout, MarksBecomeBoldAndUnderlinedRuns) {
  struct Case {
    const char* name;
    std::string marks;
    std::vector<PageRun> runs;
  };
  const std::string text = "PART 1  GENERAL";
  const Case cases[] = {
      {"plain", "", {{0, "PART 1", false, false}, {8, "GENERAL", false, false}}},
      {"bold number", "******", {{0, "PART 1", true, false}, {8, "GENERAL", false, false}}},
      {"underlined all through the gap", "_______________", {{0, "PART 1  GENERAL", false, true}}},
      {"bold and underlined word", "        %%%%%%%", {{0, "PART 1", false, false}, {8, "GENERAL", true, true}}},
      {"a rule past the text's end", std::string(20, '_'), {{0, "PART 1  GENERAL     ", false, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<LaidOutPage> pages = pagesOf(pair(0, text, c.marks));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].rows.size(), 1u) << c.name;
    const std::vector<PageRun>& runs = pages[0].rows[0].runs;
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].column, c.runs[i].column) << c.name << " run " << i;
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.name << " run " << i;
      EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.name << " run " << i;
      EXPECT_EQ(runs[i].underline, c.runs[i].underline) << c.name << " run " << i;
    }
  }
}

TEST(PageLayout, TheHeadersRulesAndMarksAreRepeatedOnLaterPages) {
  const std::vector<LaidOutPage> pages = pagesOf(demoHeader() + bodyLines(120));
  ASSERT_GE(pages.size(), 3u);
  for (const LaidOutPage& p : pages) {
    // The identification line carries the rule over the header, the date row the one under it.
    ASSERT_GE(p.rows.size(), 4u);
    const PageRun& top = p.rows[0].runs.back();
    EXPECT_TRUE(top.underline) << "page " << p.number;
    EXPECT_EQ(top.column + static_cast<int>(top.text.size()), 72) << "page " << p.number;
    EXPECT_TRUE(p.rows[0].header && p.rows[3].header) << "page " << p.number;
    EXPECT_FALSE(p.rows.back().header) << "page " << p.number;
  }
}

TEST(PageLayout, ThePageNumberFieldCountsPages) {
  struct Case {
    std::string text, marks;
    int page;
    std::string wantText, wantMarks;
  };
  const Case cases[] = {
      {"SPECIFICATION TEXTS        Page  1", "", 2, "SPECIFICATION TEXTS        Page  2", ""},
      {"Page  1", "*******", 12, "Page  12", "********"},
      {"PAGE 1 of the text", "     _", 3, "PAGE 3 of the text", "     _            "},
      {"page   7", "", 8, "page   8", "        "},
      {"Pages 1", "", 2, "Pages 1", ""},    // "Pages" is a word, not the field
      {"Page one", "", 2, "Page one", ""},  // no digit
      {"Section 01 10 00", "", 2, "Section 01 10 00", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text, marks = c.marks;
    setPageNumberField(text, marks, c.page);
    EXPECT_EQ(text, c.wantText) << c.text;
    if (!c.wantMarks.empty()) {
      EXPECT_EQ(marks, c.wantMarks) << c.text;
    }
  }
}

TEST(PageLayout, PrintRangesTakeTheDocumentedPages) {
  struct Case {
    int pages, first, last;
    bool any;
    int wantFirst, wantLast;
  };
  const Case cases[] = {
      {3, 0, 0, true, 1, 3},  {3, 0, 999, true, 1, 3},  {3, 2, 2, true, 2, 2},  {3, 3, 0, true, 3, 3},
      {3, 2, 50, true, 2, 3}, {3, 4, 999, false, 4, 3}, {3, 3, 2, false, 3, 2},
  };
  for (const Case& c : cases) {
    int first = c.first, last = c.last;
    EXPECT_EQ(printedRange(c.pages, first, last), c.any) << c.first << "-" << c.last;
    if (c.any) {
      EXPECT_EQ(first, c.wantFirst);
      EXPECT_EQ(last, c.wantLast);
    }
  }
}

// The directives take no row; a table laid out by its column set stands in its columns,
// the right column ending on the section's width.
TEST(PageLayout, AListOfContentsPrintsItsTableAsColumnsWithoutTheDirectives) {
  const std::string rule(72, '_');
  const std::string text = "\0A-ZEQ000111++\r\n@"s + rule + "\r\n" +
                           "\0Office Building           List of Contents              Section 00 01 11\r\n"s +
                           "\0\xB0"s + std::string(55, ' ') + "Page  1\r\n" + "\0\r\n"s + "\0$TABLE\r\n"s +
                           "\0$COLS 12 R68\r\n"s + "\0Section    Title"s + std::string(51, ' ') + "Pages\r\n" +
                           "\0\r\n"s + "\0$COLS\r\n"s + "\0Division 01 - General Requirements\r\n"s +
                           "\0$COLS 12 R69\r\n"s + "\0"s + "01 11 00   Summary of Work" + std::string(43, ' ') +
                           " 2\r\n" + "\0$END\r\n"s;
  const std::vector<std::string> rows = allRows(pagesOf(text));
  const std::vector<std::string> expected = {
      "A-ZEQ000111++",
      "Office Building           List of Contents              Section 00 01 11",
      std::string(56, ' ') + "Page  1",
      "",
      "Section    Title" + std::string(51, ' ') + "Pages",
      "",
      "Division 01 - General Requirements",
      "01 11 00   Summary of Work" + std::string(45, ' ') + "2",
  };
  EXPECT_EQ(rows, expected);
}

TEST(PageLayout, LayoutDirectivesTakeNoRowOfAPage) {
  struct Case {
    const char* name;
    std::string text;
    int pages;
    bool showsTable;
  };
  const Case cases[] = {
      {"a full page and a table's directives", bodyLines(57) + "\0$TABLE\r\n\0$COLS 9 R69\r\n\0$END\r\n"s, 1, false},
      {"a levelled line is text, whatever it reads", bodyLines(57) + "\x01$TABLE\r\n"s, 2, true},
      {"the structured master's markers", bodyLines(57) + "\0$LIST 1\r\n\0$LISTEND 1\r\n\0$PAGE\r\n"s, 1, false},
  };
  for (const Case& c : cases) {
    const std::vector<LaidOutPage> pages = pagesOf(c.text);
    EXPECT_EQ(static_cast<int>(pages.size()), c.pages) << c.name;
    const std::vector<std::string> rows = allRows(pages);
    EXPECT_EQ(holds(rows, "$TABLE"), c.showsTable) << c.name;
    EXPECT_FALSE(holds(rows, "$LIST")) << c.name;
    EXPECT_FALSE(holds(rows, "$COLS")) << c.name;
  }
}

TEST(PageLayout, AnEmptyTextIsOnePageAndBlankRowsAtTheEndMakeNoPage) {
  EXPECT_EQ(pagesOf("").size(), 1u);
  EXPECT_EQ(pagesOf(bodyLines(57) + pair(0, "") + pair(0, "")).size(), 1u);
}

TEST(PageLayout, ALineWiderThanThePaperGoesOnBelowItself) {
  const std::string wide = std::string(100, 'x') + " end";
  const std::vector<std::string> rows = allRows(pagesOf(pair(0, wide)));
  const SectionText text = SectionText::parse(pair(0, wide));
  const int columns = standardFormat(text).printableColumns();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], wide.substr(0, static_cast<std::size_t>(columns)));
  EXPECT_EQ(rows[1], wide.substr(static_cast<std::size_t>(columns)));
}

TEST(PageLayout, ThePageFormatComesFromThePokesTheFormatLineAndTheProject) {
  struct Case {
    const char* name;
    ProjectFont project;
    std::string margins, width;
    double left, top;
    int columns;
    std::string face;
    double size;
  };
  const Case cases[] = {
      {"defaults", {}, "", "", 18, 18, 72, "Courier New", 11},
      {"the project's margins, inches apart", {}, "100 50 75 25", "", 72, 36, 72, "Courier New", 11},
      {"a poked width", {}, "", "550", 18, 18, 60, "Courier New", 11},
      {"the project's font", {0, "Times New Roman", 12}, "", "", 18, 18, 72, "Times New Roman", 12},
      {"the project's width, the poke over it", {770, "", 0}, "", "660", 18, 18, 72, "Courier New", 11},
      {"a damaged margin", {}, "25 x 25 25", "", 18, 18, 72, "Courier New", 11},
      {"margins past the paper", {}, "500 25 500 25", "", 18, 18, 72, "Courier New", 11},
  };
  const SectionText text = SectionText::parse(bodyLines(2));
  for (const Case& c : cases) {
    const PageFormat f = pageFormatOf(text, c.project, c.margins, c.width);
    EXPECT_DOUBLE_EQ(f.marginLeft, c.left) << c.name;
    EXPECT_DOUBLE_EQ(f.marginTop, c.top) << c.name;
    EXPECT_EQ(f.lineColumns, c.columns) << c.name;
    EXPECT_EQ(f.face, c.face) << c.name;
    EXPECT_DOUBLE_EQ(f.fontSize, c.size) << c.name;
  }
}

TEST(PageLayout, ALongFormatLinesFaceAndSizeAreTheSections) {
  CharFormat own = CharFormat::defaults();
  own.face.assign("Arial", 31);
  own.size = 10;
  own.flags |= charflag::kSet;
  FormatLine line;
  line.setDefaults();
  line.fromCharFormat(own);
  const SectionText text = SectionText::parse(line.toText() + bodyLines(1));
  const PageFormat f = pageFormatOf(text, {0, "Times New Roman", 12}, "", "");
  EXPECT_EQ(f.face, "Arial");
  EXPECT_DOUBLE_EQ(f.fontSize, 10);
}

TEST(PageLayout, ASectionWiderThanThePaperIsSetSmaller) {
  const SectionText text = SectionText::parse(bodyLines(1));
  const PageFormat f = pageFormatOf(text, {}, "100 25 100 25", "1000");
  EXPECT_EQ(f.lineColumns, 109);
  EXPECT_LE(f.xOf(f.lineColumns), f.paperWidth - f.marginRight + 1e-6);
  EXPECT_LT(f.fontSize, 11);
  EXPECT_GE(f.printableColumns(), f.lineColumns);
}

}  // namespace
}  // namespace zeq::section_editor
