#pragma once
// The settings store of the whole program: the preferences block, loaded from the
// registry (per user, with the machine-wide fallback) at start-up and saved at exit,
// the environment facts, and the project defaults.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/environment/environment.hpp"
#include "platform/registry/registry.hpp"
#include "store/project_header.hpp"
#include "store/system_preferences.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

class ZEQPIO;

inline constexpr const char* kMakerKey = "VXO";
inline constexpr const char* kApplicationName = "ZEQ-Edit Varnel";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kProjectDefaultsSection = "Settings\\Project";
inline constexpr const char* kInstallationFoldersSection = "Installation Folders";
inline constexpr const char* kUnknownString = "ZZZUNKNOWNSTRING";
inline constexpr std::uint32_t kAbsentInt = 0xFFFF;
inline constexpr const char* kSystemDefaultsSource = "ZEQEditSystemDefaults";

// Where a preference's value came from, for diagnostics.
enum class SettingSource { Default, PerUser, MachineWide };

// The program folder, where the bundles and the shipped data are: the source tree's data
// folder for a program run from its build tree, else <install data>/vantorq/, else the
// current folder; with a trailing slash, empty when none is known. It needs no setting,
// so start-up can speak in the bundle's words before any is read.
std::string programFolderOf(environment::Environment& env);

class SYSIO {
 public:
  // `machine` may be null (no machine-wide root). The notices carry the registry and
  // data-source messages.
  SYSIO(registry::Store& user, const registry::Store* machine, UserNotices& notices, environment::Environment& env);

  SystemPreferences prefs;

  // ---- Registry primitives (compare first: unchanged values are not rewritten) ----
  int readProfileFlag(const std::string& section, const std::string& name, int& out);
  int readProfileInt(const std::string& section, const std::string& name, int& out);
  int readProfileString(const std::string& section, const std::string& name, std::string& out);
  int writeProfileFlag(const std::string& section, const std::string& name, int value);
  int writeProfileInt(const std::string& section, const std::string& name, int value);
  int writeProfileString(const std::string& section, const std::string& name, const std::string* text);
  int deleteProfileValue(const std::string& section, const std::string& name);

  int readSettingFlag(const std::string& name, int& field);
  int readSettingInt(const std::string& name, int& field);
  // A stored path longer than the field is refused: the field keeps its value.
  int readSettingPath(const std::string& name, SystemPreferences::Path& field);
  int writeSettingFlag(const std::string& name, int value);
  int writeSettingInt(const std::string& name, int value);
  int writeSettingString(const std::string& name, const std::string& text);
  int writeProjectDefaultFlag(const std::string& name, int value);
  int writeProjectDefaultInt(const std::string& name, int value);
  int writeProjectDefaultString(const std::string& name, const std::string& text);
  int deleteProjectDefault(const std::string& name);

  // ---- Machine-wide fallback (read only; absent keys and values are silent) ----
  bool GetAppRegistryLocalMachineKey();
  bool GetSectionLocalMachineKey(const std::string& section);
  std::string GetMyProfileStringFrom_LOCAL_MACHINE(const std::string& section, const std::string& name);
  std::uint32_t GetMyProfileIntFrom_LOCAL_MACHINE(const std::string& section, const std::string& name,
                                                  std::uint32_t fallback);
  void reportRegistryError(int code, const std::string& context);

  // ---- Preferences ----
  void loadSettings();
  int saveSettings();
  void resetToDefaults();
  int ensureDebuggingDataSetting();
  int getInstallationFolder(const std::string& year, const std::string& name, std::string& out);
  int setInstallationFolder(const std::string& year, const std::string& name, const std::string& text);
  int deleteInstallationFolder(const std::string& year, const std::string& name);
  // Where a field's value came from after loadSettings (by its registry name).
  SettingSource sourceOf(const std::string& registryName) const;

  // ---- Environment ----
  void setCWD();
  void detectWindowsVersion();
  int getUILanguage(std::uint8_t& language);
  int copyToUserProjectsFolder(const std::string& name);
  int getUserOnComputer(std::string& out);
  // The folder the remembered-folder preferences default to.
  std::string rememberedFolderDefault();
  // A data file that the build makes (a title database), by file name: for a program run
  // from its build tree the build tree's data folder's file when it is there, else the
  // program folder's (programFolder + name).
  std::string builtDataFile(std::string_view name);
  // The per-user data folder, <data home>/<kMakerKey>/<kApplicationName>/, where the
  // program keeps the files a user changes; empty when the machine gives no data home.
  std::string userDataFolder();

  // ---- Project defaults ----
  void setStore(ZEQPIO* store) { store_ = store; }
  void loadProjectSettings(int slot);
  void initProjectFromSystemDefaults(int slot);
  int checkSystemDefaults();
  int writeProjectDefaults(int slot);  // 0xFFFF: the built-in settings
  int adoptProjectSettingsAsDefaults(int slot);
  int projectMatchesDefaults(int slot);  // 0xFFFF: the built-in settings
  // The data source's name; tests and organisations may point elsewhere.
  std::string systemDefaultsSource = kSystemDefaultsSource;

  registry::Store& userStore() { return user_; }
  UserNotices& notices() { return notices_; }
  environment::Environment& env() { return env_; }

 private:
  registry::Store& user_;
  const registry::Store* machine_;
  UserNotices& notices_;
  environment::Environment& env_;
  ZEQPIO* store_ = nullptr;
  std::map<std::string, SettingSource> sources_;
  bool machineErrorReported_ = false;
};

}  // namespace zeq
