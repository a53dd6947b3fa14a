// zeqtool sgml parse and stats read the master from its file as they go and write each
// section as it is finished: over generated masters their output is what the store's
// buffer parse of the whole master in memory gives.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bench/sgml_master_gen.hpp"
#include "model/sgml_parser.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "run_tool.hpp"
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// The line-pair text of the whole master read into memory: what the command wrote before
// it streamed.
std::string bufferParse(zeq::SGMLParser& parser, const std::string& text, const std::string& path, int language,
                        bool laidOut = true) {
  const zeq::trace::Capture quiet;
  parser.OpenBuffer(text, path);
  std::string out;
  std::size_t length = 0;
  zeq::ParseSelection selection;
  EXPECT_EQ(parser.ParseAndCopyText(language, 0, 0, laidOut ? &out : nullptr, &length, 1, selection), 0);
  return out;
}

class ZeqtoolSgmlStream : public ::testing::Test {
 protected:
  zeqtool_test::RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }
  std::string master(int sections) {
    zeq::bench::MasterShape shape;
    shape.sections = sections;
    return zeq::bench::generateMaster(shape);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    zeqtool_test::writeFile(path, bytes);
    return path.string();
  }

  zeq::testing_support::ScratchDir scratch_{"zeqtool-sgml-stream"};
  fs::path dir_{scratch_.path()};
};

struct MasterCase {
  int sections;
  int language;
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.sections << " sections, language " << c.language; }

class ZeqtoolSgmlStreamMasters : public ZeqtoolSgmlStream, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(ZeqtoolSgmlStreamMasters, ParseGivesTheBufferParsesText) {
  const MasterCase c = GetParam();
  const std::string text = master(c.sections);
  const std::string path = write("master.sgm", text);
  zeq::SGMLParser parser;
  const std::string expected = bufferParse(parser, text, path, c.language);
  ASSERT_GT(expected.size(), 10000u);
  const std::string out = (dir_ / "out.mas").string();
  const zeqtool_test::RunResult r = run({"sgml", "parse", path, "--lang", c.language == 1 ? "fr" : "en", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(zeqtool_test::readFile(out) == expected) << "the output differs";
}

// 100 sections is the largest master that keeps a case to seconds under the sanitizers;
// section k is the same whatever the count, so it is the start of the longer ones.
INSTANTIATE_TEST_SUITE_P(Generated, ZeqtoolSgmlStreamMasters,
                         ::testing::Values(MasterCase{1, 0}, MasterCase{1, 1}, MasterCase{100, 0}, MasterCase{100, 1}));

TEST_F(ZeqtoolSgmlStream, ParseToStandardOutputAndOfAMasterCutShort) {
  const std::string text = master(3);
  const std::string whole = write("whole.sgm", text);
  zeq::SGMLParser parser;
  const zeqtool_test::RunResult r = run({"sgml", "parse", whole});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == bufferParse(parser, text, whole, 0));

  // Cut in the middle of the second section: the first is laid out whole, the rest as far
  // as it goes, as the buffer parse of the same bytes lays them out.
  const std::size_t second = text.find("<sect ", text.find("<sect ") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string part = text.substr(0, second + (text.size() - second) / 6);
  const std::string cut = write("cut.sgm", part);
  for (const char* language : {"en", "fr"}) {
    const zeqtool_test::RunResult c = run({"sgml", "parse", cut, "--lang", language});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(c.out == bufferParse(parser, part, cut, std::string_view(language) == "fr" ? 1 : 0)) << language;
  }
}

TEST_F(ZeqtoolSgmlStream, AnOutputThatCannotBeMadeOrWrittenFails) {
  const std::string path = write("master.sgm", master(2));
  const std::string missing = (dir_ / "no" / "out.mas").string();
  const zeqtool_test::RunResult notMade = run({"sgml", "parse", path, "--out", missing});
  EXPECT_EQ(notMade.status, 1);
  EXPECT_NE(notMade.err.find("sgml parse: cannot create " + missing), std::string::npos) << notMade.err;
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  if (fs::exists("/dev/full")) {
    const zeqtool_test::RunResult full = run({"sgml", "parse", path, "--out", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("sgml parse: writing /dev/full failed"), std::string::npos) << full.err;
  }
  // Nothing is made for a master that cannot be read.
  const std::string out = (dir_ / "out.mas").string();
  const zeqtool_test::RunResult unread = run({"sgml", "parse", (dir_ / "missing.sgm").string(), "--out", out});
  EXPECT_EQ(unread.status, 1);
  EXPECT_NE(unread.err.find("sgml parse: cannot read"), std::string::npos) << unread.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ZeqtoolSgmlStream, StatsOfAGeneratedMaster) {
  const std::string text = master(40);
  const std::string path = write("master.sgm", text);
  zeq::SGMLParser parser;
  bufferParse(parser, text, path, 0, false);
  const zeqtool_test::RunResult r = run({"sgml", "stats", "--json", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["number"], zeq::codepage::cp437ToUtf8(parser.header().number));
  EXPECT_EQ(j["statistics"]["total"]["paragraphs"]["neutral"],
            parser.statistics().blocks[zeq::SectionStatistics::kTotal][0][2]);
  EXPECT_EQ(j["standardRefTotal"], parser.statistics().standardRefTotal);
  EXPECT_EQ(j["sectionRefTotal"], parser.statistics().sectionRefTotal);
  const auto keysOf = [](const zeq::SRSummary& summary) {
    std::vector<std::string> keys;
    for (const auto& item : summary.items)
      keys.push_back(zeq::codepage::cp437ToUtf8(*item->keyText()) + " " + std::to_string(item->count));
    return keys;
  };
  const auto jsonKeysOf = [](const nlohmann::json& summary) {
    std::vector<std::string> keys;
    for (const auto& item : summary["items"])
      keys.push_back(item["key"].get<std::string>() + " " + std::to_string(item["uses"].get<int>()));
    return keys;
  };
  ASSERT_GT(parser.standardsSummary().items.size(), 40u);
  EXPECT_EQ(jsonKeysOf(j["standards"]), keysOf(parser.standardsSummary()));
  EXPECT_EQ(jsonKeysOf(j["englishReferences"]), keysOf(parser.englishReferences()));
  EXPECT_EQ(jsonKeysOf(j["frenchReferences"]), keysOf(parser.frenchReferences()));
  EXPECT_EQ(j["standards"]["generalCount"], parser.standardsSummary().generalCount);
}

}  // namespace
