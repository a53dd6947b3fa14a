#include "tests/gui/gui_support.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifndef ZEQ_TEST_ARTIFACTS_DIR
#define ZEQ_TEST_ARTIFACTS_DIR "test-artifacts"
#endif

namespace zeq::gui_testing {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Yield handles the pending window events and wx's own queue, then one idle pass.
    wxTheApp->Yield(true);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

std::string artifactsFolder() {
  std::error_code ec;
  std::filesystem::create_directories(ZEQ_TEST_ARTIFACTS_DIR, ec);
  return ZEQ_TEST_ARTIFACTS_DIR;
}

namespace {

// Copies a rectangle of the screen: what the X server shows there, drawn by whoever.
std::string saveScreenRect(const wxRect& rect, const std::string& name) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  wxBitmap shot(rect.width, rect.height, 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) return {};
  }
  const std::string path = artifactsFolder() + "/" + name + ".png";
  if (!shot.SaveFile(path, wxBITMAP_TYPE_PNG)) return {};
  return path;
}

}  // namespace

std::string saveWindowShot(wxWindow* window, const std::string& name) {
  if (!window) return {};
  window->Update();
  pumpFor(100);
  return saveScreenRect(window->GetScreenRect(), name);
}

std::string saveScreenShot(const std::string& name) {
  const wxSize size = wxGetDisplaySize();
  return saveScreenRect(wxRect(0, 0, size.x, size.y), name);
}

}  // namespace zeq::gui_testing
