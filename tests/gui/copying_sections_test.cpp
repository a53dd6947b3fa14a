// Sections copied between projects as the user copies them: the copy to project dialog
// in both languages (its captions, nothing cut, the target's rules on its options), a
// copy into an open project (the copy started in one project's window, a click on a row
// of the other project's list in its tab), and a copy into a new project. Screenshots of
// the dialog and of the project that received the sections.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/copy_to_project.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::copy_to_project_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* name;
  const char* flag;
  const char* caption;
  const char* copied;  // the status text of copied sections, after their count
};

class CopyingSections : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  std::string makeSource() {
    return makeProject("source.spp", 0, 0, [](ZEQPIO& store, int slot) {
      for (const char* number : {"011000", "033000", "099100"}) {
        SectionHandle h;
        EXPECT_EQ(store.addSectionWithText(
                      slot, zeq::testing::description(number, std::string("Title ") + number, state::kNormal),
                      std::string("SECTION ") + number + "\r\n", h, nullptr, nullptr),
                  0);
      }
    });
  }
  std::string makeTarget() {
    return makeProject("target.spp", 0, 0, [](ZEQPIO& store, int slot) {
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description("260500", "Electrical", state::kNormal),
                                         "SECTION 26 05 00\r\n", h, nullptr, nullptr),
                0);
    });
  }
  static ui::WxProjectFrame* frameOf(const std::string& path) {
    for (ui::WxProjectDocument* d : app().documents()->projectDocuments())
      if (d->controller().pathName() == path)
        if (auto* v = dynamic_cast<ui::WxProjectListView*>(d->GetFirstView()))
          return dynamic_cast<ui::WxProjectFrame*>(v->frame());
    return nullptr;
  }
  static int slotOf(ui::WxProjectFrame& frame) {
    return frame.listView() && frame.listView()->core() ? frame.listView()->core()->slot() : 0;
  }
  static std::vector<std::string> numbersIn(int slot) {
    std::vector<std::string> out;
    ZEQPIO& store = app().context()->store();
    DivisionTable& t = *store.slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.record(d).count; ++s) {
        const SectionEntry& e = t.record(d).entries[static_cast<std::size_t>(s - 1)];
        out.push_back(section_number::formatBaseNumber(e.desc));
      }
    std::sort(out.begin(), out.end());
    return out;
  }
  static bool on(wxWindow* dialog, int id) { return wxDynamicCast(dialog->FindWindow(id), wxRadioButton)->GetValue(); }
  static bool enabled(wxWindow* dialog, int id) { return dialog->FindWindow(id)->IsEnabled(); }
  // Selects the rows of the numbers in the list, as a click with Ctrl would.
  static void selectRows(ui::WxProjectFrame& frame, std::initializer_list<const char*> numbers) {
    ui::WxProjectList& list = *frame.listView()->list();
    for (const char* n : numbers) {
      const int row = listRowOf(list, n);
      ASSERT_GE(row, 0) << n;
      list.setRowSelected(row, true);
    }
  }
  static bool isFront(ui::WxProjectFrame& frame) { return isFrontProjectWindow(frame); }
  static bool showTab(ui::WxProjectFrame& frame) {
    frame.Activate();
    return pumpUntil([&] { return isFront(frame); });
  }
  // The copy command of the active project window, the dialog answered by `steps`.
  void runCopy(const std::function<void(wxDialog*)>& steps) {
    WhenModal modal(steps);
    ASSERT_TRUE(app().router()->run(cmd::kCopyToProject));
    EXPECT_TRUE(modal.ran());
  }
};

TEST_P(CopyingSections, IntoAnOpenProjectByAClickInItsListInTheOtherTab) {
  const std::string source = makeSource();
  const std::string target = makeTarget();
  ASSERT_NE(startInProjectWindow({GetParam().flag, source}), nullptr);
  ASSERT_TRUE(app().core()->openDocumentFile(target));
  ui::WxProjectFrame* from = frameOf(source);
  ui::WxProjectFrame* to = frameOf(target);
  ASSERT_TRUE(from && to);
  // The second project's window comes to the front as it opens, and its opening ends;
  // then the user goes back.
  ASSERT_TRUE(pumpUntil([&] { return isFront(*to); }));
  ASSERT_TRUE(settle());
  // The user clicks a section of the source's list (its view becomes the active one) and
  // adds another to the selection.
  wxUIActionSimulator input;
  ui::WxProjectList& sourceList = *from->listView()->list();
  const int firstRow = listRowOf(sourceList, "01 10 00");
  ASSERT_TRUE(showTab(*from));
  clickListRow(input, sourceList, firstRow);
  ASSERT_TRUE(pumpUntil([&] { return isFront(*from) && sourceList.isRowSelected(firstRow); }));
  selectRows(*from, {"09 91 00"});

  runCopy([&](wxDialog* d) {
    EXPECT_EQ(utf8(d->GetTitle()), GetParam().caption);
    // It opens for a new project: both options on and fixed.
    EXPECT_TRUE(on(d, ids::kNewProject));
    EXPECT_TRUE(on(d, ids::kHeaderCheckOn));
    EXPECT_TRUE(on(d, ids::kFormatCheckOn));
    for (int id : {ids::kHeaderCheckOn, ids::kHeaderCheckOff, ids::kFormatCheckOn, ids::kFormatCheckOff})
      EXPECT_FALSE(enabled(d, id)) << id;
    // Every label whole, once the dialog is laid out on the screen.
    pumpUntilPasses([&] {
      for (int id :
           {ids::kModeFirst, ids::kModeSecond, ids::kModeThird, ids::kIncludeStructured, ids::kNewProject,
            ids::kOpenProject, ids::kHeaderCheckOn, ids::kHeaderCheckOff, ids::kFormatCheckOn, ids::kFormatCheckOff}) {
        wxWindow* w = d->FindWindow(id);
        EXPECT_FALSE(w->GetLabel().empty()) << id;
        EXPECT_GE(w->GetSize().x, w->GetBestSize().x) << utf8(w->GetLabel());
      }
    });
    EXPECT_FALSE(saveWindowShot(d, std::string("copy_to_project_") + GetParam().name).empty());
    // An open project: both off, and free.
    click(d, ids::kOpenProject, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(on(d, ids::kHeaderCheckOff));
    EXPECT_TRUE(on(d, ids::kFormatCheckOff));
    for (int id : {ids::kHeaderCheckOn, ids::kHeaderCheckOff, ids::kFormatCheckOn, ids::kFormatCheckOff})
      EXPECT_TRUE(enabled(d, id)) << id;
    EXPECT_FALSE(saveWindowShot(d, std::string("copy_to_project_open_") + GetParam().name).empty());
    click(d, wxID_OK, wxEVT_BUTTON);
  });
  ui::CMainFrame& core = *app().core()->mainFrame();
  ASSERT_EQ(core.dragInProgress, 1);
  EXPECT_EQ(core.dragSourceKind, 0);
  EXPECT_EQ(core.dragSectionHandle.value, slotOf(*from));
  EXPECT_TRUE(ui::copyDragCursor().shown());

  // The user switches to the other project's tab and clicks a row of its list.
  ASSERT_TRUE(showTab(*to));
  ui::WxProjectList& list = *to->listView()->list();
  clickListRow(input, list, listRowOf(list, "26 05 00"));
  ASSERT_TRUE(pumpUntil([&] { return core.dragInProgress == 0; }));

  EXPECT_EQ(numbersIn(slotOf(*to)), (std::vector<std::string>{"01 10 00", "09 91 00", "26 05 00"}));
  EXPECT_TRUE(pumpUntil([&] { return listRowOf(list, "01 10 00") >= 0 && listRowOf(list, "09 91 00") >= 0; }));
  EXPECT_LT(listRowOf(list, "03 30 00"), 0);
  EXPECT_EQ(numbersIn(slotOf(*from)).size(), 3u);
  EXPECT_FALSE(ui::copyDragCursor().shown());
  EXPECT_TRUE(pumpUntil([&] { return utf8(app().mainFrame()->paneText(0)) == std::string("2") + GetParam().copied; }));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("copy_received_") + GetParam().name).empty());
}

TEST_P(CopyingSections, AClickBackInTheSourceListEndsTheDragWithoutACopy) {
  const std::string source = makeSource();
  ui::WxProjectFrame* from = startInProjectWindow({GetParam().flag, source});
  ASSERT_NE(from, nullptr);
  selectRows(*from, {"03 30 00"});
  runCopy([&](wxDialog* d) {
    click(d, ids::kOpenProject, wxEVT_RADIOBUTTON);
    // F1 asks for the dialog's help topic.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(d);
    d->ProcessWindowEvent(key);
    click(d, wxID_OK, wxEVT_BUTTON);
  });
  EXPECT_TRUE(pumpUntil([&] { return !helpTopics().empty(); }));
  EXPECT_EQ(helpTopics(), std::vector<int>{ids::kHelpTopic});
  ui::CMainFrame& core = *app().core()->mainFrame();
  ASSERT_EQ(core.dragInProgress, 1);
  ui::WxProjectList& list = *from->listView()->list();
  wxUIActionSimulator input;
  clickListRow(input, list, listRowOf(list, "01 10 00"));
  ASSERT_TRUE(pumpUntil([&] { return core.dragInProgress == 0; }));
  EXPECT_EQ(numbersIn(slotOf(*from)).size(), 3u);
  EXPECT_FALSE(ui::copyDragCursor().shown());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_P(CopyingSections, IntoANewProjectThatOpensWithTheSectionsListed) {
  const std::string source = makeSource();
  ui::WxProjectFrame* from = startInProjectWindow({GetParam().flag, source});
  ASSERT_NE(from, nullptr);
  selectRows(*from, {"03 30 00", "09 91 00"});
  runCopy([&](wxDialog* d) { click(d, wxID_OK, wxEVT_BUTTON); });
  ui::WxProjectFrame* made = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    made = ui::WxProjectFrame::activeIn(app().mainFrame());
    return made && made != from && made->IsShownOnScreen();
  }));
  EXPECT_EQ(numbersIn(slotOf(*made)), (std::vector<std::string>{"03 30 00", "09 91 00"}));
  ui::WxProjectList& list = *made->listView()->list();
  EXPECT_TRUE(pumpUntil([&] { return listRowOf(list, "03 30 00") >= 0 && listRowOf(list, "09 91 00") >= 0; }));
  EXPECT_EQ(app().core()->mainFrame()->dragInProgress, 0);
  EXPECT_TRUE(pumpUntil([&] { return utf8(app().mainFrame()->paneText(0)) == std::string("2") + GetParam().copied; }));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("copy_new_project_") + GetParam().name).empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CopyingSections,
                         ::testing::Values(Language{"en", "-e", "Copy to Project", " section(s) copied"},
                                           Language{"fr", "-f", "Copier dans un projet", " section(s) copiée(s)"}),
                         [](const ::testing::TestParamInfo<Language>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
