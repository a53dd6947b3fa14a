/*
 * Presents the project export choices as two radio groups and three check boxes over a
 * ProjectExport core. The constructor builds the controls, lets the core set its starting values
 * and shows them; afterwards a click on a variant or on OK first copies the controls into the
 * core. The core is held by reference, so it must outlive the dialog, and it carries the answers
 * back to the caller of runProjectExport().
 */
#include "dialogs/wx_project_export.hpp"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = project_export_ids;

namespace {

constexpr int kBorder = 12;
constexpr int kSectionFrame = 3224;
constexpr int kVariantFrame = 3225;

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kTemplate) : nullptr;
}

}  // namespace

WxProjectExportDialog::WxProjectExportDialog(wxWindow* parent, ProjectExport& core,
                                             const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString()), core_(core) {
  const strings::DialogTexts* texts = textsOf(bundle);
  // framedRadioGroup() fills in variants_ and sections_, which read(), refresh() and the event
  // binding below use, so both groups must exist before any of those run.
  auto* variantFrame = framedRadioGroup(this, variants_, {ids::kVariantFirst, ids::kVariantSecond, ids::kVariantThird},
                                        texts, kVariantFrame, kBorder / 2);
  auto* sectionFrame = framedRadioGroup(this, sections_, {ids::kSectionFirst, ids::kSectionSecond, ids::kSectionThird},
                                        texts, kSectionFrame, kBorder / 2);

  auto* options = new wxBoxSizer(wxVERTICAL);
  for (int id : {ids::kSelectionFlag, ids::kMirrorMargins, ids::kListNumbering}) {
    boxes_[id] = new wxCheckBox(this, id, dialogControlText(texts, id));
    options->Add(boxes_[id], 0, wxALL, kBorder / 2);
  }

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(variantFrame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
  whole->Add(sectionFrame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
  whole->Add(options, 0, wxEXPAND | wxALL, kBorder / 2);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();

  // This order matters: refresh() would otherwise show values the core has not prepared yet.
  core_.onInitDialog();
  refresh();

  for (wxRadioButton* b : variants_->buttons()) b->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onVariant(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finishDialog(*this, wxID_CANCEL); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

// The destructor stands here because WxRadioGroup is incomplete in the header, where its
// unique_ptr members could not be destroyed.
WxProjectExportDialog::~WxProjectExportDialog() = default;

bool WxProjectExportDialog::run() { return ShowModal() == wxID_OK; }

// The check boxes are looked up without a test, so the ids here and in refresh() must match those
// created in the constructor's loop.
void WxProjectExportDialog::read() {
  core_.sectionButton = sections_->choice();
  core_.variantButton = variants_->choice();
  core_.selectionFlag = boxes_[ids::kSelectionFlag]->GetValue();
  core_.mirrorMargins = boxes_[ids::kMirrorMargins]->GetValue();
  core_.listNumbering = boxes_[ids::kListNumbering]->GetValue();
}

void WxProjectExportDialog::refresh() {
  sections_->setChoice(core_.sectionButton);
  variants_->setChoice(core_.variantButton);
  boxes_[ids::kSelectionFlag]->SetValue(core_.selectionFlag);
  boxes_[ids::kMirrorMargins]->SetValue(core_.mirrorMargins);
  boxes_[ids::kListNumbering]->SetValue(core_.listNumbering);
  // Enabled states arrive by control id, and ids without a window here are passed over.
  for (const auto& [id, on] : core_.enabled)
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
}

void WxProjectExportDialog::onVariant() {
  // Reading first saves the other controls' current state; without it the refresh() below would
  // put back their older values from the core.
  read();
  core_.onVariantClicked(core_.variantButton);
  refresh();
}

void WxProjectExportDialog::onOk() {
  read();
  // The core has no veto here: its OK step runs and the dialog closes in every case.
  core_.onOk();
  finishDialog(*this, wxID_OK);
}

bool runProjectExport(wxWindow* parent, ProjectExport& core, const strings::ResourceBundle* bundle) {
  WxProjectExportDialog dialog(parent, core, bundle);
  return dialog.run();
}

}  // namespace zeq::ui
