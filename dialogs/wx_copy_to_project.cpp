/*
 * Offers the copy choices as four framed radio groups and a check box, and passes them to the
 * core. The core sets the starting values and the enabled states; refresh() puts these on the
 * controls and read() takes the choices back. A change of target goes through both, because the
 * core may alter other choices or enabled states in response.
 */
#include "dialogs/wx_copy_to_project.hpp"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = copy_to_project_ids;

namespace {

constexpr int kBorder = 12;
// The frames around the groups.
constexpr int kModeFrame = 3219;
constexpr int kTargetFrame = 3220;
constexpr int kHeaderFrame = 3227;
constexpr int kFormatFrame = 3228;

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kTemplate) : nullptr;
}

}  // namespace

WxCopyToProjectDialog::WxCopyToProjectDialog(wxWindow* parent, CopyToProject& core,
                                             const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString()), core_(core) {
  const strings::DialogTexts* texts = textsOf(bundle);
  // The helper fills modes_ as well as returning the frame, so the group can be used only after
  // this call.
  auto* modeFrame = framedRadioGroup(this, modes_, {ids::kModeFirst, ids::kModeSecond, ids::kModeThird}, texts,
                                     kModeFrame, kBorder / 2);
  structured_ = new wxCheckBox(modeFrame->GetStaticBox(), ids::kIncludeStructured,
                               dialogControlText(texts, ids::kIncludeStructured));
  modeFrame->Add(structured_, 0, wxALL, kBorder / 2);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  // The braced list is evaluated left to right, so the frames are created in the order in which
  // they are stacked. The mode frame comes first, already holding its check box.
  for (wxStaticBoxSizer* frame :
       {modeFrame,
        framedRadioGroup(this, targets_, {ids::kNewProject, ids::kOpenProject}, texts, kTargetFrame, kBorder / 2),
        framedRadioGroup(this, headerChecks_, {ids::kHeaderCheckOn, ids::kHeaderCheckOff}, texts, kHeaderFrame,
                         kBorder / 2),
        framedRadioGroup(this, formatChecks_, {ids::kFormatCheckOn, ids::kFormatCheckOff}, texts, kFormatFrame,
                         kBorder / 2)})
    whole->Add(frame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
  // The further choice (1141-1143) means nothing to the copy: the core keeps its value and
  // the dialog does not offer it.
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();

  core_.onInitDialog();
  refresh();

  // Only the target buttons are bound: the other choices wait in their controls until the next
  // read(). Each handler captures its own button and tells the target by its id.
  for (wxRadioButton* b : targets_->buttons())
    b->Bind(wxEVT_RADIOBUTTON, [this, b](wxCommandEvent&) { onTarget(b->GetId() == ids::kNewProject); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finishDialog(*this, wxID_CANCEL); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

// Defined here because the header only declares WxRadioGroup, and the unique_ptr members need the
// complete type to delete it.
WxCopyToProjectDialog::~WxCopyToProjectDialog() = default;

bool WxCopyToProjectDialog::run() { return ShowModal() == wxID_OK; }

void WxCopyToProjectDialog::read() {
  core_.modeButton = modes_->choice();
  core_.includeStructured = structured_->GetValue();
  core_.targetButton = targets_->choice();
  core_.headerButton = headerChecks_->choice();
  core_.formatButton = formatChecks_->choice();
}

// Choices are set before the enabled states are applied. Ids that have no window in this dialog
// are skipped.
void WxCopyToProjectDialog::refresh() {
  modes_->setChoice(core_.modeButton);
  structured_->SetValue(core_.includeStructured);
  targets_->setChoice(core_.targetButton);
  headerChecks_->setChoice(core_.headerButton);
  formatChecks_->setChoice(core_.formatButton);
  for (const auto& [id, on] : core_.enabled) {
    // The core knows OK by its template id, but the button was created as wxID_OK, so a lookup by
    // the core's id would not find it.
    if (id == ids::kOk) {
      if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(on);
    } else if (wxWindow* w = FindWindow(id)) {
      w->Enable(on);
    }
  }
}

// Reading first keeps unsaved choices in the other groups from being overwritten by refresh().
void WxCopyToProjectDialog::onTarget(bool newProject) {
  read();
  if (newProject)
    core_.onNewProjectClicked();
  else
    core_.onOpenProjectClicked();
  refresh();
}

// The core has no say in closing here: the dialog ends with OK after the core's step in every
// case.
void WxCopyToProjectDialog::onOk() {
  read();
  core_.onOk();
  finishDialog(*this, wxID_OK);
}

// The dialog lives only for this call; the results remain in the caller's core.
bool runCopyToProject(wxWindow* parent, CopyToProject& core, const strings::ResourceBundle* bundle) {
  WxCopyToProjectDialog dialog(parent, core, bundle);
  return dialog.run();
}

}  // namespace zeq::ui
