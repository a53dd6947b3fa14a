// Header reading and rebuilding over generated native section texts: 3-, 4- and 8-line
// headers, layouts 1 and 2, 72 and 160 columns, 200 body lines each. One iteration reads
// the header of every variant, lays it out again and puts it in place of the old block
// (loadHeader + setHdrDataIntoLayout + storeZEQ1Header); items are sections, so the
// reported time per item is the time per section. Goal: 4,096 sections in 0.5 s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/hdr_utils.hpp"

namespace {

using zeq::HDRUtils;
using zeq::HeaderLayout;

void item(HeaderLayout& l, int i, int firstColumn, int lastColumn, int firstLine, int lastLine) {
  auto& it = l.item[static_cast<std::size_t>(i - 1)];
  it.firstColumn = static_cast<std::uint8_t>(firstColumn);
  it.lastColumn = static_cast<std::uint8_t>(lastColumn);
  it.firstLine = static_cast<std::uint8_t>(firstLine);
  it.lastLine = static_cast<std::uint8_t>(lastLine);
}

// Built-in layout `kind` stretched to `lines` x `columns`.
HeaderLayout makeLayout(int kind, int lines, int columns) {
  HeaderLayout l;
  l.selectLayout(kind);
  l.lines = static_cast<std::uint8_t>(lines);
  l.columns = static_cast<std::uint8_t>(columns);
  const int right = columns - 15;  // the right-hand column is 16 wide
  if (kind == 1) {
    const int titleLast = right - 2;
    item(l, 1, 1, 25, 1, lines);
    item(l, 2, 27, titleLast, 1, lines);
    item(l, 3, right, columns, 1, lines - 2);
    item(l, 4, right, columns, lines - 1, lines - 1);
    item(l, 5, right, columns, lines, lines);
  } else {
    item(l, 5, 1, right - 2, 1, 1);
    item(l, 3, right, columns, 1, 1);
    item(l, 1, 1, 20, 2, lines - 1);
    item(l, 2, 22, columns, 2, lines - 1);
    item(l, 6, 1, columns - 8, lines, lines);
    item(l, 4, columns - 6, columns, lines, lines);
  }
  return l;
}

struct Variant {
  HeaderLayout layout;
  std::string text;
};

std::vector<Variant> variants() {
  std::vector<Variant> out;
  std::string body;
  for (int i = 0; i < 200; ++i) {
    body += '\x01';
    body += "Body line " + std::to_string(i) + ": the contractor shall provide the work of this section.";
    body += "\r\n";
    if (i % 10 == 0) body += "@" + std::string(20, '*') + "\r\n";
  }
  const std::string start = std::string("\0\x03!!6 6;@EJOTY^chhhhhh!! ! ! #!               \r\n", 48) +
                            std::string("\0A-ZEQ033000++\r\n", 16);
  for (int lines : {3, 4, 8})
    for (int kind : {1, 2})
      for (int columns : {72, 160}) {
        Variant v{makeLayout(kind, lines, columns), {}};
        // A one-line header between rules, read and then replaced by the full header.
        const std::string rule = "@" + std::string(72, '_') + "\r\n";
        const std::string seed = start + rule + std::string("\0Project  Title  Section 1\r\n", 28) + rule + body;
        HDRUtils h;
        h.layoutNumber = kind;
        h.resetHeaderGrid();
        h.buildHeaderGrid(&v.layout);
        h.loadHeader(nullptr, seed, zeq::formatkind::kNative);
        h.data.setItem1Text(kind == 1 ? "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1" : "Riverside Clinic");
        h.data.setItem2Text(kind == 1 ? "" : "Phase Two");
        h.data.setItem3Text("Cast-in-Place Concrete for Foundations, Walls and Suspended Slabs");
        h.data.setItem4Text("Section 03 30 00");
        h.data.setItem5Text("Page  1");
        h.data.setItem6Text("2005-05-17");
        h.loaded = 1;
        std::size_t length = 0;
        if (h.storeZEQ1Header(&v.text, &length, seed, v.layout) != 0) {
          std::fprintf(stderr, "header_bench: generating a section failed\n");
          std::exit(1);
        }
        out.push_back(std::move(v));
      }
  return out;
}

void BM_HeaderReadAndRebuild(benchmark::State& state) {
  const std::vector<Variant> all = variants();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Variant& v : all) {
      HDRUtils h;
      h.layoutNumber = v.layout.layout > 1 ? 2 : 1;
      h.resetHeaderGrid();
      h.buildHeaderGrid(&v.layout);
      if (h.loadHeader(nullptr, v.text, zeq::formatkind::kOther) != 1) state.SkipWithError("no header found");
      h.setHdrDataIntoLayout(h.itemCount(), v.layout.lines, v.layout.columns);
      std::string out;
      std::size_t length = 0;
      if (h.storeZEQ1Header(&out, &length, v.text, v.layout) != 0) state.SkipWithError("store failed");
      bytes += length;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(all.size()));
  // Seconds per section (shown with its SI prefix, "u" for microseconds).
  state.counters["per_section"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(all.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_HeaderReadAndRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
