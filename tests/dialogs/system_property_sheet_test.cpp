// The system preference sheet's pages as maps over a table of preference blocks, and the
// apply on OK with its side effects: the auto-save messages, the header window closed,
// the list's refresh; Cancel; the system-defaults button.

#include "dialogs/system_property_sheet.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages/message_bus.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {
namespace {

// Returned by value, so each caller changes a block of its own.
SystemPreferences defaults() {
  SystemPreferences p;
  p.setDefaults("/home/u/");
  return p;
}

// Records information and notice calls in one list, in call order. Only notice adds an icon, so
// the indexes of shown and icons match only while no information call has come in. Warnings and
// file errors are dropped, and no test here would see them.
struct Notices final : UserNotices {
  void information(int id, const std::vector<std::string>& args) override { shown.push_back({id, args}); }
  void notice(int id, const std::vector<std::string>& args, NoticeIcon icon) override {
    shown.push_back({id, args});
    icons.push_back(icon);
  }
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
  std::vector<std::pair<int, std::vector<std::string>>> shown;
  std::vector<NoticeIcon> icons;
};

struct Effects final : PreferenceEffectsPort {
  std::optional<std::string> activeProjectTitle() override { return title; }
  void closeActiveHeaderWindow() override { ++closed; }
  // Empty stands for no active project frame.
  std::optional<std::string> title;
  int closed = 0;
};

class Sheet : public ::testing::Test {
 protected:
  // Keeps only messages that carry a SettingChange; other payloads are answered with 0 and leave
  // no trace. The handler captures the fixture, which also owns the bus.
  Sheet() {
    bus.setHandler(messages::kProjectSettingChanged, [this](const messages::Message& m) {
      if (const auto* c = std::get_if<messages::SettingChange>(&m.payload)) refreshes.push_back(*c);
      return std::intptr_t{0};
    });
  }
  // The pointers lead into the fixture, so a sheet built from them must not outlive it. The data
  // source check reads its member when called, so a test can change the answer after the sheet
  // exists.
  PreferenceSheetServices services() {
    PreferenceSheetServices s;
    s.prefs = &prefs;
    s.notices = &notices;
    s.bus = &bus;
    s.effects = &effects;
    s.checkSystemDefaults = [this] { return dataSource; };
    return s;
  }
  // The sheet over `prefs`, `change` done to its values, then OK.
  void okWith(const std::function<void(SystemPropertySheet&)>& change) {
    // The sheet takes its values from prefs when it is built, so a test sets up prefs before
    // calling this. The change touches only the sheet's values until applyOnOk writes them back
    // and sets off the side effects.
    SystemPropertySheet sheet(services());
    change(sheet);
    sheet.applyOnOk();
  }

  SystemPreferences prefs = defaults();
  Notices notices;
  Effects effects;
  messages::MessageBus bus;
  std::vector<messages::SettingChange> refreshes;
  int dataSource = 0;
};

// Positions in systemSheetPages() and in the sheet's values(). A control id is unique only within
// its page: 1018 is auto-save on the system page and the retired sections box on the list and tree
// page, so page and id always go together.
constexpr std::size_t kSystem = 0, kProject = 1, kListTree = 2, kViewer = 3;

TEST_F(Sheet, ThePagesLoadTheirControlsFromTheBlock) {
  struct Case {
    const char* name;
    std::function<void(SystemPreferences&)> set;
    std::size_t page;
    int control;
    int shown;
  };
  // Some controls do not show the stored number itself. 1088 shows it less one, so a stored 2
  // selects button 1 and a stored 0 gives -1, no button; 1021 is inverted, checked for 0.
  const Case cases[] = {
      {"1245 index 0", [](SystemPreferences& p) { p.OpenProjectWithSavedProperties = 0; }, kSystem, 1245, 0},
      {"1245 index 1", [](SystemPreferences& p) { p.OpenProjectWithSavedProperties = 1; }, kSystem, 1245, 1},
      {"1245 index 2", [](SystemPreferences& p) { p.OpenProjectWithSavedProperties = 2; }, kSystem, 1245, 2},
      {"1090 French", [](SystemPreferences& p) { p.interfaceLanguage = 1; }, kSystem, 1090, 1},
      {"1088 layout 2", [](SystemPreferences& p) { p.DefaultNewProjectHeaderLayout = 2; }, kProject, 1088, 1},
      {"1088 a stored 0: no button", [](SystemPreferences& p) { p.DefaultNewProjectHeaderLayout = 0; }, kProject, 1088,
       -1},
      {"1079 -1 shown as 0", [](SystemPreferences& p) { p.DefaultViewLanguage = -1; }, kViewer, 1079, 0},
      {"1079 French", [](SystemPreferences& p) { p.DefaultViewLanguage = 1; }, kViewer, 1079, 1},
      {"1021 checked for 0", [](SystemPreferences& p) { p.AllowChanges2Imported = 0; }, kListTree, 1021, 1},
      {"1021 clear for 1", [](SystemPreferences& p) { p.AllowChanges2Imported = 1; }, kListTree, 1021, 0},
      {"1024 always clear", [](SystemPreferences&) {}, kListTree, 1024, 0},
      {"1135 the tree's root", [](SystemPreferences& p) { p.treeShowsProjectRoot = 0; }, kListTree, 1135, 0},
      {"1136 the compare box", [](SystemPreferences& p) { p.viewerCheckState = 1; }, kListTree, 1136, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block for each case, so no setting carries over to the next.
    SystemPreferences p = defaults();
    c.set(p);
    EXPECT_EQ(prefmap::valueOf(systemSheetPages()[c.page]->load(p), c.control), c.shown);
  }
}

TEST_F(Sheet, ThePagesApplyTheirControlsWithTheMappings) {
  struct Case {
    const char* name;
    std::size_t page;
    int control;
    int value;
    std::function<int(const SystemPreferences&)> field;
    int stored;
  };
  const auto layout = [](const SystemPreferences& p) { return p.DefaultNewProjectHeaderLayout; };
  const auto saved = [](const SystemPreferences& p) { return p.OpenProjectWithSavedProperties; };
  // The way back from control to field: for 1088 the index plus one, so -1 gives 0, while 1245
  // turns -1 into 2. A checked 1021 would mean 0, yet the field must still read 1, which shows
  // that the page leaves it alone.
  const Case cases[] = {
      {"1088 index 1 gives 2", kProject, 1088, 1, layout, 2},
      {"1088 index 0 gives 1", kProject, 1088, 0, layout, 1},
      {"1088 no button gives 0", kProject, 1088, -1, layout, 0},
      {"1245 index 1 gives 1", kSystem, 1245, 1, saved, 1},
      {"1245 no button gives 2", kSystem, 1245, -1, saved, 2},
      {"1079 index 1", kViewer, 1079, 1, [](const SystemPreferences& p) { return p.DefaultViewLanguage; }, 1},
      // Shown and not written back.
      {"1021", kListTree, 1021, 1, [](const SystemPreferences& p) { return p.AllowChanges2Imported; }, 1},
      {"1022", kListTree, 1022, 0, [](const SystemPreferences& p) { return p.ViewImportedSections; }, 1},
      {"1135", kListTree, 1135, 0, [](const SystemPreferences& p) { return p.treeShowsProjectRoot; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemPreferences p = defaults();
    // Starts from 1 so that the results 2 and 0 can only come from the page.
    p.DefaultNewProjectHeaderLayout = 1;
    const PreferencePageMap& page = *systemSheetPages()[c.page];
    // The page's own values are loaded first and one control is changed, so apply sees a full set
    // of controls, as it would after a single click.
    ControlValues values = page.load(p);
    values[c.control] = c.value;
    page.apply(values, p);
    EXPECT_EQ(c.field(p), c.stored);
  }
}

TEST_F(Sheet, LoadedAndAppliedUnchangedTheBlockStaysAsItWas) {
  // Picks values whose control form differs from the stored one: layout 0 has to pass through -1
  // and come back as 0, and the inverted 1021 must not flip its field.
  SystemPreferences odd = defaults();
  odd.DefaultNewProjectHeaderLayout = 0;
  odd.DefaultViewLanguage = 1;
  odd.AllowChanges2Imported = 0;
  odd.ViewImportedSections = 0;
  odd.OpenProjectWithSavedProperties = 2;
  for (const SystemPreferences& block : {defaults(), odd}) {
    prefs = block;
    okWith([](SystemPropertySheet&) {});
    EXPECT_TRUE(prefs == block);
  }
  // Checked after both rounds: the side effects depend on a value having changed, not on OK being
  // pressed.
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(refreshes.empty());
  EXPECT_EQ(effects.closed, 0);
}

TEST_F(Sheet, OnlyTheListsViewPreferencesRefreshTheList) {
  struct Case {
    const char* name;
    int control;
    // Number of refresh messages after OK, 0 or 1.
    std::size_t expected;
  };
  for (const Case& c : {Case{"TrackListToTree", 1019, 0}, Case{"ViewStructuredSections", 1025, 1},
                        Case{"ViewRetiredSections", 1018, 1}, Case{"ViewSectionListByDivision", 1023, 1},
                        Case{"the tree's project root", 1135, 1}, Case{"the compare box", 1136, 0}}) {
    SCOPED_TRACE(c.name);
    prefs = defaults();
    refreshes.clear();
    // Flipping the lowest bit changes a check box whatever its default is, so the test need not
    // know the defaults.
    okWith([&](SystemPropertySheet& s) { s.values(kListTree)[c.control] ^= 1; });
    ASSERT_EQ(refreshes.size(), c.expected);
    // Without this, a case that expects no message would read the first element of an empty list.
    if (c.expected) {
      // The boxes that refresh the list here send the same zeros, so the message does not tell
      // which preference changed.
      EXPECT_EQ(refreshes[0].index, 0);
      EXPECT_EQ(refreshes[0].value, 0);
    }
  }
}

TEST_F(Sheet, TurningAutoSaveOnOrOffSaysSo) {
  // On, with a project frame active: 205 with its title.
  effects.title = "Tower \xC3\xA9";
  // Stored as off, so that checking the box is a real change; the notice depends on the old and
  // new values differing.
  prefs.AutoSaveSectionEdits = 0;
  okWith([](SystemPropertySheet& s) { s.values(kSystem)[1018] = 1; });
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].first, sheet_ids::kAutoSaveOnString);
  EXPECT_EQ(notices.shown[0].second, std::vector<std::string>{"Tower \xC3\xA9"});
  // The lists are not cleared between the steps of this test, so the sizes below are running
  // totals: 1, still 1, 2, then 3.
  EXPECT_EQ(notices.icons[0], NoticeIcon::Information);
  EXPECT_EQ(prefs.AutoSaveSectionEdits, 1);
  // Unchanged: nothing.
  okWith([](SystemPropertySheet&) {});
  EXPECT_EQ(notices.shown.size(), 1u);
  // Off: 206.
  okWith([](SystemPropertySheet& s) { s.values(kSystem)[1018] = 0; });
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_EQ(notices.shown[1].first, sheet_ids::kAutoSaveOffString);
  EXPECT_EQ(prefs.AutoSaveSectionEdits, 0);
  // On without a project frame: the text that names none.
  effects.title.reset();
  // The box was turned off in the step before, so this is again a change from off to on.
  okWith([](SystemPropertySheet& s) { s.values(kSystem)[1018] = 1; });
  ASSERT_EQ(notices.shown.size(), 3u);
  EXPECT_EQ(notices.shown[2].first, sheet_ids::kAutoSaveOnWithoutProjectString);
  EXPECT_TRUE(notices.shown[2].second.empty());
}

TEST_F(Sheet, AChangedHeaderLayoutViewClosesTheHeaderWindow) {
  prefs.ViewHeaderSectionLayout = 0;
  okWith([](SystemPropertySheet& s) { s.values(kProject)[1081] = 1; });
  EXPECT_EQ(effects.closed, 1);
  EXPECT_EQ(prefs.ViewHeaderSectionLayout, 1);
  // Another control on the same page changes and the count stays at 1: the window is closed for
  // the layout view only, not for any change on the page.
  okWith([](SystemPropertySheet& s) { s.values(kProject)[1027] ^= 1; });
  EXPECT_EQ(effects.closed, 1);
}

TEST_F(Sheet, CancelChangesNothing) {
  const SystemPreferences before = prefs;
  {
    SystemPropertySheet sheet(services());
    // Goes through five pages, one more than the constants name. The mapping in the loop alters
    // each value whatever it was: 1 becomes 0, and anything else, such as the -1 of an unselected
    // group, becomes 1.
    for (std::size_t i = 0; i < 5; ++i)
      for (auto& [id, value] : sheet.values(i)) value = value == 1 ? 0 : 1;
  }
  // The sheet was destroyed without applyOnOk, so the whole block must equal the copy taken
  // before.
  EXPECT_TRUE(prefs == before);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(refreshes.empty());
}

TEST_F(Sheet, TheSystemDefaultsButtonFollowsTheDataSource) {
  SystemPropertySheet sheet(services());
  // The button's state is worked out when the page becomes active, so the new answer of the data
  // source counts only after the second call.
  sheet.onSetActiveSystemPage();
  EXPECT_FALSE(sheet.systemDefaultsEnabled());
  dataSource = 1;
  sheet.onSetActiveSystemPage();
  EXPECT_TRUE(sheet.systemDefaultsEnabled());
  PreferenceSheetServices none = services();
  // An empty std::function throws when called, so the sheet has to test for it; without a check
  // the button stays off.
  none.checkSystemDefaults = {};
  SystemPropertySheet without(none);
  without.onSetActiveSystemPage();
  EXPECT_FALSE(without.systemDefaultsEnabled());
}

TEST_F(Sheet, TheTitleAndButtonsFollowTheInterfaceLanguage) {
  SystemPropertySheet english(services());
  EXPECT_EQ(english.title(), "System Preferences");
  EXPECT_EQ(english.cancelText(), "");
  prefs.interfaceLanguage = 1;
  // Built after the language was changed, since the first sheet was made under the English
  // setting.
  SystemPropertySheet french(services());
  // Split before the "f", which would otherwise be read as a further digit of the hex escape.
  EXPECT_EQ(french.title(), "Pr\xC3\xA9" "f\xC3\xA9rences du syst\xC3\xA8me");
  EXPECT_EQ(french.cancelText(), "Annuler");
  EXPECT_EQ(french.helpText(), "Aide");
}

}  // namespace
}  // namespace zeq::ui
