/*
 * Follows a help request from the preferences to a page on screen: the help file's path names a
 * folder of HTML pages, the folder's topics file maps a number to a page and anchor, and the page
 * goes to xdg-open as a file URI. Recording doubles for the shell and the notices, and a handler
 * on the message bus, let the fixture's tests see each outcome; two tests run a script as the
 * opener through the real shell instead. The rest covers the program's own viewer as the fallback,
 * the links and markup prepared for it, and the shipped pages.
 */
#include "ui/context_help.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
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

// Makes the parent folders first, because an ofstream does not create them and would fail without
// a word. An existing file is replaced.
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
  // An empty working folder gives a relative path, even though programFolder still holds "/opt/v".
  prefs.workingFolder.assign("");
  EXPECT_EQ(helpFilePath(prefs, 0), "Help/ZEQTarn.chm");

  // Only an extension of the last path part is cut, so the dot in "/a.b" stays.
  EXPECT_EQ(helpFolderOf("/usr/share/vantorq/Help/ZEQTarn.chm"), "/usr/share/vantorq/Help/ZEQTarn/");
  EXPECT_EQ(helpFolderOf("/a.b/Help/PLWTarn"), "/a.b/Help/PLWTarn/");
}

// Gives each test its own scratch help folder with two pages and a topics file. The services
// struct points at the fixture's members, so a test changes an outcome by setting fields of the
// doubles, or swaps a service by replacing its pointer before the call.
class ContextHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir / "Help/ZEQTarn/index.html", "<html></html>");
    write(dir / "Help/ZEQTarn/main-window.html", "<html></html>");
    // Topic 102 names a page that is never written and 103 climbs out of the folder. The last two
    // lines are malformed: one has no tab, the other no number.
    write(
        dir / "Help/ZEQTarn/topics",
        "# Help topics\n101\tmain-window.html#topic-101\n102\tmissing.html#topic-102\n" "103\t../../escape.html#x\nbad line\nx\ty.html\n");
    write(dir / "bundle", "3004\tHelp file %1 missing.\n3005\tNo xdg-open.\n");
    ASSERT_EQ(strings.load(dir / "bundle"), 0);
    // std::get throws if the payload is not a StatusText, so a message of the wrong kind cannot
    // pass unnoticed.
    bus.setHandler(messages::kSetMessageText, [&](const messages::Message& m) {
      const auto& t = std::get<messages::StatusText>(m.payload);
      EXPECT_EQ(t.kind, messages::TextKind::utf8);
      pane0.push_back(t.text);
      return std::intptr_t{0};
    });
    services = {&shell, &strings, &bus, &notices};
  }
  std::string helpFile() { return dir / "Help/ZEQTarn.chm"; }
  // Returns the URI from the one recorded call. EXPECT does not stop the test, hence the checks
  // before indexing. The calls add up, so a test that asks for help more than once has to clear
  // shell.calls before each request it checks here.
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
  // Three ways to the contents page: 999 is not in the topics file, command 0 does not ask for a
  // topic although 101 exists, and 103 resolves to a page outside the help folder.
  const Case cases[] = {{kHelpShowTopic, 999}, {0, 101}, {kHelpShowTopic, 103}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    shell.calls.clear();
    EXPECT_EQ(showContextHelp(nullptr, helpFile(), c.command, c.topic, services), 1);
    EXPECT_EQ(opened(), fileUri(dir / "Help/ZEQTarn/index.html", ""));
  }
}

TEST_F(ContextHelp, AMissingPageIsNamedInTheMessagePane) {
  // A listed topic whose page is missing does not fall back to the contents, unlike an unknown
  // topic: the call returns 0 and names the page.
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 102, services), 0);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(pane0, (std::vector<std::string>{"Help file " + (dir / "Help/ZEQTarn/missing.html") + " missing."}));

  pane0.clear();
  // This help folder does not exist, so it yields no topics and 101 is unknown. The contents page
  // is tried next, which is why the message names index.html and not main-window.html.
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
  // Still the one notice from the missing opener: a failed start also returns 0 but adds none.
  EXPECT_EQ(notices.shown.size(), 1u);
}

// With the real shell: a stand-in opener on PATH that stays until the test lets it go,
// as a browser run by xdg-open stays until the user quits it.
TEST_F(ContextHelp, TheHelpIsShownWithoutWaitingForTheBrowserToQuit) {
  testing_support::EnvGuard env{"PATH", "ZEQ_OPENER_DIR"};
  const std::string bin = dir / "bin";
  // The script writes down its argument before it waits, and "ended" only when it leaves the loop.
  // The loop stops after 600 rounds of 0.05 s, about 30 s, so a failed test does not leave it
  // running for good.
  write(bin + "/xdg-open",
        "#!/bin/sh\n"
        "echo \"$1\" > \"$ZEQ_OPENER_DIR/started\"\n"
        "n=0\n"
        "while [ ! -e \"$ZEQ_OPENER_DIR/quit\" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
        ": > \"$ZEQ_OPENER_DIR/ended\"\n");
  // A file written by ofstream has no execute permission, and without it the script could not be
  // started.
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("ZEQ_OPENER_DIR", dir.path().c_str(), 1);
  services.shell = &shell::systemShell();
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 1);
  // Back while the opener still runs.
  EXPECT_FALSE(std::filesystem::exists(dir / "ended"));
  write(dir / "quit", "");
  // Waits up to 30 s (600 times 50 ms) for the script's last write. Once "ended" exists, "started"
  // is complete too and can be read below.
  for (int i = 0; i < 600 && !std::filesystem::exists(dir / "ended"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream started(dir / "started");
  std::string uri;
  std::getline(started, uri);
  EXPECT_EQ(uri, fileUri(dir / "Help/ZEQTarn/main-window.html", "topic-101"));
}

// The program's own help window, as the help reaches it: at once, or later from the
// opener's end (any thread).
struct RecordingViewer final : HelpPageViewer {
  void showPage(const std::string& path, const std::string& anchor) override {
    std::lock_guard lock(mutex);
    shown.push_back(path + "#" + anchor);
  }
  // Records nothing yet; that happens when the returned function runs. The page text is built now
  // and held by value, because the arguments may be gone by then. The viewer itself is held by
  // pointer and must outlive the function.
  std::function<void()> showPageLater(const std::string& path, const std::string& anchor) override {
    return [this, page = path + "#" + anchor] {
      std::lock_guard lock(mutex);
      later.push_back(page);
    };
  }
  // Returns a copy made under the lock, so a test can poll while another thread appends.
  std::vector<std::string> laterPages() {
    std::lock_guard lock(mutex);
    return later;
  }
  std::mutex mutex;
  std::vector<std::string> shown, later;
};

TEST_F(ContextHelp, WhereTheDesktopCannotShowThePageTheProgramsOwnWindowDoes) {
  struct Case {
    const char* what;
    bool noOpener;
    int startError;
    std::optional<int> endsWith;  // none: the opener runs on (its browser shows the page)
    bool shownAtOnce;
    bool shownLater;
  };
  // The exit status decides: 3 or 4 sends the page to the viewer later, 0 means the desktop took
  // it, and no status means the opener is still running. Only a failed start shows the page at
  // once.
  const Case cases[] = {
      {"no opener", true, 0, std::nullopt, true, false},
      {"an opener that cannot be started", false, EACCES, std::nullopt, true, false},
      {"an opener that finds no browser", false, 0, 3, false, true},
      {"an opener whose action failed", false, 0, 4, false, true},
      {"an opener that handed the page on", false, 0, 0, false, false},
      {"an opener still running", false, 0, std::nullopt, false, false},
  };
  const std::string page = dir / "Help/ZEQTarn/main-window.html#topic-101";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingViewer viewer;
    services.viewer = &viewer;
    shell.calls.clear();
    shell.missingPrograms.clear();
    if (c.noOpener) shell.missingPrograms["xdg-open"] = 1;
    shell.startError = c.startError;
    shell.endsWith = c.endsWith;
    notices.shown.clear();
    // 1 in every row, even without an opener; with no viewer set the same failures return 0.
    EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 1);
    // Holds for the failed starts too, since the recording shell keeps the attempt.
    EXPECT_EQ(opened(), fileUri(dir / "Help/ZEQTarn/main-window.html", "topic-101"));
    EXPECT_EQ(viewer.shown, c.shownAtOnce ? std::vector<std::string>{page} : std::vector<std::string>{});
    EXPECT_EQ(viewer.later, c.shownLater ? std::vector<std::string>{page} : std::vector<std::string>{});
    // The page shows: nobody is told to install an opener.
    EXPECT_TRUE(notices.shown.empty());
  }
}

// With the real shell: the desktop's opener of a machine without a browser, which says so
// by its exit status once it has looked.
TEST_F(ContextHelp, AnOpenerThatFindsNoBrowserHasThePageShownByTheProgram) {
  testing_support::EnvGuard env{"PATH"};
  const std::string bin = dir / "bin";
  write(bin + "/xdg-open", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  services.shell = &shell::systemShell();
  RecordingViewer viewer;
  services.viewer = &viewer;
  EXPECT_EQ(showContextHelp(nullptr, helpFile(), kHelpShowTopic, 101, services), 1);
  // The exit status arrives after showContextHelp has returned, so the test polls, for 30 s at
  // most (1200 times 25 ms).
  for (int i = 0; i < 1200 && viewer.laterPages().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(viewer.laterPages(), std::vector<std::string>{dir / "Help/ZEQTarn/main-window.html#topic-101"});
  // The opener did start, so the immediate route must stay unused.
  EXPECT_TRUE(viewer.shown.empty());
}

TEST(HelpLinkTest, TheHelpWindowFollowsLinksInsideTheHelpFolderOnly) {
  struct Case {
    const char* href;
    std::optional<HelpLink> target;
  };
  const std::string shown = "/usr/share/vantorq/Help/ZEQTarn/main-window.html";
  // An empty path with an anchor means the page already shown. Links that leave the folder,
  // absolute paths and anything with a scheme give no target.
  const Case cases[] = {
      {"index.html#contents", HelpLink{"/usr/share/vantorq/Help/ZEQTarn/index.html", "contents"}},
      {"project-list.html", HelpLink{"/usr/share/vantorq/Help/ZEQTarn/project-list.html", ""}},
      {"#keys", HelpLink{"", "keys"}},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"../PLWTarn/index.html", std::nullopt},
      {"..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"http://example.invalid/page.html", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    const std::optional<HelpLink> t = helpLinkTarget(shown, c.href);
    ASSERT_EQ(t.has_value(), c.target.has_value());
    if (!t) continue;
    EXPECT_EQ(t->path, c.target->path);
    EXPECT_EQ(t->anchor, c.target->anchor);
  }
}

// The help window finds only named anchors and draws no <q>: each id gets its anchor after
// its tag, each <q> its quotation marks in the page's language; the rest stays as it was.
TEST(HelpLinkTest, ThePagesGetTheAnchorsAndQuotationMarksTheHelpWindowNeeds) {
  struct Case {
    const char* page;
    const char* shown;
  };
  // Text inside a comment, an empty id and an unclosed "<b" must come through unchanged. The
  // French literal is split before "Enlev" because a hex escape takes every hex digit that
  // follows, and the E would be read as part of \xA0.
  const Case cases[] = {
      {"<h1 id=\"topic-101\">Main</h1>", "<h1 id=\"topic-101\"><a name=\"topic-101\"></a>Main</h1>"},
      {"<h2 class=\"x\" id=\"keys\">K</h2><p>a</p>", "<h2 class=\"x\" id=\"keys\"><a name=\"keys\"></a>K</h2><p>a</p>"},
      {"<p>no id</p><!-- id=\"not\" -->", "<p>no id</p><!-- id=\"not\" -->"},
      {"<p>reads <q>Removed</q>.</p>", "<p>reads \xE2\x80\x9CRemoved\xE2\x80\x9D.</p>"},
      {"<html lang=\"fr\"><p><q>Enlev\xC3\xA9</q></p>",
       "<html lang=\"fr\"><p>\xC2\xAB\xC2\xA0" "Enlev\xC3\xA9\xC2\xA0\xC2\xBB</p>"},
      {"<p id=\"\">empty</p>", "<p id=\"\">empty</p>"},
      {"text < 5 and <b", "text < 5 and <b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pageForHelpWindow(c.page), c.shown) << c.page;
}

// The help the program ships: every topic leads to a page that has its anchor, and every
// link of a page to a page and an anchor that are there, in both languages; the windows'
// topics all have their pages.
TEST(ShippedHelpTest, EveryTopicAndLinkLeadsToAnAnchorThatIsThere) {
  const std::filesystem::path help = std::filesystem::path(ZEQ_SOURCE_DATA_DIR) / "Help";
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // An unreadable page reads as empty text and so counts as missing, even when no anchor is asked
  // for.
  const auto hasAnchor = [&](const std::filesystem::path& page, const std::string& anchor) {
    const std::string text = read(page);
    return !text.empty() && (anchor.empty() || text.find("id=\"" + anchor + "\"") != std::string::npos);
  };
  for (const char* language : {"ZEQTarn", "PLWTarn"}) {
    SCOPED_TRACE(language);
    const std::filesystem::path folder = help / language;
    const auto topics = readHelpTopics(folder.string() + "/");
    for (int topic : {101, 135, 143, 154, 156, 167, 186, 195}) {
      SCOPED_TRACE(topic);
      ASSERT_EQ(topics.count(topic), 1u);
      const std::string& target = topics.at(topic);
      // For "main-window.html#topic-101" hash is 16: the page is the first 16 characters and the
      // anchor starts at 17. Without a '#' the substr up to npos keeps the whole target as the
      // page.
      const std::size_t hash = target.find('#');
      EXPECT_TRUE(hasAnchor(folder / target.substr(0, hash), hash == std::string::npos ? "" : target.substr(hash + 1)))
          << target;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".html") continue;
      const std::string text = read(entry.path());
      for (std::size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
        // Skips the 6 characters of href=" so that the link runs from there to the closing quote.
        const std::size_t start = at + 6;
        const std::string href = text.substr(start, text.find('"', start) - start);
        if (href == "style.css") continue;
        SCOPED_TRACE(entry.path().filename().string() + " -> " + href);
        const std::optional<HelpLink> link = helpLinkTarget(entry.path().string(), href);
        ASSERT_TRUE(link.has_value());
        // An empty path is a link within the page being read, so the anchor is looked up there.
        EXPECT_TRUE(hasAnchor(link->path.empty() ? entry.path() : std::filesystem::path(link->path), link->anchor));
      }
    }
  }
}

TEST_F(ContextHelp, ThePageReachesTheOpenerAsOneEncodedArgument) {
  // The folder name has a space, a two-byte UTF-8 letter and a semicolon, each of which must be
  // percent-encoded in the URI.
  write(dir / "Help dé;x/ZEQTarn/index.html", "<html></html>");
  EXPECT_EQ(showContextHelp(nullptr, dir / "Help dé;x/ZEQTarn.chm", 0, 0, services), 1);
  const std::string uri = opened();
  EXPECT_EQ(uri.rfind("file:///", 0), 0u);
  EXPECT_NE(uri.find("/Help%20d%C3%A9%3Bx/ZEQTarn/index.html"), std::string::npos) << uri;
  // A '#' in the path becomes %23, which leaves the one before the anchor as the only raw '#'.
  EXPECT_EQ(fileUri("/a b/c#d", "t-1"), "file:///a%20b/c%23d#t-1");
}

TEST_F(ContextHelp, TopicsFileSkipsWhatIsNotATopic) {
  const auto topics = readHelpTopics(dir / "Help/ZEQTarn/");
  // 101, 102 and 103 remain. The entry that leads out of the folder is kept here, so it is turned
  // away when the topic is opened, not when the file is read.
  EXPECT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics.at(101), "main-window.html#topic-101");
  EXPECT_TRUE(readHelpTopics(dir / "nowhere/").empty());
}

}  // namespace
}  // namespace zeq::ui
