#pragma once
// The section viewer's page pane (form 287): the compare check box 1248 above the
// browser, which fills the rest of the pane: WebKitGTK through wxWebView (the browser
// engine's module), or wxHTML where there is no engine. The pages are given to the
// browser as text: a page file's bytes read as UTF-8, so the browser never guesses the
// page's encoding. A link in a page opens nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/panel.h>

#include "app/reports/section_viewer.hpp"

class wxCheckBox;
class wxHtmlWindow;
class wxPaintEvent;

namespace zeq::strings {
class ResourceBundle;
}

namespace zeq::ui {

class BrowserView;

// A browser that shows the pages it is given and follows no link. `style` is the pane's
// border.
class WxPageWindow : public wxPanel {
 public:
  explicit WxPageWindow(wxWindow* parent, long style = wxBORDER_NONE);
  ~WxPageWindow() override;
  // The file's text, or nothing when it cannot be read. Until the pane has been on the
  // screen the page waits: the engine is made once it is (or once asked about).
  void showFile(const std::string& path);
  // The shown page's text as the browser lays it out (empty while a page loads).
  wxString ToText() const;
  // How many pages the browser has finished loading: a page given is drawn once this
  // passes the count read before giving it.
  int pagesLoaded() const { return loaded_; }
  // Whether the pages draw on the browser engine rather than on wxHTML (chosen now when
  // the pane has not been on the screen yet).
  bool onBrowserEngine();

 private:
  void onFirstPaint(wxPaintEvent& event);
  void chooseEngine();
  void showPage(const wxString& page);
  void placeInside();

  std::unique_ptr<BrowserView> web_;
  wxHtmlWindow* html_ = nullptr;
  bool engineAsked_ = false;
  bool engineChosen_ = false;
  std::optional<wxString> waiting_;
  int loaded_ = 0;
};

class WxHTMLFormView final : public wxPanel, public PagePanePort {
 public:
  WxHTMLFormView(wxWindow* parent, const strings::ResourceBundle& bundle, const SystemPreferences& preferences);

  // A click on the compare box.
  std::function<void()> onCompareClicked;

  // ---- PagePanePort ----
  void showStartPage() override;
  void showPage(const std::string& path) override;
  bool compareChecked() const override;

  WxPageWindow* browser() const { return browser_; }
  wxCheckBox* compareBox() const { return compare_; }
  // The page file shown last (empty for the start page or none).
  const std::string& shownPage() const { return shown_; }

 private:
  void placeBrowser();

  const SystemPreferences& preferences_;
  wxCheckBox* compare_ = nullptr;
  WxPageWindow* browser_ = nullptr;
  std::string shown_;
};

// The stand-alone HTML view: a browser with a client edge over its whole client area,
// the start page at its first update, help topic 186. No frame of the program makes one.
class WxHTMLView final : public wxPanel {
 public:
  WxHTMLView(wxWindow* parent, const SystemPreferences& preferences, long style = wxTAB_TRAVERSAL);
  // Shows the start page the first time only.
  void initialUpdate();
  // F1 in the view, with its topic.
  std::function<void(int topic)> onHelp;
  WxPageWindow* browser() const { return browser_; }

 private:
  const SystemPreferences& preferences_;
  WxPageWindow* browser_ = nullptr;
  bool updated_ = false;
};

}  // namespace zeq::ui
