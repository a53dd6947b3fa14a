/*
 * Keeps the command table of a project view: for a command id it works out whether the item is
 * enabled and what text it shows, and it runs the handler set for that id. Rules are free
 * functions that read one SelectionState snapshot, so projectViewUpdate needs no view.
 * ProjectViewCommands registers the table's ids with the view's command target, whose update and
 * run callbacks come back to update and run. Update takes a snapshot shared within one update
 * pass, applies the rule and then greys any command without a handler. Run looks up the handler
 * and refuses a current-section command when no section is current.
 */
#include "app/project_window/project_view_commands.hpp"

#include <algorithm>
#include <array>

#include "app/project_window/header_attribute_items.hpp"
#include "app/project_window/list_order.hpp"
#include "app/reports/list_of_contents.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/section_document.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui {

namespace {

using namespace cmd;

using Rule = ViewCommandUpdate (*)(const SelectionState&);

// Starting point of the rules below: fields other than enabled keep their defaults, and a rule
// that needs a text or a popup state sets it afterwards on the returned value.
ViewCommandUpdate enabledIf(bool on) {
  ViewCommandUpdate u;
  u.state.enabled = on;
  return u;
}

ViewCommandUpdate always(const SelectionState&) { return enabledIf(true); }

// Gives -1 when there is no current entry, so a rule can compare the format without testing the
// entry first.
std::int32_t textFormat(const SelectionState& s) { return s.entry ? s.entry->desc.type : -1; }
std::int32_t sectionClass(const SelectionState& s) { return s.entry ? s.entry->desc.state : -1; }

// Exactly one twin blocks retiring, while none or both allow it: twinCount 0 and 2 pass, 1 fails.
bool retireAllowed(const SelectionState& s) {
  return !s.severalSelected && s.available && s.notRetired && (s.twinCount == 0 || s.twinCount == 2);
}
// Two separate grounds: the section is retired and has no twins, or no link source was found for
// it. The second applies even to a section that is not retired.
bool restoreAllowed(const SelectionState& s) {
  return !s.severalSelected && s.available && ((!s.notRetired && s.twinCount == 0) || !s.linkSourceFound);
}

ViewCommandUpdate retire(const SelectionState& s) { return enabledIf(retireAllowed(s)); }
ViewCommandUpdate restore(const SelectionState& s) { return enabledIf(restoreAllowed(s)); }
// Picks one of the two tests by the retired flag, so it can differ from the plain restore command.
// A section that is not retired, has one twin and has no link source enables restore, but here
// only retireAllowed is asked and the item is disabled.
ViewCommandUpdate retireOrRestore(const SelectionState& s) {
  if (s.severalSelected) return enabledIf(false);
  return enabledIf(s.notRetired ? retireAllowed(s) : restoreAllowed(s));
}

// The order of the tests matters: an external entry is decided by its own file description before
// any division is looked at. A negative selectedDivision means that no division is selected.
ViewCommandUpdate printSelected(const SelectionState& s) {
  if (s.entry && s.entry->isExternal()) return enabledIf(s.entry->desc.externalFilePrints());
  // With neither a section nor a division selected there is nothing to print.
  if (s.selectedDivision < 0) return enabledIf(s.entry.has_value());
  // The division of external sections cannot be printed as a whole. The text for a whole division
  // is set only past this point, so in the other cases the item's text is left alone.
  if (s.selectedDivision == kExternalDivision) return enabledIf(false);
  ViewCommandUpdate u = enabledIf(true);
  u.state.text = s.interfaceLanguage == 0 ? "Entire Division" : "Division total";
  return u;
}

// With exactly one twin the edit opens toward the language the twin lacks.
bool twinInOtherLanguage(const SelectionState& s) { return s.projectLanguage == 0 ? s.twinFrench : !s.twinFrench; }

// A section without twins can be edited in any format. With one twin it must be structured and the
// twin must be in the language that is not the project's: for project language 0, a French twin
// enables this command and an English one enables editOtherLanguage instead. Two twins disable
// both.
ViewCommandUpdate edit(const SelectionState& s) {
  if (s.severalSelected || !s.notRetired) return enabledIf(false);
  if (!s.available || s.twinCount == 0) return enabledIf(true);
  return enabledIf(textFormat(s) == texttype::kStructured && s.twinCount == 1 && twinInOtherLanguage(s));
}

// Counterpart of edit for the language that is not the project's. It is limited to structured
// sections, and with one twin it takes the opposite answer from twinInOtherLanguage, so the two
// commands are not both enabled for a single twin.
ViewCommandUpdate editOtherLanguage(const SelectionState& s) {
  if (s.severalSelected || !s.notRetired) return enabledIf(false);
  if (!s.available || textFormat(s) == texttype::kExternalFile) return enabledIf(false);
  if (textFormat(s) != texttype::kStructured) return enabledIf(false);
  if (s.twinCount == 0) return enabledIf(true);
  return enabledIf(s.twinCount == 1 && !twinInOtherLanguage(s));
}

// The popup state depends only on the selection and is set apart from enabled, so the popup can be
// open to use while the item itself is disabled for its format.
ViewCommandUpdate exportForWord(const SelectionState& s) {
  ViewCommandUpdate u = enabledIf(false);
  u.state.popupEnabled = !s.severalSelected && s.available;
  const std::int32_t format = textFormat(s);
  if (format == texttype::kLinePair || format == texttype::kStructured) {
    u.state.enabled = true;
  } else if (format == texttype::kExternalFile) {
    u.state.text = "External File";
    // The entry is read without a test because textFormat returns this format only from an
    // existing entry.
    u.state.enabled = s.entry->desc.externalFileExports();
  }
  return u;
}

ViewCommandUpdate exportNative(const SelectionState& s) {
  const std::int32_t format = textFormat(s);
  return enabledIf(format == texttype::kLinePair || format == texttype::kStructured);
}

ViewCommandUpdate copyToProject(const SelectionState& s) { return enabledIf(s.availableSectionSelected); }

// Serves both the whole section and the page range. A selected division disables it, since that
// case belongs to printSelected.
ViewCommandUpdate printSection(const SelectionState& s) {
  return enabledIf(s.entry && !s.severalSelected && sectionClass(s) != state::kExternal && s.selectedDivision < 0);
}

// Shared by the change and resize modes: both need at least one section in the project, a header
// window that is really open, and the header section layout preference switched off.
ViewCommandUpdate headerMode(const SelectionState& s) {
  return enabledIf(s.sectionCount > 0 && s.headerDocument && !s.viewHeaderSectionLayout);
}

// Gives a string id instead of a text. ProjectViewCommands::update turns it into words when the
// view has a string bundle.
ViewCommandUpdate headerWindow(const SelectionState& s) {
  ViewCommandUpdate u = enabledIf(true);
  u.textString = s.headerDocument ? kCloseHeaderWindowString : kOpenHeaderWindowString;
  return u;
}

// Also guarantees an entry when it returns true, which renumberSection relies on.
bool titlesAllowed(const SelectionState& s) {
  const std::int32_t format = textFormat(s);
  return !s.severalSelected && s.notRetired && s.available && s.entry && format != texttype::kStructured &&
         format != texttype::kExternalFile;
}
ViewCommandUpdate uppercaseTitles(const SelectionState& s) { return enabledIf(titlesAllowed(s)); }
ViewCommandUpdate renumberSection(const SelectionState& s) {
  // The order of the operands is needed: titlesAllowed is false without an entry, and the short
  // circuit then keeps the dereference from being reached.
  return enabledIf(titlesAllowed(s) && !s.entry->isListOfContents());
}

// For items that only display a value. They stay enabled in update because the constructor gives
// them a handler that does nothing; without one they would be greyed.
ViewCommandUpdate information(std::string text) {
  ViewCommandUpdate u = enabledIf(true);
  u.state.text = std::move(text);
  return u;
}
// Falls back to the project language when no section is current, so the item still has a language
// to show.
ViewCommandUpdate sectionLanguage(const SelectionState& s) {
  const int language = s.entry ? sectionExportLanguage(*s.entry, s.projectLanguage) : s.projectLanguage;
  return information(languageItemText(language, s.interfaceLanguage));
}
ViewCommandUpdate projectLanguage(const SelectionState& s) {
  return information(languageItemText(s.projectLanguage, s.interfaceLanguage));
}
// Without a current entry the format is -1, and filteringItemText then shows n/a.
ViewCommandUpdate sectionFiltering(const SelectionState& s) {
  return information(filteringItemText(textFormat(s), s.filterMode, s.interfaceLanguage));
}
// Passes the structured format on purpose, because filteringItemText names the filter mode for
// that format alone.
ViewCommandUpdate projectFiltering(const SelectionState& s) {
  return information(filteringItemText(texttype::kStructured, s.filterMode, s.interfaceLanguage));
}

// The input borrows pointers into s, so it must not be kept beyond this call. A retired section is
// passed as not available.
ViewCommandUpdate attributeItem(int id, const SelectionState& s) {
  HeaderAttributeInput in;
  in.entry = s.entry ? &*s.entry : nullptr;
  in.project = &s.projectLayout;
  in.available = s.available && s.notRetired;
  in.severalSelected = s.severalSelected;
  in.interfaceLanguage = s.interfaceLanguage;
  ViewCommandUpdate u;
  u.state = headerAttributeUpdate(id, in);
  return u;
}

// A Rule is a plain function pointer that receives no id. Making the id a template argument gives
// each attribute command its own function that fits the table.
template <int Id>
ViewCommandUpdate attribute(const SelectionState& s) {
  return attributeItem(Id, s);
}

// One row of the table. With onCurrentSection set, run refuses the command while no section is
// current; the flag has no part in the enabled state.
struct Entry {
  int id;
  Rule rule;
  bool onCurrentSection;
};

// The table, in id order.
constexpr Entry kTable[] = {
    {kAddExternalSection, always, false},
    {kRetireSection, retire, true},
    {kHeaderChangeMode, headerMode, false},
    {kListOfContents, always, false},
    {kCrossReference, always, false},
    {kPrintProject, always, false},
    {kStandardsCheck, always, true},
    {kSpellCheck, always, true},
    {kGlobalReplace, always, true},
    // The selected sections or the selected division: not the current section.
    {kPrintSelected, printSelected, false},
    {kDropSpecNotes, always, true},
    {kDropOptions, always, true},
    {kReformat, always, true},
    {kRenumberInEditor, always, true},
    {kSeparateYes, always, true},
    {kUnseparate, always, true},
    {kSeparateNo, always, true},
    {kExecFile, always, true},
    {kEdit, edit, true},
    {kEditOtherLanguage, editOtherLanguage, true},
    {kRestoreSection, restore, true},
    {kRetireOrRestore, retireOrRestore, true},
    {kExportForWord, exportForWord, true},
    {kCopyToProject, copyToProject, false},
    {kPrintSection, printSection, true},
    {kPrintPageRange, printSection, true},
    {kExportProjectNative, always, false},
    {kExportProjectWord, always, false},
    {kRebuildLinks, always, false},
    {kHeaderResizeMode, headerMode, false},
    {kExportNative, exportNative, true},
    {kHeaderWindow, headerWindow, false},
    {cmd::kResetFormat, attribute<cmd::kResetFormat>, true},
    {cmd::kDocumentWidth, attribute<cmd::kDocumentWidth>, true},
    {cmd::kFont, attribute<cmd::kFont>, true},
    {cmd::kFontSize, attribute<cmd::kFontSize>, true},
    {cmd::kJustification, attribute<cmd::kJustification>, true},
    {cmd::kTabs, attribute<cmd::kTabs>, true},
    {kUppercaseTitles, uppercaseTitles, true},
    {kRenumberSection, renumberSection, true},
    {kRenumberProject, always, false},
    {kConvertNumbersInFile, always, false},
    {cmd::kHeight, attribute<cmd::kHeight>, true},
    {cmd::kLayout, attribute<cmd::kLayout>, true},
    {cmd::kWidth, attribute<cmd::kWidth>, true},
    {cmd::kUnderline, attribute<cmd::kUnderline>, true},
    {cmd::kProjectItem, attribute<cmd::kProjectItem>, true},
    {cmd::kAltTitleItem, attribute<cmd::kAltTitleItem>, true},
    {cmd::kSectionItem, attribute<cmd::kSectionItem>, true},
    {cmd::kNumberItem, attribute<cmd::kNumberItem>, true},
    {cmd::kPageItem, attribute<cmd::kPageItem>, true},
    {cmd::kDateItem, attribute<cmd::kDateItem>, true},
    {cmd::kResetOption, attribute<cmd::kResetOption>, true},
    {kLinkProject, always, false},
    {kSectionFiltering, sectionFiltering, false},
    {kSectionLanguage, sectionLanguage, false},
    {kProjectLanguage, projectLanguage, false},
    {kProjectFiltering, projectFiltering, false},
};

// The ids alone, built at compile time from kTable so that the two cannot drift apart. It feeds
// the order check, the registration loops and projectViewCommandIds.
constexpr std::array<int, std::size(kTable)> kIds = [] {
  std::array<int, std::size(kTable)> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kTable[i].id;
  return ids;
}();
// The binary search in find needs ascending ids. A row added in the wrong place stops the build
// here instead of making lookups miss.
static_assert(std::is_sorted(kIds.begin(), kIds.end()));

// lower_bound returns the first row whose id is not below the one sought, which may be a different
// id or the end, so both are tested before the row is used. Returns null for an id outside the
// table.
const Entry* find(int id) {
  const auto it =
      std::lower_bound(std::begin(kTable), std::end(kTable), id, [](const Entry& e, int v) { return e.id < v; });
  return it != std::end(kTable) && it->id == id ? &*it : nullptr;
}

// The command whose update deletes another from the menu it refreshes.
struct Deletion {
  int trigger;
  int deleted;
};
// Each pair reads trigger first, then the command that is deleted.
constexpr std::array<Deletion, 2> kDeletions{
    {{kAddExternalSection, kLinkProject}, {kRenumberProject, kConvertNumbersInFile}}};

}  // namespace

// An id without a row counts as enabled; only ids in the table are ever restricted by a rule.
ViewCommandUpdate projectViewUpdate(int id, const SelectionState& s) {
  const Entry* e = find(id);
  return e ? e->rule(s) : enabledIf(true);
}

std::span<const int> projectViewCommandIds() { return kIds; }

// False for an id outside the table.
bool isCurrentSectionCommand(int id) {
  const Entry* e = find(id);
  return e && e->onCurrentSection;
}

// Both halves of a pair must be in the menu. A menu with kRenumberProject and
// kConvertNumbersInFile yields kConvertNumbersInFile; a menu with only one of them yields nothing.
std::vector<int> commandsDeletedOnMenuOpen(std::span<const int> commandsInMenu) {
  std::vector<int> out;
  for (const Deletion& d : kDeletions)
    if (std::find(commandsInMenu.begin(), commandsInMenu.end(), d.trigger) != commandsInMenu.end() &&
        std::find(commandsInMenu.begin(), commandsInMenu.end(), d.deleted) != commandsInMenu.end())
      out.push_back(d.deleted);
  return out;
}

// Tells whether the id can be deleted at all, whatever the menu holds; commandsDeletedOnMenuOpen
// decides for a given menu.
bool isDeletedOnMenuOpen(int id) {
  return std::any_of(kDeletions.begin(), kDeletions.end(), [id](const Deletion& d) { return d.deleted == id; });
}

std::string languageItemText(int language, int interfaceLanguage) {
  if (interfaceLanguage == 0) return std::string("Language: ") + (language == 0 ? "English" : "French");
  // The literal is split because a hex escape takes in every hex digit that follows it: joined
  // together, the a of "ais" would become part of the escape.
  return std::string("Langue : ") + (language == 0 ? "Anglais" : "Fran\xC3\xA7" "ais");
}

// Only structured sections have a filter mode to name. Mode 0 is both and 1 is private; any other
// value reads as public, a word that is the same in both interface languages.
std::string filteringItemText(int textFormat, int filterMode, int interfaceLanguage) {
  const bool french = interfaceLanguage != 0;
  std::string text = french ? "Filtrage : " : "Filtering: ";
  if (textFormat != texttype::kStructured) return text + "n/a";
  if (filterMode == 0) return text + (french ? "Les deux" : "Both");
  if (filterMode == 1) return text + (french ? "Priv\xC3\xA9" : "Private");
  return text + "Public";
}

// A structured section follows the project's language, while any other format goes by the language
// of the section itself.
int sectionExportLanguage(const SectionEntry& e, int projectLanguage) {
  if (e.desc.type == texttype::kStructured) return projectLanguage;
  return e.isFrench() ? 1 : 0;
}

// Takes the first successor if its low 12 bits are set, otherwise the second. The handle is
// rebuilt from those bits and the slot of h, counted from zero in the upper four: slot 3 and word
// 0x0025 give (2 << 12) | 0x025 = 0x2025. The section number of h must be at least 1, as it
// indexes the side table less one. Returns null when the twin is not loaded.
const SectionEntry* onlyTwinOf(ZEQPIO& store, SectionHandle h) {
  const DivisionSideTable& side = store.sideTable(h);
  const auto i = static_cast<std::size_t>(h.section() - 1);
  const std::uint16_t first = side.firstSuccessor[i];
  const std::uint16_t word = (first & 0x0FFF) != 0 ? first : side.secondSuccessor[i];
  const SectionHandle twin(static_cast<std::uint16_t>(((h.slot() - 1) << 12) | (word & 0x0FFF)));
  return store.isLoadedSectionHandle(twin) ? store.getSectionRecord(twin) : nullptr;
}

// ---- The table on a view ----

ProjectViewCommands::ProjectViewCommands(ProjectCommandsView& view, const ProjectViewHandlerSet* later) : view_(view) {
  // Registration comes for the whole table, with or without handlers, so that a command nobody
  // handles still gets an update and is shown greyed.
  for (int id : kIds) registerCommand(id);
  setHandler(kHeaderWindow, [this] { toggleHeaderWindow(); });
  setHandler(kHeaderChangeMode, [this] { toggleHeaderMode(false); });
  setHandler(kHeaderResizeMode, [this] { toggleHeaderMode(true); });
  for (int id : kIds)
    if (isHeaderAttributeCommand(id)) setHandler(id, [this, id] { resetAttribute(id); });
  // The information items only show their texts.
  for (int id : {kSectionFiltering, kSectionLanguage, kProjectLanguage, kProjectFiltering}) setHandler(id, [] {});
  // Done last so that a handler from the caller replaces a built-in one for the same id. The view
  // to work on is asked for at each run, not stored here.
  if (later)
    for (const auto& entry : later->handlers())
      setHandler(entry.first, [this, handler = entry.second] { handler(view_.handlerView()); });
}

// Both callbacks hold this object's address, so it must stay alive and in place for as long as the
// target may call them.
void ProjectViewCommands::registerCommand(int id) {
  view_.commandTarget().add(id, [this, id] { run(id); }, [this, id](CommandState& state) { state = update(id); });
}

// Refuses ids outside the table. An empty handler removes the present one, which greys the command
// at its next update.
bool ProjectViewCommands::setHandler(int id, Handler handler) {
  if (!find(id)) return false;
  if (handler)
    handlers_[id] = std::move(handler);
  else
    handlers_.erase(id);
  return true;
}

std::vector<int> ProjectViewCommands::commandsWithoutHandler() const {
  std::vector<int> out;
  for (int id : kIds)
    if (!hasHandler(id)) out.push_back(id);
  return out;
}

// Fills the snapshot in stages and returns early when a stage has nothing to read. Without a list
// filler only the preferences, the header state and the section selection are set; without a
// loaded current section the project values are added but entry stays empty.
SelectionState ProjectViewCommands::selectionState() const {
  SelectionState s;
  const SystemPreferences& prefs = view_.commandPreferences();
  ZEQPIO& store = view_.commandStore();
  s.interfaceLanguage = prefs.interfaceLanguage != 0 ? 1 : 0;
  s.filterMode = prefs.DefaultFiltertoPrivatePublic;
  s.viewHeaderSectionLayout = prefs.ViewHeaderSectionLayout != 0;
  HeaderDocument* const document = view_.shownHeaderDocument();
  // A document pointer alone is not enough: its window must exist too, or the header item would
  // offer to close a window that is not there.
  s.headerDocument = document && view_.headerWindow().headerWindowExists(document);
  s.severalSelected = view_.hasSeveralSelected();
  s.availableSectionSelected = view_.isSectionSelectable(true, nullptr, 1) > 0;
  const PFileViewers* filler = view_.listFiller();
  if (!filler) return s;
  const int slot = filler->slot;
  s.projectLanguage = filler->projectLanguage() != 0 ? 1 : 0;
  // The slot range is tested before the store is asked. Missing division records are skipped in
  // the sum, so counts of 4, none and 7 give 11.
  if (slot >= 1 && slot <= ZEQPIO::kSlots && store.checkSlot(slot) == 0) {
    const DivisionTable& divisions = *store.slot(slot).divisions;
    for (int d = 1; d <= divisions.count; ++d)
      if (const auto& record = divisions.records[static_cast<std::size_t>(d - 1)]) s.sectionCount += record->count;
  }
  // The filler's division counts only while a heading row is selected; -1 tells the print rules
  // that there is none.
  s.selectedDivision = view_.headingRowSelected() ? filler->selectedDivision : -1;
  s.available = filler->sectionAvailable != 0;
  s.notRetired = filler->notRetired != 0;
  s.twinCount = filler->twinCount;
  const SectionHandle h = filler->currentSection;
  if (h.isNone() || !store.isLoadedSectionHandle(h)) {
    s.projectLayout = projectLayoutOf(store, slot);
    return s;
  }
  s.current = h;
  s.entry = *store.getSectionRecord(h);
  // Computed from the section each time: the pair never belongs to an earlier selection.
  s.projectLayout = projectLayoutOf(store, h.slot());
  SectionHandle source;
  s.linkSourceFound = store.findLinkSource(h, source) != 0;
  // The twin's language is looked up only for a single twin, the one case in which the edit rules
  // read twinFrench.
  if (s.twinCount == 1) {
    const SectionEntry* twin = onlyTwinOf(store, h);
    s.twinFrench = twin && twin->isFrench();
  }
  return s;
}

// Saves rebuilding the snapshot for each command of one update pass. The first command in pass 7
// computes it, the others reuse it, and pass 8 computes it anew. Pass 0 is never reused, so a call
// outside a numbered pass sees the present selection. The reference holds only until the next
// recomputation.
const SelectionState& ProjectViewCommands::passState() const {
  const std::uint64_t pass = view_.commandUpdatePass();
  if (!passState_ || pass == 0 || pass != statePass_) {
    passState_ = selectionState();
    statePass_ = pass;
  }
  return *passState_;
}

// A string id given by the rule overrides the rule's own text, but only if the bundle has that
// string. The handler test comes last so that no rule can enable a command that has nothing to
// run.
CommandState ProjectViewCommands::update(int id) const {
  const ViewCommandUpdate u = projectViewUpdate(id, passState());
  CommandState state = u.state;
  if (const strings::StringBundle* texts = view_.commandStrings(); u.textString != 0 && texts)
    if (const std::string* text = texts->text(u.textString)) state.text = *text;
  // Greyed until the part that does the work gives its handler.
  if (!hasHandler(id)) state.enabled = false;
  return state;
}

// Returns false if there is no handler, or if the command needs a current section and the list has
// none. Handlers of such commands may therefore count on a filler with a current section, though
// not on that section being loaded.
bool ProjectViewCommands::run(int id) {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  const PFileViewers* filler = view_.listFiller();
  if (isCurrentSectionCommand(id) && (!filler || filler->currentSection.isNone())) return false;
  // A copy: the handler may replace itself.
  const Handler handler = it->second;
  handler();
  return true;
}

// Works from a fresh snapshot, not the shared one, so the export choice matches the selection at
// the moment of opening. The section's language is used only if the menu holds kExportForWord and
// a section is current; otherwise the project's is stored.
std::vector<int> ProjectViewCommands::menuOpened(std::span<const int> commandsInMenu) {
  const auto holds = [&](int id) {
    return std::find(commandsInMenu.begin(), commandsInMenu.end(), id) != commandsInMenu.end();
  };
  // What the export commands read: the language and the filtering of the export.
  if (holds(kExportForWord) || holds(kProjectLanguage)) {
    const SelectionState s = selectionState();
    view_.setExportChoice(s.filterMode, holds(kExportForWord) && s.entry
                                            ? sectionExportLanguage(*s.entry, s.projectLanguage)
                                            : s.projectLanguage);
  }
  return commandsDeletedOnMenuOpen(commandsInMenu);
}

// Goes through all rows of the list and refreshes the views of each section that has a document,
// not just one section. Heading rows are skipped, as they stand for no section.
void ProjectViewCommands::updateMovedSection() {
  PFileViewers* filler = view_.listFiller();
  if (!filler || !filler->list()) return;
  ZEQPIO& store = view_.commandStore();
  for (int row = 0; row < filler->rowCount(); ++row) {
    const RowKey key = filler->rowKey(row);
    if (key.isHeading()) continue;
    const SectionHandle h = key.handleIn(filler->slot);
    if (SectionDocument* document = store.openSectionDocument(h)) document->updateAllViews();
  }
}

// ---- The header window ----

SectionHandle ProjectViewCommands::headerSectionToShow() const {
  // A loaded current section is used unless it is an external file, which gives none with no
  // search for another. Only when no loaded section is current does the first match of the filter
  // in the view's slot take its place.
  ZEQPIO& store = view_.commandStore();
  const PFileViewers* filler = view_.listFiller();
  const SectionHandle current = filler ? filler->currentSection : SectionHandle::none();
  if (current.isNone() || !store.isLoadedSectionHandle(current)) {
    const int slot = view_.slot();
    if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0) return SectionHandle::none();
    SectionFilter filter;
    filter.clear();
    filter.add(texttype::kLinePair, 12, 255, 0);
    return store.findFirstSection(slot, true, filter);
  }
  if (store.getSectionRecord(current)->desc.type == texttype::kExternalFile) return SectionHandle::none();
  return current;
}

void ProjectViewCommands::toggleHeaderWindow() {
  // The shown document is cleared after its window is closed, so the next call takes the opening
  // path.
  if (HeaderDocument* document = view_.shownHeaderDocument()) {
    view_.headerWindow().closeHeaderWindow(document);
    view_.setShownHeaderDocument(nullptr);
    return;
  }
  view_.openHeaderDocument();
}

// Row and column of the pane with the controls: always row 0, with column 1 for layout kind 2 and
// column 3 for any other kind.
std::pair<int, int> ProjectViewCommands::headerControlsPane(int layoutKind) { return {0, layoutKind == 2 ? 1 : 3}; }

// Does nothing unless the shown document still has a window, since the layout kind that locates
// the pane is read from it.
void ProjectViewCommands::toggleHeaderMode(bool resize) {
  HeaderDocument* document = view_.shownHeaderDocument();
  HeaderWindowPort& header = view_.headerWindow();
  if (!document || !header.headerWindowExists(document)) return;
  const auto [row, column] = headerControlsPane(header.headerLayoutKind(document));
  if (resize)
    header.toggleResizeMode(document, row, column);
  else
    header.toggleChangeMode(document, row, column);
}

void ProjectViewCommands::resetAttribute(int id) {
  // The filler is used without a test because run has already refused the command when the filler
  // or its current section is missing. Calling this by another way needs the same check first.
  const SectionHandle h = view_.listFiller()->currentSection;
  ZEQPIO& store = view_.commandStore();
  if (!store.isLoadedSectionHandle(h)) return;
  resetHeaderAttribute(store, h, id, projectLayoutOf(store, h.slot()));
}

}  // namespace zeq::ui
