// A section opened for editing from the project window's list, as the user opens one: a
// double-click on a structured master shows the filter dialog over the window (cancelled,
// nothing is stored), and a double-click on a native section starts the section editor on
// the run's index file; with no editor answering, the run ends with nothing checked out and
// no file behind. Screenshots of the filter shown from the list in each language.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/wx_section_filter.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::section_filter_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* name;
  const char* flag;
  const char* filterCaption;
};

class OpeningFromTheList : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The programs the run starts (the section editor) are recorded, never started.
  OpeningFromTheList() { shell::setCurrentShell(&shell); }
  ~OpeningFromTheList() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  // A project of a native section and a structured master; its path.
  std::string makeProject() {
    const std::string path = scratch / "works.spp";
    ZEQPIO store;
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, 0, 0, path, true), 0);
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(made, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                                       "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n", h,
                                       nullptr, nullptr),
              0);
    const std::string name = "masters/section_filtered.sgm";
    EXPECT_EQ(store.addSectionWithText(made,
                                       zeq::testing::description("055000", "Metal Fabrications", state::kNormal,
                                                                 texttype::kStructured),
                                       testing_support::readFixture("sgml/section_filtered.sgm"), h, &name, nullptr),
              0);
    EXPECT_EQ(store.closeProject(made), 0);
    return path;
  }

  // The program on the project, its list showing the structured sections too.
  ui::WxProjectFrame* openWindow() {
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeProject()});
    main = app().mainFrame();
    if (!frame) return nullptr;
    auto* structured = dynamic_cast<wxCheckBox*>(frame->listFormWindow()->FindWindow(1313));
    EXPECT_NE(structured, nullptr);
    if (structured && !structured->GetValue()) {
      click(structured, 8);
      // Checked, and the list refilled with the structured sections.
      EXPECT_TRUE(pumpUntil([&] { return structured->GetValue(); }));
      EXPECT_TRUE(settle());
    }
    slot = app().documents()->projectDocuments().at(0)->controller().slot;
    return frame;
  }

  void click(wxWindow* w, int dx) {
    const wxRect r = w->GetScreenRect();
    EXPECT_TRUE(movePointer(input, *w, {r.x + dx, r.y + r.height / 2}));
    input.MouseClick();
  }
  void doubleClickRow(ui::WxProjectList& list, int row) { doubleClickListRow(input, list, row); }
  static int rowOf(ui::WxProjectList& list, const std::string& number) { return listRowOf(list, number); }
  SectionHandle handleOf(ui::WxProjectFrame& frame, int row) {
    return frame.core().viewers->rowKey(row).handleIn(slot);
  }
  static std::vector<std::string> runFiles() { return editingRunFiles(); }
  static ui::WxSectFilterDialog* modalFilter() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<ui::WxSectFilterDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
  }

  ui::WxMainFrame* main = nullptr;
  int slot = 0;
  wxUIActionSimulator input;
};

TEST_P(OpeningFromTheList, AMasterShowsItsFilterAndANativeSectionStartsTheEditor) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = *frame->listView()->list();
  ZEQPIO& store = app().context()->store();
  const int masterRow = rowOf(list, "05 50 00");
  const int nativeRow = rowOf(list, "01 10 00");
  ASSERT_GE(masterRow, 0);
  ASSERT_GE(nativeRow, 0);
  const SectionHandle master = handleOf(*frame, masterRow);
  const SectionHandle native = handleOf(*frame, nativeRow);
  const int masterImage = list.shownImage(masterRow);
  const int nativeImage = list.shownImage(nativeRow);
  const int rows = list.rowCount();

  // The master: its filter comes up over the window, with the census the parser took of
  // it; the user looks and cancels.
  bool shown = false;
  std::string caption;
  int censusRows = 0;
  wxWindow* owner = nullptr;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ui::WxSectFilterDialog* d = modalFilter();
    if (!d || !d->IsShownOnScreen()) return;
    watch.Stop();
    caption = utf8(d->GetTitle());
    if (auto* census = wxDynamicCast(d->FindWindow(ids::kCensusList), wxListCtrl)) censusRows = census->GetItemCount();
    owner = wxGetTopLevelParent(d->GetParent());
    // The whole screen: the dialog reaches below the window it stands over.
    EXPECT_FALSE(saveScreenShot(std::string("section-filter-from-list-") + language.name).empty());
    EXPECT_FALSE(saveWindowShot(d, std::string("section-filter-from-list-dialog-") + language.name).empty());
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(d->FindWindow(wxID_CANCEL));
    d->FindWindow(wxID_CANCEL)->ProcessWindowEvent(cancel);
    shown = true;
  });
  wxTimer backstop;
  backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the filter was still open";
    if (ui::WxSectFilterDialog* d = modalFilter()) d->EndModal(wxID_CANCEL);
  });
  backstop.StartOnce(30000);
  watch.Start(50);
  doubleClickRow(list, masterRow);
  EXPECT_TRUE(pumpUntil([&] { return shown && !modalFilter(); }, 20000));
  backstop.Stop();
  watch.Stop();
  ASSERT_TRUE(shown);
  EXPECT_EQ(caption, language.filterCaption);
  EXPECT_EQ(censusRows, 16);
  EXPECT_EQ(owner, main);
  // Cancelled: no working section, nothing out, nothing said, the list as it was, once
  // whatever the cancel queued is handled.
  EXPECT_TRUE(settle());
  EXPECT_EQ(list.rowCount(), rows);
  EXPECT_EQ(store.getLoadedSectionText(master), nullptr);
  EXPECT_EQ(store.getProjectChangeState(slot), 0);
  EXPECT_EQ(list.shownImage(masterRow), masterImage);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  EXPECT_TRUE(runFiles().empty());

  // The native section: checked out for the section editor, which is started on the run's
  // index file (recorded here, so it never answers); the run ends as when the editor does
  // not answer, and gives the section back.
  const std::size_t runsBefore = shell.runs.size();
  doubleClickRow(list, rowOf(list, "01 10 00"));
  EXPECT_TRUE(pumpUntil([&] { return shell.runs.size() > runsBefore; }));
  EXPECT_TRUE(pumpUntil([&] { return store.openSectionDocument(native) == nullptr && runFiles().empty(); }, 30000));
  EXPECT_TRUE(settle());
  ASSERT_GT(shell.runs.size(), runsBefore);
  const auto& run = shell.runs[runsBefore];
  EXPECT_EQ(run.first.substr(run.first.rfind('/') + 1), "zeq-section-editor");
  ASSERT_EQ(run.second.size(), 1u);
  EXPECT_NE(run.second[0].find("/XKB"), std::string::npos) << run.second[0];
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  EXPECT_EQ(store.getLoadedSectionText(native), nullptr);
  EXPECT_EQ(list.shownImage(rowOf(list, "01 10 00")), nativeImage);
  EXPECT_TRUE(runFiles().empty()) << runFiles().at(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, OpeningFromTheList,
                         ::testing::Values(Language{"en", "-e", "Filter structured section 05 50 00"},
                                           Language{"fr", "-f",
                                                    "Section \xC3\xA0 structure tagg\xC3\xA9" "e 05 50 00"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
