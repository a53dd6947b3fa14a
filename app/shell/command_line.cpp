/*
 * Sorts the arguments into a language, one file name or a refusal, and stops at the first refusal
 * with earlier settings left in place.
 */
#include "app/shell/command_line.hpp"

#include <filesystem>

namespace zeq::ui {
namespace {

std::optional<std::uint8_t> languageOf(const std::string& body) {
  if (body == "f" || body == "F") return std::uint8_t{1};
  if (body == "e" || body == "E") return std::uint8_t{0};
  return std::nullopt;
}

}  // namespace

bool ZEQCmdLn::parseParam(const std::string& arg) {
  // An empty argument is refused first because front() below needs at least one character.
  if (arg.empty()) {
    refused = arg;
    return false;
  }
  if (arg.front() == '-') {
    if (auto l = languageOf(arg.substr(1))) {
      language = l;
      return true;
    }
    refused = arg;
    return false;
  }
  if (arg.front() == '/' && arg.size() == 2) {
    // When a file "/f" exists the switch is passed over and the argument falls through to become
    // the file name.
    if (auto l = languageOf(arg.substr(1)); l && !(fileExists_ && fileExists_(arg))) {
      language = l;
      return true;
    }
  }
  if (!fileName.empty()) {
    refused = arg;
    return false;
  }
  fileName = arg;
  return true;
}

void ZEQCmdLn::makeFileNameAbsolute(const std::string& folder) {
  if (fileName.empty()) return;
  std::filesystem::path path(fileName);
  if (path.is_relative()) {
    if (folder.empty()) return;
    path = std::filesystem::path(folder) / path;
  }
  // Normalising works on the text alone: "/a/b/../c.spp" becomes "/a/c.spp" without looking at the
  // disk or following links.
  fileName = path.lexically_normal().string();
}

bool ZEQCmdLn::parse(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (!parseParam(a)) return false;
  return true;
}

}  // namespace zeq::ui
