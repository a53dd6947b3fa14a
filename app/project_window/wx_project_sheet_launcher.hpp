#pragma once
// The launcher of the project-properties command (32779): the project property sheet of
// a project view over the application's context.

#include <functional>
#include <memory>
#include <string>

#include "app/shell/application_commands.hpp"
#include "dialogs/project_sheet/wx_project_property_sheet.hpp"
#include "platform/strings/resource_bundle.hpp"

namespace zeq::ui {

class AppOpenPrompts;
class CVantorqApp;

// The launcher of command 32779 over the application's context.
class WxProjectSheetLauncher final : public ProjectSheetPort {
 public:
  WxProjectSheetLauncher(CVantorqApp& app, std::function<wxWindow*()> parent, const strings::ResourceBundle* bundle);
  ~WxProjectSheetLauncher() override;
  void showProjectSheet(CVantorqPView& view, const std::string& caption) override;

  // The header document a change of layout kind closes; when not set, the view's own.
  std::function<HeaderDocumentCloser*(CVantorqPView&)> headerDocumentOf;
  // Called with the window before it is shown (tests drive it from here).
  std::function<void(WxProjectPropertySheet&)> onShow;

 private:
  CVantorqApp& app_;
  std::function<wxWindow*()> parent_;
  const strings::ResourceBundle* bundle_;
  std::unique_ptr<AppOpenPrompts> prompts_;
  WxFontChooser fonts_;
};

}  // namespace zeq::ui
