/*
 * Generates section texts, appends citations to them and stores them one by one in a single
 * project file while the object is being constructed. A failed step ends construction early and
 * shows only in ok(), so check that before using path(). The destructor deletes the file, so the
 * path must not outlive the object.
 */
#include "bench/citing_project.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "bench/project_generator.hpp"
#include "bench/section_generator.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"

namespace zeq::bench {

namespace {

// Hard spaces inside the numbers keep the generator's wrap from splitting them.
const std::array<std::string, 4> kCitations = {
    " See [Section 01\xB0" "33\xB0" "00 - Submittal Procedures] and CSA A23.1.",
    " Refer to Section 01\xB0" "45\xB0" "00 and [01\xB0" "61\xB0" "00]; test to ASTM C150.",
    " Coordinate with [Section 07\xB0" "92\xB0" "00 - Joint Sealants] and NFPA 13.",
    " As [09\xB0" "91\xB0" "00] requires; ULC S102 applies.",
};

}  // namespace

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
    // The counter moves on only for blocks that take a citation: index 6 starts at entry 2, then
    // uses 3, 0, 1.
    b.words += kCitations[static_cast<std::size_t>(n++ % static_cast<int>(kCitations.size()))];
  }
  return s.text();
}

CitingProject::CitingProject() {
  if (reserveProjectPath(path_) != 0) return;
  ZEQPIO store;
  int slot = 0;
  if (store.createProjectSlot(0, slot, 0, 0, path_, true) != 0) return;
  for (int i = 0; i < kCitingDivisions * kCitingSectionsPerDivision; ++i) {
    SectionDescription d;
    d.kind = 0;
    d.type = texttype::kLinePair;
    d.state = state::kFromMaster;
    char number[40];
    // Both parts count from 1: i = 70 gives "02 07 00".
    std::snprintf(number, sizeof number, "%02d %02d %02d", i / kCitingSectionsPerDivision + 1,
                  i % kCitingSectionsPerDivision + 1, 0);
    section_number::parseNumber(d, number);
    d.setTitle("Generated section");
    SectionHandle h;
    if (store.addSectionWithText(slot, d, citingSection(i), h, nullptr, nullptr) != 0) {
      store.freeSlot(slot);
      return;
    }
    ++sections_;
  }
  // Set only here, so every early return leaves it false.
  ok_ = store.closeProject(slot) == 0;
}

CitingProject::~CitingProject() {
  // Also removes a partly built project, since the path is reserved before the first section is
  // added.
  if (!path_.empty()) ::unlink(path_.c_str());
}

const CitingProject& citingProject() {
  static const CitingProject p;
  return p;
}

}  // namespace zeq::bench
