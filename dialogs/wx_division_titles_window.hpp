#pragma once
// The division titles window on wx: document template 133 (offered by no open or new
// prompt), its document, its view and its tab, a child of the main frame, holding form
// 199 (the two catalog radio buttons above the report list), and dialog 212. The logic
// is the core's (division_titles_window.hpp).

#include <string>

#include <wx/dialog.h>

#include "dialogs/division_titles_window.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/division_titles_set.hpp"

class wxDocManager;
class wxMDIParentFrame;
class wxStaticText;
class wxTextCtrl;

namespace zeq {
class UserNotices;
}

namespace zeq::ui {

// What the window needs of the program.
struct DivisionTitlesWindowParts {
  const strings::ResourceBundle* bundle = nullptr;  // of the interface language
  int language = 0;                                 // the interface's: 0 English, 1 French
  DivisionTitlesFiles files;                        // divisionTitlesFiles of the settings store
  int* documentCount = nullptr;                     // the main frame's divisionTitlesDocCount
  UserNotices* notices = nullptr;
  wxMDIParentFrame* parent = nullptr;   // the main frame
  EditTitlePort* editDialog = nullptr;  // null: dialog 212 (tests give their own)
};

// Command 32826: a new, visible division titles window of the manager, whose template
// 133 is registered on first use. False when none was opened: one is open already (it
// stays the only one), or the window could not be made.
bool openDivisionTitlesWindow(wxDocManager& manager, const DivisionTitlesWindowParts& parts);

// The open division titles window's frame (its list is window 1001, its radio buttons
// 1204 and 1205), or null.
wxWindow* findDivisionTitlesWindow(wxDocManager& manager);

// Dialog 212: the division number (read-only), the English and the French title. OK asks
// the check; a refusal shows below the fields and the dialog stays open as typed.
class WxEditTitleDialog : public wxDialog {
 public:
  static constexpr int kMessageId = 1015;  // the line that shows a refusal

  WxEditTitleDialog(wxWindow* parent, const strings::DialogTexts* texts);
  // Shows the texts modally: true with the typed texts for an accepted OK.
  bool run(TitleTexts& texts, const EditTitlePort::Check& check);

 private:
  void onOk(wxCommandEvent& event);

  wxTextCtrl* number_ = nullptr;
  wxTextCtrl* english_ = nullptr;
  wxTextCtrl* french_ = nullptr;
  wxStaticText* message_ = nullptr;
  EditTitlePort::Check check_;
};

}  // namespace zeq::ui
