/*
 * Turns the text of control-0 lines into table events and cuts the lines between them into cells.
 * The reader keeps three pieces of state from call to call: the nesting depth, whether a table is
 * laid out, and the current columns. Directives change that state, and row() only reads it, so a
 * section's lines must be passed in order. Cell cutting works on byte positions, and text and
 * marks share the same indexes.
 */
#include "text/layout_directives.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "text/line_pair_text.hpp"

namespace zeq {

namespace {

constexpr std::size_t npos = std::string_view::npos;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is folded, so `word` must already be lower case.
bool startsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lowerAscii(text[i]) != word[i]) return false;
  return true;
}

// The directive's word: up to the first blank, in lower case.
std::string wordOf(std::string_view text) {
  std::string word(text.substr(0, std::min(text.find(' '), text.size())));
  for (char& c : word) c = lowerAscii(c);
  return word;
}

std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// A number of at most three digits at i; none when there is no digit there.
std::optional<int> numberAt(std::string_view s, std::size_t& i) {
  int value = 0;
  std::size_t digits = 0;
  // A fourth digit is read only so that the number can be refused: "1234" gives none instead of
  // 123 with a stray 4. The cap also keeps `value` from overflowing.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0 || digits > 3) return std::nullopt;
  return value;
}

// The cell of [from, to) of text, trimmed, with the marks of the same characters.
LayoutCell cellOf(std::string_view text, std::string_view marks, std::size_t from, std::size_t to, bool keepLeading) {
  // Callers pass npos for "to the end" and boundaries beyond a short line; clamping both makes
  // such a cell empty and keeps substr in range.
  to = std::min(to, text.size());
  from = std::min(from, to);
  if (!keepLeading) from = std::min(skipBlanks(text, from), to);
  while (to > from && text[to - 1] == ' ') --to;
  LayoutCell cell;
  cell.text.assign(text.substr(from, to - from));
  // The trimming follows the text alone. Marks may be shorter than the text, which leaves the
  // cell's marks shorter or empty.
  if (from < marks.size()) cell.marks.assign(marks.substr(from, std::min(to, marks.size()) - from));
  return cell;
}

// A boundary at index i that falls inside a word moves to the word's end.
std::size_t outsideWord(std::string_view text, std::size_t i) {
  if (i == 0 || i >= text.size() || text[i - 1] == ' ' || text[i] == ' ') return i;
  while (i < text.size() && text[i] != ' ') ++i;
  return i;
}

}  // namespace

bool isLayoutDirective(std::string_view text) {
  static constexpr std::string_view kWords[] = {"$table", "$cols", "$end",  "$space", "$reset",
                                                "$foot",  "$page", "$list", "$form"};
  // A prefix match, so "$tableend" and "$endlist" count as directives too. directive() compares
  // the whole word, so "$endlist" closes no table.
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](std::string_view w) { return startsWithNoCase(text, w); });
}

std::optional<LayoutColumns> parseColumnsDirective(std::string_view text) {
  if (wordOf(text) != "$cols") return std::nullopt;
  std::size_t i = skipBlanks(text, 5);
  const std::optional<int> middle = numberAt(text, i);
  if (!middle) return std::nullopt;
  i = skipBlanks(text, i);
  if (i >= text.size() || lowerAscii(text[i]) != 'r') return std::nullopt;
  // "R%2d" writes a one-digit column after a blank.
  i = skipBlanks(text, i + 1);
  const std::optional<int> right = numberAt(text, i);
  if (!right) return std::nullopt;
  constexpr int kLastColumn = static_cast<int>(kLinePairMaxText);
  // A middle column of at least 2 leaves the left cell one character or more.
  if (*middle < 2 || *right <= *middle || *right > kLastColumn) return std::nullopt;
  return LayoutColumns{*middle, *right};
}

LayoutRow splitLayoutRow(std::string_view text, std::string_view marks, const LayoutColumns& columns) {
  const std::size_t middle = outsideWord(text, static_cast<std::size_t>(columns.middle - 1));
  // The right boundary never falls before the moved middle one. With columns 6 and 8, "1.2.3.4.5
  // TITLE" moves the middle from index 5 to 9; the right follows to 9, the middle cell is empty
  // and "TITLE" lands in the right one.
  const std::size_t right = outsideWord(text, std::max(middle, static_cast<std::size_t>(columns.right - 1)));
  LayoutRow row;
  row.columns = columns;
  row.cells[0] = cellOf(text, marks, 0, middle, false);
  row.cells[1] = cellOf(text, marks, middle, right, false);
  row.cells[2] = cellOf(text, marks, right, npos, false);
  return row;
}

LayoutRow wholeLayoutRow(std::string_view text, std::string_view marks) {
  LayoutRow row;
  row.whole = true;
  row.cells[0] = cellOf(text, marks, 0, npos, true);
  return row;
}

LayoutTableReader::Event LayoutTableReader::directive(std::string_view text) {
  const std::string word = wordOf(text);
  if (word == "$table") {
    // A table opens its own column sets; one inside another is counted and read as text.
    if (depth_++ == 0) columns_.reset();
    return Event::none;
  }
  if (word == "$end" || word == "$tableend") {
    // An end without a table is ignored, so the depth never goes negative.
    if (depth_ == 0) return Event::none;
    if (--depth_ > 0) return Event::none;
    columns_.reset();
    if (!laidOut_) return Event::none;
    laidOut_ = false;
    return Event::close;
  }
  // Column sets of nested tables are skipped, and the outer table's columns stay in force.
  if (word == "$cols" && depth_ == 1) {
    columns_ = parseColumnsDirective(text);
    // A later set changes only where rows are cut, without a second open. A bare "$cols" clears
    // the columns, but the table stays laid out.
    if (!columns_ || laidOut_) return Event::none;
    laidOut_ = true;
    return Event::open;
  }
  return Event::none;
}

LayoutTableReader::Event LayoutTableReader::finish() {
  // Taken before reset() clears it.
  const bool wasLaidOut = laidOut_;
  reset();
  return wasLaidOut ? Event::close : Event::none;
}

LayoutRow LayoutTableReader::row(std::string_view text, std::string_view marks) const {
  return columns_ ? splitLayoutRow(text, marks, *columns_) : wholeLayoutRow(text, marks);
}

}  // namespace zeq
