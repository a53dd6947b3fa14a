#include "platform/converters/converter_module.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/trace/trace.hpp"

namespace zeq::converters {

namespace {

constexpr std::string_view kComponent = "ConverterLoader";

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == ::getuid() || st.st_uid == 0; }

bool writableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The folder that holds the converter folder: anyone who can write it can swap the
// folders below it, unless it is sticky (then only the owner of an entry may rename it).
bool ancestorSafe(const struct stat& st, const std::string& what, std::string& why) {
  if (!ownedByUserOrRoot(st)) {
    why = what + " belongs to neither the user nor root";
    return false;
  }
  if (writableByOthers(st) && (st.st_mode & S_ISVTX) == 0) {
    why = what + " can be written by group or others and is not sticky";
    return false;
  }
  return true;
}

bool ownerAndModeSafe(const struct stat& st, const std::string& what, std::string& why) {
  if (!ownedByUserOrRoot(st)) {
    why = what + " belongs to neither the user nor root";
    return false;
  }
  if (writableByOthers(st)) {
    why = what + " can be written by group or others";
    return false;
  }
  return true;
}

enum class OpenResult { Opened, Missing, Refused };

// Why opening `what` failed: a link (O_NOFOLLOW refuses it), or the system's reason.
std::string openFailure(const std::string& what, int err) {
  if (err == ELOOP || err == ENOTDIR) return what + " is a link or not a folder";
  return what + " cannot be opened: " + std::strerror(err);
}

// The converter folder opened from the root down without following a link, each folder
// on the way checked on its descriptor. A descriptor of the folder, or -1 with the result.
int openFolder(const std::string& folder, OpenResult& result, std::string& why) {
  result = OpenResult::Refused;
  if (folder.empty() || folder.front() != '/') {
    why = "folder " + folder + " is not absolute";
    return -1;
  }
  std::vector<std::string> parts;
  for (std::size_t at = 1; at <= folder.size();) {
    const std::size_t slash = std::min(folder.find('/', at), folder.size());
    std::string part = folder.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      why = "folder " + folder + " names a parent folder";
      return -1;
    }
    parts.push_back(std::move(part));
  }

  constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open("/", kFolderFlags);
  if (fd < 0) {
    why = openFailure("folder /", errno);
    return -1;
  }
  std::string reached = "/";
  for (std::size_t i = 0;; ++i) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      why = "folder " + reached + " cannot be examined: " + std::strerror(errno);
      ::close(fd);
      return -1;
    }
    const bool last = i == parts.size();
    if (!(last ? ownerAndModeSafe(st, "folder " + reached, why) : ancestorSafe(st, "folder " + reached, why))) {
      ::close(fd);
      return -1;
    }
    if (last) break;
    const int next = ::openat(fd, parts[i].c_str(), kFolderFlags);
    const int err = errno;
    ::close(fd);
    reached = (reached == "/" ? "" : reached) + "/" + parts[i];
    if (next < 0) {
      if (err == ENOENT) result = OpenResult::Missing;
      why = openFailure("folder " + reached, err);
      return -1;
    }
    fd = next;
  }
  result = OpenResult::Opened;
  return fd;
}

// The module file in the converter folder, opened without following a link and checked
// on its descriptor.
int openModuleFile(const std::string& folder, const std::string& fileName, OpenResult& result, std::string& why) {
  const int dir = openFolder(folder, result, why);
  if (dir < 0) return -1;
  const std::string path = (folder == "/" ? "" : folder) + "/" + fileName;
  // O_NONBLOCK: a FIFO under the name must not hang the open.
  const int fd = ::openat(dir, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int err = errno;
  ::close(dir);
  if (fd < 0) {
    result = err == ENOENT ? OpenResult::Missing : OpenResult::Refused;
    why =
        err == ELOOP ? "module " + path + " is a link" : "module " + path + " cannot be opened: " + std::strerror(err);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "module " + path + " is not a regular file";
  } else if (ownerAndModeSafe(st, "module " + path, why)) {
    result = OpenResult::Opened;
    return fd;
  }
  ::close(fd);
  result = OpenResult::Refused;
  return -1;
}

// The descriptors the dynamic loader knows the loaded modules by, one per module file.
// The loader hands out an already loaded module for the name it was opened as, so that
// name (/proc/self/fd/N) must go on naming the same file for as long as the module stays
// loaded: its descriptor is kept open until the module is unloaded (one with unique
// symbols never is), and a later load of the same file goes through it rather than
// through a descriptor of its own.
struct LoadedFile {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  int fd = -1;
  int users = 0;  // ConverterModule objects over it
};
std::mutex loadedMutex;
std::vector<LoadedFile> loadedFiles;

std::vector<LoadedFile>::iterator findLoaded(unsigned long long device, unsigned long long inode) {
  return std::find_if(loadedFiles.begin(), loadedFiles.end(),
                      [&](const LoadedFile& f) { return f.device == device && f.inode == inode; });
}

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

// ---- CheckedModuleFile

CheckedModuleFile::~CheckedModuleFile() {
  if (fd_ >= 0) ::close(fd_);
}

CheckedModuleFile::CheckedModuleFile(CheckedModuleFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

CheckedModuleFile& CheckedModuleFile::operator=(CheckedModuleFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

int CheckedModuleFile::release() { return std::exchange(fd_, -1); }

// ---- ConverterModule

ConverterModule::~ConverterModule() {
  std::lock_guard lock(loadedMutex);
  if (handle_ != nullptr) ::dlclose(handle_);
  const auto loaded = findLoaded(device_, inode_);
  if (loaded == loadedFiles.end() || --loaded->users > 0) return;
  if (void* still = ::dlopen(procPath_.c_str(), RTLD_LAZY | RTLD_NOLOAD); still != nullptr) {
    ::dlclose(still);
    return;
  }
  ::close(loaded->fd);
  loadedFiles.erase(loaded);
}

int ConverterModule::acceptsFile(const std::string& path) const {
  if (isFormatCorrect == nullptr) return 0;
  std::string name = path;
  ZeqConverterBlock fileBlock{name.data(), name.size() + 1, name.size()};
  std::vector<char> className(ZEQ_CONVERTER_CLASS_NAME_SIZE, 0);
  ZeqConverterBlock classBlock{className.data(), className.size(), 0};
  return isFormatCorrect(&fileBlock, &classBlock) == 1 ? 1 : 0;
}

std::string ConverterModule::describeResult(int32_t result) const {
  if (errorText != nullptr) {
    char text[512] = {};
    const int32_t n = errorText(result, text, sizeof text);
    text[sizeof text - 1] = '\0';
    if (n > 0 && text[0] != '\0') return text;
  }
  const std::size_t slash = path_.find_last_of('/');
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  return "the converter " + name + " failed with result " + std::to_string(result);
}

// ---- ConverterLoader

ConverterLoader::ConverterLoader(std::vector<std::string> folders, std::string applicationName)
    : applicationName_(std::move(applicationName)) {
  for (auto& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folders_.push_back(std::move(folder));
  }
  std::transform(applicationName_.begin(), applicationName_.end(), applicationName_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

CheckedModuleFile ConverterLoader::open(const std::string& fileName) const {
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
      fileName.find('\0') != std::string::npos)
    return {};
  for (const auto& folder : folders_) {
    OpenResult result = OpenResult::Refused;
    std::string why;
    const int fd = openModuleFile(folder, fileName, result, why);
    const std::string path = (folder == "/" ? "" : folder) + "/" + fileName;
    if (result == OpenResult::Opened) return CheckedModuleFile(fd, path);
    if (result == OpenResult::Refused) trace::line(kComponent, "refused " + path + ": " + why);
  }
  return {};
}

std::string ConverterLoader::findModule(const std::string& fileName) const {
  const CheckedModuleFile file = open(fileName);
  return file.valid() ? file.path() : std::string();
}

std::unique_ptr<ConverterModule> ConverterLoader::load(const std::string& fileName) const {
  return load(open(fileName));
}

std::unique_ptr<ConverterModule> ConverterLoader::load(CheckedModuleFile file) const {
  if (!file.valid()) return nullptr;
  const std::string path = file.path();
  struct stat st{};
  if (::fstat(file.fd(), &st) != 0) {
    trace::line(kComponent, "cannot load " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  const auto device = static_cast<unsigned long long>(st.st_dev);
  const auto inode = static_cast<unsigned long long>(st.st_ino);
  std::unique_ptr<ConverterModule> module;
  {
    std::lock_guard lock(loadedMutex);
    // The same file loaded before: through the descriptor the loader knows it by (the
    // same file as the one just checked).
    auto loaded = findLoaded(device, inode);
    const std::string procPath = procPathOf(loaded != loadedFiles.end() ? loaded->fd : file.fd());
    ::dlerror();
    void* handle = ::dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* err = ::dlerror();
      trace::line(kComponent, "cannot load " + path + ": " + (err ? err : "unknown error"));
      return nullptr;
    }
    if (loaded == loadedFiles.end()) loaded = loadedFiles.insert(loadedFiles.end(), {device, inode, file.release(), 0});
    ++loaded->users;
    module.reset(new ConverterModule(handle, device, inode, procPath, path));
  }
  void* handle = module->handle_;
  // dlsym gives an object pointer; the entry points are functions of the stated types.
  auto bind = [&](const char* name, bool optional) {
    ::dlerror();
    void* sym = ::dlsym(handle, name);
    if (sym == nullptr && !optional) {
      const char* err = ::dlerror();
      trace::line(kComponent, path + " has no " + name + (err ? std::string(": ") + err : std::string()));
    }
    return sym;
  };
  module->initConverter = reinterpret_cast<ZeqInitConverter32>(bind("InitConverter32", false));
  module->isFormatCorrect = reinterpret_cast<ZeqIsFormatCorrect32>(bind("IsFormatCorrect32", false));
  module->foreignToRtf = reinterpret_cast<ZeqForeignToRtf32>(bind("ForeignToRtf32", false));
  module->rtfToForeign = reinterpret_cast<ZeqRtfToForeign32>(bind("RtfToForeign32", false));
  module->errorText = reinterpret_cast<ZeqConverterErrorText32>(bind("ConverterErrorText32", true));
  if (module->initConverter != nullptr) module->initConverter(nullptr, applicationName_.c_str());
  return module;
}

}  // namespace zeq::converters
