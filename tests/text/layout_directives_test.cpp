// The section editor's layout directives: which lines they are, the columns "$COLS"
// sets, how a row is cut at them, and what the reader makes of a section's directives.

#include "text/layout_directives.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zeq {
namespace {

// A word matches from the dollar sign on, without regard to case, and only its start has to agree:
// "$ENDING" passes because it begins with "$END", while "$TAB" is shorter than any known word and
// fails. A blank before the dollar or right after it makes the line plain text, so a sum such as
// "$100 allowance" stays in the document.
TEST(LayoutDirectives, WhichLinesAreDirectives) {
  struct Case {
    const char* text;
    bool directive;
  };
  // clang-format off
  const Case cases[] = {
      {"$TABLE", true},         {"$table", true},          {"$COLS 12 R68", true}, {"$COLS", true},
      {"$END", true},           {"$Space 2", true},        {"$RESET", true},       {"$FOOT", true},
      {"$PAGE", true},          {"$TABLE 1", true},        {"$TABLEEND 1", true},  {"$LIST 1", true},
      {"$LISTEND 1", true},     {"$FORM 1", true},         {"$FORMEND 1", true},   {"$ 100 allowance", false},
      {"$100 allowance", false}, {" $TABLE", false},       {"TABLE", false},       {"", false},
      {"$TAB", false},          {"$ENDING", true},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(isLayoutDirective(c.text), c.directive) << '"' << c.text << '"';
}

TEST(LayoutDirectives, TheColumnsOfAColsLine) {
  struct Case {
    const char* text;
    // Empty both for a bare "$COLS", which asks for whole lines, and for a malformed one, so the
    // result alone does not tell the two apart.
    std::optional<LayoutColumns> columns;
  };
  // Both numbers are columns counted from 1: where the middle cell starts and, after the R, where
  // the right cell starts. The left one must be at least 2, so that the first cell has a column of
  // its own, the right one must be greater, and 160 is the last column allowed: "2 R160" passes,
  // while "1 R12", "12 R12" and "12 R161" do not.
  const Case cases[] = {
      {"$COLS 12 R68", LayoutColumns{12, 68}},
      {"$COLS 9 R69", LayoutColumns{9, 69}},
      {"$cols 5 r 9", LayoutColumns{5, 9}},  // "R%2d" of a one-digit column
      {"$COLS   12   R  68  ", LayoutColumns{12, 68}},
      {"$COLS 2 R160", LayoutColumns{2, 160}},
      {"$COLS", std::nullopt},  // whole lines
      {"$COLS 12", std::nullopt},
      {"$COLS 12 68", std::nullopt},
      {"$COLS R68", std::nullopt},
      {"$COLS 12 R", std::nullopt},
      {"$COLS 68 R12", std::nullopt},  // out of order
      {"$COLS 12 R12", std::nullopt},
      {"$COLS 1 R12", std::nullopt},  // no left column
      {"$COLS 0 R12", std::nullopt},
      {"$COLS 12 R161", std::nullopt},  // past a line
      {"$COLS 1234 R5", std::nullopt},
      {"$COLS -3 R68", std::nullopt},
      {"$COLSX 12 R68", std::nullopt},  // another word
      {"$TABLE 12 R68", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseColumnsDirective(c.text), c.columns) << '"' << c.text << '"';
}

// A cut that would fall inside a word moves right to the word's end. With columns 11 and 69, "01
// 11 00.01" fills columns 1 to 11, so the first cut moves past its last digit and the title cell
// still reads "Work". Sixty letters from column 12 reach column 71, so the cut at 69 moves behind
// them and leaves "7" for the pages.
TEST(LayoutDirectives, RowsAreCutAtTheColumnsWithoutSplittingWords) {
  const LayoutColumns six{12, 69};
  struct Case {
    const char* name;
    std::string text;
    std::string marks;
    LayoutColumns columns;
    // Each cell pairs its piece of the text with its piece of the marks line, both without the
    // blanks around them.
    LayoutCell number, title, pages;
  };
  // Fifteen characters: after the 11 columns of number and blanks the title ends at column 26, and
  // 43 blanks lead up to column 69, so the page digit of " 2" stands in column 71.
  const std::string title = "Summary of Work";
  // clang-format off
  const Case cases[] = {
      {"a row of the list", "01 11 00   " + title + std::string(43, ' ') + " 2", "", six, {"01 11 00", ""},
       {title, ""}, {"2", ""}},
      {"the heading with its marks", "Section    Title" + std::string(51, ' ') + "Pages",
       "_______    _____" + std::string(51, ' ') + "_____", LayoutColumns{12, 68}, {"Section", "_______"},
       {"Title", "_____"}, {"Pages", "_____"}},
      {"a wrapped title's first row has no pages", "01 31 00   Project Management and", "", six,
       {"01 31 00", ""}, {"Project Management and", ""}, {"", ""}},
      {"its further row has no number", std::string(11, ' ') + "Coordination" + std::string(46, ' ') + "12", "",
       six, {"", ""}, {"Coordination", ""}, {"12", ""}},
      {"a number longer than its column keeps one blank", "01 11 00.01 Work" + std::string(53, ' ') + " 4", "",
       LayoutColumns{11, 69}, {"01 11 00.01", ""}, {"Work", ""}, {"4", ""}},
      {"a title that runs into the pages column stays whole", "01 11 00   " + std::string(60, 'T') + " 7", "",
       six, {"01 11 00", ""}, {std::string(60, 'T'), ""}, {"7", ""}},
      {"a short line leaves the later cells empty", "00800", "*****", LayoutColumns{9, 69}, {"00800", "*****"},
       {"", ""}, {"", ""}},
      {"an empty line", "", "", six, {"", ""}, {"", ""}, {"", ""}},
      {"marks shorter than their text", "01 11 00   Work" + std::string(54, ' ') + " 1", "____", six,
       {"01 11 00", "____"}, {"Work", ""}, {"1", ""}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutRow row = splitLayoutRow(c.text, c.marks, c.columns);
    // Even an empty line gives a row of three cells here; only wholeLayoutRow makes a whole one.
    EXPECT_FALSE(row.whole);
    // The row carries the columns asked for, also where a cut had to move past a word.
    EXPECT_EQ(row.columns, c.columns);
    EXPECT_EQ(row.cells[0], c.number);
    EXPECT_EQ(row.cells[1], c.title);
    EXPECT_EQ(row.cells[2], c.pages);
  }
}

TEST(LayoutDirectives, AWholeRowKeepsItsLeadingBlanks) {
  // The blanks in front stay in both strings, so each mark keeps its place under its letter; the
  // blanks behind the text go.
  const LayoutRow row = wholeLayoutRow("   Division 01   ", "   ___________");
  EXPECT_TRUE(row.whole);
  EXPECT_EQ(row.cells[0], (LayoutCell{"   Division 01", "   ___________"}));
  EXPECT_EQ(row.cells[1], LayoutCell{});
}

// What the reader says line by line: "open"/"close" for its events, "row"/"whole" for a
// line of a laid-out table, "text" for any other line, "-" for a blank line.
std::vector<std::string> readLines(const std::vector<std::string>& lines) {
  LayoutTableReader reader;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // Blank lines go to the reader through a call of their own, because a blank line ends the
    // column set and changes how the next line is read.
    if (line.empty()) {
      reader.blank();
      out.push_back("-");
      continue;
    }
    // Directives are sorted out before the reader is asked about rows, so no directive line can
    // end up in a cell.
    if (isLayoutDirective(line)) {
      const LayoutTableReader::Event e = reader.directive(line);
      out.push_back(e == LayoutTableReader::Event::open    ? "open"
                    : e == LayoutTableReader::Event::close ? "close"
                                                           : "directive");
      continue;
    }
    // Asked anew for each line, since any directive before it may have opened or closed the table;
    // row() is called only while a table is laid out.
    if (!reader.laidOut())
      out.push_back("text");
    else
      out.push_back(reader.row(line, {}).whole ? "whole" : "row");
  }
  // Only a table still open at this point adds an entry; one already closed by its directive is
  // not reported twice.
  if (reader.finish() == LayoutTableReader::Event::close) out.push_back("close at the end");
  return out;
}

TEST(LayoutDirectives, TheReaderFollowsASectionsDirectives) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> read;
  };
  // The open event comes with the first usable "$COLS" inside a table, not with "$TABLE", so bad
  // columns such as "20 R5" open nothing and the later "$END" closes nothing. Once open, a bare
  // "$COLS" or a blank line only switches the following lines to whole rows until new columns
  // come. A "$TABLE 2" inside raises the depth: the first "$END" takes it down again, "y" is still
  // a row, and the second "$END" closes.
  const Case cases[] = {
      {"a list of contents",
       {"Top text", "$TABLE", "$COLS 12 R68", "Section Title Pages", "", "$COLS", "Division 01", "$COLS 12 R69",
        "01 11 00   Work  2", "", "Bottom text", "$END", "After"},
       {"text", "directive", "open", "row", "-", "directive", "whole", "directive", "row", "-", "whole", "close",
        "text"}},
      {"a structured master's table is never laid out",
       {"$TABLE 1", "Cell  Cell", "$TABLEEND 1", "After"},
       {"directive", "text", "directive", "text"}},
      {"a blank line ends the column set",
       {"$TABLE", "$COLS 5 R20", "a   b   c", "", "a   b   c", "$COLS 5 R20", "a   b   c", "$END"},
       {"directive", "open", "row", "-", "whole", "directive", "row", "close"}},
      {"columns outside a table change nothing",
       {"$COLS 12 R68", "01 11 00   Work", "$END"},
       {"directive", "text", "directive"}},
      {"a table closed by its structured marker",
       {"$TABLE", "$COLS 5 R20", "x", "$TABLEEND"},
       {"directive", "open", "row", "close"}},
      {"a table inside a laid-out one is counted, its columns kept",
       {"$TABLE", "$COLS 5 R20", "$TABLE 2", "x", "$END", "y", "$END"},
       {"directive", "open", "directive", "row", "directive", "row", "close"}},
      {"a table left open ends with the section",
       {"$TABLE", "$COLS 5 R20", "x"},
       {"directive", "open", "row", "close at the end"}},
      {"bad columns leave the lines whole",
       {"$TABLE", "$COLS 20 R5", "x", "$END"},
       {"directive", "directive", "text", "directive"}},
      {"an end without a table", {"$END", "x"}, {"directive", "text"}},
  };
  for (const Case& c : cases) EXPECT_EQ(readLines(c.lines), c.read) << c.name;
}

// An interruption goes further than a blank line, which leaves the table laid out with whole rows:
// here laidOut() turns false. The table itself is still counted, so the next "$COLS" opens it
// again without another "$TABLE", and "$END" then closes it as usual.
TEST(LayoutDirectives, AnInterruptedTableIsTextUntilItsNextColumnSet) {
  LayoutTableReader reader;
  reader.directive("$TABLE");
  EXPECT_EQ(reader.directive("$COLS 5 R20"), LayoutTableReader::Event::open);
  reader.interrupt();
  EXPECT_FALSE(reader.laidOut());
  EXPECT_FALSE(reader.columns().has_value());
  EXPECT_EQ(reader.directive("$COLS 5 R20"), LayoutTableReader::Event::open);
  EXPECT_EQ(reader.directive("$END"), LayoutTableReader::Event::close);
}

}  // namespace
}  // namespace zeq
