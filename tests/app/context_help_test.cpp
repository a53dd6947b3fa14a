#include "app/context_help.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/strings/resource_ids.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(HelpPathTest, ProgramFolderAndLanguageNameTheHelp) {
  SystemPreferences prefs;
  prefs.workingFolder.assign("/home/ada/");
  prefs.programFolder.assign("/usr/share/vantorq/");
  EXPECT_EQ(helpFilePath(prefs, 0), "/usr/share/vantorq/Help/ZEQTarn.chm");
  EXPECT_EQ(helpFilePath(prefs, 1), "/usr/share/vantorq/Help/PLWTarn.chm");
  prefs.programFolder.assign("/opt/v");
  EXPECT_EQ(helpFilePath(prefs, 1), "/opt/v/Help/PLWTarn.chm");
  prefs.workingFolder.assign("");
  EXPECT_EQ(helpFilePath(prefs, 0), "Help/ZEQTarn.chm");

  EXPECT_EQ(helpFolderOf("/usr/share/vantorq/Help/ZEQTarn.chm"), "/usr/share/vantorq/Help/ZEQTarn/");
  EXPECT_EQ(helpFolderOf("/a.b/Help/PLWTarn"), "/a.b/Help/PLWTarn/");
}

class ContextHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir / "Help/ZEQTarn/index.html", "<html></html>");
    write(dir / "Help/ZEQTarn/main-window.html", "<html></html>");
    write(dir / "Help/ZEQTarn/topics",
          "# Help topics\n101\tmain-window.html#topic-101\n102\tmissing.html#topic-102\n"
          "103\t../../escape.html#x\nbad line\nx\ty.html\n");
    write(dir / "bundle", "3004\tHelp file %1 missing.\n3005\tNo xdg-open.\n");
    ASSERT_EQ(strings.load(dir / "bundle"), 0);
    bus.setHandler(messages::kSetMessageText, [&](const messages::Message& m) {
      const auto& t = std::get<messages::StatusText>(m.payload);
      EXPECT_EQ(t.kind, messages::TextKind::utf8);
      pane0.push_back(t.text);
      return std::intptr_t{0};
    });
    services = {&shell, &strings, &bus, &notices};
  }
  std::string helpFile() { return dir / "Help/ZEQTarn.chm"; }
  std::string opened() {
    EXPECT_EQ(shell.calls.size(), 1u);
    if (shell.calls.empty()) return {};
    EXPECT_EQ(shell.calls[0].program, "xdg-open");
    EXPECT_EQ(shell.calls[0].args.size(), 1u);
    // The browser can run for as long as the user reads: the program never waits for it.
    EXPECT_FALSE(shell.calls[0].wait);
    return shell.calls[0].args.empty() ? std::string() : shell.calls[0].args[0];
  }

  testing_support::ScratchDir dir{"zeq-help"};
  strings::StringBundle strings;
  messages::MessageBus bus;
  testing::RecordingShell shell;
  testing::RecordingNotices notices;
  std::vector<std::string> pane0;
  HelpServices services;
};

TEST_F(ContextHelp, ATopicOpensItsPageAtItsAnchor) {
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 1);
  EXPECT_EQ(opened(), fileUri(dir / "Help/ZEQTarn/main-window.html", "topic-101"));
  EXPECT_TRUE(pane0.empty());
}

TEST_F(ContextHelp, UnknownTopicsOtherCommandsAndPagesOutsideTheFolderShowTheContents) {
  struct Case {
    int command;
    int topic;
  };
  const Case cases[] = {{kHelpShowTopic, 999}, {0, 101}, {kHelpShowTopic, 103}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    shell.calls.clear();
    EXPECT_EQ(showContextHelp(nullptr, helpFile(), c.command, c.topic, services), 1);
    EXPECT_EQ(opened(), fileUri(dir / "Help/ZEQTarn/index.html", ""));
  }
}

TEST_F(ContextHelp, AMissingPageIsNamedInTheMessagePane) {
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 102, services), 0);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(pane0, (std::vector<std::string>{"Help file " + (dir / "Help/ZEQTarn/missing.html") + " missing."}));

  pane0.clear();
  EXPECT_EQ(showContextHelp(nullptr, dir / "Help/PLWTarn.chm", kHelpShowTopic, 101, services), 0);
  EXPECT_EQ(pane0, (std::vector<std::string>{"Help file " + (dir / "Help/PLWTarn/index.html") + " missing."}));
}

TEST_F(ContextHelp, WithoutTheDesktopOpenerTheUserIsToldToGetIt) {
  shell.missingPrograms["xdg-open"] = 1;
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 0);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, strings::ids::kNoDesktopOpener);
  shell.missingPrograms.clear();
  shell.startError = EACCES;  // an opener that cannot be started
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 0);
  EXPECT_EQ(notices.shown.size(), 1u);
}

// With the real shell: a stand-in opener on PATH that stays until the test lets it go,
// as a browser run by xdg-open stays until the user quits it.
TEST_F(ContextHelp, TheHelpIsShownWithoutWaitingForTheBrowserToQuit) {
  testing_support::EnvGuard env{"PATH", "ZEQ_OPENER_DIR"};
  const std::string bin = dir / "bin";
  write(bin + "/xdg-open",
        "#!/bin/sh\n"
        "echo \"$1\" > \"$ZEQ_OPENER_DIR/started\"\n"
        "n=0\n"
        "while [ ! -e \"$ZEQ_OPENER_DIR/quit\" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
        ": > \"$ZEQ_OPENER_DIR/ended\"\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("ZEQ_OPENER_DIR", dir.path().c_str(), 1);
  services.shell = &shell::systemShell();
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 1);
  // Back while the opener still runs.
  EXPECT_FALSE(std::filesystem::exists(dir / "ended"));
  write(dir / "quit", "");
  for (int i = 0; i < 600 && !std::filesystem::exists(dir / "ended"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream started(dir / "started");
  std::string uri;
  std::getline(started, uri);
  EXPECT_EQ(uri, fileUri(dir / "Help/ZEQTarn/main-window.html", "topic-101"));
}

TEST_F(ContextHelp, ThePageReachesTheOpenerAsOneEncodedArgument) {
  write(dir / "Help dé;x/ZEQTarn/index.html", "<html></html>");
  EXPECT_EQ(showContextHelp(nullptr, dir / "Help dé;x/ZEQTarn.chm", 0, 0, services), 1);
  const std::string uri = opened();
  EXPECT_EQ(uri.rfind("file:///", 0), 0u);
  EXPECT_NE(uri.find("/Help%20d%C3%A9%3Bx/ZEQTarn/index.html"), std::string::npos) << uri;
  EXPECT_EQ(fileUri("/a b/c#d", "t-1"), "file:///a%20b/c%23d#t-1");
}

TEST_F(ContextHelp, TopicsFileSkipsWhatIsNotATopic) {
  const auto topics = readHelpTopics(dir / "Help/ZEQTarn/");
  EXPECT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics.at(101), "main-window.html#topic-101");
  EXPECT_TRUE(readHelpTopics(dir / "nowhere/").empty());
}

}  // namespace
}  // namespace zeq::ui
