#pragma once
// The project view's commands on its current section: the editor's batch run modes, the
// edit in the project's or the other language (and the reset of a section whose editing
// run lost its window), retiring and restoring, upper-case titles, renumbering the
// section or the whole project to the 2004 numbering, and the conversion of the section
// numbers written in any text file.
//
// The handlers go to every project view through the application's ProjectViewHandlerSet;
// the dispatcher runs none of the section commands while there is no current section.
// What they show or ask sits behind SectionOperationsUi; the store, the rewrites and the
// section-titles table do the work, each change inside its transaction kind so that the
// store auto-saves once, and the list and tree are refilled afterwards.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace.hpp"
#include "platform/files/lines.hpp"
#include "store/section_handle.hpp"
#include "text/number_conversion.hpp"

namespace zeq {
struct RenumberSettings;
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class ProjectViewHandlerSet;

// Transaction kinds of the commands.
inline constexpr std::uint16_t kRetireTransaction = 15;
inline constexpr std::uint16_t kRestoreTransaction = 16;
inline constexpr std::uint16_t kResetSectionLevelTransaction = 18;

// Strings of the bundle.
namespace section_ops_ids {
inline constexpr int kResetLevelStatus = 142;
inline constexpr int kRetireStructuredQuestion = 146;
inline constexpr int kRenumberReportHeading = 187;
inline constexpr int kRenumberedCount = 185;  // %1 the count
inline constexpr int kAlreadyRenumbered = 212;
inline constexpr int kNothingToRenumber = 1179;
inline constexpr int kProjectReadOnly = 1146;          // %1 the project's title
inline constexpr int kTitlesTableUnusable = 1212;      // %1 the reason, %2 the file looked for
inline constexpr int kTitlesInCapitalsAlready = 3700;  // %1 the section's number
// The conversion of a text file's numbers.
inline constexpr int kFileNotAccessible = 3701;
inline constexpr int kFileUnreadable = 3702;
inline constexpr int kFileEmpty = 3703;
inline constexpr int kWantSpacedNumbers = 3704;
inline constexpr int kNumberNotFound = 3705;       // %1 the number
inline constexpr int kNumbersConverted = 3706;     // %1 numbers converted, %2 lines
inline constexpr int kConvertedNotWritten = 3707;  // %1 the file, %2 the code
// A run over the project's sections stopped: %1 the section, %2 the file, %3 the code.
inline constexpr int kRunStopped = 3611;  // %1 the section, %2 the file and why it took nothing
inline constexpr int kChangedElsewhereReason = 3613;
inline constexpr int kHeldReadOnlyReason = 3614;
}  // namespace section_ops_ids

// The viewer file of a project's renumbering.
inline constexpr const char* kRenumberReportName = "Project Renumber to MasterFormat 2004";

// One run-mode command: its id, the run mode and the mode's word.
struct RunModeCommand {
  int id;
  int runMode;
  const char* word;
};
// The eleven, in the order of their run modes.
const std::vector<RunModeCommand>& runModeCommands();

// What the commands show and ask. Texts are UTF-8.
class SectionOperationsUi {
 public:
  virtual ~SectionOperationsUi() = default;
  // A plain message box.
  virtual void message(const std::string& text) = 0;
  // OK and Cancel with the question icon: true for OK.
  virtual bool askOkCancel(const std::string& text) = 0;
  // Yes and No: true for Yes.
  virtual bool askYesNo(const std::string& text) = 0;
  // The upper-case titles dialog opened with `choice`: the choice after OK, none after Cancel.
  virtual std::optional<int> chooseUppercaseScope(int choice) = 0;
  // The open prompt for any file, from the starting name in `path`: true and the chosen
  // host path in `path`, false when cancelled.
  virtual bool promptOpenAnyFile(std::string& path) = 0;
  // Shows the lines in the text viewer under the base name, without waiting.
  virtual void showLines(const files::Lines& lines, const std::string& baseName) = 0;
};

class DialogShower;

// The questions and messages as the program's message boxes, the prompt and the upper-case
// dialog through the application, the lines through the text viewer.
class DialogSectionOperationsUi final : public SectionOperationsUi {
 public:
  struct Parts {
    DialogShower* shower = nullptr;                               // required
    std::function<int()> language;                                // the boxes' captions; empty: English
    std::function<bool(std::string&)> promptOpenAnyFile;          // empty: cancelled
    std::function<std::optional<int>(int)> chooseUppercaseScope;  // empty: cancelled
  };
  explicit DialogSectionOperationsUi(Parts parts) : parts_(std::move(parts)) {}
  void message(const std::string& text) override;
  bool askOkCancel(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  std::optional<int> chooseUppercaseScope(int choice) override;
  bool promptOpenAnyFile(std::string& path) override;
  void showLines(const files::Lines& lines, const std::string& baseName) override;

 private:
  std::string caption() const;
  Parts parts_;
};

class SectionOperations {
 public:
  // `sectionTitlesPath` is the section-titles table; empty: the program folder's
  // "SectXref.mdb". Without the workspace's bus no status texts show and no document is
  // closed.
  SectionOperations(Workspace& workspace, SectionOperationsUi& ui, std::string sectionTitlesPath = {})
      : ws_(workspace), ui_(ui), sectionTitlesPath_(std::move(sectionTitlesPath)) {}

  // Gives every command of this file its handler in `set`.
  void registerOn(ProjectViewHandlerSet& set);

  // ---- The handlers, on the view's current section ----
  void runMode(CVantorqPView& view, int runMode);
  void edit(CVantorqPView& view);               // 32812
  void editOtherLanguage(CVantorqPView& view);  // 32821
  void retire(CVantorqPView& view);             // 32776
  void restore(CVantorqPView& view);            // 32822
  void retireOrRestore(CVantorqPView& view);    // 32823
  void uppercaseTitles(CVantorqPView& view);    // 32859
  void renumberSection(CVantorqPView& view);    // 32860
  void renumberProject(CVantorqPView& view);    // 32862
  void convertNumbersInFile();                  // 32863

  // The table file the renumbering commands use.
  std::string sectionTitlesPath() const;

 private:
  std::string text(int id, const std::vector<std::string>& args = {}) const;
  // A project that cannot be written is told, and nothing is done.
  bool refuseReadOnly(int slot);
  bool titlesTableUsable();
  void refresh(CVantorqPView& view);
  void resetSectionLevel(CVantorqPView& view, SectionHandle h);

  Workspace& ws_;
  SectionOperationsUi& ui_;
  std::string sectionTitlesPath_;
};

// The renumbering of a whole project: the live native sections of the slot (kind 0, any
// class) whose number has no sixth digit and that are no list-of-contents file are
// marked, then each is renumbered with one reference index for the run. The count of
// sections renumbered, -1 when none was marked. `report` receives the run's report lines
// (UTF-8), each section's block as the renumbering wrote it. The run stops at the first
// section whose failure stops a run over sections (runOverSectionsStops: the file takes
// no more writes, or the project left the store): `stopped`, when given, receives that
// section's number and the code (code 0: the run went through).
struct RunStop {
  int code = 0;
  std::string number;  // UTF-8
};
int renumberAllSections(ZEQPIO& store, int slot, const RenumberSettings& settings, files::Lines& report,
                        RunStop* stopped = nullptr);

// The section numbers of every line converted in place (convertSectionNumbersInLine);
// each number the lookup does not know goes to `unknown` (code page 437) as it is met.
// The count of numbers converted.
int convertSectionNumbersInLines(files::Lines& lines, const NumberLookup& lookup, bool spaced,
                                 const std::function<void(const std::string&)>& unknown = {});

// The rewrite of a converted text file: the new text written to an exclusive new file in
// the file's folder with the original's mode and synced, then the original renamed over "<file>.bak" (a link there
// is replaced, not followed) and the new file renamed over the original, the folder
// synced. Any failure leaves the original under its name. 0, or the failing step's code.
int replaceFileKeepingBackup(const std::string& path, const files::Lines& lines);

}  // namespace zeq::ui
