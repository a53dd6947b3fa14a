// The header editor's two runs over a project of 2,000 native sections with three-line
// headers of built-in layout 1, through the headless core, auto-save on: a Change of the
// date (every section loaded, merged, checked in and committed) and a Resize (every
// header laid out again with the project's layout). Each iteration works on a fresh copy
// of the generated project made outside the timed part. Counters: "per_section" and
// "appended_bytes" (what the run added to the project file). Goal: under 2 s a run in
// the release build.
//   BM_HeaderRun   arg: 0 Change, 1 Resize

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <string>

#include "bench/counting_sinks.hpp"
#include "bench/project_generator.hpp"
#include "dialogs/header_editor/header_apply.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/store/header_test_texts.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

constexpr int kSections = 2000;

// Format line, id line, rule, three header rows at columns 1, 27 and 57, rule, body.
std::string nativeSection(const std::string& formatLine, std::size_t index) {
  char number[32];
  std::snprintf(number, sizeof number, "Section %02d %02d %02d", static_cast<int>(1 + index % 48),
                static_cast<int>((index / 48) % 100), static_cast<int>(index % 100));
  using header_test::line;
  using header_test::row;
  const std::string rule = header_test::rule(72);
  std::string s = formatLine + line('\0', "A-ZEQ033000++") + rule;
  s += line('\0', row({{1, "Harbour office"}, {27, "Work package " + std::to_string(index)}, {57, number}}));
  s += line('\0', row({{1, "Specification texts"}, {57, "Page  1"}}));
  s += line('\0', row({{1, "ZEQ edition 1"}, {57, "2005-05-17"}}));
  s += rule;
  for (int i = 0; i < 20; ++i) s += "\x01" "Body text of the section, one line of the work it covers.\r\n";
  return s;
}

const bench::GeneratedProject& generated() {
  static const bench::GeneratedProject project = [] {
    bench::GeneratedProject p;
    bench::ProjectShape shape;
    shape.sections = kSections;
    shape.text = nativeSection;
    if (p.build(shape) != 0) std::exit(1);
    return p;
  }();
  return project;
}

std::int64_t fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void BM_HeaderRun(benchmark::State& state) {
  const bool resize = state.range(0) != 0;
  bench::QuietNotices notices("header_apply_bench");
  AppContext context{bench::quietOptions(notices)};
  ZEQPIO& store = context.store();
  SystemPreferences prefs;
  prefs.setDefaults("/tmp/");
  double appended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::GeneratedProject copy;
    int slot = 0;
    if (generated().copyTo(copy) != 0 || store.openProjectFile(copy.path(), 2, slot) != 0 ||
        store.loadProjectTables(slot) != 0) {
      state.SkipWithError("the project cannot be opened");
      break;
    }
    store.slot(slot).autoSave = 1;
    auto shown = std::make_unique<bench::CountingView>(store, prefs, context.transactions(), notices, slot);
    ui::Workspace& services = *shown->workspace;
    const std::int64_t before = fileSize(copy.path());
    state.ResumeTiming();

    if (resize) {
      onHeaderCommand(*shown->filler, services, {}, headerCommandWord(headercmd::kApplyLayout, false));
    } else {
      onHeaderCommand(*shown->filler, services, {}, headerCommandWord(headercmd::kStartChange, false));
      onHeaderCommand(*shown->filler, services, "2026-12-17", headerCommandWord(headercmd::kDateText, true));
      onHeaderCommand(*shown->filler, services, {}, headerCommandWord(headercmd::kApplyTexts, false));
    }

    state.PauseTiming();
    appended = static_cast<double>(fileSize(copy.path()) - before);
    shown.reset();
    store.closeProjectDiscarding(slot);
    state.ResumeTiming();
  }
  state.counters["per_section"] =
      benchmark::Counter(kSections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["appended_bytes"] = appended;
}
BENCHMARK(BM_HeaderRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
