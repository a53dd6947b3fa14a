// The editor's own questions about a run it does not end itself, in its window: "Save
// changes to 09 91 00?" before the program ends the run (Yes saves and reports the end,
// No throws the typing away, Cancel keeps it all), and the offer of a recovery file at
// the next run of a section whose program went away. English and French.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/editing/temp_index_file.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "store/recovery_file.hpp"
#include "tools/section_editor/wx_editor_app.hpp"
#include "tools/section_editor/wx_editor_window.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;
using section_editor::WxRunQuestion;

const std::string kProject = "/home/writer/Painting works.spp";

struct Language {
  const char* name;
  int flag;
  const char* question;
  const char* yes;
  const char* offer;    // the offer's words before its time
  const char* changed;  // what the status bar adds while the text holds changes
};

const Language kLanguages[] = {
    {"en", 0, "Save changes to 09 91 00?", "&Yes", "Recover the unsaved changes of 09 91 00 from ", ", changed"},
    {"fr", 1, "Enregistrer les modifications de 09 91 00 ?", "&Oui",
     "Récupérer les modifications non enregistrées de 09 91 00 du ", ", modifiée"},
};

std::string privateFile(const std::string& prefix, std::string_view bytes) {
  std::string path;
  std::unique_ptr<files::File> file;
  EXPECT_EQ(files::createPrivateTempFile(prefix, ".spd", path, file), 0);
  EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
  file->close();
  return path;
}

// The texts of a question window: its labels and its buttons' labels.
std::vector<std::string> textsOf(wxWindow* window) {
  std::vector<std::string> out;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) out.push_back(label->GetLabel().utf8_string());
    if (auto* button = dynamic_cast<wxButton*>(child)) out.push_back(button->GetLabel().utf8_string());
  }
  return out;
}

bool holds(const std::vector<std::string>& texts, const std::string& begin) {
  for (const std::string& t : texts)
    if (t.rfind(begin, 0) == 0) return true;
  return false;
}

class SectionEditorQuestions : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    original = testing_support::readFixture("sections/edit_note_marks.mas");
    std::string folder;
    ASSERT_EQ(recoveryFolder(folder), 0);
    recovery = recoveryPath(folder, kProject, "09 91 00");
    removeRecovery(recovery);
  }
  void TearDown() override {
    service.reset();
    settle();
    removeRecovery(recovery);
    for (const std::string& path : made) std::remove(path.c_str());
  }
  // The section in a window, as the program sets a run up.
  void open() {
    data = privateFile(files::ownPrefix("ZEQ"), original);
    ui::TempIndexLine line;
    line.handle = SectionHandle::make(1, 9, 3);
    line.languageFlag = GetParam().flag;
    line.dataPath = data;
    const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
    made.push_back(data);
    made.push_back(index);
    service = std::make_unique<section_editor::EditorService>(
        section_editor::ServiceOptions{.windows = section_editor::wxWindowFactory(),
                                       .message = [this](const std::string& text) { messages.push_back(text); }});
    std::string error;
    session = service->openIndexFile(index, error);
    ASSERT_NE(session, nullptr) << error;
    session->onPoke(1, "/SETPROJNAME", kProject);
    session->onPoke(2, "/SETFILESPEC", data);
    session->onPoke(3, "/SETSECTIONNAME", "09 91 00 Painting");
    session->openWindow();
    window = dynamic_cast<section_editor::WxSessionWindow*>(session->window());
    ASSERT_NE(window, nullptr);
    frame = window->frame();
    frame->showMessage = [this](const std::string& text) { messages.push_back(text); };
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  }
  // The program's "/ASKSAVEEXIT", and the question on the screen.
  WxRunQuestion* ask() {
    session->onExecute(10, "/ASKSAVEEXIT");
    session->advance();
    EXPECT_TRUE(pumpUntil([&] { return window->question() && window->question()->IsShownOnScreen(); }));
    return window->question();
  }

  std::string original, data, recovery;
  std::vector<std::string> made;  // the run files this test wrote
  std::vector<std::string> messages;
  std::unique_ptr<section_editor::EditorService> service;
  section_editor::EditorSession* session = nullptr;
  section_editor::WxSessionWindow* window = nullptr;
  section_editor::WxSectionEditorFrame* frame = nullptr;
};

TEST_P(SectionEditorQuestions, TheQuestionBeforeTheProgramEndsARunSavesDiscardsOrKeeps) {
  struct Case {
    int button;
    const char* outcome;
    bool typedInFile;
    bool windowStays;
    bool fileStays;
  };
  const Case cases[] = {
      {wxID_CANCEL, "KEEP", false, true, true},
      {wxID_NO, "DISCARDED", false, false, false},
      {wxID_YES, "SAVED", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    open();
    frame->setCaret(section_editor::TextPos{3, 0});
    ASSERT_TRUE(frame->typeText("Typed in the window. "));
    ASSERT_TRUE(session->hasChanges());
    WxRunQuestion* question = ask();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(session->endAnswer(), "WAIT");
    const std::vector<std::string> texts = textsOf(question);
    EXPECT_TRUE(holds(texts, GetParam().question)) << ::testing::PrintToString(texts);
    EXPECT_TRUE(holds(texts, GetParam().yes)) << ::testing::PrintToString(texts);
    if (c.button == wxID_YES) {
      EXPECT_FALSE(saveWindowShot(question, std::string("end-question-") + GetParam().name).empty());
    }
    // Yes is the default: Enter saves.
    auto* yes = dynamic_cast<wxButton*>(question->FindWindow(wxID_YES));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(question->GetDefaultItem(), yes);
    question->choose(c.button);
    session->advance();
    EXPECT_EQ(session->endAnswer(), c.outcome);
    EXPECT_EQ(testing_support::readFile(data).find("Typed in the window.") != std::string::npos, c.typedInFile);
    EXPECT_EQ(session->window() != nullptr, c.windowStays);
    if (c.windowStays) {
      EXPECT_TRUE(session->hasChanges());
    }
    EXPECT_TRUE(messages.empty()) << messages.at(0);
    // A run the user kept and the program then shut down anyway keeps the typing for the
    // next run; one saved keeps the saved text until the program's commit holds it; one
    // discarded leaves nothing to recover.
    if (!session->ended()) {
      session->onExecute(11, "/CMDSHUTDOWN");
      session->advance();
    }
    EXPECT_TRUE(session->ended());
    EXPECT_EQ(testing_support::exists(recovery), c.fileStays);
    service.reset();
    settle();
    removeRecovery(recovery);
  }
}

TEST_P(SectionEditorQuestions, ARecoveryFileIsOfferedAtTheNextRunAndTakenAsUnsavedTyping) {
  struct Case {
    int button;
    bool taken;
    bool fileStays;
  };
  const Case cases[] = {{wxID_YES, true, true}, {wxID_NO, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string recovered = original + "\x01Typed before the program was killed.\r\n";
    std::string error;
    ASSERT_TRUE(writeRecovery(recovery, {kProject, "09 91 00", 1'790'000'000, recovered}, error)) << error;
    open();
    ASSERT_TRUE(pumpUntil([&] { return window->question() && window->question()->IsShownOnScreen(); }));
    const std::vector<std::string> texts = textsOf(window->question());
    EXPECT_TRUE(holds(texts, GetParam().offer)) << ::testing::PrintToString(texts);
    if (c.taken) {
      EXPECT_FALSE(saveWindowShot(window->question(), std::string("recovery-offer-") + GetParam().name).empty());
    }
    window->question()->choose(c.button);
    EXPECT_EQ(session->hasChanges(), c.taken);
    const auto& lines = session->text().lines();
    EXPECT_EQ(!lines.empty() && lines.back().text == "Typed before the program was killed.", c.taken);
    // The section's file is as it was until the user saves.
    EXPECT_EQ(testing_support::readFile(data), original);
    EXPECT_EQ(testing_support::exists(recovery), c.fileStays);
    if (c.taken) {
      frame->onSave();
      EXPECT_EQ(testing_support::readFile(data), recovered);
      EXPECT_FALSE(session->hasChanges());
      // Saved, but only into the program's memory: the file holds the saved text until
      // the program's commit holds it.
      const auto kept = readRecovery(recovery, kProject, "09 91 00", error);
      ASSERT_TRUE(kept.has_value()) << error;
      EXPECT_EQ(kept->text, recovered);
    }
    service.reset();
    settle();
    removeRecovery(recovery);
  }
}

// A recovered text is unsaved text like any typing: the window shows it changed, and its
// title-bar close asks before anything goes. Yes saves it, No throws it away knowingly,
// Cancel keeps the window and the file.
TEST_P(SectionEditorQuestions, ARecoveredTextIsAskedAboutWhenTheWindowIsClosed) {
  struct Case {
    int button;
    bool windowStays;
    bool savedInFile;
    bool fileStays;
  };
  const Case cases[] = {
      {wxID_CANCEL, true, false, true},
      {wxID_NO, false, false, false},
      {wxID_YES, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string recovered = original + "\x01Typed before the editor was killed.\r\n";
    std::string error;
    ASSERT_TRUE(writeRecovery(recovery, {kProject, "09 91 00", 1'790'000'000, recovered}, error)) << error;
    open();
    ASSERT_TRUE(pumpUntil([&] { return window->question() && window->question()->IsShownOnScreen(); }));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1).utf8_string().find(GetParam().changed), std::string::npos);
    window->question()->choose(wxID_YES);
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(1).utf8_string().find(GetParam().changed), std::string::npos)
        << frame->GetStatusBar()->GetStatusText(1).utf8_string();
    EXPECT_EQ(session->onRequest(20, "/HASCHANGES", error), dde::Answer::done);
    EXPECT_EQ(error, "Y");

    int asked = 0;
    frame->askSave = [&] {
      ++asked;
      return c.button;
    };
    frame->Close();
    EXPECT_TRUE(pumpUntil([&] { return asked == 1 && (c.windowStays || session->window() == nullptr); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(session->window() != nullptr, c.windowStays);
    EXPECT_EQ(testing_support::readFile(data), c.savedInFile ? recovered : original);
    const auto kept = readRecovery(recovery, kProject, "09 91 00", error);
    EXPECT_EQ(kept.has_value(), c.fileStays);
    if (kept) {
      EXPECT_EQ(kept->text, recovered);
    }
    service.reset();
    settle();
    removeRecovery(recovery);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SectionEditorQuestions, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
