// The program and the section editor as the user runs them: each a process of its own on
// the test's display under a window manager, the program worked through the keyboard
// (Section > Edit Section), the editor scripted. When one of them is killed (SIGKILL),
// what the editor saved or held is not lost:
//  - the program killed after the editor's Save and Close, before any File > Save: the
//    next start offers the saved text back; Yes checks it in (the project holds it once
//    saved), No removes it;
//  - the editor killed while its section is open: the program says so in a box, and the
//    next edit offers all of the typing back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "platform/registry/registry.hpp"
#include "store/project_store.hpp"
#include "store/recovery_file.hpp"
#include "store/section_entry.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/program_process.hpp"
#include "tests/gui/window_manager.hpp"
#include "tests/gui/x_windows.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

constexpr const char* kProgram = "ZEQ-Edit Varnel";
constexpr const char* kSaved = "Saved in the editor before the program was killed.";
constexpr const char* kTyped = "Typed in the editor before it was killed.";
constexpr const char* kSavedAfter = "Saved after the typing came back.";

class KilledProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowManager::available()) GTEST_SKIP() << "no window manager (openbox) or no xprop";
    // The keyboard goes to the window the manager gave the focus.
    ASSERT_TRUE(manager_.start());
    // A private folder of the run's own: its recovery files and its local link.
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    makeProject();
    // The editor: the stand-in on the script of the test's step, with its transcript and
    // its process id.
    testing_support::writeFile(wrapper, std::string("#!/bin/sh\necho $$ > '") + (home / "editor.pid") + "'\nexec '" +
                                            ZEQ_SECTION_EDITOR_PATH + "' --script '" + (home / "editor.script") +
                                            "' --transcript '" + (home / "transcript.jsonl") + "' \"$@\"\n");
    ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);
    registry::Store settings(home / ".config/VXO/ZEQ-Edit Varnel/registry", true);
    std::string message;
    settings.load(message);
    registry::Value value;
    value.text = wrapper;
    ASSERT_EQ(settings.set("Settings", "SectionEditorProgram", value), 0);
  }
  void TearDown() override {
    // An editor still running is ended by its own id.
    if (const std::optional<pid_t> pid = editorPid(); pid && editorRunning(*pid)) ::kill(*pid, SIGKILL);
    manager_.stop();
  }

  // A project of the native sections 01 10 00 (the one edited) and 01 20 00 (for the
  // keys to move the selection down and back), committed.
  void makeProject() {
    std::filesystem::remove(project);
    ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, project, true), 0);
    SectionHandle h;
    ASSERT_EQ(store.addSectionWithText(slot, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                                       "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n", h,
                                       nullptr, nullptr),
              0);
    ASSERT_EQ(store.addSectionWithText(slot, zeq::testing::description("012000", "Price and Payment", state::kNormal),
                                       "SECTION 01 20 00\r\nPRICE AND PAYMENT\r\n", h, nullptr, nullptr),
              0);
    ASSERT_EQ(store.closeProject(slot), 0);
  }
  std::unique_ptr<ProgramProcess> start() {
    return std::make_unique<ProgramProcess>(home.path(), std::vector<std::string>{"-e", project}, false,
                                            std::vector<std::string>{"XDG_RUNTIME_DIR=" + run});
  }
  // Shown with its project and drawn: the same look twice running.
  bool projectShown(ProgramProcess& program) {
    const std::string title = std::string(kProgram) + " - works.spp";
    std::optional<ScreenRect> place;
    ScreenLook last;
    const bool drawn = pumpUntil(
        [&] {
          if (!place) place = shownWindowTitled(title);
          if (!place) return false;
          const ScreenLook now = screenLook(*place);
          const bool still = now.colours >= 16 && now.digest == last.digest;
          last = now;
          return still;
        },
        120000);
    EXPECT_TRUE(drawn) << shownWindowTitles() << program.errors();
    return drawn;
  }
  // Section > Edit Section on the list's first row (01 10 00), from the keyboard, until
  // the editor has its conversation (keys that came before the window took the keyboard
  // are tried again, a menu left open closed first).
  bool editTheSection(ProgramProcess& program) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      input.Char(WXK_ESCAPE);
      input.Char(WXK_ESCAPE);
      // Down, down, up: the first row, chosen anew whichever row was current.
      input.Char(WXK_DOWN);
      input.Char(WXK_DOWN);
      input.Char(WXK_UP);
      input.Char('s', wxMOD_ALT);
      input.Char('e');
      if (pumpUntil([&] { return transcriptHas("\"type\":\"connect\""); }, 20000)) return true;
    }
    ADD_FAILURE() << "no editor came: " << shownWindowTitles() << program.errors()
                  << "\npid: " << testing_support::readFile(home / "editor.pid")
                  << "\ntranscript: " << testing_support::readFile(home / "transcript.jsonl")
                  << "\nregistry: " << testing_support::readFile(home / ".config/VXO/ZEQ-Edit Varnel/registry")
                  << "\nshot: " << saveScreenShot("killed-processes-no-editor");
    return false;
  }
  bool transcriptHas(const std::string& part) const {
    return testing_support::readFile(home / "transcript.jsonl").find(part) != std::string::npos;
  }
  std::optional<pid_t> editorPid() const {
    const std::string text = testing_support::readFile(home / "editor.pid");
    if (text.empty()) return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
  }
  static bool editorRunning(pid_t pid) {
    return testing_support::readFile("/proc/" + std::to_string(pid) + "/cmdline").find("zeq-section-editor") !=
           std::string::npos;
  }
  void script(const std::string& text) {
    std::filesystem::remove(home / "transcript.jsonl");
    std::filesystem::remove(home / "editor.pid");
    testing_support::writeFile(home / "editor.script", text);
  }
  std::string listing() const {
    std::string out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(run, ec)) out += e.path().string() + "\n";
    return out;
  }
  // The recovery files of the run's private folder.
  std::vector<Recovery> kept() const {
    std::vector<Recovery> found;
    const std::string folder = run + "/vantorq-" + std::to_string(::getuid()) + "/recovery";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      if (e.path().extension() != ".rcv") continue;
      std::string error;
      if (std::optional<Recovery> r = decodeRecovery(testing_support::readFile(e.path()), error)) found.push_back(*r);
    }
    return found;
  }
  // The committed text of 01 10 00, as a store of the test reads it.
  std::string committedText() const {
    ZEQPIO store;
    int slot = 0;
    EXPECT_EQ(store.openProjectFile(project, 1, slot), 0);
    EXPECT_EQ(store.loadProjectTables(slot), 0);
    SectionHandle live = SectionHandle::none();
    forEachLiveSection(store, slot, [&](SectionHandle h, const SectionEntry&) {
      if (store.formatSectionNumber(h) == "01 10 00") live = h;
    });
    std::string text;
    EXPECT_EQ(store.checkOutText(live, text), 0);
    store.closeProjectDiscarding(slot);
    return text;
  }
  // Presses `key` while the program's box is up, until it has gone.
  bool answerBox(int key) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!pumpUntil([] { return shownDialogTitled(kProgram).has_value(); }, 60000)) return false;
      input.Char(key);
      if (pumpUntil([] { return !shownDialogTitled(kProgram); }, 10000)) return true;
    }
    return false;
  }
  // Told to end (SIGTERM): the program commits its projects and ends cleanly.
  static void endCleanly(ProgramProcess& program) {
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(120), 0) << program.errors();
  }

  WindowManager manager_;
  testing_support::ScratchDir home{"zeq-gui-home"};
  const std::string run = home / "run";
  const std::string project = home / "works.spp";
  const std::string wrapper = home / "section-editor";
  wxUIActionSimulator input;
};

TEST_F(KilledProcesses, TheEditorsSaveLostWithTheProgramIsOfferedAtTheNextStart) {
  struct Case {
    const char* name;
    int key;    // the answer to the offer: Return takes Yes, the default; Escape says No
    bool held;  // the project holds the saved text at the end
  };
  const Case cases[] = {{"taken back", WXK_RETURN, true}, {"refused", WXK_ESCAPE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeProject();
    {
      // The editor saves a line and ends the run (Save and Close); the program checks it
      // in, into its memory only, and is killed before any File > Save.
      script(std::string("on execute /FILEOPEN\n  default\n  set-line 3 1 ") + kSaved +
             "\n  report /DOSAVEEXIT\n  wait-ack\n  disconnect\n");
      std::unique_ptr<ProgramProcess> program = start();
      ASSERT_TRUE(projectShown(*program));
      ASSERT_TRUE(editTheSection(*program));
      ASSERT_TRUE(pumpUntil([&] { return transcriptHas("\"type\":\"advise-ack\""); }, 60000)) << program->errors();
      program->signal(SIGKILL);
      program->wait(60);
    }
    EXPECT_EQ(committedText().find(kSaved), std::string::npos);
    std::vector<Recovery> files = kept();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].project, project);
    EXPECT_NE(files[0].text.find(kSaved), std::string::npos);

    // The next start asks; the answer is kept once the project is.
    std::unique_ptr<ProgramProcess> program = start();
    ASSERT_TRUE(answerBox(c.key)) << shownWindowTitles() << program->errors();
    ASSERT_TRUE(projectShown(*program));
    endCleanly(*program);
    EXPECT_EQ(committedText().find(kSaved) != std::string::npos, c.held);
    EXPECT_TRUE(kept().empty());
  }
}

TEST_F(KilledProcesses, AKilledEditorIsToldAndItsTypingComesBackAtTheNextEdit) {
  // Typing held, unsaved, and the editor killed once its recovery file shows it.
  script(std::string("on execute /FILEOPEN\n  default\n  hold-line 3 1 ") + kTyped + "\n");
  std::unique_ptr<ProgramProcess> program = start();
  ASSERT_TRUE(projectShown(*program));
  ASSERT_TRUE(editTheSection(*program));
  ASSERT_TRUE(pumpUntil(
      [&] {
        const std::vector<Recovery> files = kept();
        return files.size() == 1 && files[0].text.find(kTyped) != std::string::npos;
      },
      60000))
      << listing() << testing_support::readFile(home / "transcript.jsonl") << program->errors();
  const std::optional<pid_t> editor = editorPid();
  ASSERT_TRUE(editor);
  ::kill(*editor, SIGKILL);
  // The program's box says so; the user closes it.
  EXPECT_TRUE(answerBox(WXK_RETURN)) << shownWindowTitles() << program->errors();

  // The next edit: the editor offers the typing back and it is taken, a line more is
  // saved with it and the run ended; the program then commits at its end.
  script(std::string("recovery take\non execute /FILEOPEN\n  default\n  set-line 4 1 ") + kSavedAfter +
         "\n  report /DOSAVEEXIT\n  wait-ack\n  disconnect\n");
  ASSERT_TRUE(editTheSection(*program));
  ASSERT_TRUE(pumpUntil([&] { return transcriptHas("\"type\":\"advise-ack\""); }, 60000)) << program->errors();
  endCleanly(*program);
  const std::string text = committedText();
  EXPECT_NE(text.find(kTyped), std::string::npos) << text;
  EXPECT_NE(text.find(kSavedAfter), std::string::npos) << text;
  EXPECT_TRUE(kept().empty());
}

}  // namespace
}  // namespace zeq::gui_testing
