/*
 * Puts the installer core on the screen. The core holds the state: control events go to it, and
 * show() copies that state back into the controls, so the tabs, boxes and edits follow one source.
 * The port's run() builds the services, the core and the dialog in that order, and gives the
 * folder picker and the progress window their parent once the dialog exists. The progress window
 * lives from create() to destroy(), and a press of its Cancel button is remembered until the next
 * create().
 */
#include "dialogs/content_installer/wx_installer_dialog.hpp"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx_text.hpp"
#include "platform/codepage/codepage.hpp"
#include "ui/wx_dialog_parts.hpp"
#include "store/app_context.hpp"

namespace zeq::ui {

namespace ids = installer_ids;

namespace {

constexpr int kGap = 6;
// Indexed by format number, the same index that core_.checked and onFormatClicked take, so the
// order here decides which box stands for which format.
constexpr int kBoxIds[kFormatCount] = {ids::kStructured, ids::kWord, ids::kWordPerfect, ids::kNative};

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kDialog) : nullptr;
}

wxString stringOf(const strings::ResourceBundle* bundle, int id) {
  return bundle ? fromUtf8(bundle->strings().format(id, {})) : wxString();
}

}  // namespace

// ---- The progress window ----

WxInstallProgress::~WxInstallProgress() { destroy(); }

// Closes a window left from an earlier run first, so that dialog_ never loses one, and clears the
// cancel flag, which nothing else resets. The range is 100 until setRange gives the real one.
bool WxInstallProgress::create() {
  destroy();
  range_ = 100;
  position_ = 0;
  cancelled_ = false;
  dialog_ = new wxProgressDialog(stringOf(bundle_, installer_msg::kWindowTitle),
                                 stringOf(bundle_, installer_msg::kProgressText), range_, parent_,
                                 wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
  dialog_->Update(0);
  return true;
}

void WxInstallProgress::setRange(int total) {
  if (!dialog_) return;
  // At least 1, so that range_ - 1 is never below 0 and the clamps in setPosition and setCurrent
  // have a valid interval. A total of 0 gives range 1 and a bar that stays at 0.
  range_ = std::max(1, total);
  dialog_->SetRange(range_);
}

// With a range of 40, position 45 is shown as 39 and position -3 as 0.
void WxInstallProgress::setPosition(int position) {
  if (!dialog_) return;
  // The bar stays short of its end while the run lasts: at the end the window hides itself
  // and gives the other windows back, and a master in two groups can count past the
  // estimate. The window goes with destroy().
  position_ = std::clamp(position, 0, range_ - 1);
  if (!dialog_->Update(position_)) cancelled_ = true;
}

// The section name comes in code page 437 and is turned into UTF-8 for the count text. The total
// appears in that text alone; the bar is measured against range_, as setRange left it.
void WxInstallProgress::setCurrent(int done, int total, const std::string& section) {
  if (!dialog_) return;
  current_ = bundle_ ? fromUtf8(bundle_->strings().format(installer_msg::kProgressCount,
                                                          {std::to_string(done), std::to_string(total),
                                                           codepage::cp437ToUtf8(section)}))
                     : wxString();
  position_ = std::clamp(done, 0, range_ - 1);
  if (!dialog_->Update(position_, current_)) cancelled_ = true;
}

bool WxInstallProgress::pump() {
  // Update runs the pending events and tells whether Cancel was pressed.
  if (dialog_ && !dialog_->Update(position_)) cancelled_ = true;
  // The flag stays set once raised, so a Cancel noticed by setPosition or setCurrent is still
  // reported here, even after destroy().
  return cancelled_;
}

void WxInstallProgress::destroy() {
  if (!dialog_) return;
  // Deleted at once, not at the next idle pass: the windows it disabled come back before
  // the installer goes on (and ends its own modal run).
  delete dialog_;
  // Null marks the window as gone: the other methods test for it, and a second destroy(), such as
  // the destructor's, does nothing.
  dialog_ = nullptr;
}

// ---- The dialog ----

WxInstallerDialog::WxInstallerDialog(wxWindow* parent, AutostartInstaller& core, const strings::ResourceBundle* bundle)
    : wxDialog(parent, ids::kDialog, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString(),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      core_(core) {
  const strings::DialogTexts* texts = textsOf(bundle);
  auto text = [texts](int id) { return dialogControlText(texts, id); };

  // The tab strip: four empty pages over the one set of controls below.
  tabs_ = new wxNotebook(this, ids::kTabs);
  for (int tab = 0; tab < kFormatCount; ++tab) {
    auto* page = new wxPanel(tabs_);
    // Two pixels high, so that the notebook shows little more than its tabs.
    page->SetMinSize(wxSize(-1, 2));
    tabs_->AddPage(page, fromUtf8(core_.shownTabLabel(tab)));
  }

  auto* formats = new wxBoxSizer(wxHORIZONTAL);
  formats->Add(new wxStaticText(this, ids::kFormatsLabel, text(ids::kFormatsLabel)), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap * 2);
  for (int f = 0; f < kFormatCount; ++f) {
    boxes_[f] = new wxCheckBox(this, kBoxIds[f], text(kBoxIds[f]));
    formats->Add(boxes_[f], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap * 2);
  }

  auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, this, text(ids::kFoldersFrame));
  wxWindow* frame = folderBox->GetStaticBox();
  auto* grid = new wxFlexGridSizer(3, kGap, kGap);
  grid->AddGrowableCol(1, 1);
  english_ = new wxTextCtrl(frame, ids::kEnglishFolder);
  english_->SetMinSize(wxSize(english_->GetTextExtent(wxString('M', 34)).x, -1));
  french_ = new wxTextCtrl(frame, ids::kFrenchFolder);
  browseEnglish_ = new wxButton(frame, ids::kBrowseEnglish, fromUtf8(core_.browseEnglishCaption));
  browseFrench_ = new wxButton(frame, ids::kBrowseFrench, fromUtf8(core_.browseFrenchCaption));
  // The buttons are as wide as their longest caption in either interface language.
  int wide = 0;
  for (const char* caption :
       {"Browse", "Browse English", "Browse French", "Parcourir", "Parcourir anglais", "Parcourir français"}) {
    browseFrench_->SetLabel(fromUtf8(caption));
    wide = std::max(wide, browseFrench_->GetBestSize().x);
  }
  // The measuring loop left its last caption on the button. The fixed width matters later too,
  // because show() changes the captions without a new layout.
  browseFrench_->SetLabel(fromUtf8(core_.browseFrenchCaption));
  for (wxButton* b : {browseEnglish_, browseFrench_}) b->SetMinSize(wxSize(wide, -1));
  grid->Add(new wxStaticText(frame, ids::kEnglishLabel, text(ids::kEnglishLabel)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(english_, 1, wxEXPAND);
  grid->Add(browseEnglish_, 0);
  grid->Add(new wxStaticText(frame, ids::kFrenchLabel, text(ids::kFrenchLabel)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(french_, 1, wxEXPAND);
  grid->Add(browseFrench_, 0);
  folderBox->Add(grid, 0, wxEXPAND | wxALL, kGap);

  auto* wordBox = new wxStaticBoxSizer(wxVERTICAL, this, text(ids::kWordFrame));
  wxWindow* wordFrame = wordBox->GetStaticBox();
  // wxRB_GROUP starts the group and the next radio button joins it, so show() need only switch one
  // on for the other to go off.
  plainList_ = new wxRadioButton(wordFrame, ids::kWordPlainList, text(ids::kWordPlainList), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  numbered_ = new wxRadioButton(wordFrame, ids::kWordNumbered, text(ids::kWordNumbered));
  mirror_ = new wxCheckBox(wordFrame, ids::kWordMirror, text(ids::kWordMirror));
  wordBox->Add(plainList_, 0, wxALL, 4);
  wordBox->Add(numbered_, 0, wxALL, 4);
  wordBox->Add(mirror_, 0, wxALL, 4);

  note_ = new wxStaticText(this, ids::kConverterNote, fromUtf8(core_.converterNote));

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(tabs_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(formats, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(folderBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(wordBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(note_, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, 12);
  // Hidden before the fit, so that an empty note takes no room in the window.
  if (core_.converterNote.empty()) note_->Hide();
  SetSizerAndFit(whole);
  CentreOnParent();

  // Done before the handlers are bound, so that the first filling of the controls cannot reach the
  // core as user input. The core must outlive the dialog, which keeps only a reference to it.
  core_.onInitDialog();
  show();

  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (e.GetSelection() != core_.currentTab) core_.onFormatTabChanged(e.GetSelection());
    show();
  });
  // Command events travel up from a control to the dialog, so binding by id here is enough. The
  // index f is captured by value because the loop is long over when a click arrives.
  for (int f = 0; f < kFormatCount; ++f)
    Bind(
        wxEVT_CHECKBOX,
        [this, f](wxCommandEvent&) {
          core_.onFormatClicked(f);
          show();
        },
        kBoxIds[f]);
  // Typing goes to the core without a show(), so the text is not rewritten under the caret; the
  // refresh waits until the edit loses the focus.
  english_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { core_.onEnglishFolderChanged(toUtf8(english_->GetValue())); });
  french_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { core_.onFrenchFolderChanged(toUtf8(french_->GetValue())); });
  // The refresh is queued until the focus change is over, because show() enables and disables
  // controls and may rewrite this edit. Skip() lets the control do its own focus handling as well.
  english_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    core_.onEnglishFolderKillFocus();
    CallAfter([this] { show(); });
    e.Skip();
  });
  french_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    core_.onFrenchFolderKillFocus();
    CallAfter([this] { show(); });
    e.Skip();
  });
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        core_.onBrowseEnglish();
        show();
      },
      ids::kBrowseEnglish);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        core_.onBrowseFrench();
        show();
      },
      ids::kBrowseFrench);
  // The radio buttons and the mirror box already show the new choice, so these handlers only store
  // it and need no show().
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { core_.wordNumbered = false; }, ids::kWordPlainList);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { core_.wordNumbered = true; }, ids::kWordNumbered);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { core_.wordMirror = mirror_->GetValue(); }, ids::kWordMirror);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Cancel does nothing while the installer runs, since the run is still inside onOk() and
        // needs this dialog; the progress window has its own Cancel.
        if (!core_.running()) finishDialog(*this, wxID_CANCEL);
      },
      wxID_CANCEL);
}

// The Raise has to be queued first, because ShowModal blocks until the dialog ends; its event loop
// then carries out the queued call.
void WxInstallerDialog::run() {
  // Over every other window of the program once its modal run has shown it.
  CallAfter([this] { Raise(); });
  ShowModal();
}

// Uses calls that send no change event (ChangeSelection, ChangeValue, and SetValue on check boxes
// and radio buttons), so a refresh never loops back into the handlers.
void WxInstallerDialog::show() {
  if (tabs_->GetSelection() != core_.currentTab) tabs_->ChangeSelection(static_cast<size_t>(core_.currentTab));
  for (int f = 0; f < kFormatCount; ++f) {
    boxes_[f]->SetValue(core_.checked[f]);
    boxes_[f]->Enable(f != kWordPerfectFormat || core_.converterAvailable);
  }
  const auto put = [](wxTextCtrl* edit, const std::string& value) {
    const wxString v = fromUtf8(value);
    // Equal text is left alone, since writing it again would disturb the caret and the selection.
    if (edit->GetValue() != v) edit->ChangeValue(v);
  };
  put(english_, core_.englishEdit);
  put(french_, core_.frenchEdit);
  browseEnglish_->SetLabel(fromUtf8(core_.browseEnglishCaption));
  browseFrench_->SetLabel(fromUtf8(core_.browseFrenchCaption));
  // An id the core has no entry for counts as disabled; find() also keeps the lookup from adding
  // one, as operator[] would.
  const auto on = [this](int id) {
    auto it = core_.enabled.find(id);
    return it != core_.enabled.end() && it->second;
  };
  english_->Enable(on(ids::kEnglishFolder));
  browseEnglish_->Enable(on(ids::kBrowseEnglish));
  french_->Enable(on(ids::kFrenchFolder));
  browseFrench_->Enable(on(ids::kBrowseFrench));
  plainList_->Enable(on(ids::kWordPlainList));
  numbered_->Enable(on(ids::kWordNumbered));
  mirror_->Enable(on(ids::kWordMirror));
  (core_.wordNumbered ? numbered_ : plainList_)->SetValue(true);
  mirror_->SetValue(core_.wordMirror);
}

void WxInstallerDialog::onOk() {
  // The edit that has the focus keeps its text until it loses it: close it first.
  core_.onEnglishFolderKillFocus();
  core_.onFrenchFolderKillFocus();
  // True ends the modal run. False leaves the dialog open, with the core's state shown anew for
  // another try.
  if (core_.onOk()) {
    finishDialog(*this, wxID_OK);
    return;
  }
  show();
}

// ---- The start-up road's port ----

void WxInstallerPort::run(int slot) {
  // Each part may be an empty function, which would throw if called, so it is tested first.
  // Without a context or its sysio no dialog opens; a missing bundle or language falls back to
  // null and 0.
  AppContext* context = parts_.context ? parts_.context() : nullptr;
  if (!context || !context->sysio()) return;
  const strings::ResourceBundle* bundle = parts_.bundle ? parts_.bundle() : nullptr;
  // Both start without a parent, because the core needs them in its services before the dialog can
  // be built on the core. Being declared first, they are also destroyed after the core and the
  // dialog that use them.
  WxFolderBrowser folders(nullptr);
  WxInstallProgress progress(nullptr, bundle);
  InstallerServices services;
  services.store = &context->store();
  services.settings = context->sysio();
  services.notices = &context->notices();
  services.strings = bundle ? &bundle->strings() : nullptr;
  services.interfaceLanguage = parts_.language ? parts_.language() : 0;
  services.progress = &progress;
  services.folders = &folders;
  AutostartInstaller core(slot, services);
  // Start-up's main window is already on the screen: a dialog of no window of its own
  // would open behind it, so it is made the main window's.
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  WxInstallerDialog dialog(top && top->IsShown() ? top : nullptr, core, bundle);
  // The picker and the progress window belong to the dialog, which exists from here.
  folders.setOwner(&dialog);
  progress.setParent(&dialog);
  dialog.run();
}

}  // namespace zeq::ui
