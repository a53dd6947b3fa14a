#pragma once
// The windows of the project views' section commands where a test only needs them to be
// there: every dialog is cancelled, every question refused, nothing is shown.

#include <optional>
#include <string>

#include "app/section_commands/section_copying.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/section_commands/section_operations.hpp"
#include "app/section_commands/section_printing.hpp"
#include "dialogs/dir_select_dialog.hpp"

namespace zeq::ui::testing {

struct IdleSectionWindows final : SectionOperationsUi, PrintingUi, FolderBrowser, SectionExportUi, SectionCopyingUi {
  void message(const std::string&) override {}
  bool askOkCancel(const std::string&) override { return false; }
  bool askYesNo(const std::string&) override { return false; }
  std::optional<int> chooseUppercaseScope(int) override { return std::nullopt; }
  bool promptOpenAnyFile(std::string&) override { return false; }
  void showLines(const files::Lines&, const std::string&) override {}
  bool runPrintRange(PrintRange&) override { return false; }
  bool browse(const char*, const std::string&, std::string&) override { return false; }
  bool runProjectExport(ProjectExport&) override { return false; }
  bool runCopyToProject(CopyToProject&) override { return false; }
  std::optional<OpenDocument> openNewProject(CVantorqPView&) override { return std::nullopt; }
  ListPoint listOrigin(CVantorqPView&) override { return {}; }
};

}  // namespace zeq::ui::testing
