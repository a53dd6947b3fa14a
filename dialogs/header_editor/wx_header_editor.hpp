#pragma once
// The section header editor on the screen: a frame floating over the main window (a tab
// would be closed and reopened at every new list selection and never stay in view) with
// one borderless rich text pane per header item, placed by the working layout in
// characters and lines of the project font, and the controls pane with its two buttons
// and the line ruler. The window adapts StdHeadSplit; the header window port of the
// project view opens and closes it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context_help.hpp"
#include "app/main_frame.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "app/project_list_view.hpp"

class wxWindow;

namespace zeq::strings {
class ResourceBundle;
}  // namespace zeq::strings

namespace zeq::ui {

class WxHeaderEditorFrame;
class Workspace;

// The window ids of the editor: item n's pane is kHeaderPaneIdBase + n; the controls are
// the ruler 1130, Resize 1131 and Change 1132.
inline constexpr int kHeaderPaneIdBase = 2000;
// The help topic of the editor's frame, panes and controls.
inline constexpr int kHeaderHelpTopic = 101;

// What the editor's windows need beside the workspace.
struct HeaderWindowParts {
  // The controls pane's button texts (dialog 194) and the boxes' OK and Cancel; null:
  // the built-in words of the interface language.
  const strings::ResourceBundle* bundle = nullptr;
  std::function<wxWindow*()> parent;  // the main window
};


class WxHeaderWindows final : public HeaderWindowPort {
 public:
  WxHeaderWindows(Workspace& workspace, HeaderWindowParts parts);
  ~WxHeaderWindows() override;

  HeaderDocument* openHeaderWindow(CVantorqPView& view) override;
  void closeHeaderWindow(HeaderDocument* document) override;
  bool headerWindowExists(HeaderDocument* document) override;
  WindowSnapshot captureWindowRect(HeaderDocument* document) override;
  void dumpLayout(SectionHandle h, int flag) override;
  int headerLayoutKind(HeaderDocument* document) override;
  void toggleChangeMode(HeaderDocument* document, int row, int column) override;
  void toggleResizeMode(HeaderDocument* document, int row, int column) override;
  void drawHeader(HeaderDocument* document, SectionHandle h) override;

  // The header document's close, for the preference sheet and the project sheet: every
  // open header window closes through its save question.
  void closeHeaderDocuments();
  // The editor of a document for the main frame's refresh of its panes; null when closed.
  HeaderEditorPort* editorPort(HeaderDocument* document) const;
  // The frame of a document (tests), null when it is closed.
  WxHeaderEditorFrame* frameOf(HeaderDocument* document) const;
  // The window went (closed by its user or by a close above).
  void windowGone(WxHeaderEditorFrame* frame);

 private:
  Workspace& workspace_;
  HeaderWindowParts parts_;
  std::vector<WxHeaderEditorFrame*> frames_;
};

}  // namespace zeq::ui
