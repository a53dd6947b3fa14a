#pragma once
// The program's command line: a language switch and at most one file to open.
//
// "-f" and "-e" (any case) choose French or English and are consumed; "/f" and "/e" do
// the same only when no file of that name exists, since on this system "/f" can be a
// path. The first other argument is the file to open. Everything the desktop framework
// would take for server, print or registration work ("-Embedding", "-Automation", "-p",
// "-pt", "-dde", "-Unregister"), any other option and a second name are refused: the
// program has no automation server, and a hidden start would leave it without a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeq::ui {

// The exit status of a refused command line.
inline constexpr int kRefusedCommandLineStatus = 2;

class ZEQCmdLn {
 public:
  // What start-up runs after parsing: File New, or opening the named file.
  enum class ShellCommand { fileNew, fileOpen };

  // `fileExists` answers whether a file of that name exists (the "/f" rule); empty:
  // none does.
  explicit ZEQCmdLn(std::function<bool(const std::string&)> fileExists = {}) : fileExists_(std::move(fileExists)) {}

  // Parses the arguments after the program name. False when one is refused: `refused`
  // names it and nothing else is to be trusted.
  bool parse(const std::vector<std::string>& args);
  // One argument, as the framework hands them over; false when it is refused.
  bool parseParam(const std::string& arg);

  // The last language switch: 0 English, 1 French; none when there was none.
  std::optional<std::uint8_t> language;
  std::string fileName;
  std::string refused;

  // Makes a relative file name absolute against `folder` (the working folder), and the
  // name lexically normal: the recent-file list keeps what was opened, for runs started
  // from other folders. Without a folder a relative name stays as it is.
  void makeFileNameAbsolute(const std::string& folder);

  ShellCommand shellCommand() const { return fileName.empty() ? ShellCommand::fileNew : ShellCommand::fileOpen; }

 private:
  std::function<bool(const std::string&)> fileExists_;
};

}  // namespace zeq::ui
