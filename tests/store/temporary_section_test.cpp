// The temporary section of a series print on a project file: after its removal no commit
// writes it, and a reopened project holds no kind-6 entry and no lost place.

#include <gtest/gtest.h>

#include <filesystem>

#include "store/project_store.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Tests add a kind-6 section to a three-section project, then check the tables in memory and again
// after a reopen. The fixture makes the file anew for each test, and its helpers count entries
// straight from the division tables. A removed entry that was last must give its place back, while
// one with a later entry behind it keeps its record but is no longer found.
constexpr std::int32_t kSeriesKind = ZEQPIO::kTemporarySectionKind;

class TemporarySectionTest : public ProjectFileTest {
 protected:
  void SetUp() override { makeProject(path, 3); }
  int kindSix(int slot) {
    int n = 0;
    DivisionTable& t = *store().slot(slot).divisions;
    // Divisions and sections are numbered from 1 but entries are stored from 0, so section 1 is
    // entries[0].
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.record(d).count; ++s)
        if (t.record(d).entries[static_cast<std::size_t>(s - 1)].desc.kind == kSeriesKind) ++n;
    return n;
  }
  // Adds up the divisions' own counts whatever the kind, so a place left behind by a removal shows
  // as a higher total.
  int sections(int slot) {
    int n = 0;
    DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d) n += t.record(d).count;
    return n;
  }
  SectionHandle addTemporary(int slot) {
    SectionDescription d;
    d.kind = kSeriesKind;
    d.state = 11;
    SectionHandle h;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    EXPECT_EQ(store().setSectionTempFile(h, dir / "XKBseries"), 0);
    store().clearSectionChanged(h);
    return h;
  }
  const std::string path = dir / "p.spp";
};

TEST_F(TemporarySectionTest, ARemovedTemporarySectionNeverReachesTheFile) {
  // Committed while it still stands (an auto-save of another section) or only after.
  for (bool commitWhileThere : {false, true}) {
    SCOPED_TRACE(commitWhileThere);
    // Each pass starts from a new file, so nothing the first pass committed can affect the second.
    std::filesystem::remove(path);
    makeProject(path, 3);
    settings.setAutoSave(true);
    int slot = 0;
    ASSERT_EQ(openLoaded(path, 2, slot), 0);
    // Taken before the add: if it is 3, the removal must bring the total back to 3, not leave an
    // emptied fourth place.
    const int before = sections(slot);
    const SectionHandle h = addTemporary(slot);
    if (commitWhileThere) {
      ASSERT_EQ(store().commitProject(slot), 0);
    }
    ASSERT_EQ(store().removeTemporarySection(h), 0);
    EXPECT_EQ(kindSix(slot), 0);
    EXPECT_EQ(sections(slot), before);
    EXPECT_FALSE(store().getLoadedSectionText(h));
    ASSERT_EQ(store().commitProject(slot), 0);
    ASSERT_EQ(store().closeProject(slot), 0);

    ASSERT_EQ(openLoaded(path, 2, slot), 0);
    EXPECT_EQ(kindSix(slot), 0);
    EXPECT_EQ(sections(slot), before);
    ASSERT_EQ(store().closeProject(slot), 0);
  }
}

TEST_F(TemporarySectionTest, OneLeftInTheFileByARunThatNeverEndedGoesWhenTheProjectLoads) {
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  const int before = sections(slot);
  addTemporary(slot);
  ASSERT_EQ(store().commitProject(slot), 0);
  // The commit has put the entry in the file, and closing without removeTemporarySection leaves it
  // there for the next load to find.
  ASSERT_EQ(store().closeProjectDiscarding(slot), 0);

  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  EXPECT_EQ(kindSix(slot), 0);
  EXPECT_EQ(sections(slot), before);
  // Committing after the load and opening once more shows that the corrected count holds in the
  // file as well as in memory.
  ASSERT_EQ(store().commitProject(slot), 0);
  ASSERT_EQ(store().closeProject(slot), 0);
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  EXPECT_EQ(sections(slot), before);
  ASSERT_EQ(store().closeProject(slot), 0);
}

TEST_F(TemporarySectionTest, AnEntryThatIsNoLongerLastIsStampedOutOfEveryWalk) {
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  const SectionHandle h = addTemporary(slot);
  SectionDescription later;
  SectionHandle after;
  // This second section takes the place after the temporary one, which is then no longer last when
  // it is removed.
  ASSERT_EQ(store().addSectionRecord(slot, later, nullptr, after, nullptr, nullptr), 0);
  ASSERT_EQ(store().removeTemporarySection(h), 0);
  SectionFilter any;
  any.clear();
  any.count = 1;
  any.items[0].kind = kSeriesKind;
  EXPECT_TRUE(store().findFirstSection(slot, true, any).isNone());
  // The record can still be reached through its handle, with its edit stamp set, although the
  // search by kind passes over it.
  EXPECT_TRUE(store().getSectionRecord(h)->edit.isSet());
  ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
}

}  // namespace
}  // namespace zeq
