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

#include <functional>
#include <string>
#include <vector>

#include "dialogs/print_range.hpp"
#include "dialogs/project_export.hpp"
#include "store/editor_run_options.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
struct SystemPreferences;
class UserNotices;
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class ProjectViewHandlerSet;

inline constexpr int kPrintRunMode = 4;        // "PRINT"
inline constexpr int kPrintSeriesRunMode = 5;  // "PRINTALL"
inline constexpr int kPrintShellRunMode = 14;  // "PRINTOLE": an external-file section
inline constexpr std::uint16_t kSeriesSectionTransaction = 17;  // "ADDTmpSection"
inline constexpr const char* kNothingToPrint = "There are no sections available to print.";
// The series file's name starts so.
inline constexpr const char* kSeriesFilePrefix = "XKB";

struct SectionPrintingServices {
  ZEQPIO* store = nullptr;              // required
  SystemPreferences* prefs = nullptr;   // required
  PrintingUi* ui = nullptr;             // required
  bool* firstPrint = nullptr;           // the program-wide flag; null: always a later print
  UserNotices* notices = nullptr;       // the print range dialog's refusals, and no printer
  PrintExportHelp help;                 // the print range dialog's F1
  // Whether a printer is set up to print on; empty: one is taken to be there.
  std::function<bool()> hasPrinter;
};

class SectionPrinting {
 public:
  explicit SectionPrinting(std::function<SectionPrintingServices()> services) : provider_(std::move(services)) {}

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
  void begin() { s_ = provider_(); }
  // False, after the message, when no printer is set up.
  bool printerReady() const;
  // Sorts the handles and hands them over as one series or singly.
  void printInNumberOrder(CVantorqPView& view, std::vector<SectionHandle>& handles, const EditorRunOptions& options,
                          bool series);
  int pauseFloor() const;
  void clearFirstPrint();
  EditorRunOptions currentSectionOptions(int lastPage) const;

  std::function<SectionPrintingServices()> provider_;
  SectionPrintingServices s_;
};

// Sorts the handles by their section numbers (compareSectionNumbers); equal numbers keep
// their order, so a print order is the same every time.
void sortBySectionNumber(std::vector<SectionHandle>& handles);

}  // namespace zeq::ui
