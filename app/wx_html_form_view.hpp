#pragma once
// The section viewer's page pane (form 287): the compare check box 1248 above the
// browser, a wxHtmlWindow that fills the rest of the pane. The pages are given to the
// browser as text: a page file's bytes read as UTF-8, so the browser never guesses the
// page's encoding. A link in a page opens nothing, and the browser has no internet file
// system: a page never loads anything from outside.

#include <functional>
#include <string>

#include <wx/html/htmlwin.h>
#include <wx/panel.h>

#include "app/section_viewer.hpp"

class wxCheckBox;

namespace zeq::strings {
class ResourceBundle;
}

namespace zeq::ui {

// A browser that shows the pages it is given and follows no link.
class WxPageWindow : public wxHtmlWindow {
 public:
  explicit WxPageWindow(wxWindow* parent, long style = wxHW_SCROLLBAR_AUTO);
  // The file's text, or nothing when it cannot be read.
  void showFile(const std::string& path);

 protected:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;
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
