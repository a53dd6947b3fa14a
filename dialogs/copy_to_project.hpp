#pragma once
// The copy to project dialog (Copy2Project, template 219) without windows: which sections
// the copy command marks (the copy mode and the include-structured box), whether they go
// into a new project or are dragged into an open one, and the two copy options the
// store's copy takes as flag bits (its header and format checks). A new project always
// gets both options, fixed; an open project starts with both off and lets the user
// choose. The adapter (wx_copy_to_project) shows the state and calls the click handlers.

#include <map>

#include "dialogs/project_export.hpp"

namespace zeq::ui {

namespace copy_to_project_ids {
inline constexpr int kTemplate = 219;
inline constexpr int kHelpTopic = 101;
inline constexpr int kModeFirst = 1137;  // 1137, 1138, 1139: copy mode 0, 1, 2
inline constexpr int kModeSecond = 1138;
inline constexpr int kModeThird = 1139;
inline constexpr int kIncludeStructured = 1019;
inline constexpr int kFurtherFirst = 1141;  // 1141, 1142, 1143: the further choice 0, 1, 2
inline constexpr int kFurtherSecond = 1142;
inline constexpr int kFurtherThird = 1143;
inline constexpr int kNewProject = 1178;  // with 1180: the target
inline constexpr int kOpenProject = 1180;
inline constexpr int kHeaderCheckOn = 1177;  // with 1146: the first copy option
inline constexpr int kHeaderCheckOff = 1146;
inline constexpr int kFormatCheckOn = 1179;  // with 1147: the second copy option
inline constexpr int kFormatCheckOff = 1147;
inline constexpr int kOk = 1;
}  // namespace copy_to_project_ids

class CopyToProject {
 public:
  explicit CopyToProject(PrintExportHelp help = {}) : help_(std::move(help)) {}

  // The controls' state, at their opening values: the radio groups as the index of the
  // button that is on.
  int modeButton = 1;             // 1137..1139
  bool includeStructured = true;  // 1019
  int furtherButton = 2;          // 1141..1143
  int targetButton = 0;           // 0 a new project (1178), 1 an open project (1180)
  int headerButton = 0;           // 0 on (1177), 1 off (1146)
  int formatButton = 1;           // 0 on (1179), 1 off (1147)
  std::map<int, bool> enabled;

  // After the opening values are shown: the dialog always opens for a new project.
  void onInitDialog();
  void onNewProjectClicked();   // 1178
  void onOpenProjectClicked();  // 1180
  void onOk();
  void onHelp() const { help_.show(); }

  // The results, after OK.
  int copyMode() const { return copyMode_; }
  bool markFlag() const { return markFlag_; }
  int furtherChoice() const { return furtherChoice_; }
  bool newProject() const { return newProject_; }
  bool firstCopyOption() const { return firstOption_; }
  bool secondCopyOption() const { return secondOption_; }

 private:
  void setOptions(bool fixedOn);

  PrintExportHelp help_;
  int copyMode_ = 0;
  bool markFlag_ = false;
  int furtherChoice_ = 0;
  bool newProject_ = false;
  bool firstOption_ = false;
  bool secondOption_ = false;
};

}  // namespace zeq::ui
