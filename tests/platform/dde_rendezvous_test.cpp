// Where the sockets live: the service names, the private socket folder, a stale socket
// file, and descriptors that a spawned program does not inherit.

#include "platform/dde/rendezvous.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/temp_folder.hpp"
#include "tests/support/dde_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using namespace zeq;
using namespace zeq::dde_testing;
using testing_support::modeOf;

// The folder name carries the effective user id, so the expected path has to be built at run time.
std::string privateFolder(const std::string& runtime) { return runtime + "/vantorq-" + std::to_string(::geteuid()); }

// A socket file that nothing listens on, as a server that was killed leaves it.
void makeStaleSocket(const std::string& path) {
  // Bind creates the file and listen is never called, so a connect to it is refused. Closing a
  // Unix socket leaves its file behind, which is what makes the file stale.
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  const sockaddr_un a = socketAddress(path);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
}

// The length limit is tested on both sides: 32 characters pass and 33 do not. "." and ".." are
// refused because a path reads them as folders, while "..." is an ordinary file name and passes.
TEST(DdeServiceName, OnlyShortNamesOfLettersDigitsAndThreeMarks) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"VAZI2000", true},
      {"a", true},
      {"zeq_editor-2.0", true},
      {std::string(32, 'x'), true},
      {std::string(33, 'x'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"...", true},
      {"a/b", false},
      {"../VAZI2000", false},
      {"a b", false},
      {"caf\xC3\xA9", false},
      {std::string("a\0b", 3), false},
      {"VAZI*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dde::isValidServiceName(c.name), c.valid);
  }
}

using DdeRendezvous = DdeTest;

// Both sides check the name themselves: no server is running here, yet the client reports a bad
// name and not a missing server.
TEST_F(DdeRendezvous, ARefusedServiceNameReachesNoSocket) {
  dde::Server server({});
  EXPECT_EQ(server.listen("../escape"), dde::kBadServiceName);
  dde::Client client("a/b");
  ConversationId c = 0;
  EXPECT_EQ(client.connect("0000004A", c), dde::kBadServiceName);
  // Appended unchecked to the dde folder, "../escape" would resolve to this path, one level up in
  // the private folder.
  EXPECT_FALSE(std::filesystem::exists(privateFolder(runtime) + "/escape"));
}

TEST_F(DdeRendezvous, TheSocketFolderIsAPrivateFolderInsideThePrivateFolder) {
  // Under umask 022 a folder made with default permissions would come out as 0755, so the 0700
  // seen below must have been asked for. The umask belongs to the whole process, so the result is
  // kept in rc and asserted only after the old mask is back; a failing ASSERT returns at once.
  const mode_t old = ::umask(022);
  std::string path;
  const int rc = dde::serviceSocketPath(kService, path);
  ::umask(old);
  ASSERT_EQ(rc, dde::kDone);
  const std::string folder = privateFolder(runtime) + "/dde";
  EXPECT_EQ(path, folder + "/" + kService);
  EXPECT_EQ(modeOf(folder), 0700u);

  dde::Server server({});
  ASSERT_EQ(server.listen(kService), dde::kDone);
  EXPECT_EQ(server.socketPath(), path);
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

// Whatever stands at the socket folder's name without being a private folder of ours is
// refused by both sides and left as it was.
TEST_F(DdeRendezvous, ASocketFolderThatIsNotPrivateIsRefusedAndLeftAsItIs) {
  // An ASSERT that fails inside plant leaves only the lambda, not the test. The lstat after the
  // call stops the test if nothing was planted.
  struct Case {
    const char* what;
    bool needsRoot;
    void (*plant)(const std::string& folder, const std::string& scratch);
  };
  const Case cases[] = {
      {"open to the group and others", false,
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         // The umask trims the mode given to mkdir but not the one given to chmod, so the folder
         // is 0755 under any umask.
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
       }},
      {"a link to a private folder", false,
       [](const std::string& folder, const std::string& scratch) {
         // The target is itself a 0700 folder of ours, so the link is the only ground for refusal.
         // A check that followed links would accept it.
         const std::string target = scratch + "/elsewhere";
         ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
         ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
       }},
      {"a regular file", false,
       [](const std::string& folder, const std::string&) { testing_support::writeFile(folder, "x"); }},
      {"another user's folder", true,
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         // The mode stays 0700 and only the owner differs. Giving a folder away takes root, hence
         // needsRoot.
         ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    testing_support::ScratchDir scratch("zeq-dde-folder");
    ::setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    std::string base;
    // The parent is made the regular way first, so the planted dde entry is the only thing out of
    // order.
    ASSERT_EQ(files::privateTempFolder(base), 0);
    const std::string folder = base + "/dde";
    c.plant(folder, scratch.path());
    struct stat before{};
    ASSERT_EQ(::lstat(folder.c_str(), &before), 0);

    std::string path;
    EXPECT_EQ(dde::serviceSocketPath(kService, path), dde::kFolderRefused);
    dde::Server server({});
    EXPECT_EQ(server.listen(kService), dde::kFolderRefused);
    dde::Client client(kService);
    ConversationId id = 0;
    EXPECT_EQ(client.connect("0000004A", id), dde::kFolderRefused);

    struct stat after{};
    ASSERT_EQ(::lstat(folder.c_str(), &after), 0);
    // Equal mode and owner show that the folder was not quietly repaired with chmod or chown
    // before being refused.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // In the link case this path leads through the link, so it also shows that no socket was made
    // in the target folder.
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + kService));
  }
}

TEST_F(DdeRendezvous, ASocketPathTooLongForASocketAddressFailsClearly) {
  // A runtime folder of 88 bytes: "<it>/vantorq-0/dde/VAZI2000" needs 111 bytes with its
  // NUL, a one-letter name 104.
  ASSERT_LT(runtime.size(), 80u);
  // Whatever the length of runtime, the slash and the padding bring the total to 88: 30 bytes give
  // 30 + 1 + 57. The assertion above keeps the unsigned subtraction from wrapping to a huge count.
  const std::string deep = runtime + "/" + std::string(87 - runtime.size(), 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  std::string path;
  EXPECT_EQ(dde::serviceSocketPath(kService, path), dde::kPathTooLong);
  dde::Server server({});
  EXPECT_EQ(server.listen(kService), dde::kPathTooLong);
  dde::Client client(kService);
  ConversationId id = 0;
  EXPECT_EQ(client.connect("0000004A", id), dde::kPathTooLong);
  // A Linux socket address holds 108 path bytes; the closing NUL leaves 107 for the path.
  EXPECT_NE(dde::resultText(dde::kPathTooLong).find("107 bytes"), std::string::npos);
  // A shorter name still fits.
  EXPECT_EQ(dde::serviceSocketPath("v", path), dde::kDone);
}

// A socket file whose server has gone is replaced; anything else at the name is left as
// it is and the new server does not listen.
TEST_F(DdeRendezvous, AStaleSocketIsReplacedOnlyWhenItIsOurs) {
  struct Case {
    const char* what;
    bool needsRoot;
    int expected;
    void (*plant)(const std::string& path, const std::string& scratch);
  };
  const Case cases[] = {
      {"a socket of ours that nobody listens on", false, dde::kDone,
       [](const std::string& path, const std::string&) { makeStaleSocket(path); }},
      {"a regular file", false, dde::kNameTaken,
       [](const std::string& path, const std::string&) { testing_support::writeFile(path, "keep"); }},
      {"a link to a stale socket", false, dde::kNameTaken,
       [](const std::string& path, const std::string& scratch) {
         const std::string target = scratch + "/stale";
         // The link leads to a socket that would be replaced if it stood at the name itself, so
         // the result depends on looking at the link and not through it.
         makeStaleSocket(target);
         ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
       }},
      {"another user's stale socket", true, dde::kNameTaken,
       [](const std::string& path, const std::string&) {
         makeStaleSocket(path);
         ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    testing_support::ScratchDir scratch("zeq-dde-stale");
    ::setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    // Asked for only after XDG_RUNTIME_DIR has changed, because the socket path depends on it.
    const std::string path = servicePath();
    c.plant(path, scratch.path());
    struct stat before{};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    dde::Server server({.onConnect = [](ConversationId, const std::string&) { return true; }});
    EXPECT_EQ(server.listen(kService), c.expected);
    struct stat after{};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    if (c.expected == dde::kDone) {
      // The stale socket refused connections; this one takes them.
      EXPECT_TRUE(S_ISSOCK(after.st_mode));
      // Nothing runs the server here. The kernel completes a connect as soon as the socket
      // listens, before anyone accepts it.
      EXPECT_GE(connectByHand(path).get(), 0);
    } else {
      // The same inode shows that the entry was not removed and made again under the same name.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
}

// The counterpart of the stale socket: here the file has a listener, so the newcomer gets
// kServiceInUse and the file must survive. The client's connect at the end proves that the first
// server can still be reached after the failed attempt.
TEST_F(DdeRendezvous, ALiveServerKeepsItsService) {
  ServerThread first;
  ASSERT_EQ(first.start({.onConnect = [](ConversationId, const std::string&) { return true; }}), dde::kDone);
  dde::Server second({});
  EXPECT_EQ(second.listen(kService), dde::kServiceInUse);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId c = 0;
  EXPECT_EQ(client.connect("0000004A", c), dde::kDone);
}

TEST_F(DdeRendezvous, AServerRemovesOnlyTheSocketFileItMade) {
  const std::string path = servicePath();
  {
    dde::Server server({});
    ASSERT_EQ(server.listen(kService), dde::kDone);
  }
  EXPECT_FALSE(testing_support::exists(path));

  // Held by pointer so that the old server can be destroyed while its replacement is still alive.
  auto old = std::make_unique<dde::Server>(dde::ServerCallbacks{});
  ASSERT_EQ(old->listen(kService), dde::kDone);
  // Frees the name while the old server still runs, so the replacement binds a new file at the
  // same path.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  dde::Server replacement({});
  ASSERT_EQ(replacement.listen(kService), dde::kDone);
  // The path now belongs to the replacement. Cleanup that went by name alone would delete that
  // file and cut off a running server.
  old.reset();
  EXPECT_TRUE(testing_support::exists(path));
}

// A program started by the editor link must not hold a conversation open.
TEST_F(DdeRendezvous, NoDescriptorOfEitherSideSurvivesExec) {
  ServerThread thread;
  std::vector<int> serverFds;
  ASSERT_EQ(thread.start({.onConnect = [](ConversationId, const std::string&) { return true; }}), dde::kDone);
  dde::Client client(kService, {}, patientTimeouts());
  ConversationId c = 0;
  // The conversation's descriptor exists on the server only once a client has connected, so the
  // descriptors are collected after this.
  ASSERT_EQ(client.connect("0000004A", c), dde::kDone);
  thread.call([&](dde::Server& s) {
    for (int fd : s.descriptors()) serverFds.push_back(fd);
  });
  EXPECT_EQ(serverFds.size(), 2u);  // the listener and the conversation
  std::vector<int> all = client.descriptors();
  all.insert(all.end(), serverFds.begin(), serverFds.end());
  for (int fd : all) {
    SCOPED_TRACE(fd);
    const int flags = ::fcntl(fd, F_GETFD);
    // For a closed descriptor fcntl returns -1, which has every bit set and would pass the
    // FD_CLOEXEC test below.
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC);
  }
}

}  // namespace
