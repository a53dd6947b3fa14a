#pragma once
// The project property sheet on the screen: a wxPropertySheetDialog with the six pages
// built with sizers (templates 106, 145, 146, 142, 225, 213), OK, Cancel and Help. The
// pages only move values between their controls and the core: when a page is left and on
// OK; a page's activation runs the core's. Also the font chooser over GTK's dialog.

#include <functional>
#include <memory>
#include <vector>

#include <wx/propdlg.h>

#include "dialogs/project_sheet/project_property_sheet.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxPanel;

namespace zeq::ui {

class WxRadioGroup;

// One page: its panel and what it moves.
class WxSheetPage {
 public:
  virtual ~WxSheetPage() = default;
  virtual wxPanel* panel() = 0;
  // The core's values into the controls.
  virtual void show() = 0;
  // The controls' values into the core.
  virtual void read() = 0;
  // Leaving the page: read, then the core's checks; false keeps the page.
  virtual bool leave() {
    read();
    return true;
  }
  // The page became the current one.
  virtual void activate() { show(); }
  virtual void help() {}
};

class WxProjectPropertySheet final : public wxPropertySheetDialog, public ProjectSheetWindow {
 public:
  WxProjectPropertySheet(wxWindow* parent, ProjectPropertySheet& sheet, const strings::ResourceBundle* bundle);
  ~WxProjectPropertySheet() override;

  bool run(ProjectPropertySheet& sheet) override;
  // OK as its button does it: false when a page kept the sheet open.
  bool pressOk();
  WxSheetPage& page(std::size_t i) { return *pages_[i]; }
  std::size_t pageCount() const { return pages_.size(); }
  // Makes page i the current one, as a click on its tab does.
  void selectPage(std::size_t i);

 private:
  ProjectPropertySheet& sheet_;
  std::vector<std::unique_ptr<WxSheetPage>> pages_;
};

// The protection page (template 316) as a panel that can be shown alone: its controls,
// their change handlers over the core, and the moves of its values.
class WxProtectionPanel final {
 public:
  WxProtectionPanel(wxWindow* parent, ProjectPPProtection& core, const strings::ResourceBundle* bundle);
  ~WxProtectionPanel();
  wxPanel* panel() { return panel_; }
  void show();
  void read();

 private:
  ProjectPPProtection& core_;
  wxPanel* panel_;
  std::unique_ptr<WxRadioGroup> kind_;
  bool showing_ = false;
};

// GTK's font chooser: the face as wx names it, the size rounded to whole points.
class WxFontChooser final : public FontChooser {
 public:
  explicit WxFontChooser(std::function<wxWindow*()> parent) : parent_(std::move(parent)) {}
  std::optional<FontChoice> chooseFont(const std::string& initialFace, int initialPoints) override;

 private:
  std::function<wxWindow*()> parent_;
};

}  // namespace zeq::ui
