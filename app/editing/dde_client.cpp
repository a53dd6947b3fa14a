/*
 * Runs the client side of DDE conversations over a fixed table of records, each tying a topic name
 * to a conversation of the layer's dde::Client. A topic is first put into the table, then
 * connected, and only then can it carry pokes, executes, requests and advises, which all wait
 * inside transact. Reports come back through the layer's callbacks: some go straight to the owner,
 * others queue in held_ until pump, or the end of their conversation, hands them on and
 * acknowledges them. The owner's callbacks may change the table while a call is still running, so
 * the code copies names and looks records up again after such a call.
 */
#include "app/editing/dde_client.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/dde/rendezvous.hpp"
#include "platform/dde/results.hpp"
#include "platform/trace/trace.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {
namespace {

// The layer made the transaction and the peer answered it, or let it time out.
bool made(int rc) { return rc == dde::kDone || rc == dde::kRefused || rc == dde::kBusy || rc == dde::kTimedOut; }

// Keeps the first bytes up to the length; a shorter or empty text comes back whole, since a start
// at position 0 is always in range.
std::string cut(const std::string& text, std::size_t length) { return text.substr(0, length); }

}  // namespace

// A failed initialise does not throw: the object exists with initFailed_ set, and its topic calls
// then return 0. No record is in use yet; addTopic fills the table.
TDDEClient::TDDEClient(std::string service, DdeClientCallbacks callbacks, UserNotices* notices,
                       DdeClientOptions options)
    : service_(std::move(service)), callbacks_(std::move(callbacks)), notices_(notices), options_(options) {
  initialise();
}

// The delegated constructor has already initialised once; reinitialise shuts that client down and
// builds a second one before it puts the topic into record 0. The topic is not connected here.
TDDEClient::TDDEClient(std::string service, const std::string& topic, DdeClientCallbacks callbacks,
                       UserNotices* notices, DdeClientOptions options)
    : TDDEClient(std::move(service), std::move(callbacks), notices, options) {
  reinitialise(topic);
}

TDDEClient::~TDDEClient() { shutdown(); }

void TDDEClient::initialise() {
  records_ = {};
  count_ = 0;
  sharedData_.reset();
  // Our socket folder stands for the library: without it no conversation can be made.
  std::string path;
  // The path itself is not used further; only the result matters, and it is kept so that
  // connectTopic can report why nothing connects.
  initResult_ = dde::serviceSocketPath(service_, path);
  if (initResult_ != dde::kDone) {
    initFailed_ = true;
    return;
  }
  initFailed_ = false;
  dde::ClientCallbacks layer;
  // These callbacks capture this, so the layer's client must not outlive the object; shutdown,
  // which the destructor runs, resets it.
  layer.onAdvise = [this](dde::ConversationId c, const std::string& item, const std::string& text) {
    adviseArrived(c, item, text);
  };
  layer.onHeldAdvise = [this](dde::ConversationId c, const std::string& item, const std::string& text) {
    // Appended at the back and searched from the front, so the reports of one conversation are
    // handed on in the order they came.
    held_.push_back({c, item, text});
  };
  layer.onAdviseUnawaited = [this](dde::ConversationId c, const std::string& item) { adviseUnawaited(c, item); };
  // The layer's number and result are dropped: the owner learns only the topic of the finished
  // command.
  layer.onExecuteComplete = [this](dde::ConversationId c, std::uint32_t, int) { executeAnswered(c); };
  layer.onDisconnect = [this](dde::ConversationId c) { disconnected(c); };
  layer.onProtocolError = [this](dde::ConversationId c, const std::string& what) { protocolError(c, what); };
  client_ = std::make_unique<dde::Client>(service_, std::move(layer), options_.timeouts, options_.peerUid);
}

// May be called repeatedly: after the first run initFailed_ is set, so the records are not walked
// again. Until the next initialise the topic calls return 0.
void TDDEClient::shutdown() {
  if (!initFailed_) {
    for (int i = 0; i < count_; ++i) freeRecord(records_[static_cast<std::size_t>(i)]);
  }
  // The layer's client ends what is left without a callback; what it held goes with it.
  client_.reset();
  held_.clear();
  unawaitedNotices_.clear();
  faulted_.clear();
  initFailed_ = true;
  // connectTopic copies this into lastConnectFailure_ when it is called after a shutdown.
  initResult_ = dde::kNotConnected;
  changed();
}

// Drops the whole table with its conversations and starts again with one unconnected topic in
// record 0, the record the Default calls use.
void TDDEClient::reinitialise(const std::string& topic) {
  shutdown();
  initialise();
  if (initFailed_) return;
  DdeConversationRecord& r = records_[0];
  r.inUse = 1;
  r.topicName = cut(topic, kTopicLength);
  count_ = 1;
}

// ---- The table ----

DdeConversationRecord* TDDEClient::findRecord(const std::string& topic) {
  const int i = findTopic(topic);
  return i < 0 ? nullptr : &records_[static_cast<std::size_t>(i)];
}

// Returns the first match. addTopic does not refuse duplicates, so later records of the same topic
// are reached only once this one is freed, except by connectTopic, which walks them all.
int TDDEClient::findTopic(const std::string& topic) const {
  for (int i = 0; i < count_; ++i) {
    const DdeConversationRecord& r = records_[static_cast<std::size_t>(i)];
    if (r.inUse && r.topicName == topic) return i;
  }
  return -1;
}

DdeConversationRecord* TDDEClient::findConversation(dde::ConversationId conversation) {
  // 0 marks an unconnected record; without this test it would match the first topic that has no
  // conversation.
  if (conversation == 0) return nullptr;
  for (int i = 0; i < count_; ++i) {
    DdeConversationRecord& r = records_[static_cast<std::size_t>(i)];
    if (r.inUse && r.conversation == conversation) return &r;
  }
  return nullptr;
}

// Record 0 has no fixed topic: once freed, it is the first place addTopic fills, and that topic
// becomes the default.
DdeConversationRecord* TDDEClient::defaultRecord() {
  if (initFailed_ || !records_[0].inUse) return nullptr;
  return &records_[0];
}

// The count is the highest used index plus one, not the number of topics: with records 0 and 2 in
// use it is 3, so the searches still reach record 2 across the gap.
void TDDEClient::recount() {
  count_ = 0;
  for (int i = 0; i < kRecords; ++i)
    if (records_[static_cast<std::size_t>(i)].inUse) count_ = i + 1;
}

void TDDEClient::freeRecord(DdeConversationRecord& r) {
  if (!r.inUse) return;
  const dde::ConversationId conversation = r.conversation;
  // Cleared before the disconnect, so nothing that runs from there on finds the record; the id
  // needed for the rest was copied above.
  r = {};
  // Reports still queued for this conversation are dropped unhandled. removeTopic hands them on
  // first; removeDefault and shutdown do not.
  if (conversation != 0) std::erase_if(held_, [&](const HeldReport& h) { return h.conversation == conversation; });
  if (conversation != 0 && client_) {
    // Our own end is never told back to us.
    client_->disconnect(conversation);
    changed();
  }
}

// Takes the lowest free record and leaves it unconnected; 0 when the table is full or the client
// is not initialised.
int TDDEClient::addTopic(const std::string& topic) {
  if (initFailed_) return 0;
  for (DdeConversationRecord& r : records_) {
    if (r.inUse) continue;
    r = {};
    r.inUse = 1;
    r.topicName = cut(topic, kTopicLength);
    // The count is recomputed here only: records freed below it are still searched.
    recount();
    return 1;
  }
  return 0;
}

// Uses client_ without a test, so callers must have ruled out initFailed_ first. On failure the
// record stays in the table and can be tried again.
int TDDEClient::connectRecord(DdeConversationRecord& r) {
  dde::ConversationId conversation = 0;
  if (const int rc = client_->connect(r.topicName, conversation); rc != dde::kDone) {
    lastConnectFailure_ = rc;
    return 0;
  }
  r.conversation = conversation;
  changed();
  return 1;
}

// Tries each unconnected record of the topic until one connects. A topic whose records are all
// connected gives 0 with kNotConnected, whereas connectDefault gives 1 for a connected record.
int TDDEClient::connectTopic(const std::string& topic) {
  if (initFailed_) {
    lastConnectFailure_ = initResult_;
    return 0;
  }
  bool tried = false;
  for (int i = 0; i < count_; ++i) {
    DdeConversationRecord& r = records_[static_cast<std::size_t>(i)];
    if (!r.inUse || r.topicName != topic || r.conversation != 0) continue;
    tried = true;
    if (connectRecord(r)) return 1;
  }
  if (!tried) lastConnectFailure_ = dde::kNotConnected;
  return 0;
}

// Also takes the topic out of the table, so addTopic is needed before it can be connected again.
void TDDEClient::disconnectTopic(const std::string& topic) { (void)removeTopic(topic); }

int TDDEClient::removeTopic(const std::string& topic) {
  if (initFailed_) return 0;
  DdeConversationRecord* r = findRecord(topic);
  if (!r) return 0;
  // Reports the editor made before its run ends are handled, as those that come while a
  // transaction waits are; the handling may change the table.
  if (r->conversation != 0) {
    while (handOnHeldReport(r->conversation)) {
    }
    // A handler may have removed the topic itself, which counts as success; otherwise the fresh
    // lookup gives the record to free.
    r = findRecord(topic);
    if (!r) return 1;
  }
  freeRecord(*r);
  return 1;
}

// ---- Transactions ----

int TDDEClient::transact(DdeConversationRecord& r, const std::string& item,
                         const std::function<int(dde::ConversationId)>& run) {
  r.item = item;
  // A depth and not a flag, because a callback that runs during the wait may start another
  // transaction; only the outermost one does the work after the wait.
  ++transactionDepth_;
  const int rc = run(r.conversation);
  --transactionDepth_;
  // A callback inside the wait may have freed the record; clearing it again is harmless.
  r.item.clear();
  if (transactionDepth_ == 0) {
    changed();
    // A turn the host gave while this waited found the client busy.
    if (!held_.empty() && !pumping_ && pumpAgain_) pumpAgain_();
  }
  return rc;
}

int TDDEClient::pokeRecord(DdeConversationRecord* r, const std::string& item, const std::string& text) {
  // A topic not in the table counts as done.
  if (!r) return 1;
  if (r->conversation == 0) return 0;
  // Copied because the record may be cleared during the wait, and the trace below still needs the
  // name.
  const std::string topic = r->topicName;
  const int rc = transact(*r, item, [&](dde::ConversationId c) { return client_->poke(c, item, text); });
  if (rc == dde::kDone) return 1;
  trace::line("TDDEClient::poke", "topic '" + topic + "', item '" + item + "': " + dde::resultText(rc) +
                                      ", rc=" + std::to_string(rc) + ".");
  // Refused or unanswered, the poke was made: an editor may refuse what it has no use for.
  return made(rc) ? 1 : 0;
}

int TDDEClient::poke(const std::string& topic, const std::string& item, const std::string& text) {
  if (initFailed_) return 0;
  return pokeRecord(findRecord(topic), item, text);
}

// Stricter than pokeRecord: a missing topic, a refusal, a busy peer or a timeout all give 0 here.
int TDDEClient::executeRecord(DdeConversationRecord* r, const std::string& command, bool asynchronous) {
  if (!r || r->conversation == 0) return 0;
  const int rc = transact(*r, {}, [&](dde::ConversationId c) {
    return asynchronous ? client_->executeAsync(c, command) : client_->execute(c, command);
  });
  return rc == dde::kDone ? 1 : 0;
}

int TDDEClient::execute(const std::string& topic, const std::string& command, bool asynchronous) {
  if (initFailed_) return 0;
  return executeRecord(findRecord(topic), command, asynchronous);
}

int TDDEClient::adviseStart(const std::string& topic, const std::string& item, bool withData) {
  if (initFailed_) return 0;
  DdeConversationRecord* r = findRecord(topic);
  if (!r || r->conversation == 0) return 0;
  // The acknowledgement is asked for in both cases; withData only adds the hot flag.
  const std::uint8_t flags = static_cast<std::uint8_t>(dde::kAdviseAckWanted | (withData ? dde::kAdviseHot : 0));
  const int rc = transact(*r, item, [&](dde::ConversationId c) { return client_->adviseStart(c, item, flags); });
  return made(rc) ? 1 : 0;
}

int TDDEClient::adviseStop(const std::string& topic, const std::string& item) {
  if (initFailed_) return 0;
  DdeConversationRecord* r = findRecord(topic);
  if (!r || r->conversation == 0) return 0;
  const int rc = transact(*r, item, [&](dde::ConversationId c) { return client_->adviseStop(c, item); });
  return made(rc) ? 1 : 0;
}

int TDDEClient::requestRecord(DdeConversationRecord* r, const std::string& item, std::string& out, std::size_t size) {
  if (!r || r->conversation == 0) return 0;
  for (int tries = 0; tries < kRequestTries; ++tries) {
    std::string answer;
    const int rc = transact(*r, item, [&](dde::ConversationId c) { return client_->request(c, item, answer); });
    if (rc == dde::kDone) {
      // The size counts a terminating zero, as for a C buffer: 16 keeps at most 15 characters, and
      // 0 gives an empty text. On failure out is left untouched.
      out = answer.substr(0, size == 0 ? 0 : size - 1);
      return 1;
    }
    // Only an unanswered request is asked again; the record may be gone by now.
    if (rc != dde::kTimedOut || !r->inUse || r->conversation == 0) return 0;
  }
  return 0;
}

int TDDEClient::request(const std::string& topic, const std::string& item, std::string& out, std::size_t size) {
  if (initFailed_) return 0;
  return requestRecord(findRecord(topic), item, out, size);
}

// Pokes the value as two four-digit hexadecimal words, high word first, so 0 goes out as "$0000
// $0000". The poke's own result goes only to the trace.
int TDDEClient::DDEPokeDataHandle(const std::string& topic, const std::string& item) {
  if (initFailed_) return 0;
  DdeConversationRecord* r = findRecord(topic);
  if (!r || r->conversation == 0) return 0;
  sharedData_ = 0;
  char text[24];
  std::snprintf(text, sizeof text, "$%4.4X $%4.4X", static_cast<unsigned>(*sharedData_ >> 16),
                static_cast<unsigned>(*sharedData_ & 0xFFFFu));
  const std::string shownTopic = r->topicName;
  const int result = pokeRecord(r, item, text);
  char data[16];
  std::snprintf(data, sizeof data, "%X", static_cast<unsigned>(*sharedData_));
  trace::line("TDDEClient::DDEPokeDataHandle", "Topic '" + shownTopic + "', Item '" + item + "' and Data '" + data +
                                                   "'; result=" + std::to_string(result) + ".");
  return 1;
}

// Gives 0 until DDEPokeDataHandle has stored a value; initialise empties it again.
int TDDEClient::readSharedData(std::uint32_t& out) const {
  if (initFailed_ || !sharedData_) return 0;
  out = *sharedData_;
  return 1;
}

// ---- Record 0 ----

int TDDEClient::connectDefault() {
  DdeConversationRecord* r = defaultRecord();
  if (!r) return 0;
  if (r->conversation != 0) return 1;
  return connectRecord(*r);
}

void TDDEClient::removeDefault() {
  if (DdeConversationRecord* r = defaultRecord()) freeRecord(*r);
}

int TDDEClient::pokeDefault(const std::string& item, const std::string& text) {
  // Needed because defaultRecord also returns null after a failed initialisation, and pokeRecord
  // would count that null as done.
  if (initFailed_) return 0;
  return pokeRecord(defaultRecord(), item, text);
}

int TDDEClient::executeDefault(const std::string& command, bool asynchronous) {
  return executeRecord(defaultRecord(), command, asynchronous);
}

int TDDEClient::requestDefault(const std::string& item, std::string& out, std::size_t size) {
  return requestRecord(defaultRecord(), item, out, size);
}

// ---- The event loop ----

std::vector<int> TDDEClient::descriptors() const { return client_ ? client_->descriptors() : std::vector<int>{}; }

void TDDEClient::pump() {
  // Does nothing while the client is busy; transact asks for another turn when held reports remain
  // after its wait.
  if (!client_ || busy()) return;
  pumping_ = true;
  client_->pump();
  (void)handOnHeldReport();
  // Told once the conversation's end has been handled: the run is closed by then.
  std::vector<std::vector<std::string>> told;
  // Swapped into a local list, so a notice added while these are being shown waits for the next
  // turn instead of changing the list under the loop.
  told.swap(unawaitedNotices_);
  for (const std::vector<std::string>& args : told)
    if (notices_) notices_->notice(kUnawaitedReportString, args, NoticeIcon::Warning);
  pumping_ = false;
  changed();
  // A turn hands on only one held report, so three in the queue need three turns.
  if (!held_.empty() && pumpAgain_) pumpAgain_();
}

// With conversation 0 it takes the oldest report of any conversation. It returns false when
// nothing matches, which ends the draining loops.
bool TDDEClient::handOnHeldReport(dde::ConversationId conversation) {
  auto it = conversation == 0 ? held_.begin() : std::find_if(held_.begin(), held_.end(), [&](const HeldReport& r) {
    return r.conversation == conversation;
  });
  if (it == held_.end()) return false;
  const HeldReport report = std::move(*it);
  // Removed before the callback runs, because the callback may itself change the queue and make
  // the iterator invalid.
  held_.erase(it);
  adviseArrived(report.conversation, report.item, report.text);
  // The callback may have ended the conversation, or this client.
  if (client_ && client_->isConnected(report.conversation))
    (void)client_->acknowledge(report.conversation, report.item);
  return true;
}

// ---- The layer's callbacks ----

void TDDEClient::adviseArrived(dde::ConversationId conversation, const std::string& item, const std::string& text) {
  DdeConversationRecord* r = findConversation(conversation);
  if (!r || !callbacks_.onAdvise) return;
  // Copies: the callback may free the record.
  callbacks_.onAdvise(cut(r->topicName, kAdviseNameLength), cut(item, kAdviseNameLength), cut(text, kAdviseDataLength));
}

void TDDEClient::executeAnswered(dde::ConversationId conversation) {
  DdeConversationRecord* r = findConversation(conversation);
  if (r && callbacks_.onTransactionComplete) callbacks_.onTransactionComplete(std::string(r->topicName));
}

void TDDEClient::disconnected(dde::ConversationId conversation) {
  // Its descriptor is closed by now: the host stops watching it before anything else runs.
  changed();
  // What the editor reported before it went is handled before its end.
  while (handOnHeldReport(conversation)) {
  }
  // protocolError and adviseUnawaited note the conversation before its end arrives; erasing it
  // here both reads and clears that mark.
  const bool faulted = std::erase(faulted_, conversation) > 0;
  DdeConversationRecord* r = findConversation(conversation);
  if (!r) {
    // Each conversation is one record's, and a freed record's end is never told.
    trace::line("DDECallbackHelper", "NO conversations MATCH!");
    return;
  }
  // The record keeps its topic and stays in use, so connectTopic can connect it again.
  r->conversation = 0;
  r->item.clear();
  const std::string topic = r->topicName;
  if (faulted && callbacks_.onFaultedDisconnect)
    callbacks_.onFaultedDisconnect(topic);
  else if (callbacks_.onDisconnect)
    callbacks_.onDisconnect(topic);
}

void TDDEClient::protocolError(dde::ConversationId conversation, const std::string& what) {
  faulted_.push_back(conversation);
  const DdeConversationRecord* r = findConversation(conversation);
  trace::line("TDDEClient", "protocol error on topic '" + (r ? r->topicName : std::string()) + "': " + what);
  if (notices_) notices_->warning("DDE ERROR!", {}, NoticeIcon::Error);
}

// The notice is only queued here and shown by pump, while the fault mark makes the later
// disconnect a faulted one.
void TDDEClient::adviseUnawaited(dde::ConversationId conversation, const std::string& item) {
  faulted_.push_back(conversation);
  const DdeConversationRecord* r = findConversation(conversation);
  const std::string topic = r ? r->topicName : std::string();
  trace::line("TDDEClient", "topic '" + topic + "': the editor sent '" + item +
                                "' before its report before was acknowledged; the conversation was ended");
  std::string shown = topicNamer_ ? topicNamer_(topic) : std::string();
  if (shown.empty()) shown = topic;
  // Cut before the conversion, so the limit counts bytes of the host's text and not of the UTF-8
  // result.
  unawaitedNotices_.push_back({shown, codepage::hostToUtf8(cut(item, kAdviseNameLength))});
}

}  // namespace zeq::ui
