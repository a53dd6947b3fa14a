/*
 * Hands the browsed folder back, treating an empty choice like a cancel.
 */
#include "dialogs/dir_select_dialog.hpp"

namespace zeq::ui {

int DirSelectDialog::browseForFolder(std::string& folder) {
  std::string chosen;
  if (!owner_.browse(title_, folder, chosen) || chosen.empty()) return 0;
  folder = std::move(chosen);
  return 1;
}

}  // namespace zeq::ui
