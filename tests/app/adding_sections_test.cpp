/*
 * Checks what happens when a section file joins an open project, either through
 * addMasterFileToProject alone or through addNewSection, which also opens the section for editing.
 * A typical test writes a small file with the fixture's file helper, adds it, then reads the
 * section's description back from the store and compares the messages collected in notices. The
 * project slot, the store, the notices and the transaction record are shared fixture state, so
 * loops over several cases start a new project or clear the notices before each one. The later
 * tests cover auto-save, transaction marks, the size limits and the state a newly opened document
 * is left in.
 */
#include "app/section_commands/add_sections.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_ops.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_document.hpp"
#include "tests/app/section_files.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing::ProjectWithView;
using testing::SectionFields;

class AddingSections : public ProjectWithView {
 protected:
  int addFile(const std::string& path, int keepLayout = kAddedFile) {
    return addMasterFileToProject(services(), slot, path, keepLayout);
  }
  // Call it after an addition that is known to have succeeded. The count check records a failure
  // but does not stop, and front() needs at least one section.
  const SectionDescription& only() {
    const std::vector<SectionHandle> all = sections();
    EXPECT_EQ(all.size(), 1u);
    return store().getSectionRecord(all.front())->desc;
  }
  // Sections made directly in the store, to bring the project near its limits.
  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      SectionDescription d;
      // Starting at 10000 keeps each number distinct and five digits long, even for the largest
      // fill here: 4096 sections run from 10000 to 14095.
      section_number::setShortNumber(d, std::to_string(10000 + i));
      SectionHandle h;
      // ASSERT leaves fill but not the test that called it, so a failed insertion is recorded and
      // the caller carries on with fewer sections.
      ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    }
  }
};

TEST_F(AddingSections, TheHeadersNumberGivesTheNumberAndItsSubNumbers) {
  struct Case {
    std::string numberItem;
    std::string stored;  // the seven number bytes up to their zero
    // A stored sub-number is its value with the high bit set, so .01 gives 0x81 and .02 gives
    // 0x82. Zero means there is none, which keeps it apart from any stored value.
    std::uint8_t suffix1, suffix2;
  };
  // Six digits, solid or in spaced pairs, are stored without blanks and may carry sub-numbers.
  // Text that fits neither form falls back to its first five characters, blanks included:
  // "1234567" gives "12345" and "12 345" gives "12 34". That short form takes no sub-number, as
  // "12345.1" shows.
  const Case cases[] = {
      {"123456", "123456", 0, 0},
      {"12 34 56", "123456", 0, 0},
      {"12 34 56.01", "123456", 0x81, 0},
      {"12 34 56.01.02", "123456", 0x81, 0x82},
      {"12 34 56.1", "123456", 0x81, 0},
      {"123456.01", "123456", 0x81, 0},
      // The compact form's second sub-number is not where the spaced form keeps it.
      {"123456.01.02", "123456", 0x81, 0},
      {"12 34 56.", "123456", 0, 0},
      {"12 34 56.ab.02", "123456", 0, 0},
      // The second sub-number is only behind a two-digit first one and a point.
      {"12 34 56.1.15", "123456", 0x81, 0},
      {"12 34 56.01x02", "123456", 0x81, 0},
      {"12 34 56.0123", "123456", 0x81, 0},
      {"12345", "12345", 0, 0},
      {"12345.1", "12345", 0, 0},
      {"1234567", "12345", 0, 0},
      {"12 345", "12 34", 0, 0},
      {"Section 03100", "03100", 0, 0},
      {"Section 12 34 56", "123456", 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh project for each case keeps the section count at one, which only() expects.
    newProject();
    ASSERT_EQ(addFile(file("n.mas", testing::nativeSection(c.numberItem))), 0) << c.numberItem;
    const SectionDescription& d = only();
    EXPECT_EQ(std::string(d.number.data()), c.stored) << c.numberItem;
    EXPECT_EQ(d.suffix1, c.suffix1) << c.numberItem;
    EXPECT_EQ(d.suffix2, c.suffix2) << c.numberItem;
  }
}

TEST_F(AddingSections, TheDescriptionIsBuiltFieldByFieldFromTheFile) {
  const std::string path = file("Concrete Forming and Accessories of the Tower Project Section 03 31 00.MAS",
                                testing::nativeSection("12 34 56", "Concrete \x82tanche"));
  // The time has to be set before the addition, since the description takes its source date and
  // time from the file at that moment.
  ASSERT_EQ(files::setFileTimes(path, testing_support::localTime(2019, 3, 4, 5, 6, 7)), 1);

  ASSERT_EQ(addFile(path), 0);
  const SectionDescription& d = only();
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.type, formatkind::kNative);
  EXPECT_EQ(d.state, 0);  // ".MAS" is a master whatever its case
  EXPECT_EQ(d.source.date(), "2019/03/04");
  EXPECT_EQ(d.source.time(), "05:06:07");
  EXPECT_EQ(d.marks, 0);
  EXPECT_EQ(d.pageCount, 0);
  // This date differs from the 2019 file time set above, so a mix-up of the two sources would show
  // here.
  EXPECT_EQ(d.dateText.view(), "2026-06-30");
  // The title item, made ANSI (0x82 is the OEM e acute).
  EXPECT_EQ(d.title.view(), "Concrete \xE9tanche and Accessories");
  // The file name is kept in 48 bytes: at most 47 characters and a closing zero. The long name
  // above is therefore cut after "Tower P", and its extension is lost with the rest.
  const std::string base(reinterpret_cast<const char*>(d.rest.data()), 48);
  EXPECT_EQ(std::string(base.c_str()), "Concrete Forming and Accessories of the Tower P");
  EXPECT_EQ(base[47], '\0');
  EXPECT_TRUE(warnings().empty());
  // The store kept the file as the section's text.
  std::string name;
  EXPECT_EQ(store().readSectionRecordText(sections().front(), name), 0);
  EXPECT_EQ(name, path);
}

TEST_F(AddingSections, ClassAndFormatFollowTheFileAndItsHeader) {
  struct Case {
    std::string name;
    std::string bytes;
    std::int32_t cls, format;
    std::string title;
  };
  // Class follows the extension and format follows the content. The last case separates the two:
  // native bytes under a .doc name keep the native format and their title, yet get class 3 instead
  // of 0.
  const Case cases[] = {
      {"a.SGM", testing::structuredSection(), 0, formatkind::kStructured, "Cast-in-Place Concrete"},
      {"b.sgm", testing::structuredSection(), 0, formatkind::kStructured, "Cast-in-Place Concrete"},
      {"c.txt", "A note on the concrete work, in plain text.\r\n", 3, formatkind::kOther, ""},
      {"d.rtf", testing::rtfDocument({"Section 03300"}, {"Concrete work."}), 3, formatkind::kOther, ""},
      {"e.doc", testing::nativeSection("03300"), 3, formatkind::kNative, "Concrete Forming and Accessories"},
  };
  for (const Case& c : cases) {
    newProject();
    ASSERT_EQ(addFile(file(c.name, c.bytes)), 0) << c.name;
    const SectionDescription& d = only();
    EXPECT_EQ(d.state, c.cls) << c.name;
    EXPECT_EQ(d.type, c.format) << c.name;
    EXPECT_EQ(d.title.view(), c.title) << c.name;
  }
}

TEST_F(AddingSections, AFileThatCannotBeAddedIsSaidAndAddsNothing) {
  // Appending '\0' as a char keeps the zero byte in the string. The file thus opens with a format
  // line and is well over 300 bytes long, so its refusal is not a matter of size as with tiny.mas.
  const std::string undecodable = testing::defaultFormatLine() + '\0' + std::string(300, 'x');
  struct Case {
    std::string path;
    int rc;
    std::string message;
  };
  const std::string gone = dir / "gone.mas";
  const std::string folder = dir / "folder.mas";
  std::filesystem::create_directory(folder);
  const std::string tiny = file("tiny.mas", "tiny");
  const std::string bad = file("bad.mas", undecodable);
  const Case cases[] = {
      {gone, -40, "ZEQPView: Unable to add section '" + gone + "' to the project, rc=-40."},
      {folder, -48, "ZEQPView: Unable to add section '" + folder + "' to the project, rc=-48."},
      {tiny, -62, "ZEQPView: Unable to decode header for section '" + tiny + "', rc=-62."},
      {bad, -62, "ZEQPView: Unable to decode header for section '" + bad + "', rc=-62."},
  };
  for (const Case& c : cases) {
    // The notices are cleared but the project is kept, so the emptiness check below also covers
    // the refusals of the earlier cases.
    notices.shown.clear();
    EXPECT_EQ(addFile(c.path), c.rc) << c.path;
    EXPECT_EQ(warnings(), std::vector<std::string>{c.message});
    EXPECT_TRUE(sections().empty());
    // A refused addition must not leave a transaction marked as open.
    EXPECT_EQ(context.transactions().kind, 0);
  }
}

TEST_F(AddingSections, AReadOnlyProjectGetsNothingAndItsFileStaysAsItWas) {
  add("05100");
  const std::string path = store().slot(slot).path;
  const std::string before = reopenReadOnly();
  const std::string master = file("a.mas", testing::nativeSection("03300"));

  EXPECT_EQ(addFile(master), kProjectReadOnly);
  EXPECT_EQ(warnings(), std::vector<std::string>{"ZEQPView: The project is read-only: section '" + master +
                                                 "' was not added to it, rc=-11."});
  EXPECT_EQ(sections().size(), 1u);
  // Closing comes before the comparison so that anything written on close would show up as a
  // difference too.
  ASSERT_EQ(store().closeProject(slot), 0);
  slot = 0;
  EXPECT_EQ(testing_support::readFile(path), before);
}

TEST_F(AddingSections, WithAutoSaveTheNewSectionIsCommittedAtOnce) {
  for (const bool autoSave : {false, true}) {
    newProject();
    store().slot(slot).autoSave = autoSave ? 1 : 0;
    ASSERT_EQ(addFile(file("a.mas", testing::nativeSection("03300"))), 0);
    const SectionHandle h = sections().front();
    // Section numbers in a handle start at 1 and the change flags at 0, hence the subtraction. A
    // commit clears the flag; without auto-save it stays set until a later save.
    EXPECT_EQ(store().sideTable(h).sectionChanged[h.section() - 1], autoSave ? 0 : 1) << autoSave;
    EXPECT_TRUE(warnings().empty());
  }
}

TEST_F(AddingSections, AFailedAutoSaveIsSaidTwiceAndTheSectionStays) {
  store().slot(slot).autoSave = 1;
  // The commit's journal cannot be made where a folder takes its name.
  std::filesystem::create_directory(ZEQPIO::journalPath(store().slot(slot).path));
  const std::string path = file("a.sgm", testing::structuredSection());
  AddedSection added;
  // The section is already in the project when the commit fails, so the added record is filled
  // although the result is not 0. A caller cannot read a nonzero result as "nothing was added".
  const int rc = addMasterFileToProject(services(), slot, path, kAddedFile, std::nullopt, &added);
  EXPECT_NE(rc, 0);
  ASSERT_EQ(sections().size(), 1u);
  EXPECT_EQ(added.handle, sections().front());
  EXPECT_EQ(added.format, formatkind::kStructured);
  const std::vector<std::string> said = warnings();
  ASSERT_EQ(said.size(), 2u);
  // A folder takes the journal's name: that is the file the commit could not write.
  const std::string cause = "The file \u201c" + ZEQPIO::journalPath(store().slot(slot).path) +
                            "\u201d could not be written: a file of that name is there already (code -55).";
  // The local variable does not hide the qualifier: a name before :: is looked up among namespaces
  // and types only.
  EXPECT_EQ(rc, rc::kWriteFailed);
  // The order matters: the auto-save reports first, then the addition that contained it, and both
  // carry the same cause.
  EXPECT_EQ(said[0], "ZEQPView: Error auto-saving section 03 30 00. " + cause);
  EXPECT_EQ(said[1], "ZEQPView: Unable to add section \u201c" + path + "\u201d to the project. " + cause);
}

TEST_F(AddingSections, AnotherOpenChangeKeepsItsTransactionMark) {
  // This is a reference to the context's own record, so the values set here are the ones the
  // addition meets.
  TransactionRecord& t = context.transactions();
  t.kind = 13;
  t.scope = 2;
  ASSERT_EQ(addFile(file("a.mas", testing::nativeSection("03300"))), 0);
  EXPECT_EQ(t.kind, 13);
  EXPECT_EQ(t.scope, 2);
  // With no other change open, the second addition must end with the record clear again, leaving
  // no mark of its own.
  t.kind = 0;
  t.scope = 0;
  ASSERT_EQ(addFile(file("b.mas", testing::nativeSection("03400"))), 0);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.scope, 0);
}

TEST_F(AddingSections, ANearlyFullProjectIsSaidAfterTheAddition) {
  const std::string master = file("a.mas", testing::nativeSection("03300"));
  // The count is taken after the addition and must exceed 3896. The first addition makes 3895 into
  // 3896 and stays silent; the second makes 3897 and warns. Adding the same file twice is
  // accepted.
  fill(3895);
  ASSERT_EQ(addFile(master), 0);
  EXPECT_TRUE(notices.shown.empty()) << "3896 sections are not above the mark";
  ASSERT_EQ(addFile(master), 0);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kCapacityWarningString);
  EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"3897"});
}

TEST_F(AddingSections, AFullProjectRefusesWithBothMessages) {
  const std::string master = file("a.mas", testing::nativeSection("03300"));
  // 4096 sections fill the project, so the next addition is refused. The store's refusal is told
  // first by its string id, then the addition's own message follows with the code.
  fill(4096);
  notices.shown.clear();
  EXPECT_EQ(addFile(master), rc::kDivisionsFull);
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_EQ(notices.shown[0].id, kProjectFullString);
  EXPECT_EQ(notices.shown[1].text, "ZEQPView: Unable to add section '" + master + "' to the project, rc=-29.");
  EXPECT_EQ(sections().size(), 4096u);
}

// ---- A section file opened by itself ----

class NewSection : public ProjectWithView {
 protected:
  NewSection()
      : document(DocumentServices{&store(), nullptr, &context.transactions(), &questions, &workspace, nullptr}) {
    document.slot = slot;
    document.persistent = 0;
    // Set on purpose, so that the test can see addNewSection clear it.
    document.setModifiedFlag(true);
  }
  testing::QuietQuestions questions;
  HeadlessWorkspace workspace;
  // Declared last because members are built in declaration order: the questions and workspace
  // whose addresses it receives exist before it and outlive it.
  ProjectDocumentController document;
};

TEST_F(NewSection, TheFileBecomesTheProjectsCleanOnlySectionAndIsOpenedForEditing) {
  filler->slot = -1;  // before the view's first update
  const std::string path = file("033000.mas", testing::nativeSection("03 30 00"));
  ASSERT_EQ(addNewSection(services(), *view, document, path, editor), 0);

  ASSERT_EQ(sections().size(), 1u);
  const SectionHandle h = sections().front();
  EXPECT_EQ(filler->slot, slot);
  EXPECT_EQ(list.captions.size(), 8u);
  EXPECT_EQ(list.rows.size(), 1u);
  // Neither the document, the project header nor the section may count as changed, although the
  // section was just added; otherwise an untouched file would look like unsaved work.
  EXPECT_FALSE(document.isModified());
  EXPECT_EQ(store().slot(slot).headerDirty, 0);
  EXPECT_FALSE(store().sideTable(h).anyChanged());
  EXPECT_EQ(editor.log, std::vector<std::string>{"open " + std::to_string(h.value) + " 0 2"});
  // The layout the reader fitted to the file's header is the section's.
  const HeaderLayout& layout = store().getSectionRecord(h)->layout;
  EXPECT_EQ(layout.layout, 1);
  EXPECT_EQ(layout.lines, 3);
  EXPECT_EQ(layout.columns, 72);
}

TEST_F(NewSection, AFileThatIsGoneOpensNothing) {
  const std::string gone = dir / "gone.mas";
  // The failure of the addition is passed on unchanged, and the editor must not be asked to open
  // anything.
  EXPECT_EQ(addNewSection(services(), *view, document, gone, editor), rc::kNoSuchFile);
  EXPECT_TRUE(sections().empty());
  EXPECT_TRUE(editor.log.empty());
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"ZEQPView: Unable to add section '" + gone + "' to the project, rc=-40."});
}

}  // namespace
}  // namespace zeq::ui
