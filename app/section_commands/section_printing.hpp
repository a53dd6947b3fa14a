#pragma once
// The project view's print commands: the project (32785), the selected sections or the
// selected division (32801), the current section's first page (32835) or a page range
// (32836). Without a printer set up a command says so, and that Print Setup chooses one,
// before it asks or hands over anything: no section goes out to a run that cannot print. Sections reach the section editor through the opening road with the print run
// modes, one at a time or as one series: a series file in the private temporary folder
// and a temporary section (kind 6) that stands for it while the editor prints.
//
// Each print hands the store an EditorRunOptions copy per section, which the store owns.
// The program-wide first-print flag gives the first section printed after start at least
// 3 pause seconds, every later one at least 1.

#include <string>
#include <vector>

#include "app/workspace.hpp"
#include "dialogs/print_range.hpp"
#include "dialogs/project_export.hpp"
#include "store/editor_run_options.hpp"
#include "store/section_handle.hpp"

namespace zeq::ui {

class CVantorqPView;
class ProjectViewHandlerSet;

inline constexpr int kPrintRunMode = 4;                         // "PRINT"
inline constexpr int kPrintSeriesRunMode = 5;                   // "PRINTALL"
inline constexpr int kPrintShellRunMode = 14;                   // "PRINTOLE": an external-file section
inline constexpr std::uint16_t kSeriesSectionTransaction = 17;  // "ADDTmpSection"
inline constexpr const char* kNothingToPrint = "There are no sections available to print.";
// The series file's name starts so.
inline constexpr const char* kSeriesFilePrefix = "XKB";

class SectionPrinting {
 public:
  // Whether a printer is there is asked of the workspace's printer as each command
  // starts; without one in the workspace, one is taken to be there.
  SectionPrinting(Workspace& workspace, PrintingUi& ui) : ws_(workspace), ui_(ui) {}

  void registerOn(ProjectViewHandlerSet& set);

  void printProject(CVantorqPView& view);    // 32785
  void printSelected(CVantorqPView& view);   // 32801
  void printSection(CVantorqPView& view);    // 32835
  void printPageRange(CVantorqPView& view);  // 32836

  // The two ways of handing sorted sections over; callable on their own, as the commands
  // call them.
  void printSectionsSingly(CVantorqPView& view, const std::vector<SectionHandle>& handles,
                           const EditorRunOptions& options);
  // The series file and the temporary section for it, then run mode 5 on that section.
  // Nothing happens (no file, no section, no message) when no section has text.
  void printSectionsAsSeries(CVantorqPView& view, const std::vector<SectionHandle>& handles,
                             const EditorRunOptions& options);

 private:
  // False, after the message, when no printer is set up.
  bool printerReady() const;
  // Sorts the handles and hands them over as one series or singly.
  void printInNumberOrder(CVantorqPView& view, std::vector<SectionHandle>& handles, const EditorRunOptions& options,
                          bool series);
  int pauseFloor() const;
  void clearFirstPrint();
  EditorRunOptions currentSectionOptions(int lastPage) const;

  PrintExportHelp help() const { return {ws_.helpFile(), ws_.help()}; }

  Workspace& ws_;
  PrintingUi& ui_;
};

// Sorts the handles by their section numbers (compareSectionNumbers); equal numbers keep
// their order, so a print order is the same every time.
void sortBySectionNumber(std::vector<SectionHandle>& handles);

}  // namespace zeq::ui
