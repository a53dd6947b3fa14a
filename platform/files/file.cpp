#include "platform/files/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zeq::files {

int File::append(std::uint32_t& endOffset, std::span<const std::uint8_t> bytes) {
  if (static_cast<std::uint64_t>(endOffset) + bytes.size() > kMaxOffset) return kWriteFailed;
  int rc = write(endOffset, bytes);
  if (rc == 0) endOffset += static_cast<std::uint32_t>(bytes.size());
  return rc;
}

PosixFile::~PosixFile() { close(); }

int PosixFile::openExisting(const std::string& path, Access access, std::unique_ptr<File>& out) {
  int flags = (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return errno == ENOENT ? kNoSuchFile : kOpenFailed;
  out.reset(new PosixFile(fd));
  return 0;
}

int PosixFile::createExclusive(const std::string& path, std::unique_ptr<File>& out) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? kAlreadyExists : kOpenFailed;
  out.reset(new PosixFile(fd));
  return 0;
}

std::unique_ptr<File> PosixFile::adopt(int fd) { return std::unique_ptr<File>(new PosixFile(fd)); }

int PosixFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (fd_ < 0) return kReadFailed;
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return kSeekFailed;
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EINVAL ? kSeekFailed : kReadFailed;
    }
    if (n == 0) return kShortRead;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return kWriteFailed;
  if (offset > kMaxOffset || bytes.size() > kMaxOffset - offset) return kSeekFailed;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return kWriteFailed;
    }
    done += static_cast<std::size_t>(n);
    bytesWritten_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int PosixFile::length(std::uint64_t& out) {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return kReadFailed;
  out = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int PosixFile::truncate(std::uint64_t length) {
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(length)) != 0) return kWriteFailed;
  return 0;
}

int PosixFile::sync() {
  if (fd_ < 0 || ::fdatasync(fd_) != 0) return kWriteFailed;
  ++syncs_;
  return 0;
}

int PosixFile::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : kWriteFailed;
}

int PosixFile::tryLock(LockByte, bool) { return 0; }
int PosixFile::unlock(LockByte) { return 0; }
bool PosixFile::lockedByOther(LockByte, bool) { return false; }
int PosixFile::tryLockWholeFile() { return 0; }

int MemoryFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (closed_ || failReads_) return kReadFailed;
  if (offset > data_.size()) return kShortRead;
  std::size_t n = std::min<std::uint64_t>(out.size(), data_.size() - offset);
  if (n) std::memcpy(out.data(), data_.data() + offset, n);
  return n == out.size() ? 0 : kShortRead;
}

int MemoryFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (closed_) return kWriteFailed;
  if (offset > kMaxOffset || bytes.size() > kMaxOffset - offset) return kSeekFailed;
  std::size_t n = std::min<std::uint64_t>(bytes.size(), writeBudget_);
  // A write that stores nothing does not extend the file, as with pwrite.
  if (n && offset + n > data_.size()) data_.resize(offset + n);
  if (n) std::memcpy(data_.data() + offset, bytes.data(), n);
  bytesWritten_ += n;
  if (writeBudget_ != UINT64_MAX) writeBudget_ -= n;
  return n == bytes.size() ? 0 : kWriteFailed;
}

int MemoryFile::length(std::uint64_t& out) {
  if (closed_) return kReadFailed;
  out = data_.size();
  return 0;
}

int MemoryFile::truncate(std::uint64_t length) {
  if (closed_) return kWriteFailed;
  data_.resize(length);
  return 0;
}

int MemoryFile::sync() {
  if (closed_ || failSync_) return kWriteFailed;
  ++syncs_;
  return 0;
}

int MemoryFile::close() {
  closed_ = true;
  return 0;
}

}  // namespace zeq::files
