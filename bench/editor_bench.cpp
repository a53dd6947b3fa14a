// The section editor on a section of 10,000 lines: from the bytes of the data file to the
// first screen laid out (the text read, the page count of the status bar, the lines of a
// window set in runs at their columns), every line laid out, and a save (the text written
// and read back as the file now holds it) unchanged and after edits spread over the text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/section_generator.hpp"
#include "tools/section_editor/page_count.hpp"
#include "tools/section_editor/section_edits.hpp"

namespace {

using namespace zeq::section_editor;

constexpr int kLines = 10000;
// The lines a window shows at once.
constexpr std::size_t kScreenLines = 60;

// A generated section of at least 10,000 lines (attribute lines not counted).
const std::string& longSection() {
  static const std::string bytes = [] {
    zeq::bench::SectionShape shape;
    for (shape.elements = 2000;; shape.elements += shape.elements / 2) {
      std::string text = zeq::bench::generateSection(shape).text();
      if (SectionText::parse(text).lines().size() >= kLines) return text;
      if (shape.elements > 200000) {
        std::fprintf(stderr, "editor_bench: no section of %d lines could be generated\n", kLines);
        std::exit(1);
      }
    }
  }();
  return bytes;
}

std::string serialized(const SectionText& text) {
  SaveProblem problem;
  std::optional<std::string> bytes = text.serialize(problem);
  if (!bytes) {
    std::fprintf(stderr, "editor_bench: line %zu cannot be saved\n", problem.line + 1);
    std::exit(1);
  }
  return *bytes;
}

void BM_OpenToFirstLayout(benchmark::State& state) {
  const std::string& bytes = longSection();
  for (auto _ : state) {
    SectionText text = SectionText::parse(bytes);
    SectionEdits edits(text, false);
    int pages = pageCountOf(text);
    std::size_t runs = 0;
    for (std::size_t i = 0; i < kScreenLines && i < text.lines().size(); ++i) runs += runsOf(text, i).size();
    benchmark::DoNotOptimize(pages);
    benchmark::DoNotOptimize(runs);
  }
  state.counters["lines"] = static_cast<double>(SectionText::parse(bytes).lines().size());
}
BENCHMARK(BM_OpenToFirstLayout)->Unit(benchmark::kMillisecond);

void BM_LayOutEveryLine(benchmark::State& state) {
  const SectionText text = SectionText::parse(longSection());
  for (auto _ : state) {
    std::size_t runs = 0;
    for (std::size_t i = 0; i < text.lines().size(); ++i) runs += runsOf(text, i).size();
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_LayOutEveryLine)->Unit(benchmark::kMillisecond);

// What a save does: the bytes made, then the text read back from them.
void BM_SaveUnchanged(benchmark::State& state) {
  SectionText text = SectionText::parse(longSection());
  for (auto _ : state) {
    const std::string bytes = serialized(text);
    text = SectionText::parse(bytes);
    benchmark::DoNotOptimize(text.lines().data());
  }
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

void BM_SaveAfterEdits(benchmark::State& state) {
  const std::string& bytes = longSection();
  for (auto _ : state) {
    state.PauseTiming();
    SectionText text = SectionText::parse(bytes);
    SectionEdits edits(text, false);
    const std::size_t first = text.headerLineCount();
    // A word typed and made bold on every hundredth line, a line split on every thousandth.
    for (std::size_t i = first; i < text.lines().size(); i += 100) {
      (void)edits.insertText({i, 0}, "Edited ");
      (void)edits.toggleBold({i, 0}, {i, 6});
      if ((i - first) % 1000 == 0) (void)edits.splitLine({i, 3});
    }
    state.ResumeTiming();
    const std::string saved = serialized(text);
    text = SectionText::parse(saved);
    edits.saved();
    benchmark::DoNotOptimize(text.lines().data());
  }
}
BENCHMARK(BM_SaveAfterEdits)->Unit(benchmark::kMillisecond);

// Typing a line's worth of characters one at a time, each an edit that can be undone.
void BM_TypingALine(benchmark::State& state) {
  SectionText text = SectionText::parse(longSection());
  SectionEdits edits(text, false);
  const std::size_t line = text.lines().size() / 2;
  for (auto _ : state) {
    TextPos caret{line, 0};
    for (int i = 0; i < 60; ++i) (void)edits.insertText(caret, "x", &caret);
    state.PauseTiming();
    while (edits.canUndo()) (void)edits.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypingALine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
