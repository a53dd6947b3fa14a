#pragma once
// What the dialogs built in code share: their controls' texts from the bundle and their
// OK and Cancel buttons.

#include <wx/string.h>

#include "platform/strings/resource_bundle.hpp"

class wxDialog;
class wxStdDialogButtonSizer;
class wxWindow;

namespace zeq::ui {

// The text of a dialog's control in the bundle; empty when the bundle has none.
wxString dialogControlText(const strings::DialogTexts* texts, int id);

// OK, the default button, and Cancel when asked, with the texts of the bundle's controls
// 1 and 2, in the order of the desktop.
wxStdDialogButtonSizer* okCancelButtons(wxWindow* dialog, const strings::DialogTexts* texts, bool cancel);

// Ends the dialog with `code`: its modal loop when it runs one, else it is hidden with
// that return code (a dialog shown modeless, as the tests show them).
void endDialog(wxDialog* dialog, int code);

}  // namespace zeq::ui
