#pragma once
// Print setup's dialog on wx: the printing system's destinations in a list, the current
// default chosen, OK and Cancel (texts of the bundle's dialog 3300).

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "platform/strings/resource_bundle.hpp"

class wxListBox;

namespace zeq::ui {

inline constexpr int kPrintSetupDialog = 3300;
// The label above the list, and the list.
inline constexpr int kPrinterLabel = 1001;
inline constexpr int kPrinterList = 1002;

class WxPrintSetupDialog final : public wxDialog {
 public:
  WxPrintSetupDialog(wxWindow* parent, const strings::ResourceBundle& bundle, const std::vector<std::string>& names,
                     const std::string& current);
  // The destination chosen in the list; none when nothing is.
  std::optional<std::string> chosen() const;
  wxListBox* list() const { return list_; }

 private:
  std::vector<std::string> names_;
  wxListBox* list_ = nullptr;
};

// Shows the dialog modally: the destination chosen on OK, none on Cancel.
std::optional<std::string> choosePrinterOnWx(wxWindow* parent, const strings::ResourceBundle& bundle,
                                             const std::vector<std::string>& names, const std::string& current);

}  // namespace zeq::ui
