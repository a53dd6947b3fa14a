// The three writers on one generated section of 5,000 elements (about 15,000 line pairs).
//   BM_HtmlPage        structure list build and the viewer's HTML page
//   BM_RtfDocument     the RTF document through the parse route
//   BM_EditorRewrite   structure list build and the editor-format rewrite
// And the whole-project path of the RTF writer:
//   BM_RtfProjectExport  exportSections of a project of 700 generated sections of about
//                        200 elements each into an empty folder, as `zeqtool project export
//                        FILE DIR --format rtf --all` runs it (goal: < 1.5 s)
// No pass mark: the figures are for comparison between changes.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/project_generator.hpp"
#include "bench/section_generator.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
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

constexpr int kProjectSections = 700;
constexpr int kProjectSectionElements = 200;

// The project of the export benchmark, made once and removed at exit.
const zeq::bench::GeneratedProject& exportProject() {
  static zeq::bench::GeneratedProject project = [] {
    zeq::bench::ProjectShape shape;
    shape.sections = kProjectSections;
    shape.text = [](const std::string& formatLine, std::size_t index) {
      zeq::bench::SectionShape s;
      s.seed = 5000u + static_cast<std::uint32_t>(index);
      s.elements = kProjectSectionElements;
      const std::string text = zeq::bench::generateSection(s).text();
      return formatLine + text.substr(std::min(text.find('\n') + 1, text.size()));
    };
    return zeq::bench::buildOrExit(shape, "writers_bench");
  }();
  return project;
}

void emptyFolder(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
  }
  ::closedir(d);
}

void BM_RtfProjectExport(benchmark::State& state) {
  const std::string path = exportProject().path();
  const std::string folder = zeq::bench::freshTempFolder("writers-bench-");
  if (folder.empty()) {
    state.SkipWithError("no export folder");
    return;
  }
  zeq::AppContext context;
  context.setRtfWriter(&zeq::sectionRtfWriter());
  zeq::ZEQPIO& store = zeq::appContext().store();
  int slot = 0;
  if (store.openProjectFile(path, 1, slot) != 0 || store.loadProjectTables(slot) != 0) {
    state.SkipWithError("the project does not open");
    return;
  }
  store.clearSectionMarks(slot);
  zeq::forEachSection(store, slot,
                      [&store](zeq::SectionHandle h, const zeq::SectionEntry&) { store.markSection(h, 0, true); });
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    emptyFolder(folder);
    state.ResumeTiming();
    zeq::SectionExportRun run;
    run.slot = slot;
    run.folder = folder;
    run.options.targetKind = zeq::exportkind::kWord;
    run.options.mirrorMargins = 1;
    if (store.exportSections(run) != 0) {
      state.SkipWithError("the export failed");
      break;
    }
    written = run.sectionsWritten;
  }
  store.closeProjectDiscarding(slot);
  emptyFolder(folder);
  ::rmdir(folder.c_str());
  state.counters["sections"] = written;
}

BENCHMARK(BM_HtmlPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfProjectExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
