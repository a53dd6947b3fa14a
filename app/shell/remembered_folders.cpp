/*
 * Remembers a chosen file's folder by cutting the path after its last slash: "/a/b.spp" gives
 * "/a/".
 */
#include "app/shell/remembered_folders.hpp"

namespace zeq::ui {

bool rememberFolderOf(SystemPreferences::Path& field, const std::string& chosenFile) {
  const std::size_t slash = chosenFile.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string folder = chosenFile.substr(0, slash + 1);
  // One byte stays spare, so a 256-byte field takes at most 255 characters.
  if (folder.size() > sizeof(field.bytes) - 1) return false;
  field.assign(folder);
  return true;
}

}  // namespace zeq::ui
