#pragma once
// The section viewer's HTML page: a section's structure list emitted as a page with the
// header as preformatted text and the body in tables (PART lines and paragraph titles in
// a label column, items and notes beside them, text lines full width). Elements of a
// compare carry their revision colours. The page is UTF-8: the writer's entities cover
// the accented letters and symbols, every other byte from 0x7F up goes through the one
// code page 437 display table.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"

namespace zeq {

// The lines that build the body's table layout, each one output line.
namespace html_fragment {
inline constexpr std::string_view kTable =
    "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" " "style=\"font-family: Courier New; font-size: 8pt\">";
inline constexpr std::string_view kRow = "  <tr>";
inline constexpr std::string_view kRowEnd = "  </tr>";
inline constexpr std::string_view kLabelCell = "    <td width=170 valign=top>";
inline constexpr std::string_view kEmptyLabelCell = "    <td width=170 valign=top></td>";
inline constexpr std::string_view kContentCell = "    <td>";
inline constexpr std::string_view kFullWidthCell = "    <td valign=top>";
inline constexpr std::string_view kEmptyContentCell = "    <td></td>";
inline constexpr std::string_view kCellEnd = "    </td>";
inline constexpr std::string_view kTableEnd = "</table>";
// A laid-out table of the section's layout directives (a list of contents): one row per
// line, in three cells or in one across them.
inline constexpr std::string_view kLayoutTable =
    "<table class=\"layout\" border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" " "style=\"font-family: Courier New; font-size: 8pt\">";
inline constexpr std::string_view kLayoutLeftCell = "<td valign=top nowrap style=\"padding-right: 1em\">";
inline constexpr std::string_view kLayoutMiddleCell = "<td valign=top>";
inline constexpr std::string_view kLayoutRightCell = "<td valign=top align=right nowrap style=\"padding-left: 1em\">";
inline constexpr std::string_view kLayoutWholeCell = "<td valign=top colspan=3>";
}  // namespace html_fragment

class HTMLExport : public DocExportMetaEmission, public ANSI_OEM_Cnvrt {
 public:
  // Layout modes asked for by the emitters and the writer itself.
  enum LayoutMode : int {
    kNothingOpen = 0,    // as a state: no table is open (start of the body, after the end)
    kLabelCell = 1,      // PART line or paragraph title: the label cell
    kContentCell = 2,    // item or note: the content cell
    kFullWidthCell = 3,  // text line: a full-width cell
    kFullWidthBody = 4,  // alternate format: the whole body in one full-width cell
    kEndOfDocument = 9,  // close whatever is open
  };

  // The layout lines of one transition: fragments in order (at most seven) and the state
  // that follows.
  enum class Fragment : unsigned char {
    Table,
    Row,
    RowEnd,
    Label,
    EmptyLabel,
    Content,
    FullWidth,
    EmptyContent,
    CellEnd,
    TableEnd
  };
  struct LayoutStep {
    std::array<Fragment, 7> lines{};
    int count = 0;
    int next = kNothingOpen;
  };
  // The step from `state` (what inTableLayout holds) to `newMode`. A state other than
  // 1, 2 and 3 has nothing open. Modes other than 0, 1, 2, 3, 4 and 9 change nothing.
  static LayoutStep layoutStep(int state, int newMode);
  static std::string_view fragmentText(Fragment f);

  // The page of `list` in its own column format. The list is borrowed: it stays the
  // caller's and must outlive the writer.
  explicit HTMLExport(MyMetaList* list);
  // The same in column format `format` (1 alternate, anything else standard).
  HTMLExport(MyMetaList* list, int format);
  ~HTMLExport() override;

  // ---- Callbacks ----
  void beginDocument() override;
  void endDocument() override;
  std::string closeHeader() override;
  void setLayoutMode(int layoutMode) override;
  void beginElement(int code, int first) override;
  std::string convertChar(char c) override;
  void appendConverted(std::string& out, char c) override;
  void appendConvertedText(std::string& out, std::string_view text) override;
  int changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) override;
  void beginMarkup(std::string& out, int code) override;
  void pushAttributes(std::string& out, int attr) override;
  int popAttributes(std::string& out, int attr) override;
  int endMarkup(std::string& out, int code) override;
  void beginMetaElement() override;
  void endMetaElement() override;
  void closeAttributes(std::string& line, int attr) override;
  void paragraphTitleLine(std::string& out) override;
  void afterItemNumber(std::string& out, int numberLength) override;
  void lineBreak(std::string& line) override;
  void endElementText(std::string& out) override;
  void beginPartTitle(std::string& out) override;
  void insertPageNumber(int pageNumber, std::string& out) override;
  void beginLayoutTable() override;
  void layoutTableRow(const LayoutRow& row) override;
  void endLayoutTable() override;

 private:
  void emitText(std::string_view text);
  // Closes the PRE of the head if no header did, and opens the body as closeHeader does.
  void openBody();

  std::string textBuffer_;  // see emitText
  bool preOpen_ = false;    // the head's PRE is still open
  bool layoutTableOpen_ = false;
  // While bold and underline are both on: which one was opened first (the outer tag).
  int outerAttribute_ = 0;
};

// The HTML page of a structure list, one string per page line (code page 437 text turned
// into UTF-8 and entities). format is the list's column format (0 standard, 1 alternate;
// normally list.formatIndex); french marks a French section; useAlternate shows each
// element's alternate where it has one. The list is only read. Entry point of the
// section viewer and of zeqtool's section html.
std::vector<std::string> htmlPageOf(MyMetaList& list, int format, bool french, bool useAlternate);

// The same page as the file holds it: each line followed by CR LF.
std::string htmlPageBytes(MyMetaList& list, int format, bool french, bool useAlternate);

// Writes the page lines to `path`, each followed by CR LF as the program's other line
// files are written; an existing file is replaced. 0, -48 when the file cannot be
// created, -55 when writing fails.
int writeHtmlPage(const std::string& path, const std::vector<std::string>& lines);
int writeHtmlPage(const std::string& path, const DEList& lines);
// The same for a page already joined (htmlPageBytes).
int writeHtmlPageBytes(const std::string& path, std::string_view bytes);

}  // namespace zeq
