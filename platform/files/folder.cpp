/*
 * Keeps one folder descriptor and looks up, creates and removes names relative to it, so they
 * resolve from the open folder and not from a full path. open() gets the first descriptor from a
 * path, openLevels() walks down from it to a deeper Folder, and the entry methods act on single
 * names there. The descriptor has one owner: a move hands it over and leaves -1 behind.
 */
#include "platform/files/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/file_ops.hpp"

namespace zeq::files {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A slash would make one call walk several levels, and a NUL would cut the name short at c_str().
// The names "." and ".." pass here, so openLevels() refuses them itself.
bool plainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

Folder::~Folder() { reset(-1); }

Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

void Folder::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int Folder::open(const std::string& path, Folder& out, Links links) {
  if (path.find('\0') != std::string::npos) return kOpenFailed;
  const int fd = ::open(path.c_str(), kFolderFlags | (links == Links::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    // The lstat() below may overwrite errno, so the reason for the failed open is kept first.
    const int err = errno;
    // A refused link fails as "not a folder": tell it from a missing folder.
    struct stat st{};
    if (links == Links::Refuse && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return kOpenFailed;
    return err == ENOENT || err == ENOTDIR ? kNoFolder : kOpenFailed;
  }
  out.reset(fd);
  return 0;
}

int Folder::openLevels(const std::vector<std::string>& levels, bool create, Folder& out) const {
  if (fd_ < 0) return kOpenFailed;
  // The walk uses a duplicate, because reset() closes each level it leaves and fd_ must stay open.
  Folder current(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (!current.isOpen()) return kOpenFailed;
  for (const std::string& level : levels) {
    if (!plainName(level) || level == "." || level == "..") return kOpenFailed;
    int fd = ::openat(current.fd_, level.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
      // EEXIST means the level appeared after the first try; the second open settles whether it is
      // a real folder.
      if (::mkdirat(current.fd_, level.c_str(), 0777) != 0 && errno != EEXIST) return kOpenFailed;
      fd = ::openat(current.fd_, level.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) return errno == ENOENT ? kNoFolder : kOpenFailed;
    current.reset(fd);
  }
  out = std::move(current);
  return 0;
}

EntryKind Folder::entryKind(const std::string& name) const {
  if (fd_ < 0 || !plainName(name)) return EntryKind::None;
  struct stat st{};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::None;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::RegularFile;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

int Folder::createFile(const std::string& name, std::unique_ptr<File>& out, Permissions permissions) const {
  if (fd_ < 0 || !plainName(name)) return kOpenFailed;
  const bool priv = permissions == Permissions::Private;
  const int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, priv ? 0600 : 0666);
  if (fd < 0) {
    if (errno == EEXIST) return kAlreadyExists;
    return errno == ENOENT || errno == ENOTDIR ? kNoFolder : kOpenFailed;
  }
  // The umask can take bits from the mode given to openat(): 0277 turns 0600 into 0400.
  if (priv) (void)::fchmod(fd, 0600);
  out = PosixFile::adopt(fd);
  return 0;
}

int Folder::removeEntry(const std::string& name) const {
  if (fd_ < 0 || !plainName(name)) return kWriteFailed;
  ioPoint(IoKind::Remove);
  // With flag 0, unlinkat() refuses a folder, which ends as kWriteFailed.
  if (::unlinkat(fd_, name.c_str(), 0) == 0) return 0;
  return errno == ENOENT ? kNoSuchFile : kWriteFailed;
}

}  // namespace zeq::files
