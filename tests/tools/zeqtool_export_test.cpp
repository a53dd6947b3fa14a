// zeqtool project export: the live sections of a project made with zeqtool written into a
// folder as Word documents and as native section files.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text/rtf_check.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;

// Exports a project with two sections of the same number and checks the names, the content and the
// refusals. SetUp adds both sections and creates the empty folder out_, which the tests then hand
// to the export command. filesInOut lists what arrived there, so a surplus file shows up as well
// as a lacking one. The section files used as input also serve as the expected text of the native
// export.
fs::path sectionFixture(const std::string& name) { return fs::path(ZEQ_FIXTURES_DIR) / "sections" / name; }

class ZeqtoolExport : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolExport() : ProjectFixture("export") {}
  // The base class goes first, since the folder and the project used here come from it. out_ has
  // to exist before an export: BadUsage shows that a folder that is not there ends the command
  // with status 1.
  void SetUp() override {
    ProjectFixture::SetUp();
    out_ = dir_ / "out";
    fs::create_directory(out_);
    // Two versions of one number: the names must still be unique.
    ok({"project", "add", project_, "--number", "01 11 00", "--text", sectionFixture("tool_base.mas").string()});
    ok({"project", "add", project_, "--number", "01 11 00", "--text", sectionFixture("tool_viewed.mas").string()});
  }
  std::vector<std::string> filesInOut() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order. Sorted, ES011100.rtf comes before ES011100_1.rtf,
    // because '.' is lower than '_' in ASCII.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path out_;
};

TEST_F(ZeqtoolExport, WordDocumentsWithUniqueNames) {
  const std::string before = readFile(project_);
  RunResult r = ok({"project", "export", project_, out_.string(), "--format", "rtf"});
  // The spaces of "01 11 00" are dropped and ES goes in front; the second section of that number
  // gets _1 before the extension.
  EXPECT_EQ(filesInOut(), (std::vector<std::string>{"ES011100.rtf", "ES011100_1.rtf"}));
  EXPECT_NE(r.out.find((out_ / "ES011100.rtf").string() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 written"), std::string::npos) << r.out;
  for (const auto& name : filesInOut()) {
    SCOPED_TRACE(name);
    const std::string rtf = readFile(out_ / name);
    // checkRtf answers with a string, and an empty one means it found nothing to report.
    EXPECT_EQ(zeq::test_support::checkRtf(rtf), "");
    EXPECT_NE(rtf.find("\\margmirror"), std::string::npos);  // the dialog's default
  }
  EXPECT_EQ(readFile(project_), before);  // the project is only read
}

TEST_F(ZeqtoolExport, NativeFilesHoldTheStoredText) {
  ok({"project", "export", project_, out_.string(), "--format", "native"});
  ASSERT_EQ(filesInOut(), (std::vector<std::string>{"ES011100.mas", "ES011100_1.mas"}));
  // The stored text: the project's format line, then the section's lines.
  const std::string exported = readFile(out_ / "ES011100.mas");
  const std::string source = readFile(sectionFixture("tool_base.mas"));
  // The source's own first line is left out, because the export opens with the project's format
  // line instead. Only the tail of the export is compared, so its length must be at least that of
  // the body: substr throws for a start beyond the end.
  const std::string body = source.substr(source.find("\r\n") + 2);
  EXPECT_EQ(exported.substr(exported.size() - body.size()), body);
}

// One name already taken is enough for the command to fail with status 1, and the old content must
// survive.
TEST_F(ZeqtoolExport, ExistingFilesAreNotReplaced) {
  zeqtool_test::writeFile(out_ / "ES011100.rtf", "keep me");
  RunResult r = run({"project", "export", project_, out_.string(), "--format", "rtf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rc=-42"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(out_ / "ES011100.rtf"), "keep me");
}

TEST_F(ZeqtoolExport, BadUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Status 2 stands for a command line that is incomplete or not understood, 1 for a well-formed
    // one whose folder does not exist.
    int status;
  };
  const std::vector<Case> cases{
      {"no format", {"project", "export", project_, out_.string()}, 2},
      {"unknown format", {"project", "export", project_, out_.string(), "--format", "pdf"}, 2},
      {"no folder", {"project", "export", project_, "--format", "rtf"}, 2},
      {"missing folder", {"project", "export", project_, (dir_ / "nowhere").string(), "--format", "rtf"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
