#pragma once
// The project export dialog (template 224) on wx; the logic is the core's
// (project_export.hpp).

#include <map>
#include <memory>

#include <wx/dialog.h>

#include "dialogs/project_export.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxCheckBox;

namespace zeq::ui {

class WxRadioGroup;

class WxProjectExportDialog : public wxDialog {
 public:
  WxProjectExportDialog(wxWindow* parent, ProjectExport& core, const strings::ResourceBundle* bundle);
  ~WxProjectExportDialog() override;
  // Modal: true after OK (the core has written its record).
  bool run();

  void onVariant();
  void onOk();

 private:
  void read();
  void refresh();

  ProjectExport& core_;
  std::unique_ptr<WxRadioGroup> sections_;
  std::unique_ptr<WxRadioGroup> variants_;
  std::map<int, wxCheckBox*> boxes_;
};

// Runs the dialog over `parent`: true after OK.
bool runProjectExport(wxWindow* parent, ProjectExport& core, const strings::ResourceBundle* bundle);

}  // namespace zeq::ui
