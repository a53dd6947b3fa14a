/*
 * Builds the controls of the external-section form, in an add and an edit layout, and copies their
 * contents to and from an ExternalSectionForm. The add dialog keeps its state in the core: a bound
 * click, a browse or OK first reads the controls into the core's form, then calls the core, then
 * shows the form and the enabled states again unless the dialog closes. Controls that one layout
 * lacks are tested for null wherever both layouts share code. The controls have to exist before
 * the core is initialised and shown for the first time, which is why the fields are built in the
 * dialog's initialiser list.
 */
#include "dialogs/wx_add_external_section.hpp"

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

namespace ids = external_ids;

namespace {

constexpr int kGap = 6;

// Without texts the caption is empty and the dialog can still be built.
wxString caption(const strings::DialogTexts* texts) { return texts ? fromUtf8(texts->caption) : wxString(); }

// A text field wide enough for `sample` (plus room for the frame), at most `maxLength`
// characters when that is not 0.
wxTextCtrl* field(wxWindow* parent, int id, const wxString& sample, unsigned long maxLength) {
  auto* t = new wxTextCtrl(parent, id);
  // The width is measured in the control's own font, so it follows the font in use, and FromDIP
  // scales the extra room to the display. The -1 leaves the height to the control.
  t->SetMinSize(wxSize(t->GetTextExtent(sample).x + t->FromDIP(24), -1));
  if (maxLength) t->SetMaxLength(maxLength);
  return t;
}

wxStaticText* label(wxWindow* parent, int id, const strings::DialogTexts* texts) {
  return new wxStaticText(parent, id, dialogControlText(texts, id));
}

wxCheckBox* checkBox(wxWindow* parent, int id, const strings::DialogTexts* texts) {
  return new wxCheckBox(parent, id, dialogControlText(texts, id));
}

// The sizer creates its static box itself. Controls placed inside take that box as their parent,
// which callers get from GetStaticBox.
wxStaticBoxSizer* box(wxWindow* parent, int orientation, int id, const strings::DialogTexts* texts) {
  return new wxStaticBoxSizer(orientation, parent, dialogControlText(texts, id));
}

// The flags choose the sides that get the gap of 12; vertical centring is added in any case.
void addButtons(wxSizer* sizer, const WxRadioGroup& group, int flags = wxRIGHT) {
  for (wxRadioButton* b : group.buttons()) sizer->Add(b, 0, flags | wxALIGN_CENTER_VERTICAL, 12);
}

}  // namespace

// The controls become children of the dialog, but the finished sizer is not attached to it: the
// dialog has to add it to its own. wx tabs through siblings in the order they were created unless
// told otherwise, so moving a block here also moves it in the tab order.
WxExternalSectionFields::WxExternalSectionFields(wxDialog* dialog, const strings::DialogTexts* texts, Kind kind)
    : dialog_(dialog), kind_(kind) {
  const bool add = kind == Kind::add;
  sizer_ = new wxBoxSizer(wxVERTICAL);

  if (add) {
    wxStaticBoxSizer* modes = box(dialog, wxHORIZONTAL, ids::kModeBox, texts);
    mode_ =
        std::make_unique<WxRadioGroup>(modes->GetStaticBox(),
                                       std::vector<int>{ids::kModeNumberTitle, ids::kModeWithFile, ids::kModeNothing},
                                       texts, false);
    addButtons(modes, *mode_);
    sizer_->Add(modes, 0, wxEXPAND | wxBOTTOM, kGap);
  }

  // The section: its number, date and page count, then its title.
  auto* numbers = new wxBoxSizer(wxHORIZONTAL);
  auto* numberLabel = label(dialog, ids::kNumberLabel, texts);
  // The sample sets the width and the number sets the limit: room for seven digits, six characters
  // accepted. The samples of the date and page fields likewise only measure and are never shown.
  number_ = field(dialog, ids::kNumber, "0000000", 6);
  date_ = field(dialog, ids::kDate, "December 2003 ", 15);
  pages_ = field(dialog, ids::kPages, "0000", 3);
  numbers->Add(numberLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  numbers->Add(number_, 0, wxRIGHT, 18);
  numbers->Add(label(dialog, ids::kDateLabel, texts), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  numbers->Add(date_, 0, wxRIGHT, 18);
  numbers->Add(label(dialog, ids::kPagesLabel, texts), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  numbers->Add(pages_, 0);
  sizer_->Add(numbers, 0, wxEXPAND | wxBOTTOM, kGap);
  auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
  auto* titleLabel = label(dialog, ids::kTitleLabel, texts);
  // The two labels take the same width, so that both fields start in one column.
  const int labelWidth = std::max(numberLabel->GetBestSize().x, titleLabel->GetBestSize().x);
  // A minimum width is enough, because the layout is computed later, when the dialog fits its
  // sizer.
  numberLabel->SetMinSize(wxSize(labelWidth, -1));
  titleLabel->SetMinSize(wxSize(labelWidth, -1));
  title_ = new wxTextCtrl(dialog, ids::kTitle);
  // Forty wide letters give the minimum. The proportion of 1 below lets the field take whatever
  // else the row has to spare.
  title_->SetMinSize(wxSize(title_->GetTextExtent(wxString('M', 40)).x, -1));
  titleRow->Add(titleLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  titleRow->Add(title_, 1);
  sizer_->Add(titleRow, 0, wxEXPAND | wxBOTTOM, kGap);

  // Its language beside the two options.
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  wxStaticBoxSizer* languages = box(dialog, wxHORIZONTAL, ids::kLanguageBox, texts);
  language_ =
      std::make_unique<WxRadioGroup>(languages->GetStaticBox(),
                                     std::vector<int>{ids::kLanguageNone, ids::kLanguageEnglish, ids::kLanguageFrench},
                                     texts, false);
  addButtons(languages, *language_);
  middle->Add(languages, 0, wxRIGHT | wxEXPAND, 12);
  auto* options = new wxBoxSizer(wxVERTICAL);
  optionA_ = checkBox(dialog, ids::kOptionA, texts);
  optionB_ = checkBox(dialog, ids::kOptionB, texts);
  options->Add(optionA_, 0, wxBOTTOM, 4);
  options->Add(optionB_, 0);
  middle->Add(options, 0, wxALIGN_CENTER_VERTICAL);
  sizer_->Add(middle, 0, wxEXPAND | wxBOTTOM, kGap);

  // The outside file, its kind and how its path is stored.
  wxStaticBoxSizer* fileBox = box(dialog, wxVERTICAL, ids::kFileBox, texts);
  // Parent of everything in this block. The nested boxes are children of it in turn, and their
  // buttons children of those, so windows here lie up to three levels below the dialog.
  wxWindow* inFile = fileBox->GetStaticBox();
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  file_ = new wxTextCtrl(inFile, ids::kFile);
  fileRow->Add(file_, 1, wxALIGN_CENTER_VERTICAL);
  if (add) {
    // No member keeps the button, because the dialog binds its click by id.
    fileRow->Add(new wxButton(inFile, ids::kBrowseFile, dialogControlText(texts, ids::kBrowseFile)), 0,
                 wxLEFT | wxALIGN_CENTER_VERTICAL, kGap);
  } else {
    // The edit stores no path: the field only shows the file.
    file_->SetEditable(false);
  }
  fileBox->Add(fileRow, 0, wxEXPAND | wxALL, 4);
  wxStaticBoxSizer* kinds = box(inFile, wxHORIZONTAL, ids::kFileOptionBox, texts);
  fileOption_ = std::make_unique<WxRadioGroup>(
      kinds->GetStaticBox(), std::vector<int>{ids::kFileOption1, ids::kFileOption2, ids::kFileOption3}, texts, true);
  addButtons(kinds, *fileOption_);
  fileBox->Add(kinds, 0, wxEXPAND | wxALL, 4);
  wxStaticBoxSizer* stored = box(inFile, wxHORIZONTAL, ids::kMarkOptionBox, texts);
  markOption_ = std::make_unique<WxRadioGroup>(stored->GetStaticBox(),
                                               std::vector<int>{ids::kMarkOption1, ids::kMarkOption2}, texts, true);
  addButtons(stored, *markOption_);
  // Only the add layout has a second path. It shares the row with the storage choice and takes the
  // width the buttons leave.
  if (add) {
    secondPath_ = new wxTextCtrl(stored->GetStaticBox(), ids::kSecondPath);
    secondPath_->SetMinSize(wxSize(secondPath_->GetTextExtent(wxString('M', 14)).x, -1));
    stored->Add(secondPath_, 1, wxALIGN_CENTER_VERTICAL);
  }
  fileBox->Add(stored, 0, wxEXPAND | wxALL, 4);
  sizer_->Add(fileBox, 0, wxEXPAND | wxBOTTOM, kGap);

  // The last block differs by layout: the add form ends with the batch file, the edit form with a
  // row of mark boxes.
  if (add) {
    wxStaticBoxSizer* batchBox = box(dialog, wxVERTICAL, ids::kBatchBox, texts);
    wxWindow* inBatch = batchBox->GetStaticBox();
    batch_ = checkBox(inBatch, ids::kBatch, texts);
    batchBox->Add(batch_, 0, wxALL, 4);
    auto* batchRow = new wxBoxSizer(wxHORIZONTAL);
    batchFile_ = new wxTextCtrl(inBatch, ids::kBatchFile);
    batchRow->Add(batchFile_, 1, wxALIGN_CENTER_VERTICAL);
    batchRow->Add(new wxButton(inBatch, ids::kBrowseBatch, dialogControlText(texts, ids::kBrowseBatch)), 0,
                  wxLEFT | wxALIGN_CENTER_VERTICAL, kGap);
    batchBox->Add(batchRow, 0, wxEXPAND | wxALL, 4);
    sizer_->Add(batchBox, 0, wxEXPAND);
  } else {
    wxStaticBoxSizer* marks = box(dialog, wxHORIZONTAL, ids::kMarkBitsBox, texts);
    for (int i = 0; i < ids::kMarkBoxes; ++i) {
      // The ids must be consecutive from kMarkBox1: the third box has i = 2 and the id kMarkBox1 +
      // 2. Show and read use the same i for the form's markBoxes, so box and entry stay paired.
      markBoxes_[i] = checkBox(marks->GetStaticBox(), ids::kMarkBox1 + i, texts);
      marks->Add(markBoxes_[i], 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
    }
    sizer_->Add(marks, 0, wxEXPAND);
  }
}

// ChangeValue sets a text without sending a text event, and a check box's SetValue sends none
// either. Refilling the form from inside a click handler therefore does not set off the check box
// handlers again.
void WxExternalSectionFields::show(const ExternalSectionForm& f) {
  if (mode_) mode_->setChoice(f.modeChoice);
  if (batch_) batch_->SetValue(f.batch);
  number_->ChangeValue(fromUtf8(f.number));
  title_->ChangeValue(fromUtf8(f.title));
  date_->ChangeValue(fromUtf8(f.date));
  pages_->ChangeValue(fromUtf8(f.pages));
  language_->setChoice(f.languageChoice);
  optionA_->SetValue(f.optionA);
  optionB_->SetValue(f.optionB);
  file_->ChangeValue(fromUtf8(f.filePath));
  fileOption_->setChoice(f.fileChoice);
  markOption_->setChoice(f.markChoice);
  if (secondPath_) secondPath_->ChangeValue(fromUtf8(f.secondPath));
  if (batchFile_) batchFile_->ChangeValue(fromUtf8(f.batchFilePath));
  // The add layout creates none of these boxes, so each entry is tested before use.
  for (int i = 0; i < ids::kMarkBoxes; ++i)
    if (markBoxes_[i]) markBoxes_[i]->SetValue(f.markBoxes[i]);
}

// Writes into the caller's form and leaves alone whatever has no control. In the edit layout the
// mode, the batch choice and the second and batch paths keep the values they had.
void WxExternalSectionFields::read(ExternalSectionForm& f) const {
  if (mode_) f.modeChoice = mode_->choice();
  if (batch_) f.batch = batch_->GetValue();
  f.number = toUtf8(number_->GetValue());
  f.title = toUtf8(title_->GetValue());
  f.date = toUtf8(date_->GetValue());
  f.pages = toUtf8(pages_->GetValue());
  f.languageChoice = language_->choice();
  f.optionA = optionA_->GetValue();
  f.optionB = optionB_->GetValue();
  f.filePath = toUtf8(file_->GetValue());
  f.fileChoice = fileOption_->choice();
  f.markChoice = markOption_->choice();
  if (secondPath_) f.secondPath = toUtf8(secondPath_->GetValue());
  if (batchFile_) f.batchFilePath = toUtf8(batchFile_->GetValue());
  for (int i = 0; i < ids::kMarkBoxes; ++i)
    if (markBoxes_[i]) f.markBoxes[i] = markBoxes_[i]->GetValue();
}

// FindWindow searches nested children too, so ids inside the static boxes are found. An id without
// a control in this layout is skipped, and a control the map does not name keeps its state.
void WxExternalSectionFields::enable(const std::map<int, bool>& enabled) {
  for (const auto& [id, on] : enabled)
    if (wxWindow* w = dialog_->FindWindow(id)) w->Enable(on);
}

// ---- Template 261 ----

WxAddExternalSectionDialog::WxAddExternalSectionDialog(wxWindow* parent, AddExternalSection& core,
                                                       const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, caption(bundle ? bundle->dialog(ids::kAddDialog) : nullptr), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      core_(core),
      fields_(this, bundle ? bundle->dialog(ids::kAddDialog) : nullptr, WxExternalSectionFields::Kind::add) {
  const strings::DialogTexts* texts = bundle ? bundle->dialog(ids::kAddDialog) : nullptr;
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(fields_.sizer(), 1, wxEXPAND | wxALL, 12);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  // Fitting comes before centring, since the centre is worked out from the size the dialog has at
  // that moment.
  SetSizerAndFit(whole);
  CentreOnParent();

  // The core prepares its form first and refresh then copies it out; in the other order the
  // controls would show the state from before the initialisation.
  core_.onInitDialog();
  refresh();

  // Command events travel up from the nested controls, so binding on the dialog by id is enough.
  // The id is captured by value because the loop variable is gone when the handler runs. The
  // language and file-kind buttons and option A have no handler here: their state reaches the core
  // with the next read.
  for (int id : {ids::kModeNumberTitle, ids::kModeWithFile, ids::kModeNothing, ids::kMarkOption1, ids::kMarkOption2})
    Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { onClick(id); }, id);
  for (int id : {ids::kBatch, ids::kOptionB}) Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { onClick(id); }, id);
  for (int id : {ids::kBrowseFile, ids::kBrowseBatch})
    Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { onBrowse(id); }, id);
  // These handlers take the place of wxDialog's own handling of the two buttons, which would close
  // the dialog at once. That lets a refused OK keep it open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

// Blocks until the dialog ends. wxID_OK is passed on only after the core has accepted the form, so
// on true the entries are in the core's form.
bool WxAddExternalSectionDialog::run() { return ShowModal() == wxID_OK; }

// Overwrites what the controls hold. A handler must read them into the form first, or anything
// typed since the last read would be lost.
void WxAddExternalSectionDialog::refresh() {
  fields_.show(core_.form);
  fields_.enable(core_.enabled);
}

// If the user types a number and then ticks the batch box, the read saves the number, the core
// reacts to the tick, and refresh shows both together with the new enabled states.
void WxAddExternalSectionDialog::onClick(int id) {
  fields_.read(core_.form);
  core_.onClick(id);
  refresh();
}

void WxAddExternalSectionDialog::onBrowse(int id) {
  fields_.read(core_.form);
  // Just the two browse buttons are bound to this handler, so any other id here means the batch
  // file.
  if (id == ids::kBrowseFile)
    core_.onBrowseFile();
  else
    core_.onBrowseBatch();
  refresh();
}

void WxAddExternalSectionDialog::onOk() {
  fields_.read(core_.form);
  // On success the controls are not shown again: the form already holds the entries, along with
  // anything the core changed in it.
  if (core_.onOk()) {
    finishDialog(*this, wxID_OK);
    return;
  }
  // The checks may have completed or rewritten a field.
  refresh();
}

// Nothing is read here, but the form is not restored either: it keeps what the last click, browse
// or refused OK put there. Callers must go by the result of run.
void WxAddExternalSectionDialog::onCancel() { finishDialog(*this, wxID_CANCEL); }

}  // namespace zeq::ui
