#include "ui/linked_projects.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/regular_file.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_filter.hpp"

namespace zeq::ui {

namespace {

constexpr std::int32_t kLinkSectionKind = 4;
constexpr int kReadOnly = 1;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDrive(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

bool isRelative(const std::string& s) {
  if (s.size() >= 2 && s[0] == '.' && isSeparator(s[1])) return true;
  return !hasDrive(s) && !(!s.empty() && isSeparator(s[0]));
}

// Only a regular file reaches the store: the check opens without following a link at
// the name and without waiting on a FIFO.
bool isRegularFile(const std::string& path) {
  const int fd = files::openRegularFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Opens one linked project read-only and loads its tables: its slot, or 0.
int openLinkedProject(ZEQPIO& store, const std::string& path) {
  int linked = 0;
  const int rc = store.openProjectFile(path, kReadOnly, linked);
  if ((rc != 0 && rc != rc::kOpenedReadOnly) || linked == 0) {
    // An open that failed after it took a slot gives it back.
    if (linked != 0 && store.checkSlot(linked) == 0) store.closeProject(linked);
    return 0;
  }
  if (store.loadProjectTables(linked) == 0) return linked;
  // A project opened but not loaded still holds its file's lock: it is closed again.
  if (store.checkSlot(linked) == 0) store.closeProject(linked);
  return 0;
}

}  // namespace

std::optional<std::string> linkedProjectPath(const std::string& stored, const std::string& linkingProjectPath) {
  if (stored.empty()) return std::nullopt;
  files::MappedPath mapped;
  if (isRelative(stored)) {
    mapped = files::mapStoredPath(stored, files::folderOf(linkingProjectPath));
  } else if (stored[0] == '/' && stored.find('\\') == std::string::npos) {
    if (!files::pathExists(stored)) return std::nullopt;
    return stored;
  } else {
    mapped = files::mapStoredPath(stored, "/");
  }
  if (mapped.rc != 0) return std::nullopt;
  return mapped.path;
}

int openLinkedProjects(ZEQPIO& store, int slot) {
  if (store.checkSlot(slot) != 0) return 0;
  const std::string linkingPath = store.slot(slot).path;
  SectionFilter links;
  links.clear();
  links.add(9, 12, 255, 0);
  links.items[0].kind = kLinkSectionKind;
  int opened = 0;
  for (SectionHandle h = store.findFirstSection(slot, true, links); !h.isNone();
       h = store.findNextSection(h, true, links)) {
    std::string stored;
    if (store.readSectionRecordText(h, stored) != 0) continue;
    const std::optional<std::string> path = linkedProjectPath(stored, linkingPath);
    if (!path || !isRegularFile(*path)) continue;
    const int linked = openLinkedProject(store, *path);
    if (linked == 0) continue;
    store.setLinkedProjectSlot(h, linked);
    ++store.slot(linked).linkRefCount;
    ++opened;
  }
  return opened;
}

}  // namespace zeq::ui
