// The file layer keeps the system's reason for a failed write where a message can find it:
// a File's lastError, errno after the whole-file operations. Shown on real small file
// systems (a full 1 MB tmpfs, a read-only one) where the test may mount them.

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "tests/support/scratch.hpp"
#include "tests/support/small_mounts.hpp"

namespace zeq::files {
namespace {

using testing_support::ScratchDir;
using testing_support::TmpfsMount;

TEST(FileErrors, TheSystemsReasonStaysWithTheFailedWrite) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "disk");
  TmpfsMount disk(dir / "disk", "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::vector<std::uint8_t> block(64 * 1024, 'x');
  const std::string bytes(64 * 1024, 'y');

  // Each step returns its code and the errno it leaves (a File's lastError, else errno).
  struct Outcome {
    int code;
    int error;
  };
  // clang-format off
  struct Case {
    const char* what;
    bool readOnly;
    std::function<Outcome()> step;
    int code, error;
  } cases[] = {
      {"a write past the free space", false, [&]() -> Outcome {
         std::unique_ptr<File> f;
         EXPECT_EQ(PosixFile::createExclusive(disk / "a", f), 0);
         if (!f) return {0, 0};
         std::uint32_t end = 0;
         int rc = 0;
         while (rc == 0) rc = f->append(end, block);
         return {rc, f->lastError()};
       }, kWriteFailed, ENOSPC},
      {"a whole file larger than the disk", false, [&]() -> Outcome {
         const int rc = writeWholeFile(disk / "b", std::string(2 << 20, 'z'), kModeWrite | kModeCreate);
         return {rc, errno};
       }, kWriteFailed, ENOSPC},
      {"a new file on a read-only disk", true, [&]() -> Outcome {
         std::unique_ptr<File> f;
         const int rc = PosixFile::createExclusive(disk / "c", f);
         return {rc, errno};
       }, kOpenFailed, EROFS},
      {"an existing file opened for writing", true, [&]() -> Outcome {
         std::unique_ptr<File> f;
         const int rc = PosixFile::openExisting(disk / "kept", Access::ReadWrite, f);
         return {rc, errno};
       }, kOpenFailed, EROFS},
      {"a whole file written", true, [&]() -> Outcome {
         const int rc = writeWholeFile(disk / "kept", bytes, kModeWrite | kModeCreate);
         return {rc, errno};
       }, kOpenFailed, EROFS},
      {"a rename", true, [&]() -> Outcome {
         const int rc = renameFile(disk / "kept", disk / "renamed");
         return {rc, errno};
       }, kWriteFailed, EROFS},
      {"a removal", true, [&]() -> Outcome {
         const int rc = removeFile(disk / "kept");
         return {rc, errno};
       }, kWriteFailed, EROFS},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(writeWholeFile(disk / "kept", "kept", kModeWrite | kModeCreate), 0);
    if (c.readOnly) {
      ASSERT_TRUE(disk.makeReadOnly());
    }
    errno = 0;
    const Outcome got = c.step();
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.error, c.error) << std::strerror(got.error);
    ASSERT_TRUE(disk.makeWritable());
    for (const auto& entry : std::filesystem::directory_iterator(disk.path())) std::filesystem::remove(entry.path());
  }
}

}  // namespace
}  // namespace zeq::files
