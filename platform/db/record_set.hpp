#pragma once
// Record sets over SQLite for the title databases: one table, its rows in rowid order,
// fields by position in the table's column order or by name, a current index and a seek
// for equality on it. This folder is the only place that includes the SQLite header.
//
// A set is opened read-only or for update; either way the file is outside input, whose
// schema runs nothing with the program's rights, and a file is never created. An update
// edits texts of the current row only: the row is known by its rowid, so the fields set
// are written by one bound UPDATE ... WHERE rowid = ? in one transaction, with a busy
// time-out for another program holding the file. Rows are never added or deleted here.
//
// Text is UTF-8 in the file and ANSI (Windows-1252) here, as the callers expect; a
// character that Windows-1252 lacks reads as '?'. Texts written are handed in as
// Windows-1252 and stored as UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::db {

enum class ErrorKind {
  None,
  MissingFile,   // no file at the path
  CannotRead,    // a folder, or a file that cannot be opened or read
  NotSqlite,     // a file that is not a SQLite database
  JetDatabase,   // a Jet database: this program reads a SQLite file of that name
  InvalidName,   // a table name that is not a plain identifier
  MissingTable,  // no such table in the database
  MissingIndex,  // no index of that name on the table
  NoIndex,       // a seek with no current index
  Failed,        // SQLite refused a statement (the text says which and why)
  ReadOnly,      // an edit of a record set opened read-only
  NoCurrentRow,  // an edit at BOF or EOF
  NotEditing,    // a field set or an update without edit()
  NoSuchField,   // a field set on a position or name the table does not have
  TextTooLong,   // a text longer than RecordSet::kMaxTextBytes
  RecordGone,    // the row being updated is no longer in the table
  Busy,          // another program kept the database locked past the time-out
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  std::string text;  // names the file, table or index and the reason
};

// True for a name of letters, digits and '_' that does not start with a digit: the only
// table names open() accepts. Index names are checked against the database instead.
bool isPlainIdentifier(std::string_view name);

class RecordSet {
 public:
  RecordSet();
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;
  RecordSet(RecordSet&&) noexcept;
  RecordSet& operator=(RecordSet&&) noexcept;

  // The longest text a field takes, in Windows-1252 bytes (the columns' width).
  static constexpr std::size_t kMaxTextBytes = 255;
  // How long a statement waits for another program that holds the database.
  static constexpr int kBusyMilliseconds = 2000;

  // Opens `table` of the SQLite file at `path` read-only and moves to the first row.
  // False with error() set when it cannot; a record set that failed to open is closed.
  bool open(const std::string& path, std::string_view table);
  // The same, for reading and writing: the file must exist and is never created.
  bool openForUpdate(const std::string& path, std::string_view table);
  void close();
  bool isOpen() const;
  bool isUpdatable() const { return isOpen() && updatable_; }
  const Error& error() const { return error_; }
  const std::string& path() const { return path_; }

  // The table's columns in its own column order (PRAGMA table_info).
  int fieldCount() const;
  const std::vector<std::string>& fieldNames() const { return columns_; }
  // The position of the column named `name` (compared ignoring ASCII case, as SQLite
  // does), -1 when there is none.
  int fieldPosition(std::string_view name) const;

  // Rows in rowid order. An empty table is at BOF and EOF at once; otherwise a record set
  // starts on its first row, movePrevious from the first row reaches BOF and moveNext
  // from the last reaches EOF. Moving further beyond either end stays there.
  bool isBOF() const;
  bool isEOF() const;
  void moveFirst();
  void moveLast();
  void moveNext();
  void movePrevious();
  std::int64_t recordCount() const;
  // Reads afresh which rows the table holds (others may have changed it since the open).
  // The current row stays when it is still there; otherwise the set moves to its first row.
  void requery();
  // The current row's rowid, -1 at BOF or EOF.
  std::int64_t rowid() const;
  // Moves to the row with this rowid; false, the current row unchanged, when the set has
  // none.
  bool moveToRowid(std::int64_t rowid);

  // Fields of the current row. Out of range (no current row, no such position or name)
  // reads as NULL: the empty text and false.
  bool isNull(int position) const;
  std::string text(int position) const;  // Windows-1252; NULL is empty
  std::string text(std::string_view name) const;
  bool flag(int position) const;  // any non-zero value is true; NULL false
  bool flag(std::string_view name) const;

  // Makes the index named `name` of this table current. False (error() set, the current
  // index unchanged) when the table has no index of that name.
  bool setCurrentIndex(std::string_view name);
  const std::string& currentIndex() const { return indexName_; }
  // Moves to the first row by rowid whose first key column of the current index equals
  // `key` (Windows-1252, bound as a parameter). True when found; on a miss, or with no
  // current index (error() set), the current row stays as it was.
  bool seek(std::string_view key);

  // Editing the current row of a record set opened for update: edit() starts, setText
  // keeps a field's new text (Windows-1252), update() writes the fields set, and only
  // those, as one UPDATE of that rowid in one transaction, then rereads the row.
  // Each is false with error() set when it cannot: a read-only set, no current row, no
  // edit started, no such field, a text over kMaxTextBytes (the field keeps its earlier
  // new text), the row gone from the table (nothing written), another program holding
  // the database. A failed update ends the edit; an update with nothing set writes
  // nothing and succeeds.
  bool edit();
  bool isEditing() const { return editing_; }
  bool setText(int position, std::string_view cp1252);
  bool setText(std::string_view name, std::string_view cp1252);
  bool update();
  void cancelUpdate();

 private:
  struct Impl;
  bool openWith(const std::string& path, std::string_view table, bool forUpdate);
  bool fail(ErrorKind kind, std::string text);
  bool refuse(ErrorKind kind, std::string text);
  bool readRowids(std::vector<std::int64_t>& out);
  void loadCurrent();

  std::unique_ptr<Impl> impl_;
  Error error_;
  std::string path_;
  std::string table_;
  std::vector<std::string> columns_;
  std::string rowid_;  // "rowid", or another of its names when a column took that one
  std::vector<std::int64_t> rowids_;
  std::int64_t position_ = 0;  // index into rowids_; -1 is BOF, size() is EOF
  std::string indexName_;
  std::string indexColumn_;
  bool updatable_ = false;
  bool editing_ = false;
  std::vector<std::optional<std::string>> pending_;  // new texts by position, UTF-8

  struct Value {
    bool null = true;
    bool nonZero = false;
    std::string text;  // as stored (UTF-8)
  };
  std::vector<Value> row_;
};

}  // namespace zeq::db
