// The pictures the user guide and the README show, made from the program as a user sees
// it: the demonstration project in its window with a section in the viewer, its property
// sheet and its section header editor, in each language. Each picture is saved as guide-*.png into
// build/test-artifacts/, which scripts/update-guide-images copies into docs/images/; a
// picture the pages link that no case here makes fails, so a page never shows a window
// nobody looks at any more.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_division_tree.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/reports/wx_html_form_view.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "tests/gui/gui_support.hpp"

#ifndef ZEQ_FIXTURES_DIR
#define ZEQ_FIXTURES_DIR "tests/fixtures"
#endif
#ifndef ZEQ_BUILT_DATA_DIR
#define ZEQ_BUILT_DATA_DIR "data"
#endif

namespace zeq::gui_testing {
namespace {

// The source tree's top folder, two above the fixtures.
const std::filesystem::path kSourceTop = std::filesystem::path(ZEQ_FIXTURES_DIR).parent_path().parent_path();

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The guide pictures the pages link ("images/guide-NAME-en.png"), by name without the
// folder and extension.
std::set<std::string> linkedPictures() {
  std::set<std::string> names;
  const std::string lead = "images/guide-";
  for (const auto* page : {"README.md", "docs/user-guide.md"}) {
    const std::string text = fileText(kSourceTop / page);
    EXPECT_FALSE(text.empty()) << page;
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
      const std::size_t name = at + std::string("images/").size();
      std::size_t end = name;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
      const std::string found = text.substr(name, end - name);
      if (text.compare(end, 4, ".png") == 0) names.insert(found);
    }
  }
  return names;
}

// The first item of the tree that has no items below it: a section, or a version of one.
wxTreeItemId firstLeaf(wxTreeCtrl& tree, const wxTreeItemId& from) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie)) {
    if (!tree.ItemHasChildren(child)) return child;
    if (const wxTreeItemId leaf = firstLeaf(tree, child); leaf.IsOk()) return leaf;
  }
  return {};
}

struct Language {
  const char* name;
  const char* flag;
  const char* demoProject;
};

class UserGuidePictures : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~UserGuidePictures() override { settle(); }

  // Saves the window's picture under the guide's name and keeps the name.
  void shoot(wxWindow* window, const std::string& name) {
    const std::string full = "guide-" + name + "-" + GetParam().name;
    if (!saveWindowShot(window, full).empty()) {
      made_.insert(full);
    } else {
      ADD_FAILURE() << "no picture " << full;
    }
  }
  std::set<std::string> made_;
};

TEST_P(UserGuidePictures, MakesEveryPictureThePagesShow) {
  // A copy of the demonstration project, so that the build's own stays as it was made.
  const std::filesystem::path project = scratch / GetParam().demoProject;
  std::filesystem::copy_file(std::filesystem::path(ZEQ_BUILT_DATA_DIR) / GetParam().demoProject, project);
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, project.string()});
  ASSERT_NE(frame, nullptr);
  ui::WxMainFrame* main = app().mainFrame();
  ui::WxHTMLFormView* pane = frame->pageWindow();
  wxTreeCtrl* tree = frame->treeWindow();
  ASSERT_TRUE(main && pane && tree);

  // The project property sheet, opened while the section list is the active pane, as its
  // command asks.
  bool sheetShown = false;
  {
    WhenModal steps([&](wxDialog* dialog) {
      sheetShown = true;
      EXPECT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
      shoot(dialog, "project-sheet");
      dialog->EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(app().router()->run(cmd::kProjectProperties));
  }
  EXPECT_TRUE(sheetShown);

  // A section chosen in the tree, as the user chooses one, shows its page in the viewer.
  wxTreeItemId section;
  ASSERT_TRUE(pumpUntil([&] { return (section = firstLeaf(*tree, tree->GetRootItem())).IsOk(); }));
  ASSERT_TRUE(pumpUntil([&] { return !utf8(pane->browser()->ToText()).empty(); }));
  const std::string startPage = utf8(pane->browser()->ToText());
  tree->SelectItem(section);
  wxTreeEvent chosen(wxEVT_TREE_SEL_CHANGED, tree, section);
  tree->ProcessWindowEvent(chosen);
  ASSERT_TRUE(pumpUntil([&] {
    const std::string text = utf8(pane->browser()->ToText());
    return !pane->shownPage().empty() && !text.empty() && text != startPage;
  })) << utf8(tree->GetItemText(section));
  shoot(main, "project-window");

  // The header command opens the section header editor over the project window.
  wxCommandEvent header(wxEVT_MENU, main->windowIdOf(cmd::kHeaderWindow));
  main->ProcessWindowEvent(header);
  auto* editor = dynamic_cast<wxFrame*>(frame->listView()->core()->headerDocument);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->IsShownOnScreen(); }));
  shoot(editor, "header-editor");

  // Each picture is of one language, so that each language's case makes its own.
  const std::string language = std::string("-") + GetParam().name;
  for (const std::string& linked : linkedPictures()) {
    EXPECT_TRUE(linked.ends_with("-en") || linked.ends_with("-fr")) << linked << ".png names no language";
    if (linked.ends_with(language)) {
      EXPECT_TRUE(made_.count(linked)) << "the pages show " << linked << ".png, which no case here makes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, UserGuidePictures,
                         ::testing::Values(Language{"en", "-e", "ZEQPDemo.spp"}, Language{"fr", "-f", "PLWPDemo.spp"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
