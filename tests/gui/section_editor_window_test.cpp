// The section editor's window on a section: what a save writes into the data file (the
// bytes as read when nothing changed, the marks kept with their characters), typing,
// selecting and Ctrl+B through the keyboard, the header out of reach, a character code
// page 437 cannot hold refused, the question before a window with changes closes, the
// title, the window's place and the French menus.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editing/temp_index_file.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/wx_editor_app.hpp"
#include "tools/section_editor/wx_editor_window.hpp"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;
using section_editor::LineKind;
using section_editor::TextPos;
using section_editor::WxSectionEditorFrame;

// A new file of the private folder holding `bytes`.
std::string privateFile(const std::string& prefix, std::string_view bytes) {
  std::string path;
  std::unique_ptr<files::File> file;
  EXPECT_EQ(files::createPrivateTempFile(prefix, ".spd", path, file), 0);
  EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
  file->close();
  return path;
}

class SectionEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override { open("sections/edit_note_marks.mas"); }
  // The stand-in's window on a copy of `fixture`, opened as "/FILEOPEN" opens it after the
  // program's pokes (`extra` ones before the section's name).
  void open(const std::string& fixture, int language = 0,
            const std::vector<std::pair<std::string, std::string>>& extra = {},
            const std::string& name = "09 91 00 Painting") {
    original = fixture.front() == '/' ? testing_support::readFile(fixture) : testing_support::readFixture(fixture);
    data = privateFile(files::ownPrefix("ZEQ"), original);
    ui::TempIndexLine line;
    line.handle = SectionHandle::make(1, 9, 3);
    line.dataPath = data;
    line.languageFlag = language;
    const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
    service = std::make_unique<section_editor::EditorService>(
        section_editor::ServiceOptions{.windows = section_editor::wxWindowFactory(),
                                       .message = [this](const std::string& text) { messages.push_back(text); }});
    std::string error;
    session = service->openIndexFile(index, error);
    ASSERT_NE(session, nullptr) << error;
    // What the program pokes before "/FILEOPEN": the tool bar, the width, the section's name.
    session->onPoke(1, "/SETSYSTEMFLAGS", "[ICONBAR]");
    session->onPoke(2, "/SETPAGEWIDTH", "660");
    for (const auto& [item, text] : extra) session->onPoke(3, item, text);
    session->onPoke(4, "/SETSECTIONNAME", name);
    session->openWindow();
    auto* window = dynamic_cast<section_editor::WxSessionWindow*>(session->window());
    ASSERT_NE(window, nullptr);
    frame = window->frame();
    frame->showMessage = [this](const std::string& text) { messages.push_back(text); };
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  }
  void TearDown() override {
    service.reset();
    settle();
  }
  // The keyboard's focus in the text, as a click there gives it.
  void clickAt(TextPos p) {
    const wxPoint at =
        frame->canvas()->ClientToScreen(frame->canvas()->pointOf(p)) + wxPoint(1, frame->canvas()->lineHeight() / 2);
    frame->Raise();
    // Over the text once the window is raised above the others.
    ASSERT_TRUE(movePointer(input, *frame->canvas(), at));
    input.MouseClick();
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas()->HasFocus() && frame->caret() == p; }));
  }
  std::string lineText(std::size_t i) const { return session->text().lines().at(i).text; }

  // The original with the line pair that begins with `pair` put in place of `by`.
  std::string originalWith(const std::string& pair, const std::string& by) {
    std::string out = original;
    const std::size_t at = out.find(pair);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? out : out.replace(at, pair.size(), by);
  }

  std::string original, data;
  wxUIActionSimulator input;
  std::vector<std::string> messages;
  std::unique_ptr<section_editor::EditorService> service;
  section_editor::EditorSession* session = nullptr;
  WxSectionEditorFrame* frame = nullptr;
};

TEST_F(SectionEditorWindow, SavesTheBytesAsReadWhenNothingChanged) {
  frame->setCaret(TextPos{2, 0});
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_window").empty());
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(session->fileOpen());
}

TEST_F(SectionEditorWindow, TypedSelectedAndMadeBoldByTheKeyboardItIsSavedWithItsMarks) {
  clickAt(TextPos{3, 25});
  input.Text(" Now");
  ASSERT_TRUE(pumpUntil([&] { return lineText(3) == "Keep the rest as written. Now"; })) << lineText(3);
  // Shift+Left three times selects "Now"; Ctrl+B makes it bold.
  for (int i = 0; i < 3; ++i) input.Char(WXK_LEFT, wxMOD_SHIFT);
  ASSERT_TRUE(pumpUntil([&] { return frame->anchor() == (TextPos{3, 29}) && frame->caret() == (TextPos{3, 26}); }));
  input.Char('B', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntil([&] { return session->text().lines()[3].marks.find('*') != std::string::npos; }));
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_window_bold").empty());
  // Tab puts the line a level deeper, Ctrl+S saves.
  input.Char(WXK_TAB);
  ASSERT_TRUE(pumpUntil([&] { return session->text().lines()[3].level == 2; }));
  input.Char('S', wxMOD_CONTROL);
  const std::string saved =
      originalWith("\x01Keep the rest as written.\r\nA     ____\r\n",
                   "\x02Keep the rest as written. Now\r\nB     ____" + std::string(17, ' ') + "***\r\n");
  EXPECT_TRUE(pumpUntil([&] { return testing_support::readFile(data) == saved; })) << testing_support::readFile(data);
  EXPECT_TRUE(messages.empty()) << messages.at(0);
}

TEST_F(SectionEditorWindow, KeepsTheMarksOfWhatAnEditLeavesAndUndoGivesBackTheBytes) {
  frame->setCaret(TextPos{2, 11});
  frame->setCaret(TextPos{2, 17}, true);
  ASSERT_TRUE(frame->typeText("Keep"));
  frame->onSave();
  // The note word keeps its bold: the characters an edit leaves keep their marks.
  const std::string notePair = "\x01SPEC NOTE: Delete the items not required.\r\nA*********\r\n";
  const std::string keptPair = "\x01SPEC NOTE: Keep the items not required.\r\nA*********\r\n";
  const std::string saved = originalWith(notePair, keptPair);
  EXPECT_EQ(testing_support::readFile(data), saved);

  // A new line after it, made an item, one level deeper; the next save writes it alone.
  frame->insertLine(true);
  EXPECT_EQ(frame->caret(), (TextPos{3, 0}));
  ASSERT_TRUE(frame->typeText("Protect adjacent surfaces."));
  frame->setLineKind(LineKind::item);
  frame->changeLevel(1);
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data),
            originalWith(notePair, keptPair + "\x02.1   Protect adjacent surfaces.\r\n"));

  frame->deleteLine();
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), saved);
  // Undone back to the start: the bytes as read.
  while (session->edits().canUndo()) frame->onUndo();
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectionEditorWindow, RefusesACharacterOutsideCodePage437) {
  frame->setCaret(TextPos{3, 24});
  EXPECT_FALSE(frame->typeText(", at 5 \u20ac a tin"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\u20ac"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("U+20AC"), std::string::npos) << messages[0];
  // Nothing was put in: a save writes what was read.
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  EXPECT_TRUE(frame->typeText(", at 5 \u00a3 a tin"));
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data),
            originalWith("\x01Keep the rest as written.\r\nA     ____\r\n",
                         "\x01Keep the rest as written, at 5 \x9c a tin.\r\nA     ____\r\n"));
}

TEST_F(SectionEditorWindow, ClosesWithoutSavingAndFreesTheFile) {
  frame->setCaret(TextPos{0, 16});
  ASSERT_TRUE(frame->typeText("1"));
  for (int i = 0; i < 60; ++i) frame->insertLine(true);
  // The report tells the pages of the text as saved, which a discard leaves.
  EXPECT_EQ(session->adviseData(), "0001660066");
  frame->onDiscard();
  EXPECT_EQ(session->window(), nullptr);
  EXPECT_FALSE(session->fileOpen());
  EXPECT_EQ(testing_support::readFile(data), original);
}

TEST_F(SectionEditorWindow, ClosingAWindowWithChangesAsks) {
  // Nothing changed: it closes without asking.
  int asked = 0;
  frame->askSave = [&] {
    ++asked;
    return wxID_CANCEL;
  };
  frame->setCaret(TextPos{5, 0});
  ASSERT_TRUE(frame->typeText("x"));
  frame->Close();
  EXPECT_TRUE(pumpUntil([&] { return asked >= 1; }));
  EXPECT_EQ(asked, 1);
  ASSERT_NE(session->window(), nullptr) << "Cancel keeps the window";
  frame->askSave = [&] {
    ++asked;
    return wxID_YES;
  };
  frame->Close();
  EXPECT_TRUE(pumpUntil([&] { return session->window() == nullptr; }));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(testing_support::readFile(data),
            originalWith("\x01.1   An item after the note.\r\n", "\x01x.1   An item after the note.\r\n"));
}

TEST_F(SectionEditorWindow, TheHeaderIsShownAndNeverEdited) {
  service.reset();
  open(ZEQ_DEMO_SOURCE_DIR "/033000.mas");
  const std::size_t header = session->text().headerLineCount();
  ASSERT_GE(header, 2u);
  frame->setCaret(TextPos{1, 0});
  EXPECT_FALSE(frame->typeText("x"));
  frame->setCaret(TextPos{header - 1, 0});
  frame->setCaret(TextPos{header, 0}, true);
  frame->onBold();
  frame->eraseBackward();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("header editor"), std::string::npos) << messages[0];
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  // The first line after it is the writer's.
  frame->setCaret(TextPos{header, 0});
  EXPECT_TRUE(frame->typeText("x"));
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_header").empty());
}

TEST_F(SectionEditorWindow, LinesStandAtTheirLevelsColumnStops) {
  const section_editor::EditorCanvas& c = *frame->canvas();
  // Line 0 is a title (level 0, column 1), line 2 a note at level 1 (column 22).
  EXPECT_EQ(c.pointOf(TextPos{2, 0}).x - c.pointOf(TextPos{0, 0}).x, 21 * c.columnWidth());
  frame->setCaret(TextPos{2, 0});
  frame->changeLevel(1);
  EXPECT_EQ(c.pointOf(TextPos{2, 0}).x - c.pointOf(TextPos{0, 0}).x, 26 * c.columnWidth());
  EXPECT_EQ(c.pointOf(TextPos{2, 3}).x - c.pointOf(TextPos{2, 0}).x, 3 * c.columnWidth());
  // A click lands on the character under it.
  EXPECT_EQ(c.placeAt(c.pointOf(TextPos{2, 4}) + wxPoint(1, 1)), (TextPos{2, 4}));
  // 6.6 inches at 11 points.
  EXPECT_EQ(c.marginColumns(), 72);
}

TEST_F(SectionEditorWindow, FindsAndReplaces) {
  ASSERT_TRUE(frame->findNext("REST", {}));
  EXPECT_EQ(frame->anchor(), (TextPos{3, 9}));
  EXPECT_EQ(frame->caret(), (TextPos{3, 13}));
  EXPECT_FALSE(frame->findNext("REST", {.matchCase = true}));
  EXPECT_EQ(frame->replaceAll("the", "THE", {.wholeWord = true}), 3u);
  EXPECT_EQ(lineText(2), "SPEC NOTE: Delete THE items not required.");
  EXPECT_EQ(lineText(3), "Keep THE rest as written.");
  frame->onUndo();
  EXPECT_EQ(lineText(3), "Keep the rest as written.");
}

TEST_F(SectionEditorWindow, TheTitleIsTheSectionsNumberAndTitle) {
  EXPECT_EQ(std::string(frame->GetTitle().utf8_str()), "09 91 00 Painting");
  // Without a name from the program: the text's own number and title.
  service.reset();
  open("sections/edit_part_bold.mas", 0, {}, "");
  EXPECT_EQ(std::string(frame->GetTitle().utf8_str()), "09 91 00 PAINTING");
}

TEST_F(SectionEditorWindow, OpensWhereTheProgramPutsItElseInTheMiddleOfTheScreen) {
  // No notice: centred on its screen, not at its corner.
  const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(frame)))).GetClientArea();
  const wxRect r = frame->GetScreenRect();
  EXPECT_NE(r.GetPosition(), screen.GetPosition());
  EXPECT_LE(std::abs((r.x + r.width / 2) - (screen.x + screen.width / 2)), 40) << r.x << "," << r.y;
  // The program's notices came before "/FILEOPEN": the window opens there, at that size.
  service.reset();
  open("sections/edit_note_marks.mas", 0, {{"/RETMOVEWINDOW", "140 90"}, {"/RETRESIZEWINDOW", "NORM 700 500"}});
  EXPECT_TRUE(pumpUntil([&] {
    return frame->GetPosition() == wxPoint(140, 90) && frame->GetSize() == wxSize(700, 500);
  })) << frame->GetPosition().x
      << "," << frame->GetPosition().y << " " << frame->GetSize().x << "x" << frame->GetSize().y;
  // And a notice while it is open moves it.
  session->onPoke(5, "/RETMOVEWINDOW", "200 120");
  EXPECT_TRUE(pumpUntil([&] { return frame->GetPosition() == wxPoint(200, 120); }));
}

TEST_F(SectionEditorWindow, AFrenchSectionShowsItsHeaderNumberAndTitle) {
  service.reset();
  open(ZEQ_DEMO_SOURCE_DIR "/fr/092900.mas", 1, {}, "");
  const std::string title(frame->GetTitle().utf8_str());
  EXPECT_EQ(title.rfind("09 29 00 ", 0), 0u) << title;
  // Its accented letters are typed as code page 437 holds them.
  frame->setCaret(TextPos{session->text().firstBodyLine(), 0});
  EXPECT_TRUE(frame->typeText("\u00c9t\u00e9 "));
  EXPECT_EQ(lineText(session->text().firstBodyLine()).substr(0, 4), "\x90t\x82 ");
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_window_fr_section").empty());
}

TEST_F(SectionEditorWindow, AFrenchRunSpeaksFrench) {
  service.reset();
  open("sections/edit_note_marks.mas", 1, {}, "09 91 00 Peinture");
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::string(bar->GetMenuLabelText(0).utf8_str()), "Fichier");
  EXPECT_EQ(std::string(bar->GetMenuLabelText(1).utf8_str()), "\u00c9dition");
  EXPECT_EQ(std::string(bar->GetMenuLabelText(2).utf8_str()), "Ligne");
  EXPECT_EQ(std::string(bar->GetMenu(1)->FindItem(bar->GetMenu(1)->FindItem("Gras"))->GetItemLabelText().utf8_str()),
            "Gras");
  EXPECT_EQ(std::string(frame->GetTitle().utf8_str()), "09 91 00 Peinture");
  // A note made in a French section takes the French note word.
  frame->setCaret(TextPos{3, 0});
  frame->setLineKind(LineKind::note);
  EXPECT_EQ(lineText(3), "R\x90" "DACTEUR: Keep the rest as written.");
  EXPECT_FALSE(frame->typeText("\u20ac"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("caract\u00e8re"), std::string::npos) << messages[0];
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_window_fr").empty());
  frame->showFind(true);
  wxDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    for (wxWindow* w : frame->GetChildren())
      if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShownOnScreen()) dialog = d;
    return dialog != nullptr;
  }));
  EXPECT_EQ(std::string(dialog->GetTitle().utf8_str()), "Remplacer");
  // Every label and button of the dialog fits its French words.
  for (wxWindow* child : dialog->GetChildren()) {
    EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(child->GetRect())) << child->GetLabel();
    EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetLabel();
  }
  // Its picture, once the toolkit has drawn it (the screen is black before).
  EXPECT_TRUE(pumpUntil([&] {
    const std::string shot = saveWindowShot(dialog, "section_editor_replace_fr");
    const wxImage picture(wxString::FromUTF8(shot));
    return picture.IsOk() && picture.GetWidth() > 8 &&
           (picture.GetRed(4, 4) != 0 || picture.GetGreen(4, 4) != 0 || picture.GetBlue(4, 4) != 0);
  }));
}

}  // namespace
}  // namespace zeq::gui_testing
