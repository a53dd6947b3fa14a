#include "tools/section_editor/page_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "store/char_format.hpp"
#include "store/format_line.hpp"
#include "text/layout_directives.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::section_editor {

namespace {

constexpr double kPointsPerHundredth = 0.72;
// The editor's character size (66, tenths of a point) as a column's width.
constexpr double kColumnPoints = 6.6;
constexpr unsigned char kHardBlank = 0xB0;

bool toInt(std::string_view s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Columns of a width in hundredths of an inch, as the format line counts them (72 for
// 660, rounded half up).
int columnsOfWidth(int hundredths) {
  int columns = hundredths * 72 / 660;
  if (hundredths * 72 % 660 >= 330) ++columns;
  return columns;
}

char printable(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == kHardBlank ? ' ' : c;
}

// The marks of a line as its attribute line stored them: marks past the text's end
// (a header's rules, an underlined field of blanks) belong to blanks the text left out.
// A changed line keeps only the marks under its characters.
std::string fullMarksOf(const TextLine& line, int format) {
  if (!line.unchanged()) return line.marks;
  // Only an attribute line can hold marks past the text.
  const std::size_t lf = line.original.find('\n');
  if (lf == std::string::npos || lf + 1 >= line.original.size() ||
      !isAttributeControl(static_cast<unsigned char>(line.original[lf + 1])))
    return line.marks;
  ZEQParser parser(format);
  parser.setRange(line.original.data(), static_cast<int>(line.original.size()));
  if (!parser.readLine() || parser.endState() != ZEQParser::kReading) return line.marks;
  ZEQLine& read = parser.currentLine();
  if (!read.hasAttributes) return line.marks;
  const std::string& placed = read.getIndentedAttrText();
  const std::size_t from = static_cast<std::size_t>(textColumnOf(format, line.level) - 1);
  std::string marks = line.marks;
  for (std::size_t i = line.text.size(); from + i < placed.size(); ++i) {
    const char m = placed[from + i];
    marks += (m == kBold || m == kUnderline || m == kBoldUnderline) ? m : kPlain;
  }
  while (!marks.empty() && marks.back() == kPlain && marks.size() > line.text.size()) marks.pop_back();
  return marks;
}

// One row being set: a character and its mark at each column.
struct RowCells {
  std::string chars;
  std::string marks;

  // Marks past the text's end stand over blanks.
  void put(int column, std::string_view text, std::string_view marksOf) {
    if (column < 0) column = 0;
    const std::size_t at = static_cast<std::size_t>(column);
    const std::size_t n = std::max(text.size(), marksOf.size());
    if (chars.size() < at + n) {
      chars.resize(at + n, ' ');
      marks.resize(at + n, kPlain);
    }
    for (std::size_t i = 0; i < n; ++i) {
      chars[at + i] = i < text.size() ? printable(text[i]) : ' ';
      marks[at + i] = i < marksOf.size() ? marksOf[i] : kPlain;
    }
  }
  // Marks that run past the characters are set over blanks.
  void padToMarks() {
    if (marks.size() > chars.size()) chars.resize(marks.size(), ' ');
    if (chars.size() > marks.size()) marks.resize(chars.size(), kPlain);
  }
  std::size_t width() const { return chars.size(); }
};

// The runs of a row: characters that share their marks, apart where two or more plain
// blanks stand between them (so that a column of text starts at its own column). Plain
// blanks at the ends are no part of a run; marked ones are (an underlined field).
std::vector<PageRun> runsOf(const RowCells& row, std::size_t from, std::size_t to) {
  std::vector<PageRun> runs;
  std::size_t i = from;
  const auto plainBlank = [&](std::size_t k) { return row.chars[k] == ' ' && row.marks[k] == kPlain; };
  while (i < to) {
    if (plainBlank(i)) {
      ++i;
      continue;
    }
    const char mark = row.marks[i];
    std::size_t j = i;
    while (j < to && row.marks[j] == mark) {
      if (plainBlank(j) && (j + 1 >= to || plainBlank(j + 1))) break;
      ++j;
    }
    PageRun run;
    run.column = static_cast<int>(i - from);
    run.text = row.chars.substr(i, j - i);
    run.bold = isBold(mark);
    run.underline = isUnderlined(mark);
    runs.push_back(std::move(run));
    i = j;
  }
  return runs;
}

bool isBlankLine(const TextLine& line) {
  return line.text.find_first_not_of(' ') == std::string::npos && !line.hasMarks();
}

// A source row, before it is put on a page.
struct SetRow {
  std::vector<PageRun> runs;
  bool header = false;
  bool blank = false;
  std::size_t headerLine = 0;  // the header line it shows, for its page number field
};

class PageSetter {
 public:
  PageSetter(const SectionText& text, const PageFormat& format) : text_(text), format_(format) {}

  std::vector<LaidOutPage> run() {
    setRows();
    paginate();
    return std::move(pages_);
  }

 private:
  // The row or rows of one line: a line wider than the paper goes on below itself, at
  // its own column, so that nothing falls off the page.
  void addRows(const RowCells& cells, int startColumn, bool header, std::size_t index) {
    const std::size_t printable = static_cast<std::size_t>(format_.printableColumns());
    const std::size_t start = static_cast<std::size_t>(std::max(startColumn, 0));
    if (cells.width() <= printable || start >= printable) {
      rows_.push_back({runsOf(cells, 0, cells.width()), header,
                       cells.chars.find_first_not_of(' ') == std::string::npos &&
                           cells.marks.find_first_not_of(kPlain) == std::string::npos,
                       index});
      return;
    }
    const std::size_t piece = printable - start;
    for (std::size_t at = start; at < cells.width(); at += piece) {
      RowCells part;
      const std::size_t n = std::min(piece, cells.width() - at);
      part.put(static_cast<int>(start), std::string_view(cells.chars).substr(at, n),
               std::string_view(cells.marks).substr(at, n));
      rows_.push_back({runsOf(part, 0, part.width()), header, false, index});
    }
  }

  void setRows() {
    LayoutTableReader tables;
    const std::vector<TextLine>& lines = text_.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const TextLine& line = lines[i];
      const int column = textColumnOf(text_.columnFormat(), line.level) - 1;
      if (line.level == 0 && isLayoutDirective(line.text)) {
        (void)tables.directive(line.text);
        continue;
      }
      const std::string marks = fullMarksOf(line, text_.columnFormat());
      if (isBlankLine(line)) tables.blank();
      RowCells cells;
      if (tables.laidOut() && !line.header && !isBlankLine(line)) {
        setTableRow(cells, column, tables.row(line.text, marks));
      } else {
        cells.put(column, line.text, marks);
        cells.padToMarks();
      }
      addRows(cells, column, line.header, i);
    }
  }

  // A table row: the left cell where its text stands, the middle one at its column (or
  // after the left one when that runs on), the right one ending on the section's width.
  void setTableRow(RowCells& cells, int column, const LayoutRow& row) {
    if (row.whole) {
      cells.put(column, row.cells[0].text, row.cells[0].marks);
      return;
    }
    const auto& [left, middle, right] = row.cells;
    const std::size_t lead = 0;
    cells.put(column + static_cast<int>(lead), left.text, left.marks);
    int at = std::max(column + row.columns.middle - 1, static_cast<int>(cells.width()) + (left.text.empty() ? 0 : 1));
    if (!middle.text.empty()) cells.put(at, middle.text, middle.marks);
    const int rightEdge =
        std::max(format_.lineColumns, column + row.columns.right - 1 + static_cast<int>(right.text.size()));
    at = std::max(rightEdge - static_cast<int>(right.text.size()),
                  static_cast<int>(cells.width()) + (cells.width() > 0 ? 1 : 0));
    if (!right.text.empty()) cells.put(at, right.text, right.marks);
  }

  // The header rows again, their page field counting, for page `number`.
  std::vector<SetRow> headerFor(int number) const {
    std::vector<SetRow> out;
    const std::vector<TextLine>& lines = text_.lines();
    for (const SetRow& r : rows_) {
      if (!r.header) break;
      const TextLine& line = lines[r.headerLine];
      std::string text = line.text;
      std::string marks = fullMarksOf(line, text_.columnFormat());
      setPageNumberField(text, marks, number);
      if (text == line.text) {
        out.push_back(r);
        continue;
      }
      RowCells cells;
      const int column = textColumnOf(text_.columnFormat(), line.level) - 1;
      cells.put(column, text, marks);
      cells.padToMarks();
      out.push_back({runsOf(cells, 0, cells.width()), true, false, r.headerLine});
    }
    return out;
  }

  void paginate() {
    const int perPage = format_.rowsPerPage();
    std::size_t headerRows = 0;
    while (headerRows < rows_.size() && rows_[headerRows].header) ++headerRows;
    // A header that leaves no room for the text is printed on the first page only.
    const bool repeat = headerRows > 0 && static_cast<int>(headerRows) + 2 <= perPage;

    std::size_t next = 0;
    int number = 1;
    while (next < rows_.size() || pages_.empty()) {
      LaidOutPage page;
      page.number = number;
      int row = 0;
      const auto place = [&](const SetRow& r) {
        if (!r.blank) page.rows.push_back({row, r.header, r.runs});
        ++row;
      };
      if (number == 1) {
        for (const SetRow& r : headerFor(1)) place(r);
        next = headerRows;
      } else if (repeat) {
        for (const SetRow& r : headerFor(number)) place(r);
        ++row;
        // A page begins with text, not with the blank rows between paragraphs.
        while (next < rows_.size() && rows_[next].blank) ++next;
      }
      const int firstBodyRow = row;
      while (next < rows_.size() && (row < perPage || row == firstBodyRow)) place(rows_[next++]);
      pages_.push_back(std::move(page));
      ++number;
      // What is left is only blank rows: no page of its own.
      std::size_t rest = next;
      while (rest < rows_.size() && rows_[rest].blank) ++rest;
      if (rest == rows_.size()) break;
    }
  }

  const SectionText& text_;
  const PageFormat& format_;
  std::vector<SetRow> rows_;
  std::vector<LaidOutPage> pages_;
};

}  // namespace

int PageFormat::rowsPerPage() const {
  const double room = paperHeight - marginTop - marginBottom;
  return std::max(1, static_cast<int>(std::floor(room / lineHeight() + 1e-9)));
}

int PageFormat::printableColumns() const {
  const double room = paperWidth - marginLeft - marginRight;
  return std::max(1, static_cast<int>(std::floor(room / columnWidth + 1e-9)));
}

PageFormat pageFormatOf(const SectionText& text, const ProjectFont& projectDefault, std::string_view margins,
                        std::string_view pageWidth) {
  PageFormat f;
  f.columnFormat = text.columnFormat();
  const CharFormat builtIn = CharFormat::defaults();
  int width = builtIn.effectiveWidth();
  if (!projectDefault.face.empty()) f.face = projectDefault.face;
  if (projectDefault.size > 0) f.fontSize = projectDefault.size;
  if (projectDefault.width > 0) width = projectDefault.width;

  if (!text.formatLine().empty()) {
    FormatLine line;
    CharFormat own;
    if (line.parse(text.formatLine()) > 0 && line.toCharFormat(own, 0) == 1) {
      if (own.effectiveWidth() > 0) width = own.effectiveWidth();
      if (!own.face.view().empty()) f.face = std::string(own.face.view());
      if (own.size > 0) f.fontSize = own.size;
    }
  }
  int poked = 0;
  if (toInt(pageWidth, poked) && poked > 0 && poked <= 0x7FFF) width = poked;
  f.lineColumns = std::max(1, columnsOfWidth(width));

  std::istringstream in{std::string(margins)};
  int m[4] = {};
  if (in >> m[0] >> m[1] >> m[2] >> m[3] && std::all_of(std::begin(m), std::end(m), [](int v) { return v >= 0; })) {
    f.marginLeft = m[0] * kPointsPerHundredth;
    f.marginTop = m[1] * kPointsPerHundredth;
    f.marginRight = m[2] * kPointsPerHundredth;
    f.marginBottom = m[3] * kPointsPerHundredth;
  }
  // Margins that leave less than an inch of paper either way are not the project's
  // intent (a damaged value): the defaults stand.
  if (f.paperWidth - f.marginLeft - f.marginRight < 72 || f.paperHeight - f.marginTop - f.marginBottom < 72) {
    const PageFormat d;
    f.marginLeft = d.marginLeft;
    f.marginTop = d.marginTop;
    f.marginRight = d.marginRight;
    f.marginBottom = d.marginBottom;
  }
  // A section wider than the paper is set smaller, font and columns alike.
  const double room = f.paperWidth - f.marginLeft - f.marginRight;
  f.columnWidth = kColumnPoints;
  if (f.lineColumns * kColumnPoints > room) {
    const double scale = room / (f.lineColumns * kColumnPoints);
    f.columnWidth = kColumnPoints * scale;
    f.fontSize *= scale;
  }
  return f;
}

std::string PageRow::plainText() const {
  std::string out;
  for (const PageRun& r : runs) {
    const std::size_t at = static_cast<std::size_t>(r.column);
    if (out.size() < at) out.resize(at, ' ');
    out.replace(at, std::min(r.text.size(), out.size() - at), r.text);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> LaidOutPage::plainRows() const {
  std::vector<std::string> out;
  for (const PageRow& r : rows) {
    if (out.size() <= static_cast<std::size_t>(r.row)) out.resize(static_cast<std::size_t>(r.row) + 1);
    out[static_cast<std::size_t>(r.row)] = r.plainText();
  }
  return out;
}

std::vector<LaidOutPage> layOutPages(const SectionText& text, const PageFormat& format) {
  return PageSetter(text, format).run();
}

int pageCountOf(const SectionText& text, const PageFormat& format) {
  return static_cast<int>(layOutPages(text, format).size());
}

namespace {

bool printsAlike(const TextLine& a, const TextLine& b) {
  return a.level == b.level && a.header == b.header && a.text == b.text && a.marks == b.marks &&
         a.original == b.original && a.originalLevel == b.originalLevel && a.originalText == b.originalText &&
         a.originalMarks == b.originalMarks;
}

}  // namespace

int PageCounter::pagesOf(const SectionText& text, const PageFormat& format) {
  const std::vector<TextLine>& lines = text.lines();
  if (known_ && format_ == format && columnFormat_ == text.columnFormat() &&
      std::equal(lines.begin(), lines.end(), lines_.begin(), lines_.end(), printsAlike))
    return pages_;
  pages_ = pageCountOf(text, format);
  format_ = format;
  columnFormat_ = text.columnFormat();
  lines_ = lines;
  known_ = true;
  return pages_;
}

bool printedRange(int pages, int& first, int& last) {
  first = std::max(first, 1);
  if (last <= 0 || last == 999 || last > pages) last = pages;
  return first <= last;
}

void setPageNumberField(std::string& text, std::string& marks, int page) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::size_t at = upper.find("PAGE "); at != std::string::npos; at = upper.find("PAGE ", at + 1)) {
    std::size_t digit = at + 5;
    while (digit < text.size() && text[digit] == ' ') ++digit;
    if (digit >= text.size() || text[digit] < '0' || text[digit] > '9') continue;
    // The field is the number that stands there, all its digits.
    std::size_t end = digit;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::string number = std::to_string(page);
    if (marks.size() < text.size()) marks.resize(text.size(), kPlain);
    const char mark = marks[digit];
    text.replace(digit, end - digit, number);
    marks.replace(digit, end - digit, std::string(number.size(), mark));
    return;
  }
}

}  // namespace zeq::section_editor
