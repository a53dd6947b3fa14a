// The reference compilation of a whole project: 4,096 generated native sections whose
// items and notes cite a few sections and standards each, compiled one after the other
// into one project list, as the project cross-reference report does.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/citing_project.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "model/cross_index_records.hpp"
#include "text/reference_compilation.hpp"

namespace zeq::bench {
namespace {

// Each timed pass opens the project, loads its tables, compiles section after section and closes
// it. Generating the project comes before the loop and is not timed.
void BM_CompileProjectReferences(benchmark::State& state) {
  const CitingProject& p = citingProject();
  if (!p.ok()) {
    state.SkipWithError("the project could not be generated");
    return;
  }
  const ReportTexts texts;
  std::int64_t citations = 0;
  for (auto _ : state) {
    // A new store and new lists in each pass keep it from starting on what an earlier pass opened
    // or collected.
    ZEQPIO store;
    int slot = 0;
    if (store.openProjectFile(p.path(), 1, slot) != 0 || store.loadProjectTables(slot) != 0) {
      state.SkipWithError("the project could not be opened");
      return;
    }
    CSuperReferenceIDList references;
    CSuperReferenceIDList standards;
    citations = 0;
    int failed = 0;
    for (int i = 0; i < p.sections(); ++i) {
      // Divisions and their sections count from 1 while i counts from 0: with K sections per
      // division, i = 0 gives 1/1 and i = K gives 2/1.
      const SectionHandle h =
          SectionHandle::make(slot, i / kCitingSectionsPerDivision + 1, i % kCitingSectionsPerDivision + 1);
      CListRefIDElement* refs = references.add(std::make_unique<CListRefIDElement>());
      CListStdNoElement* stds = standards.addStandards(std::make_unique<CListStdNoElement>());
      refs->ownsElements = true;
      stds->ownsElements = true;
      std::string block;
      if (compileSectionReferences(store, h, block, refs, &references, stds, &standards, texts) != 0) ++failed;
      for (const RefIDElem* e : *refs) citations += e->count;
      for (const StdNoElem* e : *stds) citations += e->count;
      benchmark::DoNotOptimize(block);
    }
    store.closeProjectDiscarding(slot);
    // Looked at only after the close, so that failed sections do not leave the project open.
    if (failed > 0) {
      state.SkipWithError("sections failed to compile");
      return;
    }
  }
  state.counters["sections"] = static_cast<double>(p.sections());
  state.counters["citations"] = static_cast<double>(citations);
  // The rate is the section count times the passes, divided by the time: 4,096 sections in 10
  // passes over 2 s give 20,480 per second.
  state.counters["sections/s"] =
      benchmark::Counter(static_cast<double>(p.sections()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileProjectReferences)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeq::bench

BENCHMARK_MAIN();
