// The program's entry. The command line comes first: a refused one is told and ends the
// program (status 2) before the toolkit starts, so it needs no display, and before any
// setting is read or anything is written. wx then starts the application with the line.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/editing/wx_word_document_pane.hpp"
#include "app/shell/application.hpp"
#include "app/shell/program_service.hpp"
#include "app/shell/wx_application.hpp"
#include "store/settings_store.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ZEQ_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_LEAK_CHECKED 1
#endif
#endif

#ifdef ZEQ_LEAK_CHECKED
// The leak checker of a sanitized build. Fontconfig (the font chooser, the printer
// metrics, Pango) keeps what it loaded for the life of the process, and WebKit's
// JavaScript engine leaves a few objects of the page pane's process-wide web context:
// only those libraries' own allocations are suppressed, so a leak of ours still ends the
// run with a failure.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libjavascriptcoregtk\n"; }
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  zeq::ui::WxStartOptions options;
  options.commandLine = zeq::ui::acceptCommandLine(args, zeq::programFolderOf(zeq::environment::systemEnvironment()));
  if (!options.commandLine) return zeq::ui::kRefusedCommandLineStatus;
  // A file given while the program runs opens there; this start ends once it has it.
  if (!options.commandLine->fileName.empty()) {
    // The running program's folder is not this one's: the name goes absolute.
    zeq::ui::ZEQCmdLn line = *options.commandLine;
    std::error_code ec;
    line.makeFileNameAbsolute(std::filesystem::current_path(ec).string());
    std::string error;
    const int handed = line.fileName.front() == '/' ? zeq::ui::handOverFile(line.fileName, error) : -1;
    if (handed == 0) return 0;
    if (handed > 0) {
      std::fprintf(stderr, "vantorq: %s\n", error.c_str());
      return 1;
    }
  }
  wxApp::SetInstance(new zeq::ui::WxApplication(options));
  const int status = wxEntry(argc, argv);
  // wx reports an end at start-up as a failure of its own; the application knows the status.
  const int end = zeq::ui::WxApplication::endedAtStart().value_or(status);
  zeq::ui::WxWordDocumentPane::endProcessIfOfficeStarted(end);
  return end;
}
