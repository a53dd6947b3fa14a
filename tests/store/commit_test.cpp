// Transactions and the mark a change holds one with, the three sizes of commit, their
// busy notices, auto-save, and what a failed commit leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "store/project_store.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// ---- The transaction record ----

TEST(TransactionTest, NestedOpenGoesOnInsideTheOpenOne) {
  ZEQPIO store;
  TransactionRecord& t = *store.services().transactions;
  EXPECT_EQ(store.openTransaction(10), 1);
  EXPECT_EQ(t.kind, 10);
  EXPECT_EQ(t.scope, txscope::kSection);
  EXPECT_EQ(store.openTransaction(13), 0);
  EXPECT_EQ(t.kind, 10);
  EXPECT_EQ(t.scope, txscope::kSection);
}

TEST(TransactionTest, FinishEndsOnlyItsOwnKindOrAny) {
  TransactionRecord t;
  EXPECT_EQ(t.finish(10), 0);  // none open
  EXPECT_EQ(t.finish(txkind::kAny), 0);
  t.kind = 33;
  t.scope = txscope::kProjectAndSection;
  EXPECT_EQ(t.finish(10), 0);
  EXPECT_EQ(t.kind, 33);
  EXPECT_EQ(t.scope, txscope::kProjectAndSection);
  EXPECT_EQ(t.finish(33), 1);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.scope, 0);
  t.kind = 3;
  t.scope = txscope::kProject;
  EXPECT_EQ(t.finish(txkind::kAny), 1);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.scope, 0);
}

TEST(TransactionTest, SwitchedOffEverythingSucceedsAndNothingIsRecorded) {
  ZEQPIO store;
  TransactionRecord& t = *store.services().transactions;
  t.enabled = 0;
  EXPECT_EQ(store.openTransaction(10), 1);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.finish(10), 1);
  EXPECT_EQ(store.closeTransactionSectionProperties(SectionHandle::none()), 0);
}

// ---- The mark a change holds the record with ----

TEST(TransactionMarkTest, HoldsTheRecordUntilClosedOrGone) {
  ZEQPIO store;
  TransactionRecord& t = *store.services().transactions;
  {
    TransactionMark mark(store, t, 22, txscope::kProject);
    EXPECT_EQ(t.kind, 22);
    EXPECT_EQ(t.scope, txscope::kProject);
  }
  EXPECT_EQ(t.kind, 0) << "left without close: the mark's end closes it";
  EXPECT_EQ(t.scope, 0);

  {
    TransactionMark mark(store, t, 22);
    mark.close();
    EXPECT_EQ(t.kind, 0);
    // A change opened after the close is not the mark's to end.
    ASSERT_EQ(store.openTransaction(13), 1);
  }
  EXPECT_EQ(t.kind, 13);
  ASSERT_EQ(t.finish(13), 1);

  {
    TransactionMark mark(store, t, 22);
    // Something inside ended the change and opened another: that one stays.
    ASSERT_EQ(t.finish(22), 1);
    ASSERT_EQ(store.openTransaction(14), 1);
  }
  EXPECT_EQ(t.kind, 14);
}

TEST(TransactionMarkTest, InsideAnotherChangeLeavesItOpen) {
  for (std::uint16_t inner : {std::uint16_t{13}, std::uint16_t{10}}) {
    ZEQPIO store;
    TransactionRecord& t = *store.services().transactions;
    ASSERT_EQ(store.openTransaction(10, txscope::kProjectAndSection), 1);
    {
      TransactionMark mark(store, t, inner);
      mark.close();
      TransactionMark second(store, t, inner);
      EXPECT_EQ(second.closeForSection(SectionHandle::none()), 0);
    }
    EXPECT_EQ(t.kind, 10) << "inner kind " << inner;
    EXPECT_EQ(t.scope, txscope::kProjectAndSection);
  }
}

// ---- Commits on real files ----

class CommitTest : public ProjectFileTest {
 protected:
  // 70 committed sections: 64 in division 1, 6 in division 2.
  void SetUp() override {
    makeProject(path, 70);
    original = readBytes(path);
  }
  void retitle(SectionHandle h, const std::string& title) {
    store().getSectionRecord(h)->desc.setTitle(title);
    store().markSectionChanged(h);
  }
  // The entry of `h` as the file holds it.
  std::vector<std::uint8_t> entryOnDisk(SectionHandle h) {
    auto b = readBytes(path);
    std::size_t at =
        store().slot(h.slot()).divisions->offsets[h.division() - 1] + DivisionRecord::entryOffset(h.section());
    return std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + SectionEntry::kSize);
  }
  std::vector<std::uint8_t> entryInMemory(SectionHandle h) {
    auto e = store().getSectionRecord(h)->toBytes();
    return std::vector<std::uint8_t>(e.begin(), e.end());
  }
  // Makes the journal's name unusable: the next commit of the project fails before it
  // writes anything in place.
  void blockJournal() { std::filesystem::create_directory(ZEQPIO::journalPath(path)); }
  void unblockJournal() { std::filesystem::remove(ZEQPIO::journalPath(path)); }

  const std::string path = dir / "p.spp";
  std::vector<std::uint8_t> original;
};

TEST_F(CommitTest, CloseWithoutAnOpenTransactionIsRefusedAndDoesNotAutoSave) {
  settings.setAutoSave(true);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  ASSERT_EQ(store().slot(slot).autoSave, 1);
  SectionHandle h = nth(slot, 3);
  retitle(h, "edited");
  EXPECT_EQ(store().closeTransactionSectionProperties(h), rc::kNoTransaction);
  EXPECT_EQ(readBytes(path), original);
  EXPECT_TRUE(store().sideTable(h).sectionChanged[h.section() - 1]);
}

TEST_F(CommitTest, ClosingTheTransactionAutoSavesTheSectionWhenTheSettingSaysSo) {
  for (bool autoSave : {true, false}) {
    writeBytes(path, original);
    settings.setAutoSave(autoSave);
    int slot = 0;
    ASSERT_EQ(openLoaded(path, 2, slot), 0);
    EXPECT_EQ(store().slot(slot).autoSave, autoSave ? 1 : 0);
    SectionHandle h = nth(slot, 65);
    ASSERT_EQ(store().openTransaction(10), 1);
    retitle(h, "edited");
    EXPECT_EQ(store().closeTransactionSectionProperties(h), 0);
    EXPECT_EQ(ctx.transactions().kind, 0);
    EXPECT_EQ(ctx.transactions().scope, 0);
    if (autoSave) {
      EXPECT_EQ(entryOnDisk(h), entryInMemory(h));
      EXPECT_FALSE(store().sideTable(h).sectionChanged[h.section() - 1]);
    } else {
      EXPECT_EQ(readBytes(path), original);
    }
    EXPECT_TRUE(notices.warnings.empty());
    ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
  }
}

// A mark that opened the change auto-saves the section as it closes it; one inside
// another change leaves both the change and the save to that change's end; with the
// record off, nothing is recorded and every change is its own.
TEST_F(CommitTest, AMarkClosingForTheSectionAutoSavesOnlyItsOwnChange) {
  settings.setAutoSave(true);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  SectionHandle h = nth(slot, 65);
  {
    ASSERT_EQ(store().openTransaction(10), 1);
    TransactionMark inner(store(), ctx.transactions(), 15);
    retitle(h, "inside another change");
    EXPECT_EQ(inner.closeForSection(h), 0);
    EXPECT_EQ(ctx.transactions().kind, 10);
    EXPECT_EQ(readBytes(path), original);
    EXPECT_TRUE(store().sideTable(h).sectionChanged[h.section() - 1]);
    ASSERT_EQ(ctx.transactions().finish(10), 1);
  }
  {
    TransactionMark mark(store(), ctx.transactions(), 15);
    retitle(h, "its own change");
    EXPECT_EQ(mark.closeForSection(h), 0);
    EXPECT_EQ(ctx.transactions().kind, 0);
    EXPECT_EQ(entryOnDisk(h), entryInMemory(h));
    EXPECT_FALSE(store().sideTable(h).sectionChanged[h.section() - 1]);
  }
  ctx.transactions().enabled = 0;
  TransactionMark off(store(), ctx.transactions(), 15);
  EXPECT_EQ(ctx.transactions().kind, 0);
  retitle(h, "with the record off");
  EXPECT_EQ(off.closeForSection(h), 0);
  EXPECT_EQ(entryOnDisk(h), entryInMemory(h));
  EXPECT_FALSE(store().sideTable(h).sectionChanged[h.section() - 1]);
  ctx.transactions().enabled = 1;
  EXPECT_TRUE(notices.warnings.empty());
  ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
}

TEST_F(CommitTest, FailedAutoSaveWarnsWithTheKindNameAndTheCode) {
  settings.setAutoSave(true);
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  SectionHandle h = nth(slot, 3);
  ASSERT_EQ(store().openTransaction(10), 1);
  retitle(h, "edited");
  blockJournal();
  EXPECT_EQ(store().closeTransactionSectionProperties(h), rc::kWriteFailed);
  ASSERT_EQ(notices.warnings.size(), 1u);
  // The journal's name is taken by a folder: the file the commit could not write is named.
  EXPECT_EQ(notices.warnings[0].text,
            "ZEQPIO::closeTransactionSectionProperties (SAVESectEdit): Error auto-saving section 01 00 03. The file "
            "\u201c" + ZEQPIO::journalPath(path) + "\u201d could not be written: a file of that name is there already "
            "(code -55).");
  EXPECT_EQ(notices.warnings[0].icon, NoticeIcon::Warning);
  EXPECT_EQ(ctx.transactions().kind, 0);
  EXPECT_EQ(readBytes(path), original);
  // The section stays changed and goes with the next commit.
  EXPECT_TRUE(store().sideTable(h).sectionChanged[h.section() - 1]);
  unblockJournal();
  ASSERT_EQ(store().commitSection(h, SectionHandle::none()), 0);
  EXPECT_EQ(entryOnDisk(h), entryInMemory(h));
}

TEST_F(CommitTest, ReadOnlyHeaderWithoutWriteAllowedWritesNothingAndSaysNothing) {
  makeProject(dir / "ro.spp", 70, [](ZEQPIO& s, int slot) {
    s.slot(slot).header->readOnly = 1;
    s.slot(slot).headerDirty = 1;
    s.slot(slot).writeAllowed = 1;  // else the closing commit would not write it
  });
  const std::string ro = dir / "ro.spp";
  const auto before = readBytes(ro);
  int slot = 0;
  ASSERT_EQ(openLoaded(ro, 3, slot), 0);  // the shared mode opens it for writing
  SectionHandle a = nth(slot, 3), b = nth(slot, 66);
  retitle(a, "edited");
  retitle(b, "edited");
  store().slot(slot).headerDirty = 1;
  SectionSortList list;
  list.set(0, a);
  list.set(1, b);
  EXPECT_EQ(store().commitSection(a, b), 0);
  EXPECT_EQ(store().commitSections(list, true), 0);
  EXPECT_EQ(store().commitSectionIfChanged(a), 0);
  EXPECT_EQ(store().commitProjectWithNotices(slot), 0);
  EXPECT_EQ(store().commitAndReload(slot), 0);
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  EXPECT_EQ(store().closeProject(slot), 0);
  EXPECT_EQ(readBytes(ro), before);
  EXPECT_TRUE(status.ids.empty());
  EXPECT_TRUE(notices.empty());

  // With writing allowed for the slot, the same commit goes through.
  ASSERT_EQ(openLoaded(ro, 3, slot), 0);
  store().slot(slot).writeAllowed = 1;
  retitle(nth(slot, 3), "edited");
  EXPECT_EQ(store().commitSection(nth(slot, 3), SectionHandle::none()), 0);
  EXPECT_EQ(status.ids, (std::vector<int>{203, 204}));
  EXPECT_NE(readBytes(ro), before);
}

struct CommitKind {
  const char* name;
  std::function<int(ZEQPIO&, int slot)> run;
};

const CommitKind kCommitKinds[] = {
    {"commitSection", [](ZEQPIO& s, int slot) { return s.commitSection(nth(slot, 3), nth(slot, 66)); }},
    {"commitSections",
     [](ZEQPIO& s, int slot) {
       SectionSortList list;
       list.set(2, nth(slot, 3));
       list.set(4, nth(slot, 66));
       return s.commitSections(list, true);
     }},
    {"commitProjectWithNotices", [](ZEQPIO& s, int slot) { return s.commitProjectWithNotices(slot); }},
};

TEST_F(CommitTest, BusyNoticesAroundEveryCommitAndNoClosingOneAfterAFailure) {
  for (const auto& kind : kCommitKinds) {
    for (bool fail : {false, true}) {
      writeBytes(path, original);
      int slot = 0;
      ASSERT_EQ(openLoaded(path, 2, slot), 0);
      retitle(nth(slot, 3), "edited");
      retitle(nth(slot, 66), "edited");
      if (fail) blockJournal();
      status.ids.clear();
      int rc = kind.run(store(), slot);
      if (fail) {
        EXPECT_EQ(rc, rc::kWriteFailed) << kind.name;
        EXPECT_EQ(status.ids, std::vector<int>{203}) << kind.name;
        EXPECT_EQ(readBytes(path), original) << kind.name;
        unblockJournal();
      } else {
        EXPECT_EQ(rc, 0) << kind.name;
        EXPECT_EQ(status.ids, (std::vector<int>{203, 204})) << kind.name;
        EXPECT_EQ(entryOnDisk(nth(slot, 66)), entryInMemory(nth(slot, 66))) << kind.name;
      }
      if (store().checkSlot(slot) == 0) store().closeProjectDiscarding(slot);
    }
  }
}

TEST_F(CommitTest, NothingChangedStillCommitsCleanly) {
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 2, slot), 0);
  for (const auto& kind : kCommitKinds) EXPECT_EQ(kind.run(store(), slot), 0) << kind.name;
  SectionSortList empty;
  EXPECT_EQ(store().commitSections(empty, true), 0);
  SectionSortList holes(3);  // every handle 0x8000
  holes.lastIndex = 2;
  EXPECT_EQ(store().commitSections(holes, true), 0);
  EXPECT_EQ(readBytes(path), original);
  EXPECT_FALSE(exists(ZEQPIO::journalPath(path)));
}

// A section that opens a new division is committed with its count and the previous
// division's link, so that a close without commit keeps it.
TEST_F(CommitTest, SectionInANewDivisionSurvivesACloseWithoutCommit) {
  makeProject(dir / "full.spp", 64);
  const std::string full = dir / "full.spp";
  const std::function<int(ZEQPIO&, SectionHandle, SectionHandle)> commits[] = {
      [](ZEQPIO& s, SectionHandle h, SectionHandle other) { return s.commitSection(h, other); },
      [](ZEQPIO& s, SectionHandle h, SectionHandle other) {
        SectionSortList list;
        list.set(1, other);
        list.set(5, h);
        return s.commitSections(list, true);
      },
  };
  const auto before = readBytes(full);
  for (const auto& commit : commits) {
    writeBytes(full, before);
    int slot = 0;
    ASSERT_EQ(openLoaded(full, 2, slot), 0);
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(slot, description("07 00 00", "late"), "late text", h, nullptr, nullptr), 0);
    ASSERT_EQ(h.division(), 2);
    retitle(nth(slot, 0), "edited");
    ASSERT_EQ(commit(store(), h, nth(slot, 0)), 0);
    EXPECT_EQ(store().getProjectChangeState(slot), 0);
    EXPECT_EQ(store().slot(slot).committedEnd, readBytes(full).size());
    ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
    int load = -1;
    ASSERT_EQ(openLoaded(full, 1, slot, &load), 0);
    ASSERT_EQ(load, 0);
    EXPECT_EQ(sectionCount(slot), 65);
    EXPECT_EQ(readText(slot, nth(slot, 64)), "late text");
    EXPECT_EQ(store().getSectionRecord(nth(slot, 0))->desc.title.view(), "edited");
    store().closeProjectDiscarding(slot);
  }
}

// Every write of a commit is made to fail in turn (the journal's, then each in-place
// one): the file is left as it was before the commit and no journal stays. A project
// that stays open keeps its changes for the next commit, and a close without commit
// instead brings back the previous commit whole.
TEST_F(CommitTest, FailureAtAnyWriteOfACommitLeavesThePreviousCommit) {
  struct Case {
    const char* name;
    bool keepsSlot;  // a failed block write takes the project out of the store
    std::function<int(ZEQPIO&, int, SectionHandle)> run;
  } cases[] = {
      {"commitSections", true,
       [](ZEQPIO& s, int slot, SectionHandle added) {
         SectionSortList list;
         list.set(0, nth(slot, 3));
         list.set(1, nth(slot, 66));
         list.set(2, added);
         return s.commitSections(list, true);
       }},
      {"commitProject", false, [](ZEQPIO& s, int slot, SectionHandle) { return s.commitProject(slot); }},
  };
  // What the project holds after the commit, or without it.
  auto expectCommitted = [&](bool withCommit) {
    int slot = 0;
    int load = -1;
    ASSERT_EQ(openLoaded(path, 1, slot, &load), 0);
    EXPECT_EQ(load, 0);
    EXPECT_EQ(sectionCount(slot), withCommit ? 71 : 70);
    EXPECT_EQ(store().getSectionRecord(nth(slot, 66))->desc.title.view(), withCommit ? "edited" : "Title 66");
    if (withCommit) {
      EXPECT_EQ(readText(slot, nth(slot, 70)), "new text");
    }
    store().closeProjectDiscarding(slot);
  };
  for (const auto& c : cases) {
    bool committed = false;
    for (int n = 1; n <= 12 && !committed; ++n) {
      for (bool retry : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " fails at write " + std::to_string(n) + (retry ? ", retried" : ""));
        writeBytes(path, original);
        int slot = 0;
        ASSERT_EQ(openLoaded(path, 2, slot), 0);
        retitle(nth(slot, 3), "edited");
        retitle(nth(slot, 66), "edited");
        SectionHandle added;
        ASSERT_EQ(store().addSectionWithText(slot, description("08 00 00", "new"), "new text", added, nullptr, nullptr),
                  0);
        const auto before = readBytes(path);
        int rc;
        {
          TornWriteFault fault(n);
          rc = c.run(store(), slot, added);
          committed = TornWriteFault::countdown() > 0;  // the commit had fewer writes
        }
        if (committed) {
          EXPECT_EQ(rc, 0);
          EXPECT_GT(n, 2);
          ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
          expectCommitted(true);
          break;
        }
        EXPECT_EQ(rc, rc::kWriteFailed);
        // A project that left the store takes nothing it appended with it: the file is
        // the last commit's again. One that stays keeps its appends for the next try.
        EXPECT_EQ(readBytes(path), c.keepsSlot ? before : original);
        EXPECT_FALSE(exists(ZEQPIO::journalPath(path)));
        EXPECT_EQ(store().checkSlot(slot) == 0, c.keepsSlot);
        if (!c.keepsSlot) {
          expectCommitted(false);
          break;
        }
        EXPECT_EQ(store().getProjectChangeState(slot), 2);
        if (retry) {
          ASSERT_EQ(c.run(store(), slot, added), 0);
        }
        ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
        if (!retry) {
          EXPECT_EQ(readBytes(path), original);
        }
        expectCommitted(retry);
      }
    }
    EXPECT_TRUE(committed) << c.name;
  }
}

TEST_F(CommitTest, FailedSectionCommitKeepsItsFlagsForTheNextCommit) {
  files::MemoryFile disk(original);
  auto flaky = std::make_unique<FlakyFile>(disk);
  FlakyFile* f = flaky.get();
  int slot = 0;
  ASSERT_EQ(store().openProjectOnFile(std::move(flaky), path, 2, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  SectionHandle a = nth(slot, 3), b = nth(slot, 66);
  retitle(a, "edited a");
  retitle(b, "edited b");
  f->failWriteCall(2);  // the first entry reaches the file, the second is torn
  EXPECT_EQ(store().commitSection(a, b), rc::kWriteFailed);
  EXPECT_EQ(disk.data(), original);
  EXPECT_TRUE(store().sideTable(a).sectionChanged[a.section() - 1]);
  EXPECT_TRUE(store().sideTable(b).sectionChanged[b.section() - 1]);
  ASSERT_EQ(store().commitSection(a, b), 0);
  OpenedProject o(disk.data());
  ASSERT_EQ(o.loadResult, 0);
  EXPECT_EQ(o.store.getSectionRecord(nth(o.slot, 3))->desc.title.view(), "edited a");
  EXPECT_EQ(o.store.getSectionRecord(nth(o.slot, 66))->desc.title.view(), "edited b");
}

TEST(CommitRollbackTest, ACommitThatCannotRollBackIsNeverCutBelowItsEnd) {
  MemoryProject p;
  for (int i = 0; i < 3; ++i) p.addText(numberOf(i), textOf(i));
  ASSERT_EQ(p.commit(), 0);
  files::MemoryFile disk(p.bytes());
  ZEQPIO store;
  int slot = 0;
  ASSERT_EQ(store.openProjectOnFile(std::make_unique<FlakyFile>(disk), "m.spp", 2, slot), 0);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  SectionHandle h;
  ASSERT_EQ(store.addSectionWithText(slot, description("05 00 00", "T"), "appended", h, nullptr, nullptr), 0);
  const std::uint32_t end = store.slot(slot).endOffset;
  disk.failWritesAfter(10);  // the rollback's writes fail too
  EXPECT_EQ(store.commitSection(h, SectionHandle::none()), rc::kWriteFailed);
  EXPECT_EQ(store.commitSection(h, SectionHandle::none()), rc::kWriteFailed);
  ASSERT_EQ(store.closeProjectDiscarding(slot), 0);
  EXPECT_EQ(disk.data().size(), end);
}

// ---- The version byte ----

TEST(VersionByteTest, SeventeenthDivisionRaisesTheVersionAtTheNextCommit) {
  MemoryProject p;
  for (int i = 0; i < 16 * 64; ++i) p.addText(numberOf(i), "t");
  ProjectSlot& s = p.store.slot(p.slot);
  ASSERT_EQ(s.divisions->count, 16);
  s.header->setTitle("sixteen");
  s.headerDirty = 1;
  ASSERT_EQ(p.commit(), 0);
  EXPECT_EQ(p.bytes()[4], 1);
  EXPECT_EQ(s.header->version, 2);  // lowered for the write only

  OpenedProject o(p.bytes(), 2);
  ASSERT_EQ(o.loadResult, 0);
  ProjectSlot& os = o.store.slot(o.slot);
  EXPECT_EQ(os.header->version, 1);
  SectionHandle h;
  ASSERT_EQ(o.store.addSectionWithText(o.slot, description("09 00 00", "T"), "t", h, nullptr, nullptr), 0);
  ASSERT_EQ(os.divisions->count, 17);
  ASSERT_EQ(o.store.commitProject(o.slot), 0);
  EXPECT_EQ(o.file->data()[4], 2);
  EXPECT_EQ(os.header->version, 2);

  // The in-memory project gets there the same way.
  p.addText("09 00 00", "t");
  ASSERT_EQ(p.commit(), 0);
  EXPECT_EQ(p.bytes()[4], 2);
}

// A section commit that opens the 17th division writes the version byte with it, so that
// an older reader never sees more than 16 divisions under version 1. The project's other
// header changes still wait for its own commit. The byte on the file is what counts: a
// project made in this session holds version 2 in memory while its file says 1.
TEST(VersionByteTest, ASectionCommitOpeningTheSeventeenthDivisionRaisesTheByte) {
  const struct {
    const char* name;
    std::function<int(ZEQPIO&, SectionHandle added, SectionHandle other)> run;
  } commits[] = {
      {"commitSection",
       [](ZEQPIO& s, SectionHandle added, SectionHandle) { return s.commitSection(added, SectionHandle::none()); }},
      {"commitSections",
       [](ZEQPIO& s, SectionHandle added, SectionHandle other) {
         SectionSortList list;
         list.set(0, other);
         list.set(1, added);
         return s.commitSections(list, true);
       }},
  };
  MemoryProject seed;
  for (int i = 0; i < 16 * 64; ++i) seed.addText(numberOf(i), "t");
  ASSERT_EQ(seed.commit(), 0);
  ASSERT_EQ(seed.bytes()[4], 1);
  ASSERT_EQ(seed.store.slot(seed.slot).header->version, 2);
  for (const auto& commit : commits) {
    for (bool reopened : {true, false}) {
      SCOPED_TRACE(std::string(commit.name) + (reopened ? ", reopened" : ", made in this session"));
      MemoryProject made;
      if (!reopened) {
        for (int i = 0; i < 16 * 64; ++i) made.addText(numberOf(i), "t");
        ASSERT_EQ(made.commit(), 0);
        ASSERT_EQ(made.bytes()[4], 1);
      }
      OpenedProject opened(seed.bytes(), 2);
      ASSERT_EQ(opened.loadResult, 0);
      ZEQPIO& store = reopened ? opened.store : made.store;
      const int slot = reopened ? opened.slot : made.slot;
      const std::vector<std::uint8_t>& bytes = reopened ? opened.file->data() : made.bytes();
      ProjectSlot& s = store.slot(slot);
      s.header->setTitle("not yet");
      SectionHandle added;
      ASSERT_EQ(store.addSectionWithText(slot, description("09 00 00", "T"), "t", added, nullptr, nullptr), 0);
      ASSERT_EQ(added.division(), 17);
      ASSERT_EQ(commit.run(store, added, SectionHandle::make(slot, 1, 1)), 0);
      EXPECT_EQ(bytes[4], 2);
      EXPECT_EQ(s.header->version, 2);

      OpenedProject again(bytes);
      ASSERT_EQ(again.loadResult, 0);
      const ProjectSlot& as = again.store.slot(again.slot);
      EXPECT_EQ(as.header->version, 2);
      EXPECT_EQ(as.divisions->count, 17);
      EXPECT_NE(as.header->title.view(), "not yet");
    }
  }
}

}  // namespace
}  // namespace zeq
