// zeq-section-editor: the stand-in section editor (tools/section_editor/README.md).

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/results.hpp"
#include "platform/files/whole_file.hpp"
#include "tools/section_editor/editor_command_line.hpp"
#include "tools/section_editor/editor_service.hpp"
#include "tools/section_editor/wx_batch_dialogs.hpp"
#include "tools/section_editor/wx_editor_app.hpp"

// Under the leak checker of a sanitized build: the printed pages' fonts are chosen through
// fontconfig, which keeps what it loaded for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace zeq::section_editor;

constexpr int kHandOverTries = 4;

int refuse(const std::string& text, int status) {
  std::fprintf(stderr, "zeq-section-editor: %s\n", text.c_str());
  return status;
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// Scripted mode: no toolkit, the descriptors polled here.
int runWithoutWindows(EditorService& service) {
  while (!service.finished()) {
    std::vector<pollfd> fds;
    for (int fd : service.descriptors()) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), service.nextTimeoutMs()) < 0 && errno != EINTR) return 1;
    service.pump();
  }
  return service.exitStatus();
}

// SIGTERM, SIGHUP (the terminal or the session went) and SIGINT end the editor only after
// every section has kept its changes: they are blocked here, before any thread is made
// (the toolkit's threads keep the mask), and read from a descriptor by the loop. SIGQUIT
// keeps its default.
int blockEndSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, sig);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Ends the process by the signal that ended the editor, as its sender expects to see.
int endBy(int sig, const sigset_t& set, int status) {
  if (sig == 0) return status;
  ::signal(sig, SIG_DFL);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t endSignals;
  const int signalFd = blockEndSignals(endSignals);
  EditorCommandLine cl;
  std::string error;
  if (!parseEditorCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error))
    return refuse(error + "\n" + editorUsage(), 2);
  if (cl.help) {
    std::fputs(editorUsage().c_str(), stdout);
    return 0;
  }
  if (cl.script.empty()) {
    if (const char* s = std::getenv("ZEQ_SECTION_EDITOR_SCRIPT"); s && *s) cl.script = s;
  }

  ServiceOptions options;
  options.printProgram = cl.printProgram;
  if (!cl.script.empty()) {
    std::string text;
    if (zeq::files::readWholeFile(cl.script, text, zeq::files::kSettingsInput, &error) != 0)
      return refuse(cl.script + ": the script cannot be read" + (error.empty() ? "" : ": " + error), 2);
    const std::filesystem::path folder = std::filesystem::path(absolutePath(cl.script)).parent_path();
    auto reader = [&folder](const std::string& path, std::string& out) {
      const std::filesystem::path p = folder / path;  // an absolute path stays as it is
      return zeq::files::readWholeFile(p.string(), out, zeq::files::kSectionTextInput) == 0;
    };
    options.script = parseEditorScript(text, reader, error);
    if (!options.script) return refuse(cl.script + ": " + error, 2);
  } else {
    options.windows = wxWindowFactory();
    options.batchUser = wxBatchUserFactory();
  }

  EditorService service(std::move(options));
  if (signalFd >= 0) service.watchEndSignals(signalFd);
  if (!cl.transcript.empty() && !service.openTranscript(cl.transcript, error)) return refuse(error, 2);
  const std::string indexFile = absolutePath(cl.indexFile);
  // The file is opened (and its data file locked) before anything listens, so that a
  // refused file leaves no socket; a live editor is handed the file instead.
  for (int attempt = 1;; ++attempt) {
    if (!service.openIndexFile(indexFile, error)) return refuse(error, 1);
    const int rc = service.listen();
    if (rc == zeq::dde::kDone) break;
    service.endAll();
    if (rc != zeq::dde::kServiceInUse || attempt == kHandOverTries)
      return refuse(std::string("the service ") + kServiceName + " cannot be served: " + zeq::dde::resultText(rc), 1);
    const int handed = handOverIndexFile(indexFile, error);
    if (handed == 0) return 0;
    if (handed > 0) return refuse(error, 1);
    // The live editor has just ended: serve the file here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!service.watchExecFiles(error)) std::fprintf(stderr, "zeq-section-editor: %s\n", error.c_str());
  const int status = service.script() ? runWithoutWindows(service) : runWithWindows(service, argv[0]);
  return endBy(service.endingSignal(), endSignals, status);
}
