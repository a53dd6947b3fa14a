/*
 * Reads the first row of one table over ODBC into two vectors indexed by column. The driver
 * manager is loaded at run time, and the ODBC calls go through the function pointers of one shared
 * table. `readFirstRow` works down from environment to connection to statement while its result
 * code moves along: not connected, then query failed, then empty table or row read. An early
 * return keeps the code of the stage reached, and the scoped handles undo what was opened.
 */
#include "platform/odbc/odbc.hpp"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>

#include "platform/codepage/codepage.hpp"
#include "platform/syslib/system_library.hpp"

namespace zeq::odbc {
namespace {

// The most bytes taken from a text column; the read buffer has one more for the terminator.
constexpr SQLLEN kMaxText = 255;

// The driver manager, loaded on the first read: most runs never read a data source.
struct DriverManager {
  syslib::SystemLibrary library{ZEQ_ODBC_LIBRARY};
  // The types come from the ODBC headers, so calls are checked like direct ones. The `::` is
  // needed because each member has the name of the global function it stands for.
  decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
  decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
  decltype(&::SQLDriverConnect) SQLDriverConnect = nullptr;
  decltype(&::SQLExecDirect) SQLExecDirect = nullptr;
  decltype(&::SQLFetch) SQLFetch = nullptr;
  decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
  decltype(&::SQLGetData) SQLGetData = nullptr;
  decltype(&::SQLGetDiagRec) SQLGetDiagRec = nullptr;
  decltype(&::SQLGetInfo) SQLGetInfo = nullptr;
  decltype(&::SQLSetConnectAttr) SQLSetConnectAttr = nullptr;
  decltype(&::SQLSetEnvAttr) SQLSetEnvAttr = nullptr;
  decltype(&::SQLSetStmtAttr) SQLSetStmtAttr = nullptr;

  DriverManager() {
    library.bind(SQLAllocHandle, "SQLAllocHandle");
    library.bind(SQLDisconnect, "SQLDisconnect");
    library.bind(SQLDriverConnect, "SQLDriverConnect");
    library.bind(SQLExecDirect, "SQLExecDirect");
    library.bind(SQLFetch, "SQLFetch");
    library.bind(SQLFreeHandle, "SQLFreeHandle");
    library.bind(SQLGetData, "SQLGetData");
    library.bind(SQLGetDiagRec, "SQLGetDiagRec");
    library.bind(SQLGetInfo, "SQLGetInfo");
    library.bind(SQLSetConnectAttr, "SQLSetConnectAttr");
    library.bind(SQLSetEnvAttr, "SQLSetEnvAttr");
    library.bind(SQLSetStmtAttr, "SQLSetStmtAttr");
  }
};

// The static is built on the first call, and the language makes that safe with several threads.
// `readFirstRow` asks `library.loaded()` before it calls through any pointer.
const DriverManager& api() {
  static const DriverManager manager;
  return manager;
}

// SQL_NO_DATA is not a success here, so a fetch has to be tested for it first. A cut text value
// arrives as SQL_SUCCESS_WITH_INFO and counts as read.
bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// A handle freed when it goes out of scope; a connection is closed first. Declared in
// the order environment, connection, statement, they are released in reverse.
struct Handle {
  SQLSMALLINT type;
  SQLHANDLE h = SQL_NULL_HANDLE;
  // Set only once the connection is open: ODBC refuses to free a connection handle that is still
  // connected, and there is nothing to disconnect before that.
  bool connected = false;
  explicit Handle(SQLSMALLINT t) : type(t) {}
  // A copy would free the same ODBC handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h == SQL_NULL_HANDLE) return;
    if (connected) api().SQLDisconnect(h);
    api().SQLFreeHandle(type, h);
  }
};

// "step: [state] message" for every diagnostic record of the handle.
void appendDiagnostics(std::string& out, const char* step, SQLSMALLINT type, SQLHANDLE h, SQLRETURN r) {
  std::string text;
  if (h != SQL_NULL_HANDLE) {
    // Records are numbered from 1. The loop normally ends at SQL_NO_DATA after the last one; 20 is
    // the upper bound.
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
      // An SQLSTATE is five characters and a terminator.
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
      SQLSMALLINT length = 0;
      SQLRETURN d = api().SQLGetDiagRec(type, h, i, state, &native, message, sizeof message, &length);
      if (!ok(d)) break;
      if (!text.empty()) text += "; ";
      text += "[";
      text += reinterpret_cast<const char*>(state);
      text += "] ";
      text += reinterpret_cast<const char*>(message);
    }
  }
  if (text.empty()) text = "failed with result " + std::to_string(r) + " and no message from the driver";
  // Entries are kept one to a line, since several columns can fail in the same read.
  if (!out.empty()) out += "\n";
  out += step;
  out += ": ";
  out += text;
}

// Characters that would end or extend the connection string's DSN attribute.
bool usableSourceName(const std::string& dsn) {
  if (dsn.empty()) return false;
  return std::none_of(dsn.begin(), dsn.end(), [](char c) {
    // Compared as unsigned, so the bytes of a UTF-8 name are not taken for negative values below
    // 0x20. A name like "a;UID=x" fails at its ';'.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == ';' || c == '{' || c == '}' || c == '=';
  });
}

// With the quote character ", the name a"b becomes "a""b". The comparison covers the whole quote
// string, so one longer than a character works too.
std::string quoted(const std::string& name, const std::string& quote) {
  if (quote.empty()) return name;
  std::string out = quote;
  for (std::size_t i = 0; i < name.size();) {
    if (name.compare(i, quote.size(), quote) == 0) {
      out += quote;
      out += quote;
      i += quote.size();
    } else {
      out += name[i++];
    }
  }
  out += quote;
  return out;
}

}  // namespace

std::string buildSelect(const std::string& table, const std::vector<Column>& columns, const std::string& quote) {
  // ODBC reports a blank when the driver has no identifier quoting; used as it is, it would put
  // spaces around the names.
  std::string q = quote.find_first_not_of(' ') == std::string::npos ? std::string() : quote;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += quoted(columns[i].name, q);
  }
  sql += " FROM ";
  sql += quoted(table, q);
  return sql;
}

ReadResult readFirstRow(const std::string& dsn, const std::string& table, const std::vector<Column>& columns, Row& row,
                        int timeoutSeconds) {
  ReadResult result;
  // Sized before the first return, so `row` can be indexed by column whatever the result, and
  // values of an earlier read are gone.
  row.numbers.assign(columns.size(), std::nullopt);
  row.texts.assign(columns.size(), std::nullopt);
  result.rc = kNotConnected;
  if (!usableSourceName(dsn)) {
    result.diagnostic = "the data source name \"" + dsn + "\" cannot be used in a connection string";
    return result;
  }
  if (!api().library.loaded()) {
    result.diagnostic = "the ODBC driver manager cannot be used: " + api().library.error();
    return result;
  }
  // Integer attributes travel in the pointer argument itself. The value is at least 1 because 0
  // means "wait without limit" for both time-outs.
  auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(timeoutSeconds, 1)));

  Handle env(SQL_HANDLE_ENV);
  SQLRETURN r = api().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.h);
  if (!ok(r)) {
    // Keeps the destructor from freeing a handle that was not made. There is no handle to ask for
    // diagnostics either, hence the fixed text.
    env.h = SQL_NULL_HANDLE;
    result.diagnostic = "SQLAllocHandle(environment): the ODBC driver manager cannot be used";
    return result;
  }
  // ODBC wants the version set before a connection handle is allocated from the environment.
  r = api().SQLSetEnvAttr(env.h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!ok(r)) {
    appendDiagnostics(result.diagnostic, "SQLSetEnvAttr(ODBC 3)", SQL_HANDLE_ENV, env.h, r);
    return result;
  }

  Handle dbc(SQL_HANDLE_DBC);
  r = api().SQLAllocHandle(SQL_HANDLE_DBC, env.h, &dbc.h);
  if (!ok(r)) {
    dbc.h = SQL_NULL_HANDLE;
    // The diagnostics of a failed allocation belong to the parent handle, here the environment.
    appendDiagnostics(result.diagnostic, "SQLAllocHandle(connection)", SQL_HANDLE_ENV, env.h, r);
    return result;
  }
  // Both are requests a driver may decline; the query below only reads, and a driver
  // without a login time-out is still asked not to prompt.
  api().SQLSetConnectAttr(dbc.h, SQL_ATTR_LOGIN_TIMEOUT, timeout, 0);
  api().SQLSetConnectAttr(dbc.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

  std::string connect = "DSN=" + dsn + ";";
  SQLCHAR completed[1024] = {};
  SQLSMALLINT completedLength = 0;
  r = api().SQLDriverConnect(dbc.h, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()),
                             static_cast<SQLSMALLINT>(connect.size()), completed, sizeof completed, &completedLength,
                             SQL_DRIVER_NOPROMPT);
  if (!ok(r)) {
    appendDiagnostics(result.diagnostic, "SQLDriverConnect", SQL_HANDLE_DBC, dbc.h, r);
    return result;
  }
  // From here on the destructor disconnects before it frees the handle.
  dbc.connected = true;
  // Asked again on the open connection. The result is ignored as before, so a driver that declines
  // does not stop the read.
  api().SQLSetConnectAttr(dbc.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

  result.rc = kQueryFailed;
  SQLCHAR quoteChar[8] = {};
  SQLSMALLINT quoteLength = 0;
  std::string quote;
  // If the driver does not answer, `quote` stays empty and the names go into the statement bare.
  if (ok(api().SQLGetInfo(dbc.h, SQL_IDENTIFIER_QUOTE_CHAR, quoteChar, sizeof quoteChar, &quoteLength)))
    quote.assign(reinterpret_cast<const char*>(quoteChar));
  result.query = buildSelect(table, columns, quote);

  Handle stmt(SQL_HANDLE_STMT);
  r = api().SQLAllocHandle(SQL_HANDLE_STMT, dbc.h, &stmt.h);
  if (!ok(r)) {
    stmt.h = SQL_NULL_HANDLE;
    appendDiagnostics(result.diagnostic, "SQLAllocHandle(statement)", SQL_HANDLE_DBC, dbc.h, r);
    return result;
  }
  api().SQLSetStmtAttr(stmt.h, SQL_ATTR_QUERY_TIMEOUT, timeout, 0);
  r = api().SQLExecDirect(stmt.h, reinterpret_cast<SQLCHAR*>(result.query.data()),
                          static_cast<SQLINTEGER>(result.query.size()));
  if (!ok(r)) {
    appendDiagnostics(result.diagnostic, "SQLExecDirect", SQL_HANDLE_STMT, stmt.h, r);
    return result;
  }
  r = api().SQLFetch(stmt.h);
  // Tested before `ok`, which would report an empty table as a failed query.
  if (r == SQL_NO_DATA) {
    result.rc = kEmptyTable;
    return result;
  }
  if (!ok(r)) {
    appendDiagnostics(result.diagnostic, "SQLFetch", SQL_HANDLE_STMT, stmt.h, r);
    return result;
  }

  // Columns are read in ascending order, which some drivers require of SQLGetData. A column that
  // fails adds its message and stays absent while the others are still read, so `diagnostic` can
  // hold text although the result is kRowRead.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // ODBC counts result columns from 1.
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN indicator = 0;
    if (columns[i].type == ColumnType::Text) {
      char buffer[kMaxText + 1] = {};
      r = api().SQLGetData(stmt.h, number, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      if (!ok(r)) {
        appendDiagnostics(result.diagnostic, ("SQLGetData(" + columns[i].name + ")").c_str(), SQL_HANDLE_STMT, stmt.h,
                          r);
        continue;
      }
      if (indicator == SQL_NULL_DATA) {
        row.texts[i] = std::string();
        continue;
      }
      // A longer value comes back cut to the buffer (and SQL_NO_TOTAL says nothing).
      SQLLEN length = indicator >= 0 && indicator <= kMaxText
                          ? indicator
                          : static_cast<SQLLEN>(std::find(buffer, buffer + kMaxText, '\0') - buffer);
      // For a value of 300 bytes the indicator is 300 or SQL_NO_TOTAL, neither within 0 to 255.
      // The search then finds no terminator in the first 255 bytes, so the length is 255.
      row.texts[i] = codepage::utf8ToCp437(std::string_view(buffer, static_cast<std::size_t>(length)));
    } else {
      // Long and Bool columns both come this way; the driver converts them to a 32-bit integer.
      SQLINTEGER value = 0;
      r = api().SQLGetData(stmt.h, number, SQL_C_SLONG, &value, sizeof value, &indicator);
      if (!ok(r)) {
        appendDiagnostics(result.diagnostic, ("SQLGetData(" + columns[i].name + ")").c_str(), SQL_HANDLE_STMT, stmt.h,
                          r);
        continue;
      }
      if (indicator != SQL_NULL_DATA) row.numbers[i] = static_cast<long>(value);
    }
  }
  result.rc = kRowRead;
  return result;
}

}  // namespace zeq::odbc
