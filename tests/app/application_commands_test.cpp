/*
 * Runs the application's commands by id through a CommandRouter, and some by direct call, and
 * checks which are enabled and what they do. The fixture fills the application's ports with
 * recording doubles over a scratch folder; start() then builds the application and points the
 * router at its commands. Tests that need a project window call openListedProject after start(),
 * which makes a project in the store, builds a frame over it and puts that frame where the
 * application asks for the active one. Results are read back from the doubles' logs, the store and
 * the preferences. The doubles belong to the fixture and outlive the application, while the frame
 * and the listed project point into it and have to go first.
 */
#include "app/shell/application_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/project_window/list_form.hpp"
#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_files.hpp"
#include "app/section_commands/add_files_preview.hpp"
#include "app/section_commands/import_documents.hpp"
#include "app/shell/application.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/demo_project.hpp"
#include "dialogs/header_editor/header_apply.hpp"
#include "platform/printer/fake_print_destinations.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/folder_layout.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "tests/app/app_doubles.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/project_files.hpp"
#include "tests/app/project_frame_doubles.hpp"
#include "tests/app/section_files.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing::ListViewPort;

// The parent folders are made first, because tests write into nested folders that nothing else has
// created.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  testing_support::writeFile(path, text);
}

// A project list view over a slot of the application's store, as the project frame
// makes it, and the port in front of it.
struct ListedProject {
  // Hands out the addresses of its own members (titles, list, tree, frame, editor), so an instance
  // must stay where it was built; the tests keep it behind a unique_ptr. The slot must already
  // hold a project, since nothing here creates or opens one.
  ListedProject(ZEQPIO& store, SystemPreferences& prefs, UserNotices& notices, TransactionRecord& transactions,
                int slot) {
    ListServices ls;
    ls.store = &store;
    ls.preferences = &prefs;
    ls.notices = &notices;
    ls.titles = &titles;
    filler = std::make_unique<PFileViewers>(ls, static_cast<ListControlPort*>(&list), &tree);
    filler->setFrame(&frame);
    filler->slot = slot;
    Workspace::Parts parts;
    parts.store = &store;
    parts.preferences = &prefs;
    parts.transactions = &transactions;
    parts.notices = &notices;
    workspace = std::make_unique<Workspace>(std::move(parts));
    // The editor port is this object's own, so an edit run by the view lands in its log and can be
    // told from one that goes to an editor set as a launcher.
    view = std::make_unique<CVantorqPView>(*workspace, ProjectViewPorts{&list, nullptr, nullptr, nullptr, &editor});
    view->setFiller(filler.get());
    port.view = view.get();
  }
  testing::RecordingListControl list;
  testing::RecordingTree tree;
  testing::FakeFrame frame;
  testing::FakeTitles titles;
  testing::FakeEditor editor;  // the view's own editing runs
  // Declared after the doubles and before the filler and the view. Members are destroyed in
  // reverse, so the port and the view go first, then the filler and the workspace, and last the
  // doubles they point to.
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<PFileViewers> filler;
  std::unique_ptr<CVantorqPView> view;
  ListViewPort port;
};

// The document manager: what it was asked, the documents it holds by template, and the
// hidden project documents it makes for a section file opened by itself.
struct Documents final : DocumentManagerPort {
  // Records the request and reports success without opening a document, so the path need not exist
  // and no slot of the store is taken.
  bool openDocument(int templateId, const std::string& path) override {
    opened.push_back({templateId, path});
    return true;
  }
  bool newDocument(int templateId) override {
    created.push_back(templateId);
    return true;
  }
  // Looks the template up with find, so that asking about one a test has not filled gives an empty
  // list and adds no entry to the map.
  std::vector<OpenDocument> documentsOf(int templateId) override {
    auto it = held.find(templateId);
    return it == held.end() ? std::vector<OpenDocument>{} : it->second;
  }
  // The request is recorded before the hook is asked, so it shows in the log even when no document
  // comes of it. Without a hook the answer is an empty optional.
  std::optional<OpenDocument> newHiddenDocument(int templateId) override {
    hidden.push_back(templateId);
    return makeHidden ? makeHidden() : std::nullopt;
  }
  // The modified flag is cleared before the close, so the project counts as unchanged when its
  // document closes. The controller itself stays with its owner, and the pointer kept in the log
  // can still be compared afterwards.
  void closeDocument(ProjectDocumentController& project) override {
    closed.push_back(&project);
    project.setModifiedFlag(false);
    project.onCloseDocument();
  }
  std::vector<std::pair<int, std::string>> opened;
  std::vector<int> created, hidden;
  std::vector<ProjectDocumentController*> closed;
  std::map<int, std::vector<OpenDocument>> held;
  std::function<std::optional<OpenDocument>()> makeHidden;
};

// Answers the commands' windows from fields that a test sets beforehand: frame is the active
// window, result ends both file dialogs, and printer is the choice made in print setup. Adding and
// importing write their setups to one list, in call order.
struct Windows final : CommandWindowsPort {
  ActiveFrame activeFrame() override { return frame; }
  FileDialogResult chooseFilesToAdd(const FileDialogSetup& setup, AddFilesPreview& preview) override {
    setups.push_back(setup);
    // The hook runs before the result is returned, which is the moment at which the dialog would
    // still be open.
    if (whileAddDialog) whileAddDialog(preview);
    return result;
  }
  FileDialogResult chooseDocumentsToImport(const FileDialogSetup& setup) override {
    setups.push_back(setup);
    return result;
  }
  // The work runs inside the call, so its results are there when the command returns, and the
  // counter tells how many runs were wrapped rather than how long they took.
  void whileBusy(const std::function<void()>& work) override {
    ++busy;
    work();
  }
  void showAbout() override { ++abouts; }
  void openDivisionTitles() override { ++divisionTitles; }
  // An empty printer stands for Cancel. The offered names and the current one are overwritten by
  // each call, so they describe the latest.
  std::optional<std::string> choosePrinter(const Strings& names, const std::string& current) override {
    offered = names;
    offeredCurrent = current;
    return printer;
  }
  ActiveFrame frame;
  std::vector<FileDialogSetup> setups;
  std::function<void(AddFilesPreview&)> whileAddDialog;
  FileDialogResult result;
  int busy = 0, abouts = 0, divisionTitles = 0;
  Strings offered;
  std::string offeredCurrent;
  std::optional<std::string> printer;
};

// One object stands behind four ports and writes them all to one log, so a test can check the
// order of calls across different sheets.
struct Sheets final : ProjectSheetPort, SystemSheetPort, ResetPreferencesPort, HeaderDocumentsPort {
  void showProjectSheet(CVantorqPView& view, const std::string& caption) override {
    log.push_back("project " + std::to_string(view.slot()) + " " + caption);
  }
  void showSystemSheet(const std::string& caption) override { log.push_back("system " + caption); }
  // The question is logged before it is answered, so a refusal leaves its trace as well.
  bool confirmReset() override {
    log.push_back("reset");
    return confirm;
  }
  void newHeaderDocument() override { log.push_back("new header"); }
  void openHeaderDocument(const std::string& path) override { log.push_back("open header '" + path + "'"); }
  Strings log;
  bool confirm = true;
};

// SetUp prepares files and ports but does not start the application, so a test can still change a
// port or write a file before it calls start().
class ApplicationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.sourceData = dir / "program";
    env.installData = dir / "share";
    env.current = dir.path();
    env.documents = dir / "docs";
    env.home = dir / "home";
    fs::create_directories(dir / "docs");
    fs::create_directories(dir / "home");
    // One string to a line: the id, a tab, the text. Tests compare dialog titles and messages with
    // these words, so a change here has to be made there too.
    write(
        dir / "program/ZEQResE.strings",
        "61440\tOpen\n57348\tAdd Master Files to the Project\n57349\tImport Documents into the Project\n" "144\tToo many files.\n3000\tUnknown type: %1\n3004\tNo help page %1\n");
    ports.bundle = &bundle;
    ports.mainWindow = &window;
    ports.documents = &documents;
    ports.dialogs = &shower;
    ports.printers = &printers;
    ports.shell = &shell;
    ports.windows = &windows;
    // An empty function that can be called, so whatever the application writes there is dropped.
    ports.standardError = [](const std::string&) {};
  }
  // The frame and the listed project hold pointers to the application's store, preferences and
  // bus, so they go before it. A test may already have ended the application itself, hence the
  // check before exitInstance.
  void TearDown() override {
    frame.reset();
    listed.reset();
    if (app) app->exitInstance();
    app.reset();
  }
  // Can be called again after a run has been ended; the registry lies in the scratch folder, so a
  // second run reads what the first one saved. ASSERT_TRUE leaves this function alone, not the
  // test that called it.
  void start() {
    AppOptions o;
    o.registryPaths = {dir / "config/registry", dir / "machine/registry"};
    o.environment = &env;
    o.printer = &metrics;
    o.converterFolders = Strings{};
    app.emplace(ports, o);
    ASSERT_TRUE(app->initInstance(Strings{}));
    router.setTarget(CommandRouter::Level::application, &app->commands);
  }
  AppContext& context() { return app->context(); }
  SystemPreferences& prefs() { return context().sysio()->prefs; }
  bool enabled(int id) const { return router.update(id).enabled; }

  // A project of the application's store, listed in a project window whose active view
  // is `active`.
  int openListedProject(std::optional<PaneKind> active = PaneKind::projectList, bool withListView = true) {
    int slot = 0;
    // The slot number comes back through the reference argument, and 0 as the result means
    // success. The checks here are EXPECT and not ASSERT, because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(context().store().createProjectSlot(0, slot, 0, 0, dir / "tower.spp", true), 0);
    listed =
        std::make_unique<ListedProject>(context().store(), prefs(), app->notices(), context().transactions(), slot);
    ProjectFrameServices fs;
    fs.preferences = &prefs();
    fs.store = &context().store();
    fs.bus = &context().messages();
    // Captured by value: the frame calls this long after the local variable is gone.
    fs.projectSlot = [slot] { return slot; };
    factory = std::make_unique<testing::Factory>(context().messages(), prefs());
    frame = std::make_unique<CChildPFrm>(frameWindow, fs);
    EXPECT_TRUE(frame->OnCreateClient(*factory));
    // Left out, the list pane can be active and still have no project list view behind it, which
    // is a case of its own for the add and import commands.
    if (withListView) factory->list.view = &listed->port;
    if (active) frame->setActiveView(*active);
    // The pointer does not own the frame, so a test that resets the frame has to clear
    // windows.frame as well.
    windows.frame = {true, frame.get()};
    return slot;
  }
  // Handles count divisions and sections from 1, while the records array starts at 0, hence d - 1.
  // Two divisions holding two sections and one section give (1,1), (1,2), (2,1) in that order.
  std::vector<SectionHandle> sections(int slot) {
    std::vector<SectionHandle> out;
    const DivisionTable& t = *context().store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) out.push_back(SectionHandle::make(slot, d, s));
    return out;
  }
  // The cast holds because the panes were made by testing::Factory, so openListedProject must have
  // run before.
  testing::FormControls& formControls() {
    return static_cast<testing::FormPane&>(*frame->pane(PaneKind::listForm)).controls;
  }

  testing_support::ScratchDir dir{"zeq-commands"};
  testing_support::FakeEnvironment env;
  printer::FakePrinterMetrics metrics;
  printer::FakePrintDestinations printers;
  testing::FakeBundle bundle;
  testing::FakeMainWindow window;
  Documents documents;
  testing::RecordingShower shower;
  testing::RecordingShell shell;
  Windows windows;
  Sheets sheets;
  ApplicationPorts ports;
  // Declared after the doubles and ports it is given, so it is destroyed before them. It is an
  // optional because some tests end one run and begin another in the same fixture.
  std::optional<CVantorqApp> app;
  CommandRouter router;
  testing::Window frameWindow;
  std::unique_ptr<testing::Factory> factory;
  std::unique_ptr<ListedProject> listed;
  std::unique_ptr<CChildPFrm> frame;
};

// ---- The table and its rules ----

TEST_F(ApplicationCommandsTest, EveryCommandOfTheTableIsTheApplicationsAndTheAlwaysEnabledOnesAre) {
  start();
  // knows() tells that an id is in the table; whether it may run now is a separate question. Ids
  // with conditions of their own, such as 32779 or 32818, are asked for knows() alone here and
  // have their enabling checked further on.
  for (int id : {32771, 32772, 32779, 32782, 32783, 32784, 32786, 32791, 32792, 32794, 32810, 32813, 32818,
                 32819, 32826, 32827, 32828, 32829, 32843, 32844, 32849, 57600, 57601, 57606, 57664})
    EXPECT_TRUE(app->commands.knows(id)) << id;
  // No project window is open and no launcher is set at this point, so these commands depend on
  // neither.
  for (int id : {32771, 32772, 32794, 32813, 32826, 32849, 57600, 57601, 57606, 57664}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {32782, 32783, 32784, 32786, 32792}) EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(ApplicationCommandsTest, TheLaterPartsCommandsWaitForTheirLaunchers) {
  start();
  const int later[] = {32779, 32810, 32827, 32828, 32829};
  for (int id : later) EXPECT_FALSE(enabled(id)) << id;
  // A reference to the launchers in use. While a pointer is null its command is greyed, and
  // setting it is enough to enable the command, with no new start.
  CommandLaunchers& l = app->applicationCommands().launchers;
  testing::FakeEditor editor;
  l.projectSheet = &sheets;
  l.systemSheet = &sheets;
  l.resetPreferences = &sheets;
  l.headerDocuments = &sheets;
  l.sectionEditor = &editor;
  for (int id : later) EXPECT_TRUE(enabled(id)) << id;

  // The sheets share one log, so the order of the three runs is checked too. The command gives
  // openHeaderDocument an empty path, which is why nothing stands between the quotes.
  router.run(32810);
  router.run(32828);
  router.run(32829);
  EXPECT_EQ(sheets.log, (Strings{"system Override in SPSheet", "new header", "open header ''"}));
}

// Adding and importing need the section list to be active with its view in place. The properties
// command is looser: it stays enabled with no child frame, or with a project window that has no
// active view yet, and is greyed by the tree, the viewer and a window of another kind.
TEST_F(ApplicationCommandsTest, TheProjectCommandsFollowTheActiveView) {
  struct Case {
    const char* what;
    bool frameExists;
    bool projectFrame;
    std::optional<PaneKind> active;
    bool listView;  // a project list view stands behind the list pane
    bool addAndImport;
    bool properties;
  };
  const Case cases[] = {
      {"no child frame", false, false, std::nullopt, false, false, true},
      {"the section list", true, true, PaneKind::projectList, true, true, true},
      {"the section list before its view is in", true, true, PaneKind::projectList, false, false, true},
      {"the division tree", true, true, PaneKind::divisionTree, true, false, false},
      {"the viewer", true, true, PaneKind::viewer, true, false, false},
      {"a project window with no active view yet", true, true, std::nullopt, true, false, true},
      {"a window of another kind", true, false, std::nullopt, false, false, false},
  };
  start();
  app->applicationCommands().launchers.projectSheet = &sheets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with an empty store. The frame and the list let go of the project before it
    // is closed, and the file is removed because openListedProject creates the same one again.
    frame.reset();
    listed.reset();
    context().store().closeAllProjects();
    fs::remove(dir / "tower.spp");
    windows.frame = {};
    if (c.projectFrame) openListedProject(c.active, c.listView);
    // Set after openListedProject, which fills windows.frame itself. For the window of another
    // kind this leaves a frame that exists but is no project frame.
    windows.frame.exists = c.frameExists;
    EXPECT_EQ(enabled(32818), c.addAndImport);
    EXPECT_EQ(enabled(32819), c.addAndImport);
    EXPECT_EQ(enabled(32779), c.properties);
  }
}

TEST_F(ApplicationCommandsTest, ThePropertiesOfTheActiveListsProjectAndNothingWithoutIt) {
  start();
  app->applicationCommands().launchers.projectSheet = &sheets;
  // With no child frame the command is enabled, as the cases above show, so running it has to cope
  // with there being no list and open no sheet.
  router.run(32779);
  EXPECT_TRUE(sheets.log.empty());
  const int slot = openListedProject();
  router.run(32779);
  EXPECT_EQ(sheets.log, Strings{"project " + std::to_string(slot) + " Override in PPSheet"});
}

TEST_F(ApplicationCommandsTest, ClearingTheRecentFilesEmptiesTheListForTheRunAndGreysTheCommand) {
  start();
  // Added and saved, so the entry stands in the registry as well as in the menu when the command
  // clears the list.
  app->recentFiles()->add(dir / "a.spp");
  app->recentFiles()->save();
  EXPECT_TRUE(enabled(32813));
  EXPECT_TRUE(router.run(32813));
  EXPECT_TRUE(app->recentFiles()->entries().empty());
  EXPECT_FALSE(enabled(32813));
  // A file opened after it goes to the menu, but the registry keeps the cleared list.
  app->openDocumentFile(testing::makeProjectFile(dir / "b.spp"));
  // The second start reads the registry that this exit leaves behind, so an empty list there
  // proves that b.spp was not written.
  app->exitInstance();
  app.reset();
  start();
  EXPECT_TRUE(app->recentFiles()->entries().empty());
}

TEST_F(ApplicationCommandsTest, TheContentsHelpOfEachEditionIsTheInstalledMastersPage) {
  // The program's own help pages are no master's contents: without a master both are greyed.
  write(dir / "program/Help/ZEQTarn/index.html", "<html></html>");
  start();
  EXPECT_FALSE(enabled(32843));
  EXPECT_FALSE(enabled(32844));
  // The run is ended before the page is written, so that the page is there when the next start
  // looks for it.
  app->exitInstance();
  app.reset();
  write(dir / "share/ZEQS2006/ZEQ_Contents.htm", "<html></html>");
  start();
  EXPECT_EQ(app->englishContentsHelp, dir / "share/ZEQS2006/ZEQ_Contents.htm");
  EXPECT_TRUE(enabled(32843));
  // The page written serves 32843 alone. That 32844 stays greyed shows that the two are looked up
  // separately.
  EXPECT_FALSE(enabled(32844));
  router.run(32843);
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].program, "xdg-open");
  EXPECT_EQ(shell.calls[0].args, Strings{"file://" + (dir / "share/ZEQS2006/ZEQ_Contents.htm")});
}

TEST_F(ApplicationCommandsTest, TheDialogsOfOtherWindowsOpenThroughTheirPort) {
  start();
  router.run(57664);
  router.run(32826);
  EXPECT_EQ(windows.abouts, 1);
  EXPECT_EQ(windows.divisionTitles, 1);
  router.run(32771);
  EXPECT_EQ(documents.created.back(), kProjectTemplate);
}

TEST_F(ApplicationCommandsTest, WithoutTheWindowsPortTheirCommandsAreGreyed) {
  // Cleared before start(), which is where the ports are handed to the application.
  ports.windows = nullptr;
  start();
  for (int id : {32818, 32819, 32826, 57606, 57664}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {32771, 32772, 32794, 32849}) EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(ApplicationCommandsTest, ResettingThePreferencesNeedsTheUsersYes) {
  start();
  app->applicationCommands().launchers.resetPreferences = &sheets;
  // Both values are changed again in each pass, so the yes and the no begin from the same state
  // and only the answer can make the difference.
  for (const bool yes : {false, true}) {
    sheets.confirm = yes;
    prefs().OpenLastProject = 1;
    prefs().OpenProjectPath.assign("/somewhere/");
    router.run(32827);
    EXPECT_EQ(prefs().OpenLastProject, yes ? 0 : 1) << yes;
    // A reset puts the path back to the documents folder, stored with a slash at its end; after a
    // no the changed path is still there.
    EXPECT_EQ(prefs().OpenProjectPath.view(), yes ? (dir / "docs") + "/" : std::string("/somewhere/")) << yes;
  }
}

// ---- Opening projects ----

TEST_F(ApplicationCommandsTest, OpeningAProjectStartsInItsFolderAndRemembersTheChosenOnes) {
  // The cases pair each command with its template, its filter and a file to choose. 32772 and
  // 57601 expect the same of everything, while 32794 opens the older kind through another filter.
  struct Case {
    int command;
    int tmpl;
    const char* filter;
    std::string file;
  };
  fs::create_directories(dir / "docs/old");
  const Case cases[] = {
      {32772, kProjectTemplate, "Projects (*.spp)|*.spp", dir / "docs/a.spp"},
      {57601, kProjectTemplate, "Projects (*.spp)|*.spp", dir / "docs/a.spp"},
      {32794, kOldProjectTemplate, "Projects of the previous generation (*.prj)|*.prj", dir / "docs/old/a.prj"},
  };
  start();
  fs::create_directories(dir / "projects");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A reference to the preference itself, chosen by template: each of the two kinds remembers a
    // folder of its own.
    SystemPreferences::Path& field =
        c.tmpl == kProjectTemplate ? prefs().OpenProjectPath : prefs().ImportZEQ1ProjectPath;
    field.assign((dir / "projects") + "/");
    shower.openPrompts.clear();
    documents.opened.clear();
    // Cancelled: nothing opens and the folder stays.
    shower.pick.reset();
    router.run(c.command);
    EXPECT_TRUE(documents.opened.empty());
    EXPECT_EQ(field.view(), (dir / "projects") + "/");
    shower.pick = c.file;
    router.run(c.command);
    ASSERT_EQ(shower.openPrompts.size(), 2u);
    // Entry 1 is the accepted prompt, as entry 0 was the cancelled one. The preference holds the
    // folder with a slash at its end, and the dialog is given it without.
    EXPECT_EQ(shower.openPrompts[1], (Strings{"Open", c.filter, dir / "projects", "", "0"}));
    EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{c.tmpl, c.file}}));
    // The folder follows the chosen file: docs/old/a.prj leaves docs/old/ in the preference. The
    // files are never created, as the documents double accepts any path.
    EXPECT_EQ(field.view(), fs::path(c.file).parent_path().string() + "/");
  }
}

// ---- A master or section file by itself ----

class OpeningASectionFile : public ApplicationCommandsTest {
 protected:
  // Starts the application itself, because the launcher and the hook below need it running; the
  // tests of this class must not call start() again.
  void SetUp() override {
    ApplicationCommandsTest::SetUp();
    start();
    app->applicationCommands().launchers.sectionEditor = &editor;
    // The hidden project document as the manager makes it, with its list view.
    documents.makeHidden = [this]() -> std::optional<OpenDocument> {
      document = std::make_unique<ProjectDocumentController>(DocumentServices::fromContext(context(), app->questions(),
                                                                                           &bundle.strings()));
      // The document has to be made first, since that is what gives it the slot over which the
      // list view is then built.
      if (!document->newDocument()) return std::nullopt;
      listed = std::make_unique<ListedProject>(context().store(), prefs(), app->notices(), context().transactions(),
                                               document->slot);
      // With withView off the document is there but its view is null, which leaves the command
      // nothing to add the file through.
      return OpenDocument{document.get(), {withView ? &listed->port : nullptr}};
    };
  }
  testing::FakeEditor editor;
  std::unique_ptr<ProjectDocumentController> document;
  bool withView = true;
};

TEST_F(OpeningASectionFile, TheFileBecomesTheOnlySectionOfAHiddenScratchProjectAndIsEdited) {
  const std::string path = dir / "masters/03 30 00.mas";
  write(path, testing::nativeSection("03 30 00"));
  shower.pick = path;
  // A return of 1 means that the section was opened. Cancelling gives 0, as the last test of this
  // group shows.
  EXPECT_EQ(app->applicationCommands().openSectionFile(), 1);
  EXPECT_EQ(shower.openPrompts[0][1], "Master or section files (*.mas, *.doc)|*.mas;*.doc");
  EXPECT_EQ(documents.hidden, std::vector<int>{kProjectTemplate});
  ASSERT_TRUE(document);
  EXPECT_EQ(document->persistent, 0);
  const std::vector<SectionHandle> only = sections(document->slot);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(editor.log, Strings{"open " + std::to_string(only[0].value) + " 0 2"});
  // The scratch project stays open while its section is edited; its closing belongs to the failed
  // addition tested below.
  EXPECT_TRUE(documents.closed.empty());
  EXPECT_EQ(prefs().OpenSectionPath.view(), (dir / "masters") + "/");
}

TEST_F(OpeningASectionFile, WithoutALauncherTheHiddenProjectsOwnViewRunsTheEditor) {
  app->applicationCommands().launchers.sectionEditor = nullptr;
  EXPECT_TRUE(enabled(32791));
  const std::string path = dir / "masters/03 30 00.mas";
  write(path, testing::nativeSection("03 30 00"));
  shower.pick = path;
  EXPECT_EQ(app->applicationCommands().openSectionFile(), 1);
  ASSERT_TRUE(listed);
  const std::vector<SectionHandle> only = sections(document->slot);
  ASSERT_EQ(only.size(), 1u);
  // Two editor doubles are in play. The log of the listed project's own has the entry and the
  // fixture's stays empty, which tells the fallback from the launcher.
  EXPECT_EQ(listed->editor.log, Strings{"open " + std::to_string(only[0].value) + " 0 2"});
  EXPECT_TRUE(editor.log.empty());
}

TEST_F(OpeningASectionFile, AFailedAdditionClosesTheScratchProjectAndFreesItsSlot) {
  struct Case {
    const char* what;
    bool fileThere;
    bool view;
  };
  for (const Case c : {Case{"the file went", false, true}, Case{"no list view", true, false}}) {
    SCOPED_TRACE(c.what);
    // The log is emptied for each case, so the single closed document expected below is the one
    // made in that case.
    documents.closed.clear();
    withView = c.view;
    const std::string path = dir / "masters/gone.mas";
    if (c.fileThere)
      write(path, testing::nativeSection("03 30 00"));
    else
      fs::remove(path);
    shower.pick = path;
    EXPECT_NE(app->applicationCommands().openSectionFile(), 1);
    ASSERT_EQ(documents.closed, std::vector<ProjectDocumentController*>{document.get()});
    // Slots count from 1, so 0 means that the document holds none. The loop then asks the store
    // itself: checkSlot gives 0 for a slot in use, and none may be left so.
    EXPECT_EQ(document->slot, 0);
    for (int s = 1; s <= ZEQPIO::kSlots; ++s) EXPECT_NE(context().store().checkSlot(s), 0) << s;
    EXPECT_TRUE(editor.log.empty());
  }
}

TEST_F(OpeningASectionFile, ACancelledPromptMakesNoProject) {
  // No file has been picked in the dialog double, which stands for Cancel. The prompt therefore
  // comes before the hidden document is asked for.
  EXPECT_EQ(app->applicationCommands().openSectionFile(), 0);
  EXPECT_TRUE(documents.hidden.empty());
}

// ---- Adding master files and importing documents ----

TEST_F(ApplicationCommandsTest, AddingFilesStartsWhereTheLastAddEndedAndShowsTheStructuredSections) {
  start();
  // Set before the frame is made, so that the form begins with its box unchecked and a later check
  // must come from the command.
  prefs().ViewStructuredSections = 0;
  const int slot = openListedProject();
  const fs::path masters = dir / "masters";
  write(masters / "a.mas", testing::nativeSection("01 10 00"));
  write(masters / "b.sgm", testing::structuredSection());
  write(masters / "c.mas", testing::nativeSection("09 29 00"));
  prefs().AddFilePath.assign(masters.string() + "/");
  // The preview sees the structured file while the dialog is open.
  windows.whileAddDialog = [&](AddFilesPreview& preview) {
    preview.initialise();
    preview.selectionChanged(masters.string(), "b.sgm");
  };
  // Accepted, three files, filter 2 and no error. The filter number is what the application has to
  // remember for the next dialog.
  windows.result = {true, {masters / "a.mas", masters / "b.sgm", masters / "c.mas"}, 2, 0};
  ASSERT_FALSE(formControls().isChecked(CListFormView::kShowStructured));
  EXPECT_TRUE(router.run(32819));

  ASSERT_EQ(windows.setups.size(), 1u);
  EXPECT_EQ(windows.setups[0].title, "Add Master Files to the Project");
  EXPECT_EQ(windows.setups[0].filter, addFilesFilter(0));
  EXPECT_EQ(windows.setups[0].filterIndex, 0);
  EXPECT_EQ(windows.setups[0].folder, masters.string());
  EXPECT_EQ(sections(slot).size(), 3u);
  // All three rows are listed, the structured one among them, although the preference began at 0.
  EXPECT_EQ(listed->list.rows.size(), 3u);
  EXPECT_TRUE(formControls().isChecked(CListFormView::kShowStructured));
  EXPECT_EQ(frame->projectSetting(2), 1);
  EXPECT_EQ(app->addFilesFilterIndex, 2);
  // Three files were added under one wait, not one wait for each file.
  EXPECT_EQ(windows.busy, 1);

  // The next dialog starts with the filter chosen; a cancelled one says nothing, one whose
  // list overflowed shows message 144.
  windows.result = {false, {}, 0, 0};
  router.run(32819);
  EXPECT_EQ(windows.setups[1].filterIndex, 2);
  EXPECT_TRUE(shower.boxes.empty());
  // This result differs from the cancelled one in its last field alone, and that field decides
  // whether the user is told anything.
  windows.result = {false, {}, 0, kFileListTooLongError};
  router.run(32819);
  ASSERT_EQ(shower.boxes.size(), 1u);
  EXPECT_EQ(shower.boxes[0].text, "Too many files.");
  EXPECT_EQ(sections(slot).size(), 3u);
}

TEST_F(ApplicationCommandsTest, ImportingDocumentsAddsThemToTheActiveListsProject) {
  start();
  const int slot = openListedProject();
  // The document comes from the fixtures folder, outside the scratch folder. The import leaves
  // that folder in the preference checked at the end.
  const std::string rtf = std::string(ZEQ_FIXTURES_DIR) + "/import/master_section.rtf";
  windows.result = {true, {rtf}, 0, 0};
  EXPECT_TRUE(router.run(32818));
  ASSERT_EQ(windows.setups.size(), 1u);
  EXPECT_EQ(windows.setups[0].title, "Import Documents into the Project");
  EXPECT_EQ(windows.setups[0].filter, importDocumentsFilter(0));
  // No import has been made in this run, so the dialog starts in the documents folder.
  EXPECT_EQ(windows.setups[0].folder, dir / "docs");
  EXPECT_EQ(windows.busy, 1);
  EXPECT_EQ(sections(slot).size(), 1u);
  EXPECT_EQ(prefs().AddMSWordFilePath.view(), fs::path(rtf).parent_path().string() + "/");
}

// The long runs the cores start through the application's workspace (here a header run
// over the listed project) wait under the command windows' busy cursor.
TEST_F(ApplicationCommandsTest, TheWorkspacesLongRunsWaitUnderTheBusyCursor) {
  start();
  openListedProject();
  // The listed project has a workspace of its own; the application's is passed here because that
  // is the one joined to the command windows.
  resizeHeader(*listed->filler, app->workspace());
  EXPECT_EQ(windows.busy, 1);
}

// ---- Print setup ----

TEST_F(ApplicationCommandsTest, PrintSetupMakesTheChosenPrinterTheDefaultAndMeasuresOnItAgain) {
  struct Case {
    const char* what;
    Strings destinations;
    std::optional<std::string> chosen;  // none: Cancel
    int refusal;
    std::string defaultAfter;
    bool said;
    int refreshes;
  };
  // In the last case the window double would still answer plotter, but there is no destination to
  // choose from, so the default stays and the notice is shown.
  const Case cases[] = {
      {"OK", {"office", "plotter"}, "plotter", 0, "plotter", false, 1},
      {"Cancel", {"office", "plotter"}, std::nullopt, 0, "office", false, 0},
      {"refused", {"office", "plotter"}, "plotter", printer::kSetFailed, "office", true, 0},
      {"no printer", {}, std::string("plotter"), 0, "office", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer::FakePrintDestinations dests;
    dests.destinations = c.destinations;
    dests.current = "office";
    dests.refusal = c.refusal;
    windows.printer = c.chosen;
    windows.offered.clear();
    testing::RecordingNotices notices;
    int refreshes = 0;
    // The default, the counter and the notices are set back for each language, since an accepted
    // choice in the first pass has already made plotter the default.
    for (const int language : {0, 1}) {
      dests.current = "office";
      refreshes = 0;
      notices.shown.clear();
      // Called directly, so that the refresh can be counted and the language chosen; the command
      // itself is run once at the end.
      runPrintSetup(dests, windows, [&] { ++refreshes; }, notices, language);
      EXPECT_EQ(dests.current, c.defaultAfter);
      EXPECT_EQ(refreshes, c.refreshes);
      ASSERT_EQ(notices.shown.size(), c.said ? 1u : 0u);
      if (c.said) {
        EXPECT_EQ(notices.shown[0].text,
                  language == 0 ? "The default printer is unavailable." : "Imprimante implicite non disponible.");
      }
    }
    EXPECT_EQ(windows.offered, c.destinations);
    // offeredCurrent is not cleared between cases, so it is compared only where there was
    // something to offer.
    if (!c.destinations.empty()) {
      EXPECT_EQ(windows.offeredCurrent, "office");
    }
  }

  // Through the command: the application's destinations.
  start();
  printers.destinations = {"office", "plotter"};
  printers.current = "office";
  windows.printer = "plotter";
  router.run(57606);
  EXPECT_EQ(printers.current, "plotter");
}

// ---- The demonstration project ----

TEST_F(ApplicationCommandsTest, TheDemonstrationProjectOfTheInterfaceLanguageOpens) {
  const fs::path samples = fs::path(env.installData) / std::string(folder_layout::kSampleFolder);
  fs::create_directories(samples);
  testing::makeProjectFile(samples / "ZEQPDemo.spp");
  // Set before the start and taken back after the command: the pointer is to a member of this
  // fixture and must not be left behind for the next test.
  shell::setCurrentShell(&shell);
  start();
  router.run(cmd::kDemoProject);
  shell::setCurrentShell(nullptr);
  // The sample is copied from the installed data to the user's documents, and it is the copy that
  // is opened, not the installed file.
  const std::string copy = dir / "docs/ZEQ-Edit Projects/ZEQPDemo.spp";
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{kProjectTemplate, copy}}));
}

// ---- The project list view of a slot ----

TEST_F(ApplicationCommandsTest, TheProjectViewOfASlotIsFoundThroughItsTemplatesDocuments) {
  start();
  ListViewPort first, second, third;
  const DocumentServices services = DocumentServices::fromContext(context(), app->questions(), nullptr);
  ProjectDocumentController spp(services), prj(services), bare(services);
  // The slots are set by hand and no project is opened, because the search compares the documents'
  // slot numbers and looks at their views.
  spp.slot = 3;
  prj.slot = 5;
  bare.slot = 6;
  // The first view that is not null is the answer: slot 3 skips the null and gives second, and
  // slot 5 gives first and never reaches third. Slot 6 has a document without views and slot 7 has
  // no document, so both give null.
  documents.held[kProjectTemplate] = {{&spp, {nullptr, &second}}, {&bare, {}}};
  documents.held[kOldProjectTemplate] = {{&prj, {&first, &third}}};
  EXPECT_EQ(app->findProjectView(3), &second);
  EXPECT_EQ(app->findProjectView(5), &first);
  EXPECT_EQ(app->findProjectView(6), nullptr);
  EXPECT_EQ(app->findProjectView(7), nullptr);
}

}  // namespace
}  // namespace zeq::ui
