#pragma once
// The program's DDE client: one per program, made at start-up for the section editor's
// service. It keeps a table of 128 conversation records, one per topic, makes the
// transactions on a topic over the DDE layer (platform/dde/client.hpp), and turns the
// layer's callbacks into three plain ones that this object owns: advise data arrived, an
// asynchronous execute completed, a conversation was disconnected.
//
// The answers are 1 (done) and 0 and keep their odd cases: a poke answers 1 once it was
// made, whatever the peer answered (each refusal or time-out leaves a trace line), and
// also when no record has the topic; an advise start or stop answers 1 whenever its
// topic was found connected. When the socket folder cannot be made or checked, init
// fails: every operation answers 0 and no callback ever comes.
//
// Callbacks. Advise data that arrives while a transaction waits is handled at once;
// disconnects come only from pump(), never inside a transaction, so that a peer ending
// the conversation cannot destroy what the waiting call is still working on. The topic of
// every callback is this table's copy, never a text from the peer. A protocol error shows
// "DDE ERROR!" through the user notices (then the disconnect follows).
//
// Reports one at a time. Advise data that pump() reads is held, unacknowledged, and each
// pump() hands on one report only (the oldest) and then acknowledges it, so the event
// loop runs between any two; the host is asked back (setPumpAgain) while more wait. A
// conversation's held reports go before its disconnect. An editor must wait for each
// acknowledgement: one that sends a report before the one before was acknowledged is
// cut off at once, and the user is told which section's editor did it (kUnawaitedReportString).
//
// Texts are bytes: items, data and topics go as given, with no code-page conversion.

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dde/client.hpp"

namespace zeq {
class UserNotices;
}

namespace zeq::ui {

struct DdeClientCallbacks {
  // A conversation was disconnected by its peer: the record's topic.
  std::function<void(const std::string& topic)> onDisconnect;
  // One the layer ended for the peer's fault (a protocol error, a report sent before the
  // last was acknowledged), which this client tells the user of itself: the record's
  // topic. Unset, onDisconnect is called for it.
  std::function<void(const std::string& topic)> onFaultedDisconnect;
  // An asynchronous execute was answered: the record's topic.
  std::function<void(const std::string& topic)> onTransactionComplete;
  // Advise data: the record's topic and the item (each at most 40 characters) and the
  // data (at most 31).
  std::function<void(const std::string& topic, const std::string& item, const std::string& data)> onAdvise;
};

// What the layer's waits last and the user the server must run as (tests change both).
struct DdeClientOptions {
  dde::Timeouts timeouts{};
  uid_t peerUid = ::getuid();
};

// The message for an editor that did not wait for its acknowledgement: %1 the section,
// %2 the report.
inline constexpr int kUnawaitedReportString = 3796;

struct DdeConversationRecord {
  int inUse = 0;
  std::string topicName;                 // at most 20 characters
  std::string item;                      // the item of the transaction in progress, else empty
  dde::ConversationId conversation = 0;  // 0 while not connected
};

class TDDEClient {
 public:
  static constexpr int kRecords = 128;
  static constexpr std::size_t kTopicLength = 20;
  static constexpr std::size_t kAdviseNameLength = 40;
  static constexpr std::size_t kAdviseDataLength = 31;
  // A request is tried this often while it times out.
  static constexpr int kRequestTries = 3;

  // `notices` shows the protocol errors (null: they are only traced).
  TDDEClient(std::string service, DdeClientCallbacks callbacks, UserNotices* notices, DdeClientOptions options = {});
  // A client of one fixed topic, held in record 0 (the default-topic operations).
  TDDEClient(std::string service, const std::string& topic, DdeClientCallbacks callbacks, UserNotices* notices,
             DdeClientOptions options = {});
  // Shuts down when that was not done.
  ~TDDEClient();
  TDDEClient(const TDDEClient&) = delete;
  TDDEClient& operator=(const TDDEClient&) = delete;

  // Frees every record up to count and ends the layer's client; afterwards every
  // operation answers 0.
  void shutdown();
  // Shuts down and starts again on the same service with `topic` in record 0.
  void reinitialise(const std::string& topic);

  // ---- Topics ----
  // The first free record (0 when all 128 are in use), without looking for the same topic.
  int addTopic(const std::string& topic);
  // Connects the first record in use with the topic that is not connected, else the
  // next such one: 1 when a conversation came about.
  int connectTopic(const std::string& topic);
  // Both free the first record in use with the topic; removeTopic answers whether it found one.
  void disconnectTopic(const std::string& topic);
  int removeTopic(const std::string& topic);
  // The index of the first record in use with the topic, -1 for none.
  int findTopic(const std::string& topic) const;
  // Why the last connect that made no conversation failed: the layer's result
  // (dde::kNoServer, kPeerNotOurs, kFolderRefused ...); kNotConnected when no record was
  // tried, kDone before any failed.
  int lastConnectFailure() const { return lastConnectFailure_; }

  // ---- Transactions on the first record in use with the topic ----
  int poke(const std::string& topic, const std::string& item, const std::string& text);
  int execute(const std::string& topic, const std::string& command, bool asynchronous = false);
  // With acknowledgement; a hot loop when `withData` is set.
  int adviseStart(const std::string& topic, const std::string& item, bool withData);
  int adviseStop(const std::string& topic, const std::string& item);
  // The answer into `out`, at most `size` bytes with its terminating NUL.
  int request(const std::string& topic, const std::string& item, std::string& out, std::size_t size);
  // Makes the shared data block (an empty 32-bit word of this process: another process
  // cannot share our memory) and pokes its value as "$%4.4X $%4.4X" to the item.
  int DDEPokeDataHandle(const std::string& topic, const std::string& item);
  // The shared block's first 32-bit word: 1, or 0 while there is none.
  int readSharedData(std::uint32_t& out) const;

  // ---- Record 0 ----
  int connectDefault();
  void removeDefault();
  int pokeDefault(const std::string& item, const std::string& text);
  int executeDefault(const std::string& command, bool asynchronous = false);
  int requestDefault(const std::string& item, std::string& out, std::size_t size);

  // ---- The event loop ----
  // The descriptors to watch for reading, and the reading of what arrived there (the
  // disconnects and protocol errors reach the callbacks here only).
  std::vector<int> descriptors() const;
  void pump();
  // Called whenever descriptors() may have changed, and when a transaction has ended, so
  // that the host may watch again what it stopped watching while the transaction waited.
  void setWatchChanged(std::function<void()> changed) { watchChanged_ = std::move(changed); }
  // Whether a transaction is waiting (pump() then does nothing).
  bool insideTransaction() const { return transactionDepth_ > 0; }
  // Whether a transaction waits or pump() is at work (a report it hands on may show a
  // box): the host need not watch the descriptors meanwhile, pump() does nothing.
  bool busy() const { return transactionDepth_ > 0 || pumping_; }
  // Called when pump() or a transaction leaves held reports behind: the host calls
  // pump() again after the rest of its event loop had its turn.
  void setPumpAgain(std::function<void()> again) { pumpAgain_ = std::move(again); }
  // How many reports wait to be handed on.
  std::size_t heldReports() const { return held_.size(); }
  // What the user is told a topic stands for (the section's number); without it, or
  // when it answers nothing, the topic itself.
  void setTopicNamer(std::function<std::string(const std::string& topic)> namer) { topicNamer_ = std::move(namer); }

  // ---- Fields ----
  bool initFailed() const { return initFailed_; }
  const std::string& service() const { return service_; }
  int count() const { return count_; }
  const DdeConversationRecord& record(int index) const { return records_[static_cast<std::size_t>(index)]; }
  const std::optional<std::uint32_t>& sharedData() const { return sharedData_; }

 private:
  void initialise();
  DdeConversationRecord* findRecord(const std::string& topic);
  DdeConversationRecord* findConversation(dde::ConversationId conversation);
  DdeConversationRecord* defaultRecord();
  void freeRecord(DdeConversationRecord& r);
  void recount();
  int connectRecord(DdeConversationRecord& r);
  // The record's transaction, its item noted while it runs: the layer's result.
  int transact(DdeConversationRecord& r, const std::string& item, const std::function<int(dde::ConversationId)>& run);
  int pokeRecord(DdeConversationRecord* r, const std::string& item, const std::string& text);
  int executeRecord(DdeConversationRecord* r, const std::string& command, bool asynchronous);
  int requestRecord(DdeConversationRecord* r, const std::string& item, std::string& out, std::size_t size);
  void changed() const {
    if (watchChanged_) watchChanged_();
  }

  void adviseArrived(dde::ConversationId conversation, const std::string& item, const std::string& text);
  void executeAnswered(dde::ConversationId conversation);
  void disconnected(dde::ConversationId conversation);
  void protocolError(dde::ConversationId conversation, const std::string& what);
  void adviseUnawaited(dde::ConversationId conversation, const std::string& item);
  // Hands on the oldest held report (of `conversation` only, when given) and
  // acknowledges it: false when none was held.
  bool handOnHeldReport(dde::ConversationId conversation = 0);

  struct HeldReport {
    dde::ConversationId conversation = 0;
    std::string item;
    std::string text;
  };

  bool initFailed_ = false;
  int initResult_ = 0;  // the layer's reason when init failed
  int lastConnectFailure_ = 0;
  std::string service_;
  std::array<DdeConversationRecord, kRecords> records_{};
  int count_ = 0;
  std::optional<std::uint32_t> sharedData_;
  DdeClientCallbacks callbacks_;
  UserNotices* notices_;
  DdeClientOptions options_;
  std::unique_ptr<dde::Client> client_;
  std::function<void()> watchChanged_;
  std::function<void()> pumpAgain_;
  std::function<std::string(const std::string&)> topicNamer_;
  std::deque<HeldReport> held_;
  // The arguments of kUnawaitedReportString for the ends pump() has still to tell.
  std::vector<std::vector<std::string>> unawaitedNotices_;
  // The conversations ended for a fault already told, until their end is handed on.
  std::vector<dde::ConversationId> faulted_;
  int transactionDepth_ = 0;
  bool pumping_ = false;
};

}  // namespace zeq::ui
