// zeqtool's commands that write, run as the real program onto real small file systems
// (a full 1 MB tmpfs, a read-only one): each failure names the file and the system's
// reason, and ends with the code.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.hpp"
#include "tests/support/small_mounts.hpp"

namespace {

namespace fs = std::filesystem;
using zeq::testing_support::TmpfsMount;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

class ZeqtoolWriteFailureTest : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolWriteFailureTest() : ProjectFixture("write-failure") {}
};

TEST_F(ZeqtoolWriteFailureTest, AFullOrReadOnlyDiskIsNamedWithTheCode) {
  fs::create_directory(dir_ / "disk");
  TmpfsMount disk((dir_ / "disk").string(), "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();

  // One section in the scratch project, and a text larger than the whole disk.
  const fs::path small = dir_ / "small.txt";
  writeFile(small, "a section\r\n");
  ok({"project", "add", project_, "--number", "011000", "--text", small.string()});
  const fs::path big = dir_ / "big.txt";
  writeFile(big, std::string(1200 * 1024, 'b') + "\r\n");
  const std::string onDisk = disk / "p.spp";
  const std::string newOnDisk = disk / "q.spp";
  const auto copyIn = [&] { fs::copy_file(project_, onDisk); };
  const auto readOnly = [&] {
    copyIn();
    ASSERT_TRUE(disk.makeReadOnly());
  };
  // The scratch project grown past the disk's size, for a save-as onto it.
  const std::string large = (dir_ / "large.spp").string();
  fs::copy_file(project_, large);
  ok({"project", "add", large, "--number", "012000", "--text", big.string()});

  // clang-format off
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> args;
    std::string said;  // the line on stderr
  } cases[] = {
      {"add onto a full disk", copyIn,
       {"project", "add", onDisk, "--number", "013000", "--text", big.string()},
       "project add: addSectionRecord failed: " + onDisk + ": no space left on the device, rc=-55"},
      {"check-in onto a full disk", copyIn,
       {"project", "checkin", onDisk, "--number", "011000", "--from", big.string()},
       "project checkin: checkInSectionText failed: " + onDisk + ": no space left on the device, rc=-55"},
      {"add to a project on a read-only disk", readOnly,
       {"project", "add", onDisk, "--number", "013000", "--text", small.string()},
       "project add: " + onDisk + ": cannot be opened for writing: read-only file system, rc=-48"},
      {"save-as onto a full disk", [] {}, {"project", "save-as", large, newOnDisk},
       "project save-as: saveProjectAs failed: " + newOnDisk + ": no space left on the device, rc=-55"},
      {"save-as onto a read-only disk", [&] { ASSERT_TRUE(disk.makeReadOnly()); },
       {"project", "save-as", project_, newOnDisk},
       "project save-as: saveProjectAs failed: " + newOnDisk + ": read-only file system, rc=-48"},
      {"new project on a read-only disk", [&] { ASSERT_TRUE(disk.makeReadOnly()); },
       {"project", "new", newOnDisk},
       "project new: createProjectSlot failed: " + newOnDisk + ": read-only file system, rc=-48"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.said + "\n"), std::string::npos) << r.err;
    // A project on the disk still reads whole afterwards.
    if (fs::exists(onDisk)) {
      const RunResult text = run({"project", "text", onDisk, "--number", "011000"});
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_EQ(text.out, "a section\r\n");
    }
    ASSERT_TRUE(disk.makeWritable());
    for (const auto& entry : fs::directory_iterator(disk.path())) fs::remove_all(entry.path());
  }
}

}  // namespace
