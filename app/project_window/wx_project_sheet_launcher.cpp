/*
 * Opens the project property sheet for one project view as a modal dialog. showProjectSheet()
 * gathers what the dialog needs into ProjectSheetServices, builds the sheet from it, then the
 * window over the sheet. The services carry pointers to the store, prompts and fonts rather than
 * copies, so these must stay alive until doModal() returns.
 */
#include "app/project_window/wx_project_sheet_launcher.hpp"

#include "app/project_window/project_list_view.hpp"
#include "app/shell/application.hpp"
#include "store/app_context.hpp"

namespace zeq::ui {

// fonts_ is made from the member parent_, as the parameter has been moved from by then; this needs
// parent_ to be declared before fonts_ in the class.
WxProjectSheetLauncher::WxProjectSheetLauncher(CVantorqApp& app, std::function<wxWindow*()> parent,
                                               const strings::ResourceBundle* bundle)
    : app_(app),
      parent_(std::move(parent)),
      bundle_(bundle),
      prompts_(std::make_unique<AppOpenPrompts>(app)),
      fonts_(parent_) {}

WxProjectSheetLauncher::~WxProjectSheetLauncher() = default;

namespace {
// The view's own header document, which it closes itself.
class ViewHeaderDocument final : public HeaderDocumentCloser {
 public:
  explicit ViewHeaderDocument(CVantorqPView& view) : view_(view) {}
  void closeHeaderDocument() override { view_.closeHeaderDocument(); }

 private:
  CVantorqPView& view_;
};
}  // namespace

void WxProjectSheetLauncher::showProjectSheet(CVantorqPView& view, const std::string&) {
  if (!app_.hasContext()) return;
  // Declared before the sheet and so destroyed after it: the services may hold its address for the
  // whole dialog.
  ViewHeaderDocument viewHeader(view);
  AppContext& context = app_.context();
  ProjectSheetServices services;
  services.store = &context.store();
  services.settings = context.sysio();
  services.questions = &app_.questions();
  services.bus = &context.messages();
  services.strings = bundle_ ? &bundle_->strings() : nullptr;
  services.language = app_.interfaceLanguage;
  services.fonts = &fonts_;
  services.prompts = prompts_.get();
  services.headerDocument = headerDocumentOf ? headerDocumentOf(view) : &viewHeader;
  services.numberStyle = view.filler ? view.filler->numberForm : -1;
  services.helpFile = app_.helpFilePath;
  services.help = app_.helpServices();
  ProjectPropertySheet sheet(view.slot(), services);
  if (!sheet.built()) return;
  WxProjectPropertySheet window(parent_ ? parent_() : nullptr, sheet, bundle_);
  if (onShow) onShow(window);
  sheet.doModal(window);
}

}  // namespace zeq::ui
