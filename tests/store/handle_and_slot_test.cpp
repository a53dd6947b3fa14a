/*
 * Pins down two kinds of number the store is addressed by: the 16-bit section handle, packed from
 * slot, division and section and decoded back, and the eight project slots of ZEQPIO. The slot
 * tests create, check and free slots and compare the return codes, with zero as success.
 */
#include <gtest/gtest.h>

#include "store/project_store.hpp"

namespace zeq {
namespace {

TEST(SectionHandleTest, BuildsAndDecodesTheCorners) {
  struct Case {
    int slot, division, section;
    // Each part counts from 1 and is stored minus 1: slot times 4096, division times 64, section
    // times 1. For 3, 5, 7 that is 0x2000 + 0x100 + 6 = 0x2106.
    std::uint16_t handle;
  } cases[] = {{1, 1, 1, 0x0000}, {8, 64, 64, 0x7FFF}, {1, 2, 1, 0x0040}, {2, 1, 1, 0x1000}, {3, 5, 7, 0x2106}};
  for (const auto& c : cases) {
    SectionHandle h = SectionHandle::make(c.slot, c.division, c.section);
    EXPECT_EQ(h.value, c.handle) << c.slot << "," << c.division << "," << c.section;
    EXPECT_FALSE(h.isNone());
    EXPECT_EQ(h.slot(), c.slot);
    EXPECT_EQ(h.division(), c.division);
    EXPECT_EQ(h.section(), c.section);
  }
}

TEST(SectionHandleTest, ThirtyTwoBitComputationCarriesBit16ThatIsNeverKept) {
  EXPECT_EQ(SectionHandle::compute32(1, 1, 1), 0x10000u);
  EXPECT_EQ(SectionHandle::make(1, 1, 1).value, 0u);
  EXPECT_TRUE(SectionHandle::none().isNone());
  // Bit 15 set marks a handle as none; eight slots need just three bits above the 12-bit position.
  EXPECT_TRUE(SectionHandle(0x8123).isNone());
  EXPECT_EQ(formatHandle(SectionHandle(0x7FFF)), "00007FFF");
  EXPECT_EQ(SectionHandle::make(2, 64, 64).position(), 0x0FFF);
}

TEST(ProjectSlotTest, BadSlotNumbersAndFreeSlotsGiveMinus33) {
  ZEQPIO store;
  for (int n : {-1, 0, 1, 8, 9}) EXPECT_EQ(store.checkSlot(n), rc::kBadSlot) << n;
  EXPECT_EQ(store.loadProjectTables(0), rc::kBadSlot);
  EXPECT_EQ(store.commitProject(9), rc::kBadSlot);
  std::array<std::uint8_t, 48> text{};
  EXPECT_EQ(store.getProjectDefaultFormatText(3, text), rc::kBadSlot);
}

TEST(ProjectSlotTest, NinthProjectIsRefusedAndTheEightStayUntouched) {
  ZEQPIO store;
  for (int i = 1; i <= 8; ++i) {
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, "p" + std::to_string(i) + ".spp", false), 0);
    EXPECT_EQ(slot, i);
    store.slot(slot).header->setTitle("Project " + std::to_string(i));
  }
  int slot = 99;
  EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, "ninth.spp", false), rc::kNoFreeSlot);
  // The 99 is overwritten by 0, a number checkSlot refuses, so a failed call leaves no usable slot
  // number behind.
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(store.openProjectFile("/nonexistent/ninth.spp", 1, slot), rc::kNoFreeSlot);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(store.checkSlot(i), 0);
    EXPECT_EQ(store.slot(i).path, "p" + std::to_string(i) + ".spp");
    EXPECT_EQ(store.slot(i).header->title.view(), "Project " + std::to_string(i));
  }
  store.freeSlot(3);
  EXPECT_EQ(store.findFreeSlot(), 3);
  EXPECT_EQ(store.slot(3).walkReturn, SectionHandle::none());
  EXPECT_EQ(store.slot(3).header, nullptr);
}

}  // namespace
}  // namespace zeq
