// The copy to project dialog without windows: its opening state, the rules of its two
// target buttons and the results after OK.

#include "dialogs/copy_to_project.hpp"

#include <gtest/gtest.h>

namespace zeq::ui {
namespace {

namespace ids = copy_to_project_ids;

constexpr int kOptionButtons[] = {ids::kHeaderCheckOn, ids::kHeaderCheckOff, ids::kFormatCheckOn, ids::kFormatCheckOff};

TEST(CopyToProjectDialog, ItOpensForANewProjectWithBothCopyOptionsOnAndFixed) {
  CopyToProject d;
  // The opening values say otherwise for the second option; the target's rule wins.
  EXPECT_EQ(d.formatButton, 1);
  d.onInitDialog();
  EXPECT_EQ(d.targetButton, 0);
  EXPECT_EQ(d.headerButton, 0);
  EXPECT_EQ(d.formatButton, 0);
  for (int id : kOptionButtons) EXPECT_FALSE(d.enabled[id]) << id;
  for (int id : {ids::kNewProject, ids::kOpenProject, ids::kModeFirst, ids::kIncludeStructured, ids::kOk})
    EXPECT_TRUE(d.enabled[id]) << id;
  d.onOk();
  EXPECT_EQ(d.copyMode(), 1);
  EXPECT_TRUE(d.markFlag());
  EXPECT_EQ(d.furtherChoice(), 2);
  EXPECT_TRUE(d.newProject());
  EXPECT_TRUE(d.firstCopyOption());
  EXPECT_TRUE(d.secondCopyOption());
}

TEST(CopyToProjectDialog, AnOpenProjectTurnsBothOptionsOffAndLetsTheUserChoose) {
  CopyToProject d;
  d.onInitDialog();
  d.onOpenProjectClicked();
  EXPECT_EQ(d.targetButton, 1);
  EXPECT_EQ(d.headerButton, 1);
  EXPECT_EQ(d.formatButton, 1);
  for (int id : kOptionButtons) EXPECT_TRUE(d.enabled[id]) << id;
  d.onOk();
  EXPECT_FALSE(d.newProject());
  EXPECT_FALSE(d.firstCopyOption());
  EXPECT_FALSE(d.secondCopyOption());

  // The user picks the first option's first button, the second stays off.
  d.headerButton = 0;
  d.modeButton = 0;
  d.includeStructured = false;
  d.onOk();
  EXPECT_TRUE(d.firstCopyOption());
  EXPECT_FALSE(d.secondCopyOption());
  EXPECT_EQ(d.copyMode(), 0);
  EXPECT_FALSE(d.markFlag());

  // Back to a new project: whatever was chosen, both options are on again and fixed.
  d.onNewProjectClicked();
  for (int id : kOptionButtons) EXPECT_FALSE(d.enabled[id]) << id;
  d.onOk();
  EXPECT_TRUE(d.newProject());
  EXPECT_TRUE(d.firstCopyOption());
  EXPECT_TRUE(d.secondCopyOption());
}

}  // namespace
}  // namespace zeq::ui
