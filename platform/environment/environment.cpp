#include "platform/environment/environment.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/files/whole_file.hpp"

// Fixed at configure time (see the top CMakeLists.txt); these defaults serve a build
// that does not set them.
#ifndef ZEQ_INSTALL_PREFIX
#define ZEQ_INSTALL_PREFIX "/usr/local"
#endif

namespace zeq::environment {

namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The variable's value when it is set and not empty.
std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] == 0) return std::nullopt;
  return std::string(v);
}

// The password entry's home folder and name of the real user; empty fields when the
// user has no entry (a container without one, say).
struct Account {
  std::string home, name;
};

Account account() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr) return {};
    return {entry.pw_dir ? entry.pw_dir : "", entry.pw_name ? entry.pw_name : ""};
  }
}

bool isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One line of user-dirs.dirs, `XDG_DOCUMENTS_DIR="$HOME/Documents"`: the folder it names,
// or nothing when the line is not such an assignment. The file is written for a shell to
// source, so inside the quotes a backslash escapes the next character; the value is
// either "$HOME" followed by a relative path or an absolute path.
std::optional<std::string> documentsAssignment(std::string_view line, const std::string& home) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  skipBlanks();
  constexpr std::string_view kName = "XDG_DOCUMENTS_DIR";
  if (line.substr(i, kName.size()) != kName) return std::nullopt;
  i += kName.size();
  skipBlanks();
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  skipBlanks();
  if (i >= line.size() || line[i] != '"') return std::nullopt;
  ++i;

  // $HOME is the one expansion the format allows, and only at the start.
  constexpr std::string_view kHome = "$HOME";
  bool relative = line.substr(i, kHome.size()) == kHome;
  if (relative) i += kHome.size();

  std::string value;
  bool closed = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < line.size()) c = line[++i];
    value.push_back(c);
  }
  if (!closed || value.find('\0') != std::string::npos) return std::nullopt;

  std::string folder;
  if (relative) {
    if (home.empty() || (!value.empty() && value[0] != '/')) return std::nullopt;
    folder = home + value;
  } else if (!value.empty() && value[0] == '/') {
    folder = value;
  } else {
    return std::nullopt;
  }
  return withoutTrailingSlashes(folder);
}

class SystemEnvironment final : public Environment {
 public:
  std::string currentFolder() override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
      if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string programPath() override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0) return {};
      // A link that fills the buffer may have been cut: try a larger one.
      if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
      if (buffer.size() >= (1u << 20)) return {};
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string documentsFolder() override {
    std::string home = homeFolder();
    // A relative XDG_CONFIG_HOME is ignored, as the base directory conventions ask.
    std::string config;
    if (auto v = variable("XDG_CONFIG_HOME"); v && (*v)[0] == '/')
      config = withoutTrailingSlashes(*v);
    else if (!home.empty())
      config = home + "/.config";

    if (!config.empty()) {
      std::string bytes;
      files::readWholeFile(config + "/user-dirs.dirs", bytes, files::kSettingsInput);
      std::istringstream in(bytes);
      std::optional<std::string> found;
      std::string line;
      // Sourced by a shell, so the last assignment wins.
      while (std::getline(in, line)) {
        if (auto folder = documentsAssignment(line, home)) found = std::move(folder);
      }
      if (found) return *found;
    }
    if (!home.empty() && isDirectory(home + "/Documents")) return home + "/Documents";
    return {};
  }

  std::string installDataFolder() override {
    std::string prefix = withoutTrailingSlashes(ZEQ_INSTALL_PREFIX);
    return (prefix == "/" ? std::string() : prefix) + "/share";
  }

  // A program that lies below the build tree it was built in reads its data files from
  // the source tree, so a developer never has to install them first.
  std::string sourceDataFolder() override {
#if defined(ZEQ_SOURCE_DATA_DIR)
    if (!buildTreeOfProgram().empty()) return withoutTrailingSlashes(ZEQ_SOURCE_DATA_DIR);
#endif
    return {};
  }

  std::string buildDataFolder() override {
#if defined(ZEQ_BUILD_DATA_DIR)
    if (!buildTreeOfProgram().empty()) return withoutTrailingSlashes(ZEQ_BUILD_DATA_DIR);
#endif
    return {};
  }

  std::string dataHomeFolder() override {
    // A relative XDG_DATA_HOME is ignored, as the base directory conventions ask.
    if (auto v = variable("XDG_DATA_HOME"); v && (*v)[0] == '/') return withoutTrailingSlashes(*v);
    std::string home = homeFolder();
    if (home.empty()) return {};
    return (home == "/" ? std::string() : home) + "/.local/share";
  }

  // Modules are built into the build tree, and installed beside the program's libraries.
  std::string converterFolder() override {
    std::string tree = buildTreeOfProgram();
    if (!tree.empty()) return (tree == "/" ? std::string() : tree) + "/converters";
    std::string prefix = withoutTrailingSlashes(ZEQ_INSTALL_PREFIX);
    return (prefix == "/" ? std::string() : prefix) + "/lib/vantorq/converters";
  }

  std::string moduleFolder() override {
    std::string tree = buildTreeOfProgram();
    if (!tree.empty()) return (tree == "/" ? std::string() : tree) + "/lib";
    std::string prefix = withoutTrailingSlashes(ZEQ_INSTALL_PREFIX);
    return (prefix == "/" ? std::string() : prefix) + "/lib/vantorq";
  }

  std::string homeFolder() override {
    if (auto v = variable("HOME")) return withoutTrailingSlashes(*v);
    return withoutTrailingSlashes(account().home);
  }

  std::string userName() override { return account().name; }

  std::string hostName() override {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
  }

 private:
  // The build tree the running program lies below (canonical, no trailing slash); empty
  // for an installed program.
  std::string buildTreeOfProgram() {
#if defined(ZEQ_BUILD_TREE)
    std::string program = programPath();
    if (program.empty()) return {};
    std::error_code ec;
    std::string tree = std::filesystem::weakly_canonical(ZEQ_BUILD_TREE, ec).string();
    if (ec || tree.empty()) return {};
    tree = withoutTrailingSlashes(tree);
    if (program.size() > tree.size() && program.compare(0, tree.size(), tree) == 0 &&
        (tree == "/" || program[tree.size()] == '/'))
      return tree;
#endif
    return {};
  }
};

}  // namespace

Environment& systemEnvironment() {
  static SystemEnvironment environment;
  return environment;
}

}  // namespace zeq::environment
