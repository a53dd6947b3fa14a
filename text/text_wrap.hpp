#pragma once
// Word wrap of one long text (code page 437 bytes) into lines of fixed widths, shared by
// the reference update and the document import. The wrap never drops text: a word wider
// than the line is cut at the width, and when the line limit is reached the last allowed
// line takes the rest of the text whole. Text and its marks are cut at the same offsets,
// so a marks string stays aligned with its text line by line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

// Narrower widths are raised to this: deep item levels compute widths of 0 or less, and
// a line of a few columns only chops words into pieces. It is the width of the paragraph
// title column, the narrowest column a section lays text into.
inline constexpr int kMinWrapWidth = 19;
// The line ends at this column, whatever the first column.
inline constexpr int kWrapLastColumn = 120;
// A further-line width of this value means "the same as the first line".
inline constexpr int kWrapSameWidth = 255;

// One line of a wrap: the bytes [offset, offset + length) of the wrapped text. A line
// never starts with a blank; it may end with the blank it was broken at.
struct WrapCut {
  std::size_t offset = 0;
  std::size_t length = 0;

  friend bool operator==(const WrapCut&, const WrapCut&) = default;
};

struct WrapLayout {
  std::vector<WrapCut> cuts;
  // The line limit was reached: the last line holds the rest of the text unwrapped and
  // may be wider than its width.
  bool lastTookRest = false;
};

// Where wrapTextToList cuts `text`. Each width is limited so that the line ends at column
// kWrapLastColumn counted from `firstColumn` (1-based; below 1 counts as 1), and widths
// below kMinWrapWidth are raised to it (the floor wins over the column limit). At most lastLine - firstLine + 1 lines are
// made (at least one). Blanks (and dot blanks) at the start of every line are passed over;
// a text of blanks only gives no lines.
WrapLayout wrapTextCuts(std::string_view text, int firstWidth, int furtherWidth, int firstColumn, int lastLine,
                        int firstLine);

// The pieces of `parallel` (a text's marks) at the text's cuts: the same offsets and
// lengths, each cut to what `parallel` holds (empty past its end). One piece per cut.
std::vector<std::string> splitAtCuts(std::string_view parallel, const std::vector<WrapCut>& cuts);

// `lines` := the text word-wrapped (wrapTextCuts), each line as it was cut. Returns 1.
int wrapTextToList(std::vector<std::string>& lines, std::string_view text, int firstWidth, int furtherWidth,
                   int firstColumn, int lastLine, int firstLine);

}  // namespace zeq
