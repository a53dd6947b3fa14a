// The settings store: registry primitives that compare before they write, the
// machine-wide fallback, and the preferences' load and save.

#include "store/settings_store.hpp"
#include "platform/codepage/codepage.hpp"

#include <cstring>

#include "platform/trace/trace.hpp"

namespace zeq {

namespace {

// The year becomes a subkey: 2004 gives kInstallationFoldersSection, one backslash and 2004.
std::string installationSection(const std::string& year) {
  return std::string(kInstallationFoldersSection) + "\\" + year;
}

}  // namespace

SYSIO::SYSIO(registry::Store& user, const registry::Store* machine, UserNotices& notices, environment::Environment& env)
    : user_(user), machine_(machine), notices_(notices), env_(env) {
  // Only the defaults are set here; stored values reach prefs when loadSettings runs.
  prefs.setDefaults(rememberedFolderDefault());
}

// ---- Registry primitives ----

int SYSIO::readProfileFlag(const std::string& section, const std::string& name, int& out) {
  registry::Profile p(user_);
  // kAbsentInt is passed as the fallback, so getting it back means nothing is stored; out is then
  // left alone and 0 returned.
  std::uint32_t v = p.getInt(section, name, kAbsentInt);
  if (v == kAbsentInt) return 0;
  // Only a stored 1 counts as set: a stored 2 gives 0, yet the call still returns 1 because a
  // value was found.
  out = v == 1 ? 1 : 0;
  return 1;
}

int SYSIO::readProfileInt(const std::string& section, const std::string& name, int& out) {
  registry::Profile p(user_);
  std::uint32_t v = p.getInt(section, name, kAbsentInt);
  // A stored 65535 cannot be told from an absent value: it reads as absent.
  if (v == kAbsentInt) return 0;
  out = static_cast<int>(v);
  return 1;
}

int SYSIO::readProfileString(const std::string& section, const std::string& name, std::string& out) {
  registry::Profile p(user_);
  // The fallback doubles as the mark for absence, so a stored text equal to kUnknownString also
  // reads as absent and leaves out unchanged.
  std::string v = p.getString(section, name, kUnknownString);
  if (v == kUnknownString) return 0;
  out = std::move(v);
  return 1;
}

int SYSIO::writeProfileFlag(const std::string& section, const std::string& name, int value) {
  registry::Profile p(user_);
  // An absent value never matches, so a flag of 0 is still written the first time and from then on
  // counts as stored.
  std::uint32_t stored = p.getInt(section, name, kAbsentInt);
  // Compared as a flag, written as given.
  if (stored != kAbsentInt && stored == static_cast<std::uint32_t>(value != 0)) return 1;
  return p.writeInt(section, name, static_cast<std::uint32_t>(value));
}

int SYSIO::writeProfileInt(const std::string& section, const std::string& name, int value) {
  registry::Profile p(user_);
  std::uint32_t stored = p.getInt(section, name, kAbsentInt);
  // The comparison uses the unsigned form, so -1 is compared as 4294967295. A value of 65535 looks
  // absent here and is therefore written on every call.
  if (stored != kAbsentInt && stored == static_cast<std::uint32_t>(value)) return 1;
  return p.writeInt(section, name, static_cast<std::uint32_t>(value));
}

int SYSIO::writeProfileString(const std::string& section, const std::string& name, const std::string* text) {
  // A null text asks for nothing and counts as success; the stored value stays.
  if (!text) return 1;
  registry::Profile p(user_);
  // The fallback is empty, so an empty text for an absent value already matches and no value is
  // created.
  if (p.getString(section, name, "") == *text) return 1;
  return p.writeString(section, name, text);
}

int SYSIO::deleteProfileValue(const std::string& section, const std::string& name) {
  const std::string nothing;
  registry::Profile p(user_);
  // The store is asked directly instead of through a fallback, so a stored 65535 is still seen as
  // present. An absent value counts as success.
  if (!user_.get(section, name)) return 1;
  return p.writeString(section, name, &nothing);
}

// Reads the per-user value and notes its origin for sourceOf. The origin is recorded only on a
// hit; on a miss both the field and any earlier record stay as they were.
int SYSIO::readSettingFlag(const std::string& name, int& field) {
  int r = readProfileFlag(kSettingsSection, name, field);
  if (r) sources_[name] = SettingSource::PerUser;
  return r;
}

int SYSIO::readSettingInt(const std::string& name, int& field) {
  int r = readProfileInt(kSettingsSection, name, field);
  if (r) sources_[name] = SettingSource::PerUser;
  return r;
}

int SYSIO::readSettingPath(const std::string& name, SystemPreferences::Path& field) {
  std::string v;
  if (!readProfileString(kSettingsSection, name, v)) return 0;
  // A cut path would name another folder: a value too long for its field is refused.
  if (v.size() >= field.bytes.size()) {
    // The refusal is traced and reported like an absent value: the field keeps its path and no
    // source is recorded. The longest text accepted is one byte shorter than the field.
    trace::line("SYSIO::readSettingPath", "the stored '" + name + "' is longer than its field; ignored");
    return 0;
  }
  field.assign(v);
  sources_[name] = SettingSource::PerUser;
  return 1;
}

// The setting writers leave sources_ alone, so after a save sourceOf still tells where the load
// found each value.
int SYSIO::writeSettingFlag(const std::string& name, int value) {
  return writeProfileFlag(kSettingsSection, name, value);
}
int SYSIO::writeSettingInt(const std::string& name, int value) {
  return writeProfileInt(kSettingsSection, name, value);
}
int SYSIO::writeSettingString(const std::string& name, const std::string& text) {
  return writeProfileString(kSettingsSection, name, &text);
}
// These write to the project defaults section, so a name used there and in the settings section
// holds two separate values.
int SYSIO::writeProjectDefaultFlag(const std::string& name, int value) {
  return writeProfileFlag(kProjectDefaultsSection, name, value);
}
int SYSIO::writeProjectDefaultInt(const std::string& name, int value) {
  return writeProfileInt(kProjectDefaultsSection, name, value);
}
int SYSIO::writeProjectDefaultString(const std::string& name, const std::string& text) {
  return writeProfileString(kProjectDefaultsSection, name, &text);
}
int SYSIO::deleteProjectDefault(const std::string& name) { return deleteProfileValue(kProjectDefaultsSection, name); }

// ---- Machine-wide fallback ----
// The machine-wide root is read once at start-up; a machine without it, or without a
// key or value in it, is normal and silent. A root that could not be read was reported
// then, once.

bool SYSIO::GetAppRegistryLocalMachineKey() { return machine_ != nullptr; }

// The null test here also covers the two machine-wide readers below: they use machine_ only after
// this returns true.
bool SYSIO::GetSectionLocalMachineKey(const std::string& section) { return machine_ && machine_->hasKey(section); }

std::string SYSIO::GetMyProfileStringFrom_LOCAL_MACHINE(const std::string& section, const std::string& name) {
  if (!GetSectionLocalMachineKey(section)) return {};
  auto v = machine_->get(section, name);
  // A value of another type is treated as missing. The caller gets an empty text in both cases and
  // cannot tell them from a stored empty text.
  return v && v->type == registry::Type::String ? v->text : std::string();
}

std::uint32_t SYSIO::GetMyProfileIntFrom_LOCAL_MACHINE(const std::string& section, const std::string& name,
                                                       std::uint32_t fallback) {
  if (!GetSectionLocalMachineKey(section)) return fallback;
  auto v = machine_->get(section, name);
  // No conversion is tried: a number kept as text gives the fallback, just as a missing value
  // does.
  return v && v->type == registry::Type::Dword ? v->dword : fallback;
}

// Turns a code into a sentence and shows it as a warning. The registry's own codes are compared
// first; any other positive code is taken as an errno value for strerror, and the rest, zero
// included, are shown as a number.
void SYSIO::reportRegistryError(int code, const std::string& context) {
  std::string system;
  if (code == registry::kDamaged)
    system = "The settings file is damaged.";
  else if (code == registry::kUnreadable)
    system = "The settings file cannot be read.";
  else if (code == registry::kWriteFailed)
    system = "The settings file cannot be written.";
  else if (code > 0)
    system = std::strerror(code);
  else
    system = "Error " + std::to_string(code) + ".";
  // The context and the system text are joined before the conversion, so the context must be in
  // the host code page and not already UTF-8.
  notices_.warning(codepage::hostToUtf8(context + "\n" + system), kApplicationName, NoticeIcon::Warning);
}

// ---- Preferences ----

void SYSIO::loadSettings() {
  // Most absent values leave their field untouched, so prefs must hold the defaults before this
  // runs; the constructor sees to that.
  SystemPreferences& p = prefs;
  // 1.
  for (auto [name, field] : {std::pair<const char*, int*>{"EditFitTextInWindow", &p.EditFitTextInWindow},
                             {"EditOpenWindowsFull", &p.EditOpenWindowsFull},
                             {"EditShowIconBar", &p.EditShowIconBar},
                             {"PrintFloatingFooter", &p.PrintFloatingFooter},
                             {"SuppressRepaginateOnSave", &p.SuppressRepaginateOnSave},
                             {"SuppressAutoFormatOnOpenAndPrint", &p.SuppressAutoFormatOnOpenAndPrint},
                             {"ViewRetiredSections", &p.ViewRetiredSections},
                             {"TrackTreeToList", &p.TrackTreeToList},
                             {"TrackListToTree", &p.TrackListToTree},
                             {"ShowUserNameOverUserNumber", &p.ShowUserNameOverUserNumber},
                             {"ViewImportedSections", &p.ViewImportedSections},
                             {"AllowChanges2Imported", &p.AllowChanges2Imported},
                             {"ViewSectionListByDivision", &p.ViewSectionListByDivision},
                             {"ViewStructuredSections", &p.ViewStructuredSections}})
    readSettingFlag(name, *field);
  // 2. and 4.: per user, else machine-wide.
  auto withMachineFallback = [&](const char* name, int& field) {
    // The user's value wins, and the machine-wide one is looked up only when there is none. With
    // kAbsentInt as the fallback, a missing key, a missing value and a wrong type all leave the
    // field and its source as they are.
    if (readSettingInt(name, field)) return;
    std::uint32_t v = GetMyProfileIntFrom_LOCAL_MACHINE(kSettingsSection, name, kAbsentInt);
    if (v != kAbsentInt) {
      field = static_cast<int>(v);
      sources_[name] = SettingSource::MachineWide;
    }
  };
  withMachineFallback("DefaultViewLanguage", p.DefaultViewLanguage);
  readSettingFlag("ViewSectionsForTranslation", p.ViewSectionsForTranslation);  // 3.
  withMachineFallback("DefaultNewProjectLanguage", p.DefaultNewProjectLanguage);
  // 5.
  int layout = 0;
  // Read into a local first, so an absent value keeps the default while a stored 7 becomes 0. The
  // source is recorded as per user in either stored case.
  if (readSettingInt("DefaultNewProjectHeaderLayout", layout))
    p.DefaultNewProjectHeaderLayout = layout == 1 || layout == 2 ? layout : 0;
  readSettingInt("DefaultFiltertoPrivatePublic", p.DefaultFiltertoPrivatePublic);  // 6.
  readSettingFlag("PrintAllSeparatorPages", p.PrintAllSeparatorPages);             // 7.
  readSettingFlag("AutoOpenHeaderWindow", p.AutoOpenHeaderWindow);
  readSettingInt("ViewHeaderSectionLayout", p.ViewHeaderSectionLayout);  // 8.
  // 9. An absent value sets 0.
  p.DefaultProjectEditor = 0;
  readSettingInt("DefaultProjectEditor", p.DefaultProjectEditor);
  readSettingFlag("OpenLastProject", p.OpenLastProject);  // 10.
  // 11. Stored as the field + 1; the data source counts only when it can be reached.
  int saved = 0;
  // saveSettings adds the 1 that is taken off here: a field of 1 is stored as 2 and comes back as
  // 1. A stored number outside 1 to 3 leaves the field unchanged.
  if (readSettingInt("OpenProjectWithSavedProperties", saved)) {
    if (saved == 1)
      p.OpenProjectWithSavedProperties = 0;
    else if (saved == 2)
      p.OpenProjectWithSavedProperties = 1;
    else if (saved == 3)
      p.OpenProjectWithSavedProperties = checkSystemDefaults() ? 2 : 0;
  }
  // 12.
  for (auto [name, field] : {std::pair<const char*, int*>{"OpenProjectMaximised", &p.OpenProjectMaximised},
                             {"AutoSaveSectionEdits", &p.AutoSaveSectionEdits},
                             {"ViewDebuggingData", &p.ViewDebuggingData},
                             {"ViewSaveOverSections", &p.ViewSaveOverSections},
                             {"ShowDebugHeaderStatusBar", &p.ShowDebugHeaderStatusBar},
                             {"ViewRemovedSections", &p.ViewRemovedSections}})
    readSettingFlag(name, *field);
  // 13.
  readSettingPath("AddFilePath", p.AddFilePath);
  // Each path is judged alone: one that is too long is skipped and the others still load.
  readSettingPath("AddMSWordFilePath", p.AddMSWordFilePath);
  readSettingPath("SaveFilePath", p.SaveFilePath);
  readSettingPath("OpenProjectPath", p.OpenProjectPath);
  readSettingPath("OpenSectionPath", p.OpenSectionPath);
  readSettingPath("ImportZEQ1ProjectPath", p.ImportZEQ1ProjectPath);
  readSettingPath("SectionEditorProgram", p.SectionEditorProgram);
  // 14. The list orders its columns by these: each entry must be a column 00..08, or
  // the whole order stays the default.
  for (int i = 0; i < 9; ++i) p.FileListColumnOrderIndices[i] = i;
  std::string order;
  if (readProfileString(kSettingsSection, "FileListColumnOrderIndices", order)) {
    // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased and the length test below ends the matter.
    order.erase(order.find_last_not_of(' ') + 1);
    if (order.size() >= 2) {
      // Entries go into a copy of the default order, so a short list replaces only the leading
      // ones: "01,00" gives 1, 0, 2 and so on up to 8.
      std::array<int, 9> read = p.FileListColumnOrderIndices;
      bool valid = true;
      std::string_view rest = order;
      for (int i = 0; i < 9 && valid; ++i) {
        char a = rest[0], b = rest.size() > 1 ? rest[1] : ' ';
        // Both characters must be digits and their number at most 8: "08" passes, "09" and "1," do
        // not.
        valid = a >= '0' && a <= '9' && b >= '0' && b <= '9' && (a - '0') * 10 + (b - '0') <= 8;
        if (valid) read[i] = (a - '0') * 10 + (b - '0');
        // A further entry needs this one's two digits, a separator and two more digits, five
        // characters in all. With fewer left the list ends, and a stray tail is ignored.
        if (rest.size() < 5) break;
        rest.remove_prefix(3);
      }
      // One bad entry drops the whole list, including the good entries before it, and no source is
      // recorded.
      if (valid) {
        p.FileListColumnOrderIndices = read;
        sources_["FileListColumnOrderIndices"] = SettingSource::PerUser;
      }
    }
  }
  // 15. Read without effect on the block.
  int firstTime = 0;
  readProfileInt(kSettingsSection, "FirstTimeIn", firstTime);
}

int SYSIO::saveSettings() {
  const SystemPreferences& p = prefs;
  int ok = 1;
  // The write runs before this is called, as its argument, so one failure does not stop the later
  // writes; ok drops to 0 and stays there.
  auto all = [&ok](int r) { ok = ok && r; };
  // The batch stays open until endBatch below, so nothing in between may return early.
  user_.beginBatch();
  all(writeSettingFlag("EditFitTextInWindow", p.EditFitTextInWindow));
  all(writeSettingFlag("EditOpenWindowsFull", p.EditOpenWindowsFull));
  all(writeSettingFlag("EditShowIconBar", p.EditShowIconBar));
  all(writeSettingFlag("PrintFloatingFooter", p.PrintFloatingFooter));
  all(writeSettingFlag("SuppressRepaginateOnSave", p.SuppressRepaginateOnSave));
  all(writeSettingFlag("SuppressAutoFormatOnOpenAndPrint", p.SuppressAutoFormatOnOpenAndPrint));
  all(writeSettingFlag("ViewRetiredSections", p.ViewRetiredSections));
  all(writeSettingFlag("ViewSectionsForTranslation", p.ViewSectionsForTranslation));
  all(writeSettingFlag("ViewImportedSections", p.ViewImportedSections));
  all(writeSettingFlag("AllowChanges2Imported", p.AllowChanges2Imported));
  all(writeSettingFlag("ViewSectionListByDivision", p.ViewSectionListByDivision));
  all(writeSettingFlag("ViewStructuredSections", p.ViewStructuredSections));
  all(writeSettingFlag("OpenLastProject", p.OpenLastProject));
  // Stored one higher, as loadSettings expects: 0, 1 and 2 become 1, 2 and 3.
  all(writeSettingInt("OpenProjectWithSavedProperties", p.OpenProjectWithSavedProperties + 1));
  all(writeSettingFlag("OpenProjectMaximised", p.OpenProjectMaximised));
  all(writeSettingFlag("AutoSaveSectionEdits", p.AutoSaveSectionEdits));
  {
    // An exact comparison: "FRENCH" is rewritten as "French".
    const std::string language = p.interfaceLanguage != 0 ? "French" : "English";
    // Any non-zero language is saved as French. loadSettings does not read this value back.
    std::string stored;
    if (!readProfileString(kSettingsSection, "UILanguage", stored) || stored != language)
      all(writeSettingString("UILanguage", language));
  }
  all(writeSettingFlag("TrackTreeToList", p.TrackTreeToList));
  all(writeSettingFlag("TrackListToTree", p.TrackListToTree));
  all(writeSettingFlag("ShowUserNameOverUserNumber", p.ShowUserNameOverUserNumber));
  all(writeSettingFlag("PrintAllSeparatorPages", p.PrintAllSeparatorPages));
  all(writeSettingFlag("AutoOpenHeaderWindow", p.AutoOpenHeaderWindow));
  all(writeSettingInt("ViewHeaderSectionLayout", p.ViewHeaderSectionLayout));
  all(writeSettingInt("DefaultProjectEditor", p.DefaultProjectEditor));
  all(writeSettingInt("DefaultViewLanguage", p.DefaultViewLanguage));
  all(writeSettingInt("DefaultNewProjectLanguage", p.DefaultNewProjectLanguage));
  all(writeSettingInt("DefaultNewProjectHeaderLayout", p.DefaultNewProjectHeaderLayout));
  all(writeSettingInt("DefaultFiltertoPrivatePublic", p.DefaultFiltertoPrivatePublic));
  all(writeSettingString("AddFilePath", std::string(p.AddFilePath.view())));
  all(writeSettingString("AddMSWordFilePath", std::string(p.AddMSWordFilePath.view())));
  all(writeSettingString("SaveFilePath", std::string(p.SaveFilePath.view())));
  all(writeSettingString("OpenProjectPath", std::string(p.OpenProjectPath.view())));
  all(writeSettingString("OpenSectionPath", std::string(p.OpenSectionPath.view())));
  all(writeSettingString("ImportZEQ1ProjectPath", std::string(p.ImportZEQ1ProjectPath.view())));
  // An empty program is not written, so an editor stored earlier stays in the registry.
  if (!p.SectionEditorProgram.view().empty())
    all(writeSettingString("SectionEditorProgram", std::string(p.SectionEditorProgram.view())));
  std::string order;
  for (int i = 0; i < 9; ++i) {
    char buf[8];
    // Two digits for each column keep the entries at the fixed step of three that loadSettings
    // relies on; the default order becomes "00,01,02,03,04,05,06,07,08".
    std::snprintf(buf, sizeof buf, "%2.2d", p.FileListColumnOrderIndices[i] % 100);
    if (i) order += ',';
    order += buf;
  }
  all(writeSettingString("FileListColumnOrderIndices", order));
  all(writeSettingFlag("FirstTimeIn", p.FirstTimeIn));
  // Closing the batch can fail even when each write reported success, so its code counts towards
  // the result too.
  if (user_.endBatch() != 0) ok = 0;
  return ok;
}

void SYSIO::resetToDefaults() {
  // The interface language goes back to English too: the exit that follows writes it.
  prefs.setDefaults(rememberedFolderDefault());
  // These calls come after setDefaults so that anything they set in prefs is not overwritten by
  // the defaults.
  detectWindowsVersion();
  setCWD();
}

int SYSIO::ensureDebuggingDataSetting() {
  int v = 0;
  // Only a stored 1 is accepted as it is; an absent value, 0 or any other number is replaced by 1.
  // The field in prefs does not change here and follows at the next loadSettings.
  if (readProfileInt(kSettingsSection, "ViewDebuggingData", v) && v == 1) return 1;
  registry::Profile p(user_);
  return p.writeInt(kSettingsSection, "ViewDebuggingData", 1);
}

int SYSIO::getInstallationFolder(const std::string& year, const std::string& name, std::string& out) {
  // Read from the user's store alone: there is no machine-wide fallback, and sources_ gets no
  // entry.
  return readProfileString(installationSection(year), name, out);
}

int SYSIO::setInstallationFolder(const std::string& year, const std::string& name, const std::string& text) {
  return writeProfileString(installationSection(year), name, &text);
}

int SYSIO::deleteInstallationFolder(const std::string& year, const std::string& name) {
  return deleteProfileValue(installationSection(year), name);
}

SettingSource SYSIO::sourceOf(const std::string& registryName) const {
  // Looked up with find, so asking about an unknown name adds no entry. Default is the answer for
  // any name without a recorded hit, such as a path refused for its length.
  auto it = sources_.find(registryName);
  return it == sources_.end() ? SettingSource::Default : it->second;
}

}  // namespace zeq
