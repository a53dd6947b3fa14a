// What the tool loads: the printing and data-source libraries come in only when a run
// measures the printer or reads a data source, never at start.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

using zeqtool_test::ProjectFixture;
using zeqtool_test::RunResult;

class ZeqtoolStart : public ProjectFixture {
 protected:
  ZeqtoolStart() : ProjectFixture("start") {}

  // The run with the dynamic loader reporting every library it opens on stderr.
  RunResult traced(const std::vector<std::string>& args) {
    zeq::testing_support::EnvGuard saved{"LD_DEBUG"};
    setenv("LD_DEBUG", "files", 1);
    return run(args);
  }
};

TEST_F(ZeqtoolStart, RunsThatNeitherPrintNorReadADataSourceLoadNoneOfTheirLibraries) {
  const std::string master = std::string(ZEQ_FIXTURES_DIR) + "/sgml/master_small.sgm";
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},
      {"project", "dump", project_},
      {"project", "dump", project_, "--json"},
      {"sgml", "tokens", master},
      {"prefs", "dump"},
  };
  for (const auto& args : runs) {
    const RunResult r = traced(args);
    ASSERT_EQ(r.status, 0) << args[0] << " " << r.err.substr(0, 2000);
    // The trace is there at all (else the checks below prove nothing).
    ASSERT_NE(r.err.find("libc.so"), std::string::npos) << args[0];
    for (const char* library : {"libodbc", "libcups", "libfontconfig", "libfreetype"})
      EXPECT_EQ(r.err.find(library), std::string::npos) << args[0] << " " << args.back() << " loaded " << library;
  }
}

}  // namespace
