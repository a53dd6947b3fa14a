// The command line as start-up reads it: the language switches, and what is refused.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/wx_main_frame.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class CommandLine : public ProgramRun {};

TEST_F(CommandLine, ALanguageSwitchIsKeptAsTheSetting) {
  ASSERT_EQ(start({"/F"}), 0);
  EXPECT_EQ(app().language(), 1);
  app().shutDown();
  EXPECT_EQ(storedString("Settings", "UILanguage"), "French");
  // The next run without a switch starts in French.
  ASSERT_EQ(start({}), 0);
  EXPECT_EQ(app().language(), 1);
  EXPECT_TRUE(pumpUntil([] { return utf8(app().mainFrame()->GetTitle()) == "PLW-Edit Varnelle - Projet1"; }))
      << utf8(app().mainFrame()->GetTitle());
}

TEST_F(CommandLine, ARefusedArgumentOpensNoWindowAndWritesNothing) {
  for (const char* argument : {"-Embedding", "-Automation", "-p", "-pt", "-dde", "-Unregister", "-x"}) {
    standardError.clear();
    EXPECT_EQ(start({argument}), 2) << argument;
    EXPECT_EQ(app().mainFrame(), nullptr) << argument;
    // Said once, naming the argument, in the bundle's words.
    ASSERT_EQ(standardError.size(), 1u) << argument;
    EXPECT_NE(standardError[0].find(std::string("\u201C") + argument + "\u201D"), std::string::npos)
        << standardError[0];
  }
  EXPECT_EQ(start({"one.spp", "two.spp"}), 2);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(registryFile()));
}

}  // namespace
}  // namespace zeq::gui_testing
