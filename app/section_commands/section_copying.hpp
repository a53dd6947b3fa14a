#pragma once
// The project view's copy command (32830): the selected sections marked in the store and
// copied into another project, either into a new project document that the command opens
// or, by a drag that ends with a click in another project's list, into an open one. The
// drag lives in the main frame (the copy flags and the source slot), so on a desktop
// whose project windows are tabs the user starts the copy, switches to the other
// project's tab and clicks a row there; the drop itself is the list view's.

#include <cstdint>
#include <functional>
#include <optional>

#include "app/project_window/project_list_view.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/workspace.hpp"
#include "dialogs/project_export.hpp"

namespace zeq::ui {

class CMainFrame;
class CopyToProject;
class ProjectViewHandlerSet;

// The copy flags the store's copy takes.
namespace copyflag {
inline constexpr std::uint8_t kHeaderCheck = 0x01;  // the dialog's first copy option
inline constexpr std::uint8_t kFormatCheck = 0x02;  // its second
inline constexpr std::uint8_t kNewProject = 0x04;   // the page layout goes along
}  // namespace copyflag

// The copy flags of the dialog's results.
std::uint8_t copyFlagsOf(const CopyToProject& dialog);

// Marks the view's selected section rows for the copy: the project's marks cleared, then
// each selected section marked with `copyMode` (0 the section, 1 with the section it was
// made from, 2 with its version chain) unless its entry's byte 46 is set; structured
// sections only with `includeStructured`. The number of sections marked.
int markSelectedSectionsForCopy(ZEQPIO& store, const CVantorqPView& view, int copyMode, bool includeStructured);

// What the copy command shows and opens.
class SectionCopyingUi {
 public:
  virtual ~SectionCopyingUi() = default;
  // Runs the copy to project dialog modally: true after OK.
  virtual bool runCopyToProject(CopyToProject& dialog) = 0;
  // A new, visible project document of the view's own document template; none when it
  // could not be made.
  virtual std::optional<OpenDocument> openNewProject(CVantorqPView& view) = 0;
  // The view's list window's top-left corner on the screen.
  virtual ListPoint listOrigin(CVantorqPView& view) = 0;
};

class SectionCopying {
 public:
  // `frame` is looked up as a copy starts its drag (the main frame comes and goes with
  // start-up); empty or null: no drag into an open project. `dragImage` shows the drag;
  // null: nothing does.
  SectionCopying(Workspace& workspace, SectionCopyingUi& ui, std::function<CMainFrame*()> frame = {},
                 DragImagePort* dragImage = nullptr)
      : ws_(workspace), ui_(ui), frame_(std::move(frame)), dragImage_(dragImage) {}

  void registerOn(ProjectViewHandlerSet& set);

  // 32830.
  void copyToProject(CVantorqPView& view);

 private:
  // The copy into a new project: true when it ended the command.
  bool copyIntoNewProject(CVantorqPView& view, std::uint8_t flags);
  void startDrag(CVantorqPView& view, std::uint8_t flags);

  Workspace& ws_;
  SectionCopyingUi& ui_;
  std::function<CMainFrame*()> frame_;
  DragImagePort* dragImage_;
};

}  // namespace zeq::ui
