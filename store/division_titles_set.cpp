/*
 * Finds the title database, makes the user's own copy of it and walks its rows.
 * divisionTitlesFiles gives the two places, and a CDAODivisionSet settles on one of them when it
 * is built. Either open checks the column order before the rows can be used. After that each move
 * goes through the record set and then bindCurrent, which keeps the public text fields in step
 * with the current row. A caller that wants to change titles in the user's copy runs makeUserCopy
 * before it builds the set.
 */
#include "store/division_titles_set.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/folder_layout.hpp"
#include "store/settings_store.hpp"

namespace zeq {

namespace {

// The table's own column order: every column is read by position as well as by name.
constexpr std::array<std::string_view, 5> kColumns = {"CatalogID", "SubCatalog", "Division", "ETitle", "FTitle"};

// A title database is small (two catalogs of at most 40 rows); anything far larger is no
// such file.
constexpr files::InputKind kTitleDatabaseInput{"a title database", 64ull << 20};

// Callers may pass null for the reason, so the messages go through here and no call site needs its
// own test.
void setReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

// Writes all bytes to the descriptor: false with errno set when it cannot.
bool writeAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop drops what was taken and goes on with the
  // rest. A call interrupted by a signal is simply repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

DivisionTitlesFiles divisionTitlesFiles(SYSIO& sysio) {
  DivisionTitlesFiles files;
  files.shipped = sysio.builtDataFile(folder_layout::kDivisionTitles);
  const std::string folder = sysio.userDataFolder();
  // No separator is put between the two parts, so the joined text must already contain it. An
  // empty folder leaves userCopy empty, which the other functions read as no copy.
  if (!folder.empty()) files.userCopy = folder + std::string(folder_layout::kDivisionTitles);
  return files;
}

int makeUserCopy(const DivisionTitlesFiles& files, std::string* reason) {
  if (files.userCopy.empty()) {
    setReason(reason, "there is no per-user data folder to keep a copy of " + files.shipped + " in");
    return files::kNoFolder;
  }
  // An existing regular file ends the work with success before the shipped file is read, so the
  // user's changed titles are kept. Anything else under that name, such as a folder, is an error.
  switch (files::pathKind(files.userCopy)) {
    case files::PathKind::RegularFile: return 0;
    case files::PathKind::None: break;
    default: setReason(reason, files.userCopy + " is not a file"); return files::kOpenFailed;
  }
  if (!files::createFolderPath(files.userCopy)) {
    setReason(reason, "the folder of " + files.userCopy + " cannot be made");
    return files::kNoFolder;
  }
  std::string bytes, why;
  if (const int rc = files::readWholeFile(files.shipped, bytes, kTitleDatabaseInput, &why); rc != 0) {
    // The reader's own explanation is kept when it gave one; this text only fills the gap.
    if (why.empty())
      why = files.shipped + (rc == files::kNoSuchFile ? std::string(" does not exist")
                                                      : " cannot be read (rc=" + std::to_string(rc) + ")");
    setReason(reason, why);
    return rc;
  }

  // A name of our own beside the copy, so the rename stays on one file system.
  std::string temporary = files::folderOf(files.userCopy) + "/." + files::fileNameOf(files.userCopy) + ".XXXXXX";
  // mkostemp writes the chosen characters over XXXXXX in the string itself, so temporary then
  // holds the real name for the unlink and the rename.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    setReason(reason, "no file can be made beside " + files.userCopy + ": " + std::strerror(errno));
    return files::kOpenFailed;
  }
  // Synced before the rename, so that the final name does not appear while the content is still
  // unwritten.
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeError = errno;
  // close stands first in the test, so the descriptor is closed whether or not the writing
  // succeeded.
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    setReason(reason, "the copy of " + files.shipped + " cannot be written: " + std::strerror(writeError));
    return files::kWriteFailed;
  }
  // The check at the top may be out of date by now, so the rename itself must refuse to replace a
  // copy made in between.
  const int rc = files::renameNoReplace(temporary, files.userCopy);
  if (rc != 0) ::unlink(temporary.c_str());
  if (rc == files::kAlreadyExists) return 0;  // another program made it first: theirs is the copy
  if (rc != 0) {
    setReason(reason, "the copy cannot be put in place as " + files.userCopy);
    return files::kWriteFailed;
  }
  files::syncFolderOf(files.userCopy);
  return 0;
}

CDAODivisionSet::CDAODivisionSet(const DivisionTitlesFiles& files) : path_(GetDefaultDBName(files)) {}

CDAODivisionSet::CDAODivisionSet(std::string databasePath) : path_(std::move(databasePath)) {}

std::string CDAODivisionSet::GetDefaultDBName(const DivisionTitlesFiles& files) {
  // Looked up once, at construction: a set built before the copy was made stays on the shipped
  // file.
  if (!files.userCopy.empty() && files::pathKind(files.userCopy) == files::PathKind::RegularFile) return files.userCopy;
  return files.shipped;
}

int CDAODivisionSet::catalogNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at INT_MAX + 1, the magnitude of INT_MIN, which also keeps value from overflowing on
    // long digit runs. "2147483648" gives INT_MAX and "-2147483648" gives INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  // INT_MIN is returned by name because its magnitude does not fit an int and could not be negated
  // after the cast.
  if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool CDAODivisionSet::open(std::string* reason) {
  if (!records_.open(path_, kDivisionTitlesTable)) {
    setReason(reason, records_.error().text);
    bindCurrent();
    return false;
  }
  return checkColumns(reason);
}

bool CDAODivisionSet::openForUpdate(std::string* reason) {
  if (!records_.openForUpdate(path_, kDivisionTitlesTable)) {
    setReason(reason, records_.error().text);
    bindCurrent();
    return false;
  }
  return checkColumns(reason);
}

bool CDAODivisionSet::checkColumns(std::string* reason) {
  const std::string where = path_ + ": [" + std::string(kDivisionTitlesTable) + "]";
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    const int at = records_.fieldPosition(kColumns[i]);
    // A column must be present and also stand at its own index, since DivisionTitles::load reads
    // the division and title by number. With ETitle and FTitle swapped, the names would all be
    // found but the languages exchanged.
    if (at == static_cast<int>(i)) continue;
    setReason(reason, at < 0 ? where + " has no column [" + std::string(kColumns[i]) + "]"
                             : where + " has column [" + std::string(kColumns[i]) + "] at position " +
                                   std::to_string(at) + ", not " + std::to_string(i));
    // A table that fails the check is closed again, so false from either open does not leave it
    // open.
    close();
    return false;
  }
  bindCurrent();
  return true;
}

void CDAODivisionSet::close() {
  records_.close();
  bindCurrent();
}

void CDAODivisionSet::moveFirst() {
  records_.moveFirst();
  bindCurrent();
}

void CDAODivisionSet::moveNext() {
  records_.moveNext();
  bindCurrent();
}

void CDAODivisionSet::movePrevious() {
  records_.movePrevious();
  bindCurrent();
}

void CDAODivisionSet::requery() {
  records_.requery();
  bindCurrent();
}

bool CDAODivisionSet::moveToRowid(std::int64_t rowid) {
  const bool found = records_.moveToRowid(rowid);
  // Bound whether or not the row was found, so the fields follow wherever the record set now
  // stands.
  bindCurrent();
  return found;
}

// The fields are copies. Code that moves the set through records() bypasses this and leaves them
// showing the earlier row.
void CDAODivisionSet::bindCurrent() {
  catalogText = records_.text(kColumns[0]);
  subCatalogText = records_.text(kColumns[1]);
  division = records_.text(kColumns[2]);
  eTitle = records_.text(kColumns[3]);
  fTitle = records_.text(kColumns[4]);
}

}  // namespace zeq
