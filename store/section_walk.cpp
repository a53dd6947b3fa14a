/*
 * Walks the division table of a loaded project in three layers, each filtering the one below. The
 * division walk skips unread blocks and limits the entries, the section walk turns each position
 * into a handle, and the live walk drops entries with an edit stamp.
 */
#include "store/section_walk.hpp"

#include <algorithm>

#include "store/project_store.hpp"

namespace zeq {

void forEachDivision(const ZEQPIO& store, int slot, const DivisionVisit& visit) {
  const DivisionTable& divisions = *store.slot(slot).divisions;
  const int divisionCount = std::min<int>(divisions.count, kMaxDivisions);
  for (int d = 1; d <= divisionCount; ++d) {
    if (!divisions.records[d - 1]) continue;
    const DivisionRecord& record = *divisions.records[d - 1];
    // The view keeps the stored count, but its span ends at kSectionsPerDivision, so no visitor
    // reads past the entry array.
    const auto count = static_cast<std::size_t>(std::min<int>(record.count, kSectionsPerDivision));
    visit(DivisionView{slot, d, divisions.offsets[d - 1], record.count,
                       std::span<const SectionEntry>(record.entries.data(), count), divisions.sides[d - 1].get()});
  }
}

void forEachSection(const ZEQPIO& store, int slot, const SectionVisit& visit) {
  forEachDivision(store, slot, [&visit](const DivisionView& division) {
    for (std::size_t i = 0; i < division.entries.size(); ++i) visit(division.handle(i), division.entries[i]);
  });
}

void forEachLiveSection(const ZEQPIO& store, int slot, const SectionVisit& visit) {
  forEachSection(store, slot, [&visit](SectionHandle h, const SectionEntry& e) {
    if (!e.edit.isSet()) visit(h, e);
  });
}

}  // namespace zeq
