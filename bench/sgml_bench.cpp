// The structured master parser on a generated master (front matter, divisions and 700
// sections, over 20 MB), built in memory once per run:
//   BM_Tokenize              TagServr::getTag over the whole buffer, nothing else
//   BM_ParseAndLayout        OpenBuffer + ParseAndCopyText (English, mode 0) into line-pair
//                            text, as the store checks a section out
//   BM_ParseAndLayout70      the same over a 70-section master
//   BM_StreamParse           the workload of `zeqtool sgml parse`: OpenFile +
//                            ParseAndWriteText over the master in a file, each section's
//                            text handed to a sink that keeps none of it
//   BM_StreamStats           the workload of `zeqtool sgml stats`: the same with no sink
// All report bytes processed (MB/s). Peak memory is a process's, and repetitions in one
// process share it: it is measured on the commands themselves, one run a process, e.g.
//   /usr/bin/time -v zeqtool sgml parse MASTER.sgm --out /dev/null   (Maximum resident)
// over masters from `sgml_master_gen OUT.sgm --sections N`.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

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

// The master written once to a temporary file, for the streaming workloads; removed at exit.
// The file's name outlives every destructor, for the removal at exit.
char masterFileName[] = "/tmp/sgml-bench-XXXXXX";

const std::string& masterFile() {
  static const std::string path = [] {
    const int fd = ::mkstemp(masterFileName);
    if (fd < 0) return std::string();
    ::close(fd);
    std::atexit([] { std::remove(masterFileName); });
    if (zeq::bench::writeMaster(masterFileName, zeq::bench::MasterShape{}) != 0) return std::string();
    return std::string(masterFileName);
  }();
  return path;
}

// Counts what the parse hands on and keeps none of it, as a write to a file would.
class CountingSink final : public zeq::ParseTextSink {
 public:
  std::size_t bytes = 0;
  std::size_t writes = 0;
  int write(std::string_view text) override {
    bytes += text.size();
    ++writes;
    benchmark::DoNotOptimize(text.data());
    return 0;
  }
};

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
  zeq::SGMLParser parser;
  // As the store calls it: an output buffer of the input's size.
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
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["output_MB"] = static_cast<double>(output.size()) / 1e6;
}

void BM_ParseAndLayout(benchmark::State& state) { parseAndLayout(state, 700); }
void BM_ParseAndLayout70(benchmark::State& state) { parseAndLayout(state, 70); }

// The commands' workloads: the master read from its file in blocks, each section's text
// handed on when finished (`laidOut`), or statistics and summaries only.
void streamFromFile(benchmark::State& state, bool laidOut) {
  const std::string& path = masterFile();
  if (path.empty()) {
    state.SkipWithError("the master file could not be written");
    return;
  }
  zeq::SGMLParser parser;
  CountingSink sink;
  for (auto _ : state) {
    sink = CountingSink();
    parser.OpenFile(path);
    zeq::ParseSelection selection;
    if (parser.ParseAndWriteText(0, 0, laidOut ? &sink : nullptr, selection) != 0) {
      state.SkipWithError("ParseAndWriteText failed");
      return;
    }
  }
  const std::size_t size = master(700).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["input_MB"] = static_cast<double>(size) / 1e6;
  if (laidOut) {
    state.counters["output_MB"] = static_cast<double>(sink.bytes) / 1e6;
    state.counters["writes"] = static_cast<double>(sink.writes);
  }
}

void BM_StreamParse(benchmark::State& state) { streamFromFile(state, true); }
void BM_StreamStats(benchmark::State& state) { streamFromFile(state, false); }

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLayout70)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamStats)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
