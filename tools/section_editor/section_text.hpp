#pragma once
// The editor's model of a section: the text as the writer works on it, one TextLine per
// text line of the line-pair text, with one mark per character. What is read is kept:
// the format line byte for byte, and every line that is saved unchanged goes back exactly
// as it was read, attribute line and all. The header block at the top (as the store's
// header reader finds it) is flagged: the window shows it and never edits it, since the
// program owns the header.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::section_editor {

// The marks as the attribute line stores them, one per text byte.
inline constexpr char kPlain = ' ';
inline constexpr char kBold = '*';
inline constexpr char kUnderline = '_';
inline constexpr char kBoldUnderline = '%';

inline bool isBold(char mark) { return mark == kBold || mark == kBoldUnderline; }
inline bool isUnderlined(char mark) { return mark == kUnderline || mark == kBoldUnderline; }
// The mark with bold (or underline) set or cleared.
char withBold(char mark, bool on);
char withUnderline(char mark, bool on);

inline constexpr std::size_t kMaxLineText = 160;
inline constexpr int kMaxLevel = 11;

// What a line is to its reader: title (level 0, it stands as written), item (a levelled
// line beginning with "." and a digit), note (beginning with a note word), text (any other
// levelled line, such as an item's continuation).
enum class LineKind { title, item, note, text };

struct TextLine {
  int level = 0;        // the control byte: 0 stands as written, 1..11 its indent level
  std::string text;     // code page 437, trimmed on the right
  std::string marks;    // one per text byte: kPlain, kBold, kUnderline or kBoldUnderline
  bool header = false;  // a line of the header area (up to the end of the header block):
                        // shown, never edited here

  // The pair's bytes as read (text line, attribute line, their line ends); empty for a
  // line made here. Its place among the lines as read, -1 for a line made here.
  std::string original;
  int originalIndex = -1;
  int originalLevel = 0;
  std::string originalText;
  std::string originalMarks;

  bool unchanged() const {
    return !original.empty() && level == originalLevel && text == originalText && marks == originalMarks;
  }
  bool hasMarks() const { return marks.find_first_not_of(kPlain) != std::string::npos; }
  // A new line of the text (not read from the file).
  static TextLine made(int level, std::string text, std::string marks = {});
};

// Why a line cannot be stored; the window words it in the user's language.
struct SaveProblem {
  enum class Kind { none, tooLong, badLevel, lineBreak, nulByte, unreadable };
  Kind kind = Kind::none;
  std::size_t line = 0;   // 0-based
  std::size_t value = 0;  // tooLong: the text's length; badLevel: the level
};

class SectionText {
 public:
  // Splits stored bytes into the format line and the text lines; marks are aligned with
  // the text from the attribute line's own column; the header block is flagged.
  static SectionText parse(std::string_view bytes);

  // The leading format line with its CR LF, byte for byte; empty when the text has none.
  const std::string& formatLine() const { return formatLine_; }
  // The column stops the text is laid out on (kStandardFormat or kAlternateFormat).
  int columnFormat() const { return columnFormat_; }
  void setColumnFormat(int format) { columnFormat_ = format; }

  std::vector<TextLine>& lines() { return lines_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  std::size_t headerLineCount() const;
  // The first line that is not part of the header block.
  std::size_t firstBodyLine() const { return headerLineCount(); }

  // The bytes to save: the format line, then each line, unchanged ones exactly as read,
  // others as a text line (level, text, CR LF) and, when any mark is set, an attribute
  // line. None, with `problem` saying which line and why, when a line cannot be stored
  // (its text longer than a line holds, a level outside 0-11, a line break in its text, a
  // NUL byte in it, which the reader would run on into the next line, or bytes that would
  // not read back as the line among the lines around it).
  std::optional<std::string> serialize(SaveProblem& problem) const;
  // A line changed, made, removed or moved since the text was read.
  bool changed() const;

 private:
  // The text of `bytes`; `whole`: also what each line was as read (its bytes, its place,
  // its header flag), else only its level, text and marks.
  static SectionText read(std::string_view bytes, bool whole);
  std::string formatLine_;
  int columnFormat_ = 0;
  std::vector<TextLine> lines_;
  std::size_t readCount_ = 0;
};

// The column (1-based) at which a line's text stands in the given format: its level's
// stop, 1 for level 0 (and for control bytes that are no level).
int textColumnOf(int format, int level);

}  // namespace zeq::section_editor
