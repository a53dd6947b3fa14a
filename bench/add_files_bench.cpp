// Adding master files to a project as the add-files command does after its dialog: each
// file's header read and its description built, the section appended with the file as
// its text, the auto-save when the project has it on, then one refresh of the list.
//   BM_AddFiles   args: files (0 structured .sgm, 1 native .mas), auto-save (0/1)
//                 700 files into a new project                 goal: < 10 s structured,
//                                                               auto-save off
// The files are generated once per run into a private folder; each iteration adds them to
// a new project made outside the timed part. The "per_file" counter is seconds per file.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_files.hpp"
#include "bench/counting_sinks.hpp"
#include "bench/section_generator.hpp"
#include "bench/sgml_master_gen.hpp"
#include "platform/files/whole_file.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

constexpr int kFiles = 700;

// The generated files: kFiles structured sections of a generated master, and kFiles
// native sections, in a private folder removed at exit.
struct Files {
  std::string folder;
  std::vector<std::string> structured;
  std::vector<std::string> native;

  Files() {
    std::string templ = (std::filesystem::temp_directory_path() / "zeq-add-files-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) fail("mkdtemp");
    folder = templ;
    bench::MasterShape master;
    master.sections = kFiles;
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/s%04d.sgm", i);
      structured.push_back(folder + name);
      write(structured.back(), bench::generateSectionFile(master, i));
      bench::SectionShape shape;
      shape.seed = 3300u + static_cast<std::uint32_t>(i);
      shape.elements = 150;
      std::snprintf(name, sizeof name, "/n%04d.mas", i);
      native.push_back(folder + name);
      write(native.back(), bench::generateSection(shape).text());
    }
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  static void write(const std::string& path, const std::string& bytes) {
    if (files::writeWholeFile(path, bytes, files::kModeCreate | files::kModeWrite) != 0) fail(path.c_str());
  }
  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "add_files_bench: cannot write %s\n", what);
    std::exit(1);
  }
};

const Files& generated() {
  static const Files files;
  return files;
}

void BM_AddFiles(benchmark::State& state) {
  const Files& files = generated();
  const bool structured = state.range(0) == 0;
  const bool autoSave = state.range(1) != 0;
  bench::QuietNotices notices("add_files_bench");
  AppContext context{bench::quietOptions(notices)};
  ZEQPIO& store = context.store();
  SystemPreferences prefs;
  prefs.setDefaults("/tmp/");
  AddFilesChoice choice;
  choice.paths = structured ? files.structured : files.native;
  int project = 0;
  int filterIndex = 0;

  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = files.folder + "/p" + std::to_string(++project) + ".spp";
    const int slot = bench::newProject(store, path, autoSave);
    if (slot == 0) {
      state.SkipWithError("the project cannot be made");
      break;
    }
    auto shown = std::make_unique<bench::CountingView>(store, prefs, context.transactions(), notices, slot);
    state.ResumeTiming();

    const AddFilesOutcome out =
        addChosenMasterFiles(*shown->workspace, shown->view.get(), choice, prefs, filterIndex, nullptr);

    state.PauseTiming();
    if (out.added != kFiles || shown->list.rows != kFiles) state.SkipWithError("not every file was added and listed");
    if (out.structuredSeen != structured) state.SkipWithError("the files were not read as their kind");
    shown.reset();
    store.closeProjectDiscarding(slot);
    std::remove(path.c_str());
    state.ResumeTiming();
  }
  state.counters["per_file"] =
      benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddFiles)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
