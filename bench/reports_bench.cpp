// The project reports and the section viewer over large inputs:
//   BM_ListOfContents          the list of contents of a 4,096-section project (built and
//                              compared with the one stored, as every run after the first)
//   BM_CrossReferenceCompile   the compilation of every section of that project
//   BM_CrossReferenceReport    the whole report: the compilation and the assembly, shown
//                              nowhere; the assembly is the difference of the two
//   BM_ViewerComparedPage      the viewer's page of a long section compared with its
//                              edited version, page file written and removed

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/reports/cross_reference_report.hpp"
#include "app/reports/list_of_contents.hpp"
#include "app/reports/section_viewer.hpp"
#include "app/workspace.hpp"
#include "bench/citing_project.hpp"
#include "bench/project_generator.hpp"
#include "bench/section_generator.hpp"
#include "model/cross_index_records.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "text/reference_compilation.hpp"

namespace zeq::bench {
namespace {

// Drops whatever the reports want to tell the user, so a run needs nobody to answer it.
struct SilentNotices final : UserNotices {
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

// The citing project opened for writing in a store of its own.
struct OpenProject {
  explicit OpenProject(int mode) {
    const CitingProject& p = citingProject();
    // The steps stop at the first failure, so `slot` keeps its 0 when there is no project to open,
    // and the destructor then closes nothing.
    ok = p.ok() && store.openProjectFile(p.path(), mode, slot) == 0 && store.loadProjectTables(slot) == 0;
  }
  ~OpenProject() {
    if (slot != 0) store.closeProjectDiscarding(slot);
  }
  // Must stand before `store`, which refers into it: members are initialized in this order, ahead
  // of the constructor's body.
  AppContext context;
  ZEQPIO& store = context.store();
  int slot = 0;
  bool ok = false;
};

// The citing sections in a project of 4,095: the list of contents takes the last place.
const GeneratedProject& contentsProject() {
  static const GeneratedProject p = [] {
    GeneratedProject made;
    ProjectShape shape;
    shape.sections = kCitingDivisions * kCitingSectionsPerDivision - 1;
    // The citing text is used whole, and the project's own format line is ignored.
    shape.text = [](const std::string&, std::size_t index) { return citingSection(static_cast<int>(index)); };
    // The result is not looked at here: a failed build leaves the path empty, and
    // BM_ListOfContents tests for that.
    made.build(shape);
    return made;
  }();
  return p;
}

void BM_ListOfContents(benchmark::State& state) {
  AppContext context;
  ZEQPIO& store = context.store();
  int slot = 0;
  const GeneratedProject& project = contentsProject();
  if (project.path().empty() || store.openProjectFile(project.path(), 2, slot) != 0 ||
      store.loadProjectTables(slot) != 0) {
    state.SkipWithError("the project could not be opened");
    return;
  }
  // Closes the project on every way out of the function. It is declared after the context and
  // before the workspace, so the workspace goes first, then the project is closed, and the store
  // goes last.
  struct Closing {
    ZEQPIO& store;
    int slot;
    ~Closing() { store.closeProjectDiscarding(slot); }
  } closing{store, slot};
  SilentNotices notices;
  SystemPreferences prefs;
  ui::Workspace::Parts parts;
  parts.store = &store;
  parts.preferences = &prefs;
  parts.transactions = &context.transactions();
  parts.notices = &notices;
  ui::Workspace s(std::move(parts));
  // The first build, outside the timing, has to add the list to the project. The timed builds then
  // find it there and compare against it.
  if (const ui::LocResult first = ui::buildLOC(s, slot, 3); first.outcome != ui::LocOutcome::added) {
    state.SkipWithError(
        ("the list of contents was not built: outcome " + std::to_string(static_cast<int>(first.outcome))).c_str());
    return;
  }
  for (auto _ : state) {
    const ui::LocResult r = ui::buildLOC(s, slot, 3);
    // Any other outcome means the pass did different work from the one being measured, so the
    // benchmark stops.
    if (r.outcome != ui::LocOutcome::unchanged) {
      state.SkipWithError("the second list differs");
      return;
    }
    benchmark::DoNotOptimize(r.text.data());
  }
  state.counters["sections"] = static_cast<double>(project.sections());
}

void BM_CrossReferenceCompile(benchmark::State& state) {
  OpenProject p(1);
  if (!p.ok) {
    state.SkipWithError("the project could not be opened");
    return;
  }
  const ReportTexts texts;
  for (auto _ : state) {
    // Both lists start empty in each pass, so filling and destroying them is part of the time.
    CSuperReferenceIDList references;
    CSuperReferenceIDList standards;
    for (int i = 0; i < citingProject().sections(); ++i) {
      // Divisions and sections count from 1: i = 0 is section 1 of division 1, and i =
      // kCitingSectionsPerDivision is section 1 of division 2.
      const SectionHandle h =
          SectionHandle::make(p.slot, i / kCitingSectionsPerDivision + 1, i % kCitingSectionsPerDivision + 1);
      // The lists take the new elements over by unique_ptr and give back plain pointers, which the
      // compilation of this section fills.
      CListRefIDElement* refs = references.add(std::make_unique<CListRefIDElement>());
      CListStdNoElement* stds = standards.addStandards(std::make_unique<CListStdNoElement>());
      refs->ownsElements = true;
      stds->ownsElements = true;
      std::string block;
      if (compileSectionReferences(p.store, h, block, refs, &references, stds, &standards, texts) != 0) {
        state.SkipWithError("a section failed to compile");
        return;
      }
      benchmark::DoNotOptimize(block);
    }
  }
}

void BM_CrossReferenceReport(benchmark::State& state) {
  OpenProject p(1);
  if (!p.ok) {
    state.SkipWithError("the project could not be opened");
    return;
  }
  SilentNotices notices;
  SystemPreferences prefs;
  ui::Workspace::Parts parts;
  parts.store = &p.store;
  parts.preferences = &prefs;
  parts.transactions = &p.context.transactions();
  parts.notices = &notices;
  ui::Workspace s(std::move(parts));
  std::size_t lines = 0;
  // Stands in for the report's window: it notes the number of lines for the counter and returns 1.
  const auto show = [&lines](const files::Lines& shown, const std::string&) {
    lines = shown.size();
    return 1;
  };
  for (auto _ : state) {
    const ui::CrossReferenceResult r = ui::buildProjectCrossReference(s, p.slot, show);
    // A section that failed to compile would shorten the work, so the count must cover the whole
    // project.
    if (r.compiled != citingProject().sections()) {
      state.SkipWithError("sections failed to compile");
      return;
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}

// A project of one long generated section and its edited version.
struct ComparedSections {
  // Each step leaves its code in `why`, and the first one that is not 0 ends the constructor with
  // `ok` still false, so the benchmark can report the code. The sections stay in the open slot, as
  // the project is not closed before the destructor.
  ComparedSections() {
    SectionShape shape;
    shape.elements = 5000;
    const GeneratedSection original = generateSection(shape);
    const GeneratedSection edited = scatteredEdit(original, 10.0, 17);
    if ((why = reserveProjectPath(path)) != 0) return;
    if ((why = store.createProjectSlot(0, slot, 0, 0, path, true)) != 0) return;
    SectionDescription d;
    d.state = state::kNormal;
    section_number::parseNumber(d, "03 30 00");
    if ((why = store.addSectionWithText(slot, d, original.text(), base, nullptr, nullptr)) != 0) return;
    if ((why = store.addSectionWithText(slot, d, edited.text(), viewed, nullptr, nullptr)) != 0) return;
    // Links the edited section to its original: the high bit is set over the original's position,
    // so position 5 would give 0x8005. The original is stored first because its position is needed
    // here, and the links are rebuilt after this direct write to the record.
    store.getSectionRecord(viewed)->linkWord = static_cast<std::uint16_t>(0x8000 | base.position());
    store.rebuildSectionLinks(slot);
    ok = true;
  }
  ~ComparedSections() {
    // The slot is closed before the file under it is removed, and its changes are discarded since
    // the file goes too.
    if (slot != 0) store.closeProjectDiscarding(slot);
    if (!path.empty()) std::remove(path.c_str());
  }
  AppContext context;
  ZEQPIO& store = context.store();
  int slot = 0;
  SectionHandle base;
  SectionHandle viewed;
  std::string path;
  int why = 0;
  bool ok = false;
};

void BM_ViewerComparedPage(benchmark::State& state) {
  ComparedSections p;
  if (!p.ok) {
    state.SkipWithError(("the sections could not be stored: " + std::to_string(p.why)).c_str());
    return;
  }
  SystemPreferences prefs;
  SilentNotices notices;
  ui::Workspace::Parts parts;
  parts.store = &p.store;
  parts.preferences = &prefs;
  parts.transactions = &p.context.transactions();
  parts.notices = &notices;
  ui::Workspace s(std::move(parts));
  for (auto _ : state) {
    std::string path;
    if (ui::renderSectionPage(s, p.viewed, path, true, true) != 0) {
      state.SkipWithError("no page");
      return;
    }
    // Each pass renders to a file of its own, which is removed at once so that they do not pile up
    // over the iterations.
    files::removePrivateTempFile(path);
  }
}

// No iteration count is fixed, so the library may call a function several times while it looks for
// one. The set-up ahead of a loop is then repeated, except for the project that contentsProject
// keeps in a static.
BENCHMARK(BM_ListOfContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossReferenceCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossReferenceReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerComparedPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeq::bench

BENCHMARK_MAIN();
