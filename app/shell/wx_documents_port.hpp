#pragma once
// The program's documents as their views reach them: the program, the frame the views'
// windows go into, what those windows are built from, and the documents beside theirs.
// The document manager (app/shell/wx_documents.hpp) implements it and gives it to the
// views it makes, so that a view need not know the manager above it.

class wxDocManager;
class wxDocMDIChildFrame;
class wxDocMDIParentFrame;
class wxDocTemplate;
class wxDocument;
class wxView;

namespace zeq {
class ProjectDocumentController;
namespace strings {
class ResourceBundle;
}
}  // namespace zeq

namespace zeq::ui {

class CVantorqApp;
class CommandRouter;
class ProjectListViews;
class SectionDocumentOpener;

class WxDocumentsPort {
 public:
  virtual ~WxDocumentsPort() = default;
  // What the documents work with; null before start-up.
  virtual CVantorqApp* application() const = 0;
  // The frame the documents' windows go into; null when there is none.
  virtual wxDocMDIParentFrame* parentFrame() const = 0;
  // What the project windows are built from: the bundle's dialog texts and the router.
  virtual const strings::ResourceBundle* bundle() const = 0;
  virtual CommandRouter* router() const = 0;
  // The run's project list views, which every list view joins.
  virtual ProjectListViews* views() const = 0;
  virtual wxDocManager& manager() = 0;
  // The registered template `id`, or null.
  virtual wxDocTemplate* findTemplate(int id) const = 0;
  // The project's window for a view of `document`; null when it cannot be made.
  virtual wxDocMDIChildFrame* makeProjectWindow(wxDocument* document, wxView* view) = 0;
  // The open-document call of the editing runs, for the index file an opening wrote.
  virtual SectionDocumentOpener& sectionDocuments() = 0;
  // The project a project document holds; null for any other document.
  virtual ProjectDocumentController* projectOf(wxDocument* document) = 0;
};

}  // namespace zeq::ui
