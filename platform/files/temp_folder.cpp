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
  struct stat st {};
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

// The process id a name carries after the prefix, followed by "-"; 0 when it has none.
long processIdIn(std::string_view name, const std::string& prefix, const std::string& suffix) {
  if (name.size() < prefix.size() + suffix.size() + 2) return 0;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  long pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i) pid = pid * 10 + (name[i] - '0');
  return i > 0 && i < name.size() && name[i] == '-' ? pid : 0;
}

// Gone: no process of that id exists. EPERM means one exists that we may not signal.
bool processGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string ownPrefix(const std::string& prefix) {
  return prefix + std::to_string(static_cast<long>(::getpid())) + "-";
}

int removeEndedProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return 0;
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir.get())) {
    const long pid = processIdIn(d->d_name, prefix, suffix);
    if (pid != 0 && pid != static_cast<long>(::getpid()) && processGone(pid)) names.emplace_back(d->d_name);
  }
  int removed = 0;
  for (const std::string& name : names) {
    if (removeLockedFile((folder == "/" ? "" : folder) + "/" + name) == 0) ++removed;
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
  return (base == "/" ? "" : base) + "/" + programName() + "-" + std::to_string(static_cast<unsigned long>(::geteuid()));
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

int createPrivateTempFile(const std::string& prefix, const std::string& suffix,
                          std::string& outPath, std::unique_ptr<File>& outFile) {
  // The name must stay a plain name inside the private folder.
  for (const std::string* part : {&prefix, &suffix}) {
    if (part->find('/') != std::string::npos || part->find('\0') != std::string::npos)
      return kNoTempName;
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
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? kNoSuchFile : kOpenFailed;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return kOpenFailed;
  return removeFile(path);
}

}  // namespace zeq::files
