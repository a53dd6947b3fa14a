/*
 * Edits the lines of a section in place: replaces text, drops notes, re-wraps and renumbers items,
 * and finds or changes cited standards. The passes over a section start at its first body line and
 * leave header lines alone. The text of a line and its marks run in parallel, one mark per
 * character, so the helpers that cut, pad or replace do it to both. Replacements are tried on a
 * copy of the line, trimmed, and stored only when the result fits kMaxLineText. The editing passes
 * return how many things they changed, 0 meaning the text is as it was.
 */
#include "tools/section_editor/batch_runs.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "text/layout_directives.hpp"
#include "text/line_pair_text.hpp"
#include "text/reference_finders.hpp"

namespace zeq::section_editor {

namespace {

// This byte ends a number just as a blank does, but firstNonBlank and trimRight do not take it for
// a blank, so a line holding only hard blanks is not empty.
constexpr char kHardBlank = static_cast<char>(0xB0);

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the length of `s` when there is nothing but blanks, so the result can go straight into
// remove_prefix and isEmptyText can compare it with the size.
std::size_t firstNonBlank(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? s.size() : p;
}

bool isEmptyText(const TextLine& line) { return firstNonBlank(line.text) == line.text.size(); }

void trimRight(TextLine& line) {
  std::size_t n = line.text.size();
  while (n > 0 && line.text[n - 1] == ' ') --n;
  line.text.resize(n);
  // Also lengthens marks that were shorter than the text, so both have the same length afterwards.
  line.marks.resize(n, kPlain);
}

// Replaces [pos, pos + len) of the line by `with`; the new characters take the mark of
// the first one replaced, or of the one before when nothing is replaced.
void replaceRange(TextLine& line, std::size_t pos, std::size_t len, std::string_view with) {
  // The marks may be shorter than the text; without this the replace on them below could start
  // past their end and throw. `pos` itself must not lie past the end of the text.
  line.marks.resize(line.text.size(), kPlain);
  char mark = kPlain;
  if (len > 0 && pos < line.marks.size())
    mark = line.marks[pos];
  else if (pos > 0 && pos <= line.marks.size())
    mark = line.marks[pos - 1];
  line.text.replace(pos, len, with);
  line.marks.replace(pos, len, std::string(with.size(), mark));
}

// Only `text` is folded, and only its ASCII letters, so `word` must be given in capitals.
bool startsWithCaseless(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

bool isDirective(const TextLine& line) { return line.level == 0 && isLayoutDirective(line.text); }
bool opensTable(const TextLine& line) {
  // "$TABLEEND" begins with "$TABLE" too, so it has to be ruled out or the end of a table would
  // open one.
  return isDirective(line) && startsWithCaseless(line.text, "$TABLE") && !startsWithCaseless(line.text, "$TABLEEND");
}
bool closesTable(const TextLine& line) {
  return isDirective(line) && (startsWithCaseless(line.text, "$END") || startsWithCaseless(line.text, "$TABLEEND"));
}

// ".12" at pos followed by the end, a blank or a hard blank: the length of the number
// (the dot included), else 0.
std::size_t itemNumberAt(std::string_view s, std::size_t pos) {
  // Examples: ".12 Text" gives 3, while ".5mm" and ".1.2" give 0 because something other than a
  // blank follows the digits.
  if (pos + 1 >= s.size() || s[pos] != '.' || !isDigit(s[pos + 1])) return 0;
  std::size_t e = pos + 1;
  while (e < s.size() && isDigit(s[e])) ++e;
  if (e < s.size() && s[e] != ' ' && s[e] != kHardBlank) return 0;
  return e - pos;
}

// "1.12" at pos followed by the end, a blank or a hard blank: the lengths of the part
// digits and of the whole number, else nothing.
struct ParagraphNumber {
  std::size_t partDigits = 0;
  std::size_t length = 0;
};
std::optional<ParagraphNumber> paragraphNumberAt(std::string_view s, std::size_t pos) {
  std::size_t e = pos;
  while (e < s.size() && isDigit(s[e])) ++e;
  const std::size_t partDigits = e - pos;
  // One or two part digits are accepted: "1.12 Title" gives 1 part digit and length 4, "123.4"
  // gives nothing.
  if (partDigits == 0 || partDigits > 2 || e >= s.size() || s[e] != '.') return std::nullopt;
  std::size_t f = e + 1;
  while (f < s.size() && isDigit(s[f])) ++f;
  if (f == e + 1) return std::nullopt;
  // Rejects a longer chain such as "1.12.3" and a measure such as "1.5mm".
  if (f < s.size() && s[f] != ' ' && s[f] != kHardBlank) return std::nullopt;
  return ParagraphNumber{partDigits, f - pos};
}

// "PART 2" / "PARTIE 2" at the line's first non-blank: the PART's number, else 0.
int partNumberOf(const TextLine& line) {
  if (line.level != 0) return 0;
  std::string_view s = line.text;
  s.remove_prefix(firstNonBlank(s));
  std::size_t p = 0;
  if (startsWithCaseless(s, "PARTIE "))
    p = 7;
  else if (startsWithCaseless(s, "PART "))
    p = 5;
  else
    return 0;
  while (p < s.size() && s[p] == ' ') ++p;
  int n = 0;
  std::size_t digits = 0;
  while (p < s.size() && isDigit(s[p]) && digits < 3) n = n * 10 + (s[p++] - '0'), ++digits;
  // The loop stops after three digits, so a fourth one is still standing here and "PART 1234" is
  // refused, as is "PART 2A". "PART 0" cannot be told from no PART at all, since both give 0.
  if (digits == 0 || (p < s.size() && s[p] != ' ' && s[p] != kHardBlank)) return 0;
  return n;
}

// Puts `digits` over the number at [pos, pos + len) of the line, keeping what follows in
// its column: a longer number eats blanks of the run after it (one stays), a shorter one
// adds blanks there. True when the text changed.
bool setNumber(TextLine& line, std::size_t pos, std::size_t len, const std::string& number) {
  // Equal numbers return early, so callers count only lines whose text really changes.
  if (line.text.compare(pos, len, number) == 0) return false;
  const std::size_t end = pos + len;
  std::size_t run = 0;
  while (end + run < line.text.size() && line.text[end + run] == ' ') ++run;
  const bool more = end + run < line.text.size();  // text follows the blanks
  replaceRange(line, pos, len, number);
  const std::size_t after = pos + number.size();
  if (more && number.size() > len) {
    // ".9  Text" becoming ".10 Text" eats one of the two blanks and Text stays at column 4. With a
    // single blank nothing is eaten and the text moves right by one, since number and text must
    // not run together.
    const std::size_t eat = std::min(number.size() - len, run > 0 ? run - 1 : 0);
    line.text.erase(after, eat);
    line.marks.erase(after, eat);
  } else if (more && number.size() < len && run > 0) {
    const std::size_t add = len - number.size();
    // The added blanks take the mark of the blank that follows the number. replaceRange has
    // already made the marks as long as the text, so the index is valid.
    const char mark = line.marks[after];
    line.text.insert(after, add, ' ');
    line.marks.insert(after, add, mark);
  }
  return true;
}

bool isNoteLine(const TextLine& line) {
  std::string_view s = line.text;
  s.remove_prefix(firstNonBlank(s));
  return startsWithNoteWord(s);
}

// Whether a line begins something of its own: an item, a note, a paragraph, a PART, a
// directive.
bool beginsSomething(const TextLine& line) {
  // Used to find where a note or an item's text stops: continuation lines are those for which this
  // is false. An item number counts at any level and after leading blanks, a paragraph number only
  // at the very start of a level 0 line.
  if (isDirective(line) || isNoteLine(line) || partNumberOf(line) != 0) return true;
  const std::size_t p = firstNonBlank(line.text);
  if (itemNumberAt(line.text, p) != 0) return true;
  return line.level == 0 && p == 0 && paragraphNumberAt(line.text, 0).has_value();
}

// The marks joined text of a paragraph and the wrapping of it.
struct Marked {
  std::string text;
  std::string marks;
};

// Breaks at blanks and never inside a word, so a word wider than `width` gives a line that is too
// wide. The blanks at a break belong to neither line. `all.marks` must be as long as `all.text`,
// and an empty text gives no lines.
std::vector<Marked> wrap(const Marked& all, std::size_t width) {
  std::vector<Marked> out;
  std::size_t pos = 0;
  const std::size_t n = all.text.size();
  while (pos < n) {
    std::size_t end = n;
    if (n - pos > width) {
      // The last blank that lets the line hold `width` characters, else the first after.
      std::size_t b = std::string::npos;
      // Starts at pos + width, one past the last character that fits, because a blank there lets
      // the line be exactly full: "alpha beta gamma" at width 10 finds the blank at 10 and gives
      // "alpha beta" and "gamma". Stopping above `pos` makes each round move forward.
      for (std::size_t i = pos + width; i > pos; --i)
        if (all.text[i] == ' ') {
          b = i;
          break;
        }
      if (b == std::string::npos) b = all.text.find(' ', pos + width);
      if (b != std::string::npos) end = b;
    }
    std::size_t e = end;
    while (e > pos && all.text[e - 1] == ' ') --e;
    out.push_back({all.text.substr(pos, e - pos), all.marks.substr(pos, e - pos)});
    pos = end;
    while (pos < n && all.text[pos] == ' ') ++pos;
  }
  return out;
}

// Both sides of a comparison go through this, so a letter missing from the table matches only
// itself.
char foldCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // The accented small letters of code page 437 that have capitals in it.
  switch (static_cast<unsigned char>(c)) {
    case 0x87: return static_cast<char>(0x80);  // ç
    case 0x81: return static_cast<char>(0x9A);  // ü
    case 0x82: return static_cast<char>(0x90);  // é
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x86: return static_cast<char>(0x8F);  // å
    case 0x91: return static_cast<char>(0x92);  // æ
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0xA4: return static_cast<char>(0xA5);  // ñ
    default: return c;
  }
}

bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
  // The letters of code page 437 (0x80-0xA5, 0xE0-0xEB); the hard blank and the box
  // characters are no part of a word.
  return (u >= 0x80 && u <= 0xA5) || (u >= 0xE0 && u <= 0xEB);
}

bool matchesAt(std::string_view text, std::size_t pos, std::string_view find, bool matchCase) {
  // Keeps the index below within the text; the loop itself has no bound check.
  if (pos + find.size() > text.size()) return false;
  for (std::size_t i = 0; i < find.size(); ++i) {
    const char a = text[pos + i], b = find[i];
    if (matchCase ? a != b : foldCase(a) != foldCase(b)) return false;
  }
  return true;
}

struct Found {
  std::size_t column;
  std::size_t length;
};

// Walks the text with the finder, whose positions count from 1, and turns each match into a
// 0-based offset with trailing punctuation and blanks taken off. The test for a zero byte is
// needed because strchr also finds the terminator of its own string. A match that is nothing but
// punctuation is left out.
std::vector<Found> standardsIn(std::string_view text) {
  std::vector<Found> out;
  int start = 1;
  while (start <= static_cast<int>(text.size())) {
    StandardMatch m;
    if (findStandardInText(text, start, nullptr, &m) == nullptr || m.position < 1 || m.length < 1) break;
    const auto pos = static_cast<std::size_t>(m.position - 1);
    std::size_t len = std::min(static_cast<std::size_t>(m.length), text.size() - pos);
    // The finder takes a sentence's full stop or comma along; the designation has none.
    while (len > 0 && std::strchr(" .,;:)", text[pos + len - 1]) != nullptr && text[pos + len - 1] != '\0') --len;
    while (len > 0 && text[pos + len - 1] == kHardBlank) --len;
    if (len > 0) out.push_back({pos, len});
    // Goes on after the full length the finder reported, not the shortened one, so the punctuation
    // cut off is not searched again.
    start = m.position + std::max(m.length, 1);
  }
  return out;
}

}  // namespace

// All or nothing: a bad line index, a header line, a range past the end of the text or a result
// too long gives false with the line untouched. Trailing blanks are dropped before the length is
// measured. Only text and marks are written back, so the line's level stays.
bool replaceText(SectionText& text, std::size_t line, std::size_t column, std::size_t length, std::string_view with) {
  auto& lines = text.lines();
  if (line >= lines.size() || lines[line].header || column + length > lines[line].text.size()) return false;
  TextLine changed = lines[line];
  replaceRange(changed, column, length, with);
  trimRight(changed);
  if (changed.text.size() > kMaxLineText) return false;
  lines[line].text = std::move(changed.text);
  lines[line].marks = std::move(changed.marks);
  return true;
}

bool startsWithNoteWord(std::string_view text) {
  if (text.size() < 9) return false;
  const std::string_view word = text.substr(0, 9);
  // The accented spelling is accepted with É as code page 437 has it (0x90) and as Windows-1252
  // has it (0xC9). The literals are split after the escape because D, A and C are hex digits and
  // would otherwise be read as part of it. The comparison is case-sensitive.
  const bool note = word == "SPEC NOTE" || word == "REDACTEUR" ||
                    word ==
                        "R\x90" "DACTEUR" ||
                    word ==
                        "R\xC9" "DACTEUR";
  // The word must stand alone: "SPEC NOTE: text" is a note, "SPEC NOTES" is not.
  return note && (text.size() == 9 || text[9] == ':' || text[9] == ' ');
}

// Removes each note with its continuation lines and returns the number of notes, not of lines.
int dropSpecNotes(SectionText& text) {
  auto& lines = text.lines();
  int notes = 0;
  std::size_t i = text.firstBodyLine();
  while (i < lines.size()) {
    if (lines[i].header || !isNoteLine(lines[i])) {
      ++i;
      continue;
    }
    const int level = lines[i].level;
    const std::size_t column = firstNonBlank(lines[i].text);
    std::size_t j = i + 1;
    // A note goes on over lines of its own level until an empty line, a header or something that
    // begins anew. At level 0 a line further left than the note's first word also ends it, as
    // there the indent alone shows what belongs to the note.
    while (j < lines.size() && !lines[j].header && lines[j].level == level && !isEmptyText(lines[j]) &&
           !beginsSomething(lines[j]) && (level != 0 || firstNonBlank(lines[j].text) >= column))
      ++j;
    // One blank line stays between what stood before the note and what follows it.
    const bool blankAfter = j >= lines.size() || isEmptyText(lines[j]);
    std::size_t from = i;
    if (blankAfter && i > text.firstBodyLine() && isEmptyText(lines[i - 1]) && !lines[i - 1].header) from = i - 1;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(j));
    ++notes;
    // The lines have moved up, so the one now at `from` has yet to be looked at.
    i = from;
  }
  return notes;
}

int lineLengthOf(int width) {
  if (width <= 0) width = 660;
  // Integer division: the default of 660 gives 79, and widths of 1 to 8 would give 0, hence the
  // floor of 1.
  return std::max(1, width * 12 / 100);
}

// Joins the lines of each item or text block at levels 1 to kMaxLevel, wraps the result to the
// room its level leaves, and returns the number of blocks that came out different. Tables,
// directives and level 0 lines keep their line breaks.
int reformat(SectionText& text, int lineLength) {
  auto& lines = text.lines();
  const int format = text.columnFormat();
  int changed = 0;
  bool inTable = false;
  for (std::size_t i = text.firstBodyLine(); i < lines.size();) {
    // A reference into the vector: it must not be used after the insert or erase at the end of the
    // round.
    TextLine& first = lines[i];
    if (opensTable(first)) inTable = true;
    if (closesTable(first)) inTable = false;
    if (inTable || first.header || first.level < 1 || first.level > kMaxLevel || isEmptyText(first) ||
        isDirective(first)) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < lines.size() && !lines[j].header && lines[j].level == first.level && !isEmptyText(lines[j]) &&
           !beginsSomething(lines[j]))
      ++j;
    Marked all;
    for (std::size_t k = i; k < j; ++k) {
      const TextLine& line = lines[k];
      std::string_view t = line.text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      std::size_t lead = 0;
      if (k > i) {
        // The first line keeps its leading blanks; later ones lose theirs and are joined by one
        // blank.
        lead = firstNonBlank(t);
        // A blank between two underlined words stays underlined.
        const char before = all.marks.empty() ? kPlain : all.marks.back();
        const char after = lead < line.marks.size() ? line.marks[lead] : kPlain;
        all.text += ' ';
        all.marks += before == after && isUnderlined(before) ? before : kPlain;
      }
      all.text += t.substr(lead);
      // The marks of a stored line may be shorter than its text, so the start is clamped and the
      // missing ones are filled in as plain.
      std::string marks = line.marks.substr(std::min(lead, line.marks.size()), t.size() - lead);
      marks.resize(t.size() - lead, kPlain);
      all.marks += marks;
    }
    // The text column counts from 1, hence the + 1: with a line length of 79 and text from column
    // 9, columns 9 to 79 hold 71 characters. The floor of 20 below keeps deep levels from being
    // cut into slivers, even if their lines then pass the line length.
    const int room = lineLength - textColumnOf(format, first.level) + 1;
    std::vector<Marked> wrapped = wrap(all, static_cast<std::size_t>(std::max(room, 20)));
    // Blocks already wrapped this way are left alone and not counted. Trailing blanks in the
    // stored lines make no difference, but marks that differ or are too short do.
    bool same = wrapped.size() == j - i;
    for (std::size_t k = 0; same && k < wrapped.size(); ++k) {
      const TextLine& line = lines[i + k];
      std::string_view t = line.text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      same = t == wrapped[k].text && std::string_view(line.marks).substr(0, t.size()) == wrapped[k].marks &&
             line.marks.size() >= t.size();
    }
    if (same) {
      i = j;
      continue;
    }
    ++changed;
    const int level = first.level;
    std::size_t k = 0;
    // Existing lines are reused first. Two lines that wrap into three get one inserted at `j`;
    // three that wrap into two lose the last. Either way `i` ends up just behind the block.
    for (; k < wrapped.size() && i + k < j; ++k) {
      lines[i + k].text = std::move(wrapped[k].text);
      lines[i + k].marks = std::move(wrapped[k].marks);
    }
    if (k < wrapped.size()) {
      std::vector<TextLine> more;
      for (; k < wrapped.size(); ++k) more.push_back(TextLine::made(level, wrapped[k].text, wrapped[k].marks));
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(j), more.begin(), more.end());
      i = i + wrapped.size();
    } else {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i + k), lines.begin() + static_cast<std::ptrdiff_t>(j));
      i = i + k;
    }
  }
  return changed;
}

// Numbers paragraphs and items afresh in reading order and returns how many numbers changed. PART
// headings are only read: they set the part and restart the counting. Lines without a number get
// none.
int renumber(SectionText& text) {
  auto& lines = text.lines();
  const int format = text.columnFormat();
  int changed = 0;
  int part = 0;
  int paragraph = 0;
  // Indexed by level from 1; the extra place keeps begin() + level + 1 valid at the deepest level.
  std::vector<int> items(kMaxLevel + 2, 0);
  auto item = [&](TextLine& line, std::size_t pos, std::size_t len, int level) {
    level = std::clamp(level, 1, kMaxLevel);
    ++items[static_cast<std::size_t>(level)];
    // An item restarts the levels below it: items at levels 1, 2, 2, 1 become .1, .1, .2, .2.
    std::fill(items.begin() + level + 1, items.end(), 0);
    if (setNumber(line, pos, len, "." + std::to_string(items[static_cast<std::size_t>(level)]))) ++changed;
  };
  for (std::size_t i = text.firstBodyLine(); i < lines.size(); ++i) {
    TextLine& line = lines[i];
    if (line.header || isDirective(line)) continue;
    if (const int p = partNumberOf(line); p != 0) {
      part = p;
      paragraph = 0;
      std::fill(items.begin(), items.end(), 0);
      continue;
    }
    if (line.level >= 1 && line.level <= kMaxLevel) {
      if (const std::size_t len = itemNumberAt(line.text, 0); len != 0) item(line, 0, len, line.level);
      continue;
    }
    if (line.level != 0) continue;
    if (const auto number = paragraphNumberAt(line.text, 0)) {
      ++paragraph;
      std::fill(items.begin(), items.end(), 0);
      // Before any PART heading the line keeps its own part digits. After "PART 2", paragraphs 2.1
      // and 2.4 become 2.1 and 2.2. There is no `continue` after this, as the same line may also
      // hold the first item.
      const std::string partText = part != 0 ? std::to_string(part) : line.text.substr(0, number->partDigits);
      if (setNumber(line, 0, number->length, partText + "." + std::to_string(paragraph))) ++changed;
    }
    // An item set out in the level columns of a control-0 line (a paragraph's first item
    // on its title line).
    const auto firstStop = static_cast<std::size_t>(textColumnOf(format, 1) - 1);
    if (line.text.size() <= firstStop) continue;
    const std::size_t q = line.text.find_first_not_of(' ', firstStop);
    // A non-blank just before `q` means the column falls inside a word of the title, so this is no
    // item set out in the columns.
    if (q == std::string::npos || (q > 0 && line.text[q - 1] != ' ')) continue;
    const std::size_t len = itemNumberAt(line.text, q);
    if (len == 0) continue;
    int level = 1;
    // The line itself is at level 0, so the level comes from the column: the first one, tried from
    // the deepest up, whose text column is not right of the item. The item shares the counters
    // with the lines below, so after a .1 here the next level 1 line becomes .2.
    for (int l = kMaxLevel; l >= 1; --l)
      if (static_cast<std::size_t>(textColumnOf(format, l) - 1) <= q) {
        level = l;
        break;
      }
    item(line, q, len, level);
  }
  return changed;
}

// Returns the number of replacements stored. A line that would grow too long keeps its old text
// whole; it adds one to `tooLong`, however many matches it had, and nothing to the result.
int replaceAll(SectionText& text, std::string_view find, std::string_view with, const ReplaceOptions& options,
               int* tooLong) {
  if (tooLong) *tooLong = 0;
  // An empty search text would match at each position, and with an empty replacement the loop
  // below would never advance.
  if (find.empty()) return 0;
  int count = 0;
  auto& lines = text.lines();
  for (std::size_t i = text.firstBodyLine(); i < lines.size(); ++i) {
    if (lines[i].header || isDirective(lines[i])) continue;
    TextLine line = lines[i];
    int here = 0;
    std::size_t pos = 0;
    while (pos + find.size() <= line.text.size()) {
      const bool whole =
          !options.wholeWords || ((pos == 0 || !isWordByte(line.text[pos - 1])) &&
                                  (pos + find.size() >= line.text.size() || !isWordByte(line.text[pos + find.size()])));
      if (whole && matchesAt(line.text, pos, find, options.matchCase)) {
        replaceRange(line, pos, find.size(), with);
        // Steps over the replacement, so replacing "a" by "aa" does not find its own output again.
        pos += with.size();
        ++here;
      } else {
        ++pos;
      }
    }
    if (here == 0) continue;
    trimRight(line);
    if (line.text.size() > kMaxLineText) {
      if (tooLong) ++*tooLong;
      continue;
    }
    lines[i].text = std::move(line.text);
    lines[i].marks = std::move(line.marks);
    count += here;
  }
  return count;
}

// Lists each designation once, in the order of first appearance, with the line index and 0-based
// column of every place. Spellings that differ in a single byte are separate entries.
std::vector<CitedStandard> findStandards(const SectionText& text) {
  std::vector<CitedStandard> out;
  const auto& lines = text.lines();
  for (std::size_t i = text.firstBodyLine(); i < lines.size(); ++i) {
    if (lines[i].header || isDirective(lines[i])) continue;
    for (const Found& f : standardsIn(lines[i].text)) {
      std::string designation = lines[i].text.substr(f.column, f.length);
      auto it =
          std::find_if(out.begin(), out.end(), [&](const CitedStandard& c) { return c.designation == designation; });
      // The insert may move the vector's storage, so `it` is taken anew from its result before it
      // is used.
      if (it == out.end()) it = out.insert(out.end(), CitedStandard{std::move(designation), {}});
      it->places.push_back({i, f.column});
    }
  }
  return out;
}

// `from` must equal the designation byte for byte as findStandards lists it; a citation that
// merely contains it is left alone. A line that would grow too long stays as it was and is not
// counted.
int changeStandard(SectionText& text, std::string_view from, std::string_view to) {
  if (from.empty() || from == to) return 0;
  int count = 0;
  auto& lines = text.lines();
  for (std::size_t i = text.firstBodyLine(); i < lines.size(); ++i) {
    if (lines[i].header || isDirective(lines[i])) continue;
    std::vector<Found> found = standardsIn(lines[i].text);
    TextLine line = lines[i];
    int here = 0;
    // From the back, so the places before stay where they were found.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (std::string_view(line.text).substr(it->column, it->length) != from) continue;
      replaceRange(line, it->column, it->length, to);
      ++here;
    }
    if (here == 0) continue;
    trimRight(line);
    if (line.text.size() > kMaxLineText) continue;
    lines[i].text = std::move(line.text);
    lines[i].marks = std::move(line.marks);
    count += here;
  }
  return count;
}

// Gives the offset and length of the year that ends a designation, or an empty span. "C150-04"
// gives offset 5 and length 2, "C150" nothing, as three digits are no year.
YearSpan yearOf(std::string_view d) {
  std::size_t e = d.size();
  std::size_t b = e;
  while (b > 0 && isDigit(d[b - 1])) --b;
  const std::size_t digits = e - b;
  if (b == 0 || (digits != 2 && digits != 4)) return {};
  const char sep = d[b - 1];
  if (sep == '-' || sep == ':') return {b, digits};
  // After a blank the digits could be a plain number, so only four digits beginning with 19 or 20
  // count: "A 1998" has a year, "A 1500" and "A 98" have none.
  if (sep == ' ' && digits == 4 && (d.substr(b, 2) == "19" || d.substr(b, 2) == "20")) return {b, digits};
  return {};
}

}  // namespace zeq::section_editor
