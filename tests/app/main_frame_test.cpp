/*
 * Drives the main frame through the application's message bus and checks what reaches the views,
 * documents, status bar and store. The store is a real one, with its project files in a scratch
 * folder; the project views, frames, documents and section windows are doubles that record their
 * calls. A test usually adds a section, registers an open document for it, puts a project view
 * into the ports and sends a message. The frame then resolves the handle through the store and the
 * ports, and the test reads the recorded calls. Sections, documents and views are tied together by
 * the section handle and the project slot, so these must agree before a message is sent.
 */
#include "app/shell/main_frame.hpp"
#include "app/workspace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using messages::Message;

// Counts the requests to destroy it instead of going away, so a test can see a second request or
// the lack of one.
struct FakeView final : SectionDocumentView {
  void destroyWindow() override { ++destroyed; }
  void nextEditorCommand(SectionHandle h) override { nextCommands.push_back(h.value); }
  int destroyed = 0;
  std::vector<std::uint16_t> nextCommands;
};

// Carries three handles because the frame may look a document up by one and pass on another. Tests
// give them different values to show which one was used.
struct FakeDocument final : SectionDocument {
  SectionHandle section, report, topic = SectionHandle::none();
  FakeView* view = nullptr;
  bool busy = false;
  int closed = 0;
  SectionHandle sectionHandle() const override { return section; }
  SectionHandle reportHandle() const override { return report; }
  SectionHandle editorTopicHandle() const override { return topic; }
  // Only counts. The document stays registered in the store after a close, so the same one can be
  // closed again later in a test.
  void closeDocument() override { ++closed; }
  SectionDocumentView* firstView() override { return view; }
  bool insideOperation() const override { return busy; }
};

struct Header final : HeaderEditorPort {
  void refreshPanes(std::intptr_t v) override { refreshed.push_back(v); }
  std::vector<std::intptr_t> refreshed;
};

// Writes each call as one line of text, so a single comparison covers the calls, their arguments
// and their order. A close carries "doc" only when a document was passed: code 1, handle 70, a
// document and details 0 give "close 1 70 doc 0".
struct ProjectView final : ProjectViewPort {
  int closeEditingRun(int code, SectionHandle h, SectionDocument* d, std::uint32_t details) override {
    calls.push_back("close " + std::to_string(code) + " " + std::to_string(h.value) + (d ? " doc" : "") + " " +
                    std::to_string(details));
    return 0;
  }
  void editorDone(SectionHandle h) override { calls.push_back("done " + std::to_string(h.value)); }
  void saveSectionAs(SectionHandle h) override { calls.push_back("save as " + std::to_string(h.value)); }
  void updateMovedSection() override { calls.push_back("moved"); }
  void refreshViewers(int keep, int mode) override {
    calls.push_back("refresh " + std::to_string(keep) + " " + std::to_string(mode));
  }
  bool scratchProject() const override { return scratch; }
  void closeProjectDocument() override { calls.push_back("close project"); }
  HeaderEditorPort* headerEditor() override { return header; }
  std::vector<std::string> calls;
  bool scratch = false;
  HeaderEditorPort* header = nullptr;
};

// The settings map holds just the indices that were written, so a missing key shows that the frame
// stored nothing.
struct ProjectFrame final : ProjectFramePort {
  ProjectViewPort* projectView() override { return view; }
  void setProjectSetting(int index, std::intptr_t value) override { settings[index] = value; }
  void showCountText(const std::string& t) override { counts.push_back(t); }
  ProjectViewPort* view = nullptr;
  std::map<int, std::intptr_t> settings;
  std::vector<std::string> counts;
};

struct Ports final : MainFramePorts {
  // The application's document table, as the frame finds the views through it.
  ProjectViewPort* findProjectView(int slot) {
    // Uses find, because the index operator would insert a null view for an unknown slot.
    auto it = views.find(slot);
    return it == views.end() ? nullptr : it->second;
  }
  ProjectFramePort* activeProjectFrame() override { return frame; }
  // Records the wait without waiting, which keeps the tests fast and lets them check the length
  // asked for.
  void sleep(std::chrono::milliseconds ms) override { slept.push_back(ms.count()); }
  std::map<int, ProjectViewPort*> views;
  ProjectFramePort* frame = nullptr;
  std::vector<long long> slept;
};

// Members are built from top to bottom and destroyed in reverse, so their order matters: the
// context takes the addresses of the printer and the notices, the workspace uses the context, and
// the frame, which refers to most of them, comes last.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // Creating the project also fills in the slot that the helpers and tests use afterwards.
    ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "a.spp", true), 0);
    // The function looks into the ports at each call, so a test can add or remove project views
    // after the frame has been set up.
    mainFrame.setProjectViews(workspace, [this](int s) { return ports.findProjectView(s); });
  }
  // Runs before the members are destroyed, so the projects are closed while the documents
  // registered with the store still exist.
  void TearDown() override { store().closeAllProjects(); }

  ZEQPIO& store() { return context.store(); }
  // Sets the kind again on the stored record, so it ends up as asked whatever parsing and adding
  // made of it. The check is an EXPECT because an ASSERT cannot be used in a function that returns
  // a value.
  SectionHandle add(std::int32_t kind, const std::string& number) {
    SectionDescription d;
    d.kind = kind;
    section_number::parseNumber(d, number);
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    store().getSectionRecord(h)->desc.kind = kind;
    return h;
  }
  // The store keeps a pointer to the document and the caller a reference. A deque leaves both
  // valid when more documents are added at its end, where a vector could move its elements.
  FakeDocument& open(SectionHandle h) {
    auto& d = documents.emplace_back();
    d.section = h;
    d.report = h;
    store().setOpenSectionDocument(h, &d);
    return d;
  }
  // Returns what the handler answered, which the tests of the line length check directly.
  std::intptr_t send(int id, messages::Payload payload, std::uintptr_t wparam = 0) {
    Message m;
    m.id = id;
    m.wparam = wparam;
    m.payload = std::move(payload);
    return context.messages().send(m);
  }

  testing_support::EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  testing_support::ScratchDir dir;
  printer::FakePrinterMetrics printer;
  testing::RecordingNotices notices;
  AppContext context{[this] {
    AppOptions o;
    o.printer = &printer;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  // Writes a small file with an id, a tab and a text on each line, then loads it. The stream is a
  // temporary that closes at the end of its statement, so the file is complete before it is read.
  // The folder must be declared earlier for this to work.
  strings::StringBundle bundle = [this] {
    std::ofstream(dir / "b") << "203\tSaving\xE2\x80\xA6\n59142\tWWWW\n3672\tEditor ended on %1\n";
    strings::StringBundle b;
    EXPECT_EQ(b.load(dir / "b"), 0);
    return b;
  }();
  SystemPreferences prefs;
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    // The workspace shares the context's bus, the same one that send() uses.
    p.bus = &context.messages();
    return p;
  }()};
  Ports ports;
  ProjectView view;
  ProjectFrame frame;
  std::deque<FakeDocument> documents;
  int slot = 0;
  CMainFrame mainFrame{context, ports, &bundle, 0};
};

// A project's close must reach every open document of the project: sections of any
// kind (external ones, a series print's temporary section) and retired ones.
TEST_F(MainFrameTest, EveryOpenDocumentOfTheProjectIsFoundWhateverItsSectionsKind) {
  // The four sections differ in kind or state, and their documents are opened in the same order,
  // so index i means the same section in both lists.
  const SectionHandle plain = add(0, "011000");
  const SectionHandle external = add(3, "012000");
  const SectionHandle series = add(ZEQPIO::kTemporarySectionKind, "013000");
  const SectionHandle retired = add(0, "014000");
  ASSERT_EQ(store().stampSectionEdited(retired, 4), 0);
  const SectionHandle handles[] = {plain, external, series, retired};
  for (SectionHandle h : handles) open(h);

  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mainFrame.closeSectionDocument(handles[i]), 1);
    EXPECT_EQ(documents[i].closed, 1);
  }
  // By the report handle, which a check-in keeps when it renumbers the section.
  documents[1].section = SectionHandle::make(slot, 9, 9);
  // open() gave the section and report handles the same value. After the change above only the
  // report handle still matches the external section.
  EXPECT_EQ(mainFrame.closeSectionDocument(external), 1);
  EXPECT_EQ(documents[1].closed, 2);
  // Nothing open for the handle.
  EXPECT_EQ(mainFrame.closeSectionDocument(SectionHandle::make(slot, 1, 40)), 0);
  EXPECT_EQ(mainFrame.closeSectionDocument(SectionHandle::none()), 0);
}

TEST_F(MainFrameTest, MessagePaneTakesAStringIdOrATextAndOtherPanesTheirTexts) {
  send(messages::kSetMessageText, messages::StatusText{203, {}, messages::TextKind::oem});
  EXPECT_EQ(mainFrame.statusBar.text(0), "Saving\xE2\x80\xA6");
  // With a text the id is ignored; the text is converted by its kind.
  send(messages::kSetMessageText, messages::StatusText{203, "Section 09 \x90" "1", messages::TextKind::oem});
  // The literal is split because a hex escape takes in all the hex digits that follow it; in one
  // piece the 1 would become part of the escape.
  EXPECT_EQ(mainFrame.statusBar.text(0), "Section 09 \xC3\x89" "1");
  // The same letter has different bytes in the two code pages: 0xE9 as ANSI here and 0x82 as OEM
  // below both become C3 A9 in UTF-8. The kind sent with the text therefore decides what is shown.
  send(messages::kSetMessageText, messages::StatusText{0, "Caf\xE9", messages::TextKind::ansi});
  EXPECT_EQ(mainFrame.statusBar.text(0), "Caf\xC3\xA9");
  send(messages::kSetMessageText, messages::StatusText{0, {}, messages::TextKind::oem});
  EXPECT_EQ(mainFrame.statusBar.text(0), "");
  // The bundle has no text under 4711, so the pane stays empty.
  send(messages::kSetMessageText, messages::StatusText{4711, {}, messages::TextKind::oem});
  EXPECT_EQ(mainFrame.statusBar.text(0), "");

  send(messages::kSetPane1Text, messages::PaneText{"one", messages::TextKind::utf8});
  send(messages::kSetPane2Text, messages::PaneText{"\x82", messages::TextKind::oem});
  send(messages::kSetPane3Text, messages::PaneText{" ", messages::TextKind::oem});
  EXPECT_EQ(mainFrame.statusBar.text(1), "one");
  EXPECT_EQ(mainFrame.statusBar.text(2), "\xC3\xA9");
  // A single space is a text of its own and is neither trimmed nor taken as empty.
  EXPECT_EQ(mainFrame.statusBar.text(3), " ");
  EXPECT_EQ(mainFrame.statusBar.sizingText(1), "WWWW");
  EXPECT_EQ(send(messages::kUnused1132, std::monostate{}), 0);
}

// Indices 1 to 3 are stored, while 0 and 4 are not but still refresh the list. Index 3 also shows
// its value as a count: 999 appears as digits and 1000 as four asterisks.
TEST_F(MainFrameTest, ProjectSettingsAreStoredByIndexAndTheListIsAlwaysRefreshed) {
  struct Case {
    int index;
    std::intptr_t value;
    bool stored;
    std::string count;  // empty: none shown
  };
  const Case cases[] = {{1, 1, true, ""},        {2, 0, true, ""},  {3, 999, true, "999"},
                        {3, 1000, true, "****"}, {0, 5, false, ""}, {4, 5, false, ""}};
  ports.frame = &frame;
  frame.view = &view;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // The doubles gather calls over the whole test, so each case starts by emptying them.
    frame.settings.clear();
    frame.counts.clear();
    view.calls.clear();
    send(messages::kProjectSettingChanged, messages::SettingChange{c.index, c.value});
    // Asks with count() first, since reading settings[index] would create the entry.
    EXPECT_EQ(frame.settings.count(c.index) != 0, c.stored);
    if (c.stored) {
      EXPECT_EQ(frame.settings[c.index], c.value);
    }
    EXPECT_EQ(frame.counts, c.count.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.count});
    EXPECT_EQ(view.calls, std::vector<std::string>{"refresh 0 0"});
  }
  // With a frame but no project view the change is dropped altogether, even for an index that is
  // otherwise stored.
  frame.view = nullptr;
  frame.settings.clear();
  send(messages::kProjectSettingChanged, messages::SettingChange{1, 1});
  EXPECT_TRUE(frame.settings.empty());
}

TEST_F(MainFrameTest, EditorReportsReachTheProjectViewWithTheirPackedDetails) {
  const SectionHandle h = add(0, "011000");
  ports.views[slot] = &view;
  // Clears the earlier calls and returns a copy of the new ones, so each check sees one report
  // only.
  const auto report = [&](int code, SectionHandle topic) {
    view.calls.clear();
    send(messages::kEditorReport, messages::EditorReport::pack(660, 3, code, topic.value, 11));
    return view.calls;
  };
  // Three values share one 32-bit number: 660 in the low 16 bits, 3 in the next 8 and 11 in the
  // top 8. The sum is 660 + 196608 + 184549376 = 184746644.
  const std::string details = std::to_string(660u | (3u << 16) | (11u << 24));
  const std::string hv = std::to_string(h.value);
  // The editor has not saved yet: no document has its topic handle.
  EXPECT_EQ(report(1, h), std::vector<std::string>{"close 1 " + hv + " " + details});
  EXPECT_EQ(report(2, h), std::vector<std::string>{"close 2 " + hv + " " + details});
  EXPECT_EQ(report(3, h), std::vector<std::string>{"close 3 " + hv + " " + details});
  // Code 4 takes another road than codes 1 to 3: the view is told that the editor is done and gets
  // no details. Codes 0, 5 and 9 do not reach it.
  EXPECT_EQ(report(4, h), std::vector<std::string>{"done " + hv});
  EXPECT_TRUE(report(0, h).empty());
  EXPECT_TRUE(report(5, h).empty());
  EXPECT_TRUE(report(9, h).empty());

  // After a save the document answers to the topic handle and passes on its report handle.
  const SectionHandle renumbered = add(0, "011001");
  // The document is registered under the new section, so a report that names the old one can find
  // it by its topic handle alone.
  FakeDocument& d = open(renumbered);
  d.topic = h;
  // Differs from both the topic and the section handle, so the expected text shows which of the
  // three was passed on.
  d.report = SectionHandle::make(slot, 1, 30);
  const std::string rv = std::to_string(d.report.value);
  EXPECT_EQ(report(1, h), std::vector<std::string>{"close 1 " + rv + " doc " + details});
  // Code 2 uses the report handle too, but unlike code 1 it does not hand over the document.
  EXPECT_EQ(report(2, h), std::vector<std::string>{"close 2 " + rv + " " + details});
  EXPECT_TRUE(ports.slept.empty());

  // No project view: ignored.
  ports.views.clear();
  EXPECT_TRUE(report(1, h).empty());
}

// Code 6 first looks for a document with the topic handle. If there is none, the frame waits 2000
// ms and then tries the temporary section of a series print. When that fails too, the view gets a
// close with code 3.
TEST_F(MainFrameTest, ReadyToPrintFallsBackToTheSeriesSectionAfterTheWait) {
  const SectionHandle h = add(0, "011000");
  ports.views[slot] = &view;
  send(messages::kEditorReport, messages::EditorReport::pack(660, 3, 6, h.value, 11));
  EXPECT_EQ(ports.slept, std::vector<long long>{2000});
  const std::string details = std::to_string(660u | (3u << 16) | (11u << 24));
  EXPECT_EQ(view.calls, std::vector<std::string>{"close 3 " + std::to_string(h.value) + " " + details});

  // A series print's temporary section with its document and view.
  const SectionHandle series = add(ZEQPIO::kTemporarySectionKind, "099000");
  FakeView window;
  FakeDocument& d = open(series);
  // Not the series section's own handle, so the command recorded below proves that the report
  // handle was sent.
  d.report = SectionHandle::make(slot, 1, 50);
  d.view = &window;
  view.calls.clear();
  send(messages::kEditorReport, messages::EditorReport::pack(660, 3, 6, h.value, 11));
  EXPECT_EQ(ports.slept.size(), 2u);
  EXPECT_TRUE(view.calls.empty());
  // The next command goes straight to the document's window, and the project view hears nothing.
  EXPECT_EQ(window.nextCommands, std::vector<std::uint16_t>{d.report.value});

  // A document found by its topic needs no wait; without a view it is a discard.
  d.topic = h;
  d.view = nullptr;
  send(messages::kEditorReport, messages::EditorReport::pack(660, 3, 6, h.value, 11));
  // The count is still two from the earlier reports, so this one did not wait.
  EXPECT_EQ(ports.slept.size(), 2u);
  EXPECT_EQ(view.calls, std::vector<std::string>{"close 3 " + std::to_string(d.report.value) + " " + details});
}

TEST_F(MainFrameTest, LineLengthOfTheProjectsPageWidthOnThePrinter) {
  CharFormat& f = store().slot(slot).header->defaultFormat;
  // The flag must be masked off before the width is used: with it the value would be 32768 + 660 =
  // 33428 and the line far too long.
  f.width = 0x8000 | 660;  // the top bit is a flag
  f.size = 11;
  f.face.assign("Courier New");
  printer.dpi = 600;
  printer.defaultDotsPerChar = 60;
  // At 600 dots an inch and 60 dots a character, 10 characters fit in an inch. The expected 66
  // matches a width of 660 taken as hundredths of an inch, 6.6 * 10.
  EXPECT_EQ(send(messages::kCountHeaderChars, std::intptr_t{slot}), 66);
  EXPECT_EQ(printer.lastFace, "Courier New");
  EXPECT_EQ(printer.lastPoints, 11);
  // Slots without an open project answer -1, as do 0 and 9. A missing printer, checked last, gives
  // the same answer.
  EXPECT_EQ(send(messages::kCountHeaderChars, std::intptr_t{slot + 1}), -1);
  EXPECT_EQ(send(messages::kCountHeaderChars, std::intptr_t{0}), -1);
  EXPECT_EQ(send(messages::kCountHeaderChars, std::intptr_t{9}), -1);
  printer.present = false;
  EXPECT_EQ(send(messages::kCountHeaderChars, std::intptr_t{slot}), -1);
}

// The document is closed in either kind of project. Only when the view reports a scratch project
// does the project close as well.
TEST_F(MainFrameTest, ClosingTheDocumentOfAScratchProjectEndsTheProject) {
  const SectionHandle h = add(0, "011000");
  FakeDocument& d = open(h);
  ports.views[slot] = &view;
  send(messages::kCloseSectionDoc, std::uint16_t{h.value});
  EXPECT_EQ(d.closed, 1);
  EXPECT_TRUE(view.calls.empty());
  view.scratch = true;
  send(messages::kCloseSectionDoc, std::uint16_t{h.value});
  EXPECT_EQ(d.closed, 2);
  EXPECT_EQ(view.calls, std::vector<std::string>{"close project"});
  // Without a project view nothing is closed.
  ports.views.clear();
  send(messages::kCloseSectionDoc, std::uint16_t{h.value});
  EXPECT_EQ(d.closed, 2);
}

// The editor's disconnect can arrive while the document waits in one of its own
// transactions: the close runs after the operation returns, and a drain that comes while
// it still waits does not spin.
TEST_F(MainFrameTest, ACloseAskedForFromInsideTheDocumentsOwnOperationWaits) {
  const SectionHandle h = add(0, "011000");
  FakeDocument& d = open(h);
  FakeView window;
  d.view = &window;
  ports.views[slot] = &view;
  // From here on the document says it is inside an operation, so neither the close nor the
  // destruction of its window may happen yet.
  d.busy = true;
  send(messages::kCloseSectionDoc, std::uint16_t{h.value});
  send(messages::kCloseSectionView, std::uint16_t{h.value});
  EXPECT_EQ(d.closed, 0);
  EXPECT_EQ(window.destroyed, 0);
  // Both requests were put back on the bus as posted messages instead of being carried out.
  EXPECT_EQ(context.messages().pending(), 2u);
  // A nested event loop drains while the operation still waits.
  EXPECT_EQ(context.messages().drain(), 2u);
  EXPECT_EQ(context.messages().pending(), 0u);
  // The drain moved the two requests from the bus to the frame's own list. Posting them again
  // would have kept the queue from ever running empty while the document is busy.
  EXPECT_EQ(mainFrame.deferredCloses(), 2u);
  EXPECT_EQ(d.closed, 0);
  // A retry while the document is still busy keeps both requests and loses none.
  mainFrame.retryDeferredCloses();
  EXPECT_EQ(mainFrame.deferredCloses(), 2u);
  // The operation returned.
  d.busy = false;
  mainFrame.retryDeferredCloses();
  EXPECT_EQ(mainFrame.deferredCloses(), 0u);
  EXPECT_EQ(d.closed, 1);
  EXPECT_EQ(window.destroyed, 1);

  // Posted once and run after the operation: the usual road.
  d.busy = true;
  send(messages::kCloseSectionDoc, std::uint16_t{h.value});
  // The operation ends before the drain, so the posted close runs at once and never enters the
  // deferred list.
  d.busy = false;
  context.messages().drain();
  EXPECT_EQ(d.closed, 2);
  EXPECT_EQ(mainFrame.deferredCloses(), 0u);
}

// The editor's conversation ending while its section is still out means no final report
// came: the user is told, in the status bar and a box naming the section. A run already
// checked in, or a close a command asked for, says nothing.
TEST_F(MainFrameTest, AnEditorThatEndsWithItsSectionOutIsReported) {
  // The case fields are separate because the report depends on two conditions together: the
  // message carries the mark of an ended editor, and the section's text is still out. The busy
  // case checks that the mark survives the posting.
  struct Case {
    const char* name;
    std::uintptr_t wparam;
    bool textOut;
    bool busyFirst;
    bool reported;
  };
  const Case cases[] = {
      {"editor ended, text out", messages::kEditorEndedMark, true, false, true},
      {"editor ended inside an operation", messages::kEditorEndedMark, true, true, true},
      {"editor ended after its final report", messages::kEditorEndedMark, false, false, false},
      {"a command's close, text out", 0, true, false, false},
  };
  ports.views[slot] = &view;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one project, so each gets a number of its own: 021000, 031000, 041000 and
    // 051000.
    const std::string number = "0" + std::to_string(2 + n++) + "1000";
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(slot, zeq::testing::description(number, "Work", 4), "SECTION\r\n", h, nullptr,
                                         nullptr),
              0);
    std::string path;
    if (c.textOut) {
      // Extracting the text to a file is what puts the section out; without it the store has
      // nothing left to be checked in.
      ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
    }
    FakeDocument& d = open(h);
    notices.shown.clear();
    mainFrame.statusBar.setText(ZEQStatusBar::kMessagePane, "");
    d.busy = c.busyFirst;
    send(messages::kCloseSectionDoc, std::uint16_t{h.value}, c.wparam);
    d.busy = false;
    // Runs the close that was posted in the busy case. The other cases closed the document during
    // send() already.
    context.messages().drain();
    EXPECT_EQ(d.closed, 1);
    // The store formats the number in code page 437, while the notice and the status bar carry
    // UTF-8.
    const std::string shown = codepage::cp437ToUtf8(store().formatSectionNumber(h));
    if (c.reported) {
      ASSERT_EQ(notices.shown.size(), 1u);
      EXPECT_EQ(notices.shown[0].id, 3673);
      EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{shown});
      // The bundle's text for 3672 with its %1 replaced by the section number. The box has an id
      // of its own and takes the number as an argument.
      EXPECT_EQ(mainFrame.statusBar.text(0), "Editor ended on " + shown);
    } else {
      EXPECT_TRUE(notices.shown.empty());
      EXPECT_EQ(mainFrame.statusBar.text(0), "");
    }
    // Removes the store's pointer, so the finished case leaves no open document behind for the
    // next one.
    store().setOpenSectionDocument(h, nullptr);
  }
}

TEST_F(MainFrameTest, SectionWindowClosesReachTheViewOrTheViewlessSave) {
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(slot, zeq::testing::description("011000", "Summary of Work", 4),
                                       "SECTION 01 10 00\r\n", h, nullptr, nullptr),
            0);
  // With no view the frame checks the run in itself: the closed window's data file goes.
  std::string path;
  // The extraction leaves a loaded text and a file on disk. The event below has to clear away
  // both, as the two checks after it show.
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  ASSERT_NE(store().getLoadedSectionText(h), nullptr);
  send(messages::kSectionEvent, messages::SectionEvent{5, h.value});
  EXPECT_EQ(store().getLoadedSectionText(h), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  ports.views[slot] = &view;
  send(messages::kSectionEvent, messages::SectionEvent{2, h.value});
  // A section event has no packed details and passes no document, hence the 0 at the end and no
  // "doc".
  EXPECT_EQ(view.calls, std::vector<std::string>{"close 2 " + std::to_string(h.value) + " 0"});
  // In a scratch project the close is followed by a request to save the section under a name, in
  // that order.
  view.scratch = true;
  view.calls.clear();
  send(messages::kSectionEvent, messages::SectionEvent{2, h.value});
  EXPECT_EQ(view.calls, (std::vector<std::string>{"close 2 " + std::to_string(h.value) + " 0",
                                                  "save as " + std::to_string(h.value)}));
}

TEST_F(MainFrameTest, ForgettingAndClosingViewsOfAnOpenDocument) {
  const SectionHandle h = add(0, "011000");
  FakeDocument& d = open(h);
  send(messages::kCloseSectionView, std::uint16_t{h.value});  // no view: left alone
  FakeView window;
  d.view = &window;
  send(messages::kCloseSectionView, std::uint16_t{h.value});
  EXPECT_EQ(window.destroyed, 1);
  send(messages::kForgetSectionDoc, std::uint16_t{h.value});
  // Forgetting only removes the store's pointer. The later request to close the view then finds no
  // document, so the window's count stays at 1.
  EXPECT_EQ(store().openSectionDocument(h), nullptr);
  send(messages::kCloseSectionView, std::uint16_t{h.value});
  EXPECT_EQ(window.destroyed, 1);
}

// Handles come partly from the editor's topic text: one that names no loaded section is
// ignored before anything reads the store.
TEST_F(MainFrameTest, AHandleOutsideTheLoadedSectionsIsIgnored) {
  const SectionHandle h = add(0, "011000");
  FakeDocument& d = open(h);
  ports.views[slot] = &view;
  // The handles miss in different ways: parts with no section behind them in the right slot, a
  // slot with no project, the high values 64 and 64, and the none handle.
  const SectionHandle bad[] = {SectionHandle::make(slot, 5, 1), SectionHandle::make(slot, 1, 2),
                               SectionHandle::make(slot + 1, 1, 1), SectionHandle::make(slot, 64, 64),
                               SectionHandle::none()};
  for (SectionHandle b : bad) {
    SCOPED_TRACE(b.value);
    EXPECT_FALSE(mainFrame.isValidSection(b));
    send(messages::kSectionEvent, messages::SectionEvent{2, b.value});
    send(messages::kCloseSectionDoc, std::uint16_t{b.value});
    send(messages::kForgetSectionDoc, std::uint16_t{b.value});
    send(messages::kCloseSectionView, std::uint16_t{b.value});
    send(messages::kEditorReport, messages::EditorReport::pack(660, 3, 1, b.value, 11));
  }
  // None of the five messages may leave a trace: no call, notice, wait or close, and the valid
  // section's document stays registered.
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(ports.slept.empty());
  EXPECT_EQ(d.closed, 0);
  EXPECT_EQ(store().openSectionDocument(h), &d);
  EXPECT_TRUE(mainFrame.isValidSection(h));
}

TEST_F(MainFrameTest, HeaderPanesMoveAndTitle) {
  Header header;
  view.header = &header;
  send(messages::kRefreshHeaderPanes, std::intptr_t{7});  // no project frame
  ports.frame = &frame;
  frame.view = &view;
  send(messages::kRefreshHeaderPanes, std::intptr_t{7});
  EXPECT_EQ(header.refreshed, std::vector<std::intptr_t>{7});

  // A second project shows that a move of the frame reaches the view of each project in use, not
  // just the active one.
  int second = 0;
  ASSERT_EQ(store().createProjectSlot(0, second, 0, 0, dir / "b.spp", true), 0);
  ProjectView other;
  ports.views[slot] = &view;
  ports.views[second] = &other;
  ports.views[8] = &other;  // a view for a slot not in use is not asked
  mainFrame.onMove();
  EXPECT_EQ(view.calls, std::vector<std::string>{"moved"});
  // The same view is also entered under slot 8, so asking that slot too would show up here as a
  // second "moved".
  EXPECT_EQ(other.calls, std::vector<std::string>{"moved"});

  mainFrame.preCreateWindow();
  EXPECT_EQ(mainFrame.windowTitle(""), "ZEQ-Edit Varnel");
  EXPECT_EQ(mainFrame.windowTitle("Office.spp"), "ZEQ-Edit Varnel - Office.spp");
  // The last argument selects the language of the title: 1 gives the French one, while the
  // fixture's frame was made with 0.
  CMainFrame french(context, ports, &bundle, 1);
  french.preCreateWindow();
  EXPECT_EQ(french.titleText, "PLW-Edit Varnelle");
  EXPECT_EQ(mainFrame.dragSectionHandle, SectionHandle::none());
}

TEST_F(MainFrameTest, CloseWritesTheNormalRectangle) {
  registry::Store reg(dir / "registry", true);
  std::string message;
  ASSERT_EQ(reg.load(message), registry::kOk);
  registry::Profile profile(reg);
  mainFrame.normalRect.observe({10, 20, 810, 620}, false, false);
  // An observation with the first flag set must not replace the rectangle seen before it, or the
  // window would come back at the size of the whole screen.
  mainFrame.normalRect.observe({0, 0, 1280, 1024}, true, false);
  mainFrame.onClose(profile, true);
  // The defaults, an empty text here and 9 below, differ from the expected values, so an entry
  // that was never written cannot pass.
  EXPECT_EQ(profile.getString(kSettingsSection, "WindowPos", ""), "10,20,810,620");
  EXPECT_EQ(profile.getInt(kSettingsSection, "WindowMaximised", 9), 1u);
}

}  // namespace
}  // namespace zeq::ui
