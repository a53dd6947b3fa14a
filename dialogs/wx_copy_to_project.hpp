#pragma once
// The copy to project dialog (template 219) on wx, and the copy command's port over it;
// the logic is the core's (copy_to_project.hpp, app/section_copying.hpp).

#include <functional>
#include <memory>
#include <optional>

#include <wx/dialog.h>

#include "app/section_copying.hpp"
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

// The copy command's port: the dialog over the main window; the new project and the
// list's place come from the documents.
class WxSectionCopyingUi final : public SectionCopyingUi {
 public:
  struct Parts {
    std::function<wxWindow*()> parent;
    std::function<const strings::ResourceBundle*()> bundle;
    std::function<std::optional<OpenDocument>(CVantorqPView&)> openNewProject;
    std::function<ListPoint(CVantorqPView&)> listOrigin;
  };
  explicit WxSectionCopyingUi(Parts parts) : parts_(std::move(parts)) {}
  bool runCopyToProject(CopyToProject& dialog) override;
  std::optional<OpenDocument> openNewProject(CVantorqPView& view) override;
  ListPoint listOrigin(CVantorqPView& view) override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
