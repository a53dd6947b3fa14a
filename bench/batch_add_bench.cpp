// Adding a batch file of external sections to a new project as command 32775 does after
// its dialog: each line read and checked, its description built and appended under its
// transaction mark, committed at once when the project auto-saves (one journalled commit
// per line), else once at the end; then one refresh of the list for the whole batch.
//   BM_BatchAdd   arg: auto-save (0/1)   1,000 lines into a new project
//                                        goal: < 5 s with auto-save on, one refresh
// The batch file is generated once per run; each iteration adds it to a new project made
// outside the timed part. Counters: "per_line" (seconds per line), "file_bytes" (the
// project file's size once everything is committed) and "written_bytes" (what the run
// handed to write(2), the journal's copies of the old bytes included; Linux's
// /proc/self/io).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_sections.hpp"
#include "app/section_commands/external_section_properties.hpp"
#include "bench/counting_sinks.hpp"
#include "platform/files/whole_file.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

constexpr int kLines = 1000;

// The batch file: numbers of three divisions' worth, titles of some length, page counts.
struct BatchFile {
  std::string folder;
  std::string path;

  BatchFile() {
    std::string templ = (std::filesystem::temp_directory_path() / "zeq-batch-add-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) fail("mkdtemp");
    folder = templ;
    path = folder + "/sections.txt";
    std::string text;
    for (int i = 0; i < kLines; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "%2.2d%2.2d%2.2d\tExternal work package %d of the harbour office\t%d\r\n",
                    1 + i % 48, (i / 48) % 100, (i * 7) % 100, i + 1, 1 + i % 40);
      text += line;
    }
    if (files::writeWholeFile(path, text, files::kModeCreate | files::kModeWrite) != 0) fail(path.c_str());
  }
  ~BatchFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "batch_add_bench: cannot write %s\n", what);
    std::exit(1);
  }
};

// The bytes this process has handed to write(2) so far; 0 where /proc does not say.
double bytesWritten() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return 0;
  char line[128];
  unsigned long long value = 0;
  while (std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "wchar: %llu", &value) == 1) break;
  std::fclose(io);
  return static_cast<double>(value);
}

const BatchFile& generated() {
  static const BatchFile file;
  return file;
}

void BM_BatchAdd(benchmark::State& state) {
  const BatchFile& batch = generated();
  const bool autoSave = state.range(0) != 0;
  bench::QuietNotices notices("batch_add_bench");
  AppContext context{bench::quietOptions(notices)};
  ZEQPIO& store = context.store();
  SystemPreferences prefs;
  prefs.setDefaults("/tmp/");
  ExternalSectionProperties record(0);
  record.batch = 1;
  record.batchFilePath = batch.path;
  int project = 0;
  double bytes = 0;
  double written = 0;

  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = batch.folder + "/p" + std::to_string(++project) + ".spp";
    const int slot = bench::newProject(store, path, autoSave);
    if (slot == 0) {
      state.SkipWithError("the project cannot be made");
      break;
    }
    auto shown = std::make_unique<bench::CountingView>(store, prefs, context.transactions(), notices, slot);
    const double before = bytesWritten();
    state.ResumeTiming();

    const int rc = addExternalSectionsFrom(*shown->workspace, *shown->view, record);
    // Without auto-save the changes reach the file in one commit.
    const int committed = autoSave ? 0 : store.commitProject(slot);

    state.PauseTiming();
    written = bytesWritten() - before;
    if (rc != 0 || committed != 0) state.SkipWithError("the batch was not added");
    if (shown->list.rows != kLines) state.SkipWithError("not every line was listed");
    if (shown->list.refills != 1) state.SkipWithError("the list was refreshed more than once");
    shown.reset();
    store.closeProjectDiscarding(slot);
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) bytes = static_cast<double>(st.st_size);
    std::remove(path.c_str());
    state.ResumeTiming();
  }
  state.counters["per_line"] =
      benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_bytes"] = bytes;
  state.counters["written_bytes"] = written;
}
BENCHMARK(BM_BatchAdd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
