#pragma once
// The browser engine (WebKitGTK through wx's web view) as the page panes and the help
// window use it. The engine lives in a module of its own, loaded at its first use: linked
// into the program, its hundred libraries would be loaded and bound at every start, and a
// start that shows no page would pay for them.

#include <functional>
#include <memory>

#include <wx/string.h>

class wxWindow;

namespace zeq::ui {

// A view of the engine on a window of the program. Its window is a child of the parent it
// was made on and goes with it; the handlers may run until then.
class BrowserView {
 public:
  struct Handlers {
    // A navigation to `url`: false stops it. Empty: every navigation goes ahead.
    std::function<bool(const wxString& url)> navigating;
    // A page finished loading, or failed to.
    std::function<void()> loaded;
    std::function<void()> failed;
    // The page's title changed.
    std::function<void(const wxString& title)> titleChanged;
    // A page's request for a window of its own (given none).
    std::function<void()> newWindow;
  };
  virtual ~BrowserView() = default;
  virtual wxWindow* window() = 0;
  // Shows `html` as the page at `base`.
  virtual void setPage(const wxString& html, const wxString& base) = 0;
  // Runs a script in the page; its result in `result` when given. False when it failed.
  virtual bool runScript(const wxString& script, wxString* result) = 0;
  virtual bool isBusy() const = 0;
};

// A view on `parent` with `style`, its context menu and history off; null when the engine
// cannot be had (its module is missing or cannot load, or WebKit cannot start).
std::unique_ptr<BrowserView> makeBrowserView(wxWindow* parent, long style, BrowserView::Handlers handlers);

// The module's one entry, by this name.
using MakeBrowserViewFunction = BrowserView* (*)(wxWindow* parent, long style, const BrowserView::Handlers& handlers);
inline constexpr const char* kMakeBrowserViewSymbol = "zeqMakeBrowserView";
inline constexpr const char* kBrowserModuleName = "vantorq_browser.so";

}  // namespace zeq::ui
