#include "platform/files/dos_path.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files/file.hpp"

namespace zeq::files {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return b[i] == '\0';
}

}  // namespace

std::optional<std::string> canonicalPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool isInsideCanonical(const std::string& path, const std::string& base) {
  if (base == "/") return true;
  return path == base ||
         (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/');
}

std::optional<std::string> findEntryIgnoringCase(const std::string& folder, const std::string& name) {
  if (name.find('\0') != std::string::npos || folder.find('\0') != std::string::npos) return std::nullopt;
  struct stat st{};
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (!equalIgnoringAsciiCase(name, e->d_name)) continue;
    // std::string compares bytes as unsigned: the order does not hang on the locale or on
    // the order the folder lists its names in.
    if (!best || entry < *best) best = entry;
  }
  return best;
}

MappedPath mapStoredPath(const std::string& stored, const std::string& base) {
  MappedPath result;
  if (!stored.empty() && stored[0] == '/') {
    result.rc = kOpenFailed;
    return result;
  }
  std::size_t i = 0;
  if (stored.size() >= 2 && stored[1] == ':' &&
      ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z')))
    i = 2;
  // After a drive both separators lead to the drive's root, here the base.
  while (i < stored.size() && (stored[i] == '\\' || stored[i] == '/')) ++i;

  std::vector<std::string> components;
  std::string part;
  for (; i <= stored.size(); ++i) {
    const char c = i < stored.size() ? stored[i] : '\\';
    if (c != '\\' && c != '/') {
      part.push_back(c);
      continue;
    }
    if (part == "..") {
      result.rc = kOpenFailed;
      return result;
    }
    // No file name holds a NUL, and the system calls would stop at it.
    if (part.find('\0') != std::string::npos) {
      result.rc = kNoSuchFile;
      return result;
    }
    // "." (a leading ".\" among them) and empty components stay where they are.
    if (!part.empty() && part != ".") components.push_back(part);
    part.clear();
  }

  const std::optional<std::string> root = canonicalPath(base);
  if (!root) {
    result.rc = kNoSuchFile;
    return result;
  }

  std::string path = *root;
  std::size_t found = 0;
  for (; found < components.size(); ++found) {
    std::optional<std::string> entry = findEntryIgnoringCase(path, components[found]);
    if (!entry) break;
    path += (path == "/" ? "" : "/") + *entry;
  }

  // What exists is resolved and must stay inside the base: a symbolic link that leads
  // out is refused, wherever it sits.
  const std::optional<std::string> resolved = canonicalPath(path);
  if (!resolved) {  // a dangling link
    result.rc = kNoSuchFile;
    return result;
  }
  if (!isInsideCanonical(*resolved, *root)) {
    result.rc = kOpenFailed;
    return result;
  }
  result.path = *resolved;
  if (found < components.size()) {
    // The rest cannot be looked up; it is given as written, for a caller that creates it.
    for (std::size_t k = found; k < components.size(); ++k)
      result.path += (result.path == "/" ? "" : "/") + components[k];
    result.rc = kNoSuchFile;
  }
  return result;
}

bool isInsideFolder(const std::string& path, const std::string& base) {
  const std::optional<std::string> p = canonicalPath(path);
  const std::optional<std::string> b = canonicalPath(base);
  return p && b && isInsideCanonical(*p, *b);
}

}  // namespace zeq::files
