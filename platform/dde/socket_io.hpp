#pragma once
// The socket calls under both sides of the DDE layer (its own, not for callers): every
// descriptor close-on-exec and non-blocking, EINTR retried, sends without SIGPIPE, waits
// on monotonic deadlines.

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dde/frame.hpp"

namespace zeq::dde::io {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A descriptor closed when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { reset(); }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Milliseconds left until the deadline, rounded up (0 once it has passed), for poll().
int remainingMs(Deadline deadline);

// poll() until something is ready or the deadline passes (EINTR retried with the time
// left): the number ready, 0 at the deadline, -1 on an error.
int pollUntil(std::vector<pollfd>& fds, Deadline deadline);

// A new SOCK_SEQPACKET socket: 0 or -1.
int newSocket(Socket& out);

// Connects to the socket at `path`: 0; kNoServer when nothing listens there; kTimedOut
// when its queue stays full until the deadline; kSocketFailed.
int connectTo(const std::string& path, Socket& out, Deadline deadline);

// Whether the peer of a connected socket runs as `uid` (SO_PEERCRED).
bool peerUidIs(int fd, uid_t uid);

enum class Sent { sent, timedOut, failed };
// One packet, waiting for room until the deadline (a deadline already passed: no wait).
Sent sendPacket(int fd, std::span<const std::uint8_t> packet, Deadline deadline);

enum class Received { packet, nothing, ended, tooLong };
// The next packet into `buffer` (resized to it) without waiting. An empty packet is a
// packet; the end of the connection is `ended`.
Received receivePacket(int fd, std::vector<std::uint8_t>& buffer);

// The next packet's frame without taking it from the socket and without waiting; none
// when nothing is there or it is not exactly one frame (its reading will say so).
std::optional<Frame> peekFrame(int fd, std::vector<std::uint8_t>& buffer);

enum class Incoming { frame, nothing, ended, broken };
// The next frame without waiting: `broken` with `error` saying why for a packet that is
// not exactly one frame.
Incoming receiveFrame(int fd, std::vector<std::uint8_t>& buffer, Frame& out, std::string& error);

// Reads one frame of conversation `id` and hands it on to its side: side.dispatch(id,
// frame), or side.end(id, false, {}) at the end of the connection, or side.fail(id, why)
// for a packet that is not one frame. False when nothing was there.
template <class Side>
bool readOneFrame(Side& side, std::uint32_t id, int fd, std::vector<std::uint8_t>& buffer) {
  Frame frame;
  std::string error;
  switch (receiveFrame(fd, buffer, frame, error)) {
    case Incoming::nothing: return false;
    case Incoming::ended: side.end(id, false, {}); return false;
    case Incoming::broken: side.fail(id, std::move(error)); return false;
    case Incoming::frame: break;
  }
  side.dispatch(id, frame);
  return true;
}

// Ends both directions at once: the peer reads the end, and the descriptor stays readable
// (at its end) until it is closed.
void shutDown(int fd);

}  // namespace zeq::dde::io
