// Runs over many sections on a disk that fills up part-way: the run stops at the first
// section whose write fails, nothing is checked in after it, the project stays in the
// store, and a discard leaves the file exactly as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/result_codes.hpp"
#include "store/section_walk.hpp"
#include "tests/text/rewrite_test_support.hpp"
#include "text/uppercase_titles.hpp"

namespace zeq {
namespace {

using rewrite_test::line;
using rewrite_test::RewriteProject;
using rewrite_test::sectionText;

const std::string kBody =
    line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") + line('\0', "1.1  Summary         .1   Works.");

// 60 sections: the fifth check-in of a run needs a second division block (33,152 bytes).
std::vector<std::uint8_t> sixtySections() {
  RewriteProject p;
  for (int i = 0; i < 60; ++i) p.add("03300", sectionText("Concrete " + std::to_string(i), "Section 03300", kBody));
  EXPECT_EQ(p.project.commit(), 0);
  return p.project.bytes();
}

std::vector<SectionHandle> live(ZEQPIO& store, int slot) {
  std::vector<SectionHandle> out;
  forEachLiveSection(store, slot, [&](SectionHandle h, const SectionEntry&) { out.push_back(h); });
  return out;
}

struct Result {
  SectionHandle h;
  int rc;
};

// What a whole run over the sixty sections appends.
std::uint64_t roomTheRunTakes(const std::vector<std::uint8_t>& original) {
  std::vector<std::uint8_t> disk = original;
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectOnFile(std::make_unique<testing::FullDiskFile>(disk, 1u << 24), "p.spp", 2, slot), 0);
  EXPECT_EQ(store.loadProjectTables(slot), 0);
  EXPECT_EQ(uppercaseTitlesOfSections(store, live(store, slot), uppercase_scope::kHeaderAndBody, {}), 0);
  EXPECT_EQ(store.commitProject(slot), 0);
  return disk.size() - original.size();
}

TEST(FullDiskRun, StopsAtTheFirstFailedWriteAndADiscardLeavesTheFileAsItWas) {
  const std::vector<std::uint8_t> original = sixtySections();
  const std::uint64_t needed = roomTheRunTakes(original);
  ASSERT_GT(needed, 33152u + 60u * 160u);
  // Free bytes past the file's end: none, less than a record, a few records, less than
  // and more than the second division block, one byte short of the run, and enough.
  for (std::uint64_t room : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{2000}, std::uint64_t{30000},
                             std::uint64_t{40000}, needed - 1, needed}) {
    SCOPED_TRACE("room " + std::to_string(room) + " of " + std::to_string(needed));
    std::vector<std::uint8_t> disk = original;
    ZEQPIO store;
    rewrite_test::RecordingNotices notices;
    StoreServices services;
    services.notices = &notices;
    store.setServices(services);
    int slot = 0;
    ASSERT_EQ(store.openProjectOnFile(std::make_unique<testing::FullDiskFile>(disk, room), "p.spp", 2, slot), 0);
    ASSERT_EQ(store.loadProjectTables(slot), 0);
    const std::vector<SectionHandle> sections = live(store, slot);
    ASSERT_EQ(sections.size(), 60u);

    std::vector<Result> told;
    const int rc = uppercaseTitlesOfSections(store, sections, uppercase_scope::kHeaderAndBody,
                                             [&](SectionHandle h, int code, bool) { told.push_back({h, code}); });
    ASSERT_EQ(store.checkSlot(slot), 0) << "the project left the store";
    if (room < needed) {
      ASSERT_EQ(rc, rc::kWriteFailed);
      // Every section up to the failed one was tried, and none after it.
      ASSERT_FALSE(told.empty());
      EXPECT_EQ(told.back().rc, rc);
      EXPECT_LE(told.size(), sections.size());
      for (std::size_t i = 0; i + 1 < told.size(); ++i) EXPECT_EQ(told[i].rc, 0) << i;
      for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i].h.value, sections[i].value) << i;
      // The sections after it are as they were: live, with their old text.
      for (std::size_t i = told.size(); i < sections.size(); ++i)
        EXPECT_FALSE(store.getSectionRecord(sections[i])->edit.isSet()) << i;
      // A discard (the command that failed) leaves every byte as it was.
      ASSERT_EQ(store.closeProjectDiscarding(slot), 0);
      EXPECT_EQ(disk, original);
    } else {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(told.size(), sections.size());
      ASSERT_EQ(store.commitProject(slot), 0);
      ASSERT_EQ(store.closeProjectDiscarding(slot), 0);
    }

    // Whatever happened, the file opens with every section whole.
    testing::OpenedProject again(disk);
    ASSERT_EQ(again.loadResult, 0);
    const std::vector<SectionHandle> after = live(again.store, again.slot);
    ASSERT_EQ(after.size(), 60u);
    for (SectionHandle h : after) {
      ASSERT_EQ(again.store.loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
      const std::string text = again.store.getLoadedSectionText(h)->text();
      EXPECT_NE(text.find(room < needed ? "1.1  Summary" : "1.1  SUMMARY"), std::string::npos);
      EXPECT_EQ(again.store.releaseSectionText(h), 0);
    }
  }
}

TEST(FullDiskRun, AnAddThatDoesNotFitLeavesTheFileAsItWas) {
  const std::vector<std::uint8_t> original = sixtySections();
  const std::string text(20000, 'x');
  // No room, less than a record header, part of the text, and just short of the record;
  // then the 65th section, whose division block does not fit.
  struct Case {
    std::uint64_t room;
    int sections;
  } cases[] = {{0, 0}, {100, 0}, {10000, 0}, {20159, 0}, {20000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room) + ", sections added first " + std::to_string(c.sections));
    std::vector<std::uint8_t> disk = original;
    ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.openProjectOnFile(std::make_unique<testing::FullDiskFile>(disk, c.room + 200 * c.sections),
                                      "p.spp", 2, slot),
              0);
    ASSERT_EQ(store.loadProjectTables(slot), 0);
    SectionHandle h;
    for (int i = 0; i < c.sections; ++i)
      ASSERT_EQ(store.addSectionWithText(slot, testing::description("09 21 16", "T"), "y", h, nullptr, nullptr), 0);
    const std::uint64_t before = disk.size();
    EXPECT_EQ(store.addSectionWithText(slot, testing::description("09 21 16", "Big"), text, h, nullptr, nullptr),
              rc::kWriteFailed);
    // The failed write took back what it stored.
    EXPECT_EQ(disk.size(), before);
    EXPECT_EQ(store.checkSlot(slot), 0);
    ASSERT_EQ(store.closeProjectDiscarding(slot), 0);
    EXPECT_EQ(disk, original);
  }
}

}  // namespace
}  // namespace zeq
