#pragma once
// The command table of a project list view: every command the user gives a project and
// its sections from the project window's menus, the list's context menu and the toolbar,
// each with its update rule and, once the part that does the work is in, its handler.
// The view registers the table on its command target, which the router asks while the
// view is active; a command whose handler has not come yet is greyed.
//
// Update rules are pure functions of a SelectionState, the snapshot of the list's
// selection record, the current section's entry and what the view and the preferences
// say. A command on the current section does nothing while there is none (a division row
// or nothing selected), whatever its rule allows.
//
// The folders that own the commands give their handlers through setHandler on a view's
// table, or once for every view through a ProjectViewHandlerSet in the view's services,
// so that the table knows no dialog.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/project_window/header_window_port.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/shell/command_router.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/header_layout.hpp"
#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
struct SystemPreferences;
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;

// The texts of the header window command while the header window is closed and open.
inline constexpr int kOpenHeaderWindowString = 32832;
inline constexpr int kCloseHeaderWindowString = 32833;

// What the update rules read.
struct SelectionState {
  SectionHandle current = SectionHandle::none();  // none: a division row or nothing selected
  std::optional<SectionEntry> entry;              // the current section's
  int selectedDivision = -1;                      // the division row's index; -1 none
  bool available = false;                         // the text is not out and the class is not 6
  bool notRetired = false;
  int twinCount = 0;
  bool twinFrench = false;       // with one twin: that twin's text is French
  bool linkSourceFound = false;  // ZEQPIO::findLinkSource found one
  bool severalSelected = false;
  bool availableSectionSelected = false;  // a selected section row that is available
  int projectLanguage = 0;                // 0 English
  int interfaceLanguage = 0;              // 0 English
  int filterMode = 0;                     // "DefaultFiltertoPrivatePublic"
  bool viewHeaderSectionLayout = false;   // "ViewHeaderSectionLayout"
  bool headerDocument = false;            // the header window is open
  int sectionCount = 0;                   // of every division of the project
  HeaderLayout projectLayout;             // the project's side of the layout pair
};

struct ViewCommandUpdate {
  CommandState state;
  int textString = 0;  // not 0: the item's text is this numbered string
};

// The update rule of a command of the table (anything else: the framework's default,
// enabled).
ViewCommandUpdate projectViewUpdate(int id, const SelectionState& s);
// Every command of the table, in id order.
std::span<const int> projectViewCommandIds();
// The commands on the current section, which do nothing while there is none.
bool isCurrentSectionCommand(int id);
// What opening a menu deletes from it: 32877 from a menu that holds 32775, 32863 from one
// that holds 32862. Both are reached through the toolbar and the keys instead.
std::vector<int> commandsDeletedOnMenuOpen(std::span<const int> commandsInMenu);
// Whether opening some menu deletes the command.
bool isDeletedOnMenuOpen(int id);

// The information items' texts (UTF-8). Each fits the 52 bytes the items were made for.
// language: 0 English, 1 French; filterMode: 0 both, 1 private, any other public.
std::string languageItemText(int language, int interfaceLanguage);
std::string filteringItemText(int textFormat, int filterMode, int interfaceLanguage);
inline constexpr std::size_t kInformationTextCapacity = 52;

// The language an export of the section is made in: the project's for a structured
// section, else the section's own.
int sectionExportLanguage(const SectionEntry& e, int projectLanguage);

// The entry of the section's one twin (its first twin word, else its second), null when
// the word names no section.
const SectionEntry* onlyTwinOf(ZEQPIO& store, SectionHandle h);

// What the table reads and does on its view; the view implements it, so the table knows
// the view only as the thing its shared handlers are given.
class ProjectCommandsView {
 public:
  virtual CVantorqPView& handlerView() = 0;
  // Where the table registers its commands.
  virtual CommandTarget& commandTarget() = 0;
  virtual ZEQPIO& commandStore() const = 0;
  virtual const SystemPreferences& commandPreferences() const = 0;
  // Null: the numbered texts are not looked up.
  virtual const strings::StringBundle* commandStrings() const = 0;
  // The update pass of the view's router, 0 without a router.
  virtual std::uint64_t commandUpdatePass() const = 0;
  virtual PFileViewers* listFiller() const = 0;
  virtual int slot() const = 0;
  virtual bool hasSeveralSelected() const = 0;
  virtual bool headingRowSelected() const = 0;
  virtual int isSectionSelectable(bool onlyAvailable, std::vector<SectionHandle>* out, int enough) const = 0;
  virtual HeaderWindowPort& headerWindow() const = 0;
  virtual HeaderDocument* shownHeaderDocument() const = 0;
  virtual void setShownHeaderDocument(HeaderDocument* document) = 0;
  virtual bool openHeaderDocument() = 0;
  // What the export commands read: the filtering and the language of the export.
  virtual void setExportChoice(int filterMode, int language) = 0;

 protected:
  ~ProjectCommandsView() = default;
};

// Handlers given once to every project view.
class ProjectViewHandlerSet {
 public:
  using Handler = std::function<void(CVantorqPView&)>;
  void set(int id, Handler handler) { handlers_[id] = std::move(handler); }
  const std::map<int, Handler>& handlers() const { return handlers_; }

 private:
  std::map<int, Handler> handlers_;
};

class ProjectViewCommands {
 public:
  using Handler = std::function<void()>;

  // Registers every command of the table on the view's command target, with the handlers
  // of the header window, the attribute items and the information items, and those of
  // `later` (may be null).
  ProjectViewCommands(ProjectCommandsView& view, const ProjectViewHandlerSet* later);
  ProjectViewCommands(const ProjectViewCommands&) = delete;
  ProjectViewCommands& operator=(const ProjectViewCommands&) = delete;

  // Gives a command of the table its handler (replacing one); false for another id.
  bool setHandler(int id, Handler handler);
  bool hasHandler(int id) const { return handlers_.count(id) != 0; }
  // The commands of the table whose handler has not come yet, in id order.
  std::vector<int> commandsWithoutHandler() const;

  SelectionState selectionState() const;
  // The command's state as the router shows it: greyed while it has no handler. Inside an
  // update pass of the view's router the selection state is worked out once for the pass.
  CommandState update(int id) const;
  // The dispatcher: runs the handler unless the command is on the current section and
  // there is none. Whether a handler ran.
  bool run(int id);

  // A menu opens with these commands: the view's information values follow the section
  // and the project. Returns what to delete from the menu.
  std::vector<int> menuOpened(std::span<const int> commandsInMenu);

  // The main window moved: every listed section with an open document updates its views.
  void updateMovedSection();

  // ---- The handlers of the header window ----
  // 32850: opens or closes the header window of the view's project.
  void toggleHeaderWindow();
  // The section the opened header window shows: the current one, the first ordinary
  // native section when there is none, none for an external-file section.
  SectionHandle headerSectionToShow() const;
  // 32777, 32842.
  void toggleHeaderMode(bool resize);
  // The splitter pane of the header controls: row 0, column 1 in layout 2, else 3.
  static std::pair<int, int> headerControlsPane(int layoutKind);

 private:
  void registerCommand(int id);
  void resetAttribute(int id);

  // The selection state of the router's current pass, or a fresh one outside a pass.
  const SelectionState& passState() const;

  ProjectCommandsView& view_;
  std::map<int, Handler> handlers_;
  mutable std::optional<SelectionState> passState_;
  mutable std::uint64_t statePass_ = 0;
};

}  // namespace zeq::ui
