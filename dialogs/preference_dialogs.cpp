/*
 * Ties the control ids of a one-page preference dialog to the fields of SystemPreferences, in both
 * directions. The page map's load turns a preference block into control values and its apply
 * stores them back; the map holds no state of its own. SYSPrefs loads the values when it is made,
 * the dialog edits them, and onOk applies them to a copy, compares that with the live block, and
 * only then replaces it and tells the rest of the program.
 */
#include "dialogs/preference_dialogs.hpp"

namespace zeq::ui {

namespace {

using Prefs = SystemPreferences;
using namespace prefmap;

// A new preference needs its id in three places: the control list, load and, if it is to be saved,
// apply.
class SysPrefsPage final : public PreferencePageMap {
 public:
  const char* name() const override { return "SYSPrefs"; }
  int templateId() const override { return SYSPrefs::kTemplate; }
  const std::vector<PreferenceControl>& controls() const override {
    // Built once and returned by reference. A radio group goes by the id of its first button, the
    // same id load and apply use, and its value is an index into the listed buttons.
    static const std::vector<PreferenceControl> c{check(1014),
                                                  check(1015),
                                                  check(1013),
                                                  check(1016),
                                                  check(1017),
                                                  check(1018),
                                                  radio(1077, {1077, 1078}),
                                                  radio(1079, {1079, 1080}),
                                                  check(1019),
                                                  check(1020),
                                                  radio(1081, {1081, 1082}),
                                                  radio(1085, {1085, 1086}),
                                                  check(1135),
                                                  check(1022),
                                                  check(1021),
                                                  check(1023),
                                                  check(1024),
                                                  check(1025),
                                                  check(1026),
                                                  radio(1087, {1087, 1097, 1098}),
                                                  radio(1088, {1088, 1089}),
                                                  check(1027),
                                                  radio(1090, {1090, 1091})};
    return c;
  }
  ControlValues load(const Prefs& p) const override {
    // Most fields map straight to a check or an index, with the count matching the group's
    // buttons, as 3 for group 1087. Box 1021 is inverted: a stored 0 ticks it and anything else
    // clears it. Box 1024 reads no preference and starts clear. For 1090, any language other than
    // 0 selects the second button.
    return {{1014, checked(p.EditFitTextInWindow)},
            {1015, checked(p.EditShowIconBar)},
            {1013, checked(p.EditOpenWindowsFull)},
            {1016, checked(p.OpenLastProject)},
            {1017, checked(p.OpenProjectMaximised)},
            {1018, checked(p.ViewRetiredSections)},
            {1077, asIndex(p.DefaultProjectEditor, 2)},
            {1079, viewLanguageIndex(p.DefaultViewLanguage)},
            {1019, checked(p.TrackListToTree)},
            {1020, checked(p.TrackTreeToList)},
            {1081, asIndex(p.ViewHeaderSectionLayout, 2)},
            {1085, asIndex(p.DefaultNewProjectLanguage, 2)},
            {1135, checked(p.treeShowsProjectRoot)},
            {1022, checked(p.ViewImportedSections)},
            {1021, p.AllowChanges2Imported == 0 ? 1 : 0},
            {1023, checked(p.ViewSectionsForTranslation)},
            {1024, 0},
            {1025, checked(p.PrintAllSeparatorPages)},
            {1026, checked(p.PrintFloatingFooter)},
            {1087, asIndex(p.DefaultFiltertoPrivatePublic, 3)},
            {1088, newLayoutIndex(p.DefaultNewProjectHeaderLayout)},
            {1027, checked(p.AutoOpenHeaderWindow)},
            {1090, p.interfaceLanguage != 0 ? 1 : 0}};
  }
  // 1021, 1022 and 1024 are shown and not written back.
  void apply(const ControlValues& v, Prefs& p) const override {
    // Writes only the fields listed here, so the block passed in must already hold the current
    // preferences or the others would be lost.
    storeCheck(v, 1014, p.EditFitTextInWindow);
    storeCheck(v, 1015, p.EditShowIconBar);
    storeCheck(v, 1013, p.EditOpenWindowsFull);
    storeCheck(v, 1016, p.OpenLastProject);
    storeCheck(v, 1017, p.OpenProjectMaximised);
    storeCheck(v, 1018, p.ViewRetiredSections);
    storeIndex(v, 1077, p.DefaultProjectEditor);
    storeIndex(v, 1079, p.DefaultViewLanguage);
    storeCheck(v, 1019, p.TrackListToTree);
    storeCheck(v, 1020, p.TrackTreeToList);
    storeIndex(v, 1081, p.ViewHeaderSectionLayout);
    storeIndex(v, 1085, p.DefaultNewProjectLanguage);
    storeCheck(v, 1135, p.treeShowsProjectRoot);
    storeCheck(v, 1023, p.ViewSectionsForTranslation);
    storeCheck(v, 1025, p.PrintAllSeparatorPages);
    storeCheck(v, 1026, p.PrintFloatingFooter);
    storeIndex(v, 1087, p.DefaultFiltertoPrivatePublic);
    // The stored layout is not the button index itself: load converts it with newLayoutIndex, and
    // this turns the index back.
    p.DefaultNewProjectHeaderLayout = newLayoutOf(valueOf(v, 1088));
    storeCheck(v, 1027, p.AutoOpenHeaderWindow);
    storeIndex(v, 1090, p.interfaceLanguage);
  }
};

}  // namespace

// One shared instance is enough, and the reference stays valid after the call.
const PreferencePageMap& sysPrefsPage() {
  static const SysPrefsPage page;
  return page;
}

// The preference block is read at once, so services.prefs must not be null, and it must still
// exist when onOk runs. Later changes to the block don't reach the values.
SYSPrefs::SYSPrefs(const PreferenceSheetServices& services)
    : services_(services), values_(sysPrefsPage().load(*services.prefs)) {}

void SYSPrefs::onOk() {
  SystemPreferences& prefs = *services_.prefs;
  SystemPreferences copy = prefs;
  sysPrefsPage().apply(values_, copy);
  // Both comparisons need the old block, so they come before the copy back. A layout going from 0
  // to 1, for example, would look unchanged after it.
  const bool headerViewChanged = copy.ViewHeaderSectionLayout != prefs.ViewHeaderSectionLayout;
  const bool refresh = projectListSettingsChanged(prefs, copy, true);
  prefs = copy;
  // Runs after the copy back, so whatever reacts to the closing or to the message reads the new
  // preferences. Without effects the window is left alone.
  if (headerViewChanged && services_.effects) services_.effects->closeActiveHeaderWindow();
  if (refresh) sendProjectSettingChanged(services_.bus);
}

}  // namespace zeq::ui
