// The converter folders of a context: the program's own one beside its build tree or
// install prefix, unless the maker of the context fixes them.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/environment/environment.hpp"
#include "store/app_context.hpp"
#include "tests/store/fake_environment.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;

TEST(AppContextConverters, TheProgramInItsBuildTreeUsesTheTreesConverterFolder) {
  AppContext context;
  ASSERT_EQ(context.converterFolders().size(), 1u);
  const fs::path folder = context.converterFolders()[0];
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_EQ(folder.filename(), "converters");
  // These tests run from the build tree, so the program lies below the folder's parent.
  const std::string program = environment::systemEnvironment().programPath();
  const std::string tree = folder.parent_path().string() + "/";
  EXPECT_EQ(program.compare(0, tree.size(), tree), 0) << program << " not below " << tree;
}

TEST(AppContextConverters, FoldersFixedByTheMakerOfTheContext) {
  testing_support::FakeEnvironment machine;  // a machine that names no converter folder
  struct Case {
    const char* label;
    AppOptions options;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases(3);
  cases[0].label = "a machine without a converter folder";
  cases[0].options.environment = &machine;
  cases[1].label = "a test's own folders";
  cases[1].options.converterFolders = std::vector<std::string>{"/tmp/a", "/tmp/b"};
  cases[1].expected = {"/tmp/a", "/tmp/b"};
  cases[2].label = "none at all, whatever the machine has";
  cases[2].options.converterFolders = std::vector<std::string>{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AppContext context(c.options);
    EXPECT_EQ(context.converterFolders(), c.expected);
  }
}

}  // namespace
}  // namespace zeq
