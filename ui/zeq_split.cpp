#include "ui/zeq_split.hpp"

namespace zeq::ui {
namespace {

// A size changed in a pass only when it was known before the re-fit.
bool changed(int before, int after) { return before != -1 && before != after; }

}  // namespace

ZEQSplit::ZEQSplit(void* ownerData, IntCallback sizeChanged, int orientation, std::string_view splitterName)
    : rowsOrientation(orientation), owner(ownerData), onSizeChanged(sizeChanged) {
  name.assign(splitterName, kNameLength);
}

std::unique_ptr<ZEQSplit> ZEQSplit::ZEQSplitWithCallback(void* ownerData, IntCallback sizeChanged,
                                                         std::string_view splitterName, int /*ignored*/) {
  std::unique_ptr<ZEQSplit> s(new ZEQSplit);
  s->rowsOrientation = 1;
  s->fixedRows = true;
  s->owner = ownerData;
  s->onSizeChanged = sizeChanged;
  s->name.assign(splitterName, kNameLength);
  s->bars.rowBar = 1;
  s->bars.rowGap = 1;
  s->bars.rowBorderShare = 0;
  s->bars.rowBorder = 2;
  return s;
}

void ZEQSplit::syncPanesWithLayout(int /*suppressEdits*/, int /*force*/) {
  if (!backend_) return;
  if (!followsLayout && rowsOrientation == 0) {
    syncColumns();
  } else if (!followsLayout && fixedRows) {
    syncFixedRows();
  } else {
    // Rows that follow a header layout are reconciled by the header editor's passes,
    // which this splitter does not run: the panes are only re-fitted.
    backend_->recalcLayout();
  }
}

void ZEQSplit::syncColumns() {
  int before = -1, after = -1, minimum = 0;
  backend_->getColumnInfo(0, before, minimum);
  backend_->recalcLayout();
  backend_->getColumnInfo(0, after, minimum);
  if (changed(before, after) && onSizeChanged) onSizeChanged(owner, after);
}

void ZEQSplit::syncFixedRows() {
  const auto rows = static_cast<std::size_t>(backend_->rowCount());
  std::vector<int> before(rows, -1), after(rows, -1);
  int minimum = 0;
  for (std::size_t r = 0; r < rows; ++r) backend_->getRowInfo(static_cast<int>(r), before[r], minimum);
  backend_->recalcLayout();
  for (std::size_t r = 0; r < rows; ++r) backend_->getRowInfo(static_cast<int>(r), after[r], minimum);
  // Only a drag moves the rows within an unchanged height. A resize that squeezed a row
  // keeps its ideal height, which comes back as the room does; taking the squeezed height
  // for the old one would leave the row that small for good.
  long long totalBefore = 0, totalAfter = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (before[r] == -1) return;
    totalBefore += before[r];
    totalAfter += after[r];
  }
  if (totalBefore != totalAfter) return;
  bool any = false;
  for (std::size_t r = 0; r < rows; ++r) {
    if (!changed(before[r], after[r])) continue;
    backend_->setRowInfo(static_cast<int>(r), before[r], 0);
    any = true;
  }
  // Laid out again at once, so that a dragged bar snaps back now and not at the next
  // pass, which would otherwise take the dragged height for the old one.
  if (any) backend_->recalcLayout();
}

void ZEQSplit::SetActivePane(int row, int column) {
  if (backend_) backend_->setActivePane(row, column);
}

ZEQSplit::Drawing ZEQSplit::OnDrawSplitter(Area area, bool haveDc) const {
  switch (area) {
    case Area::splitBar: return !followsLayout && rowsOrientation == 1 && haveDc ? Drawing::fillLight : Drawing::base;
    case Area::border: return Drawing::base;
    case Area::box:
    case Area::intersection: return Drawing::nothing;
  }
  return Drawing::base;
}

}  // namespace zeq::ui
