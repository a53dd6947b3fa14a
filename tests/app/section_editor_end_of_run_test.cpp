// The end of a run the program asks for, and what the editor keeps when the program goes
// away: the stand-in as a separate process (scripted: the typing is held with
// "hold-line", the user's answers given by "end-answer" and "recovery"), driven over real
// sockets as the program drives it. Also two programs editing sections of one handle
// through one editor.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "store/recovery_file.hpp"
#include "tests/app/section_editor_driver.hpp"

namespace {

using namespace zeq;
using namespace zeq::editor_testing;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::readFixture;

const SectionHandle kHandle = SectionHandle::make(1, 2, 3);
const std::string kTopic = formatHandle(kHandle);
const std::string kProject = "/home/writer/Hospital Wing.spp";
const std::string kName = "09 91 00 Painting";
const std::string kTyped = "Typed and never saved.";
// The typing held in line 4, at level 1.
const std::string kHoldTyping = "on execute /FILEOPEN\n  default\n  hold-line 4 1 " + kTyped + "\n";

class EndOfRun : public StandInTest {
 protected:
  // The set-up pokes of a run as the program makes them, the loops, "/FILEOPEN".
  static void setUp(Driver& d, const std::string& dataPath, const std::string& project = kProject) {
    EXPECT_EQ(d.client().poke(d.conversation, "/SETPROJNAME", project), dde::kDone);
    EXPECT_EQ(d.client().poke(d.conversation, "/SETFILESPEC", dataPath), dde::kDone);
    EXPECT_EQ(d.client().poke(d.conversation, "/SETSECTIONNAME", kName), dde::kDone);
    d.startLoops();
    EXPECT_EQ(d.execute("/FILEOPEN"), dde::kDone);
  }
  static std::string request(Driver& d, const std::string& item) {
    std::string answer;
    return d.client().request(d.conversation, item, answer) == dde::kDone ? answer : "(" + item + " failed)";
  }
  // What the program's link does before it ends a run: the question, then its outcome
  // read until it is not "WAIT".
  static std::string askToEnd(Driver& d) {
    if (request(d, "/HASCHANGES") != "Y") return "NOTHING HELD";
    EXPECT_EQ(d.execute("/ASKSAVEEXIT"), dde::kDone);
    std::string answer = "WAIT";
    EXPECT_TRUE(d.pumpUntil([&] {
      answer = request(d, "/ENDANSWER");
      return answer != "WAIT";
    }));
    return answer;
  }
  std::string recoveryFile(const std::string& project = kProject) {
    std::string folder;
    EXPECT_EQ(recoveryFolder(folder), 0);
    return recoveryPath(folder, project, "09 91 00");
  }
  std::string original = readFixture("sections/edit_note_marks.mas");
};

TEST_F(EndOfRun, AnUntouchedSectionHoldsNothingAndIsNotAsked) {
  const std::string data = dataFile(original);
  startScripted(indexFile(kHandle, data), "end-answer yes\n");
  Driver d;
  ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError();
  setUp(d, data);
  EXPECT_EQ(request(d, "/HASCHANGES"), "N");
  EXPECT_EQ(askToEnd(d), "NOTHING HELD");
  EXPECT_EQ(readFile(data), original);
}

TEST_F(EndOfRun, TheUsersAnswerSavesDiscardsOrKeepsTheTyping) {
  // What the recovery file holds at the end.
  enum class Kept { nothing, savedText, typing };
  struct Case {
    const char* answer;
    const char* outcome;
    const char* report;  // the final report before the outcome; empty: none
    bool typedInFile;
    bool conversationEnds;
    Kept kept;
  };
  const Case cases[] = {
      {"yes", "SAVED", "/DOSAVEEXIT", true, true, Kept::savedText},
      {"no", "DISCARDED", "/DODISCARD", false, true, Kept::nothing},
      {"cancel", "KEEP", "", false, false, Kept::typing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string data = dataFile(original);
    const pid_t pid =
        startScripted(indexFile(kHandle, data), std::string("end-answer ") + c.answer + "\n" + kHoldTyping);
    Driver d;
    ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError();
    std::vector<std::string> reports;
    d.onAdvise = [&](const std::string& item, const std::string&) { reports.push_back(item); };
    setUp(d, data);
    EXPECT_EQ(askToEnd(d), c.outcome);
    // The report came in before the outcome was read, so the program has checked it in
    // before it stops the loops.
    if (*c.report) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0], c.report);
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(request(d, "/HASCHANGES"), "Y");
    }
    EXPECT_EQ(readFile(data).find(kTyped) != std::string::npos, c.typedInFile);
    if (c.conversationEnds) {
      EXPECT_TRUE(d.pumpUntil([&] { return d.log.count("disconnect") > 0; }));
      EXPECT_FALSE(waitExit(pid).blocked);
    } else {
      d.stopLoops();
      EXPECT_EQ(d.execute("/CMDSHUTDOWN"), dde::kDone);
      EXPECT_FALSE(waitExit(pid).blocked);
    }
    // Saved: the saved text stays until the program's commit holds it (the program removes
    // the file then). Knowingly discarded: nothing to offer back. Kept and then shut down
    // without a word: the typing, for the next run.
    std::string error;
    const auto kept = readRecovery(recoveryFile(), kProject, "09 91 00", error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(kept.has_value(), c.kept != Kept::nothing);
    if (kept && c.kept == Kept::savedText) {
      EXPECT_EQ(kept->text, readFile(data));
    }
    if (kept && c.kept == Kept::typing) {
      EXPECT_NE(kept->text.find(kTyped), std::string::npos);
    }
    removeRecovery(recoveryFile());
  }
}

// The program is killed while the editor holds typing: the editor keeps it, and the next
// run of the section (the program started again) offers it back; taken, it is unsaved
// typing that a save writes into the section.
TEST_F(EndOfRun, TypingHeldWhenTheProgramIsKilledIsOfferedByTheNextRun) {
  const std::string data = dataFile(original);
  const pid_t editor = startScripted(indexFile(kHandle, data), kHoldTyping);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program: the run set up, the section opened, then it waits to be killed.
    ::close(ready[0]);
    Driver d;
    if (d.connect(kTopic) != dde::kDone) ::_exit(3);
    d.client().poke(d.conversation, "/SETPROJNAME", kProject);
    d.client().poke(d.conversation, "/SETFILESPEC", data);
    d.client().poke(d.conversation, "/SETSECTIONNAME", kName);
    for (const std::string& item : kReportItems) d.client().adviseStart(d.conversation, item, kHotWithAck);
    if (d.client().execute(d.conversation, "/FILEOPEN") != dde::kDone) ::_exit(4);
    std::string held;
    d.client().request(d.conversation, "/HASCHANGES", held);
    const char word = held == "Y" ? 'Y' : 'N';
    (void)!::write(ready[1], &word, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char word = 0;
  ASSERT_EQ(::read(ready[0], &word, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(word, 'Y');
  ::kill(program, SIGKILL);
  int status = 0;
  ::waitpid(program, &status, 0);
  // The editor's last section has gone with its program: it ends, the typing kept.
  EXPECT_FALSE(waitExit(editor).blocked);
  EXPECT_EQ(readFile(data), original);
  std::string error;
  const auto kept = readRecovery(recoveryFile(), kProject, "09 91 00", error);
  ASSERT_TRUE(kept.has_value()) << error << standardError();
  EXPECT_NE(kept->text.find(kTyped), std::string::npos);

  // The next run: a new check-out of the section, as it was.
  const std::string again = dataFile(original);
  startScripted(indexFile(kHandle, again), "recovery take\nend-answer yes\n", {}, "second");
  Driver d;
  ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError("second");
  setUp(d, again);
  EXPECT_EQ(request(d, "/HASCHANGES"), "Y");
  EXPECT_EQ(askToEnd(d), "SAVED");
  EXPECT_NE(readFile(again).find(kTyped), std::string::npos);
  // Saved, the file holds what the save wrote, for the program's commit to remove.
  const auto saved = readRecovery(recoveryFile(), kProject, "09 91 00", error);
  ASSERT_TRUE(saved.has_value()) << error;
  EXPECT_EQ(saved->text, readFile(again));
}

// The editor killed (SIGKILL) a moment after the typing: as soon as its recovery file
// shows the last of it, and at the latest that moment after the last line was typed. The
// next run of the section offers all of the typing back.
TEST_F(EndOfRun, TypingIsWholeInTheNextRunAfterTheEditorIsKilledRightAfterIt) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // typed into lines 4, 5, ... 50 ms apart
    std::chrono::milliseconds killWithin;
  };
  const Case cases[] = {
      {"one line, 0.3 s", {"Typed a moment before the kill."}, 300ms},
      {"one line, 1 s", {"Typed a second before the kill."}, 1000ms},
      {"a burst of lines, 0.3 s", {"First typed line.", "Second typed line.", "Third typed line."}, 300ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = "on execute /TYPE\n";
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      script += "  hold-line " + std::to_string(4 + i) + " 1 " + c.lines[i] + "\n  pause 50\n";
    const std::string data = dataFile(original);
    const pid_t pid = startScripted(indexFile(kHandle, data), script);
    {
      Driver d;
      ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError();
      setUp(d, data);
      // Answered after its last line was typed and the pause after it.
      EXPECT_EQ(d.execute("/TYPE"), dde::kDone);
      const auto deadline = std::chrono::steady_clock::now() + c.killWithin - 50ms;
      const auto holdsAll = [&] {
        std::string error;
        const auto r = readRecovery(recoveryFile(), kProject, "09 91 00", error);
        return r && r->text.find(c.lines.back()) != std::string::npos;
      };
      d.pumpUntil([&] { return holdsAll() || std::chrono::steady_clock::now() >= deadline; });
      ::kill(pid, SIGKILL);
      EXPECT_EQ(waitExit(pid).status, 128 + SIGKILL);
    }
    EXPECT_EQ(readFile(data), original);

    const std::string again = dataFile(original);
    const pid_t second = startScripted(indexFile(kHandle, again), "recovery take\nend-answer yes\n", {}, "second");
    Driver d;
    ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError("second");
    setUp(d, again);
    EXPECT_EQ(request(d, "/HASCHANGES"), "Y");
    EXPECT_EQ(askToEnd(d), "SAVED");
    const std::string saved = readFile(again);
    for (const std::string& line : c.lines) EXPECT_NE(saved.find("\x01" + line + "\r\n"), std::string::npos) << line;
    EXPECT_TRUE(d.pumpUntil([&] { return d.log.count("disconnect") > 0; }));
    // The run ended, the editor with it.
    EXPECT_FALSE(waitExit(second).blocked);
    removeRecovery(recoveryFile());
  }
}

// SIGTERM, SIGHUP (a closed terminal, a session logged out) and SIGINT: the editor keeps
// the typing of its sections, ends their conversations, and ends by that signal.
TEST_F(EndOfRun, AnEndingSignalKeepsTheTypingAndEndsTheEditorByThatSignal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string data = dataFile(original);
    const pid_t pid = startScripted(indexFile(kHandle, data), kHoldTyping);
    Driver d;
    ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError();
    setUp(d, data);
    EXPECT_EQ(request(d, "/HASCHANGES"), "Y");
    ::kill(pid, signal);
    EXPECT_TRUE(d.pumpUntil([&] { return d.log.count("disconnect") > 0; }));
    EXPECT_EQ(waitExit(pid).status, 128 + signal) << standardError();
    EXPECT_EQ(readFile(data), original);
    std::string error;
    const auto kept = readRecovery(recoveryFile(), kProject, "09 91 00", error);
    ASSERT_TRUE(kept.has_value()) << error << standardError();
    EXPECT_NE(kept->text.find(kTyped), std::string::npos);
    removeRecovery(recoveryFile());
  }
}

TEST_F(EndOfRun, ADroppedRecoveryIsGoneAndAnotherProjectsIsNotOffered) {
  std::string error;
  ASSERT_TRUE(writeRecovery(recoveryFile(), {kProject, "09 91 00", 1, original + "\x01Recovered\r\n"}, error)) << error;
  struct Case {
    const char* script;
    std::string project;
    const char* held;
    bool fileStays;
  };
  const Case cases[] = {
      {"recovery take\n", "/home/writer/Another.spp", "N", true},
      {"recovery drop\n", kProject, "N", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string data = dataFile(original);
    const pid_t pid = startScripted(indexFile(kHandle, data), c.script);
    Driver d;
    ASSERT_EQ(d.connect(kTopic), dde::kDone) << standardError();
    setUp(d, data, c.project);
    EXPECT_EQ(request(d, "/HASCHANGES"), c.held);
    EXPECT_EQ(testing_support::exists(recoveryFile()), c.fileStays);
    d.stopLoops();
    EXPECT_EQ(d.execute("/CMDSHUTDOWN"), dde::kDone);
    EXPECT_FALSE(waitExit(pid).blocked);
  }
}

// ---- Two programs, one editor ----

struct Order {
  const char* name;
  // Whether the second program connects before the first names its data file.
  bool bothConnectFirst;
};

class TwoPrograms : public StandInTest, public ::testing::WithParamInterface<Order> {};

TEST_P(TwoPrograms, EditingOneHandleInTwoProjectsEachGetsItsOwnSection) {
  const std::string first = dataFile("\0SECTION 01 10 00 of the first project\r\n"s);
  const std::string second = dataFile("\0SECTION 01 10 00 of the second project\r\n"s);
  const std::string script = "on execute /FILEOPEN\n  default\n  set-line 2 1 Saved here\n  report /DOSAVE\n";
  startScripted(indexFile(kHandle, first), script);
  // Once the editor serves (its "SYSTEM" topic answers), the second program's editor
  // hands its index file to it and ends.
  {
    Driver probe;
    ASSERT_EQ(probe.connect("SYSTEM"), dde::kDone) << standardError();
    probe.client().disconnect(probe.conversation);
  }
  const pid_t handing = startScripted(indexFile(kHandle, second), script, {}, "second");
  EXPECT_EQ(waitExit(handing).status, 0) << standardError("second");

  Driver a, b;
  std::vector<std::string> reportsA, reportsB;
  a.onAdvise = [&](const std::string& item, const std::string&) { reportsA.push_back(item); };
  b.onAdvise = [&](const std::string& item, const std::string&) { reportsB.push_back(item); };
  ASSERT_EQ(a.connect(kTopic), dde::kDone) << standardError();
  if (GetParam().bothConnectFirst) {
    ASSERT_EQ(b.connect(kTopic), dde::kDone) << standardError();
  }
  EXPECT_EQ(a.client().poke(a.conversation, "/SETPROJNAME", "/projects/first.spp"), dde::kDone);
  EXPECT_EQ(a.client().poke(a.conversation, "/SETFILESPEC", first), dde::kDone);
  if (!GetParam().bothConnectFirst) {
    ASSERT_EQ(b.connect(kTopic), dde::kDone) << standardError();
  }
  EXPECT_EQ(b.client().poke(b.conversation, "/SETPROJNAME", "/projects/second.spp"), dde::kDone);
  EXPECT_EQ(b.client().poke(b.conversation, "/SETFILESPEC", second), dde::kDone);
  for (Driver* d : {&a, &b}) {
    d->startLoops();
    EXPECT_EQ(d->execute("/FILEOPEN"), dde::kDone);
  }
  EXPECT_TRUE(a.pumpUntil([&] { return !reportsA.empty(); }));
  EXPECT_TRUE(b.pumpUntil([&] { return !reportsB.empty(); }));
  // Each save went into its own run's file, once.
  EXPECT_EQ(readFile(first), "\0SECTION 01 10 00 of the first project\r\n\x01Saved here\r\n"s);
  EXPECT_EQ(readFile(second), "\0SECTION 01 10 00 of the second project\r\n\x01Saved here\r\n"s);
  EXPECT_EQ(reportsA, std::vector<std::string>{"/DOSAVE"});
  EXPECT_EQ(reportsB, std::vector<std::string>{"/DOSAVE"});
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoPrograms,
                         ::testing::Values(Order{"OneAfterTheOther", false}, Order{"BothConnectFirst", true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(TwoPrograms, AConversationNamingAnotherRunsFileLeavesTheSectionToItsOwnProgram) {
  const std::string mine = dataFile("\0SECTION mine\r\n"s);
  startScripted(indexFile(kHandle, mine), "");
  // A program whose run this editor does not have reaches the one section of the handle.
  Driver stranger;
  ASSERT_EQ(stranger.connect(kTopic), dde::kDone) << standardError();
  stranger.client().poke(stranger.conversation, "/SETPROJNAME", "/projects/other.spp");
  EXPECT_NE(stranger.client().poke(stranger.conversation, "/SETFILESPEC", privateFolder() + "/ZEQnotopen.spd"),
            dde::kDone);
  EXPECT_TRUE(stranger.pumpUntil([&] { return stranger.log.count("disconnect") > 0; }));
  // The section's own program finds it waiting, untouched.
  Driver own;
  ASSERT_EQ(own.connect(kTopic), dde::kDone) << standardError();
  EXPECT_EQ(own.client().poke(own.conversation, "/SETFILESPEC", mine), dde::kDone);
  std::string pages;
  EXPECT_EQ(own.client().request(own.conversation, "/GETPAGECNT", pages), dde::kDone);
  EXPECT_EQ(pages, "0001");
  EXPECT_NE(standardError().find("ZEQnotopen.spd"), std::string::npos) << standardError();
}

}  // namespace
