// Locks between open files: across processes, and between two Files of one process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::ScratchDir;

enum class Hold { Writer, Commit, WholeFile };

// A child process that opens the file on its own, takes one lock, reports the result and
// keeps the lock until it is told to go or is killed.
class LockHolder {
 public:
  LockHolder(const std::string& path, Access access, Hold what, bool exclusive) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only the pipes: descriptors inherited from the test would share their open file
      // (and its locks) with the parent's Files.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1] && fd != go[0]) ::close(fd);
      std::unique_ptr<File> f;
      int rc = PosixFile::openExisting(path, access, f);
      if (rc == 0) {
        switch (what) {
          case Hold::Writer: rc = f->tryLock(LockByte::Writer, exclusive); break;
          case Hold::Commit: rc = f->tryLock(LockByte::Commit, exclusive); break;
          case Hold::WholeFile: rc = f->tryLockWholeFile(); break;
        }
      }
      (void)!::write(ready[1], &rc, sizeof rc);
      char c;
      (void)!::read(go[0], &c, 1);  // returns when the parent writes or goes away
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    goFd_ = go[1];
    if (pid_ < 0) {
      ADD_FAILURE() << "fork failed";
      ::close(ready[0]);
      return;
    }
    if (::read(ready[0], &result_, sizeof result_) != sizeof result_) ADD_FAILURE() << "child died early";
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ > 0) end(true);
    if (goFd_ >= 0) ::close(goFd_);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  int result() const { return result_; }

  // Lets the child exit normally, or kills it; waits for it either way.
  void end(bool kill) {
    if (pid_ <= 0) return;
    if (kill)
      ::kill(pid_, SIGKILL);
    else
      (void)!::write(goFd_, "x", 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (kill)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int goFd_ = -1;
  int result_ = 1;  // neither 0 nor an error code until the child reports
};

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path, std::ios::binary) << "0123456789"; }
  void TearDown() override { setIoHook(nullptr); }

  std::unique_ptr<File> open(Access access) {
    std::unique_ptr<File> f;
    EXPECT_EQ(PosixFile::openExisting(path, access, f), 0);
    return f;
  }

  ScratchDir dir;
  std::string path = dir / "project.spp";
};

TEST_F(FileLockTest, WriterLockAgainstAnotherProcess) {
  struct Case {
    bool holderExclusive;
    bool askerExclusive;
    bool conflict;
  };
  const Case cases[] = {
      {true, true, true}, {true, false, true}, {false, true, true}, {false, false, false},  // two readers share
  };
  for (const auto& c : cases) {
    for (bool kill : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "holder exclusive " << c.holderExclusive << ", asker exclusive "
                                        << c.askerExclusive << ", holder killed " << kill);
      LockHolder holder(path, Access::ReadWrite, Hold::Writer, c.holderExclusive);
      ASSERT_EQ(holder.result(), 0);
      auto f = open(Access::ReadWrite);
      EXPECT_EQ(f->lockedByOther(LockByte::Writer, c.askerExclusive), c.conflict);
      EXPECT_EQ(f->tryLock(LockByte::Writer, c.askerExclusive), c.conflict ? kOpenFailed : 0);

      // However the holder ends, its lock goes with it.
      holder.end(kill);
      EXPECT_FALSE(f->lockedByOther(LockByte::Writer, true));
      EXPECT_EQ(f->tryLock(LockByte::Writer, true), 0);
    }
  }
}

TEST_F(FileLockTest, WriterAndCommitBytesAreIndependent) {
  for (Hold held : {Hold::Writer, Hold::Commit}) {
    SCOPED_TRACE(held == Hold::Writer ? "writer held" : "commit held");
    LockHolder holder(path, Access::ReadWrite, held, true);
    ASSERT_EQ(holder.result(), 0);
    auto f = open(Access::ReadWrite);
    LockByte same = held == Hold::Writer ? LockByte::Writer : LockByte::Commit;
    LockByte other = held == Hold::Writer ? LockByte::Commit : LockByte::Writer;
    EXPECT_EQ(f->tryLock(same, true), kOpenFailed);
    EXPECT_TRUE(f->lockedByOther(same, false));
    EXPECT_FALSE(f->lockedByOther(other, true));
    EXPECT_EQ(f->tryLock(other, true), 0);
  }
}

// The reason for open-file-description locks: two Files of one process conflict like two
// processes do, and closing some other descriptor of the file drops nothing.
TEST_F(FileLockTest, TwoFilesInOneProcessConflict) {
  auto a = open(Access::ReadWrite);
  auto b = open(Access::ReadWrite);
  ASSERT_EQ(a->tryLock(LockByte::Writer, true), 0);
  EXPECT_FALSE(a->lockedByOther(LockByte::Writer, true));  // its own lock is no other's
  EXPECT_TRUE(b->lockedByOther(LockByte::Writer, false));
  EXPECT_EQ(b->tryLock(LockByte::Writer, true), kOpenFailed);
  EXPECT_EQ(b->tryLock(LockByte::Writer, false), kOpenFailed);

  // A third File of the same path, opened and closed: a's lock stays.
  open(Access::ReadOnly)->close();
  EXPECT_EQ(b->tryLock(LockByte::Writer, true), kOpenFailed);

  // Down to shared: b may share it but still not take it alone.
  ASSERT_EQ(a->tryLock(LockByte::Writer, false), 0);
  EXPECT_EQ(b->tryLock(LockByte::Writer, false), 0);
  EXPECT_EQ(a->tryLock(LockByte::Writer, true), kOpenFailed);  // b shares it now
  EXPECT_EQ(b->unlock(LockByte::Writer), 0);
  EXPECT_EQ(a->tryLock(LockByte::Writer, true), 0);

  // Closing a (here by destroying it) frees the lock.
  a.reset();
  EXPECT_FALSE(b->lockedByOther(LockByte::Writer, true));
  EXPECT_EQ(b->tryLock(LockByte::Writer, true), 0);
}

TEST_F(FileLockTest, UnlockFreesTheByte) {
  auto a = open(Access::ReadWrite);
  auto b = open(Access::ReadWrite);
  ASSERT_EQ(a->tryLock(LockByte::Commit, true), 0);
  ASSERT_EQ(a->unlock(LockByte::Commit), 0);
  EXPECT_FALSE(b->lockedByOther(LockByte::Commit, true));
  EXPECT_EQ(b->tryLock(LockByte::Commit, true), 0);
}

TEST_F(FileLockTest, ReadOnlyFileTakesSharedLocksOnly) {
  auto r = open(Access::ReadOnly);
  EXPECT_EQ(r->tryLock(LockByte::Writer, true), kOpenFailed);
  EXPECT_EQ(r->tryLock(LockByte::Writer, false), 0);

  // Its shared lock still keeps writers out, and it can tell what others hold.
  auto w = open(Access::ReadWrite);
  EXPECT_EQ(w->tryLock(LockByte::Writer, true), kOpenFailed);
  EXPECT_EQ(w->tryLock(LockByte::Commit, false), 0);
  EXPECT_FALSE(r->lockedByOther(LockByte::Commit, false));
  EXPECT_TRUE(r->lockedByOther(LockByte::Commit, true));
}

TEST_F(FileLockTest, LocksLeaveLengthAndBytesAlone) {
  auto a = open(Access::ReadWrite);
  auto r = open(Access::ReadOnly);
  ASSERT_EQ(a->tryLock(LockByte::Writer, true), 0);
  ASSERT_EQ(a->tryLock(LockByte::Commit, true), 0);
  ASSERT_EQ(r->tryLock(LockByte::Writer, false), kOpenFailed);
  ASSERT_EQ(a->unlock(LockByte::Commit), 0);
  a.reset();
  ASSERT_EQ(r->tryLockWholeFile(), 0);

  std::uint64_t len = 0;
  ASSERT_EQ(r->length(len), 0);
  EXPECT_EQ(len, 10u);
  std::vector<std::uint8_t> bytes(10);
  ASSERT_EQ(r->read(0, bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
}

TEST_F(FileLockTest, WholeFileAgainstOtherHolders) {
  struct Case {
    const char* name;
    bool held;
    Hold what;
    Access holderAccess;
    bool holderExclusive;
    bool conflict;  // for both a writable and a read-only asker
  };
  const Case cases[] = {
      {"nobody", false, Hold::WholeFile, Access::ReadWrite, true, false},
      {"writer byte, exclusive", true, Hold::Writer, Access::ReadWrite, true, true},
      {"writer byte, shared", true, Hold::Writer, Access::ReadOnly, false, true},
      {"whole file, writable holder", true, Hold::WholeFile, Access::ReadWrite, true, true},
      {"whole file, read-only holder", true, Hold::WholeFile, Access::ReadOnly, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LockHolder> holder;
    if (c.held) {
      holder = std::make_unique<LockHolder>(path, c.holderAccess, c.what, c.holderExclusive);
      ASSERT_EQ(holder->result(), 0);
    }
    for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
      SCOPED_TRACE(access == Access::ReadWrite ? "writable asker" : "read-only asker");
      auto f = open(access);
      EXPECT_EQ(f->tryLockWholeFile(), c.conflict ? kOpenFailed : 0);
    }
    // A failed read-only try leaves no shared lock behind: once the holder is gone a
    // writer gets the file while the failed File is still open, and then it may retry.
    auto ro = open(Access::ReadOnly);
    EXPECT_EQ(ro->tryLockWholeFile(), c.conflict ? kOpenFailed : 0);
    if (!c.conflict) continue;
    holder->end(false);
    {
      LockHolder writer(path, Access::ReadWrite, Hold::WholeFile, true);
      EXPECT_EQ(writer.result(), 0);
    }
    EXPECT_EQ(ro->tryLockWholeFile(), 0);
  }
}

// Once held, whole-file locks keep every other opener out, whatever its access.
TEST_F(FileLockTest, HeldWholeFileLockKeepsOthersOut) {
  for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
    SCOPED_TRACE(access == Access::ReadWrite ? "held writable" : "held read-only");
    auto mine = open(access);
    ASSERT_EQ(mine->tryLockWholeFile(), 0);
    for (Access other : {Access::ReadWrite, Access::ReadOnly}) {
      LockHolder holder(path, other, Hold::WholeFile, true);
      EXPECT_EQ(holder.result(), kOpenFailed);
    }
    LockHolder writer(path, Access::ReadWrite, Hold::Writer, true);
    EXPECT_EQ(writer.result(), kOpenFailed);
  }
}

}  // namespace
