#pragma once
// The section header editor on the screen: a frame floating over the main window (a tab
// would be closed and reopened at every new list selection and never stay in view) with
// one borderless rich text pane per header item, placed by the working layout in
// characters and lines of the project font, and the controls pane with its two buttons
// and the line ruler. The window adapts StdHeadSplit; the project view's header window
// port opens and closes it through WxHeaderWindows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/header_editor/header_document.hpp"
#include "dialogs/header_editor/header_editor_host.hpp"
#include "store/section_handle.hpp"
#include "ui/context_help.hpp"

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

// The header windows of one project view.
class WxHeaderWindows final {
 public:
  WxHeaderWindows(Workspace& workspace, HeaderWindowParts parts);
  ~WxHeaderWindows();
  WxHeaderWindows(const WxHeaderWindows&) = delete;
  WxHeaderWindows& operator=(const WxHeaderWindows&) = delete;

  // Opens the header window for the host's project: its document, null when none opened.
  HeaderDocument* openHeaderWindow(std::unique_ptr<HeaderEditorHost> host);
  void closeHeaderWindow(HeaderDocument* document);
  // Whether the document's window is still open (its user may have closed it).
  bool headerWindowExists(HeaderDocument* document);
  WindowSnapshot captureWindowRect(HeaderDocument* document);
  // Describes the section's header layout in status pane 1.
  void dumpLayout(SectionHandle h, int flag);
  // The kind (1 or 2) of the layout the window's splitters show.
  int headerLayoutKind(HeaderDocument* document);
  void toggleChangeMode(HeaderDocument* document, int row, int column);
  void toggleResizeMode(HeaderDocument* document, int row, int column);
  // Draws the section's header preview in the window.
  void drawHeader(HeaderDocument* document, SectionHandle h);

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
