#pragma once
// The program's own help window, for a desktop that has no opener or whose opener finds
// no browser: one page at a time on the browser engine (WebKitGTK; wxHTML where there is no
// engine), its links followed inside the help folder only, its title the page's. Help asked for while a modal dialog runs shows in a
// modal window over that dialog (a window beside it would get no input); otherwise one
// window beside the main window shows each page asked for.

#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "ui/context_help.hpp"

class wxHtmlWindow;

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class BrowserView;

// The page pane: the pages of the help folder, read as UTF-8.
class WxHelpPage final : public wxPanel {
 public:
  explicit WxHelpPage(wxWindow* parent);
  ~WxHelpPage() override;
  // Shows the page at `anchor` (none: its top); false when it cannot be read.
  bool showPage(const std::string& path, const std::string& anchor);
  const std::string& shownPage() const { return shown_; }
  // Scrolls to the shown page's anchor again: the window's first layout moves the page.
  void scrollToAnchor();
  // The shown page's text as the engine lays it out (empty while a page loads).
  wxString ToText() const;
  // How many pages the engine has finished loading.
  int pagesLoaded() const { return loaded_; }
  bool onBrowserEngine() const { return web_ != nullptr; }
  // A click on a link to `href` placed on the shown page, taken as the user's click is.
  void clickLink(const std::string& href);
  // The page's title, as its <title> gives it.
  std::function<void(const wxString&)> onTitle;
  // Whether a script of the page runs now: the engine's wait for it serves the event loop,
  // idle passes included.
  bool inScript() const { return scripts_ > 0; }
  // Run once the scripts running now have returned.
  std::function<void()> afterScripts;

 private:
  friend class HelpHtmlWindow;
  // A link the user followed: another page of the folder, or an anchor of this one.
  void follow(const std::string& href);
  // The link a click on `url` (as the engine resolved it) follows; empty for none.
  std::string hrefOf(const wxString& url) const;
  // Runs a script on the shown page and waits for it; false when it did not run.
  bool runScript(const wxString& code, wxString* output = nullptr);

  std::unique_ptr<BrowserView> web_;
  wxHtmlWindow* html_ = nullptr;
  std::string shown_;
  wxString base_;  // the engine's base for the shown page (its folder)
  wxString anchor_;
  int loaded_ = 0;
  int scripts_ = 0;
};

class WxHelpWindow final : public wxDialog {
 public:
  // Not wxID_CLOSE: a stock id would show the toolkit's text rather than the bundle's.
  static constexpr int kCloseButton = wxID_HIGHEST + 1;
  WxHelpWindow(wxWindow* parent, const strings::StringBundle* strings);
  bool showPage(const std::string& path, const std::string& anchor) { return page_->showPage(path, anchor); }
  WxHelpPage* page() const { return page_; }

 private:
  void close();

  const strings::StringBundle* strings_;
  WxHelpPage* page_ = nullptr;
};

class WxHelpViewer final : public HelpPageViewer {
 public:
  // `owner`: the main window, when there is one; `strings`: the bundle of the run.
  WxHelpViewer(std::function<wxWindow*()> owner, std::function<const strings::StringBundle*()> strings);
  ~WxHelpViewer() override;

  void showPage(const std::string& path, const std::string& anchor) override;
  std::function<void()> showPageLater(const std::string& path, const std::string& anchor) override;

  // The window that shows a page now (the modal one while it runs); null when none.
  WxHelpWindow* window() const;

 private:
  struct Link;
  std::function<wxWindow*()> owner_;
  std::function<const strings::StringBundle*()> strings_;
  std::shared_ptr<Link> link_;
  wxWeakRef<WxHelpWindow> window_;
  wxWeakRef<WxHelpWindow> modal_;
};

}  // namespace zeq::ui
