#pragma once
// What the DDE tests share: a private runtime folder for both sides, a server pumped on a
// thread of its own, peers written by hand that send any bytes, and pumping until
// something has happened. The limits here are backstops against a hang; they time nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dde/client.hpp"
#include "platform/dde/frame.hpp"
#include "platform/dde/rendezvous.hpp"
#include "platform/dde/results.hpp"
#include "platform/dde/server.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::dde_testing {

using namespace std::chrono_literals;
using dde::ConversationId;

inline const std::string kService = "VAZI2000";
inline constexpr auto kBackstop = 20s;

// Waits long enough never to run out where an answer is expected: those waits end when
// the answer comes.
inline dde::Timeouts patientTimeouts() { return {20s, 20s, 20s, 20s, 20s}; }

// Every socket of both sides below a runtime folder of the test's own.
class DdeTest : public ::testing::Test {
 protected:
  DdeTest() { ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1); }

  testing_support::ScratchDir dir{"zeq-dde"};
  testing_support::EnvGuard env{"XDG_RUNTIME_DIR"};
  std::string runtime = dir.path();
};

// What both sides saw, in order, from any thread.
class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// Pumps `pumped` whenever one of its descriptors is readable until `done` holds; false
// when it still does not after the backstop.
template <class Pumped>
bool pumpUntil(Pumped& pumped, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kBackstop;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::vector<pollfd> fds;
    for (int fd : pumped.descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 20);
    pumped.pump();
  }
  return true;
}

// Waits (on this thread, pumping nothing) until another thread has done something; false
// when it still has not after the backstop.
inline bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kBackstop;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A server in a child process: `serve` runs there, writes a byte to the descriptor it is
// given once it listens, and ends with _exit. The parent learns whether that byte came,
// and keeps its end of the pipe open (`parentEnd`) for as long as it likes: its closing
// can tell the child to end.
struct ChildServer {
  pid_t pid = -1;
  int parentEnd = -1;
  bool started = false;
};
inline ChildServer startChildServer(const std::function<void(int ready)>& serve) {
  ChildServer c;
  int ready[2];
  if (::pipe(ready) != 0) return c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::close(ready[0]);
    serve(ready[1]);
    ::_exit(1);
  }
  ::close(ready[1]);
  c.parentEnd = ready[0];
  char byte = 0;
  c.started = c.pid > 0 && ::read(ready[0], &byte, 1) == 1;
  return c;
}

// Whether a descriptor has something to read now.
inline bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// A server listening on the test thread's service and pumped on a thread of its own. Its
// callbacks run on that thread; they reach the server through server(). The test
// thread hands it work with call() (waiting for it) and after() (later, not waiting).
class ServerThread {
 public:
  ServerThread() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) ADD_FAILURE() << "pipe2";
  }
  ~ServerThread() {
    stop();
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // Listens before it returns, so that a client may connect at once.
  int start(dde::ServerCallbacks callbacks, dde::ServerOptions options = {}, const std::string& service = kService) {
    server_ = std::make_unique<dde::Server>(std::move(callbacks), options);
    const int rc = server_->listen(service);
    if (rc == dde::kDone) thread_ = std::thread([this] { run(); });
    return rc;
  }
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    release();
    wake();
    thread_.join();
    server_.reset();
  }

  // Only on the server's thread: in its callbacks and in the work handed to it.
  dde::Server& server() { return *server_; }

  void call(std::function<void(dde::Server&)> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    after(0ms, [work = std::move(work), done](dde::Server& s) {
      work(s);
      done->set_value();
    });
    if (finished.wait_for(kBackstop) != std::future_status::ready) ADD_FAILURE() << "the server thread is stuck";
  }
  // Stops the server's thread between two rounds until release(): what arrives
  // meanwhile waits unread.
  void hold() {
    {
      std::lock_guard lock(mutex_);
      held_ = true;
    }
    after(0ms, [this](dde::Server&) {
      std::unique_lock lock(mutex_);
      holding_ = true;
      released_.notify_all();
      released_.wait(lock, [this] { return !held_; });
      holding_ = false;
    });
    std::unique_lock lock(mutex_);
    if (!released_.wait_for(lock, kBackstop, [this] { return holding_; })) ADD_FAILURE() << "not held";
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }

  void after(std::chrono::milliseconds delay, std::function<void(dde::Server&)> work) {
    {
      std::lock_guard lock(mutex_);
      work_.push_back({std::chrono::steady_clock::now() + delay, std::move(work)});
    }
    wake();
  }

 private:
  struct Work {
    std::chrono::steady_clock::time_point due;
    std::function<void(dde::Server&)> run;
  };

  void wake() { (void)!::write(wake_[1], "w", 1); }

  void run() {
    for (;;) {
      std::vector<Work> due;
      int timeout = 50;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        const auto now = std::chrono::steady_clock::now();
        for (auto it = work_.begin(); it != work_.end();) {
          if (it->due <= now) {
            due.push_back(std::move(*it));
            it = work_.erase(it);
          } else {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count();
            timeout = std::min(timeout, static_cast<int>(left));
            ++it;
          }
        }
      }
      for (Work& w : due) w.run(*server_);
      if (!due.empty()) timeout = 0;
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
      for (int fd : server_->descriptors()) fds.push_back({fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), timeout);
      char buffer[64];
      while (::read(wake_[0], buffer, sizeof buffer) > 0) {
      }
      server_->pump();
    }
  }

  std::unique_ptr<dde::Server> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Work> work_;
  bool stopping_ = false;
  bool held_ = false;
  bool holding_ = false;
  std::condition_variable released_;
  int wake_[2] = {-1, -1};
};

// A descriptor closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

inline sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
  return a;
}

inline std::string servicePath(const std::string& service = kService) {
  std::string path;
  EXPECT_EQ(dde::serviceSocketPath(service, path), dde::kDone);
  return path;
}

// A listening socket made by hand at a service's path (the folder made as the layer makes it).
inline Fd listenByHand(const std::string& service = kService) {
  const std::string path = servicePath(service);
  ::unlink(path.c_str());  // left by the one before
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  const sockaddr_un a = socketAddress(path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.get(), 8) != 0)
    ADD_FAILURE() << "bind or listen: " << std::strerror(errno);
  return fd;
}

// A connection made by hand, without any check of the peer.
inline Fd connectByHand(const std::string& path) {
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  const sockaddr_un a = socketAddress(path);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fd.close();
  return fd;
}

inline std::vector<std::uint8_t> bytesOf(const dde::Frame& frame) { return dde::encodeFrame(frame); }

inline void sendBytes(int fd, const std::vector<std::uint8_t>& packet) {
  ASSERT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()))
      << std::strerror(errno);
}

// One packet read within the backstop: `packet`, or `end` of the connection, or `nothing`.
struct RawRead {
  enum Kind { packet, end, nothing } kind = nothing;
  std::vector<std::uint8_t> bytes;
  std::optional<dde::Frame> frame() const {
    std::string error;
    return dde::decodeFrame(bytes, error);
  }
};
inline RawRead readPacket(int fd, std::chrono::milliseconds limit = kBackstop) {
  RawRead r;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return r;
  r.bytes.resize(dde::kMaxFrameSize + 1);
  const ssize_t n = ::recv(fd, r.bytes.data(), r.bytes.size(), 0);
  if (n <= 0 && (n < 0 || (p.revents & POLLHUP))) {
    r.kind = RawRead::end;
    r.bytes.clear();
    return r;
  }
  r.bytes.resize(static_cast<std::size_t>(n));
  r.kind = RawRead::packet;
  return r;
}

// The frame types a raw peer reads until the end of its connection.
inline std::vector<dde::FrameType> framesUntilEnd(int fd) {
  std::vector<dde::FrameType> out;
  for (;;) {
    RawRead r = readPacket(fd);
    if (r.kind != RawRead::packet) break;
    if (auto f = r.frame()) out.push_back(f->type);
  }
  return out;
}

// A server by hand: accepts `count` clients and answers each one's CONNECT, on a thread,
// then gives the connections to the test, which sends them whatever bytes it likes.
class HandServer {
 public:
  explicit HandServer(int count = 1) : listener_(listenByHand()) {
    thread_ = std::thread([this, count] {
      for (int i = 0; i < count; ++i) {
        pollfd p{listener_.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kBackstop).count())) != 1) return;
        Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        RawRead connect = readPacket(peer.get());
        if (connect.kind == RawRead::packet) sendBytes(peer.get(), bytesOf(dde::bareFrame(dde::FrameType::connected)));
        peers_.push_back(std::move(peer));
      }
    });
  }
  ~HandServer() {
    if (thread_.joinable()) thread_.join();
  }
  // The accepted connections, once the client has connected them all.
  std::vector<Fd>& peers() {
    if (thread_.joinable()) thread_.join();
    return peers_;
  }

 private:
  Fd listener_;
  std::thread thread_;
  std::vector<Fd> peers_;
};

}  // namespace zeq::dde_testing
