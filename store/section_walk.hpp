#pragma once
// The sections of one loaded project in table order, for callers that list or pick
// sections without the store's filtered walks (diagnostics, batch commands).

#include <functional>

#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {

class ZEQPIO;

// visit(handle, entry) for each section entry of loaded project `slot`, in division and
// entry order; the handle names the division and the entry. Divisions whose blocks were
// not read (a load that stopped at damage) are skipped.
using SectionVisit = std::function<void(SectionHandle, const SectionEntry&)>;
void forEachSection(const ZEQPIO& store, int slot, const SectionVisit& visit);

// The same for the live sections only: those no edit has superseded (no edit stamp).
void forEachLiveSection(const ZEQPIO& store, int slot, const SectionVisit& visit);

}  // namespace zeq
