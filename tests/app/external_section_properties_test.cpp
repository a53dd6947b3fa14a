/*
 * Tests the rules behind external sections: the checks on typed fields, the reading of batch
 * lines, the copying of values into a section's entry and back, and editing from the project list.
 * Typed values sit in an ExternalSectionProperties or a LinkRecord and are applied to a
 * SectionDescription; for external sections they are also filled back from the stored entry.
 * Applying answers 1 when the entry changed and 0 when it did not, and the editing tests expect a
 * mark and a refresh only after a real change. Those tests share a project with a view, a message
 * bus and scripted dialogs.
 */
#include "app/section_commands/external_section_properties.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/add_link_to_project.hpp"
#include "app/editing/section_opening.hpp"
#include "app/section_commands/section_operations.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "tests/app/section_files.hpp"

namespace zeq::ui {
namespace {

using testing::ProjectWithView;
using testing::QuietQuestions;
using testing::RecordingNotices;

// ---- The checks ----

TEST(ExternalSectionChecks, NumbersArePlainDigitsFromOneTo489999OfAtMostSixCharacters) {
  // Length and value are limited separately: 0000001 is only 1 but has seven characters, while
  // 490000 has six and is one too high. Blanks around the digits are accepted, as in " 042 ", but
  // blanks alone are not a number, and signs and exponents are refused.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"0", false},       {"1", true},        {"489999", true}, {"490000", false},
               {"1234567", false}, {"0000001", false}, {"12ab", false},  {"123", true},
               {"12345", true},    {" 042 ", true},    {"", false},      {"   ", false},
               {"-5", false},      {"+5", false},      {"1e3", false},   {"99999999999999999999", false}};
  for (const auto& c : cases) {
    RecordingNotices notices;
    const CheckMessages show{&notices, nullptr};
    EXPECT_EQ(validateSectionNumber(c.text, &show), c.valid) << c.text;
    if (c.valid) {
      EXPECT_TRUE(notices.shown.empty()) << c.text;
    } else {
      // ASSERT ends the test here when no notice came, because the next lines read shown[0].
      ASSERT_EQ(notices.shown.size(), 1u) << c.text;
      EXPECT_EQ(notices.shown[0].id, kBadSectionNumberString);
      EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{c.text});
    }
    // Without `show` the check says nothing.
    EXPECT_EQ(validateSectionNumber(c.text, nullptr), c.valid) << c.text;
  }
}

TEST(ExternalSectionChecks, PageCountsAreDigitsFromZeroTo255) {
  // 4294967551 is 2 to the 32nd plus 255, so it would pass as 255 if the value wrapped in 32 bits.
  // Leading zeros do no harm here: 0255 has four characters and is accepted.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"0", true},    {"255", true}, {"  3", true},  {"256", false},       {"-1", false},
               {"abc", false}, {"", false},   {"0255", true}, {"4294967551", false}};
  for (const auto& c : cases) {
    RecordingNotices notices;
    const CheckMessages show{&notices, nullptr};
    EXPECT_EQ(validateByteNumber(c.text, &show), c.valid) << c.text;
    EXPECT_EQ(notices.shown.size(), c.valid ? 0u : 1u) << c.text;
    if (!c.valid) {
      EXPECT_EQ(notices.shown[0].id, kBadByteNumberString);
    }
  }
}

TEST(ExternalSectionChecks, ARelativePathIsCompletedInTheStoredForm) {
  const struct {
    const char* text;
    const char* base;
    bool allowDrive;
    std::vector<bool> answers;  // to the question whether a name without extension is a folder
    bool usable;
    const char* completed;
    std::vector<int> messages;
    int questions;
  } cases[] = {
      // The name becomes the folder and the base's file name goes into it.
      {"sub", "C:\\A\\x.mas", false, {}, true, "sub\\x.mas", {}, 0},
      {"x.txt", "C:\\A\\x.mas", false, {}, true, ".\\x.txt", {}, 0},
      {"\\", "C:\\A\\x.mas", false, {}, true, "\\", {}, 0},
      {"/", "/home/u/x.mas", false, {}, true, "\\", {}, 0},
      {"D:sub\\y.mas", "C:\\A\\x.mas", false, {}, true, "sub\\y.mas", {kDriveDroppedString}, 0},
      {"D:sub\\y.mas", "C:\\A\\x.mas", true, {}, true, "D:sub\\y.mas", {}, 0},
      {"a/b/c.txt", "/home/u/x.mas", false, {}, true, "a\\b\\c.txt", {}, 0},
      // A folder and a name without extension: Yes appends the name to the folder.
      {"a\\sub", "C:\\A\\x.mas", false, {true}, true, "a\\sub\\x.mas", {}, 1},
      {"a\\sub", "C:\\A\\x.mas", false, {false}, true, "sub\\x.mas", {}, 1},
      {"", "C:\\A\\x.mas", false, {}, false, "", {kNoSecondPathString}, 0},
      // Host bytes stay as they are.
      {"d\xC3\xA9p\xC3\xB4t.txt", "/home/u/x.mas", false, {}, true, ".\\d\xC3\xA9p\xC3\xB4t.txt", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingNotices notices;
    QuietQuestions questions;
    questions.yesAnswers = c.answers;
    const CheckMessages show{&notices, &questions};
    std::string text = c.text;
    EXPECT_EQ(validateRelativePath(text, c.base, &show, c.allowDrive), c.usable);
    EXPECT_EQ(text, c.completed);
    std::vector<int> ids;
    for (const auto& n : notices.shown) ids.push_back(n.id);
    EXPECT_EQ(ids, c.messages);
    EXPECT_EQ(static_cast<int>(questions.asked.size()), c.questions);
  }
}

// ---- A batch file's lines ----

TEST(ExternalBatchLines, NumberTitleAndPageCountAreReadBySeparator) {
  // The separator is picked once for the whole line: a tab if there is one, else a comma, else a
  // blank. So 03 30 00 before a tab or a comma is one field and a bad number. With blanks, the
  // number ends at the first and the page count starts after the last: 033000 Concrete Formwork 3
  // has the title Concrete Formwork. A missing page count keeps the number but leaves the title
  // empty; a bad field empties both and goes into refused.
  const struct {
    std::string line;
    BatchLineStatus status;
    std::string number, title;
    int pages;
    std::string refused;
  } cases[] = {
      {"033000\tCast-in-Place Concrete\t12", BatchLineStatus::added, "033000", "Cast-in-Place Concrete", 12, ""},
      // A tab comes first: commas and blanks then belong to the title.
      {"033000\tConcrete, Formwork\t3", BatchLineStatus::added, "033000", "Concrete, Formwork", 3, ""},
      {"033000, Concrete Formwork , 3", BatchLineStatus::added, "033000", "Concrete Formwork", 3, ""},
      {"033000 Concrete Formwork 3", BatchLineStatus::added, "033000", "Concrete Formwork", 3, ""},
      {"  123 ,Title,0", BatchLineStatus::added, "123", "Title", 0, ""},
      {"033000,Concrete Formwork", BatchLineStatus::noPageCount, "033000", "", 0, ""},
      {"033000", BatchLineStatus::noSeparator, "", "", 0, ""},
      {"", BatchLineStatus::noSeparator, "", "", 0, ""},
      {"033000,Concrete,256", BatchLineStatus::badPageCount, "", "", 0, "256"},
      {"033000,Concrete,", BatchLineStatus::badPageCount, "", "", 0, ""},
      {"490000,Concrete,2", BatchLineStatus::badNumber, "", "", 0, "490000"},
      {"03 30 00,Concrete,2", BatchLineStatus::badNumber, "", "", 0, "03 30 00"},
      {"03 30 00\tConcrete\t2", BatchLineStatus::badNumber, "", "", 0, "03 30 00"},
      // Valid UTF-8 becomes Windows-1252; other bytes are taken as Windows-1252.
      {"033000\tB\xC3\xA9ton \xE2\x80\x94 coffrage\t2", BatchLineStatus::added, "033000", "B\xE9ton \x97 coffrage", 2,
       ""},
      {"033000\tB\xE9ton coul\xE9\t2", BatchLineStatus::added, "033000", "B\xE9ton coul\xE9", 2, ""},
      {"033000\t\xE2\x9C\x93 checked\t2", BatchLineStatus::added, "033000", "? checked", 2, ""},
  };
  // A character without a place in Windows-1252 becomes a question mark, like the check mark in
  // the last case, and the line is still added.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const BatchLine b = readExternalBatchLine(c.line);
    EXPECT_EQ(b.status, c.status);
    EXPECT_EQ(b.number, c.number);
    EXPECT_EQ(b.title, c.title);
    EXPECT_EQ(b.pageCount, c.pages);
    EXPECT_EQ(b.refused, c.refused);
  }
}

TEST(ExternalBatchLines, ALongLineGivesFieldsWithinTheirBounds) {
  // The line is split before its fields are cut: the page count 7 stands behind 100000 title
  // characters and is still found.
  const std::string title(100000, 'T');
  BatchLine b = readExternalBatchLine("033000\t" + title + "\t7");
  EXPECT_EQ(b.status, BatchLineStatus::added);
  EXPECT_EQ(b.title, std::string(SectionDescription::kMaxTitle, 'T'));
  EXPECT_EQ(b.pageCount, 7);
  // A refused field is shown cut, and never inside a character.
  b = readExternalBatchLine(std::string(50000, '1') + ",Title,1");
  EXPECT_EQ(b.status, BatchLineStatus::badNumber);
  EXPECT_EQ(b.refused, std::string(BatchLine::kMaxRefusedShown, '1') + "...");
  std::string accents;
  // Forty accents of two bytes each. The expected text is UTF-8, so a refused field is shown in
  // the bytes of the line and not in Windows-1252.
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  b = readExternalBatchLine("033000,Title," + accents);
  EXPECT_EQ(b.status, BatchLineStatus::badPageCount);
  EXPECT_EQ(b.refused, accents.substr(0, BatchLine::kMaxRefusedShown) + "...");
  EXPECT_EQ(readExternalBatchLine(std::string(100000, 'x')).status, BatchLineStatus::noSeparator);
}

// ---- Between record and entry ----

std::string numberOf(const SectionDescription& d) { return std::string(d.number.data()); }

// A filled record that the cases alter only where they need to. The title holds the Windows-1252
// byte for é, the form in which an entry stores it, and optionA keeps what the constructor gave
// it.
ExternalSectionProperties record(int mode) {
  ExternalSectionProperties r(0);
  r.mode = mode;
  r.numberText = "033000";
  r.titleText = "B\xE9ton";
  r.dateText = "2005/03/04";
  r.pageCount = 12;
  return r;
}

TEST(ExternalSectionEntry, TheRecordGoesIntoTheEntryByteByByte) {
  // marks is a sum: 0x08, 0x28 or 0x20 for modes 1, 2 and 3, plus 0x10 for option A and 0x40 for
  // option B. Mode 2 with option A gives 0x38. byte48 tells which settings are present and byte49
  // their values: file options 1, 2 and 3 set 0x18 in byte48 and give 0x08, 0x18 and 0x10 in
  // byte49. A language sets 0x01 in byte48, with 0x01 in byte49 for F and nothing for E, so
  // English differs from no language.
  const struct {
    const char* what;
    ExternalSectionProperties r;
    std::uint8_t marks, pages, byte47, byte48, byte49;
    std::string number, date, title;
  } cases[] = {
      {"mode 1, option A", record(1), 0x18, 12, 0x00, 0x00, 0x00, "033000", "2005/03/04", "B\xE9ton"},
      {"mode 2, file option 2, mark option 2, marks 0x28",
       [] {
         ExternalSectionProperties r = record(2);
         r.fileOption = 2;
         r.markOption = 2;
         r.markBits = 0x28;
         r.language = 'F';
         return r;
       }(),
       0x38, 12, 0x29, 0x19, 0x19, "033000", "2005/03/04", "B\xE9ton"},
      {"mode 2, file option 3, English",
       [] {
         ExternalSectionProperties r = record(2);
         // With file option 3 the mark bits 0x78 are not stored, and byte47 stays 0.
         r.fileOption = 3;
         r.markOption = 2;
         r.markBits = 0x78;
         r.language = 'E';
         r.optionA = 0;
         return r;
       }(),
       0x28, 12, 0x00, 0x19, 0x10, "033000", "2005/03/04", "B\xE9ton"},
      {"mode 3 clears number, title, date and pages",
       [] {
         ExternalSectionProperties r = record(3);
         r.fileOption = 1;
         r.markOption = 1;
         return r;
       }(),
       0x30, 0, 0x00, 0x18, 0x08, "", "", ""},
      {"option B",
       [] {
         ExternalSectionProperties r = record(1);
         r.optionA = 0;
         r.optionB = 1;
         r.markBits = 0x40;
         return r;
       }(),
       0x48, 12, 0x40, 0x08, 0x08, "033000", "2005/03/04", "B\xE9ton"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SectionDescription d;
    // Suffixes that are not zero to begin with show that applying clears them.
    d.suffix1 = 0x81;
    d.suffix2 = 0x82;
    EXPECT_EQ(applyExternalSectionProperties(d, c.r), 1);
    EXPECT_EQ(d.marks, c.marks);
    EXPECT_EQ(d.pageCount, c.pages);
    EXPECT_EQ(d.exportKeepFolder, c.byte47);
    EXPECT_EQ(d.flagBits, c.byte48);
    EXPECT_EQ(d.flagValues, c.byte49);
    EXPECT_EQ(numberOf(d), c.number);
    EXPECT_EQ(d.suffix1, 0);
    EXPECT_EQ(d.suffix2, 0);
    EXPECT_EQ(d.dateText.view(), c.date);
    EXPECT_EQ(d.title.view(), c.title);
    // Applied again, nothing changes.
    EXPECT_EQ(applyExternalSectionProperties(d, c.r), 0);
  }
}

TEST(ExternalSectionEntry, NumbersOfEveryLengthAreStoredAsTheirSection) {
  // Fewer than five digits are filled with zeros to six, so 123 and 0123 become the same section
  // 000123. Five digits stay as typed, and hasCurrentNumber is then false for the entry.
  const struct {
    const char* typed;
    const char* stored;  // the seven number bytes up to their zero
    bool six;
  } cases[] = {{"123", "000123", true},   {"1", "000001", true},      {"0123", "000123", true},
               {"12345", "12345", false}, {"123456", "123456", true}, {"489999", "489999", true}};
  for (const auto& c : cases) {
    ExternalSectionProperties r = record(1);
    r.numberText = c.typed;
    SectionDescription d;
    applyExternalSectionProperties(d, r);
    EXPECT_EQ(numberOf(d), c.stored) << c.typed;
    EXPECT_EQ(d.hasCurrentNumber(), c.six) << c.typed;
  }
}

TEST(ExternalSectionEntry, TheDateAndTitleAreCutToTheirFields) {
  ExternalSectionProperties r = record(1);
  // Both texts are longer than their fields and lose their end: 15 characters of the date and 79
  // of the title stay, and byte 79 of the title is the closing zero.
  r.dateText = std::string(40, 'D');
  r.titleText = std::string(200, 'T');
  SectionDescription d;
  applyExternalSectionProperties(d, r);
  EXPECT_EQ(d.dateText.view(), std::string(15, 'D'));
  EXPECT_EQ(d.title.view(), std::string(79, 'T'));
  EXPECT_EQ(d.title.bytes[79], 0);
}

class ExternalSectionsInAProject : public ProjectWithView {
 protected:
  // An external section of the record, added to the project as the commands add it.
  SectionHandle addExternal(const ExternalSectionProperties& r, const std::string* file = nullptr) {
    // Kind, type and state make the entry an external one and are set before the record goes in.
    // file may be null, which gives an entry without a path.
    SectionDescription d;
    d.kind = kExternalKind;
    d.type = texttype::kExternalFile;
    d.state = state::kExternal;
    applyExternalSectionProperties(d, r);
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot, d, file, h, nullptr, nullptr), 0);
    return h;
  }
};

TEST_F(ExternalSectionsInAProject, AnEntryFillsTheRecordItWasMadeFrom) {
  const std::string path = file("plan.pdf", "%PDF-1.4 plan");
  ExternalSectionProperties made = record(2);
  made.language = 'F';
  made.optionA = 0;
  made.fileOption = 2;
  made.markOption = 2;
  made.markBits = 0x50;
  made.filePath = path;
  const SectionHandle h = addExternal(made, &path);

  // The batch fields are set beforehand so that the 0 and the empty path below show that filling
  // clears them.
  ExternalSectionProperties back(0);
  back.batch = 1;
  back.batchFilePath = "x";
  fillExternalSectionProperties(store(), h, back, *store().getSectionRecord(h));
  EXPECT_EQ(back.mode, 2);
  EXPECT_EQ(back.batch, 0);
  EXPECT_EQ(back.numberText, "033000");
  EXPECT_EQ(back.titleText, "B\xE9ton");
  EXPECT_EQ(back.dateText, "2005/03/04");
  EXPECT_EQ(back.pageCount, 12);
  EXPECT_EQ(back.language, 'F');
  EXPECT_EQ(back.optionA, 0);
  EXPECT_EQ(back.optionB, 0);
  EXPECT_EQ(back.filePath, path);
  EXPECT_EQ(back.fileOption, 2);
  EXPECT_EQ(back.markOption, 2);
  EXPECT_EQ(back.markBits, 0x50);
  EXPECT_TRUE(back.batchFilePath.empty());
  // A copy, so that applying the filled record cannot alter the stored entry.
  SectionDescription again = store().getSectionRecord(h)->desc;
  EXPECT_EQ(applyExternalSectionProperties(again, back), 0) << "the filled record changes nothing";

  // A short number comes back as stored; a file option without its 0x08 bit reads no marks.
  ExternalSectionProperties shortOne = record(1);
  shortOne.numberText = "12345";
  const SectionHandle s = addExternal(shortOne);
  // back still holds the first entry's file option, mark option and path, so the zeros and the
  // empty path below mean that filling resets them.
  fillExternalSectionProperties(store(), s, back, *store().getSectionRecord(s));
  EXPECT_EQ(back.mode, 1);
  EXPECT_EQ(back.numberText, "12345");
  EXPECT_EQ(back.fileOption, 0);
  EXPECT_EQ(back.markOption, 0);
  EXPECT_TRUE(back.filePath.empty());
}

TEST(LinkEntry, TheLinkRecordGoesIntoTheEntryByItsLinkType) {
  // marks is built as for external sections: 0x08 for link type 1, 0x28 for type 2, plus 0x10 for
  // the flag. Path kind 2 gives the 0x01 in byte47. Only type 1 stores language, date and title:
  // type 2 with F leaves byte48 and byte49 at 0.
  const struct {
    int linkType;
    int pathKind;
    int flag;
    char language;
    std::uint8_t marks, byte47, byte48, byte49;
    const char* date;
    const char* title;
  } cases[] = {
      {1, 1, 1, 0, 0x18, 0x00, 0x00, 0x00, "December 2003", "Harbour"},
      {1, 2, 0, 'F', 0x08, 0x01, 0x01, 0x01, "December 2003", "Harbour"},
      {2, 2, 1, 'F', 0x38, 0x01, 0x00, 0x00, "", ""},
      {3, 1, 0, 0, 0x00, 0x00, 0x00, 0x00, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linkType);
    LinkRecord link(0);
    link.linkType = c.linkType;
    link.pathKind = c.pathKind;
    link.linkFlag = c.flag;
    link.language = c.language;
    link.linkTitle = "Harbour";
    link.dateText = "December 2003";
    SectionDescription d;
    // The entry starts with a page count and a number so that types 1 and 2 can be seen to clear
    // them and type 3 to leave them.
    d.pageCount = 9;
    section_number::parseNumber(d, "033000");
    EXPECT_EQ(applyLinkProperties(d, link), c.linkType == 3 ? 0 : 1) << "other link types keep the entry";
    EXPECT_EQ(d.marks, c.marks);
    EXPECT_EQ(d.exportKeepFolder, c.byte47);
    EXPECT_EQ(d.flagBits, c.byte48);
    EXPECT_EQ(d.flagValues, c.byte49);
    EXPECT_EQ(d.dateText.view(), c.date);
    EXPECT_EQ(d.title.view(), c.title);
    EXPECT_EQ(d.pageCount, c.linkType == 3 ? 9 : 0);
    EXPECT_EQ(numberOf(d), c.linkType == 3 ? "033000" : "");
    EXPECT_EQ(applyLinkProperties(d, link), 0);
  }
}

// ---- Editing from the project list ----

struct EditDialogs final : SectionPropertyDialogs {
  bool addExternalSection(ExternalSectionProperties&) override { return false; }
  // The record is kept as the dialog got it, before change edits it. The edit happens even when
  // confirm is false, so a cancelled dialog hands back altered values that the caller has to
  // discard.
  bool editExternalSection(ExternalSectionProperties& r) override {
    shown.push_back(r);
    if (change) change(r);
    return confirm;
  }
  bool addLinkToProject(LinkRecord&, const std::string&) override { return false; }
  std::vector<ExternalSectionProperties> shown;
  std::function<void(ExternalSectionProperties&)> change;
  bool confirm = true;
};

class EditingExternalSections : public ExternalSectionsInAProject {
 protected:
  EditingExternalSections() {
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      if (const auto* t = std::get_if<messages::StatusText>(&m.payload)) statuses.push_back(t->stringId);
      return 0;
    });
  }
  int edit(SectionHandle h) {
    // list.cleared counts up over the whole test, so the refreshes of this edit are the
    // difference.
    const int refreshesBefore = list.cleared;
    const int rc = editExternalSection({&store(), &bus, &dialogs, &notices}, *view, h);
    refreshes = list.cleared - refreshesBefore;
    return rc;
  }
  bool changed(SectionHandle h) { return store().sideTable(h).sectionChanged[h.section() - 1] != 0; }
  // Clears what adding a section left behind, its change mark and a list that is out of date. Call
  // it before edit, or changed and refreshes could report the setup.
  void settle(SectionHandle h) {
    store().sideTable(h).clearChanged();
    filler->refreshViewers(0, 0);
  }
  messages::MessageBus bus;
  EditDialogs dialogs;
  std::vector<int> statuses;
  int refreshes = 0;
};

TEST_F(EditingExternalSections, AnUnchangedOkMarksAndRefreshesNothing) {
  const SectionHandle h = addExternal(record(1));
  settle(h);
  // The 1 answers the OK button, not a change: the mark and the refresh depend on whether applying
  // the record altered the entry.
  EXPECT_EQ(edit(h), 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].numberText, "033000");
  EXPECT_FALSE(changed(h));
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(context.transactions().kind, 0);
  EXPECT_TRUE(statuses.empty());
}

TEST_F(EditingExternalSections, AChangedEntryIsMarkedAndListedAgainAndCommittedWithAutoSave) {
  const SectionHandle h = addExternal(record(1));
  // Set before the edit, since closing the edit's transaction commits the section only with
  // auto-save on; the second half turns it off, and the mark stays.
  store().slot(slot).autoSave = 1;
  settle(h);
  dialogs.change = [](ExternalSectionProperties& r) {
    r.numberText = "123";
    r.pageCount = 254;
  };
  EXPECT_EQ(edit(h), 1);
  const SectionEntry& e = *store().getSectionRecord(h);
  EXPECT_EQ(numberOf(e.desc), "000123");
  EXPECT_EQ(e.desc.pageCount, 254);
  EXPECT_EQ(refreshes, 1);
  // The transaction's close committed the section: nothing is left to save.
  EXPECT_FALSE(changed(h));
  EXPECT_EQ(store().compareStoredSectionEntry(h), 0);
  EXPECT_EQ(context.transactions().kind, 0);

  store().slot(slot).autoSave = 0;
  dialogs.change = [](ExternalSectionProperties& r) { r.titleText = "Other"; };
  EXPECT_EQ(edit(h), 1);
  EXPECT_TRUE(changed(h));
}

TEST_F(EditingExternalSections, CancelChangesNothing) {
  const SectionHandle h = addExternal(record(1));
  settle(h);
  dialogs.confirm = false;
  dialogs.change = [](ExternalSectionProperties& r) { r.titleText = "Other"; };
  EXPECT_EQ(edit(h), 0);
  EXPECT_EQ(store().getSectionRecord(h)->desc.title.view(), "B\xE9ton");
  EXPECT_FALSE(changed(h));
  EXPECT_EQ(refreshes, 0);
}

TEST_F(EditingExternalSections, AnOpenRetiredOrOtherSectionIsRefusedWithItsStatus) {
  const SectionHandle open = addExternal(record(1));
  const SectionHandle retired = addExternal(record(1));
  store().getSectionRecord(retired)->edit.set(2020, 1, 1, 0, 0, 0);
  const SectionHandle other = add("033100");
  // The open state is taken from the image in the section's list row, so the list is built first
  // and the row of open is then marked by hand.
  filler->refreshViewers(0, 0);
  for (int row = 0; row < filler->rowCount(); ++row)
    if (filler->rowKey(row).handleIn(slot) == open) filler->setRowImage(row, kOpenImage);
  const struct {
    SectionHandle h;
    int answer, status;
  } cases[] = {{open, 1, kAlreadyOpenStatus}, {retired, 0, kRetiredStatus}, {other, 0, kExternalWithoutFileStatus}};
  for (const auto& c : cases) {
    statuses.clear();
    EXPECT_EQ(edit(c.h), c.answer);
    EXPECT_EQ(statuses, std::vector<int>{c.status});
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(EditingExternalSections, AProjectThatCannotBeWrittenIsToldBeforeTheDialog) {
  const SectionHandle h = addExternal(record(1));
  settle(h);
  store().slot(slot).header->readOnly = 1;
  store().slot(slot).writeAllowed = 0;
  // Should the dialog open after all, this edit would show in the comparison with before.
  dialogs.change = [](ExternalSectionProperties& r) { r.titleText = "Other"; };
  const SectionEntry before = *store().getSectionRecord(h);
  EXPECT_EQ(edit(h), 0);
  EXPECT_TRUE(dialogs.shown.empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, section_ops_ids::kProjectReadOnly);
  EXPECT_EQ(notices.shown[0].args.size(), 1u);
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
  EXPECT_FALSE(changed(h));
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(context.transactions().kind, 0);
}

}  // namespace
}  // namespace zeq::ui
