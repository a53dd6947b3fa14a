#pragma once
// The header preview: one section's stored header cut into the items of the header
// layout and handed to the header editor's field panes, one pane per item.

#include <array>
#include <string>
#include <string_view>

#include "store/header_layout.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
}

namespace zeq::ui {

class HeaderRunList;

// What the preview reaches of the header editor. Items are the editor's: 1 project,
// 2 section title, 3 number, 4 page, 5 date, 6 second project line (layout 2 only).
// Texts are code page 437.
class HeaderPreviewPort {
 public:
  virtual ~HeaderPreviewPort() = default;
  // The editor's window is there to draw into.
  virtual bool editorPresent() const = 0;
  // The kind (1 or 2) of the layout the editor's panes show.
  virtual int layoutKind() const = 0;
  virtual bool paneExists(int item) const = 0;
  // lineCount -1: the pane pads the text to the item's height.
  virtual void setFieldText(int item, const std::string& text, int lineCount) = 0;
  virtual void showLineRuler(int lines) = 0;
  virtual void checkPaneWidths() = 0;
};

// The preview's 10 rows of 160 characters, blank-filled; rows and columns from 1.
using HeaderPreviewGrid = std::array<std::string, HeaderLayout::kMaxLines>;
HeaderPreviewGrid blankPreviewGrid();

// The header's line count: the rows from item 1 to item 1 (kind 1), item 5 to item 6 (kind 2).
int headerLineCount(const HeaderLayout& layout);

// The project's layout as the editor and the preview show it: the stored one, converted
// first when its kind is not the project's, else the built-in one of the project's kind.
// 1 when it is the stored one.
int shownProjectLayout(ZEQPIO& store, int slot, HeaderLayout& out);

// The number item's text for a section number: six digits (`sixDigit`) shown as
// "NN NN NN", or five characters, fitted to the item's width.
std::string headerNumberText(std::string_view number, bool sixDigit, int width);

// One grid row between two columns, trimmed on the right, with a newline in front when
// `newline` is set; an empty row gives an empty text without the newline.
std::string takeGridLine(int firstColumn, int lastColumn, std::string_view rowText, bool newline);

// Lays one item's text into the grid (separators, word wrap, layout 2's item 1 running
// on into item 6) and, with an editor, into the item's pane. The layout must be usable.
int layOutHeaderItem(HeaderRunList& viewers, HeaderPreviewGrid& grid, int item, std::string_view text,
                     const HeaderLayout& layout);

// Fills the editor's panes from the section's stored header: true when they were filled.
// Sets the filler's headerSection to the handle for an ordinary section, else to none.
bool drawAHeader(HeaderRunList& viewers, SectionHandle h);

}  // namespace zeq::ui
