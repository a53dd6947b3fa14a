// The project view's section commands over a small project in the store: the run modes
// and the edits through the editor port, the reset of a run that lost its document,
// retiring and restoring with their question and transactions, the read-only project,
// renumbering one section or the project against a titles table made by the test, and the
// conversion of a text file's numbers with its backup.

#include "app/section_commands/section_operations.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/editing/section_opening.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "platform/files/lines.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/section_document.hpp"
#include "store/section_entry.hpp"
#include "store/transactions.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/store/section_titles_fixture.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using namespace cmd;
using header_test::line;
using header_test::row;
using testing::SectionFields;

// Eight bullet characters in UTF-8. A division heading's row shows its two digits, a space and
// these, so "05 " plus this text finds the row of division 05 rather than of a section.
const std::string kShownBullets =
    "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

// What the commands showed and asked, answered by the test.
struct RecordingUi final : SectionOperationsUi {
  void message(const std::string& text) override { messages.push_back(text); }
  bool askOkCancel(const std::string& text) override {
    questions.push_back(text);
    return ok;
  }
  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    return yes;
  }
  // An empty scope stands for Cancel. The argument is the option offered as the first choice,
  // recorded so that a test can tell it from the answer.
  std::optional<int> chooseUppercaseScope(int choice) override {
    scopesOffered.push_back(choice);
    return scope;
  }
  // The path comes in holding what the prompt starts from, which is recorded, and goes out holding
  // the chosen file. With no file set this is a cancelled prompt and the path stays as it was.
  bool promptOpenAnyFile(std::string& path) override {
    prompts.push_back(path);
    if (!file) return false;
    path = *file;
    return true;
  }
  void showLines(const files::Lines& lines, const std::string& baseName) override {
    shownLines = lines;
    shownName = baseName;
  }
  std::vector<std::string> messages, questions, prompts;
  std::vector<int> scopesOffered;
  // By default OK questions are agreed to, yes/no questions are declined, and both the scope and
  // the file prompt are cancelled. A test that needs the upper-case run to go on must set the
  // scope itself.
  bool ok = true;
  bool yes = false;
  std::optional<int> scope;
  std::optional<std::string> file;
  files::Lines shownLines;
  std::string shownName;
};

// Its address is all that matters: the store sees a section with a document open. Closing does
// nothing, so the test that registers one must also take it out of the store again.
struct StandingDocument final : SectionDocument {
  SectionHandle sectionHandle() const override { return {}; }
  SectionHandle reportHandle() const override { return {}; }
  SectionHandle editorTopicHandle() const override { return {}; }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return nullptr; }
  void updateAllViews() override {}
};

// The usual order in a test is to add the sections, call active(), select a row, and then run a
// command through the router or directly on the operations. Commands work on the view's current
// section, so a missing selection means that there is nothing to act on.
class SectionOperationsTest : public testing::ListViewProject {
 protected:
  SectionOperationsTest() {
    // One string per line: the id, a tab, the text with its %1 and %2 places. The texts are short
    // stand-alone phrases, and the tests compare messages with them word for word, so changing one
    // here means changing the expectations too.
    std::ofstream(dir / "b") << "142\tlost window\n146\tretire the master?\n185\trenumbered: %1\n187\theading\n"
                                "212\tsix digits already\n1146\tread-only %1\n1212\ttable: %1 at %2\n"
                                "3700\tcapitals already in %1\n3701\tSevere: File is not accessible!\n"
                                "3702\tSevere: File cannot be read!\n3703\tWarning: File is empty!\n"
                                "3704\tWant spaces in new section numbers?\n3705\tSection number '%1' not found.\n"
                                "3706\tConverted %1 section numbers on %2 lines.\n"
                                "3707\tZEQPView: not written %1, rc=%2.\n";
    EXPECT_EQ(bundle.load(dir / "b"), 0);
    // Payloads of another type are ignored without a failure. The handler closes nothing, it just
    // notes the handle, so a document registered in the store is still there after the message.
    bus.setHandler(messages::kCloseSectionDoc, [this](const messages::Message& m) {
      if (const auto* h = std::get_if<std::uint16_t>(&m.payload)) closed.push_back(*h);
      return std::intptr_t{1};
    });
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) {
      if (const auto* t = std::get_if<messages::StatusText>(&m.payload)) statuses.push_back(t->stringId);
      return std::intptr_t{0};
    });
    // This runs before any test body, so the handlers are in place by the time a test makes its
    // view.
    operations.registerOn(set);
    handlers = &set;
  }
  // The router reaches the view's commands only after this has set them as its target. Without it,
  // router.run has no view from this test to send a command to.
  CVantorqPView& active() {
    CVantorqPView& v = shown();
    router.setTarget(CommandRouter::Level::view, &v.commands);
    return v;
  }
  // The number is the text as the list shows it, so a section added as "055000" is selected as "05
  // 50 00". A failed ASSERT here leaves just this helper, and the calling test goes on with the
  // old selection.
  void select(const std::string& number) { ASSERT_EQ(view->selectRow(rowOf(number), CVantorqPView::kLeftClick), 1); }
  // Adds a section together with its text, for the commands that read and rewrite the text. The
  // state is set on the stored record after the add, so it replaces whatever state the add gave
  // it.
  SectionHandle addText(const std::string& number, const std::string& title, const std::string& text) {
    SectionDescription d;
    section_number::setShortNumber(d, number);
    d.setTitle(title);
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, d, text, h, nullptr, nullptr), 0);
    store().getSectionRecord(h)->desc.state = 3;
    return h;
  }
  std::string sectionText(const std::string& title, const std::string& number, const std::string& items) {
    return header_test::layoutOneSection(title, number, header_test::partOneBody({items}));
  }
  // Maps old numbers to new: 01330 to 013300 and 01400 to 014000. The third row has an old number
  // written with spaces, "01 33 00", and leads to 013310, not 013300, so a result shows which of
  // the two rows was used.
  void makeTable() {
    zeq::testing::makeSectionTitlesDatabase(
        (dir / "SectXref.mdb"),
        {{"01330", "013300", "Submittal Procedures", "Soumissions", "Submittal Procedures", "Soumissions", 0, 0, 0},
         {"01400", "014000", "Quality Requirements", "Qualit\xC3\xA9", "Quality Requirements", "Qualit\xC3\xA9", 0, 0,
          0},
         {"01 33 00", "013310", "Spaced", "Espac\xC3\xA9", "Spaced", "Espac\xC3\xA9", 0, 0, 0}});
  }
  // True when a command has ended its transaction, whether it was committed, given up or never
  // begun.
  bool noTransactionOpen() { return context.transactions().kind == txkind::kNone; }

  RecordingUi ui;
  // Built by a lambda called on the spot, since the parts need the fixture's own bus and strings
  // put in. The members are initialised in the order they are declared: the ui and workspace must
  // stay above the operations, which take both.
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    p.bus = &bus;
    p.strings = &bundle;
    return p;
  }()};
  // The path is fixed here, but no table exists there until makeTable() writes one. Tests that
  // leave that call out run with the table missing.
  SectionOperations operations{workspace, ui, dir / "SectXref.mdb"};
  ProjectViewHandlerSet set;
  std::vector<std::uint16_t> closed;
  std::vector<int> statuses;
};

// The ids are checked with EXPECT and printed, so one run names all the commands that lack a
// handler, not just the first.
TEST_F(SectionOperationsTest, TheCommandsOfThisPartNoLongerWaitForHandlers) {
  CVantorqPView& v = make();
  // clang-format off
  for (int id : {kRetireSection, kStandardsCheck, kSpellCheck, kGlobalReplace, kDropSpecNotes, kDropOptions, kReformat,
                 kRenumberInEditor, kSeparateYes, kUnseparate, kSeparateNo, kExecFile, kEdit, kEditOtherLanguage,
                 kRestoreSection, kRetireOrRestore, kUppercaseTitles, kRenumberSection, kRenumberProject,
                 kConvertNumbersInFile})
    EXPECT_TRUE(v.commandTable().hasHandler(id)) << id;
  // clang-format on
}

TEST_F(SectionOperationsTest, EachRunModeReachesTheOpeningWithItsModeAndTheProjectsLanguage) {
  const SectionHandle h = add("05100");
  active();
  select("05100");
  // The ids are written out as numbers and cannot be worked out from the modes by an offset: 32808
  // goes with 11 and 32807 with 12. The size check below catches a command that was dropped, and
  // at() throws for an id that is not listed here.
  const std::map<int, int> modes{{32800, 1}, {32797, 2},  {32798, 3},  {32802, 6},  {32803, 7}, {32804, 8},
                                 {32805, 9}, {32806, 10}, {32808, 11}, {32807, 12}, {32809, 13}};
  ASSERT_EQ(runModeCommands().size(), modes.size());
  for (const RunModeCommand& c : runModeCommands()) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(modes.at(c.id), c.runMode);
    // Emptied on each turn so that the comparison sees the one entry of this command. The last
    // field is 2 for a run, where the plain edits further down give 0 or 1.
    editor.log.clear();
    ASSERT_TRUE(router.run(c.id));
    EXPECT_EQ(editor.log,
              std::vector<std::string>{"open " + std::to_string(h.value) + " " + std::to_string(c.runMode) + " 2"});
  }
}

TEST_F(SectionOperationsTest, NoSectionCommandActsWithoutACurrentSection) {
  frame.settings[1] = 1;
  const SectionHandle h = add("05100", texttype::kStructured, 0);
  active();
  // Selecting the heading gives the view a selected row but no current section, which is the case
  // under test.
  ASSERT_EQ(view->selectRow(rowOf("05 " + kShownBullets), CVantorqPView::kLeftClick), 1);
  std::vector<int> ids;
  for (const RunModeCommand& c : runModeCommands()) ids.push_back(c.id);
  for (int id : {kEdit, kEditOtherLanguage, kRetireSection, kRestoreSection, kRetireOrRestore, kUppercaseTitles,
                 kRenumberSection})
    ids.push_back(id);
  // A copy, not a reference, so that later changes to the stored record show up in the comparison.
  // The ui's default OK matters too: a retire that did ask would be agreed to and would change the
  // record.
  const SectionEntry before = *store().getSectionRecord(h);
  for (int id : ids) {
    SCOPED_TRACE(id);
    // False means that the command was not carried out. It is run on the view's own table, without
    // going through the router.
    EXPECT_FALSE(view->commandTable().run(id));
  }
  EXPECT_TRUE(editor.log.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.scopesOffered.empty());
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
}

// Four sections take the four ways through the edit command: a document that is open, a row and
// state that say open with no document behind them, an external file, and a section at rest.
TEST_F(SectionOperationsTest, EditClosesAnOpenDocumentOrResetsARunThatLostIt) {
  const SectionHandle open = add("05100", texttype::kLinePair, 5);
  const SectionHandle lost = add("05200", texttype::kLinePair, 5);
  const SectionHandle external = add("05300", texttype::kExternalFile, state::kExternal);
  const SectionHandle plain = add("05400");
  active();
  StandingDocument document;
  // Only 05100 gets a document. 05200 has the same state, 5, so the missing document is what sends
  // it to the reset. The document is local to the test, so the store's pointer to it is cleared
  // below before it goes out of scope.
  store().setOpenSectionDocument(open, &document);

  select("05100");
  view->filler->setRowImage(rowOf("05100"), kOpenImage);
  ASSERT_TRUE(router.run(kEdit));
  // For an open document the command sends the close message and stops there: the state is still 5
  // and the editor is not called.
  EXPECT_EQ(closed, std::vector<std::uint16_t>{open.value});
  EXPECT_EQ(store().getSectionRecord(open)->desc.state, 5);
  EXPECT_TRUE(editor.log.empty());
  store().clearOpenSectionDocument(open);

  select("05200");
  view->filler->setRowImage(rowOf("05200"), kOpenSavedImage);
  ASSERT_TRUE(router.run(kEdit));
  // Still the one message from 05100. With no document to close, the run is reset instead: a
  // status text is shown, the state goes back to normal, the loaded text is let go, and the
  // transaction is ended.
  EXPECT_EQ(closed.size(), 1u);
  EXPECT_EQ(statuses, std::vector<int>{section_ops_ids::kResetLevelStatus});
  EXPECT_EQ(store().getSectionRecord(lost)->desc.state, state::kNormal);
  EXPECT_EQ(store().getLoadedSectionText(lost), nullptr);
  EXPECT_TRUE(noTransactionOpen());
  EXPECT_TRUE(editor.log.empty());

  select("05300");
  ASSERT_TRUE(router.run(kEdit));
  EXPECT_EQ(editor.log, std::vector<std::string>{"external " + std::to_string(external.value)});

  select("05400");
  editor.log.clear();
  ASSERT_TRUE(router.run(kEdit));
  // Called directly, on the same selection. The last field of the log is the language, 0 for the
  // first edit and 1 for the other one, and the run mode before it is 0 in both.
  operations.editOtherLanguage(*view);
  EXPECT_EQ(editor.log, (std::vector<std::string>{"open " + std::to_string(plain.value) + " 0 0",
                                                  "open " + std::to_string(plain.value) + " 0 1"}));
}

TEST_F(SectionOperationsTest, AFrenchProjectEditsInFrenchAndTheOtherLanguageIsEnglish) {
  // The same two calls as for 05400 in the test above, with the languages the other way round: the
  // edit logs 1 and the other language 0. So the other language is worked out from the project's,
  // not fixed at 1.
  store().slot(slot).header->language = 1;
  const SectionHandle h = add("05100");
  active();
  select("05100");
  ASSERT_TRUE(router.run(kEdit));
  operations.editOtherLanguage(*view);
  EXPECT_EQ(editor.log, (std::vector<std::string>{"open " + std::to_string(h.value) + " 0 1",
                                                  "open " + std::to_string(h.value) + " 0 0"}));
}

// The two sections differ in their text type: the structured one brings up the question, the other
// is retired without it.
TEST_F(SectionOperationsTest, RetiringAStructuredMasterWithoutTwinsAsksFirst) {
  const SectionHandle master = add("05100", texttype::kStructured, 0);
  const SectionHandle native = add("05200");
  active();

  select("05100");
  // Cancel must leave the record as it was. The second call then uses the same selection and
  // differs just in the answer, so the answer alone decides.
  ui.ok = false;
  operations.retire(*view);
  EXPECT_EQ(ui.questions, std::vector<std::string>{"retire the master?"});
  EXPECT_FALSE(store().getSectionRecord(master)->isRetired());
  ui.ok = true;
  operations.retire(*view);
  EXPECT_TRUE(store().getSectionRecord(master)->isRetired());
  EXPECT_TRUE(noTransactionOpen());

  // The earlier question is removed first. The ui would still agree to a new one, so a needless
  // question could be noticed only in this list.
  ui.questions.clear();
  select("05200");
  ASSERT_TRUE(router.run(kRetireOrRestore));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(store().getSectionRecord(native)->isRetired());
  EXPECT_TRUE(noTransactionOpen());
}

TEST_F(SectionOperationsTest, RetireOrRestoreOnARetiredSectionRestoresIt) {
  // Set before the view is made: the retired section has to have a row in the list for select() to
  // find it.
  prefs.ViewRetiredSections = 1;
  SectionFields retired{"05100"};
  retired.retired = true;
  const SectionHandle h = add(retired);
  active();
  select("05100");
  operations.retireOrRestore(*view);
  EXPECT_FALSE(store().getSectionRecord(h)->isRetired());
  EXPECT_TRUE(noTransactionOpen());
  // Restoring a section that is no longer retired must leave it so. A restore that merely flipped
  // the mark would retire it again here.
  operations.restore(*view);
  EXPECT_FALSE(store().getSectionRecord(h)->isRetired());
}

TEST_F(SectionOperationsTest, AReadOnlyProjectIsNeitherRetiredNorRestored) {
  const SectionHandle h = add("05100");
  active();
  select("05100");
  // Both the header's mark and the slot's write permission are changed, and only after the section
  // has been added and selected, as the add itself writes to the project.
  store().slot(slot).header->readOnly = 1;
  store().slot(slot).writeAllowed = 0;
  const SectionEntry before = *store().getSectionRecord(h);
  operations.retire(*view);
  operations.retireOrRestore(*view);
  EXPECT_EQ(ui.messages.size(), 2u);
  // rfind with position 0 looks for a match at the very start, so this means "begins with". The
  // value put in for %1 is left open, and the other prefix checks below work the same way.
  EXPECT_EQ(ui.messages[0].rfind("read-only ", 0), 0u);
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
  EXPECT_TRUE(noTransactionOpen());
}

TEST_F(SectionOperationsTest, AReadOnlyProjectIsNeitherRenumberedNorGivenUpperCaseTitles) {
  // The table, a section found in it and a chosen scope are all supplied, so that the read-only
  // project is the one thing left to stop these three commands.
  makeTable();
  const SectionHandle h =
      addText("01330", "Submittals", sectionText("Submittal Procedures", "Section 01330", "See it."));
  active();
  select("01330");
  store().slot(slot).header->readOnly = 1;
  store().slot(slot).writeAllowed = 0;
  ui.scope = 0;
  const SectionEntry before = *store().getSectionRecord(h);
  operations.uppercaseTitles(*view);
  operations.renumberSection(*view);
  operations.renumberProject(*view);
  ASSERT_EQ(ui.messages.size(), 3u);
  for (const std::string& m : ui.messages) EXPECT_EQ(m.rfind("read-only ", 0), 0u) << m;
  // The refusal has to come before the scope is asked for, so that the user does not choose an
  // option for nothing.
  EXPECT_TRUE(ui.scopesOffered.empty());
  EXPECT_TRUE(ui.shownLines.empty());
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
  EXPECT_TRUE(noTransactionOpen());
}

TEST_F(SectionOperationsTest, UpperCaseTitlesOffersTheFirstOptionAndCancelDoesNothing) {
  const SectionHandle h = addText("05100", "Title", sectionText("Steel Decks", "Section 05100", "Some item."));
  active();
  select("05100");
  // The empty scope is the Cancel answer. The command still offers option 0 once, and must then
  // return before it touches the record.
  ui.scope.reset();
  const SectionEntry before = *store().getSectionRecord(h);
  ASSERT_TRUE(router.run(kUppercaseTitles));
  EXPECT_EQ(ui.scopesOffered, std::vector<int>{0});
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
}

TEST_F(SectionOperationsTest, UpperCaseTitlesWithNothingToCapitaliseLeavesTheSectionAndSaysSo) {
  const SectionHandle h = addText("05100", "Title", sectionText("STEEL DECKS", "Section 05100", "Some item."));
  active();
  select("05100");
  ui.scope = 0;
  // Counts the section entries over all divisions. Divisions are numbered from 1 and their records
  // are stored from 0, hence d - 1. A version checked in adds an entry, so the count rises by one
  // even though the section number stays the same.
  const auto entries = [&] {
    int n = 0;
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d) n += t.records[static_cast<std::size_t>(d - 1)]->count;
    return n;
  };
  const int first = entries();
  // The first run capitalises the paragraph titles and checks a new version in.
  operations.uppercaseTitles(*view);
  EXPECT_TRUE(notices.shown.empty());
  ASSERT_EQ(entries(), first + 1) << "the first run made no new version";
  // The entry that was replaced has its edit field set, while the newest one does not. The checks
  // after the reselection use this to tell which of the two the list shows.
  ASSERT_TRUE(store().getSectionRecord(h)->edit.isSet());
  // The view must be refreshed and the row selected again, or the next run would work on the old
  // entry, h, instead of the version just made.
  view->filler->refreshViewers(0, 0);
  select("05100");
  const SectionHandle current = view->filler->currentSection;
  ASSERT_FALSE(current.isNone());
  ASSERT_FALSE(store().getSectionRecord(current)->edit.isSet()) << "the list's 05100 is the old version";
  const SectionEntry before = *store().getSectionRecord(current);
  const int changesBefore = store().getProjectChangeState(slot);
  const int entriesBefore = entries();
  // The second has nothing left to do.
  for (int scope : {0, 1, 2}) {
    SCOPED_TRACE(scope);
    ui.scope = scope;
    notices.shown.clear();
    operations.uppercaseTitles(*view);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].id, section_ops_ids::kTitlesInCapitalsAlready);
    EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"05100"});
    EXPECT_TRUE(*store().getSectionRecord(current) == before);
    EXPECT_EQ(entries(), entriesBefore) << "a new version was made";
    EXPECT_EQ(store().getProjectChangeState(slot), changesBefore);
    // Loading the text must still succeed after the run. The release that follows balances this
    // load, so that the next scope starts from the same position.
    EXPECT_EQ(store().loadSectionText(current, 0, 0, 0, 0, nullptr, 0), 0) << "the text was left out";
    EXPECT_EQ(store().releaseSectionText(current), 0);
    EXPECT_TRUE(noTransactionOpen());
  }
}

TEST_F(SectionOperationsTest, ASixDigitSectionIsNotRenumberedAgain) {
  const SectionHandle h = add("055000");
  active();
  select("05 50 00");
  const SectionEntry before = *store().getSectionRecord(h);
  // No table was made for this test, and yet the message is about the six digits, not the table.
  // So the number has to be checked before the table is opened.
  operations.renumberSection(*view);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"six digits already"});
  EXPECT_TRUE(*store().getSectionRecord(h) == before);
}

TEST_F(SectionOperationsTest, WithoutAUsableTableTheRenumberingNamesItsPathAndChangesNothing) {
  const SectionHandle h = addText("01330", "Submittals", sectionText("Submittals", "Section 01330", "See it."));
  const std::string path = (dir / "SectXref.mdb");
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // The Jet bytes start with a zero, so the string is given its length, 19: four bytes and the
  // fifteen characters of the name. Without the length it would end at once and the file would be
  // empty.
  const Case cases[] = {
      {"missing", [] {}},
      {"a Jet file", [&] { std::ofstream(path, std::ios::binary) << std::string("\0\x01\0\0Standard Jet DB", 19); }},
      {"an empty table", [&] { zeq::testing::makeSectionTitlesDatabase(path, {}); }},
  };
  active();
  select("01330");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed on each turn, so that a case never meets the file of the one before it.
    fs::remove(path);
    c.make();
    ui.messages.clear();
    const SectionEntry before = *store().getSectionRecord(h);
    operations.renumberSection(*view);
    operations.renumberProject(*view);
    // One message from each command, the section's and the project's. The first must also name the
    // path, so that the user knows which file is wanted.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].rfind("table: ", 0), 0u) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find(" at " + path), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(*store().getSectionRecord(h) == before);
    EXPECT_TRUE(ui.shownLines.empty());
  }
}

// A disk that fills up under the run: the first section whose check-in cannot be written
// stops it, the user is told where, and the sections after it are left alone.
TEST_F(SectionOperationsTest, RenumberingTheProjectStopsAtTheFirstSectionThatCannotBeWritten) {
  makeTable();
  const SectionHandle first =
      addText("01330", "Submittals", sectionText("Submittal Procedures", "Section 01330", "See it."));
  const SectionHandle second =
      addText("01400", "Quality", sectionText("Quality Requirements", "Section 01400", "See it."));
  active();
  // The file from here on is a disk with no room left past its end.
  std::vector<std::uint8_t> disk = zeq::testing_support::readBytes(store().slot(slot).path);
  // The project's file is swapped after the sections were added, so the setup is written normally
  // and the run is the first to meet the full disk.
  store().slot(slot).file = std::make_unique<zeq::testing::FullDiskFile>(disk, 0);
  // The project goes before its disk does.
  struct Discard {
    ZEQPIO& store;
    int slot;
    ~Discard() {
      if (store.checkSlot(slot) == 0) store.closeProjectDiscarding(slot);
    }
  } discard{store(), slot};
  const std::vector<std::uint8_t> before = disk;
  operations.renumberProject(*view);
  // The failed check-in must leave the project open, and the checks below still read its records.
  ASSERT_EQ(store().checkSlot(slot), 0);
  std::vector<int> ids;
  for (const auto& s : notices.shown) ids.push_back(s.id);
  // Exactly one notice: a run that went on to 01400 would fail there as well and add a second.
  ASSERT_EQ(ids, std::vector<int>{section_ops_ids::kRunStopped});
  ASSERT_EQ(notices.shown[0].args.size(), 2u);
  EXPECT_EQ(notices.shown[0].args[0], "01330");
  // The file, the system's reason and the code.
  const std::string& why = notices.shown[0].args[1];
  for (const std::string& part : {store().slot(slot).path, std::string("no space left on the device"), std::string("-55")})
    EXPECT_NE(why.find(part), std::string::npos) << why;
  // Neither section took a new version, and nothing was shown as renumbered.
  EXPECT_FALSE(store().getSectionRecord(first)->edit.isSet());
  EXPECT_FALSE(store().getSectionRecord(second)->edit.isSet());
  EXPECT_TRUE(ui.shownLines.empty());
  // The bytes are the same as before the run, so no part of a check-in was left behind in the
  // file.
  EXPECT_EQ(disk, before);
  EXPECT_TRUE(noTransactionOpen());
}

TEST_F(SectionOperationsTest, TheTablesDefaultPlaceIsTheProgramFolder) {
  // Set before the operations are made without a path of their own. The table's name is put
  // directly after the folder, which here ends in its slash.
  prefs.programFolder.assign("/opt/vantorq/share/");
  EXPECT_EQ(SectionOperations(workspace, ui).sectionTitlesPath(), "/opt/vantorq/share/SectXref.mdb");
}

TEST_F(SectionOperationsTest, AProjectOfSixDigitNumbersHasNothingToRenumber) {
  add("013300");
  add("014000");
  active();
  operations.renumberProject(*view);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, section_ops_ids::kNothingToRenumber);
  EXPECT_TRUE(ui.shownLines.empty());
}

TEST_F(SectionOperationsTest, RenumberingTheProjectCountsTheRenumberedAndShowsTheReport) {
  makeTable();
  // Each of the two sections cites the other, so both the sections' own numbers and the numbers
  // inside their text are old ones when the run starts.
  addText("01330", "Submittals",
          sectionText("Submittal Procedures", "Section 01330", "See [Section 01400 - Quality]."));
  addText("01400", "Quality", sectionText("Quality Requirements", "Section 01400", "See [Section 01330 - Forms]."));
  // Not in the table: its run fails and is not counted.
  addText("09990", "Other", sectionText("Other Work", "Section 09990", "Nothing cited."));
  active();
  operations.renumberProject(*view);
  EXPECT_EQ(ui.shownName, kRenumberReportName);
  ASSERT_GE(ui.shownLines.size(), 3u);
  // The report opens with the heading between line breaks, then the count. It is 2 for three
  // sections, since 09990 has no row in the table.
  EXPECT_EQ(ui.shownLines[0], "\nheading\n");
  EXPECT_EQ(ui.shownLines[1], "renumbered: 2");
  // Each section's block follows the two lines.
  std::string rest;
  for (std::size_t i = 2; i < ui.shownLines.size(); ++i) rest += ui.shownLines[i] + "\n";
  EXPECT_NE(rest.find("01330"), std::string::npos) << rest;
  EXPECT_NE(rest.find("01400"), std::string::npos) << rest;
  std::vector<std::string> numbers;
  // Reads the numbers out of the list's rows, leaving out the headings. The test has not refreshed
  // the view, so the new numbers are there only if the command did so. The list shows 013300 as
  // "01 33 00".
  for (int row = 0; row < view->filler->rowCount(); ++row)
    if (!view->filler->rowKey(row).isHeading())
      numbers.push_back(list.rows[static_cast<std::size_t>(row)].row.texts[kSectionColumn]);
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), "01 33 00"), numbers.end());
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), "01 40 00"), numbers.end());
  EXPECT_TRUE(noTransactionOpen());
}

// ---- The numbers of a text file ----

class NumberFile : public SectionOperationsTest {
 protected:
  // Sets the path the prompt will return, but does not create the file: each test writes its own
  // contents first.
  NumberFile() {
    makeTable();
    file = (dir / "notes.txt");
    ui.file = file;
  }
  // Binary, so that the carriage returns reach the file as they are and can be compared byte for
  // byte. Earlier contents are replaced.
  void write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // Gives an empty string for a file that cannot be opened, so where the difference matters a test
  // must also check that the file exists.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string file;
};

TEST_F(NumberFile, ConvertsTheNumbersAndKeepsTheOriginalAsBak) {
  const std::string original = "01330 Submittal Procedures\r\nSee Section 01400 and 01 33 00 here.\r\nNone.\r\n";
  write(original);
  ui.yes = false;
  operations.convertNumbersInFile();
  EXPECT_EQ(ui.prompts, std::vector<std::string>{"C:\\*.*"});
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Want spaces in new section numbers?"});
  // 01330 becomes 013300, 01400 becomes 014000, and "01 33 00" is taken as one old number and
  // becomes 013310. That makes 3 numbers. The 3 lines include "None.", which has no number, so the
  // message counts the lines of the file, not those changed.
  EXPECT_EQ(read(file), "013300 Submittal Procedures\r\nSee Section 014000 and 013310 here.\r\nNone.\r\n");
  EXPECT_EQ(read(file + ".bak"), original);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Converted 3 section numbers on 3 lines."});
  // No temporary file stays behind.
  int entries = 0;
  // Looks for names that begin with ".notes", the form of the temporary file's name. The
  // comparison gives 0 or 1, which is added up.
  for (const auto& e : fs::directory_iterator(dir.path()))
    entries += e.path().filename().string().rfind(".notes", 0) == 0;
  EXPECT_EQ(entries, 0);
}

TEST_F(NumberFile, TheConvertedFileKeepsItsMode) {
  for (const ::mode_t mode : {0600, 0755, 0640, 0444}) {
    SCOPED_TRACE(mode);
    // Both files go first, so that each mode is tried on a newly made file and with no backup in
    // the way. The mode is then set by chmod, which the process's umask does not affect.
    fs::remove(file);
    fs::remove(file + ".bak");
    write("01330\r\n");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ui.messages.clear();
    operations.convertNumbersInFile();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Converted 1 section numbers on 1 lines."});
    EXPECT_EQ(read(file), "013300\r\n");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds. With
    // 0444 an ordinary user could not open the file for writing, so the result has to arrive as a
    // new file that is given the old mode.
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

TEST_F(NumberFile, ASecondRunOverTheConvertedFileTouchesNeitherItNorTheBackup) {
  write("Section 01330.\r\n");
  ui.yes = true;
  operations.convertNumbersInFile();
  const std::string converted = read(file);
  EXPECT_EQ(converted, "Section 01 33 00.\r\n");
  const std::string backup = read(file + ".bak");
  ui.messages.clear();
  // The spaced number is now looked for as an old one; the table maps it, so give it none.
  zeq::testing::makeSectionTitlesDatabase((dir / "other.mdb"), {{"01400", "014000", "Q", "Q", "Q", "Q", 0, 0, 0}});
  SectionOperations(workspace, ui, dir / "other.mdb").convertNumbersInFile();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Section number '01 33 00' not found.",
                                                   "Converted 0 section numbers on 1 lines."}));
  EXPECT_EQ(read(file), converted);
  // The backup must still hold the text from before the first run. Had the second run written at
  // all, the converted text would have taken its place.
  EXPECT_EQ(read(file + ".bak"), backup);
}

TEST_F(NumberFile, AnUnknownNumberIsToldAndLeftAsItIs) {
  write("Section 09990 and 01330\r\n");
  operations.convertNumbersInFile();
  // The unknown number gets its own message, ahead of the summary, and does not stop the run:
  // 01330 on the same line is still converted and is the one that is counted.
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"Section number '09990' not found.", "Converted 1 section numbers on 1 lines."}));
  EXPECT_EQ(read(file), "Section 09990 and 013300\r\n");
}

TEST_F(NumberFile, AFailedWriteKeepsTheOriginalAndReportsTheCode) {
  const std::string original = "01330\r\n";
  write(original);
  // A folder that is not empty at the backup's name: the rename over it fails.
  fs::create_directories(file + ".bak/inside");
  operations.convertNumbersInFile();
  // The original must still be under its own name when making the backup fails. The message with
  // the code is the only one, so no count of converted numbers is reported.
  EXPECT_EQ(read(file), original);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("rc=-55"), std::string::npos) << ui.messages[0];
  int strays = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    strays += e.path().filename().string().rfind(".notes", 0) == 0;
  EXPECT_EQ(strays, 0);
}

TEST_F(NumberFile, ASymbolicLinkAtTheBackupsNameIsReplacedNotFollowed) {
  const std::string victim = (dir / "victim.txt");
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, file + ".bak");
  write("01330\r\n");
  operations.convertNumbersInFile();
  // Writing the backup through the link would overwrite this file. The backup must instead take
  // over the name itself, leaving the link's target unread and unchanged.
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(file + ".bak"));
  EXPECT_EQ(read(file + ".bak"), "01330\r\n");
}

TEST_F(NumberFile, WhatCannotBeReadOrConvertedLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  };
  const std::string fifo = (dir / "pipe");
  // The last case removes the table, which the constructor made just once, so it has to stay last.
  // The messages are prefixes, as the table's text goes on with a reason and a path.
  const Case cases[] = {
      {"missing", [&] { ui.file = (dir / "absent.txt"); }, "Severe: File is not accessible!"},
      {"empty", [&] { write(""); }, "Warning: File is empty!"},
      {"a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         // Opening a FIFO for reading waits for a writer, and there is none here. A blocking open
         // in the command would hang the test instead of failing it.
         ui.file = fifo;
       },
       "Severe: File cannot be read!"},
      {"no titles table",
       [&] {
         write("01330\r\n");
         fs::remove(dir / "SectXref.mdb");
       },
       "table: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back on each turn, because the missing and FIFO cases point the prompt elsewhere. It
    // must come before make(), which may change it again.
    ui.file = file;
    ui.messages.clear();
    c.make();
    // Reads the ordinary file, not the one the prompt returns, so the test itself does not open
    // the FIFO. It is taken after make(), which may have just written the file.
    const std::string before = fs::exists(file) ? read(file) : "";
    operations.convertNumbersInFile();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind(c.message, 0), 0u) << ui.messages[0];
    EXPECT_EQ(fs::exists(file) ? read(file) : "", before);
    EXPECT_FALSE(fs::exists(file + ".bak"));
  }
}

TEST_F(NumberFile, WithoutAUsableTableItSaysSoFirstAndAsksNothing) {
  write("01330\r\n");
  fs::remove(dir / "SectXref.mdb");
  operations.convertNumbersInFile();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].rfind("table: ", 0), 0u) << ui.messages[0];
  // The table is looked at before the prompt appears, so the user is not asked for a file that
  // could not be converted anyway.
  EXPECT_TRUE(ui.prompts.empty()) << "a file was asked for";
  // The text after << is evaluated only when the check fails, that is when there is a question, so
  // at(0) does not throw on the empty list.
  EXPECT_TRUE(ui.questions.empty()) << ui.questions.at(0);
  EXPECT_EQ(read(file), "01330\r\n");
}

TEST_F(NumberFile, ThePromptsPathIsTakenExactly) {
  // Two names that differ just by a space at the end. If the path were trimmed, the run would go
  // to the other file, and the 01330 in this one would stay as it is.
  const std::string blank = file + " ";
  std::ofstream(blank, std::ios::binary) << "01330\r\n";
  write("untouched\r\n");
  ui.file = blank;
  operations.convertNumbersInFile();
  EXPECT_EQ(read(blank), "013300\r\n");
  EXPECT_EQ(read(file), "untouched\r\n");
}

}  // namespace
}  // namespace zeq::ui
