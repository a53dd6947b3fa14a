// The end of a project file: a record cut short by a damaged copy, records appended by a
// writer that never got to its commit, and what a session that ends without a commit
// leaves there.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "store/project_store.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Every text of makeProject is 19 or 20 bytes: 13 or 12 bytes of padding.
constexpr std::size_t kRecordSize = 160 + 32;

class FileTailTest : public ProjectFileTest {
 protected:
  const std::string path = dir / "p.spp";

  // The absolute offset of the i-th section's record in the project at `file`.
  std::uint64_t recordOffset(const std::string& file, int i) {
    int slot = 0;
    EXPECT_EQ(store().openProjectFile(file, 1, slot), 0);
    store().loadProjectTables(slot);
    const std::uint64_t at = store().recordFileOffset(nth(slot, i));
    store().closeProjectDiscarding(slot);
    return at;
  }
  int readRc(int slot, int i) {
    std::string text;
    return store().readSectionRecord(slot, store().recordFileOffset(nth(slot, i)), nullptr, nullptr, &text, nullptr);
  }
  SectionHandle add(int slot, const std::string& text) {
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, description("09 00 00", "new"), text, h, nullptr, nullptr), 0);
    return h;
  }
  // The committed project of `sections` sections with one more record appended behind
  // it that no entry points to, as a writer killed before its commit leaves it.
  std::vector<std::uint8_t> projectWithUnreferencedTail(int sections) {
    makeProject(path, sections);
    int slot = 0;
    EXPECT_EQ(openLoaded(path, 2, slot), 0);
    add(slot, "never committed\r\n");
    const auto tailed = readBytes(path);
    store().closeProjectDiscarding(slot);
    writeBytes(path, tailed);
    return tailed;
  }
};

// A copy cut inside the last record: the section is listed but its record is damaged, a
// new record goes behind where the damaged one said it ended, and the damage stays
// visible after the file has grown past the cut.
TEST_F(FileTailTest, ACutRecordStaysDamagedAndNewRecordsGoBehindIt) {
  struct Case {
    const char* what;
    std::size_t into;  // the cut, from the start of the last record
    bool damaged;
    std::size_t keptClear;  // from the record's start: no new record starts before this
  } cases[] = {
      {"inside the text", 160 + 5, true, kRecordSize},
      {"inside the header, after its lengths", 50, true, 160},
      {"inside the magic", 2, true, 160},
      {"before the record", 0, true, 160},
      {"inside the padding only", 160 + 20 + 3, false, kRecordSize},
  };
  makeProject(path, 3);
  const auto whole = readBytes(path);
  const std::uint64_t last = recordOffset(path, 2);
  ASSERT_EQ(last + kRecordSize, whole.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t cut = static_cast<std::size_t>(last) + c.into;
    const std::vector<std::uint8_t> cutBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    writeBytes(path, cutBytes);

    int slot = 0, load = 0;
    ASSERT_EQ(openLoaded(path, 2, slot, &load), 0);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(load, c.damaged ? rc::kLoadWarnings : 0);
    EXPECT_EQ(store().slot(slot).damagedRecords, c.damaged ? 1 : 0);
    EXPECT_EQ(sectionCount(slot), 3);  // shown
    if (c.damaged) {
      EXPECT_EQ(readRc(slot, 2), rc::kShortRead);
    }
    add(slot, "new text\r\n");
    ASSERT_EQ(store().closeProject(slot), 0);

    const auto after = readBytes(path);
    ASSERT_EQ(openLoaded(path, 1, slot, &load), 0);
    EXPECT_EQ(load, c.damaged ? rc::kLoadWarnings : 0);
    EXPECT_EQ(readText(slot, nth(slot, 0)), textOf(0));
    EXPECT_EQ(readText(slot, nth(slot, 1)), textOf(1));
    if (c.damaged) {
      // Never the bytes of the record behind it.
      std::string text = "untouched";
      EXPECT_NE(store().readSectionRecord(slot, last, nullptr, nullptr, &text, nullptr), 0);
      EXPECT_EQ(text, "untouched");
    } else {
      EXPECT_EQ(readText(slot, nth(slot, 2)), textOf(2));
    }
    EXPECT_EQ(readText(slot, nth(slot, 3)), "new text\r\n");
    EXPECT_GE(store().recordFileOffset(nth(slot, 3)), last + c.keptClear);
    store().closeProjectDiscarding(slot);

    // The records before the cut are still there (the blocks before them take the new
    // entry); a damaged record has lost only the magic that made it a record, and
    // padding left off is padding again.
    auto expected = cutBytes;
    if (c.damaged && c.into >= 3) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(last), 3, 0);
    ASSERT_GE(after.size(), cut);
    constexpr std::ptrdiff_t kRecords = 672 + 976 + 33152;
    EXPECT_TRUE(std::equal(expected.begin() + kRecords, expected.end(), after.begin() + kRecords));
    if (!c.damaged) {
      EXPECT_TRUE(std::all_of(after.begin() + static_cast<std::ptrdiff_t>(cut),
                              after.begin() + static_cast<std::ptrdiff_t>(last + kRecordSize),
                              [](std::uint8_t b) { return b == 0xFF; }));
    }
  }
}

// Records that no entry points to are written over by the next commit, so a file whose
// writer is killed often does not grow each time.
TEST_F(FileTailTest, AnUnreferencedTailIsWrittenOverByTheNextCommit) {
  const auto tailed = projectWithUnreferencedTail(3);
  const std::uint64_t committedEnd = recordOffset(path, 2) + kRecordSize;
  ASSERT_GT(tailed.size(), committedEnd);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  EXPECT_EQ(store().slot(slot).endOffset, committedEnd);
  add(slot, "the next one\r\n");  // the same record size as the one it replaces
  ASSERT_EQ(store().closeProject(slot), 0);
  EXPECT_EQ(readBytes(path).size(), tailed.size());
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  ASSERT_EQ(sectionCount(slot), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readText(slot, nth(slot, i)), textOf(i));
  EXPECT_EQ(readText(slot, nth(slot, 3)), "the next one\r\n");
  EXPECT_EQ(store().recordFileOffset(nth(slot, 3)), committedEnd);
}

// However the session wrote into the file's end (over an unreferenced tail, over an
// incomplete first division block, behind a cut record), a close without commit gives
// back the file it found, byte for byte.
TEST_F(FileTailTest, ACloseWithoutCommitLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> make;
    int load;
    bool takesSections;  // a file cut short inside its first blocks takes nothing
  } cases[] = {
      {"an unreferenced tail", [&] { return projectWithUnreferencedTail(3); }, 0, true},
      {"cut inside the first division block",
       [&] {
         makeProject(path, 3);
         auto b = readBytes(path);
         b.resize(20000);
         return b;
       },
       rc::kLoadWarnings, false},
      {"cut inside the last record",
       [&] {
         makeProject(path, 3);
         auto b = readBytes(path);
         b.resize(b.size() - 20);
         return b;
       },
       rc::kLoadWarnings, true},
      {"whole",
       [&] {
         makeProject(path, 3);
         return readBytes(path);
       },
       0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    const auto before = c.make();
    writeBytes(path, before);
    int slot = 0, load = 0;
    ASSERT_EQ(openLoaded(path, 2, slot, &load), 0);
    EXPECT_EQ(load, c.load);
    // Enough to reach past every tail above.
    if (c.takesSections) {
      for (int i = 0; i < 3; ++i) add(slot, std::string(9000, 'x'));
      ASSERT_NE(readBytes(path), before);
    } else {
      SectionHandle h;
      EXPECT_EQ(store().addSectionWithText(slot, description("05 00 00", "T"), "x", h, nullptr, nullptr),
                rc::kOpenedReadOnly);
      EXPECT_EQ(readBytes(path), before);
    }
    EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(notices.fileErrors.empty());
  }
}

}  // namespace
}  // namespace zeq
