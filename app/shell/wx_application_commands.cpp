/*
 * Fills the About box from the resource bundle's dialog texts and opens the windows that the
 * application's commands ask for. The main window is fetched through a callback at each call and
 * not kept, so one that appears or goes later is seen correctly. Without that callback the dialogs
 * open with no parent and no frame counts as active.
 */
#include "app/shell/wx_application_commands.hpp"

#include <wx/docmdi.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/section_commands/wx_file_dialogs.hpp"
#include "app/shell/wx_print_setup.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {
// The description wraps at this width, so the box stays a box.
constexpr int kTextWidth = 360;
}  // namespace

WxAboutBox::WxAboutBox(wxWindow* parent, const strings::ResourceBundle& bundle, const std::string& version)
    : wxDialog(parent, wxID_ANY, wxString()) {
  // A bundle without this dialog gives null: the title then stays empty, and the same pointer goes
  // on to the control texts.
  const strings::DialogTexts* texts = bundle.dialog(strings::ids::kAboutDialog);
  if (texts) SetTitle(fromUtf8(texts->caption));
  auto* name = new wxStaticText(this, strings::ids::kProgramNameControl,
                                dialogControlText(texts, strings::ids::kProgramNameControl));
  name->SetFont(name->GetFont().Scaled(1.5f).Bold());
  auto* description = new wxStaticText(this, strings::ids::kDescriptionControl,
                                       dialogControlText(texts, strings::ids::kDescriptionControl));
  // Wrapped before the sizers measure it, since SetSizerAndFit takes the box's size from the label
  // as it stands.
  description->Wrap(FromDIP(kTextWidth));
  const std::string pattern = toUtf8(dialogControlText(texts, strings::ids::kVersionControl));
  auto* versionText =
      new wxStaticText(this, strings::ids::kVersionControl, fromUtf8(strings::substitute(pattern, {version})));
  auto* copyright = new wxStaticText(this, strings::ids::kCopyrightControl,
                                     dialogControlText(texts, strings::ids::kCopyrightControl));

  // At 100% scaling the gap is 12 pixels, which puts 24 under the description and 4 under the
  // version.
  const int gap = FromDIP(12);
  auto* words = new wxBoxSizer(wxVERTICAL);
  words->Add(name, 0, wxBOTTOM, gap);
  words->Add(description, 0, wxBOTTOM, 2 * gap);
  words->Add(versionText, 0, wxBOTTOM, gap / 3);
  words->Add(copyright, 0);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(words, 0, wxALL, 2 * gap);
  whole->Add(okCancelButtons(this, texts, false), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
  // The fit comes before the centring, which needs the final size.
  SetSizerAndFit(whole);
  CentreOnParent();
}

ActiveFrame WxCommandWindows::activeFrame() {
  wxDocMDIParentFrame* main = parts_.mainFrame ? parts_.mainFrame() : nullptr;
  if (!main || !main->GetActiveChild()) return {};
  WxProjectFrame* project = WxProjectFrame::activeIn(main);
  // A child frame that holds no project still counts as active, with a null core.
  return {true, project ? &project->core() : nullptr};
}

FileDialogResult WxCommandWindows::chooseFilesToAdd(const FileDialogSetup& setup, AddFilesPreview& preview) {
  return showAddFilesDialog(parts_.mainFrame ? parts_.mainFrame() : nullptr, setup, preview);
}

FileDialogResult WxCommandWindows::chooseDocumentsToImport(const FileDialogSetup& setup) {
  return showImportDialog(parts_.mainFrame ? parts_.mainFrame() : nullptr, setup);
}

void WxCommandWindows::whileBusy(const std::function<void()>& work) {
  // The cursor is restored when this object leaves scope, also if the work throws.
  wxBusyCursor busy;
  work();
}

void WxCommandWindows::showAbout() {
  if (!parts_.bundle) return;
  WxAboutBox box(parts_.mainFrame ? parts_.mainFrame() : nullptr, *parts_.bundle, parts_.version);
  box.ShowModal();
}

void WxCommandWindows::openDivisionTitles() {
  if (parts_.openDivisionTitles) parts_.openDivisionTitles();
}

std::optional<std::string> WxCommandWindows::choosePrinter(const std::vector<std::string>& names,
                                                           const std::string& current) {
  // The dialog takes its texts from the bundle, so without one the answer is no printer.
  if (!parts_.bundle) return std::nullopt;
  return choosePrinterOnWx(parts_.mainFrame ? parts_.mainFrame() : nullptr, *parts_.bundle, names, current);
}

}  // namespace zeq::ui
