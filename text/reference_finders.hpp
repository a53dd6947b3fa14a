#pragma once
// Finders of citations in one element text: section numbers cited by number (with the
// optional-text bracket, the word "section" and a title that follows) and standard
// numbers (through the standard-number detection of the model).
//
// Texts are code page 437 bytes. Positions are 1-based. A separator is a blank, 0xB0,
// 0xFF or the end of the range; "<br>" is the line join of element texts and is skipped
// four bytes at a time wherever blanks are skipped. The reference finder reads only inside
// the search range [start, *end] of the text; the standard finder also looks at the byte
// before a candidate. Neither reads before the text's first byte or past its last.

#include <cstdint>
#include <string>
#include <string_view>

namespace zeq {

// What findReferenceID found; the caller clears it before each search.
struct ReferenceMatch {
  // 0 plain; 1 "[" before the word "section"; 2 as 1 with "]" and "-" after the number;
  // 3 as 1 with "]" and no "-"; 4 "[" right before the number; 5 as 4 with "]" after it;
  // 7 "[" after the number (after an optional "-") when not 2, 3 or 5.
  std::int32_t bracketState = 0;
  std::int32_t sectionWord = 0;    // 1: "section" (any case) stands before the number
  std::int32_t refKind = 0;        // by length: 5 -> 1, 8 -> 3, 11 -> 4, 14 -> 5
  std::int32_t position = 0;       // of the number's first character
  std::int32_t length = 0;         // 5, 8, 11 or 14
  std::int32_t titlePosition = 0;  // 0 when no title follows
  std::int32_t titleLength = 0;    // at most 140
};

// What findStandardInText found; the caller clears it before each search.
struct StandardMatch {
  std::int32_t unused = 0;
  std::int32_t prefixIndex = 0;  // 1-based row of the standards prefix table
  std::int32_t position = 0;
  std::int32_t length = 0;
};

inline constexpr int kMaxReferenceTitle = 140;

// The number recogniser. `range` is the search range (its first byte counts as the start
// of the text), `index` the 0-based index of a digit in it. Returns a pointer into range
// at the number's first character (the letter of a lettered number), or null; `index`
// always moves to where the scan stopped (past a rejected digit run).
const char* scanReferenceNumber(std::string_view range, int& index);

// The next section-number citation of text from position `start` up to position *end
// (clamped to the text; a null end means the whole text). Null when there is none. On
// success `title` holds the title text ("<br>" after its first character made a blank,
// possibly empty), `match` (when given) is filled and *end (when given) is set to the
// position just before the point reached after the number's context: the next search is
// meant to start there, inside the title.
const char* findReferenceID(std::string_view text, std::string& title, int start, int* end, ReferenceMatch* match);

// The first standard number at or after `start` (limited by *end, an input only). Null
// when fewer than 5 characters remain or none is found. A standards prefix without a
// measurable number after it is passed over.
const char* findStandardInText(std::string_view text, int start, const int* end, StandardMatch* match);

}  // namespace zeq
