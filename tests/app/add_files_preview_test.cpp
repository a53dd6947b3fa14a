/*
 * Drives an AddFilesPreview through folder and selection changes and compares the text it would
 * show. The tests write real files into a scratch folder, and the header layouts are also checked
 * through the static previewOfFile. A change call returns true when the shown text became
 * different. The first selection after a folder change is swallowed, so a test that wants a file
 * previewed either reports no folder or sends the selection twice.
 */
#include "app/section_commands/add_files_preview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/section_header.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "tests/app/section_files.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

// A structured header of the test's making, for number items the masters' header cannot
// carry (they are cut at 14 characters).
struct GivenHeader final : StructuredHeaderSource {
  // Ignores the path, so one file on disk can stand for every number item a test puts in `header`.
  int readFileHeader(const std::string&, SGMLSectionHeader& out) override {
    out = header;
    return 0;
  }
  // Gives the same header as the file variant, so a test does not depend on which of the two the
  // preview calls.
  int readBufferHeader(std::string_view, SGMLSectionHeader& out) override {
    out = header;
    return 0;
  }
  SGMLSectionHeader header;
};

class Preview : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    testing_support::writeFile(path, bytes);
    return path;
  }
  std::string folder() const { return dir.path(); }

  testing_support::ScratchDir dir;
  // The options are made by a lambda called in place, because the context takes them at
  // construction. The list of converter folders is set, and empty.
  AppContext context{[] {
    AppOptions o;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
};

TEST_F(Preview, AFolderChangeShowsTheFolderAndTheNextSelectionNothing) {
  const std::string native = write("a.mas", testing::nativeSection("Section 01 10 00"));
  for (const int language : {0, 1}) {
    AddFilesPreview preview(language);
    // False because the text was empty before and still is.
    EXPECT_FALSE(preview.initialise());
    EXPECT_EQ(preview.previewText(), "");

    EXPECT_TRUE(preview.folderChanged(folder()));
    const std::string shown = (language == 0 ? "Folder:\r\n\t" : "R\xC3\xA9pertoire :\r\n\t") + folder();
    EXPECT_EQ(preview.previewText(), shown);
    // The flag is up for exactly one selection notice: the folder change raises it, and the
    // swallowed selection below lowers it.
    EXPECT_TRUE(preview.folderJustChanged());

    // The first selection notice after the change is not previewed...
    EXPECT_FALSE(preview.selectionChanged(folder(), "a.mas"));
    EXPECT_EQ(preview.previewText(), shown);
    EXPECT_FALSE(preview.folderJustChanged());
    // ... the next one is.
    EXPECT_TRUE(preview.selectionChanged(folder(), "a.mas"));
    // Eight characters are the length of the number; the rest of the layout is checked in the next
    // test.
    EXPECT_EQ(preview.previewText().substr(0, 8), "01 10 00");
  }
}

TEST_F(Preview, ANativeHeaderShowsNumberTitleProjectAndDate) {
  const std::string native =
      write("a.mas", testing::nativeSection("Section 01 10 00", "Summary of Work", "TOWER \x8A PROJECT", "2026-06-30"));
  // Starts as true, so the false expected below can only have been written by the call.
  bool structured = true;
  EXPECT_EQ(
      AddFilesPreview::previewOfFile(native, structured),
      "01 10 00\t\t\t\t\t\tSummary of Work and Accessories\r\n" "TOWER \xC3\xA8 PROJECT SPECIFICATION TEXTS ZEQ EDITION 1\r\n2026-06-30");
  EXPECT_FALSE(structured);
}

TEST_F(Preview, AStructuredHeaderShowsItsEnglishAndFrenchTitlesAndIsSeen) {
  const std::string sgm = write("s.sgm", testing::structuredSection());
  AddFilesPreview preview(0);
  preview.initialise();
  ASSERT_TRUE(preview.selectionChanged(folder(), "s.sgm"));
  // The English title appears twice, beside the number and after "E:"; the French one appears only
  // after "F:".
  EXPECT_EQ(
      preview.previewText(),
      "03 30 00\t\t\t\t\t\tCast-in-Place Concrete\r\nE:Cast-in-Place Concrete\r\n" "F:B\xC3\xA9ton coul\xC3\xA9 en place");
  EXPECT_TRUE(preview.structuredFileSeen());
  // Seen stays seen, whatever is previewed after it.
  write("n.mas", testing::nativeSection("03300"));
  ASSERT_TRUE(preview.selectionChanged(folder(), "n.mas"));
  EXPECT_TRUE(preview.structuredFileSeen());
  // A new dialog starts unseen.
  preview.initialise();
  EXPECT_FALSE(preview.structuredFileSeen());
}

TEST_F(Preview, TheNumberIsTheFirstWordThatLooksLikeOne) {
  struct Case {
    std::string item, shown;
  };
  // The text is shown from the first word that looks like a number to its end, so "Concrete G1234
  // part" gives "G1234 part". H1234 does not count as one, and with no such word the last word is
  // left: "part".
  const Case cases[] = {
      {"Section 01 10 00", "01 10 00"},
      {"SECTION  A1234", "A1234"},
      {"Section Concrete Work 03300", "03300"},
      {"section  Z9000.1", "Z9000.1"},
      {"Concrete G1234 part", "G1234 part"},
      {"Concrete H1234 part", "part"},
      {"Section Work", "Work"},
      {"Sec", "Sec"},
      {"", ""},
  };
  const std::string sgm = write("s.sgm", testing::structuredSection());
  GivenHeader given;
  given.header.englishTitle = "Title";
  given.header.frenchTitle = "Titre";
  for (const Case& c : cases) {
    given.header.number = c.item;
    bool structured = false;
    const std::string text = AddFilesPreview::previewOfFile(sgm, structured, &given);
    // The number ends at the first tab. An empty item leaves the tab in front, which gives an
    // empty string; a text with no tab would be compared whole.
    EXPECT_EQ(text.substr(0, text.find('\t')), c.shown) << c.item;
  }
}

TEST_F(Preview, AFileWithoutAHeaderShowsNothing) {
  struct Case {
    std::string name, bytes;
  };
  // The RTF file names a section number in its text and still counts as having no header.
  const Case cases[] = {
      {"a.rtf", testing::rtfDocument({"Section 03300"}, {"Concrete work."})},
      {"b.txt", "A note on the concrete work, in plain text.\r\n"},
      {"c.mas", "tiny"},
  };
  for (const Case& c : cases) {
    // The folder shows first, so that the empty preview is a change.
    AddFilesPreview preview(0);
    preview.initialise();
    preview.folderChanged(folder());
    // Uses up the selection that is swallowed after a folder change. The file is written only
    // afterwards, as this call previews nothing.
    preview.selectionChanged(folder(), c.name);
    write(c.name, c.bytes);
    EXPECT_TRUE(preview.selectionChanged(folder(), c.name)) << c.name;
    EXPECT_EQ(preview.previewText(), "") << c.name;
    EXPECT_FALSE(preview.structuredFileSeen()) << c.name;
  }
}

TEST_F(Preview, OfSeveralSelectedFilesTheFirstIsPreviewed) {
  write("s.sgm", testing::structuredSection());
  write("n.mas", testing::nativeSection("Section 01 10 00"));
  AddFilesPreview preview(0);
  preview.initialise();
  // Several names arrive quoted and separated by blanks. Had the second file been read, the
  // structured flag checked below would be set.
  ASSERT_TRUE(preview.selectionChanged(folder(), "\"n.mas\" \"s.sgm\""));
  EXPECT_EQ(preview.previewText().substr(0, 8), "01 10 00");
  EXPECT_FALSE(preview.structuredFileSeen());
  // A name with its folder stands for itself.
  ASSERT_TRUE(preview.selectionChanged("/nowhere", dir / "s.sgm"));
  // The flag proves that the file was found through its own path, since the folder passed with it
  // does not exist.
  EXPECT_TRUE(preview.structuredFileSeen());
}

TEST_F(Preview, TheToolkitsNoticesBecomeFolderAndSelectionChanges) {
  write("n.mas", testing::nativeSection("Section 01 10 00"));
  const std::string sub = dir / "sub";
  // The folder has to exist on disk, because the last step selects it by path like a file.
  std::filesystem::create_directory(sub);
  const std::string file = dir / "n.mas";
  const std::string folderShown = "Folder:\r\n\t" + folder();

  AddFilesPreview preview(0);
  preview.initialise();
  // Nothing selected in a folder not seen before: the folder changed.
  EXPECT_TRUE(preview.currentSelection(folder(), ""));
  EXPECT_EQ(preview.previewText(), folderShown);
  // The same again changes nothing.
  EXPECT_FALSE(preview.currentSelection(folder(), ""));
  // The first file after it is not previewed, the next notice is.
  EXPECT_FALSE(preview.currentSelection(folder(), file));
  EXPECT_TRUE(preview.currentSelection(folder(), file));
  EXPECT_EQ(preview.previewText().substr(0, 8), "01 10 00");
  // A selected folder is a folder change.
  EXPECT_TRUE(preview.currentSelection(folder(), sub));
  EXPECT_EQ(preview.previewText(), "Folder:\r\n\t" + sub);
}

}  // namespace
}  // namespace zeq::ui
