// The program's entry: wx starts the application, whose start-up refuses a command line
// it does not accept (status 2) before any window opens or anything is written.

#include <wx/app.h>

#include "app/wx_application.hpp"

int main(int argc, char** argv) {
  zeq::ui::WxStartOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  wxApp::SetInstance(new zeq::ui::WxApplication(options));
  const int status = wxEntry(argc, argv);
  // wx reports an end at start-up as a failure of its own; the application knows the status.
  if (const auto ended = zeq::ui::WxApplication::endedAtStart()) return *ended;
  return status;
}
