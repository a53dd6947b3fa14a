#pragma once
// The fixed-width line layout of the element tree. Elements describe a paragraph by pushing
// a ParaDef, hand the formatter runs of characters and end the paragraph; the formatter
// opens it (blank lines, number, title and label poured through a header buffer),
// word-wraps the runs into lines of at most 72 columns with indentation, centring, fill
// characters and side rows printed above and below a line, and hands every finished line
// to a PrintCallback with its line kind.
//
// One formatter lives in the parser; all of it is single-threaded. A private layout into
// a long LineRecord (layoutToLine) saves the state, works on a fresh one and restores it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_cells.hpp"

namespace zeq {

class PrintCallback;

// Geometry: an output line of 123 cells, cells 0-50 for the indentation and 51-122 for the
// 72 text columns. A line indented by n columns starts n cells before cell 51.
inline constexpr int kLineColumns = 72;
inline constexpr int kOutputCells = 123;
inline constexpr int kTextStartCell = 51;
// The header buffer holds 640 cells of which 568 (indexes 0-567) are used.
inline constexpr int kHeaderCells = 568;
inline constexpr int kHeaderCapacity = 640;
inline constexpr int kRowBlockRows = 32;
// Cells of the record an element is laid out into as one long line.
inline constexpr int kElementLineCells = 640;
inline constexpr int kParaDefDepth = 20;

// Characters the wrapping decides on.
// Break set: where lines may break.
bool isBreakChar(std::uint8_t c);
// No-line-start set: characters a continuation never puts a joining blank before.
bool isNoLineStartChar(std::uint8_t c);
// Joined-end set: line ends after which a run joins without a blank.
bool isJoinedEndChar(std::uint8_t c);

struct LineRecord;

// A paragraph definition. Character fields use the low byte; the three texts are consumed
// (reset to nullopt) when the paragraph opens.
struct ParaDef {
  int firstLineKind = 0;     // LineKind of the first line
  int nextLineKind = 0;      // LineKind of every following line
  int leftIndent = 0;        // columns of left indentation of every line
  int firstRightIndent = 0;  // columns kept free at the right of the first line
  int rightIndent = 0;       // the same for the following lines
  int pending = 0;           // 1 while blank lines before and the header are still to open
  int spare = 0;
  int headerIndent = 0;       // indentation of header lines; -1 centres them
  std::uint8_t leader = ' ';  // fills a header field or the rest of a header line; blank: none
  std::optional<std::string> numberText;
  int numberGap = 0;
  std::optional<std::string> titleText;
  int titleGap = 0;
  int titleBreak = 0;                     // above 0: the header is poured out after the title
  std::optional<std::string> labelText;   // placed after number and title with 0x60
  const LineRecord* labelLine = nullptr;  // a laid-out label used instead of labelText
  int labelGap = 0;                       // above 0: blanks after the label; below 0: a header field of -labelGap
  int blankBefore = 0;
  int blankAfterHeader = 0;      // -1: the text runs on in the header's last line
  int underlineRest = 0;         // 1: from the first highlighted header cell on, all underlined
  int underlineMode = 1;         // 0 the first header line, 1 every line, 2 the last, else none
  int carry = 0;                 // element-defined, copied from the enclosing definition
  int blankBeforeText = 0;       // blank lines before the text of a paragraph without header
  int firstIndent = 0;           // extra indentation of the first line; -1 centres; 99+ none
  int nextIndent = 0;            // the same for the following lines
  std::uint8_t firstFill = ' ';  // fill character of the first line (blank: none)
  std::uint8_t nextFill = ' ';
  std::uint8_t numberAttr = text_attr::kOrdinary;
  std::uint8_t titleAttr = text_attr::kOrdinary;
  std::uint8_t textAttr = text_attr::kOrdinary;
};

// Side rows of a line, stored bottom-up: row 0 is the lowest, the `rowsAbove` highest rows
// are above the main line. A block handed in with a text run carries its own main row as
// the highest row below the rows above. Rows are 72 characters and a zero; they have no
// attributes and print with 0x10.
struct RowBlock {
  using Row = std::array<char, kLineColumns + 1>;

  int rows = 0;
  int rowsAbove = 0;
  std::array<Row, kRowBlockRows> row;  // every row blanked by clear()

  RowBlock() { clear(); }
  // No rows; every row 72 blanks.
  void clear();
  static void blankRow(Row& r);
  // Row i's 72 characters.
  std::string_view text(int i) const;
  // Row i := the text, cut or blank-padded to 72 characters.
  void setRow(int i, std::string_view text);
};

// A laid-out line: the cells in use, side rows, and the cells (72 for the formatter's own
// line, 640 for an element laid out on its own). Cells past `count` are blanks (0x70).
struct LineRecord {
  int count = 0;
  int spare = 0;
  RowBlock rows;
  std::vector<TextAtr> cells;

  explicit LineRecord(int width = kLineColumns);
  int capacity() const { return static_cast<int>(cells.size()); }
  // Count 0, no side rows, every cell a blank (0x70).
  void clear();
};

// Number, gaps, title and label of the paragraph being opened.
struct HeaderBuffer {
  int lines = 0;   // header lines put out
  int length = 0;  // cells in use, at most 568
  int spare = 0;
  RowBlock rows;
  std::array<TextAtr, kHeaderCapacity> cells{};

  HeaderBuffer() { clear(); }
  // Length, lines and side rows 0; the used cells blank (0x70).
  void clear();
};

struct FormatterState {
  int width = kLineColumns;     // 72 in the main state; the record's cells in a private layout
  int flushOnEnd = 1;           // endParagraph ends the line and closes the paragraph
  int pendingBlankLines = -1;   // before the next text; -1 none
  int openState = 0;            // -1 while a paragraph is open
  int startCell = 0;            // of the line being built
  std::uint8_t fillChar = ' ';  // of the line being built
  int left = 0;                 // leftIndent of the open paragraph
  int right = 0;                // right indentation of the current line
  int nextRight = 0;
  int lineKind = 0;
  int nextKind = 0;
  int indent = 0;
  int nextIndentValue = 0;
  int indentMode = 0;  // 0 normal, 1 centred, 2 none
  int nextIndentMode = 0;
  std::uint8_t fill1 = ' ';
  std::uint8_t fillNext = ' ';
  int headerPos = 0;  // read position in the header buffer
  int underlineMode = 0;
  int underlineRest = 0;
  int openLeft = 0;   // left at the opening
  int available = 0;  // width - right - left at the opening
  int headerCentred = 0;
  int headerIndentValue = 0;
  std::uint8_t headerLeader = ' ';
  int fieldWidth = 0;  // -labelGap for a header field, else 0
};

// Copies source cells [index, last] to destination[start...] up to index `limit`. When
// they do not all fit, the copy ends at the break character nearest before the limit;
// a word with no such break is cut at the limit with `cut` 1 and not copied with `cut` 0.
// `index` moves past the copied cells and `limit` returns the last index written (start - 1
// when nothing was). 1 when the copy reached the last source cell.
int copyCellsToWidth(std::span<const TextAtr> source, int& index, int last, std::span<TextAtr> destination, int start,
                     int& limit, int cut);
// The same rule over plain characters.
int copyTextToWidth(std::string_view source, int& index, int last, std::span<char> destination, int start, int& limit,
                    int cut);

// Merges the source block's rows into the destination's, aligned on the main line, `width`
// characters each at `column`. `mainRowFlag` 0: the source carries its own main row, which
// is not merged. Rows past 32 and characters past column 72 are dropped with a trace line.
void mergeSideRows(const RowBlock& source, int width, int mainRowFlag, RowBlock& destination, int column);

// Copies what fits of a run (cells, and a side block's main row unless `mainRowFlag`) into
// `cells` after `count`, merges the block's rows and advances `count`. 1 when the source
// cells are used up.
int placeRun(const RowBlock* rows, int sideWidth, int mainRowFlag, std::span<const TextAtr> source, int& index,
             int last, std::span<TextAtr> cells, int& count, RowBlock& lineRows, int available, int cut);
int placeRun(const RowBlock* rows, int sideWidth, int mainRowFlag, std::span<const TextAtr> source, int& index,
             int last, LineRecord& line, int available, int cut);

// The rows a table row is poured into before it is printed: up to 32 rows of 200
// characters, each kept with a terminator. An empty row holds no characters; a row in use
// starts as 200 blanks.
struct TableRows {
  static constexpr int kRows = 32;
  static constexpr int kWidth = 200;
  using Row = std::array<char, kWidth + 1>;

  int count = 0;
  std::array<Row, kRows> row{};

  TableRows() { clear(); }
  // No rows; every row empty.
  void clear();
  // Makes the next row (200 blanks) and returns its index; -1 when all 32 are in use.
  int addRow();
  // Row i's 200 characters.
  std::string_view text(int i) const;
};

class LineFormatter;

// A blank record of kElementLineCells cells for laying one element out on its own, lent
// by the formatter for the scope it lives in. The formatter keeps the records it lends
// for the next ones: a parse makes many such layouts, and a record is too long to
// allocate for each. Nested layouts borrow one each, given back in reverse order.
class ElementLine {
 public:
  explicit ElementLine(LineFormatter& formatter);
  ~ElementLine();
  ElementLine(const ElementLine&) = delete;
  ElementLine& operator=(const ElementLine&) = delete;

  LineRecord& operator*() const { return record_; }
  LineRecord* operator->() const { return &record_; }

 private:
  LineFormatter& formatter_;
  LineRecord& record_;
};

class LineFormatter {
 public:
  explicit LineFormatter(AttributeStack& attributes);
  LineFormatter(const LineFormatter&) = delete;
  LineFormatter& operator=(const LineFormatter&) = delete;

  // The parse reset: width 72, flushOnEnd 1, empty line and header, stack depth 0 with a
  // cleared base definition, and the attribute stack back at its base entry.
  void reset();

  // Raises the depth and returns the new top, cleared. At the limit the push is refused
  // ("PARADEF OVERFLOW!"): the top entry is cleared and returned, and the matching pop
  // leaves the depth where it is.
  ParaDef& pushParaDef();
  // A push with the elements' standard defaults: line kinds, indents and carry copied
  // from the entry below.
  ParaDef& pushStandardParaDef();
  void popParaDef();
  ParaDef& paraDef();
  // The entry below the current one (the base entry at depth 0).
  ParaDef& paraDefBelow();
  int paraDefDepth() const { return depth_; }

  FormatterState& state() { return state_; }
  LineRecord& line() { return *line_; }
  HeaderBuffer& header() { return header_; }
  AttributeStack& attributes() { return attributes_; }
  // The output line the last print request was built in (sinks see only the printed part).
  std::span<const TextAtr> outputLine() const { return output_; }

  // Lays a run out, opening the paragraph when none is open. `rows` (or null) are side
  // rows `sideWidth` columns wide that go with the run.
  void formatText(std::string_view chars, std::uint8_t attribute, const RowBlock* rows, int sideWidth,
                  PrintCallback& cb);
  // Opens a pending paragraph without text.
  void flushText(PrintCallback& cb);
  void endParagraph(PrintCallback& cb);
  void breakWithBlankLine(PrintCallback& cb);
  // Opens the current definition when it is pending.
  void beginParagraph(PrintCallback& cb);
  void buildHeaderBuffer(std::string_view chars, std::uint8_t attribute);
  void flushHeaderText(PrintCallback& cb);
  void emitLine(PrintCallback& cb, int last);
  void emitBlankLines(int n, PrintCallback& cb);
  // With flag the line count becomes 0; left and right indents from the current definition.
  void resetLine(bool flag);
  // Joins a run that starts with `first` to the line in hand; 1 when `first` is a join
  // marker to be replaced.
  int checkBreakChar(std::uint8_t first, int& index, int last);

  // Lays `body` out as one line into `target` (its cells give the width): the state, line
  // buffer and header length are saved, a fresh state with flushOnEnd 0 lays the body out
  // between two endParagraph calls with a standard definition pushed, and everything is
  // restored. The body gets the sink to pass on. Returns the cells laid out.
  int layoutToLine(LineRecord& target, PrintCallback& sink, const std::function<void(PrintCallback&)>& body);
  // The same with the null sink.
  int layoutToLine(LineRecord& target, const std::function<void(PrintCallback&)>& body);

  // Table layout state, cleared by the parse reset: the rows of the table row being laid
  // out and the blanks between its columns.
  TableRows& tableRows() { return tableRows_; }
  int& colSpace() { return colSpace_; }

 private:
  void wrapText(std::string_view chars, std::uint8_t attribute, const RowBlock* rows, int sideWidth, PrintCallback& cb);
  void removeTrailingPads();
  void takeHeaderSettings(const ParaDef& def);
  void appendHeaderBlanks(int n, std::uint8_t attribute);

  AttributeStack& attributes_;
  FormatterState state_;
  LineRecord ownLine_{kLineColumns};
  LineRecord* line_ = &ownLine_;
  HeaderBuffer header_;
  std::array<ParaDef, kParaDefDepth> paraDefs_{};
  int depth_ = 0;
  int refusedPushes_ = 0;  // refused pushes whose pops are still to come
  std::vector<TextAtr> output_;
  // wrapText's cells of the run in hand, and whether a run is being wrapped.
  std::vector<TextAtr> runCells_;
  bool wrapping_ = false;
  TableRows tableRows_;
  int colSpace_ = 2;

  // The records ElementLine lends; the first linesLent_ are in use.
  friend class ElementLine;
  LineRecord& lendElementLine();
  void returnElementLine();
  std::vector<std::unique_ptr<LineRecord>> elementLines_;
  std::size_t linesLent_ = 0;
};

}  // namespace zeq
