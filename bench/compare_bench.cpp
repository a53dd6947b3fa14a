// The structure list and the section compare on long sections of 5,000 elements.
//   BM_BuildMetaList        collectElements over one section                        (build)
//   BM_CompareScattered     alignMetaLists of a section with a copy of it with about
//                           2 % of its elements deleted, added, changed or moved
//                                                                        goal: < 50 ms
//   BM_CompareReordered     alignMetaLists with a copy whose middle third is shuffled,
//                           so that the front and back walks pair almost nothing
//   BM_PartnerPlaces        after the scattered compare, the place in the base of every
//                           element's partner, as `zeqtool section compare` prints them
// The compare changes both lists (states, partners, inserted copies), so every iteration
// builds fresh lists with the timer paused.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/section_generator.hpp"
#include "text/structure_list.hpp"

namespace {

using zeq::DocExportMeta;
using zeq::bench::GeneratedSection;
using zeq::bench::SectionShape;

constexpr int kElements = 5000;

const GeneratedSection& baseSection() {
  static const GeneratedSection s = [] {
    SectionShape shape;
    shape.elements = kElements;
    return zeq::bench::generateSection(shape);
  }();
  return s;
}

// A builder over `text` (kept alive by the caller) with its list built; the stored format
// line is skipped as the viewer skips it.
std::unique_ptr<DocExportMeta> buildList(const std::string& text) {
  auto b = std::make_unique<DocExportMeta>(zeq::kStandardFormat);
  b->setRange(text.data(), static_cast<int>(text.size()));
  b->collectElements(1);
  return b;
}

void BM_BuildMetaList(benchmark::State& state) {
  const std::string text = baseSection().text();
  for (auto _ : state) {
    auto b = buildList(text);
    benchmark::DoNotOptimize(b->elements);
    state.PauseTiming();
    b.reset();  // freeing the list is not part of the build
    state.ResumeTiming();
  }
  state.counters["elements"] = static_cast<double>(buildList(text)->elements->size());
}

void runCompare(benchmark::State& state, const std::string& baseText, const std::string& viewedText) {
  std::size_t inserted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto base = buildList(baseText);
    auto viewed = buildList(viewedText);
    const std::size_t before = viewed->elements->size();
    state.ResumeTiming();
    benchmark::DoNotOptimize(viewed->alignMetaLists(*base));
    state.PauseTiming();
    inserted = viewed->elements->size() - before;
    base.reset();
    viewed.reset();
    state.ResumeTiming();
  }
  state.counters["inserted"] = static_cast<double>(inserted);
}

void BM_CompareScattered(benchmark::State& state) {
  static const std::string viewed = zeq::bench::scatteredEdit(baseSection(), 2.0, 77).text();
  runCompare(state, baseSection().text(), viewed);
}

void BM_CompareReordered(benchmark::State& state) {
  static const std::string viewed = zeq::bench::middleReordered(baseSection(), 78).text();
  runCompare(state, baseSection().text(), viewed);
}

void BM_PartnerPlaces(benchmark::State& state) {
  static const std::string viewedText = zeq::bench::scatteredEdit(baseSection(), 2.0, 77).text();
  const std::string baseText = baseSection().text();
  auto base = buildList(baseText);
  auto viewed = buildList(viewedText);
  viewed->alignMetaLists(*base);
  long paired = 0;
  for (auto _ : state) {
    paired = 0;
    for (const zeq::DocMeta& e : *viewed->elements)
      if (base->elements->indexOf(e.partner) >= 0) ++paired;
    benchmark::DoNotOptimize(paired);
  }
  state.counters["paired"] = static_cast<double>(paired);
}

BENCHMARK(BM_BuildMetaList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareReordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartnerPlaces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
