#include "platform/files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/files/file.hpp"

namespace zeq::files {

int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kNoSuchFile : kOpenFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kReadFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kOpenFailed;
  }
  std::size_t want = static_cast<std::size_t>(st.st_size);
  if (maxBytes != 0 && maxBytes < want) want = maxBytes;
  std::string buf;
  try {
    buf.resize(want);
  } catch (const std::exception&) {  // too large to hold: a read error, not a crash
    ::close(fd);
    return kReadFailed;
  }
  std::size_t done = 0;
  int rc = 0;
  while (done < want) {
    ssize_t n = ::read(fd, buf.data() + done, want - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = kReadFailed;
      break;
    }
    if (n == 0) {
      rc = kShortRead;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (rc != 0) return rc;
  out = std::move(buf);
  return 0;
}

int fileModificationTime(const std::string& path, std::time_t& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kNoSuchFile;
  out = st.st_mtime;
  return 0;
}

}  // namespace zeq::files
