/*
 * Checks a settings store's view of its machine: the folders it derives, the interface language it
 * reads, the samples it copies, the names it joins, and at the end how file extensions compare. A
 * test first changes fields of the fake environment, then gets the store from the fixture, which
 * builds it on the first request and hands out the same one afterwards. setCWD() carries the
 * environment's folders into the store's preference fields, so a folder changed later shows there
 * only after another setCWD(). Other answers, such as the user data folder, follow the environment
 * at each call. Files are made only in a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"
#include "fake_environment.hpp"
#include "platform/registry/registry.hpp"
#include "platform/trace/trace.hpp"
#include "store/folder_layout.hpp"
#include "store/settings_store.hpp"

namespace {

namespace fs = std::filesystem;
using zeq::SYSIO;
using zeq::testing_support::FakeEnvironment;
using zeq::testing_support::readFile;
using zeq::testing_support::ScratchDir;

// Shows nothing and adds up the calls of all three kinds, so a test can require that a lookup
// stayed silent with one comparison to 0.
class CountingNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override { ++count; }
  void warning(const std::string&, const std::string&, zeq::NoticeIcon) override { ++count; }
  void fileError(const std::string&, int) override { ++count; }
  int count = 0;
};

// Sets the type along with the text, so what a test stores is a string value in either root.
zeq::registry::Value text(const std::string& s) {
  zeq::registry::Value v;
  v.type = zeq::registry::Type::String;
  v.text = s;
  return v;
}

// The file, in folders made as needed.
void writeFile(const fs::path& path, const std::string& bytes) {
  // Making folders that already exist is no error, so several files can share a parent.
  fs::create_directories(path.parent_path());
  // The qualified name is needed: a plain writeFile here would find this function again and
  // recurse without end.
  zeq::testing_support::writeFile(path, bytes);
}

// A settings store over two in-memory roots: their batches stay open, so nothing is ever
// written.
class EnvironmentTest : public ::testing::Test {
 protected:
  // Both stores take their folder from `dir`, so `dir` has to stay declared before them: members
  // are initialised in the order of their declaration.
  EnvironmentTest() : user(dir / "user/registry", true), machine(dir / "machine/registry", true) {
    user.beginBatch();
    machine.beginBatch();
  }

  // Built on the first call, not in the constructor, so a test can still change the environment or
  // drop the machine-wide root beforehand. Later calls return the same object with whatever its
  // fields hold by then.
  SYSIO& sysio() {
    if (!sysio_) sysio_.emplace(user, machinePresent ? &machine : nullptr, notices, env);
    return *sysio_;
  }

  ScratchDir dir;
  FakeEnvironment env;
  CountingNotices notices;
  zeq::registry::Store user;
  zeq::registry::Store machine;
  // Read once, when sysio() builds the store; setting it to false after that changes nothing.
  bool machinePresent = true;

 private:
  // Declared last and so destroyed first, while the stores, notices and environment it was given
  // still exist.
  std::optional<SYSIO> sysio_;
};

// No environment field is set here, so the expected paths rest on the values FakeEnvironment
// starts with. The Windows folder and the system drive have no source among the folders: one is
// empty, the other a fixed "c:".
TEST_F(EnvironmentTest, SetCwdFillsTheFoldersOfAnInstalledProgram) {
  SYSIO& s = sysio();
  s.setCWD();
  EXPECT_EQ(s.prefs.workingFolder.view(), "/home/ada/work/");
  EXPECT_EQ(s.prefs.programFolder.view(), "/usr/local/share/vantorq/");
  EXPECT_EQ(s.prefs.documentsFolder.view(), "/home/ada/Documents");
  EXPECT_EQ(s.prefs.programFilesFolder.view(), "/usr/local/share");
  EXPECT_EQ(s.prefs.windowsFolder.view(), "");
  EXPECT_EQ(s.prefs.systemDrive.view(), "c:");
  EXPECT_EQ(s.prefs.AddFilePath.view(), "/usr/local/share/ZEQS2005/");
}

// A trailing "/" on the working and program folders, none on the others, whatever the
// machine gives.
TEST_F(EnvironmentTest, SetCwdSeparators) {
  // The first line of members is what the environment gives, the second what the fields must hold.
  // An install folder of "/opt/zeq/share/" loses its separator as the program files folder, yet
  // yields "/opt/zeq/share/vantorq/" with no doubled one. A root "/" as current folder stays "/".
  struct Case {
    std::string current, installData, sourceData, documents;
    std::string working, program, documentsField, programFiles, addFilePath;
  } cases[] = {
      {"/", "/opt/zeq/share", "", "", "/", "/opt/zeq/share/vantorq/", "", "/opt/zeq/share", "/opt/zeq/share/ZEQS2005/"},
      {"/home/ada/work/", "/opt/zeq/share/", "", "/home/ada/Docs/", "/home/ada/work/", "/opt/zeq/share/vantorq/",
       "/home/ada/Docs", "/opt/zeq/share", "/opt/zeq/share/ZEQS2005/"},
      // From the build tree: data files from the source tree, the rest as installed.
      {"/src/build", "/usr/share", "/src/resources/data", "/d", "/src/build/", "/src/resources/data/", "/d",
       "/usr/share", "/usr/share/ZEQS2005/"},
      {"/src/build", "/usr/share", "/src/resources/data/", "/d", "/src/build/", "/src/resources/data/", "/d",
       "/usr/share", "/usr/share/ZEQS2005/"},
      // An unreadable current folder leaves the working folder empty.
      {"", "/usr/share", "", "/d", "", "/usr/share/vantorq/", "/d", "/usr/share", "/usr/share/ZEQS2005/"},
  };
  // The same store serves all rows, so each setCWD() also has to overwrite what the row before
  // left. In the last row the working folder must go from "/src/build/" to empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current + " | " + c.installData + " | " + c.sourceData);
    env.current = c.current;
    env.installData = c.installData;
    env.sourceData = c.sourceData;
    env.documents = c.documents;
    SYSIO& s = sysio();
    s.setCWD();
    EXPECT_EQ(s.prefs.workingFolder.view(), c.working);
    EXPECT_EQ(s.prefs.programFolder.view(), c.program);
    EXPECT_EQ(s.prefs.documentsFolder.view(), c.documentsField);
    EXPECT_EQ(s.prefs.programFilesFolder.view(), c.programFiles);
    EXPECT_EQ(s.prefs.AddFilePath.view(), c.addFilePath);
  }
}

TEST_F(EnvironmentTest, SetCwdReplacesWhatTheFieldsHeld) {
  SYSIO& s = sysio();
  s.prefs.AddFilePath.assign("/media/old/masters/");
  s.prefs.windowsFolder.assign("C:\\WINDOWS");
  s.setCWD();
  EXPECT_EQ(s.prefs.AddFilePath.view(), "/usr/local/share/ZEQS2005/");
  EXPECT_EQ(s.prefs.windowsFolder.view(), "");
  // The call above filled the working folder from the fake's default, so an empty field now can
  // only come from clearing it.
  env.current = "";
  s.setCWD();
  EXPECT_EQ(s.prefs.workingFolder.view(), "") << "a folder that cannot be read must not keep the old one";
}

// A folder that does not fit its field is left out, never cut: a cut path names another
// folder.
TEST_F(EnvironmentTest, AFolderTooLongForItsFieldIsLeftEmptyAndTraced) {
  SYSIO& s = sysio();
  // 1 + 253 bytes are 254, and the separator that setCWD() adds brings them to exactly 255.
  const std::string fits = "/" + std::string(253, 'w');  // + "/" = 255 bytes, the field's limit
  env.current = fits;
  s.setCWD();
  EXPECT_EQ(s.prefs.workingFolder.view(), fits + "/");

  zeq::trace::Capture capture;
  // One byte more makes 255, which alone would fit; with the added separator it is 256. The length
  // has to be judged after the separator is added.
  env.current = fits + "x";
  env.installData = "/" + std::string(259, 'p');  // 260 bytes: one over the wide field
  // This field gets no trailing separator, so all 259 bytes are available to the path itself.
  env.documents = "/" + std::string(258, 'd');    // 259 bytes: fits the wide field
  s.setCWD();
  EXPECT_EQ(s.prefs.workingFolder.view(), "");
  EXPECT_EQ(s.prefs.programFilesFolder.view(), "");
  EXPECT_EQ(s.prefs.programFolder.view(), "");
  EXPECT_EQ(s.prefs.AddFilePath.view(), "") << "built from a folder that was left out";
  EXPECT_EQ(s.prefs.documentsFolder.view(), env.documents);
  std::string traced;
  // Joined into one string, so a name is found in whichever line holds it and a failure prints the
  // whole trace.
  for (const std::string& line : capture.lines()) traced += line + "\n";
  EXPECT_NE(traced.find("workingFolder"), std::string::npos) << traced;
  EXPECT_NE(traced.find("programFilesFolder"), std::string::npos) << traced;
  // A folder that fits must not be reported, even in a call that reports others.
  EXPECT_EQ(traced.find("documentsFolder"), std::string::npos) << traced;
}

// The expected path uses the layout constant, while the tests above spell the folder name out;
// changing the constant alone makes those fail.
TEST_F(EnvironmentTest, AddFilePathFollowsTheInstallPrefix) {
  env.installData = "/opt/vantorq-2.1/share";
  SYSIO& s = sysio();
  s.setCWD();
  EXPECT_EQ(s.prefs.AddFilePath.view(),
            "/opt/vantorq-2.1/share/" + std::string(zeq::folder_layout::kMastersFolder) + "/");
}

TEST_F(EnvironmentTest, TheHostIsClassFour) {
  SYSIO& s = sysio();
  // Cleared first, so the 4 has to come from the call and not from an initial value.
  s.prefs.windowsClass = 0;
  s.detectWindowsVersion();
  EXPECT_EQ(s.prefs.windowsClass, 4);
}

TEST_F(EnvironmentTest, InterfaceLanguage) {
  // The result is 1 when a non-empty value was found in either root, and the byte is then 1 for
  // "french" in any case and 0 for any other text. With {"", "French"} the empty per-user value is
  // passed over, the machine-wide one is read, and the outcome is 1 and 1. When neither root has
  // text the result is 0 and the caller's byte is untouched.
  struct Case {
    std::optional<std::string> perUser, machineWide;
    int result;
    int language;  // 7: the byte as it was
  } cases[] = {
      {"french", std::nullopt, 1, 1},
      {"FRENCH", std::nullopt, 1, 1},
      {"French", std::nullopt, 1, 1},
      {"fReNcH", "English", 1, 1},
      {"English", std::nullopt, 1, 0},
      {"other", std::nullopt, 1, 0},
      {"French ", std::nullopt, 1, 0},  // compared whole
      {"English", "French", 1, 0},      // a per-user value wins
      {"", "French", 1, 1},             // an empty per-user value falls back
      {"", "english", 1, 0},
      {std::nullopt, "french", 1, 1},
      {"", "", 0, 7},
      {std::nullopt, std::nullopt, 0, 7},
  };
  // The stores keep their values from row to row, so each row sets or removes both; a value left
  // behind would answer for an absent one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perUser.value_or("(absent)") + " | " + c.machineWide.value_or("(absent)"));
    if (c.perUser)
      ASSERT_EQ(user.set(zeq::kSettingsSection, "UILanguage", text(*c.perUser)), 0);
    else
      user.remove(zeq::kSettingsSection, "UILanguage");
    if (c.machineWide)
      machine.set(zeq::kSettingsSection, "UILanguage", text(*c.machineWide));
    else
      machine.remove(zeq::kSettingsSection, "UILanguage");

    // 7 is neither of the two language values, so a byte that was not written can be told from one
    // set to 0.
    std::uint8_t language = 7;
    EXPECT_EQ(sysio().getUILanguage(language), c.result);
    EXPECT_EQ(language, c.language);
  }
  // Covers all rows, including those where no language is found: that is not worth a notice.
  EXPECT_EQ(notices.count, 0);
}

TEST_F(EnvironmentTest, InterfaceLanguageWithoutAMachineWideRoot) {
  // Has to come before the first sysio(), which then passes a null machine-wide root.
  machinePresent = false;
  std::uint8_t language = 7;
  EXPECT_EQ(sysio().getUILanguage(language), 0);
  EXPECT_EQ(language, 7);
  EXPECT_EQ(notices.count, 0) << "a machine without the machine-wide root is normal";
}

// The product's samples under the install data folder, the projects under the documents
// folder, both in the scratch folder.
class SampleCopyTest : public EnvironmentTest {
 protected:
  // Sets the environment before any store exists; ready() then carries these folders into the
  // fields.
  SampleCopyTest() {
    env.installData = dir / "share";
    env.documents = dir / "docs";
    samples = fs::path(env.installData) / std::string(zeq::folder_layout::kSampleFolder);
    projects = fs::path(env.documents) / std::string(zeq::folder_layout::kProjectsFolder);
    // The length is given because the bytes contain a NUL: without it the string would end after
    // "SPP". The NUL and the byte above 127 show that the copy is binary.
    writeFile(samples / "Demo/Demo.spp", std::string("SPP\0\x01\x80", 6));
    writeFile(samples / "Demo/Sections/011000.mas", "section one\r\n");
    writeFile(samples / "Demo/Sections/Old/092900.mas", "section two\r\n");
    writeFile(samples / "Readme.txt", "read me\r\n");
    // Outside the sample folder: a name must not reach it.
    writeFile(fs::path(env.installData) / "Quillonet/private.txt", "not a sample");
  }
  // A test that needs other folders must change the environment before calling this, since
  // setCWD() runs here.
  SYSIO& ready() {
    SYSIO& s = sysio();
    s.setCWD();
    return s;
  }
  fs::path samples, projects;
};

TEST_F(SampleCopyTest, AFolderIsCopiedWhole) {
  ASSERT_EQ(ready().copyToUserProjectsFolder("Demo"), 1);
  EXPECT_EQ(readFile(projects / "Demo/Demo.spp"), std::string("SPP\0\x01\x80", 6));
  EXPECT_EQ(readFile(projects / "Demo/Sections/011000.mas"), "section one\r\n");
  EXPECT_EQ(readFile(projects / "Demo/Sections/Old/092900.mas"), "section two\r\n");
  EXPECT_FALSE(fs::exists(projects / "Readme.txt"));
}

TEST_F(SampleCopyTest, AFileIsCopied) {
  ASSERT_EQ(ready().copyToUserProjectsFolder("Readme.txt"), 1);
  EXPECT_EQ(readFile(projects / "Readme.txt"), "read me\r\n");
}

// The copy merges into an existing folder: a file of the same name is replaced, and one the sample
// does not have stays. Emptying the target first would lose the user's notes.
TEST_F(SampleCopyTest, ACopyOverwritesAndKeepsTheUsersOtherFiles) {
  writeFile(projects / "Demo/Demo.spp", "the user's changed copy");
  writeFile(projects / "Demo/Notes.txt", "the user's own notes");
  ASSERT_EQ(ready().copyToUserProjectsFolder("Demo"), 1);
  EXPECT_EQ(readFile(projects / "Demo/Demo.spp"), std::string("SPP\0\x01\x80", 6));
  EXPECT_EQ(readFile(projects / "Demo/Notes.txt"), "the user's own notes");
}

TEST_F(SampleCopyTest, NoDocumentsFolderGivesZeroWithoutTrying) {
  env.documents = "";
  std::error_code ec;
  // Joining an empty documents folder with the projects folder's name could give a path below the
  // current folder or below the root. Either may already exist on the machine running the test, so
  // the state before and after is compared instead of requiring absence.
  const fs::path relative = fs::current_path(ec) / std::string(zeq::folder_layout::kProjectsFolder);
  const fs::path rooted = fs::path("/") / std::string(zeq::folder_layout::kProjectsFolder);
  const bool relativeBefore = fs::exists(relative, ec), rootedBefore = fs::exists(rooted, ec);
  EXPECT_EQ(ready().copyToUserProjectsFolder("Demo"), 0);
  EXPECT_FALSE(fs::exists(dir / "docs", ec));
  EXPECT_EQ(fs::exists(relative, ec), relativeBefore);
  EXPECT_EQ(fs::exists(rooted, ec), rootedBefore);
}

TEST_F(SampleCopyTest, AMissingSampleGivesZero) { EXPECT_EQ(ready().copyToUserProjectsFolder("Nothing such"), 0); }

TEST_F(SampleCopyTest, ANameThatLeavesTheFoldersIsRefused) {
  // "./Demo" is refused although it stays inside the sample folder, so the rule is stricter than
  // containment. The last name is built with its length, 23 bytes, to keep what follows the NUL;
  // read as a C string it would look like plain "Demo".
  const std::string names[] = {
      "",
      ".",
      "..",
      "../private.txt",
      "Demo/../../private.txt",
      "./Demo",
      dir / "share/Quillonet/private.txt",  // absolute
      std::string("Demo\0/../../private.txt", 23),
  };
  SYSIO& s = ready();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.copyToUserProjectsFolder(name), 0);
  }
  std::error_code ec;
  EXPECT_FALSE(fs::exists(dir / "docs", ec)) << "nothing may be written for a refused name";
}

// The path below the sample folder is kept in the target, with the parent folders made, but the
// parents' own files are not brought along.
TEST_F(SampleCopyTest, ANestedRelativeNameIsAllowed) {
  ASSERT_EQ(ready().copyToUserProjectsFolder("Demo/Sections/Old"), 1);
  EXPECT_EQ(readFile(projects / "Demo/Sections/Old/092900.mas"), "section two\r\n");
  EXPECT_FALSE(fs::exists(projects / "Demo/Demo.spp"));
}

TEST_F(EnvironmentTest, AFileTheBuildMadeComesFromTheBuildTreeBeforeTheSourceTree) {
  env.sourceData = dir / "source/resources/data";
  env.buildData = dir / "build/data";
  SYSIO& s = sysio();
  s.setCWD();
  // The program folder comes from the source tree here, so this is the fallback whenever the build
  // tree has no such file.
  const std::string source = dir / "source/resources/data/DivnTitl.mdb";
  const std::string built = dir / "build/data/DivnTitl.mdb";
  // Not made yet: the program folder's name, as for an installed program.
  EXPECT_EQ(s.builtDataFile("DivnTitl.mdb"), source);
  fs::create_directories(built);  // a folder of that name is no file
  EXPECT_EQ(s.builtDataFile("DivnTitl.mdb"), source);
  // The folder has to go before a file can take its name.
  fs::remove(built);
  writeFile(built, "made by the build");
  EXPECT_EQ(s.builtDataFile("DivnTitl.mdb"), built);
  // The build folder is looked up at each call, without another setCWD(), and a trailing separator
  // must not be doubled in the result.
  env.buildData += "/";
  EXPECT_EQ(s.builtDataFile("DivnTitl.mdb"), built);
  // An installed program has no build tree.
  env.buildData.clear();
  // The built file is still on disk; with no build folder named it must not be found.
  EXPECT_EQ(s.builtDataFile("DivnTitl.mdb"), source);
}

TEST_F(EnvironmentTest, TheUserDataFolderIsBelowTheMakerAndTheApplication) {
  // An empty data home gives an empty result, not "/VXO/...", which would be a folder at the root.
  struct Case {
    std::string dataHome, expected;
  } cases[] = {
      {"/home/ada/.local/share", "/home/ada/.local/share/VXO/ZEQ-Edit Varnel/"},
      {"/srv/data/", "/srv/data/VXO/ZEQ-Edit Varnel/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome);
    env.dataHome = c.dataHome;
    EXPECT_EQ(sysio().userDataFolder(), c.expected);
  }
}

TEST_F(EnvironmentTest, UserOnComputer) {
  std::string out;
  EXPECT_EQ(sysio().getUserOnComputer(out), 0);
  EXPECT_EQ(out, "ada on drafting-01");

  // The names are the host's UTF-8; the text is code page 437 like all text inside.
  env.user = "zo\xC3\xAB";
  EXPECT_EQ(sysio().getUserOnComputer(out), 0);
  EXPECT_EQ(out, "zo\x89 on drafting-01");

  env.user = std::string(200, 'u');
  env.host = std::string(100, 'h');
  EXPECT_EQ(sysio().getUserOnComputer(out), 0);
  // 200 bytes of user name and 4 of " on " leave 275 - 204 = 71 for the host, so the end of the
  // host name is what gets cut.
  EXPECT_EQ(out, std::string(200, 'u') + " on " + std::string(71, 'h')) << "bounded to 275 bytes";
}

TEST_F(EnvironmentTest, RememberedFoldersDefaultToTheDocumentsFolder) {
  // The documents folder comes first, then the home folder, each ending in exactly one separator.
  // The fourth row's path has 256 bytes and is passed over for the home folder instead of being
  // cut. With neither folder the result stays empty, not "/".
  struct Case {
    std::string documents, home, expected;
  } cases[] = {
      {"/home/ada/Documents", "/home/ada", "/home/ada/Documents/"},
      {"/home/ada/Documents/", "/home/ada", "/home/ada/Documents/"},
      {"", "/home/ada", "/home/ada/"},
      {"/" + std::string(255, 'd'), "/home/ada", "/home/ada/"},  // does not fit a path field
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documents + " | " + c.home);
    env.documents = c.documents;
    env.home = c.home;
    EXPECT_EQ(sysio().rememberedFolderDefault(), c.expected);
  }
  env.documents = "/home/ada/Documents";
  // A second store is built because these fields are expected to be filled by construction alone,
  // with no setCWD().
  SYSIO fresh(user, &machine, notices, env);
  EXPECT_EQ(fresh.prefs.OpenProjectPath.view(), "/home/ada/Documents/");
  EXPECT_EQ(fresh.prefs.exportFolderExternal.view(), "/home/ada/Documents/");
}

TEST(FileExtensionsTest, CompareWithoutRegardToCase) {
  namespace ext = zeq::file_extensions;
  // The bytes 81 and 9A are the small and capital u with umlaut in code page 437, a pair that a
  // wider case folding would treat as equal. ".sp" against ".spp" shows that a shared beginning is
  // not enough.
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {".spp", ".SPP", true},  {".Spp", ext::kProject, true}, {".trc", ext::kTrace, true},
      {".spp", ".spd", false}, {".sp", ".spp", false},        {"", "", true},
      {"\x81", "\x9A", false},  // only ASCII letters fold: these are code page 437 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ext::sameExtension(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(ext::hasExtension("C:\\PROJECTS\\HOSPITAL.SPP", ext::kProject));
  EXPECT_TRUE(ext::hasExtension("hospital.spp", ext::kProject));
  // Only the end of the name counts, so a backup of a project is not taken for a project.
  EXPECT_FALSE(ext::hasExtension("hospital.spp.bak", ext::kProject));
  // The dot is part of the extension; a file named just "spp" has none.
  EXPECT_FALSE(ext::hasExtension("spp", ext::kProject));
}

}  // namespace
