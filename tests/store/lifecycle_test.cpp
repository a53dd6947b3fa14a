// Putting projects into slots and taking them out again, on real files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/temp_folder.hpp"
#include "store/project_store.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Adds nothing to the shared fixture. It gives these tests a suite name of their own and a base
// for the fixture with leftover check-outs further down.
class LifecycleTest : public ProjectFileTest {};

TEST_F(LifecycleTest, ReadOnlyHeaderIsRefusedForExclusiveWritingWithoutTakingASlot) {
  const std::string path = dir / "ro.spp";
  makeProject(path, 3, [](ZEQPIO& s, int slot) {
    s.slot(slot).header->readOnly = 1;
    s.slot(slot).headerDirty = 1;
    s.slot(slot).writeAllowed = 1;  // else the closing commit would not write it
  });
  const auto before = readBytes(path);
  // Proves that the flag reached the disk before the refusal is tested. Byte 96 is where the
  // header's readOnly value lands, and without it the open below would meet an ordinary writable
  // file.
  ASSERT_EQ(before[96], 1);

  // Starts at a value other than 0, so that the 0 expected afterwards must have been written by
  // the failed open itself.
  int slot = 7;
  EXPECT_EQ(store().openProjectFile(path, 2, slot), rc::kOpenedReadOnly);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(store().findFreeSlot(), 1);
  // The refusal let go of the writer lock: a shared writer still gets the file.
  EXPECT_EQ(store().openProjectFile(path, 3, slot), 0);
  ASSERT_NE(slot, 0);
  // Mode 3 accepts the header flag that mode 2 refuses, and the slot keeps the mode it was asked
  // for instead of falling back to reading.
  EXPECT_EQ(store().slot(slot).openMode, 3);
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);

  // The -1 shows that the table load's result was really stored: openLoaded returns the result of
  // the open and passes the load's own result back through this pointer.
  int load = -1;
  EXPECT_EQ(openLoaded(path, 1, slot, &load), 0);
  ASSERT_NE(slot, 0);
  EXPECT_EQ(load, 0);
  EXPECT_EQ(sectionCount(slot), 3);
  EXPECT_EQ(store().closeProject(slot), 0);
  // The comparison covers the discarded shared writer and the closed reader together. Neither may
  // leave a trace in the file, not even in the header.
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(LifecycleTest, EmptyAndMissingFilesTakeNoSlotInAnyMode) {
  const std::string empty = dir / "empty.spp";
  writeBytes(empty, {});
  for (int mode : {1, 2, 3}) {
    // Any nonzero start value would do. Both failing opens have to reset it to 0, so a caller
    // can't mistake an old number for an open slot.
    int slot = 5;
    // The empty file exists, so it fails on reading its header and not on being opened. That gives
    // a different code from the missing file below.
    EXPECT_EQ(store().openProjectFile(empty, mode, slot), rc::kShortRead) << mode;
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(store().openProjectFile(dir / "missing.spp", mode, slot), rc::kProjectFileMissing) << mode;
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(store().findFreeSlot(), 1);
  }
  // Checked after modes 2 and 3 as well: opening for writing must not create a file that isn't
  // there.
  EXPECT_FALSE(exists(dir / "missing.spp"));
  EXPECT_TRUE(readBytes(empty).empty());
}

TEST_F(LifecycleTest, NinthProjectFindsNoSlot) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  int slots[8];
  // All eight opens use mode 1, because readers don't exclude each other. One file is therefore
  // enough to fill the store.
  for (int& s : slots) ASSERT_EQ(openLoaded(path, 1, s), 0);
  int slot = 3;
  EXPECT_EQ(store().openProjectFile(path, 1, slot), rc::kNoFreeSlot);
  EXPECT_EQ(slot, 0);
  // The lack of a slot has to be noticed before the file is made. Otherwise the refused call would
  // leave a new.spp behind that no slot owns.
  EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "new.spp", true), rc::kNoFreeSlot);
  EXPECT_EQ(slot, 0);
  EXPECT_FALSE(exists(dir / "new.spp"));
  EXPECT_EQ(store().closeAllProjects(), 0);
  EXPECT_EQ(store().findFreeSlot(), 1);
}

TEST_F(LifecycleTest, CreatingOverAnExistingFileIsRefusedAndLeavesItAlone) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  const auto before = readBytes(path);
  int slot = 4;
  EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, path, true), rc::kAlreadyExists);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(store().findFreeSlot(), 1);
  // Compares the whole content, so a create that truncated the file or rewrote its header before
  // refusing would be caught here.
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(LifecycleTest, WritersExcludeEachOtherAndReadersAlwaysOpen) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  int writer = 0;
  ASSERT_EQ(openLoaded(path, 2, writer), 0);
  int slot = 0;
  // A second exclusive writer gets an error and no slot, while the shared mode below meets the
  // same lock and still ends up with a usable slot.
  EXPECT_EQ(store().openProjectFile(path, 2, slot), rc::kOpenFailed);
  EXPECT_EQ(slot, 0);
  // The shared mode falls back to reading, with a slot that never writes.
  EXPECT_EQ(store().openProjectFile(path, 3, slot), rc::kOpenedReadOnly);
  // This is the same code that a mode 2 open of a read-only header returns with slot 0. A caller
  // must therefore look at the slot, and not only at the result, to know whether a project is
  // open.
  ASSERT_NE(slot, 0);
  // The slot records the mode it really got, 1, and not the 3 that was asked for. Later decisions
  // about writing can rely on openMode.
  EXPECT_EQ(store().slot(slot).openMode, 1);
  EXPECT_FALSE(store().isWritable(slot));
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  int reader = 0;
  EXPECT_EQ(openLoaded(path, 1, reader), 0);
  EXPECT_NE(reader, 0);
  EXPECT_EQ(store().closeAllProjects(), 0);
}

// A reader's end of the file is where it was when it opened; the writer appends past it.
TEST_F(LifecycleTest, ReaderCloseNeverCutsTheWritersRecords) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  for (int readerMode : {1, 3}) {
    SCOPED_TRACE(readerMode);
    int writer = 0, reader = 0;
    // A plain reader opens before the writer; the shared mode after it, falling back.
    if (readerMode == 1) {
      ASSERT_EQ(openLoaded(path, 1, reader), 0);
    }
    ASSERT_EQ(openLoaded(path, 2, writer), 0);
    if (readerMode == 3) {
      ASSERT_EQ(openLoaded(path, 3, reader), rc::kOpenedReadOnly);
    }
    ASSERT_NE(reader, 0);
    // Copied before the writer appends. The reader's end stays at this value while the file grows,
    // which makes a cut back to it destructive.
    const std::uint32_t readerEnd = store().slot(reader).committedEnd;
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(writer, description("09 00 00", "w"), "writer's", h, nullptr, nullptr), 0);
    // The new record is in the file before any commit. If the reader cut the file to its own end
    // now, it would remove bytes that the writer still needs.
    ASSERT_GT(readBytes(path).size(), readerEnd);
    const auto withRecord = readBytes(path);
    // Gives the reader a pending change, so that the discard has something to throw away. Closing
    // must still leave the file as the writer made it.
    store().markSectionChanged(nth(reader, 0));
    EXPECT_EQ(store().closeProjectDiscarding(reader), 0);
    EXPECT_EQ(readBytes(path), withRecord);
    EXPECT_TRUE(notices.fileErrors.empty());  // a reader does not even try to cut
    ASSERT_EQ(store().closeProject(writer), 0);
    ASSERT_EQ(openLoaded(path, 1, reader), 0);
    // The file keeps the section added in each round, so the position is computed: with 2 sections
    // at the start, the new one is at index 2 in the first round and at index 3 in the second.
    EXPECT_EQ(readText(reader, nth(reader, sectionCount(reader) - 1)), "writer's");
    store().closeProjectDiscarding(reader);
  }
}

TEST_F(LifecycleTest, CloseWithoutCommitCutsBackToTheLastCommit) {
  const std::string path = dir / "p.spp";
  makeProject(path, 64);  // the next section opens a second division
  const auto before = readBytes(path);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  SectionHandle h;
  // Adding writes the text and the new division block to the file at once. Only a commit makes
  // them part of the project, so the discard has to remove them again.
  ASSERT_EQ(store().addSectionWithText(slot, description("09 00 01", "late"), "late text", h, nullptr, nullptr), 0);
  ASSERT_GT(readBytes(path).size(), before.size());
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
  // Equal bytes mean more than an equal length: the blocks before the cut must not keep a count or
  // a link that refers to the removed section.
  EXPECT_EQ(readBytes(path), before);
  EXPECT_TRUE(notices.fileErrors.empty());

  // After a commit the cut goes back to that commit, not to the open.
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  ASSERT_EQ(store().addSectionWithText(slot, description("09 00 01", "kept"), "kept", h, nullptr, nullptr), 0);
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  // A commit moves committedEnd to the new end of the file. The discard after the next add cuts to
  // this value, which keeps \"kept\" and drops \"lost\".
  const std::uint32_t committed = store().slot(slot).committedEnd;
  const auto afterCommit = readBytes(path);
  EXPECT_EQ(afterCommit.size(), committed);
  ASSERT_EQ(store().addSectionWithText(slot, description("09 00 02", "lost"), "lost", h, nullptr, nullptr), 0);
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
  EXPECT_EQ(readBytes(path), afterCommit);
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  // The 64 original sections and the committed one make 65, so the last has index 64. The
  // uncommitted section would have made 66.
  EXPECT_EQ(sectionCount(slot), 65);
  EXPECT_EQ(readText(slot, nth(slot, 64)), "kept");
}

TEST_F(LifecycleTest, ScratchProjectLeavesNoFile) {
  for (bool createFile : {true, false}) {
    int slot = 0;
    // An empty path asks for a scratch project, for which the store picks the file name itself.
    // Both values of createFile have to leave a file while the project is open.
    ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, "", createFile), 0);
    // Takes a copy of the path, since the slot is given up by the close and the path is still
    // needed to look for leftovers.
    const std::string path = store().slot(slot).path;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(files::fileNameOf(path).substr(0, 3), "prj");
    EXPECT_TRUE(exists(path));
    if (createFile) {
      SectionHandle h;
      // Commits real content in one of the two rounds, to show that a scratch file is removed on
      // closing even when it holds committed data and not just when it is empty.
      ASSERT_EQ(store().addSectionWithText(slot, description("01 00 00", "T"), "text", h, nullptr, nullptr), 0);
      ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
    }
    EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
    EXPECT_FALSE(exists(path)) << createFile;
    EXPECT_FALSE(exists(ZEQPIO::journalPath(path)));
  }
}

TEST_F(LifecycleTest, NewNamedProjectClosedWithoutSectionsReopens) {
  const std::string path = dir / "empty-project.spp";
  int slot = 0;
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, path, true), 0);
  EXPECT_EQ(store().closeProject(slot), 0);
  // The header, the first event block and the first division block, empty.
  EXPECT_EQ(readBytes(path).size(), ProjectHeader::kSize + EventBlock::kSize + DivisionRecord::kSize);
  int load = -1;
  ASSERT_EQ(openLoaded(path, 2, slot, &load), 0);
  EXPECT_EQ(load, 0);
  EXPECT_TRUE(store().isWritable(slot));
  // A project without sections still has one division. Divisions are numbered from 1, so record(1)
  // is that first, empty block.
  ASSERT_EQ(store().slot(slot).divisions->count, 1);
  EXPECT_EQ(store().slot(slot).divisions->record(1).count, 0);
  EXPECT_EQ(store().slot(slot).header->title.view(), "NewProject");
  EXPECT_FALSE(exists(ZEQPIO::journalPath(path)));
}

// Two sections were checked out when the program last ended.
class LeftoverCheckOutTest : public LifecycleTest {
 protected:
  // The state is set in memory and each section is marked as changed, because the commit that
  // closes makeProject would not write it otherwise. The bytes are kept to compare with after a
  // reader's close.
  void SetUp() override {
    makeProject(path, 4, [](ZEQPIO& s, int slot) {
      for (int i : {1, 3}) {
        s.getSectionRecord(nth(slot, i))->desc.state = state::kCheckedOut;
        s.markSectionChanged(nth(slot, i));
      }
    });
    before = readBytes(path);
  }
  // Initialised from the inherited folder, which exists before this member is built, so SetUp can
  // already use the path.
  const std::string path = dir / "p.spp";
  std::vector<std::uint8_t> before;
};

TEST_F(LeftoverCheckOutTest, ResetToNormalWithOneCountNotice) {
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  // Both sections are reset during the load, and the user gets a single notice that carries the
  // count \"2\", not one notice per section.
  ASSERT_EQ(notices.infos.size(), 1u);
  EXPECT_EQ(notices.infos[0].id, 202);
  EXPECT_EQ(notices.infos[0].args, std::vector<std::string>{"2"});
  // The odd positions 1 and 3 were checked out and now read as normal. Positions 0 and 2 keep
  // their state 0, so the reset touches only what was checked out.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(store().getSectionRecord(nth(slot, i))->desc.state, i % 2 ? state::kNormal : 0) << i;
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  // A writer keeps the reset; the next open finds nothing to reset.
  ASSERT_EQ(store().closeProject(slot), 0);
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  // The list still holds the one notice from the first open. A second entry would mean that the
  // reset had not been written by the close.
  EXPECT_EQ(notices.infos.size(), 1u);
  EXPECT_EQ(store().getSectionRecord(nth(slot, 1))->desc.state, state::kNormal);
}

TEST_F(LeftoverCheckOutTest, ReaderClosesCleanlyAndWritesNothing) {
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  EXPECT_EQ(notices.infos.size(), 1u);
  // A reader's reset counts as a section change too, though it exists only in memory. The commits
  // below have to cope with that pending change.
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  // For a slot opened for reading, committing is a success that writes nothing. An error here
  // would make an ordinary close of such a project fail.
  EXPECT_EQ(store().commitProjectWithNotices(slot), 0);
  EXPECT_EQ(store().commitAndReload(slot), 0);
  EXPECT_EQ(store().closeProject(slot), 0);
  EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_TRUE(status.ids.empty());
  // Still checked out on disk, so the next open resets them again.
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  EXPECT_EQ(notices.infos.size(), 2u);
}

TEST_F(LifecycleTest, PartlyLoadedProjectRefusesANewDivisionAndKeepsTheRest) {
  const std::string path = dir / "p.spp";
  makeProject(path, 66);
  auto bytes = readBytes(path);
  // The link at byte 8 of the first division block counts from that block's own start, so adding
  // it to 1648 gives the position of the second block.
  const std::uint32_t second = 1648 + getU32(bytes, 1648 + 8);
  bytes[second] = 'X';  // the second division block is unreadable
  writeBytes(path, bytes);

  int slot = 0;
  int load = 0;
  // Damage in a later division doesn't fail the open. The slot stays usable with the first
  // division's 64 sections, and only the load result tells that something is missing.
  ASSERT_EQ(openLoaded(path, 2, slot, &load), 0);
  ASSERT_EQ(load, rc::kLoadWarnings);
  ASSERT_EQ(store().slot(slot).divisions->count, 1);
  SectionHandle h;
  // The first division is full, so this section would need a second one. Linking a new block would
  // overwrite the link to the damaged block and lose its sections for good, hence the refusal.
  EXPECT_EQ(store().addSectionWithText(slot, description("09 00 00", "T"), "t", h, nullptr, nullptr),
            rc::kLoadWarnings);
  EXPECT_EQ(store().slot(slot).divisions->count, 1);
  EXPECT_EQ(store().closeProject(slot), 0);
  // The link to the damaged block is still there for a repair.
  EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(LifecycleTest, ChangeState) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  // Slot 0 and a slot that isn't open report 0, the same as an unchanged project. The result can't
  // be used to tell whether a slot is valid.
  EXPECT_EQ(store().getProjectChangeState(0), 0);
  EXPECT_EQ(store().getProjectChangeState(slot + 1), 0);
  ProjectSlot& s = store().slot(slot);

  s.events->blocks[0].dirty = true;
  EXPECT_EQ(store().getProjectChangeState(slot), 1);
  // Cleared by hand so that the header flag is tested alone. Event and header changes both give 1.
  s.events->blocks[0].dirty = false;
  s.headerDirty = 1;
  EXPECT_EQ(store().getProjectChangeState(slot), 1);
  // The header is still dirty here, so this also shows that a section change, 2, wins over a
  // header change, 1.
  store().markSectionChanged(nth(slot, 1));
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  ASSERT_EQ(store().commitProjectWithNotices(slot), 0);
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  s.divisions->side(1).countChanged = 1;
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  // Resets the count flag before the link flag is set, so that each of the two is shown to give 2
  // without help from the other.
  s.divisions->side(1).countChanged = 0;
  s.divisions->side(1).linkChanged = 1;
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
}

TEST_F(LifecycleTest, CloseAllCommitsEveryProject) {
  std::vector<std::string> paths = {dir / "a.spp", dir / "b.spp", dir / "c.spp"};
  std::vector<int> slots;
  for (const auto& p : paths) {
    makeProject(p, 1);
    int slot = 0;
    ASSERT_EQ(openLoaded(p, 2, slot), 0);
    slots.push_back(slot);
  }
  // Leaves the middle project unchanged. After closing, it must still have its first title,
  // \"Title 0\", while the other two show the new one.
  for (int slot : {slots[0], slots[2]}) {
    store().getSectionRecord(nth(slot, 0))->desc.setTitle("changed");
    store().markSectionChanged(nth(slot, 0));
  }
  EXPECT_EQ(store().closeAllProjects(), 0);
  EXPECT_EQ(store().findFreeSlot(), 1);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    int slot = 0;
    ASSERT_EQ(openLoaded(paths[i], 1, slot), 0);
    EXPECT_EQ(store().getSectionRecord(nth(slot, 0))->desc.title.view(), i == 1 ? "Title 0" : "changed");
    store().closeProjectDiscarding(slot);
  }
}

TEST_F(LifecycleTest, CloseAllReportsTheLowestResultAndClosesTheOthers) {
  const std::string path = dir / "a.spp";
  makeProject(path, 1);
  int good = 0;
  ASSERT_EQ(openLoaded(path, 2, good), 0);
  store().getSectionRecord(nth(good, 0))->desc.setTitle("changed");
  store().markSectionChanged(nth(good, 0));

  makeProject(dir / "b.spp", 1);
  files::MemoryFile disk(readBytes(dir / "b.spp"));
  auto flaky = std::make_unique<FlakyFile>(disk);
  // Makes the first write fail. Opening and loading must not write, or the failure would strike
  // there and not in the commit that closing makes.
  flaky->failWriteCall(1);
  int bad = 0;
  ASSERT_EQ(store().openProjectOnFile(std::move(flaky), dir / "b.spp", 2, bad), 0);
  ASSERT_EQ(store().loadProjectTables(bad), 0);
  store().markSectionChanged(nth(bad, 0));

  // One project closes with 0 and the other fails; the failure is what comes back. The good
  // project was still committed and its slot freed, as the checks below show.
  EXPECT_EQ(store().closeAllProjects(), rc::kWriteFailed);
  EXPECT_EQ(store().checkSlot(good), rc::kBadSlot);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  EXPECT_EQ(store().getSectionRecord(nth(slot, 0))->desc.title.view(), "changed");
}

TEST_F(LifecycleTest, CommitAndReloadCommitsAndKeepsTheProjectOpen) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(slot, description("05 00 00", "new"), "new text", h, nullptr, nullptr), 0);
  // Commits first and then reads the tables again, with the slot number staying valid. Nothing is
  // pending afterwards, and committedEnd matches the file's size.
  EXPECT_EQ(store().commitAndReload(slot), 0);
  EXPECT_EQ(store().checkSlot(slot), 0);
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  EXPECT_EQ(store().slot(slot).committedEnd, readBytes(path).size());
  // Committed: a discard keeps it.
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  EXPECT_EQ(sectionCount(slot), 3);
  EXPECT_EQ(readText(slot, nth(slot, 2)), "new text");
  EXPECT_EQ(store().commitAndReload(slot + 1), rc::kBadSlot);
}

TEST_F(LifecycleTest, FailedCommitAndReloadFreesTheSlot) {
  MemoryProject source;
  source.addText("01 00 00", "text");
  ASSERT_EQ(source.commit(), 0);
  files::MemoryFile disk(source.bytes());
  auto flaky = std::make_unique<FlakyFile>(disk);
  // The store owns the file after the move below, so a plain pointer is kept to set the failure
  // later, once loading is done. It is good only while the slot is open and isn't used after the
  // failed commit.
  FlakyFile* f = flaky.get();
  int slot = 0;
  ASSERT_EQ(store().openProjectOnFile(std::move(flaky), "flaky.spp", 2, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  const auto before = disk.data();
  store().markSectionChanged(nth(slot, 0));
  f->failWriteCall(1);
  EXPECT_EQ(store().commitAndReload(slot), rc::kWriteFailed);
  EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot);
  // The very first write of the commit fails, so the data must be untouched. The memory file
  // itself belongs to the test and can still be read after the slot is gone.
  EXPECT_EQ(disk.data(), before);
}

TEST_F(LifecycleTest, FailedLoadFreesTheSlotAndItsLocks) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  auto bytes = readBytes(path);
  bytes[672] = 'X';  // the event block: the project cannot be loaded
  writeBytes(path, bytes);
  for (int mode : {1, 2}) {
    int slot = 0;
    // Opening succeeds although the event block is damaged: that block is looked at only when the
    // tables are loaded.
    ASSERT_EQ(store().openProjectFile(path, mode, slot), 0);
    ASSERT_NE(slot, 0);
    // A load that fails this way frees the slot itself. The caller must not close it again, and
    // both ways of closing answer with kBadSlot.
    EXPECT_EQ(store().loadProjectTables(slot), rc::kBadMagic);
    EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot);
    EXPECT_EQ(store().closeProject(slot), rc::kBadSlot);
    EXPECT_EQ(store().closeProjectDiscarding(slot), rc::kBadSlot);
    EXPECT_EQ(store().findFreeSlot(), 1);
  }
  // No lock outlived the slot: a writer opens again.
  int slot = 0;
  EXPECT_EQ(store().openProjectFile(path, 2, slot), 0);
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
  EXPECT_EQ(readBytes(path), bytes);
}

// The data files and the editing runs' read-only index files that ended processes left
// in the private temporary folder are no project's own: the first open of the process
// sweeps them, later opens do not read the folder again. A folder that is another (its
// variable changed) is swept at its first open.
TEST_F(LifecycleTest, LeftoverDataAndIndexFilesAreSweptAtTheFirstOpenOfTheProcessOnly) {
  testing_support::EnvGuard env{"XDG_RUNTIME_DIR"};
  const std::string path = dir / "p.spp";
  // Made before the variable is changed, so that opens made while building the project can't use
  // up the first sweep of the folders tested below.
  makeProject(path, 1);
  const std::string ended = std::to_string(testing_support::endedProcessId());
  const std::vector<std::string> leftovers = {"ZEQ" + ended + "-abcdef.spd", "XKB" + ended + "-4242-abcdef.spd",
                                              "XKB" + ended + "-4242-abcdef.spe"};
  auto openAndClose = [&] {
    int slot = 0;
    // An ASSERT inside a lambda leaves only the lambda. The test itself goes on, and the file
    // checks after the call show the failure as well.
    ASSERT_EQ(openLoaded(path, 1, slot), 0);
    ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
  };
  auto leaveFiles = [&](const std::string& temp) {
    for (const std::string& name : leftovers) {
      writeBytes(temp + "/" + name, {'x'});
      // An index file is written read-only.
      if (name.rfind("XKB", 0) == 0) {
        // The sweep has to remove read-only files too. On POSIX systems deleting needs write
        // permission for the folder, not for the file.
        ASSERT_EQ(::chmod((temp + "/" + name).c_str(), 0444), 0);
      }
    }
  };
  for (const char* runtime : {"run-a", "run-b"}) {
    SCOPED_TRACE(runtime);
    std::filesystem::create_directory(dir / runtime);
    ::setenv("XDG_RUNTIME_DIR", (dir / runtime).c_str(), 1);
    std::string temp;
    // Has to come after the variable is set, because the private folder is derived from it. Each
    // round therefore gets a folder that hasn't been swept yet.
    ASSERT_EQ(files::privateTempFolder(temp), 0);
    leaveFiles(temp);
    openAndClose();
    for (const std::string& name : leftovers) EXPECT_FALSE(exists(temp + "/" + name)) << name;
    // Puts the same names back after the first sweep. They must survive this time, which shows
    // that the second open doesn't go through the folder again.
    leaveFiles(temp);
    openAndClose();
    for (const std::string& name : leftovers) EXPECT_TRUE(exists(temp + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace zeq
