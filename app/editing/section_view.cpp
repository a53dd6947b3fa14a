#include "app/editing/section_view.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/editing/editor_connect_failure.hpp"
#include "app/editing/run_modes.hpp"
#include "app/editing/section_document.hpp"
#include "app/section_commands/external_file_print.hpp"
#include "app/workspace.hpp"
#include "platform/environment/environment.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/shell_messages.hpp"
#include "store/system_preferences.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kCaption = "ZEQView";

std::string formatLine(const char* format, int a, int b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Run modes whose command carries the run's options.
bool commandTakesOptions(int runMode) {
  return runMode == kRunEdit || runMode == kRunPrint || runMode == kRunPrintSeries || runMode == kRunExportWp;
}

}  // namespace

std::string sectionEditorProgram(const SystemPreferences& preferences, environment::Environment& environment) {
  const std::string_view set = preferences.SectionEditorProgram.view();
  if (!set.empty()) return std::string(set);
  const std::string program = environment.programPath();
  const std::size_t slash = program.rfind('/');
  if (program.empty() || slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + kStandInEditorName;
}

CVantorqView::CVantorqView(CVantorqDoc& document, Workspace& workspace, const SectionViewPorts& ports,
                           SectionViewWindow* window)
    : link(EditorLinkServices{ports.client, &workspace.store(), &workspace.preferences(), ports.sleep}),
      document_(document),
      workspace_(workspace),
      ports_(ports),
      window_(window) {}

CVantorqView::~CVantorqView() = default;

void CVantorqView::appendLogLine(const std::string& line) {
  log.push_back(line);
  if (window_) window_->logChanged();
}

void CVantorqView::busy(const std::function<void()>& work) { workspace_.whileBusy(work); }

void CVantorqView::holdItem(std::unique_ptr<CVantorqCntrItem> item) {
  ownedItem_ = std::move(item);
  clientItem = ownedItem_.get();
}

void CVantorqView::sendSectionMessage(int id, SectionHandle h) {
  if (!workspace_.bus()) return;
  messages::Message m;
  m.id = id;
  m.payload = h.value;
  workspace_.bus()->send(m);
}

void CVantorqView::onInitialUpdate() {
  DocumentOperation operation(document_);
  clientItem = nullptr;
  if (!document_.logLine().empty() && log.empty()) appendLogLine(document_.logLine());

  // The topic is the section's handle, registered before the editor is started.
  link.setSection(document_.sectionHandle(), document_.dataPath);
  ports_.client->addTopic(link.topic);

  ZEQPIO& store = workspace_.store();
  const SectionHandle h = document_.sectionHandle();
  if (store.isLoadedSectionHandle(h))
    if (const EditorRunOptions* options = store.getSectionWordArray(h)) runOptions = *options;

  switch (document_.editorKind) {
    case kWordEditor:
      if (ports_.word) ports_.word->embedWord(*this);
      break;
    case kShellPrintEditor: shellPrint(); break;
    case kExternalEditor: commandEditor(); break;
    default: break;
  }
}

void CVantorqView::commandEditor() {
  const int runMode = document_.runMode;
  if (runMode != kRunExecFile && runMode != kRunShellPrint) {
    if (!startEditor()) {
      // Nothing serves the topic: the run ends as when the editor does not answer.
      ports_.client->disconnectTopic(link.topic);
      messages::sendStatus(workspace_.bus(), kEditorNoAnswerStatus);
      endUnanswered();
      return;
    }
  }
  const std::string command(editorCommandOf(runMode));
  if (command.empty()) return;
  const EditorRunOptions* options = commandTakesOptions(runMode) && runOptions ? &*runOptions : nullptr;
  const int rc = link.sendCommand(command, options);
  if (rc == kNoEditorConnection) {
    // The status says what the last try met: only a real time-out is "did not answer".
    const EditorConnectStatus status =
        editorConnectStatus(workspace_.strings(), link.connectFailure, ports_.client->service(), link.topic);
    messages::sendStatus(workspace_.bus(), status.stringId, status.text);
    // A cause for the user to mend is also shown whole: the status bar cuts a long text.
    if (!status.text.empty()) workspace_.notices().warning(status.text, kCaption, NoticeIcon::Warning);
    endUnanswered();
  } else if (rc != 0) {
    messages::sendStatus(workspace_.bus(), 0,
                         "ZEQView: The section editor did not take the command '" + command +
                             "', rc=" + std::to_string(rc) + ".");
  }
}

void CVantorqView::endUnanswered() {
  // No editor will ever end this run, and its window is not shown for the user to close:
  // the run's close is asked for, which comes once the open has returned, so that the
  // section is not left out for a document nobody can reach.
  if (!workspace_.bus() || !keepsWindowOpen(document_.runMode)) return;
  messages::Message m;
  m.id = messages::kCloseSectionDoc;
  m.payload = document_.sectionHandle().value;
  workspace_.bus()->post(m);
}

bool CVantorqView::startEditor() {
  if (document_.editorKind != kExternalEditor) return false;
  const std::string program = ports_.editorProgram ? ports_.editorProgram() : std::string();
  int error = 0;
  if (program.empty() || program.front() != '/') {
    error = ENOENT;
  } else {
    busy([&] { error = shell::currentShell().run(program, {document_.pathName()}, false).error; });
  }
  if (error == 0) return true;
  const std::string reason = program.empty()          ? std::string("no program is known")
                             : program.front() != '/' ? "not an absolute path"
                                                      : std::strerror(error);
  workspace_.notices().warning("ZEQView: Unable to start the section editor '" + program + "' (setting \"" +
                                   kSectionEditorSetting + "\"): " + reason + ".",
                               kCaption, NoticeIcon::Warning);
  return false;
}

bool CVantorqView::shellPrint() {
  if (document_.editorKind != kShellPrintEditor) return false;
  std::string message;
  int ok = 0;
  // PDF and text as they are, the documents LibreOffice reads made a PDF first.
  busy([&] { ok = printExternalFile(shell::currentShell(), document_.dataPath, {}, message) ? 1 : 0; });
  if (ok) return true;
  workspace_.notices().warning("Error: " + message, kShellPrintCaption, NoticeIcon::Warning);
  return false;
}

void CVantorqView::onActivateFrame(CChildFrame& frame) {
  if (document_.editorKind != kExternalEditor || sizeSent) return;
  editorFrame = &frame;
  const Rect r = frame.editorRect;
  if (document_.runMode == kRunEdit) {
    const int cx = r.right - r.left;
    const int cy = r.bottom - r.top;
    link.retResizeWindow(0, cx, cy);
    appendLogLine(formatLine("ReSizeEditorWindow: cx=%d cy=%d", cx, cy));
    link.retMoveWindow(r.left + 4, r.top + 23);
    appendLogLine(formatLine("MoveEditorWindow: left=%d top=%d", r.left + 4, r.top + 23));
  }
  sizeSent = 1;
}

void CVantorqView::onUpdate() {
  if (editorFrame) editorFrame->MoveEditorWindow(screenRect(), this);
}

void CVantorqView::onSetFocus() {
  if (document_.editorKind != kExternalEditor) return;
  appendLogLine("ACTIVE Editor");
  if (document_.runMode == kRunEdit) link.sendActiveState(true);
}

void CVantorqView::onKillFocus() {
  if (document_.editorKind != kExternalEditor) return;
  appendLogLine("INACTIVE Editor");
  link.sendActiveState(false);
}

bool CVantorqView::mayEndRun() {
  if (destroyed_ || document_.editorKind != kExternalEditor || !link.connected) return true;
  // A close asked for while the editor's question is up waits for the answer.
  DocumentOperation operation(document_);
  int rc = 0;
  busy([&] { rc = link.askToEnd(); });
  if (rc == kEditorEndUnanswered) {
    const std::string number = CVantorqDoc::saveQuestionName(document_.title());
    const std::string text = workspace_.strings() && workspace_.strings()->text(kEndUnansweredString)
                                 ? workspace_.strings()->format(kEndUnansweredString, {number})
                                 : "The section editor gave no answer whether to save the changes to " + number +
                                       "; the section stays open in the editor.";
    workspace_.notices().warning(text, kCaption, NoticeIcon::Warning);
  }
  return rc == 0;
}

void CVantorqView::onDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  DocumentOperation operation(document_);
  const SectionHandle h = document_.sectionHandle();
  const bool external = document_.editorKind == kExternalEditor;
  sendSectionMessage(messages::kForgetSectionDoc, h);
  if (external) {
    link.ddeTerm();
  } else if (document_.editorKind == kWordEditor && ports_.word) {
    // Nothing of a Word run goes back into the project; its text is given back so that
    // the section can be opened again.
    ports_.word->endRun(*this);
  }
  ports_.client->disconnectTopic(link.topic);
  link.connected = 0;
  link.suppressReformat = 0;
  if (external) {
    ownedItem_.reset();
    clientItem = nullptr;
    messages::Message m;
    m.id = messages::kSectionEvent;
    m.payload = messages::SectionEvent{document_.saveRequested ? 2 : 5, document_.reportHandle().value};
    if (workspace_.bus()) workspace_.bus()->send(m);
  }
}

int CVantorqView::nextEditorCommand(SectionHandle) {
  // An editor that reports once too often finds nothing left to release.
  if (!runOptions || seriesIndex < 0 || static_cast<std::size_t>(seriesIndex) >= runOptions->seriesHandles.size())
    return 0;
  link.setPageLayout(runOptions->seriesHandles[static_cast<std::size_t>(seriesIndex)]);
  ++seriesIndex;
  return link.printRelease(seriesIndex);
}

}  // namespace zeq::ui
