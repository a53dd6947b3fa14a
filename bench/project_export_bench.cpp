// The project export of the export commands over the generated project of 4,096 sections
// (64 divisions of 64, each of 40 text lines): ZEQPIO::exportSections of every section
// into a fresh folder of the private temporary folder, file creation included.
//   BM_ProjectExport/1  native section files (".mas")
//   BM_ProjectExport/2  Word documents (".rtf") through the RTF writer
// Counters: the files written, the bytes they hold, and the seconds per file (wall time:
// the writes and the file creation are most of it).
// Goal: under 10 s for each format in the release build.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bench/project_generator.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_export.hpp"
#include "store/section_walk.hpp"
#include "text/rtf_writer.hpp"

namespace {

// Made once for the run, removed at exit.
const zeq::bench::GeneratedProject& generated() {
  static zeq::bench::GeneratedProject project = [] {
    zeq::bench::ProjectShape shape;  // 64 x 64
    shape.textLines = 40;
    return zeq::bench::buildOrExit(shape, "project_export_bench");
  }();
  return project;
}

void BM_ProjectExport(benchmark::State& state) {
  const std::int32_t target = static_cast<std::int32_t>(state.range(0));
  zeq::AppContext context;
  context.setRtfWriter(&zeq::sectionRtfWriter());
  zeq::ZEQPIO& store = zeq::appContext().store();
  int slot = 0;
  if (store.openProjectFile(generated().path(), 1, slot) != 0 || store.loadProjectTables(slot) != 0) {
    state.SkipWithError("the project does not open");
    return;
  }
  store.clearSectionMarks(slot);
  zeq::forEachSection(store, slot,
                      [&store](zeq::SectionHandle h, const zeq::SectionEntry&) { store.markSection(h, 0, true); });
  int written = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = zeq::bench::freshTempFolder("export-bench-");
    if (folder.empty()) {
      state.SkipWithError("no export folder");
      break;
    }
    zeq::SectionExportRun run;
    run.slot = slot;
    run.folder = folder;
    run.options.targetKind = target;
    run.options.mirrorMargins = 1;
    state.ResumeTiming();
    const int rc = store.exportSections(run);
    state.PauseTiming();
    written = run.sectionsWritten;
    bytes = 0;
    for (const std::string& path : run.written) {
      struct stat st{};
      if (::stat(path.c_str(), &st) == 0) bytes += static_cast<std::uintmax_t>(st.st_size);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  store.closeProjectDiscarding(slot);
  state.counters["files"] = written;
  state.counters["bytes_written"] = static_cast<double>(bytes);
  state.counters["s_per_file"] =
      benchmark::Counter(written, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

BENCHMARK(BM_ProjectExport)
    ->Arg(zeq::exportkind::kNative)
    ->Arg(zeq::exportkind::kWord)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
