/*
 * Builds three preference dialogs in code and provides the calls that open dialogs modally for the
 * rest of the program. The two that edit something hold their core by reference and fill the
 * controls from it; on OK they write the controls back, run the core's own OK step and then close.
 * Captions and labels come from the bundle's dialog texts, looked up by template id. The launchers
 * call their stored functions at each opening, so a dialog gets the parent and parts of that
 * moment.
 */
#include "dialogs/wx_preference_dialogs.hpp"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

constexpr int kBorder = 12;
constexpr int kUppercaseFrame = 3201;

// Without a bundle this gives null, which captionOf() turns into an empty caption.
const strings::DialogTexts* textsOf(const PreferenceWindowParts& parts, int id) {
  return parts.bundle ? parts.bundle->dialog(id) : nullptr;
}
wxString captionOf(const strings::DialogTexts* texts) { return texts ? fromUtf8(texts->caption) : wxString(); }

}  // namespace

WxSysPrefsResetDialog::WxSysPrefsResetDialog(wxWindow* parent, const PreferenceWindowParts& parts)
    : wxDialog(parent, wxID_ANY, captionOf(textsOf(parts, SysPrefsReset::kTemplate))) {
  const strings::DialogTexts* texts = textsOf(parts, SysPrefsReset::kTemplate);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  auto* message =
      new wxStaticText(this, SysPrefsReset::kMessageControl, dialogControlText(texts, SysPrefsReset::kMessageControl));
  // The wrap has to come before SetSizerAndFit(), which takes the dialog's size from the text; a
  // long message would otherwise be measured as one wide line.
  message->Wrap(FromDIP(420));
  whole->Add(message, 0, wxALL, kBorder);
  // No handler is bound for these buttons: wxDialog itself ends the modal loop with the pressed
  // button's id, which confirmReset() compares with wxID_OK.
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();
}

WxTitles2UppercaseDialog::WxTitles2UppercaseDialog(wxWindow* parent, Titles2Uppercase& core,
                                                   const PreferenceWindowParts& parts)
    : wxDialog(parent, wxID_ANY, captionOf(textsOf(parts, Titles2Uppercase::kTemplate))), core_(core) {
  const strings::DialogTexts* texts = textsOf(parts, Titles2Uppercase::kTemplate);
  auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, dialogControlText(texts, kUppercaseFrame));
  std::vector<int> ids;
  // The ids run on from kFirstOption without gaps, so the third option has the id kFirstOption +
  // 2.
  for (int i = 0; i < Titles2Uppercase::kOptions; ++i) ids.push_back(Titles2Uppercase::kFirstOption + i);
  options_ = std::make_unique<WxRadioGroup>(frame->GetStaticBox(), ids, texts, true);
  for (wxRadioButton* button : options_->buttons()) frame->Add(button, 0, wxALL, kBorder / 2);
  options_->setChoice(core.option);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(frame, 0, wxEXPAND | wxALL, kBorder);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
}

void WxTitles2UppercaseDialog::onOk() {
  // The option is stored first because onOK() works on the core and is given nothing else.
  core_.option = options_->choice();
  core_.onOK();
  finishDialog(*this, wxID_OK);
}

// The dialog keeps its own copy of the parts, as onHelp() needs them after the constructor has
// returned.
WxSYSPrefsDialog::WxSYSPrefsDialog(wxWindow* parent, SYSPrefs& core, const PreferenceWindowParts& parts)
    : wxDialog(parent, wxID_ANY, captionOf(textsOf(parts, SYSPrefs::kTemplate))), core_(core), parts_(parts) {
  const strings::DialogTexts* texts = textsOf(parts, SYSPrefs::kTemplate);
  body_ = new WxPreferencePage(this, sysPrefsPage(), texts, 2);
  body_->setValues(core.values());
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(body_, 1, wxEXPAND | wxALL, kBorder / 2);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  bindHelpKey(*this, [this] { onHelp(); });
}

void WxSYSPrefsDialog::onOk() {
  core_.values() = body_->values();
  core_.onOk();
  finishDialog(*this, wxID_OK);
}

void WxSYSPrefsDialog::onHelp() {
  showContextHelp(this, parts_.helpFile, kHelpShowTopic, sheet_ids::kHelpTopic, parts_.help);
}

std::optional<int> chooseUppercaseScope(wxWindow* parent, int choice, const PreferenceWindowParts& parts) {
  Titles2Uppercase core(choice);
  WxTitles2UppercaseDialog dialog(parent, core, parts);
  // Closing the window counts as Cancel and gives nullopt. After OK the result is core.choice,
  // read once onOk() has passed the button's index through core.option and run the core's onOK().
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return core.choice;
}

void WxPreferenceLaunchers::showSystemSheet(const std::string&) {
  SystemPropertySheet core(parts_.services());
  WxSystemPropertySheet sheet(parts_.parent ? parts_.parent() : nullptr, core, parts_.window());
  sheet.ShowModal();
}

bool WxPreferenceLaunchers::confirmReset() {
  WxSysPrefsResetDialog dialog(parts_.parent ? parts_.parent() : nullptr, parts_.window());
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace zeq::ui
