/*
 * Carries DDE frames over non-blocking Unix sequenced-packet sockets, where one packet holds
 * exactly one frame. Incoming data passes from the kernel through receivePacket into the caller's
 * buffer, and receiveFrame decodes it there, turning each outcome into frame, nothing, ended or
 * broken. Reads never wait; sendPacket waits in pollUntil and connectTo sleeps between tries, both
 * bounded by the caller's deadline. The functions share no state, so the descriptor and buffer
 * belong to the caller throughout.
 */
#include "platform/dde/socket_io.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <thread>

#include "platform/dde/frame.hpp"
#include "platform/dde/results.hpp"

namespace zeq::dde::io {

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far; clearing the other side next leaves a single owner, so
    // the number is not closed twice.
    reset(other.fd_);
    other.fd_ = -1;
  }
  return *this;
}

void Socket::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int remainingMs(Deadline deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // With 0.3 ms left this gives 1; truncating to 0 would make poll() return at once and pollUntil
  // report the deadline too early.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 1'000'000 ? 1'000'000 : static_cast<int>(ms);
}

int pollUntil(std::vector<pollfd>& fds, Deadline deadline) {
  for (;;) {
    for (pollfd& p : fds) p.revents = 0;
    const int n = ::poll(fds.data(), fds.size(), remainingMs(deadline));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

int newSocket(Socket& out) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  out.reset(fd);
  return 0;
}

int connectTo(const std::string& path, Socket& out, Deadline deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The equal case is refused too, because the copy below needs one more byte for the terminating
  // zero.
  if (path.size() >= sizeof(address.sun_path)) return kPathTooLong;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A local owner closes the descriptor on each early return, and `out` keeps what it held until
  // the connection stands.
  Socket s;
  if (newSocket(s) != 0) return kSocketFailed;
  for (;;) {
    // EISCONN on a retry means that an earlier attempt went through, so it counts as success.
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 || errno == EISCONN) break;
    if (errno == EINTR) continue;
    if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTSOCK) return kNoServer;
    if (errno != EAGAIN) return kSocketFailed;
    // The server's queue of connections is full: poll() cannot wait for room on a Unix
    // socket, so try again shortly.
    if (Clock::now() >= deadline) return kTimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out = std::move(s);
  return kDone;
}

bool peerUidIs(int fd, uid_t uid) {
  ucred cred{};
  socklen_t size = sizeof(cred);
  // Credentials that cannot be read count as a mismatch.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred)) return false;
  return cred.uid == uid;
}

Sent sendPacket(int fd, std::span<const std::uint8_t> packet, Deadline deadline) {
  for (;;) {
    const ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n) == packet.size() ? Sent::sent : Sent::failed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::failed;
    std::vector<pollfd> fds{{fd, POLLOUT, 0}};
    // Readiness only leads to another send, which may find the queue full again; the same deadline
    // bounds all rounds.
    const int ready = pollUntil(fds, deadline);
    if (ready < 0) return Sent::failed;
    if (ready == 0) return Sent::timedOut;
  }
}

Received receivePacket(int fd, std::vector<std::uint8_t>& buffer) {
  buffer.resize(kMaxFrameSize);
  for (;;) {
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // recvmsg reports in msg_flags whether the packet was cut to fit the buffer, which the byte
    // count alone would not show.
    const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer.clear();
      return errno == EAGAIN || errno == EWOULDBLOCK ? Received::nothing : Received::ended;
    }
    if (message.msg_flags & MSG_TRUNC) {
      buffer.clear();
      return Received::tooLong;
    }
    buffer.resize(static_cast<std::size_t>(n));
    if (n > 0) return Received::packet;
    // 0 bytes: an empty packet, or the end. At the end the socket reads as hung up.
    pollfd p{fd, POLLRDHUP, 0};
    while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
    }
    return (p.revents & (POLLRDHUP | POLLHUP)) != 0 ? Received::ended : Received::packet;
  }
}

std::optional<Frame> peekFrame(int fd, std::vector<std::uint8_t>& buffer) {
  buffer.resize(kMaxFrameSize);
  ssize_t n = 0;
  do {
    n = ::recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
  } while (n < 0 && errno == EINTR);
  // MSG_TRUNC makes recv return the packet's real length, so an oversized one shows as n above the
  // buffer size. Zero covers both an empty packet and the end.
  if (n <= 0 || static_cast<std::size_t>(n) > buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  std::string error;
  return decodeFrame(buffer, error);
}

Incoming receiveFrame(int fd, std::vector<std::uint8_t>& buffer, Frame& out, std::string& error) {
  switch (receivePacket(fd, buffer)) {
    case Received::nothing: return Incoming::nothing;
    case Received::ended: return Incoming::ended;
    case Received::tooLong: error = "a packet over 65536 bytes"; return Incoming::broken;
    case Received::packet: break;
  }
  // `out` is assigned only after a successful decode, so on every other result it is unchanged.
  std::optional<Frame> frame = decodeFrame(buffer, error);
  if (!frame) return Incoming::broken;
  out = std::move(*frame);
  return Incoming::frame;
}

// The number stays taken until its owner closes it, so no newly opened descriptor can receive it
// meanwhile.
void shutDown(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace zeq::dde::io
