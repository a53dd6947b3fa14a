#pragma once
// The project view a header editor's window stands for, as the window reaches it: the
// view's project and current section, the place the window had, the list's header
// preview that the editor's panes show, and the header commands of the list.

#include <cstdint>
#include <string_view>

#include "dialogs/header_editor/header_document.hpp"
#include "store/section_handle.hpp"

namespace zeq::ui {

class Workspace;
class HeaderPreviewPort;

class HeaderEditorHost {
 public:
  virtual ~HeaderEditorHost() = default;
  // The view's project slot; 0 when the view shows no project list.
  virtual int slot() const = 0;
  // The list's current section; none without a list.
  virtual SectionHandle currentSection() const = 0;
  // Where the window was when it last closed, and whether it opens there again.
  virtual const WindowSnapshot& lastPlace() const = 0;
  virtual bool reopensInPlace() const = 0;
  // The editor's panes become the target of the list's header previews.
  virtual void attachEditor(HeaderPreviewPort* editor) = 0;
  // The window goes: the view forgets the editor and the document, where they are still
  // its own.
  virtual void detach(HeaderPreviewPort* editor, HeaderDocument* document) = 0;
  // Change's OK or Cancel with the header text: the list's header command.
  virtual void headerCommand(Workspace& workspace, std::string_view text, std::uint32_t command) = 0;
  // The section's header preview drawn into the attached editor.
  virtual void drawHeader(SectionHandle h) = 0;
};

}  // namespace zeq::ui
