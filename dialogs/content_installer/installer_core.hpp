#pragma once
// The master content installer (AutostartInstaller, template 318) without windows. Master
// content arrives as a project of the installer kind with the projects it links; the user
// picks the formats to install and a target folder per format and language, and OK
// writes every master section in each chosen format and both languages into the group
// sub-folders, copies the plain sections as stored, removes the files of the sections
// marked for removal, reports what it did and remembers the folders that differ from the
// defaults under the master's year. The adapter (wx_installer_dialog) shows the controls
// and copies their values to and from the core; the progress window, the converter, the
// folder picker, the messages and the waits are ports, so tests run it all headless.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/section_export.hpp"
#include "store/section_filter.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class SYSIO;
class UserNotices;
class ZEQPIO;
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

class FolderBrowser;

namespace installer_ids {
inline constexpr int kDialog = 318;
inline constexpr int kTabs = 1310;
inline constexpr int kStructured = 1267;
inline constexpr int kWord = 1261;
inline constexpr int kWordPerfect = 1260;
inline constexpr int kNative = 1271;
inline constexpr int kEnglishFolder = 1263;
inline constexpr int kFrenchFolder = 1270;
inline constexpr int kBrowseEnglish = 1262;
inline constexpr int kBrowseFrench = 1264;
inline constexpr int kWordPlainList = 1282;  // option 1246 = 0
inline constexpr int kWordNumbered = 1253;   // option 1246 = 1
inline constexpr int kWordMirror = 1254;     // option 1016
// Labels and frames: no behaviour of their own.
inline constexpr int kFormatsLabel = 1159;
inline constexpr int kEnglishLabel = 1272;
inline constexpr int kFrenchLabel = 1273;
inline constexpr int kFoldersFrame = 1274;
inline constexpr int kWordFrame = 1277;
inline constexpr int kConverterNote = 1285;
inline constexpr int kProgressDialog = 322;
inline constexpr int kProgressBar = 1286;
}  // namespace installer_ids

namespace installer_msg {
inline constexpr int kNotWritten = 155;  // %1 code, %2 folder
inline constexpr int kNothingDone = 167;
inline constexpr int kNoFormat = 217;
inline constexpr int kSummaryHead = 218;
inline constexpr int kWordFiles = 219;  // %1 count
inline constexpr int kWordPerfectFiles = 220;
inline constexpr int kNativeFiles = 221;
inline constexpr int kStructuredFiles = 222;
inline constexpr int kPlainFiles = 223;
inline constexpr int kClosing1 = 224;
inline constexpr int kClosing2 = 225;
inline constexpr int kNotLoaded = 226;  // %1 code, %2 key
inline constexpr int kNoFolder = 227;   // %1 key
inline constexpr int kRemovedHead = 229;
// Our own: the files that could not be written, and why the WordPerfect box is greyed.
inline constexpr int kFailedFiles = 3120;    // %1 count
inline constexpr int kNoConverter = 3121;    // %1 the converter's path
inline constexpr int kWindowTitle = 3122;    // the progress window's title
inline constexpr int kProgressText = 3123;   // its text
inline constexpr int kFolderRefused = 3124;  // %1 folder: cannot be made or written
inline constexpr int kNoSpace = 3125;        // %1 folder, %2 KB needed, %3 KB free
inline constexpr int kProgressCount = 3126;  // %1 done, %2 total, %3 the section
}  // namespace installer_msg

// The formats, in tab order.
enum InstallFormat { kStructuredFormat = 0, kWordFormat = 1, kWordPerfectFormat = 2, kNativeFormat = 3 };
inline constexpr int kFormatCount = 4;

// The tables of the master content: years by issue index and the group sub-folders.
namespace installer_tables {
// The year text of an issue index; an index past the table reads as 17's.
const char* yearOf(int issueIndex);
// The issue index of a header's master issue word: bits 8-15 when bit 0x10000000 is set,
// else 17.
int issueIndexOf(std::int32_t issueWord);
// Sub-folder names of division groups 1-29 and discipline groups 1-14 (family 0 and 1),
// for structured files and for the other formats; empty past the tables.
std::string groupFolderName(int family, int group, bool structured);
}  // namespace installer_tables

// The folders the structured masters are installed into, where an installed master keeps
// its own files (its contents pages among them): the folder kept for each master year,
// newest year first, then the default folder in the user's documents, then the shared
// copy under the program's data folder (<prefix>/share) and the older default beside it.
// Each ends in '/'; the same folder comes once.
std::vector<std::string> structuredMasterFolders(SYSIO& settings);

// The progress window: made for a run, advanced by the run, and the user's Cancel.
class InstallProgress {
 public:
  virtual ~InstallProgress() = default;
  // Shows the window (range 0 to 100, position 0); false when it cannot be made.
  virtual bool create() = 0;
  virtual void setRange(int total) = 0;
  virtual void setPosition(int position) = 0;
  // The section now being written (its file base name, code page 437) and how many files
  // of the run's total are done.
  virtual void setCurrent(int done, int total, const std::string& section) = 0;
  // Lets the interface handle what is waiting; true once the user has cancelled.
  virtual bool pump() = 0;
  virtual void destroy() = 0;
};

// The WordPerfect converter as a program: its argument vector, its end awaited.
struct ConverterRun {
  int startError = 0;  // 0 started; else the errno of the failed start
  int exitStatus = 0;
  bool timedOut = false;
};
class ConverterRunner {
 public:
  virtual ~ConverterRunner() = default;
  virtual ConverterRun run(const std::string& program, const std::vector<std::string>& args) = 0;
};
// The real one: shell::runBounded with the given time-out.
class SystemConverterRunner final : public ConverterRunner {
 public:
  explicit SystemConverterRunner(std::chrono::milliseconds timeout = std::chrono::seconds(60)) : timeout_(timeout) {}
  ConverterRun run(const std::string& program, const std::vector<std::string>& args) override;

 private:
  std::chrono::milliseconds timeout_;
};

// The configured converter: the setting "WpdConverter" of "Settings" (per user, else
// machine-wide) when it names an absolute path, else the program folder's "ZEQWPcvt".
std::string wpdConverterPath(SYSIO& settings);
// True when an executable regular file is at the path.
bool converterInstalled(const std::string& path);

// The map of file base names of the run (CMapStringToStringValue): key -> section handle
// and a text; later entries replace earlier ones.
class CMapStringToStringValue {
 public:
  struct StringValuePair {
    std::uint16_t handle = 0;
    std::string text;
  };
  // 1 when a pair under the key was replaced.
  int SetAt(const std::string& key, std::uint16_t handle, const std::string& text);
  // 0 when the key is absent.
  int Lookup(const std::string& key, std::uint16_t& handle, std::string& text) const;
  // Every key, in ascending byte order.
  std::vector<std::string> sortedKeys() const;
  std::size_t size() const { return pairs_.size(); }

 private:
  std::map<std::string, StringValuePair> pairs_;
};

struct InstallerServices {
  ZEQPIO* store = nullptr;                               // required
  SYSIO* settings = nullptr;                             // required: folders, converter setting
  UserNotices* notices = nullptr;                        // required
  const strings::StringBundle* strings = nullptr;        // required: the summary's texts
  int interfaceLanguage = 0;                             // 0 English, 1 French
  InstallProgress* progress = nullptr;                   // null: no progress window can be made
  ConverterRunner* converter = nullptr;                  // null: the system's, 60 s
  FolderBrowser* folders = nullptr;                      // null: Browse does nothing
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real sleep
  std::string converterPath;                             // empty: wpdConverterPath
  // The bytes free to an ordinary user on the disk of an existing folder; empty: statvfs.
  std::function<std::optional<std::uint64_t>(const std::string&)> freeSpace;
};

// What a run did, for the summary (and the tests).
struct InstallCounts {
  std::array<int, kFormatCount> attempts{};  // files tried, per format (the progress bar's)
  std::array<int, kFormatCount> written{};   // files written, per format
  int failed = 0;                            // files tried and not written
  int removed = 0;
  int plainInstalled = 0;  // plain files written
};

class AutostartInstaller {
 public:
  // The year of the slot's master issue, the folders from the registry or their defaults
  // in the user's documents folder, the Word options.
  AutostartInstaller(int slot, const InstallerServices& services);

  // ---- The dialog's state (the adapter copies it to and from the controls) ----
  int installerSlot;
  int issueIndex = 17;
  std::string yearKey;
  std::string defaultBase;
  std::array<std::string, kFormatCount> englishBaseFolders, frenchBaseFolders;
  std::array<std::string, kFormatCount> englishFolders, frenchFolders;
  int currentTab = 0;
  int editedEnglishTab = -1, editedFrenchTab = -1;
  // The check boxes: the one source of their states, for the controls and the handlers.
  std::array<bool, kFormatCount> checked{};
  bool wordNumbered = false;  // radio 1253 chosen (else 1282)
  bool wordMirror = true;     // check box 1254
  // The controls' texts and enabled states as showCurrentTab and enableTabControls left them.
  std::string englishEdit, frenchEdit;
  std::string browseEnglishCaption, browseFrenchCaption;
  std::map<int, bool> enabled;
  bool converterAvailable = false;
  std::string converterNote;  // why the WordPerfect box is greyed; empty when it is not
  SectionExportOptions wordOptions, wordPerfectOptions, nativeOptions;
  std::vector<std::uint32_t> divisionDoneMasks, disciplineDoneMasks;
  bool cancelled = false;
  InstallCounts counts;

  // The tab labels of the interface language: with their leading blank, and as shown.
  std::string tabLabel(int tab) const;
  std::string shownTabLabel(int tab) const;

  // ---- Handlers ----
  void onInitDialog();
  void showCurrentTab();
  void enableTabControls();
  void onFormatTabChanged(int newTab);
  void onFormatClicked(int format);
  void onEnglishFolderChanged(const std::string& text);
  void onFrenchFolderChanged(const std::string& text);
  void onEnglishFolderKillFocus();
  void onFrenchFolderKillFocus();
  void onBrowseEnglish();
  void onBrowseFrench();
  // OK: false keeps the dialog open (no format checked, or a run already under way);
  // true when it is to close.
  bool onOk();
  bool running() const { return running_; }

  // ---- The run ----
  // 0, -81 when the user cancelled, -82 when a target folder was refused before anything
  // was written.
  int installMasterContent();
  // The room a run counts for each file it writes: the Word files of a large section are
  // the biggest it makes.
  static constexpr std::uint64_t kBytesPerFile = 256 * 1024;
  // Step D: the folders of a group, ending in '/'.
  std::string structuredGroupFolder(int family, int n) const;
  std::string wordGroupFolder(int language, int family, int n) const;
  std::string wordPerfectGroupFolder(int language, int family, int n) const;
  std::string nativeGroupFolder(int language, int family, int n) const;
  // The folder a format's files of group n go into, and the folder chosen for that format.
  std::string groupFolderOf(int format, int language, int family, int n) const;
  const std::string& chosenFolder(int format, int language) const {
    return language == 1 ? frenchFolders[static_cast<std::size_t>(format)]
                         : englishFolders[static_cast<std::size_t>(format)];
  }
  // The default folder of a format and language (defaultBase + its name).
  std::string defaultFolder(int format, int language) const;

 private:
  struct Walked {
    CMapStringToStringValue map;
    std::uint32_t divisionMask = 0, disciplineMask = 0;
  };
  void browse(bool french);
  void killFocus(bool french);
  void storeFolders();
  bool pumpMessages();
  void advance(int extra);
  void showCurrent(int extra, const std::string& section);
  void installMasterGroup(int family, int n, int position, const CMapStringToStringValue& map,
                          const std::vector<std::string>& keys);
  void removeGroupFiles(int family, int n, int position, const CMapStringToStringValue& map,
                        const std::vector<std::string>& keys);
  void installPlainSection(SectionHandle h, int position, int& counter, bool countOnly);
  void copySectionToFolder(SectionHandle h, const std::string& folder);
  // Makes the group folder and checks that it lies inside the chosen one: false after
  // message 227.
  bool prepareFolder(const std::string& folder, const std::string& chosen, const std::string& key);
  bool writeStructured(SectionHandle h, const std::string& folder, const std::string& target);
  bool exportInto(SectionHandle h, SectionExportOptions& options, const std::string& folder, const std::string& target);
  bool convertInto(SectionHandle h, const std::string& folder, const std::string& target);
  void setTimesFromSection(SectionHandle h, const std::string& path);
  // Before anything is written: every chosen folder of the checked formats can be made
  // and written, with room for `files` files. False after one message naming the first
  // folder refused.
  bool checkTargets(int files);
  void showSummary();
  std::string text(int id, const std::vector<std::string>& args = {}) const;
  void groupMasks(SectionHandle h, std::uint32_t& division, std::uint32_t& discipline);
  std::string runFolder();
  void sleepFor(std::chrono::milliseconds ms);

  InstallerServices services_;
  int step_ = 0;
  int totalFiles_ = 0;
  bool running_ = false;
  std::string runFolder_;
};

// The content installer of an installer-kind project as start-up opens it, behind a port
// so that start-up runs and is tested without its window.
class InstallerPort {
 public:
  virtual ~InstallerPort() = default;
  virtual void run(int slot) = 0;
};

}  // namespace zeq::ui
