#pragma once
// The page format page (page width, margins, the top-line and page flags) and the
// paragraph format page (the tab and level block, justification) of the project property
// sheet, without windows.

#include <array>
#include <map>
#include <string>

#include "dialogs/project_sheet/sheet_services.hpp"
#include "store/char_format.hpp"

namespace zeq::ui {

// Inches typed as text in hundredths: read as a floating-point number, times 100, written
// with five significant digits and read back as an integer, the fraction cut. A text that
// is not a number gives 0.
int inchesToHundredths(const std::string& text);

class ProjectPPPageFormat {
 public:
  explicit ProjectPPPageFormat(const ProjectSheetServices& services) : services_(services) {}

  int slot = 0;
  int lineLength = -1;  // N as loaded
  bool topLine = false, initialTopLine = false;
  bool pageFlag = false, initialPageFlag = false;  // checked: the page flag is off
  std::string width;
  std::array<std::string, 4> margins;  // 1047, 1048, 1049, 1050
  std::string lineLengthText;

  void loadProject(int slot);
  // Leaving the page (or OK): a width that the word cannot hold without its flag bit
  // (327.68 inches or more, or below 0) is said, and the page stays.
  bool checkValues();
  // 1 when the page width changed.
  int applyToProject();

 private:
  const ProjectSheetServices& services_;
};

class ProjectPPParaFormat {
 public:
  // The edit controls in the page's order: spec-note row (block byte 0), title row (1),
  // the tab columns of levels 1-9 (2-10), the first small values (high four bits of
  // 15-23), the second small values (low four bits).
  static constexpr int kValues = 29;
  static const std::array<int, kValues> kControlIds;
  enum class Preset { none, zeq, bwt };

  explicit ProjectPPParaFormat(const ProjectSheetServices& services) : services_(services) {}

  int slot = 0;
  bool justify = false;
  std::string rowLabels;
  std::array<std::string, kValues> values;
  std::map<int, bool> enabled;  // 1247, 1248

  void loadProject(int slot);
  // OnInitDialog tests the stored block, OnSetActive the one the strings make.
  void onInitDialog();
  void onSetActive();
  void onZeqPreset();
  void onBwtPreset();
  void applyToProject();

  // The block the strings make, over the defaults.
  ParaFormatBlock blockFromValues() const;
  // Levels 1-8 are compared; level 9 and the hidden levels are not.
  static Preset presetOf(const ParaFormatBlock& block);

 private:
  void enableFor(Preset p);
  void showPreset(int titleRow, int firstTab);
  const ProjectSheetServices& services_;
};

}  // namespace zeq::ui
