#pragma once
// The section document of an editing run on wx: a wxDocument owning `CVantorqDoc` and a
// wxView owning `CVantorqView`, made by the documents' section opener for the index file
// an opening wrote. The view's initial update runs inside the open, so that the editor
// is started and commanded before the opening goes on. Only a Word run has a window (the
// section frame with the log and the placeholder pane); the section editor's and the
// desktop print's runs have none, so no tab shows for them. Closing the view, however it
// comes, runs the run's end once and synchronously; the document goes with its last view
// and takes the index file with it. Section documents never enter the recent-file list.

#include <memory>
#include <string>

#include <wx/docview.h>

#include "app/editing/section_document.hpp"
#include "app/editing/section_frame.hpp"
#include "app/editing/section_opening.hpp"
#include "app/editing/section_view.hpp"

class wxListCtrl;

namespace zeq {
class UserQuestions;
}

namespace zeq::ui {

class WxDocumentsPort;
class WxSectionFrame;
class WxWordDocumentPane;
class WordRoad;

class WxSectionDocument final : public wxDocument, private SectionDocumentHost {
 public:
  // `questions` asks the save question (null: none is asked).
  explicit WxSectionDocument(UserQuestions* questions);
  ~WxSectionDocument() override;

  CVantorqDoc& core() { return core_; }
  bool OnSaveModified() override;
  // The framework's save writes nothing: it only records that a save was asked for.
  bool OnSaveDocument(const wxString&) override;
  bool OnOpenDocument(const wxString&) override { return false; }

 private:
  // ---- SectionDocumentHost ----
  void closeDocument() override;
  SectionDocumentView* firstView() override;
  void titleChanged(const std::string& title) override;
  void updateAllViews() override { UpdateAllViews(); }

  UserQuestions* questions_;
  CVantorqDoc core_;
  bool closing_ = false;
};

class WxSectionView final : public wxView, public SectionDocumentView, private SectionViewWindow {
 public:
  WxSectionView(WxDocumentsPort& documents, Workspace& workspace, const SectionViewPorts& ports);
  ~WxSectionView() override;

  // The window of a Word run; none for the other editors.
  bool OnCreate(wxDocument* document, long flags) override;
  // The initial update inside the open.
  void initialUpdate();
  // Draws the header written into the document in (10, 10)-(210, 210).
  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;

  CVantorqView& core() { return *core_; }
  WxSectionFrame* frame() { return frame_; }
  wxListCtrl* logList() { return log_; }
  WxWordDocumentPane* documentPane() { return pane_; }

  // ---- SectionDocumentView ----
  // Ends the run and deletes the view (and with the last view its document).
  void destroyWindow() override;
  void nextEditorCommand(SectionHandle reportHandle) override { core_->nextEditorCommand(reportHandle); }
  bool mayEndRun() override { return core_->mayEndRun(); }

 private:
  // ---- SectionViewWindow ----
  Rect screenRect() const override;
  void logChanged() override;
  void runDestroy();

  WxDocumentsPort& documents_;
  Workspace& workspace_;
  SectionViewPorts ports_;
  std::unique_ptr<WordRoad> word_;
  std::unique_ptr<CVantorqView> core_;
  WxSectionFrame* frame_ = nullptr;
  wxListCtrl* log_ = nullptr;
  WxWordDocumentPane* pane_ = nullptr;
};

// The documents' open of an index file: a section document of the template the file's
// extension names, read, recorded through the opening's hook and started.
class WxSectionDocuments final : public SectionDocumentOpener {
 public:
  explicit WxSectionDocuments(WxDocumentsPort& documents) : documents_(documents) {}
  SectionRunDocument* openDocument(const std::string& indexPath, const DocumentRead& documentRead) override;
  // The section documents open now.
  std::vector<WxSectionDocument*> openDocuments() const;

 private:
  WxDocumentsPort& documents_;
};

}  // namespace zeq::ui
