// The settings store's view of the machine: folders, host class, interface language, the
// sample copy and the user-on-computer text.

#include <string>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/trace/trace.hpp"
#include "store/folder_layout.hpp"
#include "store/settings_store.hpp"

namespace zeq {

namespace {

// The longest text the user-on-computer buffer holds, its zero byte aside.
constexpr std::size_t kUserOnComputerLength = 275;

std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder too long for its field is left out rather than cut: a cut path names another
// folder, and the program would read or write there.
template <std::size_t N>
void assignFolder(FixedText<N>& field, const std::string& folder, std::string_view fieldName) {
  if (folder.size() > N - 1) {
    field.assign("");
    trace::line("SYSIO::setCWD", std::string(fieldName) + " left empty: \"" + folder + "\" is " +
                                     std::to_string(folder.size()) + " bytes, the field holds " +
                                     std::to_string(N - 1));
    return;
  }
  field.assign(folder);
}

// A sample's name comes from a command; it must stay inside the sample and projects
// folders.
bool isPlainRelativeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string programFolderOf(environment::Environment& env) {
  // The program's data files: from the source tree when the program runs from its build
  // tree, else from the install data folder. Without either, the working folder.
  const std::string source = env.sourceDataFolder();
  if (!source.empty()) return withTrailingSlash(source);
  const std::string install = withoutTrailingSlashes(env.installDataFolder());
  if (!install.empty()) return withTrailingSlash(install) + std::string(folder_layout::kProgramName) + "/";
  const std::string current = env.currentFolder();
  return current.empty() ? std::string() : withTrailingSlash(current);
}

void SYSIO::setCWD() {
  std::string current = env_.currentFolder();
  assignFolder(prefs.workingFolder, current.empty() ? std::string() : withTrailingSlash(current), "workingFolder");

  assignFolder(prefs.programFolder, programFolderOf(env_), "programFolder");
  const std::string install = withoutTrailingSlashes(env_.installDataFolder());

  assignFolder(prefs.documentsFolder, withoutTrailingSlashes(env_.documentsFolder()), "documentsFolder");
  assignFolder(prefs.programFilesFolder, install, "programFilesFolder");
  prefs.windowsFolder.assign("");
  // systemDrive keeps its default: there are no drives here.

  std::string programFiles(prefs.programFilesFolder.view());
  assignFolder(prefs.AddFilePath,
               programFiles.empty()
                   ? std::string()
                   : withTrailingSlash(programFiles) + std::string(folder_layout::kMastersFolder) + "/",
               "AddFilePath");
}

// Class 4 is the modern host: the default-printer handling runs only there.
void SYSIO::detectWindowsVersion() { prefs.windowsClass = 4; }

int SYSIO::getUILanguage(std::uint8_t& language) {
  std::string text;
  readProfileString(kSettingsSection, "UILanguage", text);  // absent leaves it empty
  if (text.empty()) text = GetMyProfileStringFrom_LOCAL_MACHINE(kSettingsSection, "UILanguage");
  if (text.empty()) return 0;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  language = text == "FRENCH" ? 1 : 0;
  return 1;
}

int SYSIO::copyToUserProjectsFolder(const std::string& name) {
  if (prefs.documentsFolder.empty()) return 0;
  if (!isPlainRelativeName(name)) {
    trace::line("SYSIO::copyToUserProjectsFolder", "refused the name \"" + name + "\"");
    return 0;
  }
  if (prefs.programFilesFolder.empty()) return 0;
  const std::string source = withTrailingSlash(std::string(prefs.programFilesFolder.view())) +
                             std::string(folder_layout::kSampleFolder) + "/" + name;
  const std::string target = withTrailingSlash(std::string(prefs.documentsFolder.view())) +
                             std::string(folder_layout::kProjectsFolder) + "/" + name;
  // Overwrites without asking, as a demonstration copy always has.
  std::string why;
  const int rc = files::copyTree(source, target, &why);
  if (rc == files::kWriteFailed)
    trace::line("SYSIO::copyToUserProjectsFolder", "copy to \"" + target + "\" failed: " + why);
  return rc == 0 ? 1 : 0;
}

int SYSIO::getUserOnComputer(std::string& out) {
  std::string text = codepage::utf8ToCp437(env_.userName()) + " on " + codepage::utf8ToCp437(env_.hostName());
  if (text.size() > kUserOnComputerLength) text.resize(kUserOnComputerLength);
  out = std::move(text);
  return 0;
}

std::string SYSIO::rememberedFolderDefault() {
  // The remembered folders are 256-byte fields; a folder that does not fit is not offered.
  constexpr std::size_t kLongest = sizeof(SystemPreferences::Path::bytes) - 1;
  for (std::string folder : {env_.documentsFolder(), env_.homeFolder()}) {
    folder = withoutTrailingSlashes(folder);
    if (folder.empty()) continue;
    folder = withTrailingSlash(folder);
    if (folder.size() <= kLongest) return folder;
    trace::line("SYSIO::rememberedFolderDefault", "\"" + folder + "\" does not fit a path field");
  }
  return {};
}

std::string SYSIO::builtDataFile(std::string_view name) {
  const std::string built = withoutTrailingSlashes(env_.buildDataFolder());
  if (!built.empty()) {
    std::string path = withTrailingSlash(built) + std::string(name);
    if (files::pathKind(path) == files::PathKind::RegularFile) return path;
  }
  return std::string(prefs.programFolder.view()) + std::string(name);
}

std::string SYSIO::userDataFolder() {
  const std::string home = withoutTrailingSlashes(env_.dataHomeFolder());
  if (home.empty()) return {};
  return withTrailingSlash(home) + kMakerKey + "/" + kApplicationName + "/";
}

}  // namespace zeq
