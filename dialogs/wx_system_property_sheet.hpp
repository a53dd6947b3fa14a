#pragma once
// The system preference sheet on wx: a wxPropertySheetDialog with OK, Cancel and Help and
// no Apply, one page per map of the core, each page's check boxes and radio groups built
// in code with the maps' control ids. The logic is the core's (system_property_sheet.hpp).
//
// GTK keeps one button of a radio group on; a group whose stored value has no button (a
// stored 0 of the new-project layout) turns on a hidden extra button instead.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>

#include "dialogs/system_property_sheet.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "ui/context_help.hpp"
#include "ui/wx_dialog_parts.hpp"

class wxCheckBox;
class wxRadioButton;

namespace zeq::ui {

// One page (or the one-page dialog's body): the map's controls with the bundle's texts of
// its template; a radio group's frame text is the group's id + 2000.
class WxPreferencePage : public wxPanel {
 public:
  static constexpr int kGroupFrameOffset = 2000;
  // A radio button's note, shown under it when the dialog's texts have one (the Word
  // choice's 1078: what that road does and does not do).
  static constexpr int kButtonNoteOffset = 2100;
  // `columns` 2 puts the second half of the controls beside the first.
  WxPreferencePage(wxWindow* parent, const PreferencePageMap& map, const strings::DialogTexts* texts, int columns = 1);
  void setValues(const ControlValues& values);
  ControlValues values() const;
  wxCheckBox* checkBox(int id) const;
  // A group's visible button, by its id.
  wxRadioButton* radioButton(int id) const;
  const PreferencePageMap& map() const { return map_; }

 private:
  const PreferencePageMap& map_;
  std::map<int, wxCheckBox*> checks_;
  // Each with a hidden button, on when no button stands for the value.
  std::map<int, WxRadioGroup> groups_;
};

struct PreferenceWindowParts {
  const strings::ResourceBundle* bundle = nullptr;  // of the interface language
  std::string helpFile;
  HelpServices help;
};

class WxSystemPropertySheet : public wxPropertySheetDialog {
 public:
  WxSystemPropertySheet(wxWindow* parent, SystemPropertySheet& core, const PreferenceWindowParts& parts);
  WxPreferencePage* page(std::size_t i) const { return pages_.at(i); }

  // The handlers, as the buttons, keys and tabs call them.
  void onOk();
  void onCancel();
  void onHelp();
  void onPageChanged();

 private:
  SystemPropertySheet& core_;
  PreferenceWindowParts parts_;
  std::vector<WxPreferencePage*> pages_;
};

}  // namespace zeq::ui
