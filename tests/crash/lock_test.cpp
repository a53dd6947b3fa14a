// Two processes on one project: the writer lock decides who writes, and a reader never
// reads the middle of another process's commit nor rolls back a live writer's journal.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/strings/string_bundle.hpp"
#include "store/project_document.hpp"
#include "tests/crash/crash_support.hpp"

namespace zeq::crashtest {
namespace {

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { seed_ = makeSeed(project_, 62); }

  // The writer program holding the project open in `mode` until its stdin closes.
  std::unique_ptr<Writer> hold(int mode) {
    auto w = std::make_unique<Writer>(std::vector<std::string>{project_, "hold", "--mode", std::to_string(mode)},
                                      dir_ / "writer.err");
    std::string line = w->readLine();
    EXPECT_EQ(line.rfind("held 0 ", 0), 0u) << line << readFile(dir_ / "writer.err");
    return w;
  }

  // The writer program inside its first commit (a list: one section changed, three
  // added), stopped at its second in-place write: the journal is on disk and the first
  // region is already rewritten.
  std::unique_ptr<Writer> pausedCommit() {
    auto w = std::make_unique<Writer>(
        std::vector<std::string>{project_, "list", "--steps", "1", "--pause-inplace", "2"}, dir_ / "writer.err");
    EXPECT_TRUE(w->waitFor("paused")) << w->reports.text() << readFile(dir_ / "writer.err");
    return w;
  }

  ScratchDir dir_;
  const std::string project_ = dir_ / "p.spp";
  const std::string journal_ = ZEQPIO::journalPath(project_);
  Contents seed_;
};

TEST_F(LockTest, SecondWriterIsRefusedWithoutTakingASlot) {
  for (int holderMode : {2, 3}) {
    SCOPED_TRACE("the writer opened in mode " + std::to_string(holderMode));
    auto holder = hold(holderMode);
    ZEQPIO store;
    int slot = 7;
    EXPECT_EQ(store.openProjectFile(project_, 2, slot), rc::kOpenFailed);
    EXPECT_EQ(store.lastFileProblem(), "another program is writing it");
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(store.findFreeSlot(), 1);
    holder->closeStdin();
    EXPECT_EQ(holder->wait(), 0);
  }
}

// The user of a second program: every message kept.
class MessageLog final : public UserQuestions, public WorkspaceCalls {
 public:
  void message(const std::string& text, MessageIcon) override { messages.push_back(text); }
  bool okCancel(const std::string&, MessageIcon) override { return true; }
  bool yesNo(const std::string&, MessageIcon) override { return true; }
  SaveAnswer askToSave(const std::string&) override { return SaveAnswer::No; }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }
  int openLinkedProjects(int) override { return 0; }
  void refreshViewers(int, int, int) override {}
  int closeSectionDocument(SectionHandle) override { return 0; }
  std::vector<std::string> messages;
};

// A second program opening a project that another program writes is told so, in its
// interface's language, and holds the project for reading only.
TEST_F(LockTest, ASecondProgramIsToldAnotherProgramHasTheProjectOpenForWriting) {
  auto holder = hold(2);
  const std::string data = std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data";
  const struct {
    int language;
    std::string said;
  } cases[] = {
      {0, "ZEQ-3 Project: Another program has the project file \u201c" + project_ +
              "\u201d open for writing; it is opened read-only here, and edits will be discarded."},
      {1, "ZEQ-3 Projet : un autre programme a ouvert le fichier de projet \u00ab " + project_ +
              " \u00bb en \u00e9criture ; il est ouvert ici en lecture seule, et les modifications seront "
              "abandonn\u00e9es."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    strings::StringBundle bundle;
    ASSERT_EQ(bundle.load(strings::bundlePath(data, c.language)), 0);
    ZEQPIO store;
    MessageLog user;
    DocumentServices services;
    services.store = &store;
    services.questions = &user;
    services.workspace = &user;
    services.strings = &bundle;
    TransactionRecord transactions;
    services.transactions = &transactions;
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(project_));
    EXPECT_EQ(user.messages, std::vector<std::string>{c.said});
    EXPECT_FALSE(store.isWritable(doc.slot));
    EXPECT_TRUE(doc.onCloseDocument());
  }
  holder->closeStdin();
  EXPECT_EQ(holder->wait(), 0);
}

TEST_F(LockTest, SharedOpenAgainstWriterFallsBackToReadingAndWritesNothing) {
  auto holder = hold(2);
  const std::string before = readFile(project_);
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(project_, 3, slot), rc::kOpenedReadOnly);
  ASSERT_NE(slot, 0) << "-11 from mode 3 comes with a usable slot";
  EXPECT_EQ(store.slot(slot).openMode, 1);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  ReadBack r;
  collect(store, slot, r);
  EXPECT_EQ(r.contents, seed_) << describe(r.contents);
  // Its edits stay in memory: neither the commit nor the close writes.
  store.setSectionCopyLevel(SectionHandle::make(slot, 1, 2), 9);
  store.slot(slot).header->setTitle("Ignored");
  store.slot(slot).headerDirty = 1;
  EXPECT_EQ(store.commitSection(SectionHandle::make(slot, 1, 2), SectionHandle::none()), 0);
  EXPECT_EQ(store.commitProject(slot), 0);
  EXPECT_EQ(store.closeProject(slot), 0);
  EXPECT_EQ(readFile(project_), before);
  holder->closeStdin();
  EXPECT_EQ(holder->wait(), 0);
}

TEST_F(LockTest, ReadersOpenBesideAWriterAndDoNotStopOne) {
  {
    auto writer = hold(2);
    ReadBack r = readBack(project_, 1);
    EXPECT_TRUE(r.sound()) << r.what();
    EXPECT_EQ(r.contents, seed_);
    writer->closeStdin();
    EXPECT_EQ(writer->wait(), 0);
  }
  auto reader = hold(1);
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(project_, 2, slot), 0);
  EXPECT_NE(slot, 0);
  reader->closeStdin();
  EXPECT_EQ(reader->wait(), 0);
}

TEST_F(LockTest, WriterLockEndsWithAKilledWriter) {
  auto holder = hold(2);
  holder->kill();
  EXPECT_EQ(holder->wait(), 128 + SIGKILL);
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(project_, 2, slot), 0);
  EXPECT_NE(slot, 0);
}

// A reader that opened and never loaded holds no lock: another program's commit goes
// through at once instead of failing after its wait.
TEST_F(LockTest, AReaderThatNeverLoadsDoesNotHoldCommitsUp) {
  auto reader = std::make_unique<Writer>(std::vector<std::string>{project_, "hold", "--mode", "1", "--no-load"},
                                         dir_ / "writer.err");
  ASSERT_EQ(reader->readLine(), "held 0 1 0 1") << readFile(dir_ / "writer.err");
  ZEQPIO store;
  int slot = 0;
  ASSERT_EQ(store.openProjectFile(project_, 2, slot), 0);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  SectionDescription d;
  d.state = state::kNormal;
  SectionHandle h;
  ASSERT_EQ(store.addSectionWithText(slot, d, crash::crashText("late"), h, nullptr, nullptr), 0);
  EXPECT_EQ(store.commitSection(h, SectionHandle::none()), 0);
  EXPECT_EQ(store.closeProject(slot), 0);
  reader->closeStdin();
  EXPECT_EQ(reader->wait(), 0);
  Contents want = seed_;
  want.tags[{h.division(), h.section()}] = "late";
  EXPECT_EQ(readBack(project_, 1).contents, want);
}

// A reader gives up on a commit that does not end, and says why.
TEST_F(LockTest, AReaderThatWaitedForACommitInVainSaysSo) {
  auto writer = pausedCommit();
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(project_, 1, slot), rc::kOpenFailed);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(store.lastFileProblem(), "another program is committing it; tried for 10 s");
  writer->send('g');
  EXPECT_EQ(writer->wait(), 0) << writer->reports.text();
}

// Save-as over a project that another program is writing would take its file from under
// it, and that writer's later commits would go nowhere: refused, the file left alone.
TEST_F(LockTest, SaveAsDoesNotReplaceAProjectAnotherProgramIsWriting) {
  const std::string source = dir_ / "source.spp";
  const Contents sourceContents = makeSeed(source, 3, "Source");
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  ZEQPIO store;
  int slot = 0;
  ASSERT_EQ(store.openProjectFile(source, 1, slot), 0);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  for (int holderMode : {2, 3}) {
    SCOPED_TRACE("the writer opened in mode " + std::to_string(holderMode));
    auto holder = hold(holderMode);
    const std::string before = readFile(project_);
    const auto folder = names();
    int out = 9;
    EXPECT_EQ(store.saveProjectAs(slot, project_, out, 0, nullptr), rc::kOpenFailed);
    EXPECT_EQ(store.lastFileProblem(), "another program is writing it");
    EXPECT_EQ(out, 0);
    EXPECT_EQ(store.checkSlot(slot), 0);
    EXPECT_EQ(readFile(project_), before);
    EXPECT_EQ(names(), folder);
    holder->closeStdin();
    EXPECT_EQ(holder->wait(), 0);
  }
  // With its writer gone the project is replaced.
  int out = 0;
  ASSERT_EQ(store.saveProjectAs(slot, project_, out, 0, nullptr), 0);
  EXPECT_EQ(store.closeProject(out), 0);
  ReadBack copy = readBack(project_, 1);
  EXPECT_TRUE(copy.sound()) << copy.what();
  EXPECT_EQ(copy.contents, sourceContents) << describe(copy.contents);
}

// The journal a killed writer left belongs to the file a save-as replaces: rolled back
// there, never into the new file.
TEST_F(LockTest, SaveAsOverAProjectWithADeadWritersJournalKeepsTheCopyWhole) {
  {
    auto writer = pausedCommit();
    writer->kill();
    EXPECT_EQ(writer->wait(), 128 + SIGKILL);
  }
  ASSERT_TRUE(exists(journal_));
  // Larger than the project it replaces, so that the old journal would fit it.
  const std::string source = dir_ / "source.spp";
  const Contents sourceContents = makeSeed(source, 100, "Source");
  ZEQPIO store;
  int slot = 0, out = 0;
  ASSERT_EQ(store.openProjectFile(source, 1, slot), 0);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  ASSERT_EQ(store.saveProjectAs(slot, project_, out, 0, nullptr), 0);
  EXPECT_EQ(store.closeProject(out), 0);
  EXPECT_FALSE(exists(journal_));
  ReadBack copy = readBack(project_, 2);
  EXPECT_TRUE(copy.sound()) << copy.what();
  EXPECT_EQ(copy.contents, sourceContents) << describe(copy.contents);
}

// While the writer is stopped inside its commit, nobody rolls its journal back and no
// reader gets in: a writer is refused, readers wait. Once the commit ends they see it all.
TEST_F(LockTest, ReaderWaitsForACommitInFlightAndLeavesItsJournal) {
  auto writer = pausedCommit();
  ASSERT_TRUE(exists(journal_));
  const std::string paused = readFile(project_);
  const std::string journal = readFile(journal_);

  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(project_, 2, slot), rc::kOpenFailed);

  std::atomic<int> finished{0};
  ReadBack asReader, asShared;
  std::thread reader([&] {
    asReader = readBack(project_, 1);
    ++finished;
  });
  std::thread shared([&] {
    asShared = readBack(project_, 3);
    ++finished;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(finished.load(), 0) << "a reader did not wait for the commit in flight";
  EXPECT_EQ(readFile(project_), paused) << "the file changed while its writer was stopped";
  EXPECT_TRUE(exists(journal_) && readFile(journal_) == journal) << "the live writer's journal was touched";

  writer->send('g');
  reader.join();
  shared.join();
  EXPECT_EQ(writer->wait(), 0) << writer->reports.text() << readFile(dir_ / "writer.err");
  ASSERT_EQ(writer->reports.lastCommitted, 1);
  const Contents committed = writer->reports.committed(seed_);

  // (The writer's closing commit may have its own journal by the time the open returns.)
  EXPECT_EQ(asReader.openRc, 0);
  EXPECT_EQ(asReader.loadRc, 0);
  EXPECT_TRUE(asReader.problems.empty()) << asReader.what();
  EXPECT_EQ(asReader.contents, committed) << describe(asReader.contents);
  EXPECT_EQ(asShared.openRc, rc::kOpenedReadOnly);
  EXPECT_EQ(asShared.slotMode, 1);
  EXPECT_EQ(asShared.loadRc, 0);
  EXPECT_TRUE(asShared.problems.empty()) << asShared.what();
  EXPECT_EQ(asShared.contents, committed) << describe(asShared.contents);
}

// The writer dies while a reader waits for its commit: the reader must not then read the
// half-rewritten file, but the last committed state (the journal rolled back).
TEST_F(LockTest, ReaderWaitingForACommitWhoseWriterDiesSeesLastCommit) {
  auto writer = pausedCommit();
  std::atomic<bool> finished{false};
  ReadBack asReader;
  std::thread reader([&] {
    asReader = readBack(project_, 1);
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(finished.load());
  writer->kill();
  EXPECT_EQ(writer->wait(), 128 + SIGKILL);
  reader.join();
  EXPECT_TRUE(asReader.sound()) << asReader.what();
  EXPECT_EQ(asReader.contents, seed_) << "found: " << describe(asReader.contents);
  EXPECT_FALSE(exists(journal_));
}

// A writer that has just taken the writer lock over a dead writer's journal, and has not
// rolled it back yet (here a child process holding only the lock): a reader arriving
// then must not read the half-rewritten file.
TEST_F(LockTest, ReaderDoesNotReadAHotJournalsFileWhileANewWriterHoldsTheLock) {
  {
    auto writer = pausedCommit();
    writer->kill();
    EXPECT_EQ(writer->wait(), 128 + SIGKILL);
  }
  ASSERT_TRUE(exists(journal_));
  const std::string left = readFile(project_);

  int go[2], ready[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != go[0] && fd != ready[1]) ::close(fd);
    std::unique_ptr<files::File> f;
    int rc = files::PosixFile::openExisting(project_, files::Access::ReadWrite, f);
    if (rc == 0) rc = f->tryLock(files::LockByte::Writer, true);
    (void)!::write(ready[1], &rc, sizeof rc);
    char c;
    (void)!::read(go[0], &c, 1);
    // Now the new writer does what its open does: restore the journal, then stay open.
    f.reset();
    ZEQPIO store;
    int slot = 0;
    rc = store.openProjectFile(project_, 2, slot);
    (void)!::write(ready[1], &rc, sizeof rc);
    (void)!::read(go[0], &c, 1);
    ::_exit(0);
  }
  ::close(go[0]);
  ::close(ready[1]);
  int rc = -1;
  ASSERT_EQ(::read(ready[0], &rc, sizeof rc), static_cast<ssize_t>(sizeof rc));
  ASSERT_EQ(rc, 0);

  std::atomic<bool> finished{false};
  ReadBack asReader;
  std::thread reader([&] {
    asReader = readBack(project_, 1);
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool waited = !finished.load();
  EXPECT_EQ(readFile(project_), left);
  char c = 'g';
  (void)!::write(go[1], &c, 1);
  int reopened = -1;
  EXPECT_EQ(::read(ready[0], &reopened, sizeof reopened), static_cast<ssize_t>(sizeof reopened));
  // Between the child's letting go of its bare lock and its open, the waiting reader may
  // find no writer and restore the journal itself; the child is then refused.
  EXPECT_TRUE(reopened == 0 || reopened == rc::kOpenFailed) << reopened;
  reader.join();
  (void)!::write(go[1], &c, 1);
  ::close(go[1]);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  EXPECT_TRUE(waited || asReader.contents == seed_) << "the reader read the file before its journal was restored";
  EXPECT_TRUE(asReader.sound()) << asReader.what();
  EXPECT_EQ(asReader.contents, seed_) << "found: " << describe(asReader.contents);
}

}  // namespace
}  // namespace zeq::crashtest
