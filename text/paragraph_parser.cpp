/*
 * Turns an imported text into levelled paragraph entries, one unit of the text at a time.
 * collectBlock calls nextParagraph until a unit ends or the block is full; nextParagraph reads a
 * line's start with classifyLine and places inside a line with classifyItem, then fixes the
 * paragraph's end and level. They share s_: at() stops at s_.lineEnd, so that field must be set
 * for a line before the line is read. The depth and numbers left by earlier paragraphs decide the
 * next level and, in unitEndsAtNextLine, whether a line opens a new unit.
 */
#include "text/paragraph_parser.hpp"

#include <algorithm>
#include <utility>

namespace zeq {

namespace {

constexpr std::size_t npos = std::string::npos;
// Both note words take nine bytes, and so does the accented form, its E being one ANSI byte.
constexpr std::size_t kNoteWordLength = 9;
// The first colon behind a note word stands at most this far from the word's start.
constexpr std::size_t kNoteColonLast = 28;
// A PART line longer than this is cut at its first marker.
constexpr std::size_t kPartLineLength = 28;
// Nine digits reach 999999999 at most, which a 32-bit int holds, so the sum in parseNumber cannot
// overflow.
constexpr int kMaxNumberDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

PARParse::PARParse(std::string text, bool numberedFlag) : text_(std::move(text)) {
  // Tabs read as blanks everywhere a paragraph can begin.
  std::replace(text_.begin(), text_.end(), '\t', ' ');
  s_.numberedFlag = numberedFlag;
  // The step functions read the first line before any paragraph is taken.
  s_.lineEnd = lineEndFrom(0);
}

std::string_view PARParse::entryText(const ParagraphEntry& entry) const {
  if (entry.flags == kUncertaintyNoteLevel) return kUncertaintyNoteText;
  if (entry.offset >= text_.size()) return {};
  return std::string_view(text_).substr(entry.offset, static_cast<std::size_t>(std::max(entry.length, 0)));
}

std::size_t PARParse::lineEndFrom(std::size_t start) const {
  const std::size_t crlf = text_.find("\r\n", start);
  return crlf == npos ? text_.size() : crlf;
}

std::size_t PARParse::skipBlanks(std::size_t pos) const {
  while (isBlank(at(pos))) ++pos;
  return pos;
}

std::size_t PARParse::skipWord(std::size_t pos) const {
  while (at(pos) != '\0' && !isBlank(at(pos))) ++pos;
  return skipBlanks(pos);
}

int PARParse::parseNumber(std::size_t pos, std::size_t& after) const {
  if (!isDigit(at(pos)) || at(pos) == '0') return -1;
  int value = 0;
  int digits = 0;
  std::size_t i = pos;
  for (; isDigit(at(i)); ++i) {
    if (++digits > kMaxNumberDigits) return -1;
    value = value * 10 + (at(i) - '0');
  }
  const char c = at(i);
  // The line's end arrives here as NUL. A letter right behind the digits refuses the number: "12A"
  // gives -1 and leaves after untouched.
  if (c != '\0' && c != '\t' && c != ' ' && c != '.' && c != '\r' && c != '\n') return -1;
  after = i;
  return value;
}

bool PARParse::startsWithWord(std::size_t pos, std::string_view upperWord) const {
  for (std::size_t k = 0; k < upperWord.size(); ++k)
    if (upperAscii(at(pos + k)) != upperWord[k]) return false;
  return true;
}

bool PARParse::isNoteWordAt(std::size_t pos) const {
  if (startsWithWord(pos, "SPEC NOTE") || startsWithWord(pos, "REDACTEUR")) return true;
  // The French word with its accented E in ANSI, capital or small.
  const char e = at(pos + 1);
  return upperAscii(at(pos)) == 'R' && (e == '\xC9' || e == '\xE9') && startsWithWord(pos + 2, "DACTEUR");
}

ParagraphKind PARParse::classifyItem(std::size_t& pos, int& number) const {
  // pos and number change only when a marker is recognised, so ".x" or ".0" leaves both alone and
  // falls through to the tests below.
  if (at(pos) == '.') {
    std::size_t after = 0;
    const int n = parseNumber(pos + 1, after);
    if (n > 0) {
      number = n;
      pos = skipBlanks(after);
      return ParagraphKind::Item;
    }
  }
  if (isNoteWordAt(pos)) {
    for (std::size_t i = pos + kNoteWordLength; i <= pos + kNoteColonLast && at(i) != '\0'; ++i) {
      if (at(i) == ':') {
        number = 0;
        pos = skipBlanks(i + 1);
        return ParagraphKind::Note;
      }
    }
  }
  return at(pos) == '\0' ? ParagraphKind::Empty : ParagraphKind::Text;
}

ParagraphKind PARParse::classifyLine(std::size_t& pos, int& first, int& second) const {
  first = 0;
  second = 0;
  const char c = at(pos);
  const bool numberStart = s_.numberedFlag ? (c >= '1' && c <= '9') : (c >= '1' && c <= '3');
  if (numberStart) {
    std::size_t after = 0;
    const int b = parseNumber(pos, after);
    if (b > 0) {
      std::size_t after2 = 0;
      // For "2.3 Scope" b is 2 and n is 3. "100.1" is no heading, and the period keeps it from
      // being a numbered line too.
      const int n = (b < 100 && at(after) == '.') ? parseNumber(after + 1, after2) : -1;
      if (n > 0) {
        first = b;
        second = n;
        pos = skipBlanks(after2);
        return ParagraphKind::Heading;
      }
      if (s_.numberedFlag && at(after) == ' ') {
        first = b;
        pos = skipBlanks(after);
        return ParagraphKind::NumberedLine;
      }
    }
  }
  for (const std::string_view word : {std::string_view("PART "), std::string_view("PARTIE ")}) {
    if (!startsWithWord(pos, word)) continue;
    const std::size_t q = skipBlanks(pos + word.size());
    std::size_t after = 0;
    first = parseNumber(q, after);
    pos = first > 0 ? skipBlanks(after) : q;
    return ParagraphKind::PartLine;
  }
  int number = 0;
  const ParagraphKind kind = classifyItem(pos, number);
  if (kind == ParagraphKind::Item) second = number;
  return kind;
}

void PARParse::setItemDepth(int number) {
  int& d = s_.depth;
  auto& numbers = s_.numberStack;
  if (number == 1) {
    // The deepest level takes further first items as siblings.
    if (d < kMaxDepth) ++d;
    numbers[static_cast<std::size_t>(d)] = 1;
    return;
  }
  while (number != numbers[static_cast<std::size_t>(d)] + 1 && d > 1) --d;
  numbers[static_cast<std::size_t>(d)] = number;
}

ParagraphKind PARParse::scanToMarker(ParagraphKind kind, int number, std::size_t& pos, int& foundNumber) {
  if (kind == ParagraphKind::Item) setItemDepth(number);
  for (;;) {
    std::size_t q = pos;
    int n = 0;
    const ParagraphKind k = classifyItem(q, n);
    if (k != ParagraphKind::Text) {
      foundNumber = n;
      return k;
    }
    // Markers are tried at word starts only, so the ".4" in "A.4" is passed over. The loop ends on
    // any line, as its end is classified Empty.
    pos = skipWord(pos);
  }
}

int PARParse::itemLevel() const {
  const auto d = static_cast<std::size_t>(s_.depth);
  int level = paragraphLevelByDepth[d];
  // The same number as the level above: it may as well continue that level.
  if (d >= 3 && s_.numberStack[d] == s_.numberStack[d - 1]) level |= kParagraphUncertain;
  return level;
}

// Depths 0 and 1 map to level 0, the level of PART lines and headings, so a note there is raised
// to 1.
int PARParse::noteLevel() const { return std::max<int>(paragraphLevelByDepth[static_cast<std::size_t>(s_.depth)], 1); }

std::size_t PARParse::noteEnd(std::size_t start, std::size_t pos) {
  std::size_t q = pos;
  for (;;) {
    int n = 0;
    if (scanToMarker(ParagraphKind::Note, 0, q, n) != ParagraphKind::Item) return q;
    // An item marker inside the note's sentence ("see clause .4 of ...") does not end it;
    // one after a period or colon, or with only blanks before it, does.
    std::size_t b = q;
    while (b > start && isBlank(text_[b - 1])) --b;
    if (b == start || text_[b - 1] == '.' || text_[b - 1] == ':') return q;
    q = skipWord(q);
  }
}

std::size_t PARParse::trimmedEnd(std::size_t start, std::size_t end) const {
  while (end > start && isBlank(text_[end - 1])) --end;
  return end;
}

bool PARParse::unitEndsAtNextLine() {
  if (s_.nextLine == npos) return true;
  const std::size_t currentEnd = s_.lineEnd;
  const std::size_t start = s_.nextLine;
  // The next line is read as it will be read once it is taken: up to its own end.
  s_.lineEnd = lineEndFrom(start);
  std::size_t pos = skipBlanks(start);
  int first = 0;
  int second = 0;
  const ParagraphKind kind = classifyLine(pos, first, second);
  const auto& numbers = s_.numberStack;
  bool ends = false;
  switch (kind) {
    case ParagraphKind::PartLine: ends = first == numbers[0] + 1; break;
    case ParagraphKind::Heading:
      ends = (second == 1 && first == numbers[1] + 1) || (first == numbers[1] && second == s_.lastParagraphNumber + 1);
      break;
    case ParagraphKind::Item: ends = numbers[1] == 0 && second == s_.lastParagraphNumber + 1; break;
    case ParagraphKind::NumberedLine: ends = first == numbers[1] + 1; break;
    case ParagraphKind::Note: ends = s_.depth == 0; break;
    default: break;
  }
  if (ends) {
    s_.lineEnd = currentEnd;
    return true;
  }
  // The line continues the unit; the next call reads it as the inside of a line.
  s_.cursor = skipBlanks(start);
  s_.nextLine = s_.lineEnd < text_.size() ? s_.lineEnd + 2 : npos;
  s_.continued = true;
  return false;
}

int PARParse::nextParagraph(int& length, std::size_t& offset) {
  if (s_.cursor >= text_.size()) return kNoParagraphLeft;
  // Inside a line: behind a marker, or on a line that continues the unit (an empty one
  // included, so that every empty line gives an empty paragraph).
  const bool inside = s_.started && (s_.continued || at(s_.cursor) != '\0');
  const std::size_t start = inside ? s_.cursor : npos;
  s_.continued = false;

  ParagraphKind kind;
  std::size_t pos = 0;
  std::size_t begin = 0;
  int first = 0;
  int second = 0;
  if (start != npos) {
    begin = start;
    pos = start;
    kind = classifyItem(pos, second);
  } else {
    if (s_.started && s_.nextLine == npos) return kNoParagraphLeft;
    const std::size_t lineStart = s_.started ? s_.nextLine : 0;
    s_.started = true;
    s_.lineEnd = lineEndFrom(lineStart);
    s_.nextLine = s_.lineEnd < text_.size() ? s_.lineEnd + 2 : npos;
    begin = skipBlanks(lineStart);
    pos = begin;
    kind = classifyLine(pos, first, second);
    if (kind == ParagraphKind::Heading) s_.numberedFlag = false;
  }

  std::size_t end = begin;
  int level = 0;
  int found = 0;
  switch (kind) {
    case ParagraphKind::Item:
      end = pos;
      // The search begins behind the item's own number, or it would stop there at once. It also
      // sets the depth that itemLevel reads, so it must come first.
      scanToMarker(ParagraphKind::Item, second, end, found);
      level = itemLevel();
      break;
    case ParagraphKind::Note:
      end = noteEnd(begin, pos);
      level = noteLevel();
      break;
    case ParagraphKind::Text:
      end = begin;
      while (at(end) != '\0') ++end;
      level = paragraphLevelByDepth[static_cast<std::size_t>(s_.depth)];
      break;
    case ParagraphKind::Empty:
      end = begin;
      level = paragraphLevelByDepth[static_cast<std::size_t>(s_.depth)];
      break;
    case ParagraphKind::PartLine: {
      end = begin;
      while (at(end) != '\0') ++end;
      if (end - begin > kPartLineLength) {
        std::size_t q = begin + 4;
        const ParagraphKind k = scanToMarker(ParagraphKind::Text, 0, q, found);
        if (k == ParagraphKind::Item || k == ParagraphKind::Note) end = q;
      }
      s_.depth = 0;
      s_.numberStack[0] = first;
      // One less than the part number puts the part's first heading next in sequence: after PART 2
      // the value 1 lets 2.1 end the unit.
      s_.numberStack[1] = first - 1;
      level = 0;
      break;
    }
    case ParagraphKind::Heading:
    case ParagraphKind::NumberedLine: {
      end = pos;
      scanToMarker(ParagraphKind::Text, 0, end, found);
      for (std::size_t i = begin; i < end; ++i) {
        // Only the first no-break space becomes a blank; one byte replaces one byte, so offsets
        // stay valid.
        if (text_[i] == '\xA0') {
          text_[i] = ' ';
          break;
        }
      }
      s_.depth = 1;
      s_.numberStack[1] = first;
      s_.lastParagraphNumber = second;
      level = 0;
      break;
    }
  }

  offset = begin;
  length = static_cast<int>(trimmedEnd(begin, end) - begin);
  // The untrimmed end leaves the cursor on the next marker or at the line's end. The look-ahead
  // below can change s_, so it runs only in the second case.
  s_.cursor = end;
  int flags = level;
  if (at(s_.cursor) == '\0' && unitEndsAtNextLine()) flags |= kParagraphEndsUnit;
  return flags;
}

int PARParse::collectBlock(ParagraphBlock& block) {
  // Marks are entry indices of this block.
  markStack_.fill(0);
  int filled = 0;
  while (filled < ParagraphBlock::kEntries) {
    // nextParagraph moves the cursor, depth and numbers; this copy lets an item be read again for
    // the next block.
    const State before = s_;
    int length = 0;
    std::size_t offset = 0;
    const int flags = nextParagraph(length, offset);
    if (flags == kNoParagraphLeft) break;
    const bool uncertain = (flags & kParagraphUncertain) != 0;
    if (uncertain && filled + 1 >= ParagraphBlock::kEntries) {
      // No room for its note: the item opens the next block instead.
      s_ = before;
      break;
    }
    ParagraphEntry& e = block.entries[static_cast<std::size_t>(filled++)];
    e.flags = static_cast<std::uint8_t>(flags & 0x0F);
    e.length = length;
    e.offset = offset;

    if (s_.depth > markDepth_) {
      while (markDepth_ < s_.depth) {
        ++markDepth_;
        // A deeper level inherits the mark above it, so items nested below an uncertain item's
        // depth still find that mark.
        markStack_[static_cast<std::size_t>(markDepth_)] = markStack_[static_cast<std::size_t>(markDepth_ - 1)];
      }
    } else if (s_.depth < markDepth_) {
      markDepth_ = s_.depth;
    }
    if (uncertain) {
      // filled already counts the item, so the mark is its 1-based index and 0 can mean none.
      markStack_[static_cast<std::size_t>(markDepth_)] = filled;
      ParagraphEntry& note = block.entries[static_cast<std::size_t>(filled++)];
      note.flags = kUncertaintyNoteLevel;
      note.length = static_cast<int>(kUncertaintyNoteText.size());
      note.offset = 0;
    }
    if ((flags & kParagraphEndsUnit) != 0) break;
  }
  block.count = filled;
  if (filled == 0) return 0;

  // The items behind an uncertain item, to the block's end at its depth or deeper, read
  // as one level higher.
  int last = 0;
  for (int i = filled; i >= 1; --i) {
    if (block.entries[static_cast<std::size_t>(i - 1)].flags != kUncertaintyNoteLevel) {
      last = i;
      break;
    }
  }
  // A heading, .1, .1 (uncertain), its note and .2 make entries 1 to 5. The mark is 3 and last is
  // 5, so the .2 goes from level 2 to 1 while the uncertain item keeps its level. Had the block
  // ended back at depth 2, the mark there would be 0 and nothing would be lowered.
  const int mark = markStack_[static_cast<std::size_t>(markDepth_)];
  if (mark > 0 && mark < last) {
    for (int i = mark + 1; i <= last; ++i) {
      ParagraphEntry& e = block.entries[static_cast<std::size_t>(i - 1)];
      // Level 0 is left alone, as the unsigned byte would wrap to 255.
      if (e.flags != kUncertaintyNoteLevel && e.flags > 0) --e.flags;
    }
  }
  return 1;
}

}  // namespace zeq
