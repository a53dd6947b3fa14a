#include "app/shell/wx_program_service.hpp"

#include <set>
#include <utility>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "platform/dde/results.hpp"

namespace zeq::ui {

WxProgramService::WxProgramService(std::function<void(const std::string& path)> open) : open_(std::move(open)) {
  service_ = std::make_unique<ProgramService>([this](const std::string& path) {
    // Not inside the service's pump: an open may show windows and run loops of its own.
    wxTheApp->CallAfter([alive = std::weak_ptr<bool>(alive_), this, path] {
      if (alive.lock() && open_) open_(path);
    });
  });
}

WxProgramService::~WxProgramService() {
  *alive_ = false;
  sources_.clear();
}

bool WxProgramService::start() {
  if (service_->listen() != dde::kDone) return false;
  sync();
  return true;
}

void WxProgramService::OnReadWaiting() {
  service_->pump();
  sync();
}

void WxProgramService::sync() {
  const std::vector<int> fds = service_->descriptors();
  const std::set<int> wanted(fds.begin(), fds.end());
  // A descriptor the server has closed goes at once: its number may soon name another file.
  std::erase_if(sources_, [&](const auto& entry) { return !wanted.count(entry.first); });
  for (int fd : wanted) {
    if (sources_.count(fd)) continue;
    wxEventLoopSource* source =
        wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    if (source) sources_[fd].reset(source);
  }
}

}  // namespace zeq::ui
