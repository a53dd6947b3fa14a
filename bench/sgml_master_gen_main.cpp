// sgml_master_gen OUT.sgm [--sections N] [--compact]: writes the benchmark master for
// manual runs (--compact: one short paragraph per PART, as the fuzz seeds use).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/sgml_master_gen.hpp"

// Turns the arguments into a shape and one output path for writeMaster, and exits with 2 for bad
// arguments or 1 when the write fails.
int main(int argc, char** argv) {
  zeq::bench::MasterShape shape;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // As the last argument, --sections has no value and falls through to the usage message, since
    // a leading dash bars it as a path.
    if (arg == "--sections" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // "12x" stops at the x and is refused; an overflowing number comes back as LONG_MAX or
      // LONG_MIN and fails the range check.
      if (end == argv[i] || *end != '\0' || n < 0 || n > 100000) {
        std::fprintf(stderr, "sgml_master_gen: --sections takes a count from 0 to 100000\n");
        return 2;
      }
      shape.sections = static_cast<int>(n);
    } else if (arg == "--compact") {
      shape.compact = true;
    } else if (out.empty() && !arg.empty() && arg.front() != '-') {
      out = arg;
    } else {
      std::fprintf(stderr, "usage: sgml_master_gen OUT.sgm [--sections N] [--compact]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: sgml_master_gen OUT.sgm [--sections N] [--compact]\n");
    return 2;
  }
  if (zeq::bench::writeMaster(out, shape) != 0) {
    std::fprintf(stderr, "sgml_master_gen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
