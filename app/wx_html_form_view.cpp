#include "app/wx_html_form_view.hpp"

#include <algorithm>

#include <wx/checkbox.h>

#include "app/wx_text.hpp"
#include "platform/strings/resource_bundle.hpp"

namespace zeq::ui {

WxPageWindow::WxPageWindow(wxWindow* parent, long style) : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}

void WxPageWindow::showFile(const std::string& path) {
  std::string text;
  SetPage(readPageText(path, text) ? fromUtf8(text) : wxString());
}

void WxPageWindow::OnLinkClicked(const wxHtmlLinkInfo&) {}

WxHTMLFormView::WxHTMLFormView(wxWindow* parent, const strings::ResourceBundle& bundle,
                               const SystemPreferences& preferences)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), preferences_(preferences) {
  wxString caption;
  if (const strings::DialogTexts* t = bundle.dialog(CHTMLFormView::kTemplateId)) {
    auto it = t->controls.find(CHTMLFormView::kCompareBox);
    if (it != t->controls.end()) caption = fromUtf8(it->second);
  }
  compare_ = new wxCheckBox(this, CHTMLFormView::kCompareBox, caption, wxPoint(4, 0));
  compare_->SetValue(CHTMLFormView::initialCompare(preferences_));
  browser_ = new WxPageWindow(this);
  compare_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (onCompareClicked) onCompareClicked();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    placeBrowser();
  });
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    placeBrowser();
  });
  placeBrowser();
}

void WxHTMLFormView::placeBrowser() {
  const wxSize client = GetClientSize();
  // The form leaves 18 pixels above the browser for the box; the toolkit's box may be
  // taller, and is never covered.
  const int top = std::max(CHTMLFormView::kBrowserBottomMargin, compare_->GetBestSize().y);
  const CHTMLFormView::Size s = CHTMLFormView::browserSize(client.x, client.y - (top - CHTMLFormView::kBrowserBottomMargin));
  compare_->SetSize(4, 0, std::max(client.x - 4, 1), top);
  browser_->SetSize(0, top, std::max(s.width, 1), std::max(s.height, 1));
}

void WxHTMLFormView::showStartPage() {
  shown_.clear();
  browser_->showFile(startPagePath(preferences_));
}

void WxHTMLFormView::showPage(const std::string& path) {
  shown_ = path;
  browser_->showFile(path);
}

bool WxHTMLFormView::compareChecked() const { return compare_->GetValue(); }

// ---- The stand-alone view ----

WxHTMLView::WxHTMLView(wxWindow* parent, const SystemPreferences& preferences, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style), preferences_(preferences) {
  browser_ = new WxPageWindow(this, wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    const wxSize client = GetClientSize();
    browser_->SetSize(0, 0, std::max(client.x, 1), std::max(client.y, 1));
  });
  Bind(wxEVT_HELP, [this](wxHelpEvent&) {
    if (onHelp) onHelp(ZEQHTMLView::kHelpTopic);
  });
}

void WxHTMLView::initialUpdate() {
  if (updated_) return;
  updated_ = true;
  browser_->showFile(startPagePath(preferences_));
}

}  // namespace zeq::ui
