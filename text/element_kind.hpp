#pragma once
// Element codes of a parsed section and the element kinds they map to. A code is negative
// for a structural element and 1..11 for a numbered item of that level; elementKindOf
// (text/line_pair_text.hpp) gives the kind.

namespace zeq {

namespace element_code {
// Start and end of a run pass; in the structure list, an item-position line with nothing
// at the item column.
inline constexpr int kBoundary = -26;
inline constexpr int kHeader = -11;
inline constexpr int kTrailer = -9;
// A text line of a second kind: the emitters accept it, no builder makes it.
inline constexpr int kSecondTextLine = -8;
inline constexpr int kBodyText = -7;
inline constexpr int kParagraphTitle = -6;
inline constexpr int kPartLine = -5;
// "[______]": a markup code only, never an element.
inline constexpr int kBlankField = -4;
// Run route: a blank line while a table layout is open. Structure list: an item-position
// line that is neither numbered nor a note, treated like a blank line.
inline constexpr int kTableBlankLine = -3;
inline constexpr int kBlankLine = -2;
// "SPEC NOTE" / "REDACTEUR" in an item position.
inline constexpr int kNote = -1;
inline constexpr int kFirstItemLevel = 1;
inline constexpr int kLastItemLevel = 11;
// Passed to the callbacks, not elements: the end of a non-item element, and no attribute.
inline constexpr int kEndOfElement = 99;
inline constexpr int kNoAttribute = 255;
}  // namespace element_code

namespace element_kind {
inline constexpr int kBoundary = 1;  // also every code without a kind of its own
inline constexpr int kHeader = 16;
inline constexpr int kTrailer = 18;
inline constexpr int kSecondTextLine = 19;
inline constexpr int kBodyText = 20;
inline constexpr int kParagraphTitle = 21;
inline constexpr int kPartLine = 22;
inline constexpr int kBlankField = 23;
inline constexpr int kTableBlankLine = 24;
inline constexpr int kBlankLine = 25;
inline constexpr int kNote = 26;
inline constexpr int kItem = 28;
}  // namespace element_kind

}  // namespace zeq
