// zeqtool sgml tokens, header, parse and stats run as a separate program over small masters.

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

// Runs the four sgml commands of zeqtool on small masters and compares what they print with text
// and JSON written out in the tests. Each test passes its arguments to run, which starts the tool
// with the scratch folder and returns the exit status and both streams. Successful runs are
// checked for content, failed ones for status 1 with a message or status 2 with the usage line.
// The encodings differ by command: header and stats give UTF-8, while parse keeps the master's
// single-byte characters, so the expected strings are not interchangeable.
class ZeqtoolSgml : public ::testing::Test {
 protected:
  // zeqtool with exactly these arguments, no shell; the streams go to files.
  ToolRun run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }

  // Declared before dir_ because dir_ is initialised from its path.
  zeq::testing_support::ScratchDir scratch_{"zeqtool-sgml-test"};
  fs::path dir_{scratch_.path()};
};

TEST_F(ZeqtoolSgml, TokensShowsEveryTokenWithItsTextAndTheEntitysTokens) {
  const ToolRun r = run({"sgml", "tokens", std::string(ZEQ_FIXTURES_DIR) + "/sgml/master.sgm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A token carries the text that stood before it, since the previous token. The section number
  // therefore appears on "end no" and not on "start no", and "Concrete to " belongs to the
  // standref that follows it.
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
  // A hex escape in a literal runs on as long as hex digits follow; the t and the space end these
  // two, so the bytes are 0x82 and 0xE9.
  zeqtool_test::writeFile(file, "<p a=\"x\\y\">\x82t\xe9 \"q\"</p>\ntail\\");
  const ToolRun r = run({"sgml", "tokens", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Backslash and quote come out as \x5C and \x22, which keeps the quoted fields unambiguous. The
  // newline before "tail" shows as \xB7, and text after the last tag is carried by the eof token.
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
  // A folder fails with another code than a missing file, -48 against -40, though the exit status
  // is 1 for both.
  const ToolRun folder = run({"sgml", "tokens", dir_.string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("rc=-48"), std::string::npos) << folder.err;
}

TEST_F(ZeqtoolSgml, BadUsageExitsTwo) {
  // The cases are no subcommand, no file, an unknown subcommand and one file too many. The files
  // named are not created here; the answer is still 2 and not 1, so the arguments are judged
  // before a file is opened.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sgml"}, {"sgml", "tokens"}, {"sgml", "format", "x.sgm"}, {"sgml", "tokens", "a.sgm", "b.sgm"}}) {
    const ToolRun r = run(args);
    // The argument count runs from 1 to 4 over these cases, so it tells which one failed.
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("usage: zeqtool sgml tokens FILE.sgm"), std::string::npos) << r.err;
  }
  // Help that was asked for goes to standard output with status 0; the same usage after a mistake
  // goes to standard error with status 2.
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

  // The option stands before the file here and after it in the next test; both orders have to
  // work.
  const ToolRun j = run({"sgml", "header", "--json", path});
  EXPECT_EQ(j.status, 0) << j.err;
  const nlohmann::json object = nlohmann::json::parse(j.out);
  // A list made up of string-first pairs becomes a JSON object. Whole objects are compared, so an
  // extra or missing key fails as well as a wrong value.
  EXPECT_EQ(object, nlohmann::json({{"number", "03 30 00"},
                                    {"id", "S033000"},
                                    {"englishTitle", "Cast-in-Place Concrete"},
                                    {"frenchTitle", "B\u00e9ton coul\u00e9 en place"},
                                    {"date", "2005-06-30"}}));
}

TEST_F(ZeqtoolSgml, HeaderOfAWholeMasterIsEmpty) {
  // A master that holds whole sections is not an error for this command: all five keys are still
  // there, with empty values.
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
  // Even with --json a failure leaves standard output empty, so a reader never gets half an
  // object.
  const ToolRun folder = run({"sgml", "header", dir_.string(), "--json"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_NE(folder.err.find("rc=-48"), std::string::npos) << folder.err;

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"sgml", "header"},
                                             {"sgml", "header", "--json"},
                                             {"sgml", "header", "a.sgm", "b.sgm"},
                                             {"sgml", "header", "a.sgm", "--xml"}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("zeqtool sgml header FILE.sgm [--json]"), std::string::npos) << r.err;
  }
}

TEST_F(ZeqtoolSgml, ParseWritesTheLinePairTextOfEverySection) {
  const std::string path = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm";
  const ToolRun en = run({"sgml", "parse", path});
  ASSERT_EQ(en.status, 0) << en.err;
  EXPECT_EQ(en.err, "");
  // The format record line first, then the section's id line.
  ASSERT_GT(en.out.size(), 48u);
  // The explicit length is needed because the literal begins with a zero byte and would otherwise
  // give an empty string.
  EXPECT_EQ(en.out.substr(0, 2), std::string("\0\x03", 2));
  EXPECT_EQ(en.out.substr(46, 2), "\r\n");
  // The format record takes bytes 0 to 45 and its CRLF bytes 46 and 47, so the next line starts at
  // 48. It is 16 bytes long: the zero, 13 characters of id and the CRLF.
  EXPECT_EQ(en.out.substr(48, 16), std::string("\0A-ZEQ033000++\r\n", 16));
  EXPECT_NE(en.out.find("PART 2 - PRODUCTS\r\n"), std::string::npos);

  const fs::path out = dir_ / "s.mas";
  const ToolRun fr = run({"sgml", "parse", path, "--lang", "fr", "--out", out.string()});
  ASSERT_EQ(fr.status, 0) << fr.err;
  EXPECT_EQ(fr.out, "");
  const std::string french = readFile(out);
  // The language changes the id line too: A-PLW here where the English run has A-ZEQ.
  EXPECT_NE(french.find("A-PLW033000++"), std::string::npos);
  EXPECT_NE(french.find("PARTIE 3 - EXECUTION\r\n"), std::string::npos);
  EXPECT_EQ(french[45], '!');  // the format record's language byte

  const ToolRun missing = run({"sgml", "parse", (dir_ / "missing.sgm").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("sgml parse: cannot read"), std::string::npos) << missing.err;
  // Covers a missing file name, a language that is not accepted, --out without its value and a
  // second file; the fixture itself is readable, so the status comes from the arguments alone.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"sgml", "parse"},
                                             {"sgml", "parse", path, "--lang", "de"},
                                             {"sgml", "parse", path, "--out"},
                                             {"sgml", "parse", path, path}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("zeqtool sgml parse FILE.sgm"), std::string::npos) << r.err;
  }
}

TEST_F(ZeqtoolSgml, AllFourCommandsReadTheSameFileEntity) {
  // A section that stands whole in a file entity of the master's folder.
  const std::string path = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_entity.sgm";
  const ToolRun tokens = run({"sgml", "tokens", path});
  ASSERT_EQ(tokens.status, 0) << tokens.err;
  EXPECT_NE(tokens.out.find("start sect id=\"S033100\""), std::string::npos) << tokens.out;
  EXPECT_NE(tokens.out.find("text=\"Entity text to \""), std::string::npos) << tokens.out;

  const ToolRun header = run({"sgml", "header", "--json", path});
  ASSERT_EQ(header.status, 0) << header.err;
  const nlohmann::json h = nlohmann::json::parse(header.out);
  EXPECT_EQ(h["number"], "03 31 00");
  EXPECT_EQ(h["frenchTitle"], "B\u00e9ton de structure");

  const ToolRun stats = run({"sgml", "stats", "--json", path});
  ASSERT_EQ(stats.status, 0) << stats.err;
  const nlohmann::json j = nlohmann::json::parse(stats.out);
  // Compared with the header command's answer, not with a constant, so the two commands have to
  // agree on the section.
  EXPECT_EQ(j["number"], h["number"]);
  EXPECT_EQ(j["statistics"]["part1"]["paragraphs"]["neutral"], 1);
  ASSERT_EQ(j["standards"]["items"].size(), 1u);
  EXPECT_EQ(j["standards"]["items"][0]["key"], "XYZ-42");

  const ToolRun parse = run({"sgml", "parse", path});
  ASSERT_EQ(parse.status, 0) << parse.err;
  EXPECT_NE(parse.out.find("A-ZEQ033100++"), std::string::npos) << parse.out;
  EXPECT_NE(parse.out.find("Entity text to"), std::string::npos) << parse.out;
  const ToolRun french = run({"sgml", "parse", path, "--lang", "fr"});
  ASSERT_EQ(french.status, 0) << french.err;
  // Byte 0x82 is the e with acute accent in code page 437. The parse text keeps it as it is,
  // whereas the header command above gives the same letter in UTF-8.
  EXPECT_NE(french.out.find("Texte de l'entit\x82."), std::string::npos) << french.out;
}

TEST_F(ZeqtoolSgml, StatsShowsStatisticsAndSummaries) {
  const std::string path = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm";
  const ToolRun text = run({"sgml", "stats", path});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("number: 03 30 00\n"), std::string::npos) << text.out;
  // The counts sit in fixed-width columns, so the spaces are part of the match and a change of
  // width fails here.
  EXPECT_NE(text.out.find("part3:\n  paragraphs          0      0      1      0      0\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  03 31 00 | Structural Concrete | general | uses 1\n"), std::string::npos) << text.out;

  const ToolRun json = run({"sgml", "stats", "--json", path});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["number"], "03 30 00");
  EXPECT_EQ(j["statistics"]["part2"]["paragraphs"]["neutral"], 1);
  EXPECT_EQ(j["statistics"]["notes"]["specNotes"]["neutral"], 1);
  // Ties the separate total to the one in the statistics table, so the two cannot drift apart
  // whatever the fixture holds.
  EXPECT_EQ(j["standardRefTotal"], j["statistics"]["total"]["other"]["standardRefs"]);
  // A reference into j, taken from the end of the list: a standard that sorts or is added after
  // XYZ-42 would change what is checked here.
  const nlohmann::json& hand = j["standards"]["items"].back();
  EXPECT_EQ(hand["key"], "XYZ-42");
  // Three plain strings make a JSON array, unlike the pairs in the header test. All three edition
  // places are present even when just the first is filled.
  EXPECT_EQ(hand["editions"], nlohmann::json({"2004", "", ""}));
  EXPECT_EQ(hand["separatorKind"], 1);
  EXPECT_EQ(j["englishReferences"]["items"][0]["title"], "Structural Concrete");
  EXPECT_EQ(j["frenchReferences"]["generalCount"], 1);
  EXPECT_EQ(j["frenchReferences"]["items"][0]["title"], "B\u00e9ton de structure");
}

}  // namespace
