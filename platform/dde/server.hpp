#pragma once
// The server side of DDE conversations, for the stand-in section editor and the tests:
// one listening socket per service (platform/dde/rendezvous.hpp), each accepted
// connection one conversation once its topic is accepted. No threads: pump() does the
// work whenever one of descriptors() is readable, and every callback runs from it.
//
// Each transaction's callback answers done, refused or busy at once, or `later`; a
// later answer is given with ack() (or sendData() for a request). An advise loop exists
// once its start was answered done; postAdvise() sends its data, and for a loop that
// asked for acknowledgement holds further data of that loop until the ADVACK of the
// last one sent (nothing is dropped: held data goes out in order).
//
// Example:
//   dde::Server server({.onConnect = [](dde::ConversationId, const std::string& topic) { return true; },
//                       .onExecute = [&](dde::ConversationId c, std::uint32_t txid, const std::string& command) {
//                         return dde::Answer::later;  // then server.ack(c, txid, dde::Status::done)
//                       }});
//   if (server.listen("VAZI2000") != dde::kDone) ...;
//   // whenever one of server.descriptors() is readable: server.pump();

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

// A callback's answer to a transaction.
enum class Answer { done, refused, busy, later };

struct ServerCallbacks {
  // Serve this topic? Without the callback no topic is served.
  std::function<bool(ConversationId, const std::string& topic)> onConnect{};
  // Without one of these, that transaction is refused.
  std::function<Answer(ConversationId, std::uint32_t txid, const std::string& item, const std::string& text)> onPoke{};
  std::function<Answer(ConversationId, std::uint32_t txid, const std::string& command)> onExecute{};
  std::function<Answer(ConversationId, std::uint32_t txid, const std::string& item, std::uint8_t flags)>
      onAdviseStart{};
  std::function<Answer(ConversationId, std::uint32_t txid, const std::string& item)> onAdviseStop{};
  // done: `text` is the answer.
  std::function<Answer(ConversationId, std::uint32_t txid, const std::string& item, std::string& text)> onRequest{};
  // The client acknowledged advise data `seq` of `item`.
  std::function<void(ConversationId, const std::string& item, std::uint32_t seq, Status)> onAdviseAck{};
  // The client ended an open conversation (or it ended on an error).
  std::function<void(ConversationId)> onDisconnect{};
  // What the client did wrong; the conversation ends (onDisconnect follows when it was open).
  std::function<void(ConversationId, const std::string& what)> onProtocolError{};
};

struct ServerOptions {
  uid_t peerUid = ::getuid();                   // the user every client must run as
  std::chrono::milliseconds sendTimeout{1000};  // a frame not sent by then ends its conversation
};

class Server {
 public:
  explicit Server(ServerCallbacks callbacks, ServerOptions options = {});
  // Ends every conversation and removes the socket file (when it is still this server's).
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on the service's socket. A socket file left by a server that has gone (one
  // of ours that refuses connections) is replaced. kDone, kBadServiceName,
  // kFolderRefused, kPathTooLong, kServiceInUse (a live server answers there),
  // kNameTaken (a link, a file or a socket not ours holds the name; left as it is),
  // kSocketFailed.
  int listen(const std::string& service);
  const std::string& socketPath() const;

  // Accepts waiting clients (another user's is closed at once), reads what has arrived
  // and runs the callbacks. Never waits.
  void pump();
  std::vector<int> descriptors() const;

  // A later answer: kDone; kNoTransaction (none of that txid waits, or a request
  // answered done: use sendData); kNotConnected; kDisconnected (it could not be sent).
  int ack(ConversationId conversation, std::uint32_t txid, Status status);
  int sendData(ConversationId conversation, std::uint32_t txid, std::string_view text);

  // Sends (or holds) advise data of an open loop: kDone, kNotAdvised, kNotConnected,
  // kFieldTooLong, kDisconnected.
  int postAdvise(ConversationId conversation, std::string_view item, std::string_view text);
  // How much data of a loop waits for the ADVACK of the data before it.
  std::size_t heldAdvise(ConversationId conversation, std::string_view item) const;

  // Ends the conversation (TERMINATE); no onDisconnect comes for it.
  void disconnect(ConversationId conversation);
  bool isConnected(ConversationId conversation) const;
  std::string topic(ConversationId conversation) const;
  std::vector<ConversationId> conversations() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeq::dde
