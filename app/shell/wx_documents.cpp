/*
 * Joins wx's document and view classes to the controllers that hold the project logic. A template
 * makes a document around a controller, the document passes wx's open, save and close calls to it,
 * and WxDocuments finds, opens, creates and closes such documents. A document is loaded or
 * initialised first and only then goes to wx's manager, its view and its frame, so a failed load
 * leaves nothing registered. Each document's closed flag is shared by its ways of closing, so the
 * controller is not closed a second time. Templates must be registered first, and making projects
 * needs an application that has its context.
 */
#include "app/shell/wx_documents.hpp"

#include "app/editing/wx_section_document.hpp"
#include "app/project_window/wx_icons.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// Joins the extensions into wx's filter form: ".abc" and ".def" give "*.abc;*.def".
wxString patternsOf(const DocTemplate& t) {
  wxString patterns;
  for (const std::string& e : t.extensions) {
    if (!patterns.empty()) patterns += ";";
    patterns += "*" + fromUtf8(e);
  }
  return patterns;
}

// wx wants the default extension without its dot, so ".abc" gives "abc". The catch-all ".*" gives
// none, as it names no real extension. Any other entry must begin with its dot, because the first
// character is cut off unseen.
wxString firstExtension(const DocTemplate& t) {
  if (t.extensions.empty() || t.extensions.front() == ".*") return {};
  return fromUtf8(t.extensions.front().substr(1));
}

}  // namespace

// Gives a project its own frame, and other documents, or a project met before the context exists,
// a plain child frame. Null means that there is no main window or that the project frame could not
// be built.
wxDocMDIChildFrame* WxDocuments::makeProjectWindow(wxDocument* document, wxView* view) {
  wxDocMDIParentFrame* parent = parentFrame();
  if (!parent) return nullptr;
  auto* project = dynamic_cast<WxProjectDocument*>(document);
  if (!project || !bundle_ || !app_ || !app_->hasContext())
    return new wxDocMDIChildFrame(document, view, parent, wxID_ANY, document->GetUserReadableName());
  AppContext& context = app_->context();
  WxProjectFrame::Services services;
  services.workspace = &app_->workspace();
  // The slot is read at each call, since it can change while the frame lives; slot 0, no project,
  // is reported as 0xFFFF. This and the next function hold a plain pointer to the document, so
  // they must not be called after it is deleted.
  services.projectSlot = [project] { return project->controller().slot != 0 ? project->controller().slot : 0xFFFF; };
  services.projectOpen = [project] { return !project->closed(); };
  services.router = router_;
  services.list = app_->listServices();
  services.iconFolder = iconFolder(std::string(context.sysio()->prefs.programFolder.view()));
  auto* frame = new WxProjectFrame(document, view, parent, *bundle_, context.messages(), services,
                                   document->GetUserReadableName());
  // A frame that could not make its panes goes with the view that wx deletes.
  return frame->created() ? frame : nullptr;
}

// ---- WxDocTemplate ----

WxDocTemplate::WxDocTemplate(wxDocManager* manager, const DocTemplate& record, WxDocuments& owner)
    : wxDocTemplate(manager,
                    fromUtf8(record.strings.filterName.empty() ? record.strings.docName : record.strings.filterName),
                    patternsOf(record), wxString(), firstExtension(record),
                    fromUtf8(record.strings.fileTypeId.empty() ? record.strings.docName : record.strings.fileTypeId),
                    fromUtf8(record.strings.docName), nullptr, nullptr, wxTEMPLATE_VISIBLE),
      id_(record.id),
      docName_(record.strings.docName),
      owner_(owner) {}

bool WxDocTemplate::makesProjects() const { return id_ == kProjectTemplate || id_ == kOldProjectTemplate; }

// Only reads the count: with no name and a count of 0 the title is "Project1". makeNewDocument
// counts the document in a separate step, so asking for a title uses up no number.
std::string WxDocTemplate::nextNewTitle() const {
  return (docName_.empty() ? std::string("Project") : docName_) + std::to_string(untitledCount_ + 1);
}

// Picks the controller by template id: the old project template gets the importing one. Without a
// store, as before the context exists, it makes nothing, and callers must expect null.
wxDocument* WxDocTemplate::DoCreateDocument() {
  if (!makesProjects()) return nullptr;
  const DocumentServices services = owner_.documentServices();
  if (!services.store) return nullptr;
  std::unique_ptr<ProjectDocumentController> controller;
  if (id_ == kOldProjectTemplate)
    controller = std::make_unique<ImportedProjectDocument>(services);
  else
    controller = std::make_unique<ProjectDocumentController>(services);
  auto* document = new WxProjectDocument(std::move(controller));
  // documentsOf finds a template's documents by this pointer.
  document->SetDocumentTemplate(this);
  return document;
}

wxView* WxDocTemplate::DoCreateView() { return makesProjects() ? new WxProjectListView(owner_) : nullptr; }

// ---- WxProjectDocument ----

WxProjectDocument::WxProjectDocument(std::unique_ptr<ProjectDocumentController> controller)
    : controller_(std::move(controller)) {}

WxProjectDocument::~WxProjectDocument() {
  // A document can go with its last window without a close of its own (a window
  // destroyed directly): its project still goes out of the store.
  discard();
}

bool WxProjectDocument::OnNewDocument() { return controller_->newDocument(); }

// The names are taken over only after a successful open; a failed one leaves wx's file name and
// title alone.
bool WxProjectDocument::OnOpenDocument(const wxString& path) {
  if (!controller_->openDocumentFile(toUtf8(path))) return false;
  takeControllerNames();
  return true;
}

// The names are taken over even when the save fails, so wx shows whatever path and title the
// controller now holds.
bool WxProjectDocument::OnSaveDocument(const wxString& path) {
  const bool saved = controller_->onSaveDocument(toUtf8(path));
  takeControllerNames();
  return saved;
}

// Replaces wx's own save, path choice included, with the controller's; SaveAs does the same.
bool WxProjectDocument::Save() {
  const bool saved = controller_->onProjectSave();
  takeControllerNames();
  return saved;
}

bool WxProjectDocument::SaveAs() {
  const bool saved = controller_->onProjectSaveAs();
  takeControllerNames();
  return saved;
}

// A refusal to end the editing skips the save question, and a document already closed agrees
// without asking.
bool WxProjectDocument::OnSaveModified() {
  // The project's editing runs first: a run the user keeps keeps the project open.
  return closed_ || (controller_->mayEndEditingRuns() && controller_->saveModified());
}

// The flag is set only once the controller has agreed, so after a refusal the document is still
// open and can be closed again later. A second close succeeds without reaching the controller.
bool WxProjectDocument::OnCloseDocument() {
  if (closed_) return true;
  if (!controller_->onCloseDocument()) return false;
  closed_ = true;
  NotifyClosing();
  // The base class is named so that only wx's flag is cleared; the override would also reach into
  // the closed controller.
  wxDocument::Modify(false);
  return true;
}

// The controller decides, not wx's own flag, and a closed document has nothing to save.
bool WxProjectDocument::IsModified() const { return !closed_ && controller_->hasChangesToSave(); }

void WxProjectDocument::Modify(bool modified) {
  controller_->setModifiedFlag(modified);
  wxDocument::Modify(modified);
}

// Closes without asking and gives up unsaved changes: the modified flag is cleared before the
// controller closes, and its answer is ignored. The closed flag goes first, so the destructor's
// later call does nothing. closeUnasked is the counterpart that leaves the handling of changes to
// the controller.
void WxProjectDocument::discard() {
  if (closed_) return;
  closed_ = true;
  controller_->setModifiedFlag(false);
  controller_->onCloseDocument();
}

void WxProjectDocument::closeUnasked() {
  if (closed_) return;
  closed_ = true;
  controller_->closeUnasked();
}

void WxProjectDocument::takeControllerNames() {
  // The false keeps wx from telling the views yet; they would still see the old title. The first
  // view is told once, below, when both names are set. An empty path, as for an unsaved project,
  // leaves wx's file name as it was.
  if (!controller_->pathName().empty()) SetFilename(fromUtf8(controller_->pathName()), false);
  SetTitle(fromUtf8(controller_->title()));
  if (wxView* view = GetFirstView()) view->OnChangeFilename();
}

// ---- WxDocuments ----

WxDocuments::WxDocuments(wxDocManager& manager, const strings::StringBundle& strings)
    : manager_(manager), strings_(strings), sectionDocuments_(std::make_unique<WxSectionDocuments>(*this)) {}

WxDocuments::~WxDocuments() = default;

SectionDocumentOpener& WxDocuments::sectionDocuments() { return *sectionDocuments_; }

void WxDocuments::closeSectionDocuments() {
  for (WxSectionDocument* d : sectionDocuments_->openDocuments()) d->core().closeDocument();
}

// Can run again: the earlier templates leave the manager and are deleted before the new ones are
// made. Documents point to their template, so none made from the old set may still be open. The
// wxDocTemplate constructor adds each new one to the manager itself.
void WxDocuments::registerTemplates(const std::vector<DocTemplate>& templates) {
  for (WxDocTemplate* t : templates_) {
    manager_.DisassociateTemplate(t);
    delete t;
  }
  templates_.clear();
  // The filter sources stay with the cores: wx never sees them.
  for (const DocTemplate& t : templates)
    if (t.registered) templates_.push_back(new WxDocTemplate(&manager_, t, *this));
}

WxDocTemplate* WxDocuments::findTemplate(int id) const {
  for (WxDocTemplate* t : templates_)
    if (t->id() == id) return t;
  return nullptr;
}

// Returns a list of its own, so a caller can close documents while walking it; a pointer whose
// document has been deleted must not be used again.
std::vector<WxProjectDocument*> WxDocuments::projectDocuments() const {
  std::vector<WxProjectDocument*> out;
  for (wxDocument* d : manager_.GetDocumentsVector())
    if (auto* p = dynamic_cast<WxProjectDocument*>(d)) out.push_back(p);
  return out;
}

// Slot 0 means no project and is refused first, or it would match any open document that has no
// slot yet.
WxProjectDocument* WxDocuments::documentOfSlot(int slot) const {
  if (slot == 0) return nullptr;
  for (WxProjectDocument* d : projectDocuments())
    if (!d->closed() && d->controller().slot == slot) return d;
  return nullptr;
}

ProjectDocumentController* WxDocuments::projectOf(wxDocument* document) {
  auto* project = dynamic_cast<WxProjectDocument*>(document);
  return project ? &project->controller() : nullptr;
}

// Without a context the services are empty, and DoCreateDocument takes the missing store as the
// sign to make nothing.
DocumentServices WxDocuments::documentServices() const {
  if (!app_ || !app_->hasContext()) return {};
  return DocumentServices::fromContext(app_->context(), app_->questions(), &strings_);
}

void WxDocuments::notInThisBuild(const std::string& path) {
  if (app_) app_->notices().notice(strings::ids::kNotInThisBuild, {codepage::hostToUtf8(path)}, NoticeIcon::Warning);
}

// True means that the project is open, whether it was loaded now or was open already. False covers
// a template that makes no projects, which also brings a notice, a missing main window and a
// failed load.
bool WxDocuments::openDocument(int templateId, const std::string& path) {
  WxDocTemplate* t = findTemplate(templateId);
  if (!t || !t->makesProjects()) {
    notInThisBuild(path);
    return false;
  }
  // A project already open comes to the front instead of opening twice.
  for (WxProjectDocument* d : projectDocuments()) {
    // A project never saved has no path and cannot be the same file, so it is passed over.
    if (d->closed() || d->controller().pathName().empty() || !files::sameFile(d->controller().pathName(), path))
      continue;
    if (wxView* view = d->GetFirstView())
      if (auto* frame = dynamic_cast<wxMDIChildFrame*>(view->GetFrame())) frame->Activate();
    return true;
  }
  if (!parentFrame()) return false;
  // Owned here until the load succeeds: on failure the document is deleted, and its destructor
  // closes the controller.
  std::unique_ptr<wxDocument> made(t->makeDocument());
  auto* document = dynamic_cast<WxProjectDocument*>(made.get());
  if (!document || !document->OnOpenDocument(fromUtf8(path))) return false;
  // From here wx owns the document, which goes with its last view.
  made.release();
  return showDocument(*t, document);
}

bool WxDocuments::newDocument(int templateId) { return makeNewDocument(templateId, true) != nullptr; }

// Makes an untitled project, shown or hidden. Null means that nothing was made or that no view
// came of it.
WxProjectDocument* WxDocuments::makeNewDocument(int templateId, bool visible) {
  WxDocTemplate* t = findTemplate(templateId);
  if (!t || !t->makesProjects() || !parentFrame()) return nullptr;
  std::unique_ptr<wxDocument> made(t->makeDocument());
  auto* document = dynamic_cast<WxProjectDocument*>(made.get());
  if (!document || !document->OnNewDocument()) return nullptr;
  made.release();
  // Named only after the controller has accepted the new document, so a failed attempt uses up no
  // number. With the name "Plan" and two already counted, this one is "Plan3".
  const std::string title = t->nextNewTitle();
  t->countNewDocument();
  document->controller().setTitle(title);
  return showDocument(*t, document, visible) ? document : nullptr;
}

// Hands a loaded document to wx and builds its view and frame. The caller must have given up
// ownership, since a false return means that the document may already be deleted.
bool WxDocuments::showDocument(WxDocTemplate& tmpl, WxProjectDocument* document, bool visible) {
  manager_.AddDocument(document);
  document->SetCommandProcessor(document->OnCreateCommandProcessor());
  // The view makes the window; without a view wx deletes the document itself.
  wxView* view = tmpl.CreateView(document, 0);
  if (!view) return false;
  ProjectDocumentController& controller = document->controller();
  if (tmpl.id() == kProjectTemplate && app_ && app_->hasContext()) {
    ZEQPIO& store = app_->context().store();
    // The slot is checked before it is read. A writable project follows its header's flag, and one
    // that is not writable counts as 1 whatever the header says. With slot 0, a failed check or no
    // header the value is 0.
    const int slot = controller.slot;
    // Read-only by its header, or held for reading (another writer has it, it is damaged).
    const std::uint8_t readOnly = slot != 0 && store.checkSlot(slot) == 0 && store.slot(slot).header
                                      ? (store.isWritable(slot) ? store.slot(slot).header->readOnly : std::uint8_t{1})
                                      : std::uint8_t{0};
    controller.setTitle(DocTemplates::initialFrameTitle(controller.title(), readOnly));
  }
  // Comes after the title is final, so that wx and the view get it with any read-only mark.
  document->takeControllerNames();
  if (wxWindow* frame = view->GetFrame()) {
    if (visible) {
      frame->Show();
      if (auto* child = dynamic_cast<wxMDIChildFrame*>(frame)) child->Activate();
    }
    // A hidden document gets its first update too, so its views are ready for commands that work
    // on it unseen.
    if (auto* project = dynamic_cast<WxProjectFrame*>(frame)) project->initialUpdate();
  }
  return true;
}

// ---- What the application's commands and lookups see of the documents ----

OpenDocument WxDocuments::recordOf(wxDocument& document) {
  // A closed project leaves the project pointer null, though its views are still listed. A view of
  // another kind adds a null entry, so the list keeps wx's number and order of views.
  OpenDocument record;
  auto* project = dynamic_cast<WxProjectDocument*>(&document);
  if (project && !project->closed()) record.project = &project->controller();
  for (wxView* view : document.GetViewsVector()) {
    auto* list = dynamic_cast<WxProjectListView*>(view);
    record.views.push_back(list ? list->core() : nullptr);
  }
  return record;
}

std::vector<OpenDocument> WxDocuments::documentsOf(int templateId) {
  std::vector<OpenDocument> out;
  const WxDocTemplate* t = findTemplate(templateId);
  if (!t) return out;
  for (wxDocument* d : manager_.GetDocumentsVector())
    if (d->GetDocumentTemplate() == t) out.push_back(recordOf(*d));
  return out;
}

std::optional<OpenDocument> WxDocuments::newHiddenDocument(int templateId) {
  WxProjectDocument* document = makeNewDocument(templateId, false);
  if (!document) return std::nullopt;
  return recordOf(*document);
}

std::optional<OpenDocument> WxDocuments::newVisibleDocument(int templateId) {
  WxProjectDocument* document = makeNewDocument(templateId, true);
  if (!document) return std::nullopt;
  return recordOf(*document);
}

void WxDocuments::closeDocument(ProjectDocumentController& project) {
  for (WxProjectDocument* d : projectDocuments()) {
    // Matched by address, as two projects may share a title.
    if (&d->controller() != &project) continue;
    // Discarded before its views go, so their going meets a document already closed.
    d->discard();
    // The last view to go takes the document with it.
    d->DeleteAllViews();
    // The document may be deleted by now, so the loop must not go on.
    return;
  }
}

// Closes the editors, then the projects; false means that the user kept something open. All
// editors are asked before the first is closed, so a refusal there changes nothing. A refusal at a
// project comes later: the editors and the projects before it are closed by then and stay so.
bool WxDocuments::closeAll(bool canKeep) {
  // What the editors hold is saved or knowingly discarded first; a run the user keeps
  // keeps the program too. A close nobody can refuse leaves the editors to keep it.
  if (canKeep)
    for (WxSectionDocument* d : sectionDocuments_->openDocuments())
      if (!d->core().mayEndRun()) return false;
  // The editing runs end while the editor link and the store they report to are there.
  closeSectionDocuments();
  for (WxProjectDocument* d : projectDocuments()) {
    if (d->closed()) continue;
    // A close nobody can refuse (the session ends, the program is told to end) has no
    // one to answer the save question either: what a save would keep is kept.
    if (!canKeep) {
      d->closeUnasked();
      continue;
    }
    // wx's Close runs OnSaveModified, which may ask the user, and then OnCloseDocument.
    if (!d->Close()) return false;
  }
  return true;
}

// ---- WxFrameLookups ----

ProjectFramePort* WxFrameLookups::activeProjectFrame() {
  // Null when no project frame is the active one.
  WxProjectFrame* frame = WxProjectFrame::activeIn(documents_.parentFrame());
  return frame ? &frame->core() : nullptr;
}

}  // namespace zeq::ui
