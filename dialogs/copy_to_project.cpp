/*
 * Keeps the copy dialog's choices as plain state: choosing a target also sets the two copy
 * options, and onOk turns the button indexes into results.
 */
#include "dialogs/copy_to_project.hpp"

namespace zeq::ui {

namespace ids = copy_to_project_ids;

void CopyToProject::onInitDialog() {
  for (int id : {ids::kModeFirst, ids::kModeSecond, ids::kModeThird, ids::kIncludeStructured, ids::kFurtherFirst,
                 ids::kFurtherSecond, ids::kFurtherThird, ids::kNewProject, ids::kOpenProject, ids::kOk})
    enabled[id] = true;
  // Overrides formatButton's opening 1 with 0.
  onNewProjectClicked();
}

void CopyToProject::setOptions(bool fixedOn) {
  // A new project takes the source's page layout, so both checks are on and not offered.
  headerButton = fixedOn ? 0 : 1;
  formatButton = fixedOn ? 0 : 1;
  for (int id : {ids::kHeaderCheckOn, ids::kHeaderCheckOff, ids::kFormatCheckOn, ids::kFormatCheckOff})
    enabled[id] = !fixedOn;
}

void CopyToProject::onNewProjectClicked() {
  targetButton = 0;
  setOptions(true);
}

void CopyToProject::onOpenProjectClicked() {
  targetButton = 1;
  setOptions(false);
}

// Results change only here, so a cancelled dialog leaves them alone. Index 0 means on:
// headerButton 0 makes firstOption_ true.
void CopyToProject::onOk() {
  copyMode_ = modeButton;
  markFlag_ = includeStructured;
  furtherChoice_ = furtherButton;
  newProject_ = targetButton == 0;
  firstOption_ = headerButton == 0;
  secondOption_ = formatButton == 0;
}

}  // namespace zeq::ui
