#pragma once
// The client side of DDE conversations: one socket connection per conversation with a
// service's server (platform/dde/rendezvous.hpp), synchronous transactions, advise data
// and disconnects through callbacks. No threads: everything runs on the caller's thread.
//
// Waiting. A transaction sends its frame and waits, on a monotonic deadline, for the
// reply with its txid. While it waits, poll() covers every conversation of this client:
//  - advise data (ADVDATA) is delivered at once: onAdvise runs, then the ADVACK goes
//    when the loop asked for one. onAdvise may make transactions of its own; a reply
//    meant for a transaction further out that arrives meanwhile is kept for it;
//  - a reply to a transaction that already gave up (timed out) is dropped by its txid;
//  - the end of the waiting transaction's conversation (end of file, TERMINATE, a
//    protocol error) fails the wait at once with kDisconnected.
// Acknowledgements. Data of a loop that asked for them is acknowledged (ADVACK) once the
// host has handled it. Data read inside a wait goes to onAdvise, and its ADVACK when that
// returns. When the host sets onHeldAdvise, data that pump() reads goes there instead and
// is held: its ADVACK waits for acknowledge(), so that the host may take each report in
// a turn of its event loop of its own; so does any later data of that conversation while
// one is held, to keep the order. A server must wait for each acknowledgement: data of a
// loop whose last data is still held, or waiting to be read when its ADVACK is about to
// go, ends the conversation, told by onAdviseUnawaited.
//
// onDisconnect and onProtocolError never run inside a wait, nor inside any transaction:
// they are queued and run from the next pump(), which the host calls whenever one of
// descriptors() is readable (a conversation that ended stays among them, readable,
// until its callbacks have run).
//
// Protocol errors. A frame that does not decode exactly, comes from the wrong side or
// out of place, or answers no transaction of this client ends that conversation only:
// onProtocolError once, then onDisconnect, both from pump().
//
// Texts. Items and data go as the bytes given; data travels with a terminating NUL that
// this layer adds and strips. Callbacks must not destroy the client.
//
// Example:
//   dde::Client client("VAZI2000", {.onAdvise = [](dde::ConversationId, const std::string& item,
//                                                 const std::string& text) { ... }});
//   dde::ConversationId c = 0;
//   if (client.connect("0000004A", c) == dde::kDone) {
//     client.poke(c, "/SETPROJNAME", "/home/me/p.spp");
//     client.adviseStart(c, "/DOSAVE", dde::kAdviseHot | dde::kAdviseAckWanted);
//     int rc = client.execute(c, "/FILEOPEN");  // kDone, kRefused, kBusy, kTimedOut, ...
//   }
//   // In the event loop, whenever one of client.descriptors() is readable: client.pump();

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde/frame.hpp"
#include "platform/dde/results.hpp"

namespace zeq::dde {

// How long each wait lasts. Tests shorten them.
struct Timeouts {
  std::chrono::milliseconds handshake{1000};  // connect until CONNECTED; also the bound for sending an ADVACK
  std::chrono::milliseconds poke{2000};
  std::chrono::milliseconds execute{3000};
  std::chrono::milliseconds advise{3000};  // advise start and stop
  std::chrono::milliseconds request{2000};
};

struct ClientCallbacks {
  // Advise data of a loop this client started on that conversation (the text empty for a
  // loop that is not hot). Runs at once, also inside a wait.
  std::function<void(ConversationId, const std::string& item, const std::string& text)> onAdvise{};
  // When set: the data of loops with acknowledgement that pump() reads, and any that comes
  // while data of that conversation is held, held until acknowledge() (see above). Runs
  // where it is read.
  std::function<void(ConversationId, const std::string& item, const std::string& text)> onHeldAdvise{};
  // The answer to executeAsync: kDone, kRefused or kBusy. Runs where the answer is read.
  std::function<void(ConversationId, std::uint32_t txid, int result)> onExecuteComplete{};
  // The peer ended the conversation, or it ended on a protocol error. From pump() only;
  // never for a conversation this client ended itself.
  std::function<void(ConversationId)> onDisconnect{};
  // What the peer did wrong. From pump() only, once, before that conversation's onDisconnect.
  std::function<void(ConversationId, const std::string& what)> onProtocolError{};
  // The peer sent data of `item` before its last data there was acknowledged, and the
  // conversation was ended for it. In place of onProtocolError when set (else that one
  // tells it), from pump() only, before onDisconnect.
  std::function<void(ConversationId, const std::string& item)> onAdviseUnawaited{};
};

class Client {
 public:
  // `peerUid`: the user the server must run as (tests name another one).
  explicit Client(std::string service, ClientCallbacks callbacks = {}, Timeouts timeouts = {},
                  uid_t peerUid = ::getuid());
  // Ends every conversation (TERMINATE); no callback runs.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& service() const;
  const Timeouts& timeouts() const;
  void setTimeouts(const Timeouts& timeouts);

  // Opens a conversation on `topic` within the handshake time-out: kDone with `out` set;
  // kBadServiceName, kFolderRefused, kPathTooLong, kFieldTooLong, kNoServer, kPeerNotOurs
  // (the socket is closed at once), kRefused (the topic is not served), kTimedOut,
  // kDisconnected (the server closed before answering), kProtocolError, kSocketFailed.
  int connect(const std::string& topic, ConversationId& out);

  // The transactions: kDone, kRefused, kBusy, kTimedOut, kDisconnected, kNotConnected,
  // kFieldTooLong (nothing sent).
  int poke(ConversationId conversation, std::string_view item, std::string_view text);
  int execute(ConversationId conversation, std::string_view command);
  // Sends the command and returns kDone at once; the answer comes to onExecuteComplete
  // with `txid` (dropped if the conversation ends first).
  int executeAsync(ConversationId conversation, std::string_view command, std::uint32_t* txid = nullptr);
  // `flags`: kAdviseHot, kAdviseAckWanted. Advise data of the item is taken from the
  // moment the start is sent until its stop is sent.
  int adviseStart(ConversationId conversation, std::string_view item, std::uint8_t flags);
  int adviseStop(ConversationId conversation, std::string_view item);
  // The answer's text into `out`.
  int request(ConversationId conversation, std::string_view item, std::string& out);
  // Sends the ADVACK of the item's held data: kDone; kNotAdvised when none is held;
  // kNotConnected; kDisconnected when it cannot be sent, or the server sent that loop's
  // next data without waiting for it (the conversation ends).
  int acknowledge(ConversationId conversation, std::string_view item);

  // Ends the conversation (TERMINATE). A wait on it fails with kDisconnected; no
  // onDisconnect comes for it, not even one already queued.
  void disconnect(ConversationId conversation);

  bool isConnected(ConversationId conversation) const;
  // The descriptors to watch for reading; the set changes with connect, disconnect and pump.
  std::vector<int> descriptors() const;
  // Reads what has arrived (delivering advise data and answers of asynchronous executes)
  // and runs the queued disconnect and protocol-error callbacks. Never waits. Called from
  // inside a wait or from a callback of pump() itself, it does nothing.
  void pump();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeq::dde
