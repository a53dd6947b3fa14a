/*
 * Opens one table of an existing SQLite file and walks its rows through a list of rowids read at
 * the open. openWith checks the name and the file, opens the connection, reads columns and rowids,
 * and prepares the row fetch; a failure on the way goes through fail(), which closes the set.
 * Afterwards position_ indexes rowids_, and each move calls loadCurrent, which copies that row
 * into row_ for text() and flag() to read. setCurrentIndex has to succeed before seek can find a
 * row. Writing runs edit, setText, update, with the new texts waiting in pending_, and a move in
 * between drops them.
 */
#include "platform/db/record_set.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/files/regular_file.hpp"

namespace zeq::db {

namespace {

// A name between double quotes, a quote inside doubled. Only names that the database
// itself reported, or that passed isPlainIdentifier, get here.
std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // Doubling keeps the name one identifier: a"b becomes "a""b" in the SQL.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Folds only A to Z, as SQLite's NOCASE does. Bytes of multi-byte UTF-8 characters must match
// exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string columnText(sqlite3_stmt* st, int column) {
  // The text is asked for before its length: this call may convert the value, and
  // sqlite3_column_bytes then counts the bytes of the converted form. An SQL NULL gives a null
  // pointer and so the empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

// One prepared statement, finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // The pointer is tested as well because SQL holding no statement prepares with SQLITE_OK and a
  // null handle.
  bool ok() const { return rc_ == SQLITE_OK && st_; }
  sqlite3_stmt* get() const { return st_; }
  bool bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the viewed text may go away before
    // step().
    return sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  int step() { return sqlite3_step(st_); }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// What the first bytes of the file say it is.
enum class FileKind { Sqlite, Jet, Other };

// Sets readable before the first return, so the caller can tell a file that would not open from
// one whose first bytes match neither format.
FileKind probeFile(const std::string& path, bool& readable) {
  const int fd = files::openRegularFile(path, O_RDONLY);
  readable = fd >= 0;
  // 19 bytes cover the longer test: 4 skipped bytes plus a 15-character name. The SQLite mark
  // needs the first 16.
  std::array<char, 19> head{};
  if (fd < 0) return FileKind::Other;
  std::size_t got = 0;
  // A read may deliver less than asked or be interrupted by a signal, so it repeats until the
  // buffer is full or the file ends. A shorter file leaves got below 19, and the length tests
  // below then skip what it cannot hold.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view bytes(head.data(), got);
  // The explicit length of 16 includes the closing zero byte, which is part of the mark; without
  // it the view would stop at 15 characters.
  if (bytes.size() >= 16 && bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) return FileKind::Sqlite;
  if (bytes.size() >= 19) {
    std::string_view name = bytes.substr(4, 15);
    if (name == "Standard Jet DB" || name == "Standard ACE DB") return FileKind::Jet;
  }
  return FileKind::Other;
}

}  // namespace

// Owns the connection and the two long-lived statements. close() drops the whole object, so all
// three go together.
struct RecordSet::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* fetch = nullptr;  // the current row's columns by rowid
  sqlite3_stmt* seek = nullptr;   // the first rowid whose key column equals the key

  ~Impl() {
    // Statements go before their connection. Either may still be null after a partial open, which
    // sqlite3_finalize accepts.
    sqlite3_finalize(seek);
    sqlite3_finalize(fetch);
    // A failed open returns from inside a statement's scope: the connection waits for
    // it to be finalized.
    sqlite3_close_v2(db);
  }
};

bool isPlainIdentifier(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() >= '0' && name.front() <= '9') return false;
  // Explicit ASCII ranges keep the answer independent of the locale. "tbl_1" passes; "1tbl", "a-b"
  // and the empty name do not.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// These are defaulted here, not in the header, because destroying the unique_ptr needs the
// complete Impl.
RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;

// Ends a failed open: everything is closed, then the error is stored. The text comes by value, so
// a message built from table_ or from the connection's error is finished before close() wipes
// both.
bool RecordSet::fail(ErrorKind kind, std::string text) {
  close();
  error_ = Error{kind, std::move(text)};
  return false;
}

bool RecordSet::open(const std::string& path, std::string_view table) { return openWith(path, table, false); }

bool RecordSet::openForUpdate(const std::string& path, std::string_view table) { return openWith(path, table, true); }

bool RecordSet::openWith(const std::string& path, std::string_view table, bool forUpdate) {
  close();
  error_ = {};
  if (!isPlainIdentifier(table))
    return fail(ErrorKind::InvalidName, "\"" + std::string(table) + "\" is not a usable table name");

  struct stat fileInfo{};
  // Asked before the file is probed, so that a missing file gets its own error kind. ENOTDIR means
  // that a folder part of the path is not a folder, which also counts as missing.
  if (::stat(path.c_str(), &fileInfo) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return fail(ErrorKind::MissingFile, path + " does not exist");
    return fail(ErrorKind::CannotRead, path + " cannot be read: " + std::strerror(errno));
  }
  if (!S_ISREG(fileInfo.st_mode)) return fail(ErrorKind::CannotRead, path + " is not a file");
  bool readable = false;
  switch (probeFile(path, readable)) {
    case FileKind::Sqlite: break;
    case FileKind::Jet:
      return fail(ErrorKind::JetDatabase,
                  path +
                      " is a Jet database; this program reads a SQLite database " "file of the same name");
    case FileKind::Other:
      if (!readable) return fail(ErrorKind::CannotRead, path + " cannot be read");
      return fail(ErrorKind::NotSqlite, path + " is not a SQLite database");
  }

  impl_ = std::make_unique<Impl>();
  // Never SQLITE_OPEN_CREATE: a file that went missing since the check is not made anew.
  const int flags = forUpdate ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  // A failed open usually still hands back a connection that holds the message. It is stored in
  // impl_, so fail() closes it too.
  if (sqlite3_open_v2(path.c_str(), &impl_->db, flags, nullptr) != SQLITE_OK) {
    std::string why = impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory";
    return fail(ErrorKind::CannotRead, path + " cannot be opened: " + why);
  }
  // The file comes from outside: no schema-defined function gets to run with our rights.
  sqlite3_db_config(impl_->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Defensive mode stops SQL on this connection from deliberately corrupting the file, for example
  // through a writable schema or direct writes to shadow tables.
  sqlite3_db_config(impl_->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // A second running program may hold the file for a moment while it writes.
  sqlite3_busy_timeout(impl_->db, kBusyMilliseconds);
  // SQLite opens a write-protected file read-only without a word: say so now, not at the
  // first update.
  if (forUpdate && sqlite3_db_readonly(impl_->db, "main") == 1)
    return fail(ErrorKind::ReadOnly, path + " cannot be written");
  path_ = path;

  {
    // Matches the name without regard to case and takes back the stored spelling, so asking for
    // "titles" can open "Titles" and table_ then holds "Titles". Views do not match, as their type
    // differs.
    Statement find(impl_->db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    if (!find.ok()) {
      // A damaged file passes the header check and fails on its first read.
      return fail(ErrorKind::NotSqlite, path + " is not a readable SQLite database: " + sqlite3_errmsg(impl_->db));
    }
    find.bindText(1, table);
    const int rc = find.step();
    if (rc == SQLITE_DONE) return fail(ErrorKind::MissingTable, path + " has no table [" + std::string(table) + "]");
    if (rc != SQLITE_ROW) return fail(ErrorKind::Failed, path + ": " + sqlite3_errmsg(impl_->db));
    table_ = columnText(find.get(), 0);
  }

  {
    Statement info(impl_->db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    if (!info.ok()) return fail(ErrorKind::Failed, path + ": " + sqlite3_errmsg(impl_->db));
    info.bindText(1, table_);
    int rc;
    while ((rc = info.step()) == SQLITE_ROW) columns_.push_back(columnText(info.get(), 0));
    if (rc != SQLITE_DONE || columns_.empty())
      return fail(ErrorKind::Failed, path + ": the columns of [" + table_ + "] cannot be read");
  }

  // The row id under one of its three names that no column has taken.
  for (std::string_view alias : {"rowid", "_rowid_", "oid"}) {
    // A column of the same name would hide the row id. With a column "RowID", "rowid" is passed
    // over and "_rowid_" is taken.
    if (fieldPosition(alias) < 0) {
      rowid_ = std::string(alias);
      break;
    }
  }
  if (rowid_.empty()) return fail(ErrorKind::Failed, path + ": [" + table_ + "] has no usable row id");
  const std::string& rowid = rowid_;

  // A table made WITHOUT ROWID gets this far but has no such column, so the statement fails to
  // prepare and the open ends here.
  if (!readRowids(rowids_)) return fail(ErrorKind::Failed, path + ": [" + table_ + "]: " + sqlite3_errmsg(impl_->db));

  std::string select = "SELECT ";
  // Columns are listed in the order of columns_, so result column i is field i. Columns A and B of
  // table T give SELECT "A", "B" FROM "T" WHERE rowid = ?.
  for (std::size_t i = 0; i < columns_.size(); ++i) select += (i ? ", " : "") + quoted(columns_[i]);
  select += " FROM " + quoted(table_) + " WHERE " + rowid + " = ?";
  if (sqlite3_prepare_v2(impl_->db, select.c_str(), -1, &impl_->fetch, nullptr) != SQLITE_OK)
    return fail(ErrorKind::Failed, path + ": [" + table_ + "]: " + sqlite3_errmsg(impl_->db));

  updatable_ = forUpdate;
  moveFirst();
  return true;
}

// Fills out in ascending order, which the binary search in moveToRowid depends on. On false, out
// may hold part of the list.
bool RecordSet::readRowids(std::vector<std::int64_t>& out) {
  out.clear();
  Statement ids(impl_->db, "SELECT " + rowid_ + " FROM " + quoted(table_) + " ORDER BY " + rowid_);
  if (!ids.ok()) return false;
  int rc;
  while ((rc = ids.step()) == SQLITE_ROW) out.push_back(sqlite3_column_int64(ids.get(), 0));
  return rc == SQLITE_DONE;
}

// Puts each field except error_ back to its closed state. error_ is left for the caller: openWith
// clears it and fail() sets it afterwards.
void RecordSet::close() {
  impl_.reset();
  updatable_ = false;
  editing_ = false;
  pending_.clear();
  path_.clear();
  table_.clear();
  columns_.clear();
  rowid_.clear();
  rowids_.clear();
  row_.clear();
  position_ = 0;
  indexName_.clear();
  indexColumn_.clear();
}

bool RecordSet::isOpen() const { return impl_ != nullptr; }

int RecordSet::fieldCount() const { return static_cast<int>(columns_.size()); }

int RecordSet::fieldPosition(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (equalsIgnoringAsciiCase(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

std::int64_t RecordSet::recordCount() const { return static_cast<std::int64_t>(rowids_.size()); }

void RecordSet::requery() {
  if (!impl_) return;
  // Taken before the list is replaced, since position_ has a meaning only in the old one. From {3,
  // 5, 9} at 9, a list reread as {3, 9} moves the position from 2 to 1.
  const std::int64_t current = rowid();
  // Read into a local list so that a failure leaves the old rows and the current position in use.
  std::vector<std::int64_t> ids;
  if (!readRowids(ids)) {
    error_ = Error{ErrorKind::Failed, path_ + ": [" + table_ + "]: " + sqlite3_errmsg(impl_->db)};
    return;
  }
  rowids_ = std::move(ids);
  // Both ways end in loadCurrent, so a successful requery also drops an edit in progress.
  if (current < 0 || !moveToRowid(current)) moveFirst();
}

std::int64_t RecordSet::rowid() const {
  if (isBOF() || isEOF()) return -1;
  return rowids_[static_cast<std::size_t>(position_)];
}

bool RecordSet::moveToRowid(std::int64_t rowid) {
  // lower_bound gives the first rowid not below the wanted one, so equality still has to be
  // tested: looking for 4 in {3, 5, 9} lands on 5 and fails.
  const auto at = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
  if (at == rowids_.end() || *at != rowid) return false;
  position_ = at - rowids_.begin();
  loadCurrent();
  return true;
}

// position_ runs from -1 to the row count. With no rows both tests are true whatever the position.
bool RecordSet::isBOF() const { return rowids_.empty() || position_ < 0; }
bool RecordSet::isEOF() const { return rowids_.empty() || position_ >= recordCount(); }

void RecordSet::moveFirst() {
  position_ = 0;
  loadCurrent();
}

void RecordSet::moveLast() {
  // An empty set stays at 0, since recordCount() - 1 would be -1, the BOF position.
  position_ = rowids_.empty() ? 0 : recordCount() - 1;
  loadCurrent();
}

void RecordSet::moveNext() {
  // With three rows, position 2 moves to 3, which is EOF, and a further call stays at 3.
  if (position_ < recordCount()) ++position_;
  loadCurrent();
}

void RecordSet::movePrevious() {
  // Stops at -1, so one moveNext from BOF is enough to reach the first row again.
  if (position_ >= 0) --position_;
  loadCurrent();
}

// Brings row_ into line with position_, which has to be set first. Outside the rows row_ stays
// empty, and isNull then answers true for any position.
void RecordSet::loadCurrent() {
  // Moving ends an edit that was not written, as leaving a record does.
  editing_ = false;
  pending_.clear();
  row_.clear();
  if (!impl_ || isBOF() || isEOF()) return;
  sqlite3_stmt* st = impl_->fetch;
  // A statement that has been stepped takes no new binding until it is reset.
  sqlite3_reset(st);
  sqlite3_bind_int64(st, 1, rowids_[static_cast<std::size_t>(position_)]);
  if (sqlite3_step(st) != SQLITE_ROW) {
    // The file changed under a read-only reader; the row reads as NULL.
    row_.assign(columns_.size(), Value{});
    sqlite3_reset(st);
    return;
  }
  row_.resize(columns_.size());
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    Value& v = row_[static_cast<std::size_t>(i)];
    // The type is read before any value, because SQLite leaves it undefined once a conversion has
    // happened. A NULL needs no work: a fresh Value already says null.
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER:
        v.null = false;
        v.nonZero = sqlite3_column_int64(st, i) != 0;
        v.text = columnText(st, i);
        break;
      case SQLITE_FLOAT:
        v.null = false;
        v.nonZero = sqlite3_column_double(st, i) != 0.0;
        v.text = columnText(st, i);
        break;
      default:  // text or blob: a flag stored as text reads by its number
        v.null = false;
        v.text = columnText(st, i);
        // SQLite converts the leading number of the text: "1" and "0.5" count as true, "0" and
        // "yes" as false.
        v.nonZero = sqlite3_column_double(st, i) != 0.0;
        break;
    }
  }
  // Without the reset the fetch would stay active and keep its read lock on the file between
  // moves, in the way of another program's write.
  sqlite3_reset(st);
}

bool RecordSet::isNull(int position) const {
  // Checked against row_, not columns_, so BOF, EOF and the -1 from a failed name lookup all read
  // as NULL.
  if (position < 0 || static_cast<std::size_t>(position) >= row_.size()) return true;
  return row_[static_cast<std::size_t>(position)].null;
}

std::string RecordSet::text(int position) const {
  if (isNull(position)) return {};
  return codepage::utf8ToCp1252(row_[static_cast<std::size_t>(position)].text, '?');
}

std::string RecordSet::text(std::string_view name) const { return text(fieldPosition(name)); }

bool RecordSet::flag(int position) const {
  if (isNull(position)) return false;
  return row_[static_cast<std::size_t>(position)].nonZero;
}

bool RecordSet::flag(std::string_view name) const { return flag(fieldPosition(name)); }

// Looks the index up, finds its first key column and prepares the statement seek() uses. Errors
// are stored without closing the set, so the rows stay usable.
bool RecordSet::setCurrentIndex(std::string_view name) {
  if (!impl_) {
    error_ = Error{ErrorKind::NoIndex, "the record set is not open"};
    return false;
  }
  std::string found;
  {
    Statement list(impl_->db, "SELECT name FROM pragma_index_list(?)");
    if (!list.ok()) {
      error_ = Error{ErrorKind::Failed, path_ + ": " + sqlite3_errmsg(impl_->db)};
      return false;
    }
    list.bindText(1, table_);
    while (list.step() == SQLITE_ROW) {
      std::string candidate = columnText(list.get(), 0);
      if (equalsIgnoringAsciiCase(candidate, name)) {
        // Keeps the database's spelling of the name, which is what currentIndex() then returns.
        found = std::move(candidate);
        break;
      }
    }
  }
  if (found.empty()) {
    error_ = Error{ErrorKind::MissingIndex, path_ + ": [" + table_ + "] has no index \"" + std::string(name) + "\""};
    return false;
  }
  std::string column;
  {
    // For an index over several columns only the first, by seqno, is used as the key.
    Statement keys(impl_->db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno LIMIT 1");
    if (!keys.ok()) {
      error_ = Error{ErrorKind::Failed, path_ + ": " + sqlite3_errmsg(impl_->db)};
      return false;
    }
    keys.bindText(1, found);
    if (keys.step() == SQLITE_ROW) column = columnText(keys.get(), 0);
  }
  // An index over an expression has no column name to seek on.
  if (column.empty() || fieldPosition(column) < 0) {
    error_ = Error{ErrorKind::MissingIndex, path_ + ": index \"" + found + "\" of [" + table_ + "] has no key column"};
    return false;
  }

  // The SQL compares the column and does not name the index; SQLite picks its own way to the rows.
  // If rows 4 and 9 share a key, the order and the limit give 4.
  const std::string sql = "SELECT " + rowid_ + " FROM " + quoted(table_) + " WHERE " + quoted(column) +
                          " = ? ORDER BY " + rowid_ + " LIMIT 1";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(impl_->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error_ = Error{ErrorKind::Failed, path_ + ": " + sqlite3_errmsg(impl_->db)};
    sqlite3_finalize(st);
    return false;
  }
  // The old statement goes only after the new one has prepared, so every failure above leaves the
  // former index current.
  sqlite3_finalize(impl_->seek);
  impl_->seek = st;
  indexName_ = found;
  indexColumn_ = column;
  return true;
}

// A miss returns false without touching error_, while a call with no current index sets it.
bool RecordSet::seek(std::string_view key) {
  if (!impl_ || !impl_->seek) {
    error_ = Error{ErrorKind::NoIndex, "a seek with no current index"};
    return false;
  }
  sqlite3_stmt* st = impl_->seek;
  sqlite3_reset(st);
  // The file holds UTF-8, so a key with an accented letter would not match in its Windows-1252
  // bytes.
  const std::string utf8 = codepage::cp1252ToUtf8(key);
  sqlite3_bind_text(st, 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  bool found = false;
  std::int64_t rowid = 0;
  if (sqlite3_step(st) == SQLITE_ROW) {
    found = true;
    rowid = sqlite3_column_int64(st, 0);
  }
  // Ends the read before the move starts the fetch statement; st must not stay active after a hit,
  // since LIMIT 1 still leaves it on a row.
  sqlite3_reset(st);
  if (!found) return false;
  return moveToRowid(rowid);  // false for a row added after the open
}

// The counterpart of fail() for an open set: it records the error and leaves the set open on its
// current row.
bool RecordSet::refuse(ErrorKind kind, std::string text) {
  error_ = Error{kind, std::move(text)};
  return false;
}

bool RecordSet::edit() {
  if (!impl_) return refuse(ErrorKind::NoCurrentRow, "the record set is not open");
  if (!updatable_) return refuse(ErrorKind::ReadOnly, path_ + ": [" + table_ + "] is open for reading only");
  if (isBOF() || isEOF()) return refuse(ErrorKind::NoCurrentRow, path_ + ": [" + table_ + "] has no current row");
  // One slot per column, where nullopt means not set, which differs from an empty text. Calling
  // edit() again discards the texts set so far.
  pending_.assign(columns_.size(), std::nullopt);
  editing_ = true;
  return true;
}

bool RecordSet::setText(int position, std::string_view cp1252) {
  if (!editing_) return refuse(ErrorKind::NotEditing, "a field set without an edit");
  if (position < 0 || static_cast<std::size_t>(position) >= columns_.size())
    return refuse(ErrorKind::NoSuchField,
                  path_ + ": [" + table_ + "] has no field at position " + std::to_string(position));
  // The limit counts Windows-1252 bytes, before conversion. 255 letters "é" pass here and take 510
  // bytes in the file. A refusal leaves both the slot and the edit as they were.
  if (cp1252.size() > kMaxTextBytes)
    return refuse(ErrorKind::TextTooLong, "a text of " + std::to_string(cp1252.size()) + " bytes for [" +
                                              columns_[static_cast<std::size_t>(position)] + "], which holds " +
                                              std::to_string(kMaxTextBytes));
  pending_[static_cast<std::size_t>(position)] = codepage::cp1252ToUtf8(cp1252);
  return true;
}

bool RecordSet::setText(std::string_view name, std::string_view cp1252) {
  const int position = fieldPosition(name);
  // Without an edit the call goes on to the positional version, which reports NotEditing rather
  // than an unknown field.
  if (editing_ && position < 0)
    return refuse(ErrorKind::NoSuchField, path_ + ": [" + table_ + "] has no field [" + std::string(name) + "]");
  return setText(position, cp1252);
}

void RecordSet::cancelUpdate() {
  editing_ = false;
  pending_.clear();
}

// Writes the texts set since edit() in one transaction. Whether it succeeds or fails, no edit is
// left open once it has begun.
bool RecordSet::update() {
  if (!editing_) return refuse(ErrorKind::NotEditing, "an update without an edit");
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i]) changed.push_back(i);
  // The position still belongs to the edited row, because every move goes through loadCurrent and
  // that ends the edit.
  const std::int64_t id = rowid();
  if (changed.empty()) {
    cancelUpdate();
    return true;
  }
  // Column names as the database gave them; every value is a parameter.
  std::string sql = "UPDATE " + quoted(table_) + " SET ";
  // With columns A to D and texts set for positions 1 and 3, this gives SET "B" = ?, "D" = ?, and
  // the rowid becomes parameter 3.
  for (std::size_t k = 0; k < changed.size(); ++k) sql += (k ? ", " : "") + quoted(columns_[changed[k]]) + " = ?";
  sql += " WHERE " + rowid_ + " = ?";

  sqlite3* db = impl_->db;
  const std::string where = path_ + ": [" + table_ + "]";
  auto failure = [&](int rc) {
    // Copied first, because the ROLLBACK that follows replaces the connection's message. If BEGIN
    // itself failed there is nothing to roll back, and that error is ignored.
    const std::string why = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    cancelUpdate();
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
      return refuse(ErrorKind::Busy, where + " is held by another program: " + why);
    return refuse(ErrorKind::Failed, where + ": the update failed: " + why);
  };

  // IMMEDIATE takes the write lock at once, so the busy wait happens before anything
  // is changed.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  {
    // The block finalizes the statement before COMMIT runs.
    Statement st(db, sql);
    if (!st.ok()) return failure(sqlite3_errcode(db));
    int index = 1;
    for (std::size_t column : changed) st.bindText(index++, *pending_[column]);
    // After the loop index is one past the last text, which is the place of the rowid.
    sqlite3_bind_int64(st.get(), index, id);
    rc = st.step();
    if (rc != SQLITE_DONE) return failure(rc);
  }
  // SQLite counts the rows matched, even when the new text equals the old, so zero means that no
  // row has this rowid any more.
  if (sqlite3_changes(db) == 0) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    cancelUpdate();
    return refuse(ErrorKind::RecordGone,
                  where + " no longer holds the row being edited (rowid " + std::to_string(id) + ")");
  }
  // COMMIT can still meet a lock, for instance while another program is reading, so it can also
  // end as Busy and be rolled back.
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  // Rereads the row as stored, so text() shows what was written, and clears the editing state.
  loadCurrent();
  return true;
}

}  // namespace zeq::db
