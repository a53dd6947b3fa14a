#include "tools/section_editor/section_text.hpp"

#include <algorithm>

#include "store/char_format.hpp"
#include "store/format_line.hpp"
#include "store/hdr_utils.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::section_editor {

namespace {

char normalMark(char m) { return m == kBold || m == kUnderline || m == kBoldUnderline ? m : kPlain; }

// The text's column format from its format line's first tab stop: the alternate row
// starts at column 5, the standard one at 22.
int columnFormatOf(std::string_view formatLine) {
  if (formatLine.empty()) return kStandardFormat;
  FormatLine line;
  if (line.parse(formatLine) == 0) return kStandardFormat;
  CharFormat format;
  if (line.toCharFormat(format, 0) != 1) return kStandardFormat;
  const int first = format.para.bytes[2];
  return first > 0 && first <= columnStop(kAlternateFormat, 2) ? kAlternateFormat : kStandardFormat;
}

// The byte range of the header block, as the store's header reader finds it; empty when
// the text has no block that is a header.
std::pair<std::size_t, std::size_t> headerBlockOf(std::string_view bytes) {
  HDRUtils h;
  h.layoutNumber = 1;
  h.resetHeaderGrid();
  h.buildHeaderGrid(nullptr);
  if (h.loadHeader(nullptr, bytes, formatkind::kNative) != 1 || !h.readBlockIsHeader()) return {0, 0};
  return {h.blockBegin, h.blockEnd};
}

}  // namespace

char withBold(char mark, bool on) {
  const bool underline = isUnderlined(mark);
  if (on) return underline ? kBoldUnderline : kBold;
  return underline ? kUnderline : kPlain;
}

char withUnderline(char mark, bool on) {
  const bool bold = isBold(mark);
  if (on) return bold ? kBoldUnderline : kUnderline;
  return bold ? kBold : kPlain;
}

TextLine TextLine::made(int level, std::string text, std::string marks) {
  TextLine line;
  line.level = level;
  line.marks = std::move(marks);
  line.marks.resize(text.size(), kPlain);
  line.text = std::move(text);
  return line;
}

int textColumnOf(int format, int level) {
  if (level <= 0 || level >= 0x80) return 1;
  return columnStop(format, level);
}

SectionText SectionText::parse(std::string_view bytes) { return read(bytes, true); }

SectionText SectionText::read(std::string_view bytes, bool whole) {
  SectionText out;
  if (startsWithFormatLine(bytes)) {
    FormatLine line;
    std::size_t n = line.parse(bytes);
    // A short line that ends before its 48 bytes is only that line: the lines after it
    // are text, not part of the format.
    if (const std::size_t lf = bytes.substr(0, n).find('\n'); lf != std::string_view::npos) n = lf + 1;
    out.formatLine_.assign(bytes.substr(0, n));
  }
  out.columnFormat_ = columnFormatOf(out.formatLine_);
  const auto [blockBegin, blockEnd] = whole ? headerBlockOf(bytes) : std::pair<std::size_t, std::size_t>{0, 0};

  const std::size_t start = out.formatLine_.size();
  const std::string_view rest = bytes.substr(start);
  ZEQParser parser(out.columnFormat_);
  parser.setRange(rest.data(), static_cast<int>(rest.size()));
  while (parser.readLine() && parser.endState() == ZEQParser::kReading) {
    ZEQLine& read = parser.currentLine();
    TextLine line;
    line.level = read.control;
    line.text = read.text;
    line.marks.assign(line.text.size(), kPlain);
    if (read.hasAttributes) {
      // Both lines placed at their columns: the mark under each text byte.
      const std::string& placed = read.getIndentedAttrText();
      const std::size_t from = static_cast<std::size_t>(textColumnOf(out.columnFormat_, line.level) - 1);
      for (std::size_t i = 0; i < line.text.size() && from + i < placed.size(); ++i)
        line.marks[i] = normalMark(placed[from + i]);
    }
    if (whole) {
      const std::size_t begin = start + parser.lineStartOffset();
      const std::size_t end = start + parser.cursorOffset();
      line.original.assign(bytes.substr(begin, end - begin));
      line.originalIndex = static_cast<int>(out.lines_.size());
      line.originalLevel = line.level;
      line.originalText = line.text;
      line.originalMarks = line.marks;
      // The lines the header reader stepped over before the block (a master's identifier
      // line) belong to the program's header area as well.
      line.header = blockEnd > blockBegin && end <= blockEnd;
    }
    out.lines_.push_back(std::move(line));
  }
  out.readCount_ = out.lines_.size();
  return out;
}

std::size_t SectionText::headerLineCount() const {
  std::size_t n = 0;
  while (n < lines_.size() && lines_[n].header) ++n;
  return n;
}

bool SectionText::changed() const {
  if (lines_.size() != readCount_) return true;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].unchanged() || lines_[i].originalIndex != static_cast<int>(i)) return true;
  return false;
}

namespace {

std::string_view withoutTrailing(std::string_view s, char c) {
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// The marks that count: as many as the text has, without the plain ones at the end.
std::string_view markedPart(const std::string& marks, std::size_t textSize) {
  return withoutTrailing(std::string_view(marks).substr(0, std::min(marks.size(), textSize)), kPlain);
}

}  // namespace

std::optional<std::string> SectionText::serialize(SaveProblem& problem) const {
  problem = SaveProblem{};
  // Lines written anew: the changed ones, and kept ones that would not read back as
  // themselves among their new neighbours.
  std::vector<bool> fresh(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) fresh[i] = !lines_[i].unchanged();
  for (;;) {
    std::string out = formatLine_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const TextLine& line = lines_[i];
      if (!fresh[i]) {
        out += line.original;
        // The last line of a file may lack its line end (or end in a lone CR, a line end
        // only at the end of the text): a line written after it must not run into it.
        const bool ended = line.original.size() >= 2 && line.original.back() == '\n';
        if (i + 1 < lines_.size() && !ended) out += line.original.back() == '\r' ? "\n" : "\r\n";
        continue;
      }
      if (line.level < 0 || line.level > kMaxLevel) {
        problem = {SaveProblem::Kind::badLevel, i, static_cast<std::size_t>(std::max(line.level, 0))};
        return std::nullopt;
      }
      const std::string_view text = withoutTrailing(line.text, ' ');
      if (text.size() > kMaxLineText) {
        problem = {SaveProblem::Kind::tooLong, i, text.size()};
        return std::nullopt;
      }
      if (text.find_first_of("\r\n") != std::string_view::npos) {
        problem = {SaveProblem::Kind::lineBreak, i, 0};
        return std::nullopt;
      }
      if (text.find('\0') != std::string_view::npos) {
        problem = {SaveProblem::Kind::nulByte, i, 0};
        return std::nullopt;
      }
      out += static_cast<char>(line.level);
      out += text;
      out += "\r\n";
      const std::string_view marks = markedPart(line.marks, text.size());
      if (!marks.empty()) {
        // The marks stand at the text's own column: '@' plus the text's level.
        out += static_cast<char>('@' + line.level);
        out += marks;
        out += "\r\n";
      }
    }
    // The reader takes some bytes by what stands around them (a NUL runs a line on into
    // the next one, a kept line's bytes may read as the marks of a new line before it):
    // what was written is read back, and a kept line that is read otherwise is written
    // anew (the line before it when it is the one read otherwise).
    // Every line where it was read and as it was read: the bytes are the file's own.
    if (!changed()) return out;
    // Read back as the lines' levels, texts and marks only: all the check compares.
    const SectionText back = read(out, false);
    std::size_t bad = lines_.size();
    for (std::size_t i = 0; i < lines_.size() && bad == lines_.size(); ++i) {
      if (i >= back.lines_.size()) {
        bad = i;
        break;
      }
      const TextLine& was = lines_[i];
      const TextLine& now = back.lines_[i];
      const std::string_view text = fresh[i] ? withoutTrailing(was.text, ' ') : std::string_view(was.originalText);
      const std::string& marks = fresh[i] ? was.marks : was.originalMarks;
      if (now.level != (fresh[i] ? was.level : was.originalLevel) || now.text != text ||
          markedPart(now.marks, now.text.size()) != markedPart(marks, text.size()))
        bad = i;
    }
    if (bad == lines_.size() && back.lines_.size() == lines_.size()) return out;
    if (bad == lines_.size()) {
      // No line at all, and still lines read back: the format line alone reads as text
      // (its end was only what followed it), and there is no line to write anew.
      if (lines_.empty()) {
        problem = {SaveProblem::Kind::unreadable, 0, 0};
        return std::nullopt;
      }
      bad = lines_.size() - 1;  // more lines than written: the last ran on
    }
    std::size_t culprit = bad;
    if (fresh[bad] && bad > 0 && !fresh[bad - 1]) culprit = bad - 1;
    if (fresh[culprit]) {
      problem = {SaveProblem::Kind::unreadable, culprit, 0};
      return std::nullopt;
    }
    fresh[culprit] = true;
  }
}

}  // namespace zeq::section_editor
