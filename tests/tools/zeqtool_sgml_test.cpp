// zeqtool sgml tokens and sgml header run as a separate program over small masters.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.hpp"
#include <nlohmann/json.hpp>


namespace {

namespace fs = std::filesystem;

using ToolRun = zeqtool_test::RunResult;
using zeqtool_test::readFile;

class ZeqtoolSgml : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zeqtool-sgml-test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr) << std::strerror(errno);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // zeqtool with exactly these arguments, no shell; the streams go to files.
  ToolRun run(const std::vector<std::string>& args) {
    return zeqtool_test::runTool(dir_, args);
  }

  fs::path dir_;
};

TEST_F(ZeqtoolSgml, TokensShowsEveryTokenWithItsTextAndTheEntitysTokens) {
  const ToolRun r = run({"sgml", "tokens", std::string(ZEQ_FIXTURES_DIR) + "/sgml/master.sgm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "start !DOCTYPE text=\"\"\n"
            "start !ENTITY text=\"\"\n"
            "start !ENTITY text=\"\"\n"
            "start zeq text=\"\"\n"
            "comment text=\"\"\n"
            "start sect id=\"S033000\" text=\"\"\n"
            "start no text=\"\"\n"
            "end no text=\"03 30 00\"\n"
            "start title text=\"\"\n"
            "end title text=\"Cast-in-Place Concrete\"\n"
            "start para text=\"\"\n"
            "start standref idref=\"CSA\" text=\"Concrete to \"\n"
            "end standref text=\"CSA A23.1\"\n"
            "start standref idref=\"ASTM\" text=\", clause 4 (\\xB6\"\n"
            "end standref text=\"ASTM C 150\"\n"
            "end para text=\") and &eacute; here.\"\n"
            "end sect text=\"\"\n"
            "end zeq text=\"\"\n"
            "eof text=\"\"\n");
}

TEST_F(ZeqtoolSgml, EscapesBytesBackslashesAndQuotesAndShowsTheTextLeftAtTheEnd) {
  const fs::path file = dir_ / "odd.sgm";
  std::ofstream(file, std::ios::binary) << "<p a=\"x\\y\">\x82t\xe9 \"q\"</p>\ntail\\";
  const ToolRun r = run({"sgml", "tokens", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "start p a=\"x\\x5Cy\" text=\"\"\n"
            "end p text=\"\\x82t\\xE9 \\x22q\\x22\"\n"
            "eof text=\"\\xB7tail\\x5C\"\n");
}

TEST_F(ZeqtoolSgml, AnUnreadableFileFailsWithItsCode) {
  const ToolRun missing = run({"sgml", "tokens", (dir_ / "missing.sgm").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("sgml tokens: cannot open " + (dir_ / "missing.sgm").string() + ", rc=-40"),
            std::string::npos)
      << missing.err;
  const ToolRun folder = run({"sgml", "tokens", dir_.string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("rc=-48"), std::string::npos) << folder.err;
}

TEST_F(ZeqtoolSgml, BadUsageExitsTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sgml"}, {"sgml", "tokens"}, {"sgml", "parse", "x.sgm"}, {"sgml", "tokens", "a.sgm", "b.sgm"}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("usage: zeqtool sgml tokens FILE.sgm"), std::string::npos) << r.err;
  }
  const ToolRun help = run({"sgml", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("zeqtool sgml tokens FILE.sgm"), std::string::npos);
  const ToolRun tokensHelp = run({"sgml", "tokens", "--help"});
  EXPECT_EQ(tokensHelp.status, 0);
  EXPECT_NE(tokensHelp.out.find("usage: zeqtool sgml tokens FILE.sgm"), std::string::npos);
}

TEST_F(ZeqtoolSgml, HeaderPrintsTheFiveFieldsInUtf8) {
  const std::string path = std::string(ZEQ_FIXTURES_DIR) + "/sgml/parser/section.sgm";
  const ToolRun r = run({"sgml", "header", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "number: 03 30 00\n"
            "id: S033000\n"
            "englishTitle: Cast-in-Place Concrete\n"
            "frenchTitle: B\u00e9ton coul\u00e9 en place\n"
            "date: 2005-06-30\n");

  const ToolRun j = run({"sgml", "header", "--json", path});
  EXPECT_EQ(j.status, 0) << j.err;
  const nlohmann::json object = nlohmann::json::parse(j.out);
  EXPECT_EQ(object, nlohmann::json({{"number", "03 30 00"},
                                    {"id", "S033000"},
                                    {"englishTitle", "Cast-in-Place Concrete"},
                                    {"frenchTitle", "B\u00e9ton coul\u00e9 en place"},
                                    {"date", "2005-06-30"}}));
}

TEST_F(ZeqtoolSgml, HeaderOfAWholeMasterIsEmpty) {
  const ToolRun r = run({"sgml", "header", std::string(ZEQ_FIXTURES_DIR) + "/sgml/master.sgm", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out),
            nlohmann::json({{"number", ""}, {"id", ""}, {"englishTitle", ""}, {"frenchTitle", ""}, {"date", ""}}));
}

TEST_F(ZeqtoolSgml, HeaderOfAnUnreadableFileFailsWithItsCode) {
  const ToolRun missing = run({"sgml", "header", (dir_ / "missing.sgm").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("sgml header: cannot open " + (dir_ / "missing.sgm").string() + ", rc=-40"),
            std::string::npos)
      << missing.err;
  const ToolRun folder = run({"sgml", "header", dir_.string(), "--json"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_NE(folder.err.find("rc=-48"), std::string::npos) << folder.err;

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sgml", "header"}, {"sgml", "header", "--json"}, {"sgml", "header", "a.sgm", "b.sgm"},
           {"sgml", "header", "a.sgm", "--xml"}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("zeqtool sgml header FILE.sgm [--json]"), std::string::npos) << r.err;
  }
}

}  // namespace
