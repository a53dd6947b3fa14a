// The reference compilation of a whole project: 4,096 generated native sections whose
// items and notes cite a few sections and standards each, compiled one after the other
// into one project list, as the project cross-reference report does.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/project_generator.hpp"
#include "bench/section_generator.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "model/cross_index_records.hpp"
#include "text/reference_compilation.hpp"

namespace zeq::bench {
namespace {

constexpr int kDivisions = 64;
constexpr int kSectionsPerDivision = 64;

// Hard spaces inside the numbers keep the generator's wrap from splitting them.
const std::array<std::string, 4> kCitations = {
    " See [Section 01\xB0" "33\xB0" "00 - Submittal Procedures] and CSA A23.1.",
    " Refer to Section 01\xB0" "45\xB0" "00 and [01\xB0" "61\xB0" "00]; test to ASTM C150.",
    " Coordinate with [Section 07\xB0" "92\xB0" "00 - Joint Sealants] and NFPA 13.",
    " As [09\xB0" "91\xB0" "00] requires; ULC S102 applies.",
};

// A generated section with citations added to every item and note.
std::string citingSection(int index) {
  SectionShape shape;
  shape.seed = 7000u + static_cast<std::uint32_t>(index);
  shape.elements = 60;
  GeneratedSection s = generateSection(shape);
  int n = index;
  for (SectionBlock& b : s.body) {
    if (b.kind != SectionBlock::Kind::Item && b.kind != SectionBlock::Kind::Note &&
        b.kind != SectionBlock::Kind::TitleItem)
      continue;
    b.words += kCitations[static_cast<std::size_t>(n++ % static_cast<int>(kCitations.size()))];
  }
  return s.text();
}

class CitingProject {
 public:
  CitingProject() {
    if (reserveProjectPath(path_) != 0) return;
    ZEQPIO store;
    int slot = 0;
    if (store.createProjectSlot(0, slot, 0, 0, path_, true) != 0) return;
    for (int i = 0; i < kDivisions * kSectionsPerDivision; ++i) {
      SectionDescription d;
      d.kind = 0;
      d.type = texttype::kLinePair;
      d.state = state::kFromMaster;
      char number[40];
      std::snprintf(number, sizeof number, "%02d %02d %02d", i / kSectionsPerDivision + 1, i % kSectionsPerDivision + 1,
                    0);
      section_number::parseNumber(d, number);
      d.setTitle("Generated section");
      SectionHandle h;
      if (store.addSectionWithText(slot, d, citingSection(i), h, nullptr, nullptr) != 0) {
        store.freeSlot(slot);
        return;
      }
      ++sections_;
    }
    ok_ = store.closeProject(slot) == 0;
  }
  ~CitingProject() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  CitingProject(const CitingProject&) = delete;
  CitingProject& operator=(const CitingProject&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  int sections() const { return sections_; }

 private:
  std::string path_;
  int sections_ = 0;
  bool ok_ = false;
};

const CitingProject& project() {
  static const CitingProject p;
  return p;
}

void BM_CompileProjectReferences(benchmark::State& state) {
  const CitingProject& p = project();
  if (!p.ok()) {
    state.SkipWithError("the project could not be generated");
    return;
  }
  const ReportTexts texts;
  std::int64_t citations = 0;
  for (auto _ : state) {
    ZEQPIO store;
    int slot = 0;
    if (store.openProjectFile(p.path(), 1, slot) != 0 || store.loadProjectTables(slot) != 0) {
      state.SkipWithError("the project could not be opened");
      return;
    }
    CSuperReferenceIDList references;
    CSuperReferenceIDList standards;
    citations = 0;
    int failed = 0;
    for (int i = 0; i < p.sections(); ++i) {
      const SectionHandle h = SectionHandle::make(slot, i / kSectionsPerDivision + 1, i % kSectionsPerDivision + 1);
      CListRefIDElement* refs = references.add(std::make_unique<CListRefIDElement>());
      CListStdNoElement* stds = standards.addStandards(std::make_unique<CListStdNoElement>());
      refs->ownsElements = true;
      stds->ownsElements = true;
      std::string block;
      if (compileSectionReferences(store, h, block, refs, &references, stds, &standards, texts) != 0) ++failed;
      for (const RefIDElem* e : *refs) citations += e->count;
      for (const StdNoElem* e : *stds) citations += e->count;
      benchmark::DoNotOptimize(block);
    }
    store.closeProjectDiscarding(slot);
    if (failed > 0) {
      state.SkipWithError("sections failed to compile");
      return;
    }
  }
  state.counters["sections"] = static_cast<double>(p.sections());
  state.counters["citations"] = static_cast<double>(citations);
  state.counters["sections/s"] =
      benchmark::Counter(static_cast<double>(p.sections()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileProjectReferences)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeq::bench

BENCHMARK_MAIN();
