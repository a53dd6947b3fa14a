#include "platform/files/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/files/file.hpp"
#include "platform/files/regular_file.hpp"

namespace zeq::files {

namespace {
// Atomic: a crash test's child process sets it while nothing else runs, but a reader on
// another thread must never see a torn pointer.
std::atomic<IoHook> gHook{nullptr};
}  // namespace

void setIoHook(IoHook hook) { gHook.store(hook); }

void ioPoint(IoKind kind, std::size_t& allowed) {
  if (IoHook h = gHook.load()) h(kind, allowed);
}

int renameFile(const std::string& from, const std::string& to) {
  ioPoint(IoKind::Rename);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : kWriteFailed;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  ioPoint(IoKind::Rename);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kAlreadyExists;
  if (errno != EINVAL && errno != ENOSYS) return kWriteFailed;
  // A file system without the no-replace rename: check, then rename.
  struct stat st{};
  if (::lstat(to.c_str(), &st) == 0) return kAlreadyExists;
  if (errno != ENOENT) return kWriteFailed;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : kWriteFailed;
}

int removeLockedFile(const std::string& path, const std::function<bool()>& retry) {
  if (path.find('\0') != std::string::npos) return kOpenFailed;
  // Opened for writing, so the lock is the exclusive one the editors and writers test.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kNoSuchFile : kOpenFailed;
  const std::unique_ptr<File> file = PosixFile::adopt(fd);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kOpenFailed;
  while (file->tryLockWholeFile() != 0) {
    if (!retry || !retry()) return kOpenFailed;
  }
  // The name must still be this file: removed while the lock keeps others out.
  struct stat now{};
  if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) return kNoSuchFile;
  return removeFile(path);
}

int removeFile(const std::string& path) {
  ioPoint(IoKind::Remove);
  if (::unlink(path.c_str()) == 0) return 0;
  return errno == ENOENT ? kNoSuchFile : kWriteFailed;
}

int syncFolderOf(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kWriteFailed;
  ioPoint(IoKind::FolderSync);
  int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc == 0) return 0;
  errno = err;
  return kWriteFailed;
}

PathKind pathKind(const std::string& path) {
  struct stat st{};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return PathKind::None;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  if (S_ISREG(st.st_mode)) return PathKind::RegularFile;
  return PathKind::Other;
}

bool pathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool mayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool pathIdentity(const std::string& path, FileIdentity& out) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  out = identityOf(st);
  return true;
}

int fileExistsWithSize(const std::string& path, std::uint64_t* outSize) {
  struct stat st{};
  const bool exists = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  if (outSize) *outSize = exists ? static_cast<std::uint64_t>(st.st_size) : 0;
  return exists ? 1 : 0;
}

int folderOfPathExists(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return isFolder(slash == std::string::npos ? "." : path.substr(0, slash + 1)) ? 1 : 0;
}

int createFolderPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 1;  // the current folder
  std::string folder = path.substr(0, slash + 1);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Each level from the top; levels that exist fail with EEXIST, which is fine. Whether
  // the folder now exists is what counts.
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') (void)::mkdir(folder.substr(0, i).c_str(), 0777);
  }
  return isFolder(folder) ? 1 : 0;
}

int copyTree(const std::string& from, const std::string& to, std::string* why) {
  namespace fs = std::filesystem;
  if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return kNoSuchFile;
  std::error_code ec;
  if (!fs::exists(from, ec)) return kNoSuchFile;
  const fs::path target(to);
  fs::create_directories(target.parent_path(), ec);
  if (ec) return kNoFolder;
  fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (!ec) return 0;
  if (why) *why = ec.message();
  return kWriteFailed;
}

int setFileTimes(const std::string& path, std::time_t time) {
  // Through the open file: a link put in its place is never followed, and what is timed is
  // what was opened. O_NONBLOCK: nothing here may wait on a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 1 : 0;
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  const int done = ::futimens(fd, times) == 0 ? 1 : 0;
  ::close(fd);
  return done;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Split at the last '/'. Unlike dirname/basename, a path ending in '/' has an empty name
// (it names a folder to put a file in), and folderOf(p) + "/" + fileNameOf(p) names the
// same file as p.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  std::size_t end = path.find_last_not_of('/', slash);
  if (end == std::string::npos) return "/";  // only slashes before the name
  return path.substr(0, end + 1);
}

std::string fileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zeq::files
