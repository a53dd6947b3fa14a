// Any bytes as "DivnTitl.mdb": the title cache loads both languages from it and answers
// look-ups in every catalog, and the record set edits a title of its first row, opened for
// update on the same database. Nothing may crash or write past a field; a file that
// cannot be used gives its code and leaves the cache unloaded; what is loaded keeps the
// cache's bounds.
//
// The database lives in memory: SQLite's in-memory file system is made the default one,
// so the record set's connections to the scratch path share one image that each input
// overwrites, with no file read, lock or sync per page. The scratch file on disk holds the
// input's first bytes for the checks the record set makes before SQLite opens it (a
// regular file, its magic).

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/division_titles.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// One scratch folder per process, removed at its exit.
const std::string& scratchFile() {
  static const std::string path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "zeq-titles-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    static const std::string keep = folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return folder + "/DivnTitl.mdb";
  }();
  return path;
}

// The in-memory image behind `path`: an absolute name makes it one image shared by every
// connection to that name, kept alive by this connection for the life of the process.
sqlite3_file* memoryImage(const std::string& path) {
  static sqlite3_file* const image = [&path] {
    sqlite3_vfs* memory = sqlite3_vfs_find("memdb");
    require(memory != nullptr && sqlite3_vfs_register(memory, 1) == SQLITE_OK);
    static sqlite3* keeper = nullptr;
    require(sqlite3_open_v2(path.c_str(), &keeper, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK);
    sqlite3_file* file = nullptr;
    require(sqlite3_file_control(keeper, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
            file->pMethods);
    return file;
  }();
  return image;
}

// The input as the database: all of it in memory, its first bytes (the length of a SQLite
// header) in the scratch file, written through a descriptor kept open, so that no input
// costs the file system a truncation or a flush at a close.
void installDatabase(const std::string& path, const std::uint8_t* data, std::size_t size) {
  sqlite3_file* image = memoryImage(path);
  require(image->pMethods->xTruncate(image, 0) == SQLITE_OK);
  if (size > 0) require(image->pMethods->xWrite(image, data, static_cast<int>(size), 0) == SQLITE_OK);
  static const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  require(fd >= 0);
  const std::size_t head = std::min<std::size_t>(size, 100);
  require(::pwrite(fd, data, head, 0) == static_cast<ssize_t>(head));
  require(::ftruncate(fd, static_cast<off_t>(head)) == 0);
}

void checkLoaded(const zeq::DivisionTitles& titles) {
  for (int c = 0; c < zeq::DivisionTitles::kCatalogs; ++c) {
    const int count = titles.catalogRowCounts[static_cast<std::size_t>(c)];
    require(count >= 0 && count <= zeq::DivisionTitles::kRowsPerCatalog);
    for (int r = 0; r < count; ++r) {
      require(titles.divisionNumbers[c][r].view().size() <= zeq::DivisionTitles::kNumberLength);
      require(titles.divisionTitles[c][r].view().size() <= zeq::DivisionTitles::kTitleLength);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (64u << 20)) return 0;  // far larger than any title database
  const std::string& path = scratchFile();
  installDatabase(path, data, size);

  zeq::DivisionTitles titles(zeq::DivisionTitlesFiles{path, {}});
  for (int language : {0, 1}) {
    const int rc = titles.load(language);
    require(rc == 0 || rc == zeq::DivisionTitles::kDatabaseMissing || rc == zeq::DivisionTitles::kDatabaseUnusable);
    if (rc == 0) {
      require(titles.loadedLanguage == language);
      checkLoaded(titles);
    } else {
      require(titles.loadedLanguage == -1 && titles.catalogRowCounts[0] == 0 && titles.catalogRowCounts[1] == 0);
    }
    for (int catalog : {-1, 0, 1}) {
      titles.currentCatalog = catalog;
      for (const char* number : {"01", "PB", "", "03"}) {
        const std::string title = titles.titleOf(number);
        const std::string upper = titles.upperTitleOf(number);
        require(title.size() <= zeq::DivisionTitles::kTitleLength || title == "Unknown");
        require(upper.size() <= zeq::DivisionTitles::kTitleLength);
        if (catalog < 0 || rc != 0) require(title.empty() && upper.empty());
      }
    }
  }

  zeq::CDAODivisionSet set(path);
  if (set.openForUpdate() && !set.isEOF()) {
    zeq::db::RecordSet& records = set.records();
    if (records.edit()) {
      require(records.setText(zeq::CDAODivisionSet::kFrenchTitleField, "Titre modifi\xE9"));
      require(!records.setText(zeq::CDAODivisionSet::kEnglishTitleField, std::string(256, 'x')));
      records.update();  // may find the row gone or the file damaged: a code, never a crash
    }
  }
  return 0;
}
