/*
 * Builds the texts and buttons that dialogs share, and closes a dialog whether or not it runs
 * modally.
 */
#include "dialogs/wx_dialog_parts.hpp"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "app/wx_text.hpp"

namespace zeq::ui {

namespace {
constexpr int kOkText = 1;
constexpr int kCancelText = 2;
}  // namespace

// Missing texts and an unknown id both give an empty string.
wxString dialogControlText(const strings::DialogTexts* texts, int id) {
  if (!texts) return {};
  auto it = texts->controls.find(id);
  return it == texts->controls.end() ? wxString() : fromUtf8(it->second);
}

wxStdDialogButtonSizer* okCancelButtons(wxWindow* dialog, const strings::DialogTexts* texts, bool cancel) {
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(dialog, wxID_OK, dialogControlText(texts, kOkText));
  ok->SetDefault();
  buttons->AddButton(ok);
  if (cancel) buttons->AddButton(new wxButton(dialog, wxID_CANCEL, dialogControlText(texts, kCancelText)));
  // Must follow the last AddButton: it places the buttons in the platform's order.
  buttons->Realize();
  return buttons;
}

void endDialog(wxDialog* dialog, int code) {
  // EndModal is valid only while a modal loop runs.
  if (dialog->IsModal()) {
    dialog->EndModal(code);
    return;
  }
  dialog->SetReturnCode(code);
  dialog->Hide();
}

}  // namespace zeq::ui
