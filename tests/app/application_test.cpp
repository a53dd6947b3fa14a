/*
 * Starts and ends the whole application over doubles, and checks which steps a start reaches, in
 * what order, and what an exit leaves behind. start() builds an application from the fixture's
 * ports and returns what initInstance returned; exit() runs exitInstance and destroys the object.
 * Several runs in one test share the scratch registry, so what one saves the next can read. The
 * doubles also live through those runs and add up their logs, so tests clear them or count across
 * runs. Ports have to be set before start(), and the clock is a plain number that a test moves by
 * hand.
 */
#include "app/shell/application.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/command_router.hpp"
#include "store/division_titles_set.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/printer/fake_print_destinations.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/section_export.hpp"
#include "tests/app/app_doubles.hpp"
#include "tests/app/project_files.hpp"
#include "tests/app/section_window_doubles.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/support/dde_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// An existing file is replaced. Binary mode keeps line ends and non-ASCII bytes just as they are
// given.
void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, with no error raised.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::FakeBundle;
using testing::FakeMainWindow;

// Records the calls in order, so that a test can check when the window is placed, shown and
// raised. Closing it is counted in destroyed and does not appear in calls.
struct FakeSplash final : SplashWindow {
  bool create() override {
    ++creates;
    made = true;
    calls.push_back("create");
    return true;
  }
  bool exists() const override { return made; }
  void destroy() override {
    made = false;
    shown = false;
    ++destroyed;
  }
  // Reports 400 by 300 until the window is shown and shownSize after that, so a test can play a
  // window system that changes the size on showing.
  Size size() const override { return shown ? shownSize : Size{400, 300}; }
  Size screenSize() const override { return {1280, 1024}; }
  void moveTo(Point p) override {
    at = p;
    calls.push_back("move");
  }
  void show() override {
    shown = true;
    calls.push_back("show");
  }
  void raise() override {
    calls.push_back("raise");
    // Lets a test look at the other doubles at the very moment of the raise.
    if (onRaise) onRaise();
  }
  void startTimer(int id, std::uint32_t ms) override {
    timers.push_back({id, ms});
    calls.push_back("timer");
  }
  int creates = 0, destroyed = 0;
  bool made = false, shown = false;
  Size shownSize{400, 300};  // what the window system makes of it as it shows it
  Point at;
  std::vector<std::pair<int, std::uint32_t>> timers;
  Strings calls;
  std::function<void()> onRaise;
};

// The hook runs inside run(), so a test can look at the store while the installer is still at
// work.
struct FakeInstaller final : InstallerPort {
  void run(int slot) override {
    slots.push_back(slot);
    if (onRun) onRun(slot);
  }
  std::vector<int> slots;
  std::function<void(int)> onRun;
};

// Adds nothing of its own; what the port does by default is enough for these tests.
struct FakeViews final : WorkspaceViewsPort {};

// SetUp leaves some ports unset, the installer among them, and a test that needs one sets it
// before start().
class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    env.sourceData = dir / "program";
    env.installData = dir / "share";
    env.current = dir.path();
    env.documents = dir / "docs";
    write(
        dir / "program/ZEQResE.strings",
        "3000\tUnknown type: %1\n3001\tMissing: %1\n3002\tRefused: %1\n3003\tNo installer here.\n" "3004\tNo help page %1\n61440\tOpen\n");
    // Different words for the same ids, so a message shows which bundle it came from. The list is
    // shorter than the English one, with no 3004 and no 61440, so tests that check those texts
    // start in English.
    write(dir / "program/ZEQResF.strings",
          "3000\tType inconnu : %1\n3001\tAbsent : %1\n3002\tRefus\xC3\xA9 : %1\n3003\tPas d'installateur.\n");
    ports.bundle = &bundle;
    ports.mainWindow = &window;
    ports.splash = &splash;
    ports.documents = &documents;
    ports.dialogs = &shower;
    ports.views = &views;
    ports.printers = &printers;
    ports.shell = &shell;
    // The application reads its time from the fixture, so a test passes 2.5 seconds by assigning a
    // number.
    ports.ticks = [this] { return now; };
    ports.standardError = [this](const std::string& t) { standardError.push_back(t); };
  }
  // Destroys the application without exitInstance. A test that checks what is saved at exit has to
  // call exit() itself.
  void TearDown() override { app.reset(); }

  std::string userRegistry() { return dir / "config/registry"; }
  // The first registry path is the user's, which the tests write and read back. Both lie in the
  // scratch folder, so no settings of the machine come in.
  AppOptions options() {
    AppOptions o;
    o.registryPaths = {userRegistry(), dir / "machine/registry"};
    o.environment = &env;
    o.printer = &metrics;
    o.converterFolders = Strings{};
    return o;
  }
  // The application object stays after a failed start, so its exit code can still be read before
  // exit() removes it.
  bool start(const Strings& args) {
    app.emplace(ports, options());
    return app->initInstance(args);
  }
  // Exit as the program does: ExitInstance, then the application object goes.
  void exit() {
    if (app) app->exitInstance();
    app.reset();
  }
  std::string project(const std::string& name, std::int32_t kind = 0, const Strings& links = {}) {
    return testing::makeProjectFile(dir / name, kind, links);
  }

  testing_support::ScratchDir dir{"zeq-app"};
  testing_support::FakeEnvironment env;
  printer::FakePrinterMetrics metrics;
  printer::FakePrintDestinations printers;
  FakeBundle bundle;
  FakeMainWindow window;
  FakeSplash splash;
  FakeInstaller installer;
  FakeViews views;
  testing::RecordingDocuments documents;
  testing::RecordingShower shower;
  testing::RecordingShell shell;
  ApplicationPorts ports;
  std::uint32_t now = 5000;
  Strings standardError;
  // Declared last, so it is destroyed before the ports and the doubles that it points to.
  std::optional<CVantorqApp> app;
};

TEST_F(Application, ALanguageSwitchChoosesBundleHelpAndTitleAndIsSavedAsTheSetting) {
  // The stored setting says English, so the French start below can come only from the switch.
  write(userRegistry(), "[Settings]\n\"UILanguage\"=\"English\"\n");
  ASSERT_TRUE(start({"-f"}));
  EXPECT_EQ(bundle.loads, Strings{dir / "program/ZEQResF.strings"});
  EXPECT_EQ(app->helpFilePath, dir / "program/Help/PLWTarn.chm");
  EXPECT_EQ(window.title, "PLW-Edit Varnelle");
  EXPECT_EQ(app->interfaceLanguage, 1);
  EXPECT_EQ(app->context().sysio()->prefs.interfaceLanguage, 1);
  exit();
  EXPECT_NE(read(userRegistry()).find("\"UILanguage\"=\"French\""), std::string::npos);

  // The log adds up over runs, so it is emptied. The registry now says French, and again the
  // switch has to win over the stored setting.
  bundle.loads.clear();
  ASSERT_TRUE(start({"-E"}));
  EXPECT_EQ(bundle.loads, Strings{dir / "program/ZEQResE.strings"});
  EXPECT_EQ(app->helpFilePath, dir / "program/Help/ZEQTarn.chm");
  EXPECT_EQ(window.title, "ZEQ-Edit Varnel");
  exit();
  EXPECT_NE(read(userRegistry()).find("\"UILanguage\"=\"English\""), std::string::npos);
}

TEST_F(Application, ARefusedCommandLineEndsWithStatusTwoBeforeAnyWindowOrWrite) {
  // Each line stands beside the argument that the message must name: the first that is refused.
  // With two files that is the second one, since one file is allowed.
  const std::vector<std::pair<Strings, std::string>> lines = {{{"-Embedding"}, "-Embedding"},
                                                              {{"-Automation"}, "-Automation"},
                                                              {{"-p", "x.spp"}, "-p"},
                                                              {{"-zz"}, "-zz"},
                                                              {{"a.spp", "b.spp"}, "b.spp"}};
  for (const auto& [line, refused] : lines) {
    SCOPED_TRACE(refused);
    standardError.clear();
    EXPECT_FALSE(start(line));
    EXPECT_EQ(app->exitCode(), kRefusedCommandLineStatus);
    exit();
    // Compared after the exit, so this is all that the whole run said, with nothing added at the
    // end.
    EXPECT_EQ(standardError, Strings{"Refused: " + refused});
  }
  // In the language the line chose.
  standardError.clear();
  // The language switch counts although the line as a whole is refused, so the message comes from
  // the French bundle.
  EXPECT_FALSE(start({"-f", "-zz"}));
  exit();
  EXPECT_EQ(standardError, Strings{"Refus\xC3\xA9 : -zz"});
  // The counters cover all six runs of this test. The registry file was never written beforehand,
  // so its absence shows that even the exits saved nothing.
  EXPECT_EQ(window.creates, 0);
  EXPECT_EQ(splash.creates, 0);
  EXPECT_TRUE(documents.opened.empty());
  EXPECT_TRUE(shower.boxes.empty());
  EXPECT_FALSE(fs::exists(userRegistry()));
}

TEST_F(Application, AMissingBundleFallsBackToTheOtherLanguageAndSaysSoOnce) {
  fs::remove(dir / "program/ZEQResF.strings");
  ASSERT_TRUE(start({"-f"}));
  // Both tries are logged: first the language that was asked for, then the other one.
  EXPECT_EQ(bundle.loads, (Strings{dir / "program/ZEQResF.strings", dir / "program/ZEQResE.strings"}));
  // The words are English, as the message can be taken only from the bundle that did load.
  const std::string said = "Missing: " + (dir / "program/ZEQResF.strings");
  EXPECT_EQ(standardError, Strings{said});
  ASSERT_EQ(shower.boxes.size(), 1u);
  EXPECT_EQ(shower.boxes[0].text, said);
  EXPECT_EQ(window.creates, 1);
  // The other texts come from the bundle that loaded.
  EXPECT_EQ(app->templates().templates().size(), 8u);
}

TEST_F(Application, WithoutAnyBundleAFixedMessageEndsTheStart) {
  fs::remove(dir / "program/ZEQResF.strings");
  fs::remove(dir / "program/ZEQResE.strings");
  EXPECT_FALSE(start({}));
  EXPECT_EQ(app->exitCode(), kNoBundleStatus);
  exit();
  ASSERT_FALSE(standardError.empty());
  // With no bundle there are no strings to look up, so the text is a constant of the program. It
  // is compared as the last message, as others may come before it.
  EXPECT_EQ(standardError.back(), kNoBundleMessage);
  ASSERT_EQ(shower.boxes.size(), 1u);
  EXPECT_EQ(shower.boxes[0].text, kNoBundleMessage);
  EXPECT_EQ(window.creates, 0);
  EXPECT_FALSE(fs::exists(userRegistry()));
}

// The application gives every project view the section commands over its workspace, a
// group only once all its windows are there.
TEST_F(Application, TheSectionCommandsAreGivenForTheWindowsThereAre) {
  testing::IdleSectionWindows windows;
  // One id from each of the four groups: editing, printing, exporting and copying. Whether it has
  // a handler tells whether its group was given.
  const int probes[] = {cmd::kEdit, cmd::kPrintProject, cmd::kExportForWord, cmd::kCopyToProject};
  struct Case {
    const char* what;
    std::function<void(ApplicationPorts&)> give;
    std::vector<int> given;
  };
  // Exporting needs two windows, the folder picker and the export dialog, so either one alone
  // gives no command at all.
  const Case cases[] = {
      {"no windows", [](ApplicationPorts&) {}, {}},
      {"every window",
       [&](ApplicationPorts& p) {
         p.sectionOperationsUi = &windows;
         p.printingUi = &windows;
         p.exportFolders = &windows;
         p.exportUi = &windows;
         p.copyingUi = &windows;
       },
       {cmd::kEdit, cmd::kPrintProject, cmd::kExportForWord, cmd::kCopyToProject}},
      {"the picker without the export dialog", [&](ApplicationPorts& p) { p.exportFolders = &windows; }, {}},
      {"the export dialog without the picker", [&](ApplicationPorts& p) { p.exportUi = &windows; }, {}},
  };
  // A copy of the ports as SetUp left them. Each case starts from it, so a window given in one
  // case is gone in the next.
  const ApplicationPorts without = ports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ports = without;
    c.give(ports);
    ASSERT_TRUE(start({}));
    // Collected in the order of the probes, so it can be compared with the expected list directly.
    std::vector<int> found;
    for (int id : probes)
      if (app->projectViewHandlers.handlers().count(id) != 0) found.push_back(id);
    EXPECT_EQ(found, c.given);
    exit();
  }
}

TEST_F(Application, AnInstallerProjectRunsTheInstallerAndEndsWithoutTheWorkspace) {
  project("target.spp");
  // Kind 6 is what sends a project to the installer; the default 0 is opened as an ordinary
  // document. The link is written with a backslash and relative to the project's folder, and it
  // has to find target.spp there.
  const std::string path = project("content.spp", 6, {".\\target.spp"});
  ports.installer = &installer;
  // The projects it links to are open while the installer runs.
  std::vector<std::string> openWhileRunning;
  installer.onRun = [&](int) {
    ZEQPIO& store = app->context().store();
    for (int s = 1; s <= ZEQPIO::kSlots; ++s)
      if (store.checkSlot(s) == 0) openWhileRunning.push_back(fs::path(store.slot(s).path).filename());
  };
  // The start counts as a success although no workspace follows: the main window is destroyed and
  // the frame is gone.
  ASSERT_TRUE(start({path}));
  ASSERT_EQ(installer.slots.size(), 1u);
  EXPECT_EQ(openWhileRunning, (Strings{"content.spp", "target.spp"}));
  for (int s = 1; s <= ZEQPIO::kSlots; ++s) EXPECT_NE(app->context().store().checkSlot(s), 0) << s;
  EXPECT_EQ(window.destroyed, 1);
  EXPECT_EQ(app->mainFrame(), nullptr);
  EXPECT_TRUE(documents.opened.empty());
  EXPECT_TRUE(documents.created.empty());
  EXPECT_EQ(splash.creates, 0);
}

// A native section exported for Word from a project of its own in `folder`: the store's
// result, and the document written when there is one.
int exportForWord(ZEQPIO& store, const fs::path& folder, std::string& document) {
  int slot = 0;
  if (int rc = store.createProjectSlot(0, slot, 0, 0, folder / "words.spp", true); rc != 0) return rc;
  SectionDescription d;
  section_number::parseNumber(d, "011000");
  d.setTitle("Summary of Work");
  // Each paragraph of the text begins with a zero byte. It is made as a string of length 1,
  // because a literal "\0" turned into a std::string would be empty.
  const std::string c0(1, '\0');
  SectionHandle h;
  int rc = store.addSectionWithText(slot, d, c0 + "SECTION 01 10 00\r\n" + c0 + "\r\n" + c0 + "The work.\r\n", h,
                                    nullptr, nullptr);
  SectionExportOptions options;
  options.targetKind = exportkind::kWord;
  std::string name;
  if (rc == 0) rc = store.exportSectionToFile(h, name, folder.string(), &options, false, nullptr);
  if (rc == 0) document = testing_support::readFile(name);
  // Reached whether or not the steps before it succeeded, so the slot is freed again. Each step
  // runs only while rc is still 0, and the first failure is the one returned.
  store.closeProject(slot);
  return rc;
}

TEST_F(Application, TheStoreWritesWordDocumentsFromTheStartOnTheInstallersRoadToo) {
  const fs::path words = dir / "words";
  fs::create_directories(words / "installer");
  project("target.spp");
  const std::string path = project("content.spp", 6, {".\\target.spp"});
  ports.installer = &installer;
  // Begins as 1, so the check for 0 below fails if the hook was never called.
  int duringInstall = 1;
  std::string installed;
  installer.onRun = [&](int) { duringInstall = exportForWord(app->context().store(), words / "installer", installed); };
  ASSERT_TRUE(start({path}));
  EXPECT_EQ(duringInstall, 0);
  // rfind with position 0 can match only at the very start, so 0 here means that the text begins
  // with these characters.
  EXPECT_EQ(installed.rfind("{\\rtf1", 0), 0u);
  exit();

  // A folder of its own for the second run, because the helper creates words.spp in the folder it
  // is given.
  fs::create_directories(words / "workspace");
  ASSERT_TRUE(start({}));
  std::string document;
  ASSERT_EQ(exportForWord(app->context().store(), words / "workspace", document), 0);
  EXPECT_EQ(document.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(document.find("The work."), std::string::npos);
}

TEST_F(Application, WithoutTheInstallerInThisBuildTheUserIsToldAndTheProgramEnds) {
  const std::string path = project("content.spp", 6);
  // No installer port is set. The start still returns true, and the window is destroyed just as it
  // is after the installer has run.
  ASSERT_TRUE(start({path}));
  ASSERT_EQ(shower.boxes.size(), 1u);
  EXPECT_EQ(shower.boxes[0].text, "No installer here.");
  EXPECT_EQ(window.destroyed, 1);
  EXPECT_TRUE(documents.opened.empty());
}

TEST_F(Application, AnyOtherNamedProjectIsPeekedAtClosedAndOpenedNormally) {
  const std::string ordinary = project("office.spp");
  // A project whose tables cannot be read: its header opens, its first event block is
  // not one.
  const std::string damaged = dir / "damaged.spp";
  {
    // A store of its own makes the damaged file, apart from the application's. The project is
    // closed before its bytes are changed, and the scope ends before the application starts.
    ZEQPIO store;
    int n = 0;
    ASSERT_EQ(store.createProjectSlot(0, n, 0, 0, damaged, true), 0);
    SectionDescription d;
    section_number::parseNumber(d, "011000");
    SectionHandle h;
    ASSERT_EQ(store.addSectionRecord(n, d, nullptr, h, nullptr, nullptr), 0);
    ASSERT_EQ(store.closeProject(n), 0);
    {
      // Opened for reading and writing together, which keeps the contents; opening it for writing
      // alone would empty the file.
      std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(ProjectHeader::kSize);
      // Eight characters are written, NOTABLOC, over the first bytes after the header. The header
      // stays whole, so the file opens and the failure comes only when the tables are loaded.
      f.write("NOTABLOCK", 8);
    }
    // Proves that the file is damaged in just the way this test needs, before the application gets
    // to see it.
    ASSERT_EQ(store.openProjectFile(damaged, 1, n), 0);
    ASSERT_NE(store.loadProjectTables(n), 0);
    ASSERT_NE(store.checkSlot(n), 0);  // the failed load freed the slot
  }
  for (const std::string& path : {ordinary, damaged}) {
    SCOPED_TRACE(path);
    documents.opened.clear();
    ASSERT_TRUE(start({path}));
    EXPECT_TRUE(installer.slots.empty());
    // The documents double opens nothing in the store, so a slot in use here could only be left
    // over from the peek.
    for (int s = 1; s <= ZEQPIO::kSlots; ++s) EXPECT_NE(app->context().store().checkSlot(s), 0) << s;
    EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{kProjectTemplate, path}}));
    EXPECT_EQ(splash.creates, 0);  // a named file: no start-up window
    EXPECT_EQ(window.destroyed, 0);
    exit();
  }
}

TEST_F(Application, ANamedFileOfNoKnownTypeIsToldAndEndsTheStart) {
  write(dir / "notes.odt", "x");
  // A start that cannot go on returns false, unlike the run without an installer, which tells the
  // user and still returns true.
  EXPECT_FALSE(start({dir / "notes.odt"}));
  ASSERT_EQ(shower.boxes.size(), 1u);
  EXPECT_EQ(shower.boxes[0].text, "Unknown type: " + (dir / "notes.odt"));
  EXPECT_TRUE(documents.opened.empty());
}

TEST_F(Application, TheTemplatesReachTheDocumentManagerInTheirOrderBeforeAnyDocument) {
  ASSERT_TRUE(start({}));
  // The order is part of the check: the vectors are compared element by element, so a template
  // that changes places fails the test.
  const std::vector<std::pair<int, bool>> order{{129, true}, {132, true}, {130, true},  {131, true},
                                                {133, true}, {134, true}, {135, false}, {136, false}};
  EXPECT_EQ(documents.registered, order);
  // The shell command's File New came after them.
  EXPECT_EQ(documents.created, std::vector<int>{kProjectTemplate});
  // Holds, for each use of a document, how many templates were registered by then. The one entry
  // of eight shows that File New came after the last of them.
  EXPECT_EQ(documents.templatesWhenUsed, std::vector<std::size_t>{order.size()});
  exit();
  // A refused command line ends the start before the templates.
  documents.registered.clear();
  EXPECT_FALSE(start({"-zz"}));
  EXPECT_TRUE(documents.registered.empty());
}

TEST_F(Application, FileNewAtStartUpTriesOnlyTheFirstRecentProject) {
  write(dir / "notes.txt", "x");
  const std::string second = project("second.spp");
  const std::string third = project("third.spp");
  write(dir / "empty.spp", "");
  struct Case {
    const char* what;
    std::string secondEntry;
    bool opensSecond;
  };
  // File1 is an existing text file and no project, so File2 is the first recent project in every
  // case. File3 is a good project, and it must not be opened in place of a File2 that fails.
  const Case cases[] = {{"an existing project", second, true},
                        {"an empty file", dir / "empty.spp", false},
                        {"a missing file", dir / "gone.spp", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case, since the run before has saved its own state to the same file.
    write(userRegistry(), "[Settings]\n\"OpenLastProject\"=dword:00000001\n[Recent File List]\n\"File1\"=\"" +
                              (dir / "notes.txt") + "\"\n\"File2\"=\"" + c.secondEntry + "\"\n\"File3\"=\"" + third +
                              "\"\n");
    documents.opened.clear();
    documents.created.clear();
    ASSERT_TRUE(start({}));
    if (c.opensSecond) {
      EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{kProjectTemplate, second}}));
      EXPECT_TRUE(documents.created.empty());
    } else {
      EXPECT_TRUE(documents.opened.empty());
      EXPECT_EQ(documents.created, std::vector<int>{kProjectTemplate});
    }
    // A File New of the user's own is always a new project.
    documents.opened.clear();
    // The setting to open the last project is still on here, so it acts on the File New of the
    // start-up and not on later ones.
    EXPECT_TRUE(app->onFileNew());
    EXPECT_TRUE(documents.opened.empty());
    EXPECT_EQ(documents.created.back(), kProjectTemplate);
    exit();
  }
}

TEST_F(Application, TheStartUpWindowIsCentredAndClosesByTimeOrByAKeyThatStillGoesOn) {
  std::vector<int> projectsWhenRaised;
  // Copies the list of created documents when the raise happens. Finding the project in it proves
  // that File New came first.
  splash.onRaise = [&] { projectsWhenRaised = documents.created; };
  ASSERT_TRUE(start({}));
  EXPECT_EQ(splash.creates, 1);
  // Half of what is left on each side: (1280 - 400) / 2 = 440 and (1024 - 300) / 2 = 362.
  EXPECT_EQ(splash.at, (Point{440, 362}));
  // Shown only in its place; raised over the main window once File New's project window
  // has come up there.
  EXPECT_EQ(splash.calls, (Strings{"create", "move", "show", "timer", "raise"}));
  EXPECT_EQ(projectsWhenRaised, std::vector<int>{kProjectTemplate});
  // Whenever the main window comes to the front while it shows (a pane took the focus).
  app->onMainWindowActivated();
  EXPECT_EQ(splash.calls.back(), "raise");
  EXPECT_EQ(splash.calls.size(), 6u);
  EXPECT_EQ(splash.timers, (std::vector<std::pair<int, std::uint32_t>>{{1, 2500}}));
  EXPECT_EQ(app->splashStartTick, 5000u);
  const int updates = window.updates;
  // 7500 - 5000 is exactly the 2500 of the timer and still shows the window; at 7501 it closes.
  // The time has to be exceeded, not just reached.
  now = 7500;
  app->onIdle();
  EXPECT_TRUE(app->splashShowing());
  // Input that is not a key leaves the window up; the key press in the next run closes it.
  app->filterInput(InputEvent::other);
  EXPECT_TRUE(app->splashShowing());
  now = 7501;
  app->onIdle();
  EXPECT_FALSE(app->splashShowing());
  // Closing it asks the main window for one update.
  EXPECT_EQ(window.updates, updates + 1);
  app->onMainWindowActivated();  // gone: nothing to raise
  EXPECT_EQ(splash.calls.size(), 6u);
  exit();

  ASSERT_TRUE(start({}));
  app->filterInput(InputEvent::keyDown);
  EXPECT_FALSE(app->splashShowing());
  app->filterInput(InputEvent::keyDown);  // gone: nothing more
  // One closed by time in the first run and one by a key in this one; the second key press added
  // nothing.
  EXPECT_EQ(splash.destroyed, 2);
  exit();

  window.minimised = true;
  ASSERT_TRUE(start({}));
  // The count stays at the two windows of the earlier runs.
  EXPECT_EQ(splash.creates, 2);  // a minimised window shows none
  exit();

  // A window that the window system makes taller as it shows it is centred again.
  window.minimised = false;
  splash.calls.clear();
  // Twelve pixels taller once shown. The place is worked out again from the new size: (1024 - 312)
  // / 2 = 356, with the same 440 across. The second move can come only after the show, as the new
  // size is not known before it.
  splash.shownSize = {400, 312};
  ASSERT_TRUE(start({}));
  EXPECT_EQ(splash.calls, (Strings{"create", "move", "show", "move", "timer", "raise"}));
  EXPECT_EQ(splash.at, (Point{440, 356}));
}

TEST_F(Application, TheStartUpDefaultPrinterIsPutBackOnlyWhenItChanged) {
  struct Case {
    const char* what;
    std::string atStart;
    std::string duringRun;  // empty: unchanged
    bool scheduler;
    Strings setCalls;
  };
  // The calls hold the change made during the run and the one made at exit: Plotter, then Office
  // put back. With no default at the start there is nothing to put back, so Plotter stays alone.
  const Case cases[] = {{"changed by print setup", "Office", "Plotter", true, {"Plotter", "Office"}},
                        {"unchanged", "Office", "", true, {}},
                        {"no default at start", "", "Plotter", true, {"Plotter"}},
                        {"no scheduler", "Office", "", false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    printers.destinations = {"Office", "Plotter"};
    printers.current = c.atStart;
    printers.scheduler = c.scheduler;
    printers.setCalls.clear();
    printers.defaultReads = 0;
    metrics.presenceAsks = 0;
    ASSERT_TRUE(start({}));
    // The start itself asks the printing system nothing; its first idle pass reads the
    // default and meets the printer, once.
    EXPECT_EQ(printers.defaultReads, 0);
    EXPECT_EQ(metrics.presenceAsks, 0);
    app->onIdle();
    // A second idle pass, to show that the default and the presence of the printer are asked for
    // once in a run and not on each pass.
    app->onIdle();
    EXPECT_EQ(printers.defaultReads, 1);
    EXPECT_EQ(metrics.presenceAsks, 1);
    // Without a scheduler no default can be read, so it is kept as empty and the exit sets
    // nothing.
    EXPECT_EQ(app->startupDefaultPrinter(), c.scheduler ? c.atStart : "");
    if (!c.duringRun.empty()) {
      EXPECT_EQ(printers.setDefault(c.duringRun), 0);
    }
    exit();
    EXPECT_EQ(printers.setCalls, c.setCalls);
    if (c.scheduler) {
      // The start-up default wins if there was one; otherwise the printer chosen during the run
      // remains.
      EXPECT_EQ(printers.current, c.atStart.empty() ? c.duringRun : c.atStart);
    }
  }
  // Reached before the first idle pass, the printers read the start-up default first.
  printers.current = "Office";
  printers.scheduler = true;
  printers.setCalls.clear();
  ASSERT_TRUE(start({}));
  // Goes through the application's printers, not the double itself, since reading the start-up
  // default before the change is the application's part. No idle pass has run yet.
  EXPECT_EQ(app->printers().setDefault("Plotter"), 0);
  exit();
  EXPECT_EQ(printers.setCalls, (Strings{"Plotter", "Office"}));
  // A run that ends before its first idle pass asks the printing system nothing.
  printers.defaultReads = 0;
  ASSERT_TRUE(start({}));
  exit();
  EXPECT_EQ(printers.defaultReads, 0);
}

TEST_F(Application, RecentFilesAreSavedAtExitUnlessTheListWasCleared) {
  const std::string path = project("office.spp");
  ASSERT_TRUE(start({path}));
  exit();
  EXPECT_NE(read(userRegistry()).find("\"File1\"=\"" + path + "\""), std::string::npos);

  ASSERT_TRUE(start({}));
  // The new application has read this from the registry that the first run saved.
  EXPECT_EQ(app->recentFiles()->entries(), Strings{path});
  app->clearRecentFiles();
  EXPECT_EQ(app->recentFileListCleared, 1);
  ASSERT_TRUE(app->openDocumentFile(path));  // opened after the clear, still not kept
  exit();
  // No entry is left at all, neither the old one nor the file opened after the clear: once
  // cleared, the list stays unsaved for the rest of the run.
  EXPECT_EQ(read(userRegistry()).find("File1"), std::string::npos);
}

TEST_F(Application, ARelativeFileNameIsOpenedAndKeptAsAnAbsoluteOne) {
  const std::string path = project("office.spp");
  fs::create_directories(dir / "jobs");
  // The name is taken from the current folder of the environment, so ../office.spp seen from jobs
  // is office.spp in the scratch folder. It is kept without the dots, so it still holds when a
  // later run starts elsewhere.
  env.current = dir / "jobs";
  ASSERT_TRUE(start({"../office.spp"}));
  EXPECT_EQ(app->commandLine().fileName, path);
  EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{kProjectTemplate, path}}));
  exit();
  EXPECT_NE(read(userRegistry()).find("\"File1\"=\"" + path + "\""), std::string::npos) << read(userRegistry());
}

TEST_F(Application, TheContentsPagesAreTheInstalledMastersWhereTheInstallerPutThem) {
  // The installer keeps a folder per master year when it is not the default; the newest
  // year's folder is looked in first, then the defaults under the Program Files folder.
  write(dir / "masters/2008/ZEQ_Contents.htm", "x");
  write(dir / "masters/2004/ZEQ_Contents.htm", "x");
  write(dir / "masters/2004/PLW_Contents.htm", "x");
  write(dir / "share/ZEQS2006/PLW_Contents.htm", "x");
  write(dir / "share/ZEQS2005/ZEQ_Contents.htm", "x");
  // 2004 is listed before 2008, so the year decides and not the place in the list. One path ends
  // in a slash and the other does not, and both have to give the same form of file name.
  write(userRegistry(), "[Installation Folders\\2004]\n\"Varnel\"=\"" + (dir / "masters/2004") +
                            "\"\n[Installation Folders\\2008]\n\"Varnel\"=\"" + (dir / "masters/2008/") + "\"\n");
  ASSERT_TRUE(start({}));
  // Each page is looked up by itself: 2008 has the English one, while the French one is not there
  // and is found in 2004. The pages under share lose to both.
  EXPECT_EQ(app->englishContentsHelp, dir / "masters/2008/ZEQ_Contents.htm");
  EXPECT_EQ(app->frenchContentsHelp, dir / "masters/2004/PLW_Contents.htm");
  exit();

  // Without a kept folder: the default, then the older default.
  fs::remove(userRegistry());
  ASSERT_TRUE(start({}));
  // The English page is not in ZEQS2006, so the search goes on to ZEQS2005; the French one is
  // found in the first.
  EXPECT_EQ(app->englishContentsHelp, dir / "share/ZEQS2005/ZEQ_Contents.htm");
  EXPECT_EQ(app->frenchContentsHelp, dir / "share/ZEQS2006/PLW_Contents.htm");
  exit();

  // The program's own help is no master's contents: with no master installed, none.
  fs::remove_all(dir / "share/ZEQS2005");
  fs::remove_all(dir / "share/ZEQS2006");
  write(dir / "program/Help/ZEQTarn/index.html", "<html></html>");
  write(dir / "program/Help/PLWTarn/index.html", "<html></html>");
  ASSERT_TRUE(start({}));
  EXPECT_EQ(app->englishContentsHelp, "");
  EXPECT_EQ(app->frenchContentsHelp, "");
}

TEST_F(Application, AMainWindowThatCannotBeMadeEndsTheStart) {
  window.canCreate = false;
  // No document is created after the failure, so the window is made before the start-up command
  // runs.
  EXPECT_FALSE(start({}));
  EXPECT_EQ(app->exitCode(), kNoMainWindowStatus);
  EXPECT_EQ(app->mainFrame(), nullptr);
  EXPECT_TRUE(documents.created.empty());
}

TEST_F(Application, TheStoredPlacementIsAppliedAndTheFrameClosesSectionDocuments) {
  write(userRegistry(), "[Settings]\n\"WindowPos\"=\"20,30,1020,730\"\n\"WindowMaximised\"=dword:00000001\n");
  ASSERT_TRUE(start({}));
  // The four numbers go into the rectangle unchanged. That the window was maximised is kept beside
  // it as the show state, so the normal size is not lost.
  EXPECT_EQ(window.current.normal, (Rect{20, 30, 1020, 730}));
  EXPECT_EQ(window.current.showState, kShowMaximised);
  EXPECT_TRUE(window.dropTarget);
  // The store's close of a project reaches the frame's walk.
  EXPECT_EQ(app->context().workspace().closeSectionDocument(SectionHandle::make(1, 1, 1)), 0);
}

TEST_F(Application, RecentFileCommandsOpenTheirEntryAndDropOneThatNoLongerOpens) {
  const std::string kept = project("kept.spp");
  // The second file does not exist, yet its command is enabled below: an entry in the list is
  // enough, and the file is tried only when the command runs.
  write(userRegistry(), "[Recent File List]\n\"File1\"=\"" + kept + "\"\n\"File2\"=\"" + (dir / "gone.spp") + "\"\n");
  ASSERT_TRUE(start({}));
  CommandRouter router;
  router.setTarget(CommandRouter::Level::application, &app->commands);
  // Both levels are set, because the recent files belong to the application and the help commands
  // to the main frame.
  router.setTarget(CommandRouter::Level::mainFrame, &app->mainFrame()->commands);
  EXPECT_TRUE(router.update(cmd::kFirstRecentFile).enabled);
  EXPECT_TRUE(router.update(cmd::kFirstRecentFile + 1).enabled);
  EXPECT_FALSE(router.update(cmd::kFirstRecentFile + 2).enabled);

  // The start has already asked for a new project, so the log is emptied before the File New
  // further down is counted.
  documents.created.clear();
  documents.openSucceeds = false;
  // The run returns true although the file does not open: the command was handled, and what came
  // of it shows in the list.
  EXPECT_TRUE(router.run(cmd::kFirstRecentFile + 1));
  EXPECT_EQ(app->recentFiles()->entries(), Strings{kept});
  EXPECT_FALSE(router.update(cmd::kFirstRecentFile + 1).enabled);
  documents.openSucceeds = true;
  EXPECT_TRUE(router.run(cmd::kFirstRecentFile));
  EXPECT_EQ(documents.opened.back(), (std::pair<int, std::string>{kProjectTemplate, kept}));
  EXPECT_TRUE(router.run(cmd::kFileNew));
  EXPECT_EQ(documents.created, std::vector<int>{kProjectTemplate});

  // The frame's help commands reach the help (here without its pages: pane 0 says so).
  EXPECT_TRUE(router.run(cmd::kHelp));
  EXPECT_EQ(app->mainFrame()->statusBar.text(0), "No help page " + (dir / "program/Help/ZEQTarn/index.html"));
  EXPECT_TRUE(router.handles(cmd::kHelpFinder));
}

TEST_F(Application, CommandsThatDoNothingAreTheApplicationsAndAlwaysGreyed) {
  ASSERT_TRUE(start({}));
  CommandRouter router;
  router.setTarget(CommandRouter::Level::application, &app->commands);
  router.setTarget(CommandRouter::Level::mainFrame, &app->mainFrame()->commands);
  for (int id : {32782, 32783, 32784, 32786}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(app->commands.knows(id));
    EXPECT_FALSE(router.update(id).enabled);
    documents.created.clear();
    // A greyed command is not run even when it is asked for directly, so the router returns false
    // and nothing is created or shown.
    EXPECT_FALSE(router.run(id));
    EXPECT_TRUE(documents.created.empty());
    EXPECT_TRUE(shower.boxes.empty());
  }
}

TEST_F(Application, StartUpMakesTheDivisionTitleCacheWithNothingLoadedOrChosen) {
  // A refused line ends the start before it.
  EXPECT_FALSE(start({"-zz"}));
  EXPECT_EQ(app->divisionTitles(), nullptr);
  exit();

  standardError.clear();
  ASSERT_TRUE(start({}));
  DivisionTitles* titles = app->divisionTitles();
  ASSERT_NE(titles, nullptr);
  // 0 and 1 are real catalogs and languages, so -1 is what marks that none has been chosen or
  // loaded.
  EXPECT_EQ(titles->currentCatalog, -1);
  EXPECT_EQ(titles->loadedLanguage, -1);
  EXPECT_EQ(titles->catalogRowCounts, (std::array<int, DivisionTitles::kCatalogs>{0, 0}));
  EXPECT_EQ(titles->titleOf("01"), "");
  // It points at this machine's database, which start-up does not read: none is there,
  // and nobody is told.
  const DivisionTitlesFiles files = divisionTitlesFiles(*app->context().sysio());
  EXPECT_EQ(titles->files().shipped, files.shipped);
  EXPECT_EQ(titles->files().userCopy, files.userCopy);
  EXPECT_EQ(fs::path(files.shipped).filename(), "DivnTitl.mdb");
  EXPECT_TRUE(shower.boxes.empty());
  EXPECT_TRUE(standardError.empty());
}

// Writes both calls to one log, so that the order and the number of watches and unwatches can be
// checked together.
struct RecordingLinkEvents final : EditorLinkEventsPort {
  void watch(TDDEClient& client) override { calls.push_back("watch " + client.service()); }
  void unwatch() override { calls.push_back("unwatch"); }
  Strings calls;
};

TEST_F(Application, StartUpMakesTheEditorLinkClientWatchedUntilExit) {
  // Set up before any start, so that the client and the test's own server both find the scratch
  // folder in this variable.
  testing_support::EnvGuard runtime{"XDG_RUNTIME_DIR"};
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  RecordingLinkEvents events;
  ports.editorLinkEvents = &events;
  EXPECT_FALSE(start({"-zz"}));
  EXPECT_EQ(app->editorLinkClient(), nullptr);
  exit();
  EXPECT_TRUE(events.calls.empty());

  ASSERT_TRUE(start({}));
  TDDEClient* client = app->editorLinkClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->service(), "VAZI2000");
  EXPECT_FALSE(client->initFailed());
  EXPECT_EQ(events.calls, Strings{"watch VAZI2000"});

  // Its callbacks reach the main frame's bus: the editor's disconnect closes the document.
  dde_testing::ServerThread editor;
  // The server accepts whatever topic is asked for, so the connection below depends on the client
  // alone.
  ASSERT_EQ(editor.start({.onConnect = [](dde::ConversationId, const std::string&) { return true; }}), dde::kDone);
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  ASSERT_EQ(client->connectTopic("0000004A"), 1);
  std::vector<std::uint16_t> closed;
  app->context().messages().setHandler(messages::kCloseSectionDoc, [&](const messages::Message& m) -> std::intptr_t {
    // std::get throws if the message carries another type, so the type of the payload is checked
    // along with its value.
    closed.push_back(std::get<std::uint16_t>(m.payload));
    return 0;
  });
  editor.call([](dde::Server& s) {
    for (dde::ConversationId c : s.conversations()) s.disconnect(c);
  });
  // The disconnect comes from the server's side, so the client has to be pumped before its
  // callback can run. The topic 0000004A is read as hexadecimal and arrives as the section value
  // 0x004A.
  ASSERT_TRUE(dde_testing::pumpUntil(*client, [&] { return !closed.empty(); }));
  EXPECT_EQ(closed, (std::vector<std::uint16_t>{0x004A}));

  exit();
  EXPECT_EQ(events.calls, (Strings{"watch VAZI2000", "unwatch"}));
}

TEST_F(Application, TheProjectListsReadTheHeadingTitlesOfTheCacheAndTheUserOnThisComputer) {
  env.user = "ada";
  env.host = "drafting-01";
  ASSERT_TRUE(start({}));
  const ListServices s = app->listServices();
  EXPECT_EQ(s.store, &app->context().store());
  EXPECT_EQ(s.preferences, &app->context().sysio()->prefs);
  ASSERT_TRUE(s.userOnComputer);
  EXPECT_EQ(s.userOnComputer(), "ada on drafting-01");
  // Read once in a run, for every list: the account cannot change under the program, and
  // each dated tree item shows it.
  env.user = "bob";
  // Neither the services already handed out nor a newly made set ask the environment again, so
  // both still give the first name.
  EXPECT_EQ(s.userOnComputer(), "ada on drafting-01");
  EXPECT_EQ(app->listServices().userOnComputer(), "ada on drafting-01");

  // The catalog a list chooses is the cache's, and its titles come in upper case.
  DivisionTitles& cache = *app->divisionTitles();
  // The cache is filled by hand in place of a database: language 1 counts as loaded, and catalog 1
  // has a single row for division 03.
  cache.loadedLanguage = 1;
  cache.divisionNumbers[1][0].assign("03");
  cache.divisionTitles[1][0].assign("B\xE9ton");
  cache.catalogRowCounts[1] = 1;
  ASSERT_NE(s.titles, nullptr);
  s.titles->load(1);  // loaded already: not read again
  s.titles->setCurrentCatalog(1);
  EXPECT_EQ(cache.currentCatalog, 1);
  // The accent is changed too: the byte E9 becomes C9, which is é to É in a single-byte encoding,
  // unlike the UTF-8 of the string files.
  EXPECT_EQ(s.titles->upperTitleOf("03"), "B\xC9TON");
  EXPECT_EQ(s.titles->upperTitleOf("04"), "");
  // Another language from a database that is not there: no titles, and one message.
  s.titles->load(0);
  // Called twice, so that the one message box counted below shows that a failed load is reported
  // once and not each time.
  s.titles->load(0);
  EXPECT_EQ(s.titles->upperTitleOf("03"), "");
  EXPECT_EQ(shower.boxes.size(), 1u);
}

TEST_F(Application, FilePromptsUseTheOpenTitleAndTheirTemplatesFilter) {
  ASSERT_TRUE(start({}));
  fs::create_directories(dir / "p");
  // The name goes in as a folder with a pattern and comes out as the chosen path. The dialog
  // starts in that folder, and the pattern is dropped in favour of the template's filter.
  std::string name = dir / "p/*.spp";
  shower.pick = "/p/Office.spp";
  EXPECT_EQ(app->promptOpenProjectFile(name), 1);
  EXPECT_EQ(name, "/p/Office.spp");
  ASSERT_EQ(shower.openPrompts.size(), 1u);
  EXPECT_EQ(shower.openPrompts[0], (Strings{"Open", "Projects (*.spp)|*.spp", dir / "p", "", "0"}));
  shower.pick.reset();
  // With no pick the prompt is cancelled: it returns 0 and leaves the name as it was, which the
  // last check confirms after two cancelled prompts.
  EXPECT_EQ(app->promptOpenTextFile(name), 0);
  EXPECT_EQ(shower.openPrompts[1][1], "Text files (*.txt)|*.txt");
  EXPECT_EQ(app->promptOpenAnyFile(name), 0);
  EXPECT_EQ(shower.openPrompts[2][1], "All files (*.*)|*.*");
  EXPECT_EQ(name, "/p/Office.spp");
}

}  // namespace
}  // namespace zeq::ui
