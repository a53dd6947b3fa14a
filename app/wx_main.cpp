// The program's entry. A command line that is not accepted is refused before wx starts:
// no window opens and nothing is written.

#include <cstdio>

#include <wx/app.h>

#include "app/wx_application.hpp"
#include "app/wx_interim.hpp"

int main(int argc, char** argv) {
  zeq::ui::WxStartOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  const zeq::ui::interim::CommandLine line = zeq::ui::interim::parseCommandLine(options.args);
  if (!line.refused.empty()) {
    std::fputs(zeq::ui::interim::refusalMessage(line.refused).c_str(), stderr);
    return 2;
  }
  wxApp::SetInstance(new zeq::ui::WxApplication(options));
  const int status = wxEntry(argc, argv);
  // wx reports a failed start as -1; the application knows why.
  if (status != 0 && zeq::ui::WxApplication::startFailure() != 0) return zeq::ui::WxApplication::startFailure();
  return status;
}
