/*
 * Lets the user pick one printer name from a modal list. choosePrinterOnWx keeps the dialog on its
 * stack, runs it and, on OK, reads the choice while the dialog still exists. List rows and names_
 * share one order, so a row number is also an index into names_.
 */
#include "app/shell/wx_print_setup.hpp"

#include <algorithm>

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {
// Enough rows that a usual list of printers needs no scrolling.
constexpr int kVisibleRows = 8;
constexpr int kListWidth = 280;
}  // namespace

WxPrintSetupDialog::WxPrintSetupDialog(wxWindow* parent, const strings::ResourceBundle& bundle,
                                       const std::vector<std::string>& names, const std::string& current)
    : wxDialog(parent, wxID_ANY, wxString()), names_(names) {
  const strings::DialogTexts* texts = bundle.dialog(kPrintSetupDialog);
  SetTitle(texts ? fromUtf8(texts->caption) : wxString("Print Setup"));
  auto* label = new wxStaticText(this, kPrinterLabel, dialogControlText(texts, kPrinterLabel));
  wxArrayString rows;
  for (const std::string& n : names_) rows.Add(fromUtf8(n));
  list_ = new wxListBox(this, kPrinterList, wxDefaultPosition, wxDefaultSize, rows, wxLB_SINGLE);
  // GetCharHeight is already in screen pixels, so only the width goes through FromDIP.
  list_->SetMinSize(wxSize(FromDIP(kListWidth), list_->GetCharHeight() * kVisibleRows));
  // With duplicate names the first match is selected. A current name that is not in the list falls
  // back to row 0, and an empty list leaves no selection, so chosen() then gives none even on OK.
  const auto at = std::find(names_.begin(), names_.end(), current);
  if (at != names_.end())
    list_->SetSelection(static_cast<int>(at - names_.begin()));
  else if (!names_.empty())
    list_->SetSelection(0);
  // A double-click takes the printer, as OK does.
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  whole->Add(list_, 1, wxEXPAND | wxALL, FromDIP(12));
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
  // Fitting comes before centring, which needs the final size.
  SetSizerAndFit(whole);
  CentreOnParent();
}

std::optional<std::string> WxPrintSetupDialog::chosen() const {
  const int row = list_->GetSelection();
  // wxNOT_FOUND is negative and must be caught before the cast to an unsigned index.
  if (row == wxNOT_FOUND || row >= static_cast<int>(names_.size())) return std::nullopt;
  return names_[static_cast<std::size_t>(row)];
}

std::optional<std::string> choosePrinterOnWx(wxWindow* parent, const strings::ResourceBundle& bundle,
                                             const std::vector<std::string>& names, const std::string& current) {
  WxPrintSetupDialog dialog(parent, bundle, names, current);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.chosen();
}

}  // namespace zeq::ui
