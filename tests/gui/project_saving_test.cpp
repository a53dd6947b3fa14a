// Saving and closing a project in its window: File Save, Save As and Close in the
// project window's File menu with their keys, the window's modified mark against the
// question a close asks after the commands that change the project, a new project that
// nobody touched, and the messages of damaged and foreign files, in both languages.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using zeq::testing::sectionsOnDisk;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* name;
  const char* flag;
  const char* save;  // the File menu's labels, with their keys
  const char* saveAs;
  const char* close;
  const char* question;     // the save question, %1 the project's name
  const char* openFailed;   // message 3550 up to the file's name
  const char* noHeader;     // and after it, for a file without a project header
  const char* readOnlyCut;  // the start of message 3553
  const char* notOpened;    // message 61700, %1 the file, %2 what it is
  const char* notRegular;   // 3564
  const char* isFolder;     // 3563
};

class ProjectSaving : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  std::vector<ui::WxProjectDocument*> documents() { return app().documents()->projectDocuments(); }
  ZEQPIO& store() { return app().context()->store(); }
  ui::WxMainFrame* main() { return app().mainFrame(); }
  static wxDocMDIChildFrame* windowOf(ui::WxProjectDocument* document) {
    wxView* view = document ? document->GetFirstView() : nullptr;
    return view ? dynamic_cast<wxDocMDIChildFrame*>(view->GetFrame()) : nullptr;
  }
  template <typename Frame>
  static bool marked(Frame* window) {
    return window && utf8(window->GetTitle()).ends_with("*");
  }
  std::string question(const std::string& name) const { return strings::substitute(GetParam().question, {name}); }
  // The File menu's entry of a command in the project window's menus.
  wxMenuItem* fileItem(ui::WxProjectFrame& frame, int command) {
    wxMenuBar* bar = frame.GetMenuBar();
    return bar ? bar->FindItem(main()->windowIdOf(command)) : nullptr;
  }
  // A key as the user presses it, over the project window.
  void press(ui::WxProjectFrame& frame, int key) {
    const wxRect r = frame.GetScreenRect();
    const wxPoint at(r.x + r.width / 2, r.y + r.height / 2);
    input.MouseMove(at);
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == at; }));
    input.Char(key, wxMOD_CONTROL);
  }
  void selectRow(ui::WxProjectFrame& frame, const std::string& number) {
    ui::WxProjectList& list = *frame.listView()->list();
    for (int row = 0; row < list.rowCount(); ++row) list.setRowSelected(row, false);
    for (int row = 0; row < list.rowCount(); ++row)
      if (utf8(list.shownText(row, ui::kSectionColumn)) == number) {
        list.setRowSelected(row, true);
        EXPECT_EQ(frame.listView()->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
        return;
      }
    ADD_FAILURE() << "no row " << number;
  }

  wxUIActionSimulator input;
};

TEST_P(ProjectSaving, FileSaveSaveAsAndCloseWithTheirKeys) {
  const std::string path = makeNativeProject("harbour.spp");
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(documents().size(), 1u);
  ui::WxProjectDocument* document = documents()[0];

  // The three entries, their keys shown beside them.
  const struct {
    int command;
    const char* label;
  } entries[] = {
      {cmd::kFileSave, GetParam().save}, {cmd::kFileSaveAs, GetParam().saveAs}, {cmd::kFileClose, GetParam().close}};
  for (const auto& e : entries) {
    wxMenuItem* item = fileItem(*frame, e.command);
    ASSERT_NE(item, nullptr) << e.command;
    EXPECT_EQ(utf8(item->GetItemLabel()), e.label);
    EXPECT_TRUE(app().router()->update(e.command).enabled) << e.command;
  }
  EXPECT_FALSE(saveWindowShot(main(), std::string("project-saving-") + GetParam().name).empty());

  // A change marks the window; Ctrl+S commits it and takes the mark away.
  SectionHandle added;
  ASSERT_EQ(store().addSectionWithText(document->controller().slot,
                                       zeq::testing::description("012000", "Price and Payment"), "SECTION 01 20 00\r\n",
                                       added, nullptr, nullptr),
            0);
  EXPECT_TRUE(pumpUntil([&] { return marked(frame); })) << utf8(frame->GetTitle());
  EXPECT_FALSE(saveWindowShot(main(), std::string("project-saving-marked-") + GetParam().name).empty());
  press(*frame, 'S');
  EXPECT_TRUE(pumpUntil([&] { return !marked(frame) && sectionsOnDisk(path) == 2; })) << utf8(frame->GetTitle());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];

  // Save As: the prompt proposes the project's file, and the window follows the new one.
  const std::string copy = scratch / "harbour copy.spp";
  boxes.saveAs = copy;
  ASSERT_TRUE(app().router()->run(cmd::kFileSaveAs));
  EXPECT_EQ(boxes.savePrompts, std::vector<std::string>{path});
  EXPECT_EQ(document->controller().pathName(), copy);
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == "harbour copy.spp"; })) << utf8(frame->GetTitle());
  EXPECT_EQ(sectionsOnDisk(copy), 2);
  boxes.saveAs.reset();

  // Ctrl+W over a change asks; Cancel keeps the window, No closes it without saving.
  ProjectSlot& held = store().slot(document->controller().slot);
  held.header->setTitle("Harbour Offices");
  held.headerDirty = 1;
  EXPECT_TRUE(pumpUntil([&] { return marked(frame); }));
  boxes.answer = ui::DialogShower::Answer::cancel;
  press(*frame, 'W');
  EXPECT_TRUE(pumpUntil([&] { return !boxes.shown.empty(); }));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{question("harbour copy.spp")});
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_FALSE(documents()[0]->closed());
  boxes.shown.clear();
  boxes.answer = ui::DialogShower::Answer::no;
  press(*frame, 'W');
  EXPECT_TRUE(pumpUntil([&] { return documents().empty(); }));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{question("harbour copy.spp")});
  EXPECT_EQ(sectionsOnDisk(copy), 2);
  EXPECT_EQ(sectionsOnDisk(path), 2);
}

// After each command that changes the project the window is marked, and a close asks;
// after File Save neither; a project nobody changed closes without a question.
TEST_P(ProjectSaving, TheModifiedMarkSaysWhatTheCloseWillAsk) {
  const std::string path = makeNativeProject("harbour.spp");
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return !marked(frame) && utf8(frame->GetTitle()) == "harbour.spp"; }))
      << utf8(frame->GetTitle());
  const struct {
    const char* what;
    int command;
  } commands[] = {{"build the list of contents", cmd::kListOfContents}, {"retire", cmd::kRetireSection}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    boxes.shown.clear();
    if (c.command == cmd::kRetireSection) selectRow(*frame, "01 10 00");
    ASSERT_TRUE(app().router()->run(c.command));
    EXPECT_TRUE(pumpUntil([&] { return marked(frame); })) << utf8(frame->GetTitle());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
    // The close asks, and Cancel keeps the window.
    boxes.shown.clear();
    boxes.answer = ui::DialogShower::Answer::cancel;
    frame->Close();
    EXPECT_EQ(boxes.shown, std::vector<std::string>{question("harbour.spp")});
    ASSERT_EQ(documents().size(), 1u);
    ASSERT_TRUE(app().router()->run(cmd::kFileSave));
    EXPECT_TRUE(pumpUntil([&] { return !marked(frame); })) << utf8(frame->GetTitle());
  }
  // Nothing unsaved: File Close asks nothing.
  boxes.shown.clear();
  boxes.answer.reset();
  ASSERT_TRUE(app().router()->run(cmd::kFileClose));
  EXPECT_TRUE(pumpUntil([&] { return documents().empty(); }));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
}

TEST_P(ProjectSaving, AnUntouchedNewProjectClosesAndLetsTheProgramEndWithoutAQuestion) {
  ASSERT_EQ(start({GetParam().flag}), 0);
  ASSERT_EQ(documents().size(), 1u);
  wxDocMDIChildFrame* first = windowOf(documents()[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return main()->GetActiveChild() == first; }));
  EXPECT_FALSE(marked(first));
  ASSERT_TRUE(app().router()->run(cmd::kFileClose));
  EXPECT_TRUE(pumpUntil([&] { return documents().empty(); }));
  ASSERT_TRUE(app().router()->run(cmd::kFileNew));
  ASSERT_EQ(documents().size(), 1u);
  // The window manager's close of the main window ends the program at once.
  main()->Close();
  EXPECT_TRUE(pumpUntil([&] { return app().mainFrame() == nullptr || documents().empty(); }));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
}

// A file that is no project, or a damaged one, is named in the message with what is
// wrong with it, in the interface's language; one cut short inside its first blocks
// opens read-only and is never written over by a save.
TEST_P(ProjectSaving, ADamagedFileIsNamedAndNeverWrittenOver) {
  const std::string garbage = scratch / "minutes.spp";
  testing_support::writeFile(garbage, std::string(3000, 'x'));
  ASSERT_EQ(start({GetParam().flag, garbage}), 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], GetParam().openFailed + garbage + GetParam().noHeader);
  app().shutDown();
  boxes.shown.clear();

  const std::string path = makeNativeProject("harbour.spp");
  std::vector<std::uint8_t> bytes = testing_support::readBytes(path);
  bytes.resize(20000);
  testing_support::writeBytes(path, bytes);
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].starts_with(GetParam().readOnlyCut + path)) << boxes.shown[0];
  EXPECT_EQ(utf8(frame->GetTitle()), "harbour.spp [Read-Only]");
  // Ctrl+S asks for another file; cancelled, nothing is written.
  press(*frame, 'S');
  EXPECT_TRUE(pumpUntil([&] { return !boxes.savePrompts.empty(); }));
  EXPECT_EQ(testing_support::readBytes(path), bytes);
  ASSERT_TRUE(app().router()->run(cmd::kFileClose));
  EXPECT_TRUE(pumpUntil([&] { return documents().empty(); }));
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(testing_support::readBytes(path), bytes);
}

// A FIFO or a folder named on the command line or chosen in File > Open is named in the
// message with what it is (the FIFO is never waited on), and no project window opens.
TEST_P(ProjectSaving, AFifoOrAFolderIsNamedWithWhatItIs) {
  const Language& l = GetParam();
  const std::string fifo = scratch / "pipe.spp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = scratch / "folder.spp";
  std::filesystem::create_directory(folder);
  const std::pair<std::string, const char*> cases[] = {{fifo, l.notRegular}, {folder, l.isFolder}};
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE("command line: " + path);
    boxes.shown.clear();
    ASSERT_EQ(start({l.flag, path}), 1);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{strings::substitute(l.notOpened, {path, what})});
    app().shutDown();
  }
  ASSERT_EQ(start({l.flag}), 0);
  const std::size_t before = documents().size();
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE("File > Open: " + path);
    boxes.shown.clear();
    boxes.openAnswer = path;
    ASSERT_TRUE(app().router()->run(cmd::kFileOpen));
    EXPECT_TRUE(pumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{strings::substitute(l.notOpened, {path, what})});
    EXPECT_EQ(documents().size(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ProjectSaving,
    ::testing::Values(
        Language{"en", "-e", "&Save\tCtrl+S", "Save &As\xE2\x80\xA6", "&Close\tCtrl+W", "Save changes to %1?",
                 "ZEQ-3 Project: Unable to open the project file \xE2\x80\x9C",
                 "\xE2\x80\x9D: it is not a project file (it has no project header); error=-31.",
                 "ZEQ-3 Project: The project file \xE2\x80\x9C",
                 "Failed to open document \xE2\x80\x9C%1\xE2\x80\x9D: %2.", "it is not a regular file",
                 "it is a folder"},
        Language{"fr", "-f", "En&registrer\tCtrl+S", "Enregistrer &sous\xE2\x80\xA6", "&Fermer\tCtrl+W",
                 "Enregistrer les modifications de %1 ?",
                 "ZEQ-3 Projet : impossible d'ouvrir le fichier de projet \xC2\xAB ",
                 " \xC2\xBB : ce n'est pas un fichier de projet (il n'a pas d'en-t\xC3\xAAte de projet) ; erreur=-31.",
                 "ZEQ-3 Projet : le fichier de projet \xC2\xAB ",
                 "Impossible d'ouvrir le document \xC2\xAB %1 \xC2\xBB : %2.", "ce n'est pas un fichier ordinaire",
                 "c'est un dossier"}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
