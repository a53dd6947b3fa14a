/*
 * Copies the selected sections of one project into another, with marks in the store as the link
 * between choosing and copying. Once the dialog is confirmed, its choices become a mode and a flag
 * byte and the selected rows are marked. The flags then decide between a new project, filled at
 * once, and a drag handed to the main frame. Marking has to come first, because the store's copy
 * call is given two slots and no list of sections.
 */
#include "app/section_commands/section_copying.hpp"

#include <vector>

#include "app/project_window/project_view_commands.hpp"
#include "app/shell/main_frame.hpp"
#include "dialogs/copy_to_project.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

std::uint8_t copyFlagsOf(const CopyToProject& d) {
  std::uint8_t flags = 0;
  if (d.firstCopyOption()) flags |= copyflag::kHeaderCheck;
  if (d.secondCopyOption()) flags |= copyflag::kFormatCheck;
  if (d.newProject()) flags |= copyflag::kNewProject;
  return flags;
}

int markSelectedSectionsForCopy(ZEQPIO& store, const CVantorqPView& view, int copyMode, bool includeStructured) {
  const int slot = view.slot();
  // The range test comes first, so checkSlot sees only slots from 1 to kSlots; a refused slot
  // returns 0 with its marks untouched.
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0) return 0;
  store.clearSectionMarks(slot);
  std::vector<SectionHandle> selected;
  view.isSectionSelectable(false, &selected);
  int count = 0;
  for (SectionHandle h : selected) {
    const SectionEntry* e = store.getSectionRecord(h);
    if (!e || e->desc.mustHave != 0) continue;
    count += store.markSection(h, copyMode, includeStructured);
  }
  return count;
}

void SectionCopying::registerOn(ProjectViewHandlerSet& set) {
  set.set(cmd::kCopyToProject, [this](CVantorqPView& v) { copyToProject(v); });
}

void SectionCopying::copyToProject(CVantorqPView& view) {
  CopyToProject dialog(PrintExportHelp{ws_.helpFile(), ws_.help()});
  if (!ui_.runCopyToProject(dialog)) return;
  // Anything but 0 or 1 becomes 2: a dialog value of 3 or -1 marks with the version chain.
  const int mode = dialog.copyMode() == 0 || dialog.copyMode() == 1 ? dialog.copyMode() : 2;
  const std::uint8_t flags = copyFlagsOf(dialog);
  if (markSelectedSectionsForCopy(ws_.store(), view, mode, dialog.markFlag()) >= 1) {
    if (flags & copyflag::kNewProject) {
      // A finished copy has shown its own count, so the selection status below is skipped; after a
      // failure it is still shown.
      if (copyIntoNewProject(view, flags)) return;
    } else {
      startDrag(view, flags);
    }
  }
  // Queued: it reaches the status bar after the lists have been refilled.
  view.showSelectionStatus(true);
}

bool SectionCopying::copyIntoNewProject(CVantorqPView& view, std::uint8_t flags) {
  const int source = view.slot();
  const std::optional<OpenDocument> made = ui_.openNewProject(view);
  if (!made || !made->project) return false;
  const int target = made->project->slot;
  int count = 0;
  int rc = 0;
  {
    // The braces end the mark's life when the store call returns, before the viewers are refreshed
    // or a failure is reported.
    TransactionMark mark(ws_.store(), ws_.transactions(), CVantorqPView::kCopyToProjectTransaction);
    rc = ws_.store().copySectionsBetweenProjects(target, source, count, flags);
  }
  if (rc == 0) {
    if (ProjectViewPort* shown = projectListViewOf(*made)) shown->refreshViewers(0, 0);
    view.showCopyStatus(count, true);
    return true;
  }
  reportAddFailure(ws_.notices(), rc,
                   "CVantorqPView::OnProjfileCopyToSPP::copySelectedSectionsToProject - error copying sections");
  return false;
}

void SectionCopying::startDrag(CVantorqPView& view, std::uint8_t flags) {
  CMainFrame* frame = frame_ ? frame_() : nullptr;
  if (!frame) return;
  MainFrameCopyDrag drag(*frame, dragImage_);
  // One drag at a time: a copy started while another waits for its drop replaces it.
  if (drag.dragInProgress()) drag.endDrag();
  const ListPoint origin = ui_.listOrigin(view);
  // The click is relative to the list, the drag starts in screen coordinates: a list at (200, 150)
  // clicked at (30, 40) gives (230, 190).
  drag.beginDrag(flags, view.slot(), {origin.x + view.lastRightClick.x, origin.y + view.lastRightClick.y});
}

}  // namespace zeq::ui
