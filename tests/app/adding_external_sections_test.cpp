// External sections, batches of them and links to other projects added to a project as
// commands 32775 and 32877 add them after their dialogs, and the save of a scratch
// project's edited section beside its file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/section_commands/add_sections.hpp"
#include "app/section_commands/external_section_properties.hpp"
#include "dialogs/add_link_to_project.hpp"
#include "platform/files/file_ops.hpp"
#include "store/project_document.hpp"
#include "tests/app/section_files.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "ui/linked_projects.hpp"

namespace zeq::ui {
namespace {

using testing::ProjectWithView;
using testing::QuietQuestions;

// The dialogs answer with the record the test prepares (or Cancel), and say when shown.
struct ScriptedDialogs final : SectionPropertyDialogs {
  bool addExternalSection(ExternalSectionProperties& r) override {
    ++shown;
    // The callback changes the command's own record, as a user filling in the fields would.
    // Without one the record stays as the command prepared it.
    if (external) external(r);
    return confirm;
  }
  // The commands tested here only add, so the edit dialog just answers Cancel.
  bool editExternalSection(ExternalSectionProperties&) override { return false; }
  bool addLinkToProject(LinkRecord& r, const std::string& linking) override {
    ++shown;
    // Kept so that a test can check which project path the command passed to the dialog.
    linkingProject = linking;
    if (link) link(r);
    return confirm;
  }
  std::function<void(ExternalSectionProperties&)> external;
  std::function<void(LinkRecord&)> link;
  // False plays the Cancel button; the callback has still run by then.
  bool confirm = true;
  // Counts both add dialogs together, so 0 means that neither was opened.
  int shown = 0;
  std::string linkingProject;
};

class AddingExternal : public ProjectWithView {
 protected:
  // Puts the scripted questions into the workspace. The tests reach the workspace through this, so
  // a command finds the questions in place before it runs.
  Workspace& withQuestions() {
    ws.parts().questions = &questions;
    return ws;
  }
  // The batch file's lines as one file, LF after each.
  ExternalSectionProperties batchOf(const std::vector<std::string>& lines) {
    // An empty list of lines gives an empty file, which one of the tests relies on.
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    ExternalSectionProperties r(0);
    r.batch = 1;
    r.batchFilePath = file("batch.txt", text);
    return r;
  }
  int addFrom(const ExternalSectionProperties& r) {
    // The difference is taken around the call, so `refreshes` holds the list refills of this one
    // call and not those of the setup.
    const int before = list.cleared;
    const int rc = addExternalSectionsFrom(withQuestions(), *view, r);
    refreshes = list.cleared - before;
    return rc;
  }
  // Messages built in code carry id 0 and are left out here; the tests read those through
  // warnings().
  std::vector<int> noticeIds() const {
    std::vector<int> out;
    for (const auto& n : notices.shown)
      if (n.id != 0) out.push_back(n.id);
    return out;
  }
  // Refers to the store's own record and not to a copy, so the handle must name a section that
  // exists, and the reference should not be kept once the project is closed.
  const SectionDescription& desc(SectionHandle h) { return store().getSectionRecord(h)->desc; }
  // The number is a character array; the string ends at its first zero byte.
  static std::string numberOf(const SectionDescription& d) { return std::string(d.number.data()); }

  QuietQuestions questions;
  ScriptedDialogs dialogs;
  int refreshes = 0;
};

// ---- One external section ----

TEST_F(AddingExternal, ASectionWithoutFileIsDescribedFromTheRecord) {
  dialogs.external = [](ExternalSectionProperties& r) {
    r.numberText = "123";
    // E9 is an e with acute accent in Windows-1252, the encoding in which the store keeps titles.
    r.titleText = "B\xE9ton";
    r.pageCount = 4;
    r.language = 'F';
  };
  const int before = list.cleared;
  ASSERT_EQ(addExternalSections(withQuestions(), *view, dialogs), 0);
  EXPECT_EQ(dialogs.shown, 1);
  ASSERT_EQ(sections().size(), 1u);
  const SectionDescription& d = desc(sections().front());
  EXPECT_EQ(d.kind, kExternalKind);
  EXPECT_EQ(d.type, texttype::kExternalFile);
  EXPECT_EQ(d.state, state::kExternal);
  // The three digits typed are filled up to six with zeros in front.
  EXPECT_EQ(numberOf(d), "000123");
  EXPECT_EQ(d.title.view(), "B\xE9ton");
  EXPECT_EQ(d.pageCount, 4);
  EXPECT_EQ(d.marks, 0x18);
  // Only the lowest bit is checked; the others are left open.
  EXPECT_EQ(d.flagValues & 1, 1);
  EXPECT_TRUE(d.source.isSet());
  EXPECT_EQ(list.cleared - before, 1);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(context.transactions().kind, 0);
  std::string stored;
  EXPECT_NE(store().readSectionRecordText(sections().front(), stored), 0) << "no file, no record";
}

TEST_F(AddingExternal, ASectionWithItsFileKeepsTheFileAndItsSecondPath) {
  const std::string plan = file("Harbour Office Drawings.pdf", "%PDF-1.4 drawings");
  // Gives the file a known local time, which the section's source stamp must repeat. The call
  // returns 1 on success.
  ASSERT_EQ(files::setFileTimes(plan, testing_support::localTime(2004, 6, 7, 8, 9, 10)), 1);
  ExternalSectionProperties r(0);
  r.mode = 2;
  r.numberText = "033000";
  r.filePath = plan;
  r.fileOption = 2;
  r.markOption = 2;
  r.secondPath = "drawings\\Harbour Office Drawings.pdf";
  ASSERT_EQ(addFrom(r), 0);
  const SectionHandle h = sections().front();
  const SectionDescription& d = desc(h);
  EXPECT_EQ(d.source.date(), "2004/06/07");
  EXPECT_EQ(d.source.time(), "08:09:10");
  // `rest` holds the file's name without its folder and extension.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.rest.data())), "Harbour Office Drawings");
  EXPECT_EQ(d.marks & 0x20, 0x20);
  std::string stored;
  ASSERT_EQ(store().readSectionRecordText(h, stored), 0);
  // The stored text is the second path, with its backslash as typed, and not the full path of the
  // file.
  EXPECT_EQ(stored, r.secondPath);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(AddingExternal, ModeZeroAndCancelAddNothing) {
  ExternalSectionProperties r(0);
  r.mode = 0;
  EXPECT_EQ(addFrom(r), 0);
  dialogs.confirm = false;
  // The dialog is opened here and answered with Cancel, so the command returns 0 as it does for
  // mode 0: neither counts as an error.
  EXPECT_EQ(addExternalSections(withQuestions(), *view, dialogs), 0);
  EXPECT_TRUE(sections().empty());
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(AddingExternal, AReadOnlyProjectIsRefusedBeforeTheDialogAndGetsNothing) {
  // One section is there beforehand, so the count of one at the end shows that nothing was added
  // to it.
  add("05100");
  const std::string path = store().slot(slot).path;
  const std::string before = reopenReadOnly();

  EXPECT_EQ(addExternalSections(withQuestions(), *view, dialogs), kProjectReadOnly);
  EXPECT_EQ(linkToProject(withQuestions(), *view, dialogs), kProjectReadOnly);
  EXPECT_EQ(dialogs.shown, 0) << "nothing to fill in for a project that takes nothing";
  // No dialog is involved in this call, so the refusal must also come from the adding itself.
  EXPECT_EQ(addFrom(batchOf({"033000,Concrete,2"})), kProjectReadOnly);
  // One warning for each of the three attempts.
  EXPECT_EQ(warnings(),
            std::vector<std::string>(3, "ZEQPView: The project is read-only: no section can be added to it, rc=-11."));
  EXPECT_EQ(sections().size(), 1u);
  // The bytes are compared after the close, so a write made while closing would be noticed too.
  // The slot is set to 0 because it no longer names an open project.
  ASSERT_EQ(store().closeProject(slot), 0);
  slot = 0;
  EXPECT_EQ(testing_support::readFile(path), before);
}

// ---- Batches ----

TEST_F(AddingExternal, ABatchAddsALineBySeparatorAndSaysWhatItSkips) {
  // Tabs, commas and blanks all separate. In "092900 Gypsum Board 2" the first blank ends the
  // number and the last one starts the page count, so the blank inside the title stays.
  const ExternalSectionProperties r = batchOf({
      "033000\tCast-in-Place Concrete\t12", "042000,Unit Masonry,3", "092900 Gypsum Board 2",
      "123,Metal Decking",        // one separator: 210, no page count
      "15400",                    // none: 211, skipped
      "050000\tB\xC3\xA9ton\t1",  // UTF-8
      "050100\tB\xE9ton\t1",      // not UTF-8: Windows-1252
  });
  ASSERT_EQ(addFrom(r), 0);
  const std::vector<SectionHandle> all = sections();
  // Seven lines give six sections: the one without a separator is skipped, and the one with a
  // single separator is added with neither title nor page count.
  ASSERT_EQ(all.size(), 6u);
  const struct {
    const char* number;
    const char* title;
    // Both spellings of the accented title end as the same single byte E9, whether the line was
    // UTF-8 or Windows-1252.
    int pages;
  } expected[] = {{"033000", "Cast-in-Place Concrete", 12},
                  {"042000", "Unit Masonry", 3},
                  {"092900", "Gypsum Board", 2},
                  {"000123", "", 0},
                  {"050000", "B\xE9ton", 1},
                  {"050100", "B\xE9ton", 1}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(numberOf(desc(all[i])), expected[i].number);
    EXPECT_EQ(desc(all[i]).title.view(), expected[i].title);
    EXPECT_EQ(desc(all[i]).pageCount, expected[i].pages);
    EXPECT_EQ(desc(all[i]).state, state::kExternal);
  }
  EXPECT_EQ(noticeIds(), (std::vector<int>{kBatchNoPageCountString, kBatchNoSeparatorString}));
  // The argument is the number of the line in the batch file, counted from 1.
  EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"4"});
  EXPECT_EQ(notices.shown[1].args, std::vector<std::string>{"5"});
  EXPECT_TRUE(warnings().empty()) << "warnings are no failure";
  EXPECT_EQ(refreshes, 1) << "one refresh for the whole batch";
  EXPECT_EQ(list.rows.size(), 6u);
}

TEST_F(AddingExternal, ABadPageCountStopsTheBatchAndKeepsTheLinesBefore) {
  // 256 is refused as a page count. The third line is sound, but it is never reached.
  const ExternalSectionProperties r = batchOf({"033000,Concrete,2", "042000,Masonry,256", "092900,Gypsum,1"});
  EXPECT_EQ(addFrom(r), kBatchStopped);
  EXPECT_EQ(sections().size(), 1u);
  EXPECT_EQ(noticeIds(), std::vector<int>{kBatchBadPageCountString});
  // The notice names the text that was refused and then its line; the warning below names the
  // whole batch file.
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"256", "2"}));
  EXPECT_EQ(warnings(), std::vector<std::string>{"ZEQPView: Unable to add section '" + r.batchFilePath +
                                                 "' to the project, rc=-59."});
  EXPECT_EQ(refreshes, 1) << "the sections added are listed";
  EXPECT_EQ(list.rows.size(), 1u);
}

TEST_F(AddingExternal, ABadNumberStopsTheBatch) {
  const ExternalSectionProperties r = batchOf({"490000,Concrete,2", "042000,Masonry,1"});
  EXPECT_EQ(addFrom(r), kBatchStopped);
  EXPECT_TRUE(sections().empty());
  EXPECT_EQ(noticeIds(), std::vector<int>{kBatchBadNumberString});
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"490000", "1"}));
  // The list is refilled only when something was added. The bad line is the first one here, so
  // there is no refresh, unlike in the test before.
  EXPECT_EQ(refreshes, 0);
}

TEST_F(AddingExternal, ASkippedLastLineLeavesTheBatchASuccess) {
  // The skipped line comes last on purpose: its code must not become the result of the whole
  // batch.
  EXPECT_EQ(addFrom(batchOf({"033000,Concrete,2", "042000,Masonry,3", "15400"})), 0);
  EXPECT_EQ(sections().size(), 2u);
  EXPECT_EQ(noticeIds(), std::vector<int>{kBatchNoSeparatorString});
  EXPECT_TRUE(warnings().empty()) << warnings().front();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(list.rows.size(), 2u);
}

TEST_F(AddingExternal, AnEmptyOrUnreadableBatchFile) {
  // A file with no lines is a success with nothing to say.
  ExternalSectionProperties r = batchOf({});
  EXPECT_EQ(addFrom(r), 0);
  EXPECT_TRUE(notices.shown.empty());
  r.batchFilePath = dir / "gone.txt";
  // The same record is used again with another path. Two warnings follow, one from reading the
  // file and one from the command.
  EXPECT_EQ(addFrom(r), rc::kNoSuchFile);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "ZEQPView: Error reading file '" + r.batchFilePath + "' to the project, rc=-40.",
                            "ZEQPView: Unable to add section '" + r.batchFilePath + "' to the project, rc=-40."}));
  EXPECT_TRUE(sections().empty());
}

TEST_F(AddingExternal, ABatchOfLongAndOddLinesStaysWithinTheFields) {
  std::string longLine = "033000\t" + std::string(100000, 'T') + "\t9";
  // The second line is nothing but commas and has no number, so it stops the batch; the first line
  // is kept.
  ASSERT_EQ(addFrom(batchOf({longLine, std::string(100000, ',')})), kBatchStopped);
  ASSERT_EQ(sections().size(), 1u);
  // The title is cut to 79 characters, but the page count behind it is still found, so the line
  // itself is not cut short.
  EXPECT_EQ(desc(sections().front()).title.view(), std::string(79, 'T'));
  EXPECT_EQ(desc(sections().front()).pageCount, 9);
}

TEST_F(AddingExternal, AFullProjectRefusesTheNextLineAndStopsTheBatch) {
  // Fills the project up to one place below its limit, with the short numbers 10000 to 14094. The
  // first batch line then takes the last place, and the second is refused.
  for (int i = 0; i < 4095; ++i) {
    SectionDescription d;
    section_number::setShortNumber(d, std::to_string(10000 + i));
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  }
  EXPECT_EQ(addFrom(batchOf({"033000,Concrete,2", "042000,Masonry,3", "092900,Gypsum,1"})), rc::kDivisionsFull);
  EXPECT_EQ(sections().size(), 4096u);
  // The capacity, the project full once (not for every line after), and the failure.
  EXPECT_EQ(noticeIds(), (std::vector<int>{kProjectFullString, kCapacityWarningString}));
  // The slash operator binds tighter than the plus signs, so the path is joined first and then put
  // into the text.
  EXPECT_EQ(warnings(), std::vector<std::string>{"ZEQPView: Unable to add section '" + dir / "batch.txt" +
                                                 "' to the project, rc=-29."});
  EXPECT_EQ(refreshes, 1);
}

TEST_F(AddingExternal, WithAutoSaveEachLineIsCommittedAtOnce) {
  store().slot(slot).autoSave = 1;
  ASSERT_EQ(addFrom(batchOf({"033000,Concrete,2", "042000,Masonry,3"})), 0);
  for (SectionHandle h : sections()) {
    // Sections count from 1 and the table from 0, hence the minus one. A zero says that the
    // section has no change waiting to be saved.
    EXPECT_EQ(store().sideTable(h).sectionChanged[h.section() - 1], 0);
    EXPECT_EQ(store().compareStoredSectionEntry(h), 0);
  }
  // Reopened, the project has both.
  const std::string path = store().slot(slot).path;
  // Closed without saving, so whatever is found after the reopening was written by the auto-save.
  store().closeProjectDiscarding(slot);
  ASSERT_EQ(store().openProjectFile(path, 1, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  ASSERT_EQ(sections().size(), 2u);
  EXPECT_EQ(numberOf(desc(sections()[1])), "042000");
}

// ---- Links ----

class AddingLinks : public AddingExternal {
 protected:
  // Another project with one section, closed; its path.
  std::string otherProject(const std::string& relative) {
    const std::string path = dir / relative;
    std::filesystem::create_directories(files::folderOf(path));
    // The other project gets a slot of its own and is closed again, so that following the link has
    // to open it.
    int other = 0;
    EXPECT_EQ(store().createProjectSlot(0, other, 0, 0, path, true), 0);
    SectionDescription d;
    section_number::parseNumber(d, "099000");
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(other, d, nullptr, h, nullptr, nullptr), 0);
    EXPECT_EQ(store().closeProject(other), 0);
    return path;
  }
  // The project closed and opened again; the slots its links opened.
  int reopen() {
    const std::string path = store().slot(slot).path;
    EXPECT_EQ(store().closeProject(slot), 0);
    EXPECT_EQ(store().openProjectFile(path, 2, slot), 0);
    EXPECT_EQ(store().loadProjectTables(slot), 0);
    filler->slot = slot;
    return openLinkedProjects(store(), slot);
  }
};

TEST_F(AddingLinks, AnAbsoluteLinkIsFollowedAfterTheProjectIsOpenedAgain) {
  const std::string other = otherProject("elsewhere/other.spp");
  dialogs.link = [&](LinkRecord& r) {
    r.projectPath = other;
    r.linkPath = other;
    r.linkTitle = "Other";
    r.dateText = "December 2003";
  };
  ASSERT_EQ(linkToProject(withQuestions(), *view, dialogs), 0);
  // The dialog is told which project the link will be added to.
  EXPECT_EQ(dialogs.linkingProject, store().slot(slot).path);
  ASSERT_EQ(sections().size(), 1u);
  const SectionDescription& d = desc(sections().front());
  EXPECT_EQ(d.kind, kLinkKind);
  EXPECT_EQ(d.type, texttype::kExternalSection);
  EXPECT_EQ(d.state, kLinkClass);
  EXPECT_EQ(d.title.view(), "Other");
  EXPECT_EQ(d.dateText.view(), "December 2003");
  // For a link, too, `rest` holds the file name without folder and extension.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.rest.data())), "other");
  EXPECT_TRUE(d.source.isSet());
  EXPECT_EQ(list.rows.size(), 1u);

  ASSERT_EQ(reopen(), 1);
  const SectionHandle link = sections().front();
  const int linked = store().getLinkedProjectSlot(link);
  // 0xFFFF is the answer for a link with no open project. It is ruled out before the value is used
  // as a slot number.
  ASSERT_NE(linked, 0xFFFF);
  EXPECT_EQ(store().slot(linked).path, other);
}

TEST_F(AddingLinks, ARelativeLinkIsFoundFromTheProjectsFolderWhereverTheProgramRuns) {
  const std::string other = otherProject("sub/x.spp");
  dialogs.link = [&](LinkRecord& r) {
    r.projectPath = other;
    r.pathKind = 2;
    // Relative to the folder of the linking project and written with a backslash; it must still
    // lead to sub/x.spp.
    r.linkPath = "sub\\x.spp";
  };
  ASSERT_EQ(linkToProject(withQuestions(), *view, dialogs), 0);
  EXPECT_EQ(desc(sections().front()).exportKeepFolder & 1, 1) << "the mark option of a relative path";
  const std::string before = std::filesystem::current_path();
  // The program is moved to the root folder, so a path taken from the current folder instead of
  // the project's would not be found.
  ASSERT_EQ(::chdir("/"), 0);
  const int opened = reopen();
  // The folder is restored before the result is checked. A failed ASSERT leaves the test at once,
  // and later tests would otherwise run in the root folder.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(store().slot(store().getLinkedProjectSlot(sections().front())).path, other);
}

TEST_F(AddingLinks, AnUnusableLinkAndAFullProjectAreRefused) {
  dialogs.link = [](LinkRecord& r) { r.linkType = 0; };
  // An unknown link type is told by a warning, but the command still returns 0.
  EXPECT_EQ(linkToProject(withQuestions(), *view, dialogs), 0);
  EXPECT_EQ(warnings(), std::vector<std::string>{"Project LinkType is Unknown!"});
  EXPECT_TRUE(sections().empty());

  // This fills all 4096 places, one more than in the batch test, so the link itself is refused.
  for (int i = 0; i < 4096; ++i) {
    SectionDescription d;
    section_number::setShortNumber(d, std::to_string(10000 + i));
    SectionHandle h;
    ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  }
  // Drops the warning about the link type, so that only the refusal of the full project is left to
  // compare.
  notices.shown.clear();
  LinkRecord r(0);
  r.projectPath = "/nowhere/x.spp";
  r.linkPath = r.projectPath;
  EXPECT_EQ(addProjectLink(withQuestions(), *view, r), rc::kDivisionsFull);
  EXPECT_EQ(noticeIds(), std::vector<int>{kProjectFullString});
  EXPECT_EQ(
      warnings(),
      std::vector<std::string>{
          "ZEQPView::OnProjectLinkToProject - Unable to add section " "'/nowhere/x.spp' to the project, rc=-29."});
}

// ---- The scratch project's save ----

class ScratchSave : public AddingExternal {
 protected:
  ScratchSave()
      : document(DocumentServices{&store(), nullptr, &context.transactions(), &questions, &workspace, nullptr}) {
    document.slot = slot;
    // The tests use a document that is bound to the fixture's slot and marked as not persistent,
    // which stands for a scratch project.
    document.persistent = 0;
  }
  // The scratch project of `original`: its section, then the edited version checked in
  // as a new section (the first retired), unless `saved` is false.
  void open(const std::string& original, bool saved = true) {
    ASSERT_EQ(addMasterFileToProject(services(), slot, original, kCompareLayout), 0);
    // Leaves the project with only the original section, the state of a file that was opened but
    // never saved anew.
    if (!saved) return;
    SectionHandle first = sections().front();
    // A copy, so the new stamp goes into the added section and the first record keeps its own
    // source date.
    SectionDescription d = desc(first);
    d.source.set(2005, 6, 7, 8, 9, 10);
    SectionHandle edited;
    ASSERT_EQ(store().addSectionWithText(slot, d, testing::nativeSection("03 30 00", "Edited"), edited, &original,
                                         nullptr),
              0);
    // Stamps the first section's record with the same time as the new version, which marks it as
    // retired.
    store().getSectionRecord(first)->edit.set(2005, 6, 7, 8, 9, 10);
    document.setModifiedFlag(true);
  }
  int save() { return saveSectionAs(withQuestions(), slot, document); }
  // The export's name is "ES", the six digits of the number without blanks, and ".mas".
  std::string exported() const { return dir / "ES033000.mas"; }

  // Declared before the document, because the document's constructor is given its address and
  // members are built in the order of their declaration.
  HeadlessWorkspace workspace;
  ProjectDocumentController document;
};

TEST_F(ScratchSave, ASectionNeverSavedAnewOnlyMakesTheProjectClean) {
  const std::string original = file("033000.mas", testing::nativeSection("03 30 00"));
  open(original, false);
  document.setModifiedFlag(true);
  EXPECT_EQ(save(), 0);
  EXPECT_FALSE(document.isModified());
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  // Only the original and the project file are in the folder, so no export was written.
  EXPECT_EQ(dir.names(), std::vector<std::string>({"033000.mas", "p1.spp"}));
}

TEST_F(ScratchSave, ADocOriginalBecomesTheBakAndTheSectionIsWrittenBesideItWithItsTime) {
  const std::string original = file("033000.doc", testing::nativeSection("03 30 00"));
  // A backup that is already there must give way: the check below finds the original's bytes under
  // this name.
  testing_support::writeFile(dir / "033000.bak", "an older backup");
  open(original);
  ASSERT_EQ(save(), 0);
  EXPECT_FALSE(document.isModified());
  EXPECT_FALSE(files::pathExists(original));
  EXPECT_EQ(testing_support::readFile(dir / "033000.bak"), testing::nativeSection("03 30 00"));
  ASSERT_TRUE(files::pathExists(exported()));
  EXPECT_NE(testing_support::readFile(exported()).find("Edited"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat(exported().c_str(), &st), 0);
  // The exported file carries the source stamp that open() gave the edited section, not the time
  // of the save.
  EXPECT_EQ(st.st_mtime, testing_support::localTime(2005, 6, 7, 8, 9, 10));

  // A second opening of the same file finds the original gone: its ".bak" stays.
  std::filesystem::remove(exported());
  // The save before cleared the flag; it is set again so that the second save starts from an
  // edited document.
  document.setModifiedFlag(true);
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(testing_support::readFile(dir / "033000.bak"), testing::nativeSection("03 30 00"));
}

TEST_F(ScratchSave, AMasOriginalStaysAndADocBesideItIsNotTouched) {
  const std::string original = file("033000.mas", testing::nativeSection("03 30 00"));
  // It has the original's name with the other extension, so a backup step that went by the name
  // alone would rename it.
  testing_support::writeFile(dir / "033000.doc", "someone's document");
  open(original);
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(testing_support::readFile(original), testing::nativeSection("03 30 00"));
  EXPECT_EQ(testing_support::readFile(dir / "033000.doc"), "someone's document");
  EXPECT_TRUE(files::pathExists(exported()));
}

TEST_F(ScratchSave, AFileAlreadyThereIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string original = file("033000.mas", testing::nativeSection("03 30 00"));
  open(original);
  testing_support::writeFile(exported(), "the earlier export");
  // Takes the first alternative name, so the search has to go on to "_2".
  testing_support::writeFile(dir / "ES033000_1.mas", "another earlier export");

  // No: the section goes under the first free "_n" name, which is said.
  questions.yesAnswers = {false};
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(testing_support::readFile(exported()), "the earlier export");
  EXPECT_EQ(testing_support::readFile(dir / "ES033000_1.mas"), "another earlier export");
  const std::string second = dir / "ES033000_2.mas";
  EXPECT_NE(testing_support::readFile(second).find("Edited"), std::string::npos);
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_NE(questions.asked[0].find(exported()), std::string::npos);
  ASSERT_EQ(noticeIds(), std::vector<int>{kSavedUnderOtherNameString});
  EXPECT_EQ(notices.shown.back().args, std::vector<std::string>{second});
  EXPECT_FALSE(document.isModified());

  // Yes: the new text takes the file's place, and no other file is left.
  std::filesystem::remove(second);
  document.setModifiedFlag(true);
  questions.yesAnswers = {true};
  ASSERT_EQ(save(), 0);
  EXPECT_NE(testing_support::readFile(exported()).find("Edited"), std::string::npos);
  EXPECT_FALSE(files::pathExists(second));
  EXPECT_EQ(testing_support::readFile(dir / "ES033000_1.mas"), "another earlier export");
  EXPECT_FALSE(document.isModified());
}

TEST_F(ScratchSave, AFailedExportIsSaidAndTheCloseAsksFirst) {
  const std::string original = file("033000.mas", testing::nativeSection("03 30 00"));
  open(original);
  // A folder in the way of the export's file.
  std::filesystem::create_directory(exported());
  EXPECT_EQ(save(), rc::kOpenFailed);
  ASSERT_EQ(noticeIds(), std::vector<int>{kSaveFailedString});
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"-48", dir.path()}));
  // A failed save leaves the document modified, so the edit is not taken for saved.
  EXPECT_TRUE(document.isModified());

  // Before the close: No lets it close and asks nothing more; Yes saves again, here after
  // the folder went.
  questions.asked.clear();
  retryScratchSaveBeforeClose(withQuestions(), slot, document);
  EXPECT_EQ(questions.asked.size(), 1u);
  EXPECT_FALSE(document.isModified()) << "the framework's close would ask to save the hidden project";
  // The No above cleared the flag, so it is raised again for the second round.
  document.setModifiedFlag(true);
  std::filesystem::remove(exported());
  questions.asked.clear();
  questions.yesAnswers = {true};
  retryScratchSaveBeforeClose(withQuestions(), slot, document);
  EXPECT_EQ(questions.asked.size(), 1u);
  EXPECT_FALSE(document.isModified());
  EXPECT_TRUE(files::pathExists(exported()));
}

TEST_F(ScratchSave, AStampThatNamesNoRealDayLeavesTheFileTimesAlone) {
  const std::string original = file("033000.mas", testing::nativeSection("03 30 00"));
  open(original);
  // The last section is the edited one, whose stamp the export uses. This is a reference, so the
  // store's record itself is changed.
  DateStamp& stamp = store().getSectionRecord(sections().back())->desc.source;
  stamp.clear();
  // Month 13 and day 40 have the form of a date but name no day. The ten characters fill places 0
  // to 9, and the time goes in at 11, one place after the gap.
  std::memcpy(stamp.text.data(), "2005/13/40", 10);
  std::memcpy(stamp.text.data() + 11, "08:09:10", 8);
  // Taken before the save, as the lower bound for the file's own time.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(save(), 0);
  struct stat st{};
  ASSERT_EQ(::stat(exported().c_str(), &st), 0);
  // One second is allowed for a difference between the clock and the file system's stamp. The year
  // 2005 that open() had set would fall far below it.
  EXPECT_GE(st.st_mtime, before - 1) << "the file keeps the time it was written";
}

}  // namespace
}  // namespace zeq::ui
