// A cross-walk loaded from a CSV file: what the reader takes and what it names as a bad
// line, and that the database gets every row or none, the values as text.

#include "store/section_titles_import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "store/section_titles_set.hpp"
#include "tests/store/project_files.hpp"
#include "tests/store/section_titles_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq {
namespace {

using testing_support::ScratchDir;

// The names row in the order the reader asks for, with its own LF so that a case can append rows
// directly. Duplicate_1995 stands before the two change flags here, while SectionTitlesRow and the
// shipped table have it last, so flags can't be copied from one list to the other unchanged.
const std::string kHeader =
    "MF_1995,MF_2004,ETitle_1995,FTitle_1995,ETitle_2004,FTitle_2004,Duplicate_1995,EChange,FChange\n";

// One expected row, flat so that a case can write it as a brace list. The members follow the CSV's
// column order, and line is the row's place in the file counted from 1.
struct Row {
  std::string mf1995, mf2004, e1995, f1995, e2004, f2004;
  bool duplicate = false, eChange = false, fChange = false;
  int line = 0;
  // Compares line as well, so a row with the right texts but a miscounted line fails its case.
  bool operator==(const Row&) const = default;
};

// Lets GoogleTest print a row that differs; it must stay in Row's namespace to be found. The three
// flags run together as digits in the order duplicate, eChange, fChange, so 010 means that only
// eChange is set.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{line " << r.line << ": " << r.mf1995 << ", " << r.mf2004 << ", " << r.e1995 << ", " << r.f1995 << ", "
            << r.e2004 << ", " << r.f2004 << ", " << r.duplicate << r.eChange << r.fChange << "}";
}

// Copies the reader's rows into Row by position. The three flags are neighbouring bools, so a
// swapped pair would still compile; keep this order equal to Row's.
std::vector<Row> rowsOf(const CrossWalkFile& f) {
  std::vector<Row> out;
  for (const CrossWalkRow& r : f.rows)
    out.push_back({r.mf1995, r.mf2004, r.eTitle1995, r.fTitle1995, r.eTitle2004, r.fTitle2004, r.duplicate1995,
                   r.eChange, r.fChange, r.line});
  return out;
}

// Joins the problems as one "line: text" entry each. No problems give an empty string, so the
// result serves both as a value to compare with "" and as the message of a failed check.
std::string problemsOf(const CrossWalkFile& f) {
  std::string out;
  for (const CrossWalkProblem& p : f.problems) out += std::to_string(p.line) + ": " + p.text + "\n";
  return out;
}

TEST(CrossWalkCsv, ReadsTheRowsOfAGoodFile) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<Row> rows;
  };
  // A \x escape takes in every hex digit after it, so a literal is split where the next letter is
  // one, as in "D\xC3\xA9" "frichage". The byte-order mark case cuts the LF off kHeader to put CR
  // LF in its place. The 255-character title is the longest that is taken; the test below has 256
  // refused.
  const Case cases[] = {
      {"plain rows, LF",
       kHeader + "03300,033000,Concrete,B\xC3\xA9ton,Cast Concrete,B\xC3\xA9ton coul\xC3\xA9,0,1,0\n",
       {{"03300", "033000", "Concrete", "B\xC3\xA9ton", "Cast Concrete", "B\xC3\xA9ton coul\xC3\xA9", false, true,
         false, 2}}},
      {"CR LF, a byte-order mark, no line end at the end, empty flags",
       "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) + "\r\n15400,224000,A,B,C,D,,,1",
       {{"15400", "224000", "A", "B", "C", "D", false, false, true, 2}}},
      {"quoted fields keep commas, quotes and semicolons as text",
       kHeader + "01330,013300,\"Forms, \"\"Shop\"\" Drawings; Samples\",\"'; DROP TABLE Xref; --\",x,y,0,0,0\n",
       {{"01330", "013300", "Forms, \"Shop\" Drawings; Samples", "'; DROP TABLE Xref; --", "x", "y", false, false,
         false, 2}}},
      {"blanks around fields go, inside quotes they stay; blank lines are passed over",
       "\n  \n" + kHeader + "\n 03300 , 033000 ,  Concrete  , \"  B\xC3\xA9ton \" ,C,D, 0 ,1 , 1\n\n",
       {{"03300", "033000", "Concrete", "  B\xC3\xA9ton ", "C", "D", false, true, true, 5}}},
      {"the column names in brackets and any case",
       "[mf_1995],[MF_2004],etitle_1995,FTITLE_1995,[ETitle_2004],FTitle_2004,duplicate_1995,echange,fchange\n" "A1234,012340,Lettered,Lettr\xC3\xA9,L,L,0,0,0\n",
       {{"A1234", "012340", "Lettered", "Lettr\xC3\xA9", "L", "L", false, false, false, 2}}},
      {"quoted numbers, and a second row",
       kHeader + "\"01330\",\"013300\",A,B,C,D,0,0,0\n09250,092900,\"Gypsum\",Pl\xC3\xA2tre,G,P,0,0,0\n",
       {{"01330", "013300", "A", "B", "C", "D", false, false, false, 2},
        {"09250", "092900", "Gypsum", "Pl\xC3\xA2tre", "G", "P", false, false, false, 3}}},
      {"an old number again on a row marked as a duplicate",
       kHeader +
           "02200,312000,Site,Site,Earth,Terre,0,0,0\n02200,311000,Site,Site,Clearing,D\xC3\xA9" "frichage,1,0,0\n",
       {{"02200", "312000", "Site", "Site", "Earth", "Terre", false, false, false, 2},
        {"02200", "311000", "Site", "Site", "Clearing",
         "D\xC3\xA9" "frichage", true, false, false, 3}}},
      {"characters both code pages keep, a title of 255",
       kHeader + "01330,013300,\xC2\xBD \xC3\xA9 \xC2\xA0 \xE2\x80\x9Cq\xE2\x80\x9D," + std::string(255, 'x') +
           ",x,y,0,0,0\n",
       {{"01330", "013300", "\xC2\xBD \xC3\xA9 \xC2\xA0 \xE2\x80\x9Cq\xE2\x80\x9D", std::string(255, 'x'), "x", "y",
         false, false, false, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CrossWalkFile f = readCrossWalkCsv(c.csv);
    // Compared as text and before the rows, so that a refused line shows the reader's own words.
    EXPECT_EQ(problemsOf(f), "");
    EXPECT_EQ(rowsOf(f), c.rows);
  }
}

// Checks the number of problems, the line of each and a part of its text. A line with several
// faults still counts once: "033,0330,,B,C,D,0,x,0" has four, and they are expected in one text,
// joined by semicolons.
TEST(CrossWalkCsv, NamesEachBadLineWithWhatIsWrong) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::pair<int, std::string>> problems;  // line, a part of its text
  };
  const std::string good = "03300,033000,A,B,C,D,0,0,0\n";
  const Case cases[] = {
      {"an empty file", "", {{1, "the file is empty"}}},
      {"blank lines only", "\n \r\n", {{1, "the file is empty"}}},
      {"columns in another order",
       "MF_2004,MF_1995,ETitle_1995,FTitle_1995,ETitle_2004,FTitle_2004,Duplicate_1995,EChange,FChange\n" + good,
       {{1, "in this order; it reads \"MF_2004,MF_1995,"}}},
      {"a column missing from the names", "MF_1995,MF_2004\n" + good, {{1, "must name the columns MF_1995,MF_2004,"}}},
      {"names and no row", kHeader, {{1, "no row follows"}}},
      {"too few fields", kHeader + "03300,033000,A,B,C,D,0,0\n", {{2, "8 fields, not the 9"}}},
      {"too many fields", kHeader + "03300,033000,A,B,C,D,0,0,0,\n", {{2, "10 fields"}}},
      {"old numbers",
       kHeader + "0330,033000,A,B,C,D,0,0,0\nX1234,033000,A,B,C,D,0,0,0\na1234,033000,A,B,C,D,0,0,0\n",
       {{2, "the 1995 number \"0330\" is not five digits"},
        {3, "the 1995 number \"X1234\""},
        {4, "the 1995 number \"a1234\""}}},
      {"new numbers",
       kHeader + "03300,03 30 00,A,B,C,D,0,0,0\n03310,0330000,A,B,C,D,0,0,0\n",
       {{2, "the 2004 number \"03 30 00\" is not six digits without blanks"}, {3, "\"0330000\""}}},
      {"an empty title", kHeader + "03300,033000,A,B,,D,0,0,0\n", {{2, "ETitle_2004 is empty"}}},
      {"a flag that is no 0 or 1",
       kHeader + "03300,033000,A,B,C,D,yes,0,2\n",
       {{2, "Duplicate_1995 is \"yes\": write 1 for yes, 0 or nothing for no; FChange is \"2\""}}},
      {"every fault of a line in one problem",
       kHeader + "033,0330,,B,C,D,0,x,0\n",
       {{2,
         "the 1995 number \"033\" is not five digits, or a letter A-G or Z and four digits; the 2004 number " "\"0330\" is not six digits without blanks; ETitle_1995 is empty; EChange is \"x\""}}},
      {"a character Windows-1252 lacks",
       kHeader + "03300,033000,A,\xC4\x80,C,D,0,0,0\n",
       {{2, "FTitle_1995 holds \xE2\x80\x9C\xC4\x80\xE2\x80\x9D, a character the table cannot keep"}}},
      {"a character section text lacks",
       kHeader + "03300,033000,A,B,C,\xE2\x82\xAC 5,0,0,0\n",
       {{2, "FTitle_2004 holds \xE2\x80\x9C\xE2\x82\xAC\xE2\x80\x9D, a character section text cannot keep"}}},
      {"bytes that are not UTF-8", kHeader + "03300,033000,B\xE9ton,B,C,D,0,0,0\n", {{2, "ETitle_1995 is not UTF-8"}}},
      {"control characters, a tab too",
       kHeader + "03300,033000,A\tB,B,C,D,0,0,0\n" + "03310,033100,A\x01,B,C,D,0,0,0\n",
       {{2, "ETitle_1995 holds a control character"}, {3, "ETitle_1995 holds a control character"}}},
      {"a line break inside quotes",
       kHeader + "03300,033000,\"A\nB\",B,C,D,0,0,0\n" + good,
       {{2, "ETitle_1995 holds a line break"}}},
      {"a title longer than the table keeps",
       kHeader + "03300,033000," + std::string(256, 'x') + ",B,C,D,0,0,0\n",
       {{2, "ETitle_1995 is 256 characters long, more than the 255 the table keeps"}}},
      {"a quote inside an unquoted field",
       kHeader + "03300,033000,12\" Pipe,B,C,D,0,0,0\n" + good,
       {{2, "a quote stands inside a field that does not start with one"}}},
      {"text after a closing quote",
       kHeader + "03300,033000,\"Pipe\" 12,B,C,D,0,0,0\n",
       {{2, "text follows the closing quote"}}},
      {"a quote never closed",
       kHeader + good + "03310,033100,\"Open,B,C,D,0,0,0\n03320,033200,A,B,C,D,0,0,0\n",
       {{3, "the quote opened on line 3 is never closed"}}},
      {"an old number on two rows",
       kHeader + good + "03310,033100,A,B,C,D,0,0,0\n03300,033001,A,B,C,D,0,0,0\n",
       {{4, "the 1995 number 03300 is on line 2 already; the renumbering reads only the first"}}},
      {"old numbers compare as the table does",
       kHeader + "A1234,012340,A,B,C,D,0,0,0\nA1234,012341,A,B,C,D,0,0,0\n",
       {{3, "the 1995 number A1234 is on line 2 already"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CrossWalkFile f = readCrossWalkCsv(c.csv);
    // Must stop the test here, because the loop below indexes f.problems by the expected count and
    // would read past the end of a shorter list.
    ASSERT_EQ(f.problems.size(), c.problems.size()) << problemsOf(f);
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(f.problems[i].line, c.problems[i].first) << problemsOf(f);
      // Looks for a part only, so the wording around it may change without breaking the case.
      EXPECT_NE(f.problems[i].text.find(c.problems[i].second), std::string::npos) << problemsOf(f);
    }
  }
}

// ---- Into the database ----

class CrossWalkImportTest : public ::testing::Test {
 protected:
  // Returns the full path, so a test can hand the new file straight to importCrossWalk.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder / name;
    testing_support::writeFile(path, bytes);
    return path;
  }
  // Only names the file. Nothing exists there until a test or an import makes it, and several
  // tests depend on that.
  std::string dbPath() const { return folder / "SectXref.mdb"; }
  // What one seek gives back for one language. The flag starts at -1, which is neither of the
  // values a stored flag has here, so a seek that leaves it unset can't pass for 0.
  struct Seen {
    std::string field0, field1, oldTitle, newTitle;
    int flag = -1;
    bool operator==(const Seen&) const = default;
  };
  // The row the renumbering would find for `key`, in ANSI as it reads it.
  std::optional<Seen> seek(const std::string& key, int french) {
    std::string reason;
    // Opens the file afresh on every call, so the answer comes from what the import left on disk
    // and not from a record set that was already open.
    std::unique_ptr<CDAOSectionTitlesSet> set = openSectionTitlesSet(dbPath(), &reason);
    // EXPECT and a separate return, because ASSERT can't be used in a function that returns a
    // value.
    EXPECT_NE(set, nullptr) << reason;
    if (!set) return std::nullopt;
    Seen s;
    const int found = seekSectionTitleByOldNumber(*set, french, kSectionTitlesIndex, key, s.field0, s.field1,
                                                  s.oldTitle, s.newTitle, s.flag);
    // Closed before the result is looked at, so that a miss and a hit both release the file.
    closeSectionTitlesSet(std::move(set));
    if (found != 1) return std::nullopt;
    return s;
  }
  // GoogleTest builds a new fixture object for each test, so no test sees another's files.
  ScratchDir folder;
};

// The values are picked to break if they were treated as anything but text: numbers with a leading
// zero, a semicolon, doubled quotes and a piece of SQL. All must come back unchanged apart from
// the encoding, where the two UTF-8 bytes C3 A9 become the single byte E9.
TEST_F(CrossWalkImportTest, AMissingDatabaseIsMadeWithEveryRowAsText) {
  const std::string csv = write(
      "x.csv", kHeader +
                   "03300,033000,\"Concrete; Forms\",\"B\xC3\xA9ton \"\"coul\xC3\xA9\"\"\",Cast Concrete,"
                   "\"'); DROP TABLE [Xref]; --\",0,1,1\n"
                   "15400,224000,Plumbing Fixtures,Appareils de plomberie,Plumbing Fixtures,Appareils sanitaires,0,0,1\n");
  const CrossWalkImport r = importCrossWalk(csv, dbPath());
  ASSERT_EQ(r.code, 0) << r.reason;
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.rows, 2u);
  EXPECT_TRUE(r.created);
  // The flag follows the language asked for. Row 15400 ends in 0,0,1, so only FChange is set: the
  // French seek gives 1 and the English one 0. Row 03300 has both set and gives 1 each time.
  EXPECT_EQ(seek("03300", 0), (Seen{"03300", "033000", "Concrete; Forms", "Cast Concrete", 1}));
  EXPECT_EQ(seek("03300", 1), (Seen{"03300", "033000", "B\xE9ton \"coul\xE9\"", "'); DROP TABLE [Xref]; --", 1}));
  EXPECT_EQ(seek("15400", 1), (Seen{"15400", "224000", "Appareils de plomberie", "Appareils sanitaires", 1}));
  EXPECT_EQ(seek("15400", 0), (Seen{"15400", "224000", "Plumbing Fixtures", "Plumbing Fixtures", 0}));
  EXPECT_EQ(seek("09250", 0), std::nullopt);
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.is_regular_file();
  // The two are x.csv and SectXref.mdb.
  EXPECT_EQ(entries, 2);
}

// The new file replaces the old rows and does not merge with them: 01330, which is only in the old
// table, must be gone, and 03300 must lead to 033100. The count covers the rows brought in, so it
// is 1 although two were there before.
TEST_F(CrossWalkImportTest, AnExistingCrossWalkHasItsRowsReplaced) {
  // Inside namespace zeq, testing:: means zeq::testing, which is why GoogleTest's own names are
  // written ::testing:: here. An ASSERT in this helper leaves only the helper, so the test goes on
  // after a failed setup.
  testing::makeSectionTitlesDatabase(dbPath(), {{"01330", "013300", "Old", "Vieux", "Old", "Vieux", 0, 0, 0},
                                                {"03300", "033000", "Old", "Vieux", "Old", "Vieux", 0, 0, 0}});
  const std::string csv = write("x.csv", kHeader + "03300,033100,New,Neuf,Newer,Plus neuf,0,0,0\n");
  const CrossWalkImport r = importCrossWalk(csv, dbPath());
  ASSERT_EQ(r.code, 0) << r.reason;
  EXPECT_FALSE(r.created);
  EXPECT_EQ(r.rows, 1u);
  EXPECT_EQ(seek("01330", 0), std::nullopt);
  EXPECT_EQ(seek("03300", 1), (Seen{"03300", "033100", "Neuf", "Plus neuf", 0}));
}

// Covers both reasons to refuse, a bad line in the CSV and a database file that is not a usable
// cross-walk. In each case the database must be byte for byte what it was, or still absent.
TEST_F(CrossWalkImportTest, NothingIsWrittenWhenALineIsBadOrTheFileIsNoCrossWalk) {
  struct Case {
    const char* what;
    // Runs inside the loop, after the last case's database is removed. Building the files while
    // the table of cases is set up would lose them to that removal.
    std::function<void()> before;  // what the database file is before the import
    std::string csv;
    int code;
  };
  const std::string badRow = kHeader + "03300,033000,A,B,C,D,0,0,0\n03310,0331,A,B,C,D,0,0,0\n";
  // Used where the database is at fault, so that the CSV can't be the cause of the refusal.
  const std::string goodRows = kHeader + "03300,033000,A,B,C,D,0,0,0\n";
  const Case cases[] = {
      {"a bad line, no database", [] {}, badRow, kBadCrossWalkRows},
      {"a bad line, an existing cross-walk",
       [this] { testing::makeSectionTitlesDatabase(dbPath(), {{"01330", "013300", "Old", "V", "Old", "V", 0, 0, 0}}); },
       badRow, kBadCrossWalkRows},
      {"an existing file that is no SQLite file", [this] { testing_support::writeFile(dbPath(), "not a database"); },
       goodRows, files::kOpenFailed},
      {"an existing database without the table",
       [this] { testing::makeSectionTitlesDatabase(dbPath(), {}, "CREATE TABLE [Other] (a TEXT);"); }, goodRows,
       files::kOpenFailed},
      {"an existing table without the index",
       [this] {
         // All nine columns in the shipped order, so the absent index is the one thing left to
         // refuse.
         testing::makeSectionTitlesDatabase(
             dbPath(), {},
             "CREATE TABLE [Xref] ([MF_1995] TEXT, [MF_2004] TEXT, [ETitle_1995] TEXT, [FTitle_1995] TEXT, " "[ETitle_2004] TEXT, [FTitle_2004] TEXT, [EChange] INTEGER, [FChange] INTEGER, [Duplicate_1995] INTEGER);");
       },
       goodRows, files::kOpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder. Removing a file that isn't there is no error, so the first pass
    // and those after a case without a database go through as well.
    std::filesystem::remove(dbPath());
    c.before();
    // Taken after before() has run, since that decides whether the case starts with a file.
    const bool existed = std::filesystem::exists(dbPath());
    const std::string before = existed ? testing_support::readFile(dbPath()) : "";
    const CrossWalkImport r = importCrossWalk(write("x.csv", c.csv), dbPath());
    EXPECT_EQ(r.code, c.code) << r.reason;
    EXPECT_EQ(r.rows, 0u);
    // Bad lines are reported through problems, a database that can't be used through reason, so
    // each kind of refusal is checked where its explanation is.
    if (c.code == kBadCrossWalkRows) {
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].line, 3);
    } else {
      EXPECT_NE(r.reason.find("it was left as it is"), std::string::npos) << r.reason;
    }
    // Fails both when a refused import creates the file and when it removes one.
    EXPECT_EQ(std::filesystem::exists(dbPath()), existed);
    if (existed) {
      EXPECT_EQ(testing_support::readFile(dbPath()), before);
    }
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.is_regular_file();
    // The CSV alone, or the CSV and the database that was there before.
    EXPECT_EQ(entries, existed ? 2 : 1) << "a temporary file was left";
  }
}

// A missing file has its own code. For a folder given in place of a file only the sign is checked,
// as failures are negative. Neither attempt may create the database.
TEST_F(CrossWalkImportTest, ACsvThatCannotBeReadIsSaid) {
  const CrossWalkImport missing = importCrossWalk(folder / "absent.csv", dbPath());
  EXPECT_EQ(missing.code, files::kNoSuchFile);
  EXPECT_FALSE(missing.reason.empty());
  const CrossWalkImport folderGiven = importCrossWalk(folder.path(), dbPath());
  EXPECT_LT(folderGiven.code, 0);
  EXPECT_FALSE(std::filesystem::exists(dbPath()));
}

// The unqualified name is the schema the program carries in its code, the one in testing:: is read
// from the resources folder. A change to one without the other fails here.
TEST(CrossWalkSchema, TheCompiledSchemaIsTheShippedOne) {
  EXPECT_EQ(std::string(sectionTitlesSchema()), testing::sectionTitlesSchema());
}

}  // namespace
}  // namespace zeq
