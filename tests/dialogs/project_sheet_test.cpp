// The project property sheet without windows: what each page writes into the project
// header on OK, what it leaves alone, and the re-fit of the header layout afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/project_sheet/project_property_sheet.hpp"
#include "dialogs/project_sheet/sheet_strings.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/section_entry.hpp"
#include "store/user_questions.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {
namespace {

// Notices and questions are kept in separate lists, so a test can tell what was merely said from
// what needed an answer.
struct Questions final : UserQuestions {
  void message(const std::string& text, MessageIcon icon) override {
    said.push_back(text);
    icons.push_back(icon);
  }
  bool okCancel(const std::string& text, MessageIcon) override {
    asked.push_back(text);
    return answer;
  }
  // A yes/no question shares the list and the prepared answer of okCancel, so tests need not care
  // which of the two was used.
  bool yesNo(const std::string& text, MessageIcon) override { return okCancel(text, MessageIcon::Question); }
  SaveAnswer askToSave(const std::string&) override { return SaveAnswer::No; }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }
  std::vector<std::string> said, asked;
  std::vector<MessageIcon> icons;  // of the messages said
  bool answer = true;
};

// An empty pick plays a cancelled prompt: it returns 0 and leaves the name alone. The starts list
// keeps the name each text file prompt was opened with.
struct Prompts final : OpenPrompts {
  int promptOpenAnyFile(std::string&) override { return 0; }
  int promptOpenTextFile(std::string& name) override {
    starts.push_back(name);
    if (!pick) return 0;
    name = *pick;
    return 1;
  }
  int promptOpenProjectFile(std::string&) override { return 0; }
  std::optional<std::string> pick;
  std::vector<std::string> starts;
};

// An unset choice plays a cancelled chooser. Each opening is recorded as face and points in one
// string, such as "Courier New 11".
struct Fonts final : FontChooser {
  std::optional<FontChoice> chooseFont(const std::string& face, int points) override {
    opened.push_back(face + " " + std::to_string(points));
    return choice;
  }
  std::optional<FontChoice> choice;
  std::vector<std::string> opened;
};

struct HeaderDocument final : HeaderDocumentCloser {
  void closeHeaderDocument() override { ++closes; }
  int closes = 0;
};

// The sheet's window: OK or Cancel, after the test's edits.
struct Window final : ProjectSheetWindow {
  // The edit runs on a sheet whose pages are already loaded, and the result decides between
  // applying and cancelling in doModal. An empty edit is allowed and means pressing the button
  // straight away.
  bool run(ProjectPropertySheet& sheet) override {
    if (edit) edit(sheet);
    return ok;
  }
  std::function<void(ProjectPropertySheet&)> edit;
  bool ok = true;
};

class ProjectSheet : public ::testing::Test {
 protected:
  // The handlers read the fixture's members when a message arrives, so a test may change
  // lineLength at any time before the sheet asks for the count.
  ProjectSheet() {
    bus.setHandler(messages::kCountHeaderChars, [this](const messages::Message&) { return std::intptr_t{lineLength}; });
    bus.setHandler(messages::kRefreshHeaderPanes, [this](const messages::Message&) {
      ++refreshes;
      return std::intptr_t{0};
    });
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) {
      status.push_back(std::get<messages::StatusText>(m.payload).text);
      return std::intptr_t{0};
    });
    services.store = &p.store;
    services.questions = &questions;
    services.bus = &bus;
    services.fonts = &fonts;
    services.prompts = &prompts;
    services.headerDocument = &headerDocument;
    // Cleared after the project is set up, so a 1 found later was set by the sheet.
    slot().headerDirty = 0;
  }
  ProjectSlot& slot() { return p.store.slot(p.slot); }
  ProjectHeader& header() { return *slot().header; }
  // Builds the sheet on the project as it is now and presses OK (or Cancel) after `edit`.
  int run(std::function<void(ProjectPropertySheet&)> edit, bool ok = true) {
    // The pages read the header while the sheet is being built, so a test has to prepare the
    // header and the services before it calls run.
    ProjectPropertySheet sheet(p.slot, services);
    Window w;
    w.edit = std::move(edit);
    w.ok = ok;
    return sheet.doModal(w);
  }
  // Tests expect kind kNone here after an OK, which shows that no transaction was left open.
  const TransactionRecord& transaction() { return *p.store.services().transactions; }
  // The flags and the option are written straight into the record, past the store's own setters,
  // so a 0x80 seen later in the option byte comes from the store and not from the setup.
  SectionHandle addSection(const std::string& number, std::uint8_t flags, std::uint8_t option) {
    SectionHandle h = p.addText(number, "text " + number + "\r\n");
    p.store.getSectionRecord(h)->format.flags = flags;
    p.store.getSectionRecord(h)->format.option = option;
    return h;
  }

  testing::MemoryProject p;
  messages::MessageBus bus;
  Questions questions;
  Prompts prompts;
  Fonts fonts;
  HeaderDocument headerDocument;
  ProjectSheetServices services;
  // The printer's answer to the line length question. 72 agrees with the built-in layout, so no
  // re-fit is due by default; -1 plays a missing printer.
  int lineLength = 72;
  int refreshes = 0;
  std::vector<std::string> status;
  testing_support::ScratchDir dir;
};

// ---- The sheet ----

TEST_F(ProjectSheet, OkWithoutChangesWritesNothing) {
  ProjectHeader expected = header();
  expected.locNumberSuffix.assign("000");  // written again, the same number
  lineLength = 80;                         // differs from the layout's: still no re-fit, nothing changed
  EXPECT_EQ(run(nullptr), ProjectPropertySheet::kOk);
  // The whole header is compared as bytes, so a stray write to any field it stores would show.
  EXPECT_EQ(header().toBytes(), expected.toBytes());
  EXPECT_EQ(slot().headerDirty, 0);
  EXPECT_EQ(transaction().kind, txkind::kNone);
  EXPECT_EQ(refreshes, 0);
}

// No edit is made: the number style alone brings in the suffix, and that counts as a change to the
// header.
TEST_F(ProjectSheet, ASixDigitProjectWithoutSuffixGets111) {
  services.numberStyle = 3;
  run(nullptr);
  EXPECT_EQ(header().locNumberSuffix.view(), "111");
  EXPECT_EQ(slot().headerDirty, 1);
}

// Both a stored and a built-in layout are fitted, and the fitted one is marked as the project's
// own in either case. Every pass uses a fresh project, so the first fit cannot help the second.
TEST_F(ProjectSheet, AWiderPageRefitsTheLayoutAndRefreshesThePanes) {
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored layout" : "built-in layout");
    testing::MemoryProject q;
    services.store = &q.store;
    q.store.slot(q.slot).header->customProjectHeader = stored ? 1 : 0;
    lineLength = 80;
    refreshes = 0;
    ProjectPropertySheet sheet(q.slot, services);
    Window w;
    w.edit = [](ProjectPropertySheet& s) { s.pageFormat.width = "7.33"; };
    EXPECT_EQ(sheet.doModal(w), ProjectPropertySheet::kOk);
    const ProjectHeader& h = *q.store.slot(q.slot).header;
    // 7.33 inches are kept as 733 hundredths.
    EXPECT_EQ(h.defaultFormat.width, 733);
    EXPECT_EQ(h.customProjectHeader, 1);
    EXPECT_EQ(h.layout.columns, 80);
    // The extra columns go to the left part: item 1 now ends at 63, column 64 stays free, and
    // items 2 to 4 fill the 16 columns from 65 to 80.
    EXPECT_EQ(h.layout.item[1].lastColumn, 63);
    for (int i = 2; i < 5; ++i) {
      EXPECT_EQ(h.layout.item[i].firstColumn, 65);
      EXPECT_EQ(h.layout.item[i].lastColumn, 80);
    }
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(q.store.services().transactions->kind, txkind::kNone);
    // The local project ends with this pass, so the shared services must be pointed back at the
    // fixture's store before it goes.
    services.store = &p.store;
  }
}

// A re-fit needs both a usable line length and a change that can alter it. The last two cases
// report 80 columns against a layout of 72, so a re-fit there would be visible, and the first
// changes the width but gets no count.
TEST_F(ProjectSheet, NoRefitWithoutAPrinterOrWithOnlyParagraphOrContentsChanges) {
  struct Case {
    const char* name;
    int lineLength;
    std::function<void(ProjectPropertySheet&)> edit;
  } cases[] = {
      {"no printer", -1, [](ProjectPropertySheet& s) { s.pageFormat.width = "7.33"; }},
      {"paragraph only", 80, [](ProjectPropertySheet& s) { s.paraFormat.justify = !s.paraFormat.justify; }},
      {"contents only", 80, [](ProjectPropertySheet& s) { s.contents.checks[3] = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryProject q;
    services.store = &q.store;
    lineLength = c.lineLength;
    refreshes = 0;
    const HeaderLayout layout = q.store.slot(q.slot).header->layout;
    ProjectPropertySheet sheet(q.slot, services);
    Window w;
    w.edit = c.edit;
    sheet.doModal(w);
    EXPECT_EQ(q.store.slot(q.slot).header->layout, layout);
    EXPECT_EQ(q.store.slot(q.slot).header->customProjectHeader, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(q.store.slot(q.slot).headerDirty, 1) << "the page's change stays";
    services.store = &p.store;
  }
}

// A refused count changes nothing of the header layout: its fields, the custom mark and the panes
// stay as they were. The user learns of it from one status bar text that names the count, not from
// a message box.
TEST_F(ProjectSheet, ALineLengthTheLayoutCannotTakeIsSaidAndNotFitted) {
  // 20 and 200 on both layouts; the huge count a stored font size of 0 gives.
  for (int kind : {1, 2})
    for (int n : {20, 200, 4000}) {
      SCOPED_TRACE(::testing::Message() << "layout " << kind << " N " << n);
      testing::MemoryProject q;
      services.store = &q.store;
      q.store.slot(q.slot).header->defaultHeaderLayout = static_cast<std::uint8_t>(kind);
      lineLength = n;
      refreshes = 0;
      status.clear();
      const HeaderLayout layout = q.store.slot(q.slot).header->layout;
      ProjectPropertySheet sheet(q.slot, services);
      Window w;
      // A real change of width, so that the sheet does ask for the new line length.
      w.edit = [](ProjectPropertySheet& s) { s.pageFormat.width = "2.00"; };
      sheet.doModal(w);
      EXPECT_EQ(q.store.slot(q.slot).header->layout, layout);
      EXPECT_EQ(q.store.slot(q.slot).header->customProjectHeader, 0);
      EXPECT_EQ(refreshes, 0);
      ASSERT_EQ(status.size(), 1u);
      EXPECT_NE(status[0].find(std::to_string(n)), std::string::npos) << status[0];
      services.store = &p.store;
    }
}

// The All Sections button only takes note of the request; the sections are touched when the sheet
// is applied, which is why Cancel leaves their marks in place.
TEST_F(ProjectSheet, CancelAppliesNothingAndAReadOnlyProjectIsSaid) {
  const auto before = header().toBytes();
  const SectionHandle own = addSection("01 10 00", charflag::kSet | charflag::kOwnFace, 0x04);
  auto edits = [](ProjectPropertySheet& s) {
    s.general.title = "Changed";
    s.general.onAllSections();
    s.pageFormat.width = "7.33";
  };
  EXPECT_EQ(run(edits, false), ProjectPropertySheet::kCancel);
  EXPECT_EQ(header().toBytes(), before);

  // With the project read-only, even OK comes back as kCancel, after a message and without a write
  // to the header or the sections.
  slot().openMode = 1;  // opened read-only
  EXPECT_EQ(run(edits), ProjectPropertySheet::kCancel);
  EXPECT_EQ(header().toBytes(), before);
  ASSERT_FALSE(questions.said.empty());
  EXPECT_EQ(questions.said.back(), "string 3464");
  EXPECT_EQ(p.store.getSectionRecord(own)->format.flags, charflag::kSet | charflag::kOwnFace);
}

// The sheet takes its language from the services when it is built, so each language needs a sheet
// of its own. In English the cancel text is empty.
TEST_F(ProjectSheet, FrenchTitleAndButtons) {
  ProjectPropertySheet english(p.slot, services);
  EXPECT_EQ(english.title(), "Project Properties");
  EXPECT_EQ(english.cancelText(), "");
  services.language = 1;
  ProjectPropertySheet french(p.slot, services);
  EXPECT_EQ(french.title(), "Propriétés du projet");
  EXPECT_EQ(french.cancelText(), "string 3465");
  // The next slot holds no project; the constructor copes with that, and built() tells the caller
  // that there is no sheet to show.
  ProjectPropertySheet none(p.slot + 1, services);
  EXPECT_FALSE(none.built());
}

// ---- General ----

TEST_F(ProjectSheet, LanguageAndTitle) {
  run([](ProjectPropertySheet& s) {
    s.general.language = 1;
    // Five characters too many: the title keeps 80 and drops the rest.
    s.general.title = std::string(85, 'T');
  });
  EXPECT_EQ(header().language, 1);
  EXPECT_EQ(header().title.view(), std::string(80, 'T'));
  // The byte after the 80 characters must stay 0 to end the string.
  EXPECT_EQ(header().title.bytes[80], 0);
  EXPECT_EQ(slot().headerDirty, 1);
}

// Clearing drops the marks for an own face and the option bit 0x04, and keeps kSet, kJustify and
// bit 0x01. A section of type 1 is left alone, own width included.
TEST_F(ProjectSheet, AllSectionsClearsTheOwnFormatMarksOfNativeSections) {
  const SectionHandle own =
      addSection("01 10 00", charflag::kSet | charflag::kOwnFace | charflag::kJustify | 0x01, 0x05);
  const SectionHandle unset = addSection("01 20 00", 0x00, 0x04);
  const SectionHandle structured = addSection("01 30 00", charflag::kSet | charflag::kOwnWidth, 0x04);
  p.store.getSectionRecord(structured)->desc.type = 1;
  // With the question declined, the OK that follows must find no request to carry out.
  questions.answer = false;
  run([](ProjectPropertySheet& s) { s.general.onAllSections(); });
  EXPECT_EQ(p.store.getSectionRecord(own)->format.flags,
            charflag::kSet | charflag::kOwnFace | charflag::kJustify | 0x01)
      << "a cancelled question asks nothing";
  questions.answer = true;
  run([](ProjectPropertySheet& s) { s.general.onAllSections(); });
  EXPECT_EQ(p.store.getSectionRecord(own)->format.flags, charflag::kSet | charflag::kJustify | 0x01);
  // The store marks an option byte it has set with 0x80.
  EXPECT_EQ(p.store.getSectionRecord(own)->format.option, 0x81);
  // A section without any flags comes out with kSet, and its option 0x04 loses that bit and gains
  // the store's mark, which leaves 0x80.
  EXPECT_EQ(p.store.getSectionRecord(unset)->format.flags, charflag::kSet);
  EXPECT_EQ(p.store.getSectionRecord(unset)->format.option, 0x80);
  EXPECT_EQ(p.store.getSectionRecord(structured)->format.flags, charflag::kSet | charflag::kOwnWidth);
  EXPECT_EQ(transaction().kind, txkind::kNone);
}

// ---- Font ----

TEST_F(ProjectSheet, FontFaceAndSize) {
  // Another letter case: a change, but nothing stored.
  ProjectPropertySheet sheet(p.slot, services);
  // The face is compared in two ways: the page reports a change for the new spelling, but the
  // header keeps its old spelling and is not marked dirty.
  sheet.font.face = "COURIER NEW";
  EXPECT_EQ(sheet.font.applyToProject(), 1);
  EXPECT_EQ(header().defaultFormat.face.view(), "Courier New");
  EXPECT_EQ(slot().headerDirty, 0);

  fonts.choice = FontChoice{"DejaVu Sans Mono", 14};
  sheet.font.onChooseFont();
  // The chooser opens on the stored spelling, not on the capitals typed before.
  EXPECT_EQ(fonts.opened, std::vector<std::string>{"Courier New 11"});
  // The size text is padded in front, so 14 is shown with a leading blank.
  EXPECT_EQ(sheet.font.sizeText, " 14");
  EXPECT_EQ(sheet.font.applyToProject(), 1);
  EXPECT_EQ(header().defaultFormat.face.view(), "DejaVu Sans Mono");
  EXPECT_EQ(header().defaultFormat.size, 14);
  EXPECT_EQ(transaction().kind, txkind::kNone);
}

// The size is stored in one byte and may not be 0, so 0 and 256 both fail. A face fails on a
// character the format has no code for or on a control character. A refusal gives one message and
// leaves both the face and the size on the page as they were, even when just one of them was bad.
TEST_F(ProjectSheet, FacesAndSizesTheFormatCannotHoldAreRefused) {
  struct Case {
    const char* face;
    int points;
  } cases[] = {{"Noto 字", 11}, {"Bad\x01", 11}, {"Mono", 0}, {"Mono", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    ProjectPropertySheet sheet(p.slot, services);
    questions.said.clear();
    fonts.choice = FontChoice{c.face, c.points};
    sheet.font.onChooseFont();
    EXPECT_EQ(sheet.font.face, "Courier New");
    EXPECT_EQ(sheet.font.size, 11);
    EXPECT_EQ(questions.said.size(), 1u);
  }
  // Accented Latin letters can be stored, so the test for a face is wider than plain ASCII.
  EXPECT_TRUE(storableFace("Çédille"));
}

// The face takes up bytes 518 to 548 and the option byte follows at 549. A face of full length has
// no room for a closing zero; writing one would wipe out the 0x40 set here.
TEST_F(ProjectSheet, AThirtyOneCharacterFaceLeavesTheOptionByte) {
  header().defaultFormat.option = 0x40;
  const std::string face(31, 'F');
  run([&face](ProjectPropertySheet& s) { s.font.face = face + "XYZ"; });
  const auto bytes = header().toBytes();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 518, 31), face);
  EXPECT_EQ(bytes[549], 0x40);
}

// ---- Page format ----

TEST(InchesToHundredths, FiveDigitsBeforeTheFractionIsCut) {
  // Digits past the hundredths are cut, not rounded, so 0.255 gives 25. The cut must still allow
  // for binary fractions: 1.15 times 100 falls just under 115 as a double, and a bare truncation
  // would give 114. Text without a number gives 0.
  struct Case {
    const char* text;
    int hundredths;
  } cases[] = {{"6.6", 660}, {"1.15", 115}, {"0.255", 25}, {"abc", 0}, {"", 0}, {"8", 800}, {"-1", -100}};
  for (const auto& c : cases) EXPECT_EQ(inchesToHundredths(c.text), c.hundredths) << c.text;
}

// The top bit of the 16-bit width is a flag, which leaves 15 bits for the value: 327.67 inches is
// 32767 and fits, while 327.68 is 32768 and would set the flag. A negative width is refused too.
TEST_F(ProjectSheet, AWidthThatWouldSetTheFlagBitIsRefused) {
  ProjectPropertySheet sheet(p.slot, services);
  for (const char* width : {"400", "327.68", "-1"}) {
    SCOPED_TRACE(width);
    questions.said.clear();
    sheet.pageFormat.width = width;
    EXPECT_FALSE(sheet.pageFormat.checkValues());
    EXPECT_EQ(questions.said.size(), 1u);
    // The page guards the write a second time, so a caller that ignores checkValues still cannot
    // store the bad width.
    EXPECT_EQ(sheet.pageFormat.applyToProject(), 0);
    EXPECT_EQ(header().defaultFormat.width, 660);
  }
  sheet.pageFormat.width = "327.67";
  EXPECT_TRUE(sheet.pageFormat.checkValues());
}

TEST_F(ProjectSheet, PageFormatLoadShowsTheProjectAndTheLineLength) {
  header().margins = {100, 115, 25, 0};
  // Without a count from the printer the text falls back to 72 characters.
  lineLength = -1;
  ProjectPropertySheet sheet(p.slot, services);
  EXPECT_EQ(sheet.pageFormat.width, "6.60");
  // Margins are stored in hundredths of an inch and shown with two decimals, so 115 reads 1.15 and
  // 0 reads 0.00.
  EXPECT_EQ(sheet.pageFormat.margins[1], "1.15");
  EXPECT_EQ(sheet.pageFormat.margins[3], "0.00");
  EXPECT_EQ(sheet.pageFormat.lineLengthText, "Line length set to 72 characters.");
  EXPECT_TRUE(sheet.pageFormat.pageFlag) << "checked while the page flag is off";
  services.language = 1;
  lineLength = 80;
  ProjectPropertySheet french(p.slot, services);
  EXPECT_EQ(french.pageFormat.lineLengthText, "Longueur de ligne 80 caractères.");
}

TEST_F(ProjectSheet, TopLineAndPageFlag) {
  // A value bit counts only when the same bit of flagMask is on. Storing the box therefore has to
  // set both words, as the checks further down expect.
  header().flagValues = 0x04;  // the set word lacks the bit: unchecked
  ProjectPropertySheet sheet(p.slot, services);
  EXPECT_FALSE(sheet.pageFormat.topLine);
  sheet.pageFormat.topLine = true;
  sheet.pageFormat.pageFlag = false;
  sheet.pageFormat.margins[0] = "1.15";
  // The result is 0 although flags and a margin are stored, so it must not be read as "nothing was
  // written".
  EXPECT_EQ(sheet.pageFormat.applyToProject(), 0);
  EXPECT_EQ(header().flagMask & 0x04, 0x04);
  EXPECT_EQ(header().flagValues & 0x04, 0x04);
  // The box is the reverse of the stored bit: unchecking it turns 0x01 on.
  EXPECT_EQ(header().defaultFormat.flags & 0x01, 0x01);
  EXPECT_EQ(header().margins[0], 115);
  EXPECT_EQ(transaction().kind, txkind::kNone);
}

// ---- Paragraph format ----

TEST_F(ProjectSheet, ParagraphBlockKeepsTheHiddenLevelsAtTheirDefaults) {
  // This is a reference into the header, so the checks after applyToProject see the newly stored
  // bytes. Bytes 2 to 14 hold one value per level; the page does not show the last four, levels 10
  // to 13.
  auto& b = header().defaultFormat.para.bytes;
  for (int i = 11; i <= 14; ++i) b[static_cast<std::size_t>(i)] = 99;
  b[24] = 0x55;
  b[15] = 0x11;
  ProjectPropertySheet sheet(p.slot, services);
  // Entry 2 is level 1's value. Its two small values are entries 11 and 20, and they share byte 15
  // with four bits each.
  EXPECT_EQ(sheet.paraFormat.values[2], "22");
  EXPECT_EQ(sheet.paraFormat.values[11], " 1");
  sheet.paraFormat.values[20] = "17";  // level 1's second small value
  sheet.paraFormat.applyToProject();
  // The 99s are not carried over: applying the page puts the hidden levels back to 67, 72, 77 and
  // 82 and clears byte 24.
  EXPECT_EQ(b[11], 67);
  EXPECT_EQ(b[12], 72);
  EXPECT_EQ(b[13], 77);
  EXPECT_EQ(b[14], 82);
  EXPECT_EQ(b[24], 0);
  EXPECT_EQ(b[15], 0x11) << "17 keeps its low four bits, the first value untouched";
  EXPECT_EQ(slot().headerDirty, 1);
}

// The button of the preset in force is disabled, so the enabled state tells which preset the
// values match. It is worked out again whenever the page becomes active.
TEST_F(ProjectSheet, ParagraphPresets) {
  ProjectPropertySheet sheet(p.slot, services);
  sheet.paraFormat.onInitDialog();
  EXPECT_FALSE(sheet.paraFormat.enabled[sheet_ids::kZeqPreset]);
  EXPECT_TRUE(sheet.paraFormat.enabled[sheet_ids::kBwtPreset]);
  sheet.paraFormat.values[10] = "99";  // level 9 is not compared
  sheet.paraFormat.onSetActive();
  EXPECT_FALSE(sheet.paraFormat.enabled[sheet_ids::kZeqPreset]);

  sheet.paraFormat.onBwtPreset();
  EXPECT_TRUE(sheet.paraFormat.enabled[sheet_ids::kZeqPreset]);
  EXPECT_FALSE(sheet.paraFormat.enabled[sheet_ids::kBwtPreset]);
  sheet.paraFormat.applyToProject();
  const auto& b = header().defaultFormat.para.bytes;
  EXPECT_EQ(b[1], 2);
  // The preset counts in fives, from 5 for level 1 to 45 for level 9.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b[static_cast<std::size_t>(2 + i)], 5 + 5 * i);
  EXPECT_EQ(b[11], 67) << "levels 10-13 keep the defaults";
  EXPECT_EQ(b[14], 82);
  // The stored block is still recognised as this preset although its hidden levels hold the
  // defaults.
  EXPECT_EQ(ProjectPPParaFormat::presetOf(header().defaultFormat.para), ProjectPPParaFormat::Preset::bwt);
}

// ---- Header layout ----

class HeaderPage : public ProjectSheet {
 protected:
  ProjectPPHeader& page(ProjectPropertySheet& s) { return s.header; }
};

// With no code word for kind 2 there is nothing to unpack, so the layout stays as it is and is not
// marked as the project's own. The header document is closed once because its kind has changed.
TEST_F(HeaderPage, SwitchingKindWithNothingStoredChangesTheKindByteOnly) {
  ProjectPropertySheet sheet(p.slot, services);
  sheet.header.onInitDialog();
  EXPECT_FALSE(sheet.header.enabled[sheet_ids::kResetLayout]) << "nothing of the kind in use to reset";
  const HeaderLayout layout = header().layout;
  sheet.header.onSelectKind(2);
  EXPECT_EQ(sheet.header.applyToProject(), 1);
  EXPECT_EQ(header().defaultHeaderLayout, 2);
  EXPECT_EQ(header().layout, layout);
  EXPECT_EQ(header().customProjectHeader, 0);
  EXPECT_EQ(headerDocument.closes, 1);
  EXPECT_EQ(transaction().kind, txkind::kNone);
}

// The header keeps changes to a kind that is not in use packed in a code word, code2 for kind 2.
// Selecting the kind unpacks them into the layout, marks it as stored and clears the word, so the
// same changes are not held in two places.
TEST_F(HeaderPage, AKindWithACodeWordBecomesTheStoredLayout) {
  HeaderLayout custom;
  custom.selectLayout(2);
  custom.item[0].lastColumn = 30;
  header().layout.code2 = custom.packedCode2();
  ProjectPropertySheet sheet(p.slot, services);
  sheet.header.onSelectKind(2);
  EXPECT_TRUE(sheet.header.enabled[sheet_ids::kResetLayout]);
  EXPECT_EQ(sheet.header.applyToProject(), 1);
  EXPECT_EQ(header().customProjectHeader, 1);
  EXPECT_EQ(header().layout.layout, 2);
  EXPECT_EQ(header().layout.item[0].lastColumn, 30);
  EXPECT_EQ(header().layout.code2, 0u);
}

// The switch to kind 1 has to save the changed layout before it is replaced, and the switch back
// has to restore it; column 18 at the end proves both halves.
TEST_F(HeaderPage, ChangesOfTheKindInUseSurviveASwitchAndBack) {
  // Layout 2 stored and changed, the kind byte 0 (layout 1): the first switch packs it.
  header().defaultHeaderLayout = 2;
  header().customProjectHeader = 1;
  header().layout.selectLayout(2);
  header().layout.item[0].lastColumn = 18;
  header().layout.item[1].firstColumn = 20;
  for (int kind : {1, 2}) {
    // A new sheet for each switch, because the second must load what the first one stored.
    ProjectPropertySheet sheet(p.slot, services);
    sheet.header.onSelectKind(kind);
    sheet.header.applyToProject();
    EXPECT_EQ(header().defaultHeaderLayout, kind);
  }
  EXPECT_EQ(header().customProjectHeader, 1);
  EXPECT_EQ(header().layout.layout, 2);
  EXPECT_EQ(header().layout.item[0].lastColumn, 18);
}

// A reset of a layout fitted to 80 columns would leave the page too wide for 72, so a narrower
// width is offered: 660 * 72 / 80 = 594. Declining that offer drops the whole reset, and the
// stored layout and its code word stay. With a column count of 0 no width can be worked out, so
// the second question is left out and the reset goes ahead.
TEST_F(HeaderPage, ResettingAFittedLayoutOffersTheWidthThatFits72) {
  struct Case {
    const char* name;
    int columns;
    bool answer;
    std::size_t questions;
    int width;
    int stored;
  } cases[] = {
      {"OK", 80, true, 2, 594, 0},       // 660 * 72 / 80
      {"Cancel", 80, false, 2, 660, 1},  // the kind stays as it was
      {"line length 0", 0, true, 1, 660, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryProject q;
    services.store = &q.store;
    ProjectHeader& h = *q.store.slot(q.slot).header;
    h.customProjectHeader = 1;
    h.layout.columns = static_cast<std::uint8_t>(c.columns);
    h.layout.code1 = 0x1234;
    questions.asked.clear();
    questions.answer = true;
    ProjectPropertySheet sheet(q.slot, services);
    sheet.header.onInitDialog();
    EXPECT_TRUE(sheet.header.enabled[sheet_ids::kResetLayout]);
    sheet.header.onReset();
    EXPECT_FALSE(sheet.header.enabled[sheet_ids::kResetLayout]);
    // The reset itself was confirmed with OK above; from here on the case's answer meets the
    // question about the width, which applyToProject asks.
    questions.answer = c.answer;
    sheet.header.applyToProject();
    EXPECT_EQ(questions.asked.size(), c.questions);
    EXPECT_EQ(questions.asked[0], "string 171 ZEQ");
    EXPECT_EQ(h.defaultFormat.width, c.width);
    EXPECT_EQ(h.customProjectHeader, c.stored);
    EXPECT_EQ(h.layout.code1, c.stored ? 0x1234u : 0u);
    EXPECT_EQ(q.store.services().transactions->kind, txkind::kNone);
    services.store = &p.store;
  }
}

// ---- List of contents ----

class ContentsPage : public ProjectSheet {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    testing_support::writeFile(path, bytes);
    return path;
  }
  // Browses for `path` as the top (1) or bottom (2) text and presses OK.
  void store(const std::string& path, int which = 1) {
    prompts.pick = path;
    run([which](ProjectPropertySheet& s) { s.contents.onBrowse(which); });
  }
  // Kind 0 is an ordinary section, 1 the top text and 2 the bottom text. A retired section stays
  // in the table with its edit mark set, so it has to be skipped here. Handles count divisions and
  // sections from 1, the arrays from 0.
  std::vector<SectionHandle> live(int kind) {
    std::vector<SectionHandle> out;
    const DivisionTable& t = *slot().divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) {
        const SectionEntry& e = t.records[d - 1]->entries[s - 1];
        if (e.desc.kind == kind && !e.edit.isSet()) out.push_back(SectionHandle::make(p.slot, d, s));
      }
    return out;
  }
  // The text is copied before the release, since the loaded text belongs to the store. The load is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string textOf(SectionHandle h) {
    std::string out;
    EXPECT_EQ(p.store.loadSectionText(h, 2, 0, 0, 1, nullptr, 0), 0);
    out = p.store.getLoadedSectionText(h)->text();
    p.store.releaseSectionText(h);
    return out;
  }
};

// The suffix holds three characters, so 12345 becomes 123; an empty one is shown as 000.
TEST_F(ContentsPage, NumberSuffix) {
  run([](ProjectPropertySheet& s) { s.contents.numberText = "12345"; });
  EXPECT_EQ(header().locNumberSuffix.view(), "123");
  header().locNumberSuffix.assign("");
  ProjectPropertySheet sheet(p.slot, services);
  EXPECT_EQ(sheet.contents.numberText, "000");
}

// Check box i is stored as bit i: boxes 1 to 4 give 0x02 + 0x04 + 0x08 + 0x10 = 0x1E.
TEST_F(ContentsPage, OptionsAreStoredBitByBit) {
  run([](ProjectPropertySheet& s) { s.contents.checks = {false, true, true, true, true}; });
  EXPECT_EQ(header().locOptions, 0x1E);
}

// The contents decide, not the path: the same file with the same bytes keeps the section and its
// handle, and the same path with new bytes adds a new section and retires the old one.
TEST_F(ContentsPage, AChosenFileReplacesTheEmbeddedTextOnce) {
  const std::string path = file("top.txt", "Top text\r\n");
  store(path);
  ASSERT_EQ(live(1).size(), 1u);
  const SectionHandle first = live(1)[0];
  EXPECT_EQ(textOf(first), "Top text\r\n");
  EXPECT_EQ(p.store.getSectionRecord(first)->desc.type, 8);
  EXPECT_EQ(p.store.getSectionRecord(first)->desc.state, 11);
  EXPECT_EQ(prompts.starts.size(), 1u);

  store(path);  // the same file again: nothing stored
  EXPECT_EQ(live(1), std::vector<SectionHandle>{first});

  testing_support::writeFile(path, "Changed\r\n");
  store(path);
  ASSERT_EQ(live(1).size(), 1u);
  EXPECT_NE(live(1)[0], first);
  EXPECT_TRUE(p.store.getSectionRecord(first)->edit.isSet()) << "the old one retired";
  EXPECT_EQ(textOf(live(1)[0]), "Changed\r\n");
}

// The limits are 8000 bytes for the top text and 80000 for the bottom text. Each file is one byte
// over, and the surplus is dropped without refusing the file.
TEST_F(ContentsPage, LongFilesAreCutToTheirText) {
  store(file("top.txt", std::string(8001, 'a')), 1);
  store(file("bottom.txt", std::string(80001, 'b')), 2);
  ASSERT_EQ(live(1).size(), 1u);
  ASSERT_EQ(live(2).size(), 1u);
  EXPECT_EQ(textOf(live(1)[0]).size(), 8000u);
  EXPECT_EQ(textOf(live(2)[0]).size(), 80000u);
}

// The new text has to be stored before the old one is retired; in the other order, a failure would
// leave the project with no text at all. The two failures tried are an empty file and a project
// with no room for another section.
TEST_F(ContentsPage, ARefusedTextLeavesTheOldOneLive) {
  store(file("top.txt", "Old\r\n"));
  ASSERT_EQ(live(1).size(), 1u);
  const SectionHandle old = live(1)[0];

  questions.said.clear();
  questions.icons.clear();
  store(file("empty.txt", ""));
  EXPECT_EQ(questions.said, (std::vector<std::string>{"Warning: File is empty!", "Error: Creating new file of data!"}));
  // Plain boxes, as the full project's below is a warning.
  EXPECT_EQ(questions.icons, (std::vector<MessageIcon>{MessageIcon::Information, MessageIcon::Information}));
  EXPECT_EQ(live(1), std::vector<SectionHandle>{old});

  // Fills the project until the store refuses a record. The number grows with the count of live
  // ordinary sections, so each added section gets a number of its own.
  while (true) {
    SectionDescription d;
    section_number::setShortNumber(d, std::to_string(10000 + static_cast<int>(live(0).size())));
    SectionHandle h;
    if (p.store.addSectionRecord(p.slot, d, nullptr, h, nullptr, nullptr) != 0) break;
  }
  questions.said.clear();
  questions.icons.clear();
  store(file("new.txt", "New\r\n"));
  EXPECT_EQ(questions.said, std::vector<std::string>{"string 213"});
  EXPECT_EQ(questions.icons, std::vector<MessageIcon>{MessageIcon::Warning});
  EXPECT_EQ(live(1), std::vector<SectionHandle>{old});
}

// ---- Protection ----

TEST_F(ProjectSheet, ProtectionLoaderAndHandlers) {
  // The form counts kinds one lower than the header here: 6 is shown as 5.
  header().kind = 6;
  // The issue is kept from bit 8 upwards, and the bit at 0x10000000 belongs to something else. No
  // label is known for issue 200, so the form says "unknown".
  header().int440 = static_cast<std::int32_t>(0x10000000u | 200u << 8);
  ProtectionForm f = loadProtection(slot());
  EXPECT_EQ(f.issueLabel, "unknown");
  EXPECT_EQ(f.kind, 5);
  EXPECT_EQ(f.major, "002");

  ProjectPPProtection page(services);
  page.form = f;
  // The typed code is looked up for its label here and stored as the number 11 further down.
  page.form.issueCode = "2402";
  page.onIssueCodeChanged();
  EXPECT_EQ(page.form.issueLabel, "June 2004");
  // The version is stored in a byte, so 256 is brought down to 255 and the user is told.
  page.form.major = "256";
  page.onVersionChanged(true);
  EXPECT_EQ(page.form.major, "255");
  EXPECT_EQ(questions.said, std::vector<std::string>{"Major revision limit is 255!"});
  EXPECT_EQ(questions.icons, std::vector<MessageIcon>{MessageIcon::Information});

  page.form.readOnly = true;
  applyProtection(page.form, slot());
  EXPECT_EQ(header().readOnly, 1);
  // The read-only mark goes into the header; the slot that is open now stays writable.
  EXPECT_EQ(slot().writeAllowed, 1);
  EXPECT_EQ(header().version, 255);
  // The issue number changes from 200 to 11 while the high bit next to it is preserved.
  EXPECT_EQ(static_cast<std::uint32_t>(header().int440), 0x10000000u | 11u << 8);
}

}  // namespace
}  // namespace zeq::ui
