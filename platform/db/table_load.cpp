/*
 * Replaces all rows of one table, or builds the database file when nothing exists at the path.
 * replaceTableRows checks the names first, because they go into the SQL as text, and then chooses
 * the way by what lstat finds. An existing file is changed inside one transaction, so a failure
 * keeps the old rows. A new file is built under a temporary name in the same folder and gets its
 * final name only after the commit. Both ways share Connection, whose destructor rolls back
 * whatever was not committed.
 */
#include "platform/db/table_load.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeq::db {

namespace {

// How many temporary names a new file tries before it gives up.
constexpr int kTemporaryNameTries = 100;

// Does no escaping, so a name used in SQL must have passed namesArePlain, which rules out a
// closing bracket.
std::string bracketed(std::string_view name) { return "[" + std::string(name) + "]"; }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "a/b.db" gives "a" and "/b.db" gives "/"; a bare "b.db" gives "." above.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One connection, closed on every path, with a transaction rolled back unless committed.
class Connection {
 public:
  ~Connection() {
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  bool open(const std::string& path, std::string& why) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      return false;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(db_, RecordSet::kBusyMilliseconds);
    return true;
  }
  bool readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }
  bool exec(const std::string& sql, std::string& why) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
    // SQLite allocates the message and the caller has to free it. It stays null on success, which
    // sqlite3_free accepts.
    sqlite3_free(message);
    return rc == SQLITE_OK;
  }
  bool begin(std::string& why) {
    inTransaction_ = exec("BEGIN IMMEDIATE", why);
    return inTransaction_;
  }
  bool commit(std::string& why) {
    // A failed COMMIT leaves inTransaction_ true, so the destructor still rolls back.
    if (!exec("COMMIT", why)) return false;
    inTransaction_ = false;
    return true;
  }
  // Reads the code of the connection's latest call, so it has to be asked before anything else
  // runs there.
  bool busy() const { return sqlite3_errcode(db_) == SQLITE_BUSY || sqlite3_errcode(db_) == SQLITE_LOCKED; }
  // The rows through one prepared INSERT, every value bound.
  bool insert(const TableRows& rows, std::string& why) {
    std::string sql = "INSERT INTO " + bracketed(rows.table) + " (";
    std::string marks;
    // Columns A and B of table T give INSERT INTO [T] ([A], [B]) VALUES (?, ?).
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
      sql += (i ? ", " : "") + bracketed(rows.columns[i]);
      marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    bool ok = true;
    for (std::size_t r = 0; ok && r < rows.rows.size(); ++r) {
      const std::vector<FieldValue>& row = rows.rows[r];
      // A short row would otherwise store NULL in the columns left over. The message counts rows
      // from 1. Rows already inserted are undone by the caller's transaction.
      if (row.size() != rows.columns.size()) {
        why = "row " + std::to_string(r + 1) + " has " + std::to_string(row.size()) + " values for " +
              std::to_string(rows.columns.size()) + " columns";
        ok = false;
        break;
      }
      for (std::size_t i = 0; ok && i < row.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        // A FieldValue holding a string is bound as text, otherwise as a 64-bit integer.
        // Parameters count from 1, hence the i + 1 above.
        if (const auto* text = std::get_if<std::string>(&row[i]))
          rc = sqlite3_bind_text(st, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
          rc = sqlite3_bind_int64(st, index, std::get<std::int64_t>(row[i]));
        ok = rc == SQLITE_OK;
      }
      if (ok && sqlite3_step(st) != SQLITE_DONE) ok = false;
      if (!ok && why.empty()) why = sqlite3_errmsg(db_);
      // The statement is used again for the next row, and it takes new bindings only after a
      // reset.
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
    sqlite3_finalize(st);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
};

TableLoadResult failed(ErrorKind kind, std::string text) {
  TableLoadResult r;
  r.error = Error{kind, std::move(text)};
  return r;
}

bool namesArePlain(const TableRows& rows, std::string& bad) {
  if (!isPlainIdentifier(rows.table)) {
    bad = rows.table;
    return false;
  }
  for (const std::string& c : rows.columns) {
    if (!isPlainIdentifier(c)) {
      bad = c;
      return false;
    }
  }
  return true;
}

TableLoadResult replaceInExisting(const std::string& path, const TableRows& rows) {
  {
    // What a record set refuses (not a SQLite file, a Jet file, no such table) is
    // refused here too, with the same words.
    RecordSet check;
    // The check runs in its own scope, so its connection is closed before the writing one opens.
    if (!check.open(path, rows.table)) return failed(check.error().kind, check.error().text);
  }
  Connection db;
  std::string why;
  if (!db.open(path, why)) return failed(ErrorKind::CannotRead, path + " cannot be opened: " + why);
  if (db.readOnly()) return failed(ErrorKind::ReadOnly, path + " cannot be written");
  const std::string where = path + ": " + bracketed(rows.table) + ": ";
  if (!db.begin(why)) return failed(db.busy() ? ErrorKind::Busy : ErrorKind::Failed, where + why);
  // Deleting and inserting share the transaction: if any row is refused, the return destroys db,
  // which rolls back and brings the old rows back. With columns but no rows the table ends up
  // empty.
  if (!db.exec("DELETE FROM " + bracketed(rows.table), why) || !db.insert(rows, why))
    return failed(db.busy() ? ErrorKind::Busy : ErrorKind::Failed, where + why + "; nothing was changed");
  if (!db.commit(why)) return failed(db.busy() ? ErrorKind::Busy : ErrorKind::Failed, where + why);
  TableLoadResult r;
  r.ok = true;
  return r;
}

TableLoadResult makeNew(const std::string& path, std::string_view schema, const TableRows& rows) {
  const std::string folder = folderOf(path);
  struct stat info{};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return failed(ErrorKind::CannotRead, "the folder " + folder + " of " + path + " does not exist");

  std::string temporary;
  for (int attempt = 0; attempt < kTemporaryNameTries && temporary.empty(); ++attempt) {
    // For "titles.db" and process 4711 the first try is "titles.db.part-4711-0". Staying in the
    // same folder keeps it on the same file system, which link() below needs.
    const std::string name = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL makes the name ours or fails with EEXIST, which moves on to the next number. The file
    // has to exist already because Connection opens without the create flag; SQLite takes an empty
    // file as an empty database.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      temporary = name;
    } else if (errno != EEXIST) {
      return failed(ErrorKind::Failed, name + " cannot be made: " + std::strerror(errno));
    }
  }
  if (temporary.empty()) return failed(ErrorKind::Failed, "no temporary name beside " + path + " is free");

  TableLoadResult r;
  {
    // The scope closes the connection before the file gets its final name.
    Connection db;
    std::string why;
    const std::string where = temporary + ": ";
    if (!db.open(temporary, why)) {
      r = failed(ErrorKind::Failed, where + why);
    } else if (!db.begin(why) || !db.exec(std::string(schema), why) || !db.insert(rows, why) || !db.commit(why)) {
      r = failed(ErrorKind::Failed, where + why);
    } else {
      r.ok = true;
    }
  }
  // link() fails when the path exists, where rename() would replace it. A file that another
  // program made in the meantime therefore survives.
  if (r.ok && ::link(temporary.c_str(), path.c_str()) != 0) {
    r = errno == EEXIST ? failed(ErrorKind::Failed, path + " appeared while it was made; it was left as it is")
                        : failed(ErrorKind::Failed, path + " cannot be made: " + std::strerror(errno));
  }
  ::unlink(temporary.c_str());
  ::unlink((temporary + "-journal").c_str());
  if (!r.ok) return r;
  // Syncing the folder makes the new name itself last through a power loss. If the folder cannot
  // be opened, the result still counts as made.
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  r.created = true;
  return r;
}

}  // namespace

TableLoadResult replaceTableRows(const std::string& path, std::string_view schema, const TableRows& rows) {
  std::string bad;
  if (!namesArePlain(rows, bad)) return failed(ErrorKind::InvalidName, "\"" + bad + "\" is not a usable name");
  struct stat info{};
  // lstat: a link at the path is no missing file, and is never written through.
  if (::lstat(path.c_str(), &info) != 0) {
    // A missing folder gives ENOENT as well; makeNew then reports the folder.
    if (errno == ENOENT) return makeNew(path, schema, rows);
    return failed(ErrorKind::CannotRead, path + " cannot be read: " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return failed(ErrorKind::CannotRead, path + " is not a file");
  return replaceInExisting(path, rows);
}

}  // namespace zeq::db
