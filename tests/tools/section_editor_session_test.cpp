// One section in the editor, driven in process as its window drives it, on a clock the
// test moves: what counts as unsaved, and the recovery file that follows the text (within
// a fraction of a second of each change, the saved text after a save, kept through a
// discard of later typing) and that an ending signal writes for every section.

#include <gtest/gtest.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/temp_index_file.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/recovery_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "tools/section_editor/editor_service.hpp"

namespace zeq::section_editor {
namespace {

using namespace std::chrono_literals;
using Clock = EditorSession::Clock;

const std::string kProject = "/home/writer/Hospital Wing.spp";

class EditorSessionTest : public ::testing::Test {
 protected:
  EditorSessionTest() {
    // A private folder of this test's own: no other test process sees its recovery files.
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }

  std::string privateFile(const std::string& prefix, std::string_view bytes) {
    std::string path;
    std::unique_ptr<files::File> file;
    EXPECT_EQ(files::createPrivateTempFile(prefix, ".spd", path, file), 0);
    EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
    file->close();
    return path;
  }
  // The service, scripted with `script` (the answers a window would give), or none.
  void startService(const std::string& script = {}) {
    std::string error;
    std::optional<EditorScript> parsed = parseEditorScript(
        script, [](const std::string&, std::string&) { return false; }, error);
    ASSERT_TRUE(parsed) << error;
    service = std::make_unique<EditorService>(ServiceOptions{
        .script = std::move(parsed), .message = [this](const std::string& text) { messages.push_back(text); }});
  }
  // A run of section `number` set up as the program sets one up, its window opened.
  EditorSession* open(const std::string& number, int division) {
    const std::string data = privateFile(files::ownPrefix("ZEQ"), original);
    ui::TempIndexLine line;
    line.handle = SectionHandle::make(1, division, 3);
    line.dataPath = data;
    const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
    std::string error;
    EditorSession* s = service->openIndexFile(index, error);
    EXPECT_NE(s, nullptr) << error;
    if (!s) return nullptr;
    s->onPoke(1, "/SETPROJNAME", kProject);
    s->onPoke(2, "/SETFILESPEC", data);
    s->onPoke(3, "/SETSECTIONNAME", number + " Painting");
    s->openWindow();
    dataFiles.push_back(data);
    return s;
  }
  std::string recoveryOf(const std::string& number) {
    std::string folder;
    EXPECT_EQ(recoveryFolder(folder), 0);
    return recoveryPath(folder, kProject, number);
  }
  // The text the recovery file of `number` holds; none without one.
  std::optional<std::string> kept(const std::string& number) {
    std::string error;
    const std::optional<Recovery> r = readRecovery(recoveryOf(number), kProject, number, error);
    EXPECT_TRUE(error.empty()) << error;
    return r ? std::optional<std::string>(r->text) : std::nullopt;
  }
  static std::string hasChangesAnswer(EditorSession& s) {
    std::string answer;
    EXPECT_EQ(s.onRequest(9, "/HASCHANGES", answer), dde::Answer::done);
    return answer;
  }
  static void type(EditorSession& s, const std::string& text, std::size_t line = 3) {
    ASSERT_EQ(s.edits().insertText(TextPos{line, 0}, text), EditRefusal::none);
  }
  static bool holds(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
  }

  testing_support::ScratchDir dir{"zeq-session"};
  testing_support::EnvGuard env{"XDG_RUNTIME_DIR"};
  std::string original = testing_support::readFixture("sections/edit_note_marks.mas");
  std::unique_ptr<EditorService> service;
  std::vector<std::string> messages;
  std::vector<std::string> dataFiles;
};

// Every test the editor makes of unsaved work ("/HASCHANGES", the end of a run) counts a
// recovered text as it counts typing.
TEST_F(EditorSessionTest, ARecoveredTextIsUnsavedTextAsTypingIs) {
  struct Case {
    const char* name;
    bool recovered;  // a recovery file taken at the open
    bool typed;      // typing in the window
    bool undone;     // the typing undone
    bool saved;      // saved after all that
    const char* held;
  };
  const Case cases[] = {
      {"typing", false, true, false, false, "Y"},           {"typing undone", false, true, true, false, "N"},
      {"a recovered text", true, false, false, false, "Y"}, {"a recovered text saved", true, false, false, true, "N"},
      {"typing saved", false, true, false, true, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string recovered = original + "\x01Recovered typing.\r\n";
    std::string error;
    if (c.recovered) {
      ASSERT_TRUE(writeRecovery(recoveryOf("09 91 00"), {kProject, "09 91 00", 1, recovered}, error)) << error;
    }
    startService("recovery take\n");
    EditorSession* s = open("09 91 00", 9);
    ASSERT_NE(s, nullptr);
    if (c.typed) type(*s, "Typed. ");
    if (c.undone) {
      ASSERT_EQ(s->edits().undo(), EditRefusal::none);
    }
    if (c.saved) {
      ASSERT_EQ(s->save(), "");
    }
    EXPECT_EQ(hasChangesAnswer(*s), c.held);
    EXPECT_EQ(s->hasChanges(), std::string(c.held) == "Y");
    // The program goes without a word: what is held is kept for the next run.
    s->end();
    const std::optional<std::string> file = kept("09 91 00");
    if (std::string(c.held) == "Y") {
      EXPECT_TRUE(holds(file, c.recovered ? "Recovered typing." : "Typed. ")) << file.value_or("(no file)");
    }
    service.reset();
    removeRecovery(recoveryOf("09 91 00"));
  }
  EXPECT_TRUE(messages.empty()) << messages.at(0);
}

// Typing at a steady pace, the clock moved in steps of 10 ms: at every moment the file
// holds everything typed up to 300 ms before.
TEST_F(EditorSessionTest, TheRecoveryFileHoldsAllTypingWithinAFractionOfASecond) {
  struct Case {
    const char* name;
    std::chrono::milliseconds every;  // between keystrokes
  };
  const Case cases[] = {{"a fast typist", 40ms}, {"a slow typist", 700ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startService();
    EditorSession* s = open("09 91 00", 9);
    ASSERT_NE(s, nullptr);
    const Clock::time_point start = Clock::now();
    std::vector<Clock::time_point> typedAt;
    std::string typed;
    for (Clock::time_point now = start; now < start + 12 * c.every + 1s; now += 10ms) {
      if (typedAt.size() < 12 && now >= start + static_cast<int>(typedAt.size()) * c.every) {
        const char key = static_cast<char>('a' + typedAt.size());
        ASSERT_EQ(s->edits().insertText(TextPos{3, typed.size()}, std::string(1, key)), EditRefusal::none);
        typed += key;
        typedAt.push_back(now);
      }
      s->tick(now);
      // What was typed 300 ms ago or earlier is in the file.
      std::size_t due = 0;
      while (due < typedAt.size() && typedAt[due] + 300ms <= now) ++due;
      if (due > 0) {
        ASSERT_TRUE(holds(kept("09 91 00"), typed.substr(0, due)))
            << due << " keys due at +" << std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()
            << " ms";
      }
    }
    EXPECT_TRUE(holds(kept("09 91 00"), typed));
    // Another edit, then undone: the file follows the text there and back; all of it
    // undone, the section's own file holds it all and the recovery file goes.
    SaveProblem problem;
    const auto settled = [&](Clock::time_point& at) {
      at += 1s;
      s->tick(at);
      s->tick(at + 300ms);
    };
    Clock::time_point later = start + 20s;
    ASSERT_EQ(s->edits().splitLine(TextPos{3, 0}), EditRefusal::none);
    settled(later);
    EXPECT_EQ(kept("09 91 00"), s->text().serialize(problem));
    ASSERT_EQ(s->edits().undo(), EditRefusal::none);
    settled(later);
    EXPECT_EQ(kept("09 91 00"), s->text().serialize(problem));
    EXPECT_TRUE(holds(kept("09 91 00"), typed));
    while (s->edits().canUndo()) {
      ASSERT_EQ(s->edits().undo(), EditRefusal::none);
    }
    settled(later);
    EXPECT_FALSE(testing_support::exists(recoveryOf("09 91 00")));
    service.reset();
    removeRecovery(recoveryOf("09 91 00"));
  }
}

// A save goes into the program's memory only: the file keeps the saved text until the
// program's commit holds it (the program removes it then), and a discard of later typing
// gives it back the saved text. Without a save, a discard leaves nothing.
TEST_F(EditorSessionTest, ASavedTextStaysInTheRecoveryFileThroughADiscardOfLaterTyping) {
  struct Case {
    const char* name;
    bool saveFirst;
  };
  const Case cases[] = {{"saved, then more typing", true}, {"typing only", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startService();
    EditorSession* s = open("09 91 00", 9);
    ASSERT_NE(s, nullptr);
    type(*s, "Saved words. ");
    std::string saved;
    if (c.saveFirst) {
      ASSERT_EQ(s->save(), "");
      saved = testing_support::readFile(dataFiles.back());
      ASSERT_NE(saved, original);
      EXPECT_EQ(kept("09 91 00"), saved);
    }
    type(*s, "Later words. ");
    const Clock::time_point now = Clock::now();
    s->tick(now);
    s->tick(now + 300ms);
    EXPECT_TRUE(holds(kept("09 91 00"), "Later words. "));
    s->discard();
    EXPECT_TRUE(s->ended());
    if (c.saveFirst)
      EXPECT_EQ(kept("09 91 00"), saved);
    else
      EXPECT_FALSE(testing_support::exists(recoveryOf("09 91 00")));
    service.reset();
    removeRecovery(recoveryOf("09 91 00"));
  }
}

// A file that holds what the section holds (a save the program has not committed yet) is
// nothing to offer back, and stays for the program to remove.
TEST_F(EditorSessionTest, AFileHoldingTheSectionsTextIsNotOfferedAndStays) {
  std::string error;
  ASSERT_TRUE(writeRecovery(recoveryOf("09 91 00"), {kProject, "09 91 00", 1, original}, error)) << error;
  startService("recovery take\n");
  EditorSession* s = open("09 91 00", 9);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->hasChanges());
  EXPECT_EQ(kept("09 91 00"), original);
  s->end();
  EXPECT_EQ(kept("09 91 00"), original);
}

// SIGTERM, SIGHUP and SIGINT reach the service as a signalfd record: every section keeps
// what it holds before the editor ends, at once, whatever the clock says.
TEST_F(EditorSessionTest, AnEndingSignalKeepsTheTypingOfEverySection) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    startService();
    EditorSession* first = open("09 91 00", 9);
    EditorSession* second = open("09 92 00", 10);
    ASSERT_TRUE(first && second);
    type(*first, "First section's typing. ");
    type(*second, "Second section's typing. ");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    signalfd_siginfo info{};
    info.ssi_signo = static_cast<std::uint32_t>(signal);
    ASSERT_EQ(::write(fds[1], &info, sizeof info), static_cast<ssize_t>(sizeof info));
    service->watchEndSignals(fds[0]);
    service->pump();
    EXPECT_TRUE(service->finished());
    EXPECT_EQ(service->endingSignal(), signal);
    EXPECT_EQ(service->exitStatus(), 128 + signal);
    EXPECT_TRUE(holds(kept("09 91 00"), "First section's typing. "));
    EXPECT_TRUE(holds(kept("09 92 00"), "Second section's typing. "));
    ::close(fds[1]);
    service.reset();
    removeRecovery(recoveryOf("09 91 00"));
    removeRecovery(recoveryOf("09 92 00"));
  }
}

}  // namespace
}  // namespace zeq::section_editor
