#pragma once
// The program's service (app/shell/program_service.hpp) on wxGTK's main loop: its descriptors
// are sources of the loop, and each handed file is opened from the loop, after the
// sender's answer went, with the main window raised.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/evtloopsrc.h>

#include "app/shell/program_service.hpp"

namespace zeq::ui {

class WxProgramService final : private wxEventLoopSourceHandler {
 public:
  // `open` runs from the event loop for each handed path.
  explicit WxProgramService(std::function<void(const std::string& path)> open);
  ~WxProgramService() override;
  WxProgramService(const WxProgramService&) = delete;
  WxProgramService& operator=(const WxProgramService&) = delete;

  // Serves the service; false when another program serves it (nothing is handed here).
  bool start();

 private:
  void OnReadWaiting() override;
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { OnReadWaiting(); }
  void sync();

  std::function<void(const std::string&)> open_;
  std::unique_ptr<ProgramService> service_;
  std::map<int, std::unique_ptr<wxEventLoopSource>> sources_;
  // Whether this object is still there when a queued open runs.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zeq::ui
