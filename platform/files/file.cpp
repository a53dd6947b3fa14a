#include "platform/files/file.hpp"

#include "platform/files/file_ops.hpp"
#include "platform/files/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zeq::files {

int File::append(std::uint32_t& endOffset, std::span<const std::uint8_t> bytes) {
  if (static_cast<std::uint64_t>(endOffset) + bytes.size() > kMaxOffset) return failed(kWriteFailed, EFBIG);
  int rc = write(endOffset, bytes);
  if (rc == 0) endOffset += static_cast<std::uint32_t>(bytes.size());
  return rc;
}

PosixFile::~PosixFile() { close(); }

int PosixFile::openExisting(const std::string& path, Access access, std::unique_ptr<File>& out, Links links,
                            std::uint64_t* size) {
  // A FIFO or device named as a project is refused, never waited on.
  struct stat st{};
  const int flags = (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | (links == Links::Refuse ? O_NOFOLLOW : 0);
  const int fd = openRegularFile(path, flags, &st);
  if (fd < 0) return errno == ENOENT ? kNoSuchFile : kOpenFailed;
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  out.reset(new PosixFile(fd));
  return 0;
}

int PosixFile::createExclusive(const std::string& path, std::unique_ptr<File>& out, Permissions permissions) {
  const bool priv = permissions == Permissions::Private;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, priv ? 0600 : 0666);
  if (fd < 0) return errno == EEXIST ? kAlreadyExists : kOpenFailed;
  // A restrictive umask must not leave the owner without the right to write it.
  if (priv) (void)::fchmod(fd, 0600);
  out.reset(new PosixFile(fd));
  return 0;
}

namespace {

// The descriptor of replacePrivate, or -1.
int openPrivateForWriting(const std::string& path) {
  if (path.find('\0') != std::string::npos) return -1;
  // O_NONBLOCK: a FIFO planted at the name must not make the open wait.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st{};
  // Emptied only once it is known to be ours alone.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
      ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int PosixFile::replacePrivate(const std::string& path, std::unique_ptr<File>& out) {
  const int fd = openPrivateForWriting(path);
  if (fd < 0) return kOpenFailed;
  out.reset(new PosixFile(fd));
  return 0;
}

int PosixFile::rewritePrivate(const std::string& path, std::unique_ptr<File>& out) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return kOpenFailed;
  }
  struct stat st{};
  const int probe = openRegularFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, &st);
  if (probe >= 0) {
    // Writable again only once it is known to be ours alone; fchmod leaves the times.
    int err = 0;
    if (st.st_uid != ::geteuid() || st.st_nlink != 1)
      err = EPERM;
    else if ((st.st_mode & 0777) != 0600 && ::fchmod(probe, 0600) != 0)
      err = errno;
    ::close(probe);
    if (err != 0) {
      errno = err;
      return kOpenFailed;
    }
  } else if (errno != ENOENT) {
    return kOpenFailed;
  }
  errno = 0;
  const int fd = openPrivateForWriting(path);
  if (fd < 0) {
    if (errno == 0) errno = EPERM;
    return kOpenFailed;
  }
  out.reset(new PosixFile(fd));
  return 0;
}

int PosixFile::setReadOnly(bool readOnly) {
  if (fd_ < 0) {
    errno = EBADF;
    return failed(kWriteFailed, EBADF);
  }
  return ::fchmod(fd_, readOnly ? 0444 : 0600) == 0 ? 0 : failed(kWriteFailed, errno);
}

bool PosixFile::identity(FileIdentity& out) {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  out = identityOf(st);
  return true;
}

int replacePrivateStream(const std::string& path, std::FILE*& out) {
  const int fd = openPrivateForWriting(path);
  if (fd < 0) return kOpenFailed;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return kOpenFailed;
  }
  out = f;
  return 0;
}

int openWriteStream(const std::string& path, std::FILE*& out) {
  if (path.find('\0') != std::string::npos) return kOpenFailed;
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return kOpenFailed;
  out = f;
  return 0;
}

std::unique_ptr<File> PosixFile::adopt(int fd) { return std::unique_ptr<File>(new PosixFile(fd)); }

int PosixFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (fd_ < 0) return failed(kReadFailed, EBADF);
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return failed(kSeekFailed, EFBIG);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno == EINVAL ? kSeekFailed : kReadFailed, errno);
    }
    if (n == 0) return kShortRead;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return failed(kWriteFailed, EBADF);
  if (offset > kMaxOffset || bytes.size() > kMaxOffset - offset) return failed(kSeekFailed, EFBIG);
  // A crash test may cut this write short, as a kill between pages does.
  std::size_t allowed = bytes.size();
  ioPoint(IoKind::Write, allowed);
  const bool torn = allowed < bytes.size();
  const std::size_t want = torn ? allowed : bytes.size();
  std::size_t done = 0;
  while (done < want) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, want - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(kWriteFailed, errno);
    }
    done += static_cast<std::size_t>(n);
    bytesWritten_ += static_cast<std::uint64_t>(n);
  }
  if (torn) {
    ioPoint(IoKind::TornWriteDone);
    return failed(kWriteFailed, EIO);
  }
  return 0;
}

int PosixFile::length(std::uint64_t& out) {
  struct stat st{};
  if (fd_ < 0) return failed(kReadFailed, EBADF);
  if (::fstat(fd_, &st) != 0) return failed(kReadFailed, errno);
  out = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int PosixFile::truncate(std::uint64_t length) {
  if (fd_ < 0) return failed(kWriteFailed, EBADF);
  if (length > static_cast<std::uint64_t>(INT64_MAX)) return failed(kWriteFailed, EFBIG);
  ioPoint(IoKind::Truncate);
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return failed(kWriteFailed, errno);
  return 0;
}

// fdatasync also writes the size and whatever else is needed to read the data back, so it
// is enough for a new or grown file; the folder entry is syncFolderOf's job.
int PosixFile::sync() {
  if (fd_ < 0) return failed(kWriteFailed, EBADF);
  ioPoint(IoKind::Sync);
  if (::fdatasync(fd_) != 0) return failed(kWriteFailed, errno);
  ++syncs_;
  return 0;
}

int PosixFile::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  // A write error the file system kept back (NFS, a full disk) comes with the close.
  return rc == 0 ? 0 : failed(kWriteFailed, errno);
}

// ---- Locks ----
// Open-file-description locks (F_OFD_*), never the classic per-process ones: those would
// not stop a second File of the same process, and closing any descriptor of the file
// anywhere in the process would silently drop them. An OFD lock belongs to this open file
// alone and ends when it is closed or the process dies, however it dies.

namespace {

// Past the 32-bit offsets of a project file, so a lock never covers data and taking one
// never changes the file.
constexpr off_t kLockBase = off_t{1} << 40;

off_t lockOffset(LockByte which) { return kLockBase + (which == LockByte::Writer ? 0 : 1); }

int setLock(int fd, short type, off_t start, off_t len) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // must be 0 for OFD locks
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : kOpenFailed;
}

// 1 when another open file holds a lock that conflicts with `type` over the range, 0 when
// none does, -1 when it cannot be told.
int conflictingLock(int fd, short type, off_t start, off_t len) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
  return fl.l_type != F_UNLCK ? 1 : 0;
}

}  // namespace

int PosixFile::tryLock(LockByte which, bool exclusive) {
  if (fd_ < 0) return kOpenFailed;
  // A conflict (EAGAIN/EACCES), an exclusive lock on a read-only descriptor (EBADF) and
  // a file system without locks (ENOLCK) all mean: not taken.
  return setLock(fd_, exclusive ? F_WRLCK : F_RDLCK, lockOffset(which), 1);
}

int PosixFile::unlock(LockByte which) {
  if (fd_ < 0) return kOpenFailed;
  return setLock(fd_, F_UNLCK, lockOffset(which), 1);
}

bool PosixFile::lockedByOther(LockByte which, bool exclusive) {
  if (fd_ < 0) return true;
  // When it cannot be told, say "held": the caller then waits or refuses instead of
  // taking a live writer's journal for a dead one's.
  return conflictingLock(fd_, exclusive ? F_WRLCK : F_RDLCK, lockOffset(which), 1) != 0;
}

// The whole file, lock bytes included (length 0 runs to the end of any offset).
//
// On a writable descriptor this is a plain exclusive lock. A read-only descriptor cannot
// take one, so it takes a shared lock instead, which no other open file can get an
// exclusive lock past, and then checks that no other open file holds a lock of either
// kind (a test for F_WRLCK conflicts with both). Both together mean what "open exclusively"
// asks: nobody else had the file locked, and no writer can lock it while we hold it. Two
// read-only openers racing may both see the other and both get -48; the caller retries.
int PosixFile::tryLockWholeFile() {
  if (fd_ < 0) return kOpenFailed;
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0) return kOpenFailed;
  if ((flags & O_ACCMODE) != O_RDONLY) return setLock(fd_, F_WRLCK, 0, 0);

  if (setLock(fd_, F_RDLCK, 0, 0) != 0) return kOpenFailed;
  if (conflictingLock(fd_, F_WRLCK, 0, 0) != 0) {
    setLock(fd_, F_UNLCK, 0, 0);
    return kOpenFailed;
  }
  return 0;
}

// ---- Opening by mode bits ----

namespace {

constexpr auto kRetryTime = std::chrono::milliseconds(2000);
constexpr auto kRetryPause = std::chrono::milliseconds(10);

// Descriptor access for the mode bits; -1 for the undefined access value 3.
int accessFlags(unsigned flags) {
  switch (flags & 3u) {
    case kModeRead: return O_RDONLY;
    case kModeWrite: return O_WRONLY;
    case kModeReadWrite: return O_RDWR;
    default: return -1;
  }
}

}  // namespace

int openWithMode(const std::string& path, unsigned flags, std::unique_ptr<File>& out) {
  const int access = accessFlags(flags);
  if (access < 0) return kOpenFailed;
  const bool create = (flags & kModeCreate) != 0;
  int oflags = access | O_CLOEXEC;
  if (create) {
    oflags |= O_CREAT;
    if (!(flags & kModeNoTruncate)) oflags |= O_TRUNC;
  }
  const int fd = ::open(path.c_str(), oflags, 0666);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return create ? kNoFolder : kNoSuchFile;
    return kOpenFailed;
  }
  out = PosixFile::adopt(fd);
  return 0;
}

int openFileWithRetry(std::unique_ptr<File>& out, const std::string& path, unsigned flags) {
  const bool create = (flags & kModeCreate) != 0;
  struct stat st{};
  if (!create && ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return kNoSuchFile;
  const bool truncate = create && !(flags & kModeNoTruncate);
  int access = accessFlags(flags);
  if (access < 0) return kOpenFailed;
  // The emptying below needs write access even when only reading was asked for.
  if (access == O_RDONLY && truncate) access = O_RDWR;
  const int oflags = access | O_CLOEXEC | (create ? O_CREAT : 0);

  const auto deadline = std::chrono::steady_clock::now() + kRetryTime;
  std::unique_ptr<File> file;
  for (;;) {
    if (!file) {
      // An existing file is opened only when regular: a FIFO would wait for a writer.
      const int fd = create ? ::open(path.c_str(), oflags, 0666) : openRegularFile(path, access);
      if (fd >= 0)
        file = PosixFile::adopt(fd);
      else if (!create && errno == ENOENT)
        return kNoSuchFile;  // removed while we waited
      else if (!create && (errno == EISDIR || errno == EINVAL))
        return kOpenFailed;
    }
    if (file && file->tryLockWholeFile() == 0) {
      // Emptied only now: truncating before the lock would destroy a holder's data.
      if (truncate && file->truncate(0) != 0) return kOpenFailed;
      out = std::move(file);
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) return kOpenFailed;
    std::this_thread::sleep_for(kRetryPause);
  }
}

// ---- The in-memory twin ----

int MemoryFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (closed_) return failed(kReadFailed, EBADF);
  if (failReads_) return failed(kReadFailed, EIO);
  if (offset > data_.size()) return kShortRead;
  std::size_t n = std::min<std::uint64_t>(out.size(), data_.size() - offset);
  if (n) std::memcpy(out.data(), data_.data() + offset, n);
  return n == out.size() ? 0 : kShortRead;
}

int MemoryFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (closed_) return failed(kWriteFailed, EBADF);
  if (offset > kMaxOffset || bytes.size() > kMaxOffset - offset) return failed(kSeekFailed, EFBIG);
  std::size_t n = std::min<std::uint64_t>(bytes.size(), writeBudget_);
  // A write that stores nothing does not extend the file, as with pwrite.
  if (n && offset + n > data_.size()) data_.resize(offset + n);
  if (n) std::memcpy(data_.data() + offset, bytes.data(), n);
  bytesWritten_ += n;
  if (writeBudget_ != UINT64_MAX) writeBudget_ -= n;
  return n == bytes.size() ? 0 : failed(kWriteFailed, writeError_);
}

int MemoryFile::length(std::uint64_t& out) {
  if (closed_) return failed(kReadFailed, EBADF);
  out = data_.size();
  return 0;
}

int MemoryFile::truncate(std::uint64_t length) {
  if (closed_) return failed(kWriteFailed, EBADF);
  data_.resize(length);
  return 0;
}

int MemoryFile::sync() {
  if (closed_) return failed(kWriteFailed, EBADF);
  if (failSync_) return failed(kWriteFailed, syncError_);
  ++syncs_;
  return 0;
}

int MemoryFile::close() {
  closed_ = true;
  return 0;
}

}  // namespace zeq::files
