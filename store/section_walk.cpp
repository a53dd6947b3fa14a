#include "store/section_walk.hpp"

#include <algorithm>

#include "store/division_table.hpp"
#include "store/project_store.hpp"

namespace zeq {

void forEachSection(const ZEQPIO& store, int slot, const SectionVisit& visit) {
  const DivisionTable& divisions = *store.slot(slot).divisions;
  const int divisionCount = std::min<int>(divisions.count, kMaxDivisions);
  for (int d = 1; d <= divisionCount; ++d) {
    if (!divisions.records[d - 1]) continue;
    const DivisionRecord& record = *divisions.records[d - 1];
    const int count = std::min<int>(record.count, kSectionsPerDivision);
    for (int n = 1; n <= count; ++n) visit(SectionHandle::make(slot, d, n), record.entries[n - 1]);
  }
}

void forEachLiveSection(const ZEQPIO& store, int slot, const SectionVisit& visit) {
  forEachSection(store, slot, [&visit](SectionHandle h, const SectionEntry& e) {
    if (!e.edit.isSet()) visit(h, e);
  });
}

}  // namespace zeq
