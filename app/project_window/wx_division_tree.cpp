/*
 * Shows the division tree that the filler builds through the TreeSink calls, and reports the
 * user's selections back as data values. The filler's items hang from a hidden root, which stands
 * for parent 0. Setting up, clearing and filling share that root and the set of items waiting to
 * be opened.
 */
#include "app/project_window/wx_division_tree.hpp"

#include "app/project_window/image_lists.hpp"
#include "app/project_window/wx_icons.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// The tree control owns this object and deletes it with its item.
struct ItemData final : wxTreeItemData {
  explicit ItemData(int d) : data(d) {}
  int data;
};

}  // namespace

WxDivisionTree::WxDivisionTree(wxWindow* parent, const wxSize& size, const std::string& iconFolder)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME) {
  ImageLst icons;
  icons.loadTreeIcons();
  // Assigning, unlike setting, hands the list to the control, which deletes it.
  AssignImageList(makeImageList(icons, iconFolder));
  ImageLst states;
  states.loadTwoIcons();
  AssignStateImageList(makeImageList(states, iconFolder));
  hiddenRoot_ = AddRoot(wxString());
  Bind(wxEVT_TREE_SEL_CHANGED, &WxDivisionTree::onSelectionChanged, this);
  Bind(wxEVT_HELP, [this](wxHelpEvent&) {
    if (onHelp) onHelp();
  });
}

void WxDivisionTree::deleteAllItems() {
  // The set holds raw item pointers, which a later item could reuse, so it must not outlive the
  // items. The hidden root goes with them and is made anew.
  expandWithChildren_.clear();
  DeleteAllItems();
  hiddenRoot_ = AddRoot(wxString());
}

TreeItemId WxDivisionTree::insertItem(TreeItemId parent, const TreeSinkItem& item) {
  const wxTreeItemId under = parent == 0 ? hiddenRoot_ : idOf(parent);
  if (!under.IsOk()) return 0;
  const wxTreeItemId made =
      AppendItem(under, fromUtf8(item.text), item.image, item.selectedImage, new ItemData(item.data));
  if (!made.IsOk()) return 0;
  if (item.bold) SetItemBold(made);
  if (item.expanded) expandWithChildren_.insert(made.GetID());
  // Opening waits until here because the parent now has a child; for further children the call
  // finds it already open.
  if (expandWithChildren_.count(under.GetID())) Expand(under);
  return reinterpret_cast<TreeItemId>(made.GetID());
}

void WxDivisionTree::selectItem(TreeItemId item) {
  if (item != 0) SelectItem(idOf(item));
}

void WxDivisionTree::ensureVisible(TreeItemId item) {
  if (item != 0) EnsureVisible(idOf(item));
}

bool WxDivisionTree::hasChildren(TreeItemId item) const { return item != 0 && ItemHasChildren(idOf(item)); }

int WxDivisionTree::dataOf(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  const auto* d = item.IsOk() ? dynamic_cast<const ItemData*>(tree.GetItemData(item)) : nullptr;
  return d ? d->data : 0;
}

void WxDivisionTree::onSelectionChanged(wxTreeEvent& event) {
  event.Skip();
  // The filler must keep this flag set while it selects, or its own selection would come back as
  // the user's.
  if (filler_ && filler_->treeSyncInProgress) return;
  if (onUserSelection && event.GetItem().IsOk()) onUserSelection(dataOf(*this, event.GetItem()));
}

}  // namespace zeq::ui
