// Checking a long section out and in, and the project-wide section operations, on full
// projects of native sections of 50 lines each.
//   BM_CheckOutCheckInLongSection   extractSectionToTempFile, then checkInSectionText with
//                                   keep 0, of a section of 10,000 lines        goal: < 20 ms
//   BM_CopyAllMarkedSections        copySectionsBetweenProjects of 4,096 marked sections
//                                   into a new project (arg: the destination's
//                                   auto-save, whose commit runs inside the call) goal: < 3 s
//   BM_ApplyDefaultFormat           applyDefaultFormat(0x7C) over 4,096 sections goal: < 50 ms
//   BM_CommandLineCheckIn           zeqtool project checkin in one process: open for
//                                   writing, load, check section 1.1 out to a data file,
//                                   the editor's save, the pages the editor would report,
//                                   the check-in, the commit, close; args:
//                                   the sections before the check-in (63: the new one
//                                   fills division 1; 4,095: it fills the project) and the
//                                   commit (0 the section commit the command makes, 1 the
//                                   whole project's, for comparison); counters: the bytes
//                                   written to the project file and to its journal, and
//                                   the syncs, per check-in                      goal: the
//                                   section commit's time hardly grows with the sections
// A project holds at most 64 divisions of 64 sections, and a check-in adds the successor
// as one more section: the long section lives in a project of 4,094 short sections plus
// itself, which leaves the check-in its place. The copy and the format push run on the
// full 4,096.
// Every iteration works on its own freshly opened project (a fresh file copy where the
// operation writes to it); opening, loading and closing stay outside the timed part.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/project_generator.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/project_store.hpp"
#include "store/run_pages.hpp"
#include "store/section_checkin.hpp"
#include "tools/section_editor/page_count.hpp"

namespace {

using zeq::SectionHandle;
using zeq::ZEQPIO;
using zeq::bench::GeneratedProject;
using zeq::bench::ProjectShape;

constexpr int kShortLines = 50;
constexpr int kLongLines = 10000;

GeneratedProject generate(const ProjectShape& shape, const char* what) {
  GeneratedProject p;
  std::string step;
  if (int rc = p.build(shape, &step); rc != 0) {
    std::fprintf(stderr, "checkinout_bench: generating the %s failed in %s, rc=%d\n", what, step.c_str(), rc);
    std::exit(1);
  }
  return p;
}

// 4,096 sections of 50 lines. Built once per run, removed at exit.
const GeneratedProject& fullProject() {
  static GeneratedProject project = [] {
    ProjectShape shape;
    shape.textLines = kShortLines;
    return generate(shape, "full project");
  }();
  return project;
}

// 4,094 sections of 50 lines, then the long one; the last place stays free.
const GeneratedProject& longSectionProject() {
  static GeneratedProject project = [] {
    ProjectShape shape;
    shape.textLines = kShortLines;
    shape.sections = zeq::kMaxDivisions * zeq::kSectionsPerDivision - 2;
    shape.longSectionLines = kLongLines;
    return generate(shape, "project with the long section");
  }();
  return project;
}

std::string rcText(const char* what, int rc) { return std::string(what) + " failed, rc=" + std::to_string(rc); }

// Opens and loads `path` (mode 1 reading, 2 writing): 0 or the store's code.
int openLoaded(ZEQPIO& store, const std::string& path, int mode, int& slot) {
  slot = 0;
  int rc = store.openProjectFile(path, mode, slot);
  if (rc == 0 || (mode == 1 && rc == zeq::rc::kOpenedReadOnly)) rc = store.loadProjectTables(slot);
  if (rc != 0 && slot != 0 && store.checkSlot(slot) == 0) store.freeSlot(slot);
  return rc;
}

void discard(ZEQPIO& store, int slot) {
  if (slot != 0 && store.checkSlot(slot) == 0) store.closeProjectDiscarding(slot);
}

int sectionCount(ZEQPIO& store, int slot) {
  zeq::DivisionTable& t = *store.slot(slot).divisions;
  int n = 0;
  for (int d = 1; d <= t.count; ++d) n += t.record(d).count;
  return n;
}

void BM_CheckOutCheckInLongSection(benchmark::State& state) {
  const GeneratedProject& source = longSectionProject();
  ZEQPIO store;
  std::size_t dataFileBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GeneratedProject copy;
    int slot = 0;
    int rc = source.copyTo(copy);
    if (rc == 0) rc = openLoaded(store, copy.path(), 2, slot);
    if (rc != 0) {
      state.SkipWithError(rcText("copying or opening the project", rc).c_str());
      break;
    }
    zeq::DivisionTable& t = *store.slot(slot).divisions;
    const SectionHandle h = SectionHandle::make(slot, t.count, t.record(t.count).count);
    state.ResumeTiming();

    std::string path;
    SectionHandle next;
    rc = store.extractSectionToTempFile(h, path, 0);
    if (rc == 0) {
      // The section editor would work on the file here; it is checked in unchanged.
      state.PauseTiming();
      struct stat st{};
      if (::stat(path.c_str(), &st) == 0) dataFileBytes = static_cast<std::size_t>(st.st_size);
      state.ResumeTiming();
      rc = store.checkInSectionText(h, next, 0, 0);
    }

    state.PauseTiming();
    const bool removed = !path.empty() && ::access(path.c_str(), F_OK) != 0;
    discard(store, slot);
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError(rcText("check-out or check-in", rc).c_str());
      break;
    }
    if (next.isNone() || !removed) {
      state.SkipWithError("the check-in made no successor or left the data file");
      break;
    }
  }
  state.counters["lines"] = kLongLines;
  state.counters["data_file_bytes"] = static_cast<double>(dataFileBytes);
}
BENCHMARK(BM_CheckOutCheckInLongSection)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CopyAllMarkedSections(benchmark::State& state) {
  const GeneratedProject& source = fullProject();
  const bool autoSave = state.range(0) != 0;
  ZEQPIO store;
  int copied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int src = 0;
    int dst = 0;
    std::string target;
    int rc = openLoaded(store, source.path(), 1, src);
    if (rc == 0) rc = zeq::bench::reserveProjectPath(target);
    if (rc == 0) rc = store.createProjectSlot(0, dst, 0, 0, target, true);
    if (rc != 0) {
      state.SkipWithError(rcText("opening the source or creating the destination", rc).c_str());
      discard(store, src);
      break;
    }
    store.slot(dst).autoSave = autoSave ? 1 : 0;
    zeq::DivisionTable& t = *store.slot(src).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.record(d).count; ++s) store.markSection(SectionHandle::make(src, d, s), 0, false);
    state.ResumeTiming();

    int count = 0;
    rc = store.copySectionsBetweenProjects(dst, src, count, 0);

    state.PauseTiming();
    copied = count;
    const int inDestination = rc == 0 ? sectionCount(store, dst) : 0;
    discard(store, dst);
    discard(store, src);
    ::unlink(target.c_str());
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError(rcText("copySectionsBetweenProjects", rc).c_str());
      break;
    }
    if (count != static_cast<int>(source.sections()) || inDestination != count) {
      state.SkipWithError("not every marked section was copied");
      break;
    }
  }
  state.counters["sections"] = copied;
}
BENCHMARK(BM_CopyAllMarkedSections)->ArgName("auto_save")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyDefaultFormat(benchmark::State& state) {
  const GeneratedProject& source = fullProject();
  ZEQPIO store;
  int changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int slot = 0;
    int rc = openLoaded(store, source.path(), 1, slot);
    if (rc != 0) {
      state.SkipWithError(rcText("opening the project", rc).c_str());
      break;
    }
    state.ResumeTiming();

    rc = store.applyDefaultFormat(slot, 0x7C);

    state.PauseTiming();
    changed = 0;
    zeq::DivisionTable& t = *store.slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.record(d).count; ++s) changed += t.side(d).sectionChanged[s - 1] ? 1 : 0;
    discard(store, slot);
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError(rcText("applyDefaultFormat", rc).c_str());
      break;
    }
  }
  state.counters["sections_changed"] = changed;
}
BENCHMARK(BM_ApplyDefaultFormat)->Unit(benchmark::kMillisecond)->Iterations(20);

// Every write and sync of the program's files (the project, its journal, the data file),
// through the file layer's I/O hook.
struct IoCounts {
  std::uint64_t bytes = 0;
  std::uint64_t syncs = 0;  // file and folder syncs
};
IoCounts gIo;

void countIo(zeq::files::IoKind kind, std::size_t& allowed) {
  if (kind == zeq::files::IoKind::Write) gIo.bytes += allowed;
  if (kind == zeq::files::IoKind::Sync || kind == zeq::files::IoKind::FolderSync) ++gIo.syncs;
}

// Projects of `sections` sections of the default shape, built once per run.
const GeneratedProject& projectOf(int sections) {
  static std::map<int, GeneratedProject> made;
  auto it = made.find(sections);
  if (it == made.end()) {
    ProjectShape shape;
    shape.sections = sections;
    it = made.emplace(sections, generate(shape, "project")).first;
  }
  return it->second;
}

void BM_CommandLineCheckIn(benchmark::State& state) {
  const GeneratedProject& source = projectOf(static_cast<int>(state.range(0)));
  const bool wholeProject = state.range(1) != 0;
  ZEQPIO store;
  std::uint64_t fileBytes = 0;
  std::uint64_t syncs = 0;
  std::uint64_t allBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GeneratedProject copy;
    int rc = source.copyTo(copy);
    std::uint64_t written = 0;
    state.ResumeTiming();

    gIo = {};
    zeq::files::setIoHook(countIo);
    int slot = 0;
    if (rc == 0) rc = openLoaded(store, copy.path(), 2, slot);
    const SectionHandle h = SectionHandle::make(slot, 1, 1);
    std::string dataPath;
    if (rc == 0) rc = store.extractSectionToTempFile(h, dataPath, 0);
    std::string text;
    if (rc == 0) {
      // The editor's save: a changed first line.
      rc = zeq::files::readWholeFile(dataPath, text);
      if (rc == 0) {
        text[text.size() - 3] = '!';
        rc = zeq::files::writeWholeFile(dataPath, text, zeq::files::kModeWrite);
      }
    }
    // The command's check-in: the pages the editor would report, the store's check-in.
    SectionHandle added;
    if (rc == 0) {
      const zeq::RunPages pages =
          zeq::section_editor::savedPagesOf(text, zeq::section_editor::projectFontOf(*store.slot(slot).header),
                                            zeq::runPrintMargins(store, slot),
                                            std::to_string(zeq::runPageWidth(store, h)));
      const zeq::CheckInResult r =
          zeq::checkInSection(store, *store.services().transactions, zeq::kCheckInSaveAndEnd, h, nullptr, pages);
      rc = r.rc;
      added = r.made;
    }
    if (rc == 0) rc = wholeProject ? store.commitProject(slot) : store.commitSection(added, h);
    if (rc == 0) written = store.slot(slot).file->bytesWritten();
    discard(store, slot);
    zeq::files::setIoHook(nullptr);

    state.PauseTiming();
    fileBytes += written;
    allBytes += gIo.bytes;
    syncs += gIo.syncs;
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError(rcText("the check-in", rc).c_str());
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(fileBytes) / n;
  state.counters["journal_and_data_bytes"] = static_cast<double>(allBytes - fileBytes) / n;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
}
BENCHMARK(BM_CommandLineCheckIn)
    ->ArgNames({"sections", "whole_project"})
    ->Args({63, 0})
    ->Args({4095, 0})
    ->Args({63, 1})
    ->Args({4095, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
