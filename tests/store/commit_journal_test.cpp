// The commit journal (NAME.spp-journal) byte for byte, as docs/formats/commit-journal.md
// lays it out: the journal a commit writes, the order of its writes and syncs, a journal
// written by hand that the next open rolls back, and journals that fail a check and are
// set aside without being applied.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/files/file_ops.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320), written out here
// so that the journal is checked against the standard function, not the store's own.
std::uint32_t standardCrc32(const Bytes& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

void appendU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void appendU64(Bytes& b, std::uint64_t v) {
  appendU32(b, static_cast<std::uint32_t>(v));
  appendU32(b, static_cast<std::uint32_t>(v >> 32));
}

struct Region {
  std::uint64_t offset;
  Bytes old;
};

// Magic, the file's length before the commit, the region count, each region (offset,
// length, old bytes), then the CRC-32 of everything before it.
Bytes journal(std::uint64_t length, const std::vector<Region>& regions) {
  Bytes b{'V', 'X', 'O', 'J', 'R', 'N', 'L', 1};
  appendU64(b, length);
  appendU32(b, static_cast<std::uint32_t>(regions.size()));
  for (const Region& r : regions) {
    appendU64(b, r.offset);
    appendU32(b, static_cast<std::uint32_t>(r.old.size()));
    b.insert(b.end(), r.old.begin(), r.old.end());
  }
  appendU32(b, standardCrc32(b));
  return b;
}

// What the I/O hook saw of one commit, as one letter per point.
struct Recorder {
  static std::string& kinds() {
    static std::string k;
    return k;
  }
  static std::string& journalPath() {
    static std::string p;
    return p;
  }
  static std::string& projectPath() {
    static std::string p;
    return p;
  }
  static Bytes& journalAtRemoval() {
    static Bytes b;
    return b;
  }
  static Bytes& projectAtRemoval() {
    static Bytes b;
    return b;
  }
  static void start(const std::string& project) {
    kinds().clear();
    journalAtRemoval().clear();
    projectAtRemoval().clear();
    projectPath() = project;
    journalPath() = ZEQPIO::journalPath(project);
    files::setIoHook(&Recorder::hook);
  }
  static void hook(files::IoKind kind, std::size_t&) {
    switch (kind) {
      case files::IoKind::Write: kinds() += 'W'; break;
      case files::IoKind::Sync: kinds() += 'S'; break;
      case files::IoKind::FolderSync: kinds() += 'F'; break;
      case files::IoKind::Remove:
        kinds() += 'R';
        // The removal is the commit point: what it removes is the complete journal, and
        // the file has every in-place write.
        if (journalAtRemoval().empty()) {
          journalAtRemoval() = readBytes(journalPath());
          projectAtRemoval() = readBytes(projectPath());
        }
        break;
      case files::IoKind::Truncate: kinds() += 'T'; break;
      case files::IoKind::Rename: kinds() += 'N'; break;
      case files::IoKind::TornWriteDone: break;
    }
  }
};

class CommitJournalFormat : public ProjectFileTest {
 protected:
  ~CommitJournalFormat() override { files::setIoHook(nullptr); }
  std::string path() const { return dir / "p.spp"; }
};

// Section 1's 512-byte entry in the first division block, and its copy level.
constexpr std::size_t kEntry = 1648 + 384;
constexpr std::size_t kCopyLevel = kEntry + 452;

TEST_F(CommitJournalFormat, ACommitWritesTheDocumentedJournalInTheDocumentedOrder) {
  makeProject(path(), 1);
  const Bytes before = readBytes(path());
  int slot = 0;
  ASSERT_EQ(openLoaded(path(), 2, slot), 0);
  const SectionHandle h = SectionHandle::make(slot, 1, 1);
  ASSERT_EQ(store().setSectionCopyLevel(h, 7), 1);

  Recorder::start(path());
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  files::setIoHook(nullptr);

  // Write the journal, sync it and its folder; rewrite the entry in place and sync;
  // remove the journal (the commit point) and sync the folder.
  EXPECT_EQ(Recorder::kinds(), "WSFWSRF");
  // One region: section 1's entry as it was; the file is cut back to where it ends.
  const Bytes oldEntry(before.begin() + kEntry, before.begin() + kEntry + 512);
  EXPECT_EQ(Recorder::journalAtRemoval(), journal(before.size(), {{kEntry, oldEntry}}));
  EXPECT_FALSE(exists(ZEQPIO::journalPath(path())));
  const Bytes after = readBytes(path());
  EXPECT_EQ(after[kCopyLevel], 7);  // the copy level, written in place
  ASSERT_EQ(store().closeProject(slot), 0);
}

// Records appended since the last commit get no sync before the journal: the journal
// states the last commit's end, so a rollback cuts them off, whether the disk kept them
// or not. The first commit of a new file has no such end: it syncs first and states the
// file's whole length.
TEST_F(CommitJournalFormat, TheJournalCutsBackToTheLastCommitsEnd) {
  makeProject(path(), 1);
  const Bytes before = readBytes(path());
  int slot = 0;
  ASSERT_EQ(openLoaded(path(), 2, slot), 0);
  const SectionHandle h = SectionHandle::make(slot, 1, 1);
  ASSERT_EQ(store().storeSectionTextRecord(h, nullptr, "a new text\r\n", nullptr, nullptr), 0);
  ASSERT_GT(readBytes(path()).size(), before.size());

  Recorder::start(path());
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  files::setIoHook(nullptr);
  EXPECT_EQ(Recorder::kinds(), "WSFWSRF");
  const Bytes oldEntry(before.begin() + kEntry, before.begin() + kEntry + 512);
  EXPECT_EQ(Recorder::journalAtRemoval(), journal(before.size(), {{kEntry, oldEntry}}));
  ASSERT_EQ(store().closeProject(slot), 0);

  const std::string created = dir / "new.spp";
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, created, true), 0);
  SectionHandle added;
  ASSERT_EQ(store().addSectionWithText(slot, description("01 00 00", "First"), "text\r\n", added, nullptr, nullptr), 0);
  const std::size_t length = readBytes(created).size();
  Recorder::start(created);
  ASSERT_EQ(store().commitSection(added, SectionHandle::none()), 0);
  files::setIoHook(nullptr);
  // The entry and the division's count go in place.
  EXPECT_EQ(Recorder::kinds(), "SWSFWWSRF");
  const Bytes journalOfNew = Recorder::journalAtRemoval();
  ASSERT_GE(journalOfNew.size(), 16u);
  std::uint64_t stated = 0;
  for (int i = 7; i >= 0; --i) stated = (stated << 8) | journalOfNew[8 + static_cast<std::size_t>(i)];
  EXPECT_EQ(stated, length);
  ASSERT_EQ(store().closeProject(slot), 0);
}

// A power cut after the in-place writes reached the disk and before the file's sync may
// keep them and lose the record they point at: the journal still applies, and the open
// finds the last commit byte for byte.
TEST_F(CommitJournalFormat, AJournalUndoesACommitWhoseAppendedRecordAPowerCutLost) {
  makeProject(path(), 2);
  const Bytes before = readBytes(path());
  int slot = 0;
  ASSERT_EQ(openLoaded(path(), 2, slot), 0);
  const SectionHandle h = SectionHandle::make(slot, 1, 2);
  ASSERT_EQ(store().storeSectionTextRecord(h, nullptr, "a text that does not survive\r\n", nullptr, nullptr), 0);
  Recorder::start(path());
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  files::setIoHook(nullptr);
  ASSERT_EQ(store().closeProject(slot), 0);

  // The disk after the cut: the rewritten entry, no record behind the old end, the journal.
  Bytes hot = Recorder::projectAtRemoval();
  ASSERT_GT(hot.size(), before.size());
  ASSERT_NE(Bytes(hot.begin(), hot.begin() + static_cast<std::ptrdiff_t>(before.size())), before);
  hot.resize(before.size());
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    writeBytes(path(), hot);
    writeBytes(ZEQPIO::journalPath(path()), Recorder::journalAtRemoval());
    int again = 0;
    int load = -1;
    ASSERT_EQ(openLoaded(path(), mode, again, &load), 0);
    EXPECT_EQ(load, 0);
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_FALSE(exists(ZEQPIO::journalPath(path())));
    ASSERT_NE(again, 0);
    EXPECT_EQ(readText(again, SectionHandle::make(again, 1, 2)), textOf(1));
    store().closeProjectDiscarding(again);
  }
}

TEST(CommitJournalCrc, IsTheStandardCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(standardCrc32(Bytes(check.begin(), check.end())), 0xCBF43926u);
}

// A writer killed between its first in-place write and the removal of the journal leaves
// this: regions overwritten, records appended, and the journal of their old bytes.
struct HotFile {
  Bytes committed;  // the file at its last commit
  Bytes hot;        // the file as the killed writer left it
  Bytes journal;    // the journal it left beside it
};

HotFile hotFile(const Bytes& committed) {
  HotFile f{committed, committed, {}};
  const std::string title = "NewProject";
  const std::size_t titleAt = 13;
  const std::size_t copyLevelAt = kCopyLevel;
  for (std::size_t i = 0; i < title.size(); ++i) f.hot[titleAt + i] = 'X';
  f.hot[copyLevelAt] = 9;
  f.hot.insert(f.hot.end(), 48, 0xEE);
  f.journal = journal(committed.size(), {{titleAt, Bytes(title.begin(), title.end())},
                                         {copyLevelAt, Bytes{committed[copyLevelAt], committed[copyLevelAt + 1]}}});
  return f;
}

TEST_F(CommitJournalFormat, AHandWrittenHotJournalIsRolledBackByTheNextOpen) {
  makeProject(path(), 1);
  const HotFile f = hotFile(readBytes(path()));
  // The writer's open (mode 2) and a reader's (mode 1) both find the dead writer's journal.
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    writeBytes(path(), f.hot);
    writeBytes(ZEQPIO::journalPath(path()), f.journal);
    int slot = 0;
    ASSERT_EQ(store().openProjectFile(path(), mode, slot), 0);
    store().freeSlot(slot);
    EXPECT_EQ(readBytes(path()), f.committed) << "old bytes back, appended bytes cut off";
    EXPECT_FALSE(exists(ZEQPIO::journalPath(path())));
  }
}

TEST_F(CommitJournalFormat, AJournalThatFailsAnyCheckIsSetAsideAndNotApplied) {
  makeProject(path(), 1);
  const HotFile f = hotFile(readBytes(path()));
  const std::size_t length = f.committed.size();
  auto withCrc = [](Bytes b) {
    b.resize(b.size() - 4);
    appendU32(b, standardCrc32(b));
    return b;
  };
  struct Case {
    const char* what;
    Bytes journal;
  };
  Bytes badCrc = f.journal;
  badCrc.back() ^= 0x01;
  Bytes cut = f.journal;
  cut.resize(cut.size() - 7);
  Bytes badMagic = f.journal;
  badMagic[7] = 2;
  Bytes tooShort{'V', 'X', 'O', 'J', 'R', 'N', 'L', 1};
  Bytes extra = f.journal;
  extra.insert(extra.end() - 4, 3, 0);
  const Case cases[] = {
      {"CRC does not match", badCrc},
      {"cut short", cut},
      {"wrong magic", withCrc(badMagic)},
      {"shorter than its head", tooShort},
      {"bytes after the last region", withCrc(extra)},
      {"length above the file's", journal(f.hot.size() + 1, {})},
      {"region past the stated length", journal(length, {{length - 2, Bytes{1, 2, 3}}})},
      {"region length past the journal", withCrc([&] {
         Bytes b = journal(length, {{13, Bytes{'N'}}});
         b[8 + 8 + 4 + 8] = 200;  // the region's length says 200 bytes follow
         return b;
       }())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path(), f.hot);
    const std::string aside = ZEQPIO::journalPath(path()) + ".invalid";
    std::filesystem::remove(aside);
    writeBytes(ZEQPIO::journalPath(path()), c.journal);
    int slot = 0;
    ASSERT_EQ(store().openProjectFile(path(), 2, slot), 0);
    store().freeSlot(slot);
    // Written before any in-place write, such a journal says nothing about the file.
    EXPECT_EQ(readBytes(path()), f.hot);
    EXPECT_FALSE(exists(ZEQPIO::journalPath(path())));
    EXPECT_EQ(readBytes(aside), c.journal);
  }
}

}  // namespace
}  // namespace zeq::testing
