// Every command that reads a file, given what no user means as one: a FIFO must be refused
// at once (a blocking open would wait for a writer for ever), and a file far larger than
// any real one of its kind refused before it is read, the message naming both sizes. The
// sparse files cost nothing; each run has a generous limit so that a regression fails
// instead of hanging the suite.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/whole_file.hpp"
#include "run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::RunResult;

constexpr int kLimitSeconds = 120;
const char* const kNumber = "01 00 00";

class ZeqtoolInput : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolInput() : ProjectFixture("input") {}
  void SetUp() override {
    ProjectFixture::SetUp();
    zeqtool_test::writeFile(dir_ / "sect.mas", "\r\nx\r\n");
    ok({"project", "add", project_, "--number", kNumber, "--text", (dir_ / "sect.mas").string()});
    before_ = zeqtool_test::readFile(project_);
  }
  fs::path userRegistry() const { return dir_ / "home/.config/VXO/ZEQ-Edit Varnel/registry"; }

  // The command lines, with `input` where the file goes.
  std::vector<std::vector<std::string>> commands(const std::string& input) const {
    return {
        {"project", "dump", input},
        {"project", "text", input, "--number", kNumber},
        {"project", "import-old", input, (dir_ / "new.spp").string()},
        {"project", "add", project_, "--number", "02 00 00", "--text", input},
        {"project", "checkin", project_, "--number", kNumber, "--from", input},
        {"section", "meta", input},
        {"section", "compare", input, (dir_ / "sect.mas").string()},
        {"section", "html", (dir_ / "sect.mas").string(), "--base", input},
        {"section", "rtf", input},
        {"section", "rewrite", input},
        {"header", "read", input},
        {"sgml", "tokens", input},
        {"sgml", "header", input},
        {"sgml", "parse", input},
        {"sgml", "stats", input},
        {"doc", "type", input},
        {"doc", "import", input},
    };
  }

  std::string before_;
};

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

TEST_F(ZeqtoolInput, AFifoIsRefusedAtOnceByEveryCommand) {
  const std::string fifo = (dir_ / "pipe.mas").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& args : commands(fifo)) {
    SCOPED_TRACE(joined(args));
    const RunResult r = zeqtool_test::runTool(dir_, args, kLimitSeconds);
    ASSERT_FALSE(r.blocked) << "waited on the FIFO";
    EXPECT_EQ(r.status, 1) << r.err;
  }
  EXPECT_EQ(zeqtool_test::readFile(project_), before_);
  EXPECT_FALSE(fs::exists(dir_ / "new.spp"));

  // The settings file: the defaults are used, and the user is told why.
  fs::create_directories(userRegistry().parent_path());
  ASSERT_EQ(::mkfifo(userRegistry().c_str(), 0600), 0);
  const RunResult r = zeqtool_test::runTool(dir_, {"prefs", "dump"}, kLimitSeconds);
  ASSERT_FALSE(r.blocked) << "waited on the FIFO";
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
}

TEST_F(ZeqtoolInput, AnInputAboveItsKindsLimitIsRefusedBeforeItIsRead) {
  using Commands = std::vector<std::vector<std::string>>;
  // Which commands read the file as which kind (the header reader takes only its first
  // kilobyte, and a project file is read where its records lie: neither reads it whole).
  const auto sectionCommands = [](const Commands& all) {
    return Commands{all[3], all[4], all[5], all[6], all[7], all[8], all[9]};
  };
  const auto masterCommands = [](const Commands& all) { return Commands{all[11], all[12], all[13], all[14]}; };
  const auto documentCommands = [](const Commands& all) { return Commands{all[15], all[16]}; };
  const auto oldProjectCommands = [](const Commands& all) { return Commands{all[2]}; };
  struct Case {
    const char* name;
    zeq::files::InputKind kind;
    Commands commands;
  };
  const std::string big = (dir_ / "big.in").string();
  zeqtool_test::writeFile(dir_ / "big.res", "");  // the old project's page format beside it
  const Case cases[] = {
      {"section text", zeq::files::kSectionTextInput, sectionCommands(commands(big))},
      {"master", zeq::files::kMasterInput, masterCommands(commands(big))},
      {"document", zeq::files::kDocumentInput, documentCommands(commands(big))},
      {"old project", zeq::files::kOldProjectInput, oldProjectCommands(commands(big))},
  };
  for (const Case& c : cases) {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.kind.limit + 1)), 0);
    ::close(fd);
    const std::string said = "is " + std::to_string(c.kind.limit + 1) + " bytes, more than the " +
                             std::to_string(c.kind.limit) + " bytes " + c.kind.what + " may have";
    for (const auto& args : c.commands) {
      SCOPED_TRACE(std::string(c.name) + ": " + joined(args));
      const RunResult r = zeqtool_test::runTool(dir_, args, kLimitSeconds);
      ASSERT_FALSE(r.blocked);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(big + " " + said), std::string::npos) << r.err;
    }
  }
  // Nothing was stored.
  EXPECT_EQ(zeqtool_test::readFile(project_), before_);
  EXPECT_FALSE(fs::exists(dir_ / "new.spp"));

  // A settings file that large is not read either: the defaults are used.
  fs::create_directories(userRegistry().parent_path());
  zeqtool_test::writeFile(userRegistry(), "");
  ASSERT_EQ(::truncate(userRegistry().c_str(), static_cast<off_t>(zeq::files::kSettingsInput.limit + 1)), 0);
  const RunResult r = zeqtool_test::runTool(dir_, {"prefs", "dump"}, kLimitSeconds);
  ASSERT_FALSE(r.blocked);
  EXPECT_NE(r.err.find("it is " + std::to_string(zeq::files::kSettingsInput.limit + 1) + " bytes, more than the " +
                       std::to_string(zeq::files::kSettingsInput.limit) + " bytes a settings file may have"),
            std::string::npos)
      << r.err;
}

}  // namespace
