#include "platform/files/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/files/file.hpp"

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
  ::close(fd);
  return rc == 0 ? 0 : kWriteFailed;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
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
