#pragma once
// xmllint run on a page, for the tests that check HTML pages with an outside validator:
// started with an argument vector (no shell), its output and errors kept in files of a
// scratch folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

extern char** environ;

namespace zeq::testing_support {

inline constexpr const char* kXmllint = "/usr/bin/xmllint";

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs xmllint with an argument vector (no shell); its output and errors go to files.
inline ToolRun runXmllint(const ScratchDir& scratch, std::vector<std::string> args) {
  ToolRun r;
  const std::string outPath = scratch / "xmllint.out";
  const std::string errPath = scratch / "xmllint.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  args.insert(args.begin(), "xmllint");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, kXmllint, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.err = "cannot start xmllint: " + std::to_string(rc);
    return r;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

inline bool haveXmllint() { return access(kXmllint, X_OK) == 0; }

}  // namespace zeq::testing_support
