#include "text/line_pair_text.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>

namespace zeq {

namespace {

constexpr std::array<std::array<unsigned char, kColumnLevels>, 2> kColumnStops = {{
    {22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72},
    {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55},
}};

constexpr unsigned char kHardSpace = 0xB0;

// The column a text line's control byte places its text at. Bytes of 0x80 and above are
// not levels (the byte after a text line may be 0xB0, a hard space, starting a new text
// line): they stand as control 0 does.
int textColumn(int format, unsigned char control) {
  if (control == 0 || control >= 0x80) return 0;
  return columnStop(format, control);
}

// '@' keeps the marks at column 1; '@' + k aligns them with level k.
int marksColumn(int format, unsigned char attrControl) { return columnStop(format, attrControl - '@'); }

// Trailing blanks carry no meaning; the whitespace class also drops a stray CR or tab.
std::string_view trimmedRight(const char* p, std::size_t n) {
  while (n > 0) {
    const char c = p[n - 1];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') break;
    --n;
  }
  return std::string_view(p, n);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int columnStop(int format, int level) {
  if (level <= 0) return 0;
  const auto& row = kColumnStops[format == kAlternateFormat ? 1 : 0];
  return row[static_cast<std::size_t>(std::min(level, kColumnLevels) - 1)];
}

// ---- ZEQLine ----

namespace {

// `line` placed after column - 1 blanks (as it is for column 0), in the buffers the line
// already has: a reader sets every line it reads.
void placeAt(std::string& stored, std::string& placed, std::string_view line, int column) {
  stored.assign(line);
  placed.assign(column > 0 ? static_cast<std::size_t>(column - 1) : 0, ' ');
  placed += stored;
}

}  // namespace

void ZEQLine::setText(unsigned char controlByte, std::string_view lineText, int column) {
  textTaken = 0;
  control = controlByte;
  placeAt(text, indentedText, lineText, column);
}

void ZEQLine::setAttributes(unsigned char attrControlByte, std::string_view marks, int column) {
  attributesTaken = 0;
  hasAttributes = true;
  attrControl = attrControlByte;
  placeAt(attrText, indentedAttrText, marks, column);
}

void ZEQLine::reset() {
  attributesTaken = 0;
  hasAttributes = false;
  attrControl = 0;
  attrText.clear();
  indentedAttrText.clear();
}

bool ZEQLine::isNoteWordAt(int pos) const {
  if (pos < 1 || static_cast<std::size_t>(pos) + 8 > text.size()) return false;
  const char* p = text.data() + (pos - 1);
  if (std::memcmp(p, "SPEC NOTE", 9) == 0 || std::memcmp(p, "REDACTEUR", 9) == 0) return true;
  const auto e = static_cast<unsigned char>(p[1]);
  return p[0] == 'R' && (e == 0x90 || e == 0xC9) && std::memcmp(p + 2, "DACTEUR", 7) == 0;
}

bool ZEQLine::isItemOrNoteAt(int pos) const {
  if (pos < 1 || static_cast<std::size_t>(pos) >= text.size()) return false;
  const std::size_t i = static_cast<std::size_t>(pos - 1);
  if (text[i] == '.' && isDigit(text[i + 1])) return true;
  return isNoteWordAt(pos);
}

bool ZEQLine::startsItemAt(int column) const {
  if (control != 0) {
    if (text.size() < 2) return false;
    return isItemOrNoteAt(1);
  }
  std::size_t i = static_cast<std::size_t>(std::max(column, 1) - 1);
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size()) return false;
  return isItemOrNoteAt(static_cast<int>(i + 1));
}

bool ZEQLine::isParagraphNumber(int part, int* lastNumber) const {
  if (text.empty()) return false;
  const char first = text[0];
  if (part == -1) {
    if (first < '1' || first > '3') return false;
  } else if (part < 1 || part > 3 || first != static_cast<char>('0' + part)) {
    return false;
  }
  // The run of digits and points; every point is followed by a digit 1-9 (so "1." before
  // a blank is no number), and the run ends at a blank or a hard space before the end.
  std::size_t i = 1;
  bool sawPoint = false;
  int number = 0;
  bool inNumber = false;  // in the digits right after the first point
  while (i < text.size() && (isDigit(text[i]) || text[i] == '.')) {
    if (text[i] == '.') {
      if (i + 1 >= text.size() || text[i + 1] < '1' || text[i + 1] > '9') return false;
      inNumber = !sawPoint;
      sawPoint = true;
    } else if (inNumber) {
      // Bounded: a run of 160 digits must not overflow.
      number = number > (INT_MAX - 9) / 10 ? INT_MAX : number * 10 + (text[i] - '0');
    }
    ++i;
  }
  if (!sawPoint || i >= text.size()) return false;
  const auto end = static_cast<unsigned char>(text[i]);
  if (end != ' ' && end != kHardSpace) return false;
  if (lastNumber != nullptr) {
    if (number > 1 && number - 1 > *lastNumber) return false;
    *lastNumber = number;
  }
  return true;
}

int elementKindOf(int code) {
  if (code >= -24 && code <= -1) return 27 + code;
  if (code > 0) return element_kind::kItem;
  return element_kind::kBoundary;
}

// ---- ZEQParser ----

ZEQParser::ZEQParser(int formatIndex) : format_(formatIndex) {}

void ZEQParser::setRange(const char* start, int length) {
  buffer_ = start;
  length_ = start != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0;
  cursor_ = 0;
  lineStart_ = 0;
  lineHeld_ = 0;
  hasSavedLineStart_ = false;
  savedLineStart_ = 0;
  lineCounter_ = 0;
  lineCountBefore_ = 0;
  savedLineCounter_ = 0;
  endState_ = kReading;
}

int ZEQParser::measureLine(int& terminatorLength) const {
  terminatorLength = 0;
  if (buffer_ == nullptr || cursor_ >= length_) return 0;
  const char* b = buffer_;
  const std::size_t end = length_;
  std::size_t p = cursor_;
  while (p < end && b[p] != '\n' && b[p] != '\0') ++p;

  std::size_t lineEnd = end;
  if (p < end && b[p] == '\n') {
    lineEnd = p;
  } else if (p < end) {
    // A NUL before any LF. On the first line (the format line may hold one) or far from
    // the end it is taken as text and the line runs on to the next LF; near the end it
    // ends the line at the region's end. Either way the search stops at the region's end.
    if (cursor_ == 1 || end - cursor_ > kLinePairMaxText) {
      std::size_t q = p + 1;
      while (q < end && b[q] != '\n') ++q;
      lineEnd = q;
    }
  }
  if (lineEnd < end) terminatorLength = 1;  // the LF
  // Only a CR inside the line counts: the byte before an empty line is its control byte.
  if (lineEnd > cursor_ && b[lineEnd - 1] == '\r') {
    --lineEnd;
    ++terminatorLength;
  }
  return static_cast<int>(lineEnd - cursor_);
}

bool ZEQParser::readLine() {
  if (buffer_ == nullptr) return false;
  if (endState_ >= kEndLineDelivered) {
    endState_ = kExhausted;
    return false;
  }
  lineCountBefore_ = lineCounter_;
  if (cursor_ >= length_) {
    endState_ = kEndLineDelivered;
    lineStart_ = length_;
    cursor_ = length_;
    line_.setText(0, {}, 0);
    line_.reset();
    return true;
  }

  lineStart_ = cursor_;
  const auto control = static_cast<unsigned char>(buffer_[cursor_]);
  ++cursor_;
  int t = 0;
  auto n = static_cast<std::size_t>(measureLine(t));
  ++lineCounter_;
  line_.setText(control, trimmedRight(buffer_ + cursor_, std::min(n, kLinePairMaxText)), textColumn(format_, control));
  // Past the whole line, however long: its tail is no line of its own.
  cursor_ += n + static_cast<std::size_t>(t);

  if (cursor_ >= length_ || !isAttributeControl(static_cast<unsigned char>(buffer_[cursor_]))) {
    line_.reset();
    return true;
  }
  const auto a = static_cast<unsigned char>(buffer_[cursor_]);
  ++cursor_;
  n = static_cast<std::size_t>(measureLine(t));
  ++lineCounter_;
  line_.setAttributes(a, trimmedRight(buffer_ + cursor_, std::min(n, kLinePairMaxText)), marksColumn(format_, a));
  cursor_ += n + static_cast<std::size_t>(t);
  return true;
}

void ZEQParser::holdLine() {
  lineHeld_ = 1;
  line_.textTaken = 0;
  line_.attributesTaken = 0;
}

void ZEQParser::saveRewindPoint() {
  hasSavedLineStart_ = true;
  savedLineStart_ = lineStart_;
  savedLineCounter_ = lineCountBefore_;
}

bool ZEQParser::rewind() {
  if (!hasSavedLineStart_) return false;
  cursor_ = std::min(savedLineStart_, length_);
  lineCounter_ = savedLineCounter_;
  endState_ = kReading;
  hasSavedLineStart_ = false;
  lineHeld_ = 0;
  return true;
}

}  // namespace zeq
