#pragma once
// The section editor as the client's and the link's tests meet it: a server on a thread
// of its own serving the editor's service over real sockets, which writes every
// transaction it receives into its log ("POKE item|text", "EXECUTE command",
// "ADVSTART item flags", "ADVSTOP item", "REQUEST item", "CONNECT topic",
// "ADVACK item") and answers done unless a handler of the test answers otherwise. The
// handlers run on the server's thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dde_fixture.hpp"

namespace zeq::ui::testing {

using dde::ConversationId;

class EditorPeer {
 public:
  struct Handlers {
    std::function<bool(ConversationId, const std::string& topic)> connect;  // empty: every topic
    std::function<dde::Answer(ConversationId, std::uint32_t, const std::string& item, const std::string& text)> poke;
    std::function<dde::Answer(ConversationId, std::uint32_t, const std::string& command)> execute;
    std::function<dde::Answer(ConversationId, std::uint32_t, const std::string& item, std::uint8_t flags)> adviseStart;
    std::function<dde::Answer(ConversationId, std::uint32_t, const std::string& item)> adviseStop;
    // Empty: done with the answer "0001".
    std::function<dde::Answer(ConversationId, std::uint32_t, const std::string& item, std::string& text)> request;
    std::function<void(ConversationId, const std::string& item)> adviseAck;
  };

  // The server's thread goes before the log and the handlers it uses.
  ~EditorPeer() { server.stop(); }

  // Listens before it returns.
  int start(Handlers handlers = {}, dde::ServerOptions options = {}) {
    handlers_ = std::move(handlers);
    dde::ServerCallbacks c;
    c.onConnect = [this](ConversationId id, const std::string& topic) {
      log.add("CONNECT " + topic);
      return handlers_.connect ? handlers_.connect(id, topic) : true;
    };
    c.onPoke = [this](ConversationId id, std::uint32_t txid, const std::string& item, const std::string& text) {
      log.add("POKE " + item + "|" + text);
      return handlers_.poke ? handlers_.poke(id, txid, item, text) : dde::Answer::done;
    };
    c.onExecute = [this](ConversationId id, std::uint32_t txid, const std::string& command) {
      log.add("EXECUTE " + command);
      return handlers_.execute ? handlers_.execute(id, txid, command) : dde::Answer::done;
    };
    c.onAdviseStart = [this](ConversationId id, std::uint32_t txid, const std::string& item, std::uint8_t flags) {
      log.add("ADVSTART " + item + " " + std::to_string(flags));
      return handlers_.adviseStart ? handlers_.adviseStart(id, txid, item, flags) : dde::Answer::done;
    };
    c.onAdviseStop = [this](ConversationId id, std::uint32_t txid, const std::string& item) {
      log.add("ADVSTOP " + item);
      return handlers_.adviseStop ? handlers_.adviseStop(id, txid, item) : dde::Answer::done;
    };
    c.onRequest = [this](ConversationId id, std::uint32_t txid, const std::string& item, std::string& text) {
      log.add("REQUEST " + item);
      if (handlers_.request) return handlers_.request(id, txid, item, text);
      text = "0001";
      return dde::Answer::done;
    };
    c.onAdviseAck = [this](ConversationId id, const std::string& item, std::uint32_t, dde::Status) {
      log.add("ADVACK " + item);
      if (handlers_.adviseAck) handlers_.adviseAck(id, item);
    };
    c.onDisconnect = [this](ConversationId) { log.add("DISCONNECT"); };
    return server.start(std::move(c), options);
  }

  // The log's entries that begin with `prefix`, in order.
  std::vector<std::string> entries(const std::string& prefix = {}) const {
    std::vector<std::string> out;
    for (const std::string& e : log.events())
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
  // The log without the connects and acknowledgements: what the link asked, in order.
  std::vector<std::string> transactions() const {
    std::vector<std::string> out;
    for (const std::string& e : log.events())
      if (e.rfind("CONNECT ", 0) != 0 && e.rfind("ADVACK ", 0) != 0 && e != "DISCONNECT") out.push_back(e);
    return out;
  }
  // The conversations the server holds open now.
  std::vector<ConversationId> open() {
    std::vector<ConversationId> out;
    server.call([&](dde::Server& s) { out = s.conversations(); });
    return out;
  }

  dde_testing::ServerThread server;
  dde_testing::EventLog log;

 private:
  Handlers handlers_;
};

}  // namespace zeq::ui::testing
