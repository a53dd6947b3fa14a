#include "app/reports/wx_html_form_view.hpp"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/html/htmlwin.h>

#include "app/reports/wx_browser_engine.hpp"
#include "app/shell/wx_toolkit_sizes.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// wxHTML's window with its links dead.
class DeadLinkHtmlWindow final : public wxHtmlWindow {
 public:
  explicit DeadLinkHtmlWindow(wxWindow* parent)
      : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO) {}

 protected:
  void OnLinkClicked(const wxHtmlLinkInfo&) override {}
};

}  // namespace

WxPageWindow::WxPageWindow(wxWindow* parent, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxTAB_TRAVERSAL) {
  // The engine is chosen once the pane is on the screen: making it costs more than the
  // rest of a window, and the window shows first.
  Bind(wxEVT_PAINT, &WxPageWindow::onFirstPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    placeInside();
  });
}

WxPageWindow::~WxPageWindow() = default;

void WxPageWindow::onFirstPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (engineAsked_) return;
  engineAsked_ = true;
  CallAfter([this] { chooseEngine(); });
}

void WxPageWindow::chooseEngine() {
  if (engineChosen_) return;
  engineChosen_ = true;
  Unbind(wxEVT_PAINT, &WxPageWindow::onFirstPaint, this);
  BrowserView::Handlers handlers;
  // Only the page given is loaded (at about:blank); a click on a link goes nowhere.
  handlers.navigating = [](const wxString& url) { return url.StartsWith("about:"); };
  handlers.loaded = [this] { ++loaded_; };
  handlers.failed = [this] { ++loaded_; };
  web_ = makeBrowserView(this, wxBORDER_NONE, std::move(handlers));
  if (!web_) html_ = new DeadLinkHtmlWindow(this);
  placeInside();
  if (waiting_) {
    const wxString page = std::move(*waiting_);
    waiting_.reset();
    showPage(page);
  }
}

void WxPageWindow::placeInside() {
  const wxSize client = GetClientSize();
  wxWindow* inside = web_ ? web_->window() : static_cast<wxWindow*>(html_);
  if (!inside) return;
  // A pane narrower than the page's scrolled window shows part of it, never squeezes it.
  const wxSize smallest = toolkitMinimum(*inside);
  inside->SetSize(0, 0, std::max({client.x, smallest.x, 1}), std::max({client.y, smallest.y, 1}));
}

void WxPageWindow::showFile(const std::string& path) {
  std::string text;
  const wxString page = readPageText(path, text) ? fromUtf8(text) : wxString();
  // A page given before the engine is there waits for it; a later one takes its place.
  if (!engineChosen_) {
    waiting_ = page;
    return;
  }
  showPage(page);
}

void WxPageWindow::showPage(const wxString& page) {
  if (web_) {
    // about:blank as the page's address: nothing relative in a page reaches a file.
    web_->setPage(page, "about:blank");
    return;
  }
  html_->SetPage(page);
  ++loaded_;
}

bool WxPageWindow::onBrowserEngine() {
  chooseEngine();
  return web_ != nullptr;
}

wxString WxPageWindow::ToText() const {
  if (web_) {
    // The engine's own text of the page; wx's page-text call needs a WebKit extension that
    // Debian's package installs where wx does not look.
    wxString text;
    if (web_->isBusy() || !web_->runScript("document.body ? document.body.innerText : ''", &text)) return {};
    return text;
  }
  return html_ ? html_->ToText() : wxString();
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
  const CHTMLFormView::Size s =
      CHTMLFormView::browserSize(client.x, client.y - (top - CHTMLFormView::kBrowserBottomMargin));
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
