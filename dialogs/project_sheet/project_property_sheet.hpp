#pragma once
// The project property sheet (ProjectPropertySheet) without windows: its seven pages over
// one project slot, and what OK does after the pages have been applied in their order:
// the header layout re-fitted to the characters of the project font that the page width
// holds on the printer, stored, and the header panes refreshed.
//
// The adapter (wx_project_property_sheet) shows six of the pages and moves their values
// in and out; the protection page is built and destroyed with the sheet and never shown.

#include <string>

#include "dialogs/project_sheet/contents_pages.hpp"
#include "dialogs/project_sheet/format_pages.hpp"
#include "dialogs/project_sheet/general_font_pages.hpp"
#include "dialogs/project_sheet/header_page.hpp"
#include "dialogs/project_sheet/sheet_services.hpp"

namespace zeq::ui {

class ProjectPropertySheet;

// The sheet's window: shows it modally, true for OK.
class ProjectSheetWindow {
 public:
  virtual ~ProjectSheetWindow() = default;
  virtual bool run(ProjectPropertySheet& sheet) = 0;
};

class ProjectPropertySheet {
 public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr std::uint16_t kHeaderKind = 36;

  // Builds the pages and loads six of them from the slot's project. A slot not in use
  // builds nothing to show (`built` false).
  ProjectPropertySheet(int slot, const ProjectSheetServices& services);

  bool built() const { return built_; }
  const ProjectSheetServices& services() const { return services_; }
  int slot() const { return slot_; }
  // "Project Properties", or "Propriétés du projet" with a French interface.
  std::string title() const;
  // The texts of Cancel and Help with a French interface; empty keeps the stock ones.
  std::string cancelText() const;
  std::string helpText() const;

  // Shows the sheet; on OK applies it. kOk or kCancel.
  int doModal(ProjectSheetWindow& window);
  // What OK does: the pages in their order, then the re-fit of the header layout.
  void applyAll();

  // In the order they are built (and destroyed in reverse).
  ProjectPPGeneral general;
  ProjectPPParaFormat paraFormat;
  ProjectPPPageFormat pageFormat;
  ProjectPPFont font;
  ProjectPPHeader header;
  ProjectPPListOfContents contents;
  ProjectPPProtection protection;

 private:
  void fitHeaderLayout(int widthChanged, int fontChanged, int kindChanged);

  const ProjectSheetServices& services_;
  int slot_ = 0;
  bool built_ = false;
};

}  // namespace zeq::ui
