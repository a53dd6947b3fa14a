#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/record_set.hpp"
#include "tests/support/scratch.hpp"

namespace {

using zeq::db::ErrorKind;
using zeq::db::RecordSet;
using zeq::testing_support::ScratchDir;

// A database made by running `sql` on a new file.
void makeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

constexpr auto& writeBytes = zeq::testing_support::writeFile;

class RecordSetTest : public ::testing::Test {
 protected:
  std::string database(const std::string& sql, const std::string& name = "t.db") {
    const std::string path = dir / name;
    makeDatabase(path, sql);
    return path;
  }
  ScratchDir dir;
};

// The columns stand in an order unlike their names, and the rows were inserted out of
// rowid order.
constexpr const char* kThreeRows =
    "CREATE TABLE Titles (Zeta TEXT, Alpha TEXT, Mid INTEGER);"
    "INSERT INTO Titles (rowid, Zeta, Alpha, Mid) VALUES (30, 'z30', 'a30', 3);"
    "INSERT INTO Titles (rowid, Zeta, Alpha, Mid) VALUES (10, 'z10', 'a10', 1);"
    "INSERT INTO Titles (rowid, Zeta, Alpha, Mid) VALUES (20, 'z20', 'a20', 0);";

TEST_F(RecordSetTest, FieldsByPositionFollowTheTablesColumnOrderAndByNameIgnoreCase) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(kThreeRows), "Titles")) << rs.error().text;
  EXPECT_EQ(rs.fieldNames(), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  EXPECT_EQ(rs.fieldCount(), 3);
  EXPECT_EQ(rs.fieldPosition("alpha"), 1);
  EXPECT_EQ(rs.fieldPosition("ZETA"), 0);
  EXPECT_EQ(rs.fieldPosition("Beta"), -1);

  EXPECT_EQ(rs.text(0), "z10");
  EXPECT_EQ(rs.text("Zeta"), "z10");
  EXPECT_EQ(rs.text(1), "a10");
  EXPECT_EQ(rs.text("Alpha"), "a10");
  EXPECT_TRUE(rs.flag(2));
  EXPECT_TRUE(rs.flag("mid"));
  // A number read as text.
  EXPECT_EQ(rs.text("Mid"), "1");
  // No such field reads as NULL.
  EXPECT_EQ(rs.text("Beta"), "");
  EXPECT_FALSE(rs.flag("Beta"));
  EXPECT_EQ(rs.text(3), "");
  EXPECT_EQ(rs.text(-1), "");
}

TEST_F(RecordSetTest, RowsMoveInRowidOrderAndStopAtBothEnds) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(kThreeRows), "Titles")) << rs.error().text;
  EXPECT_EQ(rs.recordCount(), 3);
  EXPECT_FALSE(rs.isBOF());
  EXPECT_FALSE(rs.isEOF());

  std::vector<std::string> forward;
  for (; !rs.isEOF(); rs.moveNext()) forward.push_back(rs.text("Zeta"));
  EXPECT_EQ(forward, (std::vector<std::string>{"z10", "z20", "z30"}));
  EXPECT_EQ(rs.text("Zeta"), "");  // at EOF there is no current row
  rs.moveNext();
  EXPECT_TRUE(rs.isEOF());
  rs.movePrevious();
  EXPECT_EQ(rs.text("Zeta"), "z30");

  std::vector<std::string> backward;
  for (; !rs.isBOF(); rs.movePrevious()) backward.push_back(rs.text("Zeta"));
  EXPECT_EQ(backward, (std::vector<std::string>{"z30", "z20", "z10"}));
  EXPECT_FALSE(rs.isEOF());
  rs.movePrevious();
  EXPECT_TRUE(rs.isBOF());
  rs.moveNext();
  EXPECT_EQ(rs.text("Zeta"), "z10");

  rs.moveLast();
  EXPECT_EQ(rs.text("Zeta"), "z30");
  rs.moveFirst();
  EXPECT_EQ(rs.text("Zeta"), "z10");
}

TEST_F(RecordSetTest, AnEmptyTableIsAtBothEndsAtOnce) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database("CREATE TABLE Titles (Zeta TEXT, Mid INTEGER);"), "Titles")) << rs.error().text;
  EXPECT_EQ(rs.recordCount(), 0);
  EXPECT_TRUE(rs.isBOF());
  EXPECT_TRUE(rs.isEOF());
  for (auto move : {&RecordSet::moveNext, &RecordSet::movePrevious, &RecordSet::moveFirst, &RecordSet::moveLast}) {
    (rs.*move)();
    EXPECT_TRUE(rs.isBOF());
    EXPECT_TRUE(rs.isEOF());
  }
  EXPECT_EQ(rs.text(0), "");
  EXPECT_FALSE(rs.flag(1));
}

TEST_F(RecordSetTest, NullReadsAsEmptyAndFalseAndAnyNonZeroFlagIsTrue) {
  struct Case {
    const char* value;  // SQL literal
    bool flag;
    const char* text;
  } cases[] = {
      {"NULL", false, ""}, {"0", false, "0"},    {"1", true, "1"},       {"-1", true, "-1"},
      {"2", true, "2"},    {"0.5", true, "0.5"}, {"0.0", false, "0.0"},  {"'1'", true, "1"},
      {"'0'", false, "0"}, {"''", false, ""},    {"'yes'", false, "yes"},
  };
  std::string sql = "CREATE TABLE T (Value);";  // no affinity: each value keeps its type
  for (const Case& c : cases) sql += std::string("INSERT INTO T VALUES (") + c.value + ");";
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(sql), "T")) << rs.error().text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.flag(0), c.flag);
    EXPECT_EQ(rs.flag("Value"), c.flag);
    EXPECT_EQ(rs.text(0), c.text);
    EXPECT_EQ(rs.isNull(0), std::string(c.value) == "NULL");
    rs.moveNext();
  }
}

constexpr const char* kIndexed =
    "CREATE TABLE Titles (Name TEXT, Number TEXT, Flag INTEGER);"
    "CREATE INDEX ByNumber ON Titles (Number);"
    "CREATE TABLE Other (Number TEXT);"
    "CREATE INDEX OtherIndex ON Other (Number);"
    // The duplicate key was inserted with the higher rowid first.
    "INSERT INTO Titles (rowid, Name, Number, Flag) VALUES (9, 'later', '04200', 0);"
    "INSERT INTO Titles (rowid, Name, Number, Flag) VALUES (4, 'first', '04200', 1);"
    "INSERT INTO Titles (rowid, Name, Number, Flag) VALUES (2, 'plain', '01100', 0);"
    "INSERT INTO Titles (rowid, Name, Number, Flag) VALUES (7, 'quoted', 'it''s', 0);";

TEST_F(RecordSetTest, SeekFindsTheFirstRowByRowidAndAMissKeepsTheRow) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(kIndexed), "Titles")) << rs.error().text;
  ASSERT_TRUE(rs.setCurrentIndex("ByNumber")) << rs.error().text;
  EXPECT_EQ(rs.currentIndex(), "ByNumber");

  struct Case {
    const char* key;
    bool found;
    const char* name;  // the current row afterwards
  } cases[] = {
      {"04200", true, "first"},
      {"01100", true, "plain"},
      {"it's", true, "quoted"},
      {"99999", false, "quoted"},
      // A key that would widen the condition if it were spliced into the statement.
      {"x' OR '1'='1", false, "quoted"},
      {"04200' --", false, "quoted"},
      {"", false, "quoted"},
      {"4200", false, "quoted"},
      {"04200", true, "first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(rs.seek(c.key), c.found);
    EXPECT_EQ(rs.text("Name"), c.name);
  }
  // The rows around a found one are its rowid neighbours.
  ASSERT_TRUE(rs.seek("04200"));
  rs.moveNext();
  EXPECT_EQ(rs.text("Name"), "quoted");
  rs.moveNext();
  EXPECT_EQ(rs.text("Name"), "later");
}

TEST_F(RecordSetTest, OnlyAnIndexOfTheTableCanBeMadeCurrent) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(kIndexed), "Titles")) << rs.error().text;
  EXPECT_FALSE(rs.seek("04200"));
  EXPECT_EQ(rs.error().kind, ErrorKind::NoIndex);

  ASSERT_TRUE(rs.setCurrentIndex("bynumber")) << rs.error().text;  // names ignore case
  for (const char* name : {"Missing", "OtherIndex", "Number", "", "ByNumber; DROP TABLE Titles", "ByNumber\""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(rs.setCurrentIndex(name));
    EXPECT_EQ(rs.error().kind, ErrorKind::MissingIndex);
    EXPECT_NE(rs.error().text.find("no index"), std::string::npos) << rs.error().text;
    // The current index stays as it was.
    EXPECT_EQ(rs.currentIndex(), "ByNumber");
    EXPECT_TRUE(rs.seek("01100"));
  }
}

TEST_F(RecordSetTest, TextIsHandedOutInWindows1252) {
  const std::string sql =
      "CREATE TABLE T (Title TEXT);"
      "CREATE INDEX ByTitle ON T (Title);"
      "INSERT INTO T VALUES ('Caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x82\xAC');"
      "INSERT INTO T VALUES ('\xE6\x97\xA5\xE6\x9C\xAC \xC5\x93 \xCE\xA9');"
      "INSERT INTO T VALUES (CAST(X'41FF42' AS TEXT));";  // not UTF-8
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(sql), "T")) << rs.error().text;
  EXPECT_EQ(rs.text(0), "Caf\xE9 \x96 \x93x\x94 \x80");
  rs.moveNext();
  EXPECT_EQ(rs.text(0), "?? \x9C ?");
  rs.moveNext();
  EXPECT_EQ(rs.text(0), "A?B");

  // A key in Windows-1252 finds the row stored in UTF-8.
  ASSERT_TRUE(rs.setCurrentIndex("ByTitle"));
  EXPECT_TRUE(rs.seek("Caf\xE9 \x96 \x93x\x94 \x80"));
  EXPECT_EQ(rs.text(0), "Caf\xE9 \x96 \x93x\x94 \x80");
}

TEST_F(RecordSetTest, FilesAndTablesThatCannotBeReadGiveTypedErrors) {
  const std::string good = database("CREATE TABLE Titles (Name TEXT); CREATE VIEW Shown AS SELECT * FROM Titles;");
  const std::string text = dir / "notes.mdb";
  writeBytes(text, "Section titles, one a line\n");
  const std::string empty = dir / "empty.mdb";
  writeBytes(empty, "");
  const std::string jet = dir / "jet.mdb";
  writeBytes(jet, std::string("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) + std::string(200, '\x55'));
  const std::string ace = dir / "ace.accdb";
  writeBytes(ace, std::string("\x00\x01\x00\x00Standard ACE DB\x00\x02\x00\x00\x00", 24) + std::string(200, '\x55'));
  const std::string damaged = dir / "damaged.mdb";
  writeBytes(damaged, std::string("SQLite format 3\0", 16) + std::string(4000, '\x7F'));
  const std::string folder = dir / "folder.mdb";
  std::filesystem::create_directory(folder);

  struct Case {
    std::string path;
    const char* table;
    ErrorKind kind;
    std::vector<std::string> words;  // the text names these
  } cases[] = {
      {dir / "absent.mdb", "Titles", ErrorKind::MissingFile, {"absent.mdb", "does not exist"}},
      {folder, "Titles", ErrorKind::CannotRead, {"folder.mdb", "not a file"}},
      {text, "Titles", ErrorKind::NotSqlite, {"notes.mdb", "not a SQLite database"}},
      {empty, "Titles", ErrorKind::NotSqlite, {"empty.mdb", "not a SQLite database"}},
      {damaged, "Titles", ErrorKind::NotSqlite, {"damaged.mdb", "SQLite"}},
      {jet, "Titles", ErrorKind::JetDatabase, {"jet.mdb", "Jet", "SQLite database file of the same name"}},
      {ace, "Titles", ErrorKind::JetDatabase, {"ace.accdb", "Jet", "SQLite"}},
      {good, "Missing", ErrorKind::MissingTable, {"t.db", "no table [Missing]"}},
      {good, "Shown", ErrorKind::MissingTable, {"[Shown]"}},  // a view is no table
      {good, "Titles; DROP TABLE Titles", ErrorKind::InvalidName, {"not a usable table name"}},
      {good, "Titles\"", ErrorKind::InvalidName, {}},
      {good, "", ErrorKind::InvalidName, {}},
      {good, "1Titles", ErrorKind::InvalidName, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.table);
    RecordSet rs;
    EXPECT_FALSE(rs.open(c.path, c.table));
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(rs.error().kind, c.kind);
    for (const std::string& w : c.words) EXPECT_NE(rs.error().text.find(w), std::string::npos) << rs.error().text;
  }
  // None of these opens made or changed a file.
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.mdb"));
  EXPECT_EQ(std::filesystem::file_size(empty), 0u);

  // The same record set opens a good table after a failure, and that table's name
  // matches ignoring case.
  RecordSet rs;
  EXPECT_FALSE(rs.open(jet, "Titles"));
  EXPECT_TRUE(rs.open(good, "titles")) << rs.error().text;
  EXPECT_EQ(rs.error().kind, ErrorKind::None);
  EXPECT_TRUE(rs.isBOF() && rs.isEOF());
}

TEST_F(RecordSetTest, AColumnNamedRowidDoesNotHideTheRowOrder) {
  const std::string sql =
      "CREATE TABLE T (rowid TEXT, Name TEXT);"
      "INSERT INTO T (_rowid_, rowid, Name) VALUES (2, 'a', 'second');"
      "INSERT INTO T (_rowid_, rowid, Name) VALUES (1, 'b', 'first');";
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(sql), "T")) << rs.error().text;
  EXPECT_EQ(rs.text("Name"), "first");
  EXPECT_EQ(rs.text("rowid"), "b");
  rs.moveNext();
  EXPECT_EQ(rs.text("Name"), "second");
}

}  // namespace
