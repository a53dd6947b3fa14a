#pragma once
// The port of a project view's section header window. It stands apart from the view so
// that the view's command table can drive the window without knowing the view.

#include "dialogs/header_editor/header_document.hpp"
#include "store/section_handle.hpp"

namespace zeq::ui {

class CVantorqPView;

// The section header window of the view's project.
class HeaderWindowPort {
 public:
  virtual ~HeaderWindowPort() = default;
  // Opens the header window for the view's project: its document, null when none opened.
  virtual HeaderDocument* openHeaderWindow(CVantorqPView& /*view*/) { return nullptr; }
  virtual void closeHeaderWindow(HeaderDocument* /*document*/) {}
  // Whether the document's window is still open (its user may have closed it).
  virtual bool headerWindowExists(HeaderDocument* document) { return document != nullptr; }
  virtual WindowSnapshot captureWindowRect(HeaderDocument* /*document*/) { return {}; }
  // Describes the section's header layout in status pane 1.
  virtual void dumpLayout(SectionHandle /*h*/, int /*flag*/) {}
  // The kind (1 or 2) of the layout the window's splitters show.
  virtual int headerLayoutKind(HeaderDocument* /*document*/) { return 1; }
  // The change and resize modes of the header controls at a pane of the window's splitter.
  virtual void toggleChangeMode(HeaderDocument* /*document*/, int /*row*/, int /*column*/) {}
  virtual void toggleResizeMode(HeaderDocument* /*document*/, int /*row*/, int /*column*/) {}
  // Draws the section's header preview in the window.
  virtual void drawHeader(HeaderDocument* /*document*/, SectionHandle /*h*/) {}
  // The editor of the document, whose panes the main frame refreshes; null when closed.
  virtual HeaderEditorPort* editorPort(HeaderDocument* /*document*/) const { return nullptr; }
};

}  // namespace zeq::ui
