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
  static Bytes& journalAtRemoval() {
    static Bytes b;
    return b;
  }
  static void hook(files::IoKind kind, std::size_t&) {
    switch (kind) {
      case files::IoKind::Write: kinds() += 'W'; break;
      case files::IoKind::Sync: kinds() += 'S'; break;
      case files::IoKind::FolderSync: kinds() += 'F'; break;
      case files::IoKind::Remove:
        kinds() += 'R';
        // The removal is the commit point: what it removes is the complete journal.
        if (journalAtRemoval().empty()) journalAtRemoval() = readBytes(journalPath());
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

TEST_F(CommitJournalFormat, ACommitWritesTheDocumentedJournalInTheDocumentedOrder) {
  makeProject(path(), 1);
  const Bytes before = readBytes(path());
  int slot = 0;
  ASSERT_EQ(openLoaded(path(), 2, slot), 0);
  const SectionHandle h = SectionHandle::make(slot, 1, 1);
  ASSERT_EQ(store().setSectionCopyLevel(h, 7), 1);

  Recorder::kinds().clear();
  Recorder::journalAtRemoval().clear();
  Recorder::journalPath() = ZEQPIO::journalPath(path());
  files::setIoHook(&Recorder::hook);
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  files::setIoHook(nullptr);

  // Sync the records appended so far; write the journal, sync it and its folder; rewrite
  // the entry in place and sync; remove the journal (the commit point) and sync the folder.
  EXPECT_EQ(Recorder::kinds(), "SWSFWSRF");
  // One region: section 1's 512-byte entry in the first division block, as it was.
  const std::size_t entry = 1648 + 384;
  const Bytes oldEntry(before.begin() + entry, before.begin() + entry + 512);
  EXPECT_EQ(Recorder::journalAtRemoval(), journal(before.size(), {{entry, oldEntry}}));
  EXPECT_FALSE(exists(ZEQPIO::journalPath(path())));
  const Bytes after = readBytes(path());
  EXPECT_EQ(after[entry + 452], 7);  // the copy level, written in place
  ASSERT_EQ(store().closeProject(slot), 0);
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
  const std::size_t copyLevelAt = 1648 + 384 + 452;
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
