/*
 * Runs addChosenMasterFiles on a project with a view and checks what it leaves behind: the counts,
 * the sections, the listed rows, the warnings, the remembered folder and filter, and the box for
 * structured sections. A file that cannot be read is reported and passed over, while a failed
 * write to the project ends the run. The box, the filter index and the preferences live in the
 * fixture and carry over between runs, so tests that loop over cases reset what they count. The
 * texts for the file dialog are checked at the end.
 */
#include "app/section_commands/add_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/hdr_utils.hpp"
#include "tests/app/section_files.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::ui {
namespace {

using testing::ProjectWithView;

// Counts the calls of check(), which tells a box that was checked already from one the run
// checked.
struct FakeBox final : StructuredSectionsBox {
  bool isChecked() const override { return checked; }
  void check() override {
    checked = true;
    ++checks;
  }
  bool checked = false;
  int checks = 0;
};

class AddingChosenFiles : public ProjectWithView {
 protected:
  // Takes the view as an argument so that a test can pass null for a missing project view; the
  // shorter form uses the fixture's own.
  AddFilesOutcome run(const AddFilesChoice& choice, CVantorqPView* on) {
    return addChosenMasterFiles(services(), on, choice, prefs, filterIndex, &box);
  }
  AddFilesOutcome run(const AddFilesChoice& choice) { return run(choice, view.get()); }

  FakeBox box;
  int filterIndex = 0;
};

TEST_F(AddingChosenFiles, EveryFileIsAddedAndStructuredOnesShowTheStructuredSections) {
  struct Case {
    std::vector<std::string> names;
    bool previewed;  // the preview saw a structured file
    bool boxBefore;
    int checks;
  };
  // One check is expected when a structured file is added or when the preview saw one, even if
  // none is among the files (fourth row). A box checked beforehand is not checked again (last
  // row).
  const Case cases[] = {
      {{"a.mas", "b.sgm", "c.mas"}, false, false, 1}, {{"a.mas", "b.sgm", "c.mas"}, true, false, 1},
      {{"a.mas", "c.mas"}, false, false, 0},          {{"a.mas", "c.mas"}, true, false, 1},
      {{"a.mas", "b.sgm"}, false, true, 0},
  };
  const std::string folder = dir.path() + "/";
  file("a.mas", testing::nativeSection("01 10 00"));
  file("b.sgm", testing::structuredSection());
  file("c.mas", testing::nativeSection("09 29 00"));
  for (const Case& c : cases) {
    // Each case gets a new project and view, so that the section and row counts belong to that
    // case alone.
    newProject();
    makeView();
    box = FakeBox{};
    box.checked = c.boxBefore;
    AddFilesChoice choice;
    for (const std::string& n : c.names) choice.paths.push_back(folder + n);
    choice.filterIndex = 2;
    choice.structuredFileSeen = c.previewed;
    const AddFilesOutcome out = run(choice);
    EXPECT_EQ(out.walked, static_cast<int>(c.names.size()));
    EXPECT_EQ(out.added, static_cast<int>(c.names.size()));
    EXPECT_EQ(sections().size(), c.names.size());
    EXPECT_EQ(box.checks, c.checks) << c.names.size() << " files, previewed " << c.previewed;
    // The list shows them all after the refresh.
    EXPECT_EQ(list.rows.size(), c.names.size());
  }
}

TEST_F(AddingChosenFiles, AFileThatFailsIsSaidAndTheOthersAreAdded) {
  const std::string a = file("a.mas", testing::nativeSection("01 10 00"));
  // Only the path is made; no file is written there, so adding it fails with -40.
  const std::string gone = dir / "gone.mas";
  const std::string c = file("c.mas", testing::nativeSection("09 29 00"));
  const AddFilesOutcome out = run({{a, gone, c}, 0, false});
  // `walked` counts the files tried, including the one that failed, and `added` only those that
  // went in.
  EXPECT_EQ(out.walked, 3);
  EXPECT_EQ(out.added, 2);
  EXPECT_EQ(sections().size(), 2u);
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"ZEQPView: Unable to add section '" + gone + "' to the project, rc=-40."});
}

TEST_F(AddingChosenFiles, AStructuredSectionWhoseAutoSaveFailedStillCountsAndShows) {
  store().slot(slot).autoSave = 1;
  // A folder at the journal's path keeps the auto-save from writing its journal there.
  std::filesystem::create_directory(ZEQPIO::journalPath(store().slot(slot).path));
  const std::string b = file("b.sgm", testing::structuredSection());
  const AddFilesOutcome out = run({{b}, 0, false});
  // The section is in the project before the auto-save fails, so it counts, shows in the list and
  // checks the box.
  EXPECT_EQ(out.added, 1);
  EXPECT_TRUE(out.structuredSeen);
  EXPECT_EQ(box.checks, 1);
  EXPECT_EQ(list.rows.size(), 1u);
}

// A write to the project that fails would fail for every file after it: the run stops at
// the first such file, whose message says so, and the project stays open.
TEST_F(AddingChosenFiles, AFailedWriteToTheProjectStopsTheRunThere) {
  struct Case {
    const char* what;
    bool fullDisk;  // else the auto-save cannot write its journal
    int added;
  };
  // The counts differ because of where the write fails: on a full disk the section never gets in,
  // while the auto-save fails after it is in.
  const Case cases[] = {{"the disk is full", true, 0}, {"the auto-save fails", false, 1}};
  const std::string a = file("a.mas", testing::nativeSection("01 10 00"));
  const std::string b = file("b.mas", testing::nativeSection("01 20 00"));
  const std::string c = file("c.mas", testing::nativeSection("09 29 00"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    newProject();
    makeView();
    notices.shown.clear();
    // Declared outside the branch because its bytes are compared after the run.
    std::vector<std::uint8_t> disk;
    if (k.fullDisk) {
      // No room at all past the project's end.
      disk = testing_support::readBytes(store().slot(slot).path);
      store().slot(slot).file = std::make_unique<zeq::testing::FullDiskFile>(disk, 0);
    } else {
      store().slot(slot).autoSave = 1;
      std::filesystem::create_directory(ZEQPIO::journalPath(store().slot(slot).path));
    }
    const std::vector<std::uint8_t> before = disk;
    const AddFilesOutcome out = run({{a, b, c}, 0, false});
    // One file walked out of three shows that the second and third were never tried.
    EXPECT_EQ(out.walked, 1);
    EXPECT_EQ(out.added, k.added);
    ASSERT_EQ(store().checkSlot(slot), 0);
    EXPECT_EQ(sections().size(), static_cast<std::size_t>(k.added));
    // What is said is about the first file only.
    const std::vector<std::string> said = warnings();
    ASSERT_FALSE(said.empty());
    for (const std::string& line : said) {
      EXPECT_NE(line.find("(code -55)"), std::string::npos) << line;
      EXPECT_EQ(line.find(b), std::string::npos) << line;
      EXPECT_EQ(line.find(c), std::string::npos) << line;
    }
    if (k.fullDisk) {
      // The failed add must leave the project file's bytes as they were.
      EXPECT_EQ(disk, before);
      EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
    } else {
      // Frees the journal's path again, so that later writes do not meet the folder.
      std::filesystem::remove(ZEQPIO::journalPath(store().slot(slot).path));
    }
  }
}

TEST_F(AddingChosenFiles, TheFolderAndTheFilterAreRemembered) {
  const std::string a = file("a.mas", testing::nativeSection("01 10 00"));
  run({{a}, 2, false});
  // The folder is remembered with its closing slash.
  EXPECT_EQ(prefs.AddFilePath.view(), dir.path() + "/");
  EXPECT_EQ(filterIndex, 2);

  // A folder longer than the field keeps the one remembered before; the filter still goes.
  const std::string deep = "/" + std::string(300, 'x') + "/a.mas";
  run({{deep}, 1, false}, nullptr);
  EXPECT_EQ(prefs.AddFilePath.view(), dir.path() + "/");
  EXPECT_EQ(filterIndex, 1);
}

TEST_F(AddingChosenFiles, WithoutAProjectViewNothingIsAdded) {
  const std::string b = file("b.sgm", testing::structuredSection());
  const AddFilesOutcome out = run({{b}, 0, true}, nullptr);
  EXPECT_EQ(out.walked, 0);
  // The preview flag is set in this call, yet without a view neither a section nor a check of the
  // box follows. The folder is still remembered.
  EXPECT_TRUE(sections().empty());
  EXPECT_EQ(box.checks, 0);
  EXPECT_EQ(prefs.AddFilePath.view(), dir.path() + "/");
}

TEST_F(AddingChosenFiles, TheFilterSpeaksTheInterfaceLanguage) {
  // Descriptions and patterns alternate between bars, and a semicolon joins two patterns of one
  // entry.
  EXPECT_EQ(addFilesFilter(0),
            "ZEQ Structured Files (*.sgm)|*.sgm|Master/Section Files (*.mas, *.doc)|*.mas;*.doc|All Files (*.*)|*.*");
  EXPECT_EQ(
      addFilesFilter(1),
      "Fichiers structur\xC3\xA9s (*.sgm)|*.sgm|Fichiers ma\xC3\xAEtres/sections (*.mas, *.doc)|*.mas;*.doc|" "Tous les fichiers (*.*)|*.*");
}

TEST_F(AddingChosenFiles, AFailedDialogIsSaidInTheInterfaceLanguage) {
  struct Case {
    int language, error;
    int id;
    std::string text;
  };
  // An id of -1 stands for no notice at all. The list that is too long is told by a string id with
  // no text; the other errors carry id 0 and a text in the interface language.
  const Case cases[] = {
      {0, 0, -1, ""},
      {0, 0x3003, kFileListTooLongString, ""},
      {0, 0x3002, 0, "Error selecting files to add"},
      {1, 0x3002, 0, "Erreur du choix de fichiers \xC3\xA0 ajouter"},
  };
  for (const Case& c : cases) {
    notices.shown.clear();
    reportAddFilesDialogError(notices, c.language, c.error);
    if (c.id < 0) {
      EXPECT_TRUE(notices.shown.empty());
      continue;
    }
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].id, c.id);
    EXPECT_EQ(notices.shown[0].text, c.text);
  }
}

}  // namespace
}  // namespace zeq::ui
