#pragma once
// The edit-external-section dialog (template 268) on wx: the fields of template 261 without
// the mode and the batch (WxExternalSectionFields), the external file's path shown
// read-only, and the four format boxes; the logic is the core's
// (edit_external_section.hpp).

#include <wx/dialog.h>

#include "dialogs/edit_external_section.hpp"
#include "dialogs/wx_add_external_section.hpp"

namespace zeq::ui {

class WxEditExternalSectionDialog : public wxDialog {
 public:
  WxEditExternalSectionDialog(wxWindow* parent, EditExternalSection& core, const strings::ResourceBundle* bundle);
  // Modal: true after OK (the core has written its record).
  bool run();

  void onOptionB();
  void onOk();
  void onCancel();

 private:
  void refresh();

  EditExternalSection& core_;
  WxExternalSectionFields fields_;
};

}  // namespace zeq::ui
