/*
 * Builds the pieces that dialogs made in code share: the OK and Cancel row, radio groups, the F1
 * key and the way a dialog ends. Captions mostly come through dialogControlText, which looks a
 * control's id up in the dialog's texts; labelOkButton takes its word from the bundle's strings
 * instead. The controls are created under a window the caller passes, and wx deletes them with it.
 */
#include "ui/wx_dialog_parts.hpp"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {
// Keys into the dialog's texts, distinct from the window ids wxID_OK and wxID_CANCEL that the
// buttons carry.
constexpr int kOkText = 1;
constexpr int kCancelText = 2;
}  // namespace

wxString dialogControlText(const strings::DialogTexts* texts, int id) {
  if (!texts) return {};
  auto it = texts->controls.find(id);
  return it == texts->controls.end() ? wxString() : fromUtf8(it->second);
}

wxStdDialogButtonSizer* okCancelButtons(wxWindow* dialog, const strings::DialogTexts* texts, bool cancel) {
  auto* buttons = new wxStdDialogButtonSizer;
  // With an empty text wx puts its stock label on a button with this id.
  auto* ok = new wxButton(dialog, wxID_OK, dialogControlText(texts, kOkText));
  ok->SetDefault();
  buttons->AddButton(ok);
  if (cancel) buttons->AddButton(new wxButton(dialog, wxID_CANCEL, dialogControlText(texts, kCancelText)));
  // Realize puts the added buttons in the platform's order, so it has to follow the last
  // AddButton.
  buttons->Realize();
  return buttons;
}

void labelOkButton(wxDialog& dialog, const strings::ResourceBundle* bundle) {
  const std::string* text = bundle ? bundle->strings().text(strings::ids::kOkButton) : nullptr;
  if (!text || text->empty()) return;
  if (wxWindow* ok = dialog.FindWindow(wxID_OK)) ok->SetLabel(fromUtf8(*text));
}

void finishDialog(wxDialog& dialog, int code) {
  // EndModal may only be called while the modal loop runs.
  if (dialog.IsModal()) {
    dialog.EndModal(code);
  } else {
    dialog.SetReturnCode(code);
    dialog.Hide();
  }
}

void bindHelpKey(wxDialog& dialog, std::function<void()> help) {
  dialog.Bind(wxEVT_CHAR_HOOK, [help = std::move(help)](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) {
      help();
      return;
    }
    // Other keys must be skipped on, or the dialog's controls would not get them.
    event.Skip();
  });
}

// wxRB_GROUP on the first button opens the group and the later ones join it, including the hidden
// one, which is why it is made last.
WxRadioGroup::WxRadioGroup(wxWindow* parent, const std::vector<int>& ids, const strings::DialogTexts* texts,
                           bool canShowNone) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    buttons_.push_back(new wxRadioButton(parent, ids[i], dialogControlText(texts, ids[i]), wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0));
  if (canShowNone) {
    none_ = new wxRadioButton(parent, wxID_ANY, wxString());
    none_->Hide();
  }
}

// The hidden button is not in buttons_, so -1 is the answer while it is on.
int WxRadioGroup::choice() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->GetValue()) return static_cast<int>(i);
  return -1;
}

// An index out of range turns the hidden button on; in a group without one the choice stays as it
// was.
void WxRadioGroup::setChoice(int index) {
  if (index >= 0 && index < static_cast<int>(buttons_.size()))
    buttons_[static_cast<std::size_t>(index)]->SetValue(true);
  else if (none_)
    none_->SetValue(true);
}

wxStaticBoxSizer* framedRadioGroup(wxWindow* parent, std::unique_ptr<WxRadioGroup>& group,
                                   const std::vector<int>& buttons, const strings::DialogTexts* texts, int frameId,
                                   int buttonBorder) {
  auto* frame = new wxStaticBoxSizer(wxVERTICAL, parent, dialogControlText(texts, frameId));
  // The static box is the parent, as wx advises for controls inside a wxStaticBoxSizer.
  group = std::make_unique<WxRadioGroup>(frame->GetStaticBox(), buttons, texts, false);
  if (buttonBorder >= 0)
    for (wxRadioButton* b : group->buttons()) frame->Add(b, 0, wxALL, buttonBorder);
  return frame;
}

}  // namespace zeq::ui
