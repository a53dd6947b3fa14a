#pragma once
// The ports through which start-up and shutdown reach the window system and the later
// parts of the workspace. The adapters implement them over the toolkit; tests record.

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/doc_templates.hpp"
#include "app/shell/window_placement.hpp"
#include "dialogs/content_installer/installer_core.hpp"

namespace zeq {
namespace printer {
class PrintDestinations;
}
namespace shell {
class Shell;
}
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

class CMainFrame;
class CommandWindowsPort;
class DialogShower;
class DragImagePort;
class FolderBrowser;
class HelpPageViewer;
class MainFramePorts;
class PrintingUi;
class SectionCopyingUi;
class SectionExportUi;
class SectionOperationsUi;
class SplashWindow;
class TDDEClient;

// The resource bundle of the interface language, which the adapter holds whole (menus,
// toolbars, dialogs); the cores read its numbered strings and document strings.
class BundlePort : public DocumentStringSource {
 public:
  // Loads the bundle file in place of what was loaded: 0; -40 when it cannot be read;
  // -54 for a bad line ("FILE:LINE: what" in `error`).
  virtual int load(const std::string& path, std::string* error) = 0;
  virtual const strings::StringBundle& strings() const = 0;
};

// The main window as start-up drives it.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // Makes the frame over its core, with menu, toolbar and accelerators 128, the six-pane
  // status bar and icon 148; false when it cannot be made.
  virtual bool create(CMainFrame& core) = 0;
  virtual WindowPlacement placement() const = 0;
  // Applies the placement and shows the window in its show state.
  virtual void setPlacement(const WindowPlacement& placement) = 0;
  virtual bool isMinimised() const = 0;
  virtual void update() = 0;
  virtual void acceptDroppedFiles() = 0;
  // Destroys the window; the event loop then ends.
  virtual void destroy() = 0;
};

// The views the workspace fills as project windows open: the project list and tree.
class WorkspaceViewsPort {
 public:
  virtual ~WorkspaceViewsPort() = default;
  virtual void refreshViewers(int /*slot*/, int /*keepScroll*/, int /*mode*/) {}
};

// The editor link client's conversations on the event loop, from start-up to shutdown:
// whatever arrives on its descriptors runs its pump().
class EditorLinkEventsPort {
 public:
  virtual ~EditorLinkEventsPort() = default;
  virtual void watch(TDDEClient& client) = 0;
  // Before the client is shut down: nothing of it is watched any more.
  virtual void unwatch() = 0;
};

struct ApplicationPorts {
  BundlePort* bundle = nullptr;                      // required
  MainWindowPort* mainWindow = nullptr;              // required
  SplashWindow* splash = nullptr;                    // null: no start-up window
  DocumentManagerPort* documents = nullptr;          // required
  DialogShower* dialogs = nullptr;                   // required
  MainFramePorts* frame = nullptr;                   // null: the frame finds no views
  WorkspaceViewsPort* views = nullptr;               // null: nothing to refresh or open
  InstallerPort* installer = nullptr;                // null: no installer window (a message says so)
  CommandWindowsPort* windows = nullptr;             // null: the commands that open windows are greyed
  EditorLinkEventsPort* editorLinkEvents = nullptr;  // null: nothing reads the editor link's conversations
  printer::PrintDestinations* printers = nullptr;    // null: the system's
  shell::Shell* shell = nullptr;                     // null: the current shell (the help's opener)
  HelpPageViewer* helpViewer = nullptr;              // null: the help shows through the desktop's opener only
  // What the project views' section commands show; a group whose window is missing is
  // not given to the views (its commands stay without a handler).
  SectionOperationsUi* sectionOperationsUi = nullptr;  // the section operations
  PrintingUi* printingUi = nullptr;                    // the print commands
  FolderBrowser* exportFolders = nullptr;              // the export commands, with exportUi
  SectionExportUi* exportUi = nullptr;
  SectionCopyingUi* copyingUi = nullptr;   // the copy to another project
  DragImagePort* copyDragImage = nullptr;  // null: nothing shows the copy's drag
  // The run's interface language (0 English, 1 French) once start-up has chosen it, before
  // any window or box shows: the toolkit's own texts follow it. Empty: they stay as they are.
  std::function<void(int language)> interfaceLanguageChosen;
  std::function<std::uint32_t()> ticks;                   // milliseconds; empty: the steady clock
  std::function<void(const std::string&)> standardError;  // empty: stderr
};

}  // namespace zeq::ui
