// The section viewer in the project window, used as its user uses it: a section's dated
// version selected in the division tree shows its page (accented words included), the
// compare box shows it compared with its original, the root shows the start page; and the
// stand-alone HTML view on its own. Screenshots of the page pane in each language.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/treectrl.h>

#include "app/shell/application.hpp"
#include "app/project_window/wx_division_tree.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/reports/wx_html_form_view.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/row_key.hpp"
#include "app/project_window/wx_project_list_view.hpp"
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

// What a shot of a compared page shows of its revision marks. The deleted text's colour
// is #800080 inside the strike, so a browser draws the line in the strike's own (the
// page's text) colour through the purple glyphs; the added text is #006600. Glyph edges
// blend the colours with the white page.
struct RevisionMarks {
  int lineRun = 0;      // the longest horizontal run of ink in the deleted text's rows
  int purpleAbove = 0;  // deletion-coloured pixels above that run, in its line
  int purpleBelow = 0;  // and below it
  int green = 0;        // added-colour pixels
  int greenRun = 0;     // the longest horizontal run of the added colour

  // A line through the text crosses the glyphs: a good part of them lies below it. An
  // underline has only the descenders below.
  bool deletedStruckThrough() const { return lineRun >= 60 && purpleBelow * 5 >= (purpleAbove + purpleBelow); }
  bool addedGreenUnlined() const { return green >= 50 && greenRun < 40; }
};

RevisionMarks revisionMarksIn(const std::string& png) {
  RevisionMarks marks;
  wxImage image;
  if (png.empty() || !image.LoadFile(png, wxBITMAP_TYPE_PNG) || !image.IsOk()) return marks;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const unsigned char* data = image.GetData();
  auto at = [&](int x, int y) {
    return data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
  };
  auto purple = [&](int x, int y) {
    const unsigned char* p = at(x, y);
    return p[0] > 100 && p[2] > 100 && std::abs(p[0] - p[2]) < 40 && p[1] + 50 < p[0];
  };
  auto green = [&](int x, int y) {
    const unsigned char* p = at(x, y);
    return p[1] > 60 && p[1] > p[0] + 40 && p[1] > p[2] + 40;
  };
  auto ink = [&](int x, int y) {
    const unsigned char* p = at(x, y);
    return std::max({p[0], p[1], p[2]}) < 200 && !green(x, y);
  };
  const auto rows = static_cast<std::size_t>(h);
  std::vector<int> inkRuns(rows, 0);
  std::vector<int> purpleCount(rows, 0);
  for (int y = 0; y < h; ++y) {
    int run = 0;
    int greenRun = 0;
    for (int x = 0; x < w; ++x) {
      run = ink(x, y) ? run + 1 : 0;
      greenRun = green(x, y) ? greenRun + 1 : 0;
      if (purple(x, y)) ++purpleCount[static_cast<std::size_t>(y)];
      if (greenRun) ++marks.green;
      inkRuns[static_cast<std::size_t>(y)] = std::max(inkRuns[static_cast<std::size_t>(y)], run);
      marks.greenRun = std::max(marks.greenRun, greenRun);
    }
  }
  // Only rows of the deleted text or next to it count: the line of another text is not its.
  auto nearPurple = [&](int y) {
    for (int d = -3; d <= 3; ++d)
      if (y + d >= 0 && y + d < h && purpleCount[static_cast<std::size_t>(y + d)] > 0) return true;
    return false;
  };
  int line = -1;
  for (int y = 0; y < h; ++y)
    if (nearPurple(y) && (line < 0 || inkRuns[static_cast<std::size_t>(y)] > inkRuns[static_cast<std::size_t>(line)]))
      line = y;
  if (line < 0) return marks;
  marks.lineRun = inkRuns[static_cast<std::size_t>(line)];
  // The line may be more than one row thick.
  const int longRun = std::max(marks.lineRun / 2, 1);
  int top = line;
  while (top > 0 && inkRuns[static_cast<std::size_t>(top - 1)] >= longRun) --top;
  int bottom = line;
  while (bottom + 1 < h && inkRuns[static_cast<std::size_t>(bottom + 1)] >= longRun) ++bottom;
  for (int y = top - 1; y >= 0 && purpleCount[static_cast<std::size_t>(y)] > 0; --y)
    marks.purpleAbove += purpleCount[static_cast<std::size_t>(y)];
  for (int y = bottom + 1; y < h && purpleCount[static_cast<std::size_t>(y)] > 0; ++y)
    marks.purpleBelow += purpleCount[static_cast<std::size_t>(y)];
  return marks;
}

class SectionViewer : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~SectionViewer() override { settle(); }

  // A section (code page 437: "B\x82ton coul\x82") and the version edited from it.
  std::string makeProject() {
    const std::string path = scratch / "works.spp";
    ZEQPIO store;
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, 0, 0, path, true), 0);
    SectionHandle original;
    SectionHandle edited;
    const std::string head = line("SECTION 03 30 00") + line("CAST-IN-PLACE CONCRETE") + line("");
    EXPECT_EQ(store.addSectionWithText(made,
                                       zeq::testing::description("033000", "Cast-in-Place Concrete", state::kNormal),
                                       head + line("PART 1  GENERAL") + line("") + std::string(1, '\x01') +
                                           ".1  B\x82ton coul\x82 en place.\r\n",
                                       original, nullptr, nullptr),
              0);
    EXPECT_EQ(store.addSectionWithText(made,
                                       zeq::testing::description("033000", "Cast-in-Place Concrete", state::kNormal),
                                       head + line("PART 1  GENERAL") + line("") + std::string(1, '\x01') +
                                           ".1  B\x82ton coul\x82 en place, arm\x82.\r\n" + std::string(1, '\x01') +
                                           ".2  Coffrages nouveaux.\r\n",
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
  }

  void click(wxCheckBox& box) {
    box.SetValue(!box.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
    event.SetEventObject(&box);
    event.SetInt(box.GetValue() ? 1 : 0);
    box.ProcessWindowEvent(event);
  }

  SectionHandle edited_;
};

TEST_P(SectionViewer, ASelectedVersionShowsItsPageAndItsComparison) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeProject()});
  ASSERT_NE(frame, nullptr);
  ui::WxHTMLFormView* pane = frame->pageWindow();
  ui::WxDivisionTree* tree = frame->treeWindow();
  ASSERT_TRUE(pane && tree && frame->treeView());
  ASSERT_TRUE(pumpUntil([&] {
    return utf8(pane->browser()->ToText()).find(GetParam().startWords) != std::string::npos;
  })) << utf8(pane->browser()->ToText());
  EXPECT_FALSE(pane->compareBox()->GetLabel().empty());

  // Compare off first, then the user's click turns it on.
  pane->compareBox()->SetValue(false);
  const wxTreeItemId item = itemOf(*frame, edited_, true);
  ASSERT_TRUE(item.IsOk());
  select(*tree, item);
  ASSERT_TRUE(pumpUntil([&] { return !pane->shownPage().empty(); }));
  std::string text;
  EXPECT_TRUE(pumpUntil([&] {
    text = utf8(pane->browser()->ToText());
    return text.find("B\xC3\xA9ton coul\xC3\xA9 en place, arm\xC3\xA9") != std::string::npos;
  })) << text;
  EXPECT_EQ(testing_support::readFile(pane->shownPage()).find("color="), std::string::npos);

  const std::string plainPage = pane->shownPage();
  click(*pane->compareBox());
  ASSERT_TRUE(pumpUntil([&] { return pane->shownPage() != plainPage; }));
  const std::string compared = testing_support::readFile(pane->shownPage());
  EXPECT_NE(compared.find("<font color=\"#006600\">"), std::string::npos) << compared;
  EXPECT_TRUE(pumpUntil([&] { return !std::filesystem::exists(plainPage); }));
  // The engine draws the page in its own time.
  EXPECT_TRUE(
      pumpUntil([&] { return notBlank(saveWindowShot(pane, std::string("section_viewer_") + GetParam().name)); }));

  // The root: the start page again.
  wxTreeItemIdValue cookie;
  select(*tree, tree->GetFirstChild(tree->GetRootItem(), cookie));
  EXPECT_TRUE(pumpUntil([&] {
    return utf8(pane->browser()->ToText()).find(GetParam().startWords) != std::string::npos;
  })) << utf8(pane->browser()->ToText());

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

// The compared page as the pane draws it: the deleted line struck through, the added
// lines green.
TEST_P(SectionViewer, TheComparisonStrikesTheDeletedLineThroughAndDrawsTheAddedInGreen) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeProject()});
  ASSERT_NE(frame, nullptr);
  ui::WxHTMLFormView* pane = frame->pageWindow();
  ui::WxDivisionTree* tree = frame->treeWindow();
  ASSERT_TRUE(pane && tree && frame->treeView());
  if (!pane->browser()->onBrowserEngine())
    GTEST_SKIP() << "this build's wx has no web view: wxHTML draws a strike as an underline";
  pane->compareBox()->SetValue(true);
  const wxTreeItemId item = itemOf(*frame, edited_, true);
  ASSERT_TRUE(item.IsOk());
  const int loadedBefore = pane->browser()->pagesLoaded();
  select(*tree, item);
  ASSERT_TRUE(pumpUntil([&] { return !pane->shownPage().empty(); }));
  const std::string page = testing_support::readFile(pane->shownPage());
  ASSERT_NE(page.find("<strike><font color=\"#800080\">"), std::string::npos) << page;
  ASSERT_NE(page.find("<font color=\"#006600\"><strong><em>"), std::string::npos) << page;
  ASSERT_TRUE(pumpUntil([&] { return pane->browser()->pagesLoaded() > loadedBefore; }));

  RevisionMarks marks;
  const std::string name = std::string("section_viewer_compare_") + GetParam().name;
  EXPECT_TRUE(pumpUntil([&] {
    marks = revisionMarksIn(saveWindowShot(pane->browser(), name));
    return marks.deletedStruckThrough() && marks.addedGreenUnlined();
  })) << "deleted text: longest line "
      << marks.lineRun << ", " << marks.purpleAbove << " pixels above it, " << marks.purpleBelow
      << " deletion-coloured pixels below; added colour: " << marks.green << " pixels, longest run " << marks.greenRun
      << " (see " << name << ".png)";
}

TEST_P(SectionViewer, TheStandAloneViewShowsTheStartPage) {
  ASSERT_EQ(start({GetParam().flag}), 0);
  const SystemPreferences& prefs = app().context()->sysio()->prefs;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "HTML view", wxDefaultPosition, wxSize(520, 360));
  auto* view = new ui::WxHTMLView(frame, prefs);
  frame->Show();
  view->initialUpdate();
  EXPECT_TRUE(pumpUntil([&] {
    return utf8(view->browser()->ToText()).find(GetParam().startWords) != std::string::npos;
  })) << utf8(view->browser()->ToText());
  EXPECT_TRUE(notBlank(saveWindowShot(view, std::string("html_view_") + GetParam().name)));
  frame->Destroy();
  EXPECT_TRUE(settle());
}

INSTANTIATE_TEST_SUITE_P(Languages, SectionViewer,
                         ::testing::Values(Language{"en", "-e", "Select a section"},
                                           Language{"fr", "-f", "Choisissez une section"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
