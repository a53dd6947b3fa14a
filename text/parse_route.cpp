// The parse route: a writer walks a section's line-pair text itself, without a structure
// list, recognising the header, PART lines, paragraph titles, items and notes, text lines,
// layout directives, blank lines and the trailer, and is driven through its callbacks.
// What counts as a title, an item or a PART line is the structure list's rule too.

#include <algorithm>
#include <cstddef>
#include <string>

#include "text/export_framework.hpp"

namespace zeq {

namespace {

constexpr std::size_t npos = std::string::npos;

bool isBlank(const std::string& s) { return s.find_first_not_of(' ') == npos; }

std::string trimmedRight(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == npos ? 0 : end + 1);
  return s;
}

// s without its first n characters (empty when it is not longer).
std::string withoutPrefix(const std::string& s, std::size_t n) { return n < s.size() ? s.substr(n) : std::string(); }

// Index of the first non-blank at or after the 1-based column, npos when there is none.
std::size_t firstNonBlankFrom(const std::string& text, int column) {
  const auto from = static_cast<std::size_t>(std::max(column, 1) - 1);
  return from < text.size() ? text.find_first_not_of(' ', from) : npos;
}

// The body's item test: for a control-0 line at the first non-blank from the level-1
// column, for a levelled line at its first character.
bool startsItemOrNote(const ZEQLine& line, int levelOneColumn) {
  if (line.control != 0) return line.isItemOrNoteAt(1);
  const std::size_t at = firstNonBlankFrom(line.text, levelOneColumn);
  return at != npos && line.isItemOrNoteAt(static_cast<int>(at) + 1);
}

// "PART " or "PARTIE " (byte-exact) with the part number 1-3 after the first blank's run.
bool isPartLine(const ZEQLine& line) {
  if (line.control != 0) return false;
  const std::string& t = line.text;
  if (t.compare(0, 5, "PART ") != 0 && t.compare(0, 7, "PARTIE ") != 0) return false;
  const std::size_t digit = t.find_first_not_of(' ', t.find(' '));
  return digit != npos && t[digit] >= '1' && t[digit] <= '3';
}

// A control-0 line with a non-blank left of the level-1 column.
bool hasLeftMarginText(const ZEQLine& line, int levelOneColumn) {
  if (line.control != 0) return false;
  const std::size_t at = line.text.find_first_not_of(' ');
  return at != npos && static_cast<int>(at) + 1 < levelOneColumn;
}

// Non-blank text that lies wholly left of the level-1 column (the line is not blank).
bool liesLeftOfColumn(const ZEQLine& line, int levelOneColumn) {
  return firstNonBlankFrom(line.indentedText, levelOneColumn) == npos;
}

// The item level of the line that starts an item. A levelled line's level comes from its
// control byte, whose low bits may read 0 or 12-15 in a damaged file: the element code is
// kept to the item levels 1..11. A control-0 item takes the deepest of levels 1..7 whose
// column its '.' has reached.
int itemLevelOf(const ZEQLine& line, int format) {
  if (line.control != 0) {
    if (line.text.empty() || line.text[0] != '.') return -1;
    return std::clamp(line.control & 0x0F, element_code::kFirstItemLevel, element_code::kLastItemLevel);
  }
  const std::size_t at = firstNonBlankFrom(line.text, columnStop(format, 1));
  if (at == npos || line.text[at] != '.') return -1;
  const int column = static_cast<int>(at) + 1;
  int level = 1;
  for (int l = 1; l <= 7; ++l) {
    if (columnStop(format, l) <= column) level = l;
  }
  return level;
}

// Drops the current element when it took no lines; the current element is cleared.
void dropEmptyCurrent(DocStrsList* records, DocStrs*& current) {
  if (records != nullptr) dropEmptyElement(*records, current);
  current = nullptr;
}

}  // namespace

bool DocExport::advance() {
  if (lineHeld()) {
    releaseLine();
    return true;
  }
  return readLine();
}

bool DocExport::run(int skipFirstLine) {
  startElement(element_code::kBoundary);
  beginDocument();
  inTableLayout = 0;
  // The line to skip must be one of the text's own: the empty end line delivered after
  // an empty region is not a format line.
  if (skipFirstLine && (!advance() || endState() != kReading)) return false;
  parseHeader();
  parseBody();
  finishLayoutTables();
  parseTrailer();
  startElement(element_code::kBoundary);
  endDocument();
  dropEmptyCurrent(elementRecords.get(), currentElement);
  return true;
}

void DocExport::parseHeader() {
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  startElement(element_code::kHeader);
  beginHeader();
  if (!advance()) return;
  for (;;) {
    ZEQLine& line = currentLine();
    const int hasMarks = line.hasAttributes ? 1 : 0;
    std::string marks = hasMarks ? line.getIndentedAttrText() : std::string();
    formatHeaderLine(out, line.getIndentedText(), std::move(marks), hasMarks);
    emitLine(out);
    afterHeaderLine();
    out.clear();
    if (!advance()) break;
    // The first control-0 empty line ends the header and stays current for the body.
    if (currentLine().control == 0 && currentLine().text.empty()) break;
    if (endState() == kExhausted) break;
  }
  out = closeHeader();
  popAttributes(out, element_code::kNoAttribute);
  emitLine(out);
}

void DocExport::parseBody() {
  if (endState() == kExhausted) return;
  const int s = columnStop(formatIndex(), 1);
  const bool alternate = formatIndex() == kAlternateFormat;
  for (;;) {
    const ZEQLine& line = currentLine();
    if (layoutTables.laidOut() && !isBlank(line.indentedText)) {
      // The lines of a laid-out table are its rows, whatever they look like elsewhere.
      parseTextOrDirective();
    } else if (layoutTables.laidOut() && laysOutTables) {
      if (endState() == kReading) parseLayoutBlankLine();
    } else if (isBlank(line.indentedText)) {
      layoutTables.blank();
      // Blank lines read after the text's end make no element.
      if (endState() == kReading) {
        if (blankLinesToSkip > 0)
          --blankLinesToSkip;
        else
          parseBlankLine();
      }
    } else if (isPartLine(line)) {
      blankLinesToSkip = 0;
      parsePartLine();
    } else {
      bool done = false;
      if (hasLeftMarginText(line, s) && (line.startsItemAt(s) || (alternate && line.isParagraphNumber(-1, nullptr)))) {
        blankLinesToSkip = 0;
        parseParagraphTitle();
        // In the alternate format the title took whole lines; in the standard one it was
        // only their left margin, and the same lines are now read for the item.
        done = alternate;
      }
      if (!done) {
        blankLinesToSkip = 0;
        if (startsItemOrNote(currentLine(), s))
          parseItem();
        else
          parseTextOrDirective();
      }
    }
    if (!advance()) break;
  }
}

void DocExport::parseBlankLine() {
  startElement(element_code::kBlankLine);
  beginElement(inTableLayout ? element_code::kTableBlankLine : element_code::kBlankLine, 0);
  endBlankLine();
}

void DocExport::parsePartLine() {
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(1);
  startElement(element_code::kPartLine);
  beginElement(element_code::kPartLine, 0);
  beginPartTitle(out);
  emitLine(out);
  out.clear();
  pushAttributes(out, element_code::kNoAttribute);
  ZEQLine& line = currentLine();
  std::string marks = line.hasAttributes ? line.getIndentedAttrText() : std::string();
  composeLine(line.getIndentedText(), std::move(marks), out, 0, ' ', nullptr);
  popAttributes(out, element_code::kNoAttribute);
  lineBreak(out);
  skipNextLine = 0;
  emitLine(out);
  closeElement(element_code::kEndOfElement);
}

void DocExport::parseParagraphTitle() {
  const bool alternate = formatIndex() == kAlternateFormat;
  const auto margin = static_cast<std::size_t>(columnStop(formatIndex(), 1) - 1);
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (!alternate) saveRewindPoint();
  if (mode != 1) setLayoutMode(1);
  startElement(element_code::kParagraphTitle);
  beginElement(element_code::kParagraphTitle, 0);
  beginParagraphTitle(out);
  while (endState() <= kEndLineDelivered && currentLine().control == 0 && !isBlank(currentLine().indentedText)) {
    ZEQLine& line = currentLine();
    std::string title = line.getIndentedText();
    std::string marks = line.hasAttributes ? line.getIndentedAttrText() : std::string();
    if (!alternate) {
      title = title.substr(0, std::min(title.size(), margin));
      marks = marks.substr(0, std::min(marks.size(), margin));
    }
    composeLine(trimmedRight(std::move(title)), trimmedRight(std::move(marks)), out, 1, ' ', nullptr);
    out.clear();
    paragraphTitleLine(out);
    emitLine(out);
    out.clear();
    if (!advance()) break;
  }
  closeElement(element_code::kEndOfElement);
  if (!alternate) {
    // Back to the title's first line: its right part holds the first item.
    rewind();
    advance();
  } else if (endState() <= kEndLineDelivered) {
    // The title took its lines whole: reading them again would repeat them as text, so
    // the line that ended the title is kept for the body instead.
    holdLine();
  }
}

void DocExport::parseItem() {
  const int s = columnStop(formatIndex(), 1);
  int level = itemLevelOf(currentLine(), formatIndex());
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(2);
  startElement(level);
  beginMarkup(out, level);
  beginElement(level, 1);
  bool first = true;
  bool hadLevelled = false;
  for (;;) {
    ZEQLine& line = currentLine();
    const bool levelled = line.control != 0;
    hadLevelled = hadLevelled || levelled;
    // The text from its column on; the marks lose the same leading columns.
    std::string text;
    std::size_t cut = 0;
    if (levelled) {
      text = line.text;
      cut = static_cast<std::size_t>(std::max(columnStop(formatIndex(), line.control & 0x0F) - 1, 0));
    } else {
      const std::size_t at = firstNonBlankFrom(line.text, s);
      cut = at == npos ? line.text.size() : at;
      text = line.text.substr(cut);
    }
    line.textTaken = 1;
    std::string marks = line.hasAttributes ? withoutPrefix(line.getIndentedAttrText(), cut) : std::string();

    if (first) {
      first = false;
      if (!text.empty() && text[0] == '.') {
        // The number runs to the first blank; without a blank there is no number to cut.
        const std::size_t blank = text.find(' ');
        const std::size_t n = blank == npos ? 0 : blank;
        composeLine(text.substr(0, n), marks.substr(0, std::min(n, marks.size())), out, 0, ' ', nullptr);
        const std::size_t drop = n == 0 ? 0 : std::min(text.find_first_not_of(' ', n), text.size());
        text.erase(0, drop);
        marks = withoutPrefix(marks, drop);
        afterItemNumber(out, static_cast<int>(n));
        endComposedLine(out);
      } else if (text.empty()) {
        skipNextLine = 1;
      }
    } else if (!paragraphMode) {
      beginElement(level, 0);
    }
    composeLine(std::move(text), std::move(marks), out, 1, ' ', nullptr);

    if (!advance()) break;
    const ZEQLine& next = currentLine();
    if (startsItemOrNote(next, s)) {
      if (next.control != 0 || hadLevelled) break;
      // A further control-0 item: it gets its own element within this call.
      popAttributes(out, element_code::kNoAttribute);
      endMarkup(out, level);
      emitLine(out);
      level = itemLevelOf(next, formatIndex());
      startElement(level);
      beginElement(level, 1);
      out.clear();
      beginMarkup(out, level);
      pushAttributes(out, element_code::kNoAttribute);
      first = true;
    } else {
      if (isBlank(next.indentedText) || (next.control == 0 && !next.text.empty() && next.text[0] == '$') ||
          (levelled && next.control == 0))
        break;
      if (liesLeftOfColumn(next, s)) {
        first = true;
        if (!paragraphMode) skipNextLine = 1;
      }
    }
    if (first) {
      if (paragraphMode) continueItem(out);
      emitLine(out);
      out.clear();
    }
  }
  closeElement(level);
  if (endState() <= kEndLineDelivered) holdLine();
}

void DocExport::parseTextOrDirective() {
  const ZEQLine& line = currentLine();
  if (isLayoutDirective(line.text)) {
    followDirective(line.text);
    return;
  }
  if (layoutTables.laidOut() && laysOutTables) {
    blankLinesToSkip = 0;
    if (mode != 1) setLayoutMode(0);
    startElement(element_code::kBodyText);
    ZEQLine& row = currentLine();
    emitLayoutRow(row.getIndentedText(),
                  row.hasAttributes ? std::string_view(row.getIndentedAttrText()) : std::string_view());
    return;
  }
  parseTextLine(element_code::kBodyText);
}

void DocExport::parseLayoutBlankLine() {
  blankLinesToSkip = 0;
  startElement(element_code::kBlankLine);
  emitLayoutBlankRow();
}

void DocExport::parseTextLine(int code) {
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(0);
  startElement(code);
  if (paragraphMode) beginElement(element_code::kBlankLine, 0);
  ZEQLine& line = currentLine();
  std::string marks = line.hasAttributes ? line.getIndentedAttrText() : std::string();
  composeLine(line.getIndentedText(), std::move(marks), out, 0, ' ', nullptr);
  closeElement(element_code::kEndOfElement);
}

void DocExport::parseTrailer() {
  beginTrailer();
  advance();
  parseTextLine(element_code::kTrailer);
  endTrailer();
}

}  // namespace zeq
