// The project store on a full project: 4,096 sections in 64 divisions of 64.
//   BM_ReadFileSequential      the whole file read once with read(2), as cat does (baseline)
//   BM_OpenAndReadEntries      open, load the tables, touch every entry, close
//   BM_OpenWithJournalCheck    open for reading (the hot-journal check included), load, close
//   BM_CommitSectionJournaled  a new record for one section, then commitSection of it
//   BM_CommitProjectOneChange  a new record for one section, then commitProject
//   BM_SaveAs4096              save-as of the whole project into a fresh file
//   BM_DumpFormat              the listing of zeqtool project dump of the loaded project:
//                              arg 0 the text, 1 the JSON document, each streamed in
//                              chunks (handed to a sink that drops them); with
//                              open, load and the writes the command's own part, next to
//                              BM_ReadFileSequential       goal: text at most 2x the read,
//                                                          JSON at most 3x
//   BM_OpenAndDump             open, load, the listing streamed as BM_DumpFormat, close: the
//                              command's part after start-up (bench/anchors.sh times the
//                              command itself beside cat)
// The commits and the save-as report per iteration the bytes written to the project file
// and to its journal, and the syncs (file and folder).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/project_generator.hpp"
#include "platform/files/file_ops.hpp"
#include "store/project_store.hpp"
#include "tools/zeqtool_dump.hpp"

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

// Every write and sync of the program's files, through the file layer's I/O hook: the
// journal is a file the store makes and removes itself, out of the benchmark's reach.
struct IoCounts {
  std::uint64_t bytes = 0;  // all files
  std::uint64_t syncs = 0;  // file syncs and folder syncs
};
IoCounts gIo;

void countIo(zeq::files::IoKind kind, std::size_t& allowed) {
  using zeq::files::IoKind;
  if (kind == IoKind::Write) gIo.bytes += allowed;
  if (kind == IoKind::Sync || kind == IoKind::FolderSync) ++gIo.syncs;
}

// Counts while it lives.
class IoCounting {
 public:
  IoCounting() {
    gIo = {};
    zeq::files::setIoHook(countIo);
  }
  ~IoCounting() { zeq::files::setIoHook(nullptr); }
  IoCounting(const IoCounting&) = delete;
  IoCounting& operator=(const IoCounting&) = delete;
};

benchmark::Counter perIteration(std::uint64_t value) {
  return benchmark::Counter(static_cast<double>(value), benchmark::Counter::kAvgIterations);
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
  state.counters["entries"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenAndReadEntries)->Unit(benchmark::kMicrosecond);

void BM_OpenWithJournalCheck(benchmark::State& state) {
  const std::string& path = fullProject().path();
  ZEQPIO store;
  for (auto _ : state) {
    int slot = 0;
    int rc = store.openProjectFile(path, 1, slot);
    if (rc == 0) rc = store.loadProjectTables(slot);
    if (rc != 0) {
      state.SkipWithError(("open or load failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    benchmark::DoNotOptimize(store.slot(slot).divisions->count);
    store.closeProjectDiscarding(slot);
  }
  // Comparable with BM_ReadFileSequential's rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileSize(path));
}
BENCHMARK(BM_OpenWithJournalCheck)->Unit(benchmark::kMicrosecond);

// A copy of the full project opened for writing, with the text every commit stores.
// Every commit makes the file longer, so each benchmark gets its own copy.
struct WritableProject {
  GeneratedProject copy;
  ZEQPIO store;
  int slot = 0;
  SectionHandle section;
  std::string text;

  // 0, else the failing code (`what` names the step).
  int open(std::string& what) {
    if (int rc = fullProject().copyTo(copy); rc != 0) {
      what = "copying the project";
      return rc;
    }
    int rc = store.openProjectFile(copy.path(), 2, slot);
    if (rc == 0) rc = store.loadProjectTables(slot);
    if (rc != 0) {
      what = "open or load";
      return rc;
    }
    section = SectionHandle::make(slot, 33, 17);
    std::array<std::uint8_t, zeq::FormatLine::kShortTextLength> line{};
    store.getProjectDefaultFormatText(slot, line);
    text = zeq::bench::sectionText(std::string(line.begin(), line.end()), 9999, 200);
    return 0;
  }
  ~WritableProject() {
    if (slot != 0 && store.checkSlot(slot) == 0) store.closeProjectDiscarding(slot);
  }
};

// One section's new record, then `commit`; the bytes written and the syncs per commit.
template <typename Commit>
void runCommits(benchmark::State& state, Commit commit) {
  WritableProject p;
  std::string what;
  if (int rc = p.open(what); rc != 0) {
    state.SkipWithError((what + " failed, rc=" + std::to_string(rc)).c_str());
    return;
  }
  zeq::files::File& file = *p.store.slot(p.slot).file;
  const std::uint64_t written0 = file.bytesWritten();
  const std::uint64_t syncs0 = file.syncCount();
  IoCounting counting;
  for (auto _ : state) {
    int rc = p.store.storeSectionTextRecord(p.section, nullptr, p.text, nullptr, nullptr);
    if (rc == 0) rc = commit(p);
    if (rc != 0) {
      // A failed write may have freed the slot and its file with it.
      state.SkipWithError(("commit failed, rc=" + std::to_string(rc)).c_str());
      p.slot = 0;
      return;
    }
  }
  const std::uint64_t fileBytes = file.bytesWritten() - written0;
  state.counters["file_bytes"] = perIteration(fileBytes);
  state.counters["journal_bytes"] = perIteration(gIo.bytes - fileBytes);
  state.counters["file_syncs"] = perIteration(file.syncCount() - syncs0);
  state.counters["syncs"] = perIteration(gIo.syncs);
}

void BM_CommitSectionJournaled(benchmark::State& state) {
  runCommits(state, [](WritableProject& p) { return p.store.commitSection(p.section, SectionHandle::none()); });
}
BENCHMARK(BM_CommitSectionJournaled)->Unit(benchmark::kMicrosecond);

void BM_CommitProjectOneChange(benchmark::State& state) {
  runCommits(state, [](WritableProject& p) { return p.store.commitProject(p.slot); });
}
BENCHMARK(BM_CommitProjectOneChange)->Unit(benchmark::kMicrosecond);

void BM_SaveAs4096(benchmark::State& state) {
  const std::string& path = fullProject().path();
  ZEQPIO store;
  std::uint64_t bytes = 0;
  std::uint64_t syncs = 0;
  std::uint64_t copied = 0;
  long size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int slot = 0;
    int rc = store.openProjectFile(path, 1, slot);
    if (rc == 0) rc = store.loadProjectTables(slot);
    std::string target;
    if (rc == 0) rc = zeq::bench::reserveProjectPath(target);
    if (rc != 0) {
      state.SkipWithError(("open, load or naming the target failed, rc=" + std::to_string(rc)).c_str());
      if (slot != 0 && store.checkSlot(slot) == 0) store.closeProjectDiscarding(slot);
      break;
    }
    int newSlot = 0;
    {
      IoCounting counting;
      state.ResumeTiming();
      rc = store.saveProjectAs(slot, target, newSlot, store.slot(slot).header->kind, nullptr);
      if (rc == 0) {
        const zeq::DivisionTable& t = *store.slot(newSlot).divisions;
        for (int d = 1; d <= t.count; ++d) copied += t.records[d - 1]->count;
        rc = store.closeProject(newSlot);
      }
      state.PauseTiming();
      bytes += gIo.bytes;
      syncs += gIo.syncs;
    }
    if (slot != 0 && store.checkSlot(slot) == 0) store.closeProjectDiscarding(slot);
    if (newSlot != 0 && store.checkSlot(newSlot) == 0) store.closeProjectDiscarding(newSlot);
    size = fileSize(target);
    ::unlink(target.c_str());
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError(("save-as failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
  }
  state.counters["file_bytes"] = perIteration(bytes);
  state.counters["syncs"] = perIteration(syncs);
  state.counters["sections"] = perIteration(copied);
  state.counters["new_file_size"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveAs4096)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_DumpFormat(benchmark::State& state) {
  const std::string& path = fullProject().path();
  const bool json = state.range(0) != 0;
  ZEQPIO store;
  int slot = 0;
  int rc = store.openProjectFile(path, 1, slot);
  if (rc == 0) rc = store.loadProjectTables(slot);
  if (rc != 0) {
    state.SkipWithError(("open or load failed, rc=" + std::to_string(rc)).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    std::size_t streamed = 0;
    const auto sink = [&streamed](std::string_view part) {
      streamed += part.size();
      benchmark::DoNotOptimize(part.data());
    };
    if (int f = zeqtool::formatProjectDump(store, slot, json, out, sink); f != 0) {
      state.SkipWithError(("formatProjectDump failed, rc=" + std::to_string(f)).c_str());
      break;
    }
    bytes = streamed + out.size();
    benchmark::DoNotOptimize(out.data());
  }
  store.closeProjectDiscarding(slot);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DumpFormat)->ArgName("json")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The command's whole part after start-up, as `zeqtool project dump` runs it: open, load,
// the listing streamed to a sink that drops it, close.
void BM_OpenAndDump(benchmark::State& state) {
  const std::string& path = fullProject().path();
  const bool json = state.range(0) != 0;
  ZEQPIO store;
  std::size_t bytes = 0;
  for (auto _ : state) {
    int slot = 0;
    int rc = store.openProjectFile(path, 1, slot);
    if (rc == 0) rc = store.loadProjectTables(slot);
    std::string out;
    std::size_t streamed = 0;
    const auto sink = [&streamed](std::string_view part) {
      streamed += part.size();
      benchmark::DoNotOptimize(part.data());
    };
    if (rc == 0) rc = zeqtool::formatProjectDump(store, slot, json, out, sink);
    if (rc != 0) {
      state.SkipWithError(("open, load or dump failed, rc=" + std::to_string(rc)).c_str());
      break;
    }
    bytes = streamed + out.size();
    benchmark::DoNotOptimize(out.data());
    store.closeProjectDiscarding(slot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpenAndDump)->ArgName("json")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
