// A link to another project in the running program, in each language: linked through its
// dialog, saved, closed and opened again, the project opens the linked one read-only
// beside it and its row shows it open; a double-click on the row says which project it
// links to and hands no editor the link's stored path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/editing/section_opening.hpp"
#include "app/project_window/list_order.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/section_commands/external_section_properties.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/add_link_to_project.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

namespace link = ui::link_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

constexpr int kLinkedProjectOpenImage = 17;
constexpr int kNoLinkedSlot = 0xFFFF;

struct Language {
  const char* flag;
  const char* name;     // of the screenshots
  const char* history;  // the link row's History
};

class LinkedProjects : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~LinkedProjects() override { settle(); }

  ZEQPIO& store() { return app().context()->store(); }
  std::vector<ui::WxProjectDocument*> documents() { return app().documents()->projectDocuments(); }
  // The project window in front once its section list is there.
  ui::WxProjectFrame* frontWindow() {
    ui::WxProjectFrame* frame = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      frame = ui::WxProjectFrame::activeIn(app().mainFrame());
      return frame && frame->IsShownOnScreen() && frame->listView() && frame->listView()->core();
    }));
    return frame;
  }
  // The link sections of the project in `slot`.
  std::vector<SectionHandle> links(int slot) {
    std::vector<SectionHandle> out;
    forEachSection(store(), slot, [&](SectionHandle h, const SectionEntry& e) {
      if (e.desc.kind == ui::kLinkKind) out.push_back(h);
    });
    return out;
  }
  static int rowOfSection(const ui::PFileViewers& filler, int slot, SectionHandle h) {
    for (int row = 0; row < filler.rowCount(); ++row)
      if (!filler.rowKey(row).isHeading() && filler.rowKey(row).handleIn(slot) == h) return row;
    return -1;
  }
  std::string statusText() {
    wxStatusBar* bar = app().mainFrame()->GetStatusBar();
    return bar ? utf8(bar->GetStatusText(0)) : std::string();
  }

  wxUIActionSimulator input;
};

INSTANTIATE_TEST_SUITE_P(Languages, LinkedProjects,
                         ::testing::Values(Language{"-e", "en", "Project"}, Language{"-f", "fr", "Projet"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(LinkedProjects, ALinkComesBackWithTheProjectAndItsRowOpensNoEditor) {
  const Language& language = GetParam();
  const std::string annex = makeNativeProject("annex.spp");
  const std::string tower = makeProject("tower.spp");
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, tower});
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return frame->listView() && frame->listView()->core(); }));
  frame->core().setActiveView(ui::PaneKind::projectList);

  // Link Another Project…, as the user fills its dialog.
  {
    WhenModal steps([&](wxDialog* dialog) {
      auto* file = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(link::kProjectFile));
      auto* title = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(link::kTitle));
      ASSERT_TRUE(file && title);
      EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog->FindWindow(link::kAbsolute))->GetValue());
      file->SetValue(wxString::FromUTF8(annex));
      title->SetValue("Annex");
      click(dialog, wxID_OK, wxEVT_BUTTON);
    });
    ASSERT_TRUE(app().router()->run(cmd::kLinkProject));
    EXPECT_TRUE(steps.ran());
  }
  const int first = frame->listView()->core()->slot();
  ASSERT_EQ(links(first).size(), 1u);
  ASSERT_TRUE(app().router()->run(cmd::kFileSave));
  ASSERT_TRUE(app().router()->run(cmd::kFileClose));
  ASSERT_TRUE(pumpUntil([&] { return documents().empty(); }));
  // The close gave the linked project back with its own.
  for (int s = 1; s <= ZEQPIO::kSlots; ++s) EXPECT_NE(store().checkSlot(s), 0) << "slot " << s << " still open";

  // Opened again: the linked project is open beside it, read-only, tied to the link.
  ASSERT_TRUE(app().core()->openDocumentFile(tower));
  frame = frontWindow();
  ASSERT_NE(frame, nullptr);
  frame->core().setActiveView(ui::PaneKind::projectList);
  ui::WxProjectListView& view = *frame->listView();
  const int slot = view.core()->slot();
  const std::vector<SectionHandle> link = links(slot);
  ASSERT_EQ(link.size(), 1u);
  const int linked = store().getLinkedProjectSlot(link[0]);
  ASSERT_NE(linked, kNoLinkedSlot);
  ASSERT_EQ(store().checkSlot(linked), 0);
  EXPECT_EQ(store().slot(linked).path, annex);
  EXPECT_TRUE(store().slot(linked).readOnlyOpen());
  EXPECT_EQ(store().slot(linked).linkRefCount, 1);
  // Its row says so: the open linked project's image and its history word.
  ui::WxProjectList& list = *view.list();
  const int row = rowOfSection(*view.core()->filler, slot, link[0]);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(pumpUntil([&] { return list.shownImage(row) == kLinkedProjectOpenImage; })) << list.shownImage(row);
  EXPECT_EQ(utf8(list.shownText(row, ui::kHistoryColumn)), language.history);
  EXPECT_EQ(utf8(list.shownText(row, ui::kTitleColumn)), "Annex");

  // A double-click on the row, as the user gives it: the status bar names the linked
  // project, and no editing run starts on the link's text.
  const std::string told = app().bundle()->strings().format(ui::kLinkedProjectOpenStatus, {"annex.spp"});
  // The reopened window settles where it stands first: the user clicks what is shown.
  clickListRow(input, list, row);
  ASSERT_TRUE(pumpUntil([&] { return list.isRowSelected(row); }));
  doubleClickListRow(input, list, row);
  EXPECT_TRUE(pumpUntil([&] { return statusText() == told; })) << statusText();
  EXPECT_TRUE(editingRunFiles().empty());
  EXPECT_EQ(store().getLoadedSectionText(link[0]), nullptr);
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("linked_project_row-") + language.name).empty());
}

}  // namespace
}  // namespace zeq::gui_testing
