// The built program starts without a word from the toolkit: no control is laid out below
// the size GTK can draw it in, which GTK reports on standard error as a CRITICAL (or as a
// warning about negative sizes). In each language, with a new project and with the
// demonstration project, on a bare display and under a window manager (whose frame sizes
// wx waits for before a first show).

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "tests/gui/gui_support.hpp"
#include "tests/gui/window_manager.hpp"
#include "tests/gui/program_process.hpp"

#ifndef ZEQ_BUILT_DATA_DIR
#define ZEQ_BUILT_DATA_DIR "build/data"
#endif

namespace zeq::gui_testing {
namespace {

struct Start {
  const char* name;
  const char* option;
  const char* title;
  const char* project;  // the build's demonstration project, or none (the new project)
  const char* shownProject;
  bool manager;
};

// The lines of the program's output in which the toolkit says something was drawn or laid
// out wrong.
std::vector<std::string> toolkitComplaints(const std::string& output) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const bool critical = line.find("-CRITICAL **") != std::string::npos;
    const bool negative =
        line.find("Gtk-WARNING **") != std::string::npos &&
        (line.find("egative") != std::string::npos || line.find("smaller than min") != std::string::npos);
    if (critical || negative) found.push_back(line);
  }
  return found;
}

class CleanStart : public ::testing::TestWithParam<Start> {
 protected:
  void SetUp() override {
    if (!GetParam().manager) return;
    if (!WindowManager::available()) GTEST_SKIP() << "no window manager (openbox) or no xprop";
    // The program's first show waits for the manager only once the manager runs.
    ASSERT_TRUE(manager_.start());
  }
  void TearDown() override { manager_.stop(); }
  WindowManager manager_;
  testing_support::ScratchDir home{"zeq-gui-home"};
};

TEST_P(CleanStart, TheToolkitSaysNothingAtStart) {
  const Start& s = GetParam();
  std::vector<std::string> args{s.option};
  if (s.project) {
    const std::string copy = home / s.project;
    std::filesystem::copy_file(std::string(ZEQ_BUILT_DATA_DIR) + "/" + s.project, copy);
    args.push_back(copy);
  }
  ProgramProcess program(home.path(), args);
  // Started once the main window carries the project's name: the windows were laid out.
  const std::string title = std::string(s.title) + " - " + s.shownProject;
  ASSERT_TRUE(pumpUntil([&] { return !windowsTitled(title).empty(); }, 120000)) << program.errors();
  program.signal(SIGTERM);
  ASSERT_EQ(program.wait(120), 0) << program.errors();
  const std::vector<std::string> complaints = toolkitComplaints(program.errors());
  std::string said;
  for (const std::string& line : complaints) said += line + "\n";
  EXPECT_TRUE(complaints.empty()) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CleanStart,
    ::testing::Values(Start{"english", "-e", "ZEQ-Edit Varnel", nullptr, "Project1", false},
                      Start{"french", "-f", "PLW-Edit Varnelle", nullptr, "Projet1", false},
                      Start{"english_demo", "-e", "ZEQ-Edit Varnel", "ZEQPDemo.spp", "ZEQPDemo.spp", false},
                      Start{"french_demo", "-f", "PLW-Edit Varnelle", "PLWPDemo.spp", "PLWPDemo.spp", false},
                      Start{"english_managed", "-e", "ZEQ-Edit Varnel", nullptr, "Project1", true},
                      Start{"french_managed", "-f", "PLW-Edit Varnelle", nullptr, "Projet1", true},
                      Start{"english_demo_managed", "-e", "ZEQ-Edit Varnel", "ZEQPDemo.spp", "ZEQPDemo.spp", true},
                      Start{"french_demo_managed", "-f", "PLW-Edit Varnelle", "PLWPDemo.spp", "PLWPDemo.spp", true}),
    [](const ::testing::TestParamInfo<Start>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
