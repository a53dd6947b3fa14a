#pragma once
// The stand-in section editor as a separate process over a runtime folder of the test's
// own, with its transcript and a print program that records its calls, and a driver
// that talks to it as the program does, through dde::Client (the program's own client
// and link drive it in editor_link_stand_in_test.cpp). The sections it edits are files
// the test writes into the private folder; the limits here are backstops against a hang,
// they time nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/temp_index_file.hpp"
#include "platform/dde/client.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/section_handle.hpp"
#include "tests/support/dde_fixture.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::editor_testing {

using namespace std::chrono_literals;
using dde::ConversationId;
using dde_testing::EventLog;
using dde_testing::kService;

constexpr std::uint8_t kHotWithAck = dde::kAdviseHot | dde::kAdviseAckWanted;
inline const std::vector<std::string> kReportItems = {"/DOSAVE", "/DOSAVEEXIT", "/DODISCARD", "/READYTOPRINT"};

// 0 when another open file description takes the data file's write lock at once (and
// lets it go), else the errno of the refusal: EAGAIN while the editor holds it.
inline int probeLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const int rc = ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

inline ino_t inodeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct EditorExit {
  int status = -1;  // exit status, or 128 + signal
  bool blocked = false;
};

// One test's runtime folder, the sections written into its private folder, and the
// editor processes it starts (any still running at the end is killed).
class StandInTest : public ::testing::Test {
 public:
  StandInTest() {
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  ~StandInTest() override {
    for (pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  std::string privateFolder() {
    std::string folder;
    EXPECT_EQ(files::privateTempFolder(folder), 0);
    return folder;
  }

  // A checked-out section's data file holding `bytes`.
  std::string dataFile(std::string_view bytes) {
    std::string path;
    std::unique_ptr<files::File> file;
    EXPECT_EQ(files::createPrivateTempFile(files::ownPrefix("ZEQ"), ".spd", path, file), 0);
    EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
    file->close();
    return path;
  }

  // An index file naming the section `handle` and its data file, as the opening writes
  // one; `name` puts it at that name in the private folder instead of a new one.
  std::string indexFile(SectionHandle handle, const std::string& dataPath, const std::string& name = {},
                        int editorKind = ui::kExternalEditor) {
    ui::TempIndexLine line;
    line.handle = handle;
    line.editorKind = editorKind;
    line.dataPath = dataPath;
    std::string path;
    if (name.empty()) {
      std::unique_ptr<files::File> file;
      EXPECT_EQ(files::createPrivateTempFile("XKB", ".spd", path, file), 0);
      file->close();
    } else {
      path = privateFolder() + "/" + name;
    }
    testing_support::writeFile(path, ui::formatTempIndexLine(line));
    return path;
  }

  std::string writeScript(const std::string& text) {
    const std::string path = dir / "script.txt";
    testing_support::writeFile(path, text);
    return path;
  }

  // Starts the editor with `args`; its output goes to files named after `tag`.
  pid_t start(const std::vector<std::string>& args, const std::string& tag = "editor") {
    std::vector<std::string> argv{ZEQ_SECTION_EDITOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid =
        testing_support::spawnProgram(argv, testing_support::environmentWithout({"ZEQ_SECTION_EDITOR_SCRIPT"}),
                                      dir / (tag + ".out"), dir / (tag + ".err"));
    if (pid > 0) running_.push_back(pid);
    return pid;
  }
  // In scripted mode: an empty script is the editor's own handling without a window.
  pid_t startScripted(const std::string& index, const std::string& script = {}, std::vector<std::string> more = {},
                      const std::string& tag = "editor") {
    std::vector<std::string> args{"--script", writeScript(script), "--transcript", transcriptPath()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(index);
    return start(args, tag);
  }
  std::string transcriptPath() const { return dir / "transcript.jsonl"; }
  // The transcript's lines, each a JSON object.
  std::vector<nlohmann::json> transcript() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(testing_support::readFile(transcriptPath()));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // A print program for --print-program that records each call's arguments, keeps a copy
  // of the PDF it is given, and appends that PDF's text (pdftotext, pages apart by form
  // feeds) to printedText().
  std::string recordingPrintProgram() {
    const std::string program = dir / "print.sh";
    testing_support::writeFile(program,
                               "#!/bin/sh\n" "printf '%s\\n' \"$#\" \"$@\" >> \"" + dir / "calls.txt" +
                                   "\"\n" "n=$(ls \"" + dir.path() +
                                   "\" | grep -c '^printed-.*\\.pdf$')\n" "cp \"$2\" \"" + dir.path() +
                                   "/printed-$n.pdf\"\n" "pdftotext -layout \"$2\" - >> \"" + dir / "printed.txt" +
                                   "\"\n");
    ::chmod(program.c_str(), 0700);
    return program;
  }
  // The recorded calls, each its arguments in order.
  std::vector<std::vector<std::string>> printCalls() const {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(testing_support::readFile(dir / "calls.txt"));
    for (std::string count; std::getline(in, count);) {
      std::vector<std::string>& args = calls.emplace_back();
      for (int i = std::stoi(count); i > 0; --i) std::getline(in, args.emplace_back());
    }
    return calls;
  }
  std::string printedText() const { return testing_support::readFile(dir / "printed.txt"); }
  // The copy of the n-th PDF printed (0-based).
  std::string printedPdf(int n) const { return dir / ("printed-" + std::to_string(n) + ".pdf"); }
  // The lines of printedText() that hold text, each run of blanks in them as one blank
  // and none around them (the PDF's text keeps the words, not the columns).
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    std::istringstream in(printedText());
    for (std::string line; std::getline(in, line);) {
      std::string words;
      for (char c : line) {
        if (c == ' ' || c == '\f') {
          if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
          words += c;
        }
      }
      if (!words.empty() && words.back() == ' ') words.pop_back();
      if (!words.empty()) lines.push_back(words);
    }
    return lines;
  }
  std::string standardError(const std::string& tag = "editor") const {
    return testing_support::readFile(dir / (tag + ".err"));
  }

  EditorExit waitExit(pid_t pid, std::chrono::seconds limit = 20s) {
    EditorExit e;
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    if (done == 0) {
      e.blocked = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    std::erase(running_, pid);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
  }

  static std::string socketPath() { return dde_testing::servicePath(); }

  testing_support::ScratchDir dir{"zeq-stand-in"};
  testing_support::EnvGuard env{"XDG_RUNTIME_DIR"};
  std::string runtime = dir / "run";

 private:
  std::vector<pid_t> running_;
};

// The program's side of one conversation, recording what arrives.
class Driver {
 public:
  explicit Driver(dde::Timeouts timeouts = dde_testing::patientTimeouts())
      : client_(kService,
                {.onAdvise =
                     [this](ConversationId, const std::string& item, const std::string& text) {
                       log.add("advise " + item + " " + text);
                       if (onAdvise) onAdvise(item, text);
                     },
                 .onDisconnect = [this](ConversationId) { log.add("disconnect"); }},
                timeouts) {}

  // Connects as the program does, trying again while nothing listens yet (and, with
  // `whileRefused`, while the topic is not served yet).
  int connect(const std::string& topic, bool whileRefused = false) {
    // A backstop, not a timing: an editor started under the sanitizers on a busy machine
    // takes its time to listen.
    const auto until = std::chrono::steady_clock::now() + dde_testing::kBackstop;
    int rc = dde::kNoServer;
    while (true) {
      rc = client_.connect(topic, conversation);
      if (rc != dde::kNoServer && (rc != dde::kRefused || !whileRefused)) break;
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(25ms);
    }
    return rc;
  }
  void startLoops() {
    for (const std::string& item : kReportItems)
      EXPECT_EQ(client_.adviseStart(conversation, item, kHotWithAck), dde::kDone) << item;
  }
  void stopLoops() {
    for (const std::string& item : kReportItems) EXPECT_EQ(client_.adviseStop(conversation, item), dde::kDone) << item;
  }
  // Executes and logs the answer after whatever arrived during the wait.
  int execute(const std::string& command) {
    const int rc = client_.execute(conversation, command);
    log.add("answered " + command + " " + std::to_string(rc));
    return rc;
  }
  bool pumpUntil(const std::function<bool()>& done) { return dde_testing::pumpUntil(client_, done); }

  dde::Client& client() { return client_; }

  EventLog log;
  std::function<void(const std::string& item, const std::string& text)> onAdvise;
  ConversationId conversation = 0;

 private:
  dde::Client client_;
};

}  // namespace zeq::editor_testing
