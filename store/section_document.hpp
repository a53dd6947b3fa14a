#pragma once
// The open document of a section's editing run, as the store records it per section and
// as the main frame reaches it. The workspace owns and sets it; the store only keeps the
// pointer, so these are the operations the frame needs and nothing of windows.

#include "store/section_handle.hpp"

namespace zeq {

// A window showing an editing run.
class SectionDocumentView {
 public:
  virtual ~SectionDocumentView() = default;
  virtual void destroyWindow() = 0;
  // Hands the next section of a series print to the editor.
  virtual void nextEditorCommand(SectionHandle reportHandle) = 0;
  // Before the program ends the run on its own: false when the user keeps it (the run's
  // unsaved changes were neither saved nor discarded).
  virtual bool mayEndRun() { return true; }
};

class SectionDocument {
 public:
  virtual ~SectionDocument() = default;
  // The section the run is on.
  virtual SectionHandle sectionHandle() const = 0;
  // The handle the run reports its close under (the index file's, kept when the
  // section is renumbered by a check-in).
  virtual SectionHandle reportHandle() const = 0;
  // The handle under which the editor first reported a save; none before that.
  virtual SectionHandle editorTopicHandle() const = 0;
  // A check-in gave the section a new handle: the run's close is reported under it from
  // now on, and the editor's reports, which keep coming under the first handle, find the
  // document by that one.
  virtual void setReportHandle(SectionHandle) {}
  virtual void setEditorTopicHandle(SectionHandle) {}
  // Ends the run's document (its views close with it).
  virtual void closeDocument() = 0;
  // The first view, or null.
  virtual SectionDocumentView* firstView() = 0;
  // Every view updates itself (the main window moved, for one).
  virtual void updateAllViews() {}
  // Before the program ends the run on its own (Edit Section again, the project's close,
  // leaving): the run's unsaved changes saved or knowingly discarded; false when the user
  // keeps the run, which then stays open.
  virtual bool mayEndRun() {
    SectionDocumentView* view = firstView();
    return !view || view->mayEndRun();
  }
  // True while the document is inside one of its own operations (a transaction that
  // waits on the editor); a close asked for then must wait until it returns.
  virtual bool insideOperation() const { return false; }
};

}  // namespace zeq
