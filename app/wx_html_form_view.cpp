#include "app/wx_html_form_view.hpp"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#if ZEQ_HAVE_WEBVIEW
#include <wx/webview.h>
#endif

#include "app/wx_text.hpp"
#include "app/wx_toolkit_sizes.hpp"
#include "platform/strings/resource_bundle.hpp"

namespace zeq::ui {

namespace {

// wxHTML's window with its links dead.
class DeadLinkHtmlWindow final : public wxHtmlWindow {
 public:
  explicit DeadLinkHtmlWindow(wxWindow* parent) : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO) {}

 protected:
  void OnLinkClicked(const wxHtmlLinkInfo&) override {}
};

}  // namespace

WxPageWindow::WxPageWindow(wxWindow* parent, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxTAB_TRAVERSAL) {
#if ZEQ_HAVE_WEBVIEW
  if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
    web_ = wxWebView::New(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault);
    if (web_) {
      web_->EnableContextMenu(false);
      web_->EnableHistory(false);
      // Only the page given is loaded (at about:blank); a click on a link goes nowhere.
      web_->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& e) {
        if (!e.GetURL().StartsWith("about:")) e.Veto();
      });
      web_->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent&) { ++loaded_; });
      web_->Bind(wxEVT_WEBVIEW_ERROR, [this](wxWebViewEvent&) { ++loaded_; });
    }
  }
#endif
  if (!web_) html_ = new DeadLinkHtmlWindow(this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    placeInside();
  });
  placeInside();
}

void WxPageWindow::placeInside() {
  const wxSize client = GetClientSize();
  wxWindow* inside = web_ ? static_cast<wxWindow*>(web_) : static_cast<wxWindow*>(html_);
  if (!inside) return;
  // A pane narrower than the page's scrolled window shows part of it, never squeezes it.
  const wxSize smallest = toolkitMinimum(*inside);
  inside->SetSize(0, 0, std::max({client.x, smallest.x, 1}), std::max({client.y, smallest.y, 1}));
}

void WxPageWindow::showFile(const std::string& path) {
  std::string text;
  const wxString page = readPageText(path, text) ? fromUtf8(text) : wxString();
#if ZEQ_HAVE_WEBVIEW
  if (web_) {
    // about:blank as the page's address: nothing relative in a page reaches a file.
    web_->SetPage(page, "about:blank");
    return;
  }
#endif
  html_->SetPage(page);
  ++loaded_;
}

wxString WxPageWindow::ToText() const {
#if ZEQ_HAVE_WEBVIEW
  // The engine's own text of the page; wx's page-text call needs a WebKit extension that
  // Debian's package installs where wx does not look.
  if (web_) {
    wxString text;
    if (web_->IsBusy() || !web_->RunScript("document.body ? document.body.innerText : ''", &text)) return {};
    return text;
  }
#endif
  return html_->ToText();
}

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
  // A column narrower than the box shows part of it, never squeezes it.
  compare_->SetSize(4, 0, std::max({client.x - 4, toolkitMinimum(*compare_).x, 1}), top);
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
  browser_ = new WxPageWindow(this, wxBORDER_SUNKEN);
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
