// Two programs writing one project file. Where their locks meet (one path, one file
// system) the second writer is refused. Where they do not (the folder seen again through
// a bindfs view, or a file layer whose locks stay with their own program, as on a network
// file system whose clients keep them to themselves) the real zeqtool adds a section
// while this process holds the project open: nothing this process does afterwards may
// write over that section or cut it off, its writes are refused with -65, and what it
// had changed stays in memory, so that a Save As keeps it in a new file.

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file.hpp"
#include "run_tool.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/support/mounts.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

// A file whose locks stay with this program: every lock is granted and none is seen, and
// everything else goes to the real file.
class LocksStayHere final : public zeq::files::File {
 public:
  explicit LocksStayHere(std::unique_ptr<zeq::files::File> real) : real_(std::move(real)) {}
  int read(std::uint64_t offset, std::span<std::uint8_t> out) override { return real_->read(offset, out); }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { return real_->write(offset, bytes); }
  int length(std::uint64_t& out) override { return real_->length(out); }
  int truncate(std::uint64_t length) override { return real_->truncate(length); }
  int sync() override { return real_->sync(); }
  int close() override { return real_->close(); }
  int tryLock(zeq::files::LockByte, bool) override { return 0; }
  int unlock(zeq::files::LockByte) override { return 0; }
  bool lockedByOther(zeq::files::LockByte, bool) override { return false; }
  int tryLockWholeFile() override { return 0; }
  bool identity(zeq::files::FileIdentity& out) override { return real_->identity(out); }

 private:
  std::unique_ptr<zeq::files::File> real_;
};

// How the second program reaches the file the first one holds.
enum class Road {
  OnePath,       // the same path: the locks meet
  BindView,      // another view of the folder: the locks do not cross
  LocksStayHere  // the same path, but this program's locks are its own
};

// What the program holding the project does once zeqtool has added its section.
enum class Then {
  CommitsWhatItAddedBefore,
  AddsASection,
  CommitsAHeaderChange,
  ClosesWithoutSaving,
  SavesAsWhatItAddedBefore
};

struct Case {
  const char* what;
  Road road;
  Then then;
};

const std::string kProgramsText = "Written by the program holding the project.\r\n";
const std::string kZeqtoolsText = "Added by zeqtool through its own road.\r\n";

class ZeqtoolTwoWritersTest : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolTwoWritersTest() : ProjectFixture("two-writers") {}

  void SetUp() override {
    ProjectFixture::SetUp();
    fs::create_directories(dir_ / "shared");
    direct_ = (dir_ / "shared/p.spp").string();
    seedText_ = (dir_ / "seed.txt").string();
    zeqtoolText_ = (dir_ / "zeqtool.txt").string();
    writeFile(seedText_, "A section of the seed project.\r\n");
    writeFile(zeqtoolText_, kZeqtoolsText);
    ok({"project", "new", direct_, "--title", "Shared"});
    ok({"project", "add", direct_, "--number", "01 10 00", "--title", "First", "--text", seedText_});
    ok({"project", "add", direct_, "--number", "01 20 00", "--title", "Second", "--text", seedText_});
    seedBytes_ = readFile(direct_);
  }

  // The project held open for writing by this process, as the program holds it.
  int hold(zeq::ZEQPIO& store, Road road) {
    int slot = 0;
    if (road == Road::LocksStayHere) {
      std::unique_ptr<zeq::files::File> real;
      EXPECT_EQ(zeq::files::PosixFile::openExisting(direct_, zeq::files::Access::ReadWrite, real), 0);
      if (!real) return 0;
      EXPECT_EQ(store.openProjectOnFile(std::make_unique<LocksStayHere>(std::move(real)), direct_, 2, slot), 0);
      if (slot == 0) return 0;
      store.slot(slot).journaled = 1;
      store.slot(slot).holdsWriterLock = 1;
    } else {
      EXPECT_EQ(store.openProjectFile(direct_, 2, slot), 0);
      if (slot == 0) return 0;
    }
    EXPECT_EQ(store.loadProjectTables(slot), 0);
    return slot;
  }

  static int addProgramsSection(zeq::ZEQPIO& store, int slot) {
    zeq::SectionDescription d;
    d.state = zeq::state::kFromMaster;
    zeq::section_number::parseNumber(d, "09 90 00");
    d.setTitle("Program's");
    zeq::SectionHandle h;
    return store.addSectionWithText(slot, d, kProgramsText, h, nullptr, nullptr);
  }

  // The text of the live section numbered `number` in `file`, or "(none)".
  std::string textOf(const std::string& file, const std::string& number) {
    RunResult r = run({"project", "text", file, "--number", number});
    return r.status == 0 ? r.out : "(none)";
  }

  std::string direct_;
  std::string seedText_;
  std::string zeqtoolText_;
  std::string seedBytes_;
};

TEST_F(ZeqtoolTwoWritersTest, NothingIsWrittenOverAChangeThisProgramDidNotMake) {
  const Case cases[] = {
      {"one path: zeqtool is refused, the commit goes ahead", Road::OnePath, Then::CommitsWhatItAddedBefore},
      {"one path: an add after the refusal goes ahead", Road::OnePath, Then::AddsASection},
      {"one path: a header change is committed", Road::OnePath, Then::CommitsAHeaderChange},
      {"bind view: the commit of an earlier add is refused", Road::BindView, Then::CommitsWhatItAddedBefore},
      {"bind view: a later add is refused", Road::BindView, Then::AddsASection},
      {"bind view: a header change is refused", Road::BindView, Then::CommitsAHeaderChange},
      {"bind view: a close without saving cuts nothing off", Road::BindView, Then::ClosesWithoutSaving},
      {"bind view: Save As keeps the program's section", Road::BindView, Then::SavesAsWhatItAddedBefore},
      {"own locks: the commit of an earlier add is refused", Road::LocksStayHere, Then::CommitsWhatItAddedBefore},
      {"own locks: a later add is refused", Road::LocksStayHere, Then::AddsASection},
      {"own locks: a header change is refused", Road::LocksStayHere, Then::CommitsAHeaderChange},
      {"own locks: a close without saving cuts nothing off", Road::LocksStayHere, Then::ClosesWithoutSaving},
      {"own locks: Save As keeps the program's section", Road::LocksStayHere, Then::SavesAsWhatItAddedBefore},
  };
  std::unique_ptr<zeq::testing_support::BindView> view;
  const std::string viewed = (dir_ / "view/p.spp").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.road == Road::BindView && !view) {
      view = std::make_unique<zeq::testing_support::BindView>((dir_ / "shared").string(), (dir_ / "view").string(),
                                                              dir_.string());
    }
    if (c.road == Road::BindView && !view->mounted()) {
      std::printf("skipped: %s (%s)\n", c.what, view->why().c_str());
      continue;
    }
    writeFile(direct_, seedBytes_);
    fs::remove(dir_ / "shared/kept.spp");

    zeq::ZEQPIO program;
    const int slot = hold(program, c.road);
    ASSERT_NE(slot, 0);
    const bool addsFirst = c.then == Then::CommitsWhatItAddedBefore || c.then == Then::ClosesWithoutSaving ||
                           c.then == Then::SavesAsWhatItAddedBefore;
    if (addsFirst) {
      ASSERT_EQ(addProgramsSection(program, slot), 0);
    }

    const std::string road = c.road == Road::BindView ? viewed : direct_;
    RunResult added = run({"project", "add", road, "--number", "09 91 00", "--title", "Zeqtool's", "--text",
                           zeqtoolText_});
    const bool locksMeet = c.road == Road::OnePath;
    if (locksMeet) {
      EXPECT_EQ(added.status, 1) << added.err;
    } else {
      ASSERT_EQ(added.status, 0) << added.err;
    }
    const std::string afterZeqtool = readFile(direct_);

    int rc = 0;
    switch (c.then) {
      case Then::CommitsWhatItAddedBefore: rc = program.commitProject(slot); break;
      case Then::AddsASection: rc = addProgramsSection(program, slot); break;
      case Then::CommitsAHeaderChange:
        program.slot(slot).header->setTitle("Renamed");
        program.slot(slot).headerDirty = 1;
        rc = program.commitProject(slot);
        break;
      case Then::ClosesWithoutSaving: rc = program.closeProjectDiscarding(slot); break;
      case Then::SavesAsWhatItAddedBefore: {
        EXPECT_EQ(program.commitProject(slot), locksMeet ? 0 : zeq::rc::kChangedElsewhere);
        int saved = 0;
        rc = program.saveProjectAs(slot, (dir_ / "shared/kept.spp").string(), saved, 0, nullptr);
        if (rc == 0) {
          EXPECT_EQ(program.closeProject(saved), 0);
        }
        break;
      }
    }

    if (locksMeet) {
      // Refused at its open, zeqtool changed nothing: the program writes as ever.
      EXPECT_EQ(added.err.find("rc=-65"), std::string::npos) << added.err;
      EXPECT_TRUE(afterZeqtool == seedBytes_ || addsFirst);
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(program.closeProject(slot), 0);
      EXPECT_EQ(textOf(direct_, "09 90 00"), c.then == Then::CommitsAHeaderChange ? "(none)" : kProgramsText);
      EXPECT_EQ(textOf(direct_, "09 91 00"), "(none)");
      continue;
    }

    // The file is zeqtool's, byte for byte, and holds its section.
    if (c.then == Then::ClosesWithoutSaving || c.then == Then::SavesAsWhatItAddedBefore) {
      EXPECT_EQ(rc, 0);
    } else {
      EXPECT_EQ(rc, zeq::rc::kChangedElsewhere);
      // The project stays, its changes with it, and every later write is refused too.
      ASSERT_EQ(program.checkSlot(slot), 0);
      EXPECT_TRUE(program.slot(slot).changedElsewhere);
      EXPECT_EQ(program.commitProject(slot), zeq::rc::kChangedElsewhere);
      EXPECT_EQ(program.closeProjectDiscarding(slot), 0);
    }
    EXPECT_TRUE(readFile(direct_) == afterZeqtool) << "the other program's change was written over";
    EXPECT_EQ(textOf(direct_, "09 91 00"), kZeqtoolsText);
    EXPECT_EQ(textOf(direct_, "01 20 00"), "A section of the seed project.\r\n");
    EXPECT_EQ(textOf(direct_, "09 90 00"), "(none)");
    if (c.then == Then::SavesAsWhatItAddedBefore) {
      const std::string kept = (dir_ / "shared/kept.spp").string();
      EXPECT_EQ(textOf(kept, "09 90 00"), kProgramsText);
      EXPECT_EQ(textOf(kept, "01 10 00"), "A section of the seed project.\r\n");
      EXPECT_EQ(textOf(kept, "09 91 00"), "(none)");
    }
  }
}

// zeqtool as the writer whose commit comes second: while it waits for a reader to let go
// of the file (the commit lock this test holds), a program that takes no locks appends to
// the file. zeqtool then writes nothing over it, says which file another program changed,
// and exits with 1.
TEST_F(ZeqtoolTwoWritersTest, ZeqtoolNamesTheFileAnotherProgramChangedWhileItWaited) {
  std::unique_ptr<zeq::files::File> reader;
  ASSERT_EQ(zeq::files::PosixFile::openExisting(direct_, zeq::files::Access::ReadOnly, reader), 0);
  ASSERT_EQ(reader->tryLock(zeq::files::LockByte::Commit, false), 0);

  const std::string journal = zeq::ZEQPIO::journalPath(direct_);
  const std::string outPath = (dir_ / "second.out").string();
  const std::string errPath = (dir_ / "second.err").string();
  const pid_t pid = zeq::testing_support::spawnProgram(
      {ZEQTOOL_PATH, "project", "add", direct_, "--number", "09 91 00", "--text", zeqtoolText_},
      zeq::testing_support::environmentWithout({}), outPath, errPath);
  ASSERT_GT(pid, 0);
  // Its journal is written just before it waits for the lock.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!fs::exists(journal) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bool waiting = fs::exists(journal);

  const std::string appended(4096, '\xEE');
  {
    std::ofstream other(direct_, std::ios::binary | std::ios::app);
    other.write(appended.data(), static_cast<std::streamsize>(appended.size()));
  }
  const std::string changed = readFile(direct_);
  reader.reset();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(waiting) << "zeqtool never reached its commit: " << readFile(errPath);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = readFile(errPath);
  EXPECT_NE(err.find(direct_ + " was changed by another program since it was opened here"), std::string::npos)
      << err;
  EXPECT_NE(err.find("rc=-65"), std::string::npos) << err;
  EXPECT_TRUE(readFile(direct_) == changed) << "zeqtool wrote over the other program's change";
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(textOf(direct_, "01 10 00"), "A section of the seed project.\r\n");
  EXPECT_EQ(textOf(direct_, "09 91 00"), "(none)");
}

}  // namespace
