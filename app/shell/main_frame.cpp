/*
 * Turns messages on the bus into work on open sections. The constructor puts one handler on every
 * id of a range, dispatch unpacks the payload by its type, and the handlers check the handle or
 * slot against the store before they act on it. Closes and editor reports go on to the slot's
 * project view, which is found only once setProjectViews has been called. A close that meets a
 * document inside an operation is posted once more, then kept until retryDeferredCloses sends it
 * again.
 */
#include "app/shell/main_frame.hpp"

#include <optional>
#include <string>
#include <thread>

#include "app/editing/editor_link.hpp"
#include "app/editing/section_checkin.hpp"
#include "app/shell/user_dialogs.hpp"
#include "app/workspace.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/editor_recoveries.hpp"
#include "store/printer_line_length.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"

namespace zeq::ui {
namespace {

// Marks a close that was already put off once: it is not posted again. The editor's
// disconnect keeps its own mark beside it.
constexpr std::uintptr_t kDeferredMark = 0x5A45'0001u;
// Both marks travel in one wparam. If they shared a bit, masking off the editor's mark would also
// take that bit from this one, and deferredBefore could never match.
static_assert((kDeferredMark & messages::kEditorEndedMark) == 0);

bool deferredBefore(const messages::Message& m) { return (m.wparam & ~messages::kEditorEndedMark) == kDeferredMark; }

// The program's strings of an editor that ended with its section still out (%1 the
// section): the status bar's and the box's.
constexpr int kEditorEndedStatusString = 3672;
constexpr int kEditorEndedString = 3673;

// What the data file of a section's run holds now; none when it is not out in one.
std::optional<std::string> dataFileBytes(ZEQPIO& store, SectionHandle h) {
  // The text is asked for only once the handle is known to be loaded.
  const SectionTextOut* out = store.isLoadedSectionHandle(h) ? store.getLoadedSectionText(h) : nullptr;
  if (!out || !out->inDataFile()) return std::nullopt;
  std::string bytes;
  // A failed read gives none, the same as no data file, so the caller then has nothing to record.
  if (files::readWholeFile(out->path(), bytes, files::kSectionTextInput) != 0) return std::nullopt;
  return bytes;
}

// The constructor and the destructor both walk this range, so a message id outside it gets no
// handler, whatever cases dispatch has.
constexpr int kFirstMessage = messages::kSectionEvent;
constexpr int kLastMessage = messages::kCountHeaderChars;

// Takes a handle from either payload form. An integer outside 0 to 0xFFFF gives none instead of
// being cut to 16 bits: 0x10001 would otherwise pass for handle 1.
SectionHandle handleOf(const messages::Message& m) {
  if (const auto* h = std::get_if<std::uint16_t>(&m.payload)) return SectionHandle(*h);
  if (const auto* v = std::get_if<std::intptr_t>(&m.payload))
    if (*v >= 0 && *v <= 0xFFFF) return SectionHandle(static_cast<std::uint16_t>(*v));
  return SectionHandle::none();
}

// The same two payload forms read as a number. Any other payload gives 0, which onCountHeaderChars
// answers with -1, since slots start at 1.
std::intptr_t valueOf(const messages::Message& m) {
  if (const auto* v = std::get_if<std::intptr_t>(&m.payload)) return *v;
  if (const auto* h = std::get_if<std::uint16_t>(&m.payload)) return *h;
  return 0;
}

}  // namespace

void MainFramePorts::sleep(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

CMainFrame::CMainFrame(AppContext& context, MainFramePorts& ports, const strings::StringBundle* strings, int language)
    : store_(context.store()), bus_(context.messages()), ports_(ports), strings_(strings), language_(language) {
  frameImages.loadFrameIcons();
  if (strings_) statusBar.setBundleTexts(*strings_);
  // Each handler captures this frame, which is why the destructor has to take them off again and
  // why the frame cannot be copied.
  for (int id = kFirstMessage; id <= kLastMessage; ++id)
    bus_.setHandler(id, [this](const messages::Message& m) { return dispatch(m); });
  commands.add(cmd::kHelpFinder, [this] { onHelpFinder(); });
  commands.add(cmd::kHelp, [this] { onHelp(); });
}

CMainFrame::~CMainFrame() {
  // The bus belongs to the context, not to the frame. A handler left on it would call into a
  // destroyed object.
  for (int id = kFirstMessage; id <= kLastMessage; ++id) bus_.setHandler(id, {});
}

void CMainFrame::setProjectViews(Workspace& workspace, ProjectViewFinder find) {
  workspace_ = &workspace;
  findProjectView_ = std::move(find);
}

void CMainFrame::preCreateWindow() { titleText = programName(language_); }

std::string CMainFrame::windowTitle(const std::string& activeDocumentName) const {
  // Before preCreateWindow has run, titleText is empty and the program's name is looked up
  // directly.
  const std::string name = titleText.empty() ? programName(language_) : titleText;
  return activeDocumentName.empty() ? name : name + " - " + activeDocumentName;
}

void CMainFrame::onMove() {
  for (int slot = 1; slot <= ZEQPIO::kSlots; ++slot) {
    if (store_.checkSlot(slot) != 0) continue;
    if (ProjectViewPort* view = findProjectView(slot)) view->updateMovedSection();
  }
}

void CMainFrame::onClose(registry::Profile& profile, bool maximised) {
  saveWindowPlacement(profile, maximised, normalRect.normal());
}

void CMainFrame::setHelp(std::string helpFile, HelpServices services) {
  helpFile_ = std::move(helpFile);
  help_ = services;
}

int CMainFrame::onHelp() { return showContextHelp(this, helpFile_, kHelpShowTopic, kMainWindowTopic, help_); }

bool CMainFrame::isValidSection(SectionHandle h) const {
  // This test has to come first: the lines below dereference the slot's division table and index
  // its records without checks of their own.
  if (!store_.isLoadedSectionHandle(h)) return false;
  const DivisionTable& t = *store_.slot(h.slot()).divisions;
  // Divisions count from 1 and records from 0, so division 3 is records[2].
  const auto& record = t.records[static_cast<std::size_t>(h.division() - 1)];
  // An empty record is a division that is not read. Sections count up to and including the count:
  // with a count of 4, section 4 passes and section 5 does not.
  return record && h.section() <= record->count;
}

template <typename Match>
SectionDocument* CMainFrame::findDocument(int slot, Match match) const {
  // Slots reach this from handles that may not have been validated, so a slot that is not in use
  // or has no division table gives null.
  if (store_.checkSlot(slot) != 0 || !store_.slot(slot).divisions) return nullptr;
  SectionDocument* found = nullptr;
  // The walk is not broken off at a match. Once one is found, the remaining calls return at once,
  // which keeps the first match in walk order.
  forEachSection(store_, slot, [&](SectionHandle h, const SectionEntry& e) {
    if (found) return;
    if (SectionDocument* d = store_.openSectionDocument(h); d && match(h, e, *d)) found = d;
  });
  return found;
}

int CMainFrame::closeSectionDocument(SectionHandle handle) {
  if (handle.isNone()) return 0;
  SectionDocument* d = findDocument(handle.slot(), [&](SectionHandle, const SectionEntry&, SectionDocument& doc) {
    return doc.sectionHandle() == handle || doc.reportHandle() == handle;
  });
  if (!d) return 0;
  // The close comes after the walk has ended, so nothing it changes in the store can disturb the
  // walk.
  d->closeDocument();
  return 1;
}

// Gives a busy document two chances. A first close is posted again with the mark in its wparam;
// when the marked one also finds the document busy, it goes to deferred_. A null document never
// waits.
bool CMainFrame::deferIfBusy(const messages::Message& m, SectionDocument* document) {
  if (!document || !document->insideOperation()) return false;
  if (deferredBefore(m)) {
    // Still busy when its turn came: it waits for an idle moment, never in a loop.
    deferred_.push_back(m);
  } else {
    messages::Message later = m;
    // The editor's mark is carried over, since onCloseSectionDoc needs it on the later run to tell
    // the user. Other bits of wparam are dropped, because deferredBefore compares all that remains
    // with the mark.
    later.wparam = kDeferredMark | (m.wparam & messages::kEditorEndedMark);
    bus_.post(later);
  }
  return true;
}

void CMainFrame::retryDeferredCloses() {
  std::vector<messages::Message> waiting;
  // The list is emptied before anything is sent. A message whose document is still busy is put
  // back into deferred_ by deferIfBusy, so it must not be the vector being walked, and each
  // message is tried once per call.
  waiting.swap(deferred_);
  for (const auto& m : waiting) bus_.send(m);
}

// A payload of another type than the message expects is ignored and answered with 0.
std::intptr_t CMainFrame::dispatch(const messages::Message& m) {
  switch (m.id) {
    case messages::kSectionEvent:
      if (const auto* e = std::get_if<messages::SectionEvent>(&m.payload)) return onSectionEvent(*e);
      return 0;
    case messages::kCloseSectionDoc: return onCloseSectionDoc(m, handleOf(m));
    case messages::kForgetSectionDoc: return onForgetSectionDoc(handleOf(m));
    case messages::kCloseSectionView: return onCloseSectionView(m, handleOf(m));
    case messages::kSetMessageText:
      if (const auto* t = std::get_if<messages::StatusText>(&m.payload)) return onSetMessageText(*t);
      return 0;
    case messages::kSetPane1Text:
    case messages::kSetPane2Text:
    case messages::kSetPane3Text: {
      const int pane = m.id == messages::kSetPane1Text ? 1 : m.id == messages::kSetPane2Text ? 2 : 3;
      if (const auto* t = std::get_if<messages::PaneText>(&m.payload)) statusBar.setText(pane, t->text, t->kind);
      return 0;
    }
    case messages::kEditorReport:
      if (const auto* r = std::get_if<messages::EditorReport>(&m.payload)) return onEditorReport(*r);
      return 0;
    case messages::kProjectSettingChanged:
      if (const auto* c = std::get_if<messages::SettingChange>(&m.payload)) return onProjectSettingChanged(*c);
      return 0;
    case messages::kRefreshHeaderPanes: return onRefreshHeaderPanes(valueOf(m));
    case messages::kCountHeaderChars: return onCountHeaderChars(valueOf(m));
    default: return 0;  // 1132 does nothing
  }
}

std::intptr_t CMainFrame::onSectionEvent(const messages::SectionEvent& e) {
  const SectionHandle h(e.handle);
  if (!isValidSection(h)) return 0;
  // With a view, the view checks the run in, and a scratch project's section is then offered for
  // saving. Without one, the workspace does the check-in, provided setProjectViews has supplied
  // it.
  if (ProjectViewPort* view = findProjectView(h.slot())) {
    view->closeEditingRun(e.eventCode, h, nullptr, 0);
    if (view->scratchProject()) view->saveSectionAs(h);
  } else if (workspace_) {
    saveSectionChanges(*workspace_, e.eventCode, h, nullptr, 0);
  }
  return 0;
}

std::intptr_t CMainFrame::onCloseSectionDoc(const messages::Message& m, SectionHandle h) {
  if (!isValidSection(h)) return 0;
  ProjectViewPort* view = findProjectView(h.slot());
  if (!view) return 0;
  SectionDocument* d = findDocument(h.slot(), [&](SectionHandle, const SectionEntry&, SectionDocument& doc) {
    return doc.sectionHandle() == h || doc.reportHandle() == h;
  });
  // Waiting is decided before anything is closed or told, so the later run of the same message
  // starts from the top and checks the handle anew.
  if (deferIfBusy(m, d)) return 0;
  // The editor's conversation ended while its section is still out: no final report came
  // (it was killed, or it failed). What it held unsaved is in its recovery file.
  const SectionHandle run = d ? d->reportHandle() : h;
  // The mark alone is not enough: the run must still be loaded and have its text out. If a final
  // report has already checked it in, there is nothing to warn about.
  const bool editorEnded = (m.wparam & messages::kEditorEndedMark) != 0 && store_.isLoadedSectionHandle(run) &&
                           store_.getLoadedSectionText(run) != nullptr;
  // The section number is taken now because the closes below may remove the document or the whole
  // scratch project it is read from.
  const std::string number = editorEnded ? codepage::cp437ToUtf8(store_.formatSectionNumber(run)) : std::string();
  closeSectionDocument(h);
  if (view->scratchProject()) view->closeProjectDocument();
  if (editorEnded) {
    if (strings_) statusBar.setText(ZEQStatusBar::kMessagePane, strings_->format(kEditorEndedStatusString, {number}));
    if (workspace_) workspace_->notices().notice(kEditorEndedString, {number}, NoticeIcon::Warning);
  }
  return 0;
}

std::intptr_t CMainFrame::onForgetSectionDoc(SectionHandle h) {
  // Only the store's link to the document is cleared; the document itself is not closed here.
  if (isValidSection(h)) store_.clearOpenSectionDocument(h);
  return 0;
}

std::intptr_t CMainFrame::onCloseSectionView(const messages::Message& m, SectionHandle h) {
  if (!isValidSection(h)) return 0;
  // Looks up the document by the section's own handle alone, whereas onCloseSectionDoc also
  // accepts a report handle.
  SectionDocument* d = store_.openSectionDocument(h);
  if (!d) return 0;
  if (deferIfBusy(m, d)) return 0;
  if (SectionDocumentView* v = d->firstView()) v->destroyWindow();
  return 0;
}

std::intptr_t CMainFrame::onSetMessageText(const messages::StatusText& t) {
  // A given text wins over a string number. An empty text with number 0 clears the pane, and so
  // does a number the bundle does not have.
  if (!t.text.empty() || t.stringId == 0) {
    statusBar.setText(ZEQStatusBar::kMessagePane, t.text, t.kind);
  } else {
    const std::string* s = strings_ ? strings_->text(t.stringId) : nullptr;
    statusBar.setText(ZEQStatusBar::kMessagePane, s ? *s : std::string());
  }
  return 0;
}

std::intptr_t CMainFrame::onEditorReport(const messages::EditorReport& r) {
  SectionHandle h(r.handle());
  ProjectViewPort* view = findProjectView(h.slot());
  if (!view || !isValidSection(h)) return 0;
  // Reports name the section by the editor's topic handle, which can differ from the handle the
  // run is checked in under; passed holds that second one.
  SectionDocument* d = findDocument(h.slot(), [&](SectionHandle, const SectionEntry&, SectionDocument& doc) {
    return doc.editorTopicHandle() == h;
  });
  SectionHandle passed = d ? d->reportHandle() : h;
  if (r.code() == kReadyToPrint && !d) {
    ports_.sleep(kReadyToPrintWait);
    // The view may have gone while the frame waited.
    view = findProjectView(h.slot());
    if (!view || store_.checkSlot(h.slot()) != 0) return 0;
    // The reported handle plays no part here: the first open document on a temporary section of
    // the slot is taken.
    d = findDocument(h.slot(), [](SectionHandle, const SectionEntry& e, SectionDocument&) {
      return e.desc.kind == ZEQPIO::kTemporarySectionKind;
    });
    if (d) passed = d->reportHandle();
  }
  const std::uint32_t details = r.details();
  switch (r.code()) {
    case kSave:
    case kSaveAndExit: {
      // What the editor saved, read before the check-in (a final one removes the file):
      // its recovery file keeps it until a commit of the project holds it.
      std::optional<std::string> saved = dataFileBytes(store_, passed);
      // Only a plain save passes the document on; the final save passes null.
      const int rc = view->closeEditingRun(r.code(), passed, r.code() == kSave ? d : nullptr, details);
      // Recorded only when the check-in succeeded and the file could be read, and under the
      // reported handle h, not under passed.
      if (rc == 0 && saved) noteEditorSave(store_, h, std::move(*saved));
      break;
    }
    case kDiscard: view->closeEditingRun(kDiscard, passed, nullptr, details); break;
    case kSaveAs: view->editorDone(passed); break;
    case kReadyToPrint:
      // Without a document, or with one that has no view, the run is ended as a discard.
      if (SectionDocumentView* v = d ? d->firstView() : nullptr)
        v->nextEditorCommand(passed);
      else
        view->closeEditingRun(kDiscard, passed, nullptr, details);
      break;
    default: break;  // 0, 5 and unknown codes
  }
  return 0;
}

std::intptr_t CMainFrame::onProjectSettingChanged(const messages::SettingChange& c) {
  ProjectFramePort* frame = ports_.activeProjectFrame();
  if (!frame) return 0;
  ProjectViewPort* view = frame->projectView();
  if (!view) return 0;
  if (c.index == 1 || c.index == 2) {
    frame->setProjectSetting(c.index, c.value);
  } else if (c.index == 3) {
    frame->setProjectSetting(3, c.value);
    // The field shows at most 999: a count of 1000 appears as "****", while the setting above
    // keeps the full value.
    frame->showCountText(c.value <= 999 ? std::to_string(c.value) : std::string("****"));
  }
  // The viewers are refreshed for an index other than 1 to 3 too, though nothing was set.
  view->refreshViewers(0, 0);
  return 0;
}

std::intptr_t CMainFrame::onRefreshHeaderPanes(std::intptr_t value) {
  ProjectFramePort* frame = ports_.activeProjectFrame();
  ProjectViewPort* view = frame ? frame->projectView() : nullptr;
  if (HeaderEditorPort* editor = view ? view->headerEditor() : nullptr) editor->refreshPanes(value);
  return 0;
}

std::intptr_t CMainFrame::onCountHeaderChars(std::intptr_t slot) {
  // The range is tested on the wide value before the cast to int, which could otherwise turn an
  // oversized number into a valid slot.
  if (slot < 1 || slot > ZEQPIO::kSlots || store_.checkSlot(static_cast<int>(slot)) != 0) return -1;
  const ProjectSlot& s = store_.slot(static_cast<int>(slot));
  if (!s.header) return -1;
  const CharFormat& f = s.header->defaultFormat;
  return countCharsInPrinterWidth(f.effectiveWidth(), f.size, f.face.view());
}

}  // namespace zeq::ui
