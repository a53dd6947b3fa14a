#pragma once
// Reads the RTF that a text converter produced and pulls out the lines of the document's
// page header (the first \header or \headerr group), which the import turns into the
// section header. The RTF comes from outside: every read is bounded by the end of the
// text (or its first NUL), group nesting is capped, and nothing is ever written past the
// fixed line slots.
//
// Tokens. Control words are matched whole: a backslash, letters, an optional signed
// number and one delimiting blank (taken with the word). Only \tab, \ul, \~, \pard, \par,
// \* and \'hh have kinds of their own; every other word is a plain control word, which
// the header reading ignores. \\, \{ and \} give their characters, \lquote and \rquote
// the ANSI quotes 0x91 and 0x92, wherever they stand. CR and LF both end a line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

class UserNotices;

enum class RtfTokenKind : int {
  GroupStart = 0,             // "{"
  GroupEnd = 1,               // "}"
  ControlWord = 2,            // any control word or symbol without a kind of its own
  Semicolon = 3,              // ";"
  Text = 4,                   // a text run
  Tab = 5,                    // \tab
  Underline = 6,              // \ul (with or without its number)
  NoBreakSpace = 7,           // \~
  HexChar = 8,                // \'hh
  ParagraphDefaults = 9,      // \pard
  ParagraphMark = 10,         // \par
  IgnorableDestination = 11,  // \*
  LineEnd = 12,               // CR or LF (a CR LF pair is one line end)
  End = 13,                   // the end of the text
};

struct RtfToken {
  RtfTokenKind kind = RtfTokenKind::End;
  // Text: the run as it reads (escapes resolved; a \tab inside a run is four blanks, and
  // the blank that delimits it stays as text, so the header's columns keep their room);
  // ControlWord: the backslash, the name and its number as written ("\fs24", "\-");
  // HexChar: the one byte, or empty when the backslash and quote are not followed by two
  // hexadecimal digits; NoBreakSpace: the byte 0xA0; every other kind: the characters read.
  std::string text;
};

class RTFParse {
 public:
  // Groups nested deeper than this inside the header are skipped by counting braces.
  static constexpr int kMaxGroupDepth = 256;
  // Results of collectGroup and parseHeader.
  static constexpr int kGroupClosed = 1;
  static constexpr int kEndOfText = 13;
  static constexpr int kHeaderNotClosed = -1;

  // `lineSlots` fixed header line slots (the import uses 8); below 0 counts as 0.
  // Messages ("RTFParse::parseFontTbl: End-of-file encountered." and the like) go to
  // `notices` as boxes with an OK button; parsing goes on.
  RTFParse(std::string text, int lineSlots, UserNotices& notices);

  // One pass over the whole text: fills the line slots and lineCount.
  void parseDocument();

  // The next token; at the end of the text, End again and again.
  RtfToken nextToken();

  // The number of paragraph marks in the header group (0 before parsing, and when there
  // is no header or it is not closed before the end of the text).
  int lineCount() const { return lineCount_; }
  int lineSlots() const { return static_cast<int>(lines_.size()); }
  // Header line `index` (0-based slot); a slot without text is empty. Text after the last
  // slot is dropped.
  bool hasLine(int index) const;
  std::string_view line(int index) const;

 private:
  // Reads to the end of the current group: kGroupClosed at its closing brace, kEndOfText
  // at the end. Text goes to the slot at *lineIndex while not skipping and slotCount > 0;
  // a paragraph mark moves *lineIndex on (when one is given and not skipping).
  int collectGroup(int depth, bool skipping, int slotCount, int* lineIndex);
  // The header group after its control word; `marks` := its paragraph marks. The
  // counting pass (filling false) fills nothing. 0 at the group's closing brace,
  // kEndOfText when a subgroup is not closed, kHeaderNotClosed when the group itself is
  // not (the count is then kept apart from these codes).
  int parseHeader(bool filling, int slotCount, int& marks);
  // Skip the rest of the group in which the table's control word stands.
  void parseFontTbl();
  void parseColorTbl();
  void parseStyleSheet();
  void parseInfo();
  // Skips to the end of the current group by counting braces: true at its closing brace,
  // false at the end of the text.
  bool skipGroupRest();
  void skipTableGroup(const char* operation);

  void appendToLine(int slotCount, int index, std::string_view text);
  void message(const std::string& text);

  char at(std::size_t i) const { return i < end_ ? buffer_[i] : '\0'; }
  RtfToken readControl();
  RtfToken readTextRun();
  // Length of a text-producing escape at i (\\, \{, \}, \lquote, \rquote with its
  // delimiter), 0 when there is none; `out` receives its text.
  std::size_t escapeAt(std::size_t i, std::string* out) const;
  // The control word at i (the backslash): the end of its name and of its number, and
  // the position behind its delimiting blank.
  struct WordSpan {
    std::size_t nameEnd = 0;
    std::size_t numberEnd = 0;
    std::size_t next = 0;
  };
  WordSpan wordAt(std::size_t i) const;

  std::string buffer_;
  std::size_t end_ = 0;  // the text ends here: its size or its first NUL
  std::size_t cursor_ = 0;
  std::vector<std::string> lines_;
  int lineCount_ = 0;
  UserNotices& notices_;
};

}  // namespace zeq
