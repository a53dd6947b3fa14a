#pragma once
// Division title databases made by the tests: the shipped schema (or other SQL) run on a
// new SQLite file, then rows inserted in the order given. Texts are UTF-8, as the file
// keeps them. Also what the file holds afterwards, read without the code under test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/workspace_calls.hpp"
#include "tests/support/files.hpp"

namespace zeq::testing {

struct DivisionRow {
  DivisionRow(std::string c, std::string d, std::string e, std::string f, std::optional<std::int64_t> id = std::nullopt)
      : catalog(std::move(c)), division(std::move(d)), english(std::move(e)), french(std::move(f)), rowid(id) {}
  std::string catalog;  // bound as text; the column's affinity makes "1" the number 1
  std::string division;
  std::string english;
  std::string french;
  std::optional<std::int64_t> rowid;  // unset: the next one
};

// The schema that ships with the program.
inline std::string divisionTitlesSchema() {
  return testing_support::readFixture("../../resources/divntitl_schema.sql");
}

inline void runDivisionSql(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string why = message ? message : "";
  sqlite3_free(message);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Runs `schemaSql` on a new file at `path` and inserts `rows` into [Titles] by column
// name, every value a bound parameter. The rows go in with the five columns of the
// shipped schema; with other SQL give no rows and insert them in the SQL itself.
inline void makeDivisionTitlesDatabase(const std::string& path, const std::vector<DivisionRow>& rows,
                                       const std::string& schemaSql = divisionTitlesSchema()) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  runDivisionSql(db, schemaSql);
  sqlite3_stmt* st = nullptr;
  if (!rows.empty()) {
    ASSERT_EQ(
        sqlite3_prepare_v2(
            db,
            "INSERT INTO [Titles] (rowid, [CatalogID], [SubCatalog], [Division], [ETitle], " "[FTitle]) VALUES (?, ?, 0, ?, ?, ?)",
            -1, &st, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
  }
  for (const DivisionRow& r : rows) {
    if (r.rowid)
      sqlite3_bind_int64(st, 1, *r.rowid);
    else
      sqlite3_bind_null(st, 1);
    int i = 2;
    for (const std::string* t : {&r.catalog, &r.division, &r.english, &r.french})
      sqlite3_bind_text(st, i++, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Runs SQL on an existing file, as another program changing it would.
inline void changeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  runDivisionSql(db, sql);
  sqlite3_close(db);
}

// The rows of [Titles] in rowid order as "rowid|catalog|division|english|french", texts
// as stored (UTF-8).
inline std::vector<std::string> storedDivisionRows(const std::string& path) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid, [CatalogID], [Division], [ETitle], [FTitle] FROM [Titles] ORDER BY rowid",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < 5; ++i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row +=
            (i ? "|" : "") + std::string(t ? t : "NULL", t ? static_cast<std::size_t>(sqlite3_column_bytes(st, i)) : 4);
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Notices kept for the test to read.
struct KeptNotices final : UserNotices {
  void information(int id, const std::vector<std::string>& args) override {
    std::string line = "string " + std::to_string(id);
    for (const std::string& a : args) line += " | " + a;
    shown.push_back(line);
  }
  void notice(int id, const std::vector<std::string>& args, NoticeIcon) override { information(id, args); }
  void warning(const std::string& text, const std::string&, NoticeIcon) override { shown.push_back(text); }
  void fileError(const std::string& path, int code) override {
    shown.push_back("file error " + path + " " + std::to_string(code));
  }
  std::vector<std::string> shown;
};

}  // namespace zeq::testing
