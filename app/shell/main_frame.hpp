#pragma once
// The main frame without windows: its members, the thirteen messages of its private
// family on the bus, the close of a section's open document, the placement it keeps and
// the title it shows. The adapter (a document MDI parent frame) owns one, shows its
// status bar model, and calls the window events' methods below.
//
// A slot's project view is found through the application's document table and is a core
// (CVantorqPView), so that an editor's report runs from the frame through the view to the
// store and back without a window in between. What a message reaches among the windows
// (the active project frame, the header editor) sits behind the ports, which the window
// side fills as it makes those windows, so that the frame is tested without them; the
// defaults find nothing, so a message for them is ignored as for a closed window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/project_window/image_lists.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/status_bar.hpp"
#include "app/shell/window_placement.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/section_document.hpp"
#include "store/section_handle.hpp"
#include "ui/context_help.hpp"

namespace zeq {
class AppContext;
class ZEQPIO;
namespace registry {
class Profile;
}
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class Workspace;

// The project list view of an open project, as the frame hands it editor reports: the
// core view itself (tests stand in for it).
class ProjectViewPort {
 public:
  virtual ~ProjectViewPort() = default;
  // The check-in of an editing run (report codes 1-3, and a closed section window): 0, or
  // the code of the check-in that failed (and was told).
  virtual int closeEditingRun(int code, SectionHandle handle, SectionDocument* document, std::uint32_t details) = 0;
  // The editor's "save as" report.
  virtual void editorDone(SectionHandle handle) = 0;
  // A scratch project's section offered for saving as a file.
  virtual void saveSectionAs(SectionHandle handle) = 0;
  // The main window moved: the view moves what it keeps beside it.
  virtual void updateMovedSection() = 0;
  virtual void refreshViewers(int keepScroll, int sortMode) = 0;
  // The view's project is the hidden one of a single opened section file.
  virtual bool scratchProject() const = 0;
  // Ends the view's project document.
  virtual void closeProjectDocument() = 0;
  virtual HeaderEditorPort* headerEditor() { return nullptr; }
  // The list view's core behind the port, which the application's commands work on.
  virtual CVantorqPView* listView() { return nullptr; }
};

// The active child frame when it is a project frame.
class ProjectFramePort {
 public:
  virtual ~ProjectFramePort() = default;
  virtual ProjectViewPort* projectView() = 0;
  // Settings 1 (list by division), 2 (show structured sections) and 3 (the count).
  virtual void setProjectSetting(int index, std::intptr_t value) = 0;
  // The list form's count field.
  virtual void showCountText(const std::string& text) = 0;
};

// What the frame asks of the windows.
class MainFramePorts {
 public:
  virtual ~MainFramePorts() = default;
  virtual ProjectFramePort* activeProjectFrame() { return nullptr; }
  // The ready-to-print fallback's wait.
  virtual void sleep(std::chrono::milliseconds ms);
};

class CMainFrame {
 public:
  static constexpr int kMenuId = 128;
  static constexpr int kIconId = 148;
  static constexpr std::chrono::milliseconds kReadyToPrintWait{2000};
  // Report codes of the editor.
  enum ReportCode { kSave = 1, kSaveAndExit = 2, kDiscard = 3, kSaveAs = 4, kReadyToPrint = 6 };

  // The frame serves the context's bus and reads its store; `strings` gives the message
  // pane its numbered texts.
  CMainFrame(AppContext& context, MainFramePorts& ports, const strings::StringBundle* strings, int language);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // The project list view of the project in `slot`, or null.
  using ProjectViewFinder = std::function<ProjectViewPort*(int slot)>;
  // Where the frame finds the project views (the application's document table), and the
  // workspace whose store checks in a closed section window's run when its project shows
  // no view. Until then the frame finds no view and checks nothing in.
  void setProjectViews(Workspace& workspace, ProjectViewFinder find);

  // ---- Members ----
  ImageLst frameImages;
  int dragInProgress = 0;
  std::uint8_t dragSourceKind = 0;
  SectionHandle dragSectionHandle = SectionHandle::none();
  ZEQStatusBar statusBar;
  std::string titleText;
  int divisionTitlesDocCount = 0;
  NormalRectTracker normalRect;

  // ---- Window events ----
  // The title before creation: the program's name in the interface language.
  void preCreateWindow();
  // The window title: the program's name, then the active document's name.
  std::string windowTitle(const std::string& activeDocumentName) const;
  // Every slot in use tells its project view that the window moved.
  void onMove();
  // Writes "WindowMaximised" and "WindowPos" (the normal rectangle) before the close.
  void onClose(registry::Profile& profile, bool maximised);
  // Help and help finder: the help at the main window's topic.
  void setHelp(std::string helpFile, HelpServices services);
  int onHelp();
  int onHelpFinder() { return onHelp(); }
  // The frame's commands (help finder 57667 and help 57670), for the router's main-frame
  // place.
  CommandTarget commands;

  // Closes the open document on a section of the handle's project whose section or
  // report handle is `handle`: 1 when one was closed, else 0. Every section of the
  // project is looked at, in table order, whatever its kind, retired ones too; links into
  // other projects are not followed (their documents are their own projects').
  int closeSectionDocument(SectionHandle handle);

  // Runs the closes that had to wait for their document to leave an operation and still
  // wait; the adapter calls it when idle.
  void retryDeferredCloses();
  std::size_t deferredCloses() const { return deferred_.size(); }

  // Whether a handle from a message names a section of a loaded project: the slot in
  // use, the division read and the section within its count.
  bool isValidSection(SectionHandle handle) const;

 private:
  std::intptr_t dispatch(const messages::Message& m);
  std::intptr_t onSectionEvent(const messages::SectionEvent& e);
  std::intptr_t onCloseSectionDoc(const messages::Message& m, SectionHandle h);
  std::intptr_t onForgetSectionDoc(SectionHandle h);
  std::intptr_t onCloseSectionView(const messages::Message& m, SectionHandle h);
  std::intptr_t onSetMessageText(const messages::StatusText& t);
  std::intptr_t onEditorReport(const messages::EditorReport& r);
  std::intptr_t onProjectSettingChanged(const messages::SettingChange& c);
  std::intptr_t onRefreshHeaderPanes(std::intptr_t value);
  std::intptr_t onCountHeaderChars(std::intptr_t slot);

  // The first open document of the project for which `match` holds, in the walk's order.
  template <typename Match>
  SectionDocument* findDocument(int slot, Match match) const;
  // A close for a document inside one of its own operations waits: true when it did.
  bool deferIfBusy(const messages::Message& m, SectionDocument* document);
  ProjectViewPort* findProjectView(int slot) const { return findProjectView_ ? findProjectView_(slot) : nullptr; }

  ZEQPIO& store_;
  messages::MessageBus& bus_;
  MainFramePorts& ports_;
  Workspace* workspace_ = nullptr;
  ProjectViewFinder findProjectView_;
  const strings::StringBundle* strings_;
  int language_;
  std::string helpFile_;
  HelpServices help_;
  std::vector<messages::Message> deferred_;
};

}  // namespace zeq::ui
