#include "app/editing/wx_dde_pump.hpp"

#include <set>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/editing/dde_client.hpp"

namespace zeq::ui {

WxDdePump::~WxDdePump() { unwatch(); }

void WxDdePump::watch(TDDEClient& client) {
  unwatch();
  client_ = &client;
  client.setWatchChanged([this] { sync(); });
  client.setPumpAgain([this] { pumpAgain(); });
  sync();
}

void WxDdePump::unwatch() {
  if (client_) {
    client_->setWatchChanged({});
    client_->setPumpAgain({});
  }
  client_ = nullptr;
  sources_.clear();
  // A turn already asked for finds nothing to do.
  alive_ = std::make_shared<bool>(true);
  againAsked_ = false;
}

void WxDdePump::OnReadWaiting() {
  if (!client_) return;
  if (client_->busy()) {
    // Watched again once the transaction or the report has ended (the client says so).
    sources_.clear();
    return;
  }
  // The client calls sync() when it is done.
  client_->pump();
}

void WxDdePump::pumpAgain() {
  if (againAsked_ || !wxTheApp) return;
  againAsked_ = true;
  // After what the loop already has queued: input, paints, timers, a signal's close.
  wxTheApp->CallAfter([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    againAsked_ = false;
    if (client_ && !client_->busy()) client_->pump();
  });
}

void WxDdePump::sync() {
  if (!client_) {
    sources_.clear();
    return;
  }
  const std::vector<int> fds = client_->descriptors();
  const std::set<int> wanted(fds.begin(), fds.end());
  // A descriptor the client has closed goes at once: its number may soon name another file.
  std::erase_if(sources_, [&](const auto& entry) { return !wanted.count(entry.first); });
  if (client_->busy()) return;
  for (int fd : wanted) {
    if (sources_.count(fd)) continue;
    wxEventLoopSource* source =
        wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    if (source) sources_[fd].reset(source);
  }
}

}  // namespace zeq::ui
