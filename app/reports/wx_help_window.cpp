#include "app/reports/wx_help_window.hpp"

#include <cctype>
#include <mutex>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>

#include "app/reports/section_viewer.hpp"
#include "app/reports/wx_browser_engine.hpp"
#include "platform/files/file_url.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

std::string bundleText(const strings::StringBundle* strings, int id, const std::string& english,
                       const std::vector<std::string>& args = {}) {
  if (strings && strings->text(id)) return strings->format(id, args);
  std::string text = english;
  if (!args.empty()) text += args[0];
  return text;
}

// The modal dialog that runs now (the innermost), if any.
wxDialog* runningModalDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d->IsModal() && d->IsShown() && !wxTheApp->IsScheduledForDestruction(d)) found = d;
  }
  return found;
}

}  // namespace

// ---- The page pane ----

// wxHTML's pane, where wx has no web view: its clicks and titles go to the page.
class HelpHtmlWindow final : public wxHtmlWindow {
 public:
  explicit HelpHtmlWindow(WxHelpPage* page)
      : wxHtmlWindow(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN),
        page_(page) {}
  void scrollTo(const wxString& anchor) { ScrollToAnchor(anchor); }

 protected:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override { page_->follow(toUtf8(link.GetHref())); }
  void OnSetTitle(const wxString& title) override {
    if (page_->onTitle) page_->onTitle(title);
  }

 private:
  WxHelpPage* page_;
};

namespace {

// An anchor goes into the page's script only as the plain name the pages use.
bool plainAnchor(const wxString& anchor) {
  if (anchor.empty()) return false;
  for (const wxUniChar c : anchor)
    if (!(wxIsalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

}  // namespace

WxHelpPage::WxHelpPage(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  BrowserView::Handlers handlers;
  // The page given loads; a click on a link is followed here, inside the help folder
  // only, and nothing else is ever loaded.
  handlers.navigating = [this](const wxString& url) {
    if (url.StartsWith("about:") || url == base_) return true;
    const std::string href = hrefOf(url);
    if (!href.empty()) CallAfter([this, href] { follow(href); });
    return false;
  };
  handlers.newWindow = [] {};
  handlers.loaded = [this] {
    ++loaded_;
    scrollToAnchor();
  };
  handlers.failed = [this] { ++loaded_; };
  handlers.titleChanged = [this](const wxString& title) {
    if (onTitle && !title.empty()) onTitle(title);
  };
  web_ = makeBrowserView(this, wxBORDER_SUNKEN, std::move(handlers));
  if (web_) {
    sizer->Add(web_->window(), 1, wxEXPAND);
  } else {
    html_ = new HelpHtmlWindow(this);
    sizer->Add(html_, 1, wxEXPAND);
  }
  SetSizer(sizer);
}

WxHelpPage::~WxHelpPage() = default;

bool WxHelpPage::showPage(const std::string& path, const std::string& anchor) {
  std::string text;
  if (!readPageText(path, text)) return false;
  shown_ = path;
  anchor_ = fromUtf8(anchor);
  const std::string page = pageForHelpWindow(text);
  if (web_) {
    const std::size_t slash = path.rfind('/');
    base_ = fromUtf8(files::fileUrl(slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/");
    web_->setPage(fromUtf8(page), base_);
    return true;
  }
  html_->SetPage(fromUtf8(page));
  scrollToAnchor();
  return true;
}

void WxHelpPage::scrollToAnchor() {
  if (anchor_.empty()) return;
  if (web_) {
    if (!plainAnchor(anchor_)) return;
    runScript("(function(){var e=document.getElementById('" + anchor_ + "')||document.getElementsByName('" + anchor_ +
              "')[0];if(e)e.scrollIntoView();})();");
    return;
  }
  // An anchor the page lacks leaves it at its top, without wx's own complaint.
  wxLogNull quiet;
  static_cast<HelpHtmlWindow*>(html_)->scrollTo(anchor_);
}

wxString WxHelpPage::ToText() const {
  // The engine's own text of the page (wx's page-text call needs a WebKit extension that
  // Debian's package installs where wx does not look).
  if (web_) {
    wxString text;
    if (web_->isBusy() ||
        !const_cast<WxHelpPage*>(this)->runScript("document.body ? document.body.innerText : ''", &text))
      return {};
    return text;
  }
  return html_->ToText();
}

std::string WxHelpPage::hrefOf(const wxString& url) const {
  // The engine resolves a link against the page's folder: a link is what stands after it
  // ("page.html#anchor"), or "#anchor" for one of the shown page.
  if (!url.StartsWith(base_)) return {};
  std::string rest = toUtf8(url.Mid(base_.length()));
  if (rest.empty() || rest[0] == '#') return rest;
  // Percent escapes the engine added (a blank in a name) are undone.
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

void WxHelpPage::clickLink(const std::string& href) {
  if (web_) {
    std::string quoted;
    for (const char c : href) {
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted += c;
    }
    runScript(fromUtf8("(function(){var a=document.createElement('a');a.href='" + quoted +
                       "';document.body.appendChild(a);a.click();})();"));
    return;
  }
  follow(href);
}

bool WxHelpPage::runScript(const wxString& code, wxString* output) {
  // A window that is going runs no script: the engine's wait would serve the idle pass
  // that deletes the window, and the engine under it, before the script's answer comes.
  wxWindow* top = wxGetTopLevelParent(this);
  if (!web_ || (top && wxTheApp->IsScheduledForDestruction(top))) return false;
  ++scripts_;
  const bool ran = web_->runScript(code, output);
  if (--scripts_ == 0 && afterScripts) {
    const std::function<void()> then = std::move(afterScripts);
    afterScripts = {};
    then();
  }
  return ran;
}

void WxHelpPage::follow(const std::string& href) {
  const std::optional<HelpLink> target = helpLinkTarget(shown_, href);
  if (!target) return;
  if (target->path.empty()) {
    anchor_ = fromUtf8(target->anchor);
    scrollToAnchor();
  } else {
    showPage(target->path, target->anchor);
  }
}

// ---- The window ----

WxHelpWindow::WxHelpWindow(wxWindow* parent, const strings::StringBundle* strings)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(760, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX),
      strings_(strings) {
  page_ = new WxHelpPage(this);
  page_->onTitle = [this](const wxString& title) {
    SetTitle(fromUtf8(bundleText(strings_, strings::ids::kHelpWindowTitle, "Help - ", {toUtf8(title)})));
  };
  auto* closeButton =
      new wxButton(this, kCloseButton, fromUtf8(bundleText(strings_, strings::ids::kHelpWindowClose, "&Close")));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(page_, 1, wxEXPAND);
  column->Add(closeButton, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizer(column);
  // The page is laid out at the window's width from the start, and once the window shows
  // (and has its final size) it goes to its anchor again.
  Layout();
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) CallAfter([this] { page_->scrollToAnchor(); });
  });
  SetEscapeId(kCloseButton);
  closeButton->SetDefault();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); }, kCloseButton);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close(); });
}

void WxHelpWindow::close() {
  if (IsModal()) {
    EndModal(wxID_CLOSE);
    return;
  }
  // Closed while a script of the page waits for the engine (the wait serves the user's
  // clicks): the window goes once the script has returned, not under it.
  if (page_->inScript()) {
    Hide();
    page_->afterScripts = [this] { Destroy(); };
    return;
  }
  Destroy();
}

// ---- The viewer ----

// What a page shown later reaches the viewer through: cut when the viewer goes.
struct WxHelpViewer::Link {
  std::mutex mutex;
  WxHelpViewer* viewer = nullptr;
};

WxHelpViewer::WxHelpViewer(std::function<wxWindow*()> owner, std::function<const strings::StringBundle*()> strings)
    : owner_(std::move(owner)), strings_(std::move(strings)), link_(std::make_shared<Link>()) {
  link_->viewer = this;
}

WxHelpViewer::~WxHelpViewer() {
  {
    std::lock_guard lock(link_->mutex);
    link_->viewer = nullptr;
  }
  if (window_) window_->Destroy();
}

void WxHelpViewer::showPage(const std::string& path, const std::string& anchor) {
  const strings::StringBundle* strings = strings_ ? strings_() : nullptr;
  if (wxDialog* running = runningModalDialog(); running && running != modal_.get()) {
    // The window is made and destroyed here: the dialog under it may go as soon as it ends.
    WxHelpWindow modal(running, strings);
    if (!modal.showPage(path, anchor)) return;
    modal_ = &modal;
    modal.CentreOnParent();
    modal.ShowModal();
    modal_ = nullptr;
    return;
  }
  if (modal_) {
    modal_->showPage(path, anchor);
    return;
  }
  if (!window_) {
    wxWindow* owner = owner_ ? owner_() : nullptr;
    auto* made = new WxHelpWindow(owner, strings);
    window_ = made;
    if (!made->showPage(path, anchor)) {
      made->Destroy();
      return;
    }
    if (owner) made->CentreOnParent();
    made->Show();
    return;
  }
  window_->showPage(path, anchor);
  window_->Show();
  window_->Raise();
}

std::function<void()> WxHelpViewer::showPageLater(const std::string& path, const std::string& anchor) {
  return [link = link_, path, anchor] {
    std::lock_guard lock(link->mutex);
    if (!link->viewer || !wxTheApp) return;
    wxTheApp->CallAfter([link, path, anchor] {
      WxHelpViewer* viewer = nullptr;
      {
        std::lock_guard inner(link->mutex);
        viewer = link->viewer;
      }
      if (viewer) viewer->showPage(path, anchor);
    });
  };
}

WxHelpWindow* WxHelpViewer::window() const { return modal_ ? modal_.get() : window_.get(); }

}  // namespace zeq::ui
