/*
 * Runs PosixFile against real files in a scratch folder and MemoryFile against a byte vector,
 * expecting matching result codes from both for the same kinds of calls. PosixFile objects come
 * from openExisting, createExclusive or rewritePrivate, which return a code and hand the file over
 * through a unique_ptr; a MemoryFile is built directly and can have faults planted in it. Offsets
 * are 64-bit in reads and writes, yet a write must end within 32 bits, and append keeps its
 * position in a 32-bit end owned by the caller. After a refusal the tests often check the
 * contents, length or counters too, since a right code alone does not prove that nothing changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bounded_call.hpp"
#include "platform/files/file.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::callBounded;
using zeq::testing_support::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

// Zeros inside the text survive only if the caller builds the string with an explicit length; a
// plain literal stops at the first one.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

constexpr auto& contentsOf = zeq::testing_support::readFile;
constexpr auto& writeText = zeq::testing_support::writeFile;

class PosixFileTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Must stay declared after dir, because members are initialized in declaration order and this
  // one uses dir.
  std::string path = dir / "file.bin";
};

TEST_F(PosixFileTest, PositionedWritesAndReads) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  ASSERT_EQ(f->write(0, bytesOf("hello")), 0);
  ASSERT_EQ(f->write(10, bytesOf("world")), 0);  // leaves a hole that reads as zeros
  // Counts bytes passed to writes, not file length: 5 + 5 = 10, while the hole brings the length
  // to 15.
  EXPECT_EQ(f->bytesWritten(), 10u);

  std::uint64_t len = 0;
  ASSERT_EQ(f->length(len), 0);
  EXPECT_EQ(len, 15u);

  Bytes all(15);
  ASSERT_EQ(f->read(0, all), 0);
  EXPECT_EQ(all, bytesOf(std::string("hello\0\0\0\0\0world", 15)));
  Bytes three(3);
  // "world" starts at 10, so offset 12 is its "r" and three bytes end exactly at the length of 15.
  ASSERT_EQ(f->read(12, three), 0);
  EXPECT_EQ(three, bytesOf("rld"));

  // Over-writing in place.
  ASSERT_EQ(f->write(1, bytesOf("EL")), 0);
  ASSERT_EQ(f->read(0, three), 0);
  EXPECT_EQ(three, bytesOf("hEL"));
}

// A read succeeds only if offset plus size stays within the 10 bytes: 8 + 2 = 10 passes, 8 + 3 =
// 11 is short. The size of the buffer is the number of bytes asked for.
TEST_F(PosixFileTest, ReadsThatRunPastTheEndAreShort) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  ASSERT_EQ(f->write(0, bytesOf("0123456789")), 0);
  struct Case {
    std::uint64_t offset;
    std::size_t n;
    int rc;
  };
  const Case cases[] = {
      {8, 2, 0},              // up to the end exactly
      {8, 3, kShortRead},     // one byte too many
      {10, 1, kShortRead},    // at the end
      {10, 0, 0},             // nothing at the end
      {1000, 4, kShortRead},  // far past it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Bytes out(c.n);
    EXPECT_EQ(f->read(c.offset, out), c.rc);
  }
}

TEST_F(PosixFileTest, OpenExistingReadOnlyRefusesWrites) {
  writeText(path, "abc");
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::openExisting(path, Access::ReadOnly, f), 0);
  Bytes out(3);
  ASSERT_EQ(f->read(0, out), 0);
  EXPECT_EQ(out, bytesOf("abc"));
  // The open succeeds and the refusal comes only at the write.
  EXPECT_EQ(f->write(0, bytesOf("x")), kWriteFailed);
  EXPECT_EQ(contentsOf(path), "abc");
}

TEST_F(PosixFileTest, OpenExistingRefusesWhatIsNoRegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  for (const std::string name : {"fifo", "folder"}) {
    for (Access access : {Access::ReadOnly, Access::ReadWrite}) {
      SCOPED_TRACE(name + (access == Access::ReadOnly ? " read-only" : " read-write"));
      // Opening a FIFO for reading normally waits until a writer appears. The bounded call turns
      // such a wait into an empty result, so the test fails instead of hanging the whole run.
      const std::optional<int> rc = callBounded([&] {
        std::unique_ptr<File> f;
        return PosixFile::openExisting(dir / name, access, f);
      });
      ASSERT_TRUE(rc.has_value()) << "the open blocked";
      EXPECT_EQ(*rc, kOpenFailed);
    }
  }
}

TEST_F(PosixFileTest, OpenExistingOfAMissingFile) {
  std::unique_ptr<File> f;
  // A missing file has its own code, apart from the kOpenFailed given for a FIFO or a folder, so a
  // caller can tell absence from an unusable path.
  EXPECT_EQ(PosixFile::openExisting(dir / "missing", Access::ReadWrite, f), kNoSuchFile);
  EXPECT_EQ(f, nullptr);
}

TEST_F(PosixFileTest, CreateExclusiveRefusesAnythingAlreadyThere) {
  const std::string target = dir / "target";
  writeText(target, "keep");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);

  // A symlink occupies its name whether or not its target exists. The dangling one would expose a
  // create that follows links, as it would succeed by making "nowhere".
  for (const char* name : {"target", "link", "dangling"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<File> f;
    EXPECT_EQ(PosixFile::createExclusive(dir / name, f), -42);
    EXPECT_EQ(f, nullptr);
  }
  EXPECT_EQ(contentsOf(target), "keep");
  EXPECT_NE(::access((dir / "nowhere").c_str(), F_OK), 0) << "a symlink's target was created";
}

TEST_F(PosixFileTest, CreateExclusiveInAMissingFolder) {
  std::unique_ptr<File> f;
  // Here a missing folder gives kOpenFailed, not the kNoSuchFile that openExisting returns for a
  // missing file.
  EXPECT_EQ(PosixFile::createExclusive(dir / "no/such/file", f), kOpenFailed);
}

TEST_F(PosixFileTest, TruncateShrinksAndExtends) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  ASSERT_EQ(f->write(0, bytesOf("abcdef")), 0);
  ASSERT_EQ(f->truncate(2), 0);
  std::uint64_t len = 0;
  ASSERT_EQ(f->length(len), 0);
  EXPECT_EQ(len, 2u);
  ASSERT_EQ(f->truncate(4), 0);
  Bytes out(4);
  ASSERT_EQ(f->read(0, out), 0);
  // The regained bytes must read as zeros; the old "cd" must not come back.
  EXPECT_EQ(out, (Bytes{'a', 'b', 0, 0}));
}

TEST_F(PosixFileTest, SyncIsCounted) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  EXPECT_EQ(f->syncCount(), 0u);
  ASSERT_EQ(f->sync(), 0);
  ASSERT_EQ(f->sync(), 0);
  EXPECT_EQ(f->syncCount(), 2u);
}

TEST_F(PosixFileTest, WritesBeyond32BitsAreRefused) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  // Four bytes at 0xFFFFFFFE would end at 0x100000002, past the limit although the start is within
  // it. At UINT64_MAX - 1 the 64-bit sum wraps to 2, so a check on the plain sum would let the
  // write through.
  const std::uint64_t offsets[] = {0xFFFFFFFEull, 0x100000000ull, UINT64_MAX - 1};
  for (std::uint64_t off : offsets) {
    SCOPED_TRACE(off);
    EXPECT_EQ(f->write(off, bytesOf("abcd")), kSeekFailed);
  }
  // Starts at 1 so that the 0 expected below has to come from length().
  std::uint64_t len = 1;
  ASSERT_EQ(f->length(len), 0);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(f->bytesWritten(), 0u);
}

// A sparse file: the append that ends exactly at the 32-bit limit is taken, the next
// one is refused with nothing written.
TEST_F(PosixFileTest, AppendStopsAtThe32BitLimit) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  std::uint32_t end = 0xFFFFFFFC;
  // 0xFFFFFFFC + 3 is 0xFFFFFFFF, the largest value end can hold. One byte more would wrap it to
  // 0.
  ASSERT_EQ(f->append(end, bytesOf("abc")), 0);
  EXPECT_EQ(end, 0xFFFFFFFFu);
  EXPECT_EQ(f->append(end, bytesOf("d")), kWriteFailed);
  EXPECT_EQ(end, 0xFFFFFFFFu);
  std::uint64_t len = 0;
  ASSERT_EQ(f->length(len), 0);
  EXPECT_EQ(len, 0xFFFFFFFFull);
  EXPECT_EQ(f->bytesWritten(), 3u);
}

TEST_F(PosixFileTest, AClosedFileRefusesEverything) {
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::createExclusive(path, f), 0);
  ASSERT_EQ(f->close(), 0);
  // Closing twice is no error, unlike any other call made here on a closed file.
  EXPECT_EQ(f->close(), 0);
  Bytes out(1);
  EXPECT_EQ(f->read(0, out), kReadFailed);
  EXPECT_EQ(f->write(0, out), kWriteFailed);
  EXPECT_EQ(f->sync(), kWriteFailed);
  EXPECT_EQ(f->truncate(0), kWriteFailed);
}

// rewritePrivate has to lift the 0444 mode to 0600 for an existing file and gives a new one 0600
// as well. setReadOnly comes after the write, and the mode it sets is still there after the close.
TEST_F(PosixFileTest, ARewriteMakesOurReadOnlyFileWritableAndRefusesLinksAndSharedNames) {
  writeText(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::unique_ptr<File> f;
  ASSERT_EQ(PosixFile::rewritePrivate(path, f), 0);
  EXPECT_EQ(zeq::testing_support::modeOf(path), 0600u);
  ASSERT_EQ(f->write(0, bytesOf("new")), 0);
  ASSERT_EQ(f->setReadOnly(true), 0);
  ASSERT_EQ(f->close(), 0);
  EXPECT_EQ(contentsOf(path), "new");
  EXPECT_EQ(zeq::testing_support::modeOf(path), 0444u);

  // Missing: made, private.
  const std::string fresh = dir / "fresh";
  ASSERT_EQ(PosixFile::rewritePrivate(fresh, f), 0);
  f->close();
  EXPECT_EQ(zeq::testing_support::modeOf(fresh), 0600u);

  // Never through a link, nor a file with another name.
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(PosixFile::rewritePrivate(link, f), -48);
  // Both refusals return the same code, so errno carries the reason: ELOOP for a symlink, EPERM
  // for a file with a second name. It is read straight after the call because later library calls
  // may overwrite it.
  EXPECT_EQ(errno, ELOOP);
  const std::string second = dir / "second";
  ASSERT_EQ(::link(fresh.c_str(), second.c_str()), 0);
  EXPECT_EQ(PosixFile::rewritePrivate(fresh, f), -48);
  EXPECT_EQ(errno, EPERM);
  // This is the file behind the refused link. Unchanged text and mode show that the refusal came
  // before any truncation or mode change reached it.
  EXPECT_EQ(contentsOf(path), "new");
  EXPECT_EQ(zeq::testing_support::modeOf(path), 0444u);
}

TEST(MemoryFile, AppendAdvancesTheEnd) {
  MemoryFile f;
  std::uint32_t end = 0;
  ASSERT_EQ(f.append(end, bytesOf("ab")), 0);
  ASSERT_EQ(f.append(end, bytesOf("cd")), 0);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(f.data(), bytesOf("abcd"));
}

TEST(MemoryFile, AppendPast32BitsWritesNothing) {
  MemoryFile f(bytesOf("head"));
  std::uint32_t end = 0xFFFFFFF0;
  // 0xFFFFFFF0 + 17 is 0x100000001, which a 32-bit sum would wrap to 1 and take for a valid end.
  EXPECT_EQ(f.append(end, Bytes(17, 0xAA)), kWriteFailed);
  EXPECT_EQ(end, 0xFFFFFFF0u);
  EXPECT_EQ(f.data(), bytesOf("head"));
  EXPECT_EQ(f.bytesWritten(), 0u);

  // An empty append at the very end is no write at all: nothing stored, nothing grown.
  end = 0xFFFFFFFF;
  // Treating this as a write at the end offset would pad the four bytes of "head" out to about 4
  // GiB.
  EXPECT_EQ(f.append(end, {}), 0);
  EXPECT_EQ(f.data().size(), 4u);
}

TEST(MemoryFile, WritesAtOffsetsTheFormatCannotHoldAreRefused) {
  MemoryFile f;
  // The last two wrap in 64 bits when 4 is added, to 2 and 3, and so would look like small, valid
  // ends.
  const std::uint64_t offsets[] = {0xFFFFFFFEull, 0x100000000ull, UINT64_MAX - 1, UINT64_MAX};
  for (std::uint64_t off : offsets) {
    SCOPED_TRACE(off);
    EXPECT_EQ(f.write(off, bytesOf("abcd")), kSeekFailed);
  }
  EXPECT_TRUE(f.data().empty());
}

TEST(MemoryFile, ReadsPastTheEndAreShort) {
  MemoryFile f(bytesOf("0123"));
  Bytes out(3);
  EXPECT_EQ(f.read(1, out), 0);
  EXPECT_EQ(out, bytesOf("123"));
  EXPECT_EQ(f.read(2, out), kShortRead);
  EXPECT_EQ(f.read(4, out), kShortRead);
  // UINT64_MAX + 3 wraps to 2, inside the 4 bytes held, so the bounds check cannot rest on the
  // plain sum.
  EXPECT_EQ(f.read(UINT64_MAX, out), kShortRead);
}

TEST(MemoryFile, AFullDiskStoresUpToTheLimitThenFails) {
  MemoryFile f;
  f.failWritesAfter(10);
  ASSERT_EQ(f.write(0, bytesOf("012345")), 0);
  // Six bytes are used, so four of these fit: "ABCD" is stored and stays, although the call
  // reports failure.
  EXPECT_EQ(f.write(6, bytesOf("ABCDEF")), kWriteFailed);
  EXPECT_EQ(f.data(), bytesOf("012345ABCD"));
  EXPECT_EQ(f.bytesWritten(), 10u);

  // Nothing more is stored, not even the zeros a write far past the end would leave.
  EXPECT_EQ(f.write(2, bytesOf("x")), kWriteFailed);
  EXPECT_EQ(f.write(100, bytesOf("x")), kWriteFailed);
  EXPECT_EQ(f.data(), bytesOf("012345ABCD"));

  std::uint32_t end = 10;
  EXPECT_EQ(f.append(end, bytesOf("y")), kWriteFailed);
  EXPECT_EQ(end, 10u) << "a failed append does not move the end";
}

TEST(MemoryFile, PlantedReadAndSyncFaults) {
  MemoryFile f(bytesOf("abc"));
  Bytes out(1);
  // A planted fault lasts until it is switched off; it does not clear itself after one failure.
  f.failReads(true);
  EXPECT_EQ(f.read(0, out), kReadFailed);
  f.failReads(false);
  EXPECT_EQ(f.read(0, out), 0);

  f.failSync(true);
  EXPECT_EQ(f.sync(), kWriteFailed);
  // Only a sync that succeeds is counted.
  EXPECT_EQ(f.syncCount(), 0u);
  f.failSync(false);
  EXPECT_EQ(f.sync(), 0);
  EXPECT_EQ(f.syncCount(), 1u);
}

TEST(MemoryFile, TruncateAndClose) {
  MemoryFile f(bytesOf("abcdef"));
  ASSERT_EQ(f.truncate(3), 0);
  EXPECT_EQ(f.data(), bytesOf("abc"));
  ASSERT_EQ(f.truncate(5), 0);
  EXPECT_EQ(f.data(), (Bytes{'a', 'b', 'c', 0, 0}));

  ASSERT_EQ(f.close(), 0);
  Bytes out(1);
  std::uint64_t len = 0;
  EXPECT_EQ(f.read(0, out), kReadFailed);
  EXPECT_EQ(f.write(0, out), kWriteFailed);
  // After close even the length is refused, with the code used for failed reads.
  EXPECT_EQ(f.length(len), kReadFailed);
  EXPECT_EQ(f.sync(), kWriteFailed);
}

}  // namespace
