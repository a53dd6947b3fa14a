#pragma once
// The header editor's panes without their windows: a field pane shows one header item's
// text padded to the item's height, with a marker line spelling out its width, and flags
// a text that does not fit; the controls pane holds the Change and Resize buttons and the
// line ruler. Texts are code page 437; the window adapters convert them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/header_layout.hpp"

namespace zeq::ui {

struct PaneColour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const PaneColour&, const PaneColour&) = default;
};

namespace pane_colour {
inline constexpr PaneColour kDisplayText{52, 52, 52};
inline constexpr PaneColour kModeText{0, 0, 0};
inline constexpr PaneColour kNormal{224, 224, 192};
inline constexpr PaneColour kOverflow{255, 192, 192};
inline constexpr PaneColour kResize{192, 224, 224};
inline constexpr PaneColour kEditable{192, 224, 192};
inline constexpr PaneColour kRuler{192, 192, 192};
}  // namespace pane_colour

// The editor's modes.
namespace header_mode {
inline constexpr int kIdle = 0;
inline constexpr int kResize = 1;
inline constexpr int kChange = 2;
}  // namespace header_mode

// The marker line under an item of `width` columns (it starts with a newline); empty
// below 3 columns.
std::string headerWidthMarker(int width);

// A font's height in points for a project font size under a cap: 22 twips a point, so
// slightly larger than the size itself; `extraTwips` on top.
double headerPaneFontPoints(int fontCap, int projectSize, int extraTwips = 0);

// One field pane.
class HeaderItemPaneCore {
 public:
  int item = 0;  // 1-6; 0 until assigned
  int markerFlag = 0;
  int slot = 0;
  int tooWide = 0;
  int tooLong = 0;
  std::uint8_t fontCap = 255;
  std::uint8_t alignment = 1;                // 1 left, 3 right
  const HeaderLayoutItem* record = nullptr;  // the item in the editor's working layout
  int editMode = header_mode::kIdle;
  std::string text;  // as last given, without filler lines or marker

  // Shows a text; lines -1: the item's height. Nothing until a record is attached.
  void setFieldText(std::string_view t, int lines);
  // Shows the stored text again, without the marker when `hideMarker` is set.
  void refreshText(bool hideMarker);
  // The flags from the window's current lines (the marker line excluded).
  void checkLineWidths(int width);
  void checkLineCount(int height);
  PaneColour background() const;
  // Into a mode or back to idle: colours, the marker, which items take typing.
  void setEditState(int mode, int code);
  // The control's lines joined, trailing newlines removed; 1 when it differs from `text`.
  int getEditedText(const std::vector<std::string>& controlLines, std::string& out) const;
  // The same over the control's current text.
  int getEditedText(std::string& out) const;
  // What the control holds now: the window text until the user types.
  const std::string& controlText() const { return controlText_; }
  void setControlText(std::string t) { controlText_ = std::move(t); }

  // What the window shows.
  const std::string& windowText() const { return windowText_; }
  bool markerShown() const { return markerShown_; }
  bool writable() const { return writable_; }
  PaneColour textColour() const { return textColour_; }
  PaneColour backgroundColour() const { return background_; }
  void updateBackground() { background_ = background(); }

 private:
  int width() const { return record ? record->lastColumn - record->firstColumn + 1 : 0; }
  int height() const { return record ? record->lastLine - record->firstLine + 1 : 0; }
  void compose(int lines, bool withMarker);
  std::vector<std::string_view> contentLines() const;

  std::string windowText_;
  std::string controlText_;
  bool markerShown_ = false;
  bool writable_ = false;
  PaneColour textColour_ = pane_colour::kDisplayText;
  PaneColour background_ = pane_colour::kNormal;
};

// The controls pane's codes to its owner.
namespace header_code {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kEnterResize = 1131;
inline constexpr int kEnterChange = 1132;
}  // namespace header_code

// The ruler's text for n header lines: "^", n, a bar per line beyond three, "v".
std::string headerRulerText(int lines);

// The texts of the two mode buttons: Change and Resize while idle, OK and Cancel in a mode.
struct HeaderCaptions {
  std::string change;
  std::string resize;
  std::string ok;
  std::string cancel;
  // The built-in texts of an interface language (0 English, else French).
  static HeaderCaptions builtIn(int language);
};

class HeaderControlsCore {
 public:
  // The owner's answer to a code (0 to OK keeps the mode).
  using OwnerCallback = std::function<int(int code)>;
  // The refusal while section layouts are shown (message 168).
  using Refusal = std::function<void()>;

  int state = header_mode::kIdle;
  bool initialised = false;
  int slot = 0;
  std::uint8_t fontCap = 255;
  int layoutKind = 1;
  int language = 0;                  // 0 English
  bool sectionLayoutsShown = false;  // "ViewHeaderSectionLayout"

  void setOwnerCallback(OwnerCallback cb) { owner_ = std::move(cb); }
  void setRefusal(Refusal r) { refuse_ = std::move(r); }

  // Button 1132 and button 1131.
  void toggleChangeMode();
  void toggleResizeMode();
  // "^\n%d..." once initialised; the text the ruler shows (empty before).
  void showLineRuler(int lines);
  const std::string& rulerText() const { return ruler_; }
  // The ruler's font height in points for a project font size.
  double rulerFontPoints(int projectSize) const;

  // The captions of buttons 1132 and 1131.
  const std::string& changeCaption() const { return changeCaption_; }
  const std::string& resizeCaption() const { return resizeCaption_; }
  // The texts the buttons take (the resource bundle's); an empty one keeps the built-in
  // text of `language`, so that no button is ever left without its word.
  void setCaptions(const HeaderCaptions& captions);
  void restoreCaptions();

 private:
  int callOwner(int code) { return owner_ ? owner_(code) : 1; }
  // The buttons become OK and Cancel, then the owner hears of the mode.
  void enterMode(int mode, int code);
  OwnerCallback owner_;
  Refusal refuse_;
  std::string ruler_;
  std::optional<HeaderCaptions> captions_;  // unset: the built-in texts of `language`
  std::string changeCaption_ = "Change";
  std::string resizeCaption_ = "Resize";
  HeaderCaptions captions() const;
};

}  // namespace zeq::ui
