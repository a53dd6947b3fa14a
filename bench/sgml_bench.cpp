// The structured master parser on a generated master (front matter, divisions and 700
// sections, over 20 MB), built in memory once per run:
//   BM_Tokenize              TagServr::getTag over the whole buffer, nothing else
//   BM_ParseAndLayout        OpenBuffer + ParseAndCopyText (English, mode 0) into line-pair
//                            text, as the store checks a section out
//   BM_ParseAndLayout70      the same over a 70-section master
// All report bytes processed (MB/s). The parse benchmarks also report the peak resident
// memory of their first iteration above the resident size before the parser was built,
// less the two input copies the parser holds and the output written (excess_MB): the
// memory the parse itself needs, which must stay that of one section whatever the
// master's length. Compare the two with
//   sgml_bench --benchmark_filter='BM_ParseAndLayout$'   and   ...='BM_ParseAndLayout70'
// each in a run of its own (the peak is the process's).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/sgml_master_gen.hpp"
#include "model/sgml_parser.hpp"
#include "model/sgml_tokenizer.hpp"

namespace {

const std::string& fullMaster() {
  static const std::string text = zeq::bench::generateMaster(zeq::bench::MasterShape{});
  return text;
}

const std::string& smallMaster() {
  static const std::string text = [] {
    zeq::bench::MasterShape shape;
    shape.sections = 70;
    return zeq::bench::generateMaster(shape);
  }();
  return text;
}

const std::string& master(int sections) { return sections == 70 ? smallMaster() : fullMaster(); }

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
long long statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size()) * 1024;
  }
  return -1;
}

// Starts the peak resident size over at the current size; false where the kernel does
// not allow it.
bool resetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& text = master(700);
  zeq::TagServr tokenizer;
  std::string name;
  std::size_t tokens = 0;
  for (auto _ : state) {
    tokenizer.reset();
    if (tokenizer.setBufferLevel(text) != 1) {
      state.SkipWithError("the buffer input did not open");
      return;
    }
    zeq::TokenKind kind{};
    tokens = 0;
    while (tokenizer.getTag(kind, name) == 1) {
      tokenizer.clearPendingText();
      ++tokens;
    }
    tokenizer.closeInputs();
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
}

void parseAndLayout(benchmark::State& state, int sections) {
  const std::string& text = master(sections);
  // Measured from here: the master is resident, the parser not yet built. Only the first
  // iteration can show the parse's memory; later ones reuse what the allocator kept.
  const bool peakKnown = resetPeak();
  const long long before = statusBytes("VmRSS");
  long long peakAbove = -1;
  zeq::SGMLParser parser;
  // As the store calls it: an output buffer of the input's size (pages count once written).
  std::string output;
  output.reserve(text.size());
  for (auto _ : state) {
    parser.OpenBuffer(text);
    std::size_t length = 0;
    zeq::ParseSelection selection;
    if (parser.ParseAndCopyText(0, 0, 0, &output, &length, text.size(), selection) != 0) {
      state.SkipWithError("ParseAndCopyText failed");
      return;
    }
    if (peakAbove < 0) {
      state.PauseTiming();
      peakAbove = statusBytes("VmHWM") - before;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["output_MB"] = static_cast<double>(output.size()) / 1e6;
  if (peakKnown && peakAbove >= 0) {
    // The parser keeps the buffer it was given and its reader's copy until the next open.
    const long long excess =
        peakAbove - 2 * static_cast<long long>(text.size()) - static_cast<long long>(output.size());
    state.counters["peak_above_start_MB"] = static_cast<double>(peakAbove) / 1e6;
    state.counters["excess_MB"] = static_cast<double>(excess) / 1e6;
  }
}

void BM_ParseAndLayout(benchmark::State& state) { parseAndLayout(state, 700); }
void BM_ParseAndLayout70(benchmark::State& state) { parseAndLayout(state, 70); }

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLayout70)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
