// The browser engine's module: wx's web view on WebKitGTK behind BrowserView. It is the
// only part of the program that links the web view, and it is loaded at its first use.

#include <utility>

#include <wx/webview.h>

#include "app/reports/wx_browser_engine.hpp"

namespace zeq::ui {
namespace {

class WebKitView final : public BrowserView {
 public:
  explicit WebKitView(wxWebView* web) : web_(web) {}
  wxWindow* window() override { return web_; }
  void setPage(const wxString& html, const wxString& base) override { web_->SetPage(html, base); }
  bool runScript(const wxString& script, wxString* result) override { return web_->RunScript(script, result); }
  bool isBusy() const override { return web_->IsBusy(); }

 private:
  wxWebView* web_;
};

}  // namespace
}  // namespace zeq::ui

extern "C" __attribute__((visibility("default"))) zeq::ui::BrowserView* zeqMakeBrowserView(
    wxWindow* parent, long style, const zeq::ui::BrowserView::Handlers& handlers) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return nullptr;
  wxWebView* web =
      wxWebView::New(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault, style);
  if (!web) return nullptr;
  web->EnableContextMenu(false);
  web->EnableHistory(false);
  // The handlers are the window's own copies: they stay as long as it does. An event
  // without one is left to the toolkit, as if nobody listened.
  if (handlers.navigating)
    web->Bind(wxEVT_WEBVIEW_NAVIGATING, [navigating = handlers.navigating](wxWebViewEvent& e) {
      if (!navigating(e.GetURL())) e.Veto();
    });
  if (handlers.newWindow)
    web->Bind(wxEVT_WEBVIEW_NEWWINDOW, [newWindow = handlers.newWindow](wxWebViewEvent&) { newWindow(); });
  if (handlers.loaded) web->Bind(wxEVT_WEBVIEW_LOADED, [loaded = handlers.loaded](wxWebViewEvent&) { loaded(); });
  if (handlers.failed) web->Bind(wxEVT_WEBVIEW_ERROR, [failed = handlers.failed](wxWebViewEvent&) { failed(); });
  if (handlers.titleChanged)
    web->Bind(wxEVT_WEBVIEW_TITLE_CHANGED,
              [titleChanged = handlers.titleChanged](wxWebViewEvent& e) { titleChanged(e.GetString()); });
  return new zeq::ui::WebKitView(web);
}
