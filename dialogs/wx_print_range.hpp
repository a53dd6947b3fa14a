#pragma once
// The print range dialog (template 221) on wx, its pause a wxSpinCtrl of 0 to 9; the
// logic is the core's (print_range.hpp).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "dialogs/print_range.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxCheckBox;
class wxSpinCtrl;
class wxTextCtrl;

namespace zeq::ui {

class WxRadioGroup;

class WxPrintRangeDialog : public wxDialog {
 public:
  WxPrintRangeDialog(wxWindow* parent, PrintRange& core, const strings::ResourceBundle* bundle);
  ~WxPrintRangeDialog() override;
  // Modal: true after OK (the core has written its record and answers).
  bool run();

  void onPagesEdited();
  void onSeries();
  void onOk();

 private:
  void read();
  void refresh();

  PrintRange& core_;
  std::unique_ptr<WxRadioGroup> range_;
  std::unique_ptr<WxRadioGroup> classes_;
  std::unique_ptr<WxRadioGroup> series_;
  wxTextCtrl* from_ = nullptr;
  wxTextCtrl* to_ = nullptr;
  wxSpinCtrl* pause_ = nullptr;
  std::map<int, wxCheckBox*> boxes_;
  bool refreshing_ = false;
};

// Runs the dialog over `parent`: true after OK.
bool runPrintRange(wxWindow* parent, PrintRange& core, const strings::ResourceBundle* bundle);

// The print commands' dialog over the main window; their messages go to `message` (the
// section commands' message boxes).
class WxPrintingUi final : public PrintingUi {
 public:
  WxPrintingUi(std::function<wxWindow*()> parent, std::function<void(const std::string&)> message,
               std::function<const strings::ResourceBundle*()> bundle)
      : parent_(std::move(parent)), message_(std::move(message)), bundle_(std::move(bundle)) {}
  void message(const std::string& text) override {
    if (message_) message_(text);
  }
  bool runPrintRange(PrintRange& dialog) override {
    return zeq::ui::runPrintRange(parent_ ? parent_() : nullptr, dialog, bundle_ ? bundle_() : nullptr);
  }

 private:
  std::function<wxWindow*()> parent_;
  std::function<void(const std::string&)> message_;
  std::function<const strings::ResourceBundle*()> bundle_;
};

}  // namespace zeq::ui
