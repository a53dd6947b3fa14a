// The project view's part in the editing runs of its sections: the reports the main
// frame hands it. Kept apart from the list's own behaviour because it reaches the
// check-in and the scratch project's save, whose cores know the view.

#include "app/editing/section_checkin.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/section_commands/add_sections.hpp"
#include "app/workspace.hpp"
#include "store/project_document.hpp"

namespace zeq::ui {

int CVantorqPView::closeEditingRun(int code, SectionHandle handle, SectionDocument* document, std::uint32_t details) {
  CheckInView drawn;
  drawn.markProjectModified = [this] { host_.markProjectModified(); };
  drawn.refreshViewers = [this](int keepScroll, int sortColumn) { refreshViewers(keepScroll, sortColumn); };
  return ::zeq::ui::closeEditingRun(workspace_, drawn, code, handle, document, details);
}

void CVantorqPView::editorDone(SectionHandle handle) { ::zeq::ui::editorDone(handle); }

void CVantorqPView::saveSectionAs(SectionHandle) {
  if (!document_) return;
  ::zeq::ui::saveSectionAs(workspace_, document_->slot, *document_);
}

void CVantorqPView::updateMovedSection() { table_->updateMovedSection(); }

void CVantorqPView::refreshViewers(int keepScroll, int sortMode) {
  if (filler) filler->refreshViewers(keepScroll, sortMode);
}

bool CVantorqPView::scratchProject() const { return document_ && document_->persistent == 0; }

void CVantorqPView::closeProjectDocument() {
  // A scratch project whose edited text reached no file asks before it goes.
  if (scratchProject()) retryScratchSaveBeforeClose(workspace_, document_->slot, *document_);
  host_.closeProjectDocument();
}

}  // namespace zeq::ui
