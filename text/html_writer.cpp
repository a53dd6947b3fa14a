/*
 * Turns a list of section elements into an HTML page, held as lines that the entry points at the
 * end copy, join into bytes or write to disk. The framework calls the callbacks in text order;
 * they either emit whole lines or append markup to a line that is still being composed. The page
 * starts inside a PRE block for the header, and the first callback that needs the body closes it
 * and opens a table cell. From then on a transition table keyed by the open cell and the requested
 * mode decides which table tags go out. Bold and underline are tracked separately so that their
 * tags nest within a line.
 */
#include "text/html_writer.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq {

namespace {

using F = HTMLExport::Fragment;
using Step = HTMLExport::LayoutStep;

constexpr std::string_view kHead = "<HTML><HEAD>";
// Without it a viewer guesses the encoding and shows the converted bytes wrongly.
constexpr std::string_view kCharset = "<meta charset=\"utf-8\">";
// Leaves a PRE open for the header, which preOpen_ records. The bare line feed inside stays as it
// is in the page bytes, since joinedLines adds CR LF only after each whole line.
constexpr std::string_view kTitleAndBody =
    "<TITLE>\n</TITLE></HEAD><BODY><PRE style=\"font-family: Courier New; font-size: 8pt\">";
constexpr std::string_view kPreEnd = "</PRE>";
constexpr std::string_view kDocumentEnd = "</BODY></HTML>";
constexpr std::string_view kBlankLine = "&nbsp;<br>";
constexpr std::string_view kBreak = "<br>";
// Outside PRE a browser collapses runs of ordinary blanks, so indentation and padding are made of
// these. It counts as one column although it is six bytes long.
constexpr std::string_view kHardBlank = "&nbsp;";

// Each end string closes the tags of its begin string in reverse order, so a change to one of a
// pair needs the same change in the other.
constexpr std::string_view kDeletedBegin = "<strike><font color=\"#800080\">";
constexpr std::string_view kDeletedEnd = "</font></strike>";
constexpr std::string_view kAddedBegin = "<font color=\"#006600\"><strong><em>";
constexpr std::string_view kAddedEnd = "</em></strong></font>";

constexpr int kEnded = -1;  // the state after the end of the document: nothing open

// Builds one table entry: the fragments in output order and the state they leave. The longest
// entries hold seven fragments, such as label cell to full-width cell. As the table is constexpr,
// an entry too long for the step's array does not compile.
constexpr Step step(std::initializer_list<F> lines, int next) {
  Step s;
  for (const F f : lines) s.lines[static_cast<std::size_t>(s.count++)] = f;
  s.next = next;
  return s;
}

// Columns of the transition table: the new modes that do something.
constexpr int kModeColumns[] = {0, 1, 2, 3, 4, 9};
// The column index of a mode, or -1 for a mode without a column: mode 9 gives 5, mode 7 gives -1.
// The bound 6 has to match both kModeColumns and the width of kLayoutTable.
constexpr int columnOf(int newMode) {
  for (int i = 0; i < 6; ++i)
    if (kModeColumns[i] == newMode) return i;
  return -1;
}

// Rows: the open state (nothing, label cell, content cell, full-width cell). Each cell
// closes exactly what the state has open, so a table never closes what was not opened.
// A full-width cell opened for the alternate format (mode 4) is state 3 as well: it is
// the same cell a text line opens.
constexpr Step kLayoutTable[4][6] = {
    // nothing open
    {step({}, 0), step({F::Table, F::Row, F::Label}, 1), step({F::Table, F::Row, F::EmptyLabel, F::Content}, 2),
     step({F::Table, F::Row, F::FullWidth}, 3), step({F::Table, F::Row, F::FullWidth}, 3), step({}, kEnded)},
    // label cell open
    {step({F::CellEnd, F::EmptyContent, F::RowEnd, F::TableEnd}, 0),
     step({F::CellEnd, F::EmptyContent, F::RowEnd, F::Row, F::Label}, 1), step({F::CellEnd, F::Content}, 2),
     step({F::CellEnd, F::EmptyContent, F::RowEnd, F::TableEnd, F::Table, F::Row, F::FullWidth}, 3), step({}, 1),
     step({F::CellEnd, F::EmptyContent, F::RowEnd, F::TableEnd}, kEnded)},
    // content cell open
    {step({F::CellEnd, F::RowEnd, F::TableEnd}, 0), step({F::CellEnd, F::RowEnd, F::Row, F::Label}, 1), step({}, 2),
     step({F::CellEnd, F::RowEnd, F::TableEnd, F::Table, F::Row, F::FullWidth}, 3), step({}, 2),
     step({F::CellEnd, F::RowEnd, F::TableEnd}, kEnded)},
    // full-width cell open
    {step({F::CellEnd, F::RowEnd, F::TableEnd}, 0),
     step({F::CellEnd, F::RowEnd, F::TableEnd, F::Table, F::Row, F::Label}, 1),
     step({F::CellEnd, F::RowEnd, F::TableEnd, F::Table, F::Row, F::EmptyLabel, F::Content}, 2), step({}, 3),
     step({}, 3), step({F::CellEnd, F::RowEnd, F::TableEnd}, kEnded)},
};

// The writer's own conversions; empty for a byte it does not list.
std::string_view listedConversion(unsigned char b) {
  // This list has to be consulted before the code page, because section text gives several codes
  // another meaning: 0xA4 is a subscript 6 here but a letter in code page 437. The cases for
  // ampersand and angle brackets keep text from being read as markup.
  switch (b) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '[': return "<FONT COLOR=RED>[</FONT>";
    case ']': return "<FONT COLOR=RED>]</FONT>";
    case 0x80: return "&Ccedil;";
    case 0x81: return "&uuml;";
    case 0x82: return "&eacute;";
    case 0x83: return "&acirc;";
    case 0x84: return "&auml;";
    case 0x85: return "&agrave;";
    case 0x86: return "&aring;";
    case 0x87: return "&ccedil;";
    case 0x88: return "&ecirc;";
    case 0x89: return "&euml;";
    case 0x8A: return "&egrave;";
    case 0x8B: return "&iuml;";
    case 0x8C: return "&icirc;";
    case 0x8D: return "&igrave;";
    case 0x8E: return "&Auml;";
    case 0x8F: return "&Aring;";
    case 0x90: return "&Eacute;";
    case 0x91: return "&aelig;";
    case 0x92: return "&AElig;";
    case 0x93: return "&ocirc;";
    case 0x94: return "&ouml;";
    case 0x95: return "&ograve;";
    case 0x96: return "&ucirc;";
    case 0x97: return "&ugrave;";
    case 0x98: return "&yuml;";
    case 0x99: return "&Ouml;";
    case 0x9A: return "&Uuml;";
    case 0x9B: return "&cent;";
    case 0x9C: return "&pound;";
    case 0x9D: return "&yen;";
    case 0xA0: return "&aacute;";
    case 0xA1: return "&iacute;";
    case 0xA2: return "&oacute;";
    case 0xA3: return "&uacute;";
    case 0xA4: return "<sub>6</sub>";
    case 0xA5: return "<sub>5</sub>";
    case 0xA6: return "<sub>4</sub>";
    case 0xA7: return "<sub>3</sub>";
    case 0xA8: return "<sub>2</sub>";
    case 0xA9: return "<sub>1</sub>";
    case 0xAA: return "<sub>0</sub>";
    case 0xAB: return "&frac12;";
    case 0xAC: return "&frac14;";
    case 0xAD: return "<sub>9</sub>";
    case 0xAE: return "&laquo;";
    case 0xAF: return "&raquo;";
    case 0xB0: return "&nbsp;";
    case 0xE0: return "<sup>0</sup>";
    case 0xE1: return "<sup>1</sup>";
    case 0xE2: return "<sup>-</sup>";
    case 0xE4: return "<sup>4</sup>";
    case 0xE5: return "<sup>5</sup>";
    case 0xE6: return "<sup>6</sup>";
    case 0xE7: return "<sup>7</sup>";
    case 0xE8: return "<sup>8</sup>";
    case 0xE9: return "<sup>9</sup>";
    case 0xF1: return "&#177;";
    case 0xF6: return "&divide;";
    case 0xF8: return "&deg;";
    case 0xFA: return "&middot;";
    case 0xFC: return "<sup>3</sup>";
    case 0xFD: return "<sup>2</sup>";
    case 0xFF: return "&nbsp;";
    default: return {};
  }
}

void appendOpen(std::string& out, int bit) { out += bit == DocExport::kUnderline ? "<U>" : "<B>"; }
void appendClose(std::string& out, int bit) { out += bit == DocExport::kUnderline ? "</U>" : "</B>"; }

}  // namespace

// Looks up what to emit without changing anything; setLayoutMode applies the result. For example,
// state 1 (label cell open) with mode 2 gives the cell end and a content cell, and state 2 next.
HTMLExport::LayoutStep HTMLExport::layoutStep(int state, int newMode) {
  const int column = columnOf(newMode);
  // A state outside the three cells, such as kEnded, uses the row for nothing open, so the state
  // is never a negative index.
  const bool open = state >= kLabelCell && state <= kFullWidthCell;
  // A mode without a column emits nothing and keeps the state as it was.
  if (column < 0) {
    Step unchanged;
    unchanged.next = state;
    return unchanged;
  }
  return kLayoutTable[open ? state : 0][column];
}

std::string_view HTMLExport::fragmentText(Fragment f) {
  switch (f) {
    case F::Table: return html_fragment::kTable;
    case F::Row: return html_fragment::kRow;
    case F::RowEnd: return html_fragment::kRowEnd;
    case F::Label: return html_fragment::kLabelCell;
    case F::EmptyLabel: return html_fragment::kEmptyLabelCell;
    case F::Content: return html_fragment::kContentCell;
    case F::FullWidth: return html_fragment::kFullWidthCell;
    case F::EmptyContent: return html_fragment::kEmptyContentCell;
    case F::CellEnd: return html_fragment::kCellEnd;
    case F::TableEnd: return html_fragment::kTableEnd;
  }
  return {};
}

// Without a list there is no format to read, so the standard one is taken.
HTMLExport::HTMLExport(MyMetaList* list) : HTMLExport(list, list != nullptr ? list->formatIndex : kStandardFormat) {}

HTMLExport::HTMLExport(MyMetaList* list, int format) : DocExportMetaEmission(format == kAlternateFormat ? 1 : 0) {
  // Allowed because changeAttributes writes nothing and returns the new attribute when the
  // attribute stays the same. If that changes, this flag has to go too.
  attributeCallsAtChangesOnly = true;
  // Without this flag the lines of a layout table would arrive as plain text lines and the three
  // layout callbacks below would not be used.
  laysOutTables = true;
  splitItemNumbers = 1;
  paragraphMode = 0;
  attachList(list, true);
}

HTMLExport::~HTMLExport() = default;

void HTMLExport::emitText(std::string_view text) {
  // The fixed lines go out through one buffer; a callback that emits text of its own while
  // this one is out gets a buffer of its own.
  std::string line = std::move(textBuffer_);
  line.assign(text);
  emitLine(line);
  textBuffer_ = std::move(line);
}

// Moves from the header's PRE to the body, once per document; later calls return at once, so any
// body callback may call it first.
void HTMLExport::openBody() {
  if (!preOpen_) return;
  // Cleared before anything else because setLayoutMode calls openBody again for the cell modes;
  // with the flag still set the two would call each other without end.
  preOpen_ = false;
  emitText(kPreEnd);
  setLayoutMode(mode == 1 ? kFullWidthBody : kContentCell);
}

// Resets the writer's own state before the first line goes out, so nothing carries over from an
// earlier document.
void HTMLExport::beginDocument() {
  preOpen_ = true;
  layoutTableOpen_ = false;
  outerAttribute_ = 0;
  emitText(kHead);
  emitText(kCharset);
  emitText(kTitleAndBody);
}

void HTMLExport::endDocument() {
  // The PRE is closed here directly, not through openBody, which would also open a body cell in a
  // document that has no body.
  if (preOpen_) {
    preOpen_ = false;
    emitText(kPreEnd);
  }
  // Closes exactly the cell, row and table still open, if any, so that the body end tag follows a
  // complete table.
  setLayoutMode(kEndOfDocument);
  emitText(kDocumentEnd);
}

std::string HTMLExport::closeHeader() {
  // Bold and underline are closed on every header line, so only the PRE is open here.
  if (preOpen_) {
    preOpen_ = false;
    emitText(kPreEnd);
  }
  // Opens the body's first cell: full width in the alternate format, otherwise the content cell
  // behind an empty label cell.
  setLayoutMode(mode == 1 ? kFullWidthBody : kContentCell);
  return {};
}

void HTMLExport::setLayoutMode(int layoutMode) {
  // Only modes that open a cell leave the header. Closing modes must not, or they would open a
  // cell just to close it. The state is read after this call because openBody may have changed it.
  if (layoutMode >= kLabelCell && layoutMode <= kFullWidthBody) openBody();
  const LayoutStep s = layoutStep(inTableLayout, layoutMode);
  for (int i = 0; i < s.count; ++i) emitText(fragmentText(s.lines[static_cast<std::size_t>(i)]));
  inTableLayout = s.next;
}

// Starts a body element on its own line: a visible blank for blank-line codes, an indentation line
// for item levels, and nothing for other codes.
void HTMLExport::beginElement(int code, int first) {
  openBody();
  if (code == element_code::kTableBlankLine || code == element_code::kBlankLine) {
    emitText(kBlankLine);
    return;
  }
  if (code < element_code::kFirstItemLevel || code > element_code::kLastItemLevel) return;
  // The indentation of the level's column relative to level 1; a further line of a
  // level-1 item is set in by one stop more.
  int k = code - 1;
  if (!first && code == 1) k += 1;
  const int format = formatIndex();
  // The distance in columns from the level 1 stop. The loop below writes one blank fewer: a
  // distance of 5 gives 4 hard blanks. The first line of a level 1 item has distance 0 and still
  // emits an empty line.
  const int n = columnStop(format, k + 1) - columnStop(format, 1);
  std::string line;
  for (int i = 1; i < n; ++i) line += kHardBlank;
  emitLine(line);
}

std::string HTMLExport::convertChar(char c) {
  std::string s;
  appendConverted(s, c);
  return s;
}

// Tries the listed conversions first, then turns control bytes into a blank, copies plain ASCII,
// and sends the rest through code page 437. So 0xE3, which the list leaves out, comes out as
// UTF-8.
void HTMLExport::appendConverted(std::string& out, char c) {
  const auto b = static_cast<unsigned char>(c);
  if (const std::string_view listed = listedConversion(b); !listed.empty()) {
    out += listed;
  } else if (b < 0x20) {
    out += ' ';
  } else if (b < 0x7F) {
    out += c;
  } else {
    const std::string shown = codepage::cp437ToUtf8(std::string_view(&c, 1));
    // The display table keeps 0x7F a control byte; controls show as a blank.
    if (shown.size() == 1 && static_cast<unsigned char>(shown[0]) < 0x80)
      out += ' ';
    else
      out += shown;
  }
}

// Must append the same bytes as appendConverted called for each character, but copies unchanged
// runs in one go. For a<b it copies a, converts the bracket, sets from to 2 and copies b after the
// loop.
void HTMLExport::appendConvertedText(std::string& out, std::string_view text) {
  // Printable ASCII that no entity or markup replaces stands for itself.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && listedConversion(b).empty()) continue;
    out.append(text.data() + from, i - from);
    appendConverted(out, text[i]);
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

// Writes the tags that lead from one attribute to the other and returns the new one. With
// underline outside and both open, going to bold alone writes the bold end, the underline end and
// a new bold start; going to underline alone writes just the bold end.
int HTMLExport::changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) {
  // Only the low byte counts, so -1 and 255 are the same attribute here.
  if ((oldAttr & 0xFF) == (newAttr & 0xFF)) return newAttr;
  const int was = oldAttr & (kBold | kUnderline);
  const int now = newAttr & (kBold | kUnderline);

  // The tags open now, outermost first. Opened together, underline is the outer one.
  int open[2] = {0, 0};
  int depth = 0;
  if (was == (kBold | kUnderline)) {
    // The attribute value alone does not tell which tag is outside, so it is remembered from when
    // both became open.
    const int outer = outerAttribute_ == kBold ? kBold : kUnderline;
    open[depth++] = outer;
    open[depth++] = outer ^ (kBold | kUnderline);
  } else if (was != 0) {
    open[depth++] = was;
  }

  // Tags close innermost first; an inner tag that outlives its outer one is closed with it
  // and opened again below, so the tags always nest.
  while (depth > 0) {
    bool mustClose = false;
    for (int i = 0; i < depth; ++i)
      if ((open[i] & ~now) != 0) mustClose = true;
    if (!mustClose) break;
    appendClose(out, open[--depth]);
  }
  int stillOpen = 0;
  for (int i = 0; i < depth; ++i) stillOpen |= open[i];

  const int toOpen = now & ~stillOpen;
  bool opened = false;
  if (toOpen & kUnderline) {
    appendOpen(out, kUnderline);
    opened = true;
  }
  if (toOpen & kBold) {
    appendOpen(out, kBold);
    opened = true;
  }
  // A tag that was already open is the outer one. If bold was open and underline joins it, bold is
  // stored, and later the underline is closed first.
  if (now == (kBold | kUnderline)) outerAttribute_ = stillOpen != 0 ? stillOpen : kUnderline;
  // With flush, the text gathered so far goes out as a line of its own, but only when a tag was
  // opened; closing tags alone stay in out for the caller.
  if (opened && flush) {
    emitLine(out);
    out.clear();
  }
  return newAttr;
}

void HTMLExport::beginMarkup(std::string& out, int code) {
  if (code == element_code::kNote)
    out += "<FONT COLOR=BLUE>";
  else if (code == element_code::kBlankField)
    out += "<FONT COLOR=RED>";
}

void HTMLExport::pushAttributes(std::string& /*out*/, int attr) {
  // Both spellings of no attribute are stored as one byte value, which popAttributes recognises.
  const bool none = attr == -1 || attr == element_code::kNoAttribute;
  pushAttributeState(static_cast<unsigned char>(none ? element_code::kNoAttribute : attr));
}

int HTMLExport::popAttributes(std::string& out, int attr) {
  // Popped before the early return below, so that every pop is matched to its push even when there
  // is no attribute to restore.
  const int popped = popAttributeState();
  skipNextLine = 1;
  if (attr == element_code::kNoAttribute || attr == -1) return element_code::kNoAttribute;
  // No attribute becomes 0 here, because 255 has both the bold and underline bits set and would
  // open both tags.
  return changeAttributes(out, attr, popped == element_code::kNoAttribute ? 0 : popped, 0);
}

// Returns 1 when it wrote an end tag and 0 for codes that beginMarkup opened nothing for.
int HTMLExport::endMarkup(std::string& out, int code) {
  if (code != element_code::kNote && code != element_code::kBlankField) return 0;
  out += "</FONT>";
  return 1;
}

// Leaves the header first, so the revision tags open in the body and not inside the PRE. Elements
// in any other match state get no tags.
void HTMLExport::beginMetaElement() {
  openBody();
  if (currentMeta == nullptr) return;
  if (currentMeta->matchState == kDeleted)
    emitText(kDeletedBegin);
  else if (currentMeta->matchState == kAdded)
    emitText(kAddedBegin);
}

// Chooses the end tags by the same match state as beginMetaElement, so the current element and its
// state must not change in between or the tags will not pair.
void HTMLExport::endMetaElement() {
  if (currentMeta == nullptr) return;
  if (currentMeta->matchState == kDeleted)
    emitText(kDeletedEnd);
  else if (currentMeta->matchState == kAdded)
    emitText(kAddedEnd);
}

// Going to attribute 0 closes whatever is open, innermost first, on the same line.
void HTMLExport::closeAttributes(std::string& line, int attr) { changeAttributes(line, attr, 0, 0); }

void HTMLExport::paragraphTitleLine(std::string& /*out*/) { skipNextLine = 1; }

void HTMLExport::afterItemNumber(std::string& out, int numberLength) {
  // Pads the number to four columns: a length of 2 gets two blanks, a length of 4 or more gets
  // none.
  for (int i = numberLength; i < 4; ++i) out += kHardBlank;
}

void HTMLExport::lineBreak(std::string& line) { line += kBreak; }

void HTMLExport::endElementText(std::string& out) { out += kBreak; }

void HTMLExport::beginPartTitle(std::string& /*out*/) { skipNextLine = 1; }

void HTMLExport::insertPageNumber(int pageNumber, std::string& out) { out += std::to_string(pageNumber); }

void HTMLExport::beginLayoutTable() {
  // A skip still pending from a title or an attribute pop would otherwise swallow one of the
  // table's opening lines.
  skipNextLine = 0;
  openBody();
  // The body's own table is closed; its rows are not the layout's.
  setLayoutMode(kNothingOpen);
  emitText(html_fragment::kLayoutTable);
  layoutTableOpen_ = true;
}

void HTMLExport::layoutTableRow(const LayoutRow& row) {
  // A row can come without a table start, so it opens the table itself.
  if (!layoutTableOpen_) beginLayoutTable();
  skipNextLine = 0;
  // A table's lines are text, which a compare marks with no revision colours.
  const auto cell = [&](std::string& line, std::string_view start, const LayoutCell& c, bool hardBlanks) {
    line += start;
    const std::string text = composeCell(c, hardBlanks);
    // An empty cell gets a hard blank, so it still has content to show.
    line += text.empty() ? kHardBlank : std::string_view(text);
    line += "</td>";
  };
  std::string line(html_fragment::kRow);
  // A whole row uses only the first cell; otherwise all three are written. Blanks are kept apart
  // in every cell but the middle one.
  if (row.whole) {
    cell(line, html_fragment::kLayoutWholeCell, row.cells[0], true);
  } else {
    cell(line, html_fragment::kLayoutLeftCell, row.cells[0], true);
    cell(line, html_fragment::kLayoutMiddleCell, row.cells[1], false);
    cell(line, html_fragment::kLayoutRightCell, row.cells[2], true);
  }
  line += "</tr>";
  emitLine(line);
}

// Does nothing when no layout table is open, so a second call is harmless. The body table stays
// closed until the next layout mode opens a cell.
void HTMLExport::endLayoutTable() {
  if (!layoutTableOpen_) return;
  skipNextLine = 0;
  layoutTableOpen_ = false;
  emitText(html_fragment::kTableEnd);
}

// ---- Entry points ----

namespace {

// The page's lines; null when the writer made none.
std::unique_ptr<DEList> pageLines(MyMetaList& list, int format, bool french, bool useAlternate) {
  HTMLExport writer(&list, format);
  writer.french = french;
  writer.runWithList(useAlternate ? 1 : 0, 0);
  // Ownership of the lines passes to the caller, so they outlive the writer, which is destroyed on
  // return.
  return writer.takeOutput();
}

// A template because it serves both a vector of strings and the lines of a DEList. The size is
// summed first so the bytes are allocated once: lines of 2 and 1 characters make 7 bytes, the last
// line also ending in CR LF.
template <typename Lines>
std::string joinedLines(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string_view line : lines) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string_view line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace

std::vector<std::string> htmlPageOf(MyMetaList& list, int format, bool french, bool useAlternate) {
  const std::unique_ptr<DEList> lines = pageLines(list, format, french, useAlternate);
  std::vector<std::string> page;
  if (!lines) return page;
  page.reserve(lines->size());
  // Each line is copied, because the views point into the list's blocks and that list goes away on
  // return.
  for (const std::string_view line : lines->lines()) page.emplace_back(line);
  return page;
}

std::string htmlPageBytes(MyMetaList& list, int format, bool french, bool useAlternate) {
  const std::unique_ptr<DEList> lines = pageLines(list, format, french, useAlternate);
  // No output gives an empty string, which a caller cannot tell from a page without lines.
  return lines ? joinedLines(lines->lines()) : std::string();
}

int writeHtmlPageBytes(const std::string& path, std::string_view bytes) {
  const int rc = files::writeWholeFile(path, bytes, files::kModeCreate | files::kModeWrite);
  // A page whose folder is missing cannot be opened, as the callers have always been told.
  return rc == files::kNoFolder ? files::kOpenFailed : rc;
}

int writeHtmlPage(const std::string& path, const std::vector<std::string>& lines) {
  return writeHtmlPageBytes(path, joinedLines(lines));
}

int writeHtmlPage(const std::string& path, const DEList& lines) {
  return writeHtmlPageBytes(path, joinedLines(lines.lines()));
}

}  // namespace zeq
