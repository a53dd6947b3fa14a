// zeqtool titles import-xref: a cross-walk loaded from CSV that the renumbering then
// reads, the bad lines named with their numbers and nothing written, and its usage.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/store/header_test_texts.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using header_test::line;
using header_test::row;
using zeqtool_test::RunResult;

// Writes small CSV files, runs the real zeqtool on them and checks its exit status, what it prints
// and what it leaves on disk. The tests share two paths in the fixture's folder: csv() fills the
// input file, and db() names the database without creating it, so whether that file exists tells
// if an import wrote anything. Runs expected to fail go through run(), and the test then checks
// the status itself.
const std::string kHeader =
    "MF_1995,MF_2004,ETitle_1995,FTitle_1995,ETitle_2004,FTitle_2004,Duplicate_1995,EChange,FChange\r\n";

class ZeqtoolTitles : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolTitles() : ProjectFixture("titles") {}
  // Every call rewrites the same xref.csv and returns the same path, so an earlier CSV is gone
  // once the next is made. Each must be imported before csv() is called again.
  std::string csv(const std::string& bytes) {
    const std::string path = (dir_ / "xref.csv").string();
    zeqtool_test::writeFile(path, bytes);
    return path;
  }
  std::string db() const { return (dir_ / "SectXref.mdb").string(); }
};

TEST_F(ZeqtoolTitles, ALoadedCrossWalkRenumbersASection) {
  // The second row's 2004 title differs from its 1995 one, so finding "Plumbing Fixtures; Trim" in
  // the later output shows that the 2004 column was read. Its quotes belong to the CSV and not to
  // the title.
  const std::string file = csv(
      kHeader +
      "01330,013300,Submittal Procedures,Soumissions,Submittal Procedures,Soumissions,0,0,0\r\n" "15400,224000,Plumbing Fixtures,Plomberie,\"Plumbing Fixtures; Trim\",Plomberie,0,0,0\r\n");
  const RunResult loaded = ok({"titles", "import-xref", file, db()});
  EXPECT_EQ(loaded.out, "2 row(s) of " + file + " loaded into " + db() + " (a new file)\n");
  EXPECT_EQ(loaded.err, "");

  const std::vector<std::string> rows{row({{1, "Master guide text"}, {27, "Plumbing Fixtures"}, {57, "Section 15400"}}),
                                      row({{1, "Standard work texts"}, {57, "Page  1"}}),
                                      row({{1, "ZEQ edition 1"}, {57, "2005-05-17"}})};
  // The body cites 01330 while the section itself is 15400, so one renumbering needs both rows:
  // 15400 gives 22 40 00 and the citation gives 01 33 00.
  const std::string body = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") +
                           line('\0', row({{1, "1.1  Summary"}, {22, ".1   See [Section 01330 - Forms]."}}));
  const fs::path section = dir_ / "s15400.mas";
  zeqtool_test::writeFile(section, header_test::nativeText(rows, body));
  ok({"project", "add", project_, "--number", "15400", "--text", section.string()});
  const RunResult renumbered = ok({"project", "renumber", project_, "--xref", db(), "--number", "15400"});
  EXPECT_NE(renumbered.out.find("22 40 00"), std::string::npos) << renumbered.out;
  EXPECT_NE(renumbered.out.find("Plumbing Fixtures; Trim"), std::string::npos) << renumbered.out;
  EXPECT_NE(renumbered.out.find("01 33 00"), std::string::npos) << renumbered.out;

  // Loaded again from other rows: the file keeps only those.
  const RunResult again = ok({"titles", "import-xref", csv(kHeader + "09250,092900,G,P,G,P,0,0,0\n"), db()});
  // The new CSV has one data row, ended by a bare LF where the first load used CR LF. The count is
  // 1, not 3, because the two earlier rows are not added in.
  EXPECT_NE(again.out.find("1 row(s)"), std::string::npos);
  EXPECT_NE(again.out.find("(its rows replaced)"), std::string::npos) << again.out;
}

TEST_F(ZeqtoolTitles, EveryBadLineIsNamedAndNothingIsWritten) {
  const std::string file = csv(kHeader + "01330,013300,A,B,C,D,0,0,0\r\n" + "0133,013300,A,B,C,D,0,0,0\r\n" +
                               "01340,013400,A,B,C,D,0,0\r\n" + "01350,013500,A,B,C,D,0,0,0\r\n");
  const RunResult r = run({"titles", "import-xref", file, db()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file + ":3: the 1995 number \"0133\" is not five digits, or a letter A-G or Z and four digits\n" +
                       file + ":4: 8 fields, not the 9 the first line names\n" +
                       "titles import-xref: 2 bad line(s) in " + file + "; nothing was written to " + db() +
                       ", rc=-53\n");
  // The two good rows must not be stored either: one bad line is enough to keep the database from
  // being created.
  EXPECT_FALSE(fs::exists(db()));
}

TEST_F(ZeqtoolTitles, WhatCannotBeReadOrWrittenIsSaid) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of what it says
  };
  zeqtool_test::writeFile(dir_ / "other.mdb", "not a database");
  const std::string good = csv(kHeader + "01330,013300,A,B,C,D,0,0,0\n");
  // Status 1 is for a well-formed command that fails at its work, 2 for a command line that is
  // itself refused.
  const Case cases[] = {
      {"a missing CSV", {"titles", "import-xref", (dir_ / "absent.csv").string(), db()}, 1, "rc=-40"},
      {"a file that is no database",
       {"titles", "import-xref", good, (dir_ / "other.mdb").string()},
       1,
       "is not a SQLite database; it was left as it is; nothing was written to"},
      {"a folder that does not exist",
       {"titles", "import-xref", good, (dir_ / "none/SectXref.mdb").string()},
       1,
       "does not exist"},
      {"one file only", {"titles", "import-xref", good}, 2, "'titles import-xref' takes CSV and DB"},
      {"an option", {"titles", "import-xref", good, db(), "--force"}, 2, "unknown option '--force'"},
      {"another subcommand", {"titles", "export-xref", good, db()}, 2, "unknown subcommand 'titles export-xref'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // The last two cases pass a good CSV and a usable database path, so only the refusal of their
  // arguments keeps this file from appearing.
  EXPECT_FALSE(fs::exists(db()));
  EXPECT_EQ(zeqtool_test::readFile(dir_ / "other.mdb"), "not a database");
}

TEST_F(ZeqtoolTitles, HelpNamesTheColumns) {
  const RunResult r = ok({"titles", "import-xref", "--help"});
  EXPECT_NE(r.out.find("usage: zeqtool titles import-xref CSV DB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MF_1995,MF_2004,ETitle_1995,FTitle_1995"), std::string::npos) << r.out;
  const RunResult all = ok({"--help"});
  EXPECT_NE(all.out.find("zeqtool titles import-xref CSV DB"), std::string::npos);
}

}  // namespace
