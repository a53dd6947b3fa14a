#pragma once
// The small dialogs around the preferences, without windows: the reset confirmation
// (template 214), the choice of what the upper-case titles rewrite capitalises (274), and
// the one-page twin of the system preference sheet (141), which no command opens.

#include "dialogs/system_property_sheet.hpp"

namespace zeq::ui {

// Confirms that every preference goes back to its default; the application's reset
// command runs SYSIO::resetToDefaults after OK (which also makes the interface English).
struct SysPrefsReset {
  static constexpr int kTemplate = 214;
  static constexpr int kMessageControl = 1249;
};

// What the upper-case titles rewrite puts in capitals: the options in the order of the
// scopes (uppercase_scope: header and body, header title, body titles).
class Titles2Uppercase {
 public:
  static constexpr int kTemplate = 274;
  static constexpr int kFirstOption = 1201;
  static constexpr int kOptions = 3;

  // The option index starts at the choice when it is 0, 1 or 2, else at -1 (none on).
  explicit Titles2Uppercase(int initial) : choice(initial), option(initial >= 0 && initial < kOptions ? initial : -1) {}
  // After OK: the choice becomes the option index when that is 1 or 2, else 0.
  void onOK() { choice = option == 1 || option == 2 ? option : 0; }

  int choice;
  int option;
};

// The one-page dialog's load and apply map.
const PreferencePageMap& sysPrefsPage();

class SYSPrefs {
 public:
  static constexpr int kTemplate = 141;
  explicit SYSPrefs(const PreferenceSheetServices& services);
  ControlValues& values() { return values_; }
  // OK: the values stored on a copy of the block, the header-window rule, the copy back,
  // and the refresh when "ViewRetiredSections" or the tree's project root changed.
  void onOk();

 private:
  PreferenceSheetServices services_;
  ControlValues values_;
};

// The reset command opens the dialog through this port.
class ResetPreferencesPort {
 public:
  virtual ~ResetPreferencesPort() = default;
  // The reset dialog (SysPrefsReset), modal: true when the user confirmed.
  virtual bool confirmReset() = 0;
};

}  // namespace zeq::ui
