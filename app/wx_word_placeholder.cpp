/*
 * Lays out a panel of fixed texts around one changing label, the header line, which stays empty
 * until showPlaceholder fills it. Texts are looked up by number in the string bundle, with English
 * fallbacks.
 */
#include "app/wx_word_placeholder.hpp"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/wx_text.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq::ui {

WxWordPlaceholder::WxWordPlaceholder(wxWindow* parent, const strings::StringBundle* strings)
    : wxPanel(parent, wxID_ANY), strings_(strings) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, wxID_ANY, fromUtf8(text(3210, "Word-processor document (placeholder)")));
  wxFont bold = title->GetFont();
  bold.MakeBold();
  title->SetFont(bold);
  sizer->Add(title, 0, wxALL, 10);
  auto* says = new wxStaticText(
      this, wxID_ANY,
      fromUtf8(text(3211, "This system cannot embed a word-processor document. This is the page header that would "
                          "have been written into it:")));
  says->Wrap(560);
  sizer->Add(says, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  header_ = new wxStaticText(this, wxID_ANY, wxString());
  wxFont mono = header_->GetFont();
  mono.SetFamily(wxFONTFAMILY_TELETYPE);
  header_->SetFont(mono);
  sizer->Add(header_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 20);
  auto* nothing = new wxStaticText(
      this, wxID_ANY,
      fromUtf8(text(3212, "Nothing is written back into the project; closing this window leaves the section as it was.")));
  nothing->Wrap(560);
  sizer->Add(nothing, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
}

// The fallback serves both a missing bundle and a missing text, and takes the same arguments.
std::string WxWordPlaceholder::text(int id, const char* fallback, const std::vector<std::string>& args) const {
  if (strings_ && strings_->text(id)) return strings_->format(id, args);
  return strings::substitute(fallback, args);
}

void WxWordPlaceholder::showPlaceholder(const PlaceholderRecord& record) {
  // The typed text holds the heading, the date, two line ends and the text.
  std::string heading = record.typed;
  std::string body;
  // With the typed text "PumpsMay\n\nText" the heading becomes PumpsMay and the body Text. Without
  // two line ends everything is heading and the body stays empty.
  if (const std::size_t end = heading.find("\n\n"); end != std::string::npos) {
    body = heading.substr(end + 2);
    heading.resize(end);
  }
  // The date has its own place in the shown line, so it is cut from the heading's end or it would
  // appear twice: with the date May, PumpsMay becomes Pumps. The size test keeps the subtraction
  // from wrapping below zero.
  if (!record.date.empty() && heading.size() >= record.date.size() &&
      heading.compare(heading.size() - record.date.size(), record.date.size(), record.date) == 0)
    heading.resize(heading.size() - record.date.size());
  header_->SetLabel(record.typed.empty() ? wxString() : fromUtf8(text(3213, "%1 %2 / %3", {heading, record.date, body})));
  // The label's size changes with its text, so the sizer has to run again.
  Layout();
}

wxString WxWordPlaceholder::headerText() const { return header_->GetLabel(); }

}  // namespace zeq::ui
