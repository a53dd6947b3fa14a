// Links between the versions of a section, the run-time words and marks beside the
// entries, and the edit date stamps that tie into them.
//
// Link words come from the file: a word may name a place the project does not hold,
// and chains may cycle. Such a word reads as no link, and every walk along a chain
// stops after kMaxChainSteps steps or at a place it has already been.

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"

namespace zeq {

namespace {

constexpr std::uint16_t kUnassigned = kUnassignedPosition;
constexpr std::uint16_t kLinkBit = 0x8000;
constexpr int kPositions = 4096;
constexpr int kMaxChainSteps = kPositions;
constexpr std::int32_t kLinkSectionKind = 4;
constexpr int kNoLinkedSlot = 0xFFFF;

using Visited = std::bitset<kPositions>;

constexpr int divisionOf(std::uint16_t p) { return ((p >> 6) & 63) + 1; }
constexpr int sectionOf(std::uint16_t p) { return (p & 63) + 1; }
constexpr int indexOf(std::uint16_t p) { return p & 63; }
constexpr std::uint16_t positionOf(int d, int s) { return static_cast<std::uint16_t>(((d - 1) << 6) | (s - 1)); }

// One project's divisions, read by position.
struct Project {
  DivisionTable& t;

  bool holds(std::uint16_t p) const {
    if (p >= kPositions) return false;
    int d = divisionOf(p);
    return d <= t.count && t.records[d - 1] && sectionOf(p) <= t.record(d).count;
  }
  SectionEntry& entry(std::uint16_t p) { return t.record(divisionOf(p)).entries[indexOf(p)]; }
  DivisionSideTable& side(std::uint16_t p) { return t.side(divisionOf(p)); }
  bool structured(std::uint16_t p) { return entry(p).desc.type == texttype::kStructured; }
  std::uint16_t& base(std::uint16_t p) { return side(p).baseCode[indexOf(p)]; }

  // The place named by the link word of the section at `p`: false for no link, and
  // for a word naming a place the project does not hold (traced when `component`).
  bool linkOf(std::uint16_t p, std::uint16_t& out, const char* component) {
    std::uint16_t word = entry(p).linkWord;
    if ((word & kLinkBit) == 0) return false;
    auto target = static_cast<std::uint16_t>(word & 0x0FFF);
    if (!holds(target)) {
      if (component) {
        char text[96];
        std::snprintf(text, sizeof text, "link word 0x%04X of section %u names no section; read as none",
                      static_cast<unsigned>(word), static_cast<unsigned>(p));
        trace::line(component, text);
      }
      return false;
    }
    out = target;
    return true;
  }
};

// The project of a handle that names a section the project holds.
bool projectOf(ZEQPIO& store, SectionHandle h, DivisionTable*& out) {
  if (h.isNone() || store.checkSlot(h.slot()) != 0) return false;
  DivisionTable* t = store.slot(h.slot()).divisions.get();
  if (!t || !Project{*t}.holds(h.position())) return false;
  out = t;
  return true;
}

}  // namespace

void ZEQPIO::rebuildSectionLinks(int n) {
  if (checkSlot(n) != 0 || !slot(n).divisions) return;
  DivisionTable& t = *slot(n).divisions;
  Project p{t};
  const int divisions = std::min<int>(t.count, kMaxDivisions);
  for (int d = 1; d <= divisions; ++d) {
    DivisionSideTable& side = t.side(d);
    side.firstSuccessor.fill(0);
    side.secondSuccessor.fill(0);
    side.baseCode.fill(kUnassigned);
    side.parentCode.fill(kUnassigned);
    side.linkTarget.fill(kUnassigned);
  }

  // Newest first: a section's versions were added after it, so by the time a section
  // is reached the base code of its newest version has come down to it.
  for (int d = divisions; d >= 1; --d) {
    for (int s = std::min<int>(t.record(d).count, kSectionsPerDivision); s >= 1; --s) {
      const std::uint16_t o = positionOf(d, s);
      std::uint16_t target = 0;
      if (!p.linkOf(o, target, "ZEQPIO::rebuildSectionLinks")) continue;
      DivisionSideTable& ts = p.side(target);
      const int ti = indexOf(target);
      const bool structured = p.structured(target);
      if (ts.firstSuccessor[ti] == 0) {
        ts.firstSuccessor[ti] = o;
      } else if (structured || o != ts.firstSuccessor[ti]) {
        ts.secondSuccessor[ti] = o;
      }
      std::uint16_t& own = p.base(o);
      if (own == kUnassigned) own = o;
      std::uint16_t& targetBase = ts.baseCode[ti];
      if (targetBase != kUnassigned && !structured) {
        // The section was checked in more than once: the newer branch takes the chain
        // and the newest version of the other keeps a pointer to where it branched off.
        char text[160];
        std::snprintf(
            text, sizeof text,
            "For codenum %d, found parent %d basecode (not UNASSIGNED) is assigned to %d; " "re-assigning to %d",
            static_cast<int>(o), static_cast<int>(target), static_cast<int>(targetBase), static_cast<int>(own));
        trace::line("ZEQPIO::rebuildSectionLinks", text);
        if (p.holds(targetBase)) p.side(targetBase).linkTarget[indexOf(targetBase)] = target;
      }
      targetBase = own;
    }
  }

  // Oldest first: the structured master at a chain's root passes down to every version.
  for (int d = 1; d <= divisions; ++d) {
    for (int s = 1; s <= std::min<int>(t.record(d).count, kSectionsPerDivision); ++s) {
      const std::uint16_t o = positionOf(d, s);
      std::uint16_t target = 0;
      if (!p.linkOf(o, target, nullptr)) continue;
      std::uint16_t& targetParent = p.side(target).parentCode[indexOf(target)];
      if (p.structured(target)) targetParent = target;
      p.side(o).parentCode[indexOf(o)] = targetParent;
    }
  }
}

std::uint16_t ZEQPIO::getSectionBaseCode(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return kUnassigned;
  return t->side(h.division()).baseCode[h.section() - 1];
}

std::uint16_t ZEQPIO::getSectionParentCode(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return kUnassigned;
  return t->side(h.division()).parentCode[h.section() - 1];
}

int ZEQPIO::hasBaseLink(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  return t->side(h.division()).linkTarget[h.section() - 1] != kUnassigned ? 1 : 0;
}

std::uint16_t ZEQPIO::getSectionLinkWord(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  return t->side(h.division()).linkPosition[h.section() - 1];
}

int ZEQPIO::setSectionLinkWord(SectionHandle h, std::uint16_t word) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  t->side(h.division()).linkPosition[h.section() - 1] = word;
  return 1;
}

void ZEQPIO::clearSectionLinkWords(int n) {
  if (checkSlot(n) != 0 || !slot(n).divisions) return;
  DivisionTable& t = *slot(n).divisions;
  for (int d = 1; d <= std::min<int>(t.count, kMaxDivisions); ++d) t.side(d).linkPosition.fill(0);
}

int ZEQPIO::getLinkedProjectSlot(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return kNoLinkedSlot;
  return t->side(h.division()).linkedSlot[h.section() - 1];
}

int ZEQPIO::setLinkedProjectSlot(SectionHandle h, int linkedSlot) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  t->side(h.division()).linkedSlot[h.section() - 1] = linkedSlot;
  return 1;
}

int ZEQPIO::releaseLinkedProjects(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  int result = 0;
  DivisionTable& t = *slot(n).divisions;
  for (int d = 1; d <= std::min<int>(t.count, kMaxDivisions); ++d) {
    DivisionRecord& rec = t.record(d);
    DivisionSideTable& side = t.side(d);
    for (int s = 1; s <= std::min<int>(rec.count, kSectionsPerDivision); ++s) {
      if (rec.entries[s - 1].desc.kind != kLinkSectionKind) continue;
      const int linked = side.linkedSlot[s - 1];
      if (linked == kNoLinkedSlot) continue;
      side.linkedSlot[s - 1] = kNoLinkedSlot;
      // A slot that holds no other project has no count to lower; the project never
      // closes itself from here.
      if (linked == n || checkSlot(linked) != 0) continue;
      ProjectSlot& other = slot(linked);
      if (other.linkRefCount == 0) continue;
      if (--other.linkRefCount == 0) {
        int rc = closeProject(linked);
        if (rc != 0 && result == 0) result = rc;
        if (!slot(n).inUse) return result;
      }
    }
  }
  return result;
}

void ZEQPIO::clearSectionMarks(int n) {
  if (checkSlot(n) != 0 || !slot(n).divisions) return;
  DivisionTable& t = *slot(n).divisions;
  for (int d = 1; d <= std::min<int>(t.count, kMaxDivisions); ++d) t.side(d).marks.fill(0);
}

int ZEQPIO::isSectionMarked(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  return t->side(h.division()).marks[h.section() - 1] != 0 ? 1 : 0;
}

int ZEQPIO::markSection(SectionHandle h, int mode, bool force) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  Project p{*t};
  const std::uint16_t self = h.position();
  if (p.structured(self) && !force) return 0;
  // Marks one place; whether it was not marked before.
  auto mark = [&p](std::uint16_t at) {
    int& m = p.side(at).marks[indexOf(at)];
    bool fresh = m == 0;
    m = 1;
    return fresh;
  };
  mark(self);

  if (mode == 1) {
    std::uint16_t last = resolveLinkTarget(h);
    if (last == self || !p.holds(last)) return 1;
    return mark(last) ? 2 : 1;
  }
  if (mode != 2) return 1;

  SectionHandle start;
  if (findLinkSource(h, start) != 1) start = h;
  int result = 1;
  std::uint16_t at = start.position();
  if ((!p.structured(at) || force) && mark(at)) ++result;
  Visited visited;
  visited.set(at);
  for (int steps = 0; steps < kMaxChainSteps; ++steps) {
    std::uint16_t next = 0;
    if (followSectionLink(SectionHandle::make(h.slot(), divisionOf(at), sectionOf(at)), true, &next, false) != 1) break;
    if (!p.holds(next) || visited.test(next)) break;
    visited.set(next);
    if (p.structured(next) && !force) break;
    if (mark(next)) ++result;
    at = next;
  }
  return result;
}

int ZEQPIO::followSectionLink(SectionHandle h, bool follow, std::uint16_t* outPosition, bool useLinkWords) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) {
    if (outPosition) *outPosition = 0;
    return 0;
  }
  Project p{*t};
  const std::uint16_t self = h.position();
  // A version at the tip of a branch that lost its chain follows only its own branch.
  const bool branchTip = p.side(self).linkTarget[indexOf(self)] != kUnassigned;
  const std::uint16_t branchBase = p.base(self);

  std::uint16_t word = 0;
  std::uint16_t target = 0;
  if (p.linkOf(self, target, "ZEQPIO::followSectionLink")) word = p.entry(self).linkWord;
  if (word != 0 && branchTip && branchBase != p.base(target)) {
    word = 0;
  } else if (word != 0 && follow) {
    // Superseded versions (and, for a save-as, the sections it skips) are passed over.
    Visited visited;
    visited.set(self);
    for (int steps = 0; steps < kMaxChainSteps; ++steps) {
      target = static_cast<std::uint16_t>(word & 0x0FFF);
      if (visited.test(target)) break;
      visited.set(target);
      const bool passOver = p.entry(target).desc.state == state::kSuperseded ||
                            (useLinkWords && (p.side(target).linkPosition[indexOf(target)] & kLinkBit) != 0);
      if (!passOver) break;
      std::uint16_t next = 0;
      if (!p.linkOf(target, next, "ZEQPIO::followSectionLink")) {
        word = 0;
        break;
      }
      word = p.entry(target).linkWord;
      if (branchTip && p.base(next) != branchBase) break;
    }
  }
  if (outPosition) *outPosition = static_cast<std::uint16_t>(word & 0x0FFF);
  return (word & kLinkBit) != 0 ? 1 : 0;
}

std::uint16_t ZEQPIO::resolveLinkTarget(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return kUnassigned;
  Project p{*t};
  const std::uint16_t self = h.position();
  const bool branchTip = p.side(self).linkTarget[indexOf(self)] != kUnassigned;
  const std::uint16_t branchBase = p.base(self);
  std::uint16_t at = self;
  Visited visited;
  visited.set(at);
  for (int steps = 0; steps < kMaxChainSteps; ++steps) {
    if (branchTip && p.base(at) != branchBase) break;
    if (p.entry(at).desc.state == state::kStructuredCopy) break;
    std::uint16_t next = 0;
    if (!p.linkOf(at, next, "ZEQPIO::resolveLinkTarget")) break;
    if (visited.test(next)) break;
    visited.set(next);
    at = next;
  }
  return at;
}

int ZEQPIO::findLinkSource(SectionHandle h, SectionHandle& outHandle) {
  outHandle = SectionHandle::none();
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  Project p{*t};
  const std::uint16_t self = h.position();
  if (p.structured(self)) return 0;
  auto handleAt = [&h](std::uint16_t at) { return SectionHandle::make(h.slot(), divisionOf(at), sectionOf(at)); };

  const std::uint16_t base = p.base(self);
  if (base == kUnassigned) {
    if (p.entry(self).edit.isSet()) return 0;
    outHandle = h;
    return 1;
  }
  if (!p.holds(base)) return 0;
  if (!p.entry(base).edit.isSet()) {
    outHandle = handleAt(base);
    return 1;
  }
  // The newest version was edited: the current one is the first older version along
  // the chain that was not.
  std::uint16_t at = base;
  Visited visited;
  visited.set(at);
  for (int steps = 0; steps < kMaxChainSteps; ++steps) {
    std::uint16_t next = 0;
    if (!p.linkOf(at, next, "ZEQPIO::findLinkSource")) return 0;
    if (visited.test(next)) return 0;
    visited.set(next);
    at = next;
    if (!p.entry(at).edit.isSet() && !p.structured(at)) {
      outHandle = handleAt(at);
      return 1;
    }
  }
  return 0;
}

int ZEQPIO::stampSectionDate(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  Project p{*t};
  const std::uint16_t self = h.position();
  SectionEntry& e = p.entry(self);
  if (e.edit.isSet()) return 1;
  e.edit.setLocal(now());
  if (e.desc.state == state::kStructuredCopy && p.base(self) == self) {
    e.desc.state = state::kSuperseded;
    e.linkWord = 0;
    rebuildSectionLinks(h.slot());
  }
  markSectionChanged(h);
  return 1;
}

int ZEQPIO::clearSectionDate(SectionHandle h) {
  DivisionTable* t = nullptr;
  if (!projectOf(*this, h, t)) return 0;
  Project p{*t};
  const std::uint16_t self = h.position();
  SectionEntry& e = p.entry(self);
  if (!e.edit.isSet() || e.desc.state == state::kSuperseded) return 1;
  e.edit.clear();
  markSectionChanged(h);
  SectionHandle current;
  if (findLinkSource(h, current) == 1) {
    const std::uint16_t successor = p.side(self).firstSuccessor[indexOf(self)];
    if (successor != 0 && p.holds(successor)) {
      p.entry(successor).linkWord = 0;
      // The successor's entry changed too; without this its link would come back on reopening.
      markSectionChanged(SectionHandle::make(h.slot(), divisionOf(successor), sectionOf(successor)));
    }
    rebuildSectionLinks(h.slot());
  }
  return 1;
}

}  // namespace zeq
