// The section viewer in the project window, used as its user uses it: a section's dated
// version selected in the division tree shows its page (accented words included), the
// compare box shows it compared with its original, the root shows the start page; and the
// stand-alone HTML view on its own. Screenshots of the page pane in each language.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/treectrl.h>

#include "app/application.hpp"
#include "app/wx_division_tree.hpp"
#include "app/wx_documents.hpp"
#include "app/wx_html_form_view.hpp"
#include "app/wx_project_frame.hpp"
#include "app/row_key.hpp"
#include "app/wx_project_list_view.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

std::string line(const std::string& text) { return std::string(1, '\0') + text + "\r\n"; }

struct Language {
  const char* name;
  const char* flag;
  const char* startWords;
};

// Whether the picture has more than one colour.
bool notBlank(const std::string& png) {
  wxImage image;
  if (png.empty() || !image.LoadFile(png, wxBITMAP_TYPE_PNG) || !image.IsOk()) return false;
  const unsigned char* p = image.GetData();
  const std::size_t n = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()) * 3;
  for (std::size_t i = 3; i < n; ++i)
    if (p[i] != p[i % 3]) return true;
  return false;
}

class SectionViewer : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~SectionViewer() override { pumpFor(100); }

  // A section (code page 437: "B\x82ton coul\x82") and the version edited from it.
  std::string makeProject() {
    const std::string path = scratch / "works.spp";
    ZEQPIO store;
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, 0, 0, path, true), 0);
    SectionHandle original;
    SectionHandle edited;
    const std::string head = line("SECTION 03 30 00") + line("CAST-IN-PLACE CONCRETE") + line("");
    EXPECT_EQ(store.addSectionWithText(made, zeq::testing::description("033000", "Cast-in-Place Concrete", state::kNormal),
                                       head + line("PART 1  GENERAL") + line("") +
                                           std::string(1, '\x01') + ".1  B\x82ton coul\x82 en place.\r\n",
                                       original, nullptr, nullptr),
              0);
    EXPECT_EQ(store.addSectionWithText(made, zeq::testing::description("033000", "Cast-in-Place Concrete", state::kNormal),
                                       head + line("PART 1  GENERAL") + line("") +
                                           std::string(1, '\x01') + ".1  B\x82ton coul\x82 en place, arm\x82.\r\n" +
                                           std::string(1, '\x01') + ".2  Coffrages nouveaux.\r\n",
                                       edited, nullptr, nullptr),
              0);
    SectionEntry& e = *store.getSectionRecord(edited);
    e.linkWord = static_cast<std::uint16_t>(0x8000 | original.position());
    e.desc.source.set(2026, 5, 6, 7, 8, 9);
    store.getSectionRecord(original)->desc.source.set(2025, 1, 2, 3, 4, 5);
    store.markSectionChanged(edited);
    store.markSectionChanged(original);
    EXPECT_EQ(store.closeProject(made), 0);
    edited_ = edited;
    return path;
  }

  // The tree item whose key names the section; with `version` its dated item.
  wxTreeItemId itemOf(ui::WxProjectFrame& frame, SectionHandle h, bool version) {
    ui::PFileViewers* filler = frame.treeView()->filler();
    if (!filler) return {};
    const auto& nodes = filler->treeNodes();
    for (std::size_t i = 0; i < nodes.size() && i < filler->treeItems.size(); ++i) {
      const bool dated = nodes[i].item.text.size() > 4 && nodes[i].item.text[4] == '/';
      if (ui::RowKey::unpack(nodes[i].key).sectionPosition != h.position() || dated != version) continue;
      return ui::WxDivisionTree::idOf(filler->treeItems[i]);
    }
    return {};
  }

  // Selects the item as the user does: the control's selection and its event.
  void select(ui::WxDivisionTree& tree, const wxTreeItemId& item) {
    tree.SelectItem(item);
    wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, &tree, item);
    tree.ProcessWindowEvent(event);
    pumpFor(200);
  }

  void click(wxCheckBox& box) {
    box.SetValue(!box.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
    event.SetEventObject(&box);
    event.SetInt(box.GetValue() ? 1 : 0);
    box.ProcessWindowEvent(event);
    pumpFor(200);
  }

  SectionHandle edited_;
};

TEST_P(SectionViewer, ASelectedVersionShowsItsPageAndItsComparison) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeProject()});
  ASSERT_NE(frame, nullptr);
  ui::WxHTMLFormView* pane = frame->pageWindow();
  ui::WxDivisionTree* tree = frame->treeWindow();
  ASSERT_TRUE(pane && tree && frame->treeView());
  ASSERT_TRUE(pumpUntil([&] { return utf8(pane->browser()->ToText()).find(GetParam().startWords) != std::string::npos; }))
      << utf8(pane->browser()->ToText());
  EXPECT_FALSE(pane->compareBox()->GetLabel().empty());

  // Compare off first, then the user's click turns it on.
  pane->compareBox()->SetValue(false);
  const wxTreeItemId item = itemOf(*frame, edited_, true);
  ASSERT_TRUE(item.IsOk());
  select(*tree, item);
  ASSERT_TRUE(pumpUntil([&] { return !pane->shownPage().empty(); }));
  const std::string text = utf8(pane->browser()->ToText());
  EXPECT_NE(text.find("B\xC3\xA9ton coul\xC3\xA9 en place, arm\xC3\xA9"), std::string::npos) << text;
  EXPECT_EQ(testing_support::readFile(pane->shownPage()).find("color="), std::string::npos);

  const std::string plainPage = pane->shownPage();
  click(*pane->compareBox());
  ASSERT_NE(pane->shownPage(), plainPage);
  const std::string compared = testing_support::readFile(pane->shownPage());
  EXPECT_NE(compared.find("<font color=\"#006600\">"), std::string::npos) << compared;
  EXPECT_FALSE(std::filesystem::exists(plainPage));
  pumpFor(300);
  EXPECT_TRUE(notBlank(saveWindowShot(pane, std::string("section_viewer_") + GetParam().name)));

  // The root: the start page again.
  wxTreeItemIdValue cookie;
  select(*tree, tree->GetFirstChild(tree->GetRootItem(), cookie));
  EXPECT_NE(utf8(pane->browser()->ToText()).find(GetParam().startWords), std::string::npos);

  // F1 in the tree opens its help topic.
  wxHelpEvent help(wxEVT_HELP, tree->GetId());
  help.SetEventObject(tree);
  tree->ProcessWindowEvent(help);
  EXPECT_EQ(helpTopics(), std::vector<int>{ui::ZEQTreeView::kHelpTopic});

  // The last page file goes with the window.
  const std::string last = frame->treeView()->pagePath();
  ASSERT_FALSE(last.empty());
  EXPECT_TRUE(std::filesystem::exists(last));
  frame->Close(true);
  ASSERT_TRUE(pumpUntil([&] { return !std::filesystem::exists(last); }));
}

TEST_P(SectionViewer, TheStandAloneViewShowsTheStartPage) {
  ASSERT_EQ(start({GetParam().flag}), 0);
  const SystemPreferences& prefs = app().context()->sysio()->prefs;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "HTML view", wxDefaultPosition, wxSize(520, 360));
  auto* view = new ui::WxHTMLView(frame, prefs);
  frame->Show();
  view->initialUpdate();
  pumpFor(300);
  EXPECT_NE(utf8(view->browser()->ToText()).find(GetParam().startWords), std::string::npos)
      << utf8(view->browser()->ToText());
  EXPECT_TRUE(notBlank(saveWindowShot(view, std::string("html_view_") + GetParam().name)));
  frame->Destroy();
  pumpFor(100);
}

INSTANTIATE_TEST_SUITE_P(Languages, SectionViewer,
                         ::testing::Values(Language{"en", "-e", "Select a section"},
                                           Language{"fr", "-f", "Choisissez une section"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
