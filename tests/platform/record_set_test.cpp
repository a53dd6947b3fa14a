/*
 * Runs RecordSet against real SQLite files that the tests make from SQL text in a scratch folder.
 * Reading goes open, then moves or seeks, then fields by name or position; a seek needs
 * setCurrentIndex first. Writing goes openForUpdate, edit, setText and update, in that order, and
 * a move in between drops the pending texts. The file holds UTF-8 while RecordSet takes and gives
 * Windows-1252, so expected strings differ between the two sides. What was written is checked
 * through storedRows, which opens a connection of its own and so does not depend on RecordSet.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
  // SQLITE_OPEN_CREATE makes the file if it is absent and opens it as it is otherwise, which lets
  // runSql use this function to change an existing database.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The message is copied before it is freed, and the result is asserted only after the connection
  // is closed, since a failed ASSERT returns at once.
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

constexpr auto& writeBytes = zeq::testing_support::writeFile;

// GoogleTest builds a new fixture object for each test, so each has a ScratchDir of its own and
// can use the default name t.db again.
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

  // The set opens on the row with the lowest rowid, 10, although 30 was inserted first.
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
  // A second step past the end changes nothing: the position stays just behind the last row, so
  // one movePrevious is enough to return to z30. The beginning works the same way below.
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
  // flag asks whether the numeric value differs from zero: 0.5 is true, so it is not cut to an
  // integer, the text '1' is true by its number, and 'yes' has no number and is false.
  struct Case {
    const char* value;  // SQL literal
    bool flag;
    const char* text;
  } cases[] = {
      {"NULL", false, ""}, {"0", false, "0"},    {"1", true, "1"},        {"-1", true, "-1"},
      {"2", true, "2"},    {"0.5", true, "0.5"}, {"0.0", false, "0.0"},   {"'1'", true, "1"},
      {"'0'", false, "0"}, {"''", false, ""},    {"'yes'", false, "yes"},
  };
  std::string sql = "CREATE TABLE T (Value);";  // no affinity: each value keeps its type
  // Rowids rise in the order of insertion, so the rows come back in step with the cases array.
  for (const Case& c : cases) sql += std::string("INSERT INTO T VALUES (") + c.value + ");";
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(sql), "T")) << rs.error().text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.flag(0), c.flag);
    EXPECT_EQ(rs.flag("Value"), c.flag);
    EXPECT_EQ(rs.text(0), c.text);
    // NULL and the empty text both read as an empty string, so isNull is what tells them apart.
    EXPECT_EQ(rs.isNull(0), std::string(c.value) == "NULL");
    rs.moveNext();
  }
}

// By rowid the rows of Titles are plain 2, first 4, quoted 7 and later 9. OtherIndex covers a
// column of the same name in another table, which gives the index test a name that exists in the
// database but not for Titles.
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
  // The cases share one record set and depend on their order: a miss has to leave the row of the
  // last hit, which is why the five misses in the middle still expect quoted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(rs.seek(c.key), c.found);
    EXPECT_EQ(rs.text("Name"), c.name);
  }
  // The rows around a found one are its rowid neighbours.
  ASSERT_TRUE(rs.seek("04200"));
  // The seek stops on rowid 4. The next row is 7 and then 9, the order of the table and not of the
  // index, where the other 04200 would follow directly.
  rs.moveNext();
  EXPECT_EQ(rs.text("Name"), "quoted");
  rs.moveNext();
  EXPECT_EQ(rs.text("Name"), "later");
}

TEST_F(RecordSetTest, OnlyAnIndexOfTheTableCanBeMadeCurrent) {
  RecordSet rs;
  ASSERT_TRUE(rs.open(database(kIndexed), "Titles")) << rs.error().text;
  // seek reports NoIndex until an index has been chosen, even though ByNumber exists.
  EXPECT_FALSE(rs.seek("04200"));
  EXPECT_EQ(rs.error().kind, ErrorKind::NoIndex);

  // Set in lower case here, the name is read back below in the spelling of the schema, ByNumber.
  ASSERT_TRUE(rs.setCurrentIndex("bynumber")) << rs.error().text;  // names ignore case
  // A missing name, an index of another table, a column and an empty text are refused, and so is
  // the true name with something added, which shows that the whole text is compared.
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
  // One question mark stands for each character that Windows-1252 lacks, not for each byte: the
  // first two characters of the second row take six bytes and give two marks. In the third row the
  // byte FF is no UTF-8, and CAST from a blob is what gets it into a text value.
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
  // The key has to be turned into UTF-8 before it is compared: E9 here is stored as C3 A9.
  EXPECT_TRUE(rs.seek("Caf\xE9 \x96 \x93x\x94 \x80"));
  EXPECT_EQ(rs.text(0), "Caf\xE9 \x96 \x93x\x94 \x80");
}

TEST_F(RecordSetTest, FilesAndTablesThatCannotBeReadGiveTypedErrors) {
  const std::string good = database("CREATE TABLE Titles (Name TEXT); CREATE VIEW Shown AS SELECT * FROM Titles;");
  const std::string text = dir / "notes.mdb";
  writeBytes(text, "Section titles, one a line\n");
  const std::string empty = dir / "empty.mdb";
  // SQLite itself takes a file of no bytes for an empty database, so NotSqlite has to come from a
  // check of RecordSet's own.
  writeBytes(empty, "");
  const std::string jet = dir / "jet.mdb";
  // The length of 24 is needed because the header starts with a NUL, at which a plain literal
  // would end: 4 bytes, 15 of text and 5 more.
  writeBytes(jet, std::string("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) + std::string(200, '\x55'));
  const std::string ace = dir / "ace.accdb";
  writeBytes(ace, std::string("\x00\x01\x00\x00Standard ACE DB\x00\x02\x00\x00\x00", 24) + std::string(200, '\x55'));
  const std::string damaged = dir / "damaged.mdb";
  // The 16-byte SQLite signature is right and the rest is not, so looking at the signature alone
  // would accept this file.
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
  // The error of the failed open must not linger: after the next success the kind is None. Titles
  // has no rows here, hence both ends at once.
  EXPECT_FALSE(rs.open(jet, "Titles"));
  EXPECT_TRUE(rs.open(good, "titles")) << rs.error().text;
  EXPECT_EQ(rs.error().kind, ErrorKind::None);
  EXPECT_TRUE(rs.isBOF() && rs.isEOF());
}

TEST_F(RecordSetTest, AColumnNamedRowidDoesNotHideTheRowOrder) {
  // With a column called rowid, SQLite still reaches the real row number as _rowid_. Sorting by
  // the column instead would put 'a', which belongs to the second row, first.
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

// ---- Editing ----

// What another program (or the user with a tool) sees in the file: the rows in rowid
// order, each "rowid|col|col|...", texts as stored.
std::vector<std::string> storedRows(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  // sqlite3_open_v2 can hand out a connection even when it fails, so it is closed on this path
  // too.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT rowid, * FROM " + table + " ORDER BY rowid";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // The text is fetched before its byte count, so that the count is the one for this text
      // form. A NULL is written out as the word NULL.
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      row += (i ? "|" : "") + (t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : "NULL");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Changes the file through a connection that is closed again on return, so no lock is left behind
// for the record set under test.
void runSql(const std::string& path, const std::string& sql) { makeDatabase(path, sql); }

// Rows 1 and 2 differ only in Catalog, so an update that looked its row up by its texts could hit
// both. Rowids jump from 2 to 5, so a rowid cannot pass for a position.
constexpr const char* kEditable =
    "CREATE TABLE Titles (Catalog INTEGER, Number TEXT, English TEXT, French TEXT);"
    "INSERT INTO Titles (rowid, Catalog, Number, English, French) VALUES (1, 1, '03', 'Concrete', 'Béton');"
    "INSERT INTO Titles (rowid, Catalog, Number, English, French) VALUES (2, 2, '03', 'Concrete', 'Béton');"
    "INSERT INTO Titles (rowid, Catalog, Number, English, French) VALUES (5, 1, '04', 'Masonry', 'Maçonnerie');";

TEST_F(RecordSetTest, AnUpdateWritesOnlyTheFieldsSetOfThatRowAsUtf8) {
  const std::string path = database(kEditable);
  // clang-format off
  struct Case {
    const char* field;         // by name; null: by position 3
    std::string cp1252;        // the text handed in
    std::string storedRow2;    // row 2 as the file holds it afterwards
  } cases[] = {
      {"French", "B\xE9ton arm\xE9", "2|2|03|Concrete|Béton armé"},
      {nullptr, "\x9C" "uvre", "2|2|03|Concrete|œuvre"},
      {"english", "C\x9C" "ur \x80 \x93x\x94", "2|2|03|Cœur € “x”|œuvre"},
      // Only ever a parameter: quotes and statement text are stored as they are.
      {"English", "x'); DROP TABLE Titles; --", "2|2|03|x'); DROP TABLE Titles; --|œuvre"},
      {"French", std::string(255, 'f'), "2|2|03|x'); DROP TABLE Titles; --|" + std::string(255, 'f')},
      {"English", "", "2|2|03||" + std::string(255, 'f')},
  };
  // clang-format on
  RecordSet rs;
  ASSERT_TRUE(rs.openForUpdate(path, "Titles")) << rs.error().text;
  EXPECT_TRUE(rs.isUpdatable());
  // Each case builds on the file the one before it left: French is œuvre from the second case on,
  // until the fifth replaces it with 255 letters. Position 3 is French, counting from 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedRow2);
    ASSERT_TRUE(rs.moveToRowid(2));
    ASSERT_TRUE(rs.edit()) << rs.error().text;
    ASSERT_TRUE(c.field ? rs.setText(c.field, c.cp1252) : rs.setText(3, c.cp1252)) << rs.error().text;
    ASSERT_TRUE(rs.update()) << rs.error().text;
    EXPECT_FALSE(rs.isEditing());
    // The row is read again: the new text comes back as it was handed in.
    EXPECT_EQ(rs.rowid(), 2);
    EXPECT_EQ(rs.text(c.field ? c.field : "French"), c.cp1252);
    // The whole table is compared, so a write that strayed to row 1 or 5 would show.
    EXPECT_EQ(storedRows(path, "Titles"),
              (std::vector<std::string>{"1|1|03|Concrete|Béton", c.storedRow2, "5|1|04|Masonry|Maçonnerie"}));
  }

  // Two fields in one update.
  ASSERT_TRUE(rs.moveToRowid(5));
  ASSERT_TRUE(rs.edit());
  ASSERT_TRUE(rs.setText("English", "Masonry units"));
  ASSERT_TRUE(rs.setText("French", "Unit\xE9s de ma\xE7onnerie"));
  ASSERT_TRUE(rs.update()) << rs.error().text;
  EXPECT_EQ(storedRows(path, "Titles").back(), "5|1|04|Masonry units|Unités de maçonnerie");
}

TEST_F(RecordSetTest, EditsThatCannotBeMadeAreRefusedAndChangeNothing) {
  const std::string path = database(kEditable);
  // The file's bytes are kept, so the comparison further down also notices a write that leaves the
  // rows equal.
  const std::string before = zeq::testing_support::readFile(path);

  RecordSet readOnly;
  ASSERT_TRUE(readOnly.open(path, "Titles"));
  EXPECT_FALSE(readOnly.isUpdatable());
  EXPECT_FALSE(readOnly.edit());
  EXPECT_EQ(readOnly.error().kind, ErrorKind::ReadOnly);
  // The refused edit opened nothing, so the reason is now the missing edit and no longer the
  // read-only file.
  EXPECT_FALSE(readOnly.setText("English", "x"));
  EXPECT_EQ(readOnly.error().kind, ErrorKind::NotEditing);

  RecordSet rs;
  ASSERT_TRUE(rs.openForUpdate(path, "Titles"));
  // In the steps joined by && the error kind shows which half refused: NoSuchField and TextTooLong
  // mean that edit succeeded and setText did not. The limit is counted in bytes: the update test
  // stores 255, and 256 is refused here.
  struct Case {
    const char* what;
    std::function<bool()> step;
    ErrorKind kind;
  } cases[] = {
      {"a field set without an edit", [&] { return rs.setText("English", "x"); }, ErrorKind::NotEditing},
      {"an update without an edit", [&] { return rs.update(); }, ErrorKind::NotEditing},
      {"no such name", [&] { return rs.edit() && rs.setText("Title", "x"); }, ErrorKind::NoSuchField},
      {"no such position", [&] { return rs.edit() && rs.setText(4, "x"); }, ErrorKind::NoSuchField},
      {"a negative position", [&] { return rs.edit() && rs.setText(-1, "x"); }, ErrorKind::NoSuchField},
      {"256 bytes", [&] { return rs.edit() && rs.setText("English", std::string(256, 'e')); }, ErrorKind::TextTooLong},
      {"an edit at EOF",
       [&] {
         rs.moveLast();
         rs.moveNext();
         return rs.edit();
       },
       ErrorKind::NoCurrentRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rs.moveFirst();
    EXPECT_FALSE(c.step());
    EXPECT_EQ(rs.error().kind, c.kind) << rs.error().text;
    // Ends the edit a case may have left open, so that the next one starts without it. It is also
    // called when no edit is open.
    rs.cancelUpdate();
  }
  // A refused text leaves the fields set before it to the update; moving away drops them.
  rs.moveFirst();
  ASSERT_TRUE(rs.edit());
  ASSERT_TRUE(rs.setText("English", "kept"));
  EXPECT_FALSE(rs.setText("English", std::string(300, 'x')));
  rs.moveNext();
  EXPECT_FALSE(rs.isEditing());
  EXPECT_FALSE(rs.update());
  // An update with nothing set writes nothing.
  ASSERT_TRUE(rs.edit());
  // The result is true although there was nothing to do; the byte comparison below shows that the
  // file was left alone.
  EXPECT_TRUE(rs.update());
  rs.close();
  EXPECT_EQ(zeq::testing_support::readFile(path), before);

  // Opening for update makes no file and reads no Jet file.
  RecordSet missing;
  EXPECT_FALSE(missing.openForUpdate(dir / "absent.mdb", "Titles"));
  EXPECT_EQ(missing.error().kind, ErrorKind::MissingFile);
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.mdb"));
  const std::string jet = dir / "jet.mdb";
  writeBytes(jet, std::string("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) + std::string(200, '\x55'));
  EXPECT_FALSE(missing.openForUpdate(jet, "Titles"));
  EXPECT_EQ(missing.error().kind, ErrorKind::JetDatabase);
}

TEST_F(RecordSetTest, AWriteProtectedFileIsRefusedForUpdateAndStillRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user writes protected files";
  const std::string path = database(kEditable);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  RecordSet rs;
  EXPECT_FALSE(rs.openForUpdate(path, "Titles"));
  EXPECT_EQ(rs.error().kind, ErrorKind::ReadOnly);
  EXPECT_NE(rs.error().text.find("cannot be written"), std::string::npos) << rs.error().text;
  EXPECT_FALSE(rs.isOpen());
  EXPECT_TRUE(rs.open(path, "Titles")) << rs.error().text;
  ::chmod(path.c_str(), 0644);
}

TEST_F(RecordSetTest, ARowDeletedByAnotherProgramIsNotWrittenAndAnotherRowIsNotTaken) {
  const std::string path = database(kEditable);
  RecordSet rs;
  ASSERT_TRUE(rs.openForUpdate(path, "Titles"));
  ASSERT_TRUE(rs.moveToRowid(5));
  runSql(path, "DELETE FROM Titles WHERE rowid = 5;");

  // The record set still lists rowid 5, so edit and setText succeed; it is update that finds the
  // row gone.
  ASSERT_TRUE(rs.edit());
  ASSERT_TRUE(rs.setText("English", "Masonry units"));
  EXPECT_FALSE(rs.update());
  EXPECT_EQ(rs.error().kind, ErrorKind::RecordGone);
  EXPECT_NE(rs.error().text.find("rowid 5"), std::string::npos) << rs.error().text;
  EXPECT_FALSE(rs.isEditing());
  EXPECT_EQ(storedRows(path, "Titles"), (std::vector<std::string>{"1|1|03|Concrete|Béton", "2|2|03|Concrete|Béton"}));

  // A requery learns which rows are left; the current row stays where it still is.
  runSql(path,
         "INSERT INTO Titles (rowid, Catalog, Number, English, French) VALUES (9, 2, '09', 'Finishes', 'Finitions');");
  ASSERT_TRUE(rs.moveToRowid(2));
  // Rows 1, 2 and 9 are left, so the count is 3 again although one row went and another came.
  rs.requery();
  EXPECT_EQ(rs.recordCount(), 3);
  EXPECT_EQ(rs.rowid(), 2);
  EXPECT_FALSE(rs.moveToRowid(5));
  EXPECT_EQ(rs.rowid(), 2);
  EXPECT_TRUE(rs.moveToRowid(9));
  EXPECT_EQ(rs.text("French"), "Finitions");
  // A current row that went away: the first row.
  runSql(path, "DELETE FROM Titles WHERE rowid = 9;");
  rs.requery();
  EXPECT_EQ(rs.rowid(), 1);
}

TEST_F(RecordSetTest, ADatabaseHeldByAnotherProgramGivesBusyAndNothingIsWritten) {
  const std::string path = database(kEditable);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock but lets others read, so openForUpdate and moveToRowid
  // still work and it is update that meets the lock.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  RecordSet rs;
  ASSERT_TRUE(rs.openForUpdate(dir / "t.db", "Titles")) << rs.error().text;
  ASSERT_TRUE(rs.moveToRowid(1));
  ASSERT_TRUE(rs.edit());
  ASSERT_TRUE(rs.setText("English", "Cast-in-place concrete"));
  EXPECT_FALSE(rs.update());
  EXPECT_EQ(rs.error().kind, ErrorKind::Busy) << rs.error().text;

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(storedRows(path, "Titles").front(), "1|1|03|Concrete|Béton");
  // Once the other program lets go, the same edit goes through.
  ASSERT_TRUE(rs.edit());
  ASSERT_TRUE(rs.setText("English", "Cast-in-place concrete"));
  EXPECT_TRUE(rs.update()) << rs.error().text;
  EXPECT_EQ(storedRows(path, "Titles").front(), "1|1|03|Cast-in-place concrete|Béton");
}

}  // namespace
