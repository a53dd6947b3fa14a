#include "tests/gui/window_manager.hpp"

#include <csignal>
#include <string>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

constexpr const char* kManager = "/usr/bin/openbox";
constexpr const char* kProperties = "/usr/bin/xprop";
// A manager ends in a moment; one that does not is not waited for longer than this.
constexpr int kEndWaitMs = 30000;

// Whether the process has ended: gone, or a zombie not yet reaped.
bool ended(long pid) {
  const std::string stat = testing_support::readFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

}  // namespace

bool WindowManager::available() {
  return wxFileName::IsFileExecutable(kManager) && wxFileName::IsFileExecutable(kProperties);
}

std::string managerCheckWindow() {
  wxArrayString out;
  wxExecute(wxString(kProperties) + " -root _NET_SUPPORTING_WM_CHECK", out, wxEXEC_SYNC);
  if (out.empty() || !out[0].Contains("window id")) return {};
  return out[0].AfterLast(' ').Trim().ToStdString();
}

bool WindowManager::start() {
  stop();
  const char* argv[] = {kManager, nullptr};
  pid_ = wxExecute(argv, wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER);
  if (pid_ <= 0) return false;
  // The root window keeps a gone manager's announcement; a live manager's check window
  // exists and names itself.
  return pumpUntil([] {
    const std::string check = managerCheckWindow();
    if (check.empty()) return false;
    wxArrayString out;
    wxExecute(wxString(kProperties) + " -id " + check + " _NET_SUPPORTING_WM_CHECK", out, wxEXEC_SYNC);
    return !out.empty() && out[0].Contains("window id");
  });
}

void WindowManager::stop() {
  if (pid_ <= 0) return;
  wxKill(pid_, wxSIGTERM);
  const long pid = pid_;
  pid_ = 0;
  pumpUntil([pid] { return ended(pid); }, kEndWaitMs);
}

}  // namespace zeq::gui_testing
