#pragma once
// The RTF writer: one section's line-pair text as a Rich Text Format document with a
// fixed font table and style sheet, optional Word list numbering of PART lines, titles
// and items, a page setup with the section header in the page header, and the body as a
// two-column table (number or title left, item text right). Driven by the parse route.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "store/section_export.hpp"
#include "text/export_framework.hpp"

namespace zeq {

// What the writer reads of the section export's options and the section's header layout.
struct WordExportOptions {
  bool hasHeaderLayout = false;   // the fields below describe the section's layout
  int headerLayoutNumber = 0;     // the layout's number (0 and 1 mean layout 1)
  int numberItemFirstColumn = 0;  // first column (1-based) of the layout's third item
  int numberItemLastColumn = 0;   // last column of the layout's third item
  bool mirrorMargins = false;
  bool listNumbering = false;
  // The page header's font: the section's face (code page 437; empty: the body's font)
  // and size in points (0: none set), and the columns its lines are laid out in (0: the
  // built-in layouts' 72). The size is cut down where those columns would not fit the
  // page's text width.
  std::string headerFace;
  int headerPointSize = 0;
  int headerColumns = 0;
};

// The page: US Letter, its margins, and the text width between them, in twips.
inline constexpr int kRtfPaperWidth = 12240;
inline constexpr int kRtfPaperHeight = 15840;
inline constexpr int kRtfLeftMargin = 1440;
inline constexpr int kRtfRightMargin = 504;
inline constexpr int kRtfTextWidth = kRtfPaperWidth - kRtfLeftMargin - kRtfRightMargin;

// The header's font size in half-points: the size asked for (12 points when none is),
// cut down so that `columns` characters of a fixed-pitch face (0.6 of the size wide) fit
// the text width; never below 2.
int rtfHeaderHalfPoints(int pointSize, int columns);

// Built-in header layout 1, the one used when the options carry no layout: layout number
// 0 and its third item at columns 57..72 (store/header_layout.hpp holds the layout; a
// store test keeps these equal to it).
inline constexpr int kBuiltInHeaderLayoutNumber = 0;
inline constexpr int kBuiltInNumberItemFirstColumn = 57;
inline constexpr int kBuiltInNumberItemLastColumn = 72;

class WordExport : public DocExport, public ANSI_OEM_Cnvrt {
 public:
  // Levels with their own indents and tab stops, and the page header's width.
  static constexpr int kLevels = 10;
  static constexpr int kHeaderColumns = 72;

  struct LevelMetrics {
    int hanging = 0;  // twips; the first-line indent is its negative
    int left = 0;
    int tabStop = 0;
  };

  // options may be null: no list numbering, no mirror margins, built-in header layout 1.
  explicit WordExport(const WordExportOptions* options);

  void beginDocument() override;
  void endDocument() override;
  void beginHeader() override;
  std::string closeHeader() override;
  void prepareHeaderLine(std::string& text, int hasMarks) override;
  void beginTrailer() override {}
  void endTrailer() override {}
  void setLayoutMode(int layoutMode) override;
  void beginElement(int code, int first) override;
  std::string convertChar(char c) override;
  void appendConverted(std::string& out, char c) override;
  void appendConvertedText(std::string& out, std::string_view text) override;
  int changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) override;
  void pushAttributes(std::string& out, int attr) override;
  int popAttributes(std::string& out, int attr) override;
  void endComposedLine(std::string& line) override;
  void closeAttributes(std::string& line, int attr) override;
  void paragraphTitleLine(std::string& out) override;
  void afterItemNumber(std::string& out, int numberLength) override;
  void endElementText(std::string& out) override;
  void continueItem(std::string& out) override;
  void beginPartTitle(std::string& out) override;
  void beginParagraphTitle(std::string& out) override;
  void afterHeaderLine() override;
  void endBlankLine() override;
  void insertPageNumber(int pageNumber, std::string& out) override;
  int firstElementLine(std::string& line) override;
  void beginLayoutTable() override;
  void layoutTableRow(const LayoutRow& row) override;
  void endLayoutTable() override;

  // Whether an item of this level is numbered by the Word list. The list defines levels
  // for items 1-7 only; deeper items keep their number in the text.
  bool listNumbersItem(int level) const;

  // styleProps entries by role.
  static constexpr int kTitleProps = 0;
  static constexpr int kPartProps = 1;
  static constexpr int kNoteProps = 5;
  static constexpr int kFirstLevelProps = 6;

  WordExportOptions options;
  int headerTrim = 0;  // characters cut before the number item of every header line
  int skipBlank = 0;   // the blank that ends the next composed line is dropped
  int openGroups = 0;  // groups opened by continueItem and not yet closed
  int listNumbering = 0;
  std::array<std::string, 16> styleProps;
  std::array<LevelMetrics, kLevels> levelMetrics{};
  // The header's font: its number in the font table and its size in half-points.
  int headerFont = 11;
  int headerHalfPoints = 24;

 private:
  void emit(std::string line);
  void emitCell();
  void emitRow();
  // "\f<n>\fs<h>" of the header's font.
  std::string headerFontWords() const;

  int tableColumnTwips_ = 0;  // one column of the laid-out table being written; 0 before its first row
};

// The section's stored text (its format line first) as RTF lines without line ends. A
// line may hold a "\n" that the file writes as a line end of its own. False when the
// text has no line at all. A text without a format line is read with skipFirstLine false.
bool sectionTextToRtf(std::string_view storedText, bool french, const WordExportOptions* options,
                      std::vector<std::string>& lines, bool skipFirstLine = true);

// The lines as file bytes: each line, and each "\n" inside one, ends in CR LF.
std::string joinRtfLines(const std::vector<std::string>& lines);

// sectionTextToRtf and joinRtfLines in one: the document's file bytes into `bytes`
// (cleared first; empty when false). Made for one section after another: the line
// buffers are kept between calls (per thread), and `bytes` keeps its capacity.
bool sectionTextToRtfBytes(std::string_view storedText, bool french, const WordExportOptions* options,
                           std::string& bytes, bool skipFirstLine = true);

// The writer's reading of the store's export options: the header layout's number and the
// columns of its third item (the section number), mirrored margins, list numbering.
WordExportOptions wordExportOptions(const SectionExportOptions& options);

// The store's RTF export through this writer; a program hands it to the store's services
// (AppContext::setRtfWriter).
const SectionRtfWriter& sectionRtfWriter();

}  // namespace zeq
