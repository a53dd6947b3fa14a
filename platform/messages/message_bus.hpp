#pragma once
// The main frame's private messages as a small bus. `send` runs the handler at once and
// returns its result; `post` queues the message for the event loop, which runs it with
// `drain`. Without a handler a message does nothing and yields 0.
//
// Payloads are plain values (no pointers): a message can wait in the queue while the
// objects of its sender go away. Section handles travel as their 16-bit value.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace zeq::messages {

inline constexpr int kUserBase = 0x0400;
// An editing run's window was destroyed: SectionEvent.
inline constexpr int kSectionEvent = kUserBase + 100;
// The editor disconnected, or a command closes a run: the section handle. The editor's
// disconnect carries kEditorEndedMark in its wparam.
inline constexpr int kCloseSectionDoc = kUserBase + 101;
inline constexpr std::uintptr_t kEditorEndedMark = 0x0100;
// Forget the store's open-document entry of a section: the section handle.
inline constexpr int kForgetSectionDoc = kUserBase + 102;
// Destroy the first view of a section's open document: the section handle.
inline constexpr int kCloseSectionView = kUserBase + 103;
// Shows a status-bar text: a string id of the resource bundle, or a text.
inline constexpr int kSetMessageText = kUserBase + 104;
// Texts of status panes 2, 3 and 1: PaneText.
inline constexpr int kSetPane2Text = kUserBase + 105;
inline constexpr int kSetPane3Text = kUserBase + 106;
inline constexpr int kSetPane1Text = kUserBase + 107;
// Kept free: it does nothing.
inline constexpr int kUnused1132 = kUserBase + 108;
// An editor's report: EditorReport (posted for ready-to-print).
inline constexpr int kEditorReport = kUserBase + 109;
// A list setting of the active project frame changed: SettingChange.
inline constexpr int kProjectSettingChanged = kUserBase + 110;
// Refresh the active project's header panes: the value passed on (std::intptr_t).
inline constexpr int kRefreshHeaderPanes = kUserBase + 111;
// The characters of a project's default font that fit its page width: the slot
// (std::intptr_t); the result, or -1 without a printer.
inline constexpr int kCountHeaderChars = kUserBase + 112;

// How the bytes of a text are to be read when they are shown. The data side keeps its
// texts in the code page the files store; the screen converts once, by this kind.
enum class TextKind : std::uint8_t {
  oem,   // code page 437: numbers, project titles, section texts
  ansi,  // code page 1252: entry titles
  utf8,  // bundle texts, and texts already made for the screen
  host,  // file paths, as the file system gives them
};

struct StatusText {
  int stringId = 0;  // 0 when `text` is given
  std::string text;
  TextKind kind = TextKind::oem;
};

struct PaneText {
  std::string text;
  TextKind kind = TextKind::oem;
};

struct SectionEvent {
  int eventCode = 0;
  std::uint16_t handle = 0x8000;
};

// The editor's report in its two packed words, as the editor link packs them:
// wparam bits 0-15 page width, 16-23 page count, 24-31 report code; lparam bits 0-15 the
// section handle of the editor's topic, 16-23 the character size.
struct EditorReport {
  std::uint32_t wparam = 0;
  std::uint32_t lparam = 0;

  static EditorReport pack(int pageWidth, int pageCount, int code, std::uint16_t handle, int charSize) {
    EditorReport r;
    r.wparam = (static_cast<std::uint32_t>(pageWidth) & 0xFFFFu) |
               ((static_cast<std::uint32_t>(pageCount) & 0xFFu) << 16) |
               ((static_cast<std::uint32_t>(code) & 0xFFu) << 24);
    r.lparam = handle | ((static_cast<std::uint32_t>(charSize) & 0xFFu) << 16);
    return r;
  }
  int pageWidth() const { return static_cast<int>(wparam & 0xFFFFu); }
  int pageCount() const { return static_cast<int>((wparam >> 16) & 0xFFu); }
  int code() const { return static_cast<int>(wparam >> 24); }
  std::uint16_t handle() const { return static_cast<std::uint16_t>(lparam & 0xFFFFu); }
  int charSize() const { return static_cast<int>((lparam >> 16) & 0xFFu); }
  // What the report hands on: page width, page count and character size in one word.
  std::uint32_t details() const { return (wparam & 0x00FFFFFFu) | (static_cast<std::uint32_t>(charSize()) << 24); }
};

struct SettingChange {
  int index = 0;
  std::intptr_t value = 0;
};

using Payload = std::variant<std::monostate, StatusText, std::uint16_t, std::intptr_t, PaneText, SectionEvent,
                             EditorReport, SettingChange>;

struct Message {
  int id = 0;
  std::uintptr_t wparam = 0;
  Payload payload;
};

class MessageBus {
 public:
  using Handler = std::function<std::intptr_t(const Message&)>;

  // Replaces the handler of a message id; an empty handler removes it.
  void setHandler(int id, Handler handler);
  std::intptr_t send(const Message& message);
  // Queues the message; the wake-up hook, when set, runs when the queue was empty, so
  // that an event loop can schedule one `drain`.
  void post(Message message);
  void setWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }
  // Runs the queued messages in order (also those posted while draining); how many ran.
  std::size_t drain();
  std::size_t pending() const { return queue_.size(); }

 private:
  std::map<int, Handler> handlers_;
  std::deque<Message> queue_;
  std::function<void()> wakeUp_;
};

// Sends a UTF-8 status-bar text (kSetMessageText): `text` when given, else the bundle's
// string `stringId`; queued, it is posted to run after the current work. Nothing without a
// bus.
void sendStatus(MessageBus* bus, int stringId, const std::string& text = {}, bool queued = false);

}  // namespace zeq::messages
