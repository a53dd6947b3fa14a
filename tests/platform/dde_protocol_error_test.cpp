// Peers written by hand that break the protocol: each fault ends only its own
// conversation, tells the error once and the disconnect once, and the peer reads a
// TERMINATE and the end. An end of file is a disconnect, not an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dde_fixture.hpp"

namespace {

using namespace zeq;
using namespace zeq::dde_testing;
using dde::FrameType;

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A frame with txid 1 whose item length bytes 0, 1 mean 256, followed by that many characters. The
// item is really there, so the bound of 255 is what refuses it and not a packet that ends early.
// An ADVDATA made this way has no data field, but the item is refused before that matters.
std::vector<std::uint8_t> withLongItem(int type) {
  std::vector<std::uint8_t> out = bytes({type, 1, 0, 0, 0, 0, 1});
  out.insert(out.end(), 256, 'x');
  return out;
}

struct Fault {
  const char* what;
  std::vector<std::uint8_t> packet;
  std::string reason;  // a part of what the error callback is told
};

// Writes what a side's callbacks tell into the log.
struct Recorder {
  // Holds errors and disconnects in one sequence, so a test can check their order as well as their
  // number.
  EventLog log;
  void error(const std::string& what) { log.add("error " + what); }
  void disconnect(ConversationId c) { log.add("disconnect " + std::to_string(c)); }
  // Matches the start of the entry, since the conversation's number follows it. The tests pump
  // until this is true and then expect the error to be in the log already, because it is told
  // before the disconnect.
  bool disconnected() const {
    for (const std::string& e : log.events())
      if (e.rfind("disconnect", 0) == 0) return true;
    return false;
  }
};

// The callbacks keep a reference to the recorder, so it must outlive the client they are given to.
dde::ClientCallbacks recordingClient(Recorder& r) {
  return {.onDisconnect = [&r](ConversationId c) { r.disconnect(c); },
          .onProtocolError = [&r](ConversationId, const std::string& what) { r.error(what); }};
}

// A client with one conversation open with a server by hand.
struct HandConversation {
  // Runs after all the members below are initialised, so the server by hand is there before the
  // client connects. EXPECT is used because the fatal ASSERT macros return from the function,
  // which a constructor does not allow.
  HandConversation() { EXPECT_EQ(client.connect("0000004A", c), dde::kDone); }
  Fd& peer() { return hand.peers().at(0); }

  // The order of these members matters: the client's callbacks refer to r, so r is built before
  // the client and destroyed after it.
  HandServer hand;
  Recorder r;
  dde::Client client{kService, recordingClient(r), patientTimeouts()};
  ConversationId c = 0;
};

using DdeClientProtocolError = DdeTest;

TEST_F(DdeClientProtocolError, EndsOnlyThatConversationAndIsToldOnce) {
  // Starts as a valid TERMINATE and is one byte over the limit, so only its size can be the fault.
  std::vector<std::uint8_t> tooLong = bytes({13});
  tooLong.resize(dde::kMaxFrameSize + 1, 'x');
  const Fault faults[] = {
      {"ACK without its status", bytes({9, 1, 0, 0, 0}), "ACK: the frame ends inside its fields"},
      {"TERMINATE with a byte after it", bytes({13, 0}), "TERMINATE: 1 bytes left over"},
      {"an unknown frame type", bytes({14}), "unknown frame type 14"},
      {"an item over its bound", withLongItem(11), "ADVDATA: item of 256 bytes"},
      {"a status over its bound", bytes({9, 1, 0, 0, 0, 3}), "ACK: status 3"},
      {"data without its NUL", bytes({10, 1, 0, 0, 0, 1, 0, 0, 0, 'x'}), "DATA: data without its terminating NUL"},
      {"an ACK that answers no transaction", bytesOf(dde::ackFrame(FrameType::ack, 77, dde::Status::done)),
       "ACK for txid 77, which no transaction waits for"},
      {"DATA that answers no transaction", bytesOf(dde::dataFrame(78, "0012")), "DATA for txid 78"},
      {"a client's frame", bytesOf(dde::transactionFrame(FrameType::poke, 1, "/X", "y")), "a client's frame POKE"},
      {"CONNECTED again", bytesOf(dde::bareFrame(FrameType::connected)), "CONNECTED in an open conversation"},
      {"an empty packet", {}, "an empty packet"},
      {"a packet over 65536 bytes", tooLong, "a packet over 65536 bytes"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // A fresh server, recorder and client for each fault, with room for two conversations: one to
    // break and one that must survive.
    HandServer hand(2);
    Recorder r;
    dde::Client client(kService, recordingClient(r), patientTimeouts());
    ConversationId bad = 0, good = 0;
    ASSERT_EQ(client.connect("00000001", bad), dde::kDone);
    ASSERT_EQ(client.connect("00000002", good), dde::kDone);
    // The peers stand in the order of the connects, so peers[0] belongs to bad and peers[1] to
    // good.
    std::vector<Fd>& peers = hand.peers();
    ASSERT_EQ(peers.size(), 2u);

    sendBytes(peers[0].get(), f.packet);
    ASSERT_TRUE(pumpUntil(client, [&] { return r.disconnected(); }));
    const std::vector<std::string> told = r.log.events();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].rfind("error ", 0), 0u);
    EXPECT_NE(told[0].find(f.reason), std::string::npos) << told[0];
    EXPECT_EQ(told[1], "disconnect " + std::to_string(bad));
    EXPECT_FALSE(client.isConnected(bad));
    EXPECT_TRUE(client.isConnected(good));
    EXPECT_EQ(framesUntilEnd(peers[0].get()), std::vector<FrameType>{FrameType::terminate});
    // The healthy conversation's peer has nothing to read, so the fault sent no TERMINATE or other
    // frame its way.
    EXPECT_FALSE(readable(peers[1].get()));
    // One more pump shows that neither the error nor the disconnect is told a second time.
    client.pump();
    EXPECT_EQ(r.log.events().size(), 2u);
  }
}

TEST_F(DdeClientProtocolError, DuringAWaitFailsTheWaitAtOnceAndIsToldOnTheNextPump) {
  HandConversation h;
  // Sent before the call, so the bad packet already waits when execute starts to read for its
  // answer.
  sendBytes(h.peer().get(), bytes({14}));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(h.client.execute(h.c, "/FILEOPEN"), dde::kDisconnected);
  // No answer to the command ever comes, so a client that ignored the fault would wait for its
  // timeout; the bound tells the two apart.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // The failed call returns without having run a callback. The error and the disconnect are kept
  // for the pump below, so a host is not called back from inside its own transaction.
  EXPECT_TRUE(h.r.log.events().empty());
  h.client.pump();
  EXPECT_EQ(h.r.log.events(),
            (std::vector<std::string>{"error unknown frame type 14", "disconnect " + std::to_string(h.c)}));
}

TEST_F(DdeClientProtocolError, AReplyOfTheWrongKindEndsTheConversation) {
  struct Case {
    const char* what;
    std::function<int(dde::Client&, ConversationId)> transaction;
    // Given the txid the client really used, so that the answer matches the waiting transaction
    // and only its kind is wrong. A wrong txid would be the other fault, an answer that no
    // transaction waits for.
    std::function<dde::Frame(std::uint32_t txid)> answer;
    std::string reason;
  };
  const Case cases[] = {
      {"DATA for an EXECUTE", [](dde::Client& cl, ConversationId c) { return cl.execute(c, "/FILEOPEN"); },
       [](std::uint32_t txid) { return dde::dataFrame(txid, "0012"); }, "DATA in answer to EXECUTE"},
      {"ACK done for a REQUEST",
       [](dde::Client& cl, ConversationId c) {
         std::string out;
         return cl.request(c, "/GETPAGECNT", out);
       },
       [](std::uint32_t txid) { return dde::ackFrame(FrameType::ack, txid, dde::Status::done); },
       "ACK done in answer to REQUEST"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    HandConversation h;
    Fd& peer = h.peer();
    // The transaction blocks this thread until it is answered, so the peer reads the question and
    // replies from another one.
    std::thread answering([&] {
      const std::optional<dde::Frame> asked = readPacket(peer.get()).frame();
      // In this thread a failed ASSERT leaves only the lambda. No answer is sent then, and the
      // transaction fails in the main thread.
      ASSERT_TRUE(asked);
      sendBytes(peer.get(), bytesOf(k.answer(asked->id)));
    });
    EXPECT_EQ(k.transaction(h.client, h.c), dde::kDisconnected);
    // Joined before the log is checked and before h, whose peer the thread uses by reference, goes
    // away.
    answering.join();
    h.client.pump();
    const std::vector<std::string> told = h.r.log.events();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find(k.reason), std::string::npos) << told[0];
  }
}

// A server must wait for each acknowledgement. Advise data of a loop that comes before the
// ADVACK of the loop's data before ends the conversation, on each road the client can see
// it: read while the earlier data is held (a flood), waiting when the held data is
// acknowledged, waiting when data taken inside a wait is. The earlier data is the host's;
// nothing more is, and nothing is acknowledged.
TEST_F(DdeClientProtocolError, AdviseDataBeforeTheLastWasAcknowledgedEndsTheConversation) {
  // Asks for the data itself and for an acknowledgement of each; without the second flag there
  // would be no ADVACK for the server to wait for.
  constexpr std::uint8_t kHotWithAck = dde::kAdviseHot | dde::kAdviseAckWanted;
  const auto advise = [](std::uint32_t seq) { return bytesOf(dde::adviseDataFrame(seq, "/DOSAVE", "0001066011")); };
  struct Road {
    const char* what;
    // Chooses how the same fault is told: through onAdviseUnawaited when that is set, otherwise
    // through onProtocolError.
    bool toldApart;  // onAdviseUnawaited set
    // Sends, and lets the client read; the first datum as the host had it.
    std::function<std::string(dde::Client&, ConversationId, Fd&, Recorder&)> run;
  };
  const Road roads[] = {
      {"a flood while the first is held", true,
       [&](dde::Client& client, ConversationId, Fd& peer, Recorder& r) {
         // Sends from its own thread because 1500 packets can fill the socket's buffer, and a
         // blocking send would then wait for a client that this same thread has to pump.
         std::thread flooding([&] {
           for (std::uint32_t seq = 1; seq <= 1500; ++seq) {
             const std::vector<std::uint8_t> packet = advise(seq);
             // The client closes the conversation in the middle of the flood. MSG_NOSIGNAL turns
             // the SIGPIPE into a failed send, which ends the loop so that the join below returns.
             if (::send(peer.get(), packet.data(), packet.size(), MSG_NOSIGNAL) < 0) break;
           }
         });
         EXPECT_TRUE(pumpUntil(client, [&] { return r.disconnected(); }));
         flooding.join();
         return std::string("held");
       }},
      {"the same, told as a protocol error", false,
       [&](dde::Client& client, ConversationId, Fd& peer, Recorder& r) {
         // All are sent before the client is pumped, so the second already waits when the first is
         // taken.
         for (std::uint32_t seq = 1; seq <= 20; ++seq) sendBytes(peer.get(), advise(seq));
         EXPECT_TRUE(pumpUntil(client, [&] { return r.disconnected(); }));
         return std::string("held");
       }},
      {"waiting when the held one is acknowledged", true,
       [&](dde::Client& client, ConversationId c, Fd& peer, Recorder& r) {
         sendBytes(peer.get(), advise(1));
         // The one event is the first datum being told. The second is sent only after that, so it
         // is acknowledge that finds it waiting and not this pump.
         EXPECT_TRUE(pumpUntil(client, [&] { return r.log.events().size() == 1; }));
         sendBytes(peer.get(), advise(2));
         EXPECT_EQ(client.acknowledge(c, "/DOSAVE"), dde::kDisconnected);
         EXPECT_TRUE(pumpUntil(client, [&] { return r.disconnected(); }));
         return std::string("held");
       }},
      {"waiting when one taken inside a wait is acknowledged", true,
       [&](dde::Client& client, ConversationId c, Fd& peer, Recorder& r) {
         // Both there before the client looks; the command is never answered.
         sendBytes(peer.get(), advise(1));
         // The wait in execute takes the first datum and then meets the second. Data taken during
         // a wait is told through onAdvise and not onHeldAdvise, so this road returns "advise"
         // where the others return "held".
         sendBytes(peer.get(), advise(2));
         EXPECT_EQ(client.execute(c, "/RENUMBER"), dde::kDisconnected);
         EXPECT_TRUE(pumpUntil(client, [&] { return r.disconnected(); }));
         return std::string("advise");
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    HandServer hand;
    Recorder r;
    dde::ClientCallbacks callbacks = recordingClient(r);
    // The two data callbacks write different words, so the log shows which way the first datum
    // reached the host.
    callbacks.onAdvise = [&r](ConversationId, const std::string& item, const std::string& text) {
      r.log.add("advise " + item + " " + text);
    };
    callbacks.onHeldAdvise = [&r](ConversationId, const std::string& item, const std::string& text) {
      r.log.add("held " + item + " " + text);
    };
    if (road.toldApart)
      callbacks.onAdviseUnawaited = [&r](ConversationId, const std::string& item) { r.log.add("unawaited " + item); };
    dde::Client client(kService, callbacks, patientTimeouts());
    ConversationId c = 0;
    ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
    Fd& peer = hand.peers().at(0);
    // Answers the ADVSTART, since adviseStart blocks until its ACK. The thread is joined before
    // the road runs, so the two never read from the peer at once.
    std::thread answering([&] {
      const std::optional<dde::Frame> asked = readPacket(peer.get()).frame();
      ASSERT_TRUE(asked);
      sendBytes(peer.get(), bytesOf(dde::ackFrame(FrameType::ack, asked->id, dde::Status::done)));
    });
    ASSERT_EQ(client.adviseStart(c, "/DOSAVE", kHotWithAck), dde::kDone);
    answering.join();

    const std::string taken = road.run(client, c, peer, r);
    const std::string told =
        road.toldApart ? "unawaited /DOSAVE" : "error ADVDATA /DOSAVE before the previous one was acknowledged";
    // Exactly three entries in this order, even after a flood: the first datum, the fault, the
    // disconnect. A later datum told to the host would show up here as an extra entry.
    EXPECT_EQ(r.log.events(),
              (std::vector<std::string>{taken + " /DOSAVE 0001066011", told, "disconnect " + std::to_string(c)}));
    EXPECT_FALSE(client.isConnected(c));
    // The first datum was told but not acknowledged. Its acknowledgement is now refused, as the
    // conversation it belonged to is gone.
    EXPECT_EQ(client.acknowledge(c, "/DOSAVE"), dde::kNotConnected);
    // What the peer reads: no acknowledgement before the end (which may come as a reset,
    // the client having gone with the rest unread).
    const std::vector<FrameType> read = framesUntilEnd(peer.get());
    // Counts ADVACKs instead of comparing the whole list, because a reset can keep the peer from
    // reading the TERMINATE.
    EXPECT_EQ(std::count(read.begin(), read.end(), FrameType::adviseAck), 0);
  }
}

TEST_F(DdeClientProtocolError, AWrongHandshakeFailsTheConnectWithoutCallbacks) {
  struct Case {
    const char* what;
    std::optional<dde::Frame> answer;  // none: the server closes without answering
    int expected;
  };
  const Case cases[] = {
      {"an ACK for a CONNECT", dde::ackFrame(FrameType::ack, 1, dde::Status::done), dde::kProtocolError},
      {"a close without an answer", std::nullopt, dde::kDisconnected},
      {"a TERMINATE", dde::bareFrame(FrameType::terminate), dde::kDisconnected},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fd listener = listenByHand();
    // The client's connect blocks until it is answered or the connection ends, so the server's
    // side runs in a thread.
    std::thread serving([&] {
      Fd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      // The CONNECT is read first, so that closing the peer afterwards does not leave unread data
      // behind, which could reach the client as a reset instead of a plain end.
      ASSERT_EQ(readPacket(peer.get()).kind, RawRead::packet);
      if (k.answer) sendBytes(peer.get(), bytesOf(*k.answer));
      // Only a frame of the wrong kind is answered with a TERMINATE. In the other two cases the
      // server itself ended the handshake, and the client's side of it is not checked.
      if (k.expected == dde::kProtocolError) {
        EXPECT_EQ(framesUntilEnd(peer.get()), std::vector<FrameType>{FrameType::terminate});
      }
    });
    Recorder r;
    dde::Client client(kService, recordingClient(r), patientTimeouts());
    ConversationId c = 0;
    EXPECT_EQ(client.connect("0000004A", c), k.expected);
    serving.join();
    // The failed connect has closed its socket, so a host has no descriptor left to poll.
    EXPECT_TRUE(client.descriptors().empty());
    client.pump();
    // The host learns of the failure from the result of connect. No conversation was opened, so
    // there is no disconnect to tell, even after a pump.
    EXPECT_TRUE(r.log.events().empty());
    ::unlink(servicePath().c_str());
  }
}

// A client by hand whose topic the server has accepted.
Fd connectedByHand(dde::Server& server) {
  Fd fd = connectByHand(server.socketPath());
  sendBytes(fd.get(), bytesOf(dde::connectFrame("0000004A")));
  // Server and client share this thread. The CONNECT waits in the socket until the server is
  // pumped, and something to read means that its answer has come.
  EXPECT_TRUE(pumpUntil(server, [&] { return readable(fd.get()); }));
  const std::optional<dde::Frame> answer = readPacket(fd.get()).frame();
  EXPECT_TRUE(answer && answer->type == FrameType::connected);
  return fd;
}

// Gives the tests a listening server that accepts every topic, poke and advise loop, so a
// conversation ends only through the fault a test sends. The server runs in the test's own thread
// and moves only when it is pumped.
class DdeServerProtocolError : public DdeTest {
 protected:
  void SetUp() override { ASSERT_EQ(server.listen(kService), dde::kDone); }
  Fd connected() { return connectedByHand(server); }

  // Declared before the server, whose callbacks write to it, so it is destroyed after the server.
  Recorder r;
  dde::Server server{{
      .onConnect = [](ConversationId, const std::string&) { return true; },
      .onPoke = [](ConversationId, std::uint32_t, const std::string&, const std::string&) { return dde::Answer::done; },
      .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&,
                          std::uint8_t) { return dde::Answer::done; },
      .onDisconnect = [this](ConversationId c) { r.disconnect(c); },
      .onProtocolError = [this](ConversationId, const std::string& what) { r.error(what); },
  }};
};

TEST_F(DdeServerProtocolError, EndsOnlyThatConversationAndIsToldOnce) {
  const Fault faults[] = {
      {"POKE ending inside its fields", bytes({4, 1, 0, 0, 0, 3, 0, 'a'}), "POKE: the frame ends inside its fields"},
      {"TERMINATE with a byte after it", bytes({13, 1}), "TERMINATE: 1 bytes left over"},
      {"frame type 0", bytes({0}), "unknown frame type 0"},
      {"advise flags over their bound", bytes({6, 1, 0, 0, 0, 1, 0, 'x', 4}), "ADVSTART: advise flags 4"},
      {"an item over its bound", withLongItem(8), "REQUEST: item of 256 bytes"},
      {"data without its NUL", bytes({5, 1, 0, 0, 0, 1, 0, 0, 0, 'x'}), "EXECUTE: data without its terminating NUL"},
      {"an ADVACK for no advise data", bytesOf(dde::ackFrame(FrameType::adviseAck, 5, dde::Status::done)),
       "ADVACK for advise data 5, which waits for none"},
      {"a second CONNECT", bytesOf(dde::connectFrame("0000004B")), "a second CONNECT"},
      {"a server's frame", bytesOf(dde::ackFrame(FrameType::ack, 1, dde::Status::done)), "a server's frame ACK"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // The server and the recorder serve all the cases, so what the last case logged, including the
    // disconnect of its good client, is dropped first.
    r.log.clear();
    Fd bad = connected();
    Fd good = connected();
    // Two here, bad and good, because the end of each case waits until the server has no
    // conversation left. After the fault it must be one.
    const std::size_t before = server.conversations().size();
    sendBytes(bad.get(), f.packet);
    ASSERT_TRUE(pumpUntil(server, [&] { return r.disconnected(); }));
    const std::vector<std::string> told = r.log.events();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find(f.reason), std::string::npos) << told[0];
    // The number is left open, as the server chooses it and a client by hand does not learn it.
    EXPECT_EQ(told[1].rfind("disconnect ", 0), 0u);
    EXPECT_EQ(server.conversations().size(), before - 1);
    EXPECT_EQ(framesUntilEnd(bad.get()), std::vector<FrameType>{FrameType::terminate});
    // The other conversation still answers.
    sendBytes(good.get(), bytesOf(dde::transactionFrame(FrameType::poke, 9, "/SETPAGEWIDTH", "66")));
    ASSERT_TRUE(pumpUntil(server, [&] { return readable(good.get()); }));
    // The ACK carries the poke's txid 9 and the done that onPoke returned, so the other
    // conversation still reaches the callbacks and gets its answers.
    EXPECT_EQ(readPacket(good.get()).frame(), dde::ackFrame(FrameType::ack, 9, dde::Status::done));
    server.pump();
    EXPECT_EQ(r.log.events().size(), 2u);
    // Closes the good client and pumps until the server has noticed, so the next case counts its
    // conversations from zero. The bad one ended above.
    good.close();
    ASSERT_TRUE(pumpUntil(server, [&] { return server.conversations().empty(); }));
  }
}

TEST_F(DdeServerProtocolError, AFrameBeforeConnectEndsTheConnectionWithoutADisconnect) {
  Fd fd = connectByHand(server.socketPath());
  sendBytes(fd.get(), bytesOf(dde::transactionFrame(FrameType::poke, 1, "/SETPAGEWIDTH", "66")));
  // Waits for any entry, because disconnected() would stay false here: no topic was accepted, so
  // the host knows of no conversation that could end.
  ASSERT_TRUE(pumpUntil(server, [&] { return !r.log.events().empty(); }));
  EXPECT_EQ(framesUntilEnd(fd.get()), std::vector<FrameType>{FrameType::terminate});
  server.pump();
  // Compared after one more pump, so a disconnect told late would be seen as well.
  EXPECT_EQ(r.log.events(), (std::vector<std::string>{"error POKE before CONNECT"}));
  EXPECT_EQ(server.descriptors().size(), 1u);  // the listener only
}

using DdeEndOfFile = DdeTest;

TEST_F(DdeEndOfFile, IsADisconnectAndNoError) {
  {
    HandConversation h;
    // Closes the socket without a TERMINATE, as a peer that died would.
    h.peer().close();
    ASSERT_TRUE(pumpUntil(h.client, [&] { return h.r.disconnected(); }));
    // The whole log is compared, so an error told before or after the disconnect would fail the
    // test.
    EXPECT_EQ(h.r.log.events(), (std::vector<std::string>{"disconnect " + std::to_string(h.c)}));
  }
  Recorder r;
  dde::Server server({.onConnect = [](ConversationId, const std::string&) { return true; },
                      .onDisconnect = [&r](ConversationId c) { r.disconnect(c); },
                      .onProtocolError = [&r](ConversationId, const std::string& what) { r.error(what); }});
  ASSERT_EQ(server.listen(kService), dde::kDone);
  Fd fd = connectedByHand(server);
  fd.close();
  ASSERT_TRUE(pumpUntil(server, [&] { return r.disconnected(); }));
  // The disconnect is in the log already, so a size of one leaves no room for an error.
  EXPECT_EQ(r.log.events().size(), 1u);
}

}  // namespace
