// The program's DDE client over real sockets, with a section editor on a thread of its
// own: the table of 128 topics and its count, the answers of every transaction (odd
// cases kept: a refused poke is done, a poke to an unknown topic too), the callbacks with
// the table's topic and their bounds, disconnects and protocol errors only from pump(),
// the shared data word, the record-0 operations, shutdown, and a failed init after which
// nothing answers.

#include "app/editing/dde_client.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/temp_folder.hpp"
#include "platform/trace/trace.hpp"
#include "tests/app/editor_peer.hpp"
#include "tests/app/ui_doubles.hpp"

namespace zeq::ui {
namespace {

using namespace std::chrono_literals;
using dde_testing::eventually;
using dde_testing::kService;
using dde::ConversationId;
using testing::EditorPeer;

// Transactions that give up soon enough for the cases that are never answered, yet leave an
// answer on a loaded machine its time; the connect itself is patient.
DdeClientOptions brief() {
  dde::Timeouts t = dde_testing::patientTimeouts();
  t.poke = t.execute = t.advise = t.request = 1000ms;
  return {t, ::getuid()};
}
DdeClientOptions patient() { return {dde_testing::patientTimeouts(), ::getuid()}; }

class DdeClient : public dde_testing::DdeTest {
 protected:
  DdeClientCallbacks recording() {
    return {
        .onDisconnect = [this](const std::string& topic) { events.push_back("disconnect " + topic); },
        .onFaultedDisconnect = {},
        .onTransactionComplete = [this](const std::string& topic) { events.push_back("complete " + topic); },
        .onAdvise = [this](const std::string& topic, const std::string& item,
                           const std::string& data) { events.push_back("advise " + topic + " " + item + " " + data); },
    };
  }
  std::unique_ptr<TDDEClient> makeClient(DdeClientOptions options = patient()) {
    return std::make_unique<TDDEClient>(kService, recording(), &notices, options);
  }
  // A client whose topic "0000004A" is connected to the editor, which answers with `handlers`;
  // null when that failed.
  std::unique_ptr<TDDEClient> connectedClient(EditorPeer::Handlers handlers = {},
                                              DdeClientOptions options = patient()) {
    if (peer.start(std::move(handlers)) != dde::kDone) return nullptr;
    auto client = makeClient(options);
    if (client->addTopic("0000004A") != 1 || client->connectTopic("0000004A") != 1) return nullptr;
    return client;
  }
  // Pumps the client until `done` holds (false after the backstop).
  bool pumpUntil(TDDEClient& client, const std::function<bool()>& done) { return dde_testing::pumpUntil(client, done); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& s : notices.shown) out.push_back(s.text);
    return out;
  }

  EditorPeer peer;
  testing::RecordingNotices notices;
  std::vector<std::string> events;
};

// ---- The table ----

TEST_F(DdeClient, HoldsAtMost128TopicsEachCutTo20Characters) {
  auto client = makeClient();
  ASSERT_FALSE(client->initFailed());
  for (int i = 0; i < TDDEClient::kRecords; ++i) ASSERT_EQ(client->addTopic("T" + std::to_string(i)), 1) << i;
  EXPECT_EQ(client->count(), 128);
  EXPECT_EQ(client->addTopic("ONE TOO MANY"), 0);
  EXPECT_EQ(client->findTopic("ONE TOO MANY"), -1);

  ASSERT_EQ(client->removeTopic("T0"), 1);
  ASSERT_EQ(client->addTopic("A TOPIC OF TWENTY-FIVE CH"), 1);
  EXPECT_EQ(client->record(0).topicName, "A TOPIC OF TWENTY-FI");
  // Compared exactly: the longer text is not the record's topic.
  EXPECT_EQ(client->findTopic("A TOPIC OF TWENTY-FIVE CH"), -1);
  EXPECT_EQ(client->findTopic("A TOPIC OF TWENTY-FI"), 0);
}

TEST_F(DdeClient, ATopicAddedTwiceMakesTwoRecordsAndTheFirstIsFoundFirst) {
  ASSERT_EQ(peer.start(), dde::kDone);
  auto client = makeClient();
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  EXPECT_EQ(client->count(), 2);
  EXPECT_EQ(client->findTopic("0000004A"), 0);

  // The first one not connected is connected, then the next.
  ASSERT_EQ(client->connectTopic("0000004A"), 1);
  EXPECT_NE(client->record(0).conversation, 0u);
  EXPECT_EQ(client->record(1).conversation, 0u);
  ASSERT_EQ(client->connectTopic("0000004A"), 1);
  EXPECT_NE(client->record(1).conversation, 0u);
  EXPECT_EQ(client->connectTopic("0000004A"), 0);

  // Removing frees the first; the second is then the one found.
  EXPECT_EQ(client->removeTopic("0000004A"), 1);
  EXPECT_FALSE(client->record(0).inUse);
  EXPECT_EQ(client->findTopic("0000004A"), 1);
  EXPECT_EQ(client->removeTopic("0000004A"), 1);
  EXPECT_EQ(client->removeTopic("0000004A"), 0);
}

TEST_F(DdeClient, TheCountChangesOnlyWhenATopicIsAdded) {
  auto client = makeClient();
  for (const char* t : {"A", "B", "C"}) ASSERT_EQ(client->addTopic(t), 1);
  EXPECT_EQ(client->count(), 3);
  // Freeing the top record leaves the count; the freed record is searched and skipped.
  client->disconnectTopic("C");
  EXPECT_EQ(client->count(), 3);
  EXPECT_EQ(client->findTopic("C"), -1);
  client->disconnectTopic("B");
  EXPECT_EQ(client->count(), 3);
  // The next addition takes the first free record and recounts.
  ASSERT_EQ(client->addTopic("D"), 1);
  EXPECT_EQ(client->findTopic("D"), 1);
  EXPECT_EQ(client->count(), 2);
}

// ---- The transactions' answers ----

TEST_F(DdeClient, APokeIsDoneWhateverThePeerAnswersAndEachFailureIsTraced) {
  struct Case {
    const char* what;
    dde::Answer answer;
    bool traced;
  };
  const Case cases[] = {
      {"done", dde::Answer::done, false},
      {"refused", dde::Answer::refused, true},
      {"busy", dde::Answer::busy, true},
      {"never answered", dde::Answer::later, true},
  };
  dde::Answer answer = dde::Answer::done;
  EditorPeer::Handlers h;
  h.poke = [&](ConversationId, std::uint32_t, const std::string&, const std::string&) { return answer; };
  auto client = connectedClient(h, brief());
  ASSERT_TRUE(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.server.call([&](dde::Server&) { answer = c.answer; });
    trace::Capture trace;
    EXPECT_EQ(client->poke("0000004A", "/SETPROJNAME", "/home/me/p.spp"), 1);
    ASSERT_EQ(trace.lines().size(), c.traced ? 1u : 0u);
    if (c.traced) {
      EXPECT_EQ(trace.lines()[0].rfind("TDDEClient::poke: topic '0000004A', item '/SETPROJNAME': ", 0), 0u);
    }
  }
  EXPECT_EQ(peer.entries("POKE").size(), 4u);
}

TEST_F(DdeClient, APokeToAnUnknownTopicIsDoneAndToARecordNotConnectedIsNot) {
  auto client = makeClient();
  EXPECT_EQ(client->poke("NOT IN THE TABLE", "/SETPROJNAME", "x"), 1);
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  EXPECT_EQ(client->poke("0000004A", "/SETPROJNAME", "x"), 0);
  // The other transactions answer 0 for both.
  std::string out;
  for (const char* topic : {"NOT IN THE TABLE", "0000004A"}) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(client->execute(topic, "/FILEOPEN"), 0);
    EXPECT_EQ(client->adviseStart(topic, "/DOSAVE", true), 0);
    EXPECT_EQ(client->adviseStop(topic, "/DOSAVE"), 0);
    EXPECT_EQ(client->request(topic, "/GETPAGECNT", out, 80), 0);
  }
}

TEST_F(DdeClient, AnExecuteIsDoneOnlyWhenThePeerAcknowledgesIt) {
  struct Case {
    const char* what;
    dde::Answer answer;
    int expected;
  };
  const Case cases[] = {
      {"done", dde::Answer::done, 1},
      {"refused", dde::Answer::refused, 0},
      {"busy", dde::Answer::busy, 0},
      {"never answered", dde::Answer::later, 0},
  };
  dde::Answer answer = dde::Answer::done;
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId, std::uint32_t, const std::string&) { return answer; };
  auto client = connectedClient(h, brief());
  ASSERT_TRUE(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.server.call([&](dde::Server&) { answer = c.answer; });
    EXPECT_EQ(client->execute("0000004A", "/FILEOPEN"), c.expected);
  }
}

TEST_F(DdeClient, AnAdviseStartOrStopIsDoneWheneverItsTopicIsConnected) {
  EditorPeer::Handlers h;
  h.adviseStart = [](ConversationId, std::uint32_t, const std::string& item, std::uint8_t) {
    return item == "/DOSAVE" ? dde::Answer::done : dde::Answer::refused;
  };
  h.adviseStop = [](ConversationId, std::uint32_t, const std::string&) { return dde::Answer::refused; };
  auto client = connectedClient(h);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->adviseStart("0000004A", "/DOSAVE", true), 1);
  EXPECT_EQ(client->adviseStart("0000004A", "/DODISCARD", false), 1);
  EXPECT_EQ(client->adviseStop("0000004A", "/DOSAVE"), 1);
  // Hot with acknowledgement, and warm with acknowledgement.
  EXPECT_EQ(peer.entries("ADVSTART"), (std::vector<std::string>{"ADVSTART /DOSAVE 3", "ADVSTART /DODISCARD 2"}));
}

TEST_F(DdeClient, ARequestIsTriedThreeTimesWhileUnansweredAndItsAnswerIsCutToTheBuffer) {
  int unanswered = 0;
  EditorPeer::Handlers h;
  h.request = [&](ConversationId, std::uint32_t, const std::string& item, std::string& text) {
    if (item == "/REFUSED") return dde::Answer::refused;
    if (item == "/SLOW" && unanswered-- > 0) return dde::Answer::later;
    text = std::string(100, '7');
    return dde::Answer::done;
  };
  auto client = connectedClient(h, brief());
  ASSERT_TRUE(client);

  std::string out;
  ASSERT_EQ(client->request("0000004A", "/GETPAGECNT", out, 80), 1);
  EXPECT_EQ(out, std::string(79, '7'));  // 80 bytes with the terminating NUL

  // Unanswered twice, then answered: done on the third try.
  peer.server.call([&](dde::Server&) { unanswered = 2; });
  out.clear();
  EXPECT_EQ(client->request("0000004A", "/SLOW", out, 8), 1);
  EXPECT_EQ(out, "7777777");
  // Unanswered three times: given up.
  peer.server.call([&](dde::Server&) { unanswered = 3; });
  EXPECT_EQ(client->request("0000004A", "/SLOW", out, 8), 0);
  EXPECT_EQ(peer.entries("REQUEST /SLOW").size(), 6u);
  // A refusal is not asked again.
  EXPECT_EQ(client->request("0000004A", "/REFUSED", out, 8), 0);
  EXPECT_EQ(peer.entries("REQUEST /REFUSED").size(), 1u);
}

TEST_F(DdeClient, AnAsynchronousExecuteCompletesWithItsTopicWhenItsAnswerIsRead) {
  auto client = connectedClient();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->execute("0000004A", "/FILEOPEN", true), 1);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(pumpUntil(*client, [&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"complete 0000004A"}));
}

// ---- Callbacks ----

TEST_F(DdeClient, AdviseDataComesWithTheRecordsTopicAndWithinItsBounds) {
  const std::string longItem = "/" + std::string(49, 'I');
  auto client = connectedClient();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->adviseStart("0000004A", longItem, true), 1);
  const std::vector<ConversationId> open = peer.open();
  ASSERT_EQ(open.size(), 1u);
  peer.server.call([&](dde::Server& s) {
    ASSERT_EQ(s.postAdvise(open[0], longItem, "0012066011" + std::string(30, 'x')), dde::kDone);
  });
  ASSERT_TRUE(pumpUntil(*client, [&] { return !events.empty(); }));
  // Item at most 40 characters, data at most 31.
  EXPECT_EQ(events, (std::vector<std::string>{"advise 0000004A " + longItem.substr(0, 40) + " 0012066011" +
                                              std::string(21, 'x')}));
  EXPECT_TRUE(eventually([&] { return peer.entries("ADVACK").size() == 1; }));
}

// Reports that the event loop reads go on one a pump, each acknowledged once it has been
// handled: an editor that reports on two sections at once gets its second report taken
// in the next turn, and the client asks its host back for it.
TEST_F(DdeClient, ReportsGoOnOneAPumpEachAcknowledgedAfterItWasHandled) {
  ASSERT_EQ(peer.start(), dde::kDone);
  // How many acknowledgements the editor had when each report was handled.
  std::vector<std::size_t> acknowledgedBefore;
  DdeClientCallbacks callbacks = recording();
  callbacks.onAdvise = [&](const std::string& topic, const std::string& item, const std::string&) {
    events.push_back(topic + " " + item);
    acknowledgedBefore.push_back(peer.entries("ADVACK").size());
  };
  auto client = std::make_unique<TDDEClient>(kService, callbacks, &notices, patient());
  for (const char* topic : {"0000004A", "0000004B"}) {
    ASSERT_EQ(client->addTopic(topic), 1);
    ASSERT_EQ(client->connectTopic(topic), 1);
    ASSERT_EQ(client->adviseStart(topic, "/DOSAVE", true), 1);
  }
  int asked = 0;
  client->setPumpAgain([&] { ++asked; });
  const std::vector<ConversationId> open = peer.open();
  ASSERT_EQ(open.size(), 2u);
  peer.server.call([&](dde::Server& s) {
    for (ConversationId c : open) ASSERT_EQ(s.postAdvise(c, "/DOSAVE", "0001"), dde::kDone);
  });
  // Both reports are there to be read before the first pump.
  ASSERT_TRUE(dde_testing::eventually([&] {
    for (int fd : client->descriptors())
      if (!dde_testing::readable(fd)) return false;
    return true;
  }));
  client->pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(client->heldReports(), 1u);
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(eventually([&] { return peer.entries("ADVACK").size() == 1; }));
  client->pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(client->heldReports(), 0u);
  EXPECT_EQ(asked, 1) << "nothing more waits";
  EXPECT_NE(events[0], events[1]);
  ASSERT_TRUE(eventually([&] { return peer.entries("ADVACK").size() == 2; }));
  EXPECT_EQ(acknowledgedBefore, (std::vector<std::size_t>{0, 1}));
}

// An editor that reports before its report before was acknowledged is cut off at once:
// what it reported first is handled, nothing after it, and the user learns which
// section's editor it was.
TEST_F(DdeClient, AnEditorThatDoesNotWaitForItsAcknowledgementIsCutOffAndTheUserTold) {
  dde_testing::HandServer hand;
  auto client = makeClient();
  client->setTopicNamer([](const std::string& topic) { return topic == "0000004A" ? "01 10 00" : ""; });
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  ASSERT_EQ(client->connectTopic("0000004A"), 1);
  dde_testing::Fd& editor = hand.peers().at(0);
  std::thread answering([&] {
    const std::optional<dde::Frame> asked = dde_testing::readPacket(editor.get()).frame();
    ASSERT_TRUE(asked);
    dde_testing::sendBytes(editor.get(),
                           dde_testing::bytesOf(dde::ackFrame(dde::FrameType::ack, asked->id, dde::Status::done)));
  });
  ASSERT_EQ(client->adviseStart("0000004A", "/DOSAVE", true), 1);
  answering.join();
  // All of them there to be read before the client looks: a report the client has
  // acknowledged before it reads the next cannot tell that next one early.
  for (std::uint32_t seq = 1; seq <= 50; ++seq)
    dde_testing::sendBytes(editor.get(), dde_testing::bytesOf(dde::adviseDataFrame(seq, "/DOSAVE", "0001066011")));
  ASSERT_TRUE(pumpUntil(*client, [&] { return events.size() >= 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"advise 0000004A /DOSAVE 0001066011", "disconnect 0000004A"}));
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kUnawaitedReportString);
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"01 10 00", "/DOSAVE"}));
  EXPECT_EQ(client->heldReports(), 0u);
  // Nothing it sent was acknowledged. (Its end may come as a reset: the client went with
  // the rest of the flood unread.)
  const std::vector<dde::FrameType> read = dde_testing::framesUntilEnd(editor.get());
  EXPECT_EQ(std::count(read.begin(), read.end(), dde::FrameType::adviseAck), 0);
}

TEST_F(DdeClient, ThePeersDisconnectComesFromPumpAndClearsOnlyTheConversation) {
  auto client = connectedClient();
  ASSERT_TRUE(client);
  const std::vector<ConversationId> open = peer.open();
  ASSERT_EQ(open.size(), 1u);
  peer.server.call([&](dde::Server& s) { s.disconnect(open[0]); });

  ASSERT_TRUE(pumpUntil(*client, [&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"disconnect 0000004A"}));
  EXPECT_TRUE(client->record(0).inUse);
  EXPECT_EQ(client->record(0).conversation, 0u);
  // The record connects again.
  EXPECT_EQ(client->connectTopic("0000004A"), 1);
}

TEST_F(DdeClient, OurOwnEndOfAConversationIsNeverToldBack) {
  auto client = connectedClient();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->removeTopic("0000004A"), 1);
  ASSERT_TRUE(eventually([&] { return peer.entries("DISCONNECT").size() == 1; }));
  client->pump();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(client->descriptors().empty());
}

TEST_F(DdeClient, AProtocolErrorShowsDdeErrorOnceThenTheDisconnectFollows) {
  dde_testing::HandServer hand;
  auto client = makeClient();
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  ASSERT_EQ(client->connectTopic("0000004A"), 1);
  std::vector<dde_testing::Fd>& peers = hand.peers();
  ASSERT_EQ(peers.size(), 1u);
  dde_testing::sendBytes(peers[0].get(), {0xEE, 1, 2, 3});

  trace::Capture trace;
  ASSERT_TRUE(pumpUntil(*client, [&] { return !events.empty(); }));
  EXPECT_EQ(warnings(), (std::vector<std::string>{"DDE ERROR!"}));
  EXPECT_EQ(events, (std::vector<std::string>{"disconnect 0000004A"}));
  ASSERT_FALSE(trace.lines().empty());
  EXPECT_EQ(trace.lines()[0].rfind("TDDEClient: protocol error on topic '0000004A': ", 0), 0u);
}

// With a callback for them, the ends the client made for the peer's fault (told to the
// user already) come apart from the peer's own end, which the host tells of itself.
TEST_F(DdeClient, AnEndForThePeersFaultComesApartFromThePeersOwnEnd) {
  struct Case {
    const char* name;
    bool protocolError;  // else the peer disconnects
    const char* event;
  };
  const Case cases[] = {
      {"the peer's own end", false, "disconnect 0000004A"},
      {"a protocol error", true, "faulted 0000004A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    dde_testing::HandServer hand;
    DdeClientCallbacks callbacks = recording();
    callbacks.onFaultedDisconnect = [this](const std::string& topic) { events.push_back("faulted " + topic); };
    TDDEClient client(kService, std::move(callbacks), &notices, patient());
    ASSERT_EQ(client.addTopic("0000004A"), 1);
    ASSERT_EQ(client.connectTopic("0000004A"), 1);
    std::vector<dde_testing::Fd>& peers = hand.peers();
    ASSERT_EQ(peers.size(), 1u);
    if (c.protocolError) {
      dde_testing::sendBytes(peers[0].get(), {0xEE, 1, 2, 3});
    } else {
      peers[0].close();
    }
    ASSERT_TRUE(pumpUntil(client, [&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{c.event});
  }
}

// ---- The shared data word ----

TEST_F(DdeClient, TheSharedDataWordIsPokedAsItsValueAndReadBack) {
  ASSERT_EQ(peer.start(), dde::kDone);
  auto client = makeClient();
  std::uint32_t word = 77;
  EXPECT_EQ(client->readSharedData(word), 0);
  ASSERT_EQ(client->addTopic("0000004A"), 1);
  EXPECT_EQ(client->DDEPokeDataHandle("0000004A", "/SETSHAREDDATA"), 0);  // not connected
  ASSERT_EQ(client->connectTopic("0000004A"), 1);

  trace::Capture trace;
  EXPECT_EQ(client->DDEPokeDataHandle("0000004A", "/SETSHAREDDATA"), 1);
  EXPECT_EQ(peer.entries("POKE"), (std::vector<std::string>{"POKE /SETSHAREDDATA|$0000 $0000"}));
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{
                "TDDEClient::DDEPokeDataHandle: Topic '0000004A', Item " "'/SETSHAREDDATA' and Data '0'; result=1."}));
  ASSERT_EQ(client->readSharedData(word), 1);
  EXPECT_EQ(word, 0u);
}

// ---- Record 0 ----

TEST_F(DdeClient, AClientOfOneTopicWorksOnRecordZero) {
  ASSERT_EQ(peer.start(), dde::kDone);
  TDDEClient client(kService, "SYSTEM", recording(), &notices, patient());
  EXPECT_EQ(client.count(), 1);
  EXPECT_EQ(client.record(0).topicName, "SYSTEM");
  EXPECT_EQ(client.pokeDefault("/ITEM", "x"), 0);  // not connected yet
  ASSERT_EQ(client.connectDefault(), 1);
  EXPECT_EQ(client.connectDefault(), 1);  // already connected: the same conversation
  EXPECT_EQ(peer.entries("CONNECT"), (std::vector<std::string>{"CONNECT SYSTEM"}));
  EXPECT_EQ(client.pokeDefault("/ITEM", "x"), 1);
  EXPECT_EQ(client.executeDefault("/OPENINDEXFILE /tmp/x"), 1);
  std::string out;
  EXPECT_EQ(client.requestDefault("/GETPAGECNT", out, 80), 1);
  EXPECT_EQ(out, "0001");
  EXPECT_EQ(peer.transactions(),
            (std::vector<std::string>{"POKE /ITEM|x", "EXECUTE /OPENINDEXFILE /tmp/x", "REQUEST /GETPAGECNT"}));
  client.removeDefault();
  EXPECT_FALSE(client.record(0).inUse);
  EXPECT_EQ(client.executeDefault("/X"), 0);

  // Started again on another topic.
  client.reinitialise("0000004A");
  EXPECT_EQ(client.record(0).topicName, "0000004A");
  EXPECT_EQ(client.connectDefault(), 1);
}

// ---- Shutdown and a failed init ----

TEST_F(DdeClient, ShutdownEndsEveryConversationWithoutACallbackAndAnswersNothingAfter) {
  ASSERT_EQ(peer.start(), dde::kDone);
  auto client = makeClient();
  for (const char* t : {"00000001", "00000002"}) {
    ASSERT_EQ(client->addTopic(t), 1);
    ASSERT_EQ(client->connectTopic(t), 1);
  }
  client->shutdown();
  EXPECT_TRUE(eventually([&] { return peer.entries("DISCONNECT").size() == 2; }));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->addTopic("00000003"), 0);
  EXPECT_EQ(client->poke("00000001", "/X", "y"), 0);
  EXPECT_TRUE(client->descriptors().empty());
}

TEST_F(DdeClient, WithoutItsSocketFolderEveryOperationAnswersNothing) {
  // Something that is not a folder stands where the socket folder goes.
  std::string base;
  ASSERT_EQ(files::privateTempFolder(base), 0);
  std::ofstream(base + "/dde") << "not a folder";
  ASSERT_EQ(peer.start(), dde::kFolderRefused);

  auto client = makeClient();
  EXPECT_TRUE(client->initFailed());
  std::string out;
  std::uint32_t word = 0;
  EXPECT_EQ(client->addTopic("0000004A"), 0);
  EXPECT_EQ(client->count(), 0);
  EXPECT_EQ(client->connectTopic("0000004A"), 0);
  EXPECT_EQ(client->removeTopic("0000004A"), 0);
  EXPECT_EQ(client->poke("0000004A", "/X", "y"), 0);
  EXPECT_EQ(client->execute("0000004A", "/X"), 0);
  EXPECT_EQ(client->execute("0000004A", "/X", true), 0);
  EXPECT_EQ(client->adviseStart("0000004A", "/DOSAVE", true), 0);
  EXPECT_EQ(client->adviseStop("0000004A", "/DOSAVE"), 0);
  EXPECT_EQ(client->request("0000004A", "/X", out, 80), 0);
  EXPECT_EQ(client->DDEPokeDataHandle("0000004A", "/X"), 0);
  EXPECT_EQ(client->readSharedData(word), 0);
  EXPECT_EQ(client->connectDefault(), 0);
  EXPECT_EQ(client->pokeDefault("/X", "y"), 0);
  EXPECT_EQ(client->executeDefault("/X"), 0);
  EXPECT_EQ(client->requestDefault("/X", out, 80), 0);
  EXPECT_TRUE(client->descriptors().empty());
  client->pump();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(notices.shown.empty());
}

}  // namespace
}  // namespace zeq::ui
