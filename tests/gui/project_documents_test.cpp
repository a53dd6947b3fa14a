// The project documents in their windows: File New at start-up and from the menu, a
// project named on the command line or among the recent files, the read-only mark, and
// the files that open nothing.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <wx/docmdi.h>
#include <wx/docview.h>

#include "app/shell/application.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "ui/wx_dialog_parts.hpp"

namespace zeq::gui_testing {
namespace {

using zeq::testing::sectionsOnDisk;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class ProjectDocuments : public ProgramRun {
 protected:
  std::vector<ui::WxProjectDocument*> documents() { return app().documents()->projectDocuments(); }
  ZEQPIO& store() { return app().context()->store(); }
  // The window a document shows in, as a tab of the main window.
  wxDocMDIChildFrame* windowOf(ui::WxProjectDocument* document) {
    wxView* view = document->GetFirstView();
    return view ? dynamic_cast<wxDocMDIChildFrame*>(view->GetFrame()) : nullptr;
  }
};

TEST_F(ProjectDocuments, FileNewMakesANewProjectInAWindowOfItsOwnAtStartUpAndFromTheMenu) {
  ASSERT_EQ(start({"-e"}), 0);
  ui::WxMainFrame* frame = app().mainFrame();
  ASSERT_NE(frame, nullptr);
  // The registered templates in their order; the two filter sources stay out of wx.
  std::vector<int> registered;
  for (wxDocTemplate* t : app().documents()->manager().GetTemplatesVector())
    registered.push_back(static_cast<ui::WxDocTemplate*>(t)->id());
  EXPECT_EQ(registered, (std::vector<int>{129, 132, 130, 131, 133, 134}));

  ASSERT_EQ(documents().size(), 1u);
  ui::WxProjectDocument* first = documents()[0];
  EXPECT_EQ(utf8(first->GetTitle()), "Project1");
  const int firstSlot = first->controller().slot;
  ASSERT_NE(firstSlot, 0);
  EXPECT_EQ(store().checkSlot(firstSlot), 0);
  wxDocMDIChildFrame* window = windowOf(first);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetMDIParent(), frame);
  EXPECT_TRUE(pumpUntil([&] { return frame->GetActiveChild() == window; }));

  // The user's File New: another project in another slot, and its window is the active one.
  ASSERT_TRUE(app().router()->run(57600));
  ASSERT_EQ(documents().size(), 2u);
  ui::WxProjectDocument* second = documents()[1];
  EXPECT_EQ(utf8(second->GetTitle()), "Project2");
  EXPECT_NE(second->controller().slot, firstSlot);
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == "ZEQ-Edit Varnel - Project2"; }))
      << utf8(frame->GetTitle());
  EXPECT_FALSE(saveWindowShot(frame, "project-windows").empty());

  // Its window closed, the project leaves the store and its document goes, without a
  // question: nobody changed it.
  windowOf(second)->Close();
  EXPECT_TRUE(pumpUntil([&] { return documents().size() == 1; }));
  for (int slot = 1; slot <= ZEQPIO::kSlots; ++slot) EXPECT_EQ(store().checkSlot(slot) == 0, slot == firstSlot) << slot;
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
}

TEST_F(ProjectDocuments, ANamedProjectOpensInItsWindowAndBecomesTheFirstRecentFile) {
  struct Case {
    const char* file;
    std::uint8_t readOnly;
    const char* title;
  };
  const Case cases[] = {{"harbour.spp", 0, "harbour.spp"}, {"archive.spp", 1, "archive.spp [Read-Only]"}};
  storeBefore("Recent File List", "File1", "/srv/earlier.spp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = makeProject(c.file, c.readOnly);
    ASSERT_EQ(start({"-e", path}), 0);
    ASSERT_EQ(documents().size(), 1u);
    ui::WxProjectDocument* document = documents()[0];
    EXPECT_EQ(document->controller().pathName(), path);
    EXPECT_EQ(utf8(document->GetTitle()), c.title);
    ASSERT_NE(windowOf(document), nullptr);
    EXPECT_EQ(utf8(windowOf(document)->GetTitle()), c.title);
    EXPECT_TRUE(pumpUntil([&] {
      return utf8(app().mainFrame()->GetTitle()) == std::string("ZEQ-Edit Varnel - ") + c.title;
    })) << utf8(app().mainFrame()->GetTitle());
    // The File menu's list follows the program's own.
    const wxFileHistory& shown = app().mainFrame()->recentFiles();
    ASSERT_GE(shown.GetCount(), 2u);
    EXPECT_EQ(utf8(shown.GetHistoryFile(0)), path);
    app().shutDown();
    EXPECT_EQ(storedString("Recent File List", "File1"), path);
  }
  EXPECT_EQ(storedString("Recent File List", "File3"), "/srv/earlier.spp");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
}

TEST_F(ProjectDocuments, ARecentFileCommandOpensItsProjectAndAnOpenProjectIsNotOpenedTwice) {
  const std::string path = makeProject("school.spp");
  storeBefore("Recent File List", "File1", path);
  ASSERT_EQ(start({"-e"}), 0);
  ASSERT_EQ(documents().size(), 1u);  // File New at start-up (OpenLastProject is off)
  ASSERT_TRUE(app().router()->run(57616));
  ASSERT_EQ(documents().size(), 2u);
  EXPECT_EQ(documents()[1]->controller().pathName(), path);
  // Again: the window it has comes to the front.
  ASSERT_TRUE(app().router()->run(57600));
  ASSERT_EQ(documents().size(), 3u);
  EXPECT_TRUE(pumpUntil([&] { return app().mainFrame()->GetActiveChild() == windowOf(documents()[2]); }));
  ASSERT_TRUE(app().router()->run(57616));
  EXPECT_EQ(documents().size(), 3u);
  EXPECT_TRUE(pumpUntil([&] { return app().mainFrame()->GetActiveChild() == windowOf(documents()[1]); }));
}

TEST_F(ProjectDocuments, FilesThatNoWindowOpensAreToldAndOpenNothing) {
  const std::string unknown = scratch / "minutes.odt";
  const std::string section = scratch / "011000.mas";
  testing_support::writeFile(unknown, "x");
  testing_support::writeFile(section, "x");
  ASSERT_EQ(start({"-e"}), 0);
  struct Case {
    std::string path;
    const char* said;  // the start of the message
  };
  const Case cases[] = {{unknown, "The file "}, {section, "Files of this kind cannot be opened in this build"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.shown.clear();
    EXPECT_FALSE(app().core()->openDocumentFile(c.path));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].starts_with(c.said)) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(c.path), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(documents().size(), 1u);
  }
  // Named on the command line, the start ends after the message, without a window.
  app().shutDown();
  boxes.shown.clear();
  EXPECT_EQ(start({"-e", unknown}), 1);
  EXPECT_EQ(app().mainFrame(), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].find(unknown), std::string::npos);
}

// An end nobody can refuse (the program told to end, a session that ends without asking)
// asks nothing and keeps what a save would keep; a session end that may be refused asks as
// the user's own close does.
TEST_F(ProjectDocuments, AnEndThatCannotBeRefusedKeepsTheChangesAndOneThatCanAsksFirst) {
  const std::string path = makeProject("harbour.spp");
  const auto addSection = [&] {
    ASSERT_EQ(documents().size(), 1u);
    SectionDescription d;
    section_number::parseNumber(d, "011000");
    d.setTitle("Summary of work");
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(documents()[0]->controller().slot, d, "text\r\n", h, nullptr, nullptr), 0);
  };

  ASSERT_EQ(start({"-e", path}), 0);
  addSection();
  boxes.answer = ui::DialogShower::Answer::cancel;
  wxCloseEvent query(wxEVT_QUERY_END_SESSION);
  query.SetCanVeto(true);
  app().ProcessEvent(query);
  EXPECT_TRUE(query.GetVeto());
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Save changes to harbour.spp?"});
  ASSERT_NE(app().mainFrame(), nullptr);
  ASSERT_EQ(documents().size(), 1u);
  boxes.shown.clear();
  boxes.answer.reset();

  // What `kill` sends, what a closed terminal or a logged-out session sends, and Ctrl+C.
  int kept = 0;
  bool first = true;
  for (const int ending : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(ending));
    if (!first) {
      ASSERT_EQ(start({"-e", path}), 0);
      addSection();
    }
    first = false;
    ASSERT_EQ(::raise(ending), 0);
    EXPECT_TRUE(pumpUntil([&] { return documents().empty() || documents()[0]->closed(); }));
    app().shutDown();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
    EXPECT_EQ(sectionsOnDisk(path), ++kept);
  }

  // A session that ends without asking.
  ASSERT_EQ(start({"-e", path}), 0);
  addSection();
  wxCloseEvent end(wxEVT_END_SESSION);
  end.SetCanVeto(false);
  app().ProcessEvent(end);
  EXPECT_TRUE(pumpUntil([&] { return documents().empty() || documents()[0]->closed(); }));
  app().shutDown();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
  EXPECT_EQ(sectionsOnDisk(path), kept + 1);
}

TEST_F(ProjectDocuments, AnInstallerProjectNamedAtStartUpEndsTheProgramWhenItsInstallerCloses) {
  const std::string path = makeProject("content.spp", 0, 6);
  bool shown = false;
  WhenModal steps([&](wxDialog* dialog) {
    shown = true;
    ui::finishDialog(*dialog, wxID_CANCEL);
  });
  // The run ends during its start, so that no main loop runs: not a failure.
  EXPECT_EQ(start({"-e", path}), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(app().mainFrame(), nullptr);
  EXPECT_EQ(app().core(), nullptr);
  EXPECT_TRUE(boxes.shown.empty());
  // The peek closed the project again: a writer opens it at once.
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.openProjectFile(path, 2, slot), 0);
  if (slot != 0) store.closeProject(slot);
}

}  // namespace
}  // namespace zeq::gui_testing
