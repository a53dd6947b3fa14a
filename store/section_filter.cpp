#include "store/section_filter.hpp"

#include <algorithm>

#include "store/project_store.hpp"

namespace zeq {

namespace {
constexpr std::int32_t kAnyType = 9;
constexpr std::int32_t kAnyState = 12;
constexpr std::uint8_t kAnyMark = 255;
constexpr std::int32_t kLinkSectionKind = 4;
constexpr int kNoLinkedSlot = 0xFFFF;
}  // namespace

bool SectionFilterItem::matches(const SectionEntry& e) const {
  const SectionDescription& d = e.desc;
  if (d.kind != kind) return false;
  if (type != kAnyType && d.type != type) return false;
  if (state != kAnyState && d.state != state) return false;
  if (markMask != kAnyMark && (d.marks & markMask) == 0) return false;
  if (flagMask != 0) {
    // Some bit of the mask that the entry carries with the wanted value.
    auto agreeing = static_cast<std::uint8_t>(~(d.flagValues ^ flagValue));
    if ((flagMask & d.flagBits & agreeing) == 0) return false;
  }
  if (mustHave != 0 && d.mustHave == 0) return false;
  return true;
}

void SectionFilter::clear() {
  count = 0;
  items.fill(SectionFilterItem{});
}

void SectionFilter::add(std::int32_t type, std::int32_t state, std::uint8_t markMask, std::uint8_t mustHave) {
  if (count < 0) count = 0;
  if (count >= kMaxItems) return;  // the four places are taken
  SectionFilterItem& item = items[count];
  item.type = type;
  item.state = state;
  item.markMask = markMask;
  item.mustHave = mustHave != 0 ? 1 : 0;
  ++count;
}

bool SectionFilter::matches(const SectionEntry& e) const {
  int n = std::clamp(count, 0, kMaxItems);
  for (int i = 0; i < n; ++i)
    if (items[i].matches(e)) return true;
  return false;
}

bool SectionFilter::followsLinks() const {
  int n = std::clamp(count, 0, kMaxItems);
  for (int i = 0; i < n; ++i)
    if (items[i].followLinks != 0) return true;
  return false;
}

// ---- Walks ----
//
// A walk that meets a link section whose project is open goes through that project in
// place of the link section: the link section's handle is kept as the linked project's
// walkReturn, and at the end of the linked project the walk resumes after it. The
// return points of the projects entered form the walk's path; a project already on it
// is never entered again, so projects that link to each other cannot loop.

namespace {

// Whether project `target` is `current` or one the walk in `current` will return into.
bool onWalkPath(const ZEQPIO& store, int current, int target) {
  int n = current;
  // The path holds each slot at most once; the bound only guards the loop.
  for (int steps = 0; steps <= ZEQPIO::kSlots; ++steps) {
    if (n == target) return true;
    if (n < 1 || n > ZEQPIO::kSlots || !store.slot(n).inUse) return false;
    SectionHandle back = store.slot(n).walkReturn;
    if (back.isNone()) return false;
    n = back.slot();
  }
  return true;
}

// Walks from section `sec` of division `div` of project `n` onwards (positions past
// the end of a division or project are fine), then through the return points.
SectionHandle walkSections(ZEQPIO& store, int n, int div, int sec, bool skipStamped, const SectionFilter& filter) {
  const bool follow = filter.followsLinks();
  for (;;) {
    bool entered = false;
    if (n >= 1 && n <= ZEQPIO::kSlots && store.slot(n).inUse && store.slot(n).divisions) {
      DivisionTable& t = *store.slot(n).divisions;
      for (int d = div; d <= t.count && !entered; ++d, sec = 1) {
        DivisionRecord& rec = t.record(d);
        DivisionSideTable& side = t.side(d);
        int count = std::min<int>(rec.count, kSectionsPerDivision);
        for (int s = sec; s <= count; ++s) {
          const SectionEntry& e = rec.entries[s - 1];
          if (skipStamped && e.edit.isSet()) continue;
          if (follow && e.desc.kind == kLinkSectionKind) {
            int linked = side.linkedSlot[s - 1];
            if (linked != kNoLinkedSlot && linked >= 1 && linked <= ZEQPIO::kSlots && store.slot(linked).inUse &&
                !onWalkPath(store, n, linked)) {
              store.slot(linked).walkReturn = SectionHandle::make(n, d, s);
              n = linked;
              div = 1;
              sec = 1;
              entered = true;
              break;
            }
          }
          if (filter.matches(e)) return SectionHandle::make(n, d, s);
        }
      }
    }
    if (entered) continue;
    // The end of project n: the walk is over, or it resumes where it entered n.
    if (n < 1 || n > ZEQPIO::kSlots || !store.slot(n).inUse) return SectionHandle::none();
    SectionHandle back = store.slot(n).walkReturn;
    if (back.isNone()) return SectionHandle::none();
    store.slot(n).walkReturn = SectionHandle::none();
    n = back.slot();
    div = back.division();
    sec = back.section() + 1;
  }
}

}  // namespace

SectionHandle ZEQPIO::findFirstSection(int n, bool skipStamped, const SectionFilter& filter) {
  if (checkSlot(n) != 0) return SectionHandle::none();
  // A new walk: a return point left by a walk that stopped inside this project is stale.
  slot(n).walkReturn = SectionHandle::none();
  return walkSections(*this, n, 1, 1, skipStamped, filter);
}

SectionHandle ZEQPIO::findNextSection(SectionHandle h, bool skipStamped, const SectionFilter& filter) {
  if (h.isNone()) {
    // Straight to the end of the handle's project: only its return point is left.
    int n = h.slot();
    return walkSections(*this, n, kMaxDivisions + 1, 1, skipStamped, filter);
  }
  return walkSections(*this, h.slot(), h.division(), h.section() + 1, skipStamped, filter);
}

SectionHandle ZEQPIO::nextMatchingSection(SectionHandle h, bool skipStamped, std::int32_t type, std::int32_t state,
                                          std::uint8_t markMask) {
  SectionFilter filter;
  filter.clear();
  filter.add(type, state, markMask, 0);
  return findNextSection(h, skipStamped, filter);
}

}  // namespace zeq
