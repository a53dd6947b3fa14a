// section_gen OUT.mas [--elements N] [--seed S] [--edited PERCENT] [--french]: writes a
// generated native section of about N structure-list elements (default 5,000); with
// --edited, the copy of it with about PERCENT % of its elements edited, as the compare
// benchmark pairs them (zeqtool section compare BASE.mas VIEWED.mas).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/section_generator.hpp"
#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"

namespace {

constexpr const char* kUsage = "usage: section_gen OUT.mas [--elements N] [--seed S] [--edited PERCENT] [--french]\n";

bool readNumber(const char* text, double low, double high, double& out) {
  char* end = nullptr;
  const double n = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(n >= low && n <= high)) return false;
  out = n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zeq::bench::SectionShape shape;
  shape.elements = 5000;
  double edited = -1;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    double n = 0;
    if (arg == "--elements" && i + 1 < argc) {
      if (!readNumber(argv[++i], 2, 1000000, n)) {
        std::fprintf(stderr, "section_gen: --elements takes a count from 2 to 1000000\n");
        return 2;
      }
      shape.elements = static_cast<int>(n);
    } else if (arg == "--seed" && i + 1 < argc) {
      if (!readNumber(argv[++i], 0, 4294967295.0, n)) {
        std::fprintf(stderr, "section_gen: --seed takes a number from 0 to 4294967295\n");
        return 2;
      }
      shape.seed = static_cast<std::uint32_t>(n);
    } else if (arg == "--edited" && i + 1 < argc) {
      if (!readNumber(argv[++i], 0, 100, edited)) {
        std::fprintf(stderr, "section_gen: --edited takes a percentage from 0 to 100\n");
        return 2;
      }
    } else if (arg == "--french") {
      shape.french = true;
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
  zeq::bench::GeneratedSection section = zeq::bench::generateSection(shape);
  // The compare benchmark's edit seed.
  if (edited >= 0) section = zeq::bench::scatteredEdit(section, edited, 77);
  if (const int rc = zeq::files::writeWholeFile(out, section.text(), zeq::files::kModeCreate | zeq::files::kModeWrite);
      rc != 0) {
    std::fprintf(stderr, "section_gen: cannot write %s, rc=%d\n", out.c_str(), rc);
    return 1;
  }
  return 0;
}
