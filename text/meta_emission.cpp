#include "text/meta_emission.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "model/line_layout.hpp"
#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq {

namespace {

constexpr char kHardSpace = static_cast<char>(0xB0);
constexpr std::size_t kLineMax = MetaData::kLineBufferCapacity;
constexpr std::string_view kBreak = "<br>";
constexpr std::uint8_t kAttributeBase = 0x40;  // '@': marks at column 1

// Field offsets of the 332-byte record.
constexpr std::size_t kTextField = 161;
constexpr std::size_t kControlOffset = 6;
constexpr std::size_t kTextOffset = 7;
constexpr std::size_t kAttrControlOffset = 168;
constexpr std::size_t kMarksOffset = 169;

// At most 160 bytes, ending before the first zero byte (the record's fields are
// zero-terminated, so nothing after one could survive a store).
std::string_view recordText(std::string_view s) {
  s = s.substr(0, std::min(s.size(), ZEQDataLinePair::kTextCapacity));
  const std::size_t zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

std::string_view rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

bool isBlankChar(char c) { return c == ' '; }

// The indent level of a laid-out line: how many column stops lie at or left of its first
// non-blank column (at most maxLevel), 0 for a blank line or one that starts left of level 1.
int indentLevelOf(std::string_view s, int format, int maxLevel = 10) {
  std::size_t i = 0;
  while (i < s.size() && isBlankChar(s[i])) ++i;
  if (i == s.size()) return 0;
  const int column = static_cast<int>(i) + 1;
  int level = 0;
  for (int l = 1; l <= maxLevel; ++l) {
    if (columnStop(format, l) > column) break;
    level = l;
  }
  return level;
}

// Drops the blanks that placed a line at its level's column.
void dropIndent(std::string& s, int format, int level) {
  if (level <= 0) return;
  const std::size_t n = static_cast<std::size_t>(std::max(0, columnStop(format, level) - 1));
  s.erase(0, std::min(n, s.size()));
}

// The element's line of text (or marks) from `cursor` on into `buffer`, at most a laid-out
// line's bytes; the cursor moves past the join after it, or to the end.
void takePiece(const DocMeta& element, bool ofMarks, std::size_t& cursor, std::string& buffer) {
  const std::string& source = ofMarks ? element.marks : element.text;
  buffer.clear();
  if (cursor == MetaData::kNoCursor || cursor >= source.size()) return;
  const std::size_t at = element.lineEnd(ofMarks, cursor);
  const std::size_t end = at == std::string::npos ? source.size() : at;
  buffer.assign(source, cursor, std::min(end - cursor, MetaData::kLaidOutLineCapacity));
  cursor = at == std::string::npos ? source.size() : at + kBreak.size();
}

}  // namespace

// ---- ZEQDataLinePair ----

void ZEQDataLinePair::clear() {
  textLength = 0;
  marksLength = 0;
  control = 0;
  attrControl = 0;
  text.clear();
  marks.clear();
}

void ZEQDataLinePair::setText(std::uint8_t controlByte, std::string_view lineText) {
  control = controlByte;
  text.assign(recordText(lineText));
  textLength = static_cast<std::uint8_t>(text.size());
}

void ZEQDataLinePair::setMarks(std::uint8_t attrControlByte, std::string_view lineMarks) {
  attrControl = attrControlByte;
  marks.assign(recordText(lineMarks));
  marksLength = static_cast<std::uint8_t>(marks.size());
}

void ZEQDataLinePair::assign(const ZEQDataLinePair& other) {
  if (&other == this) return;
  const Bytes bytes = other.toBytes();
  load(bytes);
}

void ZEQDataLinePair::appendPair(const ZEQDataLinePair& other) {
  const auto join = [](std::string& mine, const std::string& theirs) {
    const std::size_t room = mine.size() < kTextCapacity ? kTextCapacity - mine.size() : 0;
    mine.append(recordText(theirs).substr(0, room));
    mine.resize(std::min(mine.size(), kTextCapacity));
  };
  join(text, other.text);
  join(marks, other.marks);
  textLength = static_cast<std::uint8_t>(text.size());
  marksLength = static_cast<std::uint8_t>(marks.size());
  control = std::max(control, other.control);
  // A raw level (below '@') counts as '@' + level; a byte already '@' + level is kept.
  const int theirs = other.attrControl < kAttributeBase ? other.attrControl + kAttributeBase : other.attrControl;
  attrControl = static_cast<std::uint8_t>(std::max<int>(attrControl, std::min(theirs, 0xFF)));
}

int ZEQDataLinePair::load(std::span<const std::uint8_t> bytes) {
  clear();
  if (bytes.size() < kRecordSize) return -1;
  bytes::ByteReader r(bytes.first(kRecordSize));
  r.skip(kControlOffset);  // reserved word and the two stored lengths, which the texts give again
  control = r.u8();
  text = r.text(kTextField);  // stops at the first zero, at most 161 bytes
  attrControl = r.u8();       // '@' + level as stored: not raised again
  marks = r.text(kTextField);
  if (r.failed()) {
    clear();
    return -1;
  }
  // A field without its zero holds 161 bytes; the text is 160 at most.
  if (text.size() > kTextCapacity) text.resize(kTextCapacity);
  if (marks.size() > kTextCapacity) marks.resize(kTextCapacity);
  textLength = static_cast<std::uint8_t>(text.size());
  marksLength = static_cast<std::uint8_t>(marks.size());
  return 0;
}

ZEQDataLinePair::Bytes ZEQDataLinePair::toBytes() const {
  Bytes out{};
  bytes::ByteWriter w(out);
  // The lengths written are those of the texts written, so the record is consistent even
  // when a caller changed a text without its length.
  const std::string_view t = recordText(text);
  const std::string_view m = recordText(marks);
  w.u32(0);
  w.u8(static_cast<std::uint8_t>(t.size()));
  w.u8(static_cast<std::uint8_t>(m.size()));
  w.u8(control);
  w.text(t, kTextField);
  w.u8(attrControl);
  w.text(m, kTextField);
  w.fill(2);
  static_assert(kTextOffset == 7 && kAttrControlOffset == kTextOffset + kTextField &&
                kMarksOffset == kAttrControlOffset + 1 && kMarksOffset + kTextField + 2 == kRecordSize);
  return out;
}

// ---- MetaData: line splitting and the line-buffer helpers ----

bool MetaData::splitNextLine() {
  if (currentMeta == nullptr || textCursor == kNoCursor || textCursor >= currentMeta->text.size()) return false;
  takePiece(*currentMeta, false, textCursor, lineBuffer_);
  takePiece(*currentMeta, true, marksCursor, marksBuffer_);
  return true;
}

unsigned char foldUpperCaseByte(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 'a' + 'A');
  switch (b) {
    case 0x81: return 'U';   // u diaeresis
    case 0x82: return 0x90;  // e acute -> E acute
    case 0x83: return 'A';   // a circumflex
    case 0x84: return 'A';   // a diaeresis
    case 0x85: return 'A';   // a grave
    case 0x86: return 'A';   // a ring
    case 0x87: return 0x80;  // c cedilla -> C cedilla
    case 0x88: return 'E';   // e circumflex
    case 0x89: return 'E';   // e diaeresis
    case 0x8A: return 'E';   // e grave
    case 0x8B: return 'I';   // i diaeresis
    case 0x8C: return 'I';   // i circumflex
    case 0x8D: return 'I';   // i grave
    case 0x91: return 0x92;  // ae -> AE: a letter of its own, not an accent
    case 0x93: return 'O';   // o circumflex
    case 0x94: return 'O';   // o diaeresis
    case 0x95: return 'O';   // o grave
    case 0x96: return 'U';   // u circumflex
    case 0x97: return 'U';   // u grave
    case 0x98: return 'Y';   // y diaeresis
    case 0xA0: return 'A';   // a acute
    case 0xA1: return 'I';   // i acute
    case 0xA2: return 'O';   // o acute
    case 0xA3: return 'U';   // u acute
    case 0xA4: return 0xA5;  // n tilde -> N tilde: a letter of its own, like ae
    default: return b;
  }
}

int MetaData::foldUpperCase(int first, int last) {
  const int length = static_cast<int>(lineBuffer_.size());
  last = std::min(last, length);
  for (int i = std::max(first, 1); i <= last; ++i) {
    char& c = lineBuffer_[static_cast<std::size_t>(i - 1)];
    c = static_cast<char>(foldUpperCaseByte(static_cast<unsigned char>(c)));
  }
  return last + 1;
}

MetaData::SectionNumberResult MetaData::replaceSectionNumber(std::string_view newNumber, int first, int last) {
  static constexpr std::string_view kWord = "SECTION";
  constexpr int kOldDigits = 5;
  constexpr int kMaxColumn = static_cast<int>(kLineMax);
  std::string& line = lineBuffer_;
  const int length = static_cast<int>(line.size());
  // Columns past the line's end up to 160 count as blanks.
  const auto at = [&](int column) -> char {
    return column >= 1 && column <= length ? line[static_cast<std::size_t>(column - 1)] : ' ';
  };
  const auto isDigitAt = [&](int column) {
    const char c = at(column);
    return column <= length && c >= '0' && c <= '9';
  };

  std::string upper(line);
  for (char& c : upper) c = static_cast<char>(foldUpperCaseByte(static_cast<unsigned char>(c)));
  const std::size_t from = static_cast<std::size_t>(std::max(first, 1) - 1);
  const std::size_t found = from <= upper.size() ? upper.find(kWord, from) : std::string::npos;
  if (found == std::string::npos) return SectionNumberResult::NoSectionWord;

  // The new number may reach the span's last column, never past 160.
  const int limit = std::clamp(last, 0, kMaxColumn);
  const int afterWord = static_cast<int>(found + kWord.size()) + 1;  // column after "SECTION"
  int start = afterWord;
  while (start <= length && isBlankChar(at(start))) ++start;
  const int blanksBefore = start - afterWord;
  for (int k = 0; k < kOldDigits; ++k)
    if (!isDigitAt(start + k)) return SectionNumberResult::BadNumber;
  if (isDigitAt(start + kOldDigits)) return SectionNumberResult::BadNumber;

  const int newLength = static_cast<int>(newNumber.size());
  if (newLength <= kOldDigits) return SectionNumberResult::NotWider;
  const int extra = newLength - kOldDigits;

  // Room on the right: the blanks after the number up to the limit, one of them kept when
  // text follows, so the number never runs into it.
  const int afterNumber = start + kOldDigits;
  int c = afterNumber;
  while (c <= limit && isBlankChar(at(c))) ++c;
  int right = c - afterNumber;
  if (c <= length && !isBlankChar(at(c)) && right > 0) --right;
  // Room on the left: the blanks after "SECTION" but one.
  const int left = std::max(0, blanksBefore - 1);

  const int fromRight = std::min(right, extra);
  const int fromLeft = extra - fromRight;
  if (fromLeft > left) return SectionNumberResult::NoRoom;

  const int newStart = start - fromLeft;
  const int newEnd = newStart + newLength - 1;
  if (newEnd > kMaxColumn) return SectionNumberResult::NoRoom;
  if (static_cast<int>(line.size()) < newEnd) line.resize(static_cast<std::size_t>(newEnd), ' ');
  line.replace(static_cast<std::size_t>(newStart - 1), newNumber.size(), newNumber);
  return SectionNumberResult::Replaced;
}

int MetaData::replaceSpan(std::string_view text, int n, int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(kLineMax));
  if (last < first) return 0;  // no columns to fill
  if (static_cast<int>(lineBuffer_.size()) < last) lineBuffer_.resize(static_cast<std::size_t>(last), ' ');
  const auto from = static_cast<std::size_t>(first - 1);
  const auto width = static_cast<std::size_t>(last - first + 1);
  std::fill_n(lineBuffer_.begin() + static_cast<std::ptrdiff_t>(from), width, ' ');
  fitTextInLine(std::span<char>(lineBuffer_.data() + from, width), static_cast<int>(width), text, n);
  return 1;
}

int fitTextInLine(std::span<char> destination, int width, std::string_view text, int n) {
  width = std::min(width, static_cast<int>(destination.size()));
  if (text.empty() || width <= 0 || n < 1) return 0;
  const int last = static_cast<int>(text.size()) - 1;
  std::string scratch(static_cast<std::size_t>(width), 'x');
  int index = 0;
  for (int piece = 1;; ++piece) {
    if (index > last) return 0;  // the text ran out before the n-th line
    const bool wanted = piece == n;
    std::span<char> target = wanted ? destination : std::span<char>(scratch);
    int limit = width - 1;
    // A word wider than the line is cut at the width, so the text always moves on.
    copyTextToWidth(text, index, last, target, 0, limit, 1);
    if (wanted) {
      int written = limit + 1;
      while (written > 0 && destination[static_cast<std::size_t>(written - 1)] == ' ') --written;
      return written;
    }
    while (index <= last && text[static_cast<std::size_t>(index)] == ' ') ++index;
  }
}

// ---- DocExportMetaEmission ----

DocExportMetaEmission::DocExportMetaEmission(int readMode) : DocExport(readMode) {}

DocExportMetaEmission::~DocExportMetaEmission() = default;

bool DocExportMetaEmission::runWithList(int useAlternate, int recordMode) {
  setOutput(std::make_unique<DEList>());
  return emitMetaList(useAlternate, recordMode);
}

bool DocExportMetaEmission::emitMetaList(int useAlternate, int recordMode) {
  if (elements == nullptr) return false;
  mergePosition.reset();
  layoutTables.reset();
  beginDocument();
  inTableLayout = 0;
  for (DocMeta* e = elements->head(); e != nullptr; e = nextPosition) {
    nextPosition = MyMetaList::next(e);
    currentMeta = (useAlternate && e->alternate != nullptr) ? e->alternate : e;
    textCursor = 0;
    marksCursor = 0;
    const int kind = currentMeta->kind;
    const bool tableLine = kind == element_kind::kBodyText || kind == element_kind::kSecondTextLine ||
                           kind == element_kind::kBlankLine || kind == element_kind::kTableBlankLine;
    if (!recordMode && !tableLine && layoutTables.laidOut()) {
      // Only text lies in a laid-out table; anything else ends it where it stands.
      layoutTables.interrupt();
      if (laysOutTables) endLayoutTable();
    }
    switch (kind) {
      case element_kind::kHeader:
        if (nextSplitLine()) {
          mergePosition.reset();
          emitHeader(recordMode);
        }
        break;
      case element_kind::kTrailer: mergePosition.reset(); break;
      case element_kind::kSecondTextLine:
      case element_kind::kBodyText: {
        mergePosition.reset();
        const int code = currentMeta->kind == element_kind::kSecondTextLine ? element_code::kSecondTextLine
                                                                            : element_code::kBodyText;
        while (nextSplitLine()) {
          if (!recordMode && isLayoutDirective(lineBuffer_)) {
            followDirective(lineBuffer_);
            continue;
          }
          if (!recordMode && laysOutTables && layoutTables.laidOut()) {
            emitLayoutRow(rightTrimmed(lineBuffer_), rightTrimmed(marksBuffer_));
            continue;
          }
          emitTextLine(code, recordMode);
        }
        break;
      }
      case element_kind::kParagraphTitle:
        if (nextSplitLine()) {
          mergePosition.reset();
          emitParagraph(recordMode);
        }
        break;
      case element_kind::kPartLine:
        if (nextSplitLine()) {
          mergePosition.reset();
          emitPart(recordMode);
        }
        break;
      case element_kind::kTableBlankLine:
      case element_kind::kBlankLine:
        if (!recordMode && laysOutTables && layoutTables.laidOut()) {
          emitLayoutBlankRow();
          break;
        }
        if (!recordMode) layoutTables.blank();
        // An item-position line without number or note word is a blank line too; its text
        // stays out.
        beginElement(kind == element_kind::kBlankLine ? element_code::kBlankLine : element_code::kTableBlankLine, 0);
        endBlankLine();
        break;
      case element_kind::kNote:
      case element_kind::kItem:
        if (nextSplitLine()) emitItem(recordMode, 0);
        break;
      default: break;
    }
  }
  if (!recordMode) finishLayoutTables();
  endDocument();
  return true;
}

void DocExportMetaEmission::emitHeader(int recordMode) {
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  beginHeader();
  do {
    formatHeaderLine(out, lineBuffer_, marksBuffer_, marksBuffer_.empty() ? 0 : 1);
    emitLine(out);
    afterHeaderLine();
    out.clear();
  } while (nextSplitLine());
  out = closeHeader();
  popAttributes(out, element_code::kNoAttribute);
  if (!recordMode) emitLine(out);
}

void DocExportMetaEmission::emitPart(int recordMode) {
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(1);
  beginMetaElement();
  beginElement(element_code::kPartLine, 0);
  beginPartTitle(out);
  emitLine(out);
  out.clear();
  pushAttributes(out, element_code::kNoAttribute);
  composeLine(lineBuffer_, marksBuffer_, out, 0, ' ', nullptr);  // a PART is one line
  popAttributes(out, element_code::kNoAttribute);
  lineBreak(out);
  skipNextLine = 0;
  if (!recordMode) emitLine(out);
  closeElement(element_code::kEndOfElement);
  endMetaElement();
}

void DocExportMetaEmission::emitParagraph(int recordMode) {
  ZEQDataLinePair record;
  std::string number = currentMeta->numberText;
  const std::string numberMarks = currentMeta->numberMarks;
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(1);
  beginMetaElement();
  beginElement(element_code::kParagraphTitle, 0);
  beginParagraphTitle(out);
  if (recordMode) {
    // Written back as text: the gap's blanks stay where the number's marks reach into it.
    const std::size_t width = std::max(number.size() + currentMeta->numberGap, numberMarks.size());
    number.append(width - number.size(), ' ');
  } else if (numberMarks.size() > number.size()) {
    number.append(numberMarks.size() - number.size(), ' ');
  } else {
    number.append(currentMeta->numberGap, ' ');
  }
  if (recordMode) skipNextLine = 1;
  composeLine(number, numberMarks, out, 0, ' ', &record);
  const char pad = recordMode ? '\0' : kHardSpace;
  do {
    composeLine(lineBuffer_, marksBuffer_, out, 1, pad, &record);
    out.clear();
    paragraphTitleLine(out);
    emitLine(out);
    out.clear();
    record.clear();
  } while (nextSplitLine());
  closeElement(element_code::kEndOfElement);
  endMetaElement();
}

void DocExportMetaEmission::emitItem(int recordMode, int /*second*/) {
  const int level = currentMeta->code;
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(2);
  beginMetaElement();
  beginMarkup(out, level);
  if (recordMode) skipNextLine = 1;
  beginElement(level, 1);
  bool firstLine = true;
  do {
    if (firstLine) {
      if (currentMeta->kind != element_kind::kNote) {
        if (recordMode) skipNextLine = 1;
        composeLine(currentMeta->numberText, currentMeta->numberMarks, out, 0, ' ', nullptr);
        afterItemNumber(out, static_cast<int>(currentMeta->numberText.size()));
        endComposedLine(out);
      }
    } else if (!paragraphMode) {
      if (recordMode) skipNextLine = 1;
      beginElement(level, 0);
    }
    composeLine(lineBuffer_, marksBuffer_, out, 1, ' ', nullptr);
    firstLine = false;
  } while (nextSplitLine());
  closeElement(level);
  endMetaElement();
}

void DocExportMetaEmission::emitTextLine(int code, int recordMode) {
  ZEQDataLinePair record;
  std::string text(rightTrimmed(lineBuffer_));
  std::string marks(rightTrimmed(marksBuffer_));
  std::string out;
  pushAttributes(out, element_code::kNoAttribute);
  if (mode != 1) setLayoutMode(3);
  beginMetaElement();
  if (paragraphMode) beginElement(element_code::kBlankLine, 0);
  if (!recordMode) {
    std::replace(text.begin(), text.end(), ' ', kHardSpace);
    std::replace(marks.begin(), marks.end(), ' ', kHardSpace);
  } else {
    if (marks.size() > text.size()) text.append(marks.size() - text.size(), ' ');
    int textLevel = 1;
    int marksLevel = 1;
    if (code == element_code::kBodyText) {
      const int format = formatIndex();
      // Level 11 only where level 10 leaves more than a line can hold.
      const auto levelFor = [format](std::string_view s) {
        const int level = indentLevelOf(s, format);
        const auto left =
            s.size() - std::min(s.size(), static_cast<std::size_t>(std::max(0, columnStop(format, level) - 1)));
        return left > ZEQDataLinePair::kTextCapacity ? indentLevelOf(s, format, kColumnLevels) : level;
      };
      textLevel = levelFor(text);
      marksLevel = levelFor(marks);
      dropIndent(text, format, textLevel);
      dropIndent(marks, format, marksLevel);
    }
    // The line travels in the record only.
    record.setText(static_cast<std::uint8_t>(textLevel), text);
    record.setMarks(static_cast<std::uint8_t>(kAttributeBase + marksLevel), marks);
    text.clear();
    marks.clear();
  }
  composeLine(text, marks, out, 1, recordMode ? '\0' : kHardSpace, &record);
  closeElement(element_code::kEndOfElement);
  endMetaElement();
}

}  // namespace zeq
