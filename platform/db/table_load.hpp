#pragma once
// Rows put into one table of a title database as one change: every row goes in, or the
// file stays as it was. For loading delivered data (a cross-walk read from a file), not
// for editing: a record set edits single rows (record_set.hpp).
//
// Values are bound to one prepared INSERT, never written into the SQL. Names of the
// table and its columns must be plain identifiers (isPlainIdentifier).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/db/record_set.hpp"

namespace zeq::db {

// A field as it is stored: UTF-8 text or an integer.
using FieldValue = std::variant<std::string, std::int64_t>;

struct TableRows {
  std::string table;
  std::vector<std::string> columns;           // the order of every row's values
  std::vector<std::vector<FieldValue>> rows;  // each as long as `columns`
};

struct TableLoadResult {
  bool ok = false;
  bool created = false;  // the file was made by this load
  Error error;           // when not ok; the file is as it was
};

// Makes `rows.table` of the SQLite file at `path` hold exactly `rows.rows`, in one
// transaction.
// - A missing file is made: `schema` (the program's own SQL, never outside input) runs on
//   a new file under a temporary name beside it, the rows go in, and only then does the
//   file appear under its name; one that appeared there meanwhile is not replaced.
// - An existing file must be a SQLite database that has the table (a record set must open
//   it); the table's rows are replaced, other tables are left alone.
// The file's schema runs nothing with the program's rights, as for a record set.
TableLoadResult replaceTableRows(const std::string& path, std::string_view schema, const TableRows& rows);

}  // namespace zeq::db
