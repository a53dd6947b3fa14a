#pragma once
// The copy to project dialog (template 219) on wx; the logic is the core's
// (copy_to_project.hpp).

#include <memory>

#include <wx/dialog.h>

#include "dialogs/copy_to_project.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxCheckBox;

namespace zeq::ui {

class WxRadioGroup;

class WxCopyToProjectDialog : public wxDialog {
 public:
  WxCopyToProjectDialog(wxWindow* parent, CopyToProject& core, const strings::ResourceBundle* bundle);
  ~WxCopyToProjectDialog() override;
  // Modal: true after OK (the core holds its results).
  bool run();

  void onTarget(bool newProject);
  void onOk();

 private:
  void read();
  void refresh();

  CopyToProject& core_;
  std::unique_ptr<WxRadioGroup> modes_;
  std::unique_ptr<WxRadioGroup> targets_;
  std::unique_ptr<WxRadioGroup> headerChecks_;
  std::unique_ptr<WxRadioGroup> formatChecks_;
  wxCheckBox* structured_ = nullptr;
};

// Runs the dialog over `parent`: true after OK.
bool runCopyToProject(wxWindow* parent, CopyToProject& core, const strings::ResourceBundle* bundle);

}  // namespace zeq::ui
