#pragma once
// Real file systems mounted for one test: a small tmpfs that a test fills up, and a
// second view of a folder through bindfs (a FUSE file system whose byte locks stay on its
// side, as a network file system's clients keep theirs). Each is unmounted when it goes.
// Where the machine refuses the mount (no privilege, no FUSE, no bindfs) `mounted()` is
// false and `why()` says why, for the test to skip on.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace zeq::testing_support {

// The device a path lives on.
inline dev_t deviceOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A tmpfs of `bytes` at the folder `at` (made when missing).
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& at, std::uint64_t bytes) : at_(at) {
    std::filesystem::create_directories(at_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_ = std::string("mounting a tmpfs is refused here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_ && ::umount2(at_.c_str(), 0) != 0) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return at_; }

  // The bytes a new file can still take.
  std::uint64_t available() const {
    struct statvfs v{};
    if (::statvfs(at_.c_str(), &v) != 0) return 0;
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
  }
  // Fills the file system (through the file "fill" in it) until `free` bytes are left.
  // False when it holds less than that already.
  bool leaveFree(std::uint64_t free) {
    const std::string fill = at_ + "/fill";
    std::filesystem::remove(fill);
    const std::uint64_t have = available();
    if (have < free) return false;
    std::ofstream out(fill, std::ios::binary);
    const std::vector<char> block(4096, '\0');
    for (std::uint64_t left = have - free; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    out.close();
    return static_cast<bool>(out) && available() <= free;
  }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
};

// The folder `source` seen again at `view` through bindfs. Attributes are not cached on
// the view's side, so each side sees the other's writes in the sizes and times at once.
class BindView {
 public:
  BindView(const std::string& source, const std::string& view, const std::string& scratch) : view_(view) {
    std::filesystem::create_directories(view_);
    const std::string bindfs = "/usr/bin/bindfs";
    if (::access(bindfs.c_str(), X_OK) != 0) {
      why_ = "bindfs is not installed";
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "/dev/fuse cannot be used here";
      return;
    }
    const dev_t before = deviceOf(view_);
    const pid_t pid =
        spawnProgram({bindfs, "--no-allow-other", "-o", "attr_timeout=0,entry_timeout=0", source, view_},
                     environmentWithout({}), scratch + "/bindfs.out", scratch + "/bindfs.err");
    int status = 0;
    // bindfs goes into the background once the view is mounted.
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || deviceOf(view_) == before) {
      std::ifstream err(scratch + "/bindfs.err");
      std::string line;
      std::getline(err, line);
      why_ = "bindfs could not mount the view: " + line;
      return;
    }
    mounted_ = true;
  }
  ~BindView() {
    if (mounted_ && ::umount2(view_.c_str(), 0) != 0) ::umount2(view_.c_str(), MNT_DETACH);
  }
  BindView(const BindView&) = delete;
  BindView& operator=(const BindView&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string view_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zeq::testing_support
