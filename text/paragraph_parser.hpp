#pragma once
// Cuts the plain text of an imported document (ANSI, CR LF per paragraph) into
// paragraphs and gives each a level by the numbering of a master section: PART
// lines, paragraph headings p.n, items .n nested by their numbers, and notes that begin
// "SPEC NOTE", "REDACTEUR" or "RÉDACTEUR". Paragraphs are handed out in blocks, a block
// being one unit of the text (usually a heading and what follows it up to the next).
//
// Lines end at CR LF; tabs read as blanks; every empty line gives an empty paragraph. The
// parser owns a copy of the text and keeps positions as indices into it; every read is
// bounded by the end of the current line (the look-ahead at the next line too), so any
// bytes at all are safe to parse.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeq {

// Level by depth: a PART line and a paragraph heading have level 0 (depths 0 and 1), the
// first item level has level 1.
inline constexpr std::array<std::uint8_t, 13> paragraphLevelByDepth = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Flag bits of a paragraph: the level in the low bits.
inline constexpr int kParagraphEndsUnit = 0x10;
inline constexpr int kParagraphUncertain = 0x20;
inline constexpr int kNoParagraphLeft = 0xFF;
// The level of the entry that follows an item whose level is uncertain.
inline constexpr std::uint8_t kUncertaintyNoteLevel = 15;
inline constexpr std::string_view kUncertaintyNoteText = "Paragraph level is uncertain";

struct ParagraphEntry {
  std::uint8_t flags = 0;  // level 0-11, or kUncertaintyNoteLevel for the note entry
  int length = 0;          // characters of the text, trailing blanks not counted
  std::size_t offset = 0;  // where the text starts in the parser's text (unused for a note entry)
};

struct ParagraphBlock {
  static constexpr int kEntries = 120;
  int count = 0;      // entries filled
  int remaining = 0;  // entries not yet handed out; 0: collect the next block
  std::array<ParagraphEntry, kEntries> entries{};
};

// What a marker or a line is.
enum class ParagraphKind : int {
  PartLine = 0,
  Note = 1,
  Heading = 2,       // p.n
  NumberedLine = 3,  // a number, a blank and text (with the numbered flag)
  Item = 4,          // .n
  Text = 5,
  Empty = 6,
};

class PARParse {
 public:
  static constexpr int kMaxDepth = 12;

  // numberedFlag: plain numbered lines count as paragraph headings, and a heading may
  // begin with any digit 1-9 (else only 1-3); the first heading p.n read clears it.
  PARParse(std::string text, bool numberedFlag);

  // Fills the block with the next unit of paragraphs: 1 when at least one entry was
  // filled, 0 when the text is used up. An item whose level is uncertain is followed by
  // an uncertainty note entry; a block ends before such an item when the note would not
  // fit.
  int collectBlock(ParagraphBlock& block);

  // The next paragraph: its flags (level, kParagraphEndsUnit, kParagraphUncertain), or
  // kNoParagraphLeft.
  int nextParagraph(int& length, std::size_t& offset);

  // The text of an entry (the fixed note text for an uncertainty note entry).
  std::string_view entryText(const ParagraphEntry& entry) const;

  // A run of decimal digits that does not begin with "0", followed by NUL, tab, blank,
  // ".", CR, LF or the end of the line: its value, with `after` behind the digits; -1 for
  // anything else (also for more than nine digits).
  int parseNumber(std::size_t pos, std::size_t& after) const;

  // A marker at pos: an item ".n" (number n, pos moved behind it and its blanks), a note
  // word whose first following colon is 9-28 characters on (pos behind the colon and its
  // blanks), else text or, at the end of the line, empty.
  ParagraphKind classifyItem(std::size_t& pos, int& number) const;

  // A line at pos (its first non-blank): kinds PartLine (first: the part number or -1),
  // Heading (first p, second n), NumberedLine (first the number), else classifyItem's
  // kinds (for an item, second is its number). For the first three pos moves behind the
  // number and its blanks. Reading a line never changes the parser.
  ParagraphKind classifyLine(std::size_t& pos, int& first, int& second) const;

  // From pos, skips words of text up to the next note or item marker or the end of the
  // line; pos stops at the marker, whose kind and number are returned. With kind Item the
  // depth is first set for an item numbered `number`.
  ParagraphKind scanToMarker(ParagraphKind kind, int number, std::size_t& pos, int& foundNumber);

  std::size_t skipBlanks(std::size_t pos) const;
  std::size_t skipWord(std::size_t pos) const;

  int depth() const { return s_.depth; }
  // The current number at depth 0-12 (0: the part number, 1: the heading's first number).
  int numberAt(int atDepth) const { return s_.numberStack[static_cast<std::size_t>(atDepth)]; }
  int lastParagraphNumber() const { return s_.lastParagraphNumber; }
  bool numberedFlag() const { return s_.numberedFlag; }
  std::string_view text() const { return text_; }

 private:
  struct State {
    std::size_t cursor = 0;
    std::size_t lineEnd = 0;   // the current line ends here (its CR, or the text's end)
    std::size_t nextLine = 0;  // where the next line starts; npos when there is none
    bool started = false;      // the first line has been begun
    bool continued = false;    // the cursor stands on a line that continues the unit
    int depth = 0;
    std::array<int, 13> numberStack{};
    int lastParagraphNumber = 0;
    bool numberedFlag = false;
  };

  // The byte at i within the current line; NUL at and past its end.
  char at(std::size_t i) const { return i < s_.lineEnd ? text_[i] : '\0'; }
  // The end of the line that starts at `start`: its CR LF, or the text's end.
  std::size_t lineEndFrom(std::size_t start) const;
  bool startsWithWord(std::size_t pos, std::string_view upperWord) const;
  bool isNoteWordAt(std::size_t pos) const;
  void setItemDepth(int number);
  int itemLevel() const;
  int noteLevel() const;
  // Where a note that starts at pos (behind its colon) ends.
  std::size_t noteEnd(std::size_t start, std::size_t pos);
  std::size_t trimmedEnd(std::size_t start, std::size_t end) const;
  bool unitEndsAtNextLine();

  std::string text_;
  State s_;
  std::array<int, 13> markStack_{};
  int markDepth_ = 0;
};

}  // namespace zeq
