// Part of editor_bench (whose main is editor_bench.cpp's): the section editor's spell check
// of a generated 10,000-line section (English and French), the dictionary's opening apart,
// and the batch rewrites of the same section.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/section_generator.hpp"
#include "tools/section_editor/batch_runs.hpp"
#include "tools/section_editor/spelling.hpp"

namespace spell_bench {

using namespace zeq::section_editor;

// A section of at least 10,000 text lines.
const std::string& longSpelledSection(bool french) {
  // One cached text per language, index 1 for French, so every benchmark that asks for the same
  // language gets the same section and generates it at most once. The returned reference stays
  // valid because the array is static.
  static std::string texts[2];
  std::string& text = texts[french ? 1 : 0];
  if (text.empty()) {
    zeq::bench::SectionShape shape;
    shape.french = french;
    shape.elements = 2000;
    zeq::bench::GeneratedSection s = zeq::bench::generateSection(shape);
    // The count is of lines as the editor parses them, not of generated elements, so the size is
    // found by trial: 2000 elements, then 3000, 4500 and so on, each try generating the whole
    // section anew.
    while (SectionText::parse(s.text()).lines().size() < 10000) {
      shape.elements += shape.elements / 2;
      s = zeq::bench::generateSection(shape);
    }
    text = s.text();
  }
  return text;
}

// A word list nobody writes to.
PersonalWords noList() { return PersonalWords("/nonexistent/vantorq/words.txt"); }

// Argument 0 opens the English dictionary, 1 the French. The speller is destroyed at the end of
// each pass, so its closing is timed along with its opening.
void BM_OpenDictionary(benchmark::State& state) {
  const bool french = state.range(0) != 0;
  for (auto _ : state) {
    std::string error;
    auto speller = Speller::open(dictionaryFor(french), noList(), error);
    if (!speller) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(speller.get());
  }
}
BENCHMARK(BM_OpenDictionary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpellCheck10000Lines(benchmark::State& state) {
  const bool french = state.range(0) != 0;
  const SectionText text = SectionText::parse(longSpelledSection(french));
  std::size_t found = 0;
  for (auto _ : state) {
    // Each pass gets a newly opened speller with the clock stopped, so no pass checks with one
    // that an earlier pass has already used.
    state.PauseTiming();
    std::string error;
    auto speller = Speller::open(dictionaryFor(french), noList(), error);
    if (!speller) {
      state.SkipWithError(error.c_str());
      // SkipWithError does not leave the loop by itself; without the break the null speller would
      // be dereferenced below.
      break;
    }
    state.ResumeTiming();
    found = findMisspellings(text, *speller).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["lines"] = static_cast<double>(text.lines().size());
  state.counters["misspelt"] = static_cast<double>(found);
}
BENCHMARK(BM_SpellCheck10000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rewrites10000Lines(benchmark::State& state) {
  const SectionText read = SectionText::parse(longSpelledSection(false));
  for (auto _ : state) {
    // The rewrites work on a copy so that each pass starts from the same text; the copying is part
    // of the measured time.
    SectionText text = read;
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(dropSpecNotes(text)); break;
      case 1: benchmark::DoNotOptimize(reformat(text, lineLengthOf(660))); break;
      case 2: benchmark::DoNotOptimize(renumber(text)); break;
      default: benchmark::DoNotOptimize(replaceAll(text, "the", "THE", {true, true})); break;
    }
  }
}
BENCHMARK(BM_Rewrites10000Lines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace spell_bench
