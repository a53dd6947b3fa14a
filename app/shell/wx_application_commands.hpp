#pragma once
// What the application's commands open on wx: the active child frame as the update
// rules read it, the add-files and import dialogs, a busy cursor, print setup's dialog,
// the About box and the division titles window.

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "app/shell/application_commands.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxDocMDIParentFrame;

namespace zeq::ui {

// The About box (dialog 100): the program's name in the interface language, its version,
// what it does and the copyright line, and OK.
class WxAboutBox final : public wxDialog {
 public:
  WxAboutBox(wxWindow* parent, const strings::ResourceBundle& bundle, const std::string& version);
};

class WxCommandWindows final : public CommandWindowsPort {
 public:
  struct Parts {
    std::function<wxDocMDIParentFrame*()> mainFrame;  // the dialogs' parent
    const strings::ResourceBundle* bundle = nullptr;
    std::string version;
    std::function<void()> openDivisionTitles;
  };
  explicit WxCommandWindows(Parts parts) : parts_(std::move(parts)) {}

  ActiveFrame activeFrame() override;
  FileDialogResult chooseFilesToAdd(const FileDialogSetup& setup, AddFilesPreview& preview) override;
  FileDialogResult chooseDocumentsToImport(const FileDialogSetup& setup) override;
  void whileBusy(const std::function<void()>& work) override;
  void showAbout() override;
  void openDivisionTitles() override;
  std::optional<std::string> choosePrinter(const std::vector<std::string>& names, const std::string& current) override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
