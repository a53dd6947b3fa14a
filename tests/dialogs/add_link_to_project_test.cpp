// The link dialog without windows: the look into the chosen project (its title and master
// issue, a file that is no project, eight projects open), OK's refusals and questions, and
// the path the link stores, absolute or relative to the linking project's folder.

#include "dialogs/add_link_to_project.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/project_store.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {
namespace {

using testing::QuietQuestions;
using testing::RecordingNotices;

// Plays the part of the file-open box. With pick unset it returns 0 and leaves the name alone, as
// a cancelled box does; with pick set it overwrites the name and returns 1. The other two prompts
// answer 0, because these tests browse for project files only.
struct ProjectPrompt final : OpenPrompts {
  int promptOpenAnyFile(std::string&) override { return 0; }
  int promptOpenTextFile(std::string&) override { return 0; }
  int promptOpenProjectFile(std::string& name) override {
    // Kept before the name is overwritten, so starts holds what the dialog proposed and not what
    // was picked.
    starts.push_back(name);
    if (!pick) return 0;
    name = *pick;
    return 1;
  }
  std::optional<std::string> pick;
  std::vector<std::string> starts;
};

// One store serves both the helper that makes project files and the dialog under test, so a slot
// left open by either shows in slotsInUse. The dialogs work on the fixture's record and services
// by pointer and must not outlive the fixture.
class LinkDialog : public ::testing::Test {
 protected:
  LinkDialog() { std::filesystem::create_directories(dir / "sub"); }
  ~LinkDialog() override { store.closeAllProjects(); }

  // A project file with a title and an issue word; its path.
  std::string project(const std::string& name, const std::string& title, std::uint32_t issueWord) {
    const std::string path = dir / name;
    int slot = 0;
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, path, true), 0);
    store.slot(slot).header->setTitle(title);
    store.slot(slot).header->int440 = static_cast<std::int32_t>(issueWord);
    // The title and issue word were set directly in the header, so it is marked changed by hand
    // before the close; the tests read both back from the file.
    store.slot(slot).headerDirty = 1;
    EXPECT_EQ(store.closeProject(slot), 0);
    return path;
  }
  SectionDialogServices services() { return {&notices, &questions, &prompt, &store, {}, {}}; }
  // The dialog fills its form from the record in onInitDialog, so a test that wants other starting
  // values sets the record before calling this.
  AddLinkToProject dialog(const std::string& linking = "") {
    AddLinkToProject d(&record, services(), linking.empty() ? (dir / "linking.spp") : linking);
    d.onInitDialog();
    return d;
  }
  int slotsInUse() const {
    int n = 0;
    // Slots are numbered from 1 up to and including kSlots.
    for (int s = 1; s <= ZEQPIO::kSlots; ++s) n += store.slot(s).inUse ? 1 : 0;
    return n;
  }

  // Declared first and so destroyed last: the folder outlasts the store that has files in it.
  testing_support::ScratchDir dir;
  ZEQPIO store;
  RecordingNotices notices;
  QuietQuestions questions;
  ProjectPrompt prompt;
  LinkRecord record{0};
};

// The index sits above the low byte and the top bit marks it as present: issue(9) is 0x10000900.
constexpr std::uint32_t issue(int index) { return 0x10000000u | (static_cast<std::uint32_t>(index) << 8); }

// The last word, 0x0900, carries index 9 without the marking bit and so gives no label. Index 99
// has the bit but no known date.
TEST_F(LinkDialog, BrowsingShowsTheProjectsTitleAndKeepsItsMasterIssue) {
  const struct {
    std::uint32_t word;
    std::string label;
  } cases[] = {{issue(9), "December 2003"}, {issue(34), "March 2010"}, {issue(99), "unknown"}, {0x0900, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Byte 0x82 is e acute in the old DOS code pages; the form must show it as the UTF-8 pair C3
    // A9.
    prompt.pick = project("other.spp", "Harbour \x82tage", c.word);
    AddLinkToProject d = dialog();
    d.onBrowse();
    EXPECT_EQ(d.form.projectFile, *prompt.pick);
    EXPECT_EQ(d.form.title, "Harbour \xC3\xA9tage");
    EXPECT_EQ(d.issueLabel, c.label);
    EXPECT_EQ(slotsInUse(), 0) << "the look gives its slot back";
    d.form.pathKindChoice = 0;
    ASSERT_TRUE(d.onOk());
    EXPECT_EQ(record.dateText, c.label);
    std::filesystem::remove(*prompt.pick);
  }
  // Only the first start is checked, because from the second case on the record already holds a
  // project path from the OK before.
  EXPECT_EQ(prompt.starts.front(), "C:\\*.spp");
}

// The file exists, so the question about a missing file does not apply; it is the look inside that
// fails. Browsing alone gives no message, and OK does.
TEST_F(LinkDialog, AFileThatIsNoProjectKeepsThePlaceholderAndIsRefusedAtOk) {
  prompt.pick = dir / "notes.spp";
  testing_support::writeFile(*prompt.pick, std::string(1000, 'x'));
  AddLinkToProject d = dialog();
  d.onBrowse();
  EXPECT_EQ(d.form.title, kPlaceholderTitle);
  EXPECT_FALSE(d.onOk());
  EXPECT_EQ(questions.asked.back(), "Project file '" + *prompt.pick + "' is invalid, please retry.");
  EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(LinkDialog, AnEmptyFieldIsRefusedAndAMissingFileIsAskedAbout) {
  AddLinkToProject d = dialog();
  EXPECT_FALSE(d.onOk());
  EXPECT_EQ(questions.asked,
            std::vector<std::string>{"Project file is empty, please provide a project filename as a minimum."});

  const std::string gone = dir / "gone.spp";
  d.form.projectFile = gone;
  d.form.pathKindChoice = 0;
  questions.asked.clear();
  // No answer is scripted yet, and an unscripted question counts as No.
  EXPECT_FALSE(d.onOk()) << "No keeps the dialog open";
  EXPECT_EQ(questions.asked,
            std::vector<std::string>{"Warning: Project file '" + gone + "' does not exist, do you wish to continue?"});
  // A refused OK must leave the record untouched.
  EXPECT_TRUE(record.projectPath.empty());
  questions.yesAnswers = {true};
  ASSERT_TRUE(d.onOk());
  EXPECT_EQ(record.projectPath, gone);
  // There is no header to read an issue from, yet the link is stored as usable because the user
  // said Yes.
  EXPECT_TRUE(record.dateText.empty());
  EXPECT_EQ(record.linkType, 1);
  EXPECT_EQ(record.pathKind, 1);
  EXPECT_EQ(record.linkPath, gone);
}

TEST_F(LinkDialog, WithEightProjectsOpenTheRealReasonIsSaid) {
  // Made before the slots are filled, since making it takes a slot as well.
  const std::string other = project("other.spp", "Other", 0);
  for (int i = 0; i < ZEQPIO::kSlots; ++i) {
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, std::string(), false), 0);
  }
  AddLinkToProject d = dialog();
  d.form.projectFile = other;
  d.form.pathKindChoice = 0;
  EXPECT_FALSE(d.onOk());
  ASSERT_FALSE(questions.asked.empty());
  // The file is a good project, so calling it invalid would mislead; the text must name the full
  // slots and carry the code -19.
  EXPECT_NE(questions.asked.back().find("eight projects are open"), std::string::npos) << questions.asked.back();
  EXPECT_NE(questions.asked.back().find("rc=-19"), std::string::npos);
}

TEST_F(LinkDialog, ARelativeLinkPathIsCompletedAndFoundFromTheLinkingProjectsFolder) {
  const std::string other = project("sub/x.spp", "Other", issue(9));
  // The current folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::string before = std::filesystem::current_path();
  // The program's current folder is elsewhere.
  ASSERT_EQ(::chdir("/"), 0);
  // Stored paths use backslashes and keep the typed case, and a bare name gets ".\" in front. The
  // linking project lies in the scratch folder itself, so "sub\x.spp" is found and "x.spp" is not.
  const struct {
    std::string typed;
    std::string stored;
    int linkType;
  } cases[] = {
      {"sub\\x.spp", "sub\\x.spp", 1},
      {"sub/X.SPP", "sub\\X.SPP", 1},  // found without regard to case
      {"sub", "sub\\x.spp", 1},        // a folder: the chosen file's name goes into it
      {"x.spp", ".\\x.spp", 0},        // not in the linking project's folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    questions.asked.clear();
    AddLinkToProject d = dialog();
    d.form.projectFile = other;
    d.form.pathKindChoice = 1;
    d.onRelativeClicked();
    EXPECT_EQ(d.linkPathEnabled, 1);
    d.form.linkPath = c.typed;
    ASSERT_TRUE(d.onOk());
    EXPECT_EQ(d.form.linkPath, c.stored);
    EXPECT_EQ(record.pathKind, 2);
    EXPECT_EQ(record.linkPath, c.stored);
    EXPECT_EQ(record.linkType, c.linkType);
    // The date comes from the chosen project file, so it is filled in even where the link path
    // leads nowhere.
    EXPECT_EQ(record.dateText, "December 2003");
    // This message only warns: OK has succeeded without a scripted Yes.
    if (c.linkType == 0) {
      EXPECT_EQ(questions.asked, std::vector<std::string>{"Warning: Project file '" + c.stored + "' does not exist."});
    }
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(LinkDialog, ARelativeKindNeedsItsPathAndNoKindGivesNoUsableLink) {
  const std::string other = project("x.spp", "Other", 0);
  AddLinkToProject d = dialog();
  EXPECT_EQ(d.linkPathEnabled, 0) << "the field starts disabled";
  d.form.projectFile = other;
  d.form.pathKindChoice = 1;
  EXPECT_FALSE(d.onOk());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kNoSecondPathString);

  // With neither path kind chosen OK still succeeds, but the link is stored with type 0 and no
  // path.
  d.form.pathKindChoice = -1;
  ASSERT_TRUE(d.onOk());
  EXPECT_EQ(record.linkType, 0);
  EXPECT_EQ(record.pathKind, 0);
  EXPECT_TRUE(record.linkPath.empty());
}

// The record's link type and path kind are one higher than the form's choices: 2 opens as choice
// 1, and choice 0 is stored as 1.
TEST_F(LinkDialog, TheDialogOpensOnTheRecordAndWritesTheUsersChoices) {
  const std::string other = project("x.spp", "Other", 0);
  record.linkType = 2;
  // The record's text has e acute as the single byte 0xE9, unlike the 0x82 of a project's title.
  // It is turned into UTF-8 for the form and back at OK.
  record.linkTitle = "B\xE9ton";
  record.linkFlag = 0;
  record.pathKind = 2;
  AddLinkToProject d = dialog();
  EXPECT_EQ(d.form.linkTypeChoice, 1);
  EXPECT_EQ(d.form.title, "B\xC3\xA9ton");
  EXPECT_FALSE(d.form.linkFlag);
  EXPECT_EQ(d.form.pathKindChoice, 1);
  // A relative kind in the record does not open the path field; clicking the choice does.
  EXPECT_EQ(d.linkPathEnabled, 0);
  d.form.projectFile = other;
  d.form.title = "\xC3\x80 la carte";
  d.form.linkFlag = true;
  d.form.linkTypeChoice = 0;
  d.form.pathKindChoice = 0;
  ASSERT_TRUE(d.onOk());
  EXPECT_EQ(record.linkType, 1);
  EXPECT_EQ(record.linkTitle, "\xC0 la carte");
  EXPECT_EQ(record.linkFlag, 1);
  EXPECT_EQ(record.pathKind, 1);
  EXPECT_EQ(record.linkPath, other);
}

}  // namespace
}  // namespace zeq::ui
