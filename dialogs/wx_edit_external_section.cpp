/*
 * Shows the fields of an external section for editing and leaves the decisions to an
 * EditExternalSection core, which holds the form and the enabled states. onOptionB() and onOk()
 * first read the controls into core_.form and then call the core; while the dialog stays open,
 * refresh() fills the controls again from the core. The core is held by reference, so it must
 * outlive the dialog.
 */
#include "dialogs/wx_edit_external_section.hpp"

#include <wx/sizer.h>

#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = external_ids;

namespace {

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kEditDialog) : nullptr;
}

}  // namespace

WxEditExternalSectionDialog::WxEditExternalSectionDialog(wxWindow* parent, EditExternalSection& core,
                                                         const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString(), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      core_(core),
      fields_(this, textsOf(bundle), WxExternalSectionFields::Kind::edit) {
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(fields_.sizer(), 1, wxEXPAND | wxALL, 12);
  whole->Add(okCancelButtons(this, textsOf(bundle), true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(whole);
  CentreOnParent();

  // The core prepares its form before the first refresh(), and the handlers are bound only after
  // it, so this first fill cannot run onOptionB().
  core_.onInitDialog();
  refresh();

  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onOptionB(); }, ids::kOptionB);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

bool WxEditExternalSectionDialog::run() { return ShowModal() == wxID_OK; }

void WxEditExternalSectionDialog::refresh() {
  fields_.show(core_.form);
  fields_.enable(core_.enabled);
}

void WxEditExternalSectionDialog::onOptionB() {
  fields_.read(core_.form);
  core_.onOptionBClicked();
  refresh();
}

void WxEditExternalSectionDialog::onOk() {
  fields_.read(core_.form);
  // A refusal keeps the dialog open, and the refresh below shows whatever the core changed.
  if (core_.onOk()) {
    finishDialog(*this, wxID_OK);
    return;
  }
  refresh();
}

void WxEditExternalSectionDialog::onCancel() { finishDialog(*this, wxID_CANCEL); }

}  // namespace zeq::ui
