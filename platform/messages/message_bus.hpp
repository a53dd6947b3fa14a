#pragma once
// The main frame's private messages as a small bus. `send` runs the handler at once and
// returns its result; `post` queues the message for the event loop, which runs it with
// `drain`. Without a handler a message does nothing and yields 0.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace zeq::messages {

inline constexpr int kUserBase = 0x0400;
// Shows a status-bar text: a string id of the resource bundle, or a text.
inline constexpr int kSetMessageText = kUserBase + 104;

struct StatusText {
  int stringId = 0;   // 0 when `text` is given
  std::string text;
};

using Payload = std::variant<std::monostate, StatusText, std::uint16_t, std::intptr_t>;

struct Message {
  int id = 0;
  std::uintptr_t wparam = 0;
  Payload payload;
};

class MessageBus {
 public:
  using Handler = std::function<std::intptr_t(const Message&)>;

  // Replaces the handler of a message id; an empty handler removes it.
  void setHandler(int id, Handler handler);
  std::intptr_t send(const Message& message);
  void post(Message message);
  // Runs the queued messages in order (also those posted while draining); how many ran.
  std::size_t drain();
  std::size_t pending() const { return queue_.size(); }

 private:
  std::map<int, Handler> handlers_;
  std::deque<Message> queue_;
};

}  // namespace zeq::messages
