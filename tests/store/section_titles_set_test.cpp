/*
 * Checks the record set over the [Xref] table, and the functions that open, search and close it,
 * against real SQLite files. The fixture writes a database from kRows under the shipped schema or
 * an altered one, a test opens it, and seek() collects the answer in a Found that is compared as a
 * whole. Titles go in as UTF-8 and come out in ANSI, so C3 A9 in kRows is expected back as E9. The
 * file has to be complete before the set is opened, because an empty table or one without its
 * index is refused. Tests share nothing but the constant kRows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/section_titles_set.hpp"
#include "tests/store/project_files.hpp"
#include "tests/store/section_titles_fixture.hpp"

namespace {

using zeq::CDAOSectionTitlesSet;
using zeq::closeSectionTitlesSet;
using zeq::openSectionTitlesSet;
using zeq::seekSectionTitleByOldNumber;
using zeq::testing::makeSectionTitlesDatabase;
using zeq::testing::SectionTitlesRow;
using zeq::testing::sectionTitlesSchema;
using zeq::testing::ScratchDir;

// Titles in UTF-8 as the file keeps them; the record set hands them out in ANSI.
const std::vector<SectionTitlesRow> kRows = {
    {"01330", "013300", "Submittal Procedures",
     "Proc\xC3\xA9" "dures de soumission", "Submittal Procedures",
     "Proc\xC3\xA9" "dures des soumissions", 0, 1, 0},
    {"02200", "312000", "Site Preparation", "Pr\xC3\xA9paration de l'emplacement", "Earth Moving", "Terrassement", 1, 0,
     1},
    {"A1234", "A12340", "Lettered", "Lettr\xC3\xA9", "Lettered Two", "Lettr\xC3\xA9 deux", 0, 0, 0},
};

// Starts with values that no row in kRows holds, "-" and 7. After a miss the whole struct must
// still equal Found{}, which shows that the seek wrote to none of its outputs.
struct Found {
  std::string field0 = "-", field1 = "-", oldTitle = "-", newTitle = "-";
  int flag = 7;
  bool operator==(const Found&) const = default;
};

// Has to be in the same namespace as Found, or GoogleTest can't find it and prints raw bytes when
// a comparison fails.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{" << f.field0 << ", " << f.field1 << ", " << f.oldTitle << ", " << f.newTitle << ", " << f.flag << "}";
}

// Passes the members of out as the separate output arguments. The result is 1 when a row was found
// and 0 when none was.
int seek(CDAOSectionTitlesSet& set, int french, std::string_view index, std::string_view key, Found& out) {
  return seekSectionTitleByOldNumber(set, french, index, key, out.field0, out.field1, out.oldTitle, out.newTitle,
                                     out.flag);
}

class SectionTitlesSetTest : public ::testing::Test {
 protected:
  // Writes a database and returns its path. A test that makes several must give each its own name,
  // because the helper opens a file that exists and would run the schema on it a second time.
  std::string database(const std::vector<SectionTitlesRow>& rows, const std::string& schema = sectionTitlesSchema(),
                       const std::string& name = "SectXref.mdb") {
    const std::string path = folder / name;
    makeSectionTitlesDatabase(path, rows, schema);
    return path;
  }
  ScratchDir folder;
};

// Opens through the class itself, since openSectionTitlesSet refuses a table without rows, as the
// last lines check.
TEST_F(SectionTitlesSetTest, TheShippedSchemaHasTheColumnOrderTheIndexAndNoRows) {
  const std::string path = database({});
  CDAOSectionTitlesSet set(path);
  std::string reason;
  ASSERT_TRUE(set.open(&reason)) << reason;
  EXPECT_EQ(set.records().fieldNames(),
            (std::vector<std::string>{"MF_1995", "MF_2004", "ETitle_1995", "FTitle_1995", "ETitle_2004", "FTitle_2004",
                                      "EChange", "FChange", "Duplicate_1995"}));
  EXPECT_EQ(set.records().currentIndex(), "MF_1995");
  // Both at once mean an empty set; with rows, an open set stands on the first one.
  EXPECT_TRUE(set.isBOF() && set.isEOF());
  set.close();

  // Empty: the opener closes it and says why.
  EXPECT_EQ(openSectionTitlesSet(path, &reason), nullptr);
  EXPECT_NE(reason.find("holds no rows"), std::string::npos) << reason;
}

// A row's two flags differ where it matters: 01330 has eChange 0 and fChange 1, 02200 the reverse.
// A seek that read the flag of the wrong language would therefore give the wrong number for either
// row.
TEST_F(SectionTitlesSetTest, SeekReadsTheColumnsOfTheSectionsLanguage) {
  std::string reason;
  std::unique_ptr<CDAOSectionTitlesSet> set = openSectionTitlesSet(database(kRows), &reason);
  ASSERT_NE(set, nullptr) << reason;

  const Found untouched;
  // Apart from letter case, a key must match the whole number: "0133" and "01330 " with its
  // trailing blank find nothing. The key with quotes in it is compared as a plain value, so it
  // finds nothing either.
  struct Case {
    int french;
    const char* key;
    int result;
    Found out;
  } cases[] = {
      {0, "01330", 1, {"01330", "013300", "Submittal Procedures", "Submittal Procedures", 0}},
      {1,
       "01330",
       1,
       {"01330", "013300",
        "Proc\xE9" "dures de soumission",
        "Proc\xE9" "dures des soumissions", 1}},
      {0, "02200", 1, {"02200", "312000", "Site Preparation", "Earth Moving", 1}},
      {1, "02200", 1, {"02200", "312000", "Pr\xE9paration de l'emplacement", "Terrassement", 0}},
      {2, "02200", 1, {"02200", "312000", "Pr\xE9paration de l'emplacement", "Terrassement", 0}},  // non-zero is French
      {0, "a1234", 1, {"A1234", "A12340", "Lettered", "Lettered Two", 0}},                         // keys ignore case
      // No rows: the caller decides what 00000 and 99999 become.
      {0, "00000", 0, untouched},
      {1, "99999", 0, untouched},
      {0, "013300", 0, untouched},  // already in the 2004 numbering
      {0, "0133", 0, untouched},
      {0, "01330 ", 0, untouched},
      {0, "01330' OR '1'='1", 0, untouched},
      {0, "", 0, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.french ? " French" : " English"));
    // New for every case, so that values from an earlier hit can't hide a write after a miss.
    Found out;
    EXPECT_EQ(seek(*set, c.french, zeq::kSectionTitlesIndex, c.key, out), c.result);
    EXPECT_EQ(out, c.out);
  }
  // Ownership moves into the call, so set is null afterwards. Closing a null set also counts as
  // success.
  EXPECT_EQ(closeSectionTitlesSet(std::move(set)), 1);
  EXPECT_EQ(closeSectionTitlesSet(nullptr), 1);
}

TEST_F(SectionTitlesSetTest, FlagsReadRightWhereverTheirColumnsStand) {
  // The shipped order, the binding order (the spare flag first) and the two flags
  // swapped behind the spare one. Positions 6 and 7 hold other columns in two of them.
  const std::string texts =
      "CREATE TABLE [Xref] ([MF_1995] TEXT, [MF_2004] TEXT, [ETitle_1995] TEXT, [FTitle_1995] TEXT, " "[ETitle_2004] TEXT, [FTitle_2004] TEXT, ";
  // Ends the column list that texts leaves open after its last comma, then adds the index without
  // which the set would not open.
  const std::string index = "); CREATE INDEX [MF_1995] ON [Xref] ([MF_1995]);";
  // Counting from 0, a reader tied to positions 6 and 7 would take EChange for the French flag in
  // the second schema and give 0 for 01330, where 1 is right. One tied to 7 and 8 would pass there
  // but swap the flags in the third. Only a lookup by name passes all three.
  const std::vector<std::string> schemas = {
      sectionTitlesSchema(),
      texts + "[Duplicate_1995] INTEGER, [EChange] INTEGER, [FChange] INTEGER" + index,
      texts + "[Duplicate_1995] INTEGER, [FChange] INTEGER, [EChange] INTEGER" + index,
  };
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    SCOPED_TRACE("schema " + std::to_string(i));
    std::string reason;
    // Each schema gets its own file, since its CREATE TABLE needs a file without the table.
    auto set = openSectionTitlesSet(database(kRows, schemas[i], "xref" + std::to_string(i) + ".db"), &reason);
    ASSERT_NE(set, nullptr) << reason;
    struct Case {
      const char* key;
      int french;
      int flag;
    } cases[] = {{"01330", 0, 0}, {"01330", 1, 1}, {"02200", 0, 1}, {"02200", 1, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (c.french ? " French" : " English"));
      Found out;
      // Stops on a miss, after which the flag would be the 7 that Found starts with and say
      // nothing about columns.
      ASSERT_EQ(seek(*set, c.french, "MF_1995", c.key, out), 1);
      EXPECT_EQ(out.flag, c.flag);
    }
    // The members are bound by name too.
    ASSERT_TRUE(set->seek("02200"));
    // 02200 is stored with eChange 1, fChange 0 and duplicate1995 1, so a mix-up of the two change
    // flags shows in the members.
    EXPECT_TRUE(set->eChange);
    EXPECT_FALSE(set->fChange);
    EXPECT_TRUE(set->duplicate1995);
    EXPECT_EQ(set->eTitle2004, "Earth Moving");
    EXPECT_EQ(set->fTitle1995, "Pr\xE9paration de l'emplacement");
  }
}

TEST_F(SectionTitlesSetTest, OnlyTheOneIndexNameIsSoughtOn) {
  // Other indexes exist, so a name passed through would find rows.
  const std::string schema =
      sectionTitlesSchema() +
      "CREATE INDEX [MF_2004] ON [Xref] ([MF_2004]);" "CREATE INDEX [ByTitle] ON [Xref] ([ETitle_1995]);";
  std::string reason;
  auto set = openSectionTitlesSet(database(kRows, schema), &reason);
  ASSERT_NE(set, nullptr) << reason;
  // The index name must match exactly, so another letter case or a trailing blank is refused even
  // with 01330, a key that the right name finds. With MF_2004 the key 013300 is in the table, so
  // only the check of the name keeps it from being found.
  struct Case {
    const char* index;
    const char* key;
  } cases[] = {
      {"MF_2004", "013300"}, {"ByTitle", "Earth Moving"},
      {"mf_1995", "01330"},  {"MF_1995 ", "01330"},
      {"", "01330"},         {"MF_1995\"; DROP TABLE [Xref]; --", "01330"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Found out;
    EXPECT_EQ(seek(*set, 0, c.index, c.key, out), 0);
    EXPECT_EQ(out, Found{});
    // A refused name must not leave the set on another index, or the next seek would search the
    // wrong column.
    EXPECT_EQ(set->records().currentIndex(), "MF_1995");
  }
  Found out;
  // The same set still works after all the refusals, and the table is still there.
  EXPECT_EQ(seek(*set, 0, "MF_1995", "01330", out), 1);
}

TEST_F(SectionTitlesSetTest, ATableThatCannotBeUsedGivesNoRecordSetAndAReason) {
  ScratchDir other;
  const std::string jet = other / "jet.mdb";
  // The length 20 is needed because the text has zero bytes in it: four bytes, the 15 characters
  // of the name and a last zero. Without it the string would end at its first byte.
  zeq::testing_support::writeFile(jet,
                                  std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(300, '\x11'));
  const std::string text = other / "text.mdb";
  zeq::testing_support::writeFile(text, "01330,013300,Submittal Procedures\n");
  const std::string schema = sectionTitlesSchema();
  // Keeps the table and cuts everything from the first CREATE INDEX on. If the schema no longer
  // held those words, the cut would keep all of it and the case would fail by opening normally.
  const std::string noIndex = schema.substr(0, schema.find("CREATE INDEX"));
  // The two 1995 titles have changed places. Positions count from 0, so ETitle_1995 is now at 3
  // where 2 is expected, as the reason has to say.
  const std::string swapped =
      "CREATE TABLE [Xref] ([MF_1995] TEXT, [MF_2004] TEXT, [FTitle_1995] TEXT, [ETitle_1995] TEXT, "
      "[ETitle_2004] TEXT, [FTitle_2004] TEXT, [EChange] INTEGER, [FChange] INTEGER, [Duplicate_1995] INTEGER);"
      "CREATE INDEX [MF_1995] ON [Xref] ([MF_1995]);";
  // Goes with an empty list of rows below, because the helper's INSERT names EChange and could not
  // be prepared on this table. The reason must still be the missing column, although the table is
  // empty too.
  const std::string noFlag =
      "CREATE TABLE [Xref] ([MF_1995] TEXT, [MF_2004] TEXT, [ETitle_1995] TEXT, [FTitle_1995] TEXT, "
      "[ETitle_2004] TEXT, [FTitle_2004] TEXT, [FChange] INTEGER, [Duplicate_1995] INTEGER);"
      "CREATE INDEX [MF_1995] ON [Xref] ([MF_1995]);";
  const std::string otherTable = "CREATE TABLE [Titles] ([MF_1995] TEXT);";

  // Every word must occur in the reason, and the first is the file's name, so that a user with
  // several databases can tell which one was refused.
  struct Case {
    std::string path;
    std::vector<std::string> words;
  } cases[] = {
      {folder / "absent.mdb", {"absent.mdb", "does not exist"}},
      {jet, {"jet.mdb", "Jet", "SQLite"}},
      {text, {"text.mdb", "not a SQLite database"}},
      {database({}, schema, "empty.mdb"), {"empty.mdb", "[Xref] holds no rows"}},
      {database(kRows, noIndex, "noindex.mdb"), {"noindex.mdb", "no index \"MF_1995\""}},
      {database(kRows, swapped, "swapped.mdb"), {"swapped.mdb", "[ETitle_1995] at position 3, not 2"}},
      {database({}, noFlag, "noflag.mdb"), {"noflag.mdb", "no column [EChange]"}},
      {database({}, otherTable, "othertable.mdb"), {"othertable.mdb", "no table [Xref]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    EXPECT_EQ(openSectionTitlesSet(c.path, &reason), nullptr);
    for (const std::string& w : c.words) EXPECT_NE(reason.find(w), std::string::npos) << reason;
    // Without a place for the reason it still fails.
    EXPECT_EQ(openSectionTitlesSet(c.path), nullptr);
  }
}

TEST_F(SectionTitlesSetTest, TheDefaultDatabaseIsTheOneInTheProgramsDataFolder) {
  zeq::SystemPreferences prefs;
  // With or without a slash at its end, the folder must give the same path, with exactly one slash
  // before the file name.
  prefs.programFolder.assign("/usr/share/vantorq/");
  EXPECT_EQ(CDAOSectionTitlesSet::GetDefaultDBName(prefs), "/usr/share/vantorq/SectXref.mdb");
  prefs.programFolder.assign("/usr/share/vantorq");
  EXPECT_EQ(CDAOSectionTitlesSet::GetDefaultDBName(prefs), "/usr/share/vantorq/SectXref.mdb");
  // The default source is the bare table name, not a SELECT statement.
  EXPECT_EQ(CDAOSectionTitlesSet::GetDefaultSQL(), "Xref");

  // Relies on the default name of database(), which has to be the one the set looks for in the
  // program folder.
  database(kRows);  // SectXref.mdb in the folder
  prefs.programFolder.assign(folder.path() + "/");
  CDAOSectionTitlesSet set(prefs);
  EXPECT_EQ(set.databasePath(), folder / "SectXref.mdb");
  std::string reason;
  ASSERT_TRUE(set.open(&reason)) << reason;
  // Bound to the first row by rowid, then moved.
  EXPECT_EQ(set.mf1995, "01330");
  EXPECT_EQ(set.fTitle2004, "Proc\xE9" "dures des soumissions");
  EXPECT_TRUE(set.fChange);
  set.moveNext();
  EXPECT_EQ(set.mf1995, "02200");
  // kRows has three rows, so the first move reached 02200, this one reaches A1234 and the next
  // goes past the end.
  set.moveNext();
  set.moveNext();
  EXPECT_TRUE(set.isEOF());
  // Past the end the bound members are cleared and don't keep the last row's values.
  EXPECT_EQ(set.mf1995, "");
  EXPECT_FALSE(set.eChange);
  // One step back from the end lands on the last row, whose 2004 number is A12340.
  set.movePrevious();
  EXPECT_EQ(set.mf2004, "A12340");
}

}  // namespace
