#pragma once
// StdHeadSplit: the section header editor without its windows. It holds the working
// layout the panes show, applies the splitters' layout edits to it (an edit after which
// the layout would leave the header's 10 x 160 grid is dropped, and the splitter snaps
// back), runs the Change and Resize modes, and hands confirmed results to the project's
// filler through its owner callback. The window side measures the font and shows the
// panes; it gives the measured numbers to measureCell.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogs/header_editor/header_panes.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "dialogs/header_editor/layout_edit_code.hpp"
#include "store/header_layout.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
struct SystemPreferences;
}  // namespace zeq

namespace zeq::ui {

struct HeaderEditorServices {
  ZEQPIO* store = nullptr;                         // required
  const SystemPreferences* preferences = nullptr;  // required
  TransactionRecord* transactions = nullptr;       // required
  // Message box 161 (warning); empty: not shown.
  std::function<void()> refuseTooWideNumber;
  // A warning built here (OK over a project the store cannot write); empty: not shown.
  std::function<void(const std::string&)> refuseReadOnly;
  // Yes/No: "Do you wish to save your header changes?"; empty: No.
  std::function<bool()> askSaveChanges;
  // Status pane 1 (UM_SETPANE1TEXT); empty: nowhere.
  std::function<void(const std::string&)> setPane1Text;
};

class StdHeadSplit final : public HeaderPreviewPort {
 public:
  // The filler's change callback: a text and a command word (headerCommandWord).
  using OwnerCallback = std::function<void(std::string_view text, std::uint32_t command)>;

  explicit StdHeadSplit(const HeaderEditorServices& services);

  // ---- Fields ----
  int slot = 0;
  int charWidth = -1;
  int lineHeight = -1;
  int lineLength = -1;
  HeaderLayout working;
  HeaderLayout saved;
  int editMode = header_mode::kIdle;
  int editorKind = 0;          // the editor layout kind, 1 or 2
  bool windowPresent = false;  // the frame's window is there to draw into
  std::array<HeaderItemPaneCore, 6> panes;
  HeaderControlsCore controls;

  void setOwner(OwnerCallback cb) { owner_ = std::move(cb); }

  // ---- Building ----
  // The working layout from the project (or, with "ViewHeaderSectionLayout", the
  // section); a stored record that is not usable is shown as its kind's built-in layout.
  // The editor layout kind (1 or 2); `outLines` the header's line count.
  int loadItemLayout(int slotNumber, SectionHandle h, int& outLines);
  // Item numbers, marker flags, records, alignments; the controls' slot and kind.
  void attachPanes();
  // The pane of an item; null for item 6 in layout 1.
  HeaderItemPaneCore* itemPane(int item);
  // The measured distance between two characters and between two lines (-1: not
  // measured) and the project's font size in points.
  void measureCell(int measuredCharWidth, int measuredLineHeight, int fontPoints);
  // The 9-point cap below 900 desktop pixels.
  void applyDesktopWidth(int desktopWidth);

  // ---- HeaderPreviewPort ----
  bool editorPresent() const override { return windowPresent; }
  int layoutKind() const override { return editorKind == 2 ? 2 : 1; }
  bool paneExists(int item) const override { return item >= 1 && item <= 5 ? true : item == 6 && editorKind == 2; }
  void setFieldText(int item, const std::string& text, int lineCount) override;
  void showLineRuler(int lines) override { controls.showLineRuler(lines); }
  void checkPaneWidths() override;

  // ---- Layout edits ----
  // false when the edit was dropped (the layout is as before).
  bool layoutEditCallback(std::uint32_t code);
  bool setItemLines(int item, int n);
  bool setItemColumns(int item, int n);
  // The header's line count from a drag of the header row: refused below 3 lines.
  bool setHeaderLines(int n);
  bool restackRows(int row);
  void refreshItemPanes(int item);

  // ---- Modes ----
  // From the controls: 1131, 1132, 1 OK, 2 Cancel. 0 when OK is refused (the mode stays).
  int onModeCommand(int code);
  // Whether a Resize layout or a Change text differs from what was shown.
  bool hasUnsavedChanges() const;
  // The frame is about to close: with unsaved changes, one Yes/No question; Yes runs OK,
  // No Cancel. false when the window must stay open (OK refused).
  bool closeRequested();

  // ---- The frame ----
  // The frame's height as it is shown: 116 pixels for a header of three lines (124 in
  // layout kind 2), each further line one line height more (18 until measured).
  int activationHeight() const;
  // The root's two rows for a frame height: above 115 pixels the header row 110 and the
  // body the rest, at least 10 each; below, the body half of it. The pass that follows
  // gives the header row its layout's height again.
  struct RootRows {
    int header = 0;
    int body = 0;
    friend bool operator==(const RootRows&, const RootRows&) = default;
  };
  static RootRows rootRowsForHeight(int frameHeight);

  // The status line describing a section's layout; also sent to status pane 1.
  std::string dumpLayout(SectionHandle h, int flag);

 private:
  std::uint32_t itemText(int item, std::string& out) const;
  bool keepIfUsable(const HeaderLayout& before);

  HeaderEditorServices services_;
  OwnerCallback owner_;
};

// The status line of a layout: `prefix` "Prj" or "Sec"; `stored` false: the built-in
// values of that kind class.
std::string describeHeaderLayout(std::string_view prefix, const HeaderLayout& layout, bool stored, int kindClass);

}  // namespace zeq::ui
