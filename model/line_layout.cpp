/*
 * Lays paragraphs out as lines of character-and-attribute cells and hands finished lines to a
 * PrintCallback. formatText opens a paragraph: beginParagraph collects number, title and label in
 * the header buffer, flushHeaderText pours that into the line in hand, and wrapText adds the text,
 * calling emitLine when a run does not fit. Paragraph definitions on a stack supply the settings;
 * FormatterState and the line in hand carry the position from call to call, so a last line stays
 * open until something such as endParagraph prints it. Side rows, the text above and below a line,
 * travel in a RowBlock beside the cells. layoutToLine runs the same steps on another line and then
 * puts the caller's state back.
 */
#include "model/line_layout.hpp"

#include <algorithm>
#include <cstring>

#include "model/model_trace.hpp"
#include "model/print_sinks.hpp"

namespace zeq {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr TextAtr kClearCell{kBlank, text_attr::kOrdinary};

// Blanks `n` cells from `first`. They are copied from a blank run: a fill of two-byte
// cells stores one cell at a time, the copy is a block move, and lines are blanked all
// the time.
void blankCells(TextAtr* first, std::size_t n) {
  static constexpr auto kBlankRun = [] {
    std::array<TextAtr, kElementLineCells> run{};
    run.fill(kClearCell);
    return run;
  }();
  // A stretch longer than kElementLineCells takes several copies; with n at 0 nothing is touched.
  for (std::size_t done = 0; done < n;) {
    const std::size_t k = std::min(n - done, kBlankRun.size());
    std::memcpy(first + done, kBlankRun.data(), k * sizeof(TextAtr));
    done += k;
  }
}

// `cells` as `n` blank cells.
void assignBlankCells(std::vector<TextAtr>& cells, std::size_t n) {
  // resize alone would keep the old contents of cells that already exist, so the whole vector is
  // blanked after it.
  cells.resize(n);
  blankCells(cells.data(), n);
}

// The cast to an unsigned byte keeps codes above 127 positive, so they compare equal to constants
// such as 0xF8.
std::vector<TextAtr> toCells(std::string_view chars, std::uint8_t attribute) {
  std::vector<TextAtr> cells(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) cells[i] = {static_cast<std::uint8_t>(chars[i]), attribute};
  return cells;
}

// The shared copy rule, over cells or plain characters.
template <typename Source, typename Dest, typename CharOf>
int copyToWidth(const Source& source, int& index, int last, Dest destination, int start, int& limit, int cut,
                CharOf charOf) {
  // Copies source[index..last] to destination[start..limit], breaking at a blank where it can. On
  // return `index` is the next source position and `limit` the last cell written, or start - 1
  // when nothing was. The result is 1 when the source is used up, which includes an empty one, and
  // 0 when some is left over.
  const int sourceSize = static_cast<int>(source.size());
  const int destSize = static_cast<int>(destination.size());
  last = std::min(last, sourceSize - 1);
  limit = std::min(limit, destSize - 1);
  if (index < 0) index = 0;
  if (index > last) {
    limit = start - 1;
    return 1;
  }
  if (start < 0 || limit < start) {
    limit = start - 1;
    return 0;
  }
  const int remaining = last - index + 1;
  const int room = limit - start + 1;
  int end = last;  // last source index copied
  // "one two three" with room for 9 cells: breakPoint is 8 (the "t" of "three") and no blank is at
  // 8 or 9, so the search goes back to the blank at 7. Eight cells are copied, limit becomes start
  // + 7, index becomes 8 and the result is 0. Reading breakPoint + 1 stays inside the source
  // because more remains than fits.
  if (remaining > room) {
    const int breakPoint = index + (limit - start);
    const bool atBreak = isBreakChar(charOf(source[static_cast<std::size_t>(breakPoint)])) ||
                         isBreakChar(charOf(source[static_cast<std::size_t>(breakPoint + 1)]));
    end = breakPoint;
    if (!atBreak) {
      int j = breakPoint - 1;
      while (j > index && !isBreakChar(charOf(source[static_cast<std::size_t>(j)]))) --j;
      if (j > index) {
        // The search stops above `index`, so a run whose sole blank is its first character counts
        // as one unbroken word. Such a word is split at the limit when `cut` is 1; otherwise
        // nothing is copied and `index` stays, leaving the caller to try again on a new line.
        end = j;  // the run ends with its break character
      } else if (cut != 1) {
        limit = start - 1;
        return 0;
      }
    }
  }
  const int n = end - index + 1;
  for (int i = 0; i < n; ++i)
    destination[static_cast<std::size_t>(start + i)] = source[static_cast<std::size_t>(index + i)];
  limit = start + n - 1;
  index = end + 1;
  return end == last ? 1 : 0;
}

bool hasSideRows(const RowBlock* rows, int sideWidth) { return rows != nullptr && sideWidth > 0 && rows->rows > 0; }

// The row index of a block's own main row, -1 when it has none.
int mainRowIndex(const RowBlock& block) {
  // Rows are stored from the bottom up: rows below the main line first, then the main row, then
  // the rows above. With 3 rows and 1 above, row 0 is below, row 1 is the main row and row 2 is
  // above. When all rows are above, the result is -1.
  const int rows = std::clamp(block.rows, 0, kRowBlockRows);
  const int above = std::clamp(block.rowsAbove, 0, rows);
  return rows - above - 1;
}

// Copies up to `width` characters of a source row into a destination row at `column`;
// true when some fell past the row's end.
bool copyRowPart(const RowBlock::Row& from, RowBlock::Row& to, int width, int column) {
  // The source row has kLineColumns characters, so a larger width is cut to that. Columns outside
  // the destination row are passed over and reported, not wrapped.
  const int n = std::min(width, kLineColumns);
  bool dropped = false;
  for (int i = 0; i < n; ++i) {
    const int c = column + i;
    if (c < 0 || c >= kLineColumns) {
      dropped = true;
      continue;
    }
    to[static_cast<std::size_t>(c)] = from[static_cast<std::size_t>(i)];
  }
  return dropped;
}

}  // namespace

bool isBreakChar(std::uint8_t c) { return c == ' ' || c == text_char::kDotBlank; }

// Characters that attach to the text before them. checkBreakChar puts no blank before one, and
// wrapText drops a join marker that stands in front of one.
bool isNoLineStartChar(std::uint8_t c) {
  switch (c) {
    case ' ':
    case text_char::kDotBlank:
    case ',':
    case '.':
    case ':':
    case ';':
    case '\'':
    case ')':
    case 0xF8:  // degree sign
    case '%':
    case 0xFC:  // superscript n
    case 0xFD:  // superscript 2
      return true;
    default: return false;
  }
}

// After one of these the next run follows directly: a blank already separates the two, or an
// apostrophe ties them together.
bool isJoinedEndChar(std::uint8_t c) { return c == ' ' || c == text_char::kDotBlank || c == '\''; }

void RowBlock::clear() {
  rows = 0;
  rowsAbove = 0;
  for (auto& r : row) blankRow(r);
}

void TableRows::clear() {
  count = 0;
  // Unused rows hold zeros, not blanks; addRow turns a row into blanks when it hands it out.
  for (auto& r : row) r.fill(0);
}

int TableRows::addRow() {
  // A full table gives -1, so the result must be checked before it is used as an index.
  if (count >= kRows) return -1;
  Row& r = row[static_cast<std::size_t>(count)];
  std::fill_n(r.begin(), kWidth, ' ');
  // The element after the last column is a terminator, which text() leaves out of its view.
  r[kWidth] = 0;
  return count++;
}

std::string_view TableRows::text(int i) const {
  if (i < 0 || i >= kRows) return {};
  return std::string_view(row[static_cast<std::size_t>(i)].data(), kWidth);
}

void RowBlock::blankRow(Row& r) {
  std::fill_n(r.begin(), kLineColumns, ' ');
  r[kLineColumns] = 0;
}

std::string_view RowBlock::text(int i) const {
  if (i < 0 || i >= kRowBlockRows) return {};
  return {row[static_cast<std::size_t>(i)].data(), static_cast<std::size_t>(kLineColumns)};
}

// Text past kLineColumns is cut and shorter text is padded with blanks. The row counts are not
// changed, so the caller sets `rows` and `rowsAbove` itself.
void RowBlock::setRow(int i, std::string_view text) {
  if (i < 0 || i >= kRowBlockRows) return;
  Row& r = row[static_cast<std::size_t>(i)];
  blankRow(r);
  std::copy_n(text.begin(), std::min(text.size(), static_cast<std::size_t>(kLineColumns)), r.begin());
}

LineRecord::LineRecord(int width) : cells(static_cast<std::size_t>(std::max(width, 0)), kClearCell) {}

void LineRecord::clear() {
  count = 0;
  rows.clear();
  // All cells are blanked, not just the first `count`, because emitLine copies the full line width
  // whatever the count is.
  blankCells(cells.data(), cells.size());
}

void HeaderBuffer::clear() {
  lines = 0;
  length = 0;
  rows.clear();
  blankCells(cells.data(), kHeaderCells);
}

int copyCellsToWidth(std::span<const TextAtr> source, int& index, int last, std::span<TextAtr> destination, int start,
                     int& limit, int cut) {
  return copyToWidth(source, index, last, destination, start, limit, cut, [](const TextAtr& c) { return c.character; });
}

int copyTextToWidth(std::string_view source, int& index, int last, std::span<char> destination, int start, int& limit,
                    int cut) {
  return copyToWidth(source, index, last, destination, start, limit, cut,
                     [](char c) { return static_cast<std::uint8_t>(c); });
}

// Adds a block's side rows to those of a line, keeping the rows next to the main line next to it.
// The destination holds no main row: its first rows - rowsAbove entries lie below the line, the
// rest above. A `mainRowFlag` of 0 says the source does contain its main row, which is then left
// out here because placeRun puts it into the cells.
void mergeSideRows(const RowBlock& source, int width, int mainRowFlag, RowBlock& destination, int column) {
  const int sourceRows = std::clamp(source.rows, 0, kRowBlockRows);
  if (width <= 0 || sourceRows == 0) return;
  const int sourceAbove = std::clamp(source.rowsAbove, 0, sourceRows);
  const int sourceBelow = std::max(0, sourceRows - sourceAbove - (mainRowFlag == 0 ? 1 : 0));
  destination.rows = std::clamp(destination.rows, 0, kRowBlockRows);
  destination.rowsAbove = std::clamp(destination.rowsAbove, 0, destination.rows);
  int droppedRows = 0;
  bool droppedChars = false;

  // Rows below: make room at the bottom, then copy from the row next to the main line down.
  int destBelow = destination.rows - destination.rowsAbove;
  // Since row 0 is the lowest, new lower rows are inserted at the front and the existing rows move
  // up. With 1 row above, none below and 1 to add, row 0 moves to row 1, the new row 0 is blank,
  // and rows becomes 2.
  if (sourceBelow > destBelow) {
    int add = sourceBelow - destBelow;
    if (destination.rows + add > kRowBlockRows) {
      droppedRows += destination.rows + add - kRowBlockRows;
      add = kRowBlockRows - destination.rows;
    }
    if (add > 0) {
      // Runs from the top index down so that no row is overwritten before it has been moved.
      for (int r = destination.rows - 1; r >= 0; --r)
        destination.row[static_cast<std::size_t>(r + add)] = destination.row[static_cast<std::size_t>(r)];
      for (int r = 0; r < add; ++r) RowBlock::blankRow(destination.row[static_cast<std::size_t>(r)]);
      destination.rows += add;
      destBelow += add;
    }
  }
  // Row count - 1 of the lower group is the one next to the main line, so counting down from there
  // aligns both blocks at the line. Rows that found no room are the ones farthest from it.
  for (int k = 0; k < std::min(sourceBelow, destBelow); ++k)
    droppedChars |= copyRowPart(source.row[static_cast<std::size_t>(sourceBelow - 1 - k)],
                                destination.row[static_cast<std::size_t>(destBelow - 1 - k)], width, column);

  // Rows above: new rows go on top; copy from the row next to the main line up.
  int destAbove = destination.rowsAbove;
  if (sourceAbove > destAbove) {
    int add = sourceAbove - destAbove;
    if (destination.rows + add > kRowBlockRows) {
      droppedRows += destination.rows + add - kRowBlockRows;
      add = kRowBlockRows - destination.rows;
    }
    // Upper rows are appended at the end, so nothing has to move; `rows` and `rowsAbove` must grow
    // together or the new rows would count as lower ones.
    for (int r = 0; r < add; ++r) RowBlock::blankRow(destination.row[static_cast<std::size_t>(destination.rows + r)]);
    destination.rows += add;
    destination.rowsAbove += add;
    destAbove += add;
  }
  // The upper group starts with the row next to the main line, so here both blocks are aligned at
  // their first upper row.
  const int sourceFirstAbove = sourceRows - sourceAbove;
  const int destFirstAbove = destination.rows - destination.rowsAbove;
  for (int k = 0; k < std::min(sourceAbove, destAbove); ++k)
    droppedChars |= copyRowPart(source.row[static_cast<std::size_t>(sourceFirstAbove + k)],
                                destination.row[static_cast<std::size_t>(destFirstAbove + k)], width, column);

  if (droppedRows > 0)
    traceLine(traceFormat("mergeSideRows: %d side row(s) dropped, a line holds at most %d", droppedRows,
                          kRowBlockRows));
  if (droppedChars) traceLine(traceFormat("mergeSideRows: side-row characters past column %d dropped", kLineColumns));
}

// Places a character run, a block with side rows, or both at cell `count`, and moves `count` on.
// `available` is the width of the whole line, not what is left of it. The result speaks for the
// character run: 1 when it is used up or there was none, 0 when the caller must go on from `index`
// in another line.
int placeRun(const RowBlock* rows, int sideWidth, int mainRowFlag, std::span<const TextAtr> source, int& index,
             int last, std::span<TextAtr> cells, int& count, RowBlock& lineRows, int available, int cut) {
  const int before = count;
  int added = 0;
  int used = 1;
  if (index <= last) {
    int limit = available - 1;
    used = copyCellsToWidth(source, index, last, cells, count, limit, cut);
    added = limit - count + 1;
  }
  if (hasSideRows(rows, sideWidth)) {
    // The block's main row goes into the cells at the same position as the run, and the wider of
    // the two decides how far `count` moves. With any other flag the main text is already in
    // `source`, and the block's full width is taken.
    if (mainRowFlag == 0) {
      int rowAdded = 0;
      const int main = mainRowIndex(*rows);
      if (main >= 0) {
        const int n = std::min(sideWidth, kLineColumns);
        std::vector<TextAtr> mainCells(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
          mainCells[static_cast<std::size_t>(i)] = {
              static_cast<std::uint8_t>(rows->row[static_cast<std::size_t>(main)][static_cast<std::size_t>(i)]),
              text_attr::kOrdinary};
        int mainIndex = 0;
        int limit = available - 1;
        copyCellsToWidth(mainCells, mainIndex, n - 1, cells, count, limit, 0);
        rowAdded = limit - count + 1;
      }
      added = std::max(added, rowAdded);
    } else {
      added = sideWidth;
    }
    // Uses the count from before the run, so the side rows stand over and under the characters
    // they belong to.
    mergeSideRows(*rows, sideWidth, mainRowFlag, lineRows, before);
  }
  count = std::clamp(count + added, 0, static_cast<int>(cells.size()));
  return used;
}

int placeRun(const RowBlock* rows, int sideWidth, int mainRowFlag, std::span<const TextAtr> source, int& index,
             int last, LineRecord& line, int available, int cut) {
  return placeRun(rows, sideWidth, mainRowFlag, source, index, last, line.cells, line.count, line.rows, available, cut);
}

// ---------------------------------------------------------------------------------------

LineFormatter::LineFormatter(AttributeStack& attributes) : attributes_(attributes) { reset(); }

// Puts the formatter back to an empty paragraph stack and its own line. Lent element lines are not
// touched, so an ElementLine in scope stays valid.
void LineFormatter::reset() {
  attributes_.reset();
  state_ = FormatterState{};
  line_ = &ownLine_;
  ownLine_.clear();
  header_.clear();
  for (auto& def : paraDefs_) def = ParaDef{};
  depth_ = 0;
  refusedPushes_ = 0;
  tableRows_.clear();
  colSpace_ = 2;
}

ParaDef& LineFormatter::pushParaDef() {
  // A refused push is counted, so that the matching pop takes nothing off the stack. The caller
  // still gets a cleared definition, but it is the current top entry, whose settings are lost.
  if (depth_ + 1 >= kParaDefDepth) {
    traceLine("PARADEF OVERFLOW!");
    ++refusedPushes_;
  } else {
    ++depth_;
  }
  ParaDef& top = paraDefs_[static_cast<std::size_t>(depth_)];
  top = ParaDef{};
  return top;
}

ParaDef& LineFormatter::pushStandardParaDef() {
  // The entry below is read before the push clears the top (a refused push clears the
  // entry it then works on).
  const ParaDef below = paraDef();
  ParaDef& def = pushParaDef();
  def.firstLineKind = below.firstLineKind;
  def.nextLineKind = below.nextLineKind;
  def.leftIndent = below.leftIndent;
  def.firstRightIndent = below.firstRightIndent;
  def.rightIndent = below.rightIndent;
  def.carry = below.carry;
  return def;
}

void LineFormatter::popParaDef() {
  // Refused pushes are the most recent ones, so they are undone first. Entry 0 stays in place
  // however often pop is called, so paraDef() has an entry to return.
  if (refusedPushes_ > 0) {
    --refusedPushes_;
    return;
  }
  if (depth_ > 0) --depth_;
}

ParaDef& LineFormatter::paraDef() { return paraDefs_[static_cast<std::size_t>(depth_)]; }

// At depth 0 there is nothing below, and the bottom entry itself is returned.
ParaDef& LineFormatter::paraDefBelow() { return paraDefs_[static_cast<std::size_t>(depth_ > 0 ? depth_ - 1 : 0)]; }

// An openState of -1 means a paragraph is open and the run simply continues it. Otherwise the
// paragraph is opened first: margins, then header, then the first-line and next-line settings, and
// last the text.
void LineFormatter::formatText(std::string_view chars, std::uint8_t attribute, const RowBlock* rows, int sideWidth,
                               PrintCallback& cb) {
  FormatterState& s = state_;
  if (s.openState == -1) {
    if (s.pendingBlankLines >= 0) traceLine("******** ERROR 1 ********");
    wrapText(chars, attribute, rows, sideWidth, cb);
    return;
  }
  s.openState = -1;
  // Comes before beginParagraph, because takeHeaderSettings works out the header's width from the
  // left and right margins set here.
  resetLine(true);
  beginParagraph(cb);
  const ParaDef& def = paraDef();
  // A header that is waiting with no line poured yet keeps its own blank-line count; in the other
  // cases the count is raised to what the text asks for.
  if (header_.length == 0 || header_.lines > 0)
    s.pendingBlankLines = std::max(s.pendingBlankLines, def.blankBeforeText);

  s.lineKind = def.firstLineKind;
  s.nextKind = def.nextLineKind;
  s.fill1 = def.firstFill;
  s.fillNext = def.nextFill;
  s.indent = 0;
  s.nextIndentValue = 0;
  // An indent of -1 gives mode 1, which wrapText centres; a value below 99 gives mode 0 with that
  // many columns; 99 or more gives mode 2 and leaves the indent at the 0 set above.
  auto indentOf = [](int value, int& mode, int& indent) {
    if (value == -1) {
      mode = 1;
    } else if (value < 99) {
      mode = 0;
      indent = value;
    } else {
      mode = 2;
    }
  };
  indentOf(def.firstIndent, s.indentMode, s.indent);
  indentOf(def.nextIndent, s.nextIndentMode, s.nextIndentValue);

  if (!chars.empty() || hasSideRows(rows, sideWidth)) {
    // The header goes first, so the blank lines separate it from the text. A count of 0 still ends
    // the header line and starts the text on a new one; -1 skips the step, and the text runs on
    // behind the header.
    flushHeaderText(cb);
    if (s.pendingBlankLines >= 0) emitBlankLines(s.pendingBlankLines, cb);
    s.pendingBlankLines = -1;
    wrapText(chars, attribute, rows, sideWidth, cb);
  }
}

void LineFormatter::flushText(PrintCallback& cb) { formatText({}, attributes_.top(), nullptr, 0, cb); }

// beginParagraph comes first so that a pending header is taken up even when no text followed it.
// With flushOnEnd at 0 the paragraph stays open and its line is not printed, which is how
// layoutToLine finds the cells still in its target.
void LineFormatter::endParagraph(PrintCallback& cb) {
  beginParagraph(cb);
  if (state_.flushOnEnd) {
    state_.openState = 0;
    state_.pendingBlankLines = 0;
  }
  state_.pendingBlankLines = -1;
  if (state_.flushOnEnd) emitLine(cb, 1);
}

void LineFormatter::breakWithBlankLine(PrintCallback& cb) {
  beginParagraph(cb);
  state_.openState = 0;
  // Asks for at least one blank line, but keeps a larger count that is already pending.
  state_.pendingBlankLines = std::max(state_.pendingBlankLines, 1);
  flushHeaderText(cb);
  emitBlankLines(state_.pendingBlankLines, cb);
  state_.pendingBlankLines = -1;
}

void LineFormatter::appendHeaderBlanks(int n, std::uint8_t attribute) {
  if (n <= 0) return;
  buildHeaderBuffer(std::string(static_cast<std::size_t>(n), ' '), attribute);
}

// Builds the header of a definition once, while `pending` is set, from number, title and label in
// that order. The gap after a piece is held back until another piece follows, or until it is known
// that the text runs on in the same line.
void LineFormatter::beginParagraph(PrintCallback& cb) {
  ParaDef& def = paraDef();
  if (!def.pending) return;
  FormatterState& s = state_;
  header_.clear();

  s.pendingBlankLines = std::max(s.pendingBlankLines, def.blankBefore);
  // Even with a count of 0 this prints the unfinished line, so the new header does not land behind
  // old text.
  if (s.pendingBlankLines >= 0) emitBlankLines(s.pendingBlankLines, cb);
  s.pendingBlankLines = -1;

  int gap = 0;
  bool numberWritten = false;
  bool titleWritten = false;
  if (def.numberText) {
    // With a label present, a piece that shares the text's attribute is highlighted like the
    // label. The underlining in flushHeaderText looks for highlighted cells, so it then takes in
    // that piece as well.
    const std::uint8_t attr =
        (def.labelText && def.numberAttr == def.textAttr) ? text_attr::kHighlight : def.numberAttr;
    buildHeaderBuffer(*def.numberText, attr);
    numberWritten = true;
    gap = def.numberGap;
  }
  if (def.titleText) {
    const std::uint8_t attr = (def.labelText && def.titleAttr == def.textAttr) ? text_attr::kHighlight : def.titleAttr;
    if (gap > 0)
      appendHeaderBlanks(gap, (numberWritten && def.numberAttr == def.titleAttr) ? attr : text_attr::kOrdinary);
    buildHeaderBuffer(*def.titleText, attr);
    titleWritten = true;
    if (def.titleBreak > 0) {
      // The title is poured out now, so it is laid out with this paragraph's header
      // settings, not those left from the previous opening (none at all after a reset).
      takeHeaderSettings(def);
      // A break of 2 passes 1: the title is poured into the line and that line is printed. What
      // follows starts with an emptied header buffer.
      emitBlankLines(def.titleBreak - 1, cb);
    }
    gap = def.titleGap;
  }
  if (def.labelText || def.labelLine) {
    if (gap > 0)
      appendHeaderBlanks(gap, (titleWritten && def.titleAttr == def.textAttr) ? text_attr::kHighlight
                                                                              : text_attr::kOrdinary);
    if (def.labelLine) {
      const LineRecord& label = *def.labelLine;
      const int n = std::clamp(label.count, 0, label.capacity());
      int index = 0;
      std::span<TextAtr> cells(header_.cells.data(), kHeaderCells);
      // The label is already laid out, so flag 1 says its main text is in the cells; its side rows
      // are merged into the header's at the column where the label begins.
      placeRun(&label.rows, n, 1, std::span<const TextAtr>(label.cells.data(), static_cast<std::size_t>(n)), index,
               n - 1, cells, header_.length, header_.rows, kHeaderCells, 0);
    } else {
      buildHeaderBuffer(*def.labelText, text_attr::kHighlight);
    }
    // A negative gap is not a distance but a field width, which takeHeaderSettings picks up: -12
    // gives a field of 12 columns.
    gap = def.labelGap > 0 ? def.labelGap : 0;
  }

  // A value of -1 means the text follows in the header's last line, and then the gap belongs in
  // front of it.
  s.pendingBlankLines = def.blankAfterHeader;
  if (s.pendingBlankLines == -1 && gap > 0) appendHeaderBlanks(gap, text_attr::kOrdinary);

  def.numberText.reset();
  def.titleText.reset();
  def.labelText.reset();
  // Later calls for this definition now return at once, so the header is not built again for each
  // run or at the paragraph's end.
  def.pending = 0;
  takeHeaderSettings(def);
}

// Fixes the geometry the header is poured with; left, right and width must be set before. A header
// indent of -1 asks for centring and counts as 0 columns.
void LineFormatter::takeHeaderSettings(const ParaDef& def) {
  FormatterState& s = state_;
  s.headerPos = 0;
  s.underlineMode = def.underlineMode;
  s.underlineRest = def.underlineRest;
  s.openLeft = s.left;
  s.available = s.width - s.right - s.left;
  s.headerCentred = def.headerIndent == -1 ? 1 : 0;
  s.headerIndentValue = s.headerCentred ? 0 : def.headerIndent;
  s.headerLeader = def.leader;
  s.fieldWidth = def.labelGap < 0 ? -def.labelGap : 0;
}

void LineFormatter::buildHeaderBuffer(std::string_view chars, std::uint8_t attribute) {
  const std::vector<TextAtr> cells = toCells(chars, attribute);
  int index = 0;
  int limit = kHeaderCells - 1;
  // New text is appended at the current length. On overflow the words that fit are kept, the rest
  // is dropped and traced; in a full buffer the length stays at kHeaderCells.
  const int start = std::clamp(header_.length, 0, kHeaderCells);
  const int all = copyCellsToWidth(cells, index, static_cast<int>(cells.size()) - 1,
                                   std::span<TextAtr>(header_.cells.data(), kHeaderCells), start, limit, 0);
  header_.length = limit + 1;
  if (!all) {
    traceLine("buildHeaderBuffer: Header buffer overflow!");
    traceLine(traceFormat("        data from: %s<end>", std::string(chars).c_str()));
  }
}

// Pours the header into the line in hand. Without a field it prints full lines until the last
// piece is in the line, which stays open. With a field it pours one piece per call and returns;
// wrapText calls again after each printed line, so header and text run down side by side.
void LineFormatter::flushHeaderText(PrintCallback& cb) {
  FormatterState& s = state_;
  // Field mode ends here and not when the header runs out, because the line with the last piece
  // still needs its text placed beside the field.
  if (header_.length <= 0) {
    s.fieldWidth = 0;
    return;
  }
  LineRecord& line = *line_;
  const std::span<const TextAtr> headerCells(header_.cells.data(),
                                             static_cast<std::size_t>(std::min(header_.length, kHeaderCells)));
  const int last = static_cast<int>(headerCells.size()) - 1;
  for (;;) {
    ++header_.lines;
    int chunk = s.fieldWidth > 0 ? s.fieldWidth : s.available - s.headerIndentValue;
    if (chunk < 1) {
      // Deep indents can leave no room; a header poured one column at a time still ends.
      traceLine(traceFormat("flushHeaderText: no room for the header (width %d), using 1 column", chunk));
      chunk = 1;
    }
    // The header goes to the line from its first cell; the line is empty here in every
    // use, and appending keeps a line in hand whole if it is not.
    const int start = line.count;
    int index = s.headerPos;
    int limit = chunk - 1;
    bool usedUp = copyCellsToWidth(headerCells, index, last, line.cells, start, limit, 1) == 1;
    const int copied = limit - start + 1;
    line.count += copied;
    // Blanks at the break are skipped so the next piece does not start with them; if nothing but
    // blanks is left, the header is finished.
    if (!usedUp) {
      while (index <= last && headerCells[static_cast<std::size_t>(index)].character == kBlank) ++index;
      if (index > last) usedUp = true;
    }
    s.headerPos = index;

    // Mode 1 underlines all header lines, mode 0 the first and mode 2 the last.
    const bool underline =
        s.underlineMode == 1 || (s.underlineMode == 0 && header_.lines == 1) || (s.underlineMode == 2 && usedUp);
    if (underline) {
      bool seen = false;
      for (int i = start; i < start + copied; ++i) {
        TextAtr& c = line.cells[static_cast<std::size_t>(i)];
        if (c.attribute == text_attr::kHighlight) {
          c.attribute = text_attr::kUnderline;
          seen = true;
        } else if (seen && s.underlineRest == 1) {
          c.attribute = text_attr::kUnderline;
        }
      }
      // The rest of the width is filled with underlined pads. removeTrailingPads strips ordinary
      // pads when text joins the line but keeps underlined ones, so the rule survives.
      if (seen && s.underlineRest == 1) {
        const int to = std::min(chunk, line.capacity());
        for (int i = line.count; i < to; ++i)
          line.cells[static_cast<std::size_t>(i)] = {text_char::kPilcrowPad, text_attr::kUnderline};
        line.count = std::max(line.count, to);
      }
    }

    mergeSideRows(header_.rows, kLineColumns, 1, line.rows, 0);

    // Line cells are printed from kTextStartCell, so a start cell before it adds leading blanks.
    // With 70 columns available and 20 used, free is 50 and the line starts 25 cells earlier, plus
    // the left margin.
    if (s.headerCentred) {
      const int free = (s.fieldWidth > 0 ? s.fieldWidth : s.available) - line.count;
      s.startCell = kTextStartCell - free / 2 - s.openLeft;
    } else {
      s.startCell = kTextStartCell - s.headerIndentValue - s.openLeft;
    }

    if (s.fieldWidth > 0 || s.headerCentred) {
      s.fillChar = kBlank;
      const int fieldLength =
          s.headerCentred ? kTextStartCell - s.openLeft - s.startCell : s.fieldWidth - s.headerIndentValue;
      if (s.headerLeader != kBlank && line.count < fieldLength) {
        const int to = std::min(fieldLength, line.capacity());
        // One blank stays between header and leader: with 5 cells used in a field of 12, cell 5
        // stays blank, cells 6 to 11 take the leader and the count becomes 12.
        for (int i = line.count + 1; i < to; ++i)
          line.cells[static_cast<std::size_t>(i)] = {s.headerLeader, text_attr::kOrdinary};
        line.count = std::max(line.count, to);
      }
    } else {
      s.fillChar = s.headerLeader;
    }

    if (s.fieldWidth > 0) {
      if (usedUp) break;
      return;  // the text goes on in this line; the header resumes at headerPos
    }
    if (usedUp) break;
    emitLine(cb, 0);
  }
  header_.clear();
  s.headerPos = 0;
  if (s.pendingBlankLines == -1) s.indentMode = 0;  // text running on in the header line
}

// Takes the run of pads off the end of the line. Pads with the underline attribute are moved
// together and kept; the freed cells are cleared, since emitLine copies cells beyond the count.
void LineFormatter::removeTrailingPads() {
  LineRecord& line = *line_;
  int first = line.count;
  while (first > 0 && line.cells[static_cast<std::size_t>(first - 1)].character == text_char::kPilcrowPad) --first;
  int out = first;
  for (int i = first; i < line.count; ++i) {
    TextAtr c = line.cells[static_cast<std::size_t>(i)];
    c.attribute &= text_attr::kUnderline;
    if (c.attribute != 0) line.cells[static_cast<std::size_t>(out++)] = c;
  }
  for (int i = out; i < line.count; ++i) line.cells[static_cast<std::size_t>(i)] = kClearCell;
  line.count = out;
}

// Prepares the join between the line in hand and a run starting with `first`, adding a blank where
// one is needed. After "see", the run "Table 1" gets a blank before it and ", or" does not. A
// result of 1 means `first` is a join marker that the caller still has to replace or skip; `index`
// moves when the character is used up here.
int LineFormatter::checkBreakChar(std::uint8_t first, int& index, int last) {
  LineRecord& line = *line_;
  if (line.count <= 0) return 0;
  auto lineEnd = [&line] { return line.cells[static_cast<std::size_t>(line.count - 1)].character; };
  int result = 0;
  if (first == text_char::kJoinMarker) {
    result = 1;
    if (isJoinedEndChar(lineEnd()) && index < last) {
      ++index;
      result = 0;
    }
  }
  if (first == text_char::kPilcrowPad) {
    removeTrailingPads();
    if (index < last) ++index;
    return 0;
  }
  if (lineEnd() == text_char::kPilcrowPad) {
    removeTrailingPads();
    return result;
  }
  if (!(isJoinedEndChar(lineEnd()) || isNoLineStartChar(first) || line.count >= state_.width || result == 1) &&
      line.count < line.capacity()) {
    line.cells[static_cast<std::size_t>(line.count++)] = {kBlank, text_attr::kPlain};
  }
  return result;
}

void LineFormatter::wrapText(std::string_view chars, std::uint8_t attribute, const RowBlock* rows, int sideWidth,
                             PrintCallback& cb) {
  FormatterState& s = state_;
  // The run's cells go into a buffer kept from run to run; a run wrapped while another one
  // is (a sink that lays out again) has one of its own.
  std::vector<TextAtr> own;
  std::vector<TextAtr>& source = wrapping_ ? own : runCells_;
  // Restores the flag on every way out, the early return below included. The buffer has to be
  // chosen before the flag is set, or the outermost run would not get the shared one.
  struct Wrapping {
    bool& flag;
    bool was;
    ~Wrapping() { flag = was; }
  } wrapping{wrapping_, wrapping_};
  wrapping_ = true;
  source.resize(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) source[i] = {static_cast<std::uint8_t>(chars[i]), attribute};
  const bool side = hasSideRows(rows, sideWidth);
  if (source.empty() && !side) return;
  // A copy of the block, as the join may turn its main row's first character into a blank;
  // a run without side rows needs none.
  std::optional<RowBlock> block;
  if (side) block.emplace(*rows);
  int index = 0;
  int last = static_cast<int>(source.size()) - 1;

  // Each pass fills one line. When the run is used up the loop ends with the line still open, so
  // the next run can join it; otherwise the line is printed and the settings for following lines
  // take over.
  for (;;) {
    LineRecord& line = *line_;
    if (line.count == 0) {
      s.startCell = kTextStartCell - s.indent - s.left;
      s.fillChar = s.fill1;
      // Blanks at the start of a line would shift the text against its indent, so they are
      // dropped, and one pad after them too.
      if (!side) {
        while (index <= last && isBreakChar(source[static_cast<std::size_t>(index)].character)) ++index;
        if (index <= last && source[static_cast<std::size_t>(index)].character == text_char::kPilcrowPad) ++index;
      }
    } else {
      if (!side) {
        if (index <= last) {
          const int r = checkBreakChar(source[static_cast<std::size_t>(index)].character, index, last);
          if (r == 1) {
            // The join marker itself must not be printed: it vanishes before a character that
            // attaches to the left, and becomes a blank before others.
            if (index + 1 <= last && isNoLineStartChar(source[static_cast<std::size_t>(index + 1)].character))
              ++index;
            else
              source[static_cast<std::size_t>(index)].character = kBlank;
          }
        }
      } else {
        const int main = mainRowIndex(*block);
        if (main >= 0) {
          auto& mainRow = block->row[static_cast<std::size_t>(main)];
          int rowIndex = 0;
          // For a block the join is decided by its main row. The index is a throwaway, because the
          // row is placed whole and keeps its first column under the side rows.
          if (checkBreakChar(static_cast<std::uint8_t>(mainRow[0]), rowIndex, std::min(sideWidth, kLineColumns) - 1) ==
              1)
            mainRow[0] = ' ';
        }
      }
      if (s.fieldWidth > 0) {
        for (int i = line.count - 1;
             i >= 0 && line.cells[static_cast<std::size_t>(i)].character == text_char::kPilcrowPad; --i)
          line.cells[static_cast<std::size_t>(i)].character = kBlank;
        // Beside a header field the text starts at the indent column, counted within the line.
        // Blanks of the run are dropped there, so the text lines up at that column.
        if (line.count < s.indent) line.count = std::min(s.indent, line.capacity());
        if (line.count == s.indent)
          while (index <= last && isBreakChar(source[static_cast<std::size_t>(index)].character)) ++index;
      }
    }

    // With a field the indent is part of the line's cells and is not taken off. For width 80,
    // indent 5, left 3 and right 2 that leaves 75 columns, and 70 without a field.
    int available = s.fieldWidth > 0 ? s.width - s.right - s.left : s.width - s.indent - s.right - s.left;
    if (available < 1) {
      // Indents that leave no room would never use the text up; one column per line does.
      traceLine(traceFormat("wrapText: no room between the indents (width %d), using 1 column", available));
      available = 1;
    }

    // A word running across the join that does not fit moves whole to the next line.
    if (line.count > 0 && index <= last && (last - index + 1) > available - line.count &&
        !isBreakChar(line.cells[static_cast<std::size_t>(line.count - 1)].character) &&
        !isBreakChar(source[static_cast<std::size_t>(index)].character)) {
      int wordEnd = index;
      while (wordEnd <= last && !isBreakChar(source[static_cast<std::size_t>(wordEnd)].character)) ++wordEnd;
      if (line.count + (wordEnd - index) > available) {
        int wordStart = line.count;
        while (wordStart > 0 && !isBreakChar(line.cells[static_cast<std::size_t>(wordStart - 1)].character))
          --wordStart;
        // The start of the word already in the line is put before the rest of the run as cells,
        // not characters, so it keeps the attributes of the earlier run.
        std::vector<TextAtr> carried(line.cells.begin() + wordStart, line.cells.begin() + line.count);
        carried.insert(carried.end(), source.begin() + index, source.end());
        source.swap(carried);
        index = 0;
        last = static_cast<int>(source.size()) - 1;
        // These cells would otherwise still be printed, because emitLine copies the line by width.
        blankCells(line.cells.data() + wordStart, static_cast<std::size_t>(line.count - wordStart));
        line.count = wordStart;
      }
    }

    // Cut a word only when more than 40% of the line would otherwise stay free.
    const int cut = (available - line.count) * 5 > available * 2 ? 1 : 0;
    const int used = placeRun(side ? &*block : nullptr, sideWidth, 0, source, index, last, line, available, cut);
    // Centring depends on the final cell count, so it is worked out again after each run that
    // joins the line.
    if (s.indentMode == 1) s.startCell = kTextStartCell - (s.width - s.right - s.left - line.count) / 2 - s.left;
    if (used) break;

    // Printed before the settings change, because emitLine still reads this line's kind, start
    // cell, fill and right margin.
    emitLine(cb, 0);
    s.lineKind = s.nextKind;
    s.indent = s.nextIndentValue;
    s.indentMode = s.nextIndentMode;
    s.fill1 = s.fillNext;
    s.right = s.nextRight;
    // In field mode this puts the next header piece into the new line before the text; once the
    // header is used up it ends field mode.
    flushHeaderText(cb);
  }
}

// Sends the line in hand to the callback, upper side rows first, then the main cells, then the
// lower rows, and empties it. A line without cells prints nothing. `last` is handed on unchanged:
// 0 when a line ran full, 1 at an end or break.
void LineFormatter::emitLine(PrintCallback& cb, int last) {
  LineRecord& line = *line_;
  if (line.count <= 0) return;
  FormatterState& s = state_;
  const int width = std::clamp(s.width, 0, line.capacity());
  assignBlankCells(output_, static_cast<std::size_t>(std::max(kOutputCells, kTextStartCell + line.capacity())));
  const int outSize = static_cast<int>(output_.size());
  // A start before cell 0 (indents deeper than the margin) would print nothing at all.
  const int start = std::clamp(s.startCell, 0, outSize - 1);
  const int rows = std::clamp(line.rows.rows, 0, kRowBlockRows);
  const int above = std::clamp(line.rows.rowsAbove, 0, rows);

  auto sendRow = [&](int r) {
    std::string_view text = line.rows.text(r);
    std::size_t len = text.size();
    while (len > 0 && isBreakChar(static_cast<std::uint8_t>(text[len - 1]))) --len;
    for (std::size_t i = 0; i < len; ++i)
      output_[kTextStartCell + i] = {static_cast<std::uint8_t>(text[i]), text_attr::kPlain};
    cb(s.lineKind, output_, start, static_cast<int>(len) - start + kTextStartCell, last);
  };

  // From the highest index down, which is the order from top to bottom on the page.
  for (int r = rows - 1; r >= rows - above; --r) sendRow(r);

  std::copy_n(line.cells.begin(), width, output_.begin() + kTextStartCell);
  int count = 0;
  // A leader fills both margins but leaves one blank next to the text on either side: with the
  // start cell 10 before the text and a left margin of 4, it covers cells 6 to 2 before the text.
  if (s.fillChar != kBlank) {
    for (int i = std::max(0, s.startCell + s.left); i <= kTextStartCell - 2; ++i)
      output_[static_cast<std::size_t>(i)] = {s.fillChar, text_attr::kPlain};
    const int lineEnd = std::min(s.startCell + s.width - s.right - 1, outSize - 1);
    int lastText = lineEnd;
    while (lastText >= kTextStartCell && output_[static_cast<std::size_t>(lastText)].character == kBlank) --lastText;
    for (int i = std::max(lastText + 2, 0); i <= lineEnd; ++i)
      output_[static_cast<std::size_t>(i)] = {s.fillChar, text_attr::kPlain};
    count = lineEnd - start + 1;  // width - right from an unclamped start
  } else {
    // Without a leader, trailing blanks are not sent; a line of blanks alone still reaches the
    // callback, with a count of 0.
    int lastText = std::min(kTextStartCell + width, outSize) - 1;
    while (lastText >= start && isBreakChar(output_[static_cast<std::size_t>(lastText)].character)) --lastText;
    count = lastText - start + 1;
  }
  cb(s.lineKind, output_, start, count, last);

  const int below = rows - above;
  if (below > 0) {
    // sendRow writes from kTextStartCell on, so a leader left in the margin by the main line would
    // be printed again beside the lower rows.
    if (s.fillChar != kBlank) std::fill_n(output_.begin(), kTextStartCell, TextAtr{kBlank, text_attr::kOrdinary});
    for (int r = below - 1; r >= 0; --r) sendRow(r);
  }

  const int used = std::clamp(std::max(s.width, line.count), 0, line.capacity());
  blankCells(line.cells.data(), static_cast<std::size_t>(used));
  line.rows.rows = 0;
  line.rows.rowsAbove = 0;
  line.count = 0;
}

// Ends the line in hand, then prints `n` blank lines. Header text that is still waiting goes into
// those lines instead of leaving them blank, and a further piece is poured at the end for the line
// that follows. With n at 0 the line is ended and nothing more is printed.
void LineFormatter::emitBlankLines(int n, PrintCallback& cb) {
  const int lineCount = line_->count;
  emitLine(cb, 1);
  // A line that held just the header field counts as the first of the blank lines.
  if (state_.fieldWidth > 0 && lineCount == state_.fieldWidth) --n;
  for (int i = 0; i < n; ++i) {
    flushHeaderText(cb);
    if (line_->count > 0) {
      emitLine(cb, 1);
    } else {
      assignBlankCells(output_, static_cast<std::size_t>(std::max(kOutputCells, kTextStartCell + line_->capacity())));
      cb(0, output_, 0, 0, 1);
    }
  }
  flushHeaderText(cb);
}

void LineFormatter::resetLine(bool flag) {
  LineRecord& line = *line_;
  if (flag) {
    // Cells dropped here must not show up in the next line printed.
    blankCells(line.cells.data(), static_cast<std::size_t>(std::clamp(line.count, 0, line.capacity())));
    line.count = 0;
  }
  const ParaDef& def = paraDef();
  // The first line has its own right margin; wrapText switches to nextRight after printing it.
  state_.left = def.leftIndent;
  state_.right = def.firstRightIndent;
  state_.nextRight = def.rightIndent;
}

// Lays `body` out into `target` and returns the number of cells used. A text wider than the target
// is wrapped as usual: full lines go to the sink and the target keeps the last one. The target is
// cleared first, so it must not be a line whose cells are still needed.
int LineFormatter::layoutToLine(LineRecord& target, PrintCallback& sink,
                                const std::function<void(PrintCallback&)>& body) {
  const FormatterState savedState = state_;
  LineRecord* const savedLine = line_;
  const int savedHeaderLength = header_.length;

  state_ = FormatterState{};
  line_ = &target;
  target.clear();
  header_.length = 0;

  endParagraph(sink);
  ParaDef& def = pushStandardParaDef();
  def.leftIndent = 0;
  state_.width = target.capacity();
  // Keeps the closing endParagraph from printing the line, which would empty the target before its
  // cells are counted.
  state_.flushOnEnd = 0;
  if (body) body(sink);
  endParagraph(sink);
  popParaDef();
  const int cells = target.count;

  state_ = savedState;
  line_ = savedLine;
  header_.length = savedHeaderLength;
  return cells;
}

// The records form a stack that is reused, growing when more are lent at once than before. They
// are held by pointer, so a record in use stays where it is when the vector grows. `spare` is
// reset here because clear() leaves it alone.
LineRecord& LineFormatter::lendElementLine() {
  if (linesLent_ == elementLines_.size()) elementLines_.push_back(std::make_unique<LineRecord>(kElementLineCells));
  LineRecord& record = *elementLines_[linesLent_++];
  record.clear();
  record.spare = 0;
  return record;
}

// Gives back the most recently lent record, whichever one the caller has in mind, so records must
// come back in reverse order. ElementLine does this through its scope.
void LineFormatter::returnElementLine() {
  if (linesLent_ > 0) --linesLent_;
}

ElementLine::ElementLine(LineFormatter& formatter) : formatter_(formatter), record_(formatter.lendElementLine()) {}

ElementLine::~ElementLine() { formatter_.returnElementLine(); }

// For callers that want the target line alone: lines printed on the way go to a local PrintNULL.
int LineFormatter::layoutToLine(LineRecord& target, const std::function<void(PrintCallback&)>& body) {
  PrintNULL sink;
  return layoutToLine(target, sink, body);
}

void Text::outputTo(LineFormatter& formatter, PrintCallback& cb) const {
  // The attribute is the one on top of the stack at the moment of output, so an enclosing element
  // must have pushed its own before its text is output.
  formatter.formatText(getString(), formatter.attributes().top(), nullptr, 0, cb);
}

}  // namespace zeq
