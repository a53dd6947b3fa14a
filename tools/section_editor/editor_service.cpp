/*
 * Connects programs, index files and end signals to the editor sessions, all from pump() and the
 * server callbacks it sets off. An index file, whether seen in the watched folder or named in a
 * SYSTEM execute, goes through openIndexFile() and becomes an EditorSession in sessions_. A
 * conversation is then recorded in system_, or as the conversation of a session, or in pending_
 * until a "/SETFILESPEC" poke tells which of several waiting sessions it belongs to. Ended
 * sessions stay in sessions_ until the last step of pump(), so a session pointer obtained inside a
 * callback remains usable there.
 */
#include "tools/section_editor/editor_service.hpp"

#include "platform/printer/print_destinations.hpp"

#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/editing/run_modes.hpp"
#include "platform/dde/client.hpp"
#include "platform/files/temp_folder.hpp"

namespace zeq::section_editor {

namespace {

std::string_view statusWord(dde::Status s) {
  switch (s) {
    case dde::Status::done: return "done";
    case dde::Status::refused: return "refused";
    case dde::Status::busy: return "busy";
  }
  return "?";
}

}  // namespace

// Any status other than decoded gives the same message. A record that decodes but is meant for
// another editor is refused with both editor words, so no session is built on it.
std::optional<ui::TempIndexRecord> readEditorIndexFile(const std::string& path, std::string& error) {
  const ui::TempIndexRead read = ui::readTempIndexFile(path);
  if (read.status != ui::TempIndexStatus::decoded) {
    error = path + ": not an index file of a section editor run (a file of yours in the private folder)";
    return std::nullopt;
  }
  if (read.record.editorKind != ui::kExternalEditor) {
    error = path + ": the index file names the editor \"" + read.record.editorWord + "\", not \"" +
            std::string(ui::editorWord(ui::kExternalEditor)) + "\"";
    return std::nullopt;
  }
  return read.record;
}

// A failed connect and an execute that ends in anything but done, refused or busy both give -1 and
// leave `error` untouched; refused and busy give 1 with a message.
int handOverIndexFile(const std::string& path, std::string& error) {
  dde::Client client(kServiceName);
  dde::ConversationId c = 0;
  if (client.connect(kSystemTopic, c) != dde::kDone) return -1;
  // The receiver, onSystemExecute(), takes everything after the first blank as the path, so a path
  // with blanks arrives whole.
  const int rc = client.execute(c, std::string(kOpenIndexCommand) + " " + path);
  client.disconnect(c);
  if (rc == dde::kDone) return 0;
  if (rc == dde::kRefused || rc == dde::kBusy) {
    error = path + ": the running section editor did not take the index file";
    return 1;
  }
  return -1;
}

// The callbacks capture `this`, which is why the class can be neither copied nor assigned. The
// transaction callbacks record before they route, so the transcript also holds what is then
// refused.
EditorService::EditorService(ServiceOptions options)
    : options_(std::move(options)),
      server_({
          .onConnect = [this](dde::ConversationId c, const std::string& topic) { return onConnect(c, topic); },
          .onPoke =
              [this](dde::ConversationId c, std::uint32_t txid, const std::string& item, const std::string& text) {
                transcript_.record("poke", topicOf(c), "item", item, &text);
                // This comes before the session lookup because it can attach the conversation or
                // move it to another session. With no answer of its own, the poke goes on to
                // whichever session holds the conversation by then.
                if (auto matched = matchByFileSpec(c, item, text)) return *matched;
                EditorSession* s = sessionOf(c);
                return s ? s->onPoke(txid, item, text) : dde::Answer::refused;
              },
          .onExecute =
              [this](dde::ConversationId c, std::uint32_t txid, const std::string& command) {
                transcript_.record("execute", topicOf(c), "command", command);
                // Conversations on SYSTEM belong to no session, so the lookup below would refuse
                // their commands.
                if (system_.count(c)) return onSystemExecute(command);
                EditorSession* s = sessionOf(c);
                return s ? s->onExecute(txid, command) : dde::Answer::refused;
              },
          .onAdviseStart =
              [this](dde::ConversationId c, std::uint32_t txid, const std::string& item, std::uint8_t flags) {
                const std::string data = std::to_string(flags);
                transcript_.record("advise-start", topicOf(c), "item", item, &data);
                EditorSession* s = sessionOf(c);
                return s ? s->onAdviseStart(txid, item, flags) : dde::Answer::refused;
              },
          .onAdviseStop =
              [this](dde::ConversationId c, std::uint32_t txid, const std::string& item) {
                transcript_.record("advise-stop", topicOf(c), "item", item);
                EditorSession* s = sessionOf(c);
                return s ? s->onAdviseStop(txid, item) : dde::Answer::refused;
              },
          .onRequest =
              [this](dde::ConversationId c, std::uint32_t txid, const std::string& item, std::string& text) {
                transcript_.record("request", topicOf(c), "item", item);
                EditorSession* s = sessionOf(c);
                return s ? s->onRequest(txid, item, text) : dde::Answer::refused;
              },
          .onAdviseAck =
              [this](dde::ConversationId c, const std::string& item, std::uint32_t, dde::Status status) {
                const std::string data(statusWord(status));
                transcript_.record("advise-ack", topicOf(c), "item", item, &data);
                if (EditorSession* s = sessionOf(c)) s->onAdviseAck(item);
              },
          .onDisconnect =
              [this](dde::ConversationId c) {
                // The server has let the conversation go: its topic is the session's.
                EditorSession* s = sessionOf(c);
                // The erase also tells whether this was a SYSTEM conversation. One that leaves
                // while still pending has neither topic here and is recorded with an empty one,
                // and its held pokes go with it.
                const bool system = system_.erase(c) > 0;
                pending_.erase(c);
                transcript_.record("disconnect", s ? s->topic() : system ? kSystemTopic : "", {}, {});
                if (s) s->onDisconnect();
              },
          .onProtocolError =
              [this](dde::ConversationId c, const std::string& what) {
                EditorSession* s = sessionOf(c);
                message("a conversation" + (s ? " on " + s->topic() : std::string()) +
                        " ended on a protocol error: " + what);
              },
      }) {
  // onConnect() counts this copy down, so the script itself stays unchanged.
  if (options_.script) refuseLeft_ = options_.script->refuseConnects;
}

// Timers go first because their work holds references to this service or its server. Destroying a
// session does not call its end(), and it is end() that keeps unsaved changes, so a host that
// wants them kept calls endAll() before this.
EditorService::~EditorService() {
  timers_.clear();
  sessions_.clear();
  if (watchFd_ >= 0) ::close(watchFd_);
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool EditorService::openTranscript(const std::string& path, std::string& error) {
  return transcript_.open(path, error);
}

int EditorService::listen() { return server_.listen(kServiceName); }

bool EditorService::watchExecFiles(std::string& error) {
  if (files::privateTempFolder(watchedFolder_) != 0) {
    error = "the private temporary folder cannot be used";
    return false;
  }
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Both events come when a file is complete: closed after writing, or renamed into the folder. An
  // event at creation could come while the file is still empty. Files already there when the watch
  // starts raise no event.
  if (fd < 0 || ::inotify_add_watch(fd, watchedFolder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    error = watchedFolder_ + ": cannot be watched: " + std::strerror(errno);
    // The message is built before this close, which may change errno.
    if (fd >= 0) ::close(fd);
    return false;
  }
  watchFd_ = fd;
  return true;
}

// The session is built first because the duplicate check needs its data path, but it enters
// sessions_ only after its file has opened; on any failure it is destroyed here. The returned
// pointer is owned by sessions_ and ends with the pump() that drops the ended session.
EditorSession* EditorService::openIndexFile(const std::string& path, std::string& error) {
  std::optional<ui::TempIndexRecord> record = readEditorIndexFile(path, error);
  if (!record) return nullptr;
  auto session = std::make_unique<EditorSession>(*this, path, std::move(*record));
  // Two programs may hand over sections of one handle: what tells them apart is the data
  // file each run names.
  for (const auto& s : sessions_) {
    // Ended sessions don't count, so a data file can be opened again before pump() has removed its
    // last session. The paths are compared as plain text.
    if (!s->ended() && s->dataPath() == session->dataPath()) {
      error = path + ": the data file " + session->dataPath() + " is open in this editor already";
      return nullptr;
    }
  }
  if (!session->open(error)) {
    error = path + ": " + error;
    return nullptr;
  }
  sessions_.push_back(std::move(session));
  return sessions_.back().get();
}

void EditorService::endAll() {
  for (auto& s : sessions_) s->end();
}

// The signals must be blocked in the process, or their default action comes before the descriptor
// reports them. The descriptor must also be non-blocking, because pump() reads it at each call
// without asking whether it is readable.
void EditorService::watchEndSignals(int fd) {
  if (signalFd_ >= 0) ::close(signalFd_);
  signalFd_ = fd;
}

void EditorService::readEndSignals() {
  // The first signal decides; later ones are left unread.
  if (signalFd_ < 0 || endingSignal_ != 0) return;
  signalfd_siginfo info{};
  if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
  endingSignal_ = static_cast<int>(info.ssi_signo);
  // Each session's end keeps what it holds unsaved for the next run of its section.
  endAll();
  // The usual shell convention: SIGTERM, 15, gives exit status 143.
  requestExit(128 + endingSignal_);
}

// A session without a conversation holds 0, so this must not be asked for conversation 0: it would
// find a waiting section.
EditorSession* EditorService::sessionOf(dde::ConversationId conversation) {
  for (auto& s : sessions_)
    if (!s->ended() && s->conversation() == conversation) return s.get();
  return nullptr;
}

std::vector<EditorSession*> EditorService::waitingSessions(const std::string& topic) {
  std::vector<EditorSession*> out;
  for (auto& s : sessions_)
    if (!s->ended() && s->topic() == topic && s->conversation() == 0) out.push_back(s.get());
  return out;
}

EditorSession* EditorService::sessionWithData(const std::string& topic, const std::string& dataPath) {
  for (auto& s : sessions_)
    if (!s->ended() && s->topic() == topic && s->conversation() == 0 && s->dataPath() == dataPath) return s.get();
  return nullptr;
}

void EditorService::endConversationSoon(dde::ConversationId c) {
  // Not inside the transaction's callback: its answer goes first.
  after(std::chrono::milliseconds(0), [this, c] {
    // Looked at again when the timer runs, since by then the conversation may have gone or found
    // its section.
    if (server_.isConnected(c) && !sessionOf(c)) server_.disconnect(c);
  });
}

// Example: sections with data files A and B wait on one topic and conversation 7 connects, so it
// is pending. Its "/SETSECTIONNAME" poke is held and answered done. Its "/SETFILESPEC" poke with B
// attaches 7 to the second section, replays the name there and returns none, so the callback
// passes the "/SETFILESPEC" poke itself to that section.
std::optional<dde::Answer> EditorService::matchByFileSpec(dde::ConversationId c, const std::string& item,
                                                          const std::string& text) {
  const std::string topic = topicOf(c);
  auto pending = pending_.find(c);
  if (pending != pending_.end()) {
    if (item != "/SETFILESPEC") {
      // Kept until the run is known, and answered now as the section would.
      pending->second.emplace_back(item, text);
      return dde::Answer::done;
    }
    EditorSession* s = sessionWithData(topic, text);
    if (!s) {
      message(topic + ": no section of this editor has the data file " + text);
      pending_.erase(pending);
      endConversationSoon(c);
      return dde::Answer::refused;
    }
    // Moved out first, because the erase destroys the entry that holds the pokes.
    std::vector<std::pair<std::string, std::string>> held = std::move(pending->second);
    pending_.erase(pending);
    s->attach(c);
    for (const auto& [i, t] : held) s->notePoke(i, t);
    return std::nullopt;
  }
  if (item != "/SETFILESPEC") return std::nullopt;
  EditorSession* s = sessionOf(c);
  if (!s || s->dataPath() == text) return std::nullopt;
  // The conversation came to the one section of its handle that was waiting, and names
  // another run's data file: it goes to that run, and this one waits for its own.
  EditorSession* own = sessionWithData(topic, text);
  if (!own) {
    message(topic + ": no section of this editor has the data file " + text);
    // Detaching first leaves the conversation without a session, which endConversationSoon()
    // requires before it disconnects. The section goes back to waiting with a fresh time limit.
    s->detachConversation();
    endConversationSoon(c);
    return dde::Answer::refused;
  }
  // Taken before the detach, which clears the pokes of the section.
  const auto pokes = s->takeEarlyPokes();
  s->detachConversation();
  own->attach(c);
  for (const auto& [i, t] : pokes) own->notePoke(i, t);
  return std::nullopt;
}

std::string EditorService::topicOf(dde::ConversationId conversation) { return server_.topic(conversation); }

bool EditorService::onConnect(dde::ConversationId conversation, const std::string& topic) {
  bool served = false;
  if (topic == kSystemTopic) {
    system_.insert(conversation);
    served = true;
  } else if (const std::vector<EditorSession*> waiting = waitingSessions(topic); !waiting.empty()) {
    // Only connects that a waiting section could have taken use up the count: with 2 left, the
    // first two such connects are refused and the third is served.
    if (refuseLeft_ > 0) {
      --refuseLeft_;
    } else if (waiting.size() == 1) {
      served = waiting.front()->attach(conversation);
    } else {
      // Sections of one handle from two programs: the data file the run names
      // ("/SETFILESPEC") says whose conversation this is.
      pending_[conversation];
      // The empty entry made above is itself the mark of a pending conversation; matchByFileSpec()
      // looks for its presence.
      served = true;
    }
  }
  const std::string data = served ? "served" : "refused";
  transcript_.record("connect", topic, {}, {}, &data);
  return served;
}

// Done is answered only when the session exists and its data file is open, so the sender can rely
// on the hand-over.
dde::Answer EditorService::onSystemExecute(const std::string& command) {
  const std::string prefix = std::string(kOpenIndexCommand) + " ";
  if (command.rfind(prefix, 0) != 0) return dde::Answer::refused;
  std::string error;
  if (!openIndexFile(command.substr(prefix.size()), error)) {
    message(error);
    return dde::Answer::refused;
  }
  return dde::Answer::done;
}

void EditorService::readExecFileEvents() {
  if (watchFd_ < 0) return;
  // The events are read in place, so the buffer needs the alignment of their type.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watchFd_, buffer, sizeof buffer);
    // The descriptor is non-blocking: once the queue is empty the read fails and ends the loop.
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in length: a 16-byte head followed by a padded name field of `len` bytes. With
      // len 16 the next event starts 32 bytes on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // An event without a name concerns the folder or the queue itself, not a file in it.
      if (event->len == 0) continue;
      const std::string name(event->name);
      if (name.rfind(ui::kExecFileStem, 0) != 0) continue;
      std::string error;
      if (!openIndexFile(watchedFolder_ + "/" + name, error)) message(error);
    }
  }
}

std::vector<int> EditorService::descriptors() const {
  std::vector<int> out = server_.descriptors();
  if (watchFd_ >= 0) out.push_back(watchFd_);
  // After the first signal nobody reads this descriptor, and a second signal would keep it
  // readable and wake the host without end.
  if (signalFd_ >= 0 && endingSignal_ == 0) out.push_back(signalFd_);
  return out;
}

// The earliest of the timers, the scripted pauses, the recovery writes and the connect limits. It
// has to cover whatever pump() does by time, or that work waits for some unrelated event.
int EditorService::nextTimeoutMs() const {
  std::optional<Clock::time_point> next;
  auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  if (!timers_.empty()) consider(timers_.begin()->first);
  for (const auto& s : sessions_) {
    if (auto t = s->wakeTime()) consider(*t);
    if (auto t = s->recoveryDue()) consider(*t);
    if (!s->ended() && !s->everConnected()) consider(s->created() + kConnectWait);
  }
  if (!next) return -1;
  // Rounded up, so that the host does not wake just before the time and find nothing to do: 0.4 ms
  // left gives 1. Overdue work gives 0, and waits above a minute are cut to 60000, which merely
  // wakes the host early.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void EditorService::runTimers() {
  const auto now = Clock::now();
  while (!timers_.empty() && timers_.begin()->first <= now) {
    // Taken out of the map before it runs, so the work may add timers of its own.
    std::function<void()> work = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    work();
  }
}

void EditorService::pump() {
  readEndSignals();
  if (endingSignal_ != 0) return;
  // The order matters: callbacks may queue steps and zero-delay timers, which the timers and
  // sessions below then handle in the same call.
  server_.pump();
  readExecFileEvents();
  runTimers();
  const auto now = Clock::now();
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    EditorSession& s = *sessions_[i];
    // The same limit as in nextTimeoutMs(), with >= so that waking exactly on time closes the
    // section.
    if (!s.ended() && !s.everConnected() && now - s.created() >= kConnectWait) {
      message(s.topic() + ": nobody connected to the section; it is closed");
      s.end();
    }
    s.advance();
    s.tick(now);
  }
  // Apart from the destructor, this is where sessions are destroyed; elsewhere they are just
  // marked ended.
  std::erase_if(sessions_, [](const auto& s) { return s->ended(); });
}

// Also true while there are no sessions at all, so a host must open its first index file before it
// asks.
bool EditorService::finished() const {
  return exitRequested_ || std::all_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return s->ended(); });
}

std::string EditorService::printDestination() {
  if (options_.printDestination) return options_.printDestination();
  // Asked at each print: Print Setup may have changed the default since.
  return printer::systemPrintDestinations()->defaultName();
}

shell::Shell& EditorService::shell() { return options_.shell ? *options_.shell : shell::currentShell(); }

std::unique_ptr<SessionWindow> EditorService::makeWindow(EditorSession& session) {
  return options_.windows ? options_.windows(session) : nullptr;
}

std::unique_ptr<BatchUser> EditorService::makeBatchUser(EditorSession& session) {
  return options_.batchUser ? options_.batchUser(session) : nullptr;
}

void EditorService::after(std::chrono::milliseconds delay, std::function<void()> work) {
  // Timers with an equal time run in the order they were added.
  timers_.emplace(Clock::now() + delay, std::move(work));
}

// Sets the flags and returns; the host leaves its loop when it sees finished().
void EditorService::requestExit(int status) {
  exitRequested_ = true;
  exitStatus_ = status;
}

void EditorService::message(const std::string& text) {
  if (options_.message)
    options_.message(text);
  else
    std::fprintf(stderr, "zeq-section-editor: %s\n", text.c_str());
}

}  // namespace zeq::section_editor
