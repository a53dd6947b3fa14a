// The table-order walks over a loaded project's sections, and the escaping of stored
// bytes for messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/escaped_bytes.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

struct Visited {
  int division;
  int entry;
  std::string title;
  friend bool operator==(const Visited&, const Visited&) = default;
};

std::vector<Visited> visited(const ZEQPIO& store, int slot, bool liveOnly) {
  std::vector<Visited> out;
  const SectionVisit visit = [&out](SectionHandle h, const SectionEntry& e) {
    out.push_back({h.division(), h.section(), std::string(e.desc.title.view())});
  };
  if (liveOnly) forEachLiveSection(store, slot, visit);
  else forEachSection(store, slot, visit);
  return out;
}

TEST(TableOrderWalkTest, EveryEntryInDivisionAndEntryOrderAndTheLiveOnesWithoutEditStamps) {
  MemoryProject p;
  for (int i = 1; i <= 66; ++i) p.addText("01 00 " + std::to_string(10 + i), "text");
  // Superseded: the last entry of the first division and the first of the second.
  p.store.getSectionRecord(SectionHandle::make(p.slot, 1, 64))->edit.set(2024, 5, 6, 7, 8, 9);
  p.store.getSectionRecord(SectionHandle::make(p.slot, 2, 1))->edit.set(2024, 5, 6, 7, 8, 9);

  const std::vector<Visited> all = visited(p.store, p.slot, false);
  ASSERT_EQ(all.size(), 66u);
  EXPECT_EQ(all[0], (Visited{1, 1, "Title 01 00 11"}));
  EXPECT_EQ(all[63], (Visited{1, 64, "Title 01 00 74"}));
  EXPECT_EQ(all[64], (Visited{2, 1, "Title 01 00 75"}));
  EXPECT_EQ(all[65], (Visited{2, 2, "Title 01 00 76"}));

  const std::vector<Visited> live = visited(p.store, p.slot, true);
  ASSERT_EQ(live.size(), 64u);
  EXPECT_EQ(live[62], (Visited{1, 63, "Title 01 00 73"}));
  EXPECT_EQ(live[63], (Visited{2, 2, "Title 01 00 76"}));
}

TEST(TableOrderWalkTest, ADivisionWhoseBlockWasNotReadIsSkipped) {
  MemoryProject p;
  for (int i = 1; i <= 65; ++i) p.addText("01 00 " + std::to_string(10 + i), "text");
  p.store.slot(p.slot).divisions->records[0].reset();
  EXPECT_EQ(visited(p.store, p.slot, false), (std::vector<Visited>{{2, 1, "Title 01 00 75"}}));
  EXPECT_EQ(visited(p.store, p.slot, true), (std::vector<Visited>{{2, 1, "Title 01 00 75"}}));
}

TEST(EscapedBytesTest, EachOptionKeepsOrEscapesItsBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    EscapeOptions options;
    std::string shown;
  };
  const std::string mixed("a\"b\\c\x01\x7F\x81\xFF", 9);
  const Case cases[] = {
      {"printable ASCII only", mixed, {}, "a\"b\\c\\x01\\x7F\\x81\\xFF"},
      {"quote-safe", mixed, {.quoteSafe = true}, "a\\x22b\\x5Cc\\x01\\x7F\\x81\\xFF"},
      {"code page 437 as UTF-8", mixed, {.cp437AsUtf8 = true}, "a\"b\\c\\x01\x7F\xC3\xBC\xC2\xA0"},
      {"both", mixed, {.quoteSafe = true, .cp437AsUtf8 = true}, "a\\x22b\\x5Cc\\x01\x7F\xC3\xBC\xC2\xA0"},
      {"a line end and a NUL", std::string("x\r\n\0y", 5), {}, "x\\x0D\\x0A\\x00y"},
      {"nothing", "", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeBytes(c.bytes, c.options), c.shown) << c.what;
}

}  // namespace
}  // namespace zeq
