#pragma once
// A section laid out on printed pages: the one layout that the printer's PDF and the
// preview both paint, so that what the preview shows is what comes out of the printer.
// Pure layout, no drawing: each page is a list of rows, each row a list of runs of text
// that share their marks, placed at character columns of the section's width.
//
// The page: US Letter, the project's print margins, the section's width in columns of the
// character size the editor reports (6.6 pt, the width of an 11-point Courier character,
// so that 72 columns make the 6.6 inches of a standard section); a section wider than the
// paper is set smaller until it fits. The header rows at the top of the text are printed
// again at the top of every later page, with their page number field counting pages, and
// a blank row between them and the text. The layout directives take no row; a laid-out
// table's rows are set in their columns, the right one aligned on the section's width.

#include <string>
#include <string_view>
#include <vector>

#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// Lengths in points (1/72 inch).
struct PageFormat {
  double paperWidth = 612;  // US Letter
  double paperHeight = 792;
  double marginLeft = 18;  // the project's four print margins, 0.25 inch each by default
  double marginTop = 18;
  double marginRight = 18;
  double marginBottom = 18;
  int lineColumns = 72;              // the section's width in character columns
  double columnWidth = 6.6;          // one column
  std::string face = "Courier New";  // the font's family, code page 437 as stored
  double fontSize = 11;
  int columnFormat = 0;  // the column stops of the text (kStandardFormat ...)

  double lineHeight() const { return fontSize * 1.2; }
  // Rows that fit between the top and bottom margins; at least one.
  int rowsPerPage() const;
  // Columns that fit between the left and right margins; at least one.
  int printableColumns() const;
  double xOf(int column) const { return marginLeft + column * columnWidth; }
  // The base line of row `row` (0-based) of a page.
  double baselineOf(int row) const { return marginTop + row * lineHeight() + fontSize; }

  bool operator==(const PageFormat&) const = default;
};

// The page format of a section: width, face and size from its format line where it holds
// them, else from `projectDefault` (the project's default format: width in hundredths of
// an inch, face, size; an empty face or a zero keeps the built-in value); the width that
// "/SETPAGEWIDTH" gave (hundredths of an inch) over both when it is above 0; the margins
// of "/SETPRINTMARGINS" ("left top right bottom", hundredths of an inch) when all four
// read as numbers. A section wider than the paper between its margins is set smaller.
struct ProjectFont {
  int width = 0;     // hundredths of an inch; 0 none
  std::string face;  // empty none
  int size = 0;      // points; 0 none
};
PageFormat pageFormatOf(const SectionText& text, const ProjectFont& projectDefault, std::string_view margins,
                        std::string_view pageWidth);

struct PageRun {
  int column = 0;    // 0-based column of its first character
  std::string text;  // code page 437; a hard blank or a control byte as a blank
  bool bold = false;
  bool underline = false;
};

struct PageRow {
  int row = 0;  // 0-based row on the page
  bool header = false;
  std::vector<PageRun> runs;
  // The row as characters at their columns (for tests and plain output).
  std::string plainText() const;
};

struct LaidOutPage {
  int number = 1;
  std::vector<PageRow> rows;
  // Every row's plain text, row by row (blank rows included).
  std::vector<std::string> plainRows() const;
};

// Every page of the section; at least one, even for an empty text.
std::vector<LaidOutPage> layOutPages(const SectionText& text, const PageFormat& format);
// How many pages the section makes: what the editor reports and answers "/GETPAGECNT".
int pageCountOf(const SectionText& text, const PageFormat& format);

// pageCountOf that keeps its last answer: asked again for the same lines (as they print:
// levels, text, marks, header flags, the bytes they were read from) on the same format, it
// answers without laying the pages out again. The window asks on every caret move.
class PageCounter {
 public:
  int pagesOf(const SectionText& text, const PageFormat& format);

 private:
  bool known_ = false;
  PageFormat format_;
  int columnFormat_ = 0;
  std::vector<TextLine> lines_;
  int pages_ = 0;
};

// The pages a print range asks for out of `pages` (first 0 is the first page; last 0, 999
// or beyond the end is the last one): false when the range holds no page.
bool printedRange(int pages, int& first, int& last);

// The header row `text` with its page number field ("Page" in any case, a blank, any
// blanks, a digit) showing `page`; `marks` stay under the characters they marked, the
// field's mark under each of its digits. Unchanged without a field.
void setPageNumberField(std::string& text, std::string& marks, int page);

}  // namespace zeq::section_editor
