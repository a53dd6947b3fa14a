// A full refresh of a project's section list and division tree, as every change to the
// project ends with one: the counting pass, the walk that builds every row and tree item,
// the headings, the sort, and the push into the controls (here sinks that only count).
//   BM_RefreshList   args: by division (0/1), sort column (0 Section, 7 Title: never by
//                    division), tree (0/1)
//                    on 4,096 sections of mixed numbers, with structured, retired and
//                    external sections and versions made by check-ins        goal: < 50 ms
// The project is generated once per run, opened and loaded outside the timed part.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/project_list_filler.hpp"
#include "bench/counting_sinks.hpp"
#include "bench/project_generator.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

const bench::GeneratedProject& listProject() {
  static bench::GeneratedProject project = [] {
    bench::GeneratedProject p;
    bench::ProjectShape shape;
    shape.listMix = true;
    shape.textBytes = 120;
    std::string step;
    if (int rc = p.build(shape, &step); rc != 0) {
      std::fprintf(stderr, "list_refresh_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return p;
  }();
  return project;
}

using bench::CountingList;
using bench::CountingTree;

struct Frame final : ListFrameHost {
  bool hasWindow() const override { return true; }
  int projectSetting(int index) const override { return index == 1 ? byDivision : index == 2 ? 1 : 0; }
  void setProjectSetting(int, int) override {}
  bool hasListForm() const override { return true; }
  int setCapacityText(int) override { return 0; }
  void showCountText(const std::string&) override {}
  bool hasListPane() const override { return true; }
  void reapplyColumnWidths() override {}
  int byDivision = 0;
};

struct Titles final : DivisionTitleSource {
  void load(std::uint8_t) override {}
  void setCurrentCatalog(int) override {}
  std::string upperTitleOf(std::string_view) override { return "DIVISION TITLE"; }
};

struct SilentNotices final : UserNotices {
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

void BM_RefreshList(benchmark::State& state) {
  const bool byDivision = state.range(0) != 0;
  const int sortColumn = static_cast<int>(state.range(1));
  const bool withTree = state.range(2) != 0;

  ZEQPIO store;
  int slot = 0;
  int rc = store.openProjectFile(listProject().path(), 1, slot);
  if (rc == 0 || rc == rc::kOpenedReadOnly) rc = store.loadProjectTables(slot);
  if (rc != 0) {
    state.SkipWithError(("opening the project failed, rc=" + std::to_string(rc)).c_str());
    return;
  }
  SystemPreferences prefs;
  prefs.setDefaults("/tmp/");
  SilentNotices notices;
  Titles titles;
  Frame frame;
  frame.byDivision = byDivision ? 1 : 0;
  CountingList list;
  CountingTree tree;
  ListServices services{&store, &prefs, &notices, &titles, [] { return std::string("bench on host"); }};
  PFileViewers filler(services, &list, withTree ? &tree : nullptr);
  filler.setFrame(&frame);
  filler.slot = slot;

  for (auto _ : state) {
    filler.refreshViewers(1, sortColumn);
    benchmark::DoNotOptimize(list.bytes);
  }
  state.counters["rows"] = list.rows;
  state.counters["tree items"] = static_cast<double>(tree.items);
  store.closeProjectDiscarding(slot);
}

BENCHMARK(BM_RefreshList)
    ->ArgNames({"division", "sort", "tree"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, kTitleColumn, 1})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
