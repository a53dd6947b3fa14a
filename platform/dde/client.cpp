/*
 * Turns blocking calls into nested poll loops: a call sends its frame, leaves a Waiter on its own
 * stack where replies can find it, and wait() reads frames of the live conversations until that
 * Waiter is done. Frames read there or in pump() pass through dispatch(), which sorts them by
 * phase and type into reply() or advise(). Callbacks can run in the middle of this reading and
 * call back in, so a conversation is looked up again by its id after a wait or such a callback.
 * end() closes a conversation and fails its waits at once, but leaves the callbacks about it
 * queued for pump().
 */
#include "platform/dde/client.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "platform/dde/conversation_table.hpp"
#include "platform/dde/rendezvous.hpp"
#include "platform/dde/socket_io.hpp"

namespace zeq::dde {

namespace {

// A peer that keeps timing out could otherwise grow the list of given-up txids forever;
// a reply older than this many time-outs counts as answering nothing.
constexpr std::size_t kMaxAbandoned = 256;
// Frames read from one conversation in one pump(): a peer that floods us cannot hold
// the event loop, the rest is read on the next round.
constexpr int kFramesPerPump = 64;

using io::Clock;
using io::Deadline;
using io::Phase;

// A status outside the three named ones falls through the switch and counts as refused.
int statusResult(Status s) {
  switch (s) {
    case Status::done: return kDone;
    case Status::refused: return kRefused;
    case Status::busy: return kBusy;
  }
  return kRefused;
}

}  // namespace

// Holds all the state behind Client. Pointers to a Conversation are good only until something can
// drop it, so they must not be kept across wait() or a callback.
class Client::Impl {
 public:
  Impl(std::string service, ClientCallbacks callbacks, Timeouts timeouts, uid_t peerUid)
      : service_(std::move(service)), callbacks_(std::move(callbacks)), timeouts_(timeouts), peerUid_(peerUid) {}

  ~Impl() { table_.terminateAll(); }

  int connect(const std::string& topic, ConversationId& out);
  int transact(ConversationId id, Frame frame, std::chrono::milliseconds timeout, std::string* answer);
  int executeAsync(ConversationId id, std::string_view command, std::uint32_t* txid);
  int adviseStart(ConversationId id, std::string_view item, std::uint8_t flags);
  int adviseStop(ConversationId id, std::string_view item);
  int acknowledge(ConversationId id, std::string_view item);
  void disconnect(ConversationId id);
  bool isConnected(ConversationId id) const { return table_.findOpen(id) != nullptr; }
  std::vector<int> descriptors() const { return table_.descriptors(); }
  void pump();

  // Public because Client reads the name and the time-outs directly; each call takes its time-out
  // when it starts, so a change does not move the deadline of a wait under way.
  std::string service_;
  ClientCallbacks callbacks_;
  Timeouts timeouts_;

 private:
  // A friend because it is handed this object as its side and works on its private members.
  template <class Side>
  friend bool io::readOneFrame(Side& side, std::uint32_t id, int fd, std::vector<std::uint8_t>& buffer);

  // A transaction (or the handshake) waiting for its reply, on the waiting call's stack.
  struct Waiter {
    // Compared with the conversation a reply came on, so that a peer cannot answer a transaction
    // of another one.
    ConversationId conversation = 0;
    // The kind of frame sent, from which reply() tells whether DATA or an ACK is a fitting answer.
    FrameType sent = FrameType::connect;
    // Set by whoever settles the wait, perhaps a wait nested deeper in the stack; the owning
    // wait() sees it when control comes back to it.
    bool done = false;
    int result = kTimedOut;
    std::string text;
  };

  struct Conversation {
    io::Socket socket;
    io::Phase phase = io::Phase::opening;  // opening: CONNECT sent, not answered yet
    // Points into the stack of connect() while that call waits, null otherwise; connect() clears
    // it before its Waiter goes away.
    Waiter* handshake = nullptr;
    std::map<std::string, std::uint8_t, std::less<>> loops;  // advised item -> its flags
    // An item is here from the moment its data is handed to onHeldAdvise until acknowledge(), a
    // stop or the end of the conversation; the value is what the ADVACK must carry.
    std::map<std::string, std::uint32_t, std::less<>> held;  // item -> seq of its data not yet acknowledged
    std::deque<std::uint32_t> abandoned;                     // txids whose wait gave up
    // Their txids, kept until the ACK comes; this is how reply() tells such an answer from one
    // that nothing asked for.
    std::vector<std::uint32_t> async;                        // executes sent without waiting
  };

  Conversation* find(ConversationId id) { return table_.find(id); }
  Conversation* findOpen(ConversationId id) { return table_.findOpen(id); }
  // One counter serves all conversations of the client. After 4294967295 the increment gives 0,
  // which is skipped, so the next txid is 1.
  std::uint32_t nextTxid() {
    if (++lastTxid_ == 0) lastTxid_ = 1;
    return lastTxid_;
  }

  io::Sent send(Conversation& c, const Frame& frame, Deadline deadline) {
    const std::vector<std::uint8_t> packet = encodeFrame(frame);
    return io::sendPacket(c.socket.fd(), packet, deadline);
  }
  void sendQuietly(Conversation& c, const Frame& frame) { (void)send(c, frame, Clock::now()); }

  int wait(Waiter& w, Deadline deadline);
  bool readOne(ConversationId id);
  void dispatch(ConversationId id, const Frame& f);
  void reply(ConversationId id, Conversation& c, const Frame& f);
  void advise(ConversationId id, const Frame& f);
  void fail(ConversationId id, std::string what) { end(id, true, std::move(what)); }
  void end(ConversationId id, bool protocolError, std::string what);
  void failWaiters(ConversationId id, int result);
  void abandon(ConversationId id, std::uint32_t txid);
  void tellError(ConversationId id, const std::string& what);
  // Before an ADVACK goes: whether the server sent more data of the item meanwhile,
  // without waiting for it; the conversation is then ended for it.
  bool endedForUnawaited(ConversationId id, Conversation& c, const std::string& item);
  void failUnawaited(ConversationId id, const std::string& item);

  uid_t peerUid_;
  io::ConversationTable<Conversation> table_;
  // The pointers lead into stack frames of transact(), so each entry must be erased before its
  // call returns.
  std::map<std::uint32_t, Waiter*> waiters_;  // by txid
  std::vector<std::uint8_t> buffer_;
  std::uint32_t lastTxid_ = 0;
  // The conversations ended for data sent before the last was acknowledged: the item.
  std::map<ConversationId, std::string> unawaited_;
  // How many wait() calls are on the stack: 0 while pump() reads by itself, 2 when an onAdvise run
  // inside a wait makes a transaction of its own.
  int waitDepth_ = 0;
  // Stays set while pump() runs callbacks, so that a pump() called from one of them returns at
  // once.
  bool pumping_ = false;
};

// The conversation enters the table before CONNECT is sent, because wait() finds sockets and
// dispatch() finds the handshake through the table. One deadline covers connecting, sending and
// waiting: if the first two take 300 of 1000 ms, the answer has 700 left.
int Client::Impl::connect(const std::string& topic, ConversationId& out) {
  std::string path;
  if (int rc = serviceSocketPath(service_, path); rc != kDone) return rc;
  if (topic.size() > kMaxNameSize) return kFieldTooLong;
  const Deadline deadline = Clock::now() + timeouts_.handshake;
  io::Socket socket;
  if (int rc = io::connectTo(path, socket, deadline); rc != kDone) return rc;
  // A server of another user never learns the topic.
  if (!io::peerUidIs(socket.fd(), peerUid_)) return kPeerNotOurs;

  const ConversationId id = table_.add(std::move(socket));
  Conversation& c = *find(id);
  Waiter w;
  w.conversation = id;
  c.handshake = &w;
  int rc = kDone;
  switch (send(c, connectFrame(topic), deadline)) {
    case io::Sent::sent: rc = wait(w, deadline); break;
    case io::Sent::timedOut: rc = kTimedOut; break;
    case io::Sent::failed: rc = kDisconnected; break;
  }
  // The wait may have run callbacks that changed the table, so the earlier reference is not used
  // again.
  Conversation* now = find(id);
  if (now) now->handshake = nullptr;
  if (rc == kDone && now && now->phase == Phase::open) {
    out = id;
    return kDone;
  }
  // Anything but an open conversation is dropped here, a refused one too, since dispatch() leaves
  // that in its opening phase. `out` is then left as it was.
  if (now) table_.drop(id);
  return rc == kDone ? kDisconnected : rc;
}

// Gives the frame its txid, whatever id the caller put in, and spends one deadline on both sending
// and waiting: an execute with 3000 ms that needs 500 to send waits at most 2500 for its reply.
int Client::Impl::transact(ConversationId id, Frame frame, std::chrono::milliseconds timeout, std::string* answer) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  frame.id = nextTxid();
  const std::vector<std::uint8_t> packet = encodeFrame(frame);
  // An empty packet means the frame could not be encoded; this is checked before anything is sent.
  if (packet.empty()) return kFieldTooLong;
  const Deadline deadline = Clock::now() + timeout;
  Waiter w;
  w.conversation = id;
  w.sent = frame.type;
  const std::uint32_t txid = frame.id;
  switch (io::sendPacket(c->socket.fd(), packet, deadline)) {
    case io::Sent::sent: break;
    case io::Sent::timedOut: return kTimedOut;
    case io::Sent::failed: end(id, false, {}); return kDisconnected;
  }
  // Registering after the send loses no reply, as nothing is read between the two on this single
  // thread.
  waiters_[txid] = &w;
  const int rc = wait(w, deadline);
  waiters_.erase(txid);
  // Remembered so that a late reply is dropped by reply() instead of ending the conversation as an
  // answer to nothing.
  if (rc == kTimedOut) abandon(id, txid);
  if (rc == kDone && answer) *answer = std::move(w.text);
  return rc;
}

int Client::Impl::executeAsync(ConversationId id, std::string_view command, std::uint32_t* txid) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  const Frame frame = transactionFrame(FrameType::execute, nextTxid(), {}, command);
  const std::vector<std::uint8_t> packet = encodeFrame(frame);
  if (packet.empty()) return kFieldTooLong;
  switch (io::sendPacket(c->socket.fd(), packet, Clock::now() + timeouts_.execute)) {
    case io::Sent::sent: break;
    case io::Sent::timedOut: return kTimedOut;
    case io::Sent::failed: end(id, false, {}); return kDisconnected;
  }
  // Listed before control returns to the caller, so the answer, read by a later pump() or wait,
  // finds its txid here and the caller already knows it.
  c->async.push_back(frame.id);
  if (txid) *txid = frame.id;
  return kDone;
}

int Client::Impl::adviseStart(ConversationId id, std::string_view item, std::uint8_t flags) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  // Flag bits outside the mask are turned down before the loop or the wire is touched.
  if ((flags & ~kAdviseFlagMask) != 0) return kFieldTooLong;
  // Data may come before the start's ACK: the loop is taken from the moment it is asked for.
  auto [it, added] = c->loops.try_emplace(std::string(item), flags);
  // For a loop that already existed these are its old flags. If it ran with kAdviseHot alone and a
  // start that adds kAdviseAckWanted is refused, it goes back to kAdviseHot; a newly added loop is
  // removed instead.
  const std::uint8_t before = it->second;
  it->second = flags;
  const int rc = transact(id, transactionFrame(FrameType::adviseStart, 0, item, {}, flags), timeouts_.advise, nullptr);
  if (rc != kDone) {
    // Looked up afresh, since callbacks run during the wait may have ended the conversation or
    // stopped this loop.
    if (Conversation* now = findOpen(id)) {
      if (added)
        now->loops.erase(std::string(item));
      else if (auto again = now->loops.find(item); again != now->loops.end())
        again->second = before;
    }
  }
  return rc;
}

int Client::Impl::adviseStop(ConversationId id, std::string_view item) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  // Data the server sent before it saw the stop is dropped from now on; a stopped loop
  // owes no acknowledgement.
  std::optional<std::uint8_t> before;
  if (auto it = c->loops.find(item); it != c->loops.end()) {
    before = it->second;
    c->loops.erase(it);
  }
  // With the held entry gone, a later acknowledge() of this item returns kNotAdvised.
  if (auto it = c->held.find(item); it != c->held.end()) c->held.erase(it);
  const int rc = transact(id, transactionFrame(FrameType::adviseStop, 0, item), timeouts_.advise, nullptr);
  // A server that refused to stop keeps sending.
  if ((rc == kRefused || rc == kBusy) && before) {
    // try_emplace leaves alone a loop that a callback started again during the wait. After a
    // time-out the loop is not restored, so data that still comes is dropped.
    if (Conversation* now = findOpen(id)) now->loops.try_emplace(std::string(item), *before);
  }
  return rc;
}

// Settles the data held for the item. The order matters: the socket is checked for further data of
// the item before the ADVACK goes, because once it is sent such data would be legitimate.
int Client::Impl::acknowledge(ConversationId id, std::string_view item) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  auto it = c->held.find(item);
  if (it == c->held.end()) return kNotAdvised;
  const std::uint32_t seq = it->second;
  // Copied because erasing the entry destroys the key.
  const std::string name = it->first;
  c->held.erase(it);
  if (endedForUnawaited(id, *c, name)) return kDisconnected;
  if (send(*c, ackFrame(FrameType::adviseAck, seq, Status::done), Clock::now() + timeouts_.handshake) ==
      io::Sent::failed) {
    end(id, false, {});
    return kDisconnected;
  }
  return kDone;
}

// Waits are failed before the record goes; a transaction further up the stack then finds its
// Waiter done and returns kDisconnected without touching the conversation.
void Client::Impl::disconnect(ConversationId id) {
  failWaiters(id, kDisconnected);
  table_.drop(id);
}

void Client::Impl::pump() {
  if (waitDepth_ > 0 || pumping_) return;
  pumping_ = true;
  // Goes by ids, not pointers: a callback run for one conversation may drop another, and readOne()
  // then returns false for it.
  for (ConversationId id : table_.live()) {
    for (int n = 0; n < kFramesPerPump && readOne(id); ++n) {
    }
  }
  // Runs after the reading, so a conversation that ended during this round is told of in the same
  // pump().
  table_.tell([this](ConversationId id, const std::string& what) { tellError(id, what); }, callbacks_.onDisconnect);
  pumping_ = false;
}

void Client::Impl::tellError(ConversationId id, const std::string& what) {
  // A conversation ended for unawaited data has its item noted here. Without onAdviseUnawaited the
  // text made by failUnawaited() goes to onProtocolError instead.
  if (auto it = unawaited_.find(id); it != unawaited_.end()) {
    // Taken out of the map before the callback, which may change the client's state.
    const std::string item = std::move(it->second);
    unawaited_.erase(it);
    if (callbacks_.onAdviseUnawaited) return callbacks_.onAdviseUnawaited(id, item);
  }
  if (callbacks_.onProtocolError) callbacks_.onProtocolError(id, what);
}

// Reads all live conversations, not just the one waited on, until `w` is settled or the deadline
// passes. Calls nest when a callback makes a transaction, and an inner wait may settle the Waiter
// of an outer one.
int Client::Impl::wait(Waiter& w, Deadline deadline) {
  ++waitDepth_;
  std::vector<pollfd> fds;
  std::vector<ConversationId> ids;
  // `done` is tested before the clock: if a callback's own transaction ran past this deadline but
  // the reply came meanwhile, the result is that reply and not kTimedOut.
  while (!w.done) {
    if (Clock::now() >= deadline) break;
    fds.clear();
    // Rebuilt each round, as callbacks may have opened or closed conversations; ids[i] belongs to
    // fds[i].
    ids = table_.live();
    for (ConversationId id : ids) fds.push_back({find(id)->socket.fd(), POLLIN, 0});
    const int ready = io::pollUntil(fds, deadline);
    if (ready < 0) {
      w.done = true;
      w.result = kSocketFailed;
      break;
    }
    // Stops as soon as the wait is settled; frames of the remaining conversations stay unread for
    // the next wait or pump(). An id dropped earlier in this round does no harm, since readOne()
    // looks it up.
    for (std::size_t i = 0; i < fds.size() && !w.done; ++i) {
      if (fds[i].revents != 0) readOne(ids[i]);
    }
  }
  --waitDepth_;
  return w.done ? w.result : kTimedOut;
}

// Reads and handles one frame of a conversation that is not over; false when none was there.
bool Client::Impl::readOne(ConversationId id) {
  Conversation* c = find(id);
  if (!c || c->phase == Phase::ended) return false;
  return io::readOneFrame(*this, id, c->socket.fd(), buffer_);
}

// Checks run from general to particular: the side that may send the frame, then TERMINATE, which
// counts in either phase, then the phase. Before the topic is accepted only CONNECTED or REFUSED
// may come.
void Client::Impl::dispatch(ConversationId id, const Frame& f) {
  Conversation* c = find(id);
  if (!c) return;
  const std::string name = frameTypeName(static_cast<std::uint8_t>(f.type));
  if (!sentByServer(f.type)) return fail(id, "a client's frame " + name);
  if (f.type == FrameType::terminate) return end(id, false, {});
  if (c->phase == Phase::opening) {
    if (f.type != FrameType::connected && f.type != FrameType::refused)
      return fail(id, name + " before the topic was accepted");
    if (f.type == FrameType::connected) c->phase = Phase::open;
    if (c->handshake) {
      c->handshake->done = true;
      c->handshake->result = f.type == FrameType::connected ? kDone : kRefused;
    }
    return;
  }
  switch (f.type) {
    case FrameType::ack:
    case FrameType::data: return reply(id, *c, f);
    case FrameType::adviseData: return advise(id, f);
    // A second CONNECTED, or a REFUSED after the topic was accepted, ends up here.
    default: return fail(id, name + " in an open conversation");
  }
}

// Looks for the txid among the waiting transactions, then the asynchronous executes, then the
// abandoned ones; one found nowhere is a protocol error.
void Client::Impl::reply(ConversationId id, Conversation& c, const Frame& f) {
  const bool data = f.type == FrameType::data;
  if (auto it = waiters_.find(f.id); it != waiters_.end() && it->second->conversation == id) {
    Waiter& w = *it->second;
    // A request is answered by its data or a refusal, anything else by an ACK.
    const bool request = w.sent == FrameType::request;
    // A request may get DATA, or an ACK that is refused or busy, but not an ACK done, which would
    // carry no text. A poke, execute or advise call may get an ACK of any status but no DATA.
    const bool fits = request ? data || f.status != Status::done : !data;
    // The Waiter is not settled here: fail() does it through end(), so the transaction returns
    // kDisconnected.
    if (!fits)
      return fail(id, std::string(data ? "DATA" : "ACK done") + " in answer to " +
                          frameTypeName(static_cast<std::uint8_t>(w.sent)));
    w.done = true;
    w.result = data ? kDone : statusResult(f.status);
    if (data) w.text = f.text;
    return;
  }
  if (auto it = std::find(c.async.begin(), c.async.end(), f.id); it != c.async.end()) {
    if (data) return fail(id, "DATA in answer to an asynchronous EXECUTE");
    // Erased before the callback, which may disconnect and so destroy `c`.
    c.async.erase(it);
    if (callbacks_.onExecuteComplete) callbacks_.onExecuteComplete(id, f.id, statusResult(f.status));
    return;
  }
  if (auto it = std::find(c.abandoned.begin(), c.abandoned.end(), f.id); it != c.abandoned.end()) {
    c.abandoned.erase(it);  // late: its transaction gave up
    return;
  }
  fail(id,
       std::string(data ? "DATA" : "ACK") + " for txid " + std::to_string(f.id) + ", which no transaction waits for");
}

// Delivers one report by one of two ways: to onHeldAdvise, with the ADVACK left to acknowledge(),
// or to onAdvise, with the ADVACK sent here afterwards.
void Client::Impl::advise(ConversationId id, const Frame& f) {
  Conversation* c = find(id);
  auto loop = c->loops.find(f.name);
  // Data of a loop already stopped (sent before the server saw the stop) is dropped.
  if (loop == c->loops.end()) return;
  // Read before any callback, which may stop the loop and leave the iterator dangling.
  const bool ackWanted = (loop->second & kAdviseAckWanted) != 0;
  // The server did not wait for the acknowledgement of the data before: a peer that
  // floods us with reports is ended before more of them cost any work.
  if (ackWanted && c->held.count(f.name)) return failUnawaited(id, f.name);
  // Inside a wait the data normally goes to onAdvise. But if pump() has put item A on hold and B,
  // also with acknowledgement, arrives during a transaction, B is held too and cannot overtake A.
  if (ackWanted && callbacks_.onHeldAdvise && (waitDepth_ == 0 || !c->held.empty())) {
    // Noted before the callback so that the callback may itself call acknowledge().
    c->held[f.name] = f.id;
    callbacks_.onHeldAdvise(id, f.name, f.text);
    return;
  }
  if (callbacks_.onAdvise) callbacks_.onAdvise(id, f.name, f.text);
  // The callback may have ended the conversation, or the client's other ones.
  c = findOpen(id);
  if (!c || !ackWanted) return;
  if (endedForUnawaited(id, *c, f.name)) return;
  if (send(*c, ackFrame(FrameType::adviseAck, f.id, Status::done), Clock::now() + timeouts_.handshake) ==
      io::Sent::failed)
    end(id, false, {});
}

// Looks at the next frame only, and does so before the ADVACK is sent. No frame, or one of another
// type or item, lets the ADVACK go.
bool Client::Impl::endedForUnawaited(ConversationId id, Conversation& c, const std::string& item) {
  const std::optional<Frame> next = io::peekFrame(c.socket.fd(), buffer_);
  if (!next || next->type != FrameType::adviseData || next->name != item) return false;
  failUnawaited(id, item);
  return true;
}

void Client::Impl::failUnawaited(ConversationId id, const std::string& item) {
  // Noted before the end is queued, so that tellError() finds the item when pump() reports it.
  unawaited_[id] = item;
  fail(id, "ADVDATA " + item + " before the previous one was acknowledged");
}

// Acts once per conversation: later calls find the phase ended and return, so the first reason is
// the one reported. The record itself stays until pump() has told the host.
void Client::Impl::end(ConversationId id, bool protocolError, std::string what) {
  Conversation* c = find(id);
  if (!c || c->phase == Phase::ended) return;
  const bool wasOpen = table_.close(*c, protocolError);
  c->loops.clear();
  c->held.clear();
  if (c->handshake) {
    c->handshake->done = true;
    // Only the handshake learns of a protocol error through its result; transactions get
    // kDisconnected, and the details go to onProtocolError.
    c->handshake->result = protocolError ? kProtocolError : kDisconnected;
  }
  failWaiters(id, kDisconnected);
  // A conversation that never opened is its connect's to report.
  if (wasOpen) table_.queueEnd(id, protocolError, std::move(what), true);
}

void Client::Impl::failWaiters(ConversationId id, int result) {
  for (auto& [txid, w] : waiters_) {
    // A Waiter already done keeps its result: a reply read before the conversation ended still
    // counts, even if its transaction has not yet returned.
    if (w->conversation == id && !w->done) {
      w->done = true;
      w->result = result;
    }
  }
}

void Client::Impl::abandon(ConversationId id, std::uint32_t txid) {
  Conversation* c = findOpen(id);
  if (!c) return;
  // Newest at the back: with 256 listed, one more pushes out the oldest.
  c->abandoned.push_back(txid);
  if (c->abandoned.size() > kMaxAbandoned) c->abandoned.pop_front();
}

Client::Client(std::string service, ClientCallbacks callbacks, Timeouts timeouts, uid_t peerUid)
    : impl_(std::make_unique<Impl>(std::move(service), std::move(callbacks), timeouts, peerUid)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs for deleting it.
Client::~Client() = default;

const std::string& Client::service() const { return impl_->service_; }
const Timeouts& Client::timeouts() const { return impl_->timeouts_; }
void Client::setTimeouts(const Timeouts& timeouts) { impl_->timeouts_ = timeouts; }

int Client::connect(const std::string& topic, ConversationId& out) { return impl_->connect(topic, out); }

int Client::poke(ConversationId conversation, std::string_view item, std::string_view text) {
  // The 0 is a placeholder; transact() puts in the real txid.
  return impl_->transact(conversation, transactionFrame(FrameType::poke, 0, item, text), impl_->timeouts_.poke,
                         nullptr);
}

int Client::execute(ConversationId conversation, std::string_view command) {
  return impl_->transact(conversation, transactionFrame(FrameType::execute, 0, {}, command), impl_->timeouts_.execute,
                         nullptr);
}

int Client::executeAsync(ConversationId conversation, std::string_view command, std::uint32_t* txid) {
  return impl_->executeAsync(conversation, command, txid);
}

int Client::adviseStart(ConversationId conversation, std::string_view item, std::uint8_t flags) {
  return impl_->adviseStart(conversation, item, flags);
}

int Client::adviseStop(ConversationId conversation, std::string_view item) {
  return impl_->adviseStop(conversation, item);
}

int Client::request(ConversationId conversation, std::string_view item, std::string& out) {
  // `out` is written only when the result is kDone.
  return impl_->transact(conversation, transactionFrame(FrameType::request, 0, item), impl_->timeouts_.request, &out);
}

int Client::acknowledge(ConversationId conversation, std::string_view item) {
  return impl_->acknowledge(conversation, item);
}

void Client::disconnect(ConversationId conversation) { impl_->disconnect(conversation); }
bool Client::isConnected(ConversationId conversation) const { return impl_->isConnected(conversation); }
std::vector<int> Client::descriptors() const { return impl_->descriptors(); }
void Client::pump() { impl_->pump(); }

}  // namespace zeq::dde
