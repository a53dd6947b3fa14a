#include "tools/section_editor/section_rows.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/codepage/codepage.hpp"
#include "text/layout_directives.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::section_editor {

namespace {

std::uint32_t codePoint(std::string_view ch) {
  const auto b0 = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) return b0;
  std::uint32_t cp = b0 & (0x7F >> ch.size());
  for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
  return cp;
}

// The note words as the window shows them: the plain forms and "RÉDACTEUR" with its É as
// code page 437 has it and as older texts hold it (the ANSI byte, shown as its code page
// 437 character).
const std::array<std::string, 4>& noteWords() {
  static const std::array<std::string, 4> words = {
      codepage::cp437ToUtf8("SPEC NOTE"), codepage::cp437ToUtf8("REDACTEUR"), codepage::cp437ToUtf8("R\x90" "DACTEUR"),
      codepage::cp437ToUtf8("R\xC9" "DACTEUR")};
  return words;
}

bool startsWithItemNumber(std::string_view t) { return t.size() >= 2 && t[0] == '.' && t[1] >= '0' && t[1] <= '9'; }

std::size_t noteWordLength(std::string_view t) {
  for (const std::string& w : noteWords())
    if (t.substr(0, w.size()) == w) return w.size();
  return 0;
}

// The text without a leading item number or note word (and the colon and blanks after it).
std::string withoutMarker(const std::string& t) {
  std::size_t at = 0;
  if (startsWithItemNumber(t)) {
    at = 1;
    while (at < t.size() && ((t[at] >= '0' && t[at] <= '9') || t[at] == '.')) ++at;
  } else if (std::size_t n = noteWordLength(t); n > 0) {
    at = n;
    if (at < t.size() && t[at] == ':') ++at;
  } else {
    return t;
  }
  while (at < t.size() && t[at] == ' ') ++at;
  return t.substr(at);
}

std::string rowName(std::size_t row) { return "line " + std::to_string(row + 1); }

// A text as the line-pair reader gives it back: without the white space on its right.
std::string readBack(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void SectionRows::load(std::string_view bytes) {
  rows_.clear();
  removed_ = false;
  ZEQParser parser;
  parser.setRange(bytes.data(), static_cast<int>(bytes.size()));
  while (parser.readLine() && parser.endState() == ZEQParser::kReading) {
    const ZEQLine& line = parser.currentLine();
    Row r;
    r.level = line.control;
    r.text = codepage::cp437ToUtf8(line.text);
    r.original = std::string(bytes.substr(parser.lineStartOffset(), parser.cursorOffset() - parser.lineStartOffset()));
    r.originalLevel = r.level;
    r.originalText = r.text;
    r.originalAttributes = line.hasAttributes;
    r.added = false;
    rows_.push_back(std::move(r));
  }
}

bool SectionRows::changed() const {
  return removed_ || std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.changed(); });
}

void SectionRows::setText(std::size_t row, std::string utf8) {
  if (row < rows_.size()) rows_[row].text = std::move(utf8);
}

void SectionRows::setLevel(std::size_t row, int level) {
  if (row < rows_.size()) rows_[row].level = std::clamp(level, 0, kMaxLevel);
}

LineKind SectionRows::kind(std::size_t row) const {
  if (row >= rows_.size() || rows_[row].level == 0) return LineKind::title;
  const std::string& t = rows_[row].text;
  if (startsWithItemNumber(t)) return LineKind::item;
  if (noteWordLength(t) > 0) return LineKind::note;
  return LineKind::text;
}

void SectionRows::setKind(std::size_t row, LineKind k, bool french) {
  if (row >= rows_.size()) return;
  Row& r = rows_[row];
  if (k == LineKind::title) {
    r.level = 0;
    return;
  }
  const LineKind was = kind(row);
  r.level = std::clamp(r.level, 1, kMaxLevel);
  if (k == was) return;
  if (k == LineKind::item) {
    r.text = ".1   " + withoutMarker(r.text);
  } else if (k == LineKind::note) {
    const std::string word = french ? codepage::cp437ToUtf8("R\x90" "DACTEUR") : std::string("SPEC NOTE");
    r.text = word + ": " + withoutMarker(r.text);
  } else {
    r.text = withoutMarker(r.text);
  }
}

std::size_t SectionRows::insert(std::size_t at) {
  // The format line stays first.
  at = std::clamp(at, firstPageRow(), rows_.size());
  Row r;
  if (at > 0) r.level = std::clamp(rows_[at - 1].level, 0, kMaxLevel);
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
  return at;
}

void SectionRows::remove(std::size_t row) {
  if (row >= rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  removed_ = true;
}

// A row written plain: its level byte (0-11, else 0), its code page 437 text, CR LF.
// False with `problem` when the text cannot be written so.
bool SectionRows::writePlain(std::size_t i, std::string& out, std::string& problem) const {
  const Row& r = rows_[i];
  // utf8ToCp437 would put a stand-in in place of a character it has no byte for: each
  // character must come back as itself.
  std::string cp437;
  for (std::size_t at = 0; at < r.text.size();) {
    const std::size_t n = codepage::utf8SequenceLength(r.text, at);
    const std::string_view ch(r.text.data() + at, n);
    // Line ends end the line; a NUL makes the reader run the line on into the next.
    if (ch == "\r" || ch == "\n" || ch == std::string_view("\0", 1)) {
      problem = std::string(ch == std::string_view("\0", 1) ? "There is a NUL byte" : "There is a line break") +
                " inside " + rowName(i) + "; the section was not saved.";
      return false;
    }
    const std::string byte = codepage::utf8ToCp437(ch);
    if (codepage::cp437ToUtf8(byte) != ch) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint(ch)));
      problem = "The character \"" + std::string(ch) + "\" (" + code + ") in " + rowName(i) +
                " has no code page 437 form; the section was not saved.";
      return false;
    }
    cp437 += byte;
    at += n;
  }
  if (cp437.size() > kLinePairMaxText) {
    problem = "The text of " + rowName(i) + " is " + std::to_string(cp437.size()) + " characters long, more than the " +
              std::to_string(kLinePairMaxText) + " a line holds; the section was not saved.";
    return false;
  }
  out += static_cast<char>(r.level >= 0 && r.level <= kMaxLevel ? r.level : 0);
  out += cp437;
  out += "\r\n";
  return true;
}

// Whether `bytes` read back as every row (kept rows as they were read, plain ones with
// their level, their text trimmed as the reader trims it, and no marks): npos when they
// do, else the row whose bytes are read otherwise where they now stand.
std::size_t SectionRows::misreadRow(std::string_view bytes, const std::vector<bool>& plain) const {
  ZEQParser parser;
  parser.setRange(bytes.data(), static_cast<int>(bytes.size()));
  auto culprit = [&](std::size_t i) { return !plain[i] || i == 0 ? i : i - 1; };
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Fewer lines: this row ran into the next one.
    if (!parser.readLine() || parser.endState() != ZEQParser::kReading) return i > 0 ? culprit(i - 1) : 0;
    const ZEQLine& line = parser.currentLine();
    const Row& r = rows_[i];
    const bool p = plain[i];
    const int level = p ? (r.level >= 0 && r.level <= kMaxLevel ? r.level : 0) : r.originalLevel;
    // Marks that are not the row's: the next row's text line was read as them.
    if (line.hasAttributes && !(p ? false : r.originalAttributes)) return i + 1;
    if (line.control != level || codepage::cp437ToUtf8(line.text) != (p ? readBack(r.text) : r.originalText) ||
        line.hasAttributes != (!p && r.originalAttributes))
      return culprit(i);
  }
  const bool more = parser.readLine() && parser.endState() == ZEQParser::kReading;
  return more && !rows_.empty() ? culprit(rows_.size() - 1) : std::string_view::npos;
}

std::optional<std::string> SectionRows::serialize(std::string& problem) const {
  std::vector<bool> plain(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) plain[i] = rows_[i].changed();
  // The reader takes some bytes by where they stand (a level byte that looks like an
  // attribute line's after a text line, a NUL by its distance to the end): a kept row
  // that would read back otherwise among its new neighbours is written plain as well.
  for (;;) {
    std::string out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      if (plain[i]) {
        if (!writePlain(i, out, problem)) return std::nullopt;
        continue;
      }
      out += r.original;
      // The last line of a file may lack its line end (or end in a lone CR, a line end
      // only at the end of the text); a row written after it must not run into it.
      if (i + 1 < rows_.size() && !(r.original.size() >= 2 && r.original.back() == '\n'))
        out += r.original.size() >= 2 && r.original.back() == '\r' ? "\n" : "\r\n";
    }
    const std::size_t bad = misreadRow(out, plain);
    if (bad == std::string_view::npos) return out;
    if (bad >= rows_.size() || plain[bad]) {
      problem = "The text cannot be written so that " + rowName(std::min(bad, rows_.size() - 1)) +
                " reads back as it is; the section was not saved.";
      return std::nullopt;
    }
    plain[bad] = true;
  }
}

std::size_t SectionRows::firstPageRow() const {
  if (rows_.empty()) return 0;
  const Row& first = rows_.front();
  const bool formatLine = first.level == 0 && !first.text.empty() && first.text[0] == 3;
  return formatLine ? 1 : 0;
}

std::vector<std::size_t> SectionRows::printedRows() const {
  std::vector<std::size_t> printed;
  printed.reserve(rows_.size());
  for (std::size_t i = firstPageRow(); i < rows_.size(); ++i)
    if (rows_[i].level != 0 || !isLayoutDirective(rows_[i].text)) printed.push_back(i);
  return printed;
}

int SectionRows::pageCount() const {
  const std::size_t lines = printedRows().size();
  return std::max(1, static_cast<int>((lines + kLinesPerPage - 1) / kLinesPerPage));
}

std::string SectionRows::shownLevel(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2.2d", level);
  return buf;
}

}  // namespace zeq::section_editor
