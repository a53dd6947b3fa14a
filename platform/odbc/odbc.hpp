#pragma once
// The system-defaults data source through unixODBC: opened read-only with login and query
// time-outs, one table's first row read by column names. The only place that includes
// the ODBC headers.

#include <optional>
#include <string>
#include <vector>

namespace zeq::odbc {

enum class ColumnType { Long, Bool, Text };

struct Column {
  std::string name;
  ColumnType type;
};

// One fetched row, by the position of the column in the request: numbers for Long and
// Bool columns, texts for Text columns (code page 437; the drivers deliver UTF-8 here).
// A number is absent when NULL or when the column could not be read; a NULL text is the
// empty text, an unreadable one absent.
struct Row {
  std::vector<std::optional<long>> numbers;
  std::vector<std::optional<std::string>> texts;
};

// Results of readFirstRow.
inline constexpr int kRowRead = 1;
inline constexpr int kEmptyTable = 0;
inline constexpr int kNotConnected = -1;  // the source could not be reached (or the name is unusable)
inline constexpr int kQueryFailed = -2;   // connected, but the query or the fetch failed

struct ReadResult {
  int rc = 0;              // 1 a row was read, 0 the table is empty, negative: not reached
  std::string diagnostic;  // the driver's messages when something failed
  std::string query;       // the statement sent, once built
};

// Connects to `dsn` (no prompt, read-only, login time-out), selects `columns` of `table`
// quoted with the driver's identifier quote character (query time-out), fetches the
// first row into `row`.
ReadResult readFirstRow(const std::string& dsn, const std::string& table, const std::vector<Column>& columns, Row& row,
                        int timeoutSeconds = 5);

// The statement readFirstRow sends: every name between `quote` characters, a quote
// inside a name doubled; a blank or empty `quote` (the driver has none) leaves names bare.
std::string buildSelect(const std::string& table, const std::vector<Column>& columns, const std::string& quote);

}  // namespace zeq::odbc
