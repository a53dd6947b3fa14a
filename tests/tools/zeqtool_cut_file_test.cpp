// Project files cut short before the end of their first division block, cut from the
// demonstration project as the build made it at each length that matters: the store's
// open holds such a file for reading whatever the mode asked, with a warning, and nothing
// writes over it, through the store as through zeqtool. Every file the program writes
// holds its first blocks, so none of its own files looks cut.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.hpp"
#include "store/file_problems.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

const std::string kDemo = ZEQ_BUILT_DATA_DIR "/ZEQPDemo.spp";
constexpr std::size_t kFirstBlocksEnd = 672 + 976 + 33152;

struct Cut {
  const char* where;
  std::size_t length;
};
const Cut kCuts[] = {
    {"just after the header", 672},
    {"one byte into the event block", 673},
    {"inside the event block", 1200},
    {"at the end of the event block", 1648},
    {"one byte into the first division block", 1649},
    {"inside the first division block", 20000},
    {"one byte before the end of the first division block", kFirstBlocksEnd - 1},
};

class ZeqtoolCutFileTest : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolCutFileTest() : ProjectFixture("cut") {}

  // The demonstration project cut to `length` at `cut_`; its bytes.
  std::string cutTo(std::size_t length) {
    const std::string demo = readFile(kDemo);
    EXPECT_GT(demo.size(), kFirstBlocksEnd) << kDemo;
    writeFile(cut_, demo.substr(0, length));
    return readFile(cut_);
  }

  const std::string cut_ = (dir_ / "cut.spp").string();
};

TEST_F(ZeqtoolCutFileTest, TheStoresOpenHoldsACutFileForReadingInEveryMode) {
  for (const Cut& c : kCuts) {
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(std::string(c.where) + ", mode " + std::to_string(mode));
      const std::string bytes = cutTo(c.length);
      zeq::ZEQPIO store;
      int slot = 0;
      ASSERT_EQ(store.openProjectFile(cut_, mode, slot), 0);
      EXPECT_EQ(store.loadProjectTables(slot), zeq::rc::kLoadWarnings);
      ASSERT_EQ(store.checkSlot(slot), 0);
      EXPECT_EQ(store.lastFileProblemKind(), zeq::FileProblem::cutInFirstBlocks);
      EXPECT_EQ(store.slot(slot).divisions->count, 0);
      EXPECT_FALSE(store.isWritable(slot));
      // The writer's lock is given up: another program may open the file to write it
      // (and is told the same).
      if (mode != 1) {
        zeq::ZEQPIO other;
        int otherSlot = 0;
        EXPECT_EQ(other.openProjectFile(cut_, 2, otherSlot), 0);
        if (otherSlot != 0) other.closeProjectDiscarding(otherSlot);
      }
      zeq::SectionHandle h;
      EXPECT_NE(store.addSectionWithText(slot, zeq::testing::description("09 29 00", "New"), "text", h, nullptr,
                                         nullptr),
                0);
      EXPECT_EQ(store.commitProject(slot), 0);
      EXPECT_EQ(store.closeProject(slot), 0);
      EXPECT_TRUE(readFile(cut_) == bytes) << "the cut file changed";
      EXPECT_FALSE(fs::exists(zeq::ZEQPIO::journalPath(cut_)));
    }
  }
}

TEST_F(ZeqtoolCutFileTest, ZeqtoolWarnsAboutACutFileAndWritesNothingToIt) {
  const std::string text = (dir_ / "section.txt").string();
  writeFile(text, "a new section's text\r\n");
  for (const Cut& c : kCuts) {
    SCOPED_TRACE(c.where);
    const std::string bytes = cutTo(c.length);
    const std::string warning =
        c.length == 672 ? "holds nothing behind its project header" : "is cut short inside its first blocks";

    RunResult dump = run({"project", "dump", cut_});
    EXPECT_EQ(dump.status, 2) << dump.err;
    EXPECT_NE(dump.err.find(cut_ + " " + warning), std::string::npos) << dump.err;
    EXPECT_NE(dump.out.find("divisions"), std::string::npos) << dump.out;

    RunResult add = run({"project", "add", cut_, "--number", "09 29 00", "--title", "New", "--text", text});
    EXPECT_EQ(add.status, 1) << add.err;
    EXPECT_NE(add.err.find(warning), std::string::npos) << add.err;
    EXPECT_NE(add.err.find("nothing was added to " + cut_), std::string::npos) << add.err;
    EXPECT_EQ(add.out, "");

    RunResult upper = run({"project", "uppercase-titles", cut_});
    EXPECT_EQ(upper.status, 1) << upper.err;
    EXPECT_NE(upper.err.find(warning), std::string::npos) << upper.err;
    EXPECT_TRUE(readFile(cut_) == bytes) << "the cut file changed";

    // Save As is the way out: a new, whole project, the cut file left as it is.
    const std::string rescued = (dir_ / "rescued.spp").string();
    fs::remove(rescued);
    RunResult saved = run({"project", "save-as", cut_, rescued});
    EXPECT_EQ(saved.status, 2) << saved.err;
    EXPECT_EQ(fs::file_size(rescued), kFirstBlocksEnd);
    RunResult again = run({"project", "dump", rescued});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_TRUE(readFile(cut_) == bytes) << "the cut file changed";
  }
}

// A new project, one saved as another and one committed with no sections at all: each
// file holds the header, the first event block and the first division block, and opens
// as a whole, writable project.
TEST_F(ZeqtoolCutFileTest, ProjectsWithoutSectionsHoldTheirFirstBlocks) {
  const std::string fresh = (dir_ / "fresh.spp").string();
  ok({"project", "new", fresh});
  const std::string copy = (dir_ / "copy.spp").string();
  ok({"project", "save-as", fresh, copy});
  const std::string made = (dir_ / "made.spp").string();
  {
    zeq::ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, made, true), 0);
    ASSERT_EQ(store.closeProject(slot), 0);
  }
  for (const std::string& path : {fresh, copy, made}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fs::file_size(path), kFirstBlocksEnd);
    zeq::ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.openProjectFile(path, 2, slot), 0);
    EXPECT_EQ(store.loadProjectTables(slot), 0);
    EXPECT_TRUE(store.isWritable(slot));
    store.closeProjectDiscarding(slot);
    RunResult added = run({"project", "add", path, "--number", "01 10 00", "--title", "First"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.err, "");
  }
}

}  // namespace
