// zeqtool over project files that are damaged or are no projects at all: what it says
// about them, and that a command that fails leaves the file as it found it.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

// The tests put files into dir_, run zeqtool on them through run() and judge the exit status, the
// output and the bytes left behind. Two of them first fill project_ with addThree and then shorten
// it with cutTo, so the damage is done to a project the tool itself has written. The third needs
// no project and feeds the tool files of other kinds. The offset below is used by one case, which
// sets that byte to 1 to make the project read-only.
constexpr std::size_t kReadOnlyByte = 96;

class ZeqtoolDamageTest : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolDamageTest() : ProjectFixture("damage") {}

  // Three sections 01110, 01120, 01130, each from a text file of its own.
  void addThree() {
    // The digit goes into the middle of the number, so i = 2 gives 01120 with the text "text of
    // section 2". Section 01130 is added last, and the tests that cut the end of the file count on
    // that.
    for (int i = 1; i <= 3; ++i) {
      const fs::path text = dir_ / ("s" + std::to_string(i) + ".txt");
      writeFile(text, "text of section " + std::to_string(i) + "\r\n");
      ok({"project", "add", project_, "--number", "011" + std::to_string(i) + "0", "--text", text.string()});
    }
  }
  // Shortens the project to its first length bytes by writing it back whole. The length must be
  // below the present size: resize would otherwise pad the file with zero bytes or leave it alone,
  // and the test would run on a project that was never cut. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void cutTo(std::size_t length) {
    std::string bytes = readFile(project_);
    ASSERT_GT(bytes.size(), length);
    bytes.resize(length);
    writeFile(project_, bytes);
  }
};

// A project cut inside its last record: adding goes on, the older section reads as
// damaged (never as the new section's bytes), the new one reads as written.
TEST_F(ZeqtoolDamageTest, ACutLastRecordReadsAsDamagedAfterAnAdd) {
  addThree();
  // Section 01130 was added last, so its record is the one that loses bytes. The text given for it
  // is 19 bytes long with its line end, and 20 are taken.
  cutTo(readFile(project_).size() - 20);
  const fs::path text = dir_ / "s4.txt";
  writeFile(text, "text of the new section\r\n");

  // The add has to come before the reads: it succeeds with status 0 although it warns, and what
  // follows checks that the new record did not fill the gap in the cut one.
  RunResult added = run({"project", "add", project_, "--number", "01140", "--text", text.string()});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.err.find("warning: the stored text of 1 section of " + project_ + " is damaged"), std::string::npos)
      << added.err;

  RunResult damaged = run({"project", "text", project_, "--number", "01130"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, "");
  EXPECT_NE(damaged.err.find("project text: the stored text of section \"01130\" is damaged"), std::string::npos)
      << damaged.err;
  // The others read as written; the damage makes it a partial read (exit status 2).
  for (const auto& [number, want] : {std::pair<std::string, std::string>{"01140", "text of the new section\r\n"},
                                     {"01110", "text of section 1\r\n"}}) {
    RunResult r = run({"project", "text", project_, "--number", number});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, want);
  }
}

// What is wrong with the file comes first, the code last.
TEST_F(ZeqtoolDamageTest, FilesThatAreNoProjectsAreNamedForWhatTheyAre) {
  writeFile(dir_ / "empty.spp", "");
  writeFile(dir_ / "short.txt", "a text file, not a project\r\n");
  // A thousand bytes get past the length check that stops short.txt, so this file is turned down
  // for its content and with another code, -31 instead of -54.
  writeFile(dir_ / "long.txt", std::string(1000, 'x'));
  fs::create_directory(dir_ / "folder.spp");
  // clang-format off
  struct Case {
    std::vector<std::string> args;
    // Compared with the whole of standard error, line end included, so one extra line of output
    // fails the case.
    std::string says;
  } cases[] = {
      {{"project", "dump", (dir_ / "empty.spp").string()}, "project dump: " + (dir_ / "empty.spp").string() + ": not a project file (it is empty), rc=-54\n"},
      {{"project", "add", (dir_ / "empty.spp").string(), "--number", "01110"}, "project add: " + (dir_ / "empty.spp").string() + ": not a project file (it is empty), rc=-54\n"},
      {{"project", "dump", (dir_ / "short.txt").string()}, "project dump: " + (dir_ / "short.txt").string() + ": not a project file (shorter than a project header), rc=-54\n"},
      {{"project", "dump", (dir_ / "long.txt").string()}, "project dump: " + (dir_ / "long.txt").string() + ": not a project file (no project header), rc=-31\n"},
      {{"project", "add", (dir_ / "folder.spp").string(), "--number", "01110"}, "project add: " + (dir_ / "folder.spp").string() + ": is a folder, rc=-48\n"},
      {{"project", "uppercase-titles", (dir_ / "folder.spp").string()}, "project uppercase-titles: " + (dir_ / "folder.spp").string() + ": is a folder, rc=-48\n"},
      {{"project", "xref", (dir_ / "folder.spp").string()}, "project xref: " + (dir_ / "folder.spp").string() + ": is a folder, rc=-48\n"},
      {{"project", "dump", (dir_ / "missing.spp").string()}, "project dump: " + (dir_ / "missing.spp").string() + ": does not exist, rc=-42\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.says);
  }
}

// A command that writes and fails leaves every byte of the project where it was.
TEST_F(ZeqtoolDamageTest, AFailedCommandLeavesTheFileByteForByte) {
  addThree();
  // The undamaged bytes, which the loop puts back before each case and from which the cut lengths
  // are worked out.
  const std::string whole = readFile(project_);
  const fs::path edited = dir_ / "edited.txt";
  writeFile(edited, "an edited text\r\n");
  struct Case {
    const char* what;
    // Runs after the project has been restored and before the command. The lambdas hold references
    // to whole, which therefore has to stay unchanged through the loop.
    std::function<void()> damage;
    std::vector<std::string> args;
  } cases[] = {
      {"check-in into a project cut inside its first division block",
       [&] { cutTo(20000); },
       {"project", "checkin", project_, "--number", "01110", "--from", edited.string()}},
      {"check-in of a section whose record is cut",
       [&] { cutTo(whole.size() - 20); },
       {"project", "checkin", project_, "--number", "01130", "--from", edited.string()}},
      {"check-in of a number that is not there",
       [] {},
       {"project", "checkin", project_, "--number", "09990", "--from", edited.string()}},
      {"check-in from a file that is not there",
       [] {},
       {"project", "checkin", project_, "--number", "01110", "--from", (dir_ / "missing.txt").string()}},
      {"add to a read-only project",
       [&] {
         // The flag is set in a copy, as later cases still start from whole.
         std::string b = whole;
         b[kReadOnlyByte] = 1;
         writeFile(project_, b);
       },
       {"project", "add", project_, "--number", "01140", "--text", edited.string()}},
      {"add from a text that is not there",
       [] {},
       {"project", "add", project_, "--number", "01140", "--text", (dir_ / "missing.txt").string()}},
      {"capitals in a project cut inside its last record",
       [&] { cutTo(whole.size() - 20); },
       {"project", "uppercase-titles", project_}},
      {"capitals for a number that is not there",
       [&] { cutTo(20000); },
       {"project", "uppercase-titles", project_, "--number", "01110"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(project_, whole);
    c.damage();
    // Read after the damage: the command must keep the file as it found it, cut or flagged, and
    // not bring it back to whole.
    const std::string before = readFile(project_);
    RunResult r = run(c.args);
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_EQ(readFile(project_), before);
  }
}

}  // namespace
