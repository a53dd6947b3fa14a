/*
 * Checks how the project view decides which commands are enabled, what their menu text says and
 * what runs when they are chosen, at three levels. The first tests hand-build a SelectionState and
 * pass it to projectViewUpdate and its neighbours, with no view or store involved. The next loads
 * the resource bundles of both languages and checks that the commands of the view's table can be
 * reached from a menu, toolbar or key. The last group runs on a fixture with a real view: rows are
 * selected, the table reads its state from list, store and preferences, and a router updates and
 * runs the commands. There a command needs both a rule that allows it and a handler, so a disabled
 * result can come from either.
 */
#include "app/project_window/header_window_stand_in.hpp"
#include "app/project_window/project_view_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/editing/section_opening.hpp"
#include "app/project_window/header_attribute_items.hpp"
#include "app/section_commands/section_copying.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/section_commands/section_operations.hpp"
#include "app/section_commands/section_printing.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/section_document.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/section_window_doubles.hpp"
#include "tests/app/workspace_parts.hpp"

namespace zeq::ui {
namespace {

using namespace cmd;
using testing::ListViewProject;
using testing::SectionFields;

// A run of U+2022 bullets in UTF-8, three bytes each. A division heading is found by its number, a
// space and this run, so "05 " plus the bullets names the row of division 05.
const std::string kShownBullets =
    "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

// ---- The rules over selection states ----

// A single available, not retired section row of the given text format and class whose
// link source is itself (as for any section with no base).
SelectionState sectionRow(std::int32_t format = texttype::kLinePair, std::int32_t cls = 3) {
  // This is the baseline that most cases copy before changing a field or two, so a different
  // result can be traced to that change. The fields have to agree with each other: a current
  // handle goes with an entry, and available goes with availableSectionSelected.
  SelectionState s;
  s.current = SectionHandle(0x0001);
  SectionEntry e;
  e.desc.type = format;
  e.desc.state = cls;
  s.entry = e;
  s.available = true;
  s.notRetired = true;
  s.linkSourceFound = true;
  s.availableSectionSelected = true;
  // Any count above zero would do here; a count of zero turns the header modes off, as the case
  // without sections shows.
  s.sectionCount = 3;
  return s;
}

// A selected division heading: there is no current section and no entry, so rules that need a
// section see none, while the division number is set. All other fields keep their defaults.
SelectionState divisionRow(int division) {
  SelectionState s;
  s.selectedDivision = division;
  s.sectionCount = 3;
  return s;
}

// What one command should report in a given state. An absent popup is not compared. An absent text
// is not compared either, except for kPrintSelected, where it means that the update must carry no
// text at all.
struct Expect {
  int id;
  bool enabled;
  std::optional<std::string> text = std::nullopt;
  std::optional<bool> popup = std::nullopt;
};

// One named selection with the commands worth checking in it. The list is partial: a command left
// out of expected is not checked for that state by the rule test.
struct RuleCase {
  std::string name;
  SelectionState state;
  std::vector<Expect> expected;
};

// Builds the table anew on each call, for the two tests that walk it. The order matters while
// editing, because later states are copied from earlier ones and inherit whatever those had been
// given by then.
std::vector<RuleCase> ruleCases() {
  std::vector<RuleCase> cases;
  // The state is taken by value, so passing a named one such as external stores a copy, and the
  // original can still serve as the start of the next case.
  const auto add = [&](std::string name, SelectionState s, std::vector<Expect> e) {
    cases.push_back({std::move(name), std::move(s), std::move(e)});
  };

  // clang-format off
  add("one native section", sectionRow(),
      {{kRetireSection, true}, {kEdit, true}, {kEditOtherLanguage, false}, {kRestoreSection, false},
       {kRetireOrRestore, true}, {kPrintSection, true}, {kPrintPageRange, true}, {kPrintSelected, true, std::nullopt},
       {kUppercaseTitles, true}, {kRenumberSection, true}, {kExportForWord, true, std::nullopt, true},
       {kExportNative, true}, {kCopyToProject, true}});
  // With several rows selected, the commands for a single section go off, while copying stays on.
  // Export for Word also stays enabled but loses its popup, which is why enabled and popup are
  // expected separately.
  SelectionState two = sectionRow();
  two.severalSelected = true;
  add("two rows selected", two,
      {{kRetireSection, false}, {kEdit, false}, {kEditOtherLanguage, false}, {kRestoreSection, false},
       {kRetireOrRestore, false}, {kPrintSection, false}, {kPrintPageRange, false}, {kUppercaseTitles, false},
       {kRenumberSection, false}, {kExportForWord, true, std::nullopt, false}, {kCopyToProject, true}});
  // The combined retire-or-restore command stays enabled here because restoring now applies,
  // although retiring alone does not.
  SelectionState retired = sectionRow();
  retired.notRetired = false;
  retired.linkSourceFound = false;
  add("a retired section", retired,
      {{kRetireSection, false}, {kRestoreSection, true}, {kRetireOrRestore, true}, {kEdit, false},
       {kUppercaseTitles, false}});
  // One twin blocks retiring for this line-pair section, and the combined command with it. The
  // structured section with two twins further down can still be retired, so do not read the rule
  // as "has twins".
  SelectionState twinned = sectionRow();
  twinned.twinCount = 1;
  add("a retirement with one twin", twinned, {{kRetireSection, false}, {kRetireOrRestore, false}});
  // Both availability fields are cleared together, as they would be for a lone selected row that
  // is not available. Editing remains enabled in this state, while retiring and copying do not.
  SelectionState lockedOut = sectionRow();
  lockedOut.available = false;
  lockedOut.availableSectionSelected = false;
  add("a section in an editing run", lockedOut,
      {{kEdit, true}, {kEditOtherLanguage, false}, {kRetireSection, false}, {kCopyToProject, false},
       {kExportForWord, true, std::nullopt, false}});

  // This division is the exception among the headings: it offers no printing of the selection,
  // whereas divisions 5 and 12 below do and rename the command.
  add("division row 57", divisionRow(kExternalDivision),
      {{kPrintSelected, false}, {kPrintSection, false}, {kEdit, false}, {kExportNative, false},
       {kExportForWord, false, std::nullopt, false}, {kCopyToProject, false}});
  add("another division row", divisionRow(5), {{kPrintSelected, true, "Entire Division"}, {kPrintSection, false}});
  // The wording follows interfaceLanguage alone; projectLanguage is left at its default to show
  // that it plays no part.
  SelectionState frenchDivision = divisionRow(12);
  frenchDivision.interfaceLanguage = 1;
  add("another division row, French interface", frenchDivision, {{kPrintSelected, true, "Division total"}});
  // An empty project, or a click beside the rows: nothing to print.
  add("nothing selected", SelectionState{}, {{kPrintSelected, false, std::nullopt}, {kPrintSection, false}});

  // The external-file cases start from a state in which mark, flag bits and flag values are all
  // set. The two copies that follow each clear one field, so each shows that this field by itself
  // is enough to disable printing and export.
  SelectionState external = sectionRow(texttype::kExternalFile, state::kExternal);
  external.entry->desc.marks = 0x20;
  external.entry->desc.flagBits = 0x18;
  external.entry->desc.flagValues = 0x18;
  add("class 7 with the printable and exported bits", external,
      {{kPrintSelected, true}, {kPrintSection, false}, {kPrintPageRange, false},
       {kExportForWord, true, "External File", true}, {kExportNative, false}, {kEditOtherLanguage, false}});
  // Only flagValues is cleared and flagBits stays 0x18, so it is the values that decide. The
  // export command still reads "External File" while disabled: the text does not depend on being
  // enabled.
  SelectionState unprinted = external;
  unprinted.entry->desc.flagValues = 0;
  add("class 7 without them", unprinted, {{kPrintSelected, false}, {kExportForWord, false, "External File"}});
  // Copied from external, not from unprinted, so flagValues is still 0x18 and the missing mark is
  // the sole cause of the disabled commands.
  SelectionState unmarked = external;
  unmarked.entry->desc.marks = 0;
  add("class 7 without its file mark", unmarked, {{kPrintSelected, false}, {kExportForWord, false}});

  // With no twin, a structured section can be edited in either language. The cases after it add
  // twins and show which of the two commands that takes away.
  add("a structured section with no twin", sectionRow(texttype::kStructured),
      {{kEdit, true}, {kEditOtherLanguage, true}, {kExportForWord, true}, {kUppercaseTitles, false},
       {kRenumberSection, false}});
  // With one twin, the outcome depends on whether the twin's language matches the project's. Here
  // both are English, so kEdit is off and kEditOtherLanguage is on. Changing either side alone, to
  // a French twin or a French project, swaps the two results, as the next two cases show.
  SelectionState englishTwin = sectionRow(texttype::kStructured);
  englishTwin.twinCount = 1;
  add("an English twin in an English project", englishTwin, {{kEdit, false}, {kEditOtherLanguage, true}});
  SelectionState frenchTwin = englishTwin;
  frenchTwin.twinFrench = true;
  add("a French twin in an English project", frenchTwin, {{kEdit, true}, {kEditOtherLanguage, false}});
  SelectionState frenchProject = englishTwin;
  frenchProject.projectLanguage = 1;
  add("an English twin in a French project", frenchProject, {{kEdit, true}, {kEditOtherLanguage, false}});
  // Two twins leave neither edit command enabled, whatever their language, yet retiring stays
  // possible.
  SelectionState twoTwins = sectionRow(texttype::kStructured);
  twoTwins.twinCount = 2;
  add("a structured section with two twins", twoTwins,
      {{kEdit, false}, {kEditOtherLanguage, false}, {kRetireSection, true}});
  // The language comparison is for structured sections: a line-pair section with a twin has both
  // edit commands off, although the same section without a twin can be edited.
  SelectionState nativeTwin = sectionRow();
  nativeTwin.twinCount = 1;
  add("a native section with one twin", nativeTwin, {{kEdit, false}, {kEditOtherLanguage, false}});

  add("an RTF section", sectionRow(texttype::kRtf), {{kExportForWord, false}, {kExportNative, false}});
  // The mark 0x04 takes away renumbering but not uppercase titles, so the two commands do not
  // share one condition even though they agree in the plain case.
  SelectionState contents = sectionRow();
  contents.entry->desc.marks = 0x04;
  add("the list of contents", contents, {{kUppercaseTitles, true}, {kRenumberSection, false}});

  // The change and resize modes need three things: an open header document, at least one section,
  // and ViewHeaderSectionLayout off. This state has all three, and each of the following cases
  // takes one away.
  SelectionState header = sectionRow();
  header.headerDocument = true;
  add("header window open", header,
      {{kHeaderChangeMode, true}, {kHeaderResizeMode, true}, {kHeaderWindow, true}});
  add("header window closed", sectionRow(), {{kHeaderChangeMode, false}, {kHeaderResizeMode, false}});
  // Copied from header, so the document still counts as open and the zero section count alone
  // disables the modes.
  SelectionState empty = header;
  empty.sectionCount = 0;
  add("a project without sections", empty, {{kHeaderChangeMode, false}, {kHeaderResizeMode, false}});
  SelectionState ownLayouts = header;
  ownLayouts.viewHeaderSectionLayout = true;
  add("ViewHeaderSectionLayout on", ownLayouts, {{kHeaderChangeMode, false}, {kHeaderResizeMode, false}});
  // clang-format on
  return cases;
}

// Calls the rule function directly, without a router or handlers, so a failure here points at the
// rules themselves.
TEST(ProjectViewRules, EachCommandFollowsTheSelection) {
  for (const RuleCase& c : ruleCases()) {
    SCOPED_TRACE(c.name);
    for (const Expect& e : c.expected) {
      const ViewCommandUpdate u = projectViewUpdate(e.id, c.state);
      EXPECT_EQ(u.state.enabled, e.enabled) << e.id;
      if (e.text) {
        EXPECT_EQ(u.state.text, e.text) << e.id;
      } else if (e.id == kPrintSelected) {
        // The command's text is replaced only for some selections, such as "Entire Division".
        // Where a case names no text, any text returned would wrongly replace the menu's own
        // wording, so its absence is asserted.
        EXPECT_FALSE(u.state.text) << e.id;
      }
      // A missing popup expectation skips the check, while an explicit false is compared, which is
      // why the field is optional instead of a plain bool.
      if (e.popup) {
        EXPECT_EQ(u.state.popupEnabled, e.popup) << e.id;
      }
    }
  }
}

// Goes through the whole case table, including the empty selection, because these commands do not
// depend on what is selected. This holds for the rules only: on a view, such a command is still
// disabled when it has no handler.
TEST(ProjectViewRules, TheProjectCommandsAreNeverDisabled) {
  const int never[] = {
      kAddExternalSection,  kLinkProject,       kListOfContents, kCrossReference,  kPrintProject,
      kExportProjectNative, kExportProjectWord, kRebuildLinks,   kRenumberProject, kConvertNumbersInFile,
      kHeaderWindow,        kStandardsCheck,    kExecFile};
  for (const RuleCase& c : ruleCases())
    for (int id : never) EXPECT_TRUE(projectViewUpdate(id, c.state).state.enabled) << c.name << " " << id;
}

// The rule returns the id of a resource string, not the words. The router test on the view later
// shows the same command with the text taken from the loaded bundle.
TEST(ProjectViewRules, TheHeaderWindowCommandNamesWhatItWillDo) {
  SelectionState s;
  EXPECT_EQ(projectViewUpdate(kHeaderWindow, s).textString, kOpenHeaderWindowString);
  s.headerDocument = true;
  EXPECT_EQ(projectViewUpdate(kHeaderWindow, s).textString, kCloseHeaderWindowString);
}

// A command is deleted only when the command that triggers its removal is in the same menu. For
// instance, kLinkProject goes when kAddExternalSection is there too, but a menu holding
// kLinkProject and kConvertNumbersInFile loses neither. The expected lists also fix the order of
// the result.
TEST(ProjectViewRules, OpeningAMenuDeletesTheCommandsItsUpdatesRemove) {
  struct Case {
    std::vector<int> menu;
    std::vector<int> deleted;
  };
  const Case cases[] = {
      {{32819, kAddExternalSection, kLinkProject, kPrintProject}, {kLinkProject}},
      {{kRenumberProject, kConvertNumbersInFile}, {kConvertNumbersInFile}},
      {{kAddExternalSection, kLinkProject, kRenumberProject, kConvertNumbersInFile},
       {kLinkProject, kConvertNumbersInFile}},
      // Another menu keeps both, and a menu whose item was deleted before has nothing to lose.
      {{kLinkProject, kConvertNumbersInFile}, {}},
      {{kAddExternalSection, kRenumberProject}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(commandsDeletedOnMenuOpen(c.menu), c.deleted);
  // This predicate looks at the id alone and ignores which menu is opening, so it is true for the
  // commands that can be deleted and false for the one that causes it.
  EXPECT_TRUE(isDeletedOnMenuOpen(kLinkProject));
  EXPECT_TRUE(isDeletedOnMenuOpen(kConvertNumbersInFile));
  EXPECT_FALSE(isDeletedOnMenuOpen(kAddExternalSection));
}

// The language functions take the language shown first and the interface language last, so (1, 0)
// is French named in English and (0, 1) is English named in French.
TEST(ProjectViewRules, TheInformationItemsInBothInterfacesFitTheirBuffer) {
  EXPECT_EQ(languageItemText(0, 0), "Language: English");
  EXPECT_EQ(languageItemText(1, 0), "Language: French");
  EXPECT_EQ(languageItemText(0, 1), "Langue : Anglais");
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and the "a" of "ais" is one.
  EXPECT_EQ(languageItemText(1, 1), "Langue : Fran\xC3\xA7" "ais");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 0, 0), "Filtering: Both");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 1, 0), "Filtering: Private");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 2, 0), "Filtering: Public");
  // A mode outside the known values still yields a text: 7 reads the same as 2.
  EXPECT_EQ(filteringItemText(texttype::kStructured, 7, 0), "Filtering: Public");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 0, 1), "Filtrage : Les deux");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 1, 1), "Filtrage : Priv\xC3\xA9");
  EXPECT_EQ(filteringItemText(texttype::kStructured, 2, 1), "Filtrage : Public");
  // Filtering is shown for structured sections; the line-pair and external-file formats read "n/a"
  // whatever the mode.
  EXPECT_EQ(filteringItemText(texttype::kLinePair, 1, 0), "Filtering: n/a");
  EXPECT_EQ(filteringItemText(texttype::kExternalFile, 0, 1), "Filtrage : n/a");
  // Sweeps formats and modes beyond the valid ones as well, such as -1 and 255. The size must stay
  // strictly below the capacity to leave room for a terminating null, and it counts bytes, so an
  // accented letter in UTF-8 takes two.
  for (int ui : {0, 1}) {
    for (int language : {0, 1}) EXPECT_LT(languageItemText(language, ui).size(), kInformationTextCapacity);
    for (int format = -1; format <= 8; ++format)
      for (int mode : {0, 1, 2, 255})
        EXPECT_LT(filteringItemText(format, mode, ui).size(), kInformationTextCapacity) << format << " " << mode;
  }

  // 32884 and 32887 follow the current section, 32888 and 32889 the project.
  SelectionState s = sectionRow();
  // With these flags the section itself is French while the project stays English, so the section
  // and project items must differ. A line-pair section has no filtering, so its item reads "n/a"
  // although filterMode is 1.
  s.entry->format.flags = 0x81;
  s.filterMode = 1;
  EXPECT_EQ(projectViewUpdate(kSectionLanguage, s).state.text, "Language: French");
  EXPECT_EQ(projectViewUpdate(kProjectLanguage, s).state.text, "Language: English");
  EXPECT_EQ(projectViewUpdate(kSectionFiltering, s).state.text, "Filtering: n/a");
  EXPECT_EQ(projectViewUpdate(kProjectFiltering, s).state.text, "Filtering: Private");
  s.entry->desc.type = texttype::kStructured;  // a master is exported in the project's language
  EXPECT_EQ(projectViewUpdate(kSectionLanguage, s).state.text, "Language: English");
  EXPECT_EQ(projectViewUpdate(kSectionFiltering, s).state.text, "Filtering: Private");
  // The interface language chooses the words around the value and the project language chooses the
  // value, hence "Langue : " followed by the French name for French.
  s.interfaceLanguage = 1;
  s.projectLanguage = 1;
  EXPECT_EQ(projectViewUpdate(kProjectLanguage, s).state.text, "Langue : Fran\xC3\xA7" "ais");
  EXPECT_TRUE(projectViewUpdate(kProjectLanguage, s).state.enabled);
}

// ---- The shipped menus ----

void collect(const std::vector<strings::MenuItem>& items, std::set<int>& out) {
  // Walks the tree depth first and adds to the set it is given, so several menus can be gathered
  // into one. Popups add no id of their own, but their items are visited.
  for (const strings::MenuItem& item : items) {
    if (item.kind == strings::MenuItem::Kind::command) out.insert(item.id);
    collect(item.items, out);
  }
}

// The commands that head a popup of the menu: the first item of each popup, when a command.
void collectHeads(const std::vector<strings::MenuItem>& items, std::set<int>& out) {
  for (const strings::MenuItem& item : items) {
    if (item.kind != strings::MenuItem::Kind::popup) continue;
    // The emptiness test has to come first, since front() on an empty vector is undefined.
    if (!item.items.empty() && item.items.front().kind == strings::MenuItem::Kind::command)
      out.insert(item.items.front().id);
    collectHeads(item.items, out);
  }
}

// Both language bundles are checked against the same table of commands, so a command dropped from
// one translation's menus is caught with the language named in the trace.
TEST(ShippedProjectMenus, EveryCommandOfTheTableIsInTheMenusTheToolbarOrTheKeys) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language == 1 ? "French" : "English");
    strings::ResourceBundle b;
    ASSERT_EQ(b.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    const strings::Menu* project = b.menu(strings::ids::kProjectFrameMenu);
    const strings::Menu* context = b.menu(CVantorqPView::kContextMenuId);
    const strings::Toolbar* bar = b.toolbar(strings::ids::kMainToolbar);
    const strings::AcceleratorTable* keys = b.accelerators(strings::ids::kMainAccelerators);
    // The pointers are dereferenced from here on, so a missing resource must stop the test at this
    // point.
    ASSERT_TRUE(project && context && bar && keys);
    std::set<int> inMenus, heads, onBarOrKeys;
    collect(project->items, inMenus);
    collect(context->items, inMenus);
    collectHeads(project->items, heads);
    collectHeads(context->items, heads);
    // Toolbar buttons and keys share one set, because reaching a command by either is enough for
    // the check below.
    for (const strings::ToolButton& button : bar->buttons) onBarOrKeys.insert(button.commandId);
    for (const strings::Accelerator& key : keys->keys) onBarOrKeys.insert(key.commandId);
    for (int id : projectViewCommandIds()) EXPECT_TRUE(inMenus.count(id) || onBarOrKeys.count(id)) << id;
    // What the menus lose as they open is reached on the toolbar and by a key; its menus hold
    // the command that deletes it.
    for (const auto& [kept, deleted] :
         {std::pair{kAddExternalSection, kLinkProject}, std::pair{kRenumberProject, kConvertNumbersInFile}}) {
      EXPECT_TRUE(onBarOrKeys.count(deleted)) << deleted;
      // Keys are counted from the table itself because the set folds duplicates and could not tell
      // one key from two. Exactly one is expected.
      int keyed = 0;
      for (const strings::Accelerator& key : keys->keys) keyed += key.commandId == deleted ? 1 : 0;
      EXPECT_EQ(keyed, 1) << deleted;
      EXPECT_TRUE(inMenus.count(kept)) << kept;
    }
    // The commands with a popup result head their popups.
    for (int id : {kExportForWord, cmd::kResetFormat, cmd::kProjectItem}) EXPECT_TRUE(heads.count(id)) << id;
    // These captions are fetched by id when the header window command is updated, so no menu item
    // would reveal that one is missing. The ampersand marks the letter used as the keyboard
    // mnemonic.
    for (int id : {kOpenHeaderWindowString, kCloseHeaderWindowString}) {
      const std::string* text = b.strings().text(id);
      ASSERT_NE(text, nullptr) << id;
      EXPECT_NE(text->find('&'), std::string::npos) << id;
    }
  }
}

// ---- The table on a view ----

class Table : public ListViewProject {
 protected:
  // Writes a small bundle with one id, tab and text per line, holding the two header window
  // captions. The temporary stream is destroyed at the end of its statement, which closes and
  // flushes the file before load reads it.
  Table() {
    std::ofstream(dir / "b") << "32832\tOpen the &Header Window\n32833\tClose the &Header Window\n";
    EXPECT_EQ(bundle.load(dir / "b"), 0);
    headerPort = &standIn;
  }
  // Makes the shown view the router's target at view level; without this, router.update and
  // router.run would not reach its commands. Tests that supply their own handlers or header port
  // assign them before calling it.
  CVantorqPView& active() {
    CVantorqPView& v = shown();
    router.setTarget(CommandRouter::Level::view, &v.commands);
    return v;
  }
  HeaderWindowStandIn standIn;
};

// The handler set is filled by the four command groups and assigned before the view is made.
// Comparing the leftover ids with an empty list makes a failure print the commands that nobody
// handles.
TEST_F(Table, EveryCommandOfTheViewHasTheHandlerTheProgramGives) {
  // The handlers the program gives every view.
  testing::IdleSectionWindows windows;
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    return p;
  }()};
  SectionOperations sectionOperations(workspace, windows);
  ProjectViewHandlerSet given;
  sectionOperations.registerOn(given);
  SectionPrinting printing(workspace, windows);
  printing.registerOn(given);
  SectionExportCommands exporting(workspace, windows, windows);
  exporting.registerOn(given);
  SectionCopying copying(workspace, windows);
  copying.registerOn(given);
  handlers = &given;
  CVantorqPView& v = make();
  EXPECT_EQ(v.commandTable().commandsWithoutHandler(), std::vector<int>{});
}

TEST_F(Table, AHandlerGivenLaterRunsThroughTheRouter) {
  add("05100");
  std::vector<std::string> ran;
  ProjectViewHandlerSet set;
  // The handler receives the view it runs for, and recording that view's slot proves that the
  // right one was passed.
  set.set(kPrintProject,
          [&](CVantorqPView& shownBy) { ran.push_back("printing slot " + std::to_string(shownBy.slot())); });
  handlers = &set;
  CVantorqPView& v = active();
  EXPECT_TRUE(router.update(kPrintProject).enabled);
  EXPECT_TRUE(router.run(kPrintProject));
  EXPECT_EQ(ran, std::vector<std::string>{"printing slot " + std::to_string(slot)});

  // The rules never disable this command, so the result comes from the missing handler alone. Once
  // one is set directly on the view's table, the same command runs.
  EXPECT_FALSE(router.update(kExportProjectNative).enabled);
  EXPECT_FALSE(router.run(kExportProjectNative));
  EXPECT_TRUE(v.commandTable().setHandler(kExportProjectNative, [&] { ran.push_back("report"); }));
  EXPECT_TRUE(router.run(kExportProjectNative));
  EXPECT_EQ(ran.back(), "report");
  EXPECT_FALSE(v.commandTable().setHandler(32819, [] {}));  // not a command of the view
  EXPECT_FALSE(v.commands.knows(32819));
}

// This test supplies no handler for either command and selects no row, yet both are enabled and
// reach the dialogs, in the order they were run.
TEST_F(Table, AddingAnExternalSectionOrALinkRunsTheWindowsDialogsWithoutASection) {
  active();
  for (int id : {kAddExternalSection, kLinkProject}) {
    EXPECT_TRUE(router.update(id).enabled) << id;
    EXPECT_TRUE(router.run(id)) << id;
  }
  EXPECT_EQ(adding.log, (std::vector<std::string>{"external", "link"}));
}

TEST_F(Table, ACommandOnTheCurrentSectionDoesNothingWithoutOne) {
  frame.settings[1] = 1;
  const SectionHandle h = add("05100");
  add("05200");
  CVantorqPView& v = active();
  std::vector<std::string> ran;
  for (int id : {kStandardsCheck, kExecFile, kPrintSelected, cmd::kDocumentWidth})
    v.commandTable().setHandler(id, [&ran, id] { ran.push_back(std::to_string(id)); });

  // The division's heading: the rule allows the run modes, the dispatcher does not.
  ASSERT_EQ(v.selectRow(rowOf("05 " + kShownBullets), CVantorqPView::kLeftClick), 1);
  EXPECT_TRUE(router.update(kStandardsCheck).enabled);
  // The run still returns true: the command counts as handled even though its handler is held back
  // for lack of a current section. That is why the test looks at the ran list and not just at the
  // result.
  EXPECT_TRUE(router.run(kStandardsCheck));
  EXPECT_TRUE(router.run(kExecFile));
  EXPECT_TRUE(ran.empty());
  // Printing the selection is no command on the current section.
  EXPECT_TRUE(router.run(kPrintSelected));
  // 32801 is the id of kPrintSelected, the one command of the three that got through with a
  // heading selected.
  EXPECT_EQ(ran, std::vector<std::string>{"32801"});

  // Clicking a section row sets the filler's current section, after which the very command that
  // did nothing before reaches its handler.
  ASSERT_EQ(v.selectRow(rowOf("05100"), CVantorqPView::kLeftClick), 1);
  EXPECT_EQ(filler->currentSection, h);
  EXPECT_TRUE(router.run(kStandardsCheck));
  EXPECT_EQ(ran.back(), "32797");
  EXPECT_TRUE(isCurrentSectionCommand(cmd::kJustification));
  EXPECT_FALSE(isCurrentSectionCommand(kListOfContents));
}

TEST_F(Table, TheSelectionStateIsReadFromTheListTheStoreAndThePreferences) {
  frame.settings[1] = 1;
  const SectionHandle master = add("05500", texttype::kStructured, 0);
  SectionFields french{"05300"};
  french.languageFlags = 0x81;
  const SectionHandle twin = add(french);
  // The side table is indexed from zero while section numbers start at one, hence the subtraction.
  // Storing the twin's position here is what makes the state below report one twin, and the twin's
  // 0x81 flags make it French.
  store().sideTable(master).firstSuccessor[master.section() - 1] = twin.position();
  SectionFields retired{"05400"};
  retired.retired = true;
  add(retired);
  prefs.DefaultFiltertoPrivatePublic = 2;
  prefs.ViewHeaderSectionLayout = 1;
  CVantorqPView& v = active();

  ASSERT_EQ(v.selectRow(rowOf("05500"), CVantorqPView::kLeftClick), 1);
  SelectionState s = v.commandTable().selectionState();
  EXPECT_EQ(s.current, master);
  ASSERT_TRUE(s.entry);
  EXPECT_EQ(s.entry->desc.type, texttype::kStructured);
  EXPECT_EQ(s.twinCount, 1);
  EXPECT_TRUE(s.twinFrench);
  EXPECT_EQ(s.selectedDivision, -1);
  // The retired section is counted too: master, twin and retired make three.
  EXPECT_EQ(s.sectionCount, 3);
  EXPECT_EQ(s.filterMode, 2);
  EXPECT_TRUE(s.viewHeaderSectionLayout);
  EXPECT_FALSE(s.headerDocument);
  // The French twin in an English project: the English text still opens.
  EXPECT_FALSE(router.update(kEdit).enabled);  // greyed: no handler was given
  // The rule is asked directly with the state just read, since the router's answer above is masked
  // by the absent handler.
  EXPECT_TRUE(projectViewUpdate(kEdit, s).state.enabled);

  ASSERT_EQ(v.selectRow(rowOf("05 " + kShownBullets), CVantorqPView::kLeftClick), 1);
  s = v.commandTable().selectionState();
  EXPECT_TRUE(s.current.isNone());
  EXPECT_FALSE(s.entry);
  EXPECT_EQ(s.selectedDivision, 5);
  // Only the list's selection changes here, with no call to selectRow, so these two fields have to
  // come from the list's selection and not from the current section.
  list.selectOnly({1, 2});
  EXPECT_TRUE(v.commandTable().selectionState().severalSelected);
  EXPECT_TRUE(v.commandTable().selectionState().availableSectionSelected);
}

// Updating a command inside an UpdatePass must give the same answer as updating it alone. The test
// takes both for every command of the view, over single, mixed and empty selections.
TEST_F(Table, AnUpdatePassShowsWhatEachCommandShowsAlone) {
  frame.settings[1] = 1;
  add("05100");
  add("05200");
  const SectionHandle out = add("06100");
  // Puts the text of 06100 out in a data file, which makes that section unavailable. The path is
  // only stored as a value here.
  store().sideTable(out).text[out.section() - 1] = SectionTextOut::dataFile("/tmp/x");
  CVantorqPView& v = active();
  // Empty handlers for all commands keep a missing handler from disabling anything, so the
  // comparison is about the rules.
  for (int id : projectViewCommandIds()) v.commandTable().setHandler(id, [] {});
  const std::string heading05 = "05 " + kShownBullets;
  // The user's click on the first row, and more rows with Ctrl.
  const auto click = [&](std::vector<std::string> numbers) {
    std::vector<int> rows;
    for (const std::string& n : numbers) rows.push_back(rowOf(n));
    list.selectOnly(rows);
    if (!rows.empty()) v.selectRow(rows.front(), CVantorqPView::kLeftClick);
  };
  struct Case {
    std::vector<std::string> selected;
    bool printSection, copyToProject, retire;
  };
  // Printing a section needs one selected section, even one whose text is out. Retiring also needs
  // it to be available. Copying needs at least one available section among the rows, so 06100 with
  // 05200 passes on the strength of 05200.
  const Case cases[] = {
      {{"05100"}, true, true, true},
      {{"05100", "05200"}, false, true, false},
      {{"06100"}, true, false, false},  // its text is out
      {{"06100", "05200"}, false, true, false},
      {{heading05}, false, false, false},
      {{}, false, false, false},
      {{heading05, "05100", "05200", "06100"}, false, true, false},
  };
  // Reset after the setup so that only the reads made by the cases are counted.
  list.selectionReads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.selected));
    click(c.selected);
    std::map<int, CommandState> alone;
    // The separate answers have to be gathered before the pass is created. The pass then lasts to
    // the end of the loop body, so it is gone before the next case changes the selection.
    for (int id : projectViewCommandIds()) alone[id] = router.update(id);
    const CommandRouter::UpdatePass pass(router);
    for (int id : projectViewCommandIds()) {
      const CommandState inPass = router.update(id);
      EXPECT_EQ(inPass.enabled, alone[id].enabled) << id;
      EXPECT_EQ(inPass.checked, alone[id].checked) << id;
      EXPECT_EQ(inPass.text, alone[id].text) << id;
      EXPECT_EQ(inPass.popupEnabled, alone[id].popupEnabled) << id;
    }
    EXPECT_EQ(router.update(kPrintSection).enabled, c.printSection);
    EXPECT_EQ(router.update(kCopyToProject).enabled, c.copyToProject);
    EXPECT_EQ(router.update(kRetireSection).enabled, c.retire);
  }
  // Neither alone nor in a pass is the list asked row by row.
  EXPECT_EQ(list.selectionReads, 0);
}

// The retired section and the structured one sort ahead of 05200 by number, so finding 05200 shows
// that both were passed over in the search for a header to show.
TEST_F(Table, TheHeaderWindowOpensOnTheChosenSectionAndItsModesFollow) {
  SectionFields retired{"05100"};
  retired.retired = true;
  add(retired);
  add("05150", texttype::kStructured, 0);
  const SectionHandle native = add("05200");
  const SectionHandle external = add("05300", texttype::kExternalFile, state::kExternal);
  CVantorqPView& v = active();
  ProjectViewCommands& table = v.commandTable();

  // No current section: the first native, not retired section.
  EXPECT_EQ(table.headerSectionToShow(), native);
  EXPECT_EQ(router.update(kHeaderWindow).text, "Open the &Header Window");
  EXPECT_FALSE(router.update(kHeaderChangeMode).enabled);
  ASSERT_TRUE(router.run(kHeaderWindow));
  ASSERT_NE(v.headerDocument, nullptr);
  EXPECT_EQ(host.current, &v);
  const HeaderWindowStandIn::Window* window = standIn.find(v.headerDocument);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->shown, native);
  EXPECT_EQ(window->slot, slot);
  EXPECT_EQ(router.update(kHeaderWindow).text, "Close the &Header Window");
  EXPECT_TRUE(router.update(kHeaderChangeMode).enabled);
  EXPECT_TRUE(router.update(kHeaderResizeMode).enabled);
  ASSERT_TRUE(router.run(kHeaderChangeMode));
  EXPECT_TRUE(window->changeMode);
  EXPECT_FALSE(window->resizeMode);
  ASSERT_TRUE(router.run(kHeaderResizeMode));
  EXPECT_TRUE(window->resizeMode);
  // The preference is read at each update, so switching it takes effect without reopening the
  // window or selecting again.
  prefs.ViewHeaderSectionLayout = 1;
  EXPECT_FALSE(router.update(kHeaderChangeMode).enabled);
  prefs.ViewHeaderSectionLayout = 0;

  // The second time it closes.
  HeaderDocument* opened = v.headerDocument;
  ASSERT_TRUE(router.run(kHeaderWindow));
  EXPECT_EQ(v.headerDocument, nullptr);
  EXPECT_EQ(standIn.find(opened), nullptr);
  EXPECT_FALSE(router.update(kHeaderResizeMode).enabled);

  // An external-file section shows no header; another section shows its own.
  ASSERT_EQ(v.selectRow(filler->rowOfSection(external), CVantorqPView::kLeftClick), 1);
  // An external file as current section gives no handle at all; the search for the first native
  // section is not used as a fallback. The window still opens, showing nothing.
  EXPECT_TRUE(table.headerSectionToShow().isNone());
  ASSERT_TRUE(router.run(kHeaderWindow));
  EXPECT_TRUE(standIn.find(v.headerDocument)->shown.isNone());
  ASSERT_TRUE(router.run(kHeaderWindow));
  ASSERT_EQ(v.selectRow(filler->rowOfSection(native), CVantorqPView::kLeftClick), 1);
  EXPECT_EQ(table.headerSectionToShow(), native);

  // The result is a row and column: layout kind 1 has its controls in pane 0,3 and kind 2 in pane
  // 0,1.
  EXPECT_EQ(ProjectViewCommands::headerControlsPane(1), std::make_pair(0, 3));
  EXPECT_EQ(ProjectViewCommands::headerControlsPane(2), std::make_pair(0, 1));
}

TEST_F(Table, TheHeaderModesGoToTheControlsPaneOfTheWindowsLayout) {
  // A port that logs the pane each toggle is sent to, with a layout kind the test can change. It
  // hands out its own document, which lives as long as the double does.
  struct Recording final : HeaderWindowPort {
    HeaderDocument* openHeaderWindow(CVantorqPView&) override { return &document; }
    int headerLayoutKind(HeaderDocument*) override { return kind; }
    void toggleChangeMode(HeaderDocument*, int row, int column) override {
      log.push_back("change " + std::to_string(row) + "," + std::to_string(column));
    }
    void toggleResizeMode(HeaderDocument*, int row, int column) override {
      log.push_back("resize " + std::to_string(row) + "," + std::to_string(column));
    }
    HeaderDocument document;
    int kind = 2;
    std::vector<std::string> log;
  } recording;
  headerPort = &recording;
  add("05100");
  CVantorqPView& v = active();
  ASSERT_TRUE(router.run(kHeaderWindow));
  // False toggles the change mode and true the resize mode. The kind is altered between the calls
  // while the window stays open, so the log of 0,1 and then 0,3 shows that the layout is looked up
  // at each toggle.
  v.commandTable().toggleHeaderMode(false);
  recording.kind = 1;
  v.commandTable().toggleHeaderMode(true);
  EXPECT_EQ(recording.log, (std::vector<std::string>{"change 0,1", "resize 0,3"}));
  v.headerDocument = nullptr;  // the document is the double's
}

TEST_F(Table, OpeningTheExportMenusSetsTheLanguageAndFilteringOfTheExport) {
  SectionFields french{"05100"};
  french.languageFlags = 0x81;
  add(french);
  add("05200", texttype::kStructured, 0);
  // The project is French here too, so the first check alone cannot tell which source was used;
  // clearing the section's flags further down separates them.
  store().slot(slot).header->language = 1;
  prefs.DefaultFiltertoPrivatePublic = 1;
  CVantorqPView& v = active();
  ProjectViewCommands& table = v.commandTable();

  ASSERT_EQ(v.selectRow(rowOf("05100"), CVantorqPView::kLeftClick), 1);
  EXPECT_EQ(table.menuOpened(std::vector<int>{kExportForWord, kExportNative, kSectionLanguage}), std::vector<int>{});
  EXPECT_EQ(v.languageByte, 1);
  EXPECT_EQ(v.filterMode, 1);
  // With its flags cleared the section is English while the project stays French, so a language
  // byte of 0 must come from the section.
  store().getSectionRecord(filler->currentSection)->format.flags = 0;
  table.menuOpened(std::vector<int>{kExportForWord});
  EXPECT_EQ(v.languageByte, 0);
  // The project's export: the project's language.
  table.menuOpened(std::vector<int>{kExportProjectNative, kExportProjectWord, kProjectLanguage});
  EXPECT_EQ(v.languageByte, 1);
  // Another menu leaves the values alone.
  v.languageByte = 7;
  EXPECT_EQ(table.menuOpened(std::vector<int>{kAddExternalSection, kLinkProject}), std::vector<int>{kLinkProject});
  // The value 7 is neither language's number, so its survival shows that nothing was written.
  EXPECT_EQ(v.languageByte, 7);
}

// Moving a window should refresh the views of sections that have an open document. Of the two
// sections added, just one gets a document, and the count of its updates is the evidence.
TEST_F(Table, AMovedWindowUpdatesTheViewsOfOpenSectionsOnly) {
  struct Document final : SectionDocument {
    SectionHandle sectionHandle() const override { return {}; }
    SectionHandle reportHandle() const override { return {}; }
    SectionHandle editorTopicHandle() const override { return {}; }
    void closeDocument() override {}
    SectionDocumentView* firstView() override { return nullptr; }
    void updateAllViews() override { ++updates; }
    int updates = 0;
  };
  frame.settings[1] = 1;
  const SectionHandle open = add("05100");
  add("05200");
  Document document;
  store().setOpenSectionDocument(open, &document);
  CVantorqPView& v = active();
  v.commandTable().updateMovedSection();
  EXPECT_EQ(document.updates, 1);
  // Without rows nothing is looked at.
  PFileViewers bare(ListServices{&store(), &prefs, &notices, nullptr, {}}, nullptr, nullptr);
  bare.slot = slot;
  v.setFiller(&bare);
  v.commandTable().updateMovedSection();
  EXPECT_EQ(document.updates, 1);
  // The view points at a local filler until this line, so the fixture's own must be put back
  // before that local is destroyed. The store likewise has to drop its pointer to the local
  // document.
  v.setFiller(filler.get());
  store().clearOpenSectionDocument(open);
}

}  // namespace
}  // namespace zeq::ui
