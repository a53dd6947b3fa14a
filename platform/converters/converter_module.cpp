#include "platform/converters/converter_module.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/trace/trace.hpp"

namespace zeq::converters {

namespace {

constexpr std::string_view kComponent = "ConverterLoader";

bool ownerAndModeSafe(const struct stat& st, const std::string& what, std::string& why) {
  if (st.st_uid != ::getuid() && st.st_uid != 0) {
    why = what + " belongs to neither the user nor root";
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = what + " can be written by group or others";
    return false;
  }
  return true;
}

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool folderSafe(const std::string& folder, std::string& why) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "folder " + folder + " is missing";
    return false;
  }
  return ownerAndModeSafe(st, "folder " + folder, why);
}

}  // namespace

bool moduleIsTrusted(const std::string& path, std::string& why) {
  if (path.empty() || path.front() != '/') {
    why = "path " + path + " is not absolute";
    return false;
  }
  if (!folderSafe(parentOf(path), why)) return false;
  // A link is judged by what it leads to, and by the folder that holds the target.
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    why = "module " + path + " cannot be resolved: " + std::strerror(errno);
    return false;
  }
  const std::string target(resolved);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "module " + target + " is not a regular file";
    return false;
  }
  if (!ownerAndModeSafe(st, "module " + target, why)) return false;
  if (target != path && !folderSafe(parentOf(target), why)) return false;
  return true;
}

ConverterModule::~ConverterModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

int ConverterModule::acceptsFile(const std::string& path) const {
  if (isFormatCorrect == nullptr) return 0;
  std::string name = path;
  ZeqConverterBlock fileBlock{name.data(), name.size() + 1, name.size()};
  std::vector<char> className(ZEQ_CONVERTER_CLASS_NAME_SIZE, 0);
  ZeqConverterBlock classBlock{className.data(), className.size(), 0};
  return isFormatCorrect(&fileBlock, &classBlock) == 1 ? 1 : 0;
}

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

std::string ConverterLoader::findModule(const std::string& fileName) const {
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
      fileName.find('\0') != std::string::npos)
    return {};
  for (const auto& folder : folders_) {
    const std::string path = (folder == "/" ? "" : folder) + "/" + fileName;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string why;
    if (!moduleIsTrusted(path, why)) {
      trace::line(kComponent, "refused " + path + ": " + why);
      continue;
    }
    return path;
  }
  return {};
}

std::unique_ptr<ConverterModule> ConverterLoader::load(const std::string& fileName) const {
  const std::string path = findModule(fileName);
  if (path.empty()) return nullptr;
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = ::dlerror();
    trace::line(kComponent, "cannot load " + path + ": " + (err ? err : "unknown error"));
    return nullptr;
  }
  std::unique_ptr<ConverterModule> module(new ConverterModule(handle, path));
  // dlsym gives an object pointer; the entry points are functions of the stated types.
  auto bind = [&](const char* name) {
    ::dlerror();
    void* sym = ::dlsym(handle, name);
    if (sym == nullptr) {
      const char* err = ::dlerror();
      trace::line(kComponent, path + " has no " + name + (err ? std::string(": ") + err : std::string()));
    }
    return sym;
  };
  module->initConverter = reinterpret_cast<ZeqInitConverter32>(bind("InitConverter32"));
  module->isFormatCorrect = reinterpret_cast<ZeqIsFormatCorrect32>(bind("IsFormatCorrect32"));
  module->foreignToRtf = reinterpret_cast<ZeqForeignToRtf32>(bind("ForeignToRtf32"));
  module->rtfToForeign = reinterpret_cast<ZeqRtfToForeign32>(bind("RtfToForeign32"));
  if (module->initConverter != nullptr) module->initConverter(nullptr, applicationName_.c_str());
  return module;
}

}  // namespace zeq::converters
