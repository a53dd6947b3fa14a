/*
 * Takes the project property sheet from loading to OK. The constructor loads the pages from the
 * slot, doModal shows them through the window interface, and applyAll writes them back and then
 * fits the header layout if the width, the font or the layout kind changed. The services are held
 * by reference, so they must outlive the sheet.
 */
#include "dialogs/project_sheet/project_property_sheet.hpp"

#include "dialogs/project_sheet/sheet_strings.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/transactions.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

ProjectPropertySheet::ProjectPropertySheet(int slot, const ProjectSheetServices& services)
    : general(services),
      paraFormat(services),
      pageFormat(services),
      font(services),
      header(services),
      contents(services),
      protection(services),
      services_(services),
      slot_(slot) {
  // Without a store or a slot in use the pages stay unloaded and built_ stays false, which makes
  // doModal answer kCancel without showing a window.
  if (!services.store || services.store->checkSlot(slot) != 0) return;
  general.loadProject(slot);
  pageFormat.loadProject(slot);
  paraFormat.loadProject(slot);
  font.loadProject(slot);
  header.loadProject(slot);
  contents.loadProject(slot);
  built_ = true;
}

std::string ProjectPropertySheet::title() const {
  return services_.language == 1 ? "Propriétés du projet" : "Project Properties";
}

std::string ProjectPropertySheet::cancelText() const {
  return services_.language == 1 ? services_.text(sheet_strings::kCancelButton) : std::string();
}

std::string ProjectPropertySheet::helpText() const {
  return services_.language == 1 ? services_.text(sheet_strings::kHelpButton) : std::string();
}

int ProjectPropertySheet::doModal(ProjectSheetWindow& window) {
  if (!built_) return kCancel;
  if (!window.run(*this)) return kCancel;
  // Tested after OK, so a read-only project can still be looked through; its edits are dropped
  // with the message.
  if (!services_.store->isWritable(slot_)) {
    services_.questions->message(services_.text(sheet_strings::kReadOnly), MessageIcon::Warning);
    return kCancel;
  }
  applyAll();
  return kOk;
}

void ProjectPropertySheet::applyAll() {
  general.applyToProject();
  const int widthChanged = pageFormat.applyToProject();
  paraFormat.applyToProject();
  const int fontChanged = font.applyToProject();
  const int kindChanged = header.applyToProject();
  contents.applyToProject();
  fitHeaderLayout(widthChanged, fontChanged, kindChanged);
}

void ProjectPropertySheet::fitHeaderLayout(int widthChanged, int fontChanged, int kindChanged) {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot_);
  ProjectHeader& h = *s.header;
  const int n = services_.countHeaderChars(slot_);

  const bool stored = h.customProjectHeader != 0;
  HeaderLayout layout;  // the built-in layout 1 with the record's defaults
  if (stored) {
    layout = h.layout;
  } else {
    const int kind = h.defaultHeaderLayout > 1 ? 2 : 1;
    if (layout.kind() != kind) layout.selectLayout(kind);
    // Both code words travel with the built-in layout; without them the layout stored below would
    // lack what the record has packed for either kind.
    layout.code1 = h.layout.code1;
    layout.code2 = h.layout.code2;
  }
  // A count of -1 ends quietly, while other unusable counts go on to the status text below.
  if (n == layout.columns || (widthChanged != 1 && fontChanged != 1 && kindChanged != 1) || n == -1) return;

  // The count may be far from any usable line length (a page too narrow, a font of 0
  // points); such a fit, or one that would move an item out of the grid, is not made.
  HeaderLayout fitted = layout;
  // The range is tested before the cast to a byte, which would turn 300 into 44.
  const bool inRange = n >= 1 && n <= HeaderLayout::kMaxColumns;
  if (inRange) fitted.columns = static_cast<std::uint8_t>(n);
  if (!inRange || !fitted.fitToLineLength()) {
    services_.statusText(services_.text(sheet_strings::kNotFitted, {std::to_string(n)}));
    return;
  }

  TransactionMark mark(store, *store.services().transactions, kHeaderKind, txscope::kProject);
  if (stored) {
    h.layout = fitted;
    s.headerDirty = 1;
  } else {
    traceCall(1, nullptr);
    store.setProjectHeaderLayout(slot_, fitted, 1);
  }
  mark.close();
  services_.refreshHeaderPanes(slot_);
}

}  // namespace zeq::ui
