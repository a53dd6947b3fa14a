#pragma once
// A section-titles cross-walk made by the test: the shipped schema (or other SQL) run on
// a new SQLite file, then a few rows. Texts are given in UTF-8, as the file keeps them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"

namespace zeq::testing {

struct SectionTitlesRow {
  std::string mf1995;
  std::string mf2004;
  std::string eTitle1995;
  std::string fTitle1995;
  std::string eTitle2004;
  std::string fTitle2004;
  int eChange = 0;
  int fChange = 0;
  int duplicate1995 = 0;
};

// The schema that ships with the program.
inline std::string sectionTitlesSchema() { return testing_support::readFixture("../../resources/sectxref_schema.sql"); }

// Runs `schemaSql` on a new file at `path` and inserts `rows` into [Xref] by column name,
// every value a bound parameter.
inline void makeSectionTitlesDatabase(const std::string& path, const std::vector<SectionTitlesRow>& rows,
                                      const std::string& schemaSql = sectionTitlesSchema()) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  char* message = nullptr;
  int rc = sqlite3_exec(db, schemaSql.c_str(), nullptr, nullptr, &message);
  const std::string why = message ? message : "";
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    FAIL() << why;
  }
  if (rows.empty()) {  // the schema alone, which may lack columns the insert names
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(
      db,
      "INSERT INTO [Xref] ([MF_1995], [MF_2004], [ETitle_1995], [FTitle_1995], [ETitle_2004], " "[FTitle_2004], [EChange], [FChange], [Duplicate_1995]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    const std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    FAIL() << error;
  }
  for (const SectionTitlesRow& r : rows) {
    int i = 1;
    for (const std::string* t : {&r.mf1995, &r.mf2004, &r.eTitle1995, &r.fTitle1995, &r.eTitle2004, &r.fTitle2004})
      sqlite3_bind_text(st, i++, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    for (int flag : {r.eChange, r.fChange, r.duplicate1995}) sqlite3_bind_int(st, i++, flag);
    rc = sqlite3_step(st);
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace zeq::testing
