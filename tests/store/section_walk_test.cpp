// The table-order walks over a loaded project's divisions and sections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// One stop of a walk as plain values, so that a failed comparison points at the position or the
// title that differs. The defaulted equality compares all three members.
struct Visited {
  int division;
  int entry;
  std::string title;
  friend bool operator==(const Visited&, const Visited&) = default;
};

// Turns either walk into a flat list, in the order the callback was called, so the tests can check
// order, positions and titles by index.
std::vector<Visited> visited(const ZEQPIO& store, int slot, bool liveOnly) {
  std::vector<Visited> out;
  const SectionVisit visit = [&out](SectionHandle h, const SectionEntry& e) {
    // The title is copied into a string of its own, so the result holds no view into the store's
    // entry.
    out.push_back({h.division(), h.section(), std::string(e.desc.title.view())});
  };
  if (liveOnly)
    forEachLiveSection(store, slot, visit);
  else
    forEachSection(store, slot, visit);
  return out;
}

TEST(TableOrderWalkTest, EveryEntryInDivisionAndEntryOrderAndTheLiveOnesWithoutEditStamps) {
  MemoryProject p;
  // The texts are numbered 01 00 11 to 01 00 76. A division takes 64 entries, so text 65 (number
  // 75) opens division 2 and text 66 becomes its second entry.
  for (int i = 1; i <= 66; ++i) p.addText("01 00 " + std::to_string(10 + i), "text");
  // Superseded: the last entry of the first division and the first of the second.
  p.store.getSectionRecord(SectionHandle::make(p.slot, 1, 64))->edit.set(2024, 5, 6, 7, 8, 9);
  // The two stamped entries are neighbours in the walk, so the live walk has to skip across the
  // border between the divisions.
  p.store.getSectionRecord(SectionHandle::make(p.slot, 2, 1))->edit.set(2024, 5, 6, 7, 8, 9);

  const std::vector<Visited> all = visited(p.store, p.slot, false);
  ASSERT_EQ(all.size(), 66u);
  EXPECT_EQ(all[0], (Visited{1, 1, "Title 01 00 11"}));
  EXPECT_EQ(all[63], (Visited{1, 64, "Title 01 00 74"}));
  EXPECT_EQ(all[64], (Visited{2, 1, "Title 01 00 75"}));
  EXPECT_EQ(all[65], (Visited{2, 2, "Title 01 00 76"}));

  const std::vector<Visited> live = visited(p.store, p.slot, true);
  // 66 entries less the two stamped ones. The others keep their table positions: the last is still
  // entry 2 of division 2, although entry 1 was left out.
  ASSERT_EQ(live.size(), 64u);
  EXPECT_EQ(live[62], (Visited{1, 63, "Title 01 00 73"}));
  EXPECT_EQ(live[63], (Visited{2, 2, "Title 01 00 76"}));
}

TEST(TableOrderWalkTest, DivisionsComeWithTheirBlockOffsetCountEntriesAndLinks) {
  MemoryProject p;
  for (int i = 1; i <= 65; ++i) p.addText("01 00 " + std::to_string(10 + i), "text");
  const DivisionTable& table = *p.store.slot(p.slot).divisions;
  // The side table is compared by address, so the view must hand out the store's own table and not
  // a copy.
  struct Seen {
    int division;
    std::uint32_t offset;
    int count;
    std::size_t entries;
    const DivisionSideTable* side;
    std::uint16_t firstHandle;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  forEachDivision(p.store, p.slot, [&seen](const DivisionView& d) {
    seen.push_back({d.division, d.offset, d.count, d.entries.size(), d.side, d.handle(0).value});
  });
  // Divisions count from 1 and the table's arrays from 0, hence offsets[0] for division 1. 65
  // texts give 64 entries and 1.
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {1, table.offsets[0], 64, 64, table.sides[0].get(), SectionHandle::make(p.slot, 1, 1).value},
                      {2, table.offsets[1], 1, 1, table.sides[1].get(), SectionHandle::make(p.slot, 2, 1).value},
                  }));
}

TEST(TableOrderWalkTest, ADivisionWhoseBlockWasNotReadIsSkipped) {
  MemoryProject p;
  for (int i = 1; i <= 65; ++i) p.addText("01 00 " + std::to_string(10 + i), "text");
  // Only the records of division 1 are dropped. The rest of the division table stays as it was, so
  // the walk has to look at the records themselves.
  p.store.slot(p.slot).divisions->records[0].reset();
  std::vector<int> divisions;
  forEachDivision(p.store, p.slot, [&divisions](const DivisionView& d) { divisions.push_back(d.division); });
  // The division that is left keeps its number 2 and is not renumbered.
  EXPECT_EQ(divisions, std::vector<int>{2});
  EXPECT_EQ(visited(p.store, p.slot, false), (std::vector<Visited>{{2, 1, "Title 01 00 75"}}));
  EXPECT_EQ(visited(p.store, p.slot, true), (std::vector<Visited>{{2, 1, "Title 01 00 75"}}));
}

}  // namespace
}  // namespace zeq
