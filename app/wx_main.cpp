// The program's entry: wx runs the application.

#include <wx/app.h>

#include "app/wx_application.hpp"

int main(int argc, char** argv) {
  zeq::ui::WxStartOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  auto* app = new zeq::ui::WxApplication(options);
  wxApp::SetInstance(app);
  const int status = wxEntry(argc, argv);
  return status;
}
