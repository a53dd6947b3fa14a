/*
 * Carries five pages of control values from the preferences block to the sheet and, on OK, back
 * again. The constructor fills values_ through each page's load, the user's edits change those
 * maps, and applyOnOk passes each map to the same page's apply with a copy of the block. The small
 * helpers share one convention: -1 stands for a missing control or a group with no button on, and
 * the two store helpers leave the field alone when they meet it. Control ids are unique only
 * within a page: 1018 is auto-save on the first page and retired sections on the third, so a
 * page's values must never reach another page's apply.
 */
#include "dialogs/system_property_sheet.hpp"

#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace prefmap {

PreferenceControl check(int id) { return {id, ControlKind::check, {}}; }
PreferenceControl radio(int id, std::vector<int> buttons) { return {id, ControlKind::radio, std::move(buttons)}; }
int checked(int value) { return value != 0 ? 1 : 0; }

// A missing control and a radio group with no button on both come out as -1, so callers treat the
// two alike.
int valueOf(const ControlValues& v, int id) {
  const auto it = v.find(id);
  return it == v.end() ? -1 : it->second;
}

// With a count of 3, a stored 2 stays 2 while 3 and -7 both give -1. Where the page writes back
// through storeIndex, that -1 leaves the odd stored value in place.
int asIndex(int value, std::size_t count) { return value >= 0 && static_cast<std::size_t>(value) < count ? value : -1; }

// Only the lower end is tested here: the index is stored as it comes, so it must already fit the
// group's button list.
void storeIndex(const ControlValues& v, int id, int& field) {
  if (const int index = valueOf(v, id); index >= 0) field = index;
}

// Any positive value is stored as 1. A stored 5 is therefore loaded as checked and becomes 1 on
// OK, even when the user did not touch the box.
void storeCheck(const ControlValues& v, int id, int& field) {
  if (const int value = valueOf(v, id); value >= 0) field = value != 0 ? 1 : 0;
}

// The pair does not keep unknown values: a stored 2 goes to index 1 and back to 2, a stored 0 goes
// to -1 and back to 0, but a stored 7 also goes to -1 and comes back as 0.
int newLayoutIndex(int value) { return value == 1 || value == 2 ? value - 1 : -1; }
int newLayoutOf(int index) { return index == 0 ? 1 : index == 1 ? 2 : 0; }
// The -1 has to be caught before asIndex, which would turn it into a group with no button on.
int viewLanguageIndex(int value) { return value == -1 ? 0 : asIndex(value, 2); }

void sendProjectSettingChanged(messages::MessageBus* bus) {
  if (!bus) return;
  messages::Message m;
  m.id = messages::kProjectSettingChanged;
  m.payload = messages::SettingChange{0, 0};
  bus->send(m);
}

}  // namespace prefmap

namespace {

using Prefs = SystemPreferences;
using namespace prefmap;
// Used where the raw value is needed, -1 included, instead of a store helper that skips it.
const auto get = valueOf;

// The groups' buttons: the first carries the group's id.
const std::vector<int> kLanguageButtons{1090, 1091};
// The position of the third button, 2, is also the value that newProjectSettingsOf writes for it,
// so the order of this list is part of the stored format.
const std::vector<int> kNewProjectSettingsButtons{1245, 1246, sheet_ids::kSystemDefaultsButton};
const std::vector<int> kFilterButtons{1087, 1097, 1098};
const std::vector<int> kEditorButtons{1077, 1078};
const std::vector<int> kHeaderViewButtons{1081, 1082};
const std::vector<int> kNewLanguageButtons{1085, 1086};
const std::vector<int> kNewLayoutButtons{1088, 1089};
const std::vector<int> kViewLanguageButtons{1079, 1080};

// "OpenProjectWithSavedProperties": index 0 and 1 as they are, anything else the data source.
int newProjectSettingsOf(int index) { return index == 0 || index == 1 ? index : 2; }

// Its auto-save box, 1018, is also read directly by applyOnOk, which needs it before apply
// replaces the old setting.
class SystemPage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SystemPPSystem"; }
  int templateId() const override { return sheet_ids::kSystemPage; }
  // The list is built on the first call and then kept, which is what makes returning a reference
  // valid.
  const std::vector<PreferenceControl>& controls() const override {
    static const std::vector<PreferenceControl> c{check(1016), check(1017), radio(1090, kLanguageButtons),
                                                  radio(1245, kNewProjectSettingsButtons), check(1018)};
    return c;
  }
  // The language group always shows a button: any value other than 0 selects the second one, and
  // OK then stores it as 1.
  ControlValues load(const Prefs& p) const override {
    return {{1016, checked(p.OpenLastProject)},
            {1017, checked(p.OpenProjectMaximised)},
            {1090, p.interfaceLanguage != 0 ? 1 : 0},
            {1245, asIndex(p.OpenProjectWithSavedProperties, 3)},
            {1018, checked(p.AutoSaveSectionEdits)}};
  }
  void apply(const ControlValues& v, Prefs& p) const override {
    storeCheck(v, 1016, p.OpenLastProject);
    storeCheck(v, 1017, p.OpenProjectMaximised);
    storeIndex(v, 1090, p.interfaceLanguage);
    // Unlike storeIndex, this writes even when no button is on: a stored 7 loads as -1 and is
    // written back as 2.
    p.OpenProjectWithSavedProperties = newProjectSettingsOf(get(v, 1245));
    storeCheck(v, 1018, p.AutoSaveSectionEdits);
  }
};

class ProjectPage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SystemPPProject"; }
  int templateId() const override { return sheet_ids::kProjectPage; }
  const std::vector<PreferenceControl>& controls() const override {
    static const std::vector<PreferenceControl> c{radio(1087, kFilterButtons),
                                                  radio(1077, kEditorButtons),
                                                  radio(1081, kHeaderViewButtons),
                                                  check(1027),
                                                  check(1025),
                                                  radio(1085, kNewLanguageButtons),
                                                  radio(1088, kNewLayoutButtons)};
    return c;
  }
  // The counts given to asIndex are the lengths of the button lists above. A list that gains a
  // button needs its count raised here, or the new index would load as no button on.
  ControlValues load(const Prefs& p) const override {
    return {{1087, asIndex(p.DefaultFiltertoPrivatePublic, 3)},
            {1077, asIndex(p.DefaultProjectEditor, 2)},
            {1081, asIndex(p.ViewHeaderSectionLayout, 2)},
            {1027, checked(p.AutoOpenHeaderWindow)},
            {1025, checked(p.PrintAllSeparatorPages)},
            {1085, asIndex(p.DefaultNewProjectLanguage, 2)},
            {1088, newLayoutIndex(p.DefaultNewProjectHeaderLayout)}};
  }
  void apply(const ControlValues& v, Prefs& p) const override {
    storeIndex(v, 1087, p.DefaultFiltertoPrivatePublic);
    storeIndex(v, 1077, p.DefaultProjectEditor);
    storeIndex(v, 1081, p.ViewHeaderSectionLayout);
    storeCheck(v, 1027, p.AutoOpenHeaderWindow);
    storeCheck(v, 1025, p.PrintAllSeparatorPages);
    storeIndex(v, 1085, p.DefaultNewProjectLanguage);
    // The stored values are 1 and 2 while the indexes are 0 and 1, so storeIndex would be off by
    // one; the second button, index 1, is stored as 2.
    p.DefaultNewProjectHeaderLayout = newLayoutOf(get(v, 1088));
  }
};

// Four of its fields decide whether OK refreshes the project list. The others, such as
// TrackListToTree, are stored without a message.
class ListTreePage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SystemPPListTree"; }
  int templateId() const override { return sheet_ids::kListTreePage; }
  const std::vector<PreferenceControl>& controls() const override {
    static const std::vector<PreferenceControl> c{check(1018), check(1019), check(1020), check(1021), check(1022),
                                                  check(1023), check(1024), check(1025), check(1135), check(1136)};
    return c;
  }
  ControlValues load(const Prefs& p) const override {
    // 1021 is inverted: it is checked when AllowChanges2Imported is 0. 1024 has no field behind it
    // and starts unchecked whatever the block holds.
    return {{1018, checked(p.ViewRetiredSections)},
            {1019, checked(p.TrackListToTree)},
            {1020, checked(p.TrackTreeToList)},
            {1021, p.AllowChanges2Imported == 0 ? 1 : 0},
            {1022, checked(p.ViewImportedSections)},
            {1023, checked(p.ViewSectionListByDivision)},
            {1024, 0},
            {1025, checked(p.ViewStructuredSections)},
            {1135, checked(p.treeShowsProjectRoot)},
            {1136, checked(p.viewerCheckState)}};
  }
  // 1021, 1022 and 1024 are shown and not written back.
  void apply(const ControlValues& v, Prefs& p) const override {
    storeCheck(v, 1018, p.ViewRetiredSections);
    storeCheck(v, 1019, p.TrackListToTree);
    storeCheck(v, 1020, p.TrackTreeToList);
    storeCheck(v, 1023, p.ViewSectionListByDivision);
    storeCheck(v, 1025, p.ViewStructuredSections);
    storeCheck(v, 1135, p.treeShowsProjectRoot);
    storeCheck(v, 1136, p.viewerCheckState);
  }
};

class SectionViewerPage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SystemPPSectVwr"; }
  int templateId() const override { return sheet_ids::kSectionViewerPage; }
  const std::vector<PreferenceControl>& controls() const override {
    static const std::vector<PreferenceControl> c{radio(1079, kViewLanguageButtons), check(1023)};
    return c;
  }
  ControlValues load(const Prefs& p) const override {
    return {{1079, viewLanguageIndex(p.DefaultViewLanguage)}, {1023, checked(p.ViewSectionsForTranslation)}};
  }
  void apply(const ControlValues& v, Prefs& p) const override {
    // A stored -1 was shown as index 0, so OK turns it into 0 even if nothing was clicked. A
    // stored 2 was shown as no button and stays 2 unless the user picks one.
    storeIndex(v, 1079, p.DefaultViewLanguage);
    storeCheck(v, 1023, p.ViewSectionsForTranslation);
  }
};

class SectionEditPage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SystemPPSectEdit"; }
  int templateId() const override { return sheet_ids::kSectionEditPage; }
  const std::vector<PreferenceControl>& controls() const override {
    static const std::vector<PreferenceControl> c{check(1014), check(1015), check(1013),
                                                  check(1026), check(1027), check(1028)};
    return c;
  }
  ControlValues load(const Prefs& p) const override {
    return {{1014, checked(p.EditFitTextInWindow)},      {1015, checked(p.EditShowIconBar)},
            {1013, checked(p.EditOpenWindowsFull)},      {1026, checked(p.PrintFloatingFooter)},
            {1027, checked(p.SuppressRepaginateOnSave)}, {1028, checked(p.SuppressAutoFormatOnOpenAndPrint)}};
  }
  void apply(const ControlValues& v, Prefs& p) const override {
    storeCheck(v, 1014, p.EditFitTextInWindow);
    storeCheck(v, 1015, p.EditShowIconBar);
    storeCheck(v, 1013, p.EditOpenWindowsFull);
    storeCheck(v, 1026, p.PrintFloatingFooter);
    storeCheck(v, 1027, p.SuppressRepaginateOnSave);
    storeCheck(v, 1028, p.SuppressAutoFormatOnOpenAndPrint);
  }
};

}  // namespace

// Each of these accessors builds its page on first use and hands out the same object afterwards.
// Sharing it is possible because the pages hold no data of their own.
const PreferencePageMap& systemPPSystem() {
  static const SystemPage page;
  return page;
}
const PreferencePageMap& systemPPProject() {
  static const ProjectPage page;
  return page;
}
const PreferencePageMap& systemPPListTree() {
  static const ListTreePage page;
  return page;
}
const PreferencePageMap& systemPPSectVwr() {
  static const SectionViewerPage page;
  return page;
}
const PreferencePageMap& systemPPSectEdit() {
  static const SectionEditPage page;
  return page;
}

// The position here is also the index into values_, and applyOnOk ties its side effects to
// positions 0, 1 and 2, so a reordering must be followed there.
std::array<const PreferencePageMap*, 5> systemSheetPages() {
  return {&systemPPSystem(), &systemPPProject(), &systemPPListTree(), &systemPPSectVwr(), &systemPPSectEdit()};
}

// Only compares the two blocks; the caller sends the message when the answer is true.
bool projectListSettingsChanged(const SystemPreferences& before, const SystemPreferences& after,
                                bool retiredAndRootOnly) {
  if (before.ViewRetiredSections != after.ViewRetiredSections) return true;
  if (before.treeShowsProjectRoot != after.treeShowsProjectRoot) return true;
  if (retiredAndRootOnly) return false;
  return before.ViewSectionListByDivision != after.ViewSectionListByDivision ||
         before.ViewStructuredSections != after.ViewStructuredSections;
}

// The preferences pointer must be set, and the block must outlive the sheet, since the texts and
// applyOnOk read it later. The loaded values are a snapshot: OK writes them over changes made to
// the same fields in the meantime.
SystemPropertySheet::SystemPropertySheet(const PreferenceSheetServices& services) : services_(services) {
  const auto all = pages();
  for (std::size_t i = 0; i < all.size(); ++i) values_[i] = all[i]->load(*services_.prefs);
}

std::string SystemPropertySheet::title() const {
  // The literal is split after the accented letter because the following f is a hex digit and
  // would be taken into the escape.
  return services_.prefs->interfaceLanguage == 1 ? "Pr\xC3\xA9" "f\xC3\xA9rences du syst\xC3\xA8me"
                                                 : "System Preferences";
}

std::string SystemPropertySheet::cancelText() const { return services_.prefs->interfaceLanguage == 1 ? "Annuler" : ""; }
std::string SystemPropertySheet::helpText() const { return services_.prefs->interfaceLanguage == 1 ? "Aide" : ""; }

void SystemPropertySheet::onSetActiveSystemPage() {
  // The function is tested before the call because calling an empty std::function throws. An
  // answer other than 1 leaves the button disabled.
  systemDefaultsEnabled_ = services_.checkSystemDefaults && services_.checkSystemDefaults() == 1;
}

// Each page starts from the block as the page before left it. A receiver that runs during the
// refresh message finds the first three pages stored and the last two still with their old values.
void SystemPropertySheet::applyOnOk() {
  SystemPreferences& prefs = *services_.prefs;
  const auto all = pages();

  // The system page: the auto-save messages before its fields are stored.
  {
    SystemPreferences copy = prefs;
    // A missing box gives -1, which matches neither branch below, so no notice appears.
    const int autoSave = get(values_[0], 1018);
    // The copy still holds the old setting here. After apply it would equal the box, and neither
    // notice could be shown. A box left as it was loaded gives no notice either.
    if (services_.notices && autoSave == 1 && copy.AutoSaveSectionEdits == 0) {
      // Without an effects port the case counts as having no active project. The test below is for
      // presence, so an empty title still selects the text that takes one.
      const std::optional<std::string> title =
          services_.effects ? services_.effects->activeProjectTitle() : std::optional<std::string>();
      if (title)
        services_.notices->notice(sheet_ids::kAutoSaveOnString, {*title}, NoticeIcon::Information);
      else
        services_.notices->notice(sheet_ids::kAutoSaveOnWithoutProjectString, {}, NoticeIcon::Information);
    } else if (services_.notices && autoSave == 0 && copy.AutoSaveSectionEdits != 0) {
      services_.notices->notice(sheet_ids::kAutoSaveOffString, {}, NoticeIcon::Information);
    }
    all[0]->apply(values_[0], copy);
    prefs = copy;
  }
  // The project page: a change of the header-layout view closes the header window. The
  // radio is compared with the stored value before it is stored.
  {
    SystemPreferences copy = prefs;
    const int before = copy.ViewHeaderSectionLayout;
    all[1]->apply(values_[1], copy);
    // With no button on, storeIndex leaves the field as it was, the two values are equal and the
    // window stays open.
    const bool headerViewChanged = copy.ViewHeaderSectionLayout != before;
    prefs = copy;
    // Runs after the store, so that code reached by the closing finds the new layout in the block.
    if (headerViewChanged && services_.effects) services_.effects->closeActiveHeaderWindow();
  }
  // The list and tree page: the project list follows at once.
  {
    SystemPreferences copy = prefs;
    all[2]->apply(values_[2], copy);
    // Has to come before the block is overwritten: afterwards both arguments would be equal and
    // the refresh would never be sent. The message in turn waits until the new values are in
    // place.
    const bool refresh = projectListSettingsChanged(prefs, copy, false);
    prefs = copy;
    if (refresh) sendProjectSettingChanged(services_.bus);
  }
  // The section viewer and section edit pages have no side effects, so a plain copy, apply and
  // store is enough.
  for (std::size_t i = 3; i < all.size(); ++i) {
    SystemPreferences copy = prefs;
    all[i]->apply(values_[i], copy);
    prefs = copy;
  }
}

}  // namespace zeq::ui
