// zeqtool project import-old as a separate program: an old project pair made by the
// test is imported and saved as a new project, or refused before anything is written.

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;
using zeqtool_test::writeFile;

// One 791-byte ".prj" entry: number, Pascal-style file name at 4, title at 260, the
// MS-DOS date 1980-01-01 at 789.
std::string prjEntry(std::int32_t number, const std::string& file, const std::string& title) {
  // The entry starts as 791 zero bytes and the fields are written over them, so whatever is not
  // set below stays zero.
  std::string e(791, '\0');
  // The number goes in with its low byte first: 123 becomes 7B 00 00 00. The cast to unsigned
  // makes the shift plain for a negative number too.
  for (int i = 0; i < 4; ++i) e[i] = static_cast<char>(static_cast<std::uint32_t>(number) >> (8 * i));
  e[4] = static_cast<char>(file.size());
  // As many bytes are replaced as are put in, so the string keeps its length and the later offsets
  // hold. A name must fit between 5 and 259, or it would run into the title.
  e.replace(5, file.size(), file);
  e[260] = static_cast<char>(title.size());
  e.replace(261, title.size(), title);
  // Day 1 plus month 1 shifted left by five is 0x21, with year 0 standing for 1980. The high byte
  // at 790 stays zero.
  e[789] = 0x21;
  return e;
}

// A ".res" chunk: tag, 16-bit id, 32-bit length, data.
std::string resChunk(const char* tag, std::uint16_t id, const std::string& data) {
  // Exactly four characters are taken, so a shorter tag must be padded, as the blank in "STR "
  // does.
  std::string c(tag, 4);
  c += static_cast<char>(id & 0xFF);
  c += static_cast<char>(id >> 8);
  // The length counts the data alone, not the ten bytes before it: the data "x" gives length 1 and
  // a chunk of 11 bytes.
  for (int i = 0; i < 4; ++i) c += static_cast<char>(data.size() >> (8 * i));
  return c + data;
}

// Each test gets its own folder with an old project in it, and spoils or replaces single files
// before it runs the import.
class ZeqtoolImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings of a home of the test's own, and no data source anywhere.
    sandbox_ = std::make_unique<zeqtool_test::SettingsSandbox>(dir_);

    // Of the four entries two can be imported: MISSING.MAS has no file and EMPTY.MAS has no bytes.
    // The list names SECT1.MAS and SECT2.MAS in capitals while the files are written in small
    // letters, so the import must find them whatever the case.
    writeFile(dir_ / "OLD.prj", prjEntry(123, "SECT1.MAS", "One") + prjEntry(5, "MISSING.MAS", "Two") +
                                    prjEntry(7, "EMPTY.MAS", "Three") + prjEntry(8, "SECT2.MAS", std::string(85, 'L')));
    writeFile(dir_ / "OLD.res", resChunk("STR ", 1, "x"));
    writeFile(dir_ / "sect1.mas", "section one\r\n");
    writeFile(dir_ / "sect2.mas", "section two\r\n");
    writeFile(dir_ / "EMPTY.MAS", "");
  }
  // The sandbox goes while the folder it was built on still exists; the folder belongs to
  // scratch_, which lives until the fixture is destroyed.
  void TearDown() override { sandbox_.reset(); }
  RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }
  // The status is left to the caller, since most tests here expect a refusal.
  RunResult importOld(const fs::path& target) {
    return run({"project", "import-old", (dir_ / "OLD.prj").string(), target.string()});
  }

  // Must stay declared before dir_, which is initialised from its path.
  zeq::testing_support::ScratchDir scratch_{"zeqtool-import"};
  fs::path dir_{scratch_.path()};
  std::unique_ptr<zeqtool_test::SettingsSandbox> sandbox_;
};

// Entries that cannot be imported do not fail the run: the status is 0 and stdout counts the two
// good ones, while the complaints go to stderr.
TEST_F(ZeqtoolImportTest, ImportsTheFoundSectionsAndSavesTheNewProject) {
  const fs::path target = dir_ / "new.spp";
  RunResult r = importOld(target);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "imported 2 sections\nwrote " + target.string() + "\n");
  EXPECT_NE(r.err.find("The section file MISSING.MAS was not found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The section file EMPTY.MAS is empty"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(
                "Create ZEQ-2 Project: Some entries of the old project were not imported as they stand; " "error=-12."),
            std::string::npos)
      << r.err;
  // The title of 85 letters must come out cut to 79. The quotes on both sides make the match
  // exact, so a title of 80 letters would not pass.
  EXPECT_NE(r.err.find("\"" + std::string(79, 'L') + "\""), std::string::npos) << r.err;

  // A second run of the tool reads the saved file back, so the check does not rest on what the
  // import said of itself.
  RunResult dump = run({"project", "dump", target.string(), "--json"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const json j = json::parse(dump.out);
  EXPECT_EQ(j["header"]["kind"], 3) << dump.out;
  EXPECT_NE(dump.out.find("00123"), std::string::npos);
  // The settings of the user were read, never written.
  EXPECT_FALSE(fs::exists(dir_ / "home/.config"));
}

// The name printed must be the one really written, not the one asked for.
TEST_F(ZeqtoolImportTest, TheStoreForcesTheSppExtension) {
  RunResult r = importOld(dir_ / "new.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "imported 2 sections\nwrote " + (dir_ / "new.spp").string() + "\n");
  EXPECT_TRUE(fs::exists(dir_ / "new.spp"));
  EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
}

TEST_F(ZeqtoolImportTest, RefusesATargetThatExistsOrIsTheOldProject) {
  writeFile(dir_ / "taken.spp", "keep me");
  // The link has a name of its own with the right extension, so comparing the paths as text would
  // not show that it leads to the old project.
  fs::create_symlink(dir_ / "OLD.prj", dir_ / "link.spp");
  const std::string oldBytes = readFile(dir_ / "OLD.prj");
  struct Case {
    fs::path target;
    const char* says;
  } cases[] = {
      {dir_ / "taken.spp", "exists; nothing was written"},
      {dir_ / "taken", "exists; nothing was written"},  // its .spp form exists
      {dir_ / "OLD.prj", "is the old project itself; nothing was written"},
      {dir_ / "link.spp", "is the old project itself; nothing was written"},
  };
  for (const auto& c : cases) {
    RunResult r = importOld(c.target);
    EXPECT_EQ(r.status, 1) << c.target;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.target << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.target;
    EXPECT_EQ(readFile(dir_ / "taken.spp"), "keep me");
    EXPECT_EQ(readFile(dir_ / "OLD.prj"), oldBytes);
  }
  // The case that names OLD.prj as target must not have been turned into a write to its .spp form
  // either.
  EXPECT_FALSE(fs::exists(dir_ / "OLD.spp"));
}

TEST_F(ZeqtoolImportTest, AFailureShowsTheMessageWithItsCodeAndWritesNothing) {
  struct Case {
    const char* what;
    // Run just before its own case, not when the table is built. The cases share one folder, so
    // the second one first puts back a good .res in place of the bad one left by the first.
    std::function<void()> prepare;
    fs::path target;
    std::string message;
  } cases[] = {
      {"bad .res chunk", [&] { writeFile(dir_ / "OLD.res", resChunk("STR ", 1, "x") + resChunk("ABCD", 2, "y")); },
       dir_ / "new.spp", "Create ZEQ-2 Project: Unable to import old project; error=-13."},
      {"missing folder", [&] { writeFile(dir_ / "OLD.res", resChunk("STR ", 1, "x")); },
       dir_ / "no-such-folder/new.spp",
       "Create ZEQ-2 Project: Unable to save the new project. The file \u201c" +
           (dir_ / "no-such-folder/new.spp").string() +
           "\u201d could not be written: no such file or folder (code -48)."},
  };
  for (const auto& c : cases) {
    c.prepare();
    RunResult r = importOld(c.target);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_FALSE(fs::exists(c.target)) << c.what;
  }
}

// An empty list is refused, and so is one too short to hold a single entry: neither makes
// an empty project.
TEST_F(ZeqtoolImportTest, AListWithoutOneWholeEntryIsRefusedWithTheReason) {
  struct Case {
    std::size_t length;
    std::string says;
  } cases[] = {
      {0, "OLD.prj: it is empty; nothing was imported, rc=-40"},
      {100, "OLD.prj: it is shorter than one entry (100 bytes; an entry takes 791); nothing was imported, rc=-54"},
      {790, "OLD.prj: it is shorter than one entry (790 bytes; an entry takes 791); nothing was imported, rc=-54"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Cuts one valid entry to the wanted length; 790 is the edge, a single byte short of a whole
    // entry.
    writeFile(dir_ / "OLD.prj", prjEntry(123, "SECT1.MAS", "One").substr(0, c.length));
    RunResult r = importOld(dir_ / "new.spp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "new.spp"));
  }
}

}  // namespace
