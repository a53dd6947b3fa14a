/*
 * Keeps a modal link form and its core in step. The constructor lays out the controls, lets the
 * core fill its form and copies that into the controls. After that the browse, path kind and OK
 * handlers each read the controls into the core's form, call the core, and show the form again
 * unless OK closes the dialog. Between events the newest input is only in the controls, so a
 * handler that skipped the read would lose it at the next show.
 */
#include "dialogs/wx_add_link_to_project.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = link_ids;

namespace {

constexpr int kGap = 6;

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kDialog) : nullptr;
}

}  // namespace

// The bundle is looked up twice in the initializer because the base class needs its caption before
// any local variable can exist; without texts the caption is empty.
WxAddLinkToProjectDialog::WxAddLinkToProjectDialog(wxWindow* parent, AddLinkToProject& core,
                                                   const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString(), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      core_(core) {
  const strings::DialogTexts* texts = textsOf(bundle);

  // The project file and its title, their labels in one column.
  auto* grid = new wxFlexGridSizer(3, kGap, kGap);
  grid->AddGrowableCol(1, 1);
  projectFile_ = new wxTextCtrl(this, ids::kProjectFile);
  // At least 36 capital Ms wide in the control's own font; -1 leaves the height to the toolkit.
  projectFile_->SetMinSize(wxSize(projectFile_->GetTextExtent(wxString('M', 36)).x, -1));
  grid->Add(new wxStaticText(this, ids::kProjectFileLabel, dialogControlText(texts, ids::kProjectFileLabel)), 0,
            wxALIGN_CENTER_VERTICAL);
  grid->Add(projectFile_, 1, wxEXPAND);
  grid->Add(new wxButton(this, ids::kBrowse, dialogControlText(texts, ids::kBrowse)), 0);
  title_ = new wxTextCtrl(this, ids::kTitle);
  grid->Add(new wxStaticText(this, ids::kTitleLabel, dialogControlText(texts, ids::kTitleLabel)), 0,
            wxALIGN_CENTER_VERTICAL);
  grid->Add(title_, 1, wxEXPAND);
  // Fills the third column of the title row, which has no button: two rows of three cells.
  grid->AddSpacer(0);

  linkFlag_ = new wxCheckBox(this, ids::kLinkFlag, dialogControlText(texts, ids::kLinkFlag));

  auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, this, dialogControlText(texts, ids::kLinkTypeBox));
  linkType_ = std::make_unique<WxRadioGroup>(typeBox->GetStaticBox(),
                                             std::vector<int>{ids::kLinkType1, ids::kLinkType2}, texts, true);
  for (wxRadioButton* b : linkType_->buttons()) typeBox->Add(b, 0, wxALL, 4);

  auto* pathBox = new wxStaticBoxSizer(wxVERTICAL, this, dialogControlText(texts, ids::kPathBox));
  pathKind_ = std::make_unique<WxRadioGroup>(pathBox->GetStaticBox(), std::vector<int>{ids::kAbsolute, ids::kRelative},
                                             texts, true);
  // The indexes follow the id order given to the group: 0 is absolute, 1 is relative. Reordering
  // the ids would put the path field beside the wrong button.
  pathBox->Add(pathKind_->buttons()[0], 0, wxALL, 4);
  auto* relativeRow = new wxBoxSizer(wxHORIZONTAL);
  relativeRow->Add(pathKind_->buttons()[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  linkPath_ = new wxTextCtrl(pathBox->GetStaticBox(), ids::kLinkPath);
  linkPath_->SetMinSize(wxSize(linkPath_->GetTextExtent(wxString('M', 16)).x, -1));
  relativeRow->Add(linkPath_, 1, wxALIGN_CENTER_VERTICAL);
  pathBox->Add(relativeRow, 0, wxEXPAND | wxALL, 4);

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(linkFlag_, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(typeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(pathBox, 0, wxEXPAND | wxALL, 12);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(whole);
  CentreOnParent();

  // The core prepares its form first, since show() only copies what the form already holds.
  core_.onInitDialog();
  show();

  // Button and radio events travel up from the controls to the dialog, so binding here by id is
  // enough even for the buttons inside the static boxes.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); }, ids::kBrowse);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onPathKind(false); }, ids::kAbsolute);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onPathKind(true); }, ids::kRelative);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

bool WxAddLinkToProjectDialog::run() { return ShowModal() == wxID_OK; }

// ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
// typing. Whether the path field is enabled comes from the core, not from the radio button.
void WxAddLinkToProjectDialog::show() {
  const LinkForm& f = core_.form;
  projectFile_->ChangeValue(fromUtf8(f.projectFile));
  title_->ChangeValue(fromUtf8(f.title));
  linkFlag_->SetValue(f.linkFlag);
  linkType_->setChoice(f.linkTypeChoice);
  pathKind_->setChoice(f.pathKindChoice);
  linkPath_->ChangeValue(fromUtf8(f.linkPath));
  linkPath_->Enable(core_.linkPathEnabled != 0);
}

// Overwrites all six form values that show() writes; the enabled state goes one way only, from
// core to control.
void WxAddLinkToProjectDialog::read() {
  LinkForm& f = core_.form;
  f.projectFile = toUtf8(projectFile_->GetValue());
  f.title = toUtf8(title_->GetValue());
  f.linkFlag = linkFlag_->GetValue();
  f.linkTypeChoice = linkType_->choice();
  f.pathKindChoice = pathKind_->choice();
  f.linkPath = toUtf8(linkPath_->GetValue());
}

void WxAddLinkToProjectDialog::onBrowse() {
  read();
  core_.onBrowse();
  show();
}

void WxAddLinkToProjectDialog::onPathKind(bool relative) {
  read();
  if (relative)
    core_.onRelativeClicked();
  else
    core_.onAbsoluteClicked();
  show();
}

// When the core refuses, the dialog stays open and shows whatever the core left in its form.
void WxAddLinkToProjectDialog::onOk() {
  read();
  if (core_.onOk()) {
    finishDialog(*this, wxID_OK);
    return;
  }
  show();
}

// Nothing is read here, so later typing never reaches the core, but values read by an earlier
// browse or path click stay in its form.
void WxAddLinkToProjectDialog::onCancel() { finishDialog(*this, wxID_CANCEL); }

}  // namespace zeq::ui
