/*
 * Runs the server side of DDE conversations over Unix sockets, without a thread of its own: the
 * host calls pump(), which accepts clients, reads their frames and then tells the ends that were
 * queued. A frame goes from readOne through dispatch to a callback, whose Answer is sent back at
 * once or, when it is `later`, waits in `pending` for ack() or sendData(). Advise data goes the
 * other way, from postAdvise, and is held back while an ADVACK is awaited. Callbacks may call back
 * into the server, so a conversation is looked up again by its id after each of them.
 */
#include "platform/dde/server.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "platform/dde/conversation_table.hpp"
#include "platform/dde/rendezvous.hpp"
#include "platform/dde/socket_io.hpp"

namespace zeq::dde {

namespace {

constexpr int kBacklog = 16;
// Connections accepted and frames read per conversation in one pump(); the rest waits
// for the next round.
constexpr int kAcceptsPerPump = 16;
// With 100 frames waiting, a conversation gets 64 read now and 36 in the next round, so one busy
// client cannot starve the others.
constexpr int kFramesPerPump = 64;

using io::Clock;
using io::Phase;

// Answer::later would fall into the default and become a refusal, so answer() takes it out
// beforehand.
Status answerStatus(Answer a) {
  switch (a) {
    case Answer::done: return Status::done;
    case Answer::busy: return Status::busy;
    default: return Status::refused;
  }
}

// A socket file of this user, by lstat: a link is no socket.
bool isOurSocketFile(const struct stat& st) { return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid(); }

}  // namespace

// Pointers to a Conversation survive end(), which only marks it ended, but not disconnect(), which
// erases it at once, nor the telling of its end in pump().
class Server::Impl {
 public:
  Impl(ServerCallbacks callbacks, ServerOptions options) : callbacks_(std::move(callbacks)), options_(options) {}
  ~Impl();

  int listen(const std::string& service);
  void pump();
  std::vector<int> descriptors() const;
  int ack(ConversationId id, std::uint32_t txid, Status status);
  int sendData(ConversationId id, std::uint32_t txid, std::string_view text);
  int postAdvise(ConversationId id, std::string_view item, std::string_view text);
  std::size_t heldAdvise(ConversationId id, std::string_view item) const;
  void disconnect(ConversationId id);
  // False during onConnect too, since the phase turns to open only after CONNECTED has been sent.
  bool isConnected(ConversationId id) const { return table_.findOpen(id) != nullptr; }
  std::string topic(ConversationId id) const {
    const Conversation* c = table_.findOpen(id);
    return c ? c->topic : std::string();
  }
  std::vector<ConversationId> conversations() const {
    std::vector<ConversationId> out;
    for (const auto& [id, c] : table_.all()) {
      if (c.phase == Phase::open) out.push_back(id);
    }
    return out;
  }

  // Empty until listen() succeeds; Server::socketPath() returns a reference to this very string.
  std::string path_;

 private:
  template <class Side>
  friend bool io::readOneFrame(Side& side, std::uint32_t id, int fd, std::vector<std::uint8_t>& buffer);

  struct Loop {
    std::uint8_t flags = 0;
    std::uint32_t outstanding = 0;  // the seq whose ADVACK is awaited, 0 none
    // Data posted while `outstanding` is not 0; one entry is sent for an ADVACK. The queue has no
    // bound here, and heldAdvise() lets the host watch its length.
    std::deque<std::string> held;
  };
  // A transaction whose callback answered later.
  struct Pending {
    // Kept so that a later ack() can still start or stop the loop, and so that a REQUEST is told
    // from the other transactions.
    FrameType type = FrameType::execute;
    std::string item;
    std::uint8_t flags = 0;
  };
  struct Conversation {
    io::Socket socket;
    io::Phase phase = io::Phase::opening;  // opening: until its CONNECT
    std::string topic;
    std::map<std::string, Loop, std::less<>> loops;
    std::map<std::uint32_t, Pending> pending;
    // Outlives its loop: an ADVACK arriving after ADVSTOP is still recognised and is no protocol
    // error.
    std::map<std::uint32_t, std::string> unacknowledged;  // advise seq -> its item
  };
  Conversation* find(ConversationId id) { return table_.find(id); }
  Conversation* findOpen(ConversationId id) { return table_.findOpen(id); }

  int send(ConversationId id, const Frame& frame);
  void acceptWaiting();
  bool readOne(ConversationId id);
  void dispatch(ConversationId id, const Frame& f);
  void transaction(ConversationId id, const Frame& f);
  void answer(ConversationId id, const Frame& f, Answer a, const std::string& text);
  void settled(Conversation& c, const Pending& p, Status status);
  void adviseAck(ConversationId id, const Frame& f);
  int sendAdvise(ConversationId id, Conversation& c, const std::string& item, Loop& loop, const std::string& text);
  // For a peer that broke the protocol: it gets a TERMINATE, and `what` reaches onProtocolError in
  // pump().
  void fail(ConversationId id, std::string what) { end(id, true, std::move(what)); }
  void end(ConversationId id, bool protocolError, std::string what);

  ServerCallbacks callbacks_;
  ServerOptions options_;
  io::Socket listener_;
  // Device and inode of the socket file as bound, by which the destructor knows its own file
  // again.
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  io::ConversationTable<Conversation> table_;
  std::vector<std::uint8_t> buffer_;
  // One counter for all conversations, so a single client may see gaps in its numbers.
  std::uint32_t lastSeq_ = 0;
  // Makes a pump() called from inside a callback return at once instead of reading frames within a
  // frame.
  bool pumping_ = false;
};

// Open conversations get a TERMINATE, but no callback is run, not even for ends still queued.
Server::Impl::~Impl() {
  table_.terminateAll();
  if (!listener_.isOpen()) return;
  listener_.reset();
  // Only the socket this server bound: another server may have replaced it since.
  struct stat st{};
  if (::lstat(path_.c_str(), &st) == 0 && isOurSocketFile(st) && st.st_dev == socketDevice_ &&
      st.st_ino == socketInode_)
    ::unlink(path_.c_str());
}

// Takes the service's socket path and starts listening. The members are set only at the end, so
// after a failure the server is as before and listen() can be tried again.
int Server::Impl::listen(const std::string& service) {
  if (listener_.isOpen()) return kServiceInUse;
  std::string path;
  if (int rc = serviceSocketPath(service, path); rc != kDone) return rc;
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!isOurSocketFile(st)) return kNameTaken;
    io::Socket probe;
    // The deadline is now, so the probe does not wait. A time-out counts as a live server; only
    // kNoServer lets the old file be removed.
    const int rc = io::connectTo(path, probe, Clock::now());
    if (rc == kDone || rc == kTimedOut) return kServiceInUse;
    if (rc != kNoServer) return kSocketFailed;
    // Left by a server that has gone: nothing answers there.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return kNameTaken;
  } else if (errno != ENOENT) {
    return kNameTaken;
  }

  io::Socket s;
  if (io::newSocket(s) != 0) return kSocketFailed;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy with its NUL fits because serviceSocketPath refuses longer paths.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // The name can be taken again between the check above and this call; bind then reports it as in
  // use and replaces nothing.
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return errno == EADDRINUSE ? kServiceInUse : kSocketFailed;
  // The file is looked up after bind, which creates it, to learn the identity the destructor
  // compares.
  if (::lstat(path.c_str(), &st) != 0 || ::listen(s.fd(), kBacklog) != 0) {
    ::unlink(path.c_str());
    return kSocketFailed;
  }
  socketDevice_ = st.st_dev;
  socketInode_ = st.st_ino;
  listener_ = std::move(s);
  path_ = std::move(path);
  return kDone;
}

// The set changes as clients come and go, so a host that polls these should ask anew for each
// round.
std::vector<int> Server::Impl::descriptors() const {
  std::vector<int> out;
  if (listener_.isOpen()) out.push_back(listener_.fd());
  for (int fd : table_.descriptors()) out.push_back(fd);
  return out;
}

// Accepting comes first, so a new client's CONNECT can be read in the same round. The ends are
// told last, after the reading loop, because telling them erases conversations.
void Server::Impl::pump() {
  if (pumping_) return;
  pumping_ = true;
  acceptWaiting();
  // live() returns a copy of the ids, so callbacks may drop conversations during the loop; readOne
  // then finds nothing and returns false.
  for (ConversationId id : table_.live()) {
    for (int n = 0; n < kFramesPerPump && readOne(id); ++n) {
    }
  }
  table_.tell(callbacks_.onProtocolError, callbacks_.onDisconnect);
  pumping_ = false;
}

void Server::Impl::acceptWaiting() {
  if (!listener_.isOpen()) return;
  for (int n = 0; n < kAcceptsPerPump; ++n) {
    const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // An interrupted call or a client that gave up uses one of the tries, and the loop goes on;
      // other errors, an empty queue among them, end the round.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    io::Socket s(fd);
    // A client of another user is closed before it can say anything.
    if (!io::peerUidIs(fd, options_.peerUid)) continue;
    table_.add(std::move(s));
  }
}

// Works while opening as well, as CONNECTED and REFUSED need. A frame over its bound leaves the
// conversation as it was, but a failed or timed-out send ends it.
int Server::Impl::send(ConversationId id, const Frame& frame) {
  Conversation* c = find(id);
  if (!c || c->phase == Phase::ended) return kNotConnected;
  const std::vector<std::uint8_t> packet = encodeFrame(frame);
  if (packet.empty()) return kFieldTooLong;
  if (io::sendPacket(c->socket.fd(), packet, Clock::now() + options_.sendTimeout) == io::Sent::sent) return kDone;
  end(id, false, {});
  return kDisconnected;
}

// The phase is tested before every frame, because an ended conversation stays in the table with
// its descriptor until its end is told.
bool Server::Impl::readOne(ConversationId id) {
  Conversation* c = find(id);
  if (!c || c->phase == Phase::ended) return false;
  return io::readOneFrame(*this, id, c->socket.fd(), buffer_);
}

// Judges a decoded frame by its direction and by the conversation's phase before any callback sees
// it. While opening, only CONNECT and TERMINATE are accepted.
void Server::Impl::dispatch(ConversationId id, const Frame& f) {
  Conversation* c = find(id);
  const std::string name = frameTypeName(static_cast<std::uint8_t>(f.type));
  if (!sentByClient(f.type)) return fail(id, "a server's frame " + name);
  if (f.type == FrameType::terminate) return end(id, false, {});
  if (c->phase == Phase::opening) {
    if (f.type != FrameType::connect) return fail(id, name + " before CONNECT");
    c->topic = f.name;
    // Without an onConnect callback every topic is refused.
    const bool served = callbacks_.onConnect && callbacks_.onConnect(id, f.name);
    // The callback may have called disconnect(), which removes the entry.
    if (!find(id)) return;
    if (!served) {
      (void)send(id, bareFrame(FrameType::refused));
      return end(id, false, {});
    }
    // A failed send has already marked the conversation ended, and opening it here regardless
    // would revive it. The lookup cannot fail, since send() does not erase.
    if (send(id, bareFrame(FrameType::connected)) == kDone) find(id)->phase = Phase::open;
    return;
  }
  if (f.type == FrameType::connect) return fail(id, "a second CONNECT");
  if (f.type == FrameType::adviseAck) return adviseAck(id, f);
  transaction(id, f);
}

void Server::Impl::transaction(ConversationId id, const Frame& f) {
  // A transaction whose callback is not set is answered with a refusal, so the client still gets
  // its reply.
  Answer a = Answer::refused;
  std::string text;
  switch (f.type) {
    case FrameType::poke:
      if (callbacks_.onPoke) a = callbacks_.onPoke(id, f.id, f.name, f.text);
      break;
    case FrameType::execute:
      if (callbacks_.onExecute) a = callbacks_.onExecute(id, f.id, f.text);
      break;
    case FrameType::adviseStart:
      if (callbacks_.onAdviseStart) a = callbacks_.onAdviseStart(id, f.id, f.name, f.flags);
      break;
    case FrameType::adviseStop:
      if (callbacks_.onAdviseStop) a = callbacks_.onAdviseStop(id, f.id, f.name);
      break;
    case FrameType::request:
      if (callbacks_.onRequest) a = callbacks_.onRequest(id, f.id, f.name, text);
      break;
    default: break;
  }
  answer(id, f, a, text);
}

// Sends what a callback answered, or files the transaction under its txid when the answer comes
// later. A REQUEST that is done gets DATA in place of an ACK.
void Server::Impl::answer(ConversationId id, const Frame& f, Answer a, const std::string& text) {
  Conversation* c = findOpen(id);
  if (!c) return;  // the callback ended it
  Pending p{f.type, f.name, f.flags};
  if (a == Answer::later) {
    c->pending[f.id] = std::move(p);
    return;
  }
  const Status status = answerStatus(a);
  settled(*c, p, status);
  if (f.type == FrameType::request && status == Status::done) {
    // An answer too long for a frame is a refusal, not a silence the client waits out.
    if (send(id, dataFrame(f.id, text)) == kFieldTooLong)
      (void)send(id, ackFrame(FrameType::ack, f.id, Status::refused));
    return;
  }
  (void)send(id, ackFrame(FrameType::ack, f.id, status));
}

// What an answer changes: the advise loops.
void Server::Impl::settled(Conversation& c, const Pending& p, Status status) {
  if (status != Status::done) return;
  // A repeated ADVSTART changes only the flags; held data and the awaited ADVACK stay with the
  // loop.
  if (p.type == FrameType::adviseStart) c.loops[p.item].flags = p.flags;
  // Data still held for the item goes with the loop and is not sent.
  if (p.type == FrameType::adviseStop) c.loops.erase(p.item);
}

// Answers a transaction left open by Answer::later. It can be answered once: a second call finds
// no entry and gets kNoTransaction.
int Server::Impl::ack(ConversationId id, std::uint32_t txid, Status status) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  auto it = c->pending.find(txid);
  // A REQUEST can be refused or called busy here, but done needs its data, so that goes through
  // sendData() and the entry stays.
  if (it == c->pending.end() || (it->second.type == FrameType::request && status == Status::done))
    return kNoTransaction;
  const Pending p = std::move(it->second);
  c->pending.erase(it);
  settled(*c, p, status);
  return send(id, ackFrame(FrameType::ack, txid, status));
}

int Server::Impl::sendData(ConversationId id, std::uint32_t txid, std::string_view text) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  auto it = c->pending.find(txid);
  if (it == c->pending.end() || it->second.type != FrameType::request) return kNoTransaction;
  const Frame frame = dataFrame(txid, text);
  // Tried before the entry is erased, so after kFieldTooLong the request still waits and can be
  // given a shorter text or a refusal.
  if (encodeFrame(frame).empty()) return kFieldTooLong;
  c->pending.erase(it);
  return send(id, frame);
}

// With acknowledgements wanted, posting A, B and C sends A and holds the other two; the ADVACK for
// A sends B and leaves one held. Without them, each post is sent at once. kDone may thus mean
// held, not sent.
int Server::Impl::postAdvise(ConversationId id, std::string_view item, std::string_view text) {
  Conversation* c = findOpen(id);
  if (!c) return kNotConnected;
  auto it = c->loops.find(item);
  if (it == c->loops.end()) return kNotAdvised;
  Loop& loop = it->second;
  // A loop that is not hot tells that the item changed, without its data.
  std::string data = (loop.flags & kAdviseHot) ? std::string(text) : std::string();
  if (encodeFrame(adviseDataFrame(1, item, data)).empty()) return kFieldTooLong;
  if (loop.outstanding != 0) {
    loop.held.push_back(std::move(data));
    return kDone;
  }
  return sendAdvise(id, *c, it->first, loop, data);
}

int Server::Impl::sendAdvise(ConversationId id, Conversation& c, const std::string& item, Loop& loop,
                             const std::string& text) {
  // After 4294967295 the counter wraps to 0, which means "none awaited" in a loop, so it moves on
  // to 1.
  if (++lastSeq_ == 0) lastSeq_ = 1;
  const std::uint32_t seq = lastSeq_;
  if (loop.flags & kAdviseAckWanted) {
    // Noted before sending; if the send fails, the conversation is over and the entries go with
    // it.
    loop.outstanding = seq;
    c.unacknowledged[seq] = item;
  }
  return send(id, adviseDataFrame(seq, item, text));
}

// Matches an ADVACK to its item, frees the loop and sends one held entry. The status goes only to
// the callback: a busy or refused does not send the data again.
void Server::Impl::adviseAck(ConversationId id, const Frame& f) {
  Conversation* c = find(id);
  auto it = c->unacknowledged.find(f.id);
  if (it == c->unacknowledged.end())
    return fail(id, "ADVACK for advise data " + std::to_string(f.id) + ", which waits for none");
  const std::string item = std::move(it->second);
  c->unacknowledged.erase(it);
  // The number must match: if 5 was sent, the loop stopped and restarted and 6 sent, a late ADVACK
  // for 5 leaves the new loop waiting for 6.
  if (auto loop = c->loops.find(item); loop != c->loops.end() && loop->second.outstanding == f.id)
    loop->second.outstanding = 0;
  if (callbacks_.onAdviseAck) callbacks_.onAdviseAck(id, item, f.id, f.status);
  // The callback may have posted more, stopped the loop or ended the conversation.
  c = findOpen(id);
  if (!c) return;
  auto loop = c->loops.find(item);
  if (loop == c->loops.end() || loop->second.outstanding != 0 || loop->second.held.empty()) return;
  // Taken out of the queue first, so the entry is gone whether or not the send succeeds.
  std::string next = std::move(loop->second.held.front());
  loop->second.held.pop_front();
  (void)sendAdvise(id, *c, loop->first, loop->second, next);
}

// An unknown conversation or item also gives 0, the same as a loop with nothing held.
std::size_t Server::Impl::heldAdvise(ConversationId id, std::string_view item) const {
  const Conversation* c = table_.findOpen(id);
  if (!c) return 0;
  auto it = c->loops.find(item);
  return it == c->loops.end() ? 0 : it->second.held.size();
}

// Allowed inside callbacks; the id is unknown from here on, and onDisconnect is not called for it.
void Server::Impl::disconnect(ConversationId id) { table_.drop(id); }

void Server::Impl::end(ConversationId id, bool protocolError, std::string what) {
  Conversation* c = find(id);
  // Only the first end counts, so a failed send followed by another error queues one disconnect,
  // not two.
  if (!c || c->phase == Phase::ended) return;
  const bool wasOpen = table_.close(*c, protocolError);
  // A conversation whose topic was never accepted ends without a disconnect.
  table_.queueEnd(id, protocolError, std::move(what), wasOpen);
}

Server::Server(ServerCallbacks callbacks, ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(callbacks), options)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Server::~Server() = default;

int Server::listen(const std::string& service) { return impl_->listen(service); }
const std::string& Server::socketPath() const { return impl_->path_; }
void Server::pump() { impl_->pump(); }
std::vector<int> Server::descriptors() const { return impl_->descriptors(); }
int Server::ack(ConversationId conversation, std::uint32_t txid, Status status) {
  return impl_->ack(conversation, txid, status);
}
int Server::sendData(ConversationId conversation, std::uint32_t txid, std::string_view text) {
  return impl_->sendData(conversation, txid, text);
}
int Server::postAdvise(ConversationId conversation, std::string_view item, std::string_view text) {
  return impl_->postAdvise(conversation, item, text);
}
std::size_t Server::heldAdvise(ConversationId conversation, std::string_view item) const {
  return impl_->heldAdvise(conversation, item);
}
void Server::disconnect(ConversationId conversation) { impl_->disconnect(conversation); }
bool Server::isConnected(ConversationId conversation) const { return impl_->isConnected(conversation); }
std::string Server::topic(ConversationId conversation) const { return impl_->topic(conversation); }
std::vector<ConversationId> Server::conversations() const { return impl_->conversations(); }

}  // namespace zeq::dde
