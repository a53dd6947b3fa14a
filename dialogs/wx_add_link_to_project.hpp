#pragma once
// The add-link-to-project dialog (template 335) on wx, built in code with sizers and the
// template's control ids; the logic is the core's (add_link_to_project.hpp).

#include <memory>

#include <wx/dialog.h>

#include "dialogs/add_link_to_project.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "ui/wx_dialog_parts.hpp"

class wxCheckBox;
class wxTextCtrl;

namespace zeq::ui {

class WxAddLinkToProjectDialog : public wxDialog {
 public:
  WxAddLinkToProjectDialog(wxWindow* parent, AddLinkToProject& core, const strings::ResourceBundle* bundle);
  // Modal: true after OK (the core has written its record).
  bool run();

  void onBrowse();
  void onPathKind(bool relative);
  void onOk();
  void onCancel();

 private:
  void show();
  void read();

  AddLinkToProject& core_;
  wxTextCtrl* projectFile_ = nullptr;
  wxTextCtrl* title_ = nullptr;
  wxCheckBox* linkFlag_ = nullptr;
  std::unique_ptr<WxRadioGroup> linkType_, pathKind_;
  wxTextCtrl* linkPath_ = nullptr;
};

}  // namespace zeq::ui
