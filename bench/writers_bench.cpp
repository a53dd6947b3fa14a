// The three writers on one generated section of 5,000 elements (about 15,000 line pairs).
//   BM_HtmlPage        structure list build and the viewer's HTML page
//   BM_RtfDocument     the RTF document through the parse route
//   BM_EditorRewrite   structure list build and the editor-format rewrite
// No pass mark: the figures are for comparison between changes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/section_generator.hpp"
#include "text/editor_format_writer.hpp"
#include "text/html_writer.hpp"
#include "text/rtf_writer.hpp"
#include "text/structure_list.hpp"

namespace {

const std::string& sectionText() {
  static const std::string text = [] {
    zeq::bench::SectionShape shape;
    shape.elements = 5000;
    return zeq::bench::generateSection(shape).text();
  }();
  return text;
}

void BM_HtmlPage(benchmark::State& state) {
  const std::string& text = sectionText();
  std::size_t lines = 0;
  for (auto _ : state) {
    zeq::DocExportMeta builder(zeq::kStandardFormat);
    builder.setRange(text.data(), static_cast<int>(text.size()));
    builder.collectElements(1);
    const std::vector<std::string> page = zeq::htmlPageOf(*builder.elements, zeq::kStandardFormat, false, false);
    lines = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_RtfDocument(benchmark::State& state) {
  const std::string& text = sectionText();
  std::size_t lines = 0;
  for (auto _ : state) {
    std::vector<std::string> rtf;
    zeq::sectionTextToRtf(text, false, nullptr, rtf);
    lines = rtf.size();
    benchmark::DoNotOptimize(rtf.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_EditorRewrite(benchmark::State& state) {
  const std::string& text = sectionText();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = zeq::rewriteSectionText(text, zeq::kStandardFormat, false);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_HtmlPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRewrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
