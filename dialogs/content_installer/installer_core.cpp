/*
 * Installs the master sections of an opened project into the user's folders in up to four formats,
 * copies its plain files and removes files marked for removal. The constructor settles the folders
 * from the stored settings or the defaults, the dialog handlers edit them by tab, and onOk starts
 * the run. installMasterContent first walks the project to collect names, group masks and counts,
 * then checks the target folders, and only then writes, in an English and a French pass. Progress,
 * the cancel flag and the counts are shared members that the steps update as they go. Folders are
 * stored after a run that was neither refused nor cancelled.
 */
#include "dialogs/content_installer/installer_core.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "dialogs/dir_select_dialog.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/folder_layout.hpp"
#include "store/master_issues.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/shell_messages.hpp"

namespace zeq::ui {

namespace ids = installer_ids;
namespace msg = installer_msg;

namespace installer_tables {

namespace {
// Master year by issue index.
constexpr const char* kYears[35] = {"1900", "1996", "1996", "1998", "1999", "2000", "2001", "2002", "2003",
                                    "2004", "2004", "2004", "2004", "2005", "2005", "2005", "2005", "2006",
                                    "2006", "2006", "2006", "2007", "2007", "2007", "2007", "2008", "2008",
                                    "2008", "2008", "2009", "2009", "2009", "2009", "2010", "2010"};
// Index 17 is the first "2006" entry of kYears; it stands in for a project whose issue is unknown.
constexpr int kDefaultIssueIndex = 17;
// Division groups 15-29 (1-14 are "01" to "14"); 29 has no folder of its own.
constexpr const char* kDivisionStructured[15] = {"21", "22", "23",     "25",     "26", "27",    "28", "31",
                                                 "32", "33", "34Arch", "34Engr", "35", "42-44", ""};
// Differs from the structured names in two places: group 25 is "34ARC" instead of "34Arch" and
// group 26 is "34ENG" instead of "34Engr".
constexpr const char* kDivisionOther[15] = {"21", "22", "23",    "25",    "26", "27",    "28", "31",
                                            "32", "33", "34ARC", "34ENG", "35", "42-44", ""};
// Discipline groups 1-14; 12-14 have no folder of their own.
constexpr const char* kDisciplineStructured[14] = {"Landscape", "Structural", "HVCivil",    "Interior", "Conservation",
                                                   "AirTrans",  "Mechanical", "Electrical", "BldgSvcs", "PerfArch",
                                                   "PerfEngr",  "",           "",           ""};
constexpr const char* kDisciplineOther[14] = {"LS", "ST", "HC",    "IN",    "CN", "AT", "MC",
                                              "EL", "BS", "PBARC", "PBENG", "",   "",   ""};
}  // namespace

const char* yearOf(int issueIndex) {
  // The index is a byte of the file: past the table it reads as a project without one.
  if (issueIndex < 0 || issueIndex >= 35) issueIndex = kDefaultIssueIndex;
  return kYears[issueIndex];
}

int issueIndexOf(std::int32_t issueWord) {
  // A word that holds no issue gives index 17, so yearOf then answers "2006".
  return master_issues::indexInWord(static_cast<std::uint32_t>(issueWord)).value_or(kDefaultIssueIndex);
}

// Family 0 is the division groups, another value the discipline groups. Division group 7 gives
// "07", and group 18 gives "25" from table index 3. An empty result means either a group out of
// range or one without a folder of its own; the callers build a path in both cases.
std::string groupFolderName(int family, int group, bool structured) {
  if (family == 0) {
    if (group < 1 || group > 29) return {};
    if (group <= 14) {
      // Two digits and the terminator; the range check above keeps the number within 1 to 14, so
      // nothing is cut.
      char two[3];
      std::snprintf(two, sizeof two, "%02d", group);
      return two;
    }
    return structured ? kDivisionStructured[group - 15] : kDivisionOther[group - 15];
  }
  if (group < 1 || group > 14) return {};
  return structured ? kDisciplineStructured[group - 1] : kDisciplineOther[group - 1];
}

}  // namespace installer_tables

namespace {

// Bit 30 of a section's division word says that its group masks count. The highest group bit used
// is 29, so the flag does not collide with a group.
constexpr std::uint32_t kCarriesGroups = 0x40000000u;
constexpr int kMaxDivisionGroup = 29;
constexpr int kMaxDisciplineGroup = 14;
constexpr std::uint8_t kPlainMark = 0x20;
constexpr std::uint8_t kRemovalMark = 0x40;
// Returned after a cancelled run, and also to a caller that arrives while a run is under way.
constexpr int kCancelledResult = -81;
// Tells onOk to keep the dialog open, unlike the cancelled result, which lets it close.
constexpr int kRefusedResult = -82;

// Format bits of an entry's format byte, by format.
constexpr std::uint8_t kFormatBits[kFormatCount] = {0x08, 0x10, 0x20, 0x40};
// Indexed by format like kFormatBits, kTabLabels and kFolderValues; a change of order must be made
// in all of them together.
constexpr const char* kExtensions[kFormatCount] = {".sgm", ".rtf", ".wpd", ".mas"};

// The first index is the interface language, 1 for French. Each label starts with a blank, which
// browse relies on when it joins its title and shownTabLabel strips.
constexpr const char* kTabLabels[2][kFormatCount] = {
    {" ZEQ-Edit Varnel", " Microsoft Word", " WordPerfect", " ZEQ-Edit/Tarn"},
    {" PLW-Edit Varnelle", " Microsoft Word", " WordPerfect", " PLW-Edit/Tarn"}};

// The registry value and default folder name of each format and language (French of the
// structured masters: none).
struct FolderValue {
  // Null means that the format has no folder in that language; loops over the table test this
  // before using either field.
  const char* name;
  const char* defaultName;
};
constexpr FolderValue kFolderValues[kFormatCount][2] = {
    {{"Varnel", "ZEQS2006/"}, {nullptr, nullptr}},
    {{"WordEnglish", "ZEQ2006/"}, {"WordFrench", "PLW2006/"}},
    {{"WordPerfEnglish", "ZEQ2006/"}, {"WordPerfFrench", "PLW2006/"}},
    {{"ZEQTarnEnglish", "ZEQ2006/"}, {"ZEQTarnFrench", "PLW2006/"}}};

constexpr const char* kConverterSetting = "WpdConverter";
constexpr const char* kConverterName = "ZEQWPcvt";
constexpr const char* kWpdStem = "zeqwp";

// An empty folder stays empty. Turning it into "/" would make an unset folder look like the root
// of the disk.
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// A new file in `folder` that nobody else can have named: `stem` + six random characters.
std::string uniqueFileIn(const std::string& folder, const std::string& stem, int& fd) {
  // mkostemp replaces the six X characters in place, so afterwards the pattern is the name of the
  // created file.
  std::string pattern = withSlash(folder) + stem + "XXXXXX";
  // Close-on-exec keeps the descriptor from leaking into a program started meanwhile, such as the
  // converter.
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  return fd < 0 ? std::string() : pattern;
}

// Writes the bytes to a new file beside `target` and renames it over the target, so that
// the old file stays whole until the new one is complete (and a link at the target is
// replaced, not written through). 0, or -55.
int writeReplacing(const std::string& target, std::string_view bytes) {
  int fd = -1;
  // The temporary file lies in the target's own folder because rename replaces a file in one step
  // only within one file system.
  const std::string temp = uniqueFileIn(files::folderOf(target), ".zeq-install-", fd);
  if (fd < 0) return files::kWriteFailed;
  bool ok = true;
  // A write may take fewer bytes than offered, so the loop goes on from what was accepted. An
  // interrupted call is repeated, while a result of zero counts as failure, which keeps the loop
  // from spinning.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable by its owner alone; the installed file is opened up for
  // reading by others. The calls here and below stand before "&& ok" so that they run after a
  // failed write too, otherwise the descriptor would stay open.
  ok = ::fchmod(fd, 0644) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // Renamed only after close succeeded, since a delayed write error can first show there.
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return files::kWriteFailed;
  }
  return 0;
}

// The folder itself when it exists, else the nearest folder above it that does; empty
// when what is in the way is not a folder.
std::string nearestExisting(std::string folder) {
  while (!folder.empty() && folder.back() == '/' && folder.size() > 1) folder.pop_back();
  // Climbs one level at a time. With "/home/u" present, "/home/u/a/b" is tried, then "/home/u/a",
  // then "/home/u" is returned. A plain file in the way is reached the same way and gives the
  // empty result, as does a relative name with no slash left.
  for (;;) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? folder : std::string();
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return {};
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
}
// A real try, not the mode bits: the super-user passes those, a read-only disk does not.
bool canCreateIn(const std::string& folder) {
  int fd = -1;
  const std::string probe = uniqueFileIn(folder, ".zeq-probe-", fd);
  // Failure to create the probe is the whole answer; the reason is not passed on.
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
// Uses the blocks open to ordinary users, not those reserved for the super-user. No value means
// the room is unknown, and checkTargets then lets the folder pass.
std::optional<std::uint64_t> statvfsFree(const std::string& folder) {
  struct statvfs v{};
  if (::statvfs(folder.c_str(), &v) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(v.f_bavail) * static_cast<std::uint64_t>(v.f_frsize);
}
// Errors are ignored because this clears work folders after the result is already decided. The
// empty name returns at once, which covers a run that made no folder.
void removeFolderTree(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

// ---- The converter ----

ConverterRun SystemConverterRunner::run(const std::string& program, const std::vector<std::string>& args) {
  const shell::BoundedRunResult r = shell::runBounded(program, args, timeout_);
  return {r.error, r.exitStatus, r.timedOut};
}

// The user's setting is read first, then the machine-wide one. Only an absolute path is taken from
// them; a relative or empty value falls back to the default name in the program folder.
std::string wpdConverterPath(SYSIO& settings) {
  std::string configured;
  if (!settings.readProfileString(kSettingsSection, kConverterSetting, configured))
    configured = settings.GetMyProfileStringFrom_LOCAL_MACHINE(kSettingsSection, kConverterSetting);
  if (!configured.empty() && configured.front() == '/') return configured;
  return withSlash(std::string(settings.prefs.programFolder.view())) + kConverterName;
}

// Requires an absolute path to a regular file that this user may execute. A folder would pass the
// execute test as well, hence the separate check of the file type.
bool converterInstalled(const std::string& path) {
  struct stat st{};
  return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// ---- The map ----

int CMapStringToStringValue::SetAt(const std::string& key, std::uint16_t handle, const std::string& text) {
  // A key seen again replaces the earlier pair, so the last handle wins. The result is 0 for a new
  // key and 1 for a replaced one.
  auto [it, inserted] = pairs_.insert_or_assign(key, StringValuePair{handle, text});
  (void)it;
  return inserted ? 0 : 1;
}

// On a miss the result is 0 and both output arguments keep their old values, so callers must test
// the result first.
int CMapStringToStringValue::Lookup(const std::string& key, std::uint16_t& handle, std::string& text) const {
  auto it = pairs_.find(key);
  if (it == pairs_.end()) return 0;
  handle = it->second.handle;
  text = it->second.text;
  return 1;
}

// The keys follow the iteration order of pairs_; nothing is sorted here. The result is a copy,
// whose indexes the done masks of the run are lined up with.
std::vector<std::string> CMapStringToStringValue::sortedKeys() const {
  std::vector<std::string> keys;
  keys.reserve(pairs_.size());
  for (const auto& [key, pair] : pairs_) keys.push_back(key);
  return keys;
}

// ---- Construction and the dialog ----

AutostartInstaller::AutostartInstaller(int slot, const InstallerServices& services)
    : installerSlot(slot), services_(services) {
  // A slot without a header is treated like an issue word of 0.
  const ProjectSlot& s = services_.store->slot(slot);
  issueIndex = installer_tables::issueIndexOf(s.header ? s.header->int440 : 0);
  yearKey = installer_tables::yearOf(issueIndex);
  // The program's own folders are not the user's to write: the defaults lie in the
  // documents folder (else the home folder).
  defaultBase = services_.settings->rememberedFolderDefault();
  englishBaseFolders.fill(defaultBase);
  frenchBaseFolders.fill(defaultBase);
  // The structured masters have a single folder, held on the English side, so format 0 has no
  // French base.
  frenchBaseFolders[0].clear();
  for (int f = 0; f < kFormatCount; ++f) {
    for (int language = 0; language < 2; ++language) {
      const FolderValue& v = kFolderValues[f][language];
      if (!v.name) continue;
      std::string& target = language ? frenchFolders[f] : englishFolders[f];
      std::string stored;
      // A folder stored for this year goes before the default; 1 is the answer for a value that
      // was found.
      if (services_.settings->getInstallationFolder(yearKey, v.name, stored) == 1)
        target = stored;
      else
        target = defaultFolder(f, language);
    }
  }
  for (SectionExportOptions* o : {&wordOptions, &wordPerfectOptions, &nativeOptions}) o->mirrorMargins = 1;
  // The boxes that start checked, in the one place the handlers and the controls read.
  checked = {true, true, false, false};
  // A path given by the caller is kept; the settings are asked only when there is none.
  if (services_.converterPath.empty()) services_.converterPath = wpdConverterPath(*services_.settings);
  converterAvailable = converterInstalled(services_.converterPath);
  // The note carries the path that was tried, and enableTabControls keeps the WordPerfect box
  // disabled.
  if (!converterAvailable) converterNote = text(msg::kNoConverter, {services_.converterPath});
}

// Gathers the places where structured masters may lie, in order of preference: stored folders from
// the newest year down, the default in the user's documents, then the program's shared folders.
// Whether a folder exists is not tested here.
std::vector<std::string> structuredMasterFolders(SYSIO& settings) {
  std::vector<std::string> folders;
  const auto add = [&](std::string folder) {
    if (folder.empty()) return;
    folder = withSlash(std::move(folder));
    // Compared after the slash is added, so "/a" and "/a/" count as one. The first mention keeps
    // its place, which preserves the order of preference.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  };
  const char* name = kFolderValues[kStructuredFormat][0].name;
  // The year table runs from the oldest issue to the newest.
  for (int issue = static_cast<int>(std::size(installer_tables::kYears)) - 1; issue >= 0; --issue) {
    std::string stored;
    // Several issues share a year, so the same value is read repeatedly: 2010 is asked for twice.
    // The duplicate test in add absorbs this.
    if (settings.getInstallationFolder(installer_tables::yearOf(issue), name, stored) == 1) add(stored);
  }
  // What this user installed, then the shared copy an installed program carries.
  const std::string documents = settings.rememberedFolderDefault();
  if (!documents.empty()) add(documents + kFolderValues[kStructuredFormat][0].defaultName);
  const std::string base = withSlash(std::string(settings.prefs.programFilesFolder.view()));
  if (base != "/") {
    add(base + kFolderValues[kStructuredFormat][0].defaultName);
    add(base + std::string(folder_layout::kMastersFolder));
  }
  return folders;
}

// Empty for the French structured folder, which has no default name. storeFolders compares against
// this value to tell a chosen folder from a default one.
std::string AutostartInstaller::defaultFolder(int format, int language) const {
  const FolderValue& v = kFolderValues[format][language ? 1 : 0];
  return v.defaultName ? defaultBase + v.defaultName : std::string();
}

std::string AutostartInstaller::tabLabel(int tab) const {
  return kTabLabels[services_.interfaceLanguage == 1 ? 1 : 0][tab];
}

std::string AutostartInstaller::shownTabLabel(int tab) const { return tabLabel(tab).substr(1); }

void AutostartInstaller::onInitDialog() {
  currentTab = 0;
  // The value -1 means that no edit is waiting to be normalised by killFocus.
  editedEnglishTab = editedFrenchTab = -1;
  enabled[ids::kFoldersFrame] = true;
  showCurrentTab();
}

// Copies the current tab's folders from the arrays into the edit fields. The arrays are what the
// run uses, so a pending edit must be in them before this is called.
void AutostartInstaller::showCurrentTab() {
  const bool french = services_.interfaceLanguage == 1;
  englishEdit = englishFolders[currentTab];
  frenchEdit = frenchFolders[currentTab];
  // The first tab has one folder, so its button names no language.
  if (currentTab == 0) {
    browseEnglishCaption = french ? "Parcourir" : "Browse";
  } else {
    browseEnglishCaption = french ? "Parcourir anglais" : "Browse English";
  }
  browseFrenchCaption = french ? "Parcourir français" : "Browse French";
  enableTabControls();
}

// The Word options follow the Word box whichever tab is shown, while the folder fields follow the
// box of the shown tab. With Word checked and an unchecked WordPerfect tab in front, the options
// are live and the folders are not.
void AutostartInstaller::enableTabControls() {
  const bool word = checked[kWordFormat];
  enabled[ids::kWordPlainList] = enabled[ids::kWordNumbered] = enabled[ids::kWordMirror] = word;
  const bool on = checked[currentTab];
  enabled[ids::kEnglishFolder] = enabled[ids::kBrowseEnglish] = on;
  enabled[ids::kFrenchFolder] = enabled[ids::kBrowseFrench] = currentTab != 0 && on;
  enabled[ids::kWordPerfect] = converterAvailable;
}

void AutostartInstaller::onFormatTabChanged(int newTab) {
  if (newTab < 0 || newTab >= kFormatCount) return;
  // Both fields of the tab being left are marked as edited so that the two calls below add a
  // missing slash to them. This has to happen before currentTab changes, because killFocus updates
  // the shown text only for the current tab.
  editedEnglishTab = editedFrenchTab = currentTab;
  onEnglishFolderKillFocus();
  onFrenchFolderKillFocus();
  currentTab = newTab;
  showCurrentTab();
}

// Checking a format also brings its tab to the front, so that its folders are in view; unchecking
// leaves the tab where it is and only refreshes what is enabled.
void AutostartInstaller::onFormatClicked(int format) {
  if (format < 0 || format >= kFormatCount) return;
  if (format == kWordPerfectFormat && !converterAvailable) return;
  checked[format] = !checked[format];
  if (checked[format]) {
    currentTab = format;
    showCurrentTab();
  } else {
    enableTabControls();
  }
}

void AutostartInstaller::onEnglishFolderChanged(const std::string& value) {
  // The comparison must come before the assignment, or it would find no difference. Text set by
  // the program itself therefore does not count as an edit.
  if (value != englishFolders[currentTab]) editedEnglishTab = currentTab;
  englishFolders[currentTab] = value;
  englishEdit = value;
}

void AutostartInstaller::onFrenchFolderChanged(const std::string& value) {
  if (currentTab == 0) return;  // the structured masters have one folder
  if (value != frenchFolders[currentTab]) editedFrenchTab = currentTab;
  frenchFolders[currentTab] = value;
  frenchEdit = value;
}

void AutostartInstaller::onEnglishFolderKillFocus() { killFocus(false); }
void AutostartInstaller::onFrenchFolderKillFocus() { killFocus(true); }

// Works on the tab where the edit took place, which need not be the one shown. Afterwards the
// marker is reset, so a second loss of focus changes nothing.
void AutostartInstaller::killFocus(bool french) {
  int& edited = french ? editedFrenchTab : editedEnglishTab;
  if (edited != -1) {
    std::string& folder = french ? frenchFolders[edited] : englishFolders[edited];
    folder = withSlash(folder);
    if (edited == currentTab) (french ? frenchEdit : englishEdit) = folder;
  }
  edited = -1;
}

void AutostartInstaller::onBrowseEnglish() { browse(false); }
void AutostartInstaller::onBrowseFrench() {
  if (currentTab != 0) browse(true);
}

void AutostartInstaller::browse(bool french) {
  // Without a folder service the browse buttons do nothing.
  if (!services_.folders) return;
  const bool frenchInterface = services_.interfaceLanguage == 1;
  const char* word = french ? (frenchInterface ? " Français" : " French") : (frenchInterface ? " Anglais" : " English");
  // The pieces bring their own leading blanks, giving for example "Select target folder for
  // English Microsoft Word structured masters:".
  const std::string title =
      std::string("Select target folder for") + word + tabLabel(currentTab) + " structured masters:";
  // The picker starts from the base last chosen for this tab and language, and writes the new
  // choice into the same string. A cancelled picker leaves the members untouched.
  std::string folder = french ? frenchBaseFolders[currentTab] : englishBaseFolders[currentTab];
  DirSelectDialog picker(*services_.folders, title.c_str());
  if (!picker.browseForFolder(folder)) return;
  // The picked folder is a base to which the default name is added: picking "/data" for English
  // Word stores "/data/" as the base and "/data/ZEQ2006/" as the target.
  folder = withSlash(folder);
  (french ? frenchBaseFolders : englishBaseFolders)[currentTab] = folder;
  // The structured masters have no French folder: their tab never browses for one.
  (french ? frenchFolders : englishFolders)[currentTab] =
      folder + kFolderValues[currentTab][french ? 1 : 0].defaultName;
  showCurrentTab();
}

bool AutostartInstaller::onOk() {
  // The progress window's events can reach the dialog while a run is under way.
  if (running_) return false;
  if (!checked[0] && !checked[1] && !checked[2] && !checked[3]) {
    services_.notices->notice(msg::kNoFormat, {}, NoticeIcon::Warning);
    return false;
  }
  const int rc = installMasterContent();
  // A refused folder keeps the dialog open so that another can be chosen.
  if (rc == kRefusedResult) return false;
  // A run with some failed files still returns 0 and stores its folders. A cancelled run closes
  // the dialog without storing them.
  if (rc == 0) storeFolders();
  return true;
}

// Writes a setting only for a checked format whose folder differs from its default. A folder put
// back to the default has its stored value deleted, so that later runs follow the default again,
// even if the base folder has moved.
void AutostartInstaller::storeFolders() {
  SYSIO& settings = *services_.settings;
  for (int f = 0; f < kFormatCount; ++f) {
    if (!checked[f]) continue;
    for (int language = 0; language < 2; ++language) {
      const FolderValue& v = kFolderValues[f][language];
      if (!v.name) continue;
      const std::string& folder = language ? frenchFolders[f] : englishFolders[f];
      if (folder != defaultFolder(f, language)) {
        settings.setInstallationFolder(yearKey, v.name, folder);
      } else {
        std::string stored;
        if (settings.getInstallationFolder(yearKey, v.name, stored) == 1)
          settings.deleteInstallationFolder(yearKey, v.name);
      }
    }
  }
}

// ---- Folders ----

std::string AutostartInstaller::structuredGroupFolder(int family, int n) const {
  // A group without a folder name places its files directly in the base folder, with no second
  // slash. The structured files have no language part in their path.
  const std::string name = installer_tables::groupFolderName(family, n, true);
  return withSlash(englishFolders[0]) + (name.empty() ? "" : name + "/");
}

namespace {
std::string otherGroupFolder(const std::string& base, int language, int family, int n) {
  // The language letter comes before the group name: "/d/ZEQ2006/" with English division 7 gives
  // "/d/ZEQ2006/E07/". A group without a name gives just "E/" or "F/".
  return withSlash(base) + (language == 1 ? "F" : "E") + installer_tables::groupFolderName(family, n, false) + "/";
}
}  // namespace

std::string AutostartInstaller::groupFolderOf(int format, int language, int family, int n) const {
  // The language is ignored here, so both passes reach the same structured folder.
  if (format == kStructuredFormat) return structuredGroupFolder(family, n);
  return otherGroupFolder(chosenFolder(format, language), language, family, n);
}
std::string AutostartInstaller::wordGroupFolder(int language, int family, int n) const {
  return groupFolderOf(kWordFormat, language, family, n);
}
std::string AutostartInstaller::wordPerfectGroupFolder(int language, int family, int n) const {
  return groupFolderOf(kWordPerfectFormat, language, family, n);
}
std::string AutostartInstaller::nativeGroupFolder(int language, int family, int n) const {
  return groupFolderOf(kNativeFormat, language, family, n);
}

// ---- The run ----

std::string AutostartInstaller::text(int id, const std::vector<std::string>& args) const {
  // Without a string table the message number itself is shown as digits.
  return services_.strings ? services_.strings->format(id, args) : std::to_string(id);
}

// The caller may supply its own wait; without one the thread sleeps.
void AutostartInstaller::sleepFor(std::chrono::milliseconds ms) {
  if (services_.sleep)
    services_.sleep(ms);
  else
    std::this_thread::sleep_for(ms);
}

// Lets the progress window handle its events and picks up a click on Cancel. The flag stays set
// once raised, and the loops of the run test it between sections. Without a window nothing can
// raise it here.
bool AutostartInstaller::pumpMessages() {
  if (step_ > 0 && services_.progress && services_.progress->pump()) cancelled = true;
  return cancelled;
}

// Moves the bar only when the total is a multiple of step_: with step 10 a total of 20 moves it
// and 21 does not. The caller passes its count of plain files as extra, because the attempts cover
// the master formats alone. A step of 0 means no window, and returning early also avoids a
// division by zero.
void AutostartInstaller::advance(int extra) {
  if (step_ <= 0) return;
  const int sum = counts.attempts[0] + counts.attempts[1] + counts.attempts[2] + counts.attempts[3] + extra;
  if (sum % step_ != 0) return;
  pumpMessages();
  services_.progress->setPosition(sum);
}

// Called before the current file is counted, so the number shown is that of the files already
// handled.
void AutostartInstaller::showCurrent(int extra, const std::string& section) {
  if (step_ <= 0) return;
  const int done = counts.attempts[0] + counts.attempts[1] + counts.attempts[2] + counts.attempts[3] + extra;
  services_.progress->setCurrent(done, totalFiles_, section);
}

// Both masks come back as 0 when the record is missing or its division word lacks the flag. The
// flag in that word vouches for the discipline word too. The returned division mask still contains
// the flag bit, which the run strips later.
void AutostartInstaller::groupMasks(SectionHandle h, std::uint32_t& division, std::uint32_t& discipline) {
  division = discipline = 0;
  const SectionEntry* e = services_.store->getSectionRecord(h);
  if (!e) return;
  const auto div = static_cast<std::uint32_t>(e->desc.int52);
  if ((div & kCarriesGroups) == 0) return;
  division = div;
  discipline = static_cast<std::uint32_t>(e->desc.int36);
}

namespace {
SectionFilter filterOf(std::int32_t kind, std::int32_t type, std::int32_t state, std::uint8_t markMask,
                       std::uint8_t flagMask, std::uint8_t mustHave) {
  SectionFilter f;
  // Cleared first so that the fields not set below hold no leftover values.
  f.clear();
  f.count = 1;
  SectionFilterItem& i = f.items[0];
  i.kind = kind;
  i.type = type;
  i.state = state;
  i.markMask = markMask;
  i.flagMask = flagMask;
  // The same bits serve as mask and as expected value, which asks for flags that are set.
  i.flagValue = flagMask;
  i.mustHave = mustHave;
  i.followLinks = 1;
  return f;
}

// A section of one language only, the other one: language flag set and its French bit
// not the pass's language.
bool otherLanguageOnly(const SectionEntry& e, int language) {
  // A section that names no language belongs to both passes. One marked French is skipped in the
  // English pass, and one marked English in the French pass.
  if (!e.desc.languageGiven()) return false;
  return e.desc.givenLanguageFrench() != (language == 1);
}
}  // namespace

// Carries out a whole run and returns 0, the cancelled result or the refused one. Failures of
// single files do not change the result; they are counted and told in the summary. Each way out
// after this point must reset running_, or no later run could start.
int AutostartInstaller::installMasterContent() {
  // The progress window handles events during the run, so a second call can arrive while the first
  // is still working.
  if (running_) return kCancelledResult;
  running_ = true;
  ZEQPIO& store = *services_.store;

  if (checked[kWordFormat]) {
    wordOptions.targetKind = exportkind::kWord;
    wordOptions.listNumbering = wordNumbered ? 1 : 0;
    wordOptions.mirrorMargins = wordMirror ? 1 : 0;
  }
  // This kind keeps a given file name; convertInto passes the fixed name it wants to find again.
  if (checked[kWordPerfectFormat]) wordPerfectOptions.targetKind = exportkind::kNativeKeepName;
  if (checked[kNativeFormat]) nativeOptions.targetKind = exportkind::kNative;
  // Structured output is left out because it is not multiplied by the two languages in the total
  // below.
  const int formatsPerLanguage = (checked[1] ? 1 : 0) + (checked[2] ? 1 : 0) + (checked[3] ? 1 : 0);

  counts = InstallCounts{};
  cancelled = false;
  // The step doubles as the sign that a progress window exists: 0 switches off the drawing and the
  // polling for Cancel.
  step_ = services_.progress && services_.progress->create() ? 10 : 0;

  // Master pass.
  Walked masters;
  const SectionFilter masterFilter = filterOf(0, texttype::kStructured, 0, 255, 0, 1);
  for (SectionHandle h = store.findFirstSection(installerSlot, true, masterFilter); !h.isNone();
       h = store.findNextSection(h, true, masterFilter)) {
    // The base name is the key, so two sections of the same name leave one entry with the later
    // handle.
    masters.map.SetAt(store.sectionFileBaseName(h), h.value, {});
    std::uint32_t div = 0, disc = 0;
    groupMasks(h, div, disc);
    // The masks join the groups of the masters found, so that the write passes can skip groups
    // nobody uses.
    masters.divisionMask |= div;
    masters.disciplineMask |= disc;
  }
  // Taken from the map, not from the loop, so repeated names are counted once.
  const int masterCount = static_cast<int>(masters.map.size());
  pumpMessages();

  // Content pass: removal sections, and the plain files to come.
  Walked removals;
  int plainCount = 0;
  if (!cancelled) {
    const SectionFilter contentFilter =
        filterOf(3, texttype::kExternalFile, state::kExternal, kPlainMark | kRemovalMark, 8, 0);
    for (SectionHandle h = store.findFirstSection(installerSlot, true, contentFilter); !h.isNone();
         h = store.findNextSection(h, true, contentFilter)) {
      const SectionEntry& e = *store.getSectionRecord(h);
      // The removal mark wins: a section that carries both marks is not counted as a plain file,
      // and the plain pass below skips it in the same way.
      if (e.desc.marks & kRemovalMark) {
        removals.map.SetAt(store.sectionFileBaseName(h), h.value, {});
        std::uint32_t div = 0, disc = 0;
        groupMasks(h, div, disc);
        removals.divisionMask |= div;
        removals.disciplineMask |= disc;
        continue;
      }
      // Counts for both languages with the same routine that later copies, so the total and the
      // work agree. A section without a language that matches two checked formats adds 4.
      for (int position = 1; position <= 2; ++position)
        if (!otherLanguageOnly(e, position - 1)) installPlainSection(h, position, plainCount, true);
    }
  }
  // The flag only says that groups are given and is no group itself, so it is taken out before the
  // masks are used as group sets.
  for (std::uint32_t* m :
       {&masters.divisionMask, &masters.disciplineMask, &removals.divisionMask, &removals.disciplineMask})
    *m &= ~kCarriesGroups;

  totalFiles_ = 0;
  if (plainCount + masterCount > 0) {
    pumpMessages();
    if (step_ > 0) {
      // With 3 plain files, 10 masters and the structured and Word boxes checked this gives 3 + 10
      // * 1 * 2 + 10 = 33.
      totalFiles_ = plainCount + masterCount * formatsPerLanguage * 2 + (checked[0] ? masterCount : 0);
      // Up to 49 files the bar moves in steps of 2, so that a short run shows progress as well.
      step_ = totalFiles_ <= 49 ? 2 : 10;
      services_.progress->setRange(totalFiles_);
    }
  }

  // Checked before the first file is written or removed, so a refused folder leaves the
  // installation as it was. The work folder of the run does not exist yet and needs no clearing
  // here.
  if (!cancelled && plainCount + masterCount > 0 && !checkTargets(plainCount + masterCount)) {
    if (step_ > 0) services_.progress->destroy();
    running_ = false;
    return kRefusedResult;
  }

  if ((masterCount > 0 || removals.map.size() > 0) && !cancelled) {
    const std::vector<std::string> masterKeys = masters.map.sortedKeys();
    const std::vector<std::string> removalKeys = removals.map.sortedKeys();
    // One entry for each master key, under the same index as in masterKeys. They start at 0, which
    // matches no group bit, so the first group of a master is written.
    divisionDoneMasks.assign(masterKeys.size(), 0);
    disciplineDoneMasks.assign(masterKeys.size(), 0);
    // Position 1 is the English pass and position 2 the French one.
    for (int position = 1; position <= 2 && !cancelled; ++position) {
      // The three option sets are shared by the exports of a pass, so the language must be
      // switched before the first group is handled.
      for (SectionExportOptions* o : {&wordOptions, &wordPerfectOptions, &nativeOptions})
        o->french = position == 2 ? 1 : 0;
      for (int n = 1; n <= kMaxDivisionGroup && !cancelled; ++n) {
        // Group n is bit n of the mask. Within a group the removals follow the installation, so a
        // name present in both maps ends up removed from that group's folder.
        if (masters.divisionMask & (1u << n)) installMasterGroup(0, n, position, masters.map, masterKeys);
        if (removals.divisionMask & (1u << n)) removeGroupFiles(0, n, position, removals.map, removalKeys);
      }
      for (int n = 1; n <= kMaxDisciplineGroup && !cancelled; ++n) {
        if (masters.disciplineMask & (1u << n)) installMasterGroup(1, n, position, masters.map, masterKeys);
        if (removals.disciplineMask & (1u << n)) removeGroupFiles(1, n, position, removals.map, removalKeys);
      }
    }
  }

  if (plainCount > 0 && !cancelled) {
    const SectionFilter plainFilter = filterOf(3, texttype::kExternalFile, state::kExternal, kPlainMark, 8, 0);
    // Starts again from 0, because plainCount already holds the total from the counting pass.
    int plainAttempts = 0;
    for (int position = 1; position <= 2 && !cancelled; ++position) {
      for (SectionHandle h = store.findFirstSection(installerSlot, true, plainFilter); !h.isNone() && !cancelled;
           h = store.findNextSection(h, true, plainFilter)) {
        const SectionEntry& e = *store.getSectionRecord(h);
        // The same exclusions as in the counting pass, to stay in step with the total.
        if ((e.desc.marks & kRemovalMark) || otherLanguageOnly(e, position - 1)) continue;
        installPlainSection(h, position, plainAttempts, false);
      }
    }
  }

  if (step_ > 0) {
    // Brings the bar to its end whatever was skipped or failed, and keeps it in view for a quarter
    // of a second.
    services_.progress->setPosition(totalFiles_);
    sleepFor(std::chrono::milliseconds(250));
    services_.progress->destroy();
  }
  removeFolderTree(runFolder_);
  // Cleared so that a later run makes a new work folder instead of using the removed one.
  runFolder_.clear();

  showSummary();
  services_.notices->warning(text(msg::kClosing1) + "\n\n" + text(msg::kClosing2), {}, NoticeIcon::Information);
  running_ = false;
  return cancelled ? kCancelledResult : 0;
}

// Tests the folders of the checked formats before the run: it must be possible to create a file
// there, and the disk must have room. The first folder that fails is told to the user and ends the
// check.
bool AutostartInstaller::checkTargets(int files) {
  std::vector<std::string> folders;
  for (int f = 0; f < kFormatCount; ++f) {
    if (!checked[f]) continue;
    for (int language = 0; language < (f == kStructuredFormat ? 1 : 2); ++language) {
      const std::string folder = withSlash(chosenFolder(f, language));
      // Formats can share a folder, as Word and WordPerfect do by default, and a shared one is
      // checked once.
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
  }
  // Folders on one disk share its room.
  std::map<std::string, std::uint64_t> neededOnDisk;
  std::map<std::string, std::string> firstFolderOnDisk;
  for (const std::string& folder : folders) {
    // The target need not exist yet, so the tests are made on the nearest folder above it that
    // does.
    const std::string existing = folder.empty() ? std::string() : nearestExisting(folder);
    if (existing.empty() || !canCreateIn(existing)) {
      services_.notices->notice(msg::kFolderRefused, {folder}, NoticeIcon::Error);
      return false;
    }
    struct stat st{};
    // The device number identifies the disk; if it cannot be read, the folder's own path stands in
    // and is reckoned as a disk by itself.
    const std::string disk = ::stat(existing.c_str(), &st) == 0 ? std::to_string(st.st_dev) : existing;
    // Adds the full number of files for each folder: two folders on one disk with 100 files need
    // room for 200.
    neededOnDisk[disk] += static_cast<std::uint64_t>(files) * kBytesPerFile;
    // emplace keeps the first folder met on a disk, which is the one the message names.
    firstFolderOnDisk.emplace(disk, folder);
    const std::optional<std::uint64_t> free =
        services_.freeSpace ? services_.freeSpace(existing) : statvfsFree(existing);
    if (free && *free < neededOnDisk[disk]) {
      // In kilobytes, the need is rounded up and the free room down, so the first number shown is
      // larger than the second even when they differ by one byte.
      services_.notices->notice(msg::kNoSpace,
                                {firstFolderOnDisk[disk], std::to_string((neededOnDisk[disk] + 1023) / 1024),
                                 std::to_string(*free / 1024)},
                                NoticeIcon::Error);
      return false;
    }
  }
  return true;
}

bool AutostartInstaller::prepareFolder(const std::string& folder, const std::string& chosen, const std::string& key) {
  // Nothing is made or written outside the folder the user chose for the format.
  if (chosen.empty() || files::createFolderPath(folder) != 1 || !files::isInsideFolder(folder, chosen)) {
    services_.notices->notice(msg::kNoFolder, {key}, NoticeIcon::Error);
    return false;
  }
  return true;
}

// Writes the masters of one group in one language, in the checked formats. The map holds the
// masters of the whole project, so each key's own masks are read again to see whether it belongs
// to this group. A failed file is counted and the loop goes on; Cancel takes effect at the next
// key.
void AutostartInstaller::installMasterGroup(int family, int n, int position, const CMapStringToStringValue& map,
                                            const std::vector<std::string>& keys) {
  const int language = position == 2 ? 1 : 0;
  // Put before the key in the names of the formats other than structured: key "01000" becomes
  // "ES01000.rtf" in English Word and "FD01000.rtf" in French. removeGroupFiles builds its names
  // the same way, and the two must stay alike.
  const std::string prefix = language ? "FD" : "ES";
  const std::uint32_t bit = 1u << n;
  for (std::size_t k = 0; k < keys.size() && !cancelled; ++k) {
    const std::string& key = keys[k];
    std::uint16_t value = 0;
    std::string unused;
    if (!map.Lookup(key, value, unused)) continue;
    const SectionHandle h(value);
    std::uint32_t division = 0, discipline = 0;
    groupMasks(h, division, discipline);
    if (((family ? discipline : division) & bit) == 0) continue;
    // The key comes from the delivered project: it must name one file in the folder.
    if (!isPlainFileName(key)) {
      services_.notices->notice(msg::kNoFolder, {key}, NoticeIcon::Error);
      continue;
    }
    showCurrent(0, key);
    if (checked[kStructuredFormat]) {
      std::uint32_t& done = family ? disciplineDoneMasks[k] : divisionDoneMasks[k];
      // With one group to a master, the bit is already there when the French pass arrives, so the
      // same structured file is not written a second time.
      if (done != bit) {
        done = bit;
        const std::string folder = structuredGroupFolder(family, n);
        ++counts.attempts[kStructuredFormat];
        if (prepareFolder(folder, englishFolders[0], key) && writeStructured(h, folder, folder + key + ".sgm"))
          ++counts.written[kStructuredFormat];
        else
          ++counts.failed;
      }
    }
    for (int f = kWordFormat; f <= kNativeFormat; ++f) {
      if (!checked[f]) continue;
      const std::string folder = groupFolderOf(f, language, family, n);
      const std::string& chosen = chosenFolder(f, language);
      const std::string target = folder + prefix + key + kExtensions[f];
      // Counted before the work is tried, so the progress moves on after a failure too.
      ++counts.attempts[f];
      bool ok = prepareFolder(folder, chosen, key);
      if (ok) {
        // WordPerfect files are made in two steps, an export and a conversion, while the other two
        // formats come straight from the store.
        if (f == kWordPerfectFormat)
          ok = convertInto(h, folder, target);
        else
          ok = exportInto(h, f == kWordFormat ? wordOptions : nativeOptions, folder, target);
      }
      if (ok)
        ++counts.written[f];
      else
        ++counts.failed;
    }
    advance(0);
  }
}

// Loads the section's text into the store, writes it to the target and releases it. A load that
// fails has nothing to release and returns at once.
bool AutostartInstaller::writeStructured(SectionHandle h, const std::string& folder, const std::string& target) {
  ZEQPIO& store = *services_.store;
  if (int rc = store.loadSectionText(h, 2, 0, 0, 1, nullptr, 0); rc != 0) {
    services_.notices->notice(msg::kNotLoaded, {std::to_string(rc), store.sectionFileBaseName(h)}, NoticeIcon::Error);
    return false;
  }
  const SectionTextOut* loaded = store.getLoadedSectionText(h);
  // The bytes belong to the loaded section, so the release has to wait until they are written.
  const int rc = loaded ? writeReplacing(target, loaded->text()) : files::kWriteFailed;
  store.releaseSectionText(h);
  if (rc != 0) {
    services_.notices->notice(msg::kNotWritten, {std::to_string(rc), folder}, NoticeIcon::Error);
    return false;
  }
  // Done last, because writing the file would set its times to the present again.
  setTimesFromSection(h, target);
  return true;
}

bool AutostartInstaller::exportInto(SectionHandle h, SectionExportOptions& options, const std::string& folder,
                                    const std::string& target) {
  // The file is made under a hidden name in its own folder and renamed into place only
  // when whole: the installed one stays until then, and a stopped run leaves no part file.
  std::string work = withSlash(folder) + ".zeq-install-XXXXXX";
  // Fills in the X characters and creates a folder open to this user alone, so the exported name
  // cannot clash with an installed file.
  if (!::mkdtemp(work.data())) {
    services_.notices->notice(msg::kNotWritten, {std::to_string(files::kWriteFailed), folder}, NoticeIcon::Error);
    return false;
  }
  std::string name;
  // The store returns the path of the file it made in name; the last part of that path is used for
  // the final place.
  int rc = services_.store->exportSectionToFile(h, name, work, &options, false, nullptr);
  const std::string placed = withSlash(folder) + files::fileNameOf(name);
  (void)target;  // the store names the file: the prefix and key the target was built from
  if (rc == 0 && ::rename(name.c_str(), placed.c_str()) != 0) rc = files::kWriteFailed;
  // Runs after success and failure alike, and after the rename has taken the finished file out of
  // the folder.
  removeFolderTree(work);
  if (rc != 0) {
    services_.notices->notice(msg::kNotWritten, {std::to_string(rc), folder}, NoticeIcon::Error);
    return false;
  }
  setTimesFromSection(h, placed);
  return true;
}

// Makes the work folder for conversions at the first call and returns the same one until the run
// ends and clears it. It is empty when no folder could be made, which the caller must test.
std::string AutostartInstaller::runFolder() {
  if (!runFolder_.empty()) return runFolder_;
  std::string base;
  if (files::privateTempFolder(base) != 0) return {};
  std::string pattern = withSlash(base) + "install-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  runFolder_ = pattern + "/";
  return runFolder_;
}

// Exports the section to the work folder, has the converter turn that file into the WordPerfect
// form, and copies the result to the target. The installed file is touched only in the last step.
bool AutostartInstaller::convertInto(SectionHandle h, const std::string& folder, const std::string& target) {
  const std::string work = runFolder();
  if (work.empty()) {
    services_.notices->notice(msg::kNotWritten, {std::to_string(files::kOpenFailed), folder}, NoticeIcon::Error);
    return false;
  }
  const std::string exported = work + kWpdStem + ".mas";
  // Both names are the same for each section, so leftovers are deleted below; otherwise an old
  // result could be taken for the new one if the converter wrote nothing.
  const std::string converted = work + kWpdStem + ".wpd";
  ::unlink(exported.c_str());
  ::unlink(converted.c_str());
  // Goes in as the wanted name and is used after the export as the path of the file that was made.
  std::string name = std::string(kWpdStem) + ".mas";
  int rc = services_.store->exportSectionToFile(h, name, work, &wordPerfectOptions, false, nullptr);
  if (rc != 0) {
    services_.notices->notice(msg::kNotWritten, {std::to_string(rc), folder}, NoticeIcon::Error);
    return false;
  }
  SystemConverterRunner system;
  ConverterRunner& runner = services_.converter ? *services_.converter : system;
  const ConverterRun run = runner.run(services_.converterPath, {"6", name, converted});
  bool ok = false;
  // Only a converter that could not be started brings up a message here. A timeout or a nonzero
  // exit status is passed back as a failure and appears in the summary's count.
  if (run.startError != 0) {
    services_.notices->warning(runProgramFailureText(run.startError), {}, runProgramFailureIcon(run.startError));
  } else if (!run.timedOut && run.exitStatus == 0) {
    // The result is read and written anew, not renamed, since the work folder may lie on another
    // file system than the target.
    std::string bytes;
    // Only a complete, non-empty result reaches the target.
    if (files::readWholeFile(converted, bytes, files::kDocumentInput) == 0 && !bytes.empty() &&
        writeReplacing(target, bytes) == 0) {
      setTimesFromSection(h, target);
      ok = true;
    }
  }
  ::unlink(converted.c_str());
  ::unlink(name.c_str());
  return ok;
}

void AutostartInstaller::setTimesFromSection(SectionHandle h, const std::string& path) {
  // Without a section record the file keeps the times it got when it was written.
  const SectionEntry* e = services_.store->getSectionRecord(h);
  std::time_t t = 0;
  // Texts that name no real day and time leave the file's times as they are.
  if (e && e->desc.source.toLocalTime(t)) files::setFileTimes(path, t);
}

// Deletes the files of one group that carry a removal mark, in the checked formats. A file that is
// not there is passed over in silence, and no attempt is counted, so the progress total does not
// include removals.
void AutostartInstaller::removeGroupFiles(int family, int n, int position, const CMapStringToStringValue& map,
                                          const std::vector<std::string>& keys) {
  const int language = position == 2 ? 1 : 0;
  const std::string prefix = language ? "FD" : "ES";
  const std::uint32_t bit = 1u << n;
  for (const std::string& key : keys) {
    if (cancelled) break;
    std::uint16_t value = 0;
    std::string unused;
    if (!map.Lookup(key, value, unused)) continue;
    std::uint32_t division = 0, discipline = 0;
    groupMasks(SectionHandle(value), division, discipline);
    if (((family ? discipline : division) & bit) == 0) continue;
    if (!isPlainFileName(key)) {
      services_.notices->notice(msg::kNoFolder, {key}, NoticeIcon::Error);
      continue;
    }
    for (int f = 0; f < kFormatCount; ++f) {
      if (!checked[f]) continue;
      // The structured masters have one folder, the English one.
      const std::string folder = groupFolderOf(f, language, family, n);
      const std::string& chosen = chosenFolder(f, f == kStructuredFormat ? 0 : language);
      // Must match the names used when installing: the structured file is the key with ".sgm", the
      // others have the language prefix in front.
      const std::string target = folder + (f == kStructuredFormat ? "" : prefix) + key + kExtensions[f];
      struct stat st{};
      // lstat looks at the entry itself and does not follow a link. In the French pass a
      // structured file deleted before is already missing here, so it is counted once.
      if (::lstat(target.c_str(), &st) != 0) continue;
      // A regular file or a link itself; never what a link points at, never outside.
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
      if (chosen.empty() || !files::isInsideFolder(folder, chosen)) continue;
      if (::unlink(target.c_str()) == 0) ++counts.removed;
    }
  }
}

// Serves both the counting and the copying pass, so that the two choose the same files. The
// counter goes up once for each checked format whose bit the section carries: 0x18 with the
// structured and Word boxes checked adds 2 in a language.
void AutostartInstaller::installPlainSection(SectionHandle h, int position, int& counter, bool countOnly) {
  const SectionEntry* e = services_.store->getSectionRecord(h);
  if (!e) return;
  const int language = position == 2 ? 1 : 0;
  const std::uint8_t formats = e->desc.exportKeepFolder;
  for (int f = 0; f < kFormatCount; ++f) {
    if (!checked[f] || (formats & kFormatBits[f]) == 0) continue;
    if (countOnly) {
      ++counter;
      continue;
    }
    showCurrent(counter, services_.store->sectionFileBaseName(h));
    // Raised before the copy, so a failed copy moves the progress as well.
    ++counter;
    // Structured copies go to the one structured folder in both languages. Plain files lie in the
    // chosen folder itself, not in a group folder.
    copySectionToFolder(h, f == kStructuredFormat ? englishFolders[0]
                           : language             ? frenchFolders[f]
                                                  : englishFolders[f]);
    advance(counter);
  }
}

void AutostartInstaller::copySectionToFolder(SectionHandle h, const std::string& folder) {
  ZEQPIO& store = *services_.store;
  if (folder.empty() || files::createFolderPath(withSlash(folder)) != 1) {
    services_.notices->notice(msg::kNoFolder, {store.sectionFileBaseName(h)}, NoticeIcon::Error);
    ++counts.failed;
    return;
  }
  // Copied under a hidden folder beside its place and renamed there when whole, so that
  // the installed copy stays until then. The store confines the stored names to the folder.
  std::string work = withSlash(folder) + ".zeq-install-XXXXXX";
  if (!::mkdtemp(work.data())) {
    ++counts.failed;
    return;
  }
  std::string name;
  int rc = store.exportSectionToFile(h, name, work, nullptr, false, nullptr);
  std::string placed;
  // The path must begin with the work folder; what follows may hold subfolders, which are kept.
  // "sub/a.doc" under the work folder ends as "sub/a.doc" under the target folder.
  if (rc == 0 && name.compare(0, work.size() + 1, work + "/") == 0) {
    placed = withSlash(folder) + name.substr(work.size() + 1);
    // The subfolder has to exist before the rename, which does not create folders.
    if (files::createFolderPath(withSlash(files::folderOf(placed))) != 1 || ::rename(name.c_str(), placed.c_str()) != 0)
      rc = files::kWriteFailed;
  } else if (rc == 0) {
    // A file reported outside the work folder is not moved and counts as a failed write.
    rc = files::kWriteFailed;
  }
  removeFolderTree(work);
  if (rc != 0) {
    ++counts.failed;
    return;
  }
  // Comes after the removal of the work folder, since the file already stands in its final place
  // by then.
  setTimesFromSection(h, placed);
  ++counts.plainInstalled;
}

void AutostartInstaller::showSummary() {
  const InstallCounts& c = counts;
  const int written = c.written[0] + c.written[1] + c.written[2] + c.written[3];
  // Failures are part of this test, so a run in which files failed gets the full summary with
  // their number and not the message that nothing was done.
  if (written == 0 && c.removed == 0 && c.plainInstalled == 0 && c.failed == 0) {
    services_.notices->notice(msg::kNothingDone, {}, NoticeIcon::Warning);
    return;
  }
  std::string summary = text(msg::kSummaryHead);
  const std::pair<int, int> items[] = {{msg::kStructuredFiles, c.written[0]},
                                       {msg::kWordFiles, c.written[1]},
                                       {msg::kWordPerfectFiles, c.written[2]},
                                       {msg::kNativeFiles, c.written[3]},
                                       {msg::kPlainFiles, c.plainInstalled}};
  bool first = true;
  for (const auto& [id, count] : items) {
    // Kinds with no files are left out. The separator is put before an item, not after it, so
    // skipped kinds leave no stray commas.
    if (count == 0) continue;
    if (!first) summary += ",\n";
    summary += "\t" + text(id, {std::to_string(count)});
    first = false;
  }
  summary += ".";
  if (c.removed > 0)
    summary += "\n" + text(msg::kRemovedHead) + "\t" + text(msg::kPlainFiles, {std::to_string(c.removed)}) + ".";
  if (c.failed > 0) summary += "\n" + text(msg::kFailedFiles, {std::to_string(c.failed)});
  // The text is already put together, so it goes out as it is and not by message number.
  services_.notices->warning(summary, {}, NoticeIcon::Information);
}

}  // namespace zeq::ui
