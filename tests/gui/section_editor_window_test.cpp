// The stand-in section editor's window on a section, through its handlers: what a save
// writes into the data file (the bytes as read when nothing changed, one plain line pair
// for a changed row), a text code page 437 cannot hold stopping the save, and the line
// commands.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/temp_index_file.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/wx_editor_app.hpp"
#include "tools/section_editor/wx_editor_window.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;
using section_editor::LineKind;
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
  void SetUp() override {
    original = testing_support::readFixture("sections/edit_note_marks.mas");
    data = privateFile(files::ownPrefix("ZEQ"), original);
    ui::TempIndexLine line;
    line.handle = SectionHandle::make(1, 9, 3);
    line.dataPath = data;
    const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
    service = std::make_unique<section_editor::EditorService>(section_editor::ServiceOptions{
        .windows = section_editor::wxWindowFactory(),
        .message = [this](const std::string& text) { messages.push_back(text); }});
    std::string error;
    session = service->openIndexFile(index, error);
    ASSERT_NE(session, nullptr) << error;
    // What the program pokes before "/FILEOPEN": the tool bar, the section's name.
    session->onPoke(1, "/SETSYSTEMFLAGS", "[ICONBAR]");
    session->onPoke(2, "/SETSECTIONNAME", "09 91 00 Painting");
    session->openWindow();
    auto* window = dynamic_cast<section_editor::WxSessionWindow*>(session->window());
    ASSERT_NE(window, nullptr);
    frame = window->frame();
    frame->showMessage = [this](const std::string& text) { messages.push_back(text); };
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  }
  void TearDown() override {
    service.reset();
    pumpFor(100);
  }

  // The original with the line pair that begins with `pair` put in place of `by`.
  std::string originalWith(const std::string& pair, const std::string& by) {
    std::string out = original;
    const std::size_t at = out.find(pair);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? out : out.replace(at, pair.size(), by);
  }

  std::string original, data;
  std::vector<std::string> messages;
  std::unique_ptr<section_editor::EditorService> service;
  section_editor::EditorSession* session = nullptr;
  WxSectionEditorFrame* frame = nullptr;
};

TEST_F(SectionEditorWindow, SavesTheBytesAsReadWhenNothingChanged) {
  frame->selectRow(2);
  pumpFor(200);
  EXPECT_FALSE(saveWindowShot(frame, "section_editor_window").empty());
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(session->fileOpen());
}

TEST_F(SectionEditorWindow, SavesAChangedRowAsOnePlainLinePair) {
  frame->selectRow(2);
  frame->setRowText("SPEC NOTE: Keep the items required.");
  frame->onSave();
  const std::string notePair = "\x01SPEC NOTE: Delete the items not required.\r\nA*********\r\n";
  // The note word keeps its bold: the characters a change leaves keep their marks.
  const std::string keptPair = "\x01SPEC NOTE: Keep the items required.\r\nA*********\r\n";
  const std::string saved = originalWith(notePair, keptPair);
  EXPECT_EQ(testing_support::readFile(data), saved);

  // A new line after it, made an item, one level deeper; the next save writes it alone.
  frame->insertRow(true);
  EXPECT_EQ(frame->selectedRow(), 3);
  frame->setRowText("Protect adjacent surfaces.");
  frame->setRowKind(LineKind::item);
  frame->changeLevel(1);
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data),
            originalWith(notePair, keptPair + "\x02.1   Protect adjacent surfaces.\r\n"));

  frame->deleteRow();
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), saved);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectionEditorWindow, RefusesACharacterOutsideCodePage437) {
  frame->selectRow(3);
  frame->setRowText("Keep the rest as written, at 5 \u20ac a tin.");
  frame->onSave();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\u20ac"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("line 4"), std::string::npos) << messages[0];
  // The line kept its text: a save writes what was read.
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data), original);
  frame->setRowText("Keep the rest as written, at 5 \u00a3 a tin.");
  frame->onSave();
  EXPECT_EQ(testing_support::readFile(data),
            originalWith("\x01Keep the rest as written.\r\nA     ____\r\n",
                         "\x01Keep the rest as written, at 5 \x9c a tin.\r\nA     ____\r\n"));
}

TEST_F(SectionEditorWindow, ClosesWithoutSavingAndFreesTheFile) {
  frame->selectRow(0);
  frame->setRowText("SECTION 09 91 01");
  for (int i = 0; i < 60; ++i) frame->insertRow(true);
  // The report tells the pages of the text as saved, which a discard leaves.
  EXPECT_EQ(session->adviseData(), "0001000066");
  frame->onDiscard();
  EXPECT_EQ(session->window(), nullptr);
  EXPECT_FALSE(session->fileOpen());
  EXPECT_EQ(testing_support::readFile(data), original);
}

}  // namespace
}  // namespace zeq::gui_testing
