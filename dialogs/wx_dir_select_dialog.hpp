#pragma once
// The folder picker's browsing as a wxDirDialog over an owner window.

#include "dialogs/dir_select_dialog.hpp"

class wxWindow;

namespace zeq::ui {

class WxFolderBrowser final : public FolderBrowser {
 public:
  explicit WxFolderBrowser(wxWindow* owner) : owner_(owner) {}
  bool browse(const char* title, const std::string& initial, std::string& chosen) override;
  void setOwner(wxWindow* owner) { owner_ = owner; }

 private:
  wxWindow* owner_;
};

}  // namespace zeq::ui
