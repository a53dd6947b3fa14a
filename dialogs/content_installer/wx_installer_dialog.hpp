#pragma once
// The master content installer's windows: template 318 built in code (a tab strip over
// the one shared set of controls, as the core has one set for all tabs), the progress
// window as an application-modal wxProgressDialog (it pumps the events, reports Cancel
// and keeps the installer disabled during the run), and the start-up road's installer
// port, which runs the dialog over an opened master project.

#include <array>
#include <functional>
#include <memory>

#include <wx/dialog.h>

#include "dialogs/content_installer/installer_core.hpp"
#include "dialogs/wx_dir_select_dialog.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxButton;
class wxCheckBox;
class wxNotebook;
class wxProgressDialog;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace zeq {
class AppContext;
}

namespace zeq::ui {

class WxInstallProgress final : public InstallProgress {
 public:
  WxInstallProgress(wxWindow* parent, const strings::ResourceBundle* bundle) : parent_(parent), bundle_(bundle) {}
  ~WxInstallProgress() override;
  bool create() override;
  void setRange(int total) override;
  void setPosition(int position) override;
  void setCurrent(int done, int total, const std::string& section) override;
  // The text under the bar, as last shown.
  const wxString& currentText() const { return current_; }
  bool pump() override;
  void destroy() override;
  wxProgressDialog* window() const { return dialog_; }
  void setParent(wxWindow* parent) { parent_ = parent; }

 private:
  wxWindow* parent_;
  const strings::ResourceBundle* bundle_;
  wxProgressDialog* dialog_ = nullptr;
  int range_ = 100;
  int position_ = 0;
  wxString current_;
  bool cancelled_ = false;
};

class WxInstallerDialog final : public wxDialog {
 public:
  WxInstallerDialog(wxWindow* parent, AutostartInstaller& core, const strings::ResourceBundle* bundle);
  // Shows it modally until OK (after the run) or Cancel.
  void run();
  // Copies the core's state into the controls.
  void show();

  wxNotebook* tabs() const { return tabs_; }
  AutostartInstaller& core() { return core_; }

 private:
  void onOk();

  AutostartInstaller& core_;
  wxNotebook* tabs_ = nullptr;
  std::array<wxCheckBox*, kFormatCount> boxes_{};
  wxTextCtrl* english_ = nullptr;
  wxTextCtrl* french_ = nullptr;
  wxButton* browseEnglish_ = nullptr;
  wxButton* browseFrench_ = nullptr;
  wxRadioButton* plainList_ = nullptr;
  wxRadioButton* numbered_ = nullptr;
  wxCheckBox* mirror_ = nullptr;
  wxStaticText* note_ = nullptr;
};

// The installer behind start-up's port: the dialog over the opened master project with
// the run's store, settings, messages and bundle.
class WxInstallerPort final : public InstallerPort {
 public:
  struct Parts {
    std::function<AppContext*()> context;
    std::function<const strings::ResourceBundle*()> bundle;
    std::function<int()> language;
  };
  explicit WxInstallerPort(Parts parts) : parts_(std::move(parts)) {}
  void run(int slot) override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
