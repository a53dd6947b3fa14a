// What each writer makes of the section editor's layout directives: the viewer's HTML
// and the RTF document lay a list of contents' table out in cells and leave every
// directive out; the editor-format rewrite writes the directives back as they were.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "html_check.hpp"
#include "rtf_check.hpp"
#include "tests/text/section_text_builder.hpp"
#include "text/editor_format_writer.hpp"
#include "text/html_writer.hpp"
#include "text/rtf_writer.hpp"
#include "text/structure_list.hpp"

namespace zeq {
namespace {

using test_support::Text;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The format line, a header of one line and the blank line that ends it, then `body`.
std::string section(const Text& body) {
  Text t;
  t.line("\x03 ").line("LIST HEADER").line("");
  // The two byte strings are simply joined, so `body` has to bring its lines complete, each with
  // its control byte and terminator.
  return t.bytes + body.bytes;
}

std::string htmlOf(const std::string& text) {
  DocExportMeta builder(kStandardFormat);
  builder.setRange(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(builder.collectElements(1), 1);
  std::string page;
  // Each line of the page ends in an LF, so the row strings the tests search for, which hold none,
  // match only a row written on one line.
  for (const std::string& line : htmlPageOf(*builder.elements, kStandardFormat, false, false)) page += line + "\n";
  // The check sits in the helper, so every page a test asks for is checked for balanced tags as
  // well; an empty result means nothing was found.
  EXPECT_EQ(test_support::checkHtmlBalance(page), "");
  return page;
}

std::string rtfOf(const std::string& text) {
  std::vector<std::string> lines;
  EXPECT_TRUE(sectionTextToRtf(text, false, nullptr, lines));
  // The joined text separates its lines with CR LF, which the expected rows below spell out.
  const std::string rtf = joinRtfLines(lines);
  EXPECT_EQ(test_support::checkRtf(rtf), "");
  return rtf;
}

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// A list of contents' table as the build writes it (six-digit numbers, 72 columns).
Text listOfContents() {
  // The blanks put each cell on its column. "Section" and four blanks fill columns 1 to 11,
  // "Title" takes 12 to 16, and 51 blanks bring "Pages" to 68, as in "12 R68". In the rows below,
  // ".5 Quality Control" ends at column 29, and 40 blanks put "11" in columns 70 and 71, right of
  // R69. The blank line before the closing sentence ends the column set, so that sentence is read
  // as a whole row.
  Text t;
  t.line("$TABLE")
      .line("$COLS 12 R68")
      .line("Section    Title" + blanks(51) + "Pages")
      .marks('@', "_______    _____" + blanks(51) + "_____")
      .line("")
      .line("$COLS")
      .line("Division 01 - General Requirements")
      .marks('@', std::string(34, '_'))
      .line("$COLS 12 R69")
      .line("01 11 00   Summary of Work" + blanks(43) + " 2")
      // A title that reads like an item elsewhere stays in its cell.
      .line("01 45 00   .5 Quality Control" + blanks(40) + "11")
      .line("")
      .line("The end of the list.")
      .line("$END");
  return t;
}

// Searched as parts of the output, so "$TABLE", "$LIST" and "$FORM" also catch the longer words
// that end in END.
const char* const kDirectiveWords[] = {"$TABLE", "$COLS", "$END", "$LIST", "$FORM", "$PAGE", "$SPACE"};

void expectNoDirectiveText(const std::string& out, const char* writer) {
  for (const char* word : kDirectiveWords) EXPECT_FALSE(has(out, word)) << writer << " shows " << word << "\n" << out;
}

TEST(LayoutTableWriters, TheViewersPageSetsAListOfContentsInCells) {
  const std::string page = htmlOf(section(listOfContents()));
  expectNoDirectiveText(page, "html");
  // The searched tag stops before its closing bracket, so further attributes do not matter.
  EXPECT_TRUE(has(page, R"(<table class="layout")")) << page;
  // The cells' opening tags come from the writer's own constants: a change of their styling leaves
  // this test alone, while a text in the wrong kind of cell fails it.
  const std::string left(html_fragment::kLayoutLeftCell);
  const std::string middle(html_fragment::kLayoutMiddleCell);
  const std::string right(html_fragment::kLayoutRightCell);
  const std::string whole(html_fragment::kLayoutWholeCell);
  // Blanks become hard blanks in the number cells and whole rows, but stay ordinary in the title
  // cells, where a long title can wrap. An empty line becomes a whole row with one hard blank.
  const std::vector<std::string> rows = {
      "<tr>" + left + "<U>Section</U></td>" + middle + "<U>Title</U></td>" + right + "<U>Pages</U></td></tr>",
      "<tr>" + whole + "&nbsp;</td></tr>",
      "<tr>" + whole + "<U>Division&nbsp;01&nbsp;-&nbsp;General&nbsp;Requirements</U></td></tr>",
      "<tr>" + left + "01&nbsp;11&nbsp;00</td>" + middle + "Summary of Work</td>" + right + "2</td></tr>",
      "<tr>" + left + "01&nbsp;45&nbsp;00</td>" + middle + ".5 Quality Control</td>" + right + "11</td></tr>",
      "<tr>" + whole + "The&nbsp;end&nbsp;of&nbsp;the&nbsp;list.</td></tr>",
  };
  // Each search starts where the last match ended, so the rows must come in this order, though
  // others may stand between them, such as the second blank line's. A miss has to stop the test,
  // because `from` cannot be worked out from npos.
  std::size_t from = 0;
  for (const std::string& row : rows) {
    const std::size_t at = page.find(row, from);
    ASSERT_NE(at, std::string::npos) << row << "\n" << page;
    from = at + row.size();
  }
  EXPECT_TRUE(has(page.substr(from), "</table>"));
}

TEST(LayoutTableWriters, TheRtfDocumentSetsAListOfContentsInCells) {
  const std::string rtf = rtfOf(section(listOfContents()));
  expectNoDirectiveText(rtf, "rtf");
  const std::string cell = R"(\pard\plain\nowidctlpar\intbl\f11\fs20 )";
  // Only the pages cell carries \qr, which sets the page numbers flush right.
  const std::string pages = R"(\pard\plain\nowidctlpar\intbl\qr\f11\fs20 )";
  // The \cellx edges are in twips at 142 to a column, each one counting the columns before the
  // next cell. A title at column 12 has 11 before it, 11 * 142 = 1562; R68 gives 67 * 142 = 9514,
  // R69 gives 68 * 142 = 9656, and the right edge is 72 * 142 = 10224. A whole row has that last
  // edge alone.
  const std::string rowEnd = R"(\pard\plain\nowidctlpar\intbl\row)";
  // One column scale for the table: its right column from 72 columns on fits the page.
  const std::vector<std::string> rows = {
      R"(\trowd \trleft0\cellx1562\cellx9514\cellx10224)" "\r\n" + cell + R"(\ul Section\ul0 \cell)" "\r\n" + cell +
          R"(\ul Title\ul0 \cell)" "\r\n" + pages + R"(\ul Pages\ul0 \cell)" "\r\n" + rowEnd,
      R"(\trowd \trleft0\cellx10224)" "\r\n" + cell + R"(\ul Division 01 - General Requirements\ul0 \cell)" "\r\n" +
          rowEnd,
      R"(\trowd \trleft0\cellx1562\cellx9656\cellx10224)" "\r\n" + cell + R"(01 11 00\cell)" "\r\n" + cell +
          R"(Summary of Work\cell)" "\r\n" + pages + R"(2\cell)" "\r\n" + rowEnd,
      cell + R"(.5 Quality Control\cell)" "\r\n" + pages + R"(11\cell)",
      R"(\trowd \trleft0\cellx10224)" "\r\n" + cell + R"(The end of the list.\cell)" "\r\n" + rowEnd,
  };
  std::size_t from = 0;
  for (const std::string& row : rows) {
    const std::size_t at = rtf.find(row, from);
    ASSERT_NE(at, std::string::npos) << row << "\n" << rtf;
    from = at + row.size();
  }
}

TEST(LayoutTableWriters, DirectiveLinesOfEveryKind) {
  // clang-format off
  struct Case {
    const char* name;
    Text body;
    std::vector<std::string> kept;  // text every writer still shows
    bool laidOut;                   // the writers set a table in cells
  };
  // What puts a table in cells is a "$COLS" with valid columns inside it: "$TABLE" without one
  // leaves its lines as text, and a missing "$END" does not undo the layout.
  const Case cases[] = {
      {"the structured master's list markers",
       Text().line("$LIST 1").line(std::string(21, ' ') + ".1   First item.").line("$LISTEND 1").line("After the list."),
       {"First item.", "After the list."}, false},
      {"a structured master's table stays laid-out text",
       Text().line("$TABLE 1").line("Width    Depth").line("$TABLEEND 1").line("Below."), {"Width", "Below."}, false},
      {"a form marker", Text().line("$FORM 1").line("Field text.").line("$FORMEND 1"), {"Field text."}, false},
      {"page and spacing directives", Text().line("Before.").line("$PAGE").line("$SPACE 2").line("$RESET").line(
                                          "$FOOT").line("After."),
       {"Before.", "After."}, false},
      {"a table left open ends with the section",
       Text().line("$TABLE").line("$COLS 9 R69").line("00800   Conditions" + blanks(51) + " 1"), {"Conditions"},
       true},
      {"a table without columns stays text", Text().line("$TABLE").line("Plain row text.").line("$END"),
       {"Plain row text."}, false},
      {"directives in lower case", Text().line("$table").line("$cols 9 r69").line("00800   Conditions").line("$end"),
       {"Conditions"}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = section(c.body);
    const std::string page = htmlOf(text);
    const std::string rtf = rtfOf(text);
    expectNoDirectiveText(page, "html");
    expectNoDirectiveText(rtf, "rtf");
    for (const std::string& k : c.kept) {
      // The page holds its blanks as hard blanks outside the table's cells.
      std::string shown = k;
      // The replacement holds no blank, so searching on from the same place always moves forward
      // and the loop ends.
      for (std::size_t at = shown.find(' '); at != std::string::npos; at = shown.find(' ', at))
        shown.replace(at, 1, "&nbsp;");
      // Either form will do, because a text may land in a title cell with ordinary blanks or
      // outside the table with hard ones. The RTF keeps ordinary blanks, so the next check needs
      // one form only.
      EXPECT_TRUE(has(page, k) || has(page, shown)) << k << "\n" << page;
      EXPECT_TRUE(has(rtf, k)) << k << "\n" << rtf;
    }
    // Compared with the flag rather than just expected, so the cases marked false also prove that
    // no table is made.
    EXPECT_EQ(has(page, R"(<table class="layout")"), c.laidOut) << page;
    EXPECT_EQ(has(rtf, R"(\trowd \trleft0)"), c.laidOut) << rtf;
  }
}

TEST(LayoutTableWriters, TheEditorFormatRewriteWritesTheDirectivesBack) {
  const std::string text = section(listOfContents());
  const std::string once = rewriteSectionText(text, kStandardFormat, false);
  // Each directive must come back as a line of its own, right after a zero control byte and up to
  // its CR LF. The byte is added as a std::string, since a C string starting with it would count
  // as empty. The CR LF also keeps the bare "$COLS" from matching the ones with columns.
  for (const char* line : {"$TABLE\r\n", "$COLS 12 R68\r\n", "$COLS\r\n", "$COLS 12 R69\r\n", "$END\r\n"})
    EXPECT_TRUE(has(once, std::string(1, '\0') + line)) << line;
  // Number and title must stay together on one line; taking ".5" for the start of an item would
  // tear the row apart.
  EXPECT_TRUE(has(once, "01 45 00   .5 Quality Control"));
}

}  // namespace
}  // namespace zeq
