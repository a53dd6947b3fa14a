#pragma once
// The preference dialogs on wx, built in code with the templates' control ids: the reset
// confirmation (214), the upper-case titles choice (274) and the one-page preferences
// (141); and the launchers through which the application's commands 32810 and 32827 open
// the system sheet and the reset.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>

#include "dialogs/preference_dialogs.hpp"
#include "dialogs/wx_system_property_sheet.hpp"

class wxRadioButton;

namespace zeq::ui {

// Template 214: the message, OK and Cancel.
class WxSysPrefsResetDialog : public wxDialog {
 public:
  WxSysPrefsResetDialog(wxWindow* parent, const PreferenceWindowParts& parts);
};

// Template 274 over its core: three option buttons and a hidden one for "none on".
class WxTitles2UppercaseDialog : public wxDialog {
 public:
  WxTitles2UppercaseDialog(wxWindow* parent, Titles2Uppercase& core, const PreferenceWindowParts& parts);
  wxRadioButton* option(int index) const { return options_->buttons()[static_cast<std::size_t>(index)]; }
  void onOk();

 private:
  Titles2Uppercase& core_;
  std::unique_ptr<WxRadioGroup> options_;
};

// Template 141 over its core, in two columns.
class WxSYSPrefsDialog : public wxDialog {
 public:
  WxSYSPrefsDialog(wxWindow* parent, SYSPrefs& core, const PreferenceWindowParts& parts);
  WxPreferencePage* body() const { return body_; }
  void onOk();
  void onHelp();

 private:
  SYSPrefs& core_;
  PreferenceWindowParts parts_;
  WxPreferencePage* body_ = nullptr;
};

// The upper-case titles dialog opened modally with `choice`: the choice after OK.
std::optional<int> chooseUppercaseScope(wxWindow* parent, int choice, const PreferenceWindowParts& parts);

// What 32810 and 32827 open, with what the dialogs need fetched when they open.
class WxPreferenceLaunchers final : public SystemSheetPort, public ResetPreferencesPort {
 public:
  struct Parts {
    std::function<wxWindow*()> parent;
    std::function<PreferenceWindowParts()> window;
    std::function<PreferenceSheetServices()> services;
  };
  explicit WxPreferenceLaunchers(Parts parts) : parts_(std::move(parts)) {}
  void showSystemSheet(const std::string& caption) override;
  bool confirmReset() override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
