#include "platform/files/temp_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_ops.hpp"

namespace zeq::files {

namespace {

constexpr const char* kDefaultTempPrefix = "zxq";

std::string& programName() {
  static std::string name = "vantorq";
  return name;
}

// The folder the private one lives in. A relative or empty variable is ignored, as
// the base directory conventions ask.
std::string baseFolder() {
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') {
      std::string base = v;
      while (base.size() > 1 && base.back() == '/') base.pop_back();
      return base;
    }
  }
  return "/tmp";
}

// Accepts only a real directory of ours that no one else can enter. lstat, so a
// planted symbolic link is seen as one; nothing here ever changes a folder we did
// not just make.
FolderCheck judgeFolder(const std::string& path) {
  FolderCheck c;
  c.path = path;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    c.refusal = FolderRefusal::notMade;
    c.error = errno;
    return c;
  }
  c.mode = static_cast<unsigned>(st.st_mode & 07777);
  c.owner = static_cast<unsigned long>(st.st_uid);
  if (S_ISLNK(st.st_mode))
    c.refusal = FolderRefusal::symbolicLink;
  else if (!S_ISDIR(st.st_mode))
    c.refusal = FolderRefusal::notFolder;
  else if (st.st_uid != ::geteuid())
    c.refusal = FolderRefusal::notOurs;
  else if ((st.st_mode & 077) != 0)
    c.refusal = FolderRefusal::openToOthers;
  return c;
}

// When a process started, in clock ticks since the boot (field 22 of /proc/<pid>/stat);
// none when that cannot be read.
std::optional<unsigned long long> processStart(long pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t n = 0;
  do {
    n = ::read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  const std::string_view stat(buffer, static_cast<std::size_t>(n));
  // The command name may hold blanks and parentheses: the fields go on after the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t at = close + 1;
  // Field 3 (the state) is the first after it; the start is field 22.
  for (int field = 3; field < 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string_view::npos) return std::nullopt;
  }
  unsigned long long start = 0;
  std::size_t digits = 0;
  for (std::size_t i = at + 1; i < stat.size() && stat[i] >= '0' && stat[i] <= '9' && digits < 20; ++i, ++digits)
    start = start * 10 + static_cast<unsigned>(stat[i] - '0');
  if (digits == 0) return std::nullopt;
  return start;
}

// A digit run of at most `most` digits at the front of `text`, followed by "-"; how many
// bytes it took with its "-", 0 for none.
std::size_t numberThenDash(std::string_view text, std::size_t most, unsigned long long& out) {
  out = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < most; ++i)
    out = out * 10 + static_cast<unsigned>(text[i] - '0');
  return i > 0 && i < text.size() && text[i] == '-' ? i + 1 : 0;
}

// Who made a file, as its name tells (see ownPrefix): the process id, 0 when the name
// carries none, and the process's start when the name carries it too.
struct Maker {
  long pid = 0;
  std::optional<unsigned long long> start;
};
Maker makerIn(std::string_view name, const std::string& prefix, const std::string& suffix) {
  if (name.size() < prefix.size() + suffix.size() + 2) return {};
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return {};
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  unsigned long long pid = 0;
  const std::size_t taken = numberThenDash(name, 10, pid);
  if (taken == 0 || pid == 0 || pid > 0x7FFFFFFFu) return {};
  Maker m{static_cast<long>(pid), std::nullopt};
  // The random part that follows has no "-": a number and a "-" after the id is the start.
  unsigned long long start = 0;
  if (numberThenDash(name.substr(taken), 20, start) != 0) m.start = start;
  return m;
}

// Whether the process that made a file has ended: no process has its id, or the one
// that does started at another time (the id was given again). EPERM means one exists
// that we may not signal. Without a start in the name a live id counts as the maker.
bool processEnded(const Maker& m) {
  if (m.pid <= 0) return false;
  if (::kill(static_cast<pid_t>(m.pid), 0) != 0 && errno == ESRCH) return true;
  if (!m.start) return false;
  const std::optional<unsigned long long> now = processStart(m.pid);
  return now && *now != *m.start;
}

}  // namespace

std::string ownPrefix(const std::string& prefix) {
  // Read each time: a child made by fork has an id and a start of its own.
  const long pid = static_cast<long>(::getpid());
  std::string out = prefix + std::to_string(pid) + "-";
  if (const std::optional<unsigned long long> start = processStart(pid)) out += std::to_string(*start) + "-";
  return out;
}

namespace {
struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The names in `dir` of files made by a process other than this one that has ended.
std::vector<std::string> endedProcessNames(DIR* dir, const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir)) {
    const Maker maker = makerIn(d->d_name, prefix, suffix);
    if (maker.pid != 0 && maker.pid != static_cast<long>(::getpid()) && processEnded(maker))
      names.emplace_back(d->d_name);
  }
  return names;
}
}  // namespace

int removeEndedProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return 0;
  const std::vector<std::string> names = endedProcessNames(dir.get(), prefix, suffix);
  int removed = 0;
  for (const std::string& name : names) {
    if (removeLockedFile((folder == "/" ? "" : folder) + "/" + name) == 0) ++removed;
  }
  return removed;
}

namespace {
// The maker of a file named NAME + marker + maker + a number, or none.
Maker markedMaker(std::string_view name, const std::string& marker) {
  const std::size_t at = name.rfind(marker);
  if (at == std::string_view::npos || at == 0) return {};
  const std::size_t lastDash = name.rfind('-');
  if (lastDash == std::string_view::npos || lastDash < at || lastDash + 1 == name.size()) return {};
  for (std::size_t i = lastDash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return {};
  return makerIn(name, std::string(name.substr(0, at + marker.size())), "");
}
}  // namespace

int removeEndedProcessFilesMarked(const std::string& folder, const std::string& marker) {
  if (marker.empty()) return 0;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return 0;
  }
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir.get())) {
    const Maker maker = markedMaker(d->d_name, marker);
    if (maker.pid != 0 && maker.pid != static_cast<long>(::getpid()) && processEnded(maker))
      names.emplace_back(d->d_name);
  }
  int removed = 0;
  for (const std::string& name : names) {
    // Opened by its name in the folder, never through a link, without waiting on a FIFO;
    // for writing, so that the lock is the exclusive one writers and editors test.
    const int file =
        ::openat(::dirfd(dir.get()), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    const std::unique_ptr<File> held = PosixFile::adopt(file);
    struct stat st{};
    // Only a plain file of ours that lives nowhere else.
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
    if (held->tryLockWholeFile() != 0) continue;
    // The name must still be this file: removed while the lock keeps others out.
    struct stat now{};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
      continue;
    ioPoint(IoKind::Remove);
    if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

int removeEndedProcessPrivateFiles(const std::string& prefix, const std::string& suffix) {
  std::string folder;
  if (privateTempFolder(folder) != 0) return 0;
  // Everything below goes by the folder's descriptor: each name is looked at and removed
  // in that folder, never through a link. The folder is ours and closed to others
  // (privateTempFolder), so no one else can put another file at a name in between.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat self{};
  if (::fstat(fd, &self) != 0 || !S_ISDIR(self.st_mode) || self.st_uid != ::geteuid() || (self.st_mode & 077) != 0) {
    ::close(fd);
    return 0;
  }
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return 0;
  }
  const std::vector<std::string> names = endedProcessNames(dir.get(), prefix, suffix);
  int removed = 0;
  for (const std::string& name : names) {
    struct stat st{};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only a plain file of ours that lives nowhere else: a link (symbolic or hard) at
    // the name is not the run's file to throw away.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
    ioPoint(IoKind::Remove);
    if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

void setTempFolderProgramName(const std::string& name) { programName() = name; }

namespace {

// Makes `path` a private folder of ours when it is missing, and judges what is there.
FolderCheck makeAndJudgeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) {
    // A restrictive umask may leave it without our own rights; set them through a
    // descriptor of the folder just made, never by path.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fchmod(fd, 0700);
      ::close(fd);
    }
  } else if (errno != EEXIST) {
    FolderCheck c;
    c.refusal = FolderRefusal::notMade;
    c.path = path;
    c.error = errno;
    return c;
  }
  FolderCheck c = judgeFolder(path);
  // A refusal of a folder that is there is ours, not the system's, and leaves no error
  // number behind for a caller to show.
  errno = c.refusal == FolderRefusal::notMade ? c.error : 0;
  return c;
}

int makePrivateFolder(std::string path, std::string& outPath) {
  if (makeAndJudgeFolder(path).refusal != FolderRefusal::none) return kOpenFailed;
  outPath = std::move(path);
  return 0;
}

std::string privateTempFolderPath() {
  const std::string base = baseFolder();
  return (base == "/" ? "" : base) + "/" + programName() + "-" +
         std::to_string(static_cast<unsigned long>(::geteuid()));
}

}  // namespace

int privateTempFolder(std::string& outPath) { return makePrivateFolder(privateTempFolderPath(), outPath); }

namespace {

bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

int privateTempSubfolder(const std::string& name, std::string& outPath) {
  if (!isPlainName(name)) return kOpenFailed;
  std::string folder;
  if (int rc = privateTempFolder(folder); rc != 0) return rc;
  return makePrivateFolder(folder + "/" + name, outPath);
}

FolderCheck explainPrivateTempFolder(const std::string& subfolder) {
  FolderCheck c = makeAndJudgeFolder(privateTempFolderPath());
  if (c.refusal != FolderRefusal::none || subfolder.empty()) return c;
  if (!isPlainName(subfolder)) {
    c.refusal = FolderRefusal::notMade;
    c.path += "/" + subfolder;
    c.error = EINVAL;
    return c;
  }
  return makeAndJudgeFolder(c.path + "/" + subfolder);
}

std::string folderRefusalText(const FolderCheck& check) {
  const std::string folder = "the private folder " + check.path;
  switch (check.refusal) {
    case FolderRefusal::none: return {};
    case FolderRefusal::notMade:
      return folder + " cannot be made: " + std::strerror(check.error != 0 ? check.error : EIO);
    case FolderRefusal::symbolicLink: return folder + " is a symbolic link";
    case FolderRefusal::notFolder: return folder + " is not a folder";
    case FolderRefusal::notOurs: return folder + " belongs to another user";
    case FolderRefusal::openToOthers: return folder + " is open to others (mode " + folderModeText(check.mode) + ")";
  }
  return {};
}

std::string folderModeText(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

int createPrivateTempFile(const std::string& prefix, const std::string& suffix, std::string& outPath,
                          std::unique_ptr<File>& outFile) {
  // The name must stay a plain name inside the private folder.
  for (const std::string* part : {&prefix, &suffix}) {
    if (part->find('/') != std::string::npos || part->find('\0') != std::string::npos) return kNoTempName;
  }
  std::string folder;
  if (int rc = privateTempFolder(folder); rc != 0) return rc;

  std::string name = folder + "/" + prefix + "XXXXXX" + suffix;
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  // mkostemps opens with O_CREAT | O_EXCL: a planted name or symbolic link is refused
  // and another name tried.
  int fd = ::mkostemps(templ.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return kNoTempName;
  if (::fchmod(fd, 0600) != 0) {
    ::close(fd);
    ::unlink(templ.data());
    return kNoTempName;
  }
  outPath.assign(templ.data());
  outFile = PosixFile::adopt(fd);
  return 0;
}

int makeTempFileName(std::string& outPath, const char* prefix) {
  std::unique_ptr<File> file;
  std::string path;
  if (int rc = createPrivateTempFile(prefix ? prefix : kDefaultTempPrefix, "", path, file); rc != 0) return rc;
  file->close();
  outPath = std::move(path);
  return 0;
}

int tempFolderPath(std::string& out) {
  std::string folder;
  if (int rc = privateTempFolder(folder); rc != 0) return rc;
  out = folder + "/";
  return 0;
}

namespace {

// Viewer files stay until the program ends: the viewer reads them after we return.
// They are removed at exit, by the process that wrote them only (a forked child that
// exits must not take its parent's files away).
class ViewerFiles {
 public:
  ~ViewerFiles() {
    if (::getpid() != owner_) return;
    for (const auto& p : paths_) ::unlink(p.c_str());
  }
  void keep(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(path);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  pid_t owner_ = ::getpid();
};

ViewerFiles& viewerFiles() {
  static ViewerFiles files;
  return files;
}

}  // namespace

int writeViewerFile(std::string_view bytes, const std::string& baseName, std::string& outPath) {
  std::string path;
  std::unique_ptr<File> file;
  if (!baseName.empty()) {
    if (!isPlainName(baseName)) return kOpenFailed;
    std::string folder;
    if (int rc = tempFolderPath(folder); rc != 0) return rc;
    path = folder + baseName + ".txt";
    // Nothing of ours is there when this fails: nothing to keep.
    if (int rc = PosixFile::replacePrivate(path, file); rc != 0) return rc;
  } else if (createPrivateTempFile(kDefaultTempPrefix, ".txt", path, file) != 0) {
    return kNoTempName;
  }
  viewerFiles().keep(path);
  int rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (file->close() != 0 && rc == 0) rc = kWriteFailed;
  if (rc != 0) return kWriteFailed;
  outPath = std::move(path);
  return 0;
}

bool isInPrivateTempFolder(const std::string& path) {
  std::string folder;
  if (path.empty() || path.find('\0') != std::string::npos || privateTempFolder(folder) != 0) return false;
  const std::string name = fileNameOf(path);
  if (name.empty() || name == "." || name == "..") return false;
  const std::optional<std::string> base = canonicalPath(folder);
  const std::optional<std::string> parent = canonicalPath(folderOf(path));
  return base && parent && isInsideCanonical(*parent, *base);
}

int removePrivateTempFile(const std::string& path) {
  if (!isInPrivateTempFolder(path)) return kOpenFailed;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? kNoSuchFile : kOpenFailed;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return kOpenFailed;
  return removeFile(path);
}

}  // namespace zeq::files
