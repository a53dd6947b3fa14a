/*
 * Carries the traffic between the program and one section editor over the DDE client. Inward, the
 * client's callbacks become bus messages, the section handle being read back from the topic's
 * hexadecimal text. Outward, EDIIntrf runs one conversation: setSection names the topic,
 * sendCommand connects, pokes settings and layout, starts the advises and executes the command,
 * and ddeTerm ends it. The topic's record must already be in the client's table, since nothing
 * here adds it. The connected field, set by ddeInit, guards most of the later calls.
 */
#include "app/editing/editor_link.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "store/char_format.hpp"
#include "store/editor_recoveries.hpp"
#include "store/project_store.hpp"
#include "store/run_pages.hpp"
#include "store/section_handle.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui {
namespace {

// Starts with a blank because it is appended directly to a finished command.
constexpr const char* kSuppressReformatSuffix = " [SUPPRESSREFORMAT]";

// substr cuts its length to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The leading digits of a field as a decimal number; 0 without any.
int leadingNumber(std::string_view field) {
  // Stops at the first other character: "12 " gives 12, but " 12" gives 0. Callers pass at most
  // four characters, so the value cannot overflow.
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string format(const char* pattern, int a, int b) {
  // Two ints of up to 11 characters each, with two blanks and the NUL, fit in 32.
  char text[32];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

const char* yesNo(int flag) { return flag ? "Y" : "N"; }

// The justification codes in the editor's own numbering, in which 2 and 3 trade places.
const char* justificationDigit(std::uint8_t code) {
  // Codes above 3 also go out as "2", through the default.
  switch (code) {
    case 0: return "0";
    case 1: return "1";
    case 2: return "3";
    default: return "2";
  }
}

}  // namespace

// ---- The editor's reports ----

int editorReportCode(std::string_view item) {
  // The match is exact, case included; 0 stands for no report and makes editorReport answer
  // nothing.
  if (item == "/DOSAVE") return kReportSave;
  if (item == "/DOSAVEAS") return kReportSaveAs;
  if (item == "/DOSAVEEXIT") return kReportSaveAndExit;
  if (item == "/DODISCARD") return kReportDiscard;
  if (item == "/READYTOPRINT") return kReportReadyToPrint;
  return 0;
}

EditorReportData readEditorReportData(std::string_view data) {
  // The data has fixed columns: four characters of page count, three of page width, three of
  // character size. "0012065010" gives 12, 65 and 10. Exactly four characters are a page count
  // alone, and the other two fields keep their defaults.
  EditorReportData d;
  if (data.size() == 4) {
    d.pageCount = leadingNumber(data);
    return d;
  }
  // substr throws when its start lies beyond the end, hence the test; a column missing from a
  // short text reads as 0.
  const auto field = [&](std::size_t at, std::size_t length) {
    return at < data.size() ? leadingNumber(data.substr(at, length)) : 0;
  };
  d.pageCount = field(0, 4);
  d.pageWidth = field(4, 3);
  d.charSize = field(7, 3);
  return d;
}

// The whole text must be hexadecimal digits: an empty one, "12G" or a number beyond 64 bits gives
// nothing. A wider number that still fits keeps its low 16 bits, so "12345" becomes 0x2345.
std::optional<std::uint16_t> topicHandle(std::string_view topic) {
  std::uint64_t value = 0;
  const char* end = topic.data() + topic.size();
  const auto [at, error] = std::from_chars(topic.data(), end, value, 16);
  if (topic.empty() || error != std::errc() || at != end) return std::nullopt;
  return static_cast<std::uint16_t>(value & 0xFFFFu);
}

// Empty when the topic is no handle or its section is not loaded, which setTopicNamer's contract
// reads as "show the topic itself".
std::string editorTopicSection(ZEQPIO& store, std::string_view topic) {
  const std::optional<std::uint16_t> handle = topicHandle(topic);
  if (!handle) return {};
  const SectionHandle h(*handle);
  if (!store.isLoadedSectionHandle(h) || !store.getSectionRecord(h)) return {};
  return codepage::cp437ToUtf8(store.formatSectionNumber(h));
}

std::optional<messages::EditorReport> editorReport(std::string_view topic, std::string_view item,
                                                   std::string_view data) {
  // The item and the topic must both be understood; the data is not checked, and unreadable
  // columns arrive as zeros.
  const int code = editorReportCode(item);
  const std::optional<std::uint16_t> handle = topicHandle(topic);
  if (code == 0 || !handle) return std::nullopt;
  const EditorReportData d = readEditorReportData(data);
  return messages::EditorReport::pack(d.pageWidth, d.pageCount, code, *handle, d.charSize);
}

void onEditorAdvise(messages::MessageBus& bus, const std::string& topic, const std::string& item,
                    const std::string& data) {
  const std::optional<messages::EditorReport> report = editorReport(topic, item, data);
  if (!report) return;
  messages::Message m{messages::kEditorReport, 0, *report};
  // A series release goes after the transaction and message under way.
  if (report->code() == kReportReadyToPrint)
    bus.post(std::move(m));
  else
    bus.send(m);
}

// An end of the editor's own (it went, or was killed) carries the mark, for the user to
// be told if no final report came.
void onEditorDisconnect(messages::MessageBus& bus, const std::string& topic, bool faulted) {
  const std::optional<std::uint16_t> handle = topicHandle(topic);
  // The client has already told the user about a faulted end, so that one goes without the mark
  // and is not reported twice.
  if (handle) bus.send({messages::kCloseSectionDoc, faulted ? std::uintptr_t{0} : messages::kEditorEndedMark, *handle});
}

// The callbacks hold the bus by reference, so it must outlive the client they are given to.
// Setting onFaultedDisconnect matters: unset, the client would call onDisconnect and the message
// would carry the mark.
DdeClientCallbacks editorLinkCallbacks(messages::MessageBus& bus) {
  DdeClientCallbacks c;
  c.onDisconnect = [&bus](const std::string& topic) { onEditorDisconnect(bus, topic, false); };
  c.onFaultedDisconnect = [&bus](const std::string& topic) { onEditorDisconnect(bus, topic, true); };
  c.onTransactionComplete = [](const std::string& topic) { onTransactionComplete(topic); };
  c.onAdvise = [&bus](const std::string& topic, const std::string& item, const std::string& data) {
    onEditorAdvise(bus, topic, item, data);
  };
  return c;
}

// ---- The page-layout texts ----

std::string headerMainLayoutText(const HeaderLayout& layout) {
  // Items 0-4 (bytes 16k + 13, 15, 12 and 14 of the record): first and last line, first
  // and last column; twenty numbers, one blank between any two.
  std::string text;
  for (std::size_t k = 0; k < 5; ++k) {
    const HeaderLayoutItem& it = layout.item[k];
    char group[24];
    std::snprintf(group, sizeof group, "%2.2d %2.2d %3.3d %3.3d", it.firstLine, it.lastLine, it.firstColumn,
                  it.lastColumn);
    if (k > 0) text += ' ';
    text += group;
  }
  return text;
}

std::string headerLinesText(const HeaderLayout& layout) {
  // An underlines value of 0x04 gives "N Y".
  return std::string(layout.underlines & 0x02 ? "Y" : "N") + " " + (layout.underlines & 0x04 ? "Y" : "N");
}

std::string headerJustificationText(const HeaderLayout& layout) {
  std::string text;
  // Item 1 goes before item 0. Codes 0, 1, 2, 3, 0 in items 0 to 4 are sent as "1 0 3 2 0": the
  // first two change places by this order, the next two by the editor's numbering.
  for (std::size_t k : {1, 0, 2, 3, 4}) {
    if (!text.empty()) text += ' ';
    text += justificationDigit(layout.item[k].justification);
  }
  return text;
}

// ---- The link ----

EDIIntrf::EDIIntrf(const EditorLinkServices& services)
    : client_(*services.client), store_(*services.store), prefs_(*services.preferences), sleep_(services.sleep) {}

// Must come before sendCommand, because the conversation's transactions address the topic set
// here. The path is cut to kDataPathLength bytes.
void EDIIntrf::setSection(SectionHandle handle, const std::string& path) {
  sectionHandle = handle;
  topic = formatHandle(handle);
  dataPath = path.substr(0, kDataPathLength);
}

void EDIIntrf::pause(std::chrono::milliseconds time) {
  if (sleep_)
    sleep_(time);
  else
    std::this_thread::sleep_for(time);
}

int EDIIntrf::poke(const std::string& item, const std::string& text) {
  // The client answers 1 once the poke was made, even if the editor refused it, so 0 here does not
  // prove that the setting was accepted.
  return client_.poke(topic, item, text) ? 0 : kEditorTransactionFailed;
}

int EDIIntrf::execute(const std::string& command) {
  return client_.execute(topic, command, false) ? 0 : kEditorTransactionFailed;
}

int EDIIntrf::ddeInit() {
  // Cleared first, so that after a failed connect the guarded methods answer kEditorNotConnected.
  connected = 0;
  connectFailure = 0;
  pause(kConnectPause);
  // Together with the loop this makes up to kConnectAttempts tries, each after a pause that gives
  // the editor time to put its socket up. This first try is skipped when the table has no record
  // of the topic.
  if (client_.findTopic(topic) >= 0 && client_.connectTopic(topic)) {
    connected = 1;
    return 0;
  }
  for (int attempts = 1; attempts < kConnectAttempts; ++attempts) {
    pause(kConnectPause);
    if (client_.connectTopic(topic)) {
      connected = 1;
      return 0;
    }
  }
  connectFailure = client_.lastConnectFailure();
  // This frees the record, so the topic must be added to the client again before another ddeInit
  // can succeed.
  client_.disconnectTopic(topic);
  trace::line("EDIIntrf::ddeInit", "Timeout error attempting to connect to Server.");
  return kNoEditorConnection;
}

int EDIIntrf::setUpPokes(const EditorRunOptions* options) {
  if (!connected) return kEditorNotConnected;
  const SectionHandle h = sectionHandle;
  // A handle that names no loaded section (none among them) gives empty texts.
  const bool loaded = store_.isLoadedSectionHandle(h);
  // The project needs only a valid slot, not a loaded section, so its name and margins can be sent
  // while the section's texts stay empty. isNone is tested before the slot is used.
  const ProjectSlot* project = !h.isNone() && store_.checkSlot(h.slot()) == 0 ? &store_.slot(h.slot()) : nullptr;
  const ProjectHeader* header = project ? project->header.get() : nullptr;
  const SectionEntry* entry = loaded ? store_.getSectionRecord(h) : nullptr;

  std::string flags;
  if (prefs_.EditOpenWindowsFull) flags += "[OPENWINDOWSFULL]";
  if (prefs_.EditFitTextInWindow) flags += "[FITTEXT]";
  if (prefs_.EditShowIconBar) flags += "[ICONBAR]";
  if (int rc = poke("/SETSYSTEMFLAGS", flags); rc != 0) return rc;

  // The value bit counts only when the same bit is set in the mask.
  const bool topLine = header && (header->flagMask & 0x04) && (header->flagValues & 0x04);
  if (int rc = poke("/SETPROJECTFLAGS", topLine ? "[TOPLINE]" : ""); rc != 0) return rc;

  if (int rc = poke("/SETPRINTMARGINS", runPrintMargins(store_, project ? h.slot() : 0)); rc != 0) return rc;
  if (int rc = poke("/SETPROJNAME", project ? project->path : std::string()); rc != 0) return rc;

  // Either the run's option or the user's preference is enough.
  if ((options && options->suppressRepaginate) || prefs_.SuppressRepaginateOnSave) {
    if (int rc = poke("/SUPPRESSREPAGINATE", ""); rc != 0) return rc;
  }

  const SectionTextOut* out = loaded ? store_.getLoadedSectionText(h) : nullptr;
  // The path is sent only when the text lies in a data file; otherwise the item is poked empty.
  if (int rc = poke("/SETFILESPEC", out && out->inDataFile() ? out->path() : std::string()); rc != 0) return rc;

  // The recovery file's key is taken from it (store/editor_recoveries.hpp).
  return poke("/SETSECTIONNAME", entry ? editorSectionName(*entry) : std::string());
}

// The handle may differ from sectionHandle: a print series sends each member's layout over this
// one conversation.
int EDIIntrf::setPageLayout(SectionHandle h) {
  const bool loaded = store_.isLoadedSectionHandle(h);
  const SectionEntry* entry = loaded ? store_.getSectionRecord(h) : nullptr;
  if (int rc = poke("/SETPAGEWIDTH", std::to_string(runPageWidth(store_, h))); rc != 0) return rc;

  // The header block kept beside the loaded text, else the entry's layout.
  const HeaderLayout* aux = loaded ? store_.getSectionAuxBuffer(h) : nullptr;
  // Without a loaded text and an entry, a default layout is sent, so the three header pokes are
  // still made.
  const HeaderLayout layout = aux ? *aux : entry ? entry->layout : HeaderLayout();
  if (int rc = poke("/SETHEADERMAINLAYOUT", headerMainLayoutText(layout)); rc != 0) return rc;
  if (int rc = poke("/SETHEADERLINES", headerLinesText(layout)); rc != 0) return rc;
  return poke("/SETHEADERJUST", headerJustificationText(layout));
}

std::string EDIIntrf::commandText(const std::string& command, const EditorRunOptions* options) {
  if (command == "/NOCOMMAND") return "/FILEOPEN";
  if (command == "/PRINTDOCUMENT" || command == "/PRINTDOCUMENTSERIES") {
    char text[96];
    // The result looks like "/PRINTDOCUMENT Y N 1 12"; without options it ends in "N N 0 0". Even
    // the longer command with two full-width ints stays well under 96 characters.
    std::snprintf(text, sizeof text, "%s %s %s %d %d", command.c_str(), yesNo(options ? options->optionFlag : 0),
                  yesNo(options ? options->floatingFooter : 0), options ? options->firstPage : 0,
                  options ? options->lastPage : 0);
    return text;
  }
  if (command == "/EXPORTWP6")
    return command + " " + (options && options->exportTarget ? *options->exportTarget : std::string());
  return command;
}

// The advises start before the command is executed, so that a report it causes finds them in
// place. The first failing step ends the run with its code; after a failed step past ddeInit the
// conversation is still open and is left for ddeTerm.
int EDIIntrf::sendCommand(const std::string& command, const EditorRunOptions* options) {
  if (int rc = ddeInit(); rc != 0) return rc;
  if (int rc = setUpPokes(options); rc != 0) return rc;
  if (int rc = setPageLayout(sectionHandle); rc != 0) return rc;
  for (const char* item : kEditorAdviseItems)
    if (!client_.adviseStart(topic, item, true)) return kEditorTransactionFailed;

  std::string text = commandText(command, options);
  if (options && options->suppressReformat) {
    text += kSuppressReformatSuffix;
    // Remembered so that printRelease adds the same suffix to the later releases.
    suppressReformat = 1;
  }
  if (int rc = execute(text); rc != 0) return rc;
  // Tests the command as given, since its text has become "/FILEOPEN" by now.
  if (command == "/NOCOMMAND") return 0;

  // The prefix also matches "/PRINTDOCUMENTSERIES", so a series waits here too, before its first
  // release.
  if (startsWith(text, "/PRINTDOCUMENT") && options && options->pauseSeconds > 0)
    pause(std::chrono::seconds(options->pauseSeconds));
  if (startsWith(text, "/PRINTDOCUMENTSERIES")) {
    if (options) {
      // Positions count from 1, because printRelease takes 0 as the stop. Three handles give
      // releases 1, 2 and 3, each after its layout, and then "/STOPPRINTER". A failed layout does
      // not hold back its release, but a failed release ends the series at once.
      int position = 0;
      for (SectionHandle h : options->seriesHandles) {
        ++position;
        (void)setPageLayout(h);
        if (int rc = printRelease(position); rc != 0) return rc;
      }
    }
    return printRelease(0);
  }
  return 0;
}

int EDIIntrf::printRelease(int n) {
  if (n <= 0) return execute("/STOPPRINTER");
  // Document 2 with the suffix reads "/PRINTRELEASEDOCUMENT 2 [SUPPRESSREFORMAT]".
  std::string text = "/PRINTRELEASEDOCUMENT " + std::to_string(n);
  if (suppressReformat) text += kSuppressReformatSuffix;
  return execute(text);
}

int EDIIntrf::retMoveWindow(int left, int top) {
  if (!connected) return kEditorNotConnected;
  return poke("/RETMOVEWINDOW", format("%d %d", left, top));
}

int EDIIntrf::retResizeWindow(int kind, int cx, int cy) {
  if (!connected) return kEditorNotConnected;
  // Kind 2 with 640 and 480 sends "MAX 640 480"; a kind other than 1 or 2 counts as normal.
  const char* word = kind == 2 ? "MAX" : kind == 1 ? "MIN" : "NORM";
  return poke("/RETRESIZEWINDOW", word + format(" %d %d", cx, cy));
}

int EDIIntrf::sendActiveState(bool active) {
  if (!connected) return kEditorNotConnected;
  return execute(active ? "/RETACTIVEWINDOW" : "/RETINACTIVEWINDOW");
}

int EDIIntrf::requestPageCount() {
  if (!connected) return kEditorNotConnected;
  // Emptied first, so that a failed request does not leave an earlier count to be read.
  pageCountAnswer.clear();
  return client_.request(topic, "/GETPAGECNT", pageCountAnswer, kPageCountAnswerSize) ? 0 : kEditorTransactionFailed;
}

int EDIIntrf::readSharedValue(std::uint32_t& out) {
  if (!connected) return kEditorNotConnected;
  // Reads the client's own block in this process; nothing is sent to the editor.
  return client_.readSharedData(out) ? 0 : kEditorTransactionFailed;
}

// Answers 0 when the run may be ended, kEditorRunKept when the editor answered "KEEP", and
// kEditorEndUnanswered when it still said "WAIT" at the deadline.
int EDIIntrf::askToEnd(std::chrono::milliseconds wait) {
  if (!connected) return 0;
  std::string answer;
  // An editor that does not answer the item holds nothing it could save.
  if (!client_.request(topic, kHasChangesItem, answer, 8) || answer != "Y") return 0;
  if (!client_.execute(topic, kAskSaveExitCommand, false)) return 0;
  // The time runs from the command on and is tested only after a "WAIT", so the editor is asked at
  // least once even with a wait of 0, and the call can last longer than the wait by a poll and its
  // request.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    pause(kEndAnswerPoll);
    answer.clear();
    // A conversation that ended has nothing more to say: its final report came before,
    // or the editor keeps the text for its next run.
    if (!client_.request(topic, kEndAnswerItem, answer, 16)) return 0;
    if (answer == "KEEP") return kEditorRunKept;
    // An answer other than "KEEP" or "WAIT" counts as the end.
    if (answer != "WAIT") return 0;
    if (std::chrono::steady_clock::now() >= deadline) {
      trace::line("EDIIntrf::askToEnd", "no answer from the user in the editor for " + topic);
      return kEditorEndUnanswered;
    }
  }
}

int EDIIntrf::ddeTerm() {
  // The advises are stopped first, while the record still exists. A failure returns before the
  // shutdown command, with the record and connected left as they were.
  for (const char* item : kEditorAdviseItems)
    if (!client_.adviseStop(topic, item)) return kEditorTransactionFailed;
  // Must precede removeTopic, which frees the record the command travels on. Its result is
  // ignored, as the conversation is given up either way.
  if (connected) (void)execute("/CMDSHUTDOWN");
  client_.removeTopic(topic);
  connected = 0;
  return 0;
}

}  // namespace zeq::ui
