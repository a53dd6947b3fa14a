#pragma once
// The document manager of the program over wx's: the templates start-up makes,
// registered in their order, and the project documents, which forward every operation
// to the project document controller of the store (wx's own stream loading and saving
// never runs). A file is always opened through the template the cores chose, so wx's
// template chooser never shows.
//
// Of the division titles and header documents only the templates exist yet: opening one
// of their files says so. An editing run's open makes a section document
// (app/editing/wx_section_document.hpp).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/docview.h>

#include "app/editing/section_opening.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/wx_documents_port.hpp"
#include "store/project_document.hpp"

namespace zeq::ui {

class CVantorqApp;
class ProjectListViews;
class WxDocuments;
class WxSectionDocuments;

// A template registered with wx's document manager; only the project templates (129,
// 132) make documents.
class WxDocTemplate final : public wxDocTemplate {
 public:
  WxDocTemplate(wxDocManager* manager, const DocTemplate& record, WxDocuments& owner);
  int id() const { return id_; }
  bool makesProjects() const;
  // A document of the template, without its window yet; null for a template that makes
  // none.
  wxDocument* makeDocument() { return DoCreateDocument(); }
  // The title of the next new document: its document name and a number, "Project1".
  std::string nextNewTitle() const;
  void countNewDocument() { ++untitledCount_; }

 protected:
  wxDocument* DoCreateDocument() override;
  wxView* DoCreateView() override;

 private:
  int id_;
  std::string docName_;
  int untitledCount_ = 0;
  WxDocuments& owner_;
};

// A project document: its controller holds the project slot from the open to the close.
class WxProjectDocument final : public wxDocument {
 public:
  explicit WxProjectDocument(std::unique_ptr<ProjectDocumentController> controller);
  ~WxProjectDocument() override;

  ProjectDocumentController& controller() { return *controller_; }
  const ProjectDocumentController& controller() const { return *controller_; }
  bool closed() const { return closed_; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& path) override;
  bool OnSaveDocument(const wxString& path) override;
  bool Save() override;
  bool SaveAs() override;
  bool Revert() override { return false; }
  bool OnSaveModified() override;
  bool OnCloseDocument() override;
  bool IsModified() const override;
  void Modify(bool modified) override;

  // A document that goes without a close of its own: the project is closed and its
  // changes since the last commit dropped.
  void discard();
  // The end of the program that nobody can refuse: nothing is asked, and a writable
  // project's changes are committed as its save would commit them.
  void closeUnasked();
  // wx's file name and title from the controller's.
  void takeControllerNames();

 private:
  std::unique_ptr<ProjectDocumentController> controller_;
  bool closed_ = false;
};

class WxDocuments final : public DocumentManagerPort, public WxDocumentsPort {
 public:
  // `strings` gives the documents their numbered messages.
  WxDocuments(wxDocManager& manager, const strings::StringBundle& strings);
  ~WxDocuments() override;
  // What the documents work with; set before start-up.
  void setApplication(CVantorqApp* app) { app_ = app; }
  // The program's numbered strings.
  const strings::StringBundle& strings() const { return strings_; }
  // The frame the documents' windows go into.
  void setParentFrame(std::function<wxDocMDIParentFrame*()> parent) { parent_ = std::move(parent); }
  // What the project windows are built from: the bundle's dialog texts and the router.
  void setWindowParts(const strings::ResourceBundle* bundle, CommandRouter* router) {
    bundle_ = bundle;
    router_ = router;
  }
  // The run's project list views, which every list view joins.
  void setViews(ProjectListViews* views) { views_ = views; }
  // The project's window for a view of `document`; null when it cannot be made.
  wxDocMDIChildFrame* makeProjectWindow(wxDocument* document, wxView* view) override;

  void registerTemplates(const std::vector<DocTemplate>& templates) override;
  bool openDocument(int templateId, const std::string& path) override;
  bool newDocument(int templateId) override;

  // ---- What the application's commands and lookups see of the documents ----
  // A document's views are project list views when they have a core.
  std::vector<OpenDocument> documentsOf(int templateId) override;
  std::optional<OpenDocument> newHiddenDocument(int templateId) override;
  // A new project document of the template with its window shown; none when it failed.
  std::optional<OpenDocument> newVisibleDocument(int templateId);
  void closeDocument(ProjectDocumentController& project) override;

  // Closes every document as the program ends. `canKeep`: each asks its save question,
  // and false comes back when the user kept one open; otherwise the projects close
  // without asking, each writable project's changes committed.
  bool closeAll(bool canKeep);

  wxDocManager& manager() override { return manager_; }
  WxDocTemplate* findTemplate(int id) const override;
  std::vector<WxProjectDocument*> projectDocuments() const;
  // The project document that holds `slot`, or null.
  WxProjectDocument* documentOfSlot(int slot) const;
  ProjectDocumentController* projectOf(wxDocument* document) override;

  // For the templates: what a new project document works with, and the frame of a view.
  DocumentServices documentServices() const;
  wxDocMDIParentFrame* parentFrame() const override { return parent_ ? parent_() : nullptr; }
  CVantorqApp* application() const override { return app_; }
  const strings::ResourceBundle* bundle() const override { return bundle_; }
  CommandRouter* router() const override { return router_; }
  ProjectListViews* views() const override { return views_; }
  // The open-document call of the editing runs, for the index file an opening wrote.
  SectionDocumentOpener& sectionDocuments() override;
  // Ends every editing run's document (the program ends).
  void closeSectionDocuments();

 private:
  // Makes the document's window and gives it its first title and place; a hidden one's
  // window is made and updated but not shown.
  bool showDocument(WxDocTemplate& tmpl, WxProjectDocument* document, bool visible = true);
  // A new project document of the template, its window shown or not; null when it failed.
  WxProjectDocument* makeNewDocument(int templateId, bool visible);
  static OpenDocument recordOf(wxDocument& document);
  void notInThisBuild(const std::string& path);

  wxDocManager& manager_;
  const strings::StringBundle& strings_;
  CVantorqApp* app_ = nullptr;
  const strings::ResourceBundle* bundle_ = nullptr;
  CommandRouter* router_ = nullptr;
  ProjectListViews* views_ = nullptr;
  std::function<wxDocMDIParentFrame*()> parent_;
  std::vector<WxDocTemplate*> templates_;  // owned by the manager
  // The section documents of the editing runs.
  std::unique_ptr<WxSectionDocuments> sectionDocuments_;
};

// What the main frame's messages look for among the windows: the active child frame, as
// far as it is a project frame.
class WxFrameLookups final : public MainFramePorts {
 public:
  WxFrameLookups(WxDocuments& documents) : documents_(documents) {}
  ProjectFramePort* activeProjectFrame() override;

 private:
  WxDocuments& documents_;
};

}  // namespace zeq::ui
