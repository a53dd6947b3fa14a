// A whole project printed as one series, as the print commands hand it to the section
// editor, against the loads the series cannot do without.
//   BM_LoadAndReleaseEveryText   loadSectionText and releaseSectionText of every section
//                                alone, in print order: the floor of a series print
//   BM_PrintProjectAsSeries      printSectionsAsSeries of every section: the series file
//                                in the private folder (each text loaded, appended and
//                                released), the temporary section, and the opening, here
//                                a fake editor port that only looks at the file; the
//                                file and the section go when the opening returns
//                                goal: at most half again the time of the loads alone
// The counters give the texts' bytes per second and the series file's size.
// The project holds 4,095 sections of 50 lines: the temporary section of the series takes
// the last of the 4,096 places (a full project has no room for it: its series print ends
// after the file is written, with the full-project notice, string 213). Generated once per
// run, opened and loaded outside the timed part.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/section_commands/section_printing.hpp"
#include "bench/counting_sinks.hpp"
#include "bench/project_generator.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"

namespace {

using namespace zeq;

constexpr int kLines = 50;

const bench::GeneratedProject& seriesProject() {
  static bench::GeneratedProject project = [] {
    bench::GeneratedProject p;
    bench::ProjectShape shape;
    shape.textLines = kLines;
    shape.sections = kMaxDivisions * kSectionsPerDivision - 1;
    std::string step;
    if (int rc = p.build(shape, &step); rc != 0) {
      std::fprintf(stderr, "series_print_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return p;
  }();
  return project;
}

// Opens and loads the project for writing (the series adds its section): the slot, or 0.
int openProject(ZEQPIO& store) {
  int slot = 0;
  if (store.openProjectFile(seriesProject().path(), 2, slot) != 0 || store.loadProjectTables(slot) != 0) return 0;
  return slot;
}

// Every section of the project, in print order.
std::vector<SectionHandle> printOrder(ZEQPIO& store, int slot) {
  std::vector<SectionHandle> handles;
  DivisionTable& t = *store.slot(slot).divisions;
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.record(d).count; ++s) handles.push_back(SectionHandle::make(slot, d, s));
  ui::sortBySectionNumber(handles);
  return handles;
}

// The editor as the print hands it the series: the size of the file it is given.
struct SeriesEditor final : ui::SectionEditorPort {
  explicit SeriesEditor(ZEQPIO& s) : store(s) {}
  int openSectionForOperation(SectionHandle h, int runMode, int) override {
    const SectionTextOut* out = store.getLoadedSectionText(h);
    struct stat st{};
    if (runMode == ui::kPrintSeriesRunMode && out && out->inDataFile() && ::stat(out->path().c_str(), &st) == 0) {
      fileBytes = static_cast<std::size_t>(st.st_size);
      ++series;
    }
    return 1;
  }
  ZEQPIO& store;
  std::size_t fileBytes = 0;
  int series = 0;
};

struct NoDialogs final : ui::PrintingUi {
  void message(const std::string&) override {}
  bool runPrintRange(ui::PrintRange&) override { return false; }
};

void BM_LoadAndReleaseEveryText(benchmark::State& state) {
  ZEQPIO store;
  const int slot = openProject(store);
  if (slot == 0) {
    state.SkipWithError("the project cannot be opened");
    return;
  }
  const std::vector<SectionHandle> handles = printOrder(store, slot);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (SectionHandle h : handles) {
      if (store.loadSectionText(h, 0, 1, 0, 0, nullptr, 0) != 0) continue;
      if (const SectionTextOut* out = store.getLoadedSectionText(h)) bytes += out->text().size();
      store.releaseSectionText(h);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["sections"] = static_cast<double>(handles.size());
  state.counters["text_bytes"] = static_cast<double>(bytes);
  store.closeProjectDiscarding(slot);
}
BENCHMARK(BM_LoadAndReleaseEveryText)->Unit(benchmark::kMillisecond);

void BM_PrintProjectAsSeries(benchmark::State& state) {
  ZEQPIO store;
  const int slot = openProject(store);
  if (slot == 0) {
    state.SkipWithError("the project cannot be opened");
    return;
  }
  SystemPreferences prefs;
  TransactionRecord transactions;
  bench::QuietNotices notices("series_print_bench");
  SeriesEditor editor(store);
  bench::CountingView view(store, prefs, transactions, notices, slot, &editor);
  NoDialogs ui;
  ui::Workspace::Parts parts;
  parts.store = &store;
  parts.preferences = &prefs;
  parts.transactions = &transactions;
  parts.notices = &notices;
  ui::Workspace workspace(std::move(parts));
  ui::SectionPrinting printing(workspace, ui);
  const std::vector<SectionHandle> handles = printOrder(store, slot);
  const EditorRunOptions options;
  for (auto _ : state) printing.printSectionsAsSeries(*view.view, handles, options);
  if (editor.series != static_cast<int>(state.iterations())) {
    state.SkipWithError("a series did not reach the editor");
    return;
  }
  // The texts are the file less its count and offset table.
  const std::size_t texts = editor.fileBytes - 4 * (handles.size() + 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(texts) * state.iterations());
  state.counters["sections"] = static_cast<double>(handles.size());
  state.counters["file_bytes"] = static_cast<double>(editor.fileBytes);
  store.closeProjectDiscarding(slot);
}
BENCHMARK(BM_PrintProjectAsSeries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
