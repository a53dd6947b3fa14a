// zeqtool project xref: the cited sections and standards of a project made with zeqtool,
// as report blocks and as JSON.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/store/header_test_texts.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using header_test::line;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;

// Builds sections from text helpers, stores them in a scratch project with zeqtool, then runs its
// cross-reference command and compares the report, the JSON and the errors. The sections are laid
// out so that counts, titles and part flags differ from one to the next, which lets the expected
// output show where each value came from. Tests that read results must add their sections first,
// and the order of adding is the order they expect back.
std::string sectionFile(std::string_view title, std::string_view number, std::string_view body) {
  return header_test::layoutOneSection(title, number, body);
}
std::string item(std::string_view text) { return header_test::levelOneItem(text); }
std::string part(int n, std::string_view title) { return header_test::partLines(n, title); }

// Closes each section's block in the report, also the last one and one with no citations.
const std::string kRule(79, '-');

class ZeqtoolXref : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolXref() : ProjectFixture("xref") {}
  // The entry's title, "Entry " and the number, is kept different from the title inside the text,
  // so a test can tell which of the two was printed.
  void addSection(const std::string& number, const std::string& text) {
    const fs::path path = dir_ / ("section" + std::to_string(++added_) + ".mas");
    zeqtool_test::writeFile(path, text);
    ok({"project", "add", project_, "--number", number, "--title", "Entry " + number, "--text", path.string()});
  }
  // Two sections that cite, one that cites nothing.
  void addThree() {
    // 01 45 00 is cited in both parts under two titles: the expected result is a count of 2, the
    // first title "Quality" and inPart1 true. The title's 0x82 bytes must come out as C3 A9. A hex
    // escape runs on through any hex digit after it, so a title with such a letter next needs its
    // literal split.
    addSection("03 30 00",
               sectionFile("B\x82ton coul\x82", "Section 03 30 00",
                           part(1, "GENERAL") +
                               item("[Section 01 45 00 - Quality] and [Section 01 33 00 - Submittals]") +
                               item("Cure to CSA A23.1.") + part(2, "PRODUCTS") + item("[Section 01 45 00 - Again]")));
    // The bare [01 33 00] carries no title and stands in part 2, so it gives an empty title and
    // inPart1 false.
    addSection("05 12 00",
               sectionFile("Steel", "Section 05 12 00", part(2, "PRODUCTS") + item("To CSA G40.21 and [01 33 00].")));
    addSection("09 91 00", sectionFile("Painting", "Section 09 91 00", part(1, "GENERAL") + item("Nothing.")));
  }

  int added_ = 0;
};

TEST_F(ZeqtoolXref, PrintsEachSectionsReportBlock) {
  addThree();
  const std::string before = readFile(project_);
  const RunResult r = ok({"project", "xref", project_});
  // The shipped English strings; the ANSI title comes out as UTF-8.
  const std::string expected =
      "\nSection 03 30 00  B\xC3\xA9ton coul\xC3\xA9\n\nCited sections (times cited, number, title):\n" "1 x  01 33 00  Submittals\n2 x  01 45 00  Quality\n\n" +
      kRule + "\n" + "\nSection 05 12 00  Steel\n\nCited sections (times cited, number, title):\n1 x  01 33 00  \n\n" +
      kRule + "\n" + "\nSection 09 91 00  Painting\n\n" + kRule + "\n";
  // The whole output is compared, spaces included: the untitled 01 33 00 keeps the two spaces
  // after its number. 01 33 00 is listed before 01 45 00 although the text cites it second, and
  // the section without citations has no list heading.
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(readFile(project_), before) << "the project is only read";
}

TEST_F(ZeqtoolXref, JsonGivesReferencesAndStandardsPerSection) {
  addThree();
  const RunResult r = ok({"project", "xref", project_, "--json"});
  const nlohmann::json j = nlohmann::json::parse(r.out);
  // This reference is const, and indexing a const json with a missing element or key is undefined,
  // so the size is asserted before any element is read.
  const nlohmann::json& s = j.at("sections");
  ASSERT_EQ(s.size(), 3u);

  EXPECT_EQ(s[0]["number"], "03 30 00");
  EXPECT_EQ(s[0]["title"], "B\xC3\xA9ton coul\xC3\xA9");
  EXPECT_EQ(s[0]["result"], 0);
  // The values are compared as JSON, so the order of the keys is free but the order of the
  // references counts.
  EXPECT_EQ(s[0]["references"],
            nlohmann::json::parse(R"([{"number":"01 33 00","count":1,"title":"Submittals","inPart1":true},
                                      {"number":"01 45 00","count":2,"title":"Quality","inPart1":true}])"));
  // The full stop that ends the sentence "Cure to CSA A23.1." is not part of the standard's
  // number.
  EXPECT_EQ(s[0]["standards"], nlohmann::json::parse(R"([{"number":"CSA A23.1","count":1,"inPart1":true}])"));

  EXPECT_EQ(s[1]["number"], "05 12 00");
  EXPECT_EQ(s[1]["references"],
            nlohmann::json::parse(R"([{"number":"01 33 00","count":1,"title":"","inPart1":false}])"));
  EXPECT_EQ(s[1]["standards"], nlohmann::json::parse(R"([{"number":"CSA G40.21","count":1,"inPart1":false}])"));

  EXPECT_EQ(s[2]["number"], "09 91 00");
  EXPECT_TRUE(s[2]["references"].empty());
  EXPECT_TRUE(s[2]["standards"].empty());
}

TEST_F(ZeqtoolXref, ASectionWhoseHeaderCannotBeReadFailsTheRun) {
  // A readable section goes in first, to show that its result is still given when the next one
  // fails.
  addSection("01 11 00", sectionFile("Summary", "Section 01 11 00", part(1, "GENERAL") + item("[01 33 00]")));
  // The bottom rule follows the top one: no header.
  addSection("01 12 00", header_test::formatLine() + line('\0', "A-ZEQ011200++") + header_test::rule(72) +
                             header_test::rule(72) + part(1, "GENERAL") + item("[01 33 00]"));
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> args{"project", "xref", project_};
    if (json) args.push_back("--json");
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("section 01 12 00"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rc=-64"), std::string::npos) << r.err;
    if (!json) {
      EXPECT_NE(r.out.find("Section 01 11 00  Summary"), std::string::npos) << r.out;
      continue;
    }
    // Standard output must still parse although the run failed. The unreadable section keeps its
    // place in the list, with the same code as on stderr.
    const nlohmann::json j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["sections"].size(), 2u);
    EXPECT_EQ(j["sections"][0]["result"], 0);
    EXPECT_EQ(j["sections"][1]["result"], -64);
    EXPECT_EQ(j["sections"][1]["number"], "01 12 00");
    // With no header to take a title from, the one given to the project entry is used.
    EXPECT_EQ(j["sections"][1]["title"], "Entry 01 12 00");
  }
}

TEST_F(ZeqtoolXref, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // Nothing here creates a.spp or b.spp: the arguments alone are refused, with status 2, where a
  // missing project gives 1.
  const Case cases[] = {
      {{"project", "xref"}, "no FILE given"},
      {{"project", "xref", "a.spp", "b.spp"}, "more than one FILE"},
      {{"project", "xref", "a.spp", "--number", "1"}, "unknown option '--number'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
  }
}

TEST_F(ZeqtoolXref, AMissingProjectFails) {
  const RunResult r = run({"project", "xref", (dir_ / "none.spp").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "project xref: " + (dir_ / "none.spp").string() + ": does not exist, rc=-42\n");
}

}  // namespace
