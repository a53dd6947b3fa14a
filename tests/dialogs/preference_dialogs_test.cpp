// The upper-case titles choice and the one-page preferences dialog: where the option
// starts and what OK returns; the controls the dialog shows and does not write back, its
// header-window rule and its narrower refresh.

#include "dialogs/preference_dialogs.hpp"

#include <gtest/gtest.h>

#include "platform/messages/message_bus.hpp"
#include "text/uppercase_titles.hpp"

namespace zeq::ui {
namespace {

// The field choice has two meanings: it comes in as the option to start at and leaves OK as an
// uppercase scope. A choice outside 0 to 2 starts with no option on, shown as -1, and OK with none
// on still returns a defined value.
TEST(Titles2UppercaseChoice, StartsAtTheChoiceAndReturnsTheOption) {
  struct Case {
    int choice;
    int startsAt;
    int chosen;  // -1 none on
    int returned;
  };
  const Case cases[] = {{0, 0, 0, uppercase_scope::kHeaderAndBody},
                        {0, 0, 2, uppercase_scope::kBodyTitles},
                        {1, 1, 1, uppercase_scope::kHeaderTitle},
                        {2, 2, -1, uppercase_scope::kHeaderAndBody},
                        {5, -1, -1, 0},
                        {-3, -1, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    Titles2Uppercase dialog(c.choice);
    EXPECT_EQ(dialog.option, c.startsAt);
    dialog.option = c.chosen;
    dialog.onOK();
    EXPECT_EQ(dialog.choice, c.returned);
  }
}

struct Effects final : PreferenceEffectsPort {
  void closeActiveHeaderWindow() override { ++closed; }
  int closed = 0;
};

// The counters run on through a test, so each expectation is a total since its start.
class OnePage : public ::testing::Test {
 protected:
  OnePage() {
    prefs.setDefaults("/home/u/");
    bus.setHandler(messages::kProjectSettingChanged, [this](const messages::Message&) {
      ++refreshes;
      return std::intptr_t{0};
    });
  }
  // Each call builds a new dialog on the same preferences, so what one OK stored is the starting
  // point of the next.
  void okWith(int control, int value) {
    PreferenceSheetServices s;
    s.prefs = &prefs;
    s.bus = &bus;
    s.effects = &effects;
    SYSPrefs dialog(s);
    dialog.values()[control] = value;
    dialog.onOk();
  }
  SystemPreferences prefs;
  messages::MessageBus bus;
  Effects effects;
  int refreshes = 0;
};

// Box 1022 is set to the opposite of its preference, so any write back would show in the
// comparison.
TEST_F(OnePage, TheImportedSectionsBoxesHaveNoEffect) {
  const SystemPreferences before = prefs;
  okWith(1021, prefs.AllowChanges2Imported == 0 ? 0 : 1);
  okWith(1022, prefs.ViewImportedSections == 0 ? 1 : 0);
  okWith(1024, 1);
  EXPECT_TRUE(prefs == before);
  EXPECT_EQ(refreshes, 0);
}

// Each box is flipped from its stored value to make a real change; 1025 leaves the count at 0, and
// 1018 and 1135 add one each.
TEST_F(OnePage, OnlyRetiredSectionsAndTheTreesRootRefreshTheList) {
  okWith(1025, prefs.PrintAllSeparatorPages == 0 ? 1 : 0);
  EXPECT_EQ(refreshes, 0);
  okWith(1018, prefs.ViewRetiredSections == 0 ? 1 : 0);
  EXPECT_EQ(refreshes, 1);
  okWith(1135, prefs.treeShowsProjectRoot == 0 ? 1 : 0);
  EXPECT_EQ(refreshes, 2);
}

// Turning the layout view on closes the header window once, and the total stays at 1 through the
// later OKs. Box 1088 stores layout 2, while an OK on another box leaves a stored 0 as it is.
TEST_F(OnePage, TheHeaderLayoutViewAndTheNewProjectLayoutFollowTheSheetsRules) {
  okWith(1081, 1);
  EXPECT_EQ(prefs.ViewHeaderSectionLayout, 1);
  EXPECT_EQ(effects.closed, 1);
  okWith(1088, 1);
  EXPECT_EQ(prefs.DefaultNewProjectHeaderLayout, 2);
  prefs.DefaultNewProjectHeaderLayout = 0;
  okWith(1016, 1);
  EXPECT_EQ(prefs.DefaultNewProjectHeaderLayout, 0);
  EXPECT_EQ(effects.closed, 1);
}

}  // namespace
}  // namespace zeq::ui
