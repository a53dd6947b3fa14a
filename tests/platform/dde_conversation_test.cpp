// Conversations between the client and a server on a thread of its own, over real sockets:
// the handshake, every transaction's answers, waits that deliver advise data and keep
// replies apart, held advise data (the server's and the client's), and disconnects that
// reach the host only from pump().

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/dde_fixture.hpp"

namespace {

using namespace zeq;
using namespace zeq::dde_testing;
using dde::Answer;
using dde::Status;

// Data is sent with its text, and the next data of the loop waits for the client's
// acknowledgement. The server's callback logs the two flags together as 3.
constexpr std::uint8_t kHotWithAck = dde::kAdviseHot | dde::kAdviseAckWanted;

// For the calls that are meant to time out, so that each costs 100 ms. All five limits are equal.
dde::Timeouts briefTimeouts() { return {100ms, 100ms, 100ms, 100ms, 100ms}; }

bool serveAll(ConversationId, const std::string&) { return true; }

// Each test starts the server with callbacks of its own and builds its clients as locals. Server
// callbacks run on the server's thread and client callbacks inside the client's calls, and both
// may write to the one log.
class DdeConversation : public DdeTest {
 protected:
  // The client's callbacks, written into the log.
  dde::ClientCallbacks loggingCallbacks() {
    // onHeldAdvise is left unset, and this matters: without it advise data goes to onAdvise and is
    // acknowledged when that returns. The callbacks keep a pointer to the fixture, so a client
    // must not outlive it.
    return {
        .onAdvise = [this](ConversationId, const std::string& item,
                           const std::string& text) { log.add("advise " + item + " " + text); },
        .onExecuteComplete =
            [this](ConversationId, std::uint32_t txid, int result) {
              log.add("complete " + std::to_string(txid) + " " + std::to_string(result));
            },
        .onDisconnect = [this](ConversationId c) { log.add("disconnect " + std::to_string(c)); },
        .onProtocolError = [this](ConversationId, const std::string& what) { log.add("error " + what); },
    };
  }

  // Declared before the server, so it is destroyed after it and is still there for callbacks that
  // run while the server shuts down.
  EventLog log;
  ServerThread server;
};

TEST_F(DdeConversation, ConnectsToAServedTopicAndIsRefusedAnother) {
  ASSERT_EQ(server.start({.onConnect =
                              [this](ConversationId, const std::string& topic) {
                                log.add("topic " + topic);
                                return topic == "0000004A";
                              }}),
            dde::kDone);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId served = 0;
  ASSERT_EQ(client.connect("0000004A", served), dde::kDone);
  EXPECT_NE(served, 0u);
  EXPECT_TRUE(client.isConnected(served));

  ConversationId other = 0;
  // A refusal leaves the id at 0, and the socket opened for it is not kept: one descriptor
  // remains, that of the first conversation.
  EXPECT_EQ(client.connect("0000004B", other), dde::kRefused);
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(client.descriptors().size(), 1u);
  EXPECT_EQ(log.events(), (std::vector<std::string>{"topic 0000004A", "topic 0000004B"}));

  std::vector<ConversationId> open;
  std::string topic;
  // Polled, because the client has its refusal before the server has necessarily dropped that
  // conversation from its list.
  ASSERT_TRUE(eventually([&] {
    server.call([&](dde::Server& s) { open = s.conversations(); });
    return open.size() == 1;
  }));
  server.call([&](dde::Server& s) { topic = s.topic(open[0]); });
  EXPECT_EQ(topic, "0000004A");
}

TEST_F(DdeConversation, AConnectWithoutAnAnsweringServerFails) {
  dde::Client client(kService, {}, briefTimeouts());
  ConversationId c = 0;
  // The server of the fixture is not started in this test, so nothing listens and the answer is
  // kNoServer. With a listener that stays silent the connect runs into the handshake limit
  // instead.
  EXPECT_EQ(client.connect("0000004A", c), dde::kNoServer);

  // Something listens but never takes the connection, let alone answers.
  Fd mute = listenByHand();
  EXPECT_EQ(client.connect("0000004A", c), dde::kTimedOut);
  EXPECT_TRUE(client.descriptors().empty());
}

TEST_F(DdeConversation, EachTransactionGivesThePeersAnswer) {
  // What the server does with a transaction. Both later and never return Answer::later from the
  // callback; they differ in whether a reply follows.
  enum class How { done, refused, busy, later, never };
  // Atomic because the test's thread sets it while the server's thread reads it.
  std::atomic<How> how = How::done;
  // Shared by the five transaction callbacks. isRequest picks the kind of late reply, since a
  // request is answered with data and the others with a plain acknowledgement.
  const auto answer = [&](ConversationId c, std::uint32_t txid, bool isRequest) {
    switch (how.load()) {
      case How::done: return Answer::done;
      case How::refused: return Answer::refused;
      case How::busy: return Answer::busy;
      case How::later:
        // Runs 30 ms later, long after the callback has returned, so the ids are captured by
        // value.
        server.after(30ms, [c, txid, isRequest](dde::Server& s) {
          EXPECT_EQ(isRequest ? s.sendData(c, txid, "late data") : s.ack(c, txid, Status::done), dde::kDone);
        });
        return Answer::later;
      case How::never: break;
    }
    return Answer::later;
  };
  ASSERT_EQ(server.start({
                .onConnect = serveAll,
                .onPoke =
                    [&](ConversationId c, std::uint32_t txid, const std::string& item, const std::string& text) {
                      log.add("poke " + item + " " + text);
                      return answer(c, txid, false);
                    },
                .onExecute =
                    [&](ConversationId c, std::uint32_t txid, const std::string& command) {
                      log.add("execute " + command);
                      return answer(c, txid, false);
                    },
                .onAdviseStart =
                    [&](ConversationId c, std::uint32_t txid, const std::string& item, std::uint8_t flags) {
                      log.add("advise start " + item + " " + std::to_string(flags));
                      return answer(c, txid, false);
                    },
                .onAdviseStop =
                    [&](ConversationId c, std::uint32_t txid, const std::string& item) {
                      log.add("advise stop " + item);
                      return answer(c, txid, false);
                    },
                .onRequest =
                    [&](ConversationId c, std::uint32_t txid, const std::string& item, std::string& text) {
                      log.add("request " + item);
                      // Filled in whatever the answer is, but the client may see it only when the
                      // answer is done. For a refusal its own string must stay as it was.
                      text = "0012";
                      return answer(c, txid, true);
                    },
            }),
            dde::kDone);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);

  // One client call, given the string a request fills; the other calls ignore that string.
  struct Op {
    const char* name;
    std::function<int(std::string&)> run;
    std::string seen;  // what the server's callback was given
  };
  const Op ops[] = {
      {"poke", [&](std::string&) { return client.poke(c, "/SETPAGEWIDTH", "66"); }, "poke /SETPAGEWIDTH 66"},
      {"poke of an empty text", [&](std::string&) { return client.poke(c, "/SUPPRESSREPAGINATE", ""); },
       "poke /SUPPRESSREPAGINATE "},
      {"execute", [&](std::string&) { return client.execute(c, "/PRINTDOCUMENT N N 0 0"); },
       "execute /PRINTDOCUMENT N N 0 0"},
      {"advise start", [&](std::string&) { return client.adviseStart(c, "/DOSAVE", kHotWithAck); },
       "advise start /DOSAVE 3"},
      {"advise stop", [&](std::string&) { return client.adviseStop(c, "/DOSAVE"); }, "advise stop /DOSAVE"},
      {"request", [&](std::string& out) { return client.request(c, "/GETPAGECNT", out); }, "request /GETPAGECNT"},
  };
  struct Expected {
    How how;
    int result;
  };
  // A reply 30 ms late counts as done because it falls well within the patient limits. Only the
  // transaction that is never answered runs out of time.
  const Expected answers[] = {{How::done, dde::kDone},
                              {How::refused, dde::kRefused},
                              {How::busy, dde::kBusy},
                              {How::later, dde::kDone},
                              {How::never, dde::kTimedOut}};
  // Runs each of the six calls with each of the five answers, 30 rounds over a single
  // conversation. A reply credited to the wrong round would therefore show up in a later one.
  for (const Op& op : ops) {
    for (const Expected& e : answers) {
      SCOPED_TRACE(std::string(op.name) + ", answer " + std::to_string(static_cast<int>(e.how)));
      how = e.how;
      // Emptied for each round, so that a count of 1 below means this call reached the server
      // exactly once.
      log.clear();
      // The short limits are used only where no answer comes; elsewhere a slow machine could turn
      // a proper answer into a timeout.
      client.setTimeouts(e.how == How::never ? briefTimeouts() : patientTimeouts());
      std::string out = "untouched";
      EXPECT_EQ(op.run(out), e.result);
      ASSERT_TRUE(eventually([&] { return log.count(op.seen) == 1; }));
      if (std::string(op.name) == "request") {
        // The text set by the callback arrives with done and the later data with later. After
        // refused, busy or a timeout the caller's string is untouched.
        EXPECT_EQ(out, e.how == How::done ? "0012" : e.how == How::later ? "late data" : "untouched");
      }
      // A transaction that timed out leaves the conversation as it was.
      EXPECT_TRUE(client.isConnected(c));
    }
  }
  client.pump();
  // The one event left is the server's line for the last round, as the log was emptied before it.
  EXPECT_EQ(log.events().size(), 1u);  // no protocol error, no disconnect
}

TEST_F(DdeConversation, ALateReplyIsDroppedByItsTxid) {
  // Written on the server's thread and read by the test. 0 stands for "not seen yet".
  std::atomic<std::uint32_t> slowTxid = 0;
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onExecute =
                              [&](ConversationId, std::uint32_t txid, const std::string& command) {
                                if (command == "/SLOW") {
                                  slowTxid = txid;
                                  return Answer::later;
                                }
                                // Every other command is refused, so its answer cannot be mistaken
                                // for the late done of "/SLOW".
                                return Answer::refused;
                              }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  ConversationId serverSide = 0;
  // The server has its own id for the conversation, and that is the one its ack() takes, not the
  // client's.
  server.call([&](dde::Server& s) { serverSide = s.conversations().at(0); });

  // Answered done after its wait gave up, and before the next transaction is answered
  // refused: the next one must see its own answer.
  client.setTimeouts(briefTimeouts());
  EXPECT_EQ(client.execute(c, "/SLOW"), dde::kTimedOut);
  ASSERT_TRUE(eventually([&] { return slowTxid != 0; }));
  // The late reply is sent before "/NEXT" goes out, so it comes first on the socket. A client that
  // took the next reply for its own would return kDone below instead of kRefused.
  server.call([&](dde::Server& s) { EXPECT_EQ(s.ack(serverSide, slowTxid, Status::done), dde::kDone); });
  client.setTimeouts(patientTimeouts());
  EXPECT_EQ(client.execute(c, "/NEXT"), dde::kRefused);

  // A late reply that comes while nothing waits is dropped as well.
  slowTxid = 0;
  client.setTimeouts(briefTimeouts());
  EXPECT_EQ(client.execute(c, "/SLOW"), dde::kTimedOut);
  ASSERT_TRUE(eventually([&] { return slowTxid != 0; }));
  server.call([&](dde::Server& s) { EXPECT_EQ(s.ack(serverSide, slowTxid, Status::done), dde::kDone); });
  // Waits until the reply has reached the client's socket. Otherwise pump() could find nothing to
  // read and the checks after it would prove nothing.
  ASSERT_TRUE(eventually([&] { return readable(client.descriptors().at(0)); }));
  client.pump();
  // The reply was read and thrown away, not left on the socket, where it would keep waking the
  // host's loop.
  EXPECT_FALSE(readable(client.descriptors().at(0)));
  EXPECT_TRUE(client.isConnected(c));
  EXPECT_TRUE(log.events().empty());
}

// The command and its report depend on each other: the server answers the execute only when the
// report is acknowledged, and the client acknowledges it only after onAdvise. If the client kept
// the report until the execute had returned, both sides would wait until the timeout.
TEST_F(DdeConversation, AdviseDataDuringAWaitIsDeliveredAtOnceAndAcknowledgedAfterItsCallback) {
  std::atomic<std::uint32_t> executeTxid = 0;
  ASSERT_EQ(
      server.start({
          .onConnect = serveAll,
          .onExecute =
              [&](ConversationId c, std::uint32_t txid, const std::string& command) {
                log.add("execute " + command);
                // Stored before the data is posted, as onAdviseAck needs it to answer the command.
                executeTxid = txid;
                // Callbacks already run on the server's thread, so they use the server object
                // directly; the test's own thread goes through call().
                EXPECT_EQ(server.server().postAdvise(c, "/DOSAVEEXIT", "0012066011"), dde::kDone);
                return Answer::later;
              },
          .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&, std::uint8_t) { return Answer::done; },
          // The command is acknowledged only once its report was: the report came
          // while the command waited.
          .onAdviseAck =
              [&](ConversationId c, const std::string& item, std::uint32_t, Status status) {
                log.add("advise ack " + item + " " + std::to_string(static_cast<int>(status)));
                EXPECT_EQ(server.server().ack(c, executeTxid, Status::done), dde::kDone);
              },
      }),
      dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/DOSAVEEXIT", kHotWithAck), dde::kDone);

  EXPECT_EQ(client.execute(c, "/STDSCHECK"), dde::kDone);
  // The order is the point: the report is handled inside the execute, and its acknowledgement
  // arrives after the callback. The 0 at the end is the status done.
  EXPECT_EQ(log.events(), (std::vector<std::string>{"execute /STDSCHECK", "advise /DOSAVEEXIT 0012066011",
                                                    "advise ack /DOSAVEEXIT 0"}));
}

// Two waits are nested. The outer execute receives advise data, whose callback sends a request and
// waits for it; the first reply to arrive then belongs to the execute. The inner wait must put
// that reply aside, take its own data, and leave the refusal for the outer wait to find.
TEST_F(DdeConversation, ATransactionInsideAnAdviseCallbackKeepsTheRepliesApart) {
  std::atomic<std::uint32_t> outerTxid = 0;
  ASSERT_EQ(
      server.start({
          .onConnect = serveAll,
          .onExecute =
              [&](ConversationId c, std::uint32_t txid, const std::string&) {
                outerTxid = txid;
                EXPECT_EQ(server.server().postAdvise(c, "/DOSAVE", "0012"), dde::kDone);
                return Answer::later;
              },
          .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&, std::uint8_t) { return Answer::done; },
          // The outer command's answer goes out first, while the inner request waits.
          .onRequest =
              [&](ConversationId c, std::uint32_t, const std::string& item, std::string& text) {
                log.add("request " + item);
                EXPECT_EQ(server.server().ack(c, outerTxid, Status::refused), dde::kDone);
                text = "0042";
                return Answer::done;
              },
          .onAdviseAck = [&](ConversationId, const std::string& item, std::uint32_t,
                             Status) { log.add("advise ack " + item); },
      }),
      dde::kDone);
  // The callback has to call the client it is passed to, which does not exist yet when the
  // callback is written. The pointer is set before connect(), so it is valid by the time any data
  // comes.
  dde::Client* self = nullptr;
  ConversationId c = 0;
  dde::Client client(kService,
                     {.onAdvise =
                          [&](ConversationId conversation, const std::string& item, const std::string&) {
                            std::string pages;
                            // Must give kDone and "0042"; the refused reply that arrives before it
                            // carries the txid of the execute.
                            const int rc = self->request(conversation, "/GETPAGECNT", pages);
                            log.add("inner " + item + " " + std::to_string(rc) + " " + pages);
                          }},
                     patientTimeouts());
  self = &client;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/DOSAVE", kHotWithAck), dde::kDone);

  EXPECT_EQ(client.execute(c, "/FILEOPEN"), dde::kRefused);
  // The execute can return before the server has handled the acknowledgement, so the test waits
  // for that last line.
  ASSERT_TRUE(eventually([&] { return log.count("advise ack /DOSAVE") == 1; }));
  EXPECT_EQ(log.events(),
            (std::vector<std::string>{"request /GETPAGECNT", "inner /DOSAVE 0 0042", "advise ack /DOSAVE"}));
}

TEST_F(DdeConversation, AnAcknowledgedLoopHoldsFurtherDataUntilItsAdviseAck) {
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&,
                                              std::uint8_t) { return Answer::done; }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  // Three kinds of loop side by side: "/DOSAVE" sends its text and waits for acknowledgements,
  // "/DODISCARD" sends its text without waiting, and "/READYTOPRINT" reports a change without its
  // text.
  ASSERT_EQ(client.adviseStart(c, "/DOSAVE", kHotWithAck), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/DODISCARD", dde::kAdviseHot), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/READYTOPRINT", dde::kAdviseAckWanted), dde::kDone);

  std::size_t held = 0, heldUnacknowledged = 0;
  server.call([&](dde::Server& s) {
    const ConversationId sc = s.conversations().at(0);
    // The first text goes out at once. "2" and "3" wait for its acknowledgement, which gives the
    // count of 2 held below.
    for (const char* text : {"1", "2", "3"}) EXPECT_EQ(s.postAdvise(sc, "/DOSAVE", text), dde::kDone);
    for (const char* text : {"a", "b"}) EXPECT_EQ(s.postAdvise(sc, "/DODISCARD", text), dde::kDone);
    EXPECT_EQ(s.postAdvise(sc, "/READYTOPRINT", "dropped: the loop is not hot"), dde::kDone);
    // No loop was started for this item, so there is nobody to send to and nothing is held.
    EXPECT_EQ(s.postAdvise(sc, "/DOSAVEAS", "x"), dde::kNotAdvised);
    held = s.heldAdvise(sc, "/DOSAVE");
    heldUnacknowledged = s.heldAdvise(sc, "/DODISCARD");
  });
  EXPECT_EQ(held, 2u);
  EXPECT_EQ(heldUnacknowledged, 0u);

  // Everything the server sent is there to be read: one "/DOSAVE" only. The server
  // waits meanwhile, so that the ADVACK this pump sends is not answered yet.
  server.hold();
  client.pump();
  // One text of the acknowledged loop, both texts of the other, and the report without its text,
  // which arrives as an empty string.
  EXPECT_EQ(log.events(), (std::vector<std::string>{"advise /DOSAVE 1", "advise /DODISCARD a", "advise /DODISCARD b",
                                                    "advise /READYTOPRINT "}));
  server.release();
  // Six events are the four above and the two held texts. Each acknowledgement frees just one, so
  // they come one by one and in order.
  ASSERT_TRUE(pumpUntil(client, [&] { return log.events().size() == 6; }));
  EXPECT_EQ(log.events()[4], "advise /DOSAVE 2");
  EXPECT_EQ(log.events()[5], "advise /DOSAVE 3");
}

// Setting onHeldAdvise changes who acknowledges. Data read by pump() goes to that callback, and
// the server hears nothing until the host calls acknowledge(). Data read inside a wait, with
// nothing held for its loop, still goes to onAdvise and is acknowledged when that returns.
TEST_F(DdeConversation, HeldAdviseDataIsAcknowledgedOnlyOnceTheHostHasHandledIt) {
  std::atomic<std::uint32_t> executeTxid = 0;
  ASSERT_EQ(
      server.start({
          .onConnect = serveAll,
          .onExecute =
              [&](ConversationId c, std::uint32_t txid, const std::string&) {
                executeTxid = txid;
                EXPECT_EQ(server.server().postAdvise(c, "/DOSAVEEXIT", "9"), dde::kDone);
                return Answer::later;
              },
          .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&, std::uint8_t) { return Answer::done; },
          // The batch contract: the command is answered once its report was acknowledged.
          .onAdviseAck =
              [&](ConversationId c, const std::string& item, std::uint32_t, Status) {
                log.add("advise ack " + item);
                // Only this report belongs to a command. When "/DOSAVE" is acknowledged no execute
                // is waiting, so there is none to answer.
                if (item == "/DOSAVEEXIT") {
                  EXPECT_EQ(server.server().ack(c, executeTxid, Status::done), dde::kDone);
                }
              },
      }),
      dde::kDone);
  dde::ClientCallbacks callbacks = loggingCallbacks();
  callbacks.onHeldAdvise = [this](ConversationId, const std::string& item, const std::string& text) {
    log.add("held " + item + " " + text);
  };
  dde::Client client(kService, callbacks, patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/DOSAVE", kHotWithAck), dde::kDone);
  ASSERT_EQ(client.adviseStart(c, "/DOSAVEEXIT", kHotWithAck), dde::kDone);

  // Read by pump(): held, and no ADVACK goes until the host says so, so the server's
  // next data of the loop waits.
  server.call([](dde::Server& s) {
    for (const char* text : {"1", "2"}) EXPECT_EQ(s.postAdvise(s.conversations().at(0), "/DOSAVE", text), dde::kDone);
  });
  ASSERT_TRUE(pumpUntil(client, [&] { return log.count("held /DOSAVE 1") == 1; }));
  std::size_t waiting = 0;
  // Asks the server how much it keeps back: "1" is with the client, unacknowledged, so "2" is the
  // one text still waiting.
  server.call([&](dde::Server& s) { waiting = s.heldAdvise(s.conversations().at(0), "/DOSAVE"); });
  EXPECT_EQ(waiting, 1u);
  EXPECT_EQ(log.count("advise ack /DOSAVE"), 0u);
  // Sends the acknowledgement the server waits for, which lets "2" go. A second call finds nothing
  // held and says so.
  EXPECT_EQ(client.acknowledge(c, "/DOSAVE"), dde::kDone);
  EXPECT_EQ(client.acknowledge(c, "/DOSAVE"), dde::kNotAdvised) << "nothing is held any more";
  ASSERT_TRUE(pumpUntil(client, [&] { return log.count("held /DOSAVE 2") == 1; }));
  EXPECT_EQ(client.acknowledge(c, "/DOSAVE"), dde::kDone);
  ASSERT_TRUE(eventually([&] { return log.count("advise ack /DOSAVE") == 2; }));

  // Read inside a wait with nothing held: handled at once and acknowledged then.
  EXPECT_EQ(client.execute(c, "/RENUMBER"), dde::kDone);
  // Logged as "advise" and not as "held", which shows that the data took the direct way while the
  // execute waited.
  EXPECT_EQ(log.count("advise /DOSAVEEXIT 9"), 1u);
  EXPECT_EQ(log.count("advise ack /DOSAVEEXIT"), 1u);
  EXPECT_EQ(client.acknowledge(c, "/DOSAVEEXIT"), dde::kNotAdvised);
}

// The end of the conversation shows at two moments: the waiting call fails at once with
// kDisconnected, while onDisconnect is kept for the next pump(). The host is thus never told of a
// disconnect in the middle of a call of its own.
TEST_F(DdeConversation, APeerEndingDuringAWaitFailsItAtOnceAndIsToldOnTheNextPump) {
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onExecute =
                              [&](ConversationId c, std::uint32_t, const std::string&) {
                                server.server().disconnect(c);
                                // The conversation is already gone here, so no reply to the
                                // command can follow.
                                return Answer::later;
                              }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.execute(c, "/FILEOPEN"), dde::kDisconnected);
  // Far below the 20 s it would wait for an answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_FALSE(client.isConnected(c));
  // The conversation is known to be over, so a new transaction fails before anything is sent.
  EXPECT_EQ(client.poke(c, "/SETPAGEWIDTH", "66"), dde::kNotConnected);
  EXPECT_TRUE(log.events().empty());

  // The ended conversation stays readable for the host's loop until pump() has told it.
  ASSERT_EQ(client.descriptors().size(), 1u);
  EXPECT_TRUE(readable(client.descriptors()[0]));
  client.pump();
  EXPECT_EQ(log.events(), (std::vector<std::string>{"disconnect " + std::to_string(c)}));
  EXPECT_TRUE(client.descriptors().empty());
  // A second pump() has nothing more to tell: the disconnect is reported once.
  client.pump();
  EXPECT_EQ(log.events().size(), 1u);
}

// A wait on one conversation also notices the end of another. That must neither fail the wait nor
// run onDisconnect inside it.
TEST_F(DdeConversation, AnotherConversationEndingDuringAWaitIsToldAfterIt) {
  // The server's id of the second conversation, picked out by its topic in onConnect. The client's
  // id for the same conversation is in two.
  std::atomic<ConversationId> second = 0;
  ASSERT_EQ(server.start({.onConnect =
                              [&](ConversationId c, const std::string& topic) {
                                if (topic == "00000002") second = c;
                                return true;
                              },
                          .onExecute =
                              [&](ConversationId, std::uint32_t, const std::string&) {
                                // The other conversation is ended before this one is answered, so
                                // its end can reach the client during the wait.
                                server.server().disconnect(second);
                                return Answer::done;
                              }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId one = 0, two = 0;
  ASSERT_EQ(client.connect("00000001", one), dde::kDone);
  ASSERT_EQ(client.connect("00000002", two), dde::kDone);

  EXPECT_EQ(client.execute(one, "/FILEOPEN"), dde::kDone);
  EXPECT_TRUE(log.events().empty());
  ASSERT_TRUE(pumpUntil(client, [&] { return !log.events().empty(); }));
  EXPECT_EQ(log.events(), (std::vector<std::string>{"disconnect " + std::to_string(two)}));
  EXPECT_TRUE(client.isConnected(one));
  EXPECT_FALSE(client.isConnected(two));
}

TEST_F(DdeConversation, AConversationEndedHereIsToldOnlyToThePeer) {
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onExecute =
                              [&](ConversationId c, std::uint32_t, const std::string&) {
                                server.server().disconnect(c);
                                return Answer::later;
                              },
                          .onDisconnect = [&](ConversationId) { log.add("server disconnect"); }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  // Ends the conversation from this side: the descriptor is gone at once and the server's
  // onDisconnect runs, but the client's own callback does not.
  client.disconnect(c);
  EXPECT_FALSE(client.isConnected(c));
  EXPECT_TRUE(client.descriptors().empty());
  ASSERT_TRUE(eventually([&] { return log.count("server disconnect") == 1; }));

  // Not even a disconnect already waiting for pump() comes once this side ends it.
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  EXPECT_EQ(client.execute(c, "/FILEOPEN"), dde::kDisconnected);
  // The execute has just learnt that the peer is gone, and the report of it waits for pump().
  // Ending the conversation here drops that report, so the log still holds only the server's line
  // from the first half.
  client.disconnect(c);
  client.pump();
  EXPECT_EQ(log.events(), (std::vector<std::string>{"server disconnect"}));
}

// executeAsync() returns kDone once the command is sent and does not say how it was answered. The
// answer comes from pump() through onExecuteComplete, with the same txid and the result code.
TEST_F(DdeConversation, AnAsynchronousExecuteIsAnsweredThroughItsCallback) {
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onExecute =
                              [&](ConversationId c, std::uint32_t txid, const std::string&) {
                                server.after(20ms, [c, txid](dde::Server& s) { s.ack(c, txid, Status::busy); });
                                return Answer::later;
                              }}),
            dde::kDone);
  dde::Client client(kService, loggingCallbacks(), patientTimeouts());
  ConversationId c = 0;
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  std::uint32_t txid = 0;
  EXPECT_EQ(client.executeAsync(c, "/RETACTIVEWINDOW", &txid), dde::kDone);
  EXPECT_NE(txid, 0u);
  EXPECT_TRUE(log.events().empty());
  ASSERT_TRUE(pumpUntil(client, [&] { return !log.events().empty(); }));
  EXPECT_EQ(log.events(),
            (std::vector<std::string>{"complete " + std::to_string(txid) + " " + std::to_string(dde::kBusy)}));
}

// The longest name is 255 characters: 256 fails for a topic as for an item, and 255 goes through.
// A text as long as the largest frame fails as well, since the frame has to hold more than the
// text.
TEST_F(DdeConversation, TextsAndNamesOverTheirBoundsAreNotSent) {
  ASSERT_EQ(server.start({.onConnect = serveAll,
                          .onPoke =
                              [&](ConversationId, std::uint32_t, const std::string& item, const std::string&) {
                                log.add("poke " + item);
                                return Answer::done;
                              },
                          .onRequest =
                              [](ConversationId, std::uint32_t, const std::string&, std::string& text) {
                                text.assign(dde::kMaxFrameSize, 'x');
                                return Answer::done;
                              }}),
            dde::kDone);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId c = 0;
  EXPECT_EQ(client.connect(std::string(256, 'T'), c), dde::kFieldTooLong);
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  EXPECT_EQ(client.poke(c, std::string(256, 'i'), "x"), dde::kFieldTooLong);
  EXPECT_EQ(client.poke(c, "/BIG", std::string(dde::kMaxFrameSize, 'x')), dde::kFieldTooLong);
  EXPECT_EQ(client.poke(c, std::string(255, 'i'), "x"), dde::kDone);
  // The server saw only the poke that fitted; the two refused ones never left the client.
  EXPECT_EQ(log.events(), (std::vector<std::string>{"poke " + std::string(255, 'i')}));
  // An answer that no frame holds is refused rather than left unanswered.
  std::string out;
  // The server's callback said done, but its text fits no frame. The client gets a refusal at once
  // and does not have to wait for the timeout.
  EXPECT_EQ(client.request(c, "/GETPAGECNT", out), dde::kRefused);
}

TEST(DdeTimeouts, TheDefaultsAreThoseOfTheEditorLink) {
  const dde::Timeouts t;
  EXPECT_EQ(t.handshake, 1000ms);
  EXPECT_EQ(t.poke, 2000ms);
  EXPECT_EQ(t.execute, 3000ms);
  EXPECT_EQ(t.advise, 3000ms);
  EXPECT_EQ(t.request, 2000ms);
  // Built without timeouts, the client must take the same defaults as the plain struct. No server
  // is needed, as nothing is sent.
  const dde::Client client(kService);
  EXPECT_EQ(client.timeouts().execute, 3000ms);
  EXPECT_EQ(client.timeouts().handshake, 1000ms);
}

}  // namespace
