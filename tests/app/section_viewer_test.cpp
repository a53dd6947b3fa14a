/*
 * Tests the rendering of a project section to an HTML page file and the tree view that shows that
 * page in a pane. The fixture stores sections in a temporary project, links them into version
 * chains and finds their tree items. Tests then either select an item, which sends the page
 * through the tree view to a recording pane, or call the renderer directly and read the file it
 * leaves. Both routes share the fixture's store, preferences and filler, so records changed in
 * place affect the next render. The last tests need no project and cover the form layout and the
 * choice of start page.
 */
#include "app/reports/section_viewer.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/project_window/row_key.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/section_files.hpp"
#include "tests/support/files.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch.hpp"
#include "tests/support/xmllint.hpp"
#include "tests/text/html_check.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using testing::SectionFields;
using testing::textLine;

// Stands in for the window's pane and keeps what it was told to show, in order: the word "start"
// for the start page, otherwise the file path. A test can thus check both the number and the
// sequence of page changes.
struct RecordingPane final : PagePanePort {
  void showStartPage() override { shown.push_back("start"); }
  void showPage(const std::string& path) override { shown.push_back(path); }
  bool compareChecked() const override { return compare; }
  std::vector<std::string> shown;
  bool compare = false;
};

// A native section of the test's own words below the header.
std::string sectionWith(const std::string& words) {
  return testing::nativeSection("Section 03300") + textLine('\x01', ".2  " + words);
}

// Our tag balance, then xmllint's HTML parser, which exits 0 even on errors: any message
// on its standard error fails.
void expectValidPage(const std::string& page) {
  EXPECT_EQ(test_support::checkHtmlBalance(page), "");
  // Without xmllint on the machine only the tag balance is checked, and the test still passes.
  if (!testing_support::haveXmllint()) return;
  const testing_support::ScratchDir scratch("zeq-viewer-page");
  const std::string file = scratch / "page.htm";
  testing_support::writeFile(file, page);
  const testing_support::ToolRun r = testing_support::runXmllint(scratch, {"--html", "--noout", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// The base fixture is built first, so its services and filler already exist when the constructor
// hands them to the tree. The filler stays owned by the base; the tree gets a plain pointer.
class SectionViewer : public testing::ProjectWithView {
 protected:
  SectionViewer() : tree(services(), &pane) { tree.setFiller(filler.get()); }

  SectionHandle section(SectionFields f, const std::string& words) {
    // Class 3 is stored as 4, and other values pass through unchanged. The fields are taken by
    // value, so the caller's copy keeps its class.
    f.cls = f.cls == 3 ? 4 : f.cls;
    const SectionHandle h = add(f);
    EXPECT_EQ(store().storeSectionTextRecord(h, nullptr, sectionWith(words), nullptr, nullptr), 0);
    return h;
  }
  SectionHandle section(const std::string& words) { return section(SectionFields("03300"), words); }
  // `newer` was made from `older`.
  void madeFrom(SectionHandle newer, SectionHandle older) {
    // chain takes the older section first, the reverse of this helper's own order. The links are
    // rebuilt afterwards so that they reflect the new chain.
    chain(older, newer);
    store().rebuildSectionLinks(slot);
  }
  void refresh() { filler->refreshViewers(0, 0); }
  // The tree item of the section: its dated version item when it has one.
  int itemOf(SectionHandle h) {
    // The refresh brings sections added since the last call into the tree. The returned number is
    // an index into that filling, so fetch it again after adding sections.
    refresh();
    int found = -1;
    const auto& nodes = filler->treeNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (RowKey::unpack(nodes[i].key).handleIn(slot) != h) continue;
      found = static_cast<int>(i);
      // Several items can belong to one section. A text with a slash at index 4, such as
      // "2024/05/01", ends the search; without one the last match wins. The size test keeps the
      // index within the text.
      if (nodes[i].item.text.size() > 4 && nodes[i].item.text[4] == '/') break;
    }
    EXPECT_GE(found, 0);
    return found;
  }
  // Calls the renderer without the tree view, so the caller picks the item kind and the compare
  // state. A nonzero result yields an empty string; pass code to tell which result it was.
  std::string render(SectionHandle h, bool sectionItem, bool compare, int* code = nullptr) {
    std::string path;
    const int rc = renderSectionPage(services(), h, path, sectionItem, compare);
    if (code) *code = rc;
    if (rc != 0) return {};
    const std::string page = testing_support::readFile(path);
    // No view owns a page rendered this way, so the helper deletes the file once it is read.
    files::removePrivateTempFile(path);
    return page;
  }

  // Declared before the tree, which holds its address, so the pane is built first and destroyed
  // last.
  RecordingPane pane;
  ZEQTreeView tree;
};

TEST_F(SectionViewer, TheRootAnExternalFileAndAnOverlaidSectionShowTheStartPage) {
  const SectionHandle plain = section("Work of this section.");
  const SectionHandle file = section(SectionFields("03400"), "An external file's words.");
  SectionFields overlaid("03500");
  overlaid.overlay = 1;
  const SectionHandle covered = section(overlaid, "Covered.");

  tree.onSelectionChanged(-1);
  // The item number is taken before the record's type changes, and no refresh comes between here
  // and the selection that uses it.
  const int fileItem = itemOf(file);
  store().getSectionRecord(file)->desc.type = texttype::kExternalFile;
  tree.onSelectionChanged(fileItem);
  tree.onSelectionChanged(itemOf(covered));
  EXPECT_EQ(pane.shown, (std::vector<std::string>{"start", "start", "start"}));
  // Showing the start page creates no page file, so there is still no path after three selections.
  EXPECT_TRUE(tree.pagePath().empty());
  int code = 0;
  render(covered, true, false, &code);
  EXPECT_EQ(code, kOverlaidSection);

  tree.onSelectionChanged(itemOf(plain));
  // Three start pages came before, so the rendered page is the fourth entry.
  ASSERT_EQ(pane.shown.size(), 4u);
  EXPECT_EQ(pane.shown.back(), tree.pagePath());
  const std::string page = testing_support::readFile(tree.pagePath());
  EXPECT_NE(page.find("Work of this section."), std::string::npos);
  EXPECT_EQ(test_support::checkHtmlBalance(page), "");
}

TEST_F(SectionViewer, AFailedRenderKeepsThePageShownBefore) {
  const SectionHandle a = section("First words.");
  const SectionHandle b = section(SectionFields("03400"), "Second words.");
  tree.onSelectionChanged(itemOf(a));
  const std::string before = tree.pagePath();
  ASSERT_FALSE(before.empty());
  // While the text is held here the render of this section fails, which is the failure the test
  // needs.
  ASSERT_EQ(store().loadSectionText(b, 0, 0, 0, 0, nullptr, 0), 0);  // out for editing
  tree.onSelectionChanged(itemOf(b));
  EXPECT_EQ(pane.shown.back(), "start");
  // The pane shows the start page, but the view still holds the earlier page and its file. Only a
  // successful render replaces them.
  EXPECT_EQ(tree.pagePath(), before);
  EXPECT_TRUE(fs::exists(before));
  store().releaseSectionText(b);
  EXPECT_EQ(store().getLoadedSectionText(a), nullptr) << "the render gave its text back";

  tree.onSelectionChanged(itemOf(b));
  EXPECT_NE(tree.pagePath(), before);
  EXPECT_FALSE(fs::exists(before)) << "a newer page replaces the one shown";
}

TEST_F(SectionViewer, TheCounterpartIsTheChainsEndForASectionAndTheLinkForAVersion) {
  const SectionHandle original = section("Alpha words.");
  const SectionHandle edited = section(SectionFields("03300"), "Beta words.");
  const SectionHandle again = section(SectionFields("03300"), "Gamma words.");
  // The chain runs original, edited, again, with a different word in each, so the word found on a
  // page tells which section was used as counterpart.
  madeFrom(edited, original);
  madeFrom(again, edited);

  const std::string alone = render(again, true, false);
  EXPECT_EQ(alone.find("Alpha"), std::string::npos) << "no counterpart without the compare box";
  EXPECT_EQ(alone.find("Beta"), std::string::npos);
  EXPECT_EQ(alone.find("color="), std::string::npos);

  // As a section item the comparison goes to the far end of the chain, so Alpha appears and Beta,
  // the step between, does not.
  const std::string asSection = render(again, true, true);
  EXPECT_NE(asSection.find("Alpha"), std::string::npos);
  EXPECT_EQ(asSection.find("Beta"), std::string::npos);
  EXPECT_NE(asSection.find("<font color=\"#006600\">"), std::string::npos);

  // As a version item the same section is compared with the one it was made from directly, so Beta
  // appears instead.
  const std::string asVersion = render(again, false, true);
  EXPECT_NE(asVersion.find("Beta"), std::string::npos);
  EXPECT_EQ(asVersion.find("Alpha"), std::string::npos);
  for (const std::string* page : {&alone, &asSection, &asVersion}) expectValidPage(*page);
  // Each render must give back the texts it loaded, the counterpart's included; a loaded text left
  // behind would show here.
  for (SectionHandle h : {original, edited, again}) EXPECT_EQ(store().getLoadedSectionText(h), nullptr);
}

TEST_F(SectionViewer, TranslationWorksInTheFilteredCounterpartsSource) {
  SectionFields french("03300");
  french.languageFlags = 0x81;
  const SectionHandle source = section(french, "Travaux de cette section.");
  SectionFields filtered("03300");
  filtered.cls = state::kStructuredCopy;
  const SectionHandle counterpart = section(filtered, "Work of this section.");
  // The viewed section and its counterpart have the same English words, so "Travaux" on a page can
  // only come from the source.
  const SectionHandle viewed = section(SectionFields("03300"), "Work of this section.");
  madeFrom(counterpart, source);
  madeFrom(viewed, counterpart);

  EXPECT_EQ(render(viewed, true, true).find("Travaux"), std::string::npos) << "the preference is off";
  prefs.ViewSectionsForTranslation = 1;
  const std::string translated = render(viewed, true, true);
  EXPECT_NE(translated.find("Travaux"), std::string::npos);
  expectValidPage(translated);
  EXPECT_EQ(render(viewed, false, true).find("Travaux"), std::string::npos) << "a version item takes no alternate";

  // A structured counterpart brings no alternate.
  store().getSectionRecord(counterpart)->desc.type = texttype::kStructured;
  // The preference is still on, so the changed type alone accounts for the missing French words.
  EXPECT_EQ(render(viewed, true, true).find("Travaux"), std::string::npos);
  for (SectionHandle h : {source, counterpart, viewed}) EXPECT_EQ(store().getLoadedSectionText(h), nullptr);
}

// zeqtool's page of a section file compared with its base file: what the viewer builds on.
std::string toolPage(const std::string& folder, const std::string& section, const std::string& base) {
  const std::vector<std::string> argv{ZEQTOOL_PATH, "section", "html", section, "--base", base};
  const pid_t pid =
      testing_support::spawnProgram(argv, testing_support::environmentWithout({}), folder + "/out", folder + "/err");
  // If the tool does not start, the result is empty and the caller's comparison with a real page
  // fails.
  if (pid == 0) return {};
  int status = 0;
  // A signal can interrupt waitpid, which then returns -1. Waiting again makes sure the status is
  // filled before it is read.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(folder + "/err");
  return testing_support::readFile(folder + "/out");
}

TEST_F(SectionViewer, TheComparedPageIsTheToolsPageOfBothTexts) {
  const SectionHandle original = section("Alpha words.");
  const SectionHandle edited = section(SectionFields("03300"), "Beta words, and more.");
  madeFrom(edited, original);
  const std::string viewed = render(edited, true, true);
  const std::string sectionFile = dir / "edited.mas";
  const std::string baseFile = dir / "original.mas";
  // The files are built by the same helper that filled the store, so the tool and the viewer read
  // the same texts and their pages can be compared as whole strings.
  testing_support::writeFile(sectionFile, sectionWith("Beta words, and more."));
  testing_support::writeFile(baseFile, sectionWith("Alpha words."));
  EXPECT_EQ(viewed, toolPage(dir.path(), sectionFile, baseFile));
}

// A tree that tells the view of a program selection, as the toolkit does.
struct EchoingTree final : TreeSink {
  void deleteAllItems() override {}
  TreeItemId insertItem(TreeItemId, const TreeSinkItem& item) override {
    // Ids start at 1. The item's data is kept because it is the number the view expects when a
    // selection is reported.
    data[++next] = item.data;
    return next;
  }
  void selectItem(TreeItemId item) override {
    // The view is attached only after the first filling, so selections made before that go
    // nowhere.
    if (view) view->onSelectionChanged(data[item]);
  }
  void ensureVisible(TreeItemId) override {}
  bool hasChildren(TreeItemId) const override { return false; }
  std::map<TreeItemId, int> data;
  TreeItemId next = 0;
  ZEQTreeView* view = nullptr;
};

TEST_F(SectionViewer, ProgramSelectionsRenderNothingAndTrackingDoesNotLoop) {
  const SectionHandle h = section("Work of this section.");
  const int item = itemOf(h);
  // With this flag set a selection counts as the program's own, and the view renders nothing.
  filler->treeSyncInProgress = 1;
  tree.onSelectionChanged(item);
  EXPECT_EQ(tree.renders(), 0);
  filler->treeSyncInProgress = 0;

  EchoingTree echoing;
  auto trackingFiller = makeFiller(list, echoing, frame);
  trackingFiller->slot = slot;
  trackingFiller->refreshViewers(0, 0);
  ZEQTreeView tracking(services(), &pane);
  tracking.setFiller(trackingFiller.get());
  echoing.view = &tracking;
  // With both directions on, a selection in the tree moves the list, which selects in the tree
  // again. The single render counted below shows that the circle is broken.
  prefs.TrackTreeToList = 1;
  prefs.TrackListToTree = 1;
  tracking.onSelectionChanged(item);
  // The list follows the tree, and the tree follows the list again.
  trackingFiller->selectTreeItem(h);
  EXPECT_EQ(tracking.renders(), 1);
  EXPECT_EQ(trackingFiller->selectedSection, h);
}

TEST_F(SectionViewer, PageFilesArePrivateNewEachTimeAndGoWithTheView) {
  const SectionHandle h = section("Work of this section.");
  const int item = itemOf(h);
  std::set<std::string> names;
  std::string last;
  {
    ZEQTreeView own(services(), &pane);
    own.setFiller(filler.get());
    for (int i = 0; i < 4; ++i) {
      own.onSelectionChanged(item);
      const std::string path = own.pagePath();
      EXPECT_TRUE(files::isInPrivateTempFolder(path)) << path;
      EXPECT_EQ(path.substr(path.size() - 4), ".htm");
      // The set keeps the names of pages already deleted too, so reusing an old name also fails.
      EXPECT_TRUE(names.insert(path).second) << "a second page under " << path;
      struct stat st{};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      // The mask drops the file type bits; what remains must be read and write for the owner only.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Copied out because the view is destroyed at the end of this block and takes its page with
    // it.
    last = own.pagePath();
    EXPECT_TRUE(fs::exists(last));
  }
  EXPECT_FALSE(fs::exists(last)) << "the last page goes with the view";
}

TEST_F(SectionViewer, ALinkPlantedAtThePagesNameIsNotFollowed) {
  const SectionHandle h = section("Work of this section.");
  const int item = itemOf(h);
  tree.onSelectionChanged(item);
  const std::string planted = tree.pagePath();
  const std::string target = dir / "someone-elses.txt";
  testing_support::writeFile(target, "keep");
  // The page is swapped for a symbolic link of the same name, so a render that wrote to its old
  // path would overwrite the target's "keep".
  ASSERT_TRUE(fs::remove(planted));
  fs::create_symlink(target, planted);

  tree.onSelectionChanged(item);
  EXPECT_NE(tree.pagePath(), planted);
  EXPECT_EQ(testing_support::readFile(target), "keep");
  EXPECT_TRUE(fs::is_symlink(planted)) << "the link is refused, not followed";
  fs::remove(planted);
}

TEST(SectionViewerForms, TheBrowserLeavesRoomForTheBoxAndTheBoxFollowsThePreference) {
  EXPECT_EQ(CHTMLFormView::browserSize(400, 300).width, 400);
  // The box takes 18 of the height: 300 leaves 282. A height of 10 would give -8, which is held at
  // 0.
  EXPECT_EQ(CHTMLFormView::browserSize(400, 300).height, 282);
  EXPECT_EQ(CHTMLFormView::browserSize(400, 10).height, 0);
  SystemPreferences prefs;
  prefs.viewerCheckState = 0;
  EXPECT_FALSE(CHTMLFormView::initialCompare(prefs));
  prefs.viewerCheckState = 1;
  EXPECT_TRUE(CHTMLFormView::initialCompare(prefs));
  prefs.programFolder.assign("/opt/program");
  EXPECT_EQ(startPagePath(prefs), "/opt/program/SplshWnd.htm");
}

TEST(SectionViewerForms, TheShippedStartPageDeclaresItsEncodingAndIsBalanced) {
  SystemPreferences prefs;
  prefs.programFolder.assign(ZEQ_SOURCE_DATA_DIR);
  std::string page;
  ASSERT_TRUE(readPageText(startPagePath(prefs), page));
  EXPECT_NE(page.find("http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\""), std::string::npos);
  EXPECT_NE(page.find("Select a section"), std::string::npos);
  EXPECT_EQ(page.find("Choisissez"), std::string::npos) << "each language has its own page";
  EXPECT_EQ(test_support::checkHtmlBalance(page), "");
  prefs.interfaceLanguage = 1;
  ASSERT_TRUE(readPageText(startPagePath(prefs), page));
  EXPECT_NE(page.find("http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\""), std::string::npos);
  EXPECT_NE(page.find("Choisissez"), std::string::npos);
  EXPECT_NE(page.find("PLW-Edit Varnelle"), std::string::npos);
  EXPECT_EQ(page.find("Select a section"), std::string::npos);
  EXPECT_EQ(test_support::checkHtmlBalance(page), "");
  prefs.programFolder.assign("/nowhere");
  // The path falls back to the common name when the French file is absent, even though that file
  // does not exist here either. A missing page is reported by readPageText, which returns false.
  EXPECT_EQ(startPagePath(prefs), "/nowhere/SplshWnd.htm") << "without the French page, the common one";
  prefs.interfaceLanguage = 0;
  EXPECT_FALSE(readPageText(startPagePath(prefs), page));
}

}  // namespace
}  // namespace zeq::ui
