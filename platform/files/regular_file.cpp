#include "platform/files/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeq::files {

int openRegularFile(const std::string& path, int flags, struct stat* st) {
  // A NUL inside the name would open some other, shorter name.
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO must not wait for a writer (nor a device for its carrier).
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat own{};
  struct stat& status = st ? *st : own;
  int err = 0;
  if (::fstat(fd, &status) != 0)
    err = errno;
  else if (S_ISDIR(status.st_mode))
    err = EISDIR;
  else if (!S_ISREG(status.st_mode))
    err = EINVAL;
  if (err == 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::string openFailureText(int err) {
  if (err == EISDIR) return "is a folder";
  if (err == EINVAL) return "is not a regular file";
  return std::strerror(err);
}

}  // namespace zeq::files
