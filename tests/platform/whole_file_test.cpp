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

// Files of many reads' worth, with every byte value at every offset: each read is taken
// whole, none twice, whichever form the bytes are read into.
TEST_F(WholeFileTest, LongFilesReadByteForByte) {
  FileBytes bytes;
  for (std::size_t size : {std::size_t{32} << 10, (std::size_t{100} << 10) + 7, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = dir / "long";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    std::string out;
    ASSERT_EQ(readWholeFile(path, out, kSectionTextInput), 0);
    EXPECT_TRUE(out == data);
    ASSERT_EQ(readWholeFile(path, bytes, kSectionTextInput), 0);
    EXPECT_TRUE(bytes.view() == data);
  }
}

// One FileBytes for file after file: each read gives that file's bytes and no more, a
// smaller file after a larger one too; a failed read leaves it holding none.
TEST_F(WholeFileTest, FileBytesServeFileAfterFile) {
  std::ofstream(dir / "large", std::ios::binary) << std::string(5000, 'L');
  FileBytes bytes;
  EXPECT_EQ(bytes.size(), 0u);
  ASSERT_EQ(readWholeFile(dir / "large", bytes, kSectionTextInput), 0);
  EXPECT_EQ(bytes.view(), std::string(5000, 'L'));
  const char* storage = bytes.data();
  ASSERT_EQ(readWholeFile(dir / "ten", bytes, kSectionTextInput), 0);
  EXPECT_EQ(bytes.view(), std::string("ab\0\x80\xFF" "56789", 10));
  EXPECT_EQ(bytes.data(), storage);  // the same storage serves
  ASSERT_EQ(readWholeFile(dir / "empty", bytes, kSectionTextInput), 0);
  EXPECT_EQ(bytes.size(), 0u);

  const std::string sparse = dir / "sparse";
  const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSettingsInput.limit + 1)), 0);
  ::close(fd);
  struct Case {
    std::string path;
    int rc;
  };
  const Case cases[] = {
      {dir / "missing", kNoSuchFile}, {dir / "folder", kOpenFailed}, {dir / "fifo", kOpenFailed}, {sparse, kTooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(readWholeFile(dir / "ten", bytes, kSettingsInput), 0);
    std::string why;
    EXPECT_EQ(readWholeFile(c.path, bytes, kSettingsInput, &why), c.rc);
    EXPECT_EQ(bytes.size(), 0u);
    EXPECT_EQ(why.empty(), c.rc != kTooLarge);
  }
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
