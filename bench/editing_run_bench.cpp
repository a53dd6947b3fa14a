// One save in the section editor, as the program takes it while the editor waits: the
// editor's "/DOSAVE" report run through the project view's check-in on a project of 4,096
// native sections, one of them of 10,000 lines checked out to its data file.
//   BM_SaveReport   closeEditingRun with code 1: the check-in with keep, the width kept,
//                   the auto-save commit, the section links rebuilt and the list and tree
//                   refreshed into counting sinks                            goal: < 100 ms
// Every iteration works on its own fresh copy of the project, opened, loaded and checked
// out outside the timed part.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/editing/section_checkin.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/workspace.hpp"
#include "bench/counting_sinks.hpp"
#include "bench/project_generator.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

constexpr int kLongLines = 10000;

// 4,094 sections of 50 lines and the long one; the last place stays free for the save.
const bench::GeneratedProject& project() {
  static bench::GeneratedProject p = [] {
    bench::GeneratedProject made;
    bench::ProjectShape shape;
    shape.textLines = 50;
    shape.sections = kMaxDivisions * kSectionsPerDivision - 2;
    shape.longSectionLines = kLongLines;
    std::string step;
    if (int rc = made.build(shape, &step); rc != 0) {
      std::fprintf(stderr, "editing_run_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return made;
  }();
  return p;
}

struct Frame final : ListFrameHost {
  bool hasWindow() const override { return true; }
  int projectSetting(int index) const override { return index == 2 ? 1 : 0; }
  void setProjectSetting(int, int) override {}
  bool hasListForm() const override { return true; }
  int setCapacityText(int) override { return 0; }
  void showCountText(const std::string&) override {}
  bool hasListPane() const override { return true; }
  void reapplyColumnWidths() override {}
};

struct Titles final : DivisionTitleSource {
  void load(std::uint8_t) override {}
  void setCurrentCatalog(int) override {}
  std::string upperTitleOf(std::string_view) override { return "DIVISION TITLE"; }
};

struct SilentNotices final : UserNotices {
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override { ++warnings; }
  void fileError(const std::string&, int) override {}
  int warnings = 0;
};

void BM_SaveReport(benchmark::State& state) {
  SystemPreferences prefs;
  prefs.setDefaults("/tmp/");
  SilentNotices notices;
  Titles titles;
  Frame frame;
  for (auto _ : state) {
    state.PauseTiming();
    TransactionRecord transactions;
    ZEQPIO store;
    StoreServices storeServices;
    storeServices.transactions = &transactions;
    store.setServices(storeServices);
    bench::GeneratedProject copy;
    int slot = 0;
    int rc = project().copyTo(copy);
    if (rc == 0) rc = store.openProjectFile(copy.path(), 2, slot);
    if (rc == 0) rc = store.loadProjectTables(slot);
    if (rc != 0) {
      state.SkipWithError(("opening the project failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    store.slot(slot).autoSave = 1;
    DivisionTable& t = *store.slot(slot).divisions;
    const SectionHandle h = SectionHandle::make(slot, t.count, t.record(t.count).count);
    std::string path;
    rc = store.extractSectionToTempFile(h, path, 0);
    if (rc != 0) {
      state.SkipWithError(("the check-out failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    // The editor saved a change: a save of an unchanged file checks nothing in.
    std::ofstream(path, std::ios::binary | std::ios::app) << "1.1 Saved in the editor.\r\n";
    bench::CountingList list;
    bench::CountingTree tree;
    ListServices services{&store, &prefs, &notices, &titles, [] { return std::string("bench on host"); }};
    PFileViewers filler(services, &list, &tree);
    filler.setFrame(&frame);
    filler.slot = slot;
    CheckInView view;
    view.refreshViewers = [&filler](int keepScroll, int sortColumn) { filler.refreshViewers(keepScroll, sortColumn); };
    const std::uint32_t details = 700u | (200u << 16) | (66u << 24);
    Workspace::Parts parts;
    parts.store = &store;
    parts.preferences = &prefs;
    parts.transactions = &transactions;
    parts.notices = &notices;
    Workspace workspace(std::move(parts));
    state.ResumeTiming();

    rc = closeEditingRun(workspace, view, kCheckInSave, h, nullptr, details);

    state.PauseTiming();
    const SectionTextOut* out = store.getLoadedSectionText(h);
    store.closeProjectDiscarding(slot);
    state.ResumeTiming();
    if (rc != 0 || out != nullptr) {
      state.SkipWithError(("the save report failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    benchmark::DoNotOptimize(list.bytes);
  }
  state.counters["lines"] = kLongLines;
}
BENCHMARK(BM_SaveReport)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
