#pragma once
// The section viewer: the division tree pane (ZEQTreeView) and the page pane beside it
// (CHTMLFormView). Selecting a section or one of its dated versions in the tree renders
// the section's text as an HTML page (the HTML writer's) into a page file of the private
// temporary folder and shows it; with the compare box on, compared with the section it
// was derived from, and with "ViewSectionsForTranslation" on, a filtered counterpart's
// other-language source worked in. When nothing can be shown the pane shows the start
// page. Every render loads the texts from the store and gives them back.
//
// Cores without windows over the store, the preferences and the page pane's port; each
// project window has its own tree view and pane, so a render never lands in another
// project's window.

#include <cstdint>
#include <string>

#include "store/section_handle.hpp"

namespace zeq {
struct SystemPreferences;
}

namespace zeq::ui {

class PFileViewers;
class Workspace;

// The page pane of one project window.
class PagePanePort {
 public:
  virtual ~PagePanePort() = default;
  virtual void showStartPage() = 0;
  // The page file at `path` (a page written by renderSectionPage).
  virtual void showPage(const std::string& path) = 0;
  // The compare check box 1248.
  virtual bool compareChecked() const = 0;
};

// Result codes of a render besides 0 and the store's and the file layer's codes.
inline constexpr int kOverlaidSection = -21;
inline constexpr int kNoPage = -54;  // the writer produced no line

// The prefix of the page files' names (then six random characters and ".htm").
inline constexpr const char* kPageFilePrefix = "ZEQView";

// Writes the section's page into a new page file of the private folder, made in one step
// with its ".htm" suffix (mode 0600, never through a link); its path goes to `pagePath`.
// sectionItem: the tree item is the section itself (not one of its dated versions);
// compare: the check box. 0 when the page file was written; -21 for a section with the
// overlay byte set; the store's code when the text cannot be loaded; the file layer's
// code; kNoPage. No file stays behind a failure.
int renderSectionPage(Workspace& workspace, SectionHandle h, std::string& pagePath, bool sectionItem, bool compare);

// The division tree's view of one project window.
class ZEQTreeView {
 public:
  static constexpr int kHelpTopic = 195;

  ZEQTreeView(Workspace& workspace, PagePanePort* pane);
  // The last page file shown goes with the view.
  ~ZEQTreeView();
  ZEQTreeView(const ZEQTreeView&) = delete;
  ZEQTreeView& operator=(const ZEQTreeView&) = delete;

  // The page pane of the view's window (null: none, and nothing is shown).
  void setPane(PagePanePort* pane) { pane_ = pane; }
  // The filler whose tree items the view shows (null: none yet).
  void setFiller(PFileViewers* filler) { filler_ = filler; }
  PFileViewers* filler() const { return filler_; }

  // The tree's selection changed to the item of `data` (its index in the filler's items,
  // -1 the root). Nothing while the filler selects an item itself.
  void onSelectionChanged(int data);
  // Renders the selected item and shows it, or shows the start page.
  void showSelectedSection();

  int selectedIndex() const { return selected_; }
  // The page file shown; empty when none.
  const std::string& pagePath() const { return pagePath_; }
  // How many renders were asked for (a page or the start page).
  int renders() const { return renders_; }

 private:
  Workspace& workspace_;
  PagePanePort* pane_;
  PFileViewers* filler_ = nullptr;
  int selected_ = -1;
  std::string pagePath_;
  int renders_ = 0;
};

// The page pane's form (template 287): the compare box above the browser.
struct CHTMLFormView {
  static constexpr int kTemplateId = 287;
  static constexpr int kCompareBox = 1248;
  static constexpr int kBrowserBottomMargin = 18;

  // The compare box's first state: "DefaultViewerCompare".
  static bool initialCompare(const SystemPreferences& preferences);
  // The browser fills the form's width and its height less 18 pixels.
  struct Size {
    int width = 0;
    int height = 0;
  };
  static Size browserSize(int formWidth, int formHeight);
};

// The stand-alone HTML view (no frame makes one): the start page, and its help topic.
struct ZEQHTMLView {
  static constexpr int kHelpTopic = 186;
};

// The start page's path: the program folder's "SplshWnd.htm", or with a French interface
// its French page "fr/SplshWnd.htm" where that is installed.
std::string startPagePath(const SystemPreferences& preferences);

// What the browser is given for a page file: its bytes read as UTF-8 (the pages are
// written in UTF-8); false when it cannot be read, and then nothing is shown.
bool readPageText(const std::string& path, std::string& utf8);

}  // namespace zeq::ui
