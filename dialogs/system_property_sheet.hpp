#pragma once
// The system preference sheet without windows: its five pages as pure maps between the
// preferences block and their controls' values, the sheet's title and button texts, the
// system-defaults check of the first page, and the apply on OK with its side effects (the
// auto-save messages, the header window closed, the refresh of the project list).
//
// A page loads its controls from the block when the sheet is built. On OK every page in
// turn copies the whole block, changes its own fields in the copy and copies it back, so
// no page sees another's half-applied state; the order decides only the side effects'
// order. Cancel applies nothing. The sheet writes no registry value: the block reaches the
// registry when the settings store saves it at exit.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/system_preferences.hpp"

namespace zeq {
class UserNotices;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

enum class ControlKind { check, radio };

// A control of a page. A radio group's buttons are listed in index order; the first
// carries the group's id.
struct PreferenceControl {
  int id = 0;
  ControlKind kind = ControlKind::check;
  std::vector<int> buttons;
};

// The controls' values by control id: a check box 0 or 1, a radio group the index of the
// button that is on, -1 when none is.
using ControlValues = std::map<int, int>;

// One page (or the one-page dialog) as a load map and an apply map.
class PreferencePageMap {
 public:
  virtual ~PreferencePageMap() = default;
  virtual const char* name() const = 0;
  virtual int templateId() const = 0;
  virtual const std::vector<PreferenceControl>& controls() const = 0;
  // The block's values as the controls show them.
  virtual ControlValues load(const SystemPreferences& prefs) const = 0;
  // The controls' values into the block (a copy the caller owns); controls not written
  // back change nothing.
  virtual void apply(const ControlValues& values, SystemPreferences& prefs) const = 0;
};

namespace sheet_ids {
inline constexpr int kSystemPage = 226;
inline constexpr int kProjectPage = 227;
inline constexpr int kSectionViewerPage = 228;
inline constexpr int kListTreePage = 229;
inline constexpr int kSectionEditPage = 230;
inline constexpr int kSystemDefaultsButton = 1247;  // third button of group 1245
inline constexpr int kHelpTopic = 119;
inline constexpr int kAutoSaveOnString = 205;  // %1 the active project's title
inline constexpr int kAutoSaveOffString = 206;
inline constexpr int kAutoSaveOnWithoutProjectString = 1205;
}  // namespace sheet_ids

// What the maps are made of, shared by the sheet's pages and the one-page dialog.
namespace prefmap {
PreferenceControl check(int id);
PreferenceControl radio(int id, std::vector<int> buttons);
int checked(int value);
// The value of a control, -1 when the values lack it.
int valueOf(const ControlValues& values, int id);
// A stored value as the index of a group of `count` buttons: -1 (none on) when no button
// stands for it.
int asIndex(int value, std::size_t count);
// A group with no button on keeps what was stored: nothing the user did not choose is lost.
void storeIndex(const ControlValues& values, int id, int& field);
void storeCheck(const ControlValues& values, int id, int& field);
// "DefaultNewProjectHeaderLayout" 1 or 2 as index 0 or 1, anything else no button; back:
// index 0 gives 1, 1 gives 2, anything else 0.
int newLayoutIndex(int value);
int newLayoutOf(int index);
// "DefaultViewLanguage" with -1 shown as 0.
int viewLanguageIndex(int value);
// UM_PROJECTSETTINGCHANGED (0, 0), sent; nothing without a bus.
void sendProjectSettingChanged(messages::MessageBus* bus);
}  // namespace prefmap

// The five pages, in the order they are added, loaded and applied.
const PreferencePageMap& systemPPSystem();
const PreferencePageMap& systemPPProject();
const PreferencePageMap& systemPPListTree();
const PreferencePageMap& systemPPSectVwr();
const PreferencePageMap& systemPPSectEdit();
std::array<const PreferencePageMap*, 5> systemSheetPages();

// What the apply reaches beyond the block.
class PreferenceEffectsPort {
 public:
  virtual ~PreferenceEffectsPort() = default;
  // The title of the project the active project frame shows (UTF-8), none without one.
  virtual std::optional<std::string> activeProjectTitle() { return std::nullopt; }
  // Closes the header window the active project view keeps open, when it is one.
  virtual void closeActiveHeaderWindow() {}
};

struct PreferenceSheetServices {
  SystemPreferences* prefs = nullptr;   // required
  UserNotices* notices = nullptr;       // the auto-save messages; null: none shown
  messages::MessageBus* bus = nullptr;  // the refresh; null: none sent
  PreferenceEffectsPort* effects = nullptr;
  // SYSIO::checkSystemDefaults: 1 when the system-defaults data source opens and holds a
  // record. Empty: the button stays disabled.
  std::function<int()> checkSystemDefaults;
};

// Sends UM_PROJECTSETTINGCHANGED (0, 0) when one of the list's view preferences differs
// between the blocks; `retiredAndRootOnly` limits it to "ViewRetiredSections" and the
// tree's project root, as the one-page dialog has it.
bool projectListSettingsChanged(const SystemPreferences& before, const SystemPreferences& after,
                                bool retiredAndRootOnly);

class SystemPropertySheet {
 public:
  // Builds the pages and loads each from the preferences, in the pages' order.
  explicit SystemPropertySheet(const PreferenceSheetServices& services);

  // "System Preferences", or "Préférences du système" with a French interface (UTF-8).
  std::string title() const;
  // The texts of the Cancel and Help buttons: empty leaves the toolkit's own.
  std::string cancelText() const;
  std::string helpText() const;

  std::array<const PreferencePageMap*, 5> pages() const { return systemSheetPages(); }
  // The controls' values of page `i`, as the user leaves them.
  ControlValues& values(std::size_t i) { return values_.at(i); }
  const ControlValues& values(std::size_t i) const { return values_.at(i); }

  // The first page becomes active: the system-defaults button is enabled only when the
  // data source answers 1.
  void onSetActiveSystemPage();
  bool systemDefaultsEnabled() const { return systemDefaultsEnabled_; }

  // OK: every page applied in order, with the side effects.
  void applyOnOk();

 private:
  PreferenceSheetServices services_;
  std::array<ControlValues, 5> values_;
  bool systemDefaultsEnabled_ = false;
};

// The system preferences command opens the sheet through this port.
class SystemSheetPort {
 public:
  virtual ~SystemSheetPort() = default;
  // The system preference sheet, modal.
  virtual void showSystemSheet(const std::string& caption) = 0;
};

}  // namespace zeq::ui
