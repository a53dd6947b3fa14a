#pragma once
// The edit-external-section dialog (EditExternalSection, template 268) without windows:
// the properties of one external section, filled from its entry by the project view, with
// the controls of template 261 (the same ids) and the four mark boxes 1281-1284. The
// record's mode is not edited; it decides which controls are enabled. The adapter
// (wx_edit_external_section) shows the controls and copies their values to and from the
// form.

#include <map>

#include "dialogs/add_external_section.hpp"

namespace zeq::ui {

// The enabling of template 268 for the record's mode and box 1203: each control it sets.
// The mark option group is always disabled, and so is the second path.
std::map<int, bool> editExternalEnabling(int mode, bool optionB);

class EditExternalSection {
 public:
  // `record` may be null: the dialog opens on the initial values and writes nothing.
  EditExternalSection(ExternalSectionProperties* record, const SectionDialogServices& services);

  ExternalSectionForm form;
  std::map<int, bool> enabled;

  void onInitDialog();
  // Box 1203 clicked, the form showing its new state.
  void onOptionBClicked();
  // OK: false keeps the dialog open (the number or the page count is refused); true after
  // the record was written.
  bool onOk();
  void onHelp() const;

 private:
  ExternalSectionProperties* record_;
  SectionDialogServices services_;
  int mode_ = 1;
};

}  // namespace zeq::ui
