// project_gen OUT.spp [--sections N] [--elements E]: writes a project of N generated
// sections (default 4,096, the most a project holds) for timing the zeqtool project
// commands by hand. With --elements, each section is a native section of about E
// structure-list elements (header, PARTs, titles, items, notes), as the export is timed on.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/project_generator.hpp"
#include "bench/section_generator.hpp"
#include "store/division_table.hpp"

namespace {

constexpr const char* kUsage = "usage: project_gen OUT.spp [--sections N] [--elements E]\n";

bool readCount(const char* text, long low, long high, int& out) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return false;
  out = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr long kMost = zeq::kMaxDivisions * zeq::kSectionsPerDivision;
  zeq::bench::ProjectShape shape;
  int elements = 0;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sections" && i + 1 < argc) {
      if (!readCount(argv[++i], 1, kMost, shape.sections)) {
        std::fprintf(stderr, "project_gen: --sections takes a count from 1 to %ld\n", kMost);
        return 2;
      }
    } else if (arg == "--elements" && i + 1 < argc) {
      if (!readCount(argv[++i], 10, 100000, elements)) {
        std::fprintf(stderr, "project_gen: --elements takes a count from 10 to 100000\n");
        return 2;
      }
    } else if (out.empty() && !arg.empty() && arg.front() != '-') {
      out = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (elements > 0) {
    shape.text = [elements](const std::string& formatLine, std::size_t index) {
      zeq::bench::SectionShape s;
      s.seed = 5000u + static_cast<std::uint32_t>(index);
      s.elements = elements;
      // The generated format line gives way to the project's own.
      const std::string text = zeq::bench::generateSection(s).text();
      return formatLine + text.substr(std::min(text.find('\n') + 1, text.size()));
    };
  }
  std::size_t sections = 0;
  std::string step;
  if (int rc = zeq::bench::writeProject(out, shape, sections, &step); rc != 0) {
    std::fprintf(stderr, "project_gen: writing %s failed in %s, rc=%d\n", out.c_str(), step.c_str(), rc);
    return 1;
  }
  return 0;
}
