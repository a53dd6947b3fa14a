#pragma once
// What both sides keep of their conversations (the layer's own, not for callers): each by
// its id, in one of three phases, and the ends still to be told to the host, which
// pump() tells in order. A conversation that ended keeps its descriptor, readable at its
// end, until its end has been told, so that the host's loop calls pump().

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dde/frame.hpp"
#include "platform/dde/socket_io.hpp"

namespace zeq::dde::io {

enum class Phase { opening, open, ended };

// `Conversation` has `Socket socket` and `Phase phase`.
template <class Conversation>
class ConversationTable {
 public:
  std::map<ConversationId, Conversation>& all() { return conversations_; }
  const std::map<ConversationId, Conversation>& all() const { return conversations_; }

  Conversation* find(ConversationId id) {
    auto it = conversations_.find(id);
    return it == conversations_.end() ? nullptr : &it->second;
  }
  Conversation* findOpen(ConversationId id) {
    Conversation* c = find(id);
    return c && c->phase == Phase::open ? c : nullptr;
  }
  const Conversation* findOpen(ConversationId id) const {
    auto it = conversations_.find(id);
    return it != conversations_.end() && it->second.phase == Phase::open ? &it->second : nullptr;
  }

  // The ids of the conversations not ended, for reading.
  std::vector<ConversationId> live() const {
    std::vector<ConversationId> out;
    for (const auto& [id, c] : conversations_) {
      if (c.phase != Phase::ended) out.push_back(id);
    }
    return out;
  }
  std::vector<int> descriptors() const {
    std::vector<int> out;
    for (const auto& [id, c] : conversations_) out.push_back(c.socket.fd());
    return out;
  }

  // A new conversation (opening) on a connected socket.
  ConversationId add(Socket socket) {
    const ConversationId id = ++lastId_;
    conversations_[id].socket = std::move(socket);
    return id;
  }

  // Ends a conversation that is not over yet: TERMINATE after a protocol error, both
  // directions shut at once. Whether it had been open.
  bool close(Conversation& c, bool protocolError) {
    const bool wasOpen = c.phase == Phase::open;
    if (protocolError) sendTerminate(c);
    shutDown(c.socket.fd());
    c.phase = Phase::ended;
    return wasOpen;
  }
  // What pump() is to tell of an ended conversation: the error first, then the
  // disconnect (`told` false: it is only forgotten).
  void queueEnd(ConversationId id, bool protocolError, std::string what, bool told) {
    if (protocolError) events_.push_back({id, Event::Kind::error, std::move(what)});
    events_.push_back({id, told ? Event::Kind::disconnected : Event::Kind::forgotten, {}});
  }

  // This side ends it: TERMINATE (unless it is over), gone at once, and its disconnect is
  // never told.
  void drop(ConversationId id) {
    Conversation* c = find(id);
    if (!c) return;
    if (c->phase != Phase::ended) sendTerminate(*c);
    std::erase_if(events_, [id](const Event& e) { return e.conversation == id && e.kind != Event::Kind::error; });
    conversations_.erase(id);
  }

  // Tells the queued ends through the callbacks that are set, also those queued
  // meanwhile by the callbacks themselves.
  void tell(const std::function<void(ConversationId, const std::string&)>& onError,
            const std::function<void(ConversationId)>& onDisconnect) {
    while (!events_.empty()) {
      Event e = std::move(events_.front());
      events_.pop_front();
      if (e.kind == Event::Kind::error) {
        if (onError) onError(e.conversation, e.what);
        continue;
      }
      conversations_.erase(e.conversation);
      if (e.kind == Event::Kind::disconnected && onDisconnect) onDisconnect(e.conversation);
    }
  }

  void terminateAll() {
    for (auto& [id, c] : conversations_) {
      if (c.phase == Phase::open) sendTerminate(c);
    }
  }

 private:
  struct Event {
    enum class Kind { error, disconnected, forgotten };
    ConversationId conversation = 0;
    Kind kind = Kind::disconnected;
    std::string what;
  };

  // Without waiting: a peer that does not read learns the end from the closed socket.
  static void sendTerminate(Conversation& c) {
    (void)sendPacket(c.socket.fd(), encodeFrame(bareFrame(FrameType::terminate)), Clock::now());
  }

  std::map<ConversationId, Conversation> conversations_;
  std::deque<Event> events_;
  ConversationId lastId_ = 0;
};

}  // namespace zeq::dde::io
