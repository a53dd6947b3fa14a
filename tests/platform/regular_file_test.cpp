// Opening a file to read it: only a regular file opens, and nothing on the way waits on
// a FIFO; the descriptor comes back blocking.

#include "platform/files/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bounded_call.hpp"
#include "tests/support/scratch.hpp"

namespace {

using zeq::files::openFailureText;
using zeq::files::openRegularFile;
using zeq::testing_support::callBounded;
using zeq::testing_support::ScratchDir;

TEST(OpenRegularFile, OpensOnlyARegularFileAndNeverWaits) {
  ScratchDir dir;
  std::ofstream(dir / "file", std::ios::binary) << "abc";
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "file", dir / "link");
  struct Case {
    std::string path;
    int flags;
    int err;  // 0: opens
  };
  const Case cases[] = {
      {dir / "file", O_RDONLY, 0},
      {dir / "file", O_RDWR, 0},
      {dir / "link", O_RDONLY, 0},
      {dir / "link", O_RDONLY | O_NOFOLLOW, ELOOP},
      {dir / "missing", O_RDONLY, ENOENT},
      {dir / "file/below", O_RDONLY, ENOTDIR},
      {dir / "folder", O_RDONLY, EISDIR},
      {dir / "fifo", O_RDONLY, EINVAL},  // a blocking open would wait for a writer for ever
      {dir / "fifo", O_RDWR, EINVAL},
      {"/dev/null", O_RDONLY, EINVAL},
      {std::string(dir / "file") + std::string(1, '\0') + "x", O_RDONLY, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
    const std::optional<int> got = callBounded([&] {
      struct stat st{};
      const int fd = openRegularFile(c.path, c.flags, &st);
      if (fd < 0) return errno;
      // Blocking again, and the status is the file's.
      const int fl = ::fcntl(fd, F_GETFL);
      ::close(fd);
      if (fl < 0 || (fl & O_NONBLOCK) != 0) return 100;
      if (!S_ISREG(st.st_mode) || st.st_size != 3) return 101;
      return 0;
    });
    ASSERT_TRUE(got.has_value()) << "the open blocked";
    EXPECT_EQ(*got, c.err) << std::strerror(*got);
  }
}

TEST(OpenRegularFile, SaysWhatIsWrong) {
  EXPECT_EQ(openFailureText(EISDIR), "is a folder");
  EXPECT_EQ(openFailureText(EINVAL), "is not a regular file");
  EXPECT_EQ(openFailureText(ENOENT), std::strerror(ENOENT));
}

}  // namespace
