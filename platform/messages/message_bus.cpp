/*
 * Hands a message to the one handler registered for its id, either at once or through a first-in,
 * first-out queue. `drain` empties that queue through `send` and drops the handlers' results. The
 * handler is looked up when the message runs, not when it is posted.
 */
#include "platform/messages/message_bus.hpp"

namespace zeq::messages {

void MessageBus::setHandler(int id, Handler handler) {
  if (handler)
    handlers_[id] = std::move(handler);
  else
    handlers_.erase(id);
}

std::intptr_t MessageBus::send(const Message& message) {
  auto it = handlers_.find(message.id);
  if (it == handlers_.end()) return 0;
  // A copy: the handler may replace itself while it runs.
  Handler h = it->second;
  return h(message);
}

void MessageBus::post(Message message) {
  const bool wasEmpty = queue_.empty();
  queue_.push_back(std::move(message));
  if (wasEmpty && wakeUp_) wakeUp_();
}

std::size_t MessageBus::drain() {
  std::size_t n = 0;
  while (!queue_.empty()) {
    Message m = std::move(queue_.front());
    // Taken off before its handler runs, so a nested `drain` cannot run it again.
    queue_.pop_front();
    send(m);
    ++n;
  }
  return n;
}

void sendStatus(MessageBus* bus, int stringId, const std::string& text, bool queued) {
  if (!bus) return;
  Message m;
  m.id = kSetMessageText;
  m.payload = text.empty() ? StatusText{stringId, {}, TextKind::utf8} : StatusText{0, text, TextKind::utf8};
  if (queued)
    bus->post(std::move(m));
  else
    bus->send(m);
}

}  // namespace zeq::messages
