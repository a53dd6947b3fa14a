/*
 * Asks for an existing folder in a modal picker; on cancel it returns false and leaves `chosen`
 * untouched.
 */
#include "dialogs/wx_dir_select_dialog.hpp"

#include <wx/dirdlg.h>

#include "ui/wx_text.hpp"

namespace zeq::ui {

bool WxFolderBrowser::browse(const char* title, const std::string& initial, std::string& chosen) {
  wxDirDialog dialog(owner_, title ? fromUtf8(title) : wxString(), fromUtf8(initial), wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = toUtf8(dialog.GetPath());
  return true;
}

}  // namespace zeq::ui
