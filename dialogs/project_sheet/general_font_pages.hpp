#pragma once
// The general page (language, title, the new-project defaults, the reset of every
// section's own-format marks) and the font page of the project property sheet, without
// windows. Each loads from the project header of its slot and applies on OK; texts are
// UTF-8 as the controls show them.

#include <map>
#include <string>

#include "dialogs/project_sheet/sheet_services.hpp"

namespace zeq::ui {

class ProjectPPGeneral {
 public:
  explicit ProjectPPGeneral(const ProjectSheetServices& services) : services_(services) {}

  int slot = 0;
  int language = -1;  // the radio: 0 English, 1 French
  std::string title;
  int allSectionsRequest = 0;
  std::map<int, bool> enabled;  // 1176, 1177, 1178

  void loadProject(int slot);
  // OnSetActive: 1177 and 1178 enabled by what the settings store answers.
  void onSetActive();
  // 1176, 1177, 1178, each after its question.
  void onAllSections();
  void onAdoptDefaults();
  void onBuiltInDefaults();
  void applyToProject();

 private:
  // SYSIO::projectMatchesDefaults answers 0 for the slot (0xFFFF the built-in settings).
  bool answersZero(int which) const;
  const ProjectSheetServices& services_;
};

class ProjectPPFont {
 public:
  // The font chooser always starts here, whatever the project's font.
  static constexpr const char* kInitialFace = "Courier New";
  static constexpr int kInitialPoints = 11;

  explicit ProjectPPFont(const ProjectSheetServices& services) : services_(services) {}

  int slot = 0;
  int size = 0;
  std::string face;                // UTF-8
  std::string faceText, sizeText;  // 1026, 1027

  void loadProject(int slot);
  void onSetActive();
  // 1025: a face that code page 437 cannot hold whole, or a size outside 1-255, is said
  // and not taken.
  void onChooseFont();
  // 1 when the face or the size changed.
  int applyToProject();

 private:
  const ProjectSheetServices& services_;
};

// Whether a face (UTF-8) can be stored as the format's face: every character in code page
// 437, no control byte and no 0xFE (which ends a format line's field).
bool storableFace(const std::string& face);

}  // namespace zeq::ui
