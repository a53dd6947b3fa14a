#pragma once
// Section header utilities: tell a section text's format from its first bytes, read its
// header into HeaderData (a native header fitted to a layout, or a structured master's
// header through the parser's header-only pass), and lay HeaderData out again as the
// header block of a native text. A stack object for one operation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/section_header.hpp"
#include "store/header_data.hpp"
#include "store/header_grid.hpp"
#include "store/header_layout.hpp"

namespace zeq {

namespace rc {
inline constexpr int kHeaderNoOutput = -71;     // an out pointer was null
inline constexpr int kHeaderLeadingLine = -72;  // a line before the header has no line feed in reach
inline constexpr int kHeaderBlockLine = -73;    // a line of the old header block has no line feed
inline constexpr int kHeaderNotLoaded = -78;    // no header is loaded
}  // namespace rc

// SectionFormatKind.
namespace formatkind {
inline constexpr std::int32_t kNative = 0;
inline constexpr std::int32_t kStructured = 1;
inline constexpr std::int32_t kRtf = 2;
inline constexpr std::int32_t kOther = 8;
}  // namespace formatkind

// "native", "structured", "RTF", "other".
std::string_view formatKindName(std::int32_t kind);

// Where the header reader gets a structured section's header from: the parser's
// header-only pass. 0 when the header was read.
class StructuredHeaderSource {
 public:
  virtual ~StructuredHeaderSource() = default;
  virtual int readFileHeader(const std::string& path, SGMLSectionHeader& out) = 0;
  virtual int readBufferHeader(std::string_view text, SGMLSectionHeader& out) = 0;
};

// The application's one SGMLParser.
StructuredHeaderSource& applicationHeaderSource();

inline constexpr int kHeaderLines = 10;
inline constexpr int kHeaderColumns = 160;

struct HeaderLine {
  std::int32_t hasAttributes = 0;  // an attribute line follows the text line
  std::uint8_t attrControl = 0;
  std::string text;  // at most 160 characters
  std::string attr;  // at most 160 characters
};

struct HeaderLineTable {
  std::uint16_t width = 0;  // before a parse the larger last column of items 2 and 3
  std::array<HeaderLine, kHeaderLines> line;
  void clear() {
    width = 0;
    for (auto& l : line) l = HeaderLine{};
  }
};

struct HeaderParseRecord {
  std::int32_t formatLine = 0;
  std::int32_t nonHeaderFirstLine = 0;
  std::int32_t topRule = 0;
  std::int32_t bottomRule = 0;
  std::int32_t firstHeaderLine = 0;  // 1-based line number
  std::int32_t lineCount = 0;        // header text lines
};

class HDRUtils {
 public:
  HDRUtils() = default;
  ~HDRUtils() = default;

  // ---- Fields, in their record order ----
  std::array<char, 256> scanText{};
  std::int32_t loaded = 0;
  std::int32_t headerLanguage = 0;  // 0 English, 1 French, other both
  std::int32_t formatKind = formatkind::kOther;
  std::int32_t layoutNumber = 0;  // 0 none, 1, 2
  std::array<HeaderLayoutItem, HeaderLayout::kMaxItems> itemTable{};
  HeaderGrid grid;
  HeaderLineTable lineTable;
  HeaderParseRecord parse;
  std::int32_t parsedLineCount = 0;
  std::int32_t parsedWidth = 0;
  HeaderData data;

  // The bytes [blockBegin, blockEnd) of the text last read as a native header: its top
  // rule, text and attribute lines and bottom rule. The builder replaces exactly these.
  std::size_t blockBegin = 0;
  std::size_t blockEnd = 0;

  // ---- Grid ----
  // Clears the loaded header and its values (format kind 8), then builds the grid from
  // the built-in layout of the layout number (nothing with layout number 0).
  void resetHeaderGrid();
  // Item table := the items of the record (the built-in layout of the layout number when
  // null); grid rebuilt. A record whose items lie outside 10 lines x 160 columns, are
  // inverted or count more than 8 is taken as the built-in layout of its kind.
  void buildHeaderGrid(const HeaderLayout* layout);
  // Items in the item table.
  int itemCount() const { return itemCount_; }

  // ---- Reading ----
  int chkSectionFormat(std::string_view buffer, std::int32_t& kind);
  int checkBuffer(std::string_view buffer, std::int32_t& kind);
  // The first 1024 bytes of the file; 0 when unreadable or shorter than 16 bytes.
  int loadHeaderFromFile(const std::string& path);
  // `path` may be null. Kind 8 classifies first. 1, or 0 when a native header was not
  // found (loaded stays 0).
  int loadHeader(const std::string* path, std::string_view buffer, std::int32_t kind, bool join = false);
  // Fits the layout to the first `lines` lines already in the line table and extracts the
  // items (without joining); sets loaded.
  int layoutHeaderFields(int lines);
  // HeaderData from a structured header by the header language; loaded := 1.
  void fillFromStructuredHeader(const SGMLSectionHeader& h);
  // The section number inside the number item; empty without a loaded header.
  std::string_view findSectionNumberText() const;
  // Whether the header last loaded is a block of the text's own native lines that a new
  // header may take the place of: its number item names a section number, and none of
  // its lines is a PART heading (a block that ran on past the header into the body).
  bool readBlockIsHeader() const;

  // Where structured headers are read from; null: the application's parser.
  void setStructuredSource(StructuredHeaderSource* source) { structured_ = source; }

  // ---- Building ----
  // Lays HeaderData out into `lines` lines of `columns` columns through the first
  // `items` items of the item table; 0, or -78 without a loaded header.
  int setHdrDataIntoLayout(int items, int lines, int columns);
  // The laid-out line n (1-based).
  const std::string& headerLine(int n) const { return lineTable.line[static_cast<std::size_t>(n - 1)].text; }
  int laidOutLines() const { return laidOutLines_; }
  // `text` with its old header block (as read by loadHeader) replaced by the laid-out
  // header of `layout`. 0, -71, -72, -73, -78; `out` and `outLength` are untouched on failure
  // but for outLength := 0.
  int storeZEQ1Header(std::string* out, std::size_t* outLength, std::string_view text, const HeaderLayout& layout);

  // ---- Scan text ----
  const char* setScanText(std::string_view text);
  // The next token of the scan text into `token`; `position` (into scanText) moves on,
  // null at the end. Start with position = scanText.data().
  void nextQuotedToken(std::string& token, const char*& position) const;

 private:
  int parseNativeHeader(std::string_view buffer, bool join);
  void reassignLines(int count);
  void refitItems(int count);
  void extractItems(int count, bool join);
  bool itemUsable(int i) const;

  int itemCount_ = 0;
  int laidOutLines_ = 0;
  std::uint8_t topRuleControl_ = 0;
  std::uint8_t bottomRuleControl_ = 0;
  StructuredHeaderSource* structured_ = nullptr;
};

// A header text without its trailing blanks.
std::string_view trimTrailingBlanks(std::string_view s);
// Writes `s` into a header row from column `first` (1-based), never past column `last`
// nor the row's end.
void placeInRow(std::string& row, int first, int last, std::string_view s);

// Character cells of a header text: 1 when it holds field separators (byte 14), each part
// fits `width` and the parts fit `lines`; else 0, and when it holds separators they are
// all made blanks first.
int checkFieldSeparators(std::string& cells, int lines, int width);
// From `position`: the characters up to the next separator (or `last`, exclusive) go into
// `target`; `end` := position behind them, `position` moves past the separator. 1 when
// another separator follows.
int extractNextField(std::size_t& end, std::size_t& position, std::size_t last, std::string& target,
                     std::string_view cells);

// Fills the description from a section text's header read with `layout` (kind 2 when
// its layout byte is above 1): number and sub-numbers (kept when the number item names
// no number), the date text (the header's date item) and the title (made ANSI). 1, or 0
// when no header was found. `language` is the header language.
struct SectionDescription;
int readSectionHeaderIntoDescription(HDRUtils& h, SectionDescription& d);

}  // namespace zeq
