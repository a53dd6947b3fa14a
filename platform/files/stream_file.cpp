/*
 * Wraps one descriptor whose position the kernel keeps, so read(), write() and seek() all move the
 * same place in the file. open() drops a file held before, and the destructor and move assignment
 * do the same through abort(), which loses the result of the close. A caller that needs that
 * result calls close() itself.
 */
#include "platform/files/stream_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/regular_file.hpp"

namespace zeq::files {

namespace {

// F_SETLK fails at once when another process holds the range, and a count of 0 reaches to the end
// of the file however far it grows. The system drops this process's locks on a file when it closes
// any descriptor of it, a duplicate included.
int rangeLock(int fd, short type, long long position, long long count) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(position);
  fl.l_len = static_cast<off_t>(count);
  return ::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : -1;
}

}  // namespace

StreamFile::~StreamFile() { abort(); }

StreamFile::StreamFile(StreamFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StreamFile& StreamFile::operator=(StreamFile&& other) noexcept {
  if (this != &other) {
    abort();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int StreamFile::open(const std::string& path, Mode mode) {
  abort();
  switch (mode) {
    case Mode::Read: fd_ = openRegularFile(path, O_RDONLY); break;
    case Mode::WriteEmptied: fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); break;
    case Mode::WriteKept: fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); break;
  }
  return fd_ >= 0 ? 0 : -1;
}

long long StreamFile::read(char* out, std::size_t n) {
  std::size_t got = 0;
  // One call may deliver less than asked, so only 0 counts as the end: with 6 bytes left, asking
  // for 10 returns 6. An error returns -1 even after some bytes arrived, and the position has then
  // already moved.
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(got);
}

long long StreamFile::write(const char* data, std::size_t n) {
  std::size_t put = 0;
  while (put < n) {
    const ssize_t r = ::write(fd_, data + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    put += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(n);
}

long long StreamFile::seek(long long offset, Origin origin) {
  const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<long long>(r);
}

long long StreamFile::length() const {
  struct stat st{};
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

long long StreamFile::position() const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  // Moving by zero from the current place reports the position without changing it.
  const off_t r = ::lseek(fd_, 0, SEEK_CUR);
  return r < 0 ? -1 : static_cast<long long>(r);
}

int StreamFile::setLength(long long length) { return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 ? 0 : -1; }

// The exclusive lock needs a descriptor open for writing, so it fails on a file opened with
// Mode::Read.
int StreamFile::lockRange(long long position, long long count) { return rangeLock(fd_, F_WRLCK, position, count); }

int StreamFile::unlockRange(long long position, long long count) { return rangeLock(fd_, F_UNLCK, position, count); }

int StreamFile::duplicate(StreamFile& out) const {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The old file in out is closed only once the duplicate exists, so a failure leaves out as it
  // was.
  out.abort();
  out.fd_ = fd;
  return 0;
}

int StreamFile::sync() { return fd_ >= 0 && ::fsync(fd_) != 0 ? -1 : 0; }

int StreamFile::close() {
  if (fd_ < 0) return 0;
  const int r = ::close(fd_);
  // Forgotten even when the close fails: Linux has released the number by then, and closing it
  // again could hit a file opened since.
  fd_ = -1;
  return r == 0 ? 0 : -1;
}

void StreamFile::abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zeq::files
