// The section document and its host view of one editing run, read from a real index file
// and driven against a section editor served over real sockets: what each editor kind and
// run mode starts and sends, what a failed start or command says, the window notices, the
// run's end in its messages, the series release past its end, the save question and the
// index file's removal, the desktop's print, and the Word placeholder road.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/dde_client.hpp"
#include "app/editing/editor_link.hpp"
#include "app/editing/section_document.hpp"
#include "app/editing/section_view.hpp"
#include "app/editing/temp_index_file.hpp"
#include "app/editing/word_road.hpp"
#include "app/workspace.hpp"
#include "model/sgml_parser.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/editor_run_options.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/user_questions.hpp"
#include "tests/app/editor_peer.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using namespace std::chrono_literals;
using dde::ConversationId;
using testing::EditorPeer;
using Texts = std::vector<std::string>;

// The desktop's print as the view hands it over: the answer given, the calls kept.
struct PrintingShell final : shell::Shell {
  // Starts no process. It keeps the program and its arguments and answers with the error and exit
  // status the test has set, so a failed start and a failed program can be told apart.
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                       const std::string&) override {
    runs.push_back({program, args});
    shell::RunResult r;
    r.error = runError;
    r.exitStatus = runStatus;
    (void)wait;
    return r;
  }
  int execute(const std::string& verb, const std::string& file, const std::string&, const std::string&) override {
    executes.push_back(verb + " " + file);
    return executeAnswer;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  Texts executes;
  int runError = 0;
  int runStatus = 0;
  int executeAnswer = 42;
};

// Only askToSave is scripted and recorded; the other questions give fixed answers because the base
// class requires them.
struct ScriptedQuestions final : UserQuestions {
  void message(const std::string&, MessageIcon) override {}
  bool okCancel(const std::string&, MessageIcon) override { return true; }
  bool yesNo(const std::string&, MessageIcon) override { return true; }
  SaveAnswer askToSave(const std::string& name) override {
    asked.push_back(name);
    return answer;
  }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }
  Texts asked;
  SaveAnswer answer = SaveAnswer::No;
};

// Keeps, with each header shown, how many desktop calls had been made by then. That number lets a
// test prove the order of two events recorded in different doubles.
struct RecordingPane final : WordDocumentPane {
  explicit RecordingPane(PrintingShell& s) : shell(s) {}
  void showDocument(const WordHeaderRecord& record) override { shows.push_back({record.typed, shell.executes.size()}); }
  PrintingShell& shell;
  struct Show {
    std::string typed;
    std::size_t executesBefore;
  };
  std::vector<Show> shows;
};

// Sets up one editing run: an index file is written, a document is loaded from it and a view is
// driven on that document. The bus handlers turn messages into short texts in `statuses` and
// `sent`. A test calls document() before view(), and sets `word` before view() if it needs the
// Word road.
class SectionRun : public dde_testing::DdeTest {
 protected:
  SectionRun() {
    shell::setCurrentShell(&shell);
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      const auto& t = std::get<messages::StatusText>(m.payload);
      // A status given by string number is kept as that number, so "141" in the tests means the
      // string and not its wording.
      statuses.push_back(t.stringId != 0 ? std::to_string(t.stringId) : t.text);
      return 0;
    });
    // Shares `sent` with the section events below, so the order of the two messages can be
    // compared.
    bus.setHandler(messages::kForgetSectionDoc, [this](const messages::Message& m) -> std::intptr_t {
      sent.push_back("forget " + std::to_string(std::get<std::uint16_t>(m.payload)));
      return 0;
    });
    bus.setHandler(messages::kSectionEvent, [this](const messages::Message& m) -> std::intptr_t {
      const auto& e = std::get<messages::SectionEvent>(m.payload);
      sent.push_back("event " + std::to_string(e.eventCode) + " " + std::to_string(e.handle));
      return 0;
    });
    prefs.setDefaults("/home/u/");
    section = project.addText("01 10 00", "SECTION 01 10 00\r\n1.1 Work.\r\n");
    // Made after the bus handlers, since its callbacks report through the bus. A test that needs
    // other options replaces the client before it makes the view.
    client = std::make_unique<TDDEClient>(dde_testing::kService, editorLinkCallbacks(bus), &notices,
                                          DdeClientOptions{dde_testing::patientTimeouts()});
  }
  // The current shell points to a member of this fixture, so it is taken back before the member is
  // destroyed.
  ~SectionRun() override { shell::setCurrentShell(nullptr); }

  // An index file for the section as the opening writes it; its path.
  std::string writeIndex(int editorKind, int runMode, const std::string& dataPath = "/data/ZEQ1.tmp",
                         std::int32_t length = 0) {
    // The name objects live until the fixture ends, so each index file written in a test keeps its
    // own reserved name.
    names.push_back(std::make_unique<TempIndexName>());
    TempIndexName& name = *names.back();
    // The order matters: the name is reserved, the line is written, and keep() leaves the file in
    // place for the document, which removes it at its own end.
    EXPECT_EQ(name.reserve(0, 0), 0);
    TempIndexLine line;
    line.handle = section;
    line.editorKind = editorKind;
    line.runMode = runMode;
    line.dataPath = dataPath;
    line.dataLength = length;
    EXPECT_EQ(name.write(line, notices), 0);
    name.keep();
    return name.path();
  }
  // Replaces the current document. The view refers to it, so view() has to be called afterwards to
  // get one on the new document.
  CVantorqDoc& document(int editorKind, int runMode, const std::string& dataPath = "/data/ZEQ1.tmp") {
    doc = std::make_unique<CVantorqDoc>();
    EXPECT_EQ(doc->load(writeIndex(editorKind, runMode, dataPath), &project.store), TempIndexStatus::decoded);
    return *doc;
  }
  SectionViewPorts ports() {
    SectionViewPorts s;
    s.client = client.get();
    // Records the waits between connect tries and does not sleep, which keeps the tests fast and
    // lets them count the tries.
    s.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
    // Reads `program` when it is asked, so a test may change the member at any time before the
    // view starts the editor.
    s.editorProgram = [this] { return program; };
    // Null unless the test has made a Word road; only the Word tests set one.
    s.word = word.get();
    return s;
  }
  CVantorqView& view() {
    v = std::make_unique<CVantorqView>(*doc, workspace, ports());
    return *v;
  }
  // Picks out the notices that carry free text. Those raised by string number have a non-zero id
  // and are left out.
  Texts warnings() const {
    Texts out;
    for (const auto& s : notices.shown)
      if (s.id == 0) out.push_back(s.text);
    return out;
  }

  // Declared early because the workspace and the client below refer to it; members are destroyed
  // in reverse order, so the bus outlives both.
  messages::MessageBus bus;
  zeq::testing::MemoryProject project;
  SectionHandle section;
  SystemPreferences prefs;
  testing::RecordingNotices notices;
  Workspace workspace{[this] {
    Workspace::Parts p;
    p.store = &project.store;
    p.preferences = &prefs;
    p.notices = &notices;
    p.bus = &bus;
    return p;
  }()};
  PrintingShell shell;
  EditorPeer peer;
  std::unique_ptr<TDDEClient> client;
  std::vector<std::unique_ptr<TempIndexName>> names;
  std::unique_ptr<CVantorqDoc> doc;
  std::unique_ptr<WordRoad> word;
  // Declared after the document, the Word road and the client that it uses, so that it is
  // destroyed before them.
  std::unique_ptr<CVantorqView> v;
  // An absolute path, as the view demands: a relative program is refused before anything is
  // started.
  std::string program = "/opt/editor/zeq-section-editor";
  std::vector<std::chrono::milliseconds> sleeps;
  Texts statuses;
  Texts sent;
};

TEST_F(SectionRun, AnEditRunSpawnsTheEditorOnTheIndexFileAndGivesItTheSection) {
  // The peer listens before the view starts, so the connect succeeds although the shell double has
  // started no editor.
  ASSERT_EQ(peer.start(), dde::kDone);
  CVantorqDoc& d = document(kExternalEditor, kRunEdit);
  CVantorqView& view = this->view();
  view.onInitialUpdate();
  ASSERT_EQ(shell.runs.size(), 1u);
  EXPECT_EQ(shell.runs[0].first, program);
  // The index file's path is the only argument; everything else the editor learns comes over the
  // connection.
  EXPECT_EQ(shell.runs[0].second, Texts{d.pathName()});
  char topic[16];
  // The topic is the section handle as eight upper-case hexadecimal digits, padded with zeros:
  // handle 0x104C would give "0000104C".
  std::snprintf(topic, sizeof topic, "%8.8X", static_cast<unsigned>(section.value));
  EXPECT_EQ(view.link.topic, topic);
  // Exactly one command goes out at the start, and it opens the file; a second one would mean that
  // the section was handed over twice.
  EXPECT_EQ(peer.entries("EXECUTE").size(), 1u);
  EXPECT_EQ(peer.entries("EXECUTE").front().rfind("EXECUTE /FILEOPEN", 0), 0u);
  EXPECT_EQ(view.link.connected, 1);
  EXPECT_TRUE(statuses.empty());
  ASSERT_FALSE(view.log.empty());
  EXPECT_EQ(view.log.front(), d.logLine());
}

// No editor serves in this test, so no run can connect. The cases differ in how far they get:
// whether a program is started, whether a connect is tried, and what is said.
TEST_F(SectionRun, RunModesWithoutAStartAndAStartThatFailsEndAsWhenTheEditorDoesNotAnswer) {
  struct Case {
    const char* name;
    int runMode;
    std::string program;
    int runError;
    std::size_t spawns;
    Texts statuses;
    bool connectTried;
  };
  // An empty or relative program fails before the shell is asked, so it has 0 spawns, while a
  // missing file is found out by the start itself, with 1 spawn and ENOENT. PRINTOLE neither
  // starts nor connects, so it reports no failure.
  const Case cases[] = {
      {"EXECFILE with no editor serving", kRunExecFile, "/opt/editor/zeq-section-editor", 0, 0, {"141"}, true},
      {"PRINTOLE", kRunShellPrint, "/opt/editor/zeq-section-editor", 0, 0, {}, false},
      {"no program known", kRunEdit, "", 0, 0, {"141"}, false},
      {"a relative program", kRunEdit, "zeq-section-editor", 0, 0, {"141"}, false},
      {"a program that is not there", kRunEdit, "/opt/none/editor", ENOENT, 1, {"141"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell.runs.clear();
    shell.runError = c.runError;
    notices.shown.clear();
    statuses.clear();
    sleeps.clear();
    program = c.program;
    document(kExternalEditor, c.runMode);
    view().onInitialUpdate();
    EXPECT_EQ(shell.runs.size(), c.spawns);
    EXPECT_EQ(statuses, c.statuses);
    // The waits between tries are the only trace of a connect attempt here, so an empty list means
    // that none was made.
    EXPECT_EQ(!sleeps.empty(), c.connectTried);
    const Texts w = warnings();
    // Only an edit run has a program to start, so only it warns. The text quotes the program as
    // configured, even when empty, and names the setting to change.
    if (c.runMode == kRunEdit) {
      ASSERT_EQ(w.size(), 1u);
      EXPECT_NE(w[0].find("'" + c.program + "'"), std::string::npos) << w[0];
      EXPECT_NE(w[0].find("\"SectionEditorProgram\""), std::string::npos) << w[0];
    } else {
      EXPECT_TRUE(w.empty());
    }
    // A run that ended gave its topic up; the one still going keeps it until it closes.
    EXPECT_EQ(client->findTopic(v->link.topic) == -1, !c.statuses.empty());
    // The view ends its run and is destroyed before the next round replaces the document it refers
    // to.
    v->onDestroy();
    v.reset();
  }
}

// A listener made by hand that answers every CONNECT with the bytes given, keeping the
// connection open; with none it closes the connection at once.
class RawAnswerer {
 public:
  explicit RawAnswerer(std::vector<std::uint8_t> answer)
      : listener_(dde_testing::listenByHand()), answer_(std::move(answer)), thread_([this] { run(); }) {}
  // The thread polls in steps of 20 ms, so it sees the flag soon after it is set. It is joined
  // before the socket's name is removed, and before the members it uses go.
  ~RawAnswerer() {
    stop_ = true;
    thread_.join();
    ::unlink(dde_testing::servicePath().c_str());
  }

 private:
  void run() {
    // Holds the answered connections until the thread ends. Closing them early would make the
    // client meet a lost connection and not the bad answer.
    std::vector<dde_testing::Fd> kept;
    while (!stop_) {
      pollfd p{listener_.get(), POLLIN, 0};
      // A time-out goes round again, which is what lets the loop notice `stop_`.
      if (::poll(&p, 1, 20) != 1) continue;
      dde_testing::Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      // The client's packet is read first, so that the close or the bad answer comes as a reply to
      // a real CONNECT.
      if (peer.get() < 0 || dde_testing::readPacket(peer.get()).kind != dde_testing::RawRead::packet) continue;
      // With no answer to give, `peer` goes out of scope here and the connection closes.
      if (answer_.empty()) continue;
      (void)::send(peer.get(), answer_.data(), answer_.size(), MSG_NOSIGNAL);
      kept.push_back(std::move(peer));
    }
  }

  dde_testing::Fd listener_;
  std::vector<std::uint8_t> answer_;
  std::atomic<bool> stop_{false};
  // Declared last, so the listener, the answer and the flag are ready before run() starts to use
  // them.
  std::thread thread_;
};

// A connect that fails says what its last try met and where, in the interface's
// language, in the status bar and whole in a box; only a real time-out keeps the status
// "did not answer" (string 141) alone.
TEST_F(SectionRun, AConnectThatFailsSaysWhatItsLastTryMetAndWhere) {
  // Loads the program's real English and French strings, so the expected sentences below test the
  // shipped wording too.
  const std::string resources = std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data";
  strings::StringBundle english, french;
  ASSERT_EQ(english.load(strings::bundlePath(resources, 0)), 0);
  ASSERT_EQ(french.load(strings::bundlePath(resources, 1)), 0);
  std::string own;
  ASSERT_EQ(files::privateTempFolder(own), 0);
  const std::string socket = dde_testing::servicePath();
  const std::string moved = dir.path() + "/moved";
  char topic[16];
  std::snprintf(topic, sizeof topic, "%8.8X", static_cast<unsigned>(section.value));

  // The state that the arrangements set up and undo. It lives outside the table because the cases'
  // functions hold it by reference across both languages.
  std::unique_ptr<EditorPeer> editor;
  std::unique_ptr<RawAnswerer> raw;
  dde_testing::Fd unlistened;
  // Passed to the client as the user the peer must belong to. Raising it by 1 makes the test's own
  // peer look like another user's, with no second account needed.
  uid_t peerUid = ::getuid();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> undo;
    bool clientAfter;     // the client starts after the arrangement (its own start refuses)
    std::string english;  // the status; "141" for the string of the time-out
    std::string french;
  };
  const std::string refusedTopic = std::string(topic);
  const Case cases[] = {
      {"nothing at the socket's name", [] {}, [] {}, false, "141", "141"},
      {"a socket nobody listens on",
       [&] {
         // Bound but never set to listen: the name exists in the file system, yet a connect to it
         // is refused.
         unlistened = dde_testing::Fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
         const sockaddr_un a = dde_testing::socketAddress(socket);
         ASSERT_EQ(::bind(unlistened.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
       },
       [&] {
         // Closing the socket does not remove its name, so the name is unlinked as well; otherwise
         // the next case could not bind to it.
         unlistened.close();
         ::unlink(socket.c_str());
       },
       false, "The section editor refused the connection at " + socket + "; the section was not handed to it.",
       "L'\u00e9diteur de sections a refus\u00e9 la connexion au socket " + socket +
           " ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"the topic refused",
       [&] {
         // The connection itself works and only the topic is turned down, so the message has to
         // name the topic as well as the socket.
         editor = std::make_unique<EditorPeer>();
         EditorPeer::Handlers h;
         h.connect = [](ConversationId, const std::string&) { return false; };
         ASSERT_EQ(editor->start(h), dde::kDone);
       },
       [&] { editor.reset(); }, false,
       "The section editor at " + socket + " refused the section's topic " + refusedTopic +
           "; the section was not handed to it.",
       "L'\u00e9diteur de sections du socket " + socket + " a refus\u00e9 le sujet " + refusedTopic +
           " de la section ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"a garbage reply", [&] { raw = std::make_unique<RawAnswerer>(std::vector<std::uint8_t>{'n', 'o', '!', 0}); },
       [&] { raw.reset(); }, false,
       "The section editor's reply at " + socket + " was not a valid frame; the section was not handed to it.",
       "La r\u00e9ponse de l'\u00e9diteur de sections au socket " + socket +
           " n'\u00e9tait pas une trame valide ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"an oversized reply",
       [&] { raw = std::make_unique<RawAnswerer>(std::vector<std::uint8_t>(dde::kMaxFrameSize + 100, 'x')); },
       [&] { raw.reset(); }, false,
       "The section editor's reply at " + socket + " was not a valid frame; the section was not handed to it.",
       "La r\u00e9ponse de l'\u00e9diteur de sections au socket " + socket +
           " n'\u00e9tait pas une trame valide ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"closed before the answer", [&] { raw = std::make_unique<RawAnswerer>(std::vector<std::uint8_t>{}); },
       [&] { raw.reset(); }, false,
       "The section editor at " + socket +
           " closed the connection before it answered; the section was not handed " "to it.",
       "L'\u00e9diteur de sections du socket " + socket +
           " a ferm\u00e9 la connexion avant de r\u00e9pondre ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"a peer of another user",
       [&] {
         editor = std::make_unique<EditorPeer>();
         ASSERT_EQ(editor->start(), dde::kDone);
         peerUid = ::getuid() + 1;
       },
       [&] {
         editor.reset();
         peerUid = ::getuid();
       },
       true, "The peer at " + socket + " belongs to another user; the section was not handed to it.",
       "L'interlocuteur du socket " + socket +
           " appartient \u00e0 un autre utilisateur ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"the private folder a link",
       [&] {
         // The folder moves away and a link takes its place. Every path through the old name still
         // resolves, so only a check for the link itself can notice.
         std::filesystem::rename(own, moved);
         std::filesystem::create_directory_symlink(moved, own);
       },
       [&] {
         // Removes the link, not the folder it points to, and then moves the real folder back
         // under its name.
         std::filesystem::remove(own);
         std::filesystem::rename(moved, own);
       },
       true,
       "The section editor cannot be reached: the private folder " + own +
           " is a symbolic link; the section was not handed to it.",
       "L'\u00e9diteur de sections est injoignable : le dossier priv\u00e9 " + own +
           " est un lien symbolique ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"the private folder open to others", [&] { ASSERT_EQ(::chmod(own.c_str(), 0755), 0); },
       [&] { ASSERT_EQ(::chmod(own.c_str(), 0700), 0); }, false,
       "The section editor cannot be reached: the private folder " + own +
           " is open to others (mode 0755); the section was not handed to it.",
       "L'\u00e9diteur de sections est injoignable : le dossier priv\u00e9 " + own +
           " est ouvert aux autres (mode 0755) ; la section ne lui a pas \u00e9t\u00e9 transmise."},
      {"the socket folder open to the group", [&] { ASSERT_EQ(::chmod((own + "/dde").c_str(), 0750), 0); },
       [&] { ASSERT_EQ(::chmod((own + "/dde").c_str(), 0700), 0); }, true,
       "The section editor cannot be reached: the private folder " + own +
           "/dde is open to others (mode 0750); the section was not handed to it.",
       "L'\u00e9diteur de sections est injoignable : le dossier priv\u00e9 " + own +
           "/dde est ouvert aux autres (mode 0750) ; la section ne lui a pas \u00e9t\u00e9 transmise."},
  };
  for (const Case& c : cases) {
    // Each case runs once in each language with the same arrangement, which is why undo must
    // restore the state fully.
    for (const strings::StringBundle* bundle : {&english, &french}) {
      SCOPED_TRACE(std::string(c.what) + (bundle == &french ? " (French)" : ""));
      statuses.clear();
      sleeps.clear();
      notices.shown.clear();
      document(kExternalEditor, kRunExecFile);
      const auto makeClient = [&] {
        client = std::make_unique<TDDEClient>(dde_testing::kService, editorLinkCallbacks(bus), &notices,
                                              DdeClientOptions{dde_testing::patientTimeouts(), peerUid});
      };
      // Normally the client starts in good conditions and meets the trouble only when it connects.
      // With `clientAfter` the trouble is there first, and the refusal at the client's start has
      // to be remembered for the message.
      if (!c.clientAfter) makeClient();
      c.arrange();
      if (c.clientAfter) makeClient();
      // A copy of the fixture's workspace with the language's strings added. It lives for this
      // round only, so the view made on it is reset before the round ends.
      Workspace named{[&] {
        Workspace::Parts p = workspace.parts();
        p.strings = bundle;
        return p;
      }()};
      v = std::make_unique<CVantorqView>(*doc, named, ports());
      v->onInitialUpdate();
      // Undone before the checks, as soon as the view has finished its tries, so the next round
      // starts from a plain state.
      c.undo();
      const std::string& said = bundle == &french ? c.french : c.english;
      EXPECT_EQ(statuses, Texts{said});
      // The status bar cuts a long text: a cause to mend is shown whole in a box too.
      EXPECT_EQ(warnings(), said == "141" ? Texts{} : Texts{said});
      // The number of waits is the same for every cause: even a refusal that looks final does not
      // cut the tries short.
      EXPECT_EQ(sleeps.size(), 32u) << "the connect keeps its tries";
      EXPECT_EQ(client->findTopic(v->link.topic), -1);
      v->onDestroy();
      v.reset();
    }
  }
}

// Here the connection and the topic are accepted and only the command is refused. The status names
// the command without its arguments and gives the client's code.
TEST_F(SectionRun, ACommandTheEditorRefusesIsTold) {
  EditorPeer::Handlers h;
  h.execute = [](dde::ConversationId, std::uint32_t, const std::string&) { return dde::Answer::refused; };
  ASSERT_EQ(peer.start(h), dde::kDone);
  document(kExternalEditor, kRunEdit);
  view().onInitialUpdate();
  EXPECT_EQ(statuses, Texts{"ZEQView: The section editor did not take the command '/FILEOPEN', rc=-21."});
}

TEST_F(SectionRun, TheFirstActivationPlacesTheEditorWindowAndFocusChangesAreTold) {
  ASSERT_EQ(peer.start(), dde::kDone);
  document(kExternalEditor, kRunEdit);
  CVantorqView& view = this->view();
  view.onInitialUpdate();
  // Marks where the log stands after the start, so that only lines added by the window events are
  // compared.
  const std::size_t before = view.log.size();
  CChildFrame frame;
  // The size comes from the edges: 700 - 100 = 600 wide and 450 - 50 = 400 high. The position sent
  // is 104 and 73, that is, 4 right of the left edge and 23 below the top.
  frame.editorRect = {100, 50, 700, 450};
  view.onActivateFrame(frame);
  // The second activation must add nothing: the editor window is placed once, and a later
  // activation would otherwise undo what the user has moved.
  view.onActivateFrame(frame);
  view.onSetFocus();
  view.onKillFocus();
  EXPECT_EQ(Texts(view.log.begin() + static_cast<std::ptrdiff_t>(before), view.log.end()),
            (Texts{"ReSizeEditorWindow: cx=600 cy=400", "MoveEditorWindow: left=104 top=73", "ACTIVE Editor",
                   "INACTIVE Editor"}));
  EXPECT_EQ(peer.entries("POKE /RET"), (Texts{"POKE /RETRESIZEWINDOW|NORM 600 400", "POKE /RETMOVEWINDOW|104 73"}));
  EXPECT_EQ(peer.entries("EXECUTE /RET"), (Texts{"EXECUTE /RETACTIVEWINDOW", "EXECUTE /RETINACTIVEWINDOW"}));
  EXPECT_EQ(view.editorFrame, &frame);
}

// The close is reported as event 2 when a save was requested and as event 5 otherwise. No editor
// serves here, so this also covers a run that never connected.
TEST_F(SectionRun, TheRunsEndForgetsTheDocumentAndReportsTheCloseUnderTheNewestHandle) {
  for (int saveRequested : {1, 0}) {
    SCOPED_TRACE(saveRequested);
    sent.clear();
    CVantorqDoc& d = document(kExternalEditor, kRunEdit);
    // A handle other than the document's own. The forget message must still carry the original
    // handle, while the event carries this one.
    d.setReportHandle(SectionHandle(0x104C));
    d.saveRequested = saveRequested;
    CVantorqView& view = this->view();
    view.onInitialUpdate();
    view.onDestroy();
    // Destroying twice must not report twice: `sent` holds one forget and one event afterwards.
    view.onDestroy();
    EXPECT_EQ(sent, (Texts{"forget " + std::to_string(section.value),
                           "event " + std::to_string(saveRequested ? 2 : 5) + " " + std::to_string(0x104C)}));
    EXPECT_EQ(client->findTopic(view.link.topic), -1);
    EXPECT_EQ(view.link.connected, 0);
  }
}

// The series holds one further section. Releasing it sends one command; asking again past the end
// must send nothing and leave the index at 1, the length of the list.
TEST_F(SectionRun, ASeriesReleaseAfterTheLastSectionSendsNothing) {
  ASSERT_EQ(peer.start(), dde::kDone);
  auto options = std::make_unique<EditorRunOptions>();
  const SectionHandle second = project.addText("01 20 00", "SECTION 01 20 00\r\n1.1 More.\r\n");
  options->seriesHandles = {second};
  // The store takes ownership of the options, and they have to be there before the view starts,
  // which is where it picks them up.
  project.store.setSectionWordArray(section, std::move(options));
  document(kExternalEditor, kRunPrintSeries);
  CVantorqView& view = this->view();
  view.onInitialUpdate();
  ASSERT_TRUE(view.runOptions);
  // Puts the run at the only entry of the series, as if its print had just finished.
  view.seriesIndex = 0;
  // Drops the commands of the start, so that the next check sees only what the release sent.
  peer.log.clear();
  EXPECT_EQ(view.nextEditorCommand(section), 0);
  EXPECT_EQ(peer.entries("EXECUTE"), Texts{"EXECUTE /PRINTRELEASEDOCUMENT 1"});
  peer.log.clear();
  EXPECT_EQ(view.nextEditorCommand(section), 0);
  EXPECT_EQ(view.seriesIndex, 1);
  EXPECT_TRUE(peer.transactions().empty());
}

// Covers three outcomes of the desktop's print: the file is handed over, the print program fails,
// and the file does not exist.
TEST_F(SectionRun, TheDesktopPrintHandsTheFileOverOrSaysWhyNot) {
  testing_support::ScratchDir folder;
  const std::string text = folder / "XKB1.txt";
  testing_support::writeFile(text, "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n");
  document(kShellPrintEditor, kRunPrint, text);
  view().onInitialUpdate();
  // A text file goes to lp as it is: an argument vector, the path after "--".
  ASSERT_EQ(shell.runs.size(), 1u);
  EXPECT_EQ(shell.runs[0].first, "lp");
  EXPECT_EQ(shell.runs[0].second, (Texts{"--", text}));
  EXPECT_TRUE(shell.executes.empty());
  EXPECT_TRUE(notices.shown.empty());

  // The spooler refuses it; a file that is not there is not handed over at all.
  for (const std::string& path : {text, folder / "gone.txt"}) {
    shell.runs.clear();
    // For the existing file the program starts but ends with status 1. For the missing one the
    // status would be good, so its warning can only come from the check made before the start.
    shell.runStatus = path == text ? 1 : 0;
    notices.shown.clear();
    document(kShellPrintEditor, kRunPrint, path);
    view().onInitialUpdate();
    EXPECT_EQ(shell.runs.size(), path == text ? 1u : 0u) << path;
    ASSERT_EQ(warnings().size(), 1u) << path;
    EXPECT_EQ(warnings()[0].rfind("Error: ", 0), 0u) << warnings()[0];
  }
  v->onDestroy();
  // Only the last of the three views is ended through onDestroy, hence one line. A desktop print
  // reports no section event, just that the document can be forgotten.
  EXPECT_EQ(sent, Texts{"forget " + std::to_string(section.value)});
}

// The question shows a cut form of the title. Each expected name is the title's first six
// characters without a trailing blank: "01 10 00 of Project x" gives "01 10 " and then "01 10".
TEST_F(SectionRun, TheSaveQuestionNamesTheSectionAndTouchesNoFile) {
  struct Case {
    const char* title;
    const char* name;
  };
  for (const Case& c : {Case{"01 10 00 of Project x", "01 10"}, Case{"01100 of Project x", "01100"},
                        Case{"011000 of Project x", "011000"}, Case{"0110", "0110"}}) {
    EXPECT_EQ(CVantorqDoc::saveQuestionName(c.title), c.name) << c.title;
  }
  // A user's file named like the cut number in the current folder stays as it was.
  const std::filesystem::path here = std::filesystem::current_path();
  // Works in the scratch folder, so that a relative path made from the cut name would hit the
  // user's file. The old folder is restored before the last checks.
  std::filesystem::current_path(dir.path());
  testing_support::writeFile(dir / "01 10", "the user's own");
  ScriptedQuestions questions;
  CVantorqDoc d;
  d.setTitle("01 10 00 of Project x");
  for (SaveAnswer answer : {SaveAnswer::No, SaveAnswer::Cancel, SaveAnswer::Yes}) {
    questions.answer = answer;
    // Only Cancel keeps the document open. No and Yes both let it close, and Yes alone leaves the
    // save request set.
    EXPECT_EQ(d.saveModified(questions), answer != SaveAnswer::Cancel);
    EXPECT_EQ(d.saveRequested, answer == SaveAnswer::Yes ? 1 : 0);
  }
  std::filesystem::current_path(here);
  // Each answer came from a question of its own; no earlier answer was reused.
  EXPECT_EQ(questions.asked, (Texts{"01 10", "01 10", "01 10"}));
  EXPECT_EQ(testing_support::readFile(dir / "01 10"), "the user's own");
}

TEST_F(SectionRun, TheIndexFileGoesWithTheDocumentAndAFileAlreadyGoneIsNoError) {
  std::string path;
  {
    CVantorqDoc d;
    path = writeIndex(kExternalEditor, kRunEdit);
    // The document takes charge of the file when it loads it, and removes it when the block ends.
    d.load(path, &project.store);
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    // The second document loses its file before it ends, so its destructor meets a missing file
    // and has to pass over it quietly.
    CVantorqDoc d;
    path = writeIndex(kExternalEditor, kRunEdit);
    d.load(path, &project.store);
    ::chmod(path.c_str(), 0600);
    ::unlink(path.c_str());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The Word road first lists the text to a file and opens that, then shows the document with its
// header. At the end it gives the loaded text and its token back.
TEST_F(SectionRun, AWordRunShowsTheDocumentWithItsHeaderAfterTheListingAndGivesTheTextBack) {
  SGMLParser parser;
  RecordingPane pane(shell);
  workspace.parts().parser = &parser;
  WordRoadPorts ws;
  ws.pane = &pane;
  // A fixed day, so the header can be compared: year 126 counts from 1900 and month 11 from
  // January as 0, which makes 12/7/26.
  ws.today = [] {
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 11;
    day.tm_mday = 7;
    return day;
  };
  // Made after the parser is set in the workspace and the ports are filled, and before view(),
  // which hands it on.
  word = std::make_unique<WordRoad>(workspace, ws);
  // Word opens a structured master itself.
  const std::string name = "masters/section_small.sgm";
  SectionHandle master;
  ASSERT_EQ(project.store.addSectionWithText(
                project.slot, zeq::testing::description("033000", "Concrete", 4, texttype::kStructured),
                testing_support::readFixture("sgml/section_small.sgm"), master, &name, nullptr),
            0);
  // writeIndex() uses this member, so from here on the index files name the master and not the
  // fixture's plain section.
  section = master;
  // The second round repeats everything on the same section. It can only pass if the first one
  // released the text and the token.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int skip = 0;
    // The master's own text, which the parser lists.
    ASSERT_EQ(project.store.loadSectionText(section, 0, 0, 0, 0, &skip, 1), 0);
    // For a Word run the index file carries this token where other runs carry a path. Loading the
    // document turns it back into the section's text in memory, so the token must exist before the
    // load.
    const std::int64_t token = runTextTokens().add(section);
    const SectionTextOut* out = project.store.getLoadedSectionText(section);
    doc = std::make_unique<CVantorqDoc>();
    doc->load(writeIndex(kWordEditor, kRunEdit, std::to_string(token), static_cast<std::int32_t>(out->text().size())),
              &project.store);
    // Checked before the view starts, since a null buffer would mean that the token or the length
    // was not recognised.
    ASSERT_NE(doc->bufferAddress, nullptr);
    pane.shows.clear();
    shell.executes.clear();
    sent.clear();
    CVantorqView& view = this->view();
    view.onInitialUpdate();
    ASSERT_NE(view.clientItem, nullptr);
    ASSERT_FALSE(pane.shows.empty());
    EXPECT_EQ(pane.shows.back().typed, "Text Header12/7/26\n\nColumn Heading");
    // The listing was shown before the header was written.
    EXPECT_EQ(pane.shows.front().typed, "");
    ASSERT_FALSE(shell.executes.empty());
    EXPECT_NE(shell.executes.front().find("APIWord.txt"), std::string::npos) << shell.executes.front();
    // The last header was shown after at least one desktop call, so the listing had been opened by
    // then.
    EXPECT_GE(pane.shows.back().executesBefore, 1u);
    // Screen updating is switched off once and on again once, in that order, so the window is not
    // left frozen.
    EXPECT_EQ(view.clientItem->record().screenUpdating, (std::vector<bool>{false, true}));
    view.onDestroy();
    EXPECT_EQ(sent, Texts{"forget " + std::to_string(section.value)});
    // Nothing stays loaded: the section opens again.
    EXPECT_EQ(project.store.getLoadedSectionText(section), nullptr);
    // The token no longer leads to a section, so a stale index file cannot reach a text that has
    // been released.
    EXPECT_EQ(runTextTokens().find(token), SectionHandle::none());
  }
}

// The item's making is forced to fail. The view must go on without an item and raise a single
// notice, with no crash or second message.
TEST_F(SectionRun, AWordItemThatCannotBeMadeLeavesTheWindowEmptyAndSaysSo) {
  WordRoadPorts ws;
  ws.failItem = true;
  word = std::make_unique<WordRoad>(workspace, ws);
  document(kWordEditor, kRunEdit, "7");
  CVantorqView& view = this->view();
  view.onInitialUpdate();
  EXPECT_EQ(view.clientItem, nullptr);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, kWordDocumentFailedMessage);
}

}  // namespace
}  // namespace zeq::ui
