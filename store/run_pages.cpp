/*
 * Works out two page settings for an editing run from the store's section entries and project
 * header, falling back to zeros where there is nothing to read.
 */
#include "store/run_pages.hpp"

#include <cstdio>

#include "store/char_format.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"

namespace zeq {

int runPageWidth(ZEQPIO& store, SectionHandle h) {
  const bool loaded = store.isLoadedSectionHandle(h);
  const SectionEntry* entry = loaded ? store.getSectionRecord(h) : nullptr;
  const ProjectHeader* header =
      !h.isNone() && store.checkSlot(h.slot()) == 0 ? store.slot(h.slot()).header.get() : nullptr;
  const CharFormat* own = loaded ? store.getSectionFormatOverride(h) : nullptr;
  int width = own ? own->effectiveWidth() : entry ? entry->format.effectiveWidth() : 0;
  // The flag is looked for in the entry's format, not in the override: with a project width of 850
  // flagged as its own and an unflagged entry, an override of 600 still gives 850.
  if (header && (header->defaultFormat.flags & charflag::kOwnWidth) &&
      !(entry && (entry->format.flags & charflag::kOwnWidth)))
    width = header->defaultFormat.effectiveWidth();
  return width;
}

std::string runPrintMargins(ZEQPIO& store, int slot) {
  const ProjectHeader* header = slot > 0 && store.checkSlot(slot) == 0 ? store.slot(slot).header.get() : nullptr;
  // These zeros stay when no header is found; snprintf cuts a longer result at 31 characters.
  char margins[32] = "0 0 0 0";
  if (header)
    std::snprintf(margins, sizeof margins, "%d %d %d %d", header->margins[0], header->margins[1], header->margins[2],
                  header->margins[3]);
  return margins;
}

}  // namespace zeq
