// project_gen OUT.spp [--sections N]: writes a project of N generated sections (default
// 4,096, the most a project holds) for timing the zeqtool project commands by hand.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/project_generator.hpp"
#include "store/division_table.hpp"

int main(int argc, char** argv) {
  constexpr long kMost = zeq::kMaxDivisions * zeq::kSectionsPerDivision;
  constexpr const char* kUsage = "usage: project_gen OUT.spp [--sections N]\n";
  zeq::bench::ProjectShape shape;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sections" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || n < 1 || n > kMost) {
        std::fprintf(stderr, "project_gen: --sections takes a count from 1 to %ld\n", kMost);
        return 2;
      }
      shape.sections = static_cast<int>(n);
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
  std::size_t sections = 0;
  std::string step;
  if (int rc = zeq::bench::writeProject(out, shape, sections, &step); rc != 0) {
    std::fprintf(stderr, "project_gen: writing %s failed in %s, rc=%d\n", out.c_str(), step.c_str(), rc);
    return 1;
  }
  return 0;
}
