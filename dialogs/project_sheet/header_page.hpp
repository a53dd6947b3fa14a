#pragma once
// The header layout page of the project property sheet, without windows: which of the
// two layout kinds the project uses, and the discarding of a kind's customised layout
// (with the offer to change the page width so that the default 72 characters fit).
//
// The page's state lives in the page object: the sheet is modal and one at a time.

#include <array>
#include <map>

#include "dialogs/project_sheet/sheet_services.hpp"

namespace zeq::ui {

class ProjectPPHeader {
 public:
  explicit ProjectPPHeader(const ProjectSheetServices& services) : services_(services) {}

  int slot = 0;
  int radio = -1;  // 0 layout 1, 1 layout 2
  int selectedKind = 1;
  std::array<int, 3> resetRequested{};  // [1], [2]
  std::array<int, 3> customised{};      // [1], [2]
  int storedKind = 0;
  std::map<int, bool> enabled;  // 1093

  void loadProject(int slot);
  void onInitDialog();
  // 1165, 1166.
  void onSelectKind(int kind);
  // 1093, after message 171.
  void onReset();
  // 1 when the layout kind changed and no reset was asked for the new kind.
  int applyToProject();

 private:
  void resetKind(int kind);
  const ProjectSheetServices& services_;
};

}  // namespace zeq::ui
