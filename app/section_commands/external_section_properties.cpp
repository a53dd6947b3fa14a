/*
 * Edits an external section's properties from the project list: it turns away sections that cannot
 * be edited, runs the dialog on a copy of the values, and writes an accepted change back under a
 * transaction mark. The result is 1 when the section is already open or the dialog was accepted,
 * even with nothing changed, and 0 otherwise.
 */
#include "app/section_commands/external_section_properties.hpp"

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/section_operations.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

// ---- Editing from the project list ----

int editExternalSection(const ExternalEditServices& s, CVantorqPView& view, SectionHandle h) {
  ZEQPIO& store = *s.store;
  // Must come first, as the record pointer is dereferenced on the next line without a check.
  if (!store.isLoadedSectionHandle(h)) return 0;
  SectionEntry& entry = *store.getSectionRecord(h);
  const int image = view.filler ? view.filler->imageOfSection(h) : -1;
  if (image == kOpenImage || image == kOpenSavedImage) {
    messages::sendStatus(s.bus, kAlreadyOpenStatus);
    return 1;
  }
  if (entry.isRetired()) {
    messages::sendStatus(s.bus, kRetiredStatus);
    return 0;
  }
  if (!entry.isExternal()) {
    messages::sendStatus(s.bus, kExternalWithoutFileStatus);
    return 0;
  }
  // The store would not save the edit: nothing is asked.
  if (!store.isWritable(h.slot())) {
    if (s.notices)
      s.notices->notice(section_ops_ids::kProjectReadOnly, {projectTitleOf(store, h.slot())}, NoticeIcon::Warning);
    return 0;
  }
  // The dialog works on this record, so cancelling leaves the entry untouched.
  ExternalSectionProperties record(store.now());
  fillExternalSectionProperties(store, h, record, entry);
  if (!s.dialogs->editExternalSection(record)) return 0;

  // Inside another change's transaction that one closes and auto-saves.
  TransactionMark mark(store, *store.services().transactions, kEditExternalTransaction);
  const bool changed = applyExternalSectionProperties(entry.desc, record) != 0;
  // Flagged before the mark closes, so that closing already finds the section changed.
  if (changed) store.markSectionChanged(h);
  mark.closeForSection(h);
  if (changed && view.filler) view.filler->refreshViewers(1, 0);
  return 1;
}

}  // namespace zeq::ui
