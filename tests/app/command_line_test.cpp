/*
 * Runs ZEQCmdLn over tables of arguments to check three things: the language, file name and shell
 * command that parse leaves behind, how the name is then made absolute, and which arguments make
 * parse return false. Every row gets a fresh object, so nothing carries over from the row before.
 * The first test passes in its own file lookup, which keeps the slash arguments independent of the
 * disk.
 */
#include "app/shell/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zeq::ui {
namespace {

TEST(CommandLineTest, LanguageSwitchesAndTheFileName) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Names the lookup reports as present. With an empty set "/f" is a language switch; once the
    // set holds "/f" the same argument is a file name.
    std::set<std::string> existing;
    // Empty when no switch was given, which is not the same as 0, the value -e selects.
    std::optional<std::uint8_t> language;
    std::string file;
  };
  const Case cases[] = {
      {"nothing", {}, {}, std::nullopt, ""},
      {"-f", {"-f"}, {}, 1, ""},
      {"-E", {"-E"}, {}, 0, ""},
      {"-F and a file", {"-F", "a.spp"}, {}, 1, "a.spp"},
      {"the last switch wins", {"-f", "-e"}, {}, 0, ""},
      {"/f without such a file", {"/f", "x.spp"}, {}, 1, "x.spp"},
      {"/E without such a file", {"/E"}, {}, 0, ""},
      {"/f naming a file", {"/f"}, {"/f"}, std::nullopt, "/f"},
      {"an absolute path", {"/home/ada/a.spp"}, {}, std::nullopt, "/home/ada/a.spp"},
      {"a short absolute path", {"/x"}, {}, std::nullopt, "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZEQCmdLn line([&](const std::string& name) { return c.existing.count(name) != 0; });
    ASSERT_TRUE(line.parse(c.args)) << line.refused;
    EXPECT_EQ(line.language, c.language);
    EXPECT_EQ(line.fileName, c.file);
    // A switch does not count as a file: "-f" alone still gives fileNew.
    EXPECT_EQ(line.shellCommand(), c.file.empty() ? ZEQCmdLn::ShellCommand::fileNew : ZEQCmdLn::ShellCommand::fileOpen);
  }
}

TEST(CommandLineTest, TheFileNameIsMadeAbsoluteAgainstTheWorkingFolder) {
  struct Case {
    std::string file, folder, made;
  };
  const Case cases[] = {
      {"office.spp", "/home/ada/", "/home/ada/office.spp"},
      {"office.spp", "/home/ada", "/home/ada/office.spp"},
      {"./jobs/../office.spp", "/home/ada/", "/home/ada/office.spp"},
      {"../bob/office.spp", "/home/ada/", "/home/bob/office.spp"},
      {"/srv//jobs/./office.spp", "/home/ada/", "/srv/jobs/office.spp"},
      {"office.spp", "", "office.spp"},  // no working folder known
      {"", "/home/ada/", ""},            // File New
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " in " + c.folder);
    ZEQCmdLn line;
    line.fileName = c.file;
    // "../bob/office.spp" in "/home/ada/" drops "ada" and becomes "/home/bob/office.spp"; a name
    // that is already absolute ignores the folder.
    line.makeFileNameAbsolute(c.folder);
    EXPECT_EQ(line.fileName, c.made);
  }
}

TEST(CommandLineTest, ServerPrintAndUnknownOptionsAndASecondNameAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string refused;
  };
  const Case cases[] = {
      {{"-Embedding"}, "-Embedding"},
      {{"-Automation"}, "-Automation"},
      {{"-p", "x.spp"}, "-p"},
      {{"-pt", "x.spp", "printer"}, "-pt"},
      {{"-dde"}, "-dde"},
      {{"-Unregister"}, "-Unregister"},
      {{"-zz"}, "-zz"},
      {{"-"}, "-"},
      {{"--f"}, "--f"},
      {{"-fr"}, "-fr"},
      {{""}, ""},
      {{"a.spp", "b.spp"}, "b.spp"},
      {{"-f", "a.spp", "-e", "b.spp"}, "b.spp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    ZEQCmdLn line;
    EXPECT_FALSE(line.parse(c.args));
    // In the row with an empty argument refused is empty too, so only the false result shows the
    // refusal.
    EXPECT_EQ(line.refused, c.refused);
  }
}

}  // namespace
}  // namespace zeq::ui
