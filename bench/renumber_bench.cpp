// The renumbering of a whole project and the conversion of a text file's numbers, as the
// project view's commands run them: a project of 1,000 native sections with five-digit
// numbers citing each other against a generated "SectXref.mdb" holding a row per number
// (walks, marks, each section renumbered and checked in with auto-save on, the report
// assembled), and a 10 MB text file holding 100,000 old numbers converted and rewritten
// with its backup.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/section_commands/section_operations.hpp"
#include "bench/project_generator.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/lines.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/section_titles_set.hpp"
#include "store/transactions.hpp"
#include "tests/store/header_test_texts.hpp"
#include "text/number_conversion.hpp"
#include "text/renumbering.hpp"

#ifndef ZEQ_SOURCE_DIR
// The fallback finds the schema only when the program is started in the source folder. Otherwise
// the schema reads as empty, the insert cannot be prepared for want of its table, and makeTable
// returns false.
#define ZEQ_SOURCE_DIR "."
#endif

namespace zeq::bench {
namespace {

// Must stay at or below 10,000: the numbers pad `i` to four digits, and a fifth would break their
// fixed length.
constexpr int kSections = 1000;
constexpr int kFileNumbers = 100000;

std::string oldNumber(int i) {
  char s[16];
  std::snprintf(s, sizeof s, "1%04d", i);
  return s;
}
// The new number is the old one with a 0 behind it: 37 gives "10037" and "100370".
std::string newNumber(int i) {
  char s[16];
  std::snprintf(s, sizeof s, "1%04d0", i);
  return s;
}

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped schema with a row per old number.
bool makeTable(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return false;
  const std::string schema = readAll(std::string(ZEQ_SOURCE_DIR) + "/resources/sectxref_schema.sql");
  // One transaction around all the inserts spares SQLite a commit per row.
  bool ok = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok =
      ok &&
      sqlite3_prepare_v2(
          db,
          "INSERT INTO [Xref] ([MF_1995],[MF_2004],[ETitle_1995],[FTitle_1995],[ETitle_2004]," "[FTitle_2004]) VALUES (?,?,?,?,?,?)",
          -1, &insert, nullptr) == SQLITE_OK;
  for (int i = 0; ok && i < kSections; ++i) {
    // These strings die at the end of each pass while the statement lives on, hence
    // SQLITE_TRANSIENT, which makes SQLite take its own copies.
    const std::string o = oldNumber(i), n = newNumber(i), title = "Generated Work " + std::to_string(i);
    sqlite3_bind_text(insert, 1, o.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    for (int c = 3; c <= 6; ++c) sqlite3_bind_text(insert, c, title.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  // Finalizing comes before the commit and the close, and is harmless on the null statement left
  // when a step before the prepare failed. Without a commit, closing rolls the rows back.
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A section citing three others, in the header layout the project reads.
std::string citingText(int i) {
  std::vector<std::string> items;
  for (int k = 1; k <= 3; ++k) {
    // The citations wrap round the end: section 990 cites 27, 64 and 101. The offsets 37, 74 and
    // 111 are no multiples of 1,000, so no section cites itself and its three citations differ.
    const int cited = (i + k * 37) % kSections;
    items.push_back("See [Section " + oldNumber(cited) + " - Generated Work " + std::to_string(cited) + "].");
  }
  return header_test::layoutOneSection("Generated Work " + std::to_string(i), "Section " + oldNumber(i),
                                       header_test::partOneBody(items));
}

// Holds the project and its table for the whole run. Each early return of the constructor leaves
// `ok` false, which the benchmarks test before their loops; the destructor unlinks both files
// either way.
struct Fixture {
  Fixture() {
    if (reserveProjectPath(project) != 0) return;
    table = project + ".mdb";
    ::unlink(table.c_str());
    if (!makeTable(table)) return;
    ZEQPIO store;
    int slot = 0;
    if (store.createProjectSlot(0, slot, 0, 0, project, true) != 0) return;
    for (int i = 0; i < kSections; ++i) {
      SectionDescription d;
      section_number::setShortNumber(d, oldNumber(i));
      d.setTitle("Generated Work " + std::to_string(i));
      SectionHandle h;
      if (store.addSectionWithText(slot, d, citingText(i), h, nullptr, nullptr) != 0) return;
      // Set on the stored record after the add and before the close that completes the file.
      store.getSectionRecord(h)->desc.state = 3;
    }
    ok = store.closeProject(slot) == 0;
  }
  ~Fixture() {
    ::unlink(project.c_str());
    ::unlink(table.c_str());
  }
  std::string project, table;
  bool ok = false;
};

const Fixture& fixture() {
  // Built at the first call and shared by both benchmarks. They call it ahead of their loops, so
  // the generation is not timed.
  static const Fixture f;
  return f;
}

void BM_RenumberProject(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("the project or the table could not be generated");
    return;
  }
  RenumberSettings settings;
  settings.sectionTitlesPath = f.table;
  const std::string copy = f.project + ".run.spp";
  int renumbered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(copy.c_str());
    // Renumbering changes the project, so each pass starts from a new copy of the untouched one.
    // The unnamed stream is closed at the end of this statement, which puts the bytes in the file
    // before the store opens it.
    std::ofstream(copy, std::ios::binary) << readAll(f.project);
    // Declared before the store, which is given its address, so that it is destroyed after it.
    TransactionRecord transactions;
    ZEQPIO store;
    StoreServices services;
    services.transactions = &transactions;
    store.setServices(services);
    int slot = 0;
    if (store.openProjectFile(copy, 2, slot) != 0 || store.loadProjectTables(slot) != 0) {
      state.SkipWithError("the project could not be opened");
      return;
    }
    store.slot(slot).autoSave = 1;
    state.ResumeTiming();
    files::Lines report;
    renumbered = ui::renumberAllSections(store, slot, settings, report);
    benchmark::DoNotOptimize(report.data());
    state.PauseTiming();
    store.closeProject(slot);
    // A pass that renumbers fewer sections would look faster than it is, so anything but the full
    // count ends the benchmark with an error.
    if (renumbered != kSections) {
      state.SkipWithError(("not every section was renumbered: " + std::to_string(renumbered)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  ::unlink(copy.c_str());
  state.counters["renumbered"] = renumbered;
  // Seconds per section (shown with its SI prefix: "5m" is 5 ms).
  state.counters["per_section"] =
      benchmark::Counter(kSections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenumberProject)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ConvertNumbersInFile(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("the table could not be generated");
    return;
  }
  // About 10 MB: a line of prose around each old number.
  files::Lines original;
  const std::string prose(90, 'x');
  // A line is 40 + 9 + 5 + 1 + 44 = 99 characters, 101 with its two end bytes, so 100,000 lines
  // make 10.1 MB. Each of the 1,000 numbers comes up 100 times.
  for (int i = 0; i < kFileNumbers; ++i)
    original.push_back(prose.substr(0, 40) + " Section " + oldNumber(i % kSections) + " " + prose.substr(0, 44));
  const std::string path = f.project + ".txt";
  std::size_t bytes = 0;
  for (const std::string& l : original) bytes += l.size() + 2;
  for (auto _ : state) {
    state.PauseTiming();
    // The pass before left converted numbers in the file, so the old text is put back outside the
    // timing. Reading, opening the table, converting and replacing are what is timed.
    files::writeFileLines(path, original, files::kModeCreate | files::kModeWrite);
    state.ResumeTiming();
    files::Lines lines;
    if (files::readFileLines(path, lines) != 0 || lines.size() != original.size()) {
      state.SkipWithError("the file could not be read back");
      break;
    }
    std::string why;
    std::unique_ptr<CDAOSectionTitlesSet> set = openSectionTitlesSet(f.table, &why);
    if (!set) {
      state.SkipWithError(why.c_str());
      break;
    }
    // The lookup is built on the open set, so the set is closed only after the conversion.
    const int converted = ui::convertSectionNumbersInLines(lines, sectionTitlesLookup(*set), true);
    closeSectionTitlesSet(std::move(set));
    // Each line holds one old number, so the count must equal the number of lines. If it does not,
    // the file is not replaced.
    if (converted != kFileNumbers || ui::replaceFileKeepingBackup(path, lines) != 0) {
      state.SkipWithError(("the file was not converted: " + std::to_string(converted)).c_str());
      break;
    }
  }
  ::unlink(path.c_str());
  ::unlink((path + ".bak").c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ConvertNumbersInFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace zeq::bench

BENCHMARK_MAIN();
