#pragma once
// Paths stored in DOS form (a drive letter, "\" separators, a leading ".\") mapped into a
// base folder on this system, and the check that a mapped path stays inside its base.

#include <optional>
#include <string>

namespace zeq::files {

struct MappedPath {
  int rc = 0;        // 0 mapped; -40 a component is missing; -48 refused (".." or outside the base)
  std::string path;  // the host path (canonical when it exists)
};

// Drops a drive letter and leading separators of the stored form, turns "\" into "/",
// refuses ".." components and a path absolute in this system's form ("/..."), and looks
// each component up under `base` exactly, then without regard to
// ASCII case (several case-insensitive matches: the first in byte order). The canonical
// result (symbolic links resolved) must lie inside `base`.
MappedPath mapStoredPath(const std::string& stored, const std::string& base);

// True when `path`, resolved, lies inside `base` (resolved).
bool isInsideFolder(const std::string& path, const std::string& base);

// The path with every symbolic link, "." and ".." resolved; nullopt when some part of it
// does not exist.
std::optional<std::string> canonicalPath(const std::string& path);
// For canonical paths: true when `path` is `base` or lies below it.
bool isInsideCanonical(const std::string& path, const std::string& base);

// The entry of `folder` named `name`: exactly when it exists (a link too), else the first
// in byte order of the names equal to it without regard to ASCII case; nullopt when none.
std::optional<std::string> findEntryIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace zeq::files
