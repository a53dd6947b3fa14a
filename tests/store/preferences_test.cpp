// The preferences: loaded from the per-user registry file with the machine-wide
// fallback, saved only where they changed, and the start-up and exit orders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "store/app_context.hpp"
#include "store/settings_store.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using testing::RecordingNotices;
using testing::ScratchDir;

// Registry text goes into a scratch folder, a Loaded or an AppContext reads it, and the tests then
// check the preferences, the source of a value, the notices or what was saved. The files outlast
// each loaded object, so a second load in the same test sees what the first one wrote. StartUpTest
// reuses the same files, environment and notices but goes through a whole program start and exit.
class PreferencesTest : public ::testing::Test {
 protected:
  std::string userFile() { return folder / "user/registry"; }
  std::string machineFile() { return folder / "machine/registry"; }

  // A registry file written directly, as another program or a person would.
  void writeFile(const std::string& path, const std::string& text) {
    // Both registry files sit one folder below the scratch folder, so the parent must exist before
    // the file can be written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::writeFile(path, text);
  }

  // A settings store over the two files, loaded as the program loads it.
  struct Loaded {
    // Members are built in the order they are declared. The sysio member takes both stores in its
    // constructor, so it has to stay below them.
    registry::Store user;
    registry::Store machine;
    SYSIO sysio;
    Loaded(PreferencesTest& t)
        : user(t.userFile(), true), machine(t.machineFile(), false), sysio(user, &machine, t.notices, t.env) {
      std::string message;
      // The load results are dropped on purpose: many tests write only one of the two files or
      // neither, and the settings must still load.
      user.load(message);
      machine.load(message);
      // With a source name that nothing should match, the stored value 3 of
      // OpenProjectWithSavedProperties gives the same result on every machine. It has to be set
      // before loadSettings.
      sysio.systemDefaultsSource = "ZEQNoSuchTestSource";
      // Folders first, then the preferences, the same order a program start keeps.
      sysio.setCWD();
      sysio.loadSettings();
    }
  };

  ScratchDir folder;
  RecordingNotices notices;
  testing_support::FakeEnvironment env;
};

TEST_F(PreferencesTest, AnEmptyRegistryKeepsEveryDefault) {
  Loaded l(*this);
  SystemPreferences expected;
  expected.setDefaults(l.sysio.rememberedFolderDefault());
  // What the environment fills in.
  expected.workingFolder = l.sysio.prefs.workingFolder;
  expected.programFolder = l.sysio.prefs.programFolder;
  expected.documentsFolder = l.sysio.prefs.documentsFolder;
  expected.programFilesFolder = l.sysio.prefs.programFilesFolder;
  expected.windowsFolder = l.sysio.prefs.windowsFolder;
  expected.AddFilePath = l.sysio.prefs.AddFilePath;
  // The six fields copied above match by construction, so this comparison covers only the others.
  // AddFilePath gets its own check below.
  EXPECT_EQ(l.sysio.prefs, expected);
  EXPECT_EQ(l.sysio.prefs.DefaultProjectEditor, 0);
  EXPECT_EQ(l.sysio.prefs.AddFilePath.view(), "/usr/local/share/ZEQS2005/");
  EXPECT_EQ(l.sysio.prefs.OpenProjectPath.view(), "/home/ada/Documents/");
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(l.sysio.sourceOf("EditOpenWindowsFull"), SettingSource::Default);
}

// Several cases rest on the default. EditOpenWindowsFull defaults to 1, so loading 2 as 0 shows
// the value was read and not skipped. For 65535 and for the string the default 1 stays, where a
// plain flag reading would give 0. OpenProjectWithSavedProperties is stored one higher than it is
// held: 1 loads as 0 and 2 as 1.
TEST_F(PreferencesTest, StoredValuesLoadByTheirRules) {
  // clang-format off
  struct Case {
    const char* what;
    const char* line;
    // Returning each field as an int lets one loop check them all.
    std::function<int(const SystemPreferences&)> field;
    int expected;
  } cases[] = {
      {"a flag of 1", "\"EditFitTextInWindow\"=dword:00000001", [](auto& p) { return p.EditFitTextInWindow; }, 1},
      {"a flag of 2 loads as 0", "\"EditOpenWindowsFull\"=dword:00000002", [](auto& p) { return p.EditOpenWindowsFull; }, 0},
      {"65535 reads as absent", "\"EditShowIconBar\"=dword:0000FFFF", [](auto& p) { return p.EditShowIconBar; }, 1},
      {"a string where a flag belongs", "\"TrackListToTree\"=\"0\"", [](auto& p) { return p.TrackListToTree; }, 1},
      {"layout 2", "\"DefaultNewProjectHeaderLayout\"=dword:00000002", [](auto& p) { return p.DefaultNewProjectHeaderLayout; }, 2},
      {"layout 7 loads as 0", "\"DefaultNewProjectHeaderLayout\"=dword:00000007", [](auto& p) { return p.DefaultNewProjectHeaderLayout; }, 0},
      {"saved properties 1 -> 0", "\"OpenProjectWithSavedProperties\"=dword:00000001", [](auto& p) { return p.OpenProjectWithSavedProperties; }, 0},
      {"saved properties 2 -> 1", "\"OpenProjectWithSavedProperties\"=dword:00000002", [](auto& p) { return p.OpenProjectWithSavedProperties; }, 1},
      {"saved properties 3 without a source -> 0", "\"OpenProjectWithSavedProperties\"=dword:00000003", [](auto& p) { return p.OpenProjectWithSavedProperties; }, 0},
      {"editor", "\"DefaultProjectEditor\"=dword:00000001", [](auto& p) { return p.DefaultProjectEditor; }, 1},
      {"auto-save", "\"AutoSaveSectionEdits\"=dword:00000001", [](auto& p) { return p.AutoSaveSectionEdits; }, 1},
      {"load-only flag", "\"ViewRemovedSections\"=dword:00000001", [](auto& p) { return p.ViewRemovedSections; }, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each case has a file with its own single line and a fresh load, so no value carries over
    // from the case before.
    writeFile(userFile(), std::string("[Settings]\n") + c.line + "\n");
    Loaded l(*this);
    EXPECT_EQ(c.field(l.sysio.prefs), c.expected) << c.what;
  }
}

// Entries are two digits each and replace the default order from the front: "05,03" sets the first
// two places and leaves 2 to 8 behind them, duplicates included. One bad entry drops the whole
// text, so "99,01" does not even apply its 01. Trailing blanks do no harm.
TEST_F(PreferencesTest, ColumnOrderIsTakenOnlyWhenEveryEntryIsAColumn) {
  using Order = std::array<int, 9>;
  struct Case {
    const char* text;
    Order expected;
  } cases[] = {
      {"05,03", {5, 3, 2, 3, 4, 5, 6, 7, 8}}, {"5", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"99,01", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"08,07,06,05,04,03,02,01,00", {8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"01,x2", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"02,01   ", {2, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    writeFile(userFile(), std::string("[Settings]\n\"FileListColumnOrderIndices\"=\"") + c.text + "\"\n");
    Loaded l(*this);
    EXPECT_EQ(l.sysio.prefs.FileListColumnOrderIndices, c.expected) << c.text;
  }
}

// The path has 301 characters. It is not cut to fit: the default stays, and the valid SaveFilePath
// in the same file still loads.
TEST_F(PreferencesTest, APathTooLongForItsFieldIsRefused) {
  writeFile(userFile(),
            "[Settings]\n\"OpenProjectPath\"=\"/" + std::string(300, 'p') + "\"\n\"SaveFilePath\"=\"/ok/\"\n");
  Loaded l(*this);
  EXPECT_EQ(l.sysio.prefs.OpenProjectPath.view(), "/home/ada/Documents/");
  EXPECT_EQ(l.sysio.prefs.SaveFilePath.view(), "/ok/");
}

TEST_F(PreferencesTest, MachineWideValuesServeOnlyWhereThePerUserOneIsAbsent) {
  writeFile(machineFile(),
            "[Settings]\n\"DefaultViewLanguage\"=dword:00000001\n\"DefaultNewProjectLanguage\"=dword:00000001\n");
  // A stored 0 still counts as present, so it must win over the machine-wide 1. Falling back on
  // zero instead of on absence would break this.
  writeFile(userFile(), "[Settings]\n\"DefaultNewProjectLanguage\"=dword:00000000\n");
  Loaded l(*this);
  EXPECT_EQ(l.sysio.prefs.DefaultViewLanguage, 1);
  EXPECT_EQ(l.sysio.sourceOf("DefaultViewLanguage"), SettingSource::MachineWide);
  EXPECT_EQ(l.sysio.prefs.DefaultNewProjectLanguage, 0);
  EXPECT_EQ(l.sysio.sourceOf("DefaultNewProjectLanguage"), SettingSource::PerUser);
  EXPECT_TRUE(notices.empty());
}

// Three loads in turn: the first saves changes, the second reads them back, and the third saves
// with nothing changed.
TEST_F(PreferencesTest, SavingWritesOnlyWhatDiffersAndTheLanguageAsText) {
  {
    Loaded l(*this);
    l.sysio.prefs.interfaceLanguage = 1;
    l.sysio.prefs.OpenProjectWithSavedProperties = 1;
    l.sysio.prefs.FileListColumnOrderIndices = {1, 0, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(l.sysio.saveSettings(), 1);
  }
  {
    Loaded l(*this);
    EXPECT_EQ(l.user.get("Settings", "UILanguage")->text, "French");
    // Held as 1, stored as 2, and loaded back as 1 below.
    EXPECT_EQ(l.user.get("Settings", "OpenProjectWithSavedProperties")->dword, 2u);
    EXPECT_EQ(l.user.get("Settings", "FileListColumnOrderIndices")->text, "01,00,02,03,04,05,06,07,08");
    EXPECT_EQ(l.sysio.prefs.OpenProjectWithSavedProperties, 1);
  }
  struct stat before{};
  ASSERT_EQ(::stat(userFile().c_str(), &before), 0);
  {
    Loaded l(*this);
    // Set to the language already stored, so that the save compares French with French and finds
    // nothing to write.
    l.sysio.prefs.interfaceLanguage = 1;
    EXPECT_EQ(l.sysio.saveSettings(), 1);
  }
  struct stat after{};
  ASSERT_EQ(::stat(userFile().c_str(), &after), 0);
  // Replacing the file would change its inode, and rewriting it in place would change its time.
  // Both staying the same shows that the save left the file alone.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

// Saving replaces "FRENCH" with "French" because the comparison minds the case, although reading
// the language at start-up accepts "french".
TEST_F(PreferencesTest, TheLanguageTextIsComparedExactlyAndAnEmptyPathDeletes) {
  writeFile(userFile(), "[Settings]\n\"UILanguage\"=\"FRENCH\"\n\"AddMSWordFilePath\"=\"/word/\"\n");
  {
    Loaded l(*this);
    l.sysio.prefs.interfaceLanguage = 1;
    l.sysio.prefs.AddMSWordFilePath.assign("");
    EXPECT_EQ(l.sysio.saveSettings(), 1);
  }
  Loaded l(*this);
  EXPECT_EQ(l.user.get("Settings", "UILanguage")->text, "French");
  EXPECT_FALSE(l.user.get("Settings", "AddMSWordFilePath"));
}

TEST_F(PreferencesTest, PrimitivesCompareBeforeTheyWrite) {
  Loaded l(*this);
  SYSIO& s = l.sysio;
  // A flag compares as (value != 0) and writes the value itself.
  EXPECT_EQ(s.writeProfileFlag("Settings", "X", 5), 1);
  EXPECT_EQ(l.user.get("Settings", "X")->dword, 5u);
  // Starts at neither 0 nor 1, so the 0 expected below can only come from the read.
  int out = 9;
  EXPECT_EQ(s.readProfileFlag("Settings", "X", out), 1);
  EXPECT_EQ(out, 0);  // only exactly 1 reads as set
  // X had no entry, so its 5 was written as it stands. Y already holds 1, and 5 is equally
  // non-zero, so the second write succeeds without changing it.
  EXPECT_EQ(s.writeProfileFlag("Settings", "Y", 1), 1);
  EXPECT_EQ(s.writeProfileFlag("Settings", "Y", 5), 1);
  EXPECT_EQ(l.user.get("Settings", "Y")->dword, 1u);  // 5 counts as the stored 1
  // Writing a null string leaves no entry and still reports success.
  EXPECT_EQ(s.writeProfileString("Settings", "S", nullptr), 1);
  EXPECT_FALSE(l.user.get("Settings", "S"));
  std::string text;
  EXPECT_EQ(s.readProfileString("Settings", "S", text), 0);
  EXPECT_EQ(s.setInstallationFolder("2005", "RTF", "/masters/rtf/"), 1);
  EXPECT_EQ(s.getInstallationFolder("2005", "RTF", text), 1);
  EXPECT_EQ(text, "/masters/rtf/");
  EXPECT_EQ(s.setInstallationFolder("2005", "SGM", kUnknownString), 1);
  EXPECT_EQ(s.getInstallationFolder("2005", "SGM", text), 0);  // that text means missing
  EXPECT_EQ(s.deleteInstallationFolder("2005", "RTF"), 1);
  EXPECT_EQ(s.getInstallationFolder("2005", "RTF", text), 0);
  EXPECT_EQ(s.ensureDebuggingDataSetting(), 1);
  EXPECT_EQ(l.user.get("Settings", "ViewDebuggingData")->dword, 1u);
}

TEST_F(PreferencesTest, ResetSetsEverythingBackIncludingTheLanguage) {
  writeFile(userFile(), "[Settings]\n\"EditOpenWindowsFull\"=dword:00000000\n");
  Loaded l(*this);
  l.sysio.prefs.interfaceLanguage = 1;
  // Proves that the stored 0 was loaded. Without it, the check after the reset could pass on the
  // default alone.
  ASSERT_EQ(l.sysio.prefs.EditOpenWindowsFull, 0);
  l.sysio.resetToDefaults();
  EXPECT_EQ(l.sysio.prefs.EditOpenWindowsFull, 1);
  EXPECT_EQ(l.sysio.prefs.interfaceLanguage, 0);
  EXPECT_EQ(l.sysio.prefs.windowsClass, 4);
  EXPECT_EQ(l.sysio.prefs.AddFilePath.view(), "/usr/local/share/ZEQS2005/");
}

class StartUpTest : public PreferencesTest {
 protected:
  // The options point at the fixture's environment and notices, which outlive every context made
  // inside a test. Only the save at exit varies.
  AppOptions options(bool save) {
    AppOptions o;
    o.settings = true;
    o.saveSettingsAtExit = save;
    o.registryPaths = {userFile(), machineFile()};
    o.environment = &env;
    o.notices = &notices;
    return o;
  }
};

TEST_F(StartUpTest, AFirstStartIsSilentAndTheExitSavesTheLanguage) {
  {
    // The exit save runs when the context is destroyed, so the block must close before the file is
    // read back.
    AppContext context(options(true));
    EXPECT_EQ(context.interfaceLanguage, 0);
    EXPECT_FALSE(context.settings().autoSaveSectionEdits());
  }
  EXPECT_TRUE(notices.empty());
  registry::Store user(userFile(), true);
  std::string message;
  ASSERT_EQ(user.load(message), registry::kOk);
  // English is the default language, yet it is written, because a missing entry differs from it.
  EXPECT_EQ(user.get("Settings", "UILanguage")->text, "English");
  EXPECT_EQ(user.get("Settings", "ViewDebuggingData")->dword, 1u);
}

TEST_F(StartUpTest, TheLanguageComesFromTheRegistryAndADiagnosticNeverSaves) {
  writeFile(machineFile(), "[Settings]\n\"UILanguage\"=\"french\"\n");
  writeFile(userFile(), "[Settings]\n\"AutoSaveSectionEdits\"=dword:00000001\n");
  // The language comes from the machine-wide file here, so a save at exit would add it to this
  // one. Equal bytes show that none took place.
  const auto before = testing::readBytes(userFile());
  {
    AppContext context(options(false));
    EXPECT_EQ(context.interfaceLanguage, 1);
    EXPECT_EQ(context.sysio()->prefs.interfaceLanguage, 1);
    // The store's auto-save now follows the preferences.
    EXPECT_TRUE(context.settings().autoSaveSectionEdits());
  }
  EXPECT_EQ(testing::readBytes(userFile()), before);
  EXPECT_TRUE(notices.empty());
}

TEST_F(StartUpTest, DamagedAndUnreadableFilesAreToldOnceAndTheDefaultsServe) {
  writeFile(userFile(), "this is not a registry file\n");
  std::filesystem::create_directories(machineFile());  // a folder where the file should be
  {
    AppContext context(options(false));
    EXPECT_EQ(context.sysio()->prefs.EditOpenWindowsFull, 1);
  }
  // One warning for the damaged per-user file and one for the machine-wide path that is a folder.
  EXPECT_EQ(notices.warnings.size(), 2u);
}

TEST_F(StartUpTest, TheProgramsStartWorkRunsBetweenTheFoldersAndThePreferences) {
  writeFile(userFile(), "[Settings]\n\"UILanguage\"=\"English\"\n\"AutoSaveSectionEdits\"=dword:00000001\n");
  AppOptions o = options(true);
  int calls = 0;
  // Runs once while the context is being built. The language it sets beats the stored "English"
  // and is saved at exit as "French". Returning 0 lets the start go on.
  o.beforeLoadSettings = [&](SYSIO& s, std::uint8_t& language) {
    ++calls;
    EXPECT_EQ(language, 0);
    EXPECT_FALSE(s.prefs.programFolder.empty());  // the folders are fixed
    EXPECT_EQ(s.prefs.AutoSaveSectionEdits, 0);   // the preferences are not loaded yet
    language = 1;                                 // a language switch on the command line
    return 0;
  };
  {
    AppContext context(o);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(context.startResult(), 0);
    EXPECT_EQ(context.interfaceLanguage, 1);
    EXPECT_EQ(context.sysio()->prefs.interfaceLanguage, 1);
    EXPECT_EQ(context.sysio()->prefs.AutoSaveSectionEdits, 1);
  }
  registry::Store user(userFile(), true);
  std::string message;
  ASSERT_EQ(user.load(message), registry::kOk);
  EXPECT_EQ(user.get("Settings", "UILanguage")->text, "French");
}

// A non-zero result stops the start and becomes startResult. Saving at exit is switched on and the
// language was changed to 1, so a save would have turned "English" into "French".
TEST_F(StartUpTest, AStartStoppedBeforeThePreferencesWritesNothing) {
  writeFile(userFile(), "[Settings]\n\"UILanguage\"=\"English\"\n");
  const auto before = testing::readBytes(userFile());
  AppOptions o = options(true);
  o.beforeLoadSettings = [](SYSIO&, std::uint8_t& language) {
    language = 1;
    return 2;
  };
  {
    AppContext context(o);
    EXPECT_EQ(context.startResult(), 2);
  }
  EXPECT_EQ(testing::readBytes(userFile()), before);
}

}  // namespace
}  // namespace zeq
