#pragma once
// Documents read back by LibreOffice headless, with a profile of the caller's own, and the
// text of the pages it lays out (poppler's pdftotext keeps each laid-out line a line).
// Standard library and POSIX only; the tests that use it skip without the programs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.hpp"

extern char** environ;

namespace zeq::testing_support {

// A conversion that takes longer than this is stuck; its process group is killed. A first
// start with a fresh profile on a loaded machine can take minutes.
inline constexpr auto kOfficeTimeLimit = std::chrono::seconds(600);

inline std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(':', start), all.size());
    const std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Runs the program with its arguments in a process group of its own, output to log.
// Returns the exit status, or -1 with a message in error. Waiting polls the child: the
// caller's event loop, if any, does not run meanwhile.
inline int runWithTimeLimit(const std::string& program, const std::vector<std::string>& args, const std::string& log,
                            std::string& error, std::chrono::seconds limit = kOfficeTimeLimit) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + program + ": errno " + std::to_string(rc);
    return -1;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      error = "waitpid failed: errno " + std::to_string(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      error = program + " did not finish within the time limit and was killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Helpers it left behind in its group go too.
  ::kill(-pid, SIGKILL);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The documents converted by LibreOffice into `outFolder` with the filter `format` ("pdf",
// "txt:Text (encoded):UTF8"), in one start, with the profile in `profile`. Empty when it
// went well, else what went wrong.
inline std::string convertWithLibreOffice(const std::string& soffice, const std::vector<std::string>& documents,
                                          const std::string& format, const std::string& outFolder,
                                          const std::string& profile) {
  std::vector<std::string> args = {
      "--headless",   "--norestore", "--nolockcheck", "-env:UserInstallation=file://" + profile,
      "--convert-to", format,        "--outdir",      outFolder};
  args.insert(args.end(), documents.begin(), documents.end());
  const std::string log = outFolder + "/soffice.log";
  std::string error;
  const int status = runWithTimeLimit(soffice, args, log, error);
  if (status != 0) return "soffice ended with " + std::to_string(status) + " " + error + "\n" + readFile(log);
  return {};
}

// The text of a PDF's pages with each laid-out line on a line of its own (pdftotext
// -layout); empty with `error` set when it cannot be read.
inline std::string pdfLayoutText(const std::string& pdf, std::string& error) {
  const std::string pdftotext = findOnPath("pdftotext");
  if (pdftotext.empty()) {
    error = "pdftotext (poppler-utils) is not on PATH: run scripts/setup to install it";
    return {};
  }
  const std::string text = pdf + ".txt";
  const int status = runWithTimeLimit(pdftotext, {"-layout", "-enc", "UTF-8", pdf, text}, pdf + ".log", error,
                                      std::chrono::seconds(120));
  if (status != 0 || !std::filesystem::exists(text)) {
    if (error.empty()) error = "pdftotext ended with " + std::to_string(status) + "\n" + readFile(pdf + ".log");
    return {};
  }
  return readFile(text);
}

// The lines of a laid-out text with their blanks at both ends and runs of blanks inside
// made one blank, as words on a line compare whatever the columns are.
inline std::vector<std::string> squeezedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  const auto finish = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    line.clear();
  };
  for (const char c : text) {
    if (c == '\n' || c == '\f') {
      finish();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
      continue;
    }
    line += c;
  }
  if (!line.empty()) finish();
  return lines;
}

}  // namespace zeq::testing_support
