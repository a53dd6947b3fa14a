// The master content installer: the year and folders it starts from, the dialog's
// handlers, and the run over a delivered master project into temporary target folders.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/folder_layout.hpp"
#include "tests/dialogs/installer_fixture.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::testing {
namespace {

using ui::AutostartInstaller;
namespace ids = ui::installer_ids;
namespace msg = ui::installer_msg;
using Files = std::vector<std::string>;

// Builds an issue word with the marking bit set and the index above the low byte: 9 gives
// 0x10000900 and 200 gives 0x1000C800.
std::int32_t issueWord(int index) { return static_cast<std::int32_t>(0x10000000u | (index << 8)); }

// run calls the installation step directly and gives its return code. Tests of what OK adds around
// it, such as refusing an empty choice of formats, staying open or storing the folders, call onOk
// instead.
class ContentInstaller : public InstallerFixture {
 protected:
  std::string out() { return dir / "out"; }
  int run(AutostartInstaller& i) { return i.installMasterContent(); }
};

// Without the marking bit the index in the word is ignored and 17 is used, which gives 2006. An
// index past the table is kept as it is, and only its year falls back to 2006.
TEST_F(ContentInstaller, TheYearComesFromTheIssueIndexWithinTheTable) {
  struct Case {
    const char* what;
    std::int32_t word;
    int index;
    const char* year;
  };
  const Case cases[] = {
      {"no issue bit", 0x00000900, 17, "2006"},
      {"index 9", issueWord(9), 9, "2004"},
      {"index 34", issueWord(34), 34, "2010"},
      {"index 200, past the table", issueWord(200), 200, "2006"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build({}, c.word);
    auto i = installer();
    EXPECT_EQ(i->issueIndex, c.index);
    EXPECT_EQ(i->yearKey, c.year);
    // Both projects are closed so that the next round can build its own pair.
    ASSERT_EQ(store().closeProject(masterSlot), 0);
    ASSERT_EQ(store().closeProject(contentSlot), 0);
  }
}

// Issue index 9 makes 2004 the year whose settings count. A stored value equal to kUnknownString
// is treated as no setting, so the French Word folder takes its default.
TEST_F(ContentInstaller, FoldersComeFromTheRegistryElseTheirDefaults) {
  ASSERT_EQ(sysio->setInstallationFolder("2004", "WordEnglish", "/srv/word/"), 1);
  ASSERT_EQ(sysio->setInstallationFolder("2004", "WordFrench", kUnknownString), 1);
  ASSERT_EQ(sysio->setInstallationFolder("2006", "Varnel", "/elsewhere/"), 1);
  build({}, issueWord(9));
  auto i = installer();
  const std::string base = dir / "documents/";
  EXPECT_EQ(i->defaultBase, base);
  // The default folder names say 2006 although the year key is 2004: the year picks the registry
  // values, not the names of the default folders.
  EXPECT_EQ(i->englishFolders[0], base + "ZEQS2006/") << "another year's value is not read";
  EXPECT_EQ(i->englishFolders[1], "/srv/word/");
  EXPECT_EQ(i->frenchFolders[1], base + "PLW2006/");
  EXPECT_EQ(i->englishFolders[3], base + "ZEQ2006/");
  EXPECT_EQ(i->frenchFolders[3], base + "PLW2006/");
  EXPECT_EQ(i->englishBaseFolders[2], base);
  EXPECT_EQ(i->nativeOptions.mirrorMargins, 1);
  EXPECT_TRUE(i->wordMirror);
  EXPECT_FALSE(i->wordNumbered);
}

// The second case has no documents folder, so the base moves to the home folder while the folder
// names below it stay the same.
TEST_F(ContentInstaller, DefaultFoldersLieInTheUsersDocumentsElseHome) {
  struct Case {
    const char* name;
    std::string documents;
    std::string base;
  };
  const Case cases[] = {{"documents folder", dir / "documents", dir / "documents/"},
                        {"no documents folder", "", dir / "home/"}};
  build({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.documents = c.documents;
    sysio->setCWD();
    auto i = installer();
    EXPECT_EQ(i->defaultBase, c.base);
    EXPECT_EQ(i->englishFolders[0], c.base + "ZEQS2006/");
    EXPECT_EQ(i->frenchFolders[2], c.base + "PLW2006/");
  }
}

// The kept folders are listed with the newest year first, so 2009 comes before 2004 although it
// was stored later. "/srv/old" was stored without a closing separator and gets one. The shared
// copy is looked for under two folder names, last of all.
TEST_F(ContentInstaller, InstalledMastersAreLookedForInTheKeptFoldersThenDocumentsThenTheSharedCopy) {
  ASSERT_EQ(sysio->setInstallationFolder("2004", "Varnel", "/srv/old"), 1);
  ASSERT_EQ(sysio->setInstallationFolder("2009", "Varnel", "/srv/new/"), 1);
  const std::string share = dir / "share/";
  const std::vector<std::string> expected = {"/srv/new/", "/srv/old/", dir / "documents/ZEQS2006/", share + "ZEQS2006/",
                                             share + std::string(folder_layout::kMastersFolder) + "/"};
  EXPECT_EQ(ui::structuredMasterFolders(*sysio), expected);
}

// Structured masters have one folder for both languages, so on tab 0 the French field and its
// button are disabled and the first button says just "Browse". On a tab with two folders the
// caption names the language. The Word options are enabled because Word starts checked, even while
// another tab is shown.
TEST_F(ContentInstaller, TheDialogOpensOnTheStructuredTabWithStructuredAndWordChecked) {
  build({});
  auto i = installer();
  EXPECT_EQ(i->currentTab, 0);
  EXPECT_EQ(i->checked, (std::array<bool, 4>{true, true, false, false}));
  EXPECT_EQ(i->englishEdit, i->englishFolders[0]);
  EXPECT_EQ(i->browseEnglishCaption, "Browse");
  EXPECT_TRUE(i->enabled[ids::kEnglishFolder]);
  EXPECT_FALSE(i->enabled[ids::kFrenchFolder]);
  EXPECT_FALSE(i->enabled[ids::kBrowseFrench]);
  EXPECT_TRUE(i->enabled[ids::kWordMirror]);
  EXPECT_EQ(i->shownTabLabel(0), "ZEQ-Edit Varnel");

  // The language is read when an installer is made, so the services are changed before the second
  // one.
  services.interfaceLanguage = 1;
  auto f = installer();
  EXPECT_EQ(f->shownTabLabel(0), "PLW-Edit Varnelle");
  EXPECT_EQ(f->browseEnglishCaption, "Parcourir");
  f->onFormatTabChanged(1);
  EXPECT_EQ(f->browseEnglishCaption, "Parcourir anglais");
}

// Native starts unchecked, so its first click checks it and brings its tab forward. The folder
// fields follow the current tab's format: once Word is unchecked on its own tab, they are disabled
// there.
TEST_F(ContentInstaller, CheckingAFormatMakesItsTabCurrentUncheckingOnlyReenables) {
  build({});
  auto i = installer();
  i->onFormatClicked(ui::kNativeFormat);
  EXPECT_TRUE(i->checked[3]);
  EXPECT_EQ(i->currentTab, 3);
  EXPECT_TRUE(i->enabled[ids::kFrenchFolder]);
  i->onFormatTabChanged(1);
  // The first click on a box that starts checked unchecks it.
  i->onFormatClicked(ui::kWordFormat);
  EXPECT_FALSE(i->checked[1]);
  EXPECT_EQ(i->currentTab, 1);
  EXPECT_FALSE(i->enabled[ids::kEnglishFolder]);
  EXPECT_FALSE(i->enabled[ids::kWordMirror]);
  i->onFormatClicked(ui::kNativeFormat);
  EXPECT_EQ(i->currentTab, 1) << "unchecking leaves the tab";
}

// Typed text belongs to the tab it was typed on, remembered in editedEnglishTab, and reaches that
// tab's folder when the edit is closed. Closing happens at focus loss or before another tab is
// shown.
TEST_F(ContentInstaller, ATypedFolderGetsItsSeparatorAtFocusLossOrTabChange) {
  build({});
  auto i = installer();
  i->onFormatTabChanged(1);
  i->onEnglishFolderChanged("/typed/word");
  EXPECT_EQ(i->editedEnglishTab, 1);
  i->onEnglishFolderKillFocus();
  EXPECT_EQ(i->englishFolders[1], "/typed/word/");
  EXPECT_EQ(i->englishEdit, "/typed/word/");
  // An empty folder stays empty.
  i->onFrenchFolderChanged("");
  i->onFrenchFolderKillFocus();
  EXPECT_EQ(i->frenchFolders[1], "");
  // The tab change closes the edits of the tab being left.
  i->onFrenchFolderChanged("/typed/french");
  i->onFormatTabChanged(3);
  // The text lands in tab 1, the one being left, and not in tab 3, which is now shown.
  EXPECT_EQ(i->frenchFolders[1], "/typed/french/");
  EXPECT_EQ(i->englishEdit, i->englishFolders[3]);
}

// Browsing picks a base folder, and the target is the base plus the format's own folder name:
// "/data/Masters" becomes "/data/Masters/ZEQ2006/". Base and target are kept apart so that the
// next browse starts at the base and does not nest a second ZEQ2006 below the first.
TEST_F(ContentInstaller, BrowseSetsTheBaseAndTheTargetBelowIt) {
  build({});
  auto i = installer();
  i->onFormatTabChanged(1);
  folders.answer = "/data/Masters";
  i->onBrowseEnglish();
  EXPECT_EQ(i->englishBaseFolders[1], "/data/Masters/");
  EXPECT_EQ(i->englishFolders[1], "/data/Masters/ZEQ2006/");
  EXPECT_EQ(i->englishEdit, "/data/Masters/ZEQ2006/");
  EXPECT_EQ(folders.initials.back(), i->defaultBase);
  EXPECT_EQ(folders.titles.back(), "Select target folder for English Microsoft Word structured masters:");
  // A name ending in blanks keeps them: they are part of the folder's name.
  folders.answer = "/data/French ";
  i->onBrowseFrench();
  EXPECT_EQ(i->frenchFolders[1], "/data/French /PLW2006/");
  // Cancel changes nothing.
  folders.answer.clear();
  i->onBrowseFrench();
  EXPECT_EQ(i->frenchFolders[1], "/data/French /PLW2006/");
  // The cancelled browse still opened at the base chosen just before.
  EXPECT_EQ(folders.initials.back(), "/data/French /");
}

// The first two formats start checked, so one click on each leaves none. The refusal must come
// before a target folder is made.
TEST_F(ContentInstaller, OkWithoutAFormatSaysSoAndStays) {
  build({master("01100", group(1))});
  auto i = installerInto(out());
  i->onFormatClicked(0);
  i->onFormatClicked(1);
  EXPECT_FALSE(i->onOk());
  EXPECT_EQ(noticeIds(), std::vector<int>{msg::kNoFormat});
  EXPECT_FALSE(fs::exists(out()));
}

// The indexes 0 to 3 stand for structured, Word, WordPerfect and native, in the folder names and
// in the counters alike. Section 02200 is in division groups 1 and 25 and in discipline group 1,
// which gives it three folders per format and language. Structured files are the exception, with
// one set for both languages.
TEST_F(ContentInstaller, MastersGoIntoTheirGroupFoldersInEveryFormatAndLanguage) {
  build({master("01100", group(1)), master("02200", group(1) | group(25), group(1))});
  auto i = installerInto(out());
  i->checked[3] = true;
  ASSERT_EQ(run(*i), 0);
  // The section in one division group gets its structured file once; the one in two
  // gets one in each; discipline groups have their own folders.
  const Files expected = {
      "en0/01/01100.sgm",    "en0/01/02200.sgm",    "en0/34Arch/02200.sgm",   "en0/Landscape/02200.sgm",
      "en1/E01/ES01100.rtf", "en1/E01/ES02200.rtf", "en1/E34ARC/ES02200.rtf", "en1/ELS/ES02200.rtf",
      "en3/E01/ES01100.mas", "en3/E01/ES02200.mas", "en3/E34ARC/ES02200.mas", "en3/ELS/ES02200.mas",
      "fr1/F01/FD01100.rtf", "fr1/F01/FD02200.rtf", "fr1/F34ARC/FD02200.rtf", "fr1/FLS/FD02200.rtf",
      "fr3/F01/FD01100.mas", "fr3/F01/FD02200.mas", "fr3/F34ARC/FD02200.mas", "fr3/FLS/FD02200.mas"};
  EXPECT_EQ(tree(out()), expected);
  EXPECT_EQ(fileText(out() + "/en0/01/01100.sgm"), fixtureText("section_small.sgm"));
  // The section editor's list markers stay in the native files and out of the Word ones.
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    const std::string prefix = std::string(language) == "en" ? "/en1/E01/ES" : "/fr1/F01/FD";
    const std::string native = std::string(language) == "en" ? "/en3/E01/ES" : "/fr3/F01/FD";
    EXPECT_NE(fileText(out() + native + "01100.mas").find("$LIST 1"), std::string::npos);
    const std::string word = fileText(out() + prefix + "01100.rtf");
    // The Word file must be real RTF, as a native file under an .rtf name would also exist in the
    // tree.
    EXPECT_EQ(word.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(word.find("$LIST"), std::string::npos);
  }
  // 01100 once (the French pass finds its group done); 02200 into both division folders
  // in each pass, its one discipline folder once: six structured writes.
  EXPECT_EQ(i->counts.written, (std::array<int, 4>{6, 8, 0, 8}));
  EXPECT_EQ(i->counts.failed, 0);
  EXPECT_TRUE(notices.infos.empty());
}

// Division and discipline groups have separate tables, so the same number names different folders:
// structured division 7 is "07", while number 11 in the discipline table is "PerfEngr". Word,
// WordPerfect and native folders carry an E or F for the language in front of the group, and
// structured ones do not.
TEST_F(ContentInstaller, TheFolderBuildersFollowTheGroupTables) {
  build({});
  auto i = installer();
  i->frenchFolders[1] = "/w/fr/";
  i->englishFolders[3] = "/n/en/";
  i->englishFolders[0] = "/s/";
  EXPECT_EQ(i->wordGroupFolder(1, 1, 1), "/w/fr/FLS/");
  EXPECT_EQ(i->nativeGroupFolder(0, 0, 25), "/n/en/E34ARC/");
  EXPECT_EQ(i->structuredGroupFolder(0, 26), "/s/34Engr/");
  EXPECT_EQ(i->structuredGroupFolder(0, 7), "/s/07/");
  EXPECT_EQ(i->structuredGroupFolder(1, 11), "/s/PerfEngr/");
  EXPECT_EQ(i->wordPerfectGroupFolder(0, 0, 28), i->englishFolders[2] + "E42-44/");
}

// Masters are gathered by base name before anything is written. The second 01100 therefore
// replaces the first together with its group, and folder 01 is never made.
TEST_F(ContentInstaller, ALaterMasterWithTheSameBaseNameWinsAndCountsOnce) {
  FixtureSection second = master("01100", group(2));
  // The stored text starts with a format line that the installed structured file must not contain;
  // the comparison below is with the fixture's text alone.
  second.text = defaultFormatLineText() + fixtureText("sections/s0101.sgm");
  build({master("01100", group(1)), second});
  auto i = installerInto(out());
  i->checked[1] = false;
  ASSERT_EQ(run(*i), 0);
  EXPECT_EQ(tree(out()), Files{"en0/02/01100.sgm"});
  EXPECT_EQ(fileText(out() + "/en0/02/01100.sgm"), fixtureText("sections/s0101.sgm"));
  EXPECT_EQ(i->counts.written[0], 1);
}

// A plain section goes to the top of a format's folder, not into a group folder, and is copied
// once for each language it is meant for. The 0x40 section belongs to the native format, which is
// not checked here, so it is left out.
TEST_F(ContentInstaller, PlainSectionsGoAsStoredIntoTheFormatFoldersOfTheirLanguages) {
  FixtureSection englishOnly = plain("03300", 0x10, "english.txt");
  englishOnly.flagBits = 0x09;  // one language, English
  englishOnly.flagValues = 0x08;
  build({plain("03100", 0x10, "both.txt"), englishOnly, plain("03200", 0x40, "native-only.txt")});
  auto i = installerInto(out());
  ASSERT_EQ(run(*i), 0);
  EXPECT_EQ(tree(out()), (Files{"en1/both.txt", "en1/english.txt", "fr1/both.txt"}));
  EXPECT_EQ(fileText(out() + "/fr1/both.txt"), "plain\r\n");
  // both.txt counts twice, once for each language, and english.txt once.
  EXPECT_EQ(i->counts.plainInstalled, 3);
}

// Section 04500 finds no file to remove, which is neither a failure nor counted.
TEST_F(ContentInstaller, RemovalSectionsRemoveOnlyExistingFilesOfTheCheckedFormats) {
  build({removal("04400", group(3)), removal("04500", group(3))});
  auto i = installerInto(out());
  fs::create_directories(out() + "/en0/03");
  fs::create_directories(out() + "/fr1/F03");
  testing_support::writeFile(out() + "/en0/03/04400.sgm", "old");
  testing_support::writeFile(out() + "/fr1/F03/FD04400.rtf", "old");
  // This file shares its folder and base name with the one to be removed, so it shows that the
  // extension is part of the match.
  testing_support::writeFile(out() + "/fr1/F03/FD04400.mas", "native is not checked");
  ASSERT_EQ(run(*i), 0);
  EXPECT_FALSE(fs::exists(out() + "/en0/03/04400.sgm"));
  EXPECT_FALSE(fs::exists(out() + "/fr1/F03/FD04400.rtf"));
  EXPECT_TRUE(fs::exists(out() + "/fr1/F03/FD04400.mas"));
  // One structured file and one French Word file.
  EXPECT_EQ(i->counts.removed, 2);
  EXPECT_NE(summary().find(english.format(msg::kPlainFiles, {"2"})), std::string::npos) << summary();
}

// Each failing mode must leave the file from an earlier installation with its old bytes, so the
// converted file may take the target's place only after the conversion has succeeded.
TEST_F(ContentInstaller, TheConverterMakesWordPerfectFilesAndItsFailuresKeepTheOldOne) {
  struct Case {
    const char* mode;
    bool written;
  };
  const Case cases[] = {{"", true}, {"exit1", false}, {"none", false}, {"partial", false}};
  // The variable is set for the whole process so that the converter started from it sees the mode;
  // the guard keeps the change from reaching other tests.
  testing_support::EnvGuard guard({"FAKE_WPD_MODE"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ::setenv("FAKE_WPD_MODE", c.mode, 1);
    build({master("05500", group(5))});
    const std::string target = out() + "/en2/E05/ES05500.wpd";
    fs::create_directories(out() + "/en2/E05");
    testing_support::writeFile(target, "installed before");
    auto i = installerInto(out());
    i->checked = {false, false, true, false};
    // The run returns 0 even when conversions fail. Failures are told by the counter and the
    // summary, not by the return code.
    ASSERT_EQ(run(*i), 0);
    const std::string bytes = fileText(target);
    if (c.written) {
      EXPECT_EQ(bytes.rfind("WPD-CONVERTED\n", 0), 0u);
      // One master in two languages makes two files.
      EXPECT_EQ(i->counts.written[2], 2);
      std::time_t expected = 0;
      ASSERT_TRUE(store().getSectionRecord(handles[0])->desc.source.toLocalTime(expected));
      // A converted file gets the date and time of its section's source, not the time of the
      // conversion.
      EXPECT_EQ(modified(target), expected);
    } else {
      EXPECT_EQ(bytes, "installed before");
      EXPECT_EQ(i->counts.written[2], 0);
      EXPECT_EQ(i->counts.failed, 2);
      EXPECT_NE(summary().find(english.format(msg::kFailedFiles, {"2"})), std::string::npos);
    }
    EXPECT_EQ(tree(out() + "/en2/E05"), Files{"ES05500.wpd"}) << "no partial or aside file stays";
    fs::remove_all(out());
    // handles[0] must name the section of the current build, so the list is emptied with the rest
    // before the next case.
    handles.clear();
    notices.warnings.clear();
    ASSERT_EQ(store().closeProject(masterSlot), 0);
    ASSERT_EQ(store().closeProject(contentSlot), 0);
  }
}

TEST_F(ContentInstaller, AConverterPastItsTimeOutIsStoppedAndFails) {
  testing_support::EnvGuard guard({"FAKE_WPD_MODE"});
  ::setenv("FAKE_WPD_MODE", "sleep", 1);
  // A limit of 200 ms keeps the test short; each of the two languages runs into it once.
  ui::SystemConverterRunner quick(std::chrono::milliseconds(200));
  services.converter = &quick;
  build({master("05500", group(5))});
  auto i = installerInto(out());
  i->checked = {false, false, true, false};
  ASSERT_EQ(run(*i), 0);
  EXPECT_EQ(i->counts.failed, 2);
  // Whether the group folders were already made is left open; only a converted file would be
  // wrong.
  EXPECT_TRUE(tree(out()).empty() || tree(out()) == (Files{"en2/E05", "fr2/F05"}));
  EXPECT_FALSE(fs::exists(out() + "/en2/E05/ES05500.wpd"));
}

TEST_F(ContentInstaller, WithoutAConverterTheWordPerfectBoxIsGreyedAndSaysWhy) {
  services.converterPath = dir / "program/ZEQWPcvt";
  build({});
  auto i = installer();
  EXPECT_FALSE(i->converterAvailable);
  EXPECT_FALSE(i->enabled[ids::kWordPerfect]);
  EXPECT_EQ(i->converterNote, english.format(msg::kNoConverter, {dir / "program/ZEQWPcvt"}));
  // A greyed box must ignore the click in the handler too, or the run would start a converter that
  // is not there.
  i->onFormatClicked(ui::kWordPerfectFormat);
  EXPECT_FALSE(i->checked[2]);
  // The default path is the program folder's.
  services.converterPath.clear();
  auto d = installer();
  EXPECT_EQ(ui::wpdConverterPath(*sysio), dir / "program/ZEQWPcvt");
  ASSERT_EQ(sysio->writeProfileString(kSettingsSection, "WpdConverter", &services.converterPath), 1);
  // A relative setting would depend on the current folder, so it is passed over and the program
  // folder's converter is used.
  const std::string relative = "bin/conv";
  ASSERT_EQ(sysio->writeProfileString(kSettingsSection, "WpdConverter", &relative), 1);
  EXPECT_EQ(ui::wpdConverterPath(*sysio), dir / "program/ZEQWPcvt") << "only an absolute path is taken";
}

// Two different failures meet in one run. The two Word files cannot be made and the structured
// file has no folder, which gives three failures in all: one notice about the folder and two about
// files not written. None of them stops the run.
TEST_F(ContentInstaller, AFailedExportKeepsTheInstalledFileAndAMissingFolderIsSaid) {
  build({master("06600", group(6))});
  ctx.setRtfWriter(nullptr);  // Word files cannot be made
  auto i = installerInto(out());
  i->checked = {true, true, false, false};
  fs::create_directories(out() + "/en1/E06");
  testing_support::writeFile(out() + "/en1/E06/ES06600.rtf", "old word file");
  // A file where the structured group folder should be.
  fs::create_directories(out() + "/en0");
  testing_support::writeFile(out() + "/en0/06", "in the way");
  ASSERT_EQ(run(*i), 0);
  EXPECT_EQ(fileText(out() + "/en1/E06/ES06600.rtf"), "old word file");
  // A failed export must not leave its unfinished file beside the installed one.
  EXPECT_EQ(tree(out() + "/en1/E06"), Files{"ES06600.rtf"});
  EXPECT_EQ(i->counts.failed, 3);
  std::vector<int> ids = noticeIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), msg::kNoFolder), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), msg::kNotWritten), 2);
}

// The folders are tried out before the first write. A bad French Word folder therefore stops the
// whole run, including the formats whose folders are good, and is reported once however many files
// would have gone there.
TEST_F(ContentInstaller, AFolderThatCannotBeMadeOrWrittenIsRefusedOnceBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    // Sets up the obstacle below the given root and returns the folder to be refused.
    std::function<std::string(const std::string&)> blocked;  // the French Word folder
    bool needsOrdinaryUser;
  };
  const std::vector<Case> cases = {
      {"a file where the folder should be",
       [](const std::string& root) {
         fs::create_directories(root);
         testing_support::writeFile(root + "/taken", "a file");
         return root + "/taken/words/";
       },
       false},
      {"a folder on a read-only disk", [](const std::string&) { return std::string("/proc/zeq-install/"); }, false},
      {"a folder without write permission",
       [](const std::string& root) {
         fs::create_directories(root + "/locked");
         ::chmod((root + "/locked").c_str(), 0555);
         return root + "/locked/words/";
       },
       true},
  };
  build({master("01100", group(1)), master("02200", group(2)), plain("07700", 0x10, "notes.txt")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsOrdinaryUser && ::geteuid() == 0) continue;  // the super-user writes protected folders
    notices.infos.clear();
    notices.warnings.clear();
    // The case's position in the list names its own target root, so one case's leavings cannot
    // affect the next.
    const std::string root = out() + "/" + std::to_string(&c - cases.data());
    auto i = installerInto(root);
    i->checked = {true, true, false, true};
    const std::string blocked = c.blocked(root + "/blocked");
    i->frenchFolders[1] = blocked;
    // Taken after the obstacle is set up, so that a difference later can come only from the run.
    const Files before = tree(root);
    EXPECT_FALSE(i->onOk());  // the dialog stays for another folder
    EXPECT_EQ(noticeIds(), std::vector<int>{msg::kFolderRefused});
    ASSERT_EQ(notices.infos.size(), 1u);
    EXPECT_EQ(notices.infos[0].args, std::vector<std::string>{blocked});
    EXPECT_TRUE(notices.warnings.empty());  // no summary, no closing message
    EXPECT_EQ(tree(root), before);
    EXPECT_FALSE(fs::exists(root + "/en0"));
    // The refused folder must not be remembered for the next start.
    EXPECT_EQ(registryValue("2006", "WordFrench"), "(none)");
    EXPECT_FALSE(i->running());
    ::chmod((root + "/blocked/locked").c_str(), 0755);
  }
}

// Room is reckoned before writing, as folders times masters times a fixed allowance per file. The
// two limits on either side of the need show that exactly enough room is accepted.
TEST_F(ContentInstaller, TooLittleRoomOnTheDiskIsRefusedOnceNamingTheFirstFolderOnIt) {
  build({master("01100", group(1)), master("02200", group(2))});
  std::vector<std::string> asked;
  std::uint64_t free = 0;
  // Captures by reference, so each case changes the answer by setting free, without installing a
  // new function.
  services.freeSpace = [&](const std::string& folder) -> std::optional<std::uint64_t> {
    asked.push_back(folder);
    return free;
  };
  struct Case {
    const char* name;
    std::uint64_t free;
    bool refused;
  };
  // Two masters in two formats, three folders on one disk: 3 x 2 files' worth of room.
  const std::uint64_t needed = 3 * 2 * AutostartInstaller::kBytesPerFile;
  const Case cases[] = {{"no room", 0, true}, {"one byte short", needed - 1, true}, {"just enough", needed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.infos.clear();
    notices.warnings.clear();
    free = c.free;
    const std::string root = out() + "/" + std::to_string(&c - cases);
    auto i = installerInto(root);
    i->checked = {true, true, false, false};
    // Too little room is a return code of its own, -82, while files that fail later in a run leave
    // the code at 0.
    EXPECT_EQ(run(*i), c.refused ? -82 : 0);
    if (c.refused) {
      EXPECT_EQ(noticeIds(), std::vector<int>{msg::kNoSpace});
      ASSERT_EQ(notices.infos.size(), 1u);
      // All the folders share one disk, so there is one notice, and it names the first of them.
      EXPECT_EQ(notices.infos[0].args.at(0), root + "/en0/");
      EXPECT_EQ(tree(root), Files{});
    } else {
      EXPECT_TRUE(notices.infos.empty());
      // Two masters make two structured files and, in two languages, four Word files.
      EXPECT_EQ(i->counts.written, (std::array<int, 4>{2, 4, 0, 0}));
    }
  }
  EXPECT_FALSE(asked.empty());
}

// A key becomes a file name, so one that holds a path separator or climbs out with ".." is refused
// before a path is built from it. The good master beside them is still installed.
TEST_F(ContentInstaller, KeysAndTargetsFromTheProjectStayInsideTheChosenFolders) {
  build({master("../x", group(1)), master("a/b", group(1)), master("07700", group(7))});
  auto i = installerInto(out());
  fs::create_directories(out() + "/en1/E07");
  fs::create_directories(dir / "outside");
  testing_support::writeFile(dir / "outside/victim", "untouched");
  // The target is a link to a file outside. The new file has to replace the link itself; writing
  // through it would change the victim.
  fs::create_symlink(dir / "outside/victim", out() + "/en1/E07/ES07700.rtf");
  ASSERT_EQ(run(*i), 0);
  std::vector<int> ids = noticeIds();
  // Two bad keys in two language passes make four notices, although two formats are checked.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), msg::kNoFolder), 4) << "each refused key, in each language pass";
  EXPECT_EQ(fileText(dir / "outside/victim"), "untouched");
  EXPECT_FALSE(fs::is_symlink(out() + "/en1/E07/ES07700.rtf"));
  EXPECT_EQ(fileText(out() + "/en1/E07/ES07700.rtf").rfind("{\\rtf", 0), 0u);
  EXPECT_EQ(tree(dir / "outside"), Files{"victim"});
  for (const std::string& f : tree(out())) EXPECT_EQ(f.find(".."), std::string::npos) << f;
}

// The sections get the keys 08800, 08801 and 08802. A missing date and one with month 13 must both
// leave the file's own time alone, not set a wrong one.
TEST_F(ContentInstaller, FileTimesAreSetOnlyFromARealDateAndTime) {
  struct Case {
    const char* what;
    const char* date;
    bool set;
  };
  const Case cases[] = {{"valid", "2005/04/03", true}, {"empty", "", false}, {"no such day", "2005/13/40", false}};
  int n = 0;
  std::vector<FixtureSection> sections;
  for (const Case& c : cases) {
    FixtureSection s = master("0880" + std::to_string(n++), group(8));
    s.date = c.date;
    sections.push_back(s);
  }
  build(sections);
  auto i = installerInto(out());
  // Structured alone gives one file per section, so one check per case is enough.
  i->checked = {true, false, false, false};
  ASSERT_EQ(run(*i), 0);
  std::time_t expected = 0;
  ASSERT_TRUE(store().getSectionRecord(handles[0])->desc.source.toLocalTime(expected));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].what);
    const std::time_t t = modified(out() + "/en0/08/0880" + std::to_string(k) + ".sgm");
    EXPECT_EQ(t == expected, cases[k].set);
  }
}

// A cancelled run still closes the dialog, so onOk returns true. No target folder is made, and the
// settings stay as they were: "/kept/" is not replaced by the folder chosen in this dialog.
TEST_F(ContentInstaller, ACancelAtTheFirstPumpStartsNothingAndStoresNothing) {
  ASSERT_EQ(sysio->setInstallationFolder("2006", "Varnel", "/kept/"), 1);
  build({master("09900", group(9))});
  auto i = installerInto(out());
  progress.cancelAtPump = 1;
  EXPECT_TRUE(i->onOk());
  EXPECT_TRUE(i->cancelled);
  EXPECT_FALSE(fs::exists(out()));
  EXPECT_EQ(noticeIds(), std::vector<int>{msg::kNothingDone});
  ASSERT_EQ(notices.warnings.size(), 1u);
  // The closing message is two texts with a blank line between them.
  EXPECT_EQ(notices.warnings[0].text, english.format(msg::kClosing1, {}) + "\n\n" + english.format(msg::kClosing2, {}));
  EXPECT_EQ(registryValue("2006", "Varnel"), "/kept/");
  EXPECT_EQ(registryValue("2006", "WordEnglish"), "(none)");
  EXPECT_TRUE(progress.destroyed);
}

// Each text is "done/total key" and is shown before the section is written. In the English pass a
// master makes a structured and a Word file, so the count goes 0, 2, 4; in the French pass only
// Word is left, so it goes 4, 5, 6. The plain file follows, once for each language.
TEST_F(ContentInstaller, TheProgressShowsTheCountAndTheSectionBeingWritten) {
  build({master("01100", group(1)), master("02200", group(1)), plain("07700", 0x10, "notes.txt")});
  auto i = installerInto(out());
  i->checked = {true, true, false, false};
  ASSERT_EQ(run(*i), 0);
  // Structured once, Word in each language; the plain file in each language's Word folder.
  const std::vector<std::string> expected = {"0/8 01100", "2/8 02200", "4/8 01100",
                                             "5/8 02200", "6/8 07700", "7/8 07700"};
  EXPECT_EQ(progress.shown, expected);
  EXPECT_EQ(progress.total, 8);
}

// A complete run gives the files to compare with, and then runs are cancelled early, midway and
// late. What a cancelled run leaves must be a smaller set of the same files, each one finished.
TEST_F(ContentInstaller, ACancelHalfWayKeepsTheWholeFilesAndLeavesNoPartsOrFolderSettings) {
  const std::vector<FixtureSection> sections = {master("01100", group(1)), master("02200", group(1)),
                                                master("03300", group(3)), plain("07700", 0x10, "notes.txt")};
  build(sections);
  auto whole = installerInto(out() + "/whole");
  whole->checked = {true, true, false, true};
  // This goes through run and not OK, so it stores no folder settings that could blur the registry
  // check below.
  ASSERT_EQ(run(*whole), 0);
  const Files all = tree(out() + "/whole");

  for (std::size_t at : {std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
    SCOPED_TRACE(at);
    const std::string root = out() + "/cancelled" + std::to_string(at);
    // A fresh progress double clears the texts and the cancel mark of the round before; otherwise
    // the next run would start out cancelled.
    progress = ScriptedProgress{};
    progress.onShown = [&] {
      // Compared for equality with the number of texts shown, so the press falls at one known
      // section. At 2, the first section has already been written.
      if (progress.shown.size() == at) progress.cancelled = true;  // Cancel pressed while it runs
    };
    auto i = installerInto(root);
    i->checked = {true, true, false, true};
    EXPECT_TRUE(i->onOk());
    EXPECT_TRUE(i->cancelled);
    const Files kept = tree(root);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), all.size());
    for (const std::string& f : kept) {
      SCOPED_TRACE(f);
      EXPECT_EQ(f.find(".zeq-"), std::string::npos) << "a hidden part file was left";
      // Ends the test here if the name is unknown, as the comparisons below need its partner in
      // the complete run.
      ASSERT_NE(std::find(all.begin(), all.end(), f), all.end());
      // Structured and native files are compared byte by byte, the others by size only.
      if (f.ends_with(".sgm") || f.ends_with(".mas"))
        EXPECT_EQ(fileText(root + "/" + f), fileText(out() + "/whole/" + f));
      else
        EXPECT_EQ(fs::file_size(root + "/" + f), fs::file_size(out() + "/whole/" + f));
    }
    // Some files were written, yet the folders are not remembered, because the installation is not
    // complete.
    EXPECT_EQ(registryValue("2006", "WordEnglish"), "(none)");
    EXPECT_TRUE(progress.destroyed);
  }
}

// Compares the installer's native files with what zeqtool's parser makes of the same source. It is
// done under both interface languages, since the language of the program must not change the
// language of the files.
TEST_F(ContentInstaller, TheFrenchNativeFilesHoldTheFrenchTextAsTheParserWritesIt) {
  build({master("01100", group(1))});
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    services.interfaceLanguage = language;
    services.strings = language ? &french : &english;
    const std::string root = out() + "/fresh" + std::to_string(language);
    ASSERT_FALSE(fs::exists(root));
    auto i = installerInto(root);
    i->checked = {false, false, false, true};
    ASSERT_EQ(run(*i), 0);
    // One master in two languages; the other formats are off.
    EXPECT_EQ(i->counts.written[3], 2);
    for (const char* lang : {"en", "fr"}) {
      SCOPED_TRACE(lang);
      const bool fr = std::string(lang) == "fr";
      const std::string parsed = root + "/parsed-" + lang + ".mas";
      const std::string err = root + "/parsed-" + lang + ".err";
      // The parser runs as a process of its own, and its messages go to a file that is shown if it
      // fails.
      const pid_t pid = testing_support::spawnProgram(
          {ZEQTOOL_PATH, "sgml", "parse", std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm", "--lang", lang,
           "--out", parsed},
          testing_support::environmentWithout({}, {}), root + "/parsed.out", err);
      ASSERT_NE(pid, 0);
      int exit = 0;
      ASSERT_EQ(::waitpid(pid, &exit, 0), pid);
      ASSERT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << fileText(err);
      const std::string installed = fileText(root + (fr ? "/fr3/F01/FD01100.mas" : "/en3/E01/ES01100.mas"));
      // The text after the format record: the record comes from the section as stored.
      const std::string expected = fileText(parsed);
      // Checked first because substr throws when it is given npos as its start.
      ASSERT_NE(installed.find("\r\n"), std::string::npos);
      // Both texts are cut at their first line end, so the first line is left out and everything
      // after it must agree.
      EXPECT_EQ(installed.substr(installed.find("\r\n")), expected.substr(expected.find("\r\n")));
      EXPECT_NE(installed.find(fr ? "PARTIE 3 - EXECUTION" : "PART 3 - EXECUTION"), std::string::npos);
    }
  }
}

// Covers the fates of a folder setting. One equal to its default is deleted if it was stored
// (Varnel) and not written if it was not (WordFrench); a different one is written (WordEnglish);
// and one whose format is not checked is left alone (ZEQTarnEnglish).
TEST_F(ContentInstaller, OkStoresTheFoldersThatDifferAndForgetsTheDefaults) {
  ASSERT_EQ(sysio->setInstallationFolder("2006", "Varnel", "/old/structured/"), 1);
  ASSERT_EQ(sysio->setInstallationFolder("2006", "ZEQTarnEnglish", "/native/not/checked/"), 1);
  build({master("01100", group(1))});
  auto i = installer();
  // Set to the default on purpose: the installer would otherwise start from the stored
  // "/old/structured/".
  i->englishFolders[0] = i->defaultFolder(0, 0);
  i->englishFolders[1] = out() + "/word/";
  i->frenchFolders[1] = i->defaultFolder(1, 1);
  ::chmod((dir / "share").c_str(), 0755);
  EXPECT_TRUE(i->onOk());
  EXPECT_EQ(registryValue("2006", "Varnel"), "(none)");
  EXPECT_EQ(registryValue("2006", "WordEnglish"), out() + "/word/");
  EXPECT_EQ(registryValue("2006", "WordFrench"), "(none)");
  EXPECT_EQ(registryValue("2006", "ZEQTarnEnglish"), "/native/not/checked/");
}

// Handling window messages during a run can deliver a second click on OK. The nested call must
// return false without starting another run, while the outer one finishes normally.
TEST_F(ContentInstaller, OkRefusesToStartWhileARunIsUnderWay) {
  build({master("01100", group(1))});
  auto i = installerInto(out());
  std::vector<bool> nested;
  // Called from inside the running installation each time it pumps messages.
  progress.onPump = [&] { nested.push_back(i->onOk()); };
  EXPECT_TRUE(i->onOk());
  ASSERT_FALSE(nested.empty());
  for (bool b : nested) EXPECT_FALSE(b);
  EXPECT_FALSE(i->running());
}

TEST_F(ContentInstaller, TheProgressStepFollowsTheTotal) {
  build({master("01100", group(1)), master("01200", group(1))});
  auto i = installerInto(out());
  ASSERT_EQ(run(*i), 0);
  // Two masters, Word in two languages, structured once each: 6 files, step 2.
  EXPECT_EQ(progress.total, 6);
  // Two masters in two language passes make four steps of 2. The third reaches the total and the
  // fourth stays there, so the bar does not run past its end.
  EXPECT_EQ(progress.positions, (std::vector<int>{2, 4, 6, 6}));
  // The whole run pauses just once, for a quarter of a second.
  EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250)});

  // Without a progress window the run goes on.
  progress.canCreate = false;
  progress.positions.clear();
  fs::remove_all(out());
  auto j = installerInto(out());
  ASSERT_EQ(run(*j), 0);
  // The files are written as before; only the display is missing.
  EXPECT_EQ(j->counts.written[1], 4);
  EXPECT_TRUE(progress.positions.empty());
}

// A run over an empty project still returns 0 and says that nothing was done, so the user is not
// left without an answer.
TEST_F(ContentInstaller, TheSummaryListsWhatWasWrittenOrSaysNothingWasDone) {
  build({});
  auto empty = installerInto(out());
  ASSERT_EQ(run(*empty), 0);
  EXPECT_EQ(noticeIds(), std::vector<int>{msg::kNothingDone});
  ASSERT_EQ(store().closeProject(masterSlot), 0);
  ASSERT_EQ(store().closeProject(contentSlot), 0);

  notices.infos.clear();
  notices.warnings.clear();
  build({master("01100", group(1)), plain("03100", 0x10, "both.txt"), removal("04400", group(1))});
  // Only the structured copy of 04400 exists, so the removal counts one file although Word is
  // checked as well.
  fs::create_directories(out() + "/en0/01");
  testing_support::writeFile(out() + "/en0/01/04400.sgm", "old");
  auto i = installerInto(out());
  ASSERT_EQ(run(*i), 0);
  // Lines within a block are joined by a comma, a new line and a tab, and each block ends with a
  // full stop. The plain file counts 2 because it goes into both Word folders, and the removed
  // file has a heading of its own.
  const std::string expected =
      english.format(msg::kSummaryHead, {}) + "\t" + english.format(msg::kStructuredFiles, {"1"}) + ",\n\t" +
      english.format(msg::kWordFiles, {"2"}) + ",\n\t" + english.format(msg::kPlainFiles, {"2"}) + ".\n" +
      english.format(msg::kRemovedHead, {}) + "\t" + english.format(msg::kPlainFiles, {"1"}) + ".";
  EXPECT_EQ(summary(), expected);
}

// SetAt returns 1 when it replaced an entry and 0 when the key was new. Keys are told apart by
// case, so "A" and "a" are two entries, and byte order puts the capital first: 0x41, 0x61, 0x62.
TEST(InstallerMap, KeysReplaceAndSortByBytes) {
  ui::CMapStringToStringValue map;
  EXPECT_EQ(map.SetAt("b", 1, ""), 0);
  EXPECT_EQ(map.SetAt("A", 2, "x"), 0);
  EXPECT_EQ(map.SetAt("b", 3, "y"), 1);
  EXPECT_EQ(map.SetAt("a", 4, ""), 0);
  EXPECT_EQ(map.sortedKeys(), (std::vector<std::string>{"A", "a", "b"}));
  std::uint16_t h = 0;
  std::string t;
  // The replacement took both the number and the text; Lookup returns 0 for an absent key.
  ASSERT_EQ(map.Lookup("b", h, t), 1);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(t, "y");
  EXPECT_EQ(map.Lookup("c", h, t), 0);
}

}  // namespace
}  // namespace zeq::testing

namespace zeq::testing {
namespace {

// The folder passed in is also the starting place, and it is overwritten only when a choice was
// made. Blanks at the end survive in both directions, because they can be part of a folder's name.
TEST(FolderPicker, HandsOnTheTitleAndStartAndGivesBackTheChoiceOnlyWhenOneWasMade) {
  ScriptedFolders folders;
  std::string folder = "/start/here ";
  // Made without a title; the double records that as "(none)".
  ui::DirSelectDialog untitled(folders, nullptr);
  EXPECT_EQ(untitled.browseForFolder(folder), 0);
  EXPECT_EQ(folder, "/start/here ") << "Cancel leaves the text as passed in";
  EXPECT_EQ(folders.titles.back(), "(none)");
  EXPECT_EQ(folders.initials.back(), "/start/here ");
  folders.answer = "/chosen/name  ";
  // Made once and used twice: the second answer is set after this line, so the picker has to ask
  // again at each browse and keep nothing from the first.
  ui::DirSelectDialog titled(folders, "Pick one");
  EXPECT_EQ(titled.browseForFolder(folder), 1);
  EXPECT_EQ(folder, "/chosen/name  ");
  EXPECT_EQ(folders.titles.back(), "Pick one");
  // The same picker browses again.
  folders.answer = "/again";
  EXPECT_EQ(titled.browseForFolder(folder), 1);
  EXPECT_EQ(folder, "/again");
}

}  // namespace
}  // namespace zeq::testing
