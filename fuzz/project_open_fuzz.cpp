// Any bytes as a project file: open, load the tables, then read every entry and every
// record it points to, as the workspace does when it shows a project. Nothing may crash,
// leak or hang, whatever the file holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "store/project_store.hpp"

namespace {

// What the store promises about a loaded project; a broken promise is a finding.
void require(bool condition) {
  if (!condition) std::abort();
}

void walkProject(zeq::ZEQPIO& store, int slot) {
  zeq::ProjectSlot& ps = store.slot(slot);
  require(ps.divisions != nullptr);
  const zeq::DivisionTable& table = *ps.divisions;
  require(table.count <= zeq::kMaxDivisions);
  for (int d = 1; d <= table.count; ++d) {
    require(table.records[d - 1] != nullptr && table.sides[d - 1] != nullptr);
    const int count = table.records[d - 1]->count;
    require(count <= zeq::kSectionsPerDivision);
    for (int s = 1; s <= count; ++s) {
      const zeq::SectionHandle h = zeq::SectionHandle::make(slot, d, s);
      zeq::SectionEntry* entry = store.getSectionRecord(h);
      require(entry != nullptr);
      std::string number = zeq::section_number::formatNumber(entry->desc);
      std::string base = zeq::section_number::formatBaseNumber(entry->desc);
      std::string shown = store.formatSectionNumber(h);
      (void)number;
      (void)base;
      (void)shown;
      // Division block offset + the entry's record offset, as every reader of a text adds them.
      const std::uint64_t offset = store.recordFileOffset(h);
      if (offset == 0) continue;
      zeq::SectionRecordHeader header;
      std::string name;
      std::string text;
      zeq::CharFormat format;
      store.readSectionRecord(slot, offset, &header, &name, &text, &format);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = std::make_unique<zeq::files::MemoryFile>(std::vector<std::uint8_t>(data, data + size));
  zeq::ZEQPIO store;
  int slot = 0;
  int rc = store.openProjectOnFile(std::move(file), "fuzz.spp", 1, slot);
  if (rc != 0 && rc != zeq::rc::kOpenedReadOnly) return 0;
  require(slot >= 1 && slot <= zeq::ZEQPIO::kSlots);
  rc = store.loadProjectTables(slot);
  if (rc == 0 || rc == zeq::rc::kLoadWarnings) {
    require(store.checkSlot(slot) == 0);
    walkProject(store, slot);
    store.findSectionByNumber(slot, 1);
  }
  store.freeSlot(slot);
  return 0;
}
