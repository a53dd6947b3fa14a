#pragma once
// The folder picker (DirSelectDialog): the user chooses an existing folder, starting at
// the one the caller names. The browsing itself is the owner's FolderBrowser (the wx
// adapter: wx_dir_select_dialog), so that callers' tests script the choice.

#include <string>

namespace zeq::ui {

// The window side's browse-for-folder dialog, modal to the window it belongs to.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // Shows the dialog with `title` (none when null) opening on `initial`; true and the
  // chosen folder in `chosen`, or false when the user cancelled.
  virtual bool browse(const char* title, const std::string& initial, std::string& chosen) = 0;
};

class DirSelectDialog {
 public:
  // `title` may be null; the caller keeps it alive while the picker is used.
  DirSelectDialog(FolderBrowser& owner, const char* title) : owner_(owner), title_(title) {}

  // 1 and the chosen folder in `folder` (as the system names it: trailing blanks belong to
  // the name here), or 0 with `folder` untouched.
  int browseForFolder(std::string& folder);

 private:
  FolderBrowser& owner_;
  const char* title_;
};

}  // namespace zeq::ui
