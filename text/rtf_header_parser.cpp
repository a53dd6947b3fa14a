/*
 * Reads the text forward with cursor_ as the one read position, which the token, skipping and
 * collecting methods all move. parseDocument looks for the control words it knows: table groups
 * are skipped, and a header group is read first to count its paragraph marks and then, from the
 * same position, to fill the line slots. Text reaches the slots only through appendToLine, which
 * checks the index. A table or a header subgroup cut off by the end of the text gives a message.
 */
#include "text/rtf_header_parser.hpp"

#include <utility>

#include "store/settings_store.hpp"
#include "store/workspace_calls.hpp"
#include "text/rtf_chars.hpp"

namespace zeq {

namespace {

using rtf_chars::hexValue;
using rtf_chars::isDigit;
using rtf_chars::isLetter;

constexpr char kLeftQuote = '\x91';
constexpr char kRightQuote = '\x92';
constexpr char kNoBreakSpace = '\xA0';

}  // namespace

RTFParse::RTFParse(std::string text, int lineSlots, UserNotices& notices)
    : buffer_(std::move(text)), lines_(static_cast<std::size_t>(lineSlots > 0 ? lineSlots : 0)), notices_(notices) {
  // The converter's buffer ends at its NUL; nothing behind it is RTF.
  end_ = buffer_.find('\0');
  if (end_ == std::string::npos) end_ = buffer_.size();
}

bool RTFParse::hasLine(int index) const {
  return index >= 0 && index < lineSlots() && !lines_[static_cast<std::size_t>(index)].empty();
}

// The view refers to the slot itself, so it holds only while this object lives and no further
// parsing adds to the slot.
std::string_view RTFParse::line(int index) const {
  if (index < 0 || index >= lineSlots()) return {};
  return lines_[static_cast<std::size_t>(index)];
}

void RTFParse::message(const std::string& text) { notices_.warning(text, kApplicationName, NoticeIcon::Information); }

// at() yields NUL from end_ on, which is neither letter nor digit, so the loops stop there by
// themselves. "\fs24 x" at position 0 gives nameEnd 3, numberEnd 5 and next 6; a second blank
// would remain text.
RTFParse::WordSpan RTFParse::wordAt(std::size_t i) const {
  WordSpan w;
  std::size_t j = i + 1;
  while (isLetter(at(j))) ++j;
  w.nameEnd = j;
  // A minus belongs to the word only before a digit; otherwise it stays in the text.
  if (at(j) == '-' && isDigit(at(j + 1))) ++j;
  while (isDigit(at(j))) ++j;
  w.numberEnd = j;
  w.next = at(j) == ' ' ? j + 1 : j;
  return w;
}

std::size_t RTFParse::escapeAt(std::size_t i, std::string* out) const {
  if (at(i) != '\\') return 0;
  const char n = at(i + 1);
  if (n == '\\' || n == '{' || n == '}') {
    if (out != nullptr) *out = std::string(1, n);
    return 2;
  }
  if (!isLetter(n)) return 0;
  const WordSpan w = wordAt(i);
  const std::string_view name(buffer_.data() + i + 1, w.nameEnd - i - 1);
  // The whole name has to match, so "\lquotes" is no escape. The length covers the delimiting
  // blank: "\lquote x" gives 8.
  if (name != "lquote" && name != "rquote") return 0;
  if (out != nullptr) *out = std::string(1, name == "lquote" ? kLeftQuote : kRightQuote);
  return w.next - i;
}

RtfToken RTFParse::nextToken() {
  if (cursor_ >= end_) return {RtfTokenKind::End, {}};
  const char c = buffer_[cursor_];
  switch (c) {
    case '\r':
    case '\n': {
      const std::size_t start = cursor_++;
      if (c == '\r' && at(cursor_) == '\n') ++cursor_;
      return {RtfTokenKind::LineEnd, buffer_.substr(start, cursor_ - start)};
    }
    // A semicolon is a token of its own only where a token starts; within a run readTextRun keeps
    // it as text.
    case ';': ++cursor_; return {RtfTokenKind::Semicolon, ";"};
    case '{': ++cursor_; return {RtfTokenKind::GroupStart, "{"};
    case '}': ++cursor_; return {RtfTokenKind::GroupEnd, "}"};
    case '\\':
      // Tested first so that "\{" or a quote word opens a text run; an escaped brace therefore
      // never counts as a group brace.
      if (escapeAt(cursor_, nullptr) > 0) return readTextRun();
      return readControl();
    default: return readTextRun();
  }
}

RtfToken RTFParse::readControl() {
  const std::size_t start = cursor_;
  const char n = at(start + 1);
  if (isLetter(n)) {
    const WordSpan w = wordAt(start);
    const std::string_view name(buffer_.data() + start + 1, w.nameEnd - start - 1);
    cursor_ = w.next;
    if (name == "tab") return {RtfTokenKind::Tab, "\\tab"};
    if (name == "ul") return {RtfTokenKind::Underline, buffer_.substr(start, w.numberEnd - start)};
    if (name == "pard") return {RtfTokenKind::ParagraphDefaults, "\\pard"};
    if (name == "par") return {RtfTokenKind::ParagraphMark, "\\par"};
    return {RtfTokenKind::ControlWord, buffer_.substr(start, w.numberEnd - start)};
  }
  switch (n) {
    case '~': cursor_ = start + 2; return {RtfTokenKind::NoBreakSpace, std::string(1, kNoBreakSpace)};
    case '*': cursor_ = start + 2; return {RtfTokenKind::IgnorableDestination, "\\*"};
    case '\'': {
      // Two hexadecimal digits make the byte; fewer make nothing (and are used up).
      std::size_t p = start + 2;
      int value = 0;
      int digits = 0;
      // "\'e9" gives 14 * 16 + 9 = 233; "\'4" followed by a blank gives an empty text.
      while (digits < 2 && hexValue(at(p)) >= 0) {
        value = value * 16 + hexValue(at(p));
        ++digits;
        ++p;
      }
      cursor_ = p;
      return {RtfTokenKind::HexChar, digits == 2 ? std::string(1, static_cast<char>(value)) : std::string()};
    }
    case '\0':
    case '\r':
    case '\n':
      // A lone backslash: the line end (or the end) after it is read on its own.
      cursor_ = start + 1;
      return {RtfTokenKind::ControlWord, "\\"};
    default:
      // Any other control symbol (\-, \_, \|, \:): ignored.
      cursor_ = start + 2;
      return {RtfTokenKind::ControlWord, buffer_.substr(start, 2)};
  }
}

RtfToken RTFParse::readTextRun() {
  std::string out;
  std::size_t p = cursor_;
  std::string escaped;
  while (p < end_) {
    const char c = buffer_[p];
    if (c == '{' || c == '}' || c == '\r' || c == '\n') break;
    if (c == '\\') {
      if (const std::size_t e = escapeAt(p, &escaped); e > 0) {
        out += escaped;
        p += e;
        continue;
      }
      if (isLetter(at(p + 1))) {
        const WordSpan w = wordAt(p);
        // Met only after the run has begun: a \tab where a token starts goes to readControl and
        // becomes a Tab token, for which the header reading adds two blanks.
        if (std::string_view(buffer_.data() + p + 1, w.nameEnd - p - 1) == "tab") {
          // Four blanks; the blank that delimits the word stays in the run.
          out += "    ";
          p = w.numberEnd;
          continue;
        }
      }
      break;
    }
    out += c;
    ++p;
  }
  cursor_ = p;
  return {RtfTokenKind::Text, std::move(out)};
}

// A slotCount of 0 rejects every index, which is how the counting pass reads a header without
// storing its text.
void RTFParse::appendToLine(int slotCount, int index, std::string_view text) {
  // Text beyond the last slot has nowhere to go and is dropped.
  if (index < 0 || index >= slotCount || index >= lineSlots()) return;
  lines_[static_cast<std::size_t>(index)] += text;
}

bool RTFParse::skipGroupRest() {
  // The caller already stands inside the group, so this counts only groups opened further in: in
  // "a{b}c}" it goes to 1 and back to 0, and the last brace ends the skip.
  std::size_t open = 0;
  for (;;) {
    const RtfToken t = nextToken();
    switch (t.kind) {
      case RtfTokenKind::End: return false;
      case RtfTokenKind::GroupStart: ++open; break;
      case RtfTokenKind::GroupEnd:
        if (open == 0) return true;
        --open;
        break;
      default: break;
    }
  }
}

int RTFParse::collectGroup(int depth, bool skipping, int slotCount, int* lineIndex) {
  for (;;) {
    const RtfToken t = nextToken();
    switch (t.kind) {
      case RtfTokenKind::End: return kEndOfText;
      case RtfTokenKind::GroupEnd: return kGroupClosed;
      case RtfTokenKind::GroupStart:
        // Each level is one recursive call, so the cap bounds the stack depth; skipGroupRest
        // counts in a loop instead. Paragraph marks in such a group are not counted either.
        if (depth >= kMaxGroupDepth) {
          // Too deep to be a real header: its text is not taken.
          if (!skipGroupRest()) return kEndOfText;
        } else if (collectGroup(depth + 1, skipping, slotCount, lineIndex) == kEndOfText) {
          return kEndOfText;
        }
        break;
      case RtfTokenKind::Text:
      case RtfTokenKind::HexChar:
      case RtfTokenKind::NoBreakSpace:
        if (!skipping && lineIndex != nullptr) appendToLine(slotCount, *lineIndex, t.text);
        break;
      case RtfTokenKind::Tab:
        if (!skipping && lineIndex != nullptr) appendToLine(slotCount, *lineIndex, "  ");
        break;
      case RtfTokenKind::ParagraphMark:
        if (!skipping && lineIndex != nullptr) ++*lineIndex;
        break;
      // `skipping` is passed by value, so this covers the rest of the group and its subgroups, and
      // the group around it goes on as before.
      case RtfTokenKind::IgnorableDestination: skipping = true; break;
      default: break;
    }
  }
}

// `marks` is the count and the current slot in one: in "A\par B\par" the text "A" goes to slot 0,
// "B" to slot 1, and marks ends at 2.
int RTFParse::parseHeader(bool filling, int slotCount, int& marks) {
  marks = 0;
  const int slots = filling ? slotCount : 0;
  for (;;) {
    const RtfToken t = nextToken();
    switch (t.kind) {
      case RtfTokenKind::End: return kHeaderNotClosed;
      case RtfTokenKind::GroupEnd: return 0;
      case RtfTokenKind::GroupStart:
        if (collectGroup(1, false, slots, &marks) == kEndOfText) {
          message("RTFParse::parseHeader: End-of-file encountered.");
          return kEndOfText;
        }
        break;
      case RtfTokenKind::Text:
      case RtfTokenKind::HexChar:
      case RtfTokenKind::NoBreakSpace: appendToLine(slots, marks, t.text); break;
      case RtfTokenKind::Tab: appendToLine(slots, marks, "  "); break;
      case RtfTokenKind::ParagraphMark: ++marks; break;
      default: break;
    }
  }
}

void RTFParse::skipTableGroup(const char* operation) {
  if (!skipGroupRest()) message(std::string("RTFParse::") + operation + ": End-of-file encountered.");
}

void RTFParse::parseFontTbl() { skipTableGroup("parseFontTbl"); }
void RTFParse::parseColorTbl() { skipTableGroup("parseColorTbl"); }
void RTFParse::parseStyleSheet() { skipTableGroup("parseStyleSheet"); }
void RTFParse::parseInfo() { skipTableGroup("parseInfo"); }

void RTFParse::parseDocument() {
  for (;;) {
    const RtfToken t = nextToken();
    if (t.kind == RtfTokenKind::End) return;
    // The size test drops a lone backslash, which has no name to compare.
    if (t.kind != RtfTokenKind::ControlWord || t.text.size() < 2) continue;
    std::size_t nameEnd = 1;
    while (nameEnd < t.text.size() && isLetter(t.text[nameEnd])) ++nameEnd;
    const std::string_view name = std::string_view(t.text).substr(1, nameEnd - 1);
    if (name == "fonttbl") {
      parseFontTbl();
    } else if (name == "colortbl") {
      parseColorTbl();
    } else if (name == "stylesheet") {
      parseStyleSheet();
    } else if (name == "info") {
      parseInfo();
    } else if ((name == "header" || name == "headerr") && lineCount_ == 0) {
      // Once a header has given lines, later header groups would only add to them.
      const std::size_t saved = cursor_;
      int marks = 0;
      if (parseHeader(false, 0, marks) == 0) {
        lineCount_ = marks;
        if (marks > 0) {
          // Back to just behind the control word, so that the filling pass reads the same tokens
          // and must reach the same count.
          cursor_ = saved;
          int filled = 0;
          if (parseHeader(true, lineSlots(), filled) != 0 || filled != marks)
            message("RTFParse::parseDocument: Error processing header text.");
        }
      }
      // The rest of the group around the header; in a usual document that is the rest of
      // the document.
      collectGroup(0, true, 0, nullptr);
    }
  }
}

}  // namespace zeq
