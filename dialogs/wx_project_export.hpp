#pragma once
// The project export dialog (template 224) on wx; the logic is the core's
// (project_export.hpp).

#include <functional>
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

// The export commands' dialog over the main window.
class WxSectionExportUi final : public SectionExportUi {
 public:
  WxSectionExportUi(std::function<wxWindow*()> parent, std::function<const strings::ResourceBundle*()> bundle)
      : parent_(std::move(parent)), bundle_(std::move(bundle)) {}
  bool runProjectExport(ProjectExport& dialog) override {
    return zeq::ui::runProjectExport(parent_ ? parent_() : nullptr, dialog, bundle_ ? bundle_() : nullptr);
  }

 private:
  std::function<wxWindow*()> parent_;
  std::function<const strings::ResourceBundle*()> bundle_;
};

}  // namespace zeq::ui
