// The temporary section that stands for a series print's file while the editor prints it.

#include "store/project_store.hpp"
#include "store/result_codes.hpp"

namespace zeq {

int ZEQPIO::setSectionTempFile(SectionHandle h, std::string path) {
  if (!isLoadedSectionHandle(h) || !getSectionRecord(h)) return rc::kBadSlot;
  sideTable(h).text[h.section() - 1] = SectionTextOut::dataFile(std::move(path));
  return 0;
}

void ZEQPIO::clearSectionChanged(SectionHandle h) {
  if (!isLoadedSectionHandle(h) || !getSectionRecord(h)) return;
  sideTable(h).sectionChanged[h.section() - 1] = 0;
}

int ZEQPIO::removeTemporarySection(SectionHandle h) {
  if (!isLoadedSectionHandle(h)) return rc::kBadSlot;
  SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  DivisionTable& t = *slot(h.slot()).divisions;
  DivisionRecord& rec = t.record(h.division());
  DivisionSideTable& side = t.side(h.division());
  const int i = h.section() - 1;
  side.runOptions.clear(i);
  side.headerCopies.clear(i);
  side.formatCopies.clear(i);
  side.text.clear(i);
  side.openDocument.clear(i);
  side.marks[i] = 0;
  side.sectionChanged[i] = 0;
  if (h.section() == rec.count) {
    *e = SectionEntry{};
    rec.count = static_cast<std::uint16_t>(rec.count - 1);
    // The count goes to the file with the next commit of the division, whether or not
    // the entry had reached it.
    side.countChanged = 1;
    side.entriesChanged = 1;
    return 0;
  }
  e->edit.setLocal(now());
  side.entriesChanged = 1;
  side.sectionChanged[i] = 1;
  return 0;
}

}  // namespace zeq
