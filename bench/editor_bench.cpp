// The section editor on a section of 10,000 lines: from the bytes of the data file to the
// first screen laid out (the text read, the page count of the status bar, the lines of a
// window set in runs at their columns), every line laid out, and a save (the text written
// and read back as the file now holds it) unchanged and after edits spread over the text;
// a keystroke and the recovery file's write that follows it (the editor's own thread does
// both, so together they bound how long a key can wait).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/section_generator.hpp"
#include "store/recovery_file.hpp"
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

// The recovery file's write of the whole section as typing leaves it: its bytes made,
// the record encoded, written under a new name, synced and renamed into place. The
// editor writes it in its private folder: under $XDG_RUNTIME_DIR, a memory file system
// on a desktop (/dev/shm stands for it), else under /tmp (here on the disk).
class RecoveryFolder {
 public:
  explicit RecoveryFolder(const char* base) {
    std::string pattern = std::string(base) + "/editor_bench_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("editor_bench: mkdtemp");
      std::exit(1);
    }
    folder_ = pattern;
  }
  ~RecoveryFolder() { std::filesystem::remove_all(folder_); }
  std::string file() const { return zeq::recoveryPath(folder_, "/projects/a.spp", "01 10 00"); }

 private:
  std::string folder_;
};

const char* const kFolders[] = {"/dev/shm", "/tmp"};

void keepForRecovery(const std::string& path, const SectionText& text) {
  zeq::Recovery r{"/projects/a.spp", "01 10 00", 0, serialized(text)};
  std::string error;
  if (!zeq::writeRecovery(path, r, error)) {
    std::fprintf(stderr, "editor_bench: %s\n", error.c_str());
    std::exit(1);
  }
}

// A key typed mid-section: a character, then a backspace over it, in turn, so that the
// line keeps its length.
void typeAKey(SectionEdits& edits, std::size_t line, bool& typed) {
  if (typed) {
    (void)edits.erase({line, 0}, {line, 1});
  } else {
    (void)edits.insertText({line, 0}, "x");
  }
  typed = !typed;
}

// The bytes a save of the typed text writes, checked as read back: the part of the
// write the loop's thread does before the file.
void BM_KeystrokeAndRecoveryBytes(benchmark::State& state) {
  SectionText text = SectionText::parse(longSection());
  SectionEdits edits(text, false);
  const std::size_t line = text.lines().size() / 2;
  bool typed = false;
  for (auto _ : state) {
    typeAKey(edits, line, typed);
    benchmark::DoNotOptimize(serialized(text));
  }
}
BENCHMARK(BM_KeystrokeAndRecoveryBytes)->Unit(benchmark::kMillisecond);

// The write of an unchanged text (its bytes are the file's own, no check): the file's
// part, in each folder.
void BM_RecoveryWrite(benchmark::State& state) {
  const RecoveryFolder folder(kFolders[state.range(0)]);
  state.SetLabel(kFolders[state.range(0)]);
  const std::string path = folder.file();
  SectionText text = SectionText::parse(longSection());
  for (auto _ : state) keepForRecovery(path, text);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_RecoveryWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One key typed and the write its pause brings, in each folder: the longest a key waits.
void BM_KeystrokeAndRecoveryWrite(benchmark::State& state) {
  const RecoveryFolder folder(kFolders[state.range(0)]);
  state.SetLabel(kFolders[state.range(0)]);
  const std::string path = folder.file();
  SectionText text = SectionText::parse(longSection());
  SectionEdits edits(text, false);
  const std::size_t line = text.lines().size() / 2;
  bool typed = false;
  for (auto _ : state) {
    typeAKey(edits, line, typed);
    keepForRecovery(path, text);
  }
}
BENCHMARK(BM_KeystrokeAndRecoveryWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
