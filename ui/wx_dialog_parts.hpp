#pragma once
// What the dialogs built in code share: their controls' texts from the bundle and their
// OK and Cancel buttons.

#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/strings/resource_bundle.hpp"

class wxDialog;
class wxRadioButton;
class wxStaticBoxSizer;
class wxStdDialogButtonSizer;
class wxWindow;

namespace zeq::ui {

// The text of a dialog's control in the bundle; empty when the bundle has none.
wxString dialogControlText(const strings::DialogTexts* texts, int id);

// OK, the default button, and Cancel when asked, with the texts of the bundle's controls
// 1 and 2, in the order of the desktop.
wxStdDialogButtonSizer* okCancelButtons(wxWindow* dialog, const strings::DialogTexts* texts, bool cancel);

// Gives the OK button the bundle's word for it: the toolkit's own would say another
// ("Valider") in a French program whose other dialogs say OK.
void labelOkButton(wxDialog& dialog, const strings::ResourceBundle* bundle);

// Ends the dialog with `code`: its modal run, or (shown without one, as a test may show
// it) hides it with that return code.
void finishDialog(wxDialog& dialog, int code);
// F1 in the dialog calls `help`.
void bindHelpKey(wxDialog& dialog, std::function<void()> help);

// A group of radio buttons with the ids given, their texts from the bundle, for the caller
// to lay out. GTK always keeps one button of a group on: a group that must be able to show
// none of its choices gets a hidden button of its own for that.
class WxRadioGroup {
 public:
  WxRadioGroup(wxWindow* parent, const std::vector<int>& ids, const strings::DialogTexts* texts, bool canShowNone);
  // The index of the button that is on; -1 for none.
  int choice() const;
  void setChoice(int index);
  const std::vector<wxRadioButton*>& buttons() const { return buttons_; }

 private:
  std::vector<wxRadioButton*> buttons_;
  wxRadioButton* none_ = nullptr;
};

// A frame captioned with the bundle's text of `frameId` around a new radio group of
// `buttons`, made into `group`. With `buttonBorder` 0 or more the buttons are added to the
// frame one under the other with that border; else the caller lays them out.
wxStaticBoxSizer* framedRadioGroup(wxWindow* parent, std::unique_ptr<WxRadioGroup>& group,
                                   const std::vector<int>& buttons, const strings::DialogTexts* texts, int frameId,
                                   int buttonBorder);

}  // namespace zeq::ui
