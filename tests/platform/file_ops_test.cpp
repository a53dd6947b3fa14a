// Rename, removal, folder sync, file identity, path parts, and the crash-test hook.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

// Takes the characters without a terminating zero, so the count a write gets, and the hook
// records, is the text length: "hello" gives 5.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// lstat looks at the name itself, so a symlink counts as existing even when its target does not.
// Any lstat failure counts as absent.
bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

constexpr auto& contentsOf = zeq::testing_support::readFile;
constexpr auto& writeText = zeq::testing_support::writeFile;

class FileOpsTest : public ::testing::Test {
 protected:
  // The hook is process-wide and outlives a test. GoogleTest runs TearDown even after a failed
  // ASSERT has left the test body early, so an installed hook never reaches the next test.
  void TearDown() override { setIoHook(nullptr); }
  ScratchDir dir;
};

TEST_F(FileOpsTest, RenameReplacesTheTarget) {
  const std::string from = dir / "new.tmp", to = dir / "p.spp";
  writeText(from, "new");
  writeText(to, "old");
  ASSERT_EQ(renameFile(from, to), 0);
  EXPECT_FALSE(exists(from));
  EXPECT_EQ(contentsOf(to), "new");

  // Onto a free name as well.
  ASSERT_EQ(renameFile(to, dir / "q.spp"), 0);
  EXPECT_EQ(contentsOf(dir / "q.spp"), "new");
}

TEST_F(FileOpsTest, FailedRenameChangesNothing) {
  writeText(dir / "target", "kept");
  writeText(dir / "source", "src");
  // A missing source gives kWriteFailed here, while removeFile reports kNoSuchFile for a missing
  // name. The target exists, so this also shows that a failed rename does not remove it first.
  EXPECT_EQ(renameFile(dir / "missing", dir / "target"), kWriteFailed);
  EXPECT_EQ(renameFile(dir / "source", dir / "no-folder/target"), kWriteFailed);
  EXPECT_EQ(contentsOf(dir / "target"), "kept");
  EXPECT_EQ(contentsOf(dir / "source"), "src");
}

TEST_F(FileOpsTest, RemoveFile) {
  writeText(dir / "journal", "j");
  EXPECT_EQ(removeFile(dir / "journal"), 0);
  EXPECT_FALSE(exists(dir / "journal"));
  EXPECT_EQ(removeFile(dir / "journal"), kNoSuchFile);
  // A missing folder on the way reads the same as a missing file: either way there is nothing left
  // to remove.
  EXPECT_EQ(removeFile(dir / "no-folder/journal"), kNoSuchFile);

  // A folder is not a file to remove.
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(removeFile(dir / "sub"), kWriteFailed);
  EXPECT_TRUE(exists(dir / "sub"));
}

TEST_F(FileOpsTest, SyncFolderOf) {
  writeText(dir / "p.spp", "x");
  EXPECT_EQ(syncFolderOf(dir / "p.spp"), 0);
  // After a removal the file is gone but its folder is what must be synced.
  EXPECT_EQ(syncFolderOf(dir / "p.spp-journal"), 0);
  // A path without a slash has "." as its folder, as PathPartsTest expects. The file itself need
  // not exist there.
  EXPECT_EQ(syncFolderOf("p.spp"), 0);  // the working folder
  EXPECT_EQ(syncFolderOf(dir / "no-folder/p.spp"), kWriteFailed);
  // A file where the folder should be.
  EXPECT_EQ(syncFolderOf(dir / "p.spp/inner"), kWriteFailed);
}

// Identity belongs to the file behind the path, not to the text of the path or the bytes stored. A
// missing file is not even the same as itself, so equal strings must not be taken as a shortcut to
// true.
TEST_F(FileOpsTest, SameFile) {
  const std::string f = dir / "p.spp";
  writeText(f, "same bytes");
  writeText(dir / "copy.spp", "same bytes");
  ASSERT_EQ(::link(f.c_str(), (dir / "hard.spp").c_str()), 0);
  ASSERT_EQ(::symlink(f.c_str(), (dir / "soft.spp").c_str()), 0);
  std::filesystem::create_directory(dir / "sub");

  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {f, f, true},
      {f, dir / "sub/../p.spp", true},
      {f, dir / "hard.spp", true},
      {f, dir / "soft.spp", true},   // stat follows the link
      {f, dir / "copy.spp", false},  // equal bytes, another file
      {f, dir / "missing.spp", false},
      {dir / "missing.spp", dir / "missing.spp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(sameFile(c.a, c.b), c.same);
    // The swapped call puts the missing file in first place as well as second.
    EXPECT_EQ(sameFile(c.b, c.a), c.same);
  }
}

TEST(PathPartsTest, FolderAndName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"x.spp", ".", "x.spp"},
      {"a/x.spp", "a", "x.spp"},
      {"/a/b/x.spp", "/a/b", "x.spp"},
      {"/x.spp", "/", "x.spp"},
      {"a//x.spp", "a", "x.spp"},
      {"//x.spp", "/", "x.spp"},
      {"a/b/", "a/b", ""},  // a folder to put a file in: no name
      {"/", "/", ""},
      {"", ".", ""},
      {"./x", ".", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Repeated slashes before the name are dropped from the folder, so "a//x.spp" gives "a", but
    // the root keeps one: "//x.spp" gives "/" and not an empty string.
    EXPECT_EQ(folderOf(c.path), c.folder);
    EXPECT_EQ(fileNameOf(c.path), c.name);
  }
}

// ---- The crash-test hook ----

std::vector<std::pair<IoKind, std::size_t>> gSeen;
// The hooks take no context argument, so each case hands its byte limit to shortenHook through
// this global.
std::size_t gShortenTo = 0;

void recordHook(IoKind kind, std::size_t& allowed) { gSeen.emplace_back(kind, allowed); }

// Records the size before changing it, so gSeen holds what the caller asked to write, not what was
// granted. Kinds other than Write are recorded and left alone.
void shortenHook(IoKind kind, std::size_t& allowed) {
  gSeen.emplace_back(kind, allowed);
  if (kind == IoKind::Write) allowed = gShortenTo;
}

class IoHookTest : public FileOpsTest {
 protected:
  // gSeen is a global and would otherwise carry entries over from an earlier test.
  void SetUp() override { gSeen.clear(); }
};

TEST_F(IoHookTest, SeesEveryIoPointInOrder) {
  const std::string path = dir / "p.spp", moved = dir / "q.spp";
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  // Installed after the file is created, so the expected list starts at the first write.
  setIoHook(recordHook);

  ASSERT_EQ(f->write(0, bytesOf("hello")), 0);
  ASSERT_EQ(f->write(5, bytesOf("abc")), 0);
  // Neither a refused write, nor reads, lengths or locks are I/O points.
  EXPECT_EQ(f->write(kMaxOffset, bytesOf("zz")), kSeekFailed);
  Bytes two(2);
  ASSERT_EQ(f->read(0, two), 0);
  std::uint64_t len = 0;
  ASSERT_EQ(f->length(len), 0);
  ASSERT_EQ(f->tryLock(LockByte::Writer, true), 0);
  ASSERT_EQ(f->sync(), 0);
  ASSERT_EQ(f->truncate(4), 0);
  ASSERT_EQ(f->close(), 0);
  ASSERT_EQ(renameFile(path, moved), 0);
  ASSERT_EQ(syncFolderOf(moved), 0);
  ASSERT_EQ(removeFile(moved), 0);
  ASSERT_EQ(syncFolderOf(moved), 0);

  // The second value is the byte count for a write and 0 for the other kinds. The refused write at
  // kMaxOffset must leave no entry between the 3-byte write and the sync.
  const std::vector<std::pair<IoKind, std::size_t>> want = {
      {IoKind::Write, 5},  {IoKind::Write, 3},      {IoKind::Sync, 0},   {IoKind::Truncate, 0},
      {IoKind::Rename, 0}, {IoKind::FolderSync, 0}, {IoKind::Remove, 0}, {IoKind::FolderSync, 0},
  };
  EXPECT_EQ(gSeen, want);

  // Unset, nothing is called.
  setIoHook(nullptr);
  gSeen.clear();
  writeText(path, "x");
  EXPECT_EQ(removeFile(path), 0);
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(IoHookTest, ShortenedWriteStoresExactlyThatMuch) {
  const std::string buffer = "ABCDEFGH";
  struct Case {
    std::size_t allowed;
    int rc;
  };
  const Case cases[] = {
      {0, kWriteFailed}, {1, kWriteFailed}, {7, kWriteFailed}, {8, 0},  // all of it: not torn
      {20, 0},                                                          // more than asked is no more than asked
  };
  for (bool over : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "allowed " << c.allowed << (over ? ", over old bytes" : ", new file"));
      const std::string path = dir / ("torn-" + std::to_string(c.allowed) + (over ? "-over" : ""));
      const std::string old = over ? "0123456789abc" : "";
      writeText(path, old);
      std::unique_ptr<File> f;
      ASSERT_EQ(PosixFile::openExisting(path, Access::ReadWrite, f), 0);

      // SetUp clears the list once per test, but this loop compares it once per case.
      gSeen.clear();
      gShortenTo = c.allowed;
      setIoHook(shortenHook);
      const std::uint64_t at = over ? 2 : 0;
      EXPECT_EQ(f->write(at, bytesOf(buffer)), c.rc);
      setIoHook(nullptr);

      // A grant of 20 is capped at the 8 bytes of the buffer, the same result as a grant of 8.
      const std::size_t stored = std::min(c.allowed, buffer.size());
      EXPECT_EQ(f->bytesWritten(), stored);
      std::string want = old;
      // Grows only for the new file. Over old bytes the write ends at 2 + 8 = 10 at most, within
      // the 13 already there: with 7 allowed the result is "01ABCDEFG9abc".
      if (want.size() < at + stored) want.resize(at + stored);
      want.replace(at, stored, buffer.substr(0, stored));
      EXPECT_EQ(contentsOf(path), want);

      // The first entry shows the full 8 bytes asked for. TornWriteDone follows only when the
      // write was cut short, even to 0 bytes.
      std::vector<std::pair<IoKind, std::size_t>> seen = {{IoKind::Write, buffer.size()}};
      if (c.rc != 0) seen.emplace_back(IoKind::TornWriteDone, 0);
      EXPECT_EQ(gSeen, seen);
    }
  }
}

// The crash test's way of stopping a writer: the hook kills the process at the third
// write, before it or after part of it.
int gWrites = 0;
// Dies inside the hook call that precedes the third write, so none of "three" is stored and
// "onetwo" is left.
void killAtThirdWrite(IoKind kind, std::size_t&) {
  if (kind == IoKind::Write && ++gWrites == 3) ::raise(SIGKILL);
}
// Lets 2 of the 5 bytes of "three" through and dies only at TornWriteDone, once they are stored.
// Raising the signal in the Write call would leave no torn bytes to look at.
void tearThirdWrite(IoKind kind, std::size_t& allowed) {
  if (kind == IoKind::Write && ++gWrites == 3) allowed = 2;
  if (kind == IoKind::TornWriteDone) ::raise(SIGKILL);
}

TEST_F(IoHookTest, KilledWriterLeavesOnlyWhatItWrote) {
  struct Case {
    IoHook hook;
    const char* left;
  };
  const Case cases[] = {{killAtThirdWrite, "onetwo"}, {tearThirdWrite, "onetwoth"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    const std::string path = dir / (std::string(c.left) + ".bin");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Changes only the child's copy of the counter, so each case counts from zero.
      gWrites = 0;
      setIoHook(c.hook);
      std::unique_ptr<File> f;
      std::uint32_t end = 0;
      // Exit code 3 keeps a failed setup apart from death by signal. _exit also stops the child
      // from running the parent's remaining tests, destructors and exit handlers.
      if (PosixFile::createExclusive(path, f) != 0) ::_exit(3);
      for (const char* piece : {"one", "two", "three", "four"}) f->append(end, bytesOf(piece));
      ::_exit(0);  // not reached when the hook works
    }
    int status = 0;
    // Waiting first makes sure the writer is gone before its file is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(contentsOf(path), c.left);
  }
}

}  // namespace
