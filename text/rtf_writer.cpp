#include "text/rtf_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "store/format_line.hpp"
#include "store/result_codes.hpp"
#include "text/element_kind.hpp"
#include "text/line_pair_text.hpp"

namespace zeq {

namespace {

constexpr std::size_t npos = std::string::npos;

// One column of the 72-column grid in twips.
constexpr int kTwipsPerColumn = 144;
// The right edge of the body's tables.
constexpr int kTableRight = 10224;
// The page header's own face, when it is not the body's, in the font table.
constexpr int kBodyFont = 11;
constexpr int kHeaderOwnFont = 12;
// The list numbers items up to this level; its levels 2..8 are items 1..7.
constexpr int kLastListedItemLevel = 7;

std::string format(const char* fmt, int a) {
  const int n = std::snprintf(nullptr, 0, fmt, a);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), fmt, a);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t skipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// As skipBlanks, but never at or past index limit.
std::size_t skipBlanksBefore(const std::string& s, std::size_t i, std::size_t limit) {
  while (i < limit && i < s.size() && s[i] == ' ') ++i;
  return i;
}

std::size_t wordEnd(const std::string& s, std::size_t i) {
  while (i < s.size() && s[i] != ' ') ++i;
  return i;
}

// The part number's word in a PART line: after the first "PART" (or "PARTIE", so that a
// French line gives its number and not "IE"), blanks skipped, up to the next blank.
// False when the line holds no "PART".
bool findPartNumber(const std::string& line, std::size_t& start, std::size_t& end) {
  const std::size_t at = line.find("PART");
  if (at == npos) return false;
  std::size_t i = at + 4;
  if (line.compare(i, 2, "IE") == 0 && (i + 2 == line.size() || line[i + 2] == ' ')) i += 2;
  start = skipBlanks(line, i);
  end = wordEnd(line, start);
  return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// A face name as the font table holds it: ANSI, with nothing that would end the entry or
// open a group.
std::string fontTableName(std::string_view face, const ANSI_OEM_Cnvrt& table) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : face) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == ';' || c == '{' || c == '}' || c == '\\' || b == 0x7F) continue;
    if (b < 0x80) {
      out += c;
      continue;
    }
    const unsigned ansi = table.oemToAnsi[b];
    out += "\\'";
    out += kHex[(ansi >> 4) & 0xF];
    out += kHex[ansi & 0xF];
  }
  return out;
}

// The face of the format, up to its first zero byte, without blanks around it.
std::string_view trimmedFace(std::string_view face) {
  face = face.substr(0, face.find('\0'));
  while (!face.empty() && face.front() == ' ') face.remove_prefix(1);
  while (!face.empty() && face.back() == ' ') face.remove_suffix(1);
  return face;
}

}  // namespace

int rtfHeaderHalfPoints(int pointSize, int columns) {
  constexpr int kDefaultHalfPoints = 24;
  // A column of a fixed-pitch face at h half-points is 0.6 x h / 2 points: 6 h twips.
  constexpr int kTwipsPerColumnAndHalfPoint = 6;
  const int asked = pointSize > 0 && pointSize <= 255 ? 2 * pointSize : kDefaultHalfPoints;
  if (columns <= 0) return asked;
  const int fits = kRtfTextWidth / (kTwipsPerColumnAndHalfPoint * columns);
  return std::max(2, std::min(asked, fits));
}

WordExport::WordExport(const WordExportOptions* callerOptions) : DocExport(0) {
  attributeCallsAtChangesOnly = true;
  laysOutTables = true;
  if (callerOptions != nullptr) options = *callerOptions;
  listNumbering = options.listNumbering ? 1 : 0;
  const std::string_view face = trimmedFace(options.headerFace);
  headerFont = !face.empty() && !equalsNoCase(face, "Courier New") && !fontTableName(face, *this).empty()
                   ? kHeaderOwnFont
                   : kBodyFont;
  headerHalfPoints =
      rtfHeaderHalfPoints(options.headerPointSize, options.headerColumns > 0 ? options.headerColumns : kHeaderColumns);
}

std::string WordExport::headerFontWords() const {
  return format(R"(\f%d)", headerFont) + format(R"(\fs%d)", headerHalfPoints);
}

void WordExport::emit(std::string line) { emitLine(line); }

void WordExport::emitCell() {
  emit("\\pard\\plain\\nowidctlpar" + writerText);
  emit("{\\cell}");
}

void WordExport::emitRow() {
  emit("\\pard\\plain\\nowidctlpar" + writerText);
  emit("{\\row}");
}

bool WordExport::listNumbersItem(int level) const {
  return listNumbering != 0 && level >= element_code::kFirstItemLevel && level <= kLastListedItemLevel;
}

void WordExport::beginDocument() {
  // Level i's text starts at column c(i + 1) of the standard grid (22, 27, ... 72); the
  // first level hangs its number from the margin at column 22.
  auto column = [](int k) { return columnStop(kStandardFormat, k + 1); };
  const int base = column(0);
  for (int i = 0; i < kLevels; ++i) {
    const int s = i == 0 ? 1 : 0;
    LevelMetrics& m = levelMetrics[static_cast<std::size_t>(i)];
    m.left = (column(i + s) - base) * kTwipsPerColumn;
    m.hanging = (column(i + s) - column(i)) * kTwipsPerColumn;
    m.tabStop = (column(i + 1) - base) * kTwipsPerColumn;
  }

  const int sb = listNumbering ? 240 : 0;
  writerText = "\\intbl";

  emit(R"({\rtf1\ansi \deff11\deflang1033)");
  if (headerFont == kHeaderOwnFont)
    emit(R"({\fonttbl{\f11\fmodern\fcharset0\fprq1 Courier New;}{\f12\fnil\fcharset0 )" +
         fontTableName(trimmedFace(options.headerFace), *this) + ";}}");
  else
    emit(R"({\fonttbl{\f11\fmodern\fcharset0\fprq1 Courier New;}})");
  // Normal names the table's only font.
  emit(R"({\stylesheet{\widctlpar \f11\fs20 \snext0 Normal;})");
  emit(R"({\*\cs10 \additive Default Paragraph Font;})");

  styleProps[kNoteProps] = format(R"(\s18\fi0\li0\ri0\sb%d\sa0\nowidctlpar)", sb);
  emit("{" + styleProps[kNoteProps] + R"( \f11 \sbasedon0\snext18 SpecNote;})");

  styleProps[kTitleProps] = format(R"(\s19\fi0\li0\ri0\sb%d\sa0\nowidctlpar)", sb);
  if (listNumbering)
    emit("{" + styleProps[kTitleProps] + R"( \ls1\ilvl1 \f11\fs24 \sbasedon0\snext19 ZEQTitle;})");
  else
    emit("{" + styleProps[kTitleProps] + R"( \f11\fs24 \sbasedon0\snext19 Title;})");

  emit(R"({\s20\nowidctlpar \f11 \sbasedon0\snext20 Other;})");

  for (int i = 0; i < kLevels; ++i) {
    const LevelMetrics& m = levelMetrics[static_cast<std::size_t>(i)];
    std::string& props = styleProps[static_cast<std::size_t>(kFirstLevelProps + i)];
    props = format(R"(\fi%d)", -m.hanging) + format(R"(\li%d)", m.left) + format(R"(\ri0\sb%d\sa0)", i == 0 ? sb : 0);
    std::string line = format(R"({\s%d)", 21 + i) + props + format(R"(\nowidctlpar\tx%d)", m.tabStop);
    if (listNumbering && i <= 5) line += format(R"(\ls1\ilvl%d)", i + 2);
    line += format(R"( \f11\fs20 \sbasedon0\snext%d)", 21 + i) + format(" P%d;}", i + 1);
    emit(std::move(line));
  }

  // The header's style names its size only: the face goes on its paragraphs. A reader may
  // set runs of blanks wider under a style that names a face, and the header's lines are
  // columns of blanks.
  emit(format(R"({\s31\nowidctlpar \fs%d \sbasedon0\snext31 ZEQHdr;})", headerHalfPoints));

  styleProps[kPartProps] = format(R"(\s32\fi0\li0\ri0\sb%d\sa0\nowidctlpar)", sb);
  if (listNumbering)
    emit("{" + styleProps[kPartProps] + R"( \keepn\nowidctlpar \ls1\f11\fs24 \sbasedon0\snext32 PartName;}})");
  else
    emit("{" + styleProps[kPartProps] + R"( \keepn\nowidctlpar \f11\fs24 \sbasedon0\snext32 PartName;}})");

  if (!listNumbering) return;
  emit(R"({\*\listtable{\list\listtemplateid-225722816)");
  emit(
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow2\levelstartat1\levelspace0\levelindent0{\leveltext\'06PART \'00;}{\levelnumbers\'06;}\b0\i0\f11\fs24\ul\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s32\fi0\li0\keepn })");
  emit(
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow2\levelstartat1\levellegal\levelspace0\levelindent0{\leveltext\'03\'00.\'01;}{\levelnumbers\'01\'03;}\b0\i0\f11\fs24\ul\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s19\fi0\li0 })");
  for (int j = 2; j <= 8; ++j) {
    const int indent = j == 2 ? 0 : 720 * (j - 1);
    std::string line = format(
        R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'0%d;})",
        j);
    line += R"({\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 )";
    line += format(R"(\s%2.2d)", j + 19) + format(R"(\fi%d)", j == 2 ? 0 : -720) + format(R"(\li%d)", indent) +
            format(R"(\jclisttab\tx%d })", 720 * (j - 1));
    emit(std::move(line));
  }
  emit(R"({\listname ;}\listid1256007149}})");
  emit(R"({\*\listoverridetable{\listoverride\listid1256007149\listoverridecount0\ls1}})");
}

void WordExport::endDocument() {
  setLayoutMode(0);
  beginElement(element_code::kBlankLine, 0);
  emit(R"({\par})");
  emit(R"(\sect})");
}

void WordExport::beginHeader() {
  // The paper is named: the header's size is fitted to its text width.
  std::string margins = format(R"(\paperw%d)", kRtfPaperWidth) + format(R"(\paperh%d)", kRtfPaperHeight) +
                        format(R"(\margl%d)", kRtfLeftMargin) + format(R"(\margr%d)", kRtfRightMargin) +
                        R"(\margt864\margb864 \widowctrl\ftnbj\aenddoc)";
  if (options.mirrorMargins) margins += R"(\margmirror)";
  emit(std::move(margins));
  emit(R"(\aftnnar\notabind\wraptrsp\transmf\truncatefontheight\subfontbysize)");
  emit(R"(\hyphcaps0 \fet0\sectd \psz1\linex0\headery864\footery864)");
  emit(R"({\header \pard\plain \s31 \ri0\nowidctlpar )" + headerFontWords());
}

std::string WordExport::closeHeader() { return R"(\pard \sl-240\slmult0\nowidctlpar {\f11 \par }})"; }

void WordExport::afterHeaderLine() { emit(R"(\par)"); }

void WordExport::insertPageNumber(int pageNumber, std::string& out) {
  emitLine(out);
  out.clear();
  const std::string font = format(R"(\f%d)", headerFont);
  out += "{\\field {\\*\\fldinst {" + font + " PAGE }}{\\fldrslt {" + font + format(R"(\lang1024 %d}}})", pageNumber);
}

void WordExport::prepareHeaderLine(std::string& text, int hasMarks) {
  int layoutNumber = kBuiltInHeaderLayoutNumber;
  int first = kBuiltInNumberItemFirstColumn;
  int last = kBuiltInNumberItemLastColumn;
  if (options.hasHeaderLayout) {
    layoutNumber = options.headerLayoutNumber;
    first = options.numberItemFirstColumn;
    last = options.numberItemLastColumn;
  }
  ++headerLineNumber;

  // Layout 1 puts the section number item on the second line at columns F..L. A number
  // that runs past column 71 pulls that item and every later header line left.
  if ((layoutNumber == 0 || layoutNumber == 1) && first >= 1 && last >= first) {
    const auto f = static_cast<std::size_t>(first);
    const auto l = static_cast<std::size_t>(last);
    if (headerLineNumber == 2 && f <= text.size()) {
      const std::size_t i = skipBlanksBefore(text, f - 1, l);
      static constexpr char kWord[] = "section";
      bool isWord = i + 7 <= l && i + 7 <= text.size();
      for (std::size_t k = 0; isWord && k < 7; ++k) isWord = lowerAscii(text[i + k]) == kWord[k];
      if (isWord) {
        const std::size_t after = skipBlanksBefore(text, i + 7, l);
        const std::size_t lastNonBlank = text.find_last_not_of(' ');
        const std::size_t used = lastNonBlank == npos ? 0 : lastNonBlank + 1;
        if (after - (i + 7) == 1) headerTrim = static_cast<int>(used) - (kHeaderColumns - 1);
      }
    }
    // The deleted run ends just before column F; a run that would start before the line
    // is left alone.
    if (headerTrim > 0 && text.size() >= f && first - headerTrim - 1 >= 0)
      text.erase(static_cast<std::size_t>(first - headerTrim - 1), static_cast<std::size_t>(headerTrim));
  }

  if (hasMarks) {
    if (text.size() > static_cast<std::size_t>(kHeaderColumns - 1)) text.erase(kHeaderColumns - 1, 1);
  } else if (text.size() == kHeaderColumns + 1 || (text.size() == kHeaderColumns && text[kHeaderColumns - 1] == ' ')) {
    const std::size_t lastNonBlank = text.find_last_not_of(' ');
    text.erase(lastNonBlank == npos ? 0 : lastNonBlank + 1);
  }
}

void WordExport::setLayoutMode(int layoutMode) {
  // Steps by new mode (rows) and previous mode (columns): D row definition, C cell end,
  // R row end. A title takes the first cell of a row; the items after it share the second.
  static constexpr const char* kSteps[3][3] = {
      {"", "CCR", "CR"},
      {"D", "CCR", "CR"},
      {"DC", "C", ""},
  };
  const int previous = inTableLayout;
  if (layoutMode >= 0 && layoutMode <= 2 && previous >= 0 && previous <= 2) {
    for (const char* s = kSteps[layoutMode][previous]; *s != '\0'; ++s) {
      if (*s == 'D') emit(R"(\trowd \trleft144\cellx3312\cellx10224)");
      if (*s == 'C') emitCell();
      if (*s == 'R') emitRow();
    }
  }
  inTableLayout = layoutMode;
}

void WordExport::beginElement(int code, int /*first*/) {
  if (code >= element_code::kFirstItemLevel && code <= kLevels) {
    const auto i = static_cast<std::size_t>(code - 1);
    std::string line = format(R"(\pard\plain\s%d)", code + 20);
    if (listNumbersItem(code)) line += format(R"(\ls1\ilvl%d)", code + 1);
    line +=
        styleProps[kFirstLevelProps + i] + R"(\nowidctlpar)" + writerText + format(R"(\tx%d)", levelMetrics[i].tabStop);
    emit(std::move(line));
    return;
  }
  switch (code) {
    case element_code::kParagraphTitle: emit(R"(\pard\plain)" + styleProps[kTitleProps] + writerText); break;
    case element_code::kNote: emit(R"(\pard\plain)" + styleProps[kNoteProps] + writerText); break;
    case element_code::kTableBlankLine:
    case 0: emit(R"(\pard\plain\widctlpar)" + writerText); break;
    case element_code::kBlankLine: emit(R"(\pard\plain\widctlpar)"); break;
    default: break;
  }
}

std::string WordExport::convertChar(char c) {
  std::string s;
  appendConverted(s, c);
  return s;
}

void WordExport::appendConverted(std::string& out, char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b <= 0x20) {
    out += ' ';
  } else if (b == 0xB0) {
    out += R"(\~)";
  } else if (c == '{' || c == '}' || c == '\\') {
    // Section text never becomes control words or groups.
    out += '\\';
    out += c;
  } else if (b < 0x80) {
    out += c;
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    const unsigned ansi = oemToAnsi[b];
    const char escaped[4] = {'\\', '\'', kHex[(ansi >> 4) & 0xF], kHex[ansi & 0xF]};
    out.append(escaped, sizeof escaped);
  }
}

void WordExport::appendConvertedText(std::string& out, std::string_view text) {
  // Printable ASCII stands for itself, braces and the backslash aside.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x80 && b != '{' && b != '}' && b != '\\') continue;
    out.append(text.data() + from, i - from);
    appendConverted(out, text[i]);
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

int WordExport::changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) {
  if ((oldAttr & 0xFF) == (newAttr & 0xFF)) return oldAttr;
  if ((oldAttr & kUnderline) && !(newAttr & kUnderline)) out += R"(\ul0 )";
  if ((oldAttr & kBold) && !(newAttr & kBold)) out += R"(\b0 )";
  // A flush ends the line after the control word. It goes into the text as a line feed
  // (a line end in the file) rather than as a line of its own: within a composed line the
  // target is the part after the text already waiting in the caller's line (an item
  // number's tab, the group's brace), and emitting it would put it ahead of that text.
  if (!(oldAttr & kUnderline) && (newAttr & kUnderline)) {
    out += R"(\ul )";
    if (flush) out += "\n";
  }
  if (!(oldAttr & kBold) && (newAttr & kBold)) {
    out += R"(\b )";
    if (flush) out += "\n";
  }
  return newAttr;
}

void WordExport::pushAttributes(std::string& out, int /*attr*/) { out += "{"; }

int WordExport::popAttributes(std::string& out, int attr) {
  out += "}";
  out.append(static_cast<std::size_t>(openGroups > 0 ? openGroups : 0), '}');
  openGroups = 0;
  return attr;
}

void WordExport::endComposedLine(std::string& line) {
  if (skipBlank) {
    skipBlank = 0;
    return;
  }
  line += " ";
}

void WordExport::closeAttributes(std::string& line, int /*attr*/) { line += R"(\plain)"; }

void WordExport::paragraphTitleLine(std::string& out) { out += R"(\line)"; }

void WordExport::afterItemNumber(std::string& out, int /*numberLength*/) {
  const int level = currentElement != nullptr ? currentElement->code : 0;
  if (listNumbersItem(level))
    skipBlank = 1;
  else
    out += R"(\tab)";
}

void WordExport::endElementText(std::string& out) { out += R"(\par)"; }

void WordExport::continueItem(std::string& out) {
  if (listNumbering) return;
  out += R"(\par)";
  out += "\n{";
  out += R"(\pard\plain\widctlpar)" + writerText;
  ++openGroups;
}

void WordExport::beginPartTitle(std::string& out) {
  if (!listNumbering) {
    out += R"(\s32\f11\fs24\keepn)";
    return;
  }
  // The fallback text for readers without lists shows the number the list takes over.
  std::string fallback = R"({\listtext\pard\plain\s32 \intbl\f11\ul \hich\af11\dbch\af11\loch\f11 PART )";
  std::size_t start = 0;
  std::size_t end = 0;
  const std::string& text = currentLine().text;
  if (findPartNumber(text, start, end) && end > start)
    appendConvertedText(fallback, std::string_view(text).substr(start, end - start));
  else
    fallback += '1';
  fallback += R"(\tab})";
  out.insert(0, fallback);
  out += styleProps[kPartProps];
  out += R"(\ls1\f11\fs24\keepn)";
}

void WordExport::beginParagraphTitle(std::string& out) {
  out += listNumbering ? R"(\ls1\ilvl1\f11\fs24)" : R"(\f11\fs24)";
  out += " ";
}

void WordExport::endBlankLine() { emit(R"({\par})"); }

int WordExport::firstElementLine(std::string& line) {
  if (!listNumbering || currentElement == nullptr) return 0;
  switch (currentElement->kind) {
    case element_kind::kParagraphTitle: line.erase(0, wordEnd(line, skipBlanks(line, 0))); break;
    case element_kind::kPartLine: {
      std::size_t start = 0;
      std::size_t end = 0;
      if (findPartNumber(line, start, end)) line.erase(0, end);
      break;
    }
    case element_kind::kItem: {
      // Items the list does not number keep their number, as without list numbering.
      if (!listNumbersItem(currentElement->code)) return 0;
      line.erase(0, skipBlanks(line, wordEnd(line, skipBlanks(line, 0))));
      break;
    }
    case element_kind::kNote: break;
    default: return 1;
  }
  ++blankLinesToSkip;
  return 1;
}

void WordExport::beginLayoutTable() {
  skipNextLine = 0;
  // An open row of the body's table is closed first.
  setLayoutMode(0);
  tableColumnTwips_ = 0;
}

void WordExport::layoutTableRow(const LayoutRow& row) {
  skipNextLine = 0;
  static constexpr const char* kCellStart = R"(\pard\plain\nowidctlpar\intbl)";
  static constexpr const char* kCellFont = R"(\f11\fs20 )";
  if (row.whole) {
    emit(format(R"(\trowd \trleft0\cellx%d)", kTableRight));
    emit(std::string(kCellStart) + kCellFont + composeCell(row.cells[0], false) + R"(\cell)");
    emit(std::string(kCellStart) + R"(\row)");
    return;
  }
  // The grid's columns, narrowed for a table whose right column would not fit; one scale
  // for the whole table, so that its cells stand under one another.
  if (tableColumnTwips_ == 0) tableColumnTwips_ = std::min(kTwipsPerColumn, kTableRight / (row.columns.right + 4));
  const int middle = std::clamp((row.columns.middle - 1) * tableColumnTwips_, 1, kTableRight - 2);
  const int right = std::clamp((row.columns.right - 1) * tableColumnTwips_, middle + 1, kTableRight - 1);
  emit(format(R"(\trowd \trleft0\cellx%d)", middle) + format(R"(\cellx%d)", right) +
       format(R"(\cellx%d)", kTableRight));
  for (std::size_t i = 0; i < row.cells.size(); ++i)
    emit(std::string(kCellStart) + (i == 2 ? R"(\qr)" : "") + kCellFont + composeCell(row.cells[i], false) +
         R"(\cell)");
  emit(std::string(kCellStart) + R"(\row)");
}

void WordExport::endLayoutTable() { tableColumnTwips_ = 0; }

namespace {

// One pass of the writer over the stored text into a new list of lines.
bool writeRtfLines(std::string_view storedText, bool french, const WordExportOptions* options, bool skipFirstLine,
                   std::unique_ptr<DEList>& lines) {
  if (storedText.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  WordExport writer(options);
  writer.setOutput(std::make_unique<DEList>());
  writer.setElementList(std::make_unique<DocStrsList>());
  writer.french = french;
  writer.setRange(storedText.data(), static_cast<int>(storedText.size()));
  const bool written = writer.run(skipFirstLine ? 1 : 0);
  lines = writer.takeOutput();
  return written;
}

// Appends one line as file bytes: its "\n"s and its end become CR LF.
void appendRtfLine(std::string& bytes, std::string_view line) {
  for (std::size_t at = line.find('\n'); at != std::string_view::npos; at = line.find('\n')) {
    bytes.append(line.data(), at);
    bytes += "\r\n";
    line.remove_prefix(at + 1);
  }
  bytes += line;
  bytes += "\r\n";
}

}  // namespace

bool sectionTextToRtf(std::string_view storedText, bool french, const WordExportOptions* options,
                      std::vector<std::string>& lines, bool skipFirstLine) {
  lines.clear();
  std::unique_ptr<DEList> output;
  if (!writeRtfLines(storedText, french, options, skipFirstLine, output)) return false;
  lines.reserve(output->size());
  for (const std::string_view line : output->lines()) lines.emplace_back(line);
  return true;
}

bool sectionTextToRtfBytes(std::string_view storedText, bool french, const WordExportOptions* options,
                           std::string& bytes, bool skipFirstLine) {
  bytes.clear();
  std::unique_ptr<DEList> output;
  if (!writeRtfLines(storedText, french, options, skipFirstLine, output)) return false;
  bytes.reserve(output->byteSize() + 2 * output->size() + output->size() / 4);
  for (const std::string_view line : output->lines()) appendRtfLine(bytes, line);
  return true;
}

std::string joinRtfLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& line : lines) appendRtfLine(bytes, line);
  return bytes;
}

WordExportOptions wordExportOptions(const SectionExportOptions& o) {
  WordExportOptions w;
  if (o.headerLayout) {
    // A damaged stored layout is read as the built-in layout of its kind.
    const HeaderLayout layout = o.headerLayout->layoutToUse();
    w.hasHeaderLayout = true;
    w.headerLayoutNumber = layout.layout;
    w.numberItemFirstColumn = layout.item[2].firstColumn;
    w.numberItemLastColumn = layout.item[2].lastColumn;
    w.headerColumns = layout.columns;
  }
  if (o.characterFormat) {
    const std::string_view face = o.characterFormat->face.view();
    w.headerFace.assign(face.substr(0, face.find('\0')));
    w.headerPointSize = o.characterFormat->size;
  }
  w.mirrorMargins = o.mirrorMargins == 1;
  w.listNumbering = o.listNumbering == 1;
  return w;
}

namespace {

class StoreRtfWriter final : public SectionRtfWriter {
 public:
  int write(std::string_view text, bool french, const SectionExportOptions& options, std::string& out) const override {
    const WordExportOptions word = wordExportOptions(options);
    // Only a format line is passed over: a text stored without one (the list of contents)
    // keeps its first line.
    if (!sectionTextToRtfBytes(text, french, &word, out, startsWithFormatLine(text))) return rc::kShortRead;
    return 0;
  }
};

}  // namespace

const SectionRtfWriter& sectionRtfWriter() {
  static const StoreRtfWriter writer;
  return writer;
}

}  // namespace zeq
