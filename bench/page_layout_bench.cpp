// The stand-in editor's pages of a long section: laying out 10,000 lines (what every page
// count costs: each report, "/GETPAGECNT", the window's status), and painting them into the
// PDF that is printed and into one preview image.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/section_editor/page_layout.hpp"
#include "tools/section_editor/page_painter.hpp"

// Under a sanitized build: cairo's fonts come through fontconfig, which keeps what it
// loaded for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace zeq::section_editor;

// A header block, then `lines` lines of items and text at three levels, every fifth bold.
std::string longSection(int lines) {
  std::string out = std::string(1, '\0') + "A-ZEQ011000++\r\n@" + std::string(72, '_') + "\r\n";
  out += std::string(1, '\0') + "MASTER GUIDE SPEC         Summary of Work               Section 01 10 00\r\n";
  out += std::string(1, '\0') + "SPECIFICATION TEXTS                                     Page  1\r\n";
  out += std::string(1, '\0') + "ZEQ EDITION 1                                           2006-06-30\r\n@" +
         std::string(72, '_') + "\r\n";
  for (int i = 0; i < lines; ++i) {
    const std::string text = ".1 Provide the work of item " + std::to_string(i) + " as the drawings show it.";
    out += static_cast<char>(1 + i % 3) + text + "\r\n";
    if (i % 5 == 0) out += static_cast<char>('@' + 1 + i % 3) + std::string(text.size(), '*') + "\r\n";
  }
  return out;
}

void LayOutPages(benchmark::State& state) {
  const SectionText text = SectionText::parse(longSection(static_cast<int>(state.range(0))));
  const PageFormat format = pageFormatOf(text, {}, "25 25 25 25", "660");
  for (auto _ : state) benchmark::DoNotOptimize(layOutPages(text, format));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LayOutPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void WritePdf(benchmark::State& state) {
  const SectionText text = SectionText::parse(longSection(static_cast<int>(state.range(0))));
  const PageFormat format = pageFormatOf(text, {}, "25 25 25 25", "660");
  const std::vector<LaidOutPage> pages = layOutPages(text, format);
  const std::string path = (std::filesystem::temp_directory_path() / "zeq-page-layout-bench.pdf").string();
  for (auto _ : state) {
    std::string error;
    if (!writePagesPdf(pages, format, 1, static_cast<int>(pages.size()), "01 10 00", path, error))
      state.SkipWithError(error.c_str());
  }
  std::remove(path.c_str());
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(WritePdf)->Arg(10000)->Unit(benchmark::kMillisecond);

void PaintPreviewPage(benchmark::State& state) {
  const SectionText text = SectionText::parse(longSection(200));
  const PageFormat format = pageFormatOf(text, {}, "25 25 25 25", "660");
  const std::vector<LaidOutPage> pages = layOutPages(text, format);
  for (auto _ : state) benchmark::DoNotOptimize(paintPageImage(pages[1], format, 96.0 / 72.0));
}
BENCHMARK(PaintPreviewPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
