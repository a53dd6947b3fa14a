// zeqtool project uppercase-titles and project renumber on a project made with zeqtool:
// what they print, what they leave in the project file, and how they fail.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/store/header_test_texts.hpp"
#include "tests/store/section_titles_fixture.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using header_test::line;
using header_test::row;
using zeqtool_test::RunResult;

// The byte expected between the digit pairs of a citation after renumbering, where a plain space
// would let the search fail.
const std::string kHard(1, '\xB0');

// Builds a section as native text: three header rows with the given title and number, then a body
// with one article. The title and number stand only in the header, while the items carry the
// citations that a test needs.
std::string sectionText(const std::string& title, const std::string& number, const std::vector<std::string>& items) {
  const std::vector<std::string> rows{row({{1, "Master guide text"}, {27, title}, {57, number}}),
                                      row({{1, "Standard work texts"}, {57, "Page  1"}}),
                                      row({{1, "ZEQ edition 1"}, {57, "2005-05-17"}})};
  // The article heading "1.1  Summary" is in mixed case on purpose, so that the uppercase tests
  // can see a change in the body as well as in the header.
  std::string body = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") +
                     line('\0', row({{1, "1.1  Summary"}, {22, ".1   Work of this section."}}));
  // Item .1 is already part of the fixed body, so the caller's items start at .2: {"Text."}
  // becomes ".2   Text."
  int n = 2;
  for (const std::string& item : items) body += line('\x02', "." + std::to_string(n++) + "   " + item);
  return header_test::nativeText(rows, body);
}

// Works on a project made by the tool itself; each command is a new process, so a test sees only
// what the one before left in the file.
class ZeqtoolRewrite : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolRewrite() : ProjectFixture("rewrite") {}
  void SetUp() override {
    ProjectFixture::SetUp();
    // Only the path is set here. The table exists once a test calls makeTable, so the uppercase
    // and usage tests run without one.
    xref_ = (dir_ / "SectXref.mdb").string();
  }
  // The number given here files the section in the project, apart from the number written inside
  // its text, so a caller has to pass the same one in both places. It also names the text file.
  void addSection(const std::string& number, const std::string& text) {
    const fs::path file = dir_ / ("s" + number + ".mas");
    zeqtool_test::writeFile(file, text);
    ok({"project", "add", project_, "--number", number, "--text", file.string()});
  }
  // The stored text of the live section of that number.
  std::string textOf(const std::string& number) { return ok({"project", "text", project_, "--number", number}).out; }
  void makeTable() {
    // Only 01330 and 01400 are known; the tests use 09999 and 01777 as numbers that the table
    // lacks. The two English titles of 01400 differ, so the reports show which of them was used.
    zeq::testing::makeSectionTitlesDatabase(xref_, {{"01330", "013300", "Submittal Procedures", "Soumissions",
                                                     "Submittal Procedures", "Soumissions", 0, 0, 0},
                                                    {"01400", "014000", "Quality Requirements", "Qualit\xC3\xA9",
                                                     "Quality Requirements and Tests", "Qualit\xC3\xA9", 0, 0, 0}});
  }

  std::string xref_;
};

TEST_F(ZeqtoolRewrite, UppercaseTitlesOfEverySectionLastsInTheFile) {
  addSection("01330", sectionText("Submittal Procedures", "Section 01330", {"Text."}));
  addSection("01400", sectionText("Quality Requirements", "Section 01400", {"Text."}));
  const RunResult r = ok({"project", "uppercase-titles", project_});
  // One line for each section, in project order, with its own result code.
  EXPECT_EQ(r.out, "01330 rc=0\n01400 rc=0\n");
  // A new run of the tool reads the committed project.
  EXPECT_NE(textOf("01330").find("SUBMITTAL PROCEDURES"), std::string::npos);
  EXPECT_NE(textOf("01400").find("QUALITY REQUIREMENTS"), std::string::npos);
  EXPECT_NE(textOf("01400").find("1.1  SUMMARY"), std::string::npos);
}

TEST_F(ZeqtoolRewrite, UppercaseTitlesOfOneSection) {
  addSection("01330", sectionText("Submittal Procedures", "Section 01330", {"Text."}));
  addSection("01400", sectionText("Quality Requirements", "Section 01400", {"Text."}));
  EXPECT_EQ(ok({"project", "uppercase-titles", project_, "--number", "01400"}).out, "01400 rc=0\n");
  // The section that was not named must keep its mixed case.
  EXPECT_NE(textOf("01330").find("Submittal Procedures"), std::string::npos);
  EXPECT_NE(textOf("01400").find("QUALITY REQUIREMENTS"), std::string::npos);

  // A number that matches no section is a failure with status 1, not a run that changes nothing
  // and succeeds.
  const RunResult missing = run({"project", "uppercase-titles", project_, "--number", "09999"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no live section numbered \"09999\""), std::string::npos) << missing.err;
}

// Covers a section's own number, a citation the table can resolve, one it cannot, and a section
// that already has a six-digit number.
TEST_F(ZeqtoolRewrite, RenumberAProjectWithOneReport) {
  makeTable();
  addSection("01330", sectionText("Submittal Procedures", "Section 01330",
                                  {"See [Section 01400 - Quality Requirements].", "And [Section 09999 - Other]."}));
  addSection("01400", sectionText("Quality Requirements", "Section 01400", {"See [Section 01330 - Submittals]."}));
  // Already renumbered: its number has six digits and is left out.
  addSection("01 45 00", sectionText("Quality Control", "Section 01 45 00", {"Text."}));
  const RunResult r = ok({"project", "renumber", project_, "--xref", xref_});
  // Finding the text at position 0 means that the output starts with it; what follows the comma is
  // not compared.
  EXPECT_EQ(r.out.rfind("Section renumbering report, ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Renumbering of section 01330\n\t\t\tSection 01330  ->  01 33 00  Submittal Procedures"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 x  01400  ->  01 40 00  (auto) Quality Requirements and Tests"), std::string::npos) << r.out;
  // The table has no title for 09999, so the report shows the one written in the citation.
  EXPECT_NE(r.out.find("1 x  09999  ->  unknown   Other"), std::string::npos) << r.out;
  // The result lines come after the report and name the sections by their old numbers, although
  // the file by now holds the new ones.
  EXPECT_NE(r.out.find("\n01330 rc=0\n01400 rc=0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("01 45 00 rc="), std::string::npos) << r.out;

  // The lookup uses the new number, so it fails unless the project's record was renumbered along
  // with the text.
  const std::string first = textOf("01 33 00");
  EXPECT_NE(first.find("Section 01 33 00"), std::string::npos);
  EXPECT_NE(first.find("[Section 01" + kHard + "40" + kHard + "00 - Quality"), std::string::npos);
  EXPECT_NE(textOf("01 40 00").find("Quality Requirements and"), std::string::npos);
}

// The whole output is compared, which also shows that a single section gets its block without the
// report heading of a full run.
TEST_F(ZeqtoolRewrite, RenumberOneSectionPrintsItsBlock) {
  makeTable();
  addSection("01330",
             sectionText("Submittal Procedures", "Section 01330", {"See [Section 01400 - Quality Requirements]."}));
  const RunResult r = ok({"project", "renumber", project_, "--xref", xref_, "--number", "01330"});
  EXPECT_EQ(r.out,
            "Renumbering of section Section 01330  ->  01 33 00  Submittal Procedures\n\n"
            "Cited sections given a new number:\n"
            "1 x  01400  ->  01 40 00  (auto) Quality Requirements and Tests\n"
            "01330 rc=0\n");
  EXPECT_NE(textOf("01 33 00").find("Section 01 33 00"), std::string::npos);
}

// One section failing does not undo the others: the run exits with 1, yet 01330 is renumbered and
// saved while 01777 stays as it was.
TEST_F(ZeqtoolRewrite, RenumberFailuresExitNonZero) {
  makeTable();
  addSection("01330", sectionText("Submittal Procedures", "Section 01330", {"Text."}));
  addSection("01777", sectionText("Unknown", "Section 01777", {"Text."}));

  // Stdout carries the code of each section, here -52 for 01777, and stderr carries the reason in
  // words.
  const RunResult notFound = run({"project", "renumber", project_, "--xref", xref_});
  EXPECT_EQ(notFound.status, 1);
  EXPECT_NE(notFound.err.find("Section number 01777 not found."), std::string::npos) << notFound.err;
  EXPECT_NE(notFound.out.find("01777 rc=-52\n"), std::string::npos) << notFound.out;
  // The section that could be renumbered was, and stays so.
  EXPECT_NE(notFound.out.find("01330 rc=0\n"), std::string::npos) << notFound.out;
  EXPECT_NE(textOf("01 33 00").find("Section 01 33 00"), std::string::npos);
  EXPECT_NE(textOf("01777").find("Section 01777"), std::string::npos);

  // Can name 01777 again because the run before left it under its old number. A missing table
  // gives another code, -54, and no report block at all.
  const RunResult noTable =
      run({"project", "renumber", project_, "--xref", (dir_ / "missing.mdb").string(), "--number", "01777"});
  EXPECT_EQ(noTable.status, 1);
  EXPECT_NE(noTable.err.find("missing.mdb does not exist"), std::string::npos) << noTable.err;
  EXPECT_EQ(noTable.out, "01777 rc=-54\n");
}

// Mistakes in the command line exit with 2, apart from the 1 of a command that was understood but
// failed.
TEST_F(ZeqtoolRewrite, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The table at xref_ is never made in this test, so the second case must complain of the missing
  // FILE and not of the table. In the last case the option stands at the end with nothing after
  // it.
  const std::vector<Case> cases{
      {{"project", "renumber", project_}, "--xref SECTXREF_DB is needed"},
      {{"project", "renumber", "--xref", xref_}, "no FILE given"},
      {{"project", "uppercase-titles", project_, "--xref", xref_}, "unknown option '--xref'"},
      {{"project", "uppercase-titles", project_, "--number"}, "needs a value"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
