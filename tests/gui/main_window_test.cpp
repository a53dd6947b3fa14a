// The main window at work: status texts that come over the message bus, its placement kept
// in the registry, the recent files of its File menu, and Exit.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include <wx/dnd.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/shell/command_router.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// The least view a document child frame needs.
class PlainView final : public wxView {
 public:
  void OnDraw(wxDC*) override {}
};

class MainWindow : public ProgramRun {
 protected:
  ui::WxMainFrame* startShown(std::vector<std::string> args = {"-e"}) {
    EXPECT_EQ(start(std::move(args)), 0);
    ui::WxMainFrame* frame = app().mainFrame();
    if (frame) {
      EXPECT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    }
    return frame;
  }
  messages::MessageBus& bus() { return app().context()->messages(); }
  // Without a window manager the keyboard goes to the window under the pointer.
  void pointAt(wxWindow* window) {
    const wxRect place = window->GetScreenRect();
    EXPECT_TRUE(movePointer(input, *window, {place.x + place.width / 2, place.y + place.height / 2}));
  }
  // F1 after the keys typed before it: once its help topic is asked for, the program has
  // taken those keys and all they did.
  void typeF1AfterTheKeys() {
    const std::size_t before = helpTopics().size();
    input.Char(WXK_F1);
    EXPECT_TRUE(pumpUntil([&] { return helpTopics().size() > before; }));
    EXPECT_TRUE(settle());
  }
  wxUIActionSimulator input;
};

TEST_F(MainWindow, ShowsTheStatusTextsThatComeOverTheBus) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const std::string committing = *app().bundle()->strings().text(203);

  // Posted: shown once the event loop drains the queue, without anyone calling drain.
  bus().post({messages::kSetMessageText, 0, messages::StatusText{203, {}, messages::TextKind::oem}});
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->paneText(0)) == committing; }));
  EXPECT_EQ(bus().pending(), 0u);

  // A text in place of the string id; each kind converted for the screen.
  struct Case {
    int message;
    int pane;
    messages::Payload payload;
    const char* shown;
  };
  const Case cases[] = {
      {messages::kSetMessageText, 0, messages::StatusText{0, "Ent\x88te", messages::TextKind::oem}, "Entête"},
      {messages::kSetMessageText, 0, messages::StatusText{204, "given text", messages::TextKind::utf8}, "given text"},
      {messages::kSetPane1Text, 1, messages::PaneText{"\x93quoted\x94", messages::TextKind::ansi},
       "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {messages::kSetPane2Text, 2, messages::PaneText{"AutoSave: \xC3\xA9t\xC3\xA9", messages::TextKind::utf8},
       "AutoSave: été"},
      {messages::kSetPane3Text, 3, messages::PaneText{" ", messages::TextKind::oem}, " "},
      {messages::kSetMessageText, 0, messages::StatusText{0, "/tmp/caf\xE9.spp", messages::TextKind::host},
       "/tmp/café.spp"},
      {messages::kSetMessageText, 0, messages::StatusText{0, "/tmp/caf\xC3\xA9.spp", messages::TextKind::host},
       "/tmp/café.spp"},
      // An overlong form is not UTF-8: byte by byte.
      {messages::kSetMessageText, 0, messages::StatusText{0, "/tmp\xC0\xAF", messages::TextKind::host},
       "/tmp\xC3\x80\xC2\xAF"},
  };
  for (const Case& c : cases) {
    bus().send({c.message, 0, c.payload});
    EXPECT_EQ(utf8(frame->paneText(c.pane)), c.shown) << c.shown;
  }
  EXPECT_FALSE(saveWindowShot(frame, "main-window-status-texts").empty());
}

TEST_F(MainWindow, WritesItsNormalRectangleWhenItCloses) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  frame->SetSize(100, 120, 640, 480);
  ASSERT_TRUE(pumpUntil([&] { return frame->normalRect() == wxRect(100, 120, 640, 480); }));
  app().shutDown();
  EXPECT_EQ(storedString("Settings", "WindowPos"), "100,120,740,600");
  registry::Store store(registryFile(), false);
  std::string message;
  store.load(message);
  const auto maximised = store.get("Settings", "WindowMaximised");
  ASSERT_TRUE(maximised);
  EXPECT_EQ(maximised->dword, 0u);
}

TEST_F(MainWindow, ComesBackWhereItWasLeft) {
  storeBefore("Settings", "WindowPos", "50,60,850,660");
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect(), wxRect(50, 60, 800, 600));
}

TEST_F(MainWindow, ListsTheRecentFilesBeforeTheirClearCommand) {
  storeBefore("Recent File List", "File1", "/srv/projects/harbour.spp");
  storeBefore("Recent File List", "File2", "/srv/projects/a very long folder name/school & gym.spp");
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->recentFiles().GetCount(), 2u);
  EXPECT_EQ(utf8(frame->recentFiles().GetHistoryFile(0)), "/srv/projects/harbour.spp");

  wxMenu* file = frame->GetMenuBar()->GetMenu(0);
  const int clear = frame->windowIdOf(32813);
  std::vector<std::string> labels;
  for (wxMenuItem* item : file->GetMenuItems()) {
    if (item->GetId() == clear) break;
    if (frame->commandOf(item->GetId()) >= 57616 && frame->commandOf(item->GetId()) <= 57623)
      labels.push_back(utf8(item->GetItemLabel()));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"&1 /srv/projects/harbour.spp",
                                              "&2 \xE2\x80\xA6/a very long folder name/school && gym.spp"}));

  // Shown again from another list, the old entries go.
  frame->showRecentFiles({"/srv/one.spp"});
  int entries = 0;
  for (int command = 57616; command <= 57623; ++command)
    if (file->FindItem(frame->windowIdOf(command))) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(MainWindow, KeysRunTheirCommandsOnceAndOnlyWhenEnabled) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  ui::CommandTarget view;
  int created = 0;
  bool enabled = false;
  view.add(57600, [&] { ++created; }, [&](ui::CommandState& state) { state.enabled = enabled; });
  // F1 in a project's section list asks for the list's own topic: without a project
  // window the key is the main window's.
  ASSERT_TRUE(app().documents()->manager().CloseDocuments(true));
  ASSERT_TRUE(pumpUntil([&] { return app().documents()->projectDocuments().empty() && !frame->GetActiveChild(); }));
  EXPECT_TRUE(settle());
  app().router()->setTarget(ui::CommandRouter::Level::view, &view);
  pointAt(frame);

  typeF1AfterTheKeys();
  EXPECT_EQ(helpTopics(), std::vector<int>{101});

  input.Char('n', wxMOD_CONTROL);
  typeF1AfterTheKeys();
  EXPECT_EQ(created, 0);
  enabled = true;
  frame->GetMenuBar()->UpdateMenus();
  input.Char('n', wxMOD_CONTROL);
  EXPECT_TRUE(pumpUntil([&] { return created > 0; }));
  typeF1AfterTheKeys();
  EXPECT_EQ(created, 1);
  app().router()->setTarget(ui::CommandRouter::Level::view, nullptr);
}

TEST_F(MainWindow, ToolsFollowTheirCommandsAtIdlePassesWithTheMainWindowAloneAsked) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  wxToolBar* tools = frame->GetToolBar();
  ASSERT_NE(tools, nullptr);
  ui::CommandTarget view;
  bool enabled = true;
  view.add(57600, [] {}, [&](ui::CommandState& state) { state.enabled = enabled; });
  app().router()->setTarget(ui::CommandRouter::Level::view, &view);
  // The update events the idle passes send, by the window they are for. The handler stays
  // as long as the frame (wx 3.2 asserts at a handler taken off while the frame lives).
  auto askedFor = std::make_shared<std::set<wxObject*>>();
  frame->Bind(wxEVT_UPDATE_UI, [askedFor](wxUpdateUIEvent& e) {
    e.Skip();
    askedFor->insert(e.GetEventObject());
  });
  for (const bool state : {false, true, false, true}) {
    enabled = state;
    wxWakeUpIdle();
    EXPECT_TRUE(pumpUntil([&] { return tools->GetToolEnabled(frame->windowIdOf(57600)) == state; })) << state;
  }
  app().router()->setTarget(ui::CommandRouter::Level::view, nullptr);
  // The frame and its tools only: no window inside it is asked for an update of its own.
  EXPECT_TRUE(askedFor->count(tools));
  for (wxObject* object : *askedFor)
    EXPECT_TRUE(object == frame || object == tools) << object->GetClassInfo()->GetClassName();
}

TEST_F(MainWindow, LockIndicatorsFollowTheKeyboard) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const std::string caps = *app().bundle()->strings().text(59137);
  const std::string num = *app().bundle()->strings().text(59138);
  EXPECT_TRUE(pumpUntil([&] { return frame->paneText(ui::WxMainFrame::kCapsPane).empty(); }));
  pointAt(frame);
  for (const auto& [key, pane, text] : {std::tuple{WXK_CAPITAL, ui::WxMainFrame::kCapsPane, caps},
                                        std::tuple{WXK_NUMLOCK, ui::WxMainFrame::kNumPane, num}}) {
    input.Char(key);  // on
    EXPECT_TRUE(pumpUntil([&, pane = pane, text = text] { return utf8(frame->paneText(pane)) == text; })) << text;
    input.Char(key);  // off again
    EXPECT_TRUE(pumpUntil([&, pane = pane] { return frame->paneText(pane).empty(); })) << text;
  }
}

TEST_F(MainWindow, FilesDroppedOnItOrItsTabsGoToTheDocumentManager) {
  const std::string project = makeProject("school.spp");
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const std::string unknown = scratch / "notes.odt";
  testing_support::writeFile(unknown, "x");
  for (wxWindow* target : {static_cast<wxWindow*>(frame), static_cast<wxWindow*>(frame->GetClientWindow())}) {
    ASSERT_NE(target->GetDropTarget(), nullptr);
    auto* files = dynamic_cast<wxFileDropTarget*>(target->GetDropTarget());
    ASSERT_NE(files, nullptr);
    boxes.shown.clear();
    wxArrayString names;
    names.Add(wxString::FromUTF8(unknown));
    EXPECT_TRUE(files->OnDropFiles(10, 10, names));
    // A type nobody opens: said, and no window opens for it.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(unknown), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(app().documents()->projectDocuments().size(), 1u);  // the start-up's new project
  }
  // A project opens in a window of its own.
  wxArrayString names;
  names.Add(wxString::FromUTF8(project));
  EXPECT_TRUE(dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget())->OnDropFiles(10, 10, names));
  EXPECT_EQ(app().documents()->projectDocuments().size(), 2u);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(MainWindow, TitleNamesTheActiveDocument) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  auto* document = new wxDocument;
  document->SetTitle("harbour.spp");
  auto* view = new PlainView;
  view->SetDocument(document);
  auto* child = new wxDocMDIChildFrame(document, view, frame, wxID_ANY, "harbour.spp");
  child->Show();
  child->Activate();
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == "ZEQ-Edit Varnel - harbour.spp"; }))
      << utf8(frame->GetTitle());
  // Closed, the title names the document still open, the one File New made at start-up.
  document->DeleteAllViews();
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == "ZEQ-Edit Varnel - Project1"; }))
      << utf8(frame->GetTitle());
  // Without any document, the program's name alone.
  ASSERT_TRUE(app().documents()->closeAll(true));
  app().documents()->manager().CloseDocuments(true);
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == "ZEQ-Edit Varnel"; })) << utf8(frame->GetTitle());
}

TEST_F(MainWindow, AtTheEndThePreferencesAreSavedAndTheStartUpDefaultPrinterPutBack) {
  printers.destinations = {"office", "plotter"};
  printers.current = "office";
  ui::WxMainFrame* frame = startShown({"-f"});
  ASSERT_NE(frame, nullptr);
  // Read once the first window is up.
  ASSERT_TRUE(pumpUntil([&] { return printers.defaultReads > 0; }));
  // The default changed during the run, as print setup changes it.
  printers.current = "plotter";
  app().shutDown();
  EXPECT_EQ(printers.setCalls, std::vector<std::string>{"office"});
  EXPECT_EQ(printers.current, "office");
  EXPECT_EQ(storedString("Settings", "UILanguage"), "French");
}

TEST_F(MainWindow, ExitClosesItAndKeepsItsPlacement) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(app().router()->run(57665));
  EXPECT_TRUE(pumpUntil([] { return app().mainFrame() == nullptr; }));
  EXPECT_FALSE(storedString("Settings", "WindowPos").empty());
}

}  // namespace
}  // namespace zeq::gui_testing
