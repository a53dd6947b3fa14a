// The project store on a full project: 4,096 sections in 64 divisions of 64.
//   BM_ReadFileSequential   the whole file read once with read(2), as cat does (baseline)
//   BM_OpenAndReadEntries   open, load the tables, touch every entry, close
//   BM_CommitOneSection     a new record for one section, then the commit of the blocks

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/project_generator.hpp"
#include "store/project_store.hpp"

namespace {

using zeq::SectionHandle;
using zeq::ZEQPIO;
using zeq::bench::GeneratedProject;

// Built once per run, removed at exit.
const GeneratedProject& fullProject() {
  static GeneratedProject project = [] {
    GeneratedProject p;
    std::string step;
    int rc = p.build(zeq::bench::ProjectShape{}, &step);
    if (rc != 0) {
      std::fprintf(stderr, "store_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return p;
  }();
  return project;
}

long fileSize(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  off_t n = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return static_cast<long>(n);
}

void BM_ReadFileSequential(benchmark::State& state) {
  const std::string& path = fullProject().path();
  std::vector<char> buffer(128 * 1024);  // cat's buffer size
  std::int64_t total = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("open failed");
      break;
    }
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
      total += n;
      benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
  }
  state.SetBytesProcessed(total);
  state.counters["file_bytes"] = static_cast<double>(fileSize(path));
}
BENCHMARK(BM_ReadFileSequential)->Unit(benchmark::kMicrosecond);

void BM_OpenAndReadEntries(benchmark::State& state) {
  const std::string& path = fullProject().path();
  ZEQPIO store;
  std::uint64_t entries = 0;
  for (auto _ : state) {
    int slot = 0;
    int rc = store.openProjectFile(path, 1, slot);
    if (rc == 0 || rc == zeq::rc::kOpenedReadOnly) rc = store.loadProjectTables(slot);
    if (rc != 0) {
      state.SkipWithError(("open or load failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    std::uint64_t sum = 0;
    const zeq::DivisionTable& table = *store.slot(slot).divisions;
    for (int d = 1; d <= table.count; ++d) {
      const int count = table.records[d - 1]->count;
      for (int s = 1; s <= count; ++s) {
        sum += store.getSectionRecord(SectionHandle::make(slot, d, s))->recordOffset;
        ++entries;
      }
    }
    benchmark::DoNotOptimize(sum);
    store.freeSlot(slot);
  }
  state.counters["entries"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenAndReadEntries)->Unit(benchmark::kMicrosecond);

void BM_CommitOneSection(benchmark::State& state) {
  // A copy of its own, since every commit makes the file longer.
  GeneratedProject copy;
  if (int rc = fullProject().copyTo(copy); rc != 0) {
    state.SkipWithError(("copying the project failed, rc=" + std::to_string(rc)).c_str());
    return;
  }
  ZEQPIO store;
  int slot = 0;
  int rc = store.openProjectFile(copy.path(), 2, slot);
  if (rc == 0) rc = store.loadProjectTables(slot);
  if (rc != 0) {
    state.SkipWithError(("open or load failed, rc=" + std::to_string(rc)).c_str());
    return;
  }
  const SectionHandle h = SectionHandle::make(slot, 33, 17);
  std::array<std::uint8_t, zeq::FormatLine::kShortTextLength> line{};
  store.getProjectDefaultFormatText(slot, line);
  const std::string text = zeq::bench::sectionText(std::string(line.begin(), line.end()), 9999, 200);

  zeq::files::File& file = *store.slot(slot).file;
  const std::uint64_t written0 = file.bytesWritten();
  const std::uint64_t syncs0 = file.syncCount();
  for (auto _ : state) {
    rc = store.storeSectionTextRecord(h, nullptr, text, nullptr, nullptr);
    if (rc == 0) rc = store.writeChangedBlocks(slot);
    if (rc != 0) {
      // A failed write may have freed the slot and its file with it.
      state.SkipWithError(("commit failed, rc=" + std::to_string(rc)).c_str());
      return;
    }
  }
  state.counters["bytes_written"] = benchmark::Counter(
      static_cast<double>(file.bytesWritten() - written0), benchmark::Counter::kAvgIterations);
  state.counters["syncs"] = benchmark::Counter(static_cast<double>(file.syncCount() - syncs0),
                                               benchmark::Counter::kAvgIterations);
  store.freeSlot(slot);
}
BENCHMARK(BM_CommitOneSection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
