#pragma once
// Native section text: line pairs of code page 437 bytes.
//
//   text line       control byte, 0-160 text bytes, LF (written CR LF)
//                   control 0: the text stands as it is; 1..11: indent level
//   attribute line  optional, directly after its text line: a byte 0x40..0x7F ('@' + level,
//                   '@' alone for column 1), 0-160 mark bytes, LF (written CR LF);
//                   '*' bold, '_' underline, '%' both, anything else plain
//
// Trailing blanks carry no meaning and longer lines are not part of the format: readers
// trim the one and cut the other at 160 bytes. The reader never owns the bytes it reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/element_kind.hpp"

namespace zeq {

inline constexpr std::size_t kLinePairMaxText = 160;
inline constexpr int kColumnLevels = 11;
inline constexpr int kStandardFormat = 0;
inline constexpr int kAlternateFormat = 1;  // column stops 5, 10, ... 55

// The 1-based column at which the text of indent `level` starts: format 1 is the alternate
// row, any other format the standard one (22, 27, ... 72). Levels above 11 are placed at
// 11, since the bytes come from files; level 0 or below has no stop and gives 0. Every
// reader of the column stops goes through here.
int columnStop(int format, int level);

// Attribute lines start with a byte 0x40..0x7F; text control bytes stay below 0x40.
inline bool isAttributeControl(unsigned char b) { return b >= 0x40 && b <= 0x7F; }

// One line pair in memory.
class ZEQLine {
 public:
  std::int32_t textTaken = 0;        // 1 once a reader took the indented text
  unsigned char control = 0;         // the text line's control byte, as read
  std::string text;                  // as stored, trimmed on the right
  std::string indentedText;          // placed at its column (equal to text for control 0)
  bool hasAttributes = false;        // an attribute line follows
  std::int32_t attributesTaken = 0;  // 1 once a reader took the marks
  unsigned char attrControl = 0;     // '@' + level, or 0
  std::string attrText;              // the marks as stored, trimmed on the right
  std::string indentedAttrText;      // the marks placed at their column

  // column > 0 places the text after column - 1 blanks; otherwise it stands as given.
  void setText(unsigned char controlByte, std::string_view lineText, int column);
  void setAttributes(unsigned char attrControlByte, std::string_view marks, int column);
  // Drops the attribute line.
  void reset();

  std::string& getIndentedText() {
    textTaken = 1;
    return indentedText;
  }
  std::string& getIndentedAttrText() {
    attributesTaken = 1;
    return indentedAttrText;
  }

  // Classification of the line; positions are 1-based into `text`.
  // The nine bytes at pos are "SPEC NOTE", "REDACTEUR" or "RÉDACTEUR", with É as 0x90
  // (code page 437, what the import and the upper-casing write) or 0xC9 (the ANSI byte
  // that older stored texts hold).
  bool isNoteWordAt(int pos) const;
  // '.' and a digit at pos (pos before the last character), else a note word at pos.
  bool isItemOrNoteAt(int pos) const;
  // A levelled line: the text begins with '.' and a digit, or with a note word. A control-0
  // line: the same test at the first non-blank from `column` on.
  bool startsItemAt(int column) const;
  // A paragraph number "p.n" ending at a blank or 0xB0 before the text's end; part 1-3, or
  // -1 for any. With lastNumber: a gap (n > 1 and n > *lastNumber + 1) is refused, else
  // *lastNumber := n.
  bool isParagraphNumber(int part, int* lastNumber) const;
  // The item level of the line in column format `format`, as the structure list reads it
  // (text/structure_list.cpp); marks the line taken. Levelled: its level when the text
  // begins with '.', else -1. Control 0: -26 when the level-1 column lies at or beyond the
  // text's end; else the highest level 1..7 whose column is at most the first non-blank
  // from that column, when that is '.', else -1.
  int itemLevel(int format);
};

// The element kind of an element code: 27 + code for -24..-1, item for positive codes,
// boundary otherwise.
int elementKindOf(int code);

// The forward line reader over one region of line-pair text. Positions are offsets into
// the region, so the built-in end line needs no storage outside it: its line start is the
// region's end.
class ZEQParser {
 public:
  // End states.
  static constexpr int kReading = 0;
  static constexpr int kEndLineDelivered = 1;  // the empty end line after the region
  static constexpr int kExhausted = 2;

  explicit ZEQParser(int formatIndex = kStandardFormat);
  virtual ~ZEQParser() = default;
  ZEQParser(const ZEQParser&) = delete;
  ZEQParser& operator=(const ZEQParser&) = delete;

  // The region to read (not owned). Starts afresh: counters, end state, held line and
  // rewind point are cleared. A negative length counts as 0.
  void setRange(const char* start, int length);

  // Reads the next line pair into the current line; false when nothing is left. After the
  // region's last line comes one built-in end line (control 0, empty text, not counted),
  // then false for ever (until a new region is set).
  bool readLine();

  // Length of the line from the cursor to its end: the next LF (a CR before it is not
  // text), never past the region's end. The whole length: readers keep the first 160
  // bytes and move on past the rest. terminatorLength receives how many terminator bytes
  // follow (LF 1, CR LF 2, a lone CR at the region's end 1, none 0).
  int measureLine(int& terminatorLength) const;

  int formatIndex() const { return format_; }
  ZEQLine& currentLine() { return line_; }
  const ZEQLine& currentLine() const { return line_; }
  // Physical lines read: text lines (not the end line) and attribute lines.
  int lineCount() const { return lineCounter_; }
  int endState() const { return endState_; }
  bool hasRegion() const { return buffer_ != nullptr; }
  std::size_t cursorOffset() const { return cursor_; }
  std::size_t lineStartOffset() const { return lineStart_; }

  // The current line has not been consumed: the owner's next advance takes it instead of
  // reading. Holding clears both taken flags.
  bool lineHeld() const { return lineHeld_ != 0; }
  void holdLine();
  void releaseLine() { lineHeld_ = 0; }

  // Rewind point of the paragraph-title rule: the current line's start and the line count
  // before that line. rewind() moves back to it (end state 0, the point and any held
  // line dropped: they belong to the lines read since); the next readLine reads that
  // line again. Without a point rewind() does nothing and returns false.
  void saveRewindPoint();
  bool hasRewindPoint() const { return hasSavedLineStart_; }
  bool rewind();

 protected:
  const char* buffer_ = nullptr;
  std::size_t length_ = 0;
  int format_ = kStandardFormat;
  int lineHeld_ = 0;
  std::size_t cursor_ = 0;
  std::size_t lineStart_ = 0;
  bool hasSavedLineStart_ = false;
  std::size_t savedLineStart_ = 0;
  ZEQLine line_;
  int lineCounter_ = 0;
  int lineCountBefore_ = 0;  // the count before the current line (for the rewind point)
  int savedLineCounter_ = 0;
  int endState_ = kReading;
};

}  // namespace zeq
