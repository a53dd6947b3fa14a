#pragma once
// The section editor's layout directives in line-pair text: control-0 lines that are no
// text, and the tables they lay out. Every reader of a section for display, print or
// export leaves the directives out; writers that set text in cells lay the tables out.
//
// A table runs from "$TABLE" to "$END" (or "$TABLEEND", the structured master's closing
// marker). "$COLS c Rn" sets its columns: a left column up to column c - 1, a middle one
// from column c, and a right-aligned one from column n to the end of the line (the list
// of contents' number, title and pages); a bare "$COLS" leaves the lines that follow
// whole. A blank line ends a column set too: the rows of a set never hold a blank line,
// and what follows one (a division's heading, the bottom text) is whole text again.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zeq {

// Whether a line's text is a layout directive: it begins, compared without case, with
// "$table", "$cols", "$end", "$space", "$reset", "$foot" or "$page", or with the list
// and form markers the structured master writes ("$list", "$form" and their ends).
bool isLayoutDirective(std::string_view text);

// The columns of "$COLS c Rn", 1-based: the middle cell starts at `middle`, the right one
// at `right` (right > middle > 1).
struct LayoutColumns {
  int middle = 0;
  int right = 0;
  friend bool operator==(const LayoutColumns&, const LayoutColumns&) = default;
};

// The columns a "$COLS" line sets; none for a bare "$COLS", for one whose numbers are
// missing, out of order or beyond a line, and for any other line.
std::optional<LayoutColumns> parseColumnsDirective(std::string_view text);

// One cell: its text without the blanks around it, and its marks aligned with it.
struct LayoutCell {
  std::string text;
  std::string marks;
  friend bool operator==(const LayoutCell&, const LayoutCell&) = default;
};

// One line of a laid-out table: three cells, or one that spans the table (`whole`).
struct LayoutRow {
  bool whole = false;
  std::array<LayoutCell, 3> cells;  // a whole row: cells[0], its leading blanks kept
  LayoutColumns columns;            // where a row in three cells was cut
};

// A line cut at the columns. A word that runs across a column boundary stays whole in the
// cell it starts in, so a long section number or title moves the boundary, never splits.
LayoutRow splitLayoutRow(std::string_view text, std::string_view marks, const LayoutColumns& columns);
// A line that spans the table.
LayoutRow wholeLayoutRow(std::string_view text, std::string_view marks);

// Follows the directives of one section's lines in order and says what each line is.
// Tables are laid out from their first column set on: a table without one (a structured
// master's laid-out table) stays text, as it always was.
class LayoutTableReader {
 public:
  enum class Event {
    none,   // nothing changes for the writer
    open,   // a laid-out table begins with this directive
    close,  // the laid-out table ends with this directive
  };

  // A directive line: what it changes. Call only for lines isLayoutDirective accepts.
  Event directive(std::string_view text);
  // A blank line: the column set ends (the table stays).
  void blank() { columns_.reset(); }
  // The end of the section: a laid-out table still open ends here (close), else none.
  Event finish();
  // Something that is no line of text stands in a laid-out table: the table is read as
  // text from here (a later column set lays it out again).
  void interrupt() {
    laidOut_ = false;
    columns_.reset();
  }

  // Lines are rows of a laid-out table.
  bool laidOut() const { return laidOut_; }
  // The columns rows are cut at; none: rows are whole.
  const std::optional<LayoutColumns>& columns() const { return columns_; }
  // The row of a line of a laid-out table.
  LayoutRow row(std::string_view text, std::string_view marks) const;

  void reset() { *this = LayoutTableReader(); }

 private:
  int depth_ = 0;  // tables open, nested ones counted
  bool laidOut_ = false;
  std::optional<LayoutColumns> columns_;
};

}  // namespace zeq
