/*
 * Ties the section document and view cores to wxWidgets' document/view framework. openDocument
 * checks the application's services, makes the document, loads it, lets the caller record it, and
 * then creates the view and runs its first update before returning. The wx objects own the cores
 * and forward framework events to them, while the cores reach back through the host and window
 * interfaces. A view may be closed, destroyed or deleted directly, and all three ways meet in
 * runDestroy(). Documents are freed by the framework with their last view, so the raw pointers
 * here do not own them.
 */
#include "app/editing/wx_section_document.hpp"

#include <wx/dc.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/editing/wx_section_frame.hpp"
#include "app/editing/wx_word_document_pane.hpp"
#include "app/shell/application.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/shell/wx_documents_port.hpp"
#include "platform/environment/environment.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/user_questions.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

// ---- WxSectionDocument ----

WxSectionDocument::WxSectionDocument(UserQuestions* questions) : questions_(questions), core_(this) {}

WxSectionDocument::~WxSectionDocument() = default;

// True lets the close go on. An unmodified document, or one with nobody to ask, passes at once;
// only a false from the core's save question stops it.
bool WxSectionDocument::OnSaveModified() {
  if (!IsModified() || !questions_) return true;
  if (!core_.saveModified(*questions_)) return false;
  // Asked once: the framework's later passes find nothing to ask.
  Modify(false);
  return true;
}

bool WxSectionDocument::OnSaveDocument(const wxString&) {
  core_.store();
  Modify(false);
  return true;
}

// The flag stops a second call that arrives while the views are closing. Both branches can delete
// this document along with its last view, so no member may be touched after them. The forced close
// goes through even if the save question is refused.
void WxSectionDocument::closeDocument() {
  if (closing_) return;
  closing_ = true;
  // The views close (each ends its run once) and the last one takes the document.
  if (wxDocManager* manager = GetDocumentManager())
    manager->CloseDocument(this, true);
  else
    DeleteAllViews();
}

SectionDocumentView* WxSectionDocument::firstView() { return dynamic_cast<WxSectionView*>(GetFirstView()); }

void WxSectionDocument::titleChanged(const std::string& title) {
  SetTitle(fromUtf8(title));
  if (WxSectionView* view = dynamic_cast<WxSectionView*>(GetFirstView()))
    if (view->frame()) view->frame()->SetTitle(fromUtf8(title));
}

// ---- WxSectionView ----

WxSectionView::WxSectionView(WxDocumentsPort& documents, Workspace& workspace, const SectionViewPorts& ports)
    : documents_(documents), workspace_(workspace), ports_(ports) {}

// Covers a view deleted without OnClose() or destroyWindow(). The members are still alive in the
// destructor's body, so the core can end its run here.
WxSectionView::~WxSectionView() { runDestroy(); }

bool WxSectionView::OnCreate(wxDocument* document, long) {
  auto* section = dynamic_cast<WxSectionDocument*>(document);
  if (!section) return false;
  CVantorqDoc& doc = section->core();
  CVantorqApp* app = documents_.application();
  if (doc.editorKind == kWordEditor && app && app->hasContext()) {
    // The road has to exist before `core_` is built, since the core receives it through `ports_`.
    // It starts without a pane, which is made further down and handed over by setPane().
    word_ = std::make_unique<WordRoad>(workspace_, WordRoadPorts{});
    ports_.word = word_.get();
  }
  core_ = std::make_unique<CVantorqView>(doc, workspace_, ports_, static_cast<SectionViewWindow*>(this));
  if (doc.editorKind != kWordEditor) return true;

  // Only a Word run shows its window: the log above the document's pane.
  wxDocMDIParentFrame* parent = documents_.parentFrame();
  // Without a parent frame the view is still valid, only windowless; `frame_`, `log_` and `pane_`
  // stay null, which is why the other methods test them.
  if (!parent) return true;
  WxSectionFrame::Services frameServices;
  // Both callbacks look up `core_` when they are called, so they give null or kNoEditor if there
  // is no core at that moment.
  frameServices.activeView = [this]() -> SectionFrameView* { return core_.get(); };
  frameServices.editorKind = [this] { return core_ ? core_->document().editorKind : kNoEditor; };
  frame_ = new WxSectionFrame(document, this, parent, frameServices, fromUtf8(doc.title()));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  log_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxSize(-1, 90),
                        wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
  log_->InsertColumn(0, wxString());
  sizer->Add(log_, 0, wxEXPAND);
  const strings::ResourceBundle* bundle = documents_.bundle();
  WxWordDocumentPane::Services paneServices;
  if (app) {
    UserNotices* notices = &app->notices();
    paneServices.failed = [notices] { notices->notice(kWordDocumentFailedMessage, {}, NoticeIcon::Warning); };
    paneServices.tell = [notices](const std::string& message) {
      notices->warning(message, kApplicationName, NoticeIcon::Warning);
    };
  }
  pane_ = new WxWordDocumentPane(frame_, bundle ? &bundle->strings() : nullptr, paneServices);
  sizer->Add(pane_, 1, wxEXPAND);
  frame_->SetSizer(sizer);
  if (word_) word_->setPane(pane_);
  // Skip() lets the native list control do its own focus handling as well; without it the control
  // could misbehave.
  log_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (core_) core_->onSetFocus();
  });
  log_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (core_) core_->onKillFocus();
  });
  SetFrame(frame_);
  return true;
}

void WxSectionView::initialUpdate() {
  if (!core_) return;
  if (frame_) frame_->recordPlace();
  core_->onInitialUpdate();
  if (frame_) {
    frame_->Layout();
    // The core is told of the activation only after its initial update, and only if the frame
    // reports that it was activated.
    if (frame_->activateFrame()) core_->onActivateFrame(frame_->core());
  }
}

void WxSectionView::OnDraw(wxDC* dc) {
  if (!dc || !core_ || !core_->clientItem) return;
  // A wxRect made from two points includes both corners, so this one is 201 by 201 pixels.
  // Clipping keeps a long header text from running outside it.
  dc->SetClippingRegion(wxRect(wxPoint(10, 10), wxPoint(210, 210)));
  dc->DrawLabel(fromUtf8(core_->clientItem->record().typed), wxRect(wxPoint(10, 10), wxPoint(210, 210)));
  dc->DestroyClippingRegion();
}

void WxSectionView::OnUpdate(wxView*, wxObject*) {
  if (core_) core_->onUpdate();
}

bool WxSectionView::OnClose(bool) {
  // The save question of a window the user closes; a cancel keeps it open.
  if (core_ && !core_->destroyed() && GetDocument() && GetDocument()->GetViewsVector().size() == 1 &&
      !GetDocument()->OnSaveModified())
    return false;
  runDestroy();
  return true;
}

// The run is ended while the object is still whole. Callers must not use the view afterwards, nor
// its document if this was the last view.
void WxSectionView::destroyWindow() {
  runDestroy();
  delete this;
}

// The destroyed() test keeps a run that has already ended from being ended again, as when
// OnClose() is followed by the destructor.
void WxSectionView::runDestroy() {
  if (core_ && !core_->destroyed()) core_->onDestroy();
}

Rect WxSectionView::screenRect() const {
  if (!log_) return {};
  const wxRect r = log_->GetScreenRect();
  // Turns a size into edges: a log at (100, 50) measuring 300 by 90 gives {100, 50, 400, 140}.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Adds only the newest line, so it has to be called once for each line logged; after two lines and
// one call, the first would not appear.
void WxSectionView::logChanged() {
  if (!log_ || !core_ || core_->log.empty()) return;
  // One row a line: the line breaks of a quoted text show as blanks.
  std::string line = core_->log.back();
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  log_->InsertItem(log_->GetItemCount(), fromUtf8(line));
  log_->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

// ---- WxSectionDocuments ----

SectionRunDocument* WxSectionDocuments::openDocument(const std::string& indexPath, const DocumentRead& documentRead) {
  CVantorqApp* app = documents_.application();
  // Checked before anything is made, so this early return leaves nothing to clean up.
  if (!app || !app->hasContext() || !app->editorLinkClient()) return nullptr;
  AppContext& context = app->context();
  // The template by the file's extension: ".spe" the French one, else the English one.
  const bool french = indexPath.size() >= 4 && indexPath.compare(indexPath.size() - 4, 4, ".spe") == 0;
  wxDocTemplate* tmpl = documents_.findTemplate(french ? kFrenchSectionTemplate : kEnglishSectionTemplate);

  auto* document = new WxSectionDocument(&app->questions());
  if (tmpl) document->SetDocumentTemplate(tmpl);
  documents_.manager().AddDocument(document);
  // The path is the document's own; the recent-file list never hears of it.
  document->SetFilename(fromUtf8(indexPath), false);
  CVantorqDoc& core = document->core();
  core.load(indexPath, &context.store());
  // The caller's hook sees the loaded document before any view exists, so it can record the run
  // before the initial update starts it.
  if (documentRead) documentRead(core);

  SectionViewPorts ports;
  ports.client = app->editorLinkClient();
  // The lambda keeps a pointer, not a copy, so the editor program follows the preferences as they
  // stand when it is asked for. The workspace must outlive the view.
  const SystemPreferences* prefs = &app->workspace().preferences();
  ports.editorProgram = [prefs] { return sectionEditorProgram(*prefs, environment::systemEnvironment()); };
  auto* view = new WxSectionView(documents_, app->workspace(), ports);
  // Attaches the view to the document, which is what lets deleting the view below remove the
  // document too.
  view->SetDocument(document);
  if (!view->OnCreate(document, 0)) {
    // The last view takes the document with it.
    delete view;
    return nullptr;
  }
  view->initialUpdate();
  // The core is a member of the document, so this pointer ends with it.
  return &core;
}

std::vector<WxSectionDocument*> WxSectionDocuments::openDocuments() const {
  std::vector<WxSectionDocument*> out;
  // The manager may also hold other kinds of document; the cast leaves those out.
  for (wxDocument* d : documents_.manager().GetDocumentsVector())
    if (auto* s = dynamic_cast<WxSectionDocument*>(d)) out.push_back(s);
  return out;
}

}  // namespace zeq::ui
