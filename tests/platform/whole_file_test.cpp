#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>

#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::ScratchDir;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir / "ten", std::ios::binary) << std::string("ab\0\x80\xFF" "56789", 10);
    std::ofstream(dir / "empty", std::ios::binary);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  }
  ScratchDir dir;
};

TEST_F(WholeFileTest, ReadsEveryByte) {
  std::string out;
  ASSERT_EQ(readWholeFile(dir / "ten", out), 0);
  EXPECT_EQ(out, std::string("ab\0\x80\xFF" "56789", 10));
}

TEST_F(WholeFileTest, MaxBytesLimitsTheRead) {
  struct Case {
    std::size_t maxBytes;
    std::size_t expected;
  };
  for (auto c : {Case{3, 3}, Case{10, 10}, Case{11, 10}, Case{0, 10}}) {
    SCOPED_TRACE(c.maxBytes);
    std::string out;
    ASSERT_EQ(readWholeFile(dir / "ten", out, c.maxBytes), 0);
    EXPECT_EQ(out, std::string("ab\0\x80\xFF" "56789", c.expected));
  }
}

TEST_F(WholeFileTest, AnEmptyFileIsEmptyText) {
  std::string out = "stale";
  ASSERT_EQ(readWholeFile(dir / "empty", out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(WholeFileTest, FailuresLeaveTheOutputAlone) {
  struct Case {
    const char* name;
    int rc;
  };
  const Case cases[] = {
      {"missing", kNoSuchFile},
      {"ten/below-a-file", kNoSuchFile},
      {"folder", kOpenFailed},
      {"fifo", kOpenFailed},  // refused at once, not waited on for a writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    EXPECT_EQ(readWholeFile(dir / c.name, out), c.rc);
    EXPECT_EQ(out, "kept");
  }
}

// Each kind of input is refused just above its limit, before a byte is read: the sparse
// files cost nothing however large they claim to be.
TEST_F(WholeFileTest, AFileAboveItsKindsLimitIsRefusedWithBothSizes) {
  for (const InputKind& kind :
       {kSectionTextInput, kMasterInput, kDocumentInput, kSettingsInput, kOldProjectInput, kResourceInput}) {
    SCOPED_TRACE(kind.what);
    const std::string path = dir / "sparse";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kind.limit + 1)), 0);
    ::close(fd);
    std::string out = "kept";
    std::string why;
    EXPECT_EQ(readWholeFile(path, out, kind, &why), kTooLarge);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(why, path + " is " + std::to_string(kind.limit + 1) + " bytes, more than the " +
                       std::to_string(kind.limit) + " bytes " + kind.what + " may have");
    // A real one of the kind reads as ever.
    why.clear();
    ASSERT_EQ(readWholeFile(dir / "ten", out, kind, &why), 0);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(why, "");
  }
  // The limit itself is still taken.
  const std::string path = dir / "at-limit";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSettingsInput.limit)), 0);
  ::close(fd);
  std::string out;
  ASSERT_EQ(readWholeFile(path, out, kSettingsInput), 0);
  EXPECT_EQ(out.size(), kSettingsInput.limit);
}

TEST_F(WholeFileTest, ModificationTime) {
  const std::string path = dir / "ten";
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  std::time_t t = 0;
  ASSERT_EQ(fileModificationTime(path, t), 0);
  EXPECT_EQ(t, 1234567890);
  EXPECT_EQ(fileModificationTime(dir / "missing", t), kNoSuchFile);
}

}  // namespace
