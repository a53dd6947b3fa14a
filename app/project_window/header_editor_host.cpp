/*
 * Answers the header editor's requests from the project view's list filler, which keeps the
 * current section and the attached editor. The filler is looked up through the view at each call
 * and not cached here.
 */
#include "app/project_window/header_editor_host.hpp"

#include "app/project_window/project_list_filler.hpp"
#include "dialogs/header_editor/header_apply.hpp"
#include "dialogs/header_editor/header_preview.hpp"

namespace zeq::ui {

SectionHandle ViewHeaderEditorHost::currentSection() const {
  return view_.filler ? view_.filler->currentSection : SectionHandle::none();
}

void ViewHeaderEditorHost::attachEditor(HeaderPreviewPort* editor) {
  if (view_.filler) view_.filler->headerEditor = editor;
}

void ViewHeaderEditorHost::detach(HeaderPreviewPort* editor, HeaderDocument* document) {
  // Each pointer is cleared only while it still names the caller's, so a late detach leaves a
  // newer editor or document in place.
  if (view_.filler && view_.filler->headerEditor == editor) view_.filler->headerEditor = nullptr;
  if (view_.headerDocument == document) view_.headerDocument = nullptr;
}

void ViewHeaderEditorHost::headerCommand(Workspace& workspace, std::string_view text, std::uint32_t command) {
  if (view_.filler) onHeaderCommand(*view_.filler, workspace, text, command);
}

void ViewHeaderEditorHost::drawHeader(SectionHandle h) {
  if (view_.filler) drawAHeader(*view_.filler, h);
}

}  // namespace zeq::ui
