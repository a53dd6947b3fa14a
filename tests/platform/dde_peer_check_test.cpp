// Both sides take a peer only when it runs as the expected user: the client learns
// nothing of a server of another user and tells it no topic, the server closes a client
// of another user before it can ask anything.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/dde_fixture.hpp"

namespace {

using namespace zeq;
using namespace zeq::dde_testing;

constexpr uid_t kNobody = 65534;

using DdePeerCheck = DdeTest;

TEST_F(DdePeerCheck, AClientRefusesAServerOfAnotherUser) {
  EventLog log;
  ServerThread server;
  ASSERT_EQ(server.start({.onConnect =
                              [&](ConversationId, const std::string& topic) {
                                log.add("topic " + topic);
                                return true;
                              },
                          .onProtocolError = [&](ConversationId, const std::string& what) { log.add(what); }}),
            dde::kDone);
  dde::Client client(kService, {}, patientTimeouts(), ::getuid() + 1);
  ConversationId c = 0;
  EXPECT_EQ(client.connect("0000004A", c), dde::kPeerNotOurs);
  EXPECT_TRUE(client.descriptors().empty());

  // The server saw a connection end before it said anything.
  std::size_t open = 1;
  EXPECT_TRUE(eventually([&] {
    server.call([&](dde::Server& s) { open = s.descriptors().size() - 1; });
    return open == 0;
  }));
  EXPECT_EQ(open, 0u);
  EXPECT_TRUE(log.events().empty());
}

TEST_F(DdePeerCheck, AServerRefusesAClientOfAnotherUser) {
  EventLog log;
  ServerThread server;
  dde::ServerOptions options;
  options.peerUid = ::getuid() + 1;
  ASSERT_EQ(server.start({.onConnect =
                              [&](ConversationId, const std::string& topic) {
                                log.add("topic " + topic);
                                return true;
                              }},
                         options),
            dde::kDone);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId c = 0;
  EXPECT_EQ(client.connect("0000004A", c), dde::kDisconnected);
  EXPECT_TRUE(log.events().empty());
}

// As root: a server run by another user in a child process, reached through a link that
// stands at our service's name. The client refuses it; the server refuses a client of ours
// made by hand, which checks nothing itself.
TEST_F(DdePeerCheck, ProcessesOfAnotherUserAreRefusedOnBothSides) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  // The other user's private folder below our runtime folder, which it may pass through.
  ASSERT_EQ(::chmod(runtime.c_str(), 0711), 0);
  const std::string otherFolder = runtime + "/vantorq-" + std::to_string(kNobody);
  ASSERT_EQ(::mkdir(otherFolder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(otherFolder.c_str(), kNobody, kNobody), 0);
  const ChildServer child = startChildServer([&](int ready) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
    int topics = 0;
    dde::Server other({.onConnect = [&](ConversationId, const std::string&) {
      ++topics;
      return true;
    }});
    if (other.listen(kService) != dde::kDone) ::_exit(11);
    (void)!::write(ready, "r", 1);
    // Served until the parent closes its end of the pipe.
    for (;;) {
      std::vector<pollfd> fds{{ready, 0, 0}};
      for (int fd : other.descriptors()) fds.push_back({fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 50);
      other.pump();
      if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    ::_exit(topics == 0 ? 0 : 12);
  });
  ASSERT_GE(child.pid, 0);
  const bool started = child.started;

  if (started) {
    const std::string theirs = otherFolder + "/dde/" + kService;
    const std::string ours = servicePath();
    EXPECT_EQ(::symlink(theirs.c_str(), ours.c_str()), 0);

    dde::Client client(kService, {}, patientTimeouts());
    ConversationId c = 0;
    EXPECT_EQ(client.connect("0000004A", c), dde::kPeerNotOurs);

    Fd byHand = connectByHand(theirs);
    ASSERT_GE(byHand.get(), 0);
    // The server may have closed the connection already: then the send fails.
    const std::vector<std::uint8_t> connect = bytesOf(dde::connectFrame("0000004A"));
    (void)::send(byHand.get(), connect.data(), connect.size(), MSG_NOSIGNAL);
    EXPECT_EQ(readPacket(byHand.get()).kind, RawRead::end);
  }
  ::close(child.parentEnd);
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  ASSERT_TRUE(started) << "the other user's server did not start: " << WEXITSTATUS(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's server was told a topic";
}

}  // namespace
