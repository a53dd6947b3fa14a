#pragma once
// The divisions and sections of one loaded project in table order, for callers that list
// or pick sections without the store's filtered walks (diagnostics, batch commands).

#include <cstdint>
#include <functional>
#include <span>

#include "store/division_table.hpp"
#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {

class ZEQPIO;

// One division whose block was read: where the block sits in the file, the count it
// stores, its entries (at most kSectionsPerDivision) and the run-time links beside them.
struct DivisionView {
  int slot = 0;
  int division = 0;  // 1-based
  std::uint32_t offset = 0;
  std::uint16_t count = 0;
  std::span<const SectionEntry> entries;
  const DivisionSideTable* side = nullptr;

  // The handle of entries[index].
  SectionHandle handle(std::size_t index) const {
    return SectionHandle::make(slot, division, static_cast<int>(index) + 1);
  }
};

// visit(view) for each division of loaded project `slot` in table order. Divisions whose
// blocks were not read (a load that stopped at damage) are skipped.
using DivisionVisit = std::function<void(const DivisionView&)>;
void forEachDivision(const ZEQPIO& store, int slot, const DivisionVisit& visit);

// visit(handle, entry) for each section entry, in division and entry order; the handle
// names the division and the entry.
using SectionVisit = std::function<void(SectionHandle, const SectionEntry&)>;
void forEachSection(const ZEQPIO& store, int slot, const SectionVisit& visit);

// The same for the live sections only: those no edit has superseded (no edit stamp).
void forEachLiveSection(const ZEQPIO& store, int slot, const SectionVisit& visit);

}  // namespace zeq
