// The built program itself, started with a fresh home on the tests' display: its main
// window appears under its title, and a request to end closes it cleanly (in a sanitized
// build, without a leak its own suppressions do not name).

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/program_process.hpp"
#include "tests/gui/x_windows.hpp"

namespace zeq::gui_testing {
namespace {

struct Run {
  const char* name;
  const char* option;
  const char* title;
  const char* newProject;
  const char* storedLanguage;
};

class ProgramWindow : public ::testing::TestWithParam<Run> {
 protected:
  testing_support::ScratchDir home{"zeq-gui-home"};
};

TEST_P(ProgramWindow, ShowsItsMainWindowAndEndsCleanlyWhenAskedTo) {
  // Ending cleanly includes the leak checker's verdict, on the program's own terms.
  ProgramProcess program(home.path(), {GetParam().option}, true);
  // The window appears under the program's name and the new project's that File New made
  // (the start-up window carries the program's name alone).
  const std::string title = std::string(GetParam().title) + " - " + GetParam().newProject;
  std::vector<std::string> windows;
  const bool shown = pumpUntil(
      [&] {
        windows = windowsTitled(title);
        return !windows.empty();
      },
      60000);
  ASSERT_TRUE(shown) << program.errors();
  // Drawn before the shot: the window shows more than its background (menus, bars,
  // texts), and what it shows is the same from one look to the next.
  const std::optional<ScreenRect> place = shownWindowTitled(title);
  ASSERT_TRUE(place) << shownWindowTitles();
  ScreenLook last;
  EXPECT_TRUE(pumpUntil(
      [&] {
        const ScreenLook now = screenLook(*place);
        const bool still = now.colours >= 16 && now.digest == last.digest;
        last = now;
        return still;
      },
      60000))
      << last.colours << " colours";
  EXPECT_FALSE(saveScreenShot(std::string("program-window-") + GetParam().name).empty());

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(60), 0) << program.errors();
  EXPECT_TRUE(windowsTitled(title).empty());

  // Closed as the user closes it: the placement and the language are kept.
  registry::Store store(home.path() + "/.config/VXO/ZEQ-Edit Varnel/registry", false);
  std::string message;
  ASSERT_EQ(store.load(message), registry::kOk) << message;
  const auto position = store.get("Settings", "WindowPos");
  ASSERT_TRUE(position);
  EXPECT_FALSE(position->text.empty());
  const auto language = store.get("Settings", "UILanguage");
  ASSERT_TRUE(language);
  EXPECT_EQ(language->text, GetParam().storedLanguage);
}

TEST_P(ProgramWindow, RefusesAnUnknownOptionBeforeAnyWindow) {
  ProgramProcess program(home.path(), {GetParam().option, "-Embedding"});
  EXPECT_EQ(program.wait(60), 2);
  EXPECT_NE(program.errors().find("-Embedding"), std::string::npos) << program.errors();
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/.config/VXO"));
}

// A closed terminal or a logged-out session (SIGHUP) and Ctrl+C (SIGINT) end the program as
// `kill` (SIGTERM) does: the window closed as the user closes it, not the process cut off.
TEST_P(ProgramWindow, EveryRequestToEndClosesTheWindowAsTheUserWould) {
  const std::string title = std::string(GetParam().title) + " - " + GetParam().newProject;
  for (const int ending : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(ending));
    testing_support::ScratchDir own{"zeq-gui-home"};
    ProgramProcess program(own.path(), {GetParam().option});
    ASSERT_TRUE(pumpUntil([&] { return !windowsTitled(title).empty(); }, 60000)) << program.errors();
    program.signal(ending);
    EXPECT_EQ(program.wait(60), 0) << program.errors();
    EXPECT_TRUE(windowsTitled(title).empty());
    registry::Store store(own.path() + "/.config/VXO/ZEQ-Edit Varnel/registry", false);
    std::string message;
    ASSERT_EQ(store.load(message), registry::kOk) << message;
    EXPECT_TRUE(store.get("Settings", "WindowPos"));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramWindow,
                         ::testing::Values(Run{"english", "-e", "ZEQ-Edit Varnel", "Project1", "English"},
                                           Run{"french", "-f", "PLW-Edit Varnelle", "Projet1", "French"}),
                         [](const ::testing::TestParamInfo<Run>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
