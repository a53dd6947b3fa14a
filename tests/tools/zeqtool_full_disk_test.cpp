// zeqtool on a real file system that is nearly full (a 2 MiB tmpfs with a few KiB left):
// a run over many sections and an add fail with a message and exit status 1, never a
// crash, and the project file is left byte for byte as it was. Skipped where the test may
// not mount a file system.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/support/mounts.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

const std::string kDemoSection = ZEQ_DEMO_SOURCE_DIR "/092900.mas";

class ZeqtoolFullDiskTest : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolFullDiskTest() : ProjectFixture("full-disk") {}

  void SetUp() override {
    ProjectFixture::SetUp();
    disk_ = std::make_unique<zeq::testing_support::SmallFileSystem>((dir_ / "disk").string(), 2u << 20);
    if (!disk_->mounted()) GTEST_SKIP() << disk_->why();
    // Sixty sections of the demonstration's native text: the fifth check-in of a run over
    // all of them needs a second division block.
    zeq::ZEQPIO store;
    int slot = 0;
    const std::string seed = (dir_ / "seed.spp").string();
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, seed, true), 0);
    for (int i = 0; i < 60; ++i) {
      zeq::SectionDescription d;
      d.state = zeq::state::kNormal;
      zeq::section_number::parseNumber(d, "09 29 " + std::string(i < 10 ? "0" : "") + std::to_string(i));
      d.setTitle("Gypsum board " + std::to_string(i));
      zeq::SectionHandle h;
      ASSERT_EQ(store.addSectionRecord(slot, d, &kDemoSection, h, nullptr, nullptr), 0);
    }
    ASSERT_EQ(store.closeProject(slot), 0);
    seedBytes_ = readFile(seed);
    onDisk_ = disk_->path() + "/p.spp";
  }
  void TearDown() override {
    disk_.reset();
    ProjectFixture::TearDown();
  }

  // The project put on the small disk afresh with `free` bytes left beside it.
  void freshProject(std::uint64_t free) {
    fs::remove(onDisk_);
    fs::remove(zeq::ZEQPIO::journalPath(onDisk_));
    writeFile(onDisk_, seedBytes_);
    ASSERT_TRUE(disk_->leaveFree(free)) << "cannot leave " << free << " bytes free";
  }

  // What a failed command must leave: the status and message of a failed write, the file
  // as it was, no journal, and a project that reads whole.
  void expectFailedAndUnchanged(const RunResult& r) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rc=-55"), std::string::npos) << r.err;
    // The cause in the system's words, and the file it stopped on.
    EXPECT_NE(r.err.find("no space left on the device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(onDisk_), std::string::npos) << r.err;
    EXPECT_TRUE(readFile(onDisk_) == seedBytes_) << "the project file changed";
    EXPECT_FALSE(fs::exists(zeq::ZEQPIO::journalPath(onDisk_)));
    // Room again for the reader, which writes nothing.
    ASSERT_TRUE(disk_->leaveFree(1u << 20));
    RunResult dump = run({"project", "dump", onDisk_, "--json"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    RunResult text = run({"project", "text", onDisk_, "--number", "09 29 59"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_FALSE(text.out.empty());
  }

  std::unique_ptr<zeq::testing_support::SmallFileSystem> disk_;
  std::string seedBytes_;
  std::string onDisk_;
};

TEST_F(ZeqtoolFullDiskTest, UppercaseTitlesOverAllSectionsStopsAndLeavesTheFileAsItWas) {
  for (std::uint64_t free : {4u << 10, 20u << 10, 50u << 10, 100u << 10}) {
    SCOPED_TRACE(std::to_string(free >> 10) + " KiB free");
    freshProject(free);
    RunResult r = run({"project", "uppercase-titles", onDisk_});
    expectFailedAndUnchanged(r);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(ZeqtoolFullDiskTest, AnAddThatDoesNotFitLeavesTheFileAsItWas) {
  const std::string big = (dir_ / "big.txt").string();
  std::string text;
  for (int i = 0; text.size() < (300u << 10); ++i) text += "Line " + std::to_string(i) + " of a long section text.\r\n";
  writeFile(big, text);
  for (std::uint64_t free : {4u << 10, 20u << 10, 100u << 10}) {
    SCOPED_TRACE(std::to_string(free >> 10) + " KiB free");
    freshProject(free);
    RunResult r = run({"project", "add", onDisk_, "--number", "09 30 00", "--text", big});
    expectFailedAndUnchanged(r);
    if (::testing::Test::HasFailure()) return;
  }
}

// A new project needs room for its header and its first blocks (34,800 bytes): where they
// do not fit, `project new` fails and leaves nothing that shows itself as a project, never
// a header without the blocks behind it (which would read as a file cut short).
TEST_F(ZeqtoolFullDiskTest, ANewProjectThatDoesNotFitLeavesNoProjectBehind) {
  struct Case {
    std::uint64_t free;
    bool fits;
  };
  const std::string made = disk_->path() + "/new.spp";
  for (const Case& c : {Case{4u << 10, false}, Case{20u << 10, false}, Case{32u << 10, false}, Case{1u << 20, true}}) {
    SCOPED_TRACE(std::to_string(c.free >> 10) + " KiB free");
    fs::remove(made);
    ASSERT_TRUE(disk_->leaveFree(c.free)) << "cannot leave " << c.free << " bytes free";
    RunResult r = run({"project", "new", made, "--title", "Fresh"});
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    if (c.fits) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(fs::file_size(made), 34800u);
      RunResult dump = run({"project", "dump", made});
      EXPECT_EQ(dump.status, 0) << dump.err;
      EXPECT_NE(dump.out.find("\ndivision 1  offset 1648  count 0"), std::string::npos) << dump.out;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("rc=-55"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zeq::ZEQPIO::journalPath(made)));
    if (fs::exists(made)) {
      EXPECT_EQ(fs::file_size(made), 0u);
      ASSERT_TRUE(disk_->leaveFree(1u << 20));
      RunResult dump = run({"project", "dump", made});
      EXPECT_NE(dump.status, 0) << dump.out;
    }
  }
}

}  // namespace
