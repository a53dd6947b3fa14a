#pragma once
// The editor link client's conversations on wxGTK's main loop: each of the client's
// descriptors is a source of the loop (a GLib watch through wx's event-loop sources), and
// whatever arrives on one runs the client's pump(), where advise data outside a
// transaction, the disconnects and the protocol errors reach the program. The watched set
// follows the client's descriptors whenever the client says they changed.
//
// Transactions do not run the GUI loop: a window waits for at most a time-out. A modal
// box shown from inside a transaction's wait, or while pump() hands a report on, runs a
// loop of its own, in which a readable descriptor would only spin (the client reads
// nothing then): the sources are dropped until the client is done. The client hands on
// one report per pump(); while more wait, the next pump() is queued behind what the loop
// already has to do.

#include <map>
#include <memory>

#include <wx/evtloopsrc.h>

#include "app/shell/startup.hpp"

namespace zeq::ui {

class WxDdePump final : public EditorLinkEventsPort, private wxEventLoopSourceHandler {
 public:
  WxDdePump() = default;
  ~WxDdePump() override;
  WxDdePump(const WxDdePump&) = delete;
  WxDdePump& operator=(const WxDdePump&) = delete;

  void watch(TDDEClient& client) override;
  void unwatch() override;
  // How many descriptors are sources of the loop now (tests).
  std::size_t watchedCount() const { return sources_.size(); }

 private:
  void OnReadWaiting() override;
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { OnReadWaiting(); }
  // The sources made to match the client's descriptors.
  void sync();
  void pumpAgain();

  TDDEClient* client_ = nullptr;
  std::map<int, std::unique_ptr<wxEventLoopSource>> sources_;
  // Expires when the watch ends, so a queued turn never reaches a client gone since.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool againAsked_ = false;
};

}  // namespace zeq::ui
