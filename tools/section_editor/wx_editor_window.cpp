/*
 * Draws a section's text on a fixed grid of character cells and turns keys, mouse, menus and
 * dialogs into edits of it. The canvas paints and translates input into calls on the frame. The
 * frame holds the caret and the selection's other end, asks the session's edits for each change
 * and passes the outcome through made() before it moves the caret. Text is held as code page 437
 * bytes, one byte to a column, and meets the toolkit as UTF-8. WxSessionWindow is the session's
 * handle on the frame: its close() detaches the session first, so handlers here test session_
 * before they use it.
 */
#include "tools/section_editor/wx_editor_window.hpp"

#include <algorithm>
#include <array>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "platform/codepage/codepage.hpp"
#include "store/char_format.hpp"
#include "store/format_line.hpp"
#include "tools/section_editor/wx_print_preview.hpp"

namespace zeq::section_editor {

namespace {

// Numbered above the toolkit's own ids, so that these commands cannot collide with stock ones such
// as wxID_SAVE. A menu item, its tool button and its handler meet through the same id. Several
// names occur again in txt, where they number texts and not commands.
enum CommandId : int {
  kSaveAndClose = wxID_HIGHEST + 1,
  kDiscard,
  kBoldCommand,
  kUnderlineCommand,
  kFind,
  kReplace,
  kInsertAfter,
  kInsertBefore,
  kDeleteLine,
  kKindTitle,
  kKindItem,
  kKindNote,
  kKindText,
  kIndent,
  kOutdent,
};

// The bundle's texts of the window.
namespace txt {
// Labels of the menus, which the tool bar uses again as its tips. The numbers are keys into the
// bundle that EditorTexts reads, so they change only together with it.
constexpr int kCaption = 100, kFileMenu = 101, kSave = 102, kSaveAndClose = 103, kDiscard = 104, kEditMenu = 105,
              kUndo = 106, kRedo = 107, kCut = 108, kCopy = 109, kPaste = 110, kFind = 111, kReplace = 112, kBold = 113,
              kUnderline = 114, kLineMenu = 115, kInsertAfter = 116, kInsertBefore = 117, kDeleteLine = 118,
              kTitle = 119, kItem = 120, kNote = 121, kText = 122, kIndent = 123, kOutdent = 124, kSelectAll = 125;
// Longer help for the menu items; buildMenus hands it to the toolkit, which shows it in the status
// bar while an item is highlighted.
constexpr int kSaveHelp = 140, kSaveAndCloseHelp = 141, kDiscardHelp = 142, kTitleHelp = 143, kItemHelp = 144,
              kNoteHelp = 145, kTextHelp = 146, kIndentHelp = 147, kOutdentHelp = 148;
// Parts of the status bar: the page count in its singular and plural forms, the mark appended
// while there are unsaved changes, and the caret's line and column.
constexpr int kOnePage = 170, kPages = 171, kChanged = 172, kWhere = 173;
constexpr int kAskSave = 180, kAskSaveButton = 181, kAskDontSave = 182, kAskCancel = 183;
// These take arguments: the character and its code point, the line's number counted from 1, the
// text looked for, and the number of replacements.
constexpr int kNoCodePage = 203, kHeader = 204, kNotFound = 205, kReplaced = 206;
constexpr int kFindCaption = 220, kReplaceCaption = 221, kFindWhat = 222, kReplaceWith = 223, kMatchCase = 224,
              kWholeWord = 225, kFindNext = 226, kReplaceOne = 227, kReplaceAll = 228, kClose = 229;
}  // namespace txt

// The length is passed along, so a zero byte inside the string does not cut it short. Bytes that
// are not valid UTF-8 give an empty string.
wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
std::string toUtf8(const wxString& s) { return std::string(s.utf8_str()); }

// Each code page 437 byte as drawn: its character, a control byte as a middle dot.
const std::array<wxString, 256>& glyphs() {
  // Built on the first call and kept, so that painting looks a byte up instead of converting it
  // each time. The index must be an unsigned char: a byte from 0x80 up would be negative as a
  // plain signed char.
  static const std::array<wxString, 256> table = [] {
    std::array<wxString, 256> t;
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = b < 0x20 ? wxString(wxUniChar(0x00B7))
                                                : fromUtf8(codepage::cp437ToUtf8(std::string(1, static_cast<char>(b))));
    return t;
  }();
  return table;
}

// The face and size the text's format line names, else the program's default.
wxFont fontOf(const SectionText& text) {
  // Starts from the defaults and lets the format line override the face and the size separately,
  // so a line that names only one of them keeps the default of the other.
  CharFormat format = CharFormat::defaults();
  if (!text.formatLine().empty()) {
    FormatLine line;
    CharFormat read;
    // Both steps must succeed before anything read is used; a line that does not parse leaves the
    // defaults whole.
    if (line.parse(text.formatLine()) > 0 && line.toCharFormat(read, 0) == 1) {
      if (!read.face.view().empty()) format.face = read.face;
      if (read.size > 0) format.size = read.size;
    }
  }
  // Kept between 6 and 36 points, so a stored size of 72 is shown at 36 and one of 4 at 6.
  const int points = std::clamp<int>(format.size, 6, 36);
  wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName(fromUtf8(std::string(format.face.view()))));
  // The columns hold only in a font of one width: a face that is not is replaced.
  if (!font.IsOk() || !font.IsFixedWidth()) font = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE));
  return font;
}

// The width "/SETPAGEWIDTH" gave (1/100 inch) in columns of a font of `points`, whose
// characters are 0.6 of its size wide: 660 at 11 points is 72 columns.
int marginColumnsOf(const EditorSession& session, int points) {
  // Zero is the answer for "no margin": when nothing was poked, when the value is unusable, or
  // when it is out of range. The canvas draws its margin line only for a number above zero.
  const std::optional<std::string> poked = session.poked("/SETPAGEWIDTH");
  if (!poked) return 0;
  int width = 0;
  try {
    // Throws on text that does not begin with a number and on one too large for an int; both end
    // as no margin. Characters after the digits are ignored.
    width = std::stoi(*poked);
  } catch (...) {
    return 0;
  }
  // The upper limit is 30 inches. The test of the points also keeps the division below from a zero
  // divisor.
  if (width <= 0 || width > 3000 || points <= 0) return 0;
  // The factor 0.72 turns hundredths of an inch into points, and the added 0.5 rounds to the
  // nearest column. At 10 points, 660 gives 475.2 / 6 = 79.2, so 79 columns.
  return static_cast<int>(width * 0.72 / (0.6 * points) + 0.5);
}

}  // namespace

// ---- EditorCanvas ----

namespace {
// Blank pixels to the left of and above the text. Painting adds them and placeAt takes them off
// again, so both sides must use the same value.
constexpr int kPad = 8;
// The widest line: the deepest stop and a whole line's text after it.
constexpr int kWidestColumn = 72 + static_cast<int>(kMaxLineText) + 4;
}  // namespace

// Keys reach the text by two events: key-down takes the moving and editing keys, and what it skips
// comes back as a character event for onChar. wxWANTS_CHARS is needed for Tab and Enter to arrive
// here rather than be taken for dialog navigation.
EditorCanvas::EditorCanvas(wxWindow* parent, WxSectionEditorFrame& frame)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      frame_(frame) {
  // The buffered paint DC in onPaint requires this style; it also stops the system from erasing
  // the background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &EditorCanvas::onPaint, this);
  Bind(wxEVT_KEY_DOWN, &EditorCanvas::onKeyDown, this);
  Bind(wxEVT_CHAR, &EditorCanvas::onChar, this);
  Bind(wxEVT_LEFT_DOWN, &EditorCanvas::onMouseDown, this);
  Bind(wxEVT_MOTION, &EditorCanvas::onMouseDrag, this);
  // The caret is painted only while the canvas has the focus, so gaining or losing it needs a
  // repaint. Skipping leaves the toolkit's own focus handling in place.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  // Ends the capture that onMouseDown took for dragging.
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    e.Skip();
  });
  // The toolkit demands a handler for this event from a window that captures the mouse. The
  // capture is already gone by then, so there is nothing to release.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  SetCursor(wxCursor(wxCURSOR_IBEAM));
}

// Measures the cell that painting, hit testing and scrolling are all reckoned in. It has to run
// before any of them is meaningful.
void EditorCanvas::setTextFont(const wxFont& font) {
  font_ = font;
  // Bold() returns a bold copy and leaves font_ as it is.
  bold_ = font.Bold();
  wxClientDC dc(this);
  dc.SetFont(font_);
  wxFontMetrics m = dc.GetFontMetrics();
  // One letter's width serves for every column because fontOf asks for a font of one width. At
  // least 1, since placeAt and showCaret divide by it.
  columnWidth_ = std::max(1, dc.GetTextExtent("M").x);
  // The two extra pixels leave one above the glyphs, which are drawn at y + 1, and one below.
  lineHeight_ = m.height + 2;
  ascent_ = m.ascent;
  // One scroll step is one column across and one line down, so the view start that showCaret reads
  // is already in columns and lines.
  SetScrollRate(columnWidth_, lineHeight_);
  textChanged();
}

// Fits the scrollable area to the number of lines. The width comes from the widest possible line,
// or from the margin and 8 columns more when that is wider, so typing does not alter the
// horizontal range.
void EditorCanvas::textChanged() {
  const std::size_t lines = frame_.session() ? frame_.session()->text().lines().size() : 0;
  const int columns = std::max(kWidestColumn, marginColumns_ + 8);
  SetVirtualSize(2 * kPad + columns * columnWidth_, 2 * kPad + static_cast<int>(lines) * lineHeight_);
  Refresh();
}

// Column, counted from 0, where the line's text begins at its level. textColumnOf counts from 1,
// as the status bar shows it, hence the subtraction. A line outside the text gives 0.
int EditorCanvas::textColumn(std::size_t line) const {
  const EditorSession* s = frame_.session();
  if (!s || line >= s->text().lines().size()) return 0;
  return textColumnOf(s->text().columnFormat(), s->text().lines()[line].level) - 1;
}

// Gives window coordinates, after scrolling, so the result holds only until the next scroll.
wxPoint EditorCanvas::pointOf(TextPos p) const {
  const int x = kPad + (textColumn(p.line) + static_cast<int>(p.column)) * columnWidth_;
  const int y = kPad + static_cast<int>(p.line) * lineHeight_;
  return CalcScrolledPosition(wxPoint(x, y));
}

// Reverse of pointOf, but it takes any point: one outside the text lands on the nearest line and
// on the nearest end of that line.
TextPos EditorCanvas::placeAt(wxPoint client) const {
  const EditorSession* s = frame_.session();
  if (!s || s->text().lines().empty()) return {};
  const wxPoint at = CalcUnscrolledPosition(client);
  const std::size_t count = s->text().lines().size();
  const int row = (at.y - kPad) / lineHeight_;
  // A point above the first line is tested by itself, because integer division rounds towards
  // zero. A point below the text takes the last line.
  const std::size_t line =
      at.y < kPad ? 0 : std::min<std::size_t>(static_cast<std::size_t>(std::max(row, 0)), count - 1);
  // Half a column is added so that a click goes to the nearer gap between characters. With cells
  // 10 pixels wide, 14 pixels past the padding gives column 1 and 16 gives column 2.
  const int column = (at.x - kPad + columnWidth_ / 2) / columnWidth_ - textColumn(line);
  const std::size_t length = s->text().lines()[line].text.size();
  return TextPos{line, static_cast<std::size_t>(std::clamp<int>(column, 0, static_cast<int>(length)))};
}

// Scrolls no further than is needed to bring the caret into view, then repaints even if nothing
// scrolled, since the caret is part of the painted picture.
void EditorCanvas::showCaret() {
  const TextPos c = frame_.caret();
  int viewX = 0, viewY = 0;
  GetViewStart(&viewX, &viewY);
  const wxSize client = GetClientSize();
  // One line fewer than fits, so that a line cut off at the bottom edge does not count as visible.
  const int rows = std::max(1, client.y / lineHeight_ - 1);
  const int cols = std::max(1, client.x / columnWidth_ - 2);
  const int line = static_cast<int>(c.line);
  const int column = textColumn(c.line) + static_cast<int>(c.column);
  int x = viewX, y = viewY;
  if (line < viewY) y = line;
  if (line >= viewY + rows) y = line - rows + 1;
  if (column < viewX) x = std::max(0, column - 4);
  // Going sideways leaves about four columns beyond the caret: column 100 with 80 visible scrolls
  // to 24, so columns 24 to 103 are counted as shown.
  if (column >= viewX + cols) x = column - cols + 4;
  if (x != viewX || y != viewY) Scroll(x, y);
  Refresh();
}

// Paints background, header shade, selection and text in that order for each line, since a later
// layer covers an earlier one. The margin and the caret come last, on top.
void EditorCanvas::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Moves the DC's origin by the scroll position, so everything below is drawn in coordinates of
  // the whole text.
  DoPrepareDC(dc);
  const wxColour paper = *wxWHITE;
  dc.SetBackground(wxBrush(paper));
  dc.Clear();
  const EditorSession* s = frame_.session();
  // After detach() there is no session; the window stays plain white until it is destroyed.
  if (!s || !font_.IsOk()) return;
  const std::vector<TextLine>& lines = s->text().lines();

  wxRect visible(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());
  const int first = std::max(0, (visible.y - kPad) / lineHeight_);
  // Only lines in view are drawn, with one to spare at the bottom. For an empty text this is -1
  // and the loop does not run.
  const int last = std::min(static_cast<int>(lines.size()) - 1, (visible.GetBottom() - kPad) / lineHeight_ + 1);
  const TextPos anchor = frame_.anchor(), caret = frame_.caret();
  // The anchor may lie after the caret when the selection was made backwards, so both are put in
  // order before use.
  const TextPos selFrom = std::min(anchor, caret), selTo = std::max(anchor, caret);
  const bool selecting = frame_.hasSelection();
  const wxColour ink = *wxBLACK;
  const wxColour headerInk(110, 110, 110);
  const wxColour headerPaper(236, 236, 236);
  const wxColour selectionPaper(173, 214, 255);

  for (int i = first; i <= last; ++i) {
    const TextLine& line = lines[static_cast<std::size_t>(i)];
    const int y = kPad + i * lineHeight_;
    const int x0 = kPad + textColumn(static_cast<std::size_t>(i)) * columnWidth_;
    if (line.header) {
      // The program's header: shown as the page shows it, on grey, never edited here.
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(headerPaper));
      dc.DrawRectangle(visible.x, y, visible.width, lineHeight_);
    }
    // True when the selection touches the line at all: it does not end before the line's start,
    // nor begin after the line's end.
    if (selecting && TextPos{static_cast<std::size_t>(i), 0} <= selTo &&
        selFrom <= TextPos{static_cast<std::size_t>(i), line.text.size()}) {
      const std::size_t b = selFrom.line == static_cast<std::size_t>(i) ? selFrom.column : 0;
      // On a line the selection runs past, one cell more than the text is shaded to stand for the
      // line break. A selected line of 5 characters gets 6 cells, and an empty one still shows 1.
      const std::size_t e = selTo.line == static_cast<std::size_t>(i) ? selTo.column : line.text.size() + 1;
      // A selection that ends at column 0 shades nothing on that last line.
      if (e > b) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(selectionPaper));
        dc.DrawRectangle(x0 + static_cast<int>(b) * columnWidth_, y, static_cast<int>(e - b) * columnWidth_,
                         lineHeight_);
      }
    }
    const wxColour colour = line.header ? headerInk : ink;
    dc.SetTextForeground(colour);
    // Runs of one mark, each at its own columns.
    for (const TextRun& run : runsOf(s->text(), static_cast<std::size_t>(i))) {
      // A run carries its own column on the page, so the line's text column x0 is not added again.
      const int x = kPad + run.column * columnWidth_;
      dc.SetFont(isBold(run.mark) ? bold_ : font_);
      // Drawn one character at a time, each in its own cell. A whole string would follow the
      // font's own advances and could drift away from the caret and the selection, more so in
      // bold.
      for (std::size_t k = 0; k < run.length; ++k)
        dc.DrawText(glyphs()[static_cast<unsigned char>(line.text[run.from + k])],
                    x + static_cast<int>(k) * columnWidth_, y + 1);
      if (isUnderlined(run.mark)) {
        dc.SetPen(wxPen(colour, 1));
        // Two pixels below the baseline: the text's top is at y + 1 and the baseline lies ascent_
        // below that.
        const int under = y + 1 + ascent_ + 2;
        dc.DrawLine(x, under, x + static_cast<int>(run.length) * columnWidth_, under);
      }
    }
  }
  // The section's width.
  if (marginColumns_ > 0) {
    // Counted from the page's left edge, not from where a line's text starts.
    const int x = kPad + marginColumns_ * columnWidth_;
    dc.SetPen(wxPen(wxColour(200, 90, 90), 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(x, visible.y, x, visible.GetBottom() + 1);
  }
  // The caret.
  if (HasFocus() && frame_.caret().line < lines.size()) {
    const TextPos c = frame_.caret();
    const int x = kPad + (textColumn(c.line) + static_cast<int>(c.column)) * columnWidth_;
    const int y = kPad + static_cast<int>(c.line) * lineHeight_;
    dc.SetPen(wxPen(ink, 2));
    dc.DrawLine(x, y + 1, x, y + lineHeight_ - 1);
  }
}

// A key handled here is not skipped, so no character event follows it. Other keys are skipped,
// which lets them reach onChar or the menus' shortcuts.
void EditorCanvas::onKeyDown(wxKeyEvent& event) {
  const EditorSession* s = frame_.session();
  if (!s || s->text().lines().empty()) return event.Skip();
  const std::vector<TextLine>& lines = s->text().lines();
  const bool shift = event.ShiftDown();
  const bool ctrl = event.ControlDown();
  TextPos c = frame_.caret();
  const std::size_t length = lines[c.line].text.size();
  // A page is one line less than the window shows, so a line of the old view stays in sight.
  const int page = std::max(1, GetClientSize().y / lineHeight_ - 1);
  // Moves by lines while holding the page column it set out from. From page column 12, a line that
  // ends at 5 puts the caret at 5, and the next line long enough puts it back at 12. The goal
  // counts the indent, so the caret keeps its place on the screen between lines of different
  // levels.
  auto upDown = [&](int by) {
    const int goal = goalColumn_.value_or(textColumn(c.line) + static_cast<int>(c.column));
    const int target = std::clamp(static_cast<int>(c.line) + by, 0, static_cast<int>(lines.size()) - 1);
    const auto line = static_cast<std::size_t>(target);
    const int column = std::clamp(goal - textColumn(line), 0, static_cast<int>(lines[line].text.size()));
    frame_.setCaret(TextPos{line, static_cast<std::size_t>(column)}, shift);
    goalColumn_ = goal;
  };
  // Letters, digits and every byte from 0x80 up count as parts of a word, so accented letters of
  // code page 437 do not break one.
  auto isWord = [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || static_cast<unsigned char>(ch) >= 0x80;
  };
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      // With Ctrl it goes on to the first character of a word: in "ab cd", from column 5 to 3 and
      // then to 0. At column 0 it goes to the end of the line above, with or without Ctrl.
      if (c.column > 0) {
        --c.column;
        if (ctrl)
          while (c.column > 0 && !(isWord(lines[c.line].text[c.column]) && !isWord(lines[c.line].text[c.column - 1])))
            --c.column;
      } else if (c.line > 0) {
        --c.line;
        c.column = lines[c.line].text.size();
      }
      frame_.setCaret(c, shift);
      break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      // With Ctrl it stops at the start of the next word, or at the line's end if there is none:
      // in "ab cd", from column 0 to 3 and then to 5. At the line's end it goes to the start of
      // the next line.
      if (c.column < length) {
        ++c.column;
        if (ctrl)
          while (c.column < length &&
                 !(isWord(lines[c.line].text[c.column]) && !isWord(lines[c.line].text[c.column - 1])))
            ++c.column;
      } else if (c.line + 1 < lines.size()) {
        ++c.line;
        c.column = 0;
      }
      frame_.setCaret(c, shift);
      break;
    case WXK_UP:
    // The vertical moves return instead of breaking, because the reset after the switch would lose
    // the goal column.
    case WXK_NUMPAD_UP: upDown(-1); return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: upDown(1); return;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: upDown(-page); return;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: upDown(page); return;
    case WXK_HOME:
    // With Ctrl the whole text's start, without it the line's; End below does the same for the
    // ends.
    case WXK_NUMPAD_HOME: frame_.setCaret(ctrl ? TextPos{} : TextPos{c.line, 0}, shift); break;
    case WXK_END:
    case WXK_NUMPAD_END:
      frame_.setCaret(ctrl ? TextPos{lines.size() - 1, lines.back().text.size()} : TextPos{c.line, length}, shift);
      break;
    case WXK_BACK: frame_.eraseBackward(); break;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: frame_.eraseForward(); break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (ctrl) return event.Skip();
      frame_.newLine();
      break;
    // Tab is never typed into the text: it moves the selected lines a level in, and with Shift a
    // level out.
    case WXK_TAB: frame_.changeLevel(shift ? -1 : 1); break;
    default: return event.Skip();
  }
  // A handled key that is not a vertical move ends the run of them, so the next Up or Down starts
  // from where the caret then is.
  goalColumn_.reset();
}

// Takes printable characters only; control codes, and keys held with Ctrl or Alt, are left to the
// toolkit.
void EditorCanvas::onChar(wxKeyEvent& event) {
  const wxChar ch = event.GetUnicodeKey();
  if (ch == WXK_NONE || ch < 0x20 || ch == 0x7F || event.ControlDown() || event.AltDown()) return event.Skip();
  goalColumn_.reset();
  // Goes the same way as pasted text, so a character without a code page 437 byte is reported
  // there and not inserted.
  frame_.typeText(toUtf8(wxString(ch)));
}

// The event is not skipped, so the canvas must take the focus itself. The capture keeps motion
// events coming when a drag leaves the window.
void EditorCanvas::onMouseDown(wxMouseEvent& event) {
  SetFocus();
  goalColumn_.reset();
  frame_.setCaret(placeAt(event.GetPosition()), event.ShiftDown());
  if (!HasCapture()) CaptureMouse();
}

void EditorCanvas::onMouseDrag(wxMouseEvent& event) {
  if (!event.Dragging() || !event.LeftIsDown()) return event.Skip();
  // Extending leaves the anchor where the button went down, and only the caret follows the mouse.
  frame_.setCaret(placeAt(event.GetPosition()), true);
}

// ---- The find and replace dialog ----

namespace {

// Stays open beside the editor, so the writer can go on editing between searches. It keeps no
// search state: at each press the fields are read afresh and given to the frame, which searches
// from its own selection.
class FindDialog final : public wxDialog {
 public:
  FindDialog(WxSectionEditorFrame& frame, bool replace)
      : wxDialog(&frame, wxID_ANY, fromUtf8(frame.texts().text(replace ? txt::kReplaceCaption : txt::kFindCaption))),
        frame_(frame) {
    const EditorTexts& t = frame.texts();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, fromUtf8(t.text(txt::kFindWhat))), 0, wxALIGN_CENTER_VERTICAL);
    // Filled with the selected text, so a selected word can be searched for at once.
    what_ = new wxTextCtrl(this, wxID_ANY, fromUtf8(frame.selectedText()), wxDefaultPosition, wxSize(280, -1));
    grid->Add(what_, 1, wxEXPAND);
    if (replace) {
      grid->Add(new wxStaticText(this, wxID_ANY, fromUtf8(t.text(txt::kReplaceWith))), 0, wxALIGN_CENTER_VERTICAL);
      // Exists only in the replace form. with_ stays null in the find form, which also lacks the
      // two buttons whose handlers read it.
      with_ = new wxTextCtrl(this, wxID_ANY);
      grid->Add(with_, 1, wxEXPAND);
    }
    matchCase_ = new wxCheckBox(this, wxID_ANY, fromUtf8(t.text(txt::kMatchCase)));
    wholeWord_ = new wxCheckBox(this, wxID_ANY, fromUtf8(t.text(txt::kWholeWord)));
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
    left->Add(matchCase_, 0, wxBOTTOM, 4);
    left->Add(wholeWord_);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* next = new wxButton(this, wxID_FIND, fromUtf8(t.text(txt::kFindNext)));
    // Enter in a field thus looks for the next match.
    next->SetDefault();
    buttons->Add(next, 0, wxEXPAND | wxBOTTOM, 4);
    if (replace) {
      buttons->Add(new wxButton(this, wxID_REPLACE, fromUtf8(t.text(txt::kReplaceOne))), 0, wxEXPAND | wxBOTTOM, 4);
      buttons->Add(new wxButton(this, wxID_REPLACE_ALL, fromUtf8(t.text(txt::kReplaceAll))), 0, wxEXPAND | wxBOTTOM, 4);
    }
    buttons->Add(new wxButton(this, wxID_CANCEL, fromUtf8(t.text(txt::kClose))), 0, wxEXPAND);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 1, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    // Escape acts as the close button.
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { frame_.findNext(toUtf8(what_->GetValue()), options()); }, wxID_FIND);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { frame_.replaceOne(toUtf8(what_->GetValue()), toUtf8(with_->GetValue()), options()); },
        wxID_REPLACE);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { frame_.replaceAll(toUtf8(what_->GetValue()), toUtf8(with_->GetValue()), options()); },
        wxID_REPLACE_ALL);
    // A dialog shown without a modal loop would by default only be hidden on closing, so it is
    // destroyed explicitly, here and on the window's own close button.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  }

 private:
  FindOptions options() const { return {.matchCase = matchCase_->GetValue(), .wholeWord = wholeWord_->GetValue()}; }
  WxSectionEditorFrame& frame_;
  wxTextCtrl* what_ = nullptr;
  wxTextCtrl* with_ = nullptr;
  wxCheckBox* matchCase_ = nullptr;
  wxCheckBox* wholeWord_ = nullptr;
};

}  // namespace

// ---- WxSectionEditorFrame ----

WxSectionEditorFrame::WxSectionEditorFrame(EditorSession& session)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(980, 680)),
      session_(&session),
      texts_(&EditorTexts::of(session.french())) {
  // showMessage and askSave are held as callable members, so the frame's methods and
  // WxSessionWindow reach the user through whatever is assigned to them.
  showMessage = [this](const std::string& text) {
    wxMessageBox(fromUtf8(text), GetTitle(), wxOK | wxICON_WARNING, this);
  };
  askSave = [this] {
    wxMessageDialog ask(this, fromUtf8(texts_->text(txt::kAskSave, {toUtf8(GetTitle())})), GetTitle(),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    ask.SetYesNoCancelLabels(fromUtf8(texts_->text(txt::kAskSaveButton)), fromUtf8(texts_->text(txt::kAskDontSave)),
                             fromUtf8(texts_->text(txt::kAskCancel)));
    const int answer = ask.ShowModal();
    // Reduced to three answers: whatever is neither yes nor no, such as closing the question,
    // counts as cancel.
    return answer == wxID_YES ? wxID_YES : answer == wxID_NO ? wxID_NO : wxID_CANCEL;
  };
  canvas_ = new EditorCanvas(this, *this);
  const wxFont font = fontOf(session.text());
  // Set before the font, because setTextFont ends by working out the scrollable width, which takes
  // the margin into account.
  canvas_->setMarginColumns(marginColumnsOf(session, font.GetPointSize()));
  canvas_->setTextFont(font);

  // Must exist before refreshText at the end, which writes to both of its fields.
  CreateStatusBar(2);
  // The first field takes the width left over, and the second, for pages and changes, has 260
  // pixels.
  const int widths[] = {-1, 260};
  SetStatusWidths(2, widths);
  buildMenus();
  Bind(wxEVT_CLOSE_WINDOW, &WxSectionEditorFrame::onClose, this);
  // The caret starts on the first line the writer may edit.
  const std::size_t body = session.text().firstBodyLine();
  // When there is no line after the header, or no line at all, the caret goes to the start of the
  // text.
  caret_ = anchor_ = TextPos{body < session.text().lines().size() ? body : 0, 0};
  refreshText();
}

WxSectionEditorFrame::~WxSectionEditorFrame() = default;

void WxSectionEditorFrame::buildMenus() {
  const EditorTexts& t = *texts_;
  // A label can carry its shortcut after a tab, and the toolkit makes the accelerator from it; so
  // the shortcuts come from the bundle. A help number of 0 stands for no help.
  auto item = [&](wxMenu* menu, int id, int text, int help = 0) {
    menu->Append(id, fromUtf8(t.text(text)), help ? fromUtf8(t.text(help)) : wxString());
  };
  auto* file = new wxMenu;
  item(file, wxID_SAVE, txt::kSave, txt::kSaveHelp);
  item(file, kSaveAndClose, txt::kSaveAndClose, txt::kSaveAndCloseHelp);
  item(file, kDiscard, txt::kDiscard, txt::kDiscardHelp);
  file->AppendSeparator();
  // Both strings come from the preview's own functions and not from the txt numbers.
  file->Append(kPrintPreviewCommand, fromUtf8(printPreviewMenuText(*session_)),
               fromUtf8(printPreviewMenuHelp(*session_)));
  auto* edit = new wxMenu;
  item(edit, wxID_UNDO, txt::kUndo);
  item(edit, wxID_REDO, txt::kRedo);
  edit->AppendSeparator();
  item(edit, wxID_CUT, txt::kCut);
  item(edit, wxID_COPY, txt::kCopy);
  item(edit, wxID_PASTE, txt::kPaste);
  item(edit, wxID_SELECTALL, txt::kSelectAll);
  edit->AppendSeparator();
  item(edit, kFind, txt::kFind);
  item(edit, kReplace, txt::kReplace);
  edit->AppendSeparator();
  item(edit, kBoldCommand, txt::kBold);
  item(edit, kUnderlineCommand, txt::kUnderline);
  auto* line = new wxMenu;
  item(line, kInsertAfter, txt::kInsertAfter);
  item(line, kInsertBefore, txt::kInsertBefore);
  item(line, kDeleteLine, txt::kDeleteLine);
  line->AppendSeparator();
  item(line, kKindTitle, txt::kTitle, txt::kTitleHelp);
  item(line, kKindItem, txt::kItem, txt::kItemHelp);
  item(line, kKindNote, txt::kNote, txt::kNoteHelp);
  item(line, kKindText, txt::kText, txt::kTextHelp);
  line->AppendSeparator();
  item(line, kIndent, txt::kIndent, txt::kIndentHelp);
  item(line, kOutdent, txt::kOutdent, txt::kOutdentHelp);
  auto* bar = new wxMenuBar;
  bar->Append(file, fromUtf8(t.text(txt::kFileMenu)));
  bar->Append(edit, fromUtf8(t.text(txt::kEditMenu)));
  bar->Append(line, fromUtf8(t.text(txt::kLineMenu)));
  SetMenuBar(bar);

  // Bound on the frame by id, so a tool button with the same id runs the same handler.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onSave(); }, wxID_SAVE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onSaveAndClose(); }, kSaveAndClose);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onDiscard(); }, kDiscard);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (session_) showPrintPreview(this, *session_);
      },
      kPrintPreviewCommand);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onUndo(); }, wxID_UNDO);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onRedo(); }, wxID_REDO);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onCut(); }, wxID_CUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onCopy(); }, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onPaste(); }, wxID_PASTE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { selectAll(); }, wxID_SELECTALL);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { showFind(false); }, kFind);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { showFind(true); }, kReplace);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onBold(); }, kBoldCommand);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onUnderline(); }, kUnderlineCommand);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { insertLine(true); }, kInsertAfter);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { insertLine(false); }, kInsertBefore);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { deleteLine(); }, kDeleteLine);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setLineKind(LineKind::title); }, kKindTitle);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setLineKind(LineKind::item); }, kKindItem);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setLineKind(LineKind::note); }, kKindNote);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setLineKind(LineKind::text); }, kKindText);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { changeLevel(1); }, kIndent);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { changeLevel(-1); }, kOutdent);
  // The toolkit asks repeatedly while idle, so nothing here has to enable or disable Undo after an
  // edit. The session is tested first, because the question can still come after detach().
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(session_ && session_->edits().canUndo()); }, wxID_UNDO);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(session_ && session_->edits().canRedo()); }, wxID_REDO);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(hasSelection()); }, wxID_CUT);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(hasSelection()); }, wxID_COPY);
}

// Does nothing if the bar is already there, so it can be asked for at each opening.
void WxSectionEditorFrame::buildToolBar() {
  if (GetToolBar()) return;
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  auto art = [](const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR); };
  auto tip = [this](int id) {
    // The menu's text without its mnemonic and its keys.
    wxString s = fromUtf8(texts_->text(id)).BeforeFirst('\t');
    // A label like "&Save", a tab and "Ctrl+S" has lost its tab and keys above, and here becomes
    // "Save".
    s.Replace("&", "");
    return s;
  };
  bar->AddTool(wxID_SAVE, tip(txt::kSave), art(wxART_FILE_SAVE), tip(txt::kSave));
  bar->AddTool(kSaveAndClose, tip(txt::kSaveAndClose), art(wxART_TICK_MARK), tip(txt::kSaveAndClose));
  bar->AddTool(kDiscard, tip(txt::kDiscard), art(wxART_CROSS_MARK), tip(txt::kDiscard));
  bar->AddSeparator();
  bar->AddTool(wxID_UNDO, tip(txt::kUndo), art(wxART_UNDO), tip(txt::kUndo));
  bar->AddTool(wxID_REDO, tip(txt::kRedo), art(wxART_REDO), tip(txt::kRedo));
  bar->AddTool(kFind, tip(txt::kFind), art(wxART_FIND), tip(txt::kFind));
  bar->AddSeparator();
  bar->AddTool(kInsertAfter, tip(txt::kInsertAfter), art(wxART_PLUS), tip(txt::kInsertAfter));
  bar->AddTool(kDeleteLine, tip(txt::kDeleteLine), art(wxART_MINUS), tip(txt::kDeleteLine));
  bar->AddTool(kOutdent, tip(txt::kOutdent), art(wxART_GO_BACK), tip(txt::kOutdent));
  bar->AddTool(kIndent, tip(txt::kIndent), art(wxART_GO_FORWARD), tip(txt::kIndent));
  // The tools appear only after this call, so it comes after the last of them.
  bar->Realize();
}

// Returned as a pair of values: a caller can go on using both ends after setCaret has changed the
// members they came from.
std::pair<TextPos, TextPos> WxSectionEditorFrame::ordered() const { return std::minmax(anchor_, caret_); }

// First and last line, both included and counted from 0. Without a selection both are the caret's
// line.
std::pair<std::size_t, std::size_t> WxSectionEditorFrame::selectedLines() const {
  auto [from, to] = ordered();
  // A selection that ends at the start of a line does not take that line.
  if (to.line > from.line && to.column == 0) --to.line;
  return {from.line, to.line};
}

// Brings any wished position inside the text, the line first, since the column's limit depends on
// it. Without extend the anchor follows and the selection is gone; with it the anchor stays and is
// not checked here.
void WxSectionEditorFrame::setCaret(TextPos p, bool extend) {
  if (!session_) return;
  const std::vector<TextLine>& lines = session_->text().lines();
  if (lines.empty()) {
    caret_ = anchor_ = {};
  } else {
    p.line = std::min(p.line, lines.size() - 1);
    p.column = std::min(p.column, lines[p.line].text.size());
    caret_ = p;
    if (!extend) anchor_ = p;
  }
  canvas_->showCaret();
  updateStatus();
}

void WxSectionEditorFrame::selectAll() {
  if (!session_ || session_->text().lines().empty()) return;
  const std::vector<TextLine>& lines = session_->text().lines();
  // The anchor is set directly and the caret through setCaret, so that the extension runs from the
  // start of the text, header lines included.
  anchor_ = TextPos{};
  setCaret(TextPos{lines.size() - 1, lines.back().text.size()}, true);
}

// Gives UTF-8 with a newline between lines and none after the last. Selecting from column 3 of
// "abcdef" to column 2 of "xyz" gives "def", a newline and "xy".
std::string WxSectionEditorFrame::selectedText() const {
  if (!session_ || !hasSelection()) return {};
  const auto [from, to] = ordered();
  const std::vector<TextLine>& lines = session_->text().lines();
  std::string out;
  for (std::size_t l = from.line; l <= to.line && l < lines.size(); ++l) {
    const std::string& t = lines[l].text;
    const std::size_t b = l == from.line ? std::min(from.column, t.size()) : 0;
    const std::size_t e = l == to.line ? std::min(to.column, t.size()) : t.size();
    // Cut while still in code page 437, where a column is a byte; in UTF-8 the same columns could
    // split a character.
    out += codepage::cp437ToUtf8(t.substr(b, e - b));
    if (l != to.line) out += '\n';
  }
  return out;
}

// Every edit's outcome passes here. A refusal because of the header is explained to the user, any
// other stays silent, and false tells the caller to leave the caret alone.
bool WxSectionEditorFrame::made(EditRefusal refusal) {
  if (refusal == EditRefusal::header) {
    showMessage(texts_->text(txt::kHeader, {std::to_string(caret_.line + 1)}));
    return false;
  }
  if (refusal != EditRefusal::none) return false;
  // The scrollable area has to grow before the caller moves the caret, because the view cannot
  // scroll past it to a line just added at the end.
  canvas_->textChanged();
  updateStatus();
  return true;
}

// Converts for the text, or tells the user which character stands in the way and returns nothing.
// The euro sign, for example, has no byte in code page 437 and is named with U+20AC.
std::optional<std::string> WxSectionEditorFrame::cp437Of(const std::string& utf8) {
  std::string missing;
  std::optional<std::string> cp437 = toCp437Exact(utf8, &missing);
  if (!cp437) {
    // The character and its code point, so that one the font cannot show is still named.
    std::uint32_t cp = 0;
    const wxString w = fromUtf8(missing);
    if (!w.empty()) cp = static_cast<std::uint32_t>(w[0].GetValue());
    showMessage(texts_->text(txt::kNoCodePage, {missing, wxString::Format("U+%04X", cp).ToStdString()}));
  }
  return cp437;
}

// Shared by keys and paste. The conversion comes before any edit, so a character that cannot be
// held leaves the selection as it was.
bool WxSectionEditorFrame::typeText(const std::string& utf8) {
  if (!session_) return false;
  const std::optional<std::string> cp437 = cp437Of(utf8);
  if (!cp437) return false;
  SectionEdits& edits = session_->edits();
  TextPos at = caret_;
  if (hasSelection()) {
    const auto [from, to] = ordered();
    if (!made(edits.erase(from, to))) return false;
    // With the selection gone its start is where the new text belongs; the caret may have been at
    // the other end.
    at = from;
  }
  // Receives the end of what was inserted, which is where the caret goes.
  TextPos after = at;
  if (!made(edits.insertText(at, *cp437, &after))) return false;
  setCaret(after);
  return true;
}

// A selection is replaced by the line break. The caret goes to the start of the second half, one
// line below the split.
void WxSectionEditorFrame::newLine() {
  if (!session_) return;
  SectionEdits& edits = session_->edits();
  TextPos at = caret_;
  if (hasSelection()) {
    const auto [from, to] = ordered();
    if (!made(edits.erase(from, to))) return;
    at = from;
  }
  if (made(edits.splitLine(at))) setCaret(TextPos{at.line + 1, 0});
}

void WxSectionEditorFrame::eraseBackward() {
  if (!session_) return;
  SectionEdits& edits = session_->edits();
  if (hasSelection()) {
    const auto [from, to] = ordered();
    if (made(edits.erase(from, to))) setCaret(from);
    return;
  }
  // One byte is one character here, so the one before the caret is simply the column before it.
  if (caret_.column > 0) {
    const TextPos from{caret_.line, caret_.column - 1};
    if (made(edits.erase(from, caret_))) setCaret(from);
  } else if (caret_.line > 0) {
    // At the start of a line the range from the end of the line above to the caret holds only the
    // line break, so erasing it joins the two. At the very start of the text nothing happens.
    const TextPos from{caret_.line - 1, session_->text().lines()[caret_.line - 1].text.size()};
    if (made(edits.erase(from, caret_))) setCaret(from);
  }
}

void WxSectionEditorFrame::eraseForward() {
  if (!session_) return;
  SectionEdits& edits = session_->edits();
  if (hasSelection()) {
    const auto [from, to] = ordered();
    if (made(edits.erase(from, to))) setCaret(from);
    return;
  }
  const std::vector<TextLine>& lines = session_->text().lines();
  if (caret_.line >= lines.size()) return;
  if (caret_.column < lines[caret_.line].text.size()) {
    // The caret keeps its place, since what follows it moves up to it.
    if (made(edits.erase(caret_, TextPos{caret_.line, caret_.column + 1}))) setCaret(caret_);
  } else if (caret_.line + 1 < lines.size()) {
    // At a line's end the next line is drawn up to this one; at the end of the last line there is
    // nothing to erase.
    if (made(edits.joinWithNext(caret_.line))) setCaret(caret_);
  }
}

void WxSectionEditorFrame::onUndo() {
  if (!session_) return;
  // Starts as the present caret and is passed to undo(), which can set it to where the change was
  // taken back.
  TextPos at = caret_;
  if (made(session_->edits().undo(&at))) setCaret(at);
}

void WxSectionEditorFrame::onRedo() {
  if (!session_) return;
  TextPos at = caret_;
  if (made(session_->edits().redo(&at))) setCaret(at);
}

void WxSectionEditorFrame::onCopy() {
  if (!hasSelection() || !wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(fromUtf8(selectedText())));
  wxTheClipboard->Close();
}

void WxSectionEditorFrame::onCut() {
  if (!session_ || !hasSelection()) return;
  const auto [from, to] = ordered();
  // Tested before copying, so that a cut refused because of the header leaves the clipboard's
  // content alone.
  if (session_->edits().isHeader(from.line) || session_->edits().isHeader(to.line))
    return (void)made(EditRefusal::header);
  onCopy();
  if (made(session_->edits().erase(from, to))) setCaret(from);
}

void WxSectionEditorFrame::onPaste() {
  if (!session_ || !wxTheClipboard->Open()) return;
  wxTextDataObject data;
  const bool got = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
  // Closed before the text is inserted, because typeText may put up a message and other programs
  // would be kept from the clipboard until it was answered.
  wxTheClipboard->Close();
  if (got) typeText(toUtf8(data.GetText()));
}

void WxSectionEditorFrame::onBold() {
  if (!session_ || !hasSelection()) return;
  const auto [from, to] = ordered();
  // The caret is not moved, so the selection remains and the same command can be given again on
  // it.
  made(session_->edits().toggleBold(from, to));
}

void WxSectionEditorFrame::onUnderline() {
  if (!session_ || !hasSelection()) return;
  const auto [from, to] = ordered();
  made(session_->edits().toggleUnderline(from, to));
}

void WxSectionEditorFrame::changeLevel(int by) {
  if (!session_ || session_->text().lines().empty()) return;
  const auto [first, last] = selectedLines();
  // The columns inside the lines are unchanged, so the selection is kept; the call scrolls to the
  // caret, whose place on the page has moved with the indent.
  if (made(session_->edits().changeLevel(first, last, by))) setCaret(caret_, true);
}

void WxSectionEditorFrame::setLineKind(LineKind kind) {
  if (!session_ || session_->text().lines().empty()) return;
  const auto [first, last] = selectedLines();
  // Keeps the selection as changeLevel does, so that several kinds can be tried on the same lines.
  if (made(session_->edits().setKind(first, last, kind))) setCaret(caret_, true);
}

void WxSectionEditorFrame::insertLine(bool after) {
  if (!session_) return;
  const std::size_t count = session_->text().lines().size();
  const std::size_t at = count == 0 ? 0 : std::min(caret_.line + (after ? 1 : 0), count);
  if (made(session_->edits().insertLine(at))) setCaret(TextPos{at, 0});
}

void WxSectionEditorFrame::deleteLine() {
  if (!session_ || session_->text().lines().empty()) return;
  const auto [first, last] = selectedLines();
  if (made(session_->edits().deleteLines(first, last))) setCaret(TextPos{first, 0});
}

// Selects the match it finds. A failed search leaves the selection and the caret alone and says
// so.
bool WxSectionEditorFrame::findNext(const std::string& utf8, const FindOptions& options, bool backward) {
  if (!session_ || utf8.empty()) return false;
  const std::optional<std::string> what = cp437Of(utf8);
  if (!what) return false;
  const auto [from, to] = ordered();
  // Starts past the present selection, at its end going forward and at its start going backward,
  // so repeating the search does not stop at the same match.
  const std::optional<Found> found = session_->edits().find(*what, backward ? from : to, options, backward);
  if (!found) {
    showMessage(texts_->text(txt::kNotFound, {utf8}));
    return false;
  }
  anchor_ = found->begin;
  // Extending keeps the anchor just set at the match's beginning, which makes the match the
  // selection.
  setCaret(found->end, true);
  return true;
}

// The first press usually only finds and selects; the next replaces that selection and goes on.
// The result tells whether a further match was found, not whether something was replaced.
bool WxSectionEditorFrame::replaceOne(const std::string& what, const std::string& with, const FindOptions& options) {
  if (!session_) return false;
  const std::optional<std::string> w = cp437Of(what);
  // The second text is converted only if the first could be, so at most one message appears.
  const std::optional<std::string> by = w ? cp437Of(with) : std::nullopt;
  if (!w || !by) return false;
  const auto [from, to] = ordered();
  // The selection is replaced only when it is what is looked for.
  const std::optional<Found> here = session_->edits().find(*w, from, options);
  if (hasSelection() && here && here->begin == from && here->end == to) {
    if (!made(session_->edits().replace(*here, *by))) return false;
    // The caret goes behind the new text, so the search does not find a match inside it: replacing
    // "a" by "aa" would otherwise go on for ever. From column 5, a replacement of 3 bytes gives
    // column 8.
    setCaret(TextPos{from.line, from.column + by->size()});
  }
  return findNext(what, options);
}

std::size_t WxSectionEditorFrame::replaceAll(const std::string& what, const std::string& with,
                                             const FindOptions& options) {
  if (!session_) return 0;
  const std::optional<std::string> w = cp437Of(what);
  const std::optional<std::string> by = w ? cp437Of(with) : std::nullopt;
  // An empty text to look for gives 0 without a message, while an empty replacement is allowed and
  // removes the matches.
  if (!w || !by || w->empty()) return 0;
  const std::size_t n = session_->edits().replaceAll(*w, *by, options);
  if (n == 0) {
    showMessage(texts_->text(txt::kNotFound, {what}));
    return 0;
  }
  canvas_->textChanged();
  // Lines may have become shorter, so the caret is brought back inside its line, and the old
  // selection is dropped.
  setCaret(caret_);
  showMessage(texts_->text(txt::kReplaced, {std::to_string(n)}));
  return n;
}

void WxSectionEditorFrame::showFind(bool replace) {
  // One dialog at a time: the find and replace forms have different fields, so the old one is
  // replaced rather than changed.
  if (find_) find_->Destroy();
  auto* dialog = new FindDialog(*this, replace);
  find_ = dialog;
  dialog->Show();
}

bool WxSectionEditorFrame::modified() const { return session_ && session_->hasChanges(); }

void WxSectionEditorFrame::onSave() {
  if (!session_) return;
  // An empty string means success; otherwise it is the message to show, and the text and its
  // changes stay as they are in the window.
  const std::string problem = session_->save();
  if (!problem.empty()) return showMessage(problem);
  // The title is taken from the text and the status bar shows whether there are changes, so both
  // are renewed after saving.
  refreshText();
}

void WxSectionEditorFrame::onSaveAndClose() {
  if (!session_) return;
  // On success the session closes this window.
  const std::string problem = session_->saveAndClose();
  if (!problem.empty()) showMessage(problem);
}

void WxSectionEditorFrame::onDiscard() {
  if (session_) session_->discard();
}

// While a session is attached, the close button does not itself take the window away: it asks the
// session to finish, and the session closes the window.
void WxSectionEditorFrame::onClose(wxCloseEvent& event) {
  if (!session_) {
    Destroy();
    return;
  }
  // The toolkit leaves no choice here, so there is no question and the changes are discarded.
  if (!event.CanVeto()) {
    session_->discard();
    Destroy();
    return;
  }
  // Vetoed before asking, so the window stays when the answer is cancel or when saving fails.
  event.Veto();
  if (!modified()) return onDiscard();
  const int answer = askSave();
  if (answer == wxID_YES)
    onSaveAndClose();
  else if (answer == wxID_NO)
    onDiscard();
}

void WxSectionEditorFrame::showOpened(bool maximised, bool toolBar) {
  if (toolBar) buildToolBar();
  // No notice of the program placed it: in the middle of the screen the program is on,
  // never over its corner.
  // (also under a maximised one: where the screen has no window manager to maximise it,
  // it stays where it was put).
  if (!placed_) CentreOnScreen();
  Show();
  if (maximised) Maximize();
  Raise();
  // Gives the keys to the text at once and makes the caret visible, which is painted only with the
  // focus.
  canvas_->SetFocus();
}

// Used when the text has been saved or replaced as a whole; single edits go through made()
// instead, which does not renew the title.
void WxSectionEditorFrame::refreshText() {
  if (!session_) return;
  // The text may have been replaced under the window: both ends kept inside it.
  const std::vector<TextLine>& lines = session_->text().lines();
  if (!lines.empty()) {
    anchor_.line = std::min(anchor_.line, lines.size() - 1);
    anchor_.column = std::min(anchor_.column, lines[anchor_.line].text.size());
  } else {
    anchor_ = {};
  }
  // setCaret limits only the caret, which is why the anchor was limited above. Extending keeps
  // what is left of the selection.
  setCaret(caret_, true);
  canvas_->textChanged();
  updateTitle();
  updateStatus();
}

void WxSectionEditorFrame::updateTitle() {
  if (!session_) return;
  const std::string title = sectionTitleOf(session_->sectionName(), session_->text());
  // The window's general caption stands in while the section yields no title.
  SetTitle(fromUtf8(title.empty() ? texts_->text(txt::kCaption) : title));
}

void WxSectionEditorFrame::updateStatus() {
  if (!session_) return;
  // Lines and columns are shown counted from 1. textColumnOf already counts that way, so text that
  // begins at column 5 with the caret 3 characters in shows column 8.
  const std::size_t firstLine = caret_.line + 1;
  const int column = session_->text().lines().empty()
                         ? 1
                         : textColumnOf(session_->text().columnFormat(), session_->text().lines()[caret_.line].level) +
                               static_cast<int>(caret_.column);
  SetStatusText(fromUtf8(texts_->text(txt::kWhere, {std::to_string(firstLine), std::to_string(column)})), 0);
  const int pages = session_->pagesOf(session_->text());
  std::string right = texts_->text(pages == 1 ? txt::kOnePage : txt::kPages, {std::to_string(pages)});
  if (modified()) right += texts_->text(txt::kChanged);
  SetStatusText(fromUtf8(right), 1);
}

// Cuts the frame off from the session before either goes. The toolkit can still deliver events to
// the frame until it is really deleted, and the null pointer turns them into nothing.
void WxSectionEditorFrame::detach() {
  session_ = nullptr;
  if (find_) find_->Destroy();
}

// ---- WxSessionWindow ----

WxSessionWindow::WxSessionWindow(EditorSession& session)
    : french_(session.french()), frame_(new WxSectionEditorFrame(session)) {}

// Also covers a window that was not closed explicitly.
WxSessionWindow::~WxSessionWindow() { close(); }

void WxSessionWindow::open(bool maximised, bool toolBar) {
  if (frame_) frame_->showOpened(maximised, toolBar);
}

void WxSessionWindow::moveTo(int left, int top) {
  if (!frame_) return;
  frame_->Move(left, top);
  // Tells the frame that its position was chosen, so that showOpened does not centre it.
  frame_->placed();
}

void WxSessionWindow::resize(const std::string& kind, int width, int height) {
  if (!frame_) return;
  if (kind == "MAX") {
    frame_->Maximize();
  } else if (kind == "MIN") {
    frame_->Iconize();
  } else {
    // Any other kind restores the window: it leaves the minimised and maximised states before a
    // size is set. A width or height of 0 or less keeps the size it had.
    frame_->Iconize(false);
    frame_->Maximize(false);
    if (width > 0 && height > 0) frame_->SetSize(width, height);
  }
}

void WxSessionWindow::raise() {
  if (frame_) frame_->Raise();
}

void WxSessionWindow::refresh() {
  if (frame_) frame_->refreshText();
}

void WxSessionWindow::showError(const std::string& message) {
  if (frame_) frame_->showMessage(message);
}

// Returns at once; the choice comes later through the callback, when the question is answered.
// Without a window there is nobody to ask, and the answer is keep straight away.
void WxSessionWindow::askToSaveBeforeEnd(const std::string& number, std::function<void(EndChoice)> answer) {
  if (!frame_) return answer(EndChoice::keep);
  // A newer question takes the place of one still open.
  if (question_) question_->Destroy();
  const EditorTexts& t = EditorTexts::of(french_);
  question_ = new WxRunQuestion(
      frame_.get(), t.text(705), t.text(700, {number}), t.text(706),
      {{wxID_YES, t.text(701)}, {wxID_NO, t.text(702)}, {wxID_CANCEL, t.text(703)}}, wxID_YES,
      [answer = std::move(answer)](int id) {
        // Whatever is neither yes nor no, such as closing the question, counts as keep.
        answer(id == wxID_YES ? EndChoice::save : id == wxID_NO ? EndChoice::discard : EndChoice::keep);
      });
  question_->Show();
  question_->Raise();
}

void WxSessionWindow::offerRecovery(const std::string& number, const std::string& when,
                                    std::function<void(bool)> answer) {
  // Without a window no answer is given at all, unlike the question before the end, which then
  // answers keep.
  if (!frame_) return;
  if (question_) question_->Destroy();
  const EditorTexts& t = EditorTexts::of(french_);
  question_ = new WxRunQuestion(frame_.get(), t.text(705), t.text(704, {number, when}), t.text(707),
                                {{wxID_YES, t.text(701)}, {wxID_NO, t.text(702)}}, wxID_YES,
                                [answer = std::move(answer)](int id) {
                                  // Closed without an answer: the file stays for another run.
                                  if (id == wxID_YES || id == wxID_NO) answer(id == wxID_YES);
                                });
  question_->Show();
  question_->Raise();
}

void WxSessionWindow::close() {
  if (question_) question_->Destroy();
  if (!frame_) return;
  // Detached before Destroy(), because the toolkit may delete a frame only later, once its pending
  // events are handled.
  frame_->detach();
  frame_->Destroy();
  // From here on the other methods find no frame and do nothing to it, so late calls from the
  // session are harmless.
  frame_ = nullptr;
}

}  // namespace zeq::section_editor
