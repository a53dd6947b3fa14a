// The list of contents as its user makes and reads it, in each language: Reports > Build
// the List of Contents, then the section viewer shows it as a table of number, title and
// pages (no layout directive in sight), the stand-in section editor prints it on pages in
// its columns, and Section > Export > For Word… writes it as a table too. The viewer's pane
// is screenshot into build/test-artifacts/.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <wx/treectrl.h>

#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/row_key.hpp"
#include "app/project_window/wx_division_tree.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/reports/list_of_contents.hpp"
#include "app/reports/wx_html_form_view.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/dir_select_dialog.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;
  std::uint8_t projectLanguage;
  const char* heading;  // the table's heading row, its blanks squeezed
  std::vector<std::string> buildPath, printPath, exportPath;
};

std::string line(const std::string& text) { return std::string(1, '\0') + text + "\r\n"; }

std::string headerLine(const std::string& left, const std::string& middle, const std::string& right) {
  std::string l = left;
  l.resize(26, ' ');
  l += middle;
  l.resize(72 - right.size(), ' ');
  return l + right;
}

// A native section whose header the build reads: the project's name over three lines.
std::string sectionText(const std::string& number, const std::string& title) {
  return zeq::testing::defaultFormatLineText() + line(headerLine("HARBOUR OFFICES", title, "Section " + number)) +
         line(headerLine("TENDER DOCUMENTS", "", "Page  1")) + line(headerLine("ZEQ EDITION 1", "", "2026/12/15")) +
         line("") + line("PART 1 - GENERAL");
}

// The folder picker of the run.
struct ChosenFolder final : ui::FolderBrowser {
  bool browse(const char*, const std::string&, std::string& chosen) override {
    chosen = folder;
    return true;
  }
  std::string folder;
};

// The text a line of blanks and words reads as with each run of blanks made one blank.
std::string squeezed(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class ListOfContents : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ListOfContents() { shell::setCurrentShell(&shell); }
  ~ListOfContents() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  std::string makeListProject(std::uint8_t language) {
    return makeProject("contents.spp", 0, 0, [language](ZEQPIO& store, int slot) {
      store.slot(slot).header->language = language;
      for (const auto& [number, shown, title] : {std::tuple{"033000", "03 30 00", "Cast-in-Place Concrete"},
                                                 std::tuple{"011000", "01 10 00", "Summary of Work"}}) {
        SectionHandle h;
        EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description(number, title, state::kNormal),
                                           sectionText(shown, title), h, nullptr, nullptr),
                  0);
        store.getSectionRecord(h)->desc.pageCount = std::string(number) == "011000" ? 2 : 12;
      }
    });
  }

  // The stand-in editor, scripted to handle every command as it does without a script, and
  // printing through a program that keeps the text of the PDF it is given.
  void usePrintingStandIn() {
    testing_support::writeFile(scratch / "editor.script", "# every command as the editor handles it\n");
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    const std::string program = scratch / "print.sh";
    // The pages' columns are 6.6 points wide: poppler reads each character into its column.
    testing_support::writeFile(program, "#!/bin/sh\npdftotext -fixed 6.6 \"$2\" - >> '" + printedPath() + "'\n");
    ::chmod(program.c_str(), 0700);
    useStandInEditor("--print-program '" + program + "'");
  }
  std::string printedPath() const { return scratch / "printed.txt"; }
  // The printed text with the page's left margin taken off: each line from column 1.
  std::string printed() const {
    const std::string text =
        testing_support::exists(printedPath()) ? testing_support::readFile(printedPath()) : std::string();
    std::vector<std::string> lines;
    std::size_t margin = std::string::npos;
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      const std::size_t first = lines.back().find_first_not_of(" \f");
      if (first != std::string::npos) margin = std::min(margin, first);
      at = end + 1;
    }
    std::string out;
    for (const std::string& l : lines) {
      const std::size_t first = l.find_first_not_of(" \f");
      out += (first == std::string::npos ? std::string() : l.substr(std::min(margin, l.size()))) + "\n";
    }
    return out;
  }

  static SectionHandle listOfContentsIn(ZEQPIO& store, int slot) {
    const DivisionTable& t = *store.slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) {
        const SectionEntry& e = t.records[d - 1]->entries[static_cast<std::size_t>(s - 1)];
        if ((e.desc.marks & markbit::kListOfContents) && !e.isRetired()) return SectionHandle::make(slot, d, s);
      }
    return SectionHandle::none();
  }

  wxTreeItemId treeItemOf(ui::WxProjectFrame& frame, SectionHandle h) {
    ui::PFileViewers* filler = frame.treeView()->filler();
    if (!filler) return {};
    const auto& nodes = filler->treeNodes();
    for (std::size_t i = 0; i < nodes.size() && i < filler->treeItems.size(); ++i)
      if (ui::RowKey::unpack(nodes[i].key).sectionPosition == h.position())
        return ui::WxDivisionTree::idOf(filler->treeItems[i]);
    return {};
  }

  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  ChosenFolder picker;
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Languages, ListOfContents,
    ::testing::Values(Language{"-e", "en", 0, "Section Title Pages", {"Reports", "Build the List of Contents"},
                               {"Section", "Print Section"}, {"Section", "Export", "For Word\u2026"}},
                      Language{"-f", "fr", 1, "Section Titre Pages", {"Rapports", "Construire la table des mati\u00e8res"},
                               {"Section", "Imprimer la section"}, {"Section", "Exporter", "Pour Word\u2026"}}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });
// clang-format on

TEST_P(ListOfContents, BuiltViewedPrintedAndExportedAsATable) {
  const Language& language = GetParam();
  const std::string project = makeListProject(language.projectLanguage);
  ui::WxStartOptions o = options({language.flag, project}, false);
  o.folders = &picker;
  ASSERT_EQ(app().startUp(o), 0);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ui::WxProjectFrame* frame = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    frame = ui::WxProjectFrame::activeIn(main);
    return frame && frame->IsShownOnScreen() && frame->listView() && frame->listView()->list() &&
           listRowOf(*frame->listView()->list(), "01 10 00") >= 0;
  }));
  main->SetSize(40, 30, 1100, 700);
  ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize().x > 600; }));
  usePrintingStandIn();
  ZEQPIO& store = app().context()->store();
  const int slot = frame->listView()->core()->slot();

  // Reports > Build the List of Contents.
  ASSERT_TRUE(runFromMenu(*frame, cmd::kListOfContents, language.buildPath));
  SectionHandle loc;
  ASSERT_TRUE(pumpUntil([&] {
    loc = listOfContentsIn(store, slot);
    return !loc.isNone() && listRowOf(*frame->listView()->list(), "00 01 11") >= 0;
  })) << (boxes.shown.empty() ? "no message" : boxes.shown.back());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);

  // The viewer: its tree item shows the page.
  ui::WxHTMLFormView* pane = frame->pageWindow();
  ui::WxDivisionTree* tree = frame->treeWindow();
  ASSERT_TRUE(pane && tree);
  ASSERT_TRUE(pumpUntil([&] { return treeItemOf(*frame, loc).IsOk(); }));
  const wxTreeItemId item = treeItemOf(*frame, loc);
  tree->SelectItem(item);
  wxTreeEvent selected(wxEVT_TREE_SEL_CHANGED, tree, item);
  tree->ProcessWindowEvent(selected);
  ASSERT_TRUE(pumpUntil([&] {
    return !pane->shownPage().empty() && utf8(pane->browser()->ToText()).find("Summary of Work") != std::string::npos;
  })) << utf8(pane->browser()->ToText());
  const std::string page = testing_support::readFile(pane->shownPage());
  const std::string shown = utf8(pane->browser()->ToText());
  for (const char* directive : {"$TABLE", "$COLS", "$END"}) {
    EXPECT_EQ(page.find(directive), std::string::npos) << directive << "\n" << page;
    EXPECT_EQ(shown.find(directive), std::string::npos) << directive << "\n" << shown;
  }
  EXPECT_NE(page.find("<table class=\"layout\""), std::string::npos) << page;
  for (const char* cell : {">01&nbsp;10&nbsp;00</td>", ">Summary of Work</td>", ">2</td></tr>",
                           ">03&nbsp;30&nbsp;00</td>", ">Cast-in-Place Concrete</td>", ">12</td></tr>"})
    EXPECT_NE(page.find(cell), std::string::npos) << cell << "\n" << page;
  // The picture once the window has its size and the pane its share of it.
  EXPECT_TRUE(pumpUntil([&] { return pane->GetScreenRect().width > 200 && pane->GetScreenRect().height > 200; }));
  EXPECT_FALSE(saveWindowShot(pane, std::string("list_of_contents-") + language.name).empty());
  EXPECT_FALSE(saveWindowShot(main, std::string("list_of_contents_window-") + language.name).empty());

  // Section > Print Section: the stand-in prints the rows in their columns.
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "00 01 11");
  ASSERT_GE(row, 0);
  for (int r = 0; r < list.rowCount(); ++r) list.setRowSelected(r, r == row);
  ASSERT_EQ(frame->listView()->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
  ASSERT_TRUE(runFromMenu(*frame, cmd::kPrintSection, language.printPath));
  // A backstop, not a timing.
  ASSERT_TRUE(pumpUntil([&] { return printed().find("Cast-in-Place Concrete") != std::string::npos; }, 60000))
      << printed();
  const std::string text = printed();
  EXPECT_EQ(text.find('$'), std::string::npos) << text;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const auto rowOf = [&](const std::string& start) -> std::string {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return {};
  };
  // The title from column 12, the pages right-aligned under "Pages", on the last column.
  const std::string first = rowOf("01 10 00");
  ASSERT_EQ(first.size(), 72u) << text;
  EXPECT_EQ(first.substr(11, 15), "Summary of Work");
  EXPECT_EQ(first.substr(70), " 2");
  EXPECT_EQ(rowOf("03 30 00").substr(70), "12") << text;
  EXPECT_EQ(rowOf("Section ").size(), 72u) << text;
  EXPECT_FALSE(rowOf("Section ").empty()) << text;
  EXPECT_EQ(squeezed(rowOf("Section ")), language.heading);

  // Section > Export > For Word…: the table in cells there too.
  const fs::path words = scratch / "words";
  fs::create_directories(words);
  picker.folder = words.string();
  ASSERT_TRUE(runFromMenu(*frame, cmd::kExportForWord, language.exportPath));
  std::string rtf;
  for (const auto& e : fs::directory_iterator(words)) rtf = testing_support::readFile(e.path());
  ASSERT_FALSE(rtf.empty()) << (boxes.shown.empty() ? "no message" : boxes.shown.back());
  EXPECT_EQ(rtf.find('$'), std::string::npos);
  EXPECT_NE(rtf.find("Summary of Work\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("\\trowd \\trleft0\\cellx"), std::string::npos);
}

}  // namespace
}  // namespace zeq::gui_testing
