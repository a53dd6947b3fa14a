#pragma once
// The list of contents of a project: an ordinary native section whose text the program
// generates (a header like every section's, an optional top text, a table of the listed
// sections' numbers, titles and page counts grouped by division, an optional bottom text)
// and stores, as a new section or as a new text of the one made before. Nothing of it is
// kept between runs: the section is found again by its mark bit 0x04.
//
// The build is a core over the store, the header utilities and the division title cache,
// all the workspace's; the view hands it the slot and its filler's number form, and
// refreshes its list after. The section is dated by the workspace's clock, else the
// store's; its messages are in the preferences' interface language.

#include <cstdint>
#include <string>
#include <vector>

#include "store/section_handle.hpp"

namespace zeq::ui {

class Workspace;

// Transaction kind of the store's change.
inline constexpr std::uint16_t kListOfContentsTransaction = 25;

// The option bits of ProjectHeader::locOptions.
namespace locoption {
inline constexpr std::uint8_t kDivisionTitle = 0x01;
inline constexpr std::uint8_t kDivisionNumber = 0x02;
inline constexpr std::uint8_t kUnderlineHeading = 0x04;
inline constexpr std::uint8_t kTopText = 0x08;
inline constexpr std::uint8_t kBottomText = 0x10;
}  // namespace locoption

// Bundle strings.
inline constexpr int kUnchangedString = 151;
inline constexpr int kTopTextLongString = 169;     // %1 the lines taken
inline constexpr int kBottomTextLongString = 170;  // %1 the lines taken
// A full project: the list of contents cannot be added.
inline constexpr int kLocProjectFullString = 213;

// The most lines taken from the top and the bottom texts.
inline constexpr int kTopTextLines = 81;
inline constexpr int kBottomTextLines = 2001;
// The narrowest title column: a narrower layout still lets the wrap move on; its rows
// then run past the line width and are cut on output like every line.
inline constexpr int kMinimumTitleWidth = 10;

// One line of the list: its text and, when it has one, its attribute line ('_' marks).
struct LocLine {
  std::string text;
  bool hasAttributes = false;
  std::string attributes;
};

// How a run ended.
enum class LocOutcome {
  readOnly,            // the project cannot be written: nothing built
  noEditable,          // no editable section (the English or French message)
  unreadable,          // reading an editable section failed
  noHeader,            // no editable section has a readable header (silent)
  layoutFailed,        // the header data did not go into the layout
  unchanged,           // the list of contents holds this text already (message 151)
  storeFailed,         // adding or replacing was refused (its message)
  existingUnreadable,  // the stored list of contents could not be read
  added,               // a new section holds the list
  replaced,            // the list of contents has a new text
};

struct LocResult {
  LocOutcome outcome = LocOutcome::noEditable;
  SectionHandle section = SectionHandle::none();  // the list of contents stored
  std::string text;                               // the text built (line-pair bytes), when the run got that far
};

// The number column's width C for the filler's number form.
int locNumberColumnWidth(int numberForm);

// The line-pair bytes of the lines: per line control byte 0, the text cut to `width`,
// CR LF; then, for a line with attributes, '@', the attribute text (not cut), CR LF.
std::string serializeLocLines(const std::vector<LocLine>& lines, int width);

// The number of a list of contents from the project's List-of-Contents number (at most
// three digits: 12 gives "00 00 12"), else the existing one's number, else "00 01 11" for
// six-digit projects and "00000" for the others.
std::string locSectionNumber(std::string_view projectNumber, const std::string& existingNumber, int numberForm);

// The table rows of one listed section: the number column, the title wrapped at the
// title width (at least kMinimumTitleWidth) and the page count on the last row only.
// `number` is code page 437, `title` ANSI; the rows are code page 437.
std::vector<std::string> locSectionRows(const std::string& number, std::string_view title, int pageCount,
                                        int numberColumn, int width);

// Builds the list of contents of the slot's project and stores it; every failure and an
// unchanged text are told through the notices. The section links are rebuilt after every
// run that reached the store; the caller refreshes its list.
LocResult buildLOC(Workspace& workspace, int slot, int numberForm);

}  // namespace zeq::ui
