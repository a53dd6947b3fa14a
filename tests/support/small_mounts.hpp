#pragma once
// Real small file systems for the tests of writes that fail: a tmpfs of a chosen size
// mounted on a folder of the test's own, which the test fills up or makes read-only.
// Mounting needs root (CAP_SYS_ADMIN); where the test may not mount, mounted() is false
// and why() says so, for the skip message.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace zeq::testing_support {

class TmpfsMount {
 public:
  // `at`: an existing empty folder; `size` as mount(8) takes it ("1m").
  TmpfsMount(const std::string& at, const std::string& size) : at_(at), options_("size=" + size + ",mode=0755") {
    if (::geteuid() != 0) {
      why_ = "mounting a tmpfs needs root";
      return;
    }
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
    if (!mounted_) why_ = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return at_; }
  std::string operator/(const std::string& name) const { return at_ + "/" + name; }

  // Read-only from now on (no file in it may be open for writing); false when refused.
  bool makeReadOnly() {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options_.c_str()) ==
           0;
  }
  // Writable again.
  bool makeWritable() {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
  }

  // Fills every free byte with the file `name`, until a write fails for want of space:
  // true when it did (ENOSPC), false for any other failure.
  bool fill(const std::string& name) {
    const int fd = ::open((*this / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    int err = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
    }
    ::close(fd);
    return err == ENOSPC;
  }

 private:
  std::string at_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zeq::testing_support
