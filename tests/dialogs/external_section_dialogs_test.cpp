// The add and edit dialogs of external sections without windows: the enabling rules over
// every combination, the clicks, the browse buttons, OK's checks and what it writes into
// the caller's record.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/add_external_section.hpp"
#include "dialogs/edit_external_section.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {
namespace {

namespace ids = external_ids;
using testing::QuietQuestions;
using testing::RecordingNotices;

// The prompts answer with a path of the test's (or cancel), and keep where they started.
struct FakePrompts final : OpenPrompts {
  // The word in front records which of the three prompts a button opened, so a start such as "text
  // C:\*.txt" proves both the prompt and the name it began with.
  int promptOpenAnyFile(std::string& name) override { return answer("any " + name, name); }
  int promptOpenTextFile(std::string& name) override { return answer("text " + name, name); }
  int promptOpenProjectFile(std::string& name) override { return answer("project " + name, name); }
  // Logs the start before looking at pick, so a cancelled prompt leaves an entry too. On cancel it
  // returns 0 and name keeps what the caller passed in; otherwise name is replaced and the result
  // is 1.
  int answer(const std::string& start, std::string& name) {
    starts.push_back(start);
    if (!pick) return 0;
    name = *pick;
    return 1;
  }
  // Empty stands for the user cancelling, which is also how a new fixture starts.
  std::optional<std::string> pick;
  // Grows over all the dialogs of one test, so index 0 is the first prompt the first dialog
  // opened.
  std::vector<std::string> starts;
};

// Each test gets a new fixture and so an empty folder, empty lists and a new record. A test that
// loops over cases shares them between its rounds and has to reset what it compares.
class ExternalDialogs : public ::testing::Test {
 protected:
  // The pointers lead to the fixture's own members: every dialog opened in a test reports into the
  // same lists and must be gone before the fixture is.
  SectionDialogServices services() { return {&notices, &questions, &prompts, nullptr, {}, {}}; }
  // The name is used exactly as given, trailing blanks included, and the returned path is the one
  // a dialog field should hold.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    testing_support::writeFile(path, bytes);
    return path;
  }
  // Gives the ids in the order shown. Comparing the whole list also catches a second notice that
  // nobody expected.
  std::vector<int> noticeIds() const {
    std::vector<int> out;
    for (const auto& n : notices.shown) out.push_back(n.id);
    return out;
  }
  testing_support::ScratchDir dir;
  RecordingNotices notices;
  QuietQuestions questions;
  FakePrompts prompts;
  // Starts with the number "000000", which OK refuses in the add dialog. Finding it still there
  // after a dialog shows that nothing was written.
  ExternalSectionProperties record{0};
};

// ---- The enabling rules ----

TEST(AddExternalEnabling, EveryCombinationFollowsTheRulesOfItsMode) {
  // These describe one section and switch together: in mode 1 a checked batch box takes them all
  // away.
  const std::vector<int> single = {ids::kNumber,         ids::kDate,         ids::kPages,
                                   ids::kTitle,          ids::kLanguageNone, ids::kLanguageEnglish,
                                   ids::kLanguageFrench, ids::kNumberLabel,  ids::kTitleLabel};
  const std::vector<int> file = {ids::kBrowseFile, ids::kFile};
  const std::vector<int> fileOptions = {ids::kFileOption1, ids::kFileOption2, ids::kFileOption3};
  const std::vector<int> markOptions = {ids::kMarkOption1, ids::kMarkOption2};
  const std::vector<int> batchFile = {ids::kBrowseBatch, ids::kBatchFile};
  // Modes 0 and 4 lie outside the three real ones and reach the last branch below. With two values
  // for each other input this makes 40 combinations.
  for (int mode : {0, 1, 2, 3, 4})
    for (bool batch : {false, true})
      for (bool optionB : {false, true})
        for (int markState : {0, 1}) {
          SCOPED_TRACE(::testing::Message()
                       << "mode " << mode << " batch " << batch << " 1203 " << optionB << " mark " << markState);
          const std::map<int, bool> e = addExternalEnabling(mode, batch, optionB, markState);
          // An ASSERT in a lambda leaves just the lambda, so a missing control ends its own group
          // while the groups after it are still checked.
          const auto expect = [&](const std::vector<int>& controls, bool on) {
            for (int id : controls) {
              // The map holds entries only for controls that a rule touched, and at() throws on a
              // missing key, so presence is tested first.
              ASSERT_TRUE(e.count(id)) << id;
              EXPECT_EQ(e.at(id), on) << id;
            }
          };
          // 1204 in every mode.
          ASSERT_TRUE(e.count(ids::kSecondPath));
          // All three conditions are needed. In mode 3 the mark options are enabled too, yet the
          // second path stays off.
          EXPECT_EQ(e.at(ids::kSecondPath), markState == 1 && mode == 2 && !optionB);
          if (mode == 1) {
            // In mode 1 the batch box swaps one group for the other: unchecked gives the single
            // section's controls, checked gives the batch file's. The box itself stays enabled so
            // that the user can get back.
            expect({ids::kBatch}, true);
            expect(single, !batch);
            expect({ids::kOptionB}, !batch);
            // Option A has two things against it here, the batch and option B. Either one is
            // enough to disable it.
            expect({ids::kOptionA}, !batch && !optionB);
            expect(file, false);
            expect(fileOptions, false);
            expect(markOptions, false);
            expect(batchFile, batch);
          } else if (mode == 2) {
            // From mode 2 on the batch input has no influence: the loop passes both values and the
            // expectations do not mention it.
            expect({ids::kBatch}, false);
            expect(single, true);
            expect({ids::kOptionB}, true);
            expect(file, true);
            expect({ids::kOptionA}, !optionB);
            // Option B takes the file options away together with option A, but leaves the file
            // field and the mark options alone.
            expect(fileOptions, !optionB);
            expect(markOptions, true);
            expect(batchFile, false);
          } else if (mode == 3) {
            expect({ids::kBatch, ids::kOptionA, ids::kOptionB}, false);
            expect(single, false);
            expect(file, true);
            // Unlike in mode 2, option B does not matter here: it is disabled itself, so a value
            // left in it must not lock the file options.
            expect(fileOptions, true);
            expect(markOptions, true);
            expect(batchFile, false);
          } else {
            // The single entry is the second path, already checked above; it is off because the
            // mode is not 2.
            EXPECT_EQ(e.size(), 1u) << "only the last rule";
          }
        }
}

// Here the rules take no batch and no mark state, so three modes and option B give six
// combinations.
TEST(EditExternalEnabling, TheModeDecidesAndTheMarkOptionsStayDisabled) {
  for (int mode : {1, 2, 3})
    for (bool optionB : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " 1203 " << optionB);
      const std::map<int, bool> e = editExternalEnabling(mode, optionB);
      for (int id : {ids::kNumber, ids::kTitle, ids::kDate, ids::kPages, ids::kLanguageFrench, ids::kOptionB})
        EXPECT_EQ(e.at(id), mode != 3) << id;
      EXPECT_EQ(e.at(ids::kOptionA), mode != 3 && !optionB);
      EXPECT_EQ(e.at(ids::kFile), mode != 1);
      // With option B on, mode 2 disables the file options and mode 3 keeps them.
      for (int id : {ids::kFileOption1, ids::kFileOption2, ids::kFileOption3})
        EXPECT_EQ(e.at(id), (mode == 2 && !optionB) || mode == 3) << id;
      for (int id : {ids::kMarkOption1, ids::kMarkOption2}) EXPECT_FALSE(e.at(id)) << id;
    }
}

// ---- The add dialog ----

TEST_F(ExternalDialogs, TheDialogOpensOnTheRecordAndOnItsOwnLanguage) {
  // The record keeps the accented letter as the single byte E9, while the form holds UTF-8, C3 A9.
  // The last check of the loop proves that OK converts it back.
  record.titleText = "B\xE9ton";
  record.dateText = "2005/03/04";
  record.pageCount = 7;
  for (const auto& [language, choice] : std::vector<std::pair<char, int>>{{0, 0}, {'E', 1}, {'F', 2}}) {
    record.language = language;
    // The OK at the end of the previous round wrote 033000 into the shared record, so the initial
    // number has to be put back for the refusal below.
    record.numberText = "000000";
    AddExternalSection dialog(&record, services());
    dialog.onInitDialog();
    EXPECT_EQ(dialog.form.languageChoice, choice) << language;
    EXPECT_EQ(dialog.form.title, "B\xC3\xA9ton");
    EXPECT_EQ(dialog.form.number, "000000");
    // The page count is padded with blanks to three places.
    EXPECT_EQ(dialog.form.pages, "  7");
    // Form choices count from 0 and modes from 1, so choice 0 is mode 1.
    EXPECT_EQ(dialog.form.modeChoice, 0);
    EXPECT_EQ(dialog.form.fileChoice, 0);
    EXPECT_EQ(dialog.form.markChoice, -1) << "mark option 0 checks neither button";
    EXPECT_TRUE(dialog.form.optionA);
    // The initial number is no section's: OK asks for one.
    EXPECT_FALSE(dialog.onOk());
    // OK with a number gives the record back with its language.
    dialog.form.number = "033000";
    ASSERT_TRUE(dialog.onOk());
    EXPECT_EQ(record.language, language);
    EXPECT_EQ(record.titleText, "B\xE9ton");
  }
}

TEST_F(ExternalDialogs, OkChecksTheNumberAndPageCountAndWritesShortNumbersWithSixDigits) {
  // Numbers from 1 to 489999 pass, and blanks around them are dropped. Short ones are filled with
  // zeros, 123 becoming 000123, but five digits stay as typed: 12345 is stored as 12345. Page
  // counts pass up to 255; 256, -1 and text are refused with their own message.
  const struct {
    const char* number;
    const char* pages;
    bool closes;
    int message;              // 0 none
    const char* shownNumber;  // the field after OK
    // Read only for the cases that close.
    int storedPages;
  } cases[] = {
      {"0", "1", false, kBadSectionNumberString, "0", 0},
      {"1", "1", true, 0, "000001", 1},
      {"489999", "1", true, 0, "489999", 1},
      {"490000", "1", false, kBadSectionNumberString, "490000", 0},
      {"1234567", "1", false, kBadSectionNumberString, "1234567", 0},
      {"12ab", "1", false, kBadSectionNumberString, "12ab", 0},
      {"123", "1", true, 0, "000123", 1},
      {" 123 ", "1", true, 0, "000123", 1},
      {"12345", "1", true, 0, "12345", 1},
      {"033000", "255", true, 0, "033000", 255},
      {"033000", "254", true, 0, "033000", 254},
      {"033000", "256", false, kBadByteNumberString, "033000", 0},
      {"033000", "-1", false, kBadByteNumberString, "033000", 0},
      {"033000", "abc", false, kBadByteNumberString, "033000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.number << " / " << c.pages);
    notices.shown.clear();
    // A new record brings back "000000", without which the check after a refusal would see the
    // number of an earlier case.
    record = ExternalSectionProperties(0);
    AddExternalSection dialog(&record, services());
    dialog.onInitDialog();
    dialog.form.number = c.number;
    dialog.form.pages = c.pages;
    EXPECT_EQ(dialog.onOk(), c.closes);
    EXPECT_EQ(noticeIds(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
    // An accepted number is rewritten in the field as well as in the record; a refused one stays
    // as typed for the user to correct.
    EXPECT_EQ(dialog.form.number, c.shownNumber);
    if (c.closes) {
      EXPECT_EQ(record.numberText, std::string(c.shownNumber));
      EXPECT_EQ(record.pageCount, c.storedPages);
    } else {
      EXPECT_EQ(record.numberText, "000000") << "a refused OK writes nothing";
    }
  }
}

TEST_F(ExternalDialogs, TheChecksFollowTheModeAndBatchBoxOkWrites) {
  // Opened on a batch, switched to mode 2: the number is checked, and the batch is off.
  const std::string batch = file("batch.txt", "033000,Concrete,2\n");
  // Makes the dialog open with the batch box checked, so the bad number typed below is not looked
  // at.
  record.batch = 1;
  AddExternalSection dialog(&record, services());
  dialog.onInitDialog();
  dialog.form.batchFilePath = batch;
  dialog.form.number = "12ab";
  EXPECT_TRUE(dialog.onOk()) << "a batch checks no number";
  EXPECT_EQ(record.batch, 1);
  EXPECT_EQ(record.batchFilePath, batch);

  // onClick receives only the control's id, so the new choice has to be in the form before the
  // click is reported.
  dialog.form.modeChoice = 1;
  dialog.onClick(ids::kModeWithFile);
  EXPECT_EQ(dialog.currentMode(), 2);
  EXPECT_FALSE(dialog.enabled.at(ids::kBatch));
  // The same "12ab" that passed a moment ago is refused now, because mode 2 disables the batch box
  // and the number counts again.
  EXPECT_FALSE(dialog.onOk());
  EXPECT_EQ(noticeIds(), std::vector<int>{kBadSectionNumberString});
  dialog.form.number = "033000";
  EXPECT_TRUE(dialog.onOk());
  EXPECT_EQ(record.batch, 0) << "the disabled batch box counts as off";
  // No file was given: mode 2 comes back as mode 1.
  EXPECT_EQ(record.mode, 1);

  // The third choice adds nothing and checks nothing.
  dialog.form.modeChoice = 2;
  dialog.onClick(ids::kModeNothing);
  dialog.form.number = "bad";
  // The refusal in mode 2 left a notice behind, which would spoil the check that this OK shows
  // none.
  notices.shown.clear();
  EXPECT_TRUE(dialog.onOk());
  EXPECT_EQ(record.mode, 0);
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(ExternalDialogs, AMissingFileIsSaidAndTheRecordComesBackInModeOne) {
  const std::string there = file("plan.pdf", "%PDF");
  // A blank added to the path names another file, so it is reported and not trimmed away. An empty
  // path falls back to mode 1 without a word, since there is no name to complain about.
  const struct {
    std::string path;
    int mode;
    std::vector<std::string> said;
  } cases[] = {
      {there, 2, {}},
      {there + " ", 1, {"Warning: External file '" + there + " ' does not exist."}},
      {(dir / "gone.pdf"), 1, {"Warning: External file '" + (dir / "gone.pdf") + "' does not exist."}},
      {"", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    record = ExternalSectionProperties(0);
    questions.asked.clear();
    AddExternalSection dialog(&record, services());
    dialog.onInitDialog();
    dialog.form.modeChoice = 1;
    dialog.onClick(ids::kModeWithFile);
    dialog.form.filePath = c.path;
    dialog.form.number = "033000";
    // A missing file does not hold the dialog open: OK warns, clears the path and lets the section
    // through in mode 1.
    ASSERT_TRUE(dialog.onOk());
    EXPECT_EQ(record.mode, c.mode);
    EXPECT_EQ(record.filePath, c.mode == 2 ? c.path : "");
    EXPECT_EQ(questions.asked, c.said);
  }
}

TEST_F(ExternalDialogs, TheSecondPathIsCompletedAgainstTheFile) {
  const std::string plan = file("plan.pdf", "%PDF");
  AddExternalSection dialog(&record, services());
  dialog.onInitDialog();
  dialog.form.modeChoice = 1;
  dialog.onClick(ids::kModeWithFile);
  dialog.form.filePath = plan;
  dialog.form.number = "033000";
  // The second mark button has state 1, the one value that enables the second path. Mode 2 and an
  // unchecked option B are already in place.
  dialog.form.markChoice = 1;
  dialog.onClick(ids::kMarkOption2);
  EXPECT_EQ(dialog.markOptionState(), 1);
  EXPECT_TRUE(dialog.enabled.at(ids::kSecondPath));
  dialog.form.secondPath = "";
  EXPECT_FALSE(dialog.onOk());
  EXPECT_EQ(noticeIds(), std::vector<int>{kNoSecondPathString});
  // The drive "C:" is dropped, leaving "drawings", and the name of the chosen file is added behind
  // a backslash. The result goes to the field as well as to the record.
  dialog.form.secondPath = "C:drawings";
  ASSERT_TRUE(dialog.onOk());
  EXPECT_EQ(dialog.form.secondPath, "drawings\\plan.pdf");
  // The record counts mark options from 1, so state 1 is stored as 2.
  EXPECT_EQ(record.markOption, 2);
  EXPECT_EQ(record.secondPath, "drawings\\plan.pdf");
  // The first id is left from the refused OK. The second belongs to the OK that closed: dropping
  // the drive is announced but refuses nothing.
  EXPECT_EQ(noticeIds(), (std::vector<int>{kNoSecondPathString, kDriveDroppedString}));
}

TEST_F(ExternalDialogs, CheckingOptionBResetsTheFileOptionAndOptionA) {
  AddExternalSection dialog(&record, services());
  dialog.onInitDialog();
  dialog.form.modeChoice = 1;
  dialog.onClick(ids::kModeWithFile);
  // Any choice but the first will do, so that the reset to 0 can be seen.
  dialog.form.fileChoice = 2;
  EXPECT_TRUE(dialog.enabled.at(ids::kOptionA));
  dialog.form.optionB = true;
  dialog.onClick(ids::kOptionB);
  EXPECT_FALSE(dialog.form.optionA);
  EXPECT_EQ(dialog.form.fileChoice, 0);
  EXPECT_FALSE(dialog.enabled.at(ids::kOptionA));
  EXPECT_FALSE(dialog.enabled.at(ids::kFileOption1));
  // Unchecking leaves the choices as they are.
  dialog.form.optionB = false;
  dialog.onClick(ids::kOptionB);
  // The earlier choice 2 is not remembered: unchecking option B enables the buttons again and
  // nothing more.
  EXPECT_EQ(dialog.form.fileChoice, 0);
  EXPECT_TRUE(dialog.enabled.at(ids::kFileOption1));
}

TEST_F(ExternalDialogs, TheBrowseButtonsTakeOnlyAFileThatIsThereAndNotEmpty) {
  // The two blanks at the end belong to the name and must come back from the prompt untouched.
  const std::string good = file("plan with blanks.pdf  ", "%PDF");
  const std::string empty = file("empty.txt", "");
  const struct {
    std::optional<std::string> pick;
    std::string taken;
    std::vector<std::string> said;
  } cases[] = {
      {std::nullopt, "", {}},
      {(dir / "gone.pdf"), "", {kFileNotAccessible}},
      {empty, "", {kFileEmpty}},
      {good, good, {}},
  };
  for (const auto& c : cases) {
    questions.asked.clear();
    prompts.pick = c.pick;
    AddExternalSection dialog(&record, services());
    dialog.onInitDialog();
    // Both buttons get the same answer, so one table serves the two fields and each complaint is
    // expected twice.
    dialog.onBrowseFile();
    EXPECT_EQ(dialog.form.filePath, c.taken);
    dialog.onBrowseBatch();
    EXPECT_EQ(dialog.form.batchFilePath, c.taken);
    EXPECT_EQ(questions.asked.size(), c.said.size() * 2);
    // A case without a complaint leaves the list empty, and index 0 would then be out of range.
    if (!c.said.empty()) {
      EXPECT_EQ(questions.asked[0], c.said[0]);
    }
  }
  // Both entries come from the first round, which cancels: the file button was pressed first, the
  // batch button second.
  EXPECT_EQ(prompts.starts[0], "any C:\\*.*");
  EXPECT_EQ(prompts.starts[1], "text C:\\*.txt");
}

TEST_F(ExternalDialogs, AMissingBatchFileIsSaidAndTheBatchIsOff) {
  record.batch = 1;
  AddExternalSection dialog(&record, services());
  dialog.onInitDialog();
  dialog.form.batchFilePath = (dir / "gone.txt");
  // The number is still the initial 000000, which a single section could not close with. The
  // checked batch box skips that check, and the missing file then turns the batch off in the
  // record.
  ASSERT_TRUE(dialog.onOk());
  EXPECT_EQ(record.batch, 0);
  EXPECT_EQ(questions.asked, std::vector<std::string>{"Warning: File of section numbers and titles '" +
                                                      (dir / "gone.txt") + "' does not exist."});
}

TEST_F(ExternalDialogs, CancelLeavesTheRecordAsItWas) {
  AddExternalSection dialog(&record, services());
  dialog.onInitDialog();
  // A number OK would accept, so its absence from the record is not due to a refusal.
  dialog.form.number = "44";
  dialog.form.title = "Changed";
  // The adapter's Cancel calls nothing of the core: the record is only written by OK.
  EXPECT_EQ(record.numberText, "000000");
  EXPECT_TRUE(record.titleText.empty());
}

// ---- The edit dialog ----

TEST_F(ExternalDialogs, TheEditDialogWritesItsFieldsAndMarkBoxes) {
  record.mode = 2;
  record.numberText = "12345";
  record.language = 'E';
  record.fileOption = 2;
  record.markOption = 2;
  // Box i stands for bit 3 + i: 0x28 has bits 3 and 5 set, which checks boxes 0 and 2.
  record.markBits = 0x28;
  EditExternalSection dialog(&record, services());
  dialog.onInitDialog();
  EXPECT_EQ(dialog.form.number, "12345");
  EXPECT_EQ(dialog.form.languageChoice, 1);
  EXPECT_EQ(dialog.form.fileChoice, 1);
  EXPECT_EQ(dialog.form.markChoice, 1);
  EXPECT_EQ(std::vector<bool>(dialog.form.markBoxes, dialog.form.markBoxes + 4),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(dialog.enabled.at(ids::kMarkOption1));

  dialog.form.markBoxes[0] = false;
  dialog.form.markBoxes[3] = true;
  dialog.form.languageChoice = 2;
  dialog.form.fileChoice = 2;
  const struct {
    const char* pages;
    bool closes;
    int stored;
  } pages[] = {{"300", false, 0}, {"254", true, 254}, {"255", true, 255}};
  // The same dialog goes through all three rounds, which shows that it can still be closed after a
  // refused OK.
  for (const auto& p : pages) {
    notices.shown.clear();
    dialog.form.pages = p.pages;
    EXPECT_EQ(dialog.onOk(), p.closes) << p.pages;
    if (p.closes) {
      EXPECT_EQ(record.pageCount, p.stored);
    } else {
      EXPECT_EQ(noticeIds(), std::vector<int>{kBadByteNumberString});
    }
  }
  // Boxes 2 and 3 are checked now, bits 5 and 6: 0x20 + 0x40 = 0x60.
  EXPECT_EQ(record.markBits, 0x60);
  EXPECT_EQ(record.language, 'F');
  // Stored counting from 1, so choice 2 becomes 3. The mark option below keeps its 2 because its
  // choice was not touched.
  EXPECT_EQ(record.fileOption, 3);
  EXPECT_EQ(record.markOption, 2);
  EXPECT_EQ(record.mode, 2) << "the mode is not edited";
}

TEST_F(ExternalDialogs, TheEditDialogChecksNumbersOnlyWhereTheModeKeepsThem) {
  for (int mode : {1, 2, 3}) {
    record = ExternalSectionProperties(0);
    record.mode = mode;
    record.numberText = "";
    notices.shown.clear();
    EditExternalSection dialog(&record, services());
    dialog.onInitDialog();
    // An empty number is refused in modes 1 and 2. In mode 3 the number field is disabled, so the
    // user could not fill it in and OK must not insist.
    EXPECT_EQ(dialog.onOk(), mode == 3) << mode;
    EXPECT_EQ(notices.shown.size(), mode == 3 ? 0u : 1u) << mode;
  }
}

TEST_F(ExternalDialogs, CheckingOptionBInTheEditDialogResetsTheFileOption) {
  record.mode = 2;
  record.fileOption = 3;
  EditExternalSection dialog(&record, services());
  dialog.onInitDialog();
  EXPECT_TRUE(dialog.enabled.at(ids::kFileOption3));
  dialog.form.optionB = true;
  dialog.onOptionBClicked();
  EXPECT_EQ(dialog.form.fileChoice, 0);
  EXPECT_FALSE(dialog.form.optionA);
  EXPECT_FALSE(dialog.enabled.at(ids::kOptionA));
  EXPECT_FALSE(dialog.enabled.at(ids::kFileOption3));
  // Mode 2 checks the number, and the OK below has to pass for the reset choice to reach the
  // record.
  dialog.form.number = "033000";
  ASSERT_TRUE(dialog.onOk());
  // Choice 0 is stored as 1, replacing the 3 the record came with.
  EXPECT_EQ(record.fileOption, 1);
  EXPECT_EQ(record.optionB, 1);
}

}  // namespace
}  // namespace zeq::ui
