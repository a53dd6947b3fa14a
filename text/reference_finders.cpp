#include "text/reference_finders.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "model/standard_numbers.hpp"

namespace zeq {

namespace {

constexpr std::string_view kLineJoin = "<br>";
constexpr std::string_view kLetters = "ABCDEFGZ";

bool isSeparatorByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == ' ' || b == 0xB0 || b == 0xFF;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The scan works on indices into one range; the range's end counts as a separator.
class Range {
 public:
  explicit Range(std::string_view s) : s_(s), n_(static_cast<int>(s.size())) {}

  int size() const { return n_; }
  bool has(int i) const { return i >= 0 && i < n_; }
  char at(int i) const { return s_[static_cast<std::size_t>(i)]; }
  bool digit(int i) const { return has(i) && isDigit(at(i)); }
  bool separator(int i) const { return i >= n_ || (i >= 0 && isSeparatorByte(at(i))); }
  bool lineJoinAt(int i) const {
    return i >= 0 && i + 4 <= n_ && s_.substr(static_cast<std::size_t>(i), 4) == kLineJoin;
  }
  // "<br>" ending right before i.
  bool lineJoinBefore(int i) const { return lineJoinAt(i - 4); }
  // The start of the range, or a separator, "<br>" or "[" right before i.
  bool startsWord(int i) const {
    if (i == 0) return true;
    if (!has(i - 1)) return false;
    return isSeparatorByte(at(i - 1)) || at(i - 1) == '[' || lineJoinBefore(i);
  }
  bool isLast(int i) const { return i == n_ - 1; }
  // Rule 5: after a number of 5 or 8 characters.
  bool endsShort(int i) const {
    return separator(i) || lineJoinAt(i) || (has(i) && (at(i) == '-' || at(i) == ']')) || isLast(i);
  }
  // Rule 6: after an extended number; a ']' does not end it.
  bool endsExtended(int i) const { return separator(i) || lineJoinAt(i) || (has(i) && at(i) == '-') || isLast(i); }

  // Forwards over separators (single bytes) and "<br>"; stops at the range end.
  int skipBlanks(int i) const {
    while (i < n_) {
      if (isSeparatorByte(at(i))) {
        ++i;
      } else if (lineJoinAt(i)) {
        i += 4;
      } else {
        break;
      }
    }
    return i;
  }
  // Backwards from i (inclusive) over separators and "<br>"; -1 when nothing is left.
  int skipBlanksBack(int i) const {
    while (i >= 0) {
      if (isSeparatorByte(at(i))) {
        --i;
      } else if (i >= 3 && lineJoinAt(i - 3)) {
        i -= 4;
      } else {
        break;
      }
    }
    return i;
  }

  std::string_view view() const { return s_; }

 private:
  std::string_view s_;
  int n_;
};

int skipDigitRun(const Range& r, int i) {
  while (r.digit(i)) ++i;
  return i;
}

// The recogniser over a Range; the number's start and length, or nullopt with `index`
// where the scan stopped.
std::optional<int> scanNumber(const Range& r, int& index, int& length) {
  const int i = index;
  length = 0;
  if (!r.digit(i)) return std::nullopt;

  // Lettered: a letter that begins a word, then four digits.
  if (i > 0 && kLetters.find(r.at(i - 1)) != std::string_view::npos && r.startsWord(i - 1)) {
    for (int k = 0; k < 4; ++k) {
      if (!r.digit(i + k)) {
        index = i + k;
        return std::nullopt;
      }
    }
    if (!r.endsShort(i + 4)) {
      index = i + 4;
      return std::nullopt;
    }
    index = i + 4;
    length = 5;
    return i - 1;
  }

  if (r.at(i) > '4' || !r.startsWord(i)) {
    index = skipDigitRun(r, i);
    return std::nullopt;
  }
  if (!r.digit(i + 1)) {
    index = i + 1;
    return std::nullopt;
  }

  // Spaced: "dd dd dd", optionally ".dd" once or twice; the separators are single bytes.
  if (r.has(i + 2) && isSeparatorByte(r.at(i + 2)) && r.digit(i + 3)) {
    if (!r.digit(i + 4)) {
      index = i + 4;
      return std::nullopt;
    }
    if (!r.has(i + 5) || !isSeparatorByte(r.at(i + 5))) {
      index = i + 5;
      return std::nullopt;
    }
    if (!r.digit(i + 6) || !r.digit(i + 7)) {
      index = i + 6;
      return std::nullopt;
    }
    // A character must follow within the range.
    if (!r.has(i + 8)) {
      index = i + 8;
      return std::nullopt;
    }
    if (r.endsShort(i + 8)) {
      index = i + 8;
      length = 8;
      return i;
    }
    int at = i + 8;
    int extended = 8;
    while (extended < 14 && r.has(at) && r.at(at) == '.' && r.digit(at + 1) && r.digit(at + 2) && r.has(at + 3)) {
      extended += 3;
      at += 3;
      if (r.endsExtended(at)) {
        index = at;
        length = extended;
        return i;
      }
    }
    index = at;
    return std::nullopt;
  }

  // Five digits, division 00-16.
  for (int k = 2; k <= 4; ++k) {
    if (!r.digit(i + k)) {
      index = i + k;
      return std::nullopt;
    }
  }
  const bool division = r.at(i) == '0' || (r.at(i) == '1' && r.at(i + 1) <= '6');
  if (!division || !r.endsShort(i + 5)) {
    index = skipDigitRun(r, i);
    return std::nullopt;
  }
  index = i + 5;
  length = 5;
  return i;
}

int refKindOf(int length) {
  switch (length) {
    case 5: return 1;
    case 8: return 3;
    case 11: return 4;
    case 14: return 5;
    default: return 0;
  }
}

// The 0-based range [first, last) of a search from 1-based `start` up to 1-based `*end`,
// clamped to the text.
bool searchRange(std::string_view text, int start, const int* end, std::size_t& first, std::size_t& last) {
  const std::size_t size = text.size();
  last = size;
  if (end != nullptr) last = *end <= 0 ? 0 : std::min(size, static_cast<std::size_t>(*end));
  first = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
  return first < last;
}

}  // namespace

const char* scanReferenceNumber(std::string_view range, int& index) {
  const Range r(range);
  int length = 0;
  const std::optional<int> at = scanNumber(r, index, length);
  return at ? range.data() + *at : nullptr;
}

const char* findReferenceID(std::string_view text, std::string& title, int start, int* end, ReferenceMatch* match) {
  title.clear();
  std::size_t first = 0;
  std::size_t last = 0;
  if (!searchRange(text, start, end, first, last)) return nullptr;
  const Range r(text.substr(first, last - first));

  int numberAt = -1;
  int length = 0;
  for (int p = 0; p < r.size();) {
    while (p < r.size() && !r.digit(p)) ++p;
    if (p >= r.size()) return nullptr;
    int index = p;
    if (const std::optional<int> at = scanNumber(r, index, length)) {
      numberAt = *at;
      break;
    }
    p = std::max(index, p + 1);
  }
  if (numberAt < 0) return nullptr;

  ReferenceMatch m;
  m.position = static_cast<std::int32_t>(first) + numberAt + 1;
  m.length = length;
  m.refKind = refKindOf(length);

  // Backwards: an opening bracket, then the word "section", never before the range.
  if (numberAt >= 8) {
    int k = r.skipBlanksBack(numberAt - 1);
    if (k >= 0 && r.at(k) == '[') {
      m.bracketState = 4;
      k = r.skipBlanksBack(k - 1);
    }
    if (k >= 6) {
      std::string word(r.view().substr(static_cast<std::size_t>(k - 6), 7));
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (word == "section") {
        m.sectionWord = 1;
        const int before = r.skipBlanksBack(k - 7);
        if (m.bracketState == 0 && before >= 0 && r.at(before) == '[') m.bracketState = 1;
      }
    }
  } else if (numberAt > 0 && r.at(numberAt - 1) == '[') {
    m.bracketState = 4;
  }

  // Forwards: closing bracket, dash, opening bracket.
  int q = r.skipBlanks(numberAt + length);
  if (r.has(q) && r.at(q) == ']') {
    if (m.bracketState == 1) m.bracketState = 2;
    if (m.bracketState == 4) m.bracketState = 5;
    ++q;
  }
  q = r.skipBlanks(q);
  if (r.has(q) && r.at(q) == '-') {
    ++q;
  } else if (m.bracketState == 2) {
    m.bracketState = 3;
  }
  q = r.skipBlanks(q);
  if (r.has(q) && r.at(q) == '[') {
    ++q;
    if (m.bracketState != 2 && m.bracketState != 3 && m.bracketState != 5) m.bracketState = 7;
  }
  q = r.skipBlanks(q);

  // Title: the rest of the range, unless another number starts there.
  bool hasTitle = r.has(q);
  if (hasTitle && r.at(q) >= '0' && r.at(q) <= '4') {
    int index = q;
    int otherLength = 0;
    if (scanNumber(r, index, otherLength)) hasTitle = false;
  }
  if (hasTitle) {
    m.titlePosition = static_cast<std::int32_t>(first) + q + 1;
    std::string_view rest = r.view().substr(static_cast<std::size_t>(q));
    bool keep = true;
    if (m.bracketState != 0) {
      int depth = 1;
      std::size_t cut = std::string_view::npos;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '[') {
          ++depth;
        } else if (rest[i] == ']' && --depth == 0) {
          cut = i;
          break;
        }
      }
      if (cut == std::string_view::npos || cut == 0) {
        keep = false;
      } else {
        rest = rest.substr(0, cut);
      }
    }
    if (keep) {
      m.titleLength = static_cast<std::int32_t>(std::min<std::size_t>(rest.size(), kMaxReferenceTitle));
      // "<br>" inside the title reads as one blank.
      title.reserve(std::min<std::size_t>(rest.size(), kMaxReferenceTitle));
      for (std::size_t i = 0; i < rest.size() && title.size() < kMaxReferenceTitle;) {
        if (i > 0 && rest.substr(i, 4) == kLineJoin) {
          title.push_back(' ');
          i += 4;
        } else {
          title.push_back(rest[i++]);
        }
      }
    }
  }

  // The title is not consumed: a later search looks inside it.
  if (end != nullptr) *end = static_cast<int>(first) + q;
  if (match != nullptr) *match = m;
  return text.data() + first + static_cast<std::size_t>(numberAt);
}

const char* findStandardInText(std::string_view text, int start, const int* end, StandardMatch* match) {
  std::size_t first = 0;
  std::size_t last = 0;
  if (!searchRange(text, start, end, first, last) || last - first < 5) return nullptr;

  std::size_t pos = first;
  while (pos < last) {
    std::optional<std::size_t> delimiter;
    // The text's start counts as a line start; '[' is no delimiter, as in the tokenizer.
    const std::size_t at = findStandardNumber(text, pos, last, last, 0, delimiter, false);
    if (at >= last) return nullptr;
    int row = 0;
    if (matchStandardPrefix(row, text, at, last) == 1 && row >= 1) {
      const std::size_t length = measureStandardNumber(row, text, at, last);
      if (length > 0) {
        if (match != nullptr) {
          match->prefixIndex = row;
          match->position = static_cast<std::int32_t>(at + 1);
          match->length = static_cast<std::int32_t>(length);
        }
        return text.data() + at;
      }
    }
    pos = at + 4;
  }
  return nullptr;
}

}  // namespace zeq
