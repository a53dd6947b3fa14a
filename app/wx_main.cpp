// The program's entry. The command line comes first: a refused one is told and ends the
// program (status 2) before the toolkit starts, so it needs no display, and before any
// setting is read or anything is written. wx then starts the application with the line.

#include <string>
#include <vector>

#include <wx/app.h>

#include "app/application.hpp"
#include "app/wx_application.hpp"
#include "store/settings_store.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  zeq::ui::WxStartOptions options;
  options.commandLine =
      zeq::ui::acceptCommandLine(args, zeq::programFolderOf(zeq::environment::systemEnvironment()));
  if (!options.commandLine) return zeq::ui::kRefusedCommandLineStatus;
  wxApp::SetInstance(new zeq::ui::WxApplication(options));
  const int status = wxEntry(argc, argv);
  // wx reports an end at start-up as a failure of its own; the application knows the status.
  if (const auto ended = zeq::ui::WxApplication::endedAtStart()) return *ended;
  return status;
}
