/*
 * Changes the lines of a section, with their marks and levels, and keeps the history that undo and
 * redo walk through. Each editing method checks its positions, refuses header lines, builds
 * changed copies of the lines and passes them to SectionEdits::apply, which swaps them in and
 * records a step. steps_ holds the history, done_ counts the steps in force and savedAt_ is the
 * count at the last save. Free functions classify and convert lines, derive a section's title and
 * split a line into runs; find and replace share one matching routine.
 */
#include "tools/section_editor/section_edits.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "platform/codepage/codepage.hpp"
#include "store/hdr_utils.hpp"

namespace zeq::section_editor {

namespace {

// The note words as code page 437 text holds them: "RÉDACTEUR" with its É as code page
// 437 has it and as older texts hold it (the ANSI byte).
constexpr std::array<std::string_view, 4> kNoteWords = {"SPEC NOTE", "REDACTEUR", "R\x90" "DACTEUR", "R\xC9" "DACTEUR"};

// A dot alone is no item number: ".1" and ".2.3" qualify, ". text" and "1." do not.
bool startsWithItemNumber(std::string_view t) { return t.size() >= 2 && t[0] == '.' && t[1] >= '0' && t[1] <= '9'; }

std::size_t noteWordLength(std::string_view t) {
  for (std::string_view w : kNoteWords)
    if (t.substr(0, w.size()) == w) return w.size();
  return 0;
}

// How many bytes of the text its item number or note word takes, with the colon and the
// blanks after it; 0 when it has neither.
std::size_t markerLength(std::string_view t) {
  // For ".12.3  Pipe" the number takes 5 bytes and the two blanks bring the result to 7; for "SPEC
  // NOTE: See" it is 9 for the words, then the colon and a blank, 11 in all.
  std::size_t at = 0;
  if (startsWithItemNumber(t)) {
    at = 1;
    while (at < t.size() && ((t[at] >= '0' && t[at] <= '9') || t[at] == '.')) ++at;
  } else if (std::size_t n = noteWordLength(t); n > 0) {
    at = n;
    if (at < t.size() && t[at] == ':') ++at;
  } else {
    return 0;
  }
  while (at < t.size() && t[at] == ' ') ++at;
  return at;
}

// Swaps the marker at the front for another, or just adds one when there is none. The new marker
// is plain, while the rest of the text keeps its marks.
void replaceMarker(TextLine& line, std::string_view marker) {
  const std::size_t old = markerLength(line.text);
  // Marks are brought to the text's length before the text changes, so that both replacements
  // below cut the same `old` bytes.
  line.marks.resize(line.text.size(), kPlain);
  line.text.replace(0, old, marker);
  line.marks.replace(0, old, std::string(marker.size(), kPlain));
}

}  // namespace

// Converts all of the text or nothing: the first character without a code page 437 byte ends it,
// and `missing`, when given, receives that character. Empty input gives an empty string.
std::optional<std::string> toCp437Exact(std::string_view utf8, std::string* missing) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t n = codepage::utf8SequenceLength(utf8, at);
    const std::string_view ch = utf8.substr(at, n);
    // utf8ToCp437 puts a stand-in where it has no byte: each character must come back.
    const std::string byte = codepage::utf8ToCp437(ch);
    if (byte.size() != 1 || codepage::cp437ToUtf8(byte) != ch) {
      if (missing) *missing = std::string(ch);
      return std::nullopt;
    }
    out += byte;
    at += n;
  }
  return out;
}

// Finds what the old and the new text share at the front and at the back, and keeps the marks of
// both parts. Going from "abcd" to "abXd" gives head 2 and tail 1, so only the X needs a mark, and
// it takes the one of "b".
void setTextKeepingMarks(TextLine& line, std::string text) {
  line.marks.resize(line.text.size(), kPlain);
  const std::string& old = line.text;
  std::size_t head = 0;
  while (head < old.size() && head < text.size() && old[head] == text[head]) ++head;
  std::size_t tail = 0;
  // The tail may not run into the head: from "aa" to "aaa" the head takes both old characters, the
  // tail is 0, and one new character is left over.
  while (tail < old.size() - head && tail < text.size() - head &&
         old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
    ++tail;
  // New characters continue the mark on their left. At the start of the line they take the mark of
  // the first character they replace, or are plain when they replace none.
  const char mark = head > 0 ? line.marks[head - 1] : (old.size() > head + tail ? line.marks[head] : kPlain);
  std::string marks = line.marks.substr(0, head);
  marks.append(text.size() - head - tail, mark);
  marks += line.marks.substr(old.size() - tail);
  line.text = std::move(text);
  line.marks = std::move(marks);
}

// Level decides first: a line at level 0 is a title even when its text starts with an item number
// or a note word.
LineKind lineKindOf(const TextLine& line) {
  if (line.level == 0) return LineKind::title;
  if (startsWithItemNumber(line.text)) return LineKind::item;
  if (noteWordLength(line.text) > 0) return LineKind::note;
  return LineKind::text;
}

// Making a title only sets the level and leaves the marker in the text. The other kinds need a
// level of at least 1, since lineKindOf would otherwise still call the line a title, and they swap
// the marker.
void setLineKind(TextLine& line, LineKind kind, bool french) {
  if (kind == LineKind::title) {
    line.level = 0;
    return;
  }
  // Taken before the level is raised. A title reading ".2 Pipe" counts as a title here, so turning
  // it into an item gives it the new marker; after the clamp it would already look like an item
  // and be left alone.
  const LineKind was = lineKindOf(line);
  line.level = std::clamp(line.level, 1, kMaxLevel);
  if (kind == was) return;
  if (kind == LineKind::item)
    replaceMarker(line, ".1   ");
  else if (kind == LineKind::note)
    replaceMarker(line, french ? "R\x90" "DACTEUR: " : "SPEC NOTE: ");
  else
    replaceMarker(line, "");
}

// Tries three sources in order and stops at the first that gives something: the poked name, the
// number and title in the section's header, then a "SECTION" line near the top. The result is
// empty when all three fail.
std::string sectionTitleOf(const std::string& poked, const SectionText& text) {
  auto trimmed = [](std::string_view t) {
    const std::size_t b = t.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::string();
    return std::string(t.substr(b, t.find_last_not_of(' ') - b + 1));
  };
  if (std::string name = trimmed(poked); !name.empty()) return name;
  const std::vector<TextLine>& lines = text.lines();
  // The header's number and title items, as the program reads them.
  if (const std::size_t header = text.headerLineCount(); header > 0) {
    std::string bytes = text.formatLine();
    // The bytes as they were read, not the edited text, go to the header reader: the header lines
    // and the one line that follows them.
    for (std::size_t i = 0; i < lines.size() && i <= header; ++i) bytes += lines[i].original;
    HDRUtils h;
    h.layoutNumber = 1;
    h.resetHeaderGrid();
    h.buildHeaderGrid(nullptr);
    if (h.loadHeader(nullptr, bytes, formatkind::kNative) == 1) {
      const std::string number = trimmed(h.findSectionNumberText());
      const std::string title = trimmed(h.data.text[2]);
      if (!number.empty()) return codepage::cp437ToUtf8(title.empty() ? number : number + " " + title);
    }
  }
  // The first lines only: a "SECTION" further down is a reference in the text.
  for (std::size_t i = 0; i < lines.size() && i < 12; ++i) {
    std::string t = trimmed(lines[i].text);
    std::string upper = t;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The search runs on the upper-case copy, which has the same length, so the position also fits
    // `t`; the 8 added below is the length of "SECTION " with its blank.
    const std::size_t at = upper.find("SECTION ");
    if (at == std::string::npos) continue;
    std::string number = trimmed(std::string_view(t).substr(at + 8));
    // "01 10 00 - Summary" is cut at the dash and trimmed to "01 10 00". Without such a character
    // `end` is npos and the whole rest is the number.
    const std::size_t end = number.find_first_not_of("0123456789 .");
    number = trimmed(std::string_view(number).substr(0, end));
    if (number.empty()) continue;
    // The title is the first line among the next three that is not blank and has level 0; without
    // one the number stands alone.
    for (std::size_t j = i + 1; j < lines.size() && j < i + 4; ++j) {
      const std::string title = trimmed(lines[j].text);
      if (!title.empty() && lines[j].level == 0) return codepage::cp437ToUtf8(number + " " + title);
    }
    return codepage::cp437ToUtf8(number);
  }
  return {};
}

// Cuts the line wherever the mark changes. Five characters with the first two bold give two runs,
// of lengths 2 and 3, the second placed two columns after the first. An empty line or an index
// past the end gives no runs.
std::vector<TextRun> runsOf(const SectionText& text, std::size_t index) {
  std::vector<TextRun> runs;
  if (index >= text.lines().size()) return runs;
  const TextLine& line = text.lines()[index];
  const int stop = textColumnOf(text.columnFormat(), line.level) - 1;
  // Marks may be shorter than the text; characters beyond them count as plain.
  auto markAt = [&](std::size_t i) { return i < line.marks.size() ? line.marks[i] : kPlain; };
  for (std::size_t at = 0; at < line.text.size();) {
    const char mark = markAt(at);
    std::size_t end = at + 1;
    while (end < line.text.size() && markAt(end) == mark) ++end;
    runs.push_back({stop + static_cast<int>(at), at, end - at, mark});
    at = end;
  }
  return runs;
}

std::string saveProblemText(const SaveProblem& p, const EditorTexts& texts) {
  // Lines are counted from 0 in the problem and from 1 in the message.
  const std::string line = std::to_string(p.line + 1);
  switch (p.kind) {
    case SaveProblem::Kind::tooLong:
      return texts.text(200, {line, std::to_string(p.value), std::to_string(kMaxLineText)});
    case SaveProblem::Kind::badLevel: return texts.text(201, {line, std::to_string(p.value)});
    case SaveProblem::Kind::lineBreak: return texts.text(202, {line});
    case SaveProblem::Kind::nulByte: return texts.text(207, {line});
    case SaveProblem::Kind::unreadable: return texts.text(208, {line});
    case SaveProblem::Kind::none: break;
  }
  return {};
}

}  // namespace zeq::section_editor

namespace zeq::section_editor {

namespace {

// Code page 437's letters in both cases: the capital and small of each pair.
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kCasePairs = {{
    {0x80, 0x87},  // C cedilla
    {0x90, 0x82},  // E acute
    {0x8E, 0x84},  // A diaeresis
    {0x8F, 0x86},  // A ring
    {0x92, 0x91},  // AE
    {0x99, 0x94},  // O diaeresis
    {0x9A, 0x81},  // U diaeresis
    {0xA5, 0xA4},  // N tilde
}};

// Folds A to Z and the listed pairs to their small letters, whatever the locale. A byte outside
// both is returned unchanged, so it matches only itself.
unsigned char folded(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b - 'A' + 'a');
  for (const auto& [capital, small] : kCasePairs)
    if (b == capital) return small;
  return b;
}

bool isWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
         (b >= 0x80 && b <= 0xA5) || b == 0xE1;
}

// `what` must not be empty, because the whole-word test reads its first and last byte; find and
// replaceAll turn an empty one away beforehand.
bool matchesAt(std::string_view text, std::size_t at, std::string_view what, const FindOptions& o) {
  if (at + what.size() > text.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i) {
    const char a = text[at + i], b = what[i];
    if (o.matchCase ? a != b : folded(a) != folded(b)) return false;
  }
  if (o.wholeWord) {
    // An edge fails only when the bytes on both sides of it are word bytes: "cat" is refused in
    // "cats", but ".1" is accepted in "A.1" because its own first byte is a dot.
    if (at > 0 && isWordByte(text[at - 1]) && isWordByte(what.front())) return false;
    const std::size_t end = at + what.size();
    if (end < text.size() && isWordByte(text[end]) && isWordByte(what.back())) return false;
  }
  return true;
}

// The line's marks as long as its text.
std::string& marksOf(TextLine& line) {
  line.marks.resize(line.text.size(), kPlain);
  return line.marks;
}

// Lines first..first+count-1 of `all` become `by`: the lines both have are assigned in
// place, so an edit of one line in a long text moves no other line.
void replaceLines(std::vector<TextLine>& all, std::size_t first, std::size_t count, const std::vector<TextLine>& by) {
  // With count 3 and one new line, one line is assigned and two are erased; with count 1 and three
  // new lines, one is assigned and two are inserted.
  const std::size_t common = std::min(count, by.size());
  for (std::size_t i = 0; i < common; ++i) all[first + i] = by[i];
  const auto at = all.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (count > common)
    all.erase(at, at + static_cast<std::ptrdiff_t>(count - common));
  else
    all.insert(at, by.begin() + static_cast<std::ptrdiff_t>(common), by.end());
}

// The line without what was read with it: it is written as a new line.
TextLine asNew(TextLine line) {
  // Without the bytes and the index it was read with, the line no longer refers to anything in a
  // file.
  line.original.clear();
  line.originalIndex = -1;
  return line;
}

}  // namespace

bool SectionEdits::isHeader(std::size_t line) const { return line < lineCount() && text_->lines()[line].header; }

bool SectionEdits::touchesHeader(std::size_t first, std::size_t count) const {
  for (std::size_t i = first; i < first + count && i < lineCount(); ++i)
    if (text_->lines()[i].header) return true;
  return false;
}

// A column equal to the text's length is allowed, as that is the caret after the last character.
// In a text without lines no position is valid.
bool SectionEdits::valid(TextPos p) const {
  return p.line < lineCount() && p.column <= text_->lines()[p.line].text.size();
}

// Callers have checked the range already: `count` lines from `first` must exist, and nothing is
// refused here. `lines` may be longer or shorter than `count`, which covers splitting, joining,
// inserting and deleting alike.
void SectionEdits::apply(std::size_t first, std::size_t count, std::vector<TextLine> lines, TextPos caretBefore,
                         TextPos caretAfter, bool typing) {
  std::vector<TextLine>& all = text_->lines();
  const auto begin = all.begin() + static_cast<std::ptrdiff_t>(first);
  // Copied before the swap, since these old lines are what undo puts back.
  std::vector<TextLine> before(begin, begin + static_cast<std::ptrdiff_t>(count));
  ++revision_;
  // Steps undone are gone once something else is done; so is a saved state among them.
  steps_.resize(done_);
  if (savedAt_ > done_) savedAt_ = std::string::npos;
  replaceLines(all, first, count, lines);

  Step* last = steps_.empty() ? nullptr : &steps_.back();
  // Typing that goes on where the last typing step left the caret, on the same line, is merged
  // into that step, so one undo takes back the whole stretch. A step that ends at the saved state
  // is not extended: done_ would stay equal to savedAt_ although the text had changed.
  if (typing && last && last->typing && savedAt_ != done_ && last->first == first && count == 1 &&
      last->after.size() == 1 && last->caretAfter == caretBefore) {
    // The step's own `before` stays, so undo still returns to the line as it was ahead of the
    // first keystroke.
    last->after = std::move(lines);
    last->caretAfter = caretAfter;
    return;
  }
  steps_.push_back({first, std::move(before), std::move(lines), caretBefore, caretAfter, typing});
  done_ = steps_.size();
}

// Inserting "ab", a line break and "c" at column 2 of "XYZ" makes the lines "XYab" and "cZ", with
// the caret after the "c". The first line stays the old one with new text, and the others are made
// new at its level.
EditRefusal SectionEdits::insertText(TextPos at, std::string_view cp437, TextPos* caret) {
  if (!valid(at)) return EditRefusal::noPlace;
  if (isHeader(at.line)) return EditRefusal::header;
  if (cp437.empty()) return EditRefusal::nothing;
  TextLine line = text_->lines()[at.line];
  std::string& marks = marksOf(line);
  // New text continues the mark on its left; at column 0 it takes the mark of the first character,
  // and in an empty line it is plain.
  const char mark = at.column > 0 ? marks[at.column - 1] : (marks.empty() ? kPlain : marks[0]);
  // Line breaks (CR LF, LF or CR alone) split the text into lines.
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one break: its LF is skipped here so that it does not make an extra empty line.
      if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      // A tab and the other control bytes would be read as something else: a blank.
      pieces.back() += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  // What stood behind the caret is set aside before the line is cut, and goes to the end of the
  // last piece.
  const std::string tailText = line.text.substr(at.column);
  const std::string tailMarks = marks.substr(at.column);
  std::vector<TextLine> made;
  line.text.resize(at.column);
  marks.resize(at.column);
  line.text += pieces[0];
  marks.append(pieces[0].size(), mark);
  made.push_back(std::move(line));
  for (std::size_t p = 1; p < pieces.size(); ++p)
    made.push_back(TextLine::made(made.front().level, pieces[p], std::string(pieces[p].size(), mark)));
  // Worked out before the tail is added, so the caret lands behind the inserted text and not at
  // the end of the line.
  const TextPos end{at.line + made.size() - 1, made.back().text.size()};
  made.back().text += tailText;
  made.back().marks += tailMarks;
  // Only text without a line break counts as typing that may join the previous step.
  apply(at.line, 1, std::move(made), at, end, pieces.size() == 1);
  if (caret) *caret = end;
  return EditRefusal::none;
}

// Takes the two ends in either order. The first line survives with its level and gets the last
// line's remainder: from column 2 of "Hello" to column 3 of "World" on the next line leaves
// "Held".
EditRefusal SectionEdits::erase(TextPos from, TextPos to) {
  if (to < from) std::swap(from, to);
  if (!valid(from) || !valid(to)) return EditRefusal::noPlace;
  if (from == to) return EditRefusal::nothing;
  // A range that begins or ends in the header, even at a line's edge, is refused, because the
  // lines would be merged.
  if (touchesHeader(from.line, to.line - from.line + 1)) return EditRefusal::header;
  const std::vector<TextLine>& all = text_->lines();
  TextLine line = all[from.line];
  TextLine last = all[to.line];
  std::string& marks = marksOf(line);
  const std::string& lastMarks = marksOf(last);
  line.text = line.text.substr(0, from.column) + last.text.substr(to.column);
  marks = marks.substr(0, from.column) + lastMarks.substr(to.column);
  std::vector<TextLine> made;
  made.push_back(std::move(line));
  apply(from.line, to.line - from.line + 1, std::move(made), to, from);
  return EditRefusal::none;
}

// The old line keeps the front part and a newly made line takes the rest, with its marks and the
// same level. At column 0 the old line is left empty; at its end the new one is.
EditRefusal SectionEdits::splitLine(TextPos at) {
  if (!valid(at)) return EditRefusal::noPlace;
  if (isHeader(at.line)) return EditRefusal::header;
  TextLine line = text_->lines()[at.line];
  std::string& marks = marksOf(line);
  // The rest is copied out before the line is shortened below. The clamp keeps a level outside the
  // range from passing to the new line.
  TextLine next =
      TextLine::made(std::clamp(line.level, 0, kMaxLevel), line.text.substr(at.column), marks.substr(at.column));
  line.text.resize(at.column);
  marks.resize(at.column);
  std::vector<TextLine> made;
  made.push_back(std::move(line));
  made.push_back(std::move(next));
  apply(at.line, 1, std::move(made), at, TextPos{at.line + 1, 0});
  return EditRefusal::none;
}

// Erases from the end of this line to the start of the next one, a range without characters that
// still spans the break. The last line has nothing to join, and erase refuses when either line is
// in the header.
EditRefusal SectionEdits::joinWithNext(std::size_t line) {
  if (line + 1 >= lineCount()) return EditRefusal::noPlace;
  return erase(TextPos{line, text_->lines()[line].text.size()}, TextPos{line + 1, 0});
}

// Serves both marks, `bold` choosing which. The first and last line are changed from and up to
// their columns, the lines between them whole, and the other mark of each character is left to
// withBold and withUnderline.
EditRefusal SectionEdits::setMark(TextPos from, TextPos to, bool bold, bool on) {
  if (to < from) std::swap(from, to);
  if (!valid(from) || !valid(to)) return EditRefusal::noPlace;
  if (from == to) return EditRefusal::nothing;
  if (touchesHeader(from.line, to.line - from.line + 1)) return EditRefusal::header;
  std::vector<TextLine> made;
  bool any = false;
  for (std::size_t l = from.line; l <= to.line; ++l) {
    TextLine line = text_->lines()[l];
    std::string& marks = marksOf(line);
    const std::size_t b = l == from.line ? from.column : 0;
    const std::size_t e = l == to.line ? to.column : marks.size();
    for (std::size_t i = b; i < e; ++i) {
      const char m = bold ? withBold(marks[i], on) : withUnderline(marks[i], on);
      any = any || m != marks[i];
      marks[i] = m;
    }
    made.push_back(std::move(line));
  }
  // When each character already has the wanted state, no step is recorded, so undo never has an
  // empty step from here.
  if (!any) return EditRefusal::nothing;
  const std::size_t count = made.size();
  apply(from.line, count, std::move(made), to, to);
  return EditRefusal::none;
}

EditRefusal SectionEdits::setBold(TextPos from, TextPos to, bool on) { return setMark(from, to, true, on); }
EditRefusal SectionEdits::setUnderline(TextPos from, TextPos to, bool on) { return setMark(from, to, false, on); }

EditRefusal SectionEdits::toggleBold(TextPos from, TextPos to) { return toggleMark(from, to, true); }
EditRefusal SectionEdits::toggleUnderline(TextPos from, TextPos to) { return toggleMark(from, to, false); }

// Removes the mark only when each character in the range has it; otherwise sets it on all. With
// "ab" bold and "c" plain, the first toggle makes all three bold and the second makes them plain.
EditRefusal SectionEdits::toggleMark(TextPos from, TextPos to, bool bold) {
  if (to < from) std::swap(from, to);
  bool all = true;
  for (std::size_t l = from.line; l <= to.line && l < lineCount(); ++l) {
    const TextLine& line = text_->lines()[l];
    const std::size_t b = l == from.line ? from.column : 0;
    // Positions have not been checked yet, as setMark does that afterwards, so the end is held to
    // the text's length.
    const std::size_t e = std::min(l == to.line ? to.column : line.text.size(), line.text.size());
    for (std::size_t i = b; i < e; ++i)
      all = all && i < line.marks.size() && (bold ? isBold(line.marks[i]) : isUnderlined(line.marks[i]));
  }
  return setMark(from, to, bold, !all);
}

EditRefusal SectionEdits::changeLevel(std::size_t first, std::size_t last, int by) {
  if (last < first) std::swap(first, last);
  if (last >= lineCount()) return EditRefusal::noPlace;
  if (touchesHeader(first, last - first + 1)) return EditRefusal::header;
  std::vector<TextLine> made;
  bool any = false;
  for (std::size_t l = first; l <= last; ++l) {
    TextLine line = text_->lines()[l];
    // The inner clamp comes first so that a level outside the range moves from the nearest bound:
    // -3 raised by 1 becomes 1, where a single clamp at the end would give 0.
    const int level = std::clamp(std::clamp(line.level, 0, kMaxLevel) + by, 0, kMaxLevel);
    any = any || level != line.level;
    line.level = level;
    made.push_back(std::move(line));
  }
  if (!any) return EditRefusal::nothing;
  // Taken before `made` is moved from, as argument evaluation order would not guarantee the size.
  const std::size_t count = made.size();
  apply(first, count, std::move(made), TextPos{first, 0}, TextPos{first, 0});
  return EditRefusal::none;
}

// Converts each line on its own, so a mixed selection ends up as one kind, and lines already of
// that kind keep their text. The whole range is one undo step.
EditRefusal SectionEdits::setKind(std::size_t first, std::size_t last, LineKind kind) {
  if (last < first) std::swap(first, last);
  if (last >= lineCount()) return EditRefusal::noPlace;
  if (touchesHeader(first, last - first + 1)) return EditRefusal::header;
  std::vector<TextLine> made;
  bool any = false;
  for (std::size_t l = first; l <= last; ++l) {
    TextLine line = text_->lines()[l];
    setLineKind(line, kind, french_);
    const TextLine& was = text_->lines()[l];
    any = any || line.level != was.level || line.text != was.text;
    made.push_back(std::move(line));
  }
  if (!any) return EditRefusal::nothing;
  const std::size_t count = made.size();
  apply(first, count, std::move(made), TextPos{first, 0}, TextPos{first, 0});
  return EditRefusal::none;
}

// `at` may equal the number of lines, which appends. The empty line goes in front of line `at`, so
// nothing is replaced and the step covers 0 old lines.
EditRefusal SectionEdits::insertLine(std::size_t at) {
  if (at > lineCount()) return EditRefusal::noPlace;
  // A line put before the first line after the header is no part of the header.
  if (at < text_->headerLineCount()) return EditRefusal::header;
  // The new line continues the level of the line above it; at the very top it gets level 0.
  const int level = at > 0 ? std::clamp(text_->lines()[at - 1].level, 0, kMaxLevel) : 0;
  std::vector<TextLine> made;
  made.push_back(TextLine::made(level, {}));
  apply(at, 0, std::move(made), TextPos{at, 0}, TextPos{at, 0});
  return EditRefusal::none;
}

EditRefusal SectionEdits::deleteLines(std::size_t first, std::size_t last) {
  if (last < first) std::swap(first, last);
  if (last >= lineCount()) return EditRefusal::noPlace;
  if (touchesHeader(first, last - first + 1)) return EditRefusal::header;
  const TextPos caret{std::min(first, lineCount() - (last - first + 1)), 0};
  // With no lines to put in, the range is simply erased, and undo inserts it again from the step.
  apply(first, last - first + 1, {}, TextPos{first, 0}, caret);
  return EditRefusal::none;
}

// Searches line by line from the caret and wraps around once. The starting line is visited twice,
// first for the part ahead of the caret and last for the part left out, which is why the loop runs
// n + 1 times. A match never spans two lines.
std::optional<Found> SectionEdits::find(std::string_view what, TextPos from, const FindOptions& options,
                                        bool backward) const {
  const std::size_t n = lineCount();
  if (what.empty() || n == 0) return std::nullopt;
  if (from.line >= n) from = TextPos{0, 0};
  const std::vector<TextLine>& all = text_->lines();
  // Every line once from the start on, then the starting line's part left out at first.
  for (std::size_t k = 0; k <= n; ++k) {
    const std::size_t l = backward ? (from.line + n - k % n) % n : (from.line + k) % n;
    const std::string& t = all[l].text;
    // Also keeps the unsigned subtraction below from wrapping.
    if (t.size() < what.size()) continue;
    const std::size_t lastStart = t.size() - what.size();
    // Starts s with s in [lo, hi].
    std::size_t lo = 0, hi = lastStart;
    // With "abcabc" and "abc" sought from column 4, starts are limited to 4 and above, but the
    // last possible is 3, so this pass finds nothing; the final pass tries 0 to 3 and finds 0.
    if (!backward && k == 0) lo = from.column;
    if (!backward && k == n) {
      if (from.column == 0) continue;
      hi = std::min(hi, from.column - 1);
    }
    // Backward, a match must end at or before the caret: from column 4 a word of 3 may start at 0
    // or 1, and the final pass then takes starts from 2 on.
    if (backward && k == 0) {
      if (from.column < what.size()) continue;
      hi = std::min(hi, from.column - what.size());
    }
    if (backward && k == n) lo = from.column + 1 > what.size() ? from.column + 1 - what.size() : 0;
    if (lo > hi) continue;
    if (!backward) {
      for (std::size_t i = lo; i <= hi; ++i)
        if (matchesAt(t, i, what, options)) return Found{{l, i}, {l, i + what.size()}};
    } else {
      // Tries hi first and goes down to lo; comparing before the decrement lets the unsigned
      // counter stop properly when lo is 0.
      for (std::size_t i = hi + 1; i-- > lo;)
        if (matchesAt(t, i, what, options)) return Found{{l, i}, {l, i + what.size()}};
    }
  }
  return std::nullopt;
}

// Works on a range within one line. The replacement takes the mark of the first replaced
// character, and control bytes in it, line breaks included, become blanks, so it cannot split the
// line.
EditRefusal SectionEdits::replace(const Found& found, std::string_view with) {
  if (!valid(found.begin) || !valid(found.end) || found.begin.line != found.end.line || found.end < found.begin)
    return EditRefusal::noPlace;
  if (isHeader(found.begin.line)) return EditRefusal::header;
  TextLine line = text_->lines()[found.begin.line];
  std::string& marks = marksOf(line);
  const std::size_t b = found.begin.column, count = found.end.column - b;
  const char mark = count > 0 ? marks[b] : (b > 0 ? marks[b - 1] : kPlain);
  std::string clean(with);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  line.text.replace(b, count, clean);
  marks.replace(b, count, std::string(clean.size(), mark));
  std::vector<TextLine> made;
  made.push_back(std::move(line));
  apply(found.begin.line, 1, std::move(made), found.begin, TextPos{found.begin.line, b + clean.size()});
  return EditRefusal::none;
}

std::size_t SectionEdits::replaceAll(std::string_view what, std::string_view with, const FindOptions& options) {
  if (what.empty()) return 0;
  std::size_t count = 0;
  std::size_t firstLine = lineCount(), lastLine = 0;
  // The work is done on a copy, and the changes go to the text in a single apply, so one undo
  // takes back all replacements.
  std::vector<TextLine> lines = text_->lines();
  std::string clean(with);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  for (std::size_t l = 0; l < lines.size(); ++l) {
    TextLine& line = lines[l];
    if (line.header) continue;
    bool changed = false;
    for (std::size_t i = 0; i + what.size() <= line.text.size();) {
      if (!matchesAt(line.text, i, what, options)) {
        ++i;
        continue;
      }
      std::string& marks = marksOf(line);
      const char mark = marks[i];
      line.text.replace(i, what.size(), clean);
      marks.replace(i, what.size(), std::string(clean.size(), mark));
      // Going on behind the inserted text keeps it from being searched again: replacing "a" by
      // "ab" in "aaa" gives "ababab" and a count of 3 instead of running on without end.
      i += clean.size();
      ++count;
      changed = true;
    }
    if (changed) {
      firstLine = std::min(firstLine, l);
      lastLine = l;
    }
  }
  if (count == 0) return 0;
  // The step spans the first to the last changed line, along with unchanged lines between them,
  // since a step holds one unbroken range.
  std::vector<TextLine> made(lines.begin() + static_cast<std::ptrdiff_t>(firstLine),
                             lines.begin() + static_cast<std::ptrdiff_t>(lastLine + 1));
  apply(firstLine, lastLine - firstLine + 1, std::move(made), TextPos{firstLine, 0}, TextPos{firstLine, 0});
  return count;
}

// Steps back by lowering done_ and leaves the step in steps_, where redo finds it until another
// edit cuts it off.
EditRefusal SectionEdits::undo(TextPos* caret) {
  if (!canUndo()) return EditRefusal::nothing;
  const Step& s = steps_[--done_];
  ++revision_;
  // The lines in place now are the step's `after`, so its length says how many to take out.
  replaceLines(text_->lines(), s.first, s.after.size(), s.before);
  if (caret) *caret = s.caretBefore;
  return EditRefusal::none;
}

EditRefusal SectionEdits::redo(TextPos* caret) {
  if (!canRedo()) return EditRefusal::nothing;
  const Step& s = steps_[done_++];
  ++revision_;
  replaceLines(text_->lines(), s.first, s.before.size(), s.after);
  if (caret) *caret = s.caretAfter;
  return EditRefusal::none;
}

void SectionEdits::saved() {
  // What the steps give back was read from a file that is no longer there.
  for (Step& s : steps_) {
    // Both sides are cleared because undo can bring back the one and redo the other; lines
    // restored after a save then count as new.
    for (TextLine& l : s.before) l = asNew(std::move(l));
    for (TextLine& l : s.after) l = asNew(std::move(l));
  }
  savedAt_ = done_;
}

// Drops the history and takes the present text as the saved state. revision_ is left as it is.
void SectionEdits::reset() {
  steps_.clear();
  done_ = savedAt_ = 0;
}

}  // namespace zeq::section_editor
