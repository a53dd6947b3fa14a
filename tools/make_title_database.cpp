// make_title_database OUTPUT SQL-FILE...: makes a title database (a SQLite file) by
// running the SQL files, in order, on a new file in one transaction. The file appears
// under its name only when every statement ran: it is written beside it under a temporary
// name and renamed. A build step; no part of the program.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool readText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  out = bytes.str();
  return static_cast<bool>(in) || in.eof();
}

int fail(const std::string& temporary, const std::string& text) {
  std::fprintf(stderr, "make_title_database: %s\n", text.c_str());
  if (!temporary.empty()) std::remove(temporary.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_title_database OUTPUT SQL-FILE...\n");
    return 2;
  }
  const std::string output = argv[1];
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return fail({}, "cannot make the folder " + folder.string() + ": " + ec.message());

  const std::string temporary = output + ".part-" + std::to_string(::getpid());
  std::remove(temporary.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return fail(temporary, "cannot make " + temporary + ": " + why);
  }
  auto run = [&](const std::string& sql, const std::string& where) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    if (rc == SQLITE_OK) return true;
    std::fprintf(stderr, "make_title_database: %s: %s\n", where.c_str(), why.c_str());
    return false;
  };
  bool ok = run("BEGIN", output);
  for (int i = 2; ok && i < argc; ++i) {
    std::string sql;
    if (!readText(argv[i], sql)) {
      std::fprintf(stderr, "make_title_database: cannot read %s\n", argv[i]);
      ok = false;
      break;
    }
    ok = run(sql, argv[i]);
  }
  ok = ok && run("COMMIT", output);
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (!ok) return fail(temporary, "nothing was made");
  std::filesystem::rename(temporary, output, ec);
  if (ec) return fail(temporary, "cannot rename " + temporary + " to " + output + ": " + ec.message());
  return 0;
}
