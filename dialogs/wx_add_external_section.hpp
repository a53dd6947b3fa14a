#pragma once
// The add-external-section dialog (template 261) on wx, built in code with sizers and the
// template's control ids; the logic is the core's (add_external_section.hpp). The fields
// it shares with the edit dialog (template 268) are built by WxExternalSectionFields, which
// also copies them to and from the core's form and applies its enabling.

#include <map>
#include <memory>

#include <wx/dialog.h>

#include "dialogs/add_external_section.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "ui/wx_dialog_parts.hpp"

class wxBoxSizer;
class wxCheckBox;
class wxTextCtrl;

namespace zeq::ui {

class WxExternalSectionFields {
 public:
  enum class Kind { add, edit };
  // The controls in `dialog`, laid out in the sizer they return.
  WxExternalSectionFields(wxDialog* dialog, const strings::DialogTexts* texts, Kind kind);
  wxBoxSizer* sizer() const { return sizer_; }

  void show(const ExternalSectionForm& form);
  void read(ExternalSectionForm& form) const;
  void enable(const std::map<int, bool>& enabled);

 private:
  wxDialog* dialog_;
  Kind kind_;
  wxBoxSizer* sizer_ = nullptr;
  std::unique_ptr<WxRadioGroup> mode_, language_, fileOption_, markOption_;
  wxCheckBox* batch_ = nullptr;
  wxTextCtrl* number_ = nullptr;
  wxTextCtrl* title_ = nullptr;
  wxTextCtrl* date_ = nullptr;
  wxTextCtrl* pages_ = nullptr;
  wxCheckBox* optionA_ = nullptr;
  wxCheckBox* optionB_ = nullptr;
  wxTextCtrl* file_ = nullptr;
  wxTextCtrl* secondPath_ = nullptr;
  wxTextCtrl* batchFile_ = nullptr;
  wxCheckBox* markBoxes_[external_ids::kMarkBoxes] = {};
};

class WxAddExternalSectionDialog : public wxDialog {
 public:
  WxAddExternalSectionDialog(wxWindow* parent, AddExternalSection& core, const strings::ResourceBundle* bundle);
  // Modal: true after OK (the core has written its record).
  bool run();

  // The handlers, as the controls call them.
  void onClick(int id);
  void onBrowse(int id);
  void onOk();
  void onCancel();

 private:
  void refresh();

  AddExternalSection& core_;
  WxExternalSectionFields fields_;
};

}  // namespace zeq::ui
