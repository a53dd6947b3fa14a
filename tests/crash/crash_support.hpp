#pragma once
// What the crash and lock tests share: the writer program run as a child process with
// pipes, its reports, and reading a project back to compare it with what the writer said
// it committed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "store/project_store.hpp"
#include "tests/crash_writer/crash_text.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch.hpp"

extern char** environ;

namespace zeq::crashtest {

namespace fs = std::filesystem;

using testing_support::exists;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;

// Copies the project and, when there is one, its journal into `folder` under the same name.
inline std::string copyProject(const std::string& project, const std::string& folder) {
  fs::create_directories(folder);
  const std::string to = folder + "/" + fs::path(project).filename().string();
  fs::remove(to);
  fs::remove(ZEQPIO::journalPath(to));
  if (exists(project)) writeFile(to, readFile(project));
  if (exists(ZEQPIO::journalPath(project))) writeFile(ZEQPIO::journalPath(to), readFile(ZEQPIO::journalPath(project)));
  return to;
}

// ---- What a project holds, by section position and text tag ----

using Position = std::pair<int, int>;  // division, section

struct Contents {
  std::map<Position, std::string> tags;  // the tag whose text the section holds exactly
  std::string title;
  friend bool operator==(const Contents&, const Contents&) = default;
};

inline std::string describe(const Contents& c) {
  std::ostringstream out;
  out << "title '" << c.title << "', " << c.tags.size() << " sections:";
  for (const auto& [pos, tag] : c.tags) out << " " << pos.first << "." << pos.second << "=" << tag;
  return out.str();
}

// For test failure messages.
inline void PrintTo(const Contents& c, std::ostream* out) { *out << describe(c); }

// The tag a text was made from, or a description of what is wrong with it.
inline std::string tagOf(const std::string& text) {
  if (text.rfind("tag ", 0) != 0) return "<not a test text>";
  std::size_t end = text.find("\r\n");
  if (end == std::string::npos) return "<not a test text>";
  std::string tag = text.substr(4, end - 4);
  return text == crash::crashText(tag) ? tag : "<damaged " + tag + ">";
}

struct ReadBack {
  int openRc = 0;
  int loadRc = 0;
  int slotMode = 0;
  Contents contents;
  std::vector<std::string> problems;  // unsound things found while reading
  bool journalAfterOpen = false;

  bool sound() const { return openRc == 0 && loadRc == 0 && problems.empty() && !journalAfterOpen; }
  std::string what() const {
    std::ostringstream out;
    out << "open " << openRc << ", load " << loadRc << (journalAfterOpen ? ", journal left after open" : "");
    for (const auto& p : problems) out << "; " << p;
    out << "; " << describe(contents);
    return out.str();
  }
};

// The sections of a loaded project: counts in range, every record read in full.
inline void collect(ZEQPIO& store, int slot, ReadBack& out) {
  const ProjectSlot& s = store.slot(slot);
  const DivisionTable& t = *s.divisions;
  out.contents.title = std::string(s.header->title.view());
  if (t.count > kMaxDivisions) out.problems.push_back("division count " + std::to_string(t.count));
  for (int d = 1; d <= t.count && d <= kMaxDivisions; ++d) {
    const DivisionRecord& rec = *t.records[d - 1];
    if (rec.count > kSectionsPerDivision) {
      out.problems.push_back("division " + std::to_string(d) + " count " + std::to_string(rec.count));
      continue;
    }
    for (int sec = 1; sec <= rec.count; ++sec) {
      SectionHandle h = SectionHandle::make(slot, d, sec);
      std::uint64_t at = store.recordFileOffset(h);
      if (at == 0) {
        out.contents.tags[{d, sec}] = "<no record>";
        continue;
      }
      SectionRecordHeader header;
      std::string name, text;
      int rc = store.readSectionRecord(slot, at, &header, &name, &text, nullptr);
      if (rc != 0) {
        out.problems.push_back("record of " + std::to_string(d) + "." + std::to_string(sec) + ": " +
                               std::to_string(rc));
        out.contents.tags[{d, sec}] = "<unreadable>";
        continue;
      }
      out.contents.tags[{d, sec}] = tagOf(text);
    }
  }
}

// Opens (the open restores a hot journal), loads and reads every section; closes without
// commit.
inline ReadBack readBack(const std::string& path, int mode) {
  ReadBack r;
  ZEQPIO store;
  int slot = 0;
  r.openRc = store.openProjectFile(path, mode, slot);
  if (slot == 0) return r;
  r.journalAfterOpen = exists(ZEQPIO::journalPath(path));
  r.slotMode = store.slot(slot).openMode;
  r.loadRc = store.loadProjectTables(slot);
  if (store.checkSlot(slot) != 0) return r;
  collect(store, slot, r);
  store.closeProjectDiscarding(slot);
  return r;
}

// A new project with `count` sections tagged seed1.. and the given title, closed with a
// commit. `numbered`: section i is numbered 01 ii 00 (i up to 99), as zeqtool names it.
inline Contents makeSeed(const std::string& path, int count, const std::string& title = "Seed", bool numbered = false) {
  Contents c;
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, path, true), 0);
  store.slot(slot).header->setTitle(title);
  c.title = title;
  for (int i = 1; i <= count; ++i) {
    const std::string tag = "seed" + std::to_string(i);
    SectionDescription d;
    d.state = state::kNormal;
    d.setTitle(tag);
    if (numbered) {
      char number[16];
      std::snprintf(number, sizeof number, "01 %02d 00", i % 100);
      section_number::parseNumber(d, number);
    }
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, d, crash::crashText(tag), h, nullptr, nullptr), 0);
    c.tags[{h.division(), h.section()}] = tag;
  }
  EXPECT_EQ(store.closeProject(slot), 0);
  return c;
}

// ---- The writer program ----

struct Plan {
  std::map<Position, std::string> tags;
  std::optional<std::string> title;
};

struct Reports {
  std::map<int, Plan> plans;
  int lastCommitted = 0;
  bool saved = false;
  bool closed = false;
  bool paused = false;
  long points = -1;
  std::string kinds;
  std::string error;
  std::vector<std::string> lines;

  void add(const std::string& line) {
    lines.push_back(line);
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "plan") {
      int seq = 0;
      in >> seq;
      Plan& p = plans[seq];
      std::string item;
      while (in >> item) {
        if (item.rfind("title=", 0) == 0) {
          p.title = item.substr(6);
          continue;
        }
        int d = 0, s = 0;
        char tag[64] = {};
        if (std::sscanf(item.c_str(), "%d.%d=%63s", &d, &s, tag) == 3) p.tags[{d, s}] = tag;
      }
    } else if (word == "committed") {
      in >> lastCommitted;
    } else if (word == "saved") {
      saved = true;
    } else if (word == "closed") {
      closed = true;
    } else if (word == "paused") {
      paused = true;
    } else if (word == "points") {
      in >> points >> kinds;
    } else if (word == "error") {
      error = line;
    }
  }

  static Contents apply(Contents c, const Plan& p) {
    for (const auto& [pos, tag] : p.tags) c.tags[pos] = tag;
    if (p.title) c.title = *p.title;
    return c;
  }
  // What every reported commit made, starting from `start`.
  Contents committed(const Contents& start) const {
    Contents c = start;
    for (const auto& [seq, plan] : plans)
      if (seq <= lastCommitted) c = apply(c, plan);
    return c;
  }
  // The same plus the commit in flight at the end, when one was planned.
  std::optional<Contents> inFlight(const Contents& start) const {
    auto it = plans.find(lastCommitted + 1);
    if (it == plans.end()) return std::nullopt;
    return apply(committed(start), it->second);
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
  }
};

// The writer as a child process: stdin and stdout are pipes, stderr goes to a file.
class Writer {
 public:
  Writer(const std::vector<std::string>& args, const std::string& errPath) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    std::vector<std::string> all{CRASH_WRITER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) {
      ADD_FAILURE() << "posix_spawn: " << std::strerror(rc);
      pid_ = -1;
    }
  }
  ~Writer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closeStdin();
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The next report line; empty at the end of the output or after `timeoutMs`.
  std::string readLine(int timeoutMs = 20000) {
    while (true) {
      std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        reports.add(line);
        return line;
      }
      if (fromChild_ < 0) return {};
      pollfd p{fromChild_, POLLIN, 0};
      int ready = ::poll(&p, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return {};
      char chunk[4096];
      ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fromChild_);
        fromChild_ = -1;
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Reads until a line starting with `prefix`; false at the end of the output.
  bool waitFor(const std::string& prefix, int timeoutMs = 20000) {
    while (true) {
      std::string line = readLine(timeoutMs);
      if (line.empty()) return false;
      if (line.rfind(prefix, 0) == 0) return true;
    }
  }
  void send(char c) {
    if (toChild_ >= 0) (void)!::write(toChild_, &c, 1);
  }
  void closeStdin() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // Waits for the end, reading every report: the exit status, or 128 + the signal.
  int wait() {
    while (!readLine().empty()) {
    }
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    closeStdin();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid() const { return pid_; }

  Reports reports;

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

// A program other than the writer, run to its end with `env` ("NAME=VALUE") put over the
// test's environment and stdout and stderr going to files: its exit status (or 128 + the
// signal).
inline int runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& outPath, const std::string& errPath) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> replaced;
  for (const std::string& v : env) replaced.push_back(v.substr(0, v.find('=')));
  const pid_t pid =
      testing_support::spawnProgram(all, testing_support::environmentWithout(replaced, env), outPath, errPath);
  if (pid == 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the writer to its end: its status and reports.
inline std::pair<int, Reports> runWriter(const std::vector<std::string>& args, const std::string& errPath) {
  Writer w(args, errPath);
  w.closeStdin();
  int status = w.wait();
  return {status, w.reports};
}

}  // namespace zeq::crashtest
