#pragma once
// The batch operations the program asks of the editor, as plain functions over a
// section's text. Texts are code page 437; the header area is never touched. Every change
// keeps the marks with their characters: what is removed takes its marks along, what is
// put in takes the mark of the first character it replaces, and a line that comes out as
// it went in is left alone, so it is written back byte for byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// Puts `with` over [column, column + length) of line `line` of the body, the new
// characters taking the mark of the first one they replace; false (nothing changed) when
// the line would outgrow the 160 bytes a line holds or the place is not in the text.
bool replaceText(SectionText& text, std::size_t line, std::size_t column, std::size_t length, std::string_view with);

// The note words a spec note begins with: "SPEC NOTE", "REDACTEUR" and "RÉDACTEUR" (É as
// 0x90, or 0xC9 as older texts hold it), followed by ':' or a blank.
bool startsWithNoteWord(std::string_view text);

// Removes every spec note with its continuation lines (the lines after it at its level
// that begin nothing new), and the blank line before it when a blank line follows too.
// The count of notes removed.
int dropSpecNotes(SectionText& text);

// How many characters a line holds on a page `width` hundredths of an inch wide (the
// "/SETPAGEWIDTH" value) in the editor's 10-point fixed pitch, 12 characters an inch;
// 79 (the store's 6.6-inch default) for no width.
int lineLengthOf(int width);

// Re-wraps every paragraph of the body (an item, note or text line at level 1 or deeper
// and the continuation lines after it at its level) so that each line ends at or before
// column `lineLength`, its text starting at its level's stop. Level-0 lines stand as
// written, the lines of a table ("$TABLE" to "$END") too; a word longer than a line
// holds is kept whole on a line of its own. The count of paragraphs whose lines changed.
int reformat(SectionText& text, int lineLength);

// Makes the paragraph numbers consecutive within each PART ("1.1", "1.2", ... with the
// PART's number) and the item numbers consecutive within each paragraph at each level
// (".1", ".2", ...; a shallower item starts the deeper counts again). A number that
// grows or shrinks takes a blank from, or gives one to, the run of blanks after it, so
// the columns after it stay where they were. The count of numbers changed.
int renumber(SectionText& text);

struct ReplaceOptions {
  bool matchCase = false;
  bool wholeWords = false;
};

// Replaces every occurrence of `find` in the body by `with` (both code page 437). The
// count replaced; 0 when `find` is empty. A line that would grow past the 160 bytes a
// line holds is left as it is and counted in `tooLong` (when given).
int replaceAll(SectionText& text, std::string_view find, std::string_view with, const ReplaceOptions& options,
               int* tooLong = nullptr);

// A standard the section cites, as written, and where it stands.
struct StandardPlace {
  std::size_t line = 0;    // 0-based index into the lines
  std::size_t column = 0;  // 0-based offset into the line's text
};
struct CitedStandard {
  std::string designation;  // code page 437, as the text writes it ("ASTM A123/A123M-09")
  std::vector<StandardPlace> places;
};

// The standards cited in the body, found with the data side's standard-number finder, in
// the order of their first citation; the same designation written twice is one entry.
std::vector<CitedStandard> findStandards(const SectionText& text);

// Replaces every citation of the standard `from` (a designation as findStandards gives
// it) by `to`: only where the finder finds `from` as a whole designation, so "ASTM A123"
// does not touch "ASTM A1234". The count changed.
int changeStandard(SectionText& text, std::string_view from, std::string_view to);

// The year a designation ends with ("-09", ":2004", " 1998"), as its offset and length;
// length 0 when it has none.
struct YearSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};
YearSpan yearOf(std::string_view designation);

}  // namespace zeq::section_editor
