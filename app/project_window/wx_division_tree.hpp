#pragma once
// The division tree's control: the project (or a structured section) at the top, a group
// for each base section below it and the versions of the group below that, as the list
// filler builds them, with the tree icons and the two state images.
//
// The toolkit reports the program's own selections as the user's: a selection made while
// the filler's treeSyncInProgress is set is the filler following the list, and is not
// passed on.

#include <functional>
#include <set>
#include <string>

#include <wx/treectrl.h>

#include "app/project_window/project_list_filler.hpp"

namespace zeq::ui {

class WxDivisionTree final : public wxTreeCtrl, public TreeSink {
 public:
  // Made at the pane's initial size; the icons come from `iconFolder` ("<id>.png" files).
  WxDivisionTree(wxWindow* parent, const wxSize& size, const std::string& iconFolder);

  // The filler whose program selections are told apart from the user's.
  void setFiller(PFileViewers* filler) { filler_ = filler; }
  // A selection the user made: the item's data value (-1 the root).
  std::function<void(int data)> onUserSelection;
  // F1 in the tree.
  std::function<void()> onHelp;

  // ---- TreeSink ----
  void deleteAllItems() override;
  TreeItemId insertItem(TreeItemId parent, const TreeSinkItem& item) override;
  void selectItem(TreeItemId item) override;
  void ensureVisible(TreeItemId item) override;
  bool hasChildren(TreeItemId item) const override;

  // The data value of an item, 0 when it has none.
  static int dataOf(const wxTreeCtrl& tree, const wxTreeItemId& item);
  static wxTreeItemId idOf(TreeItemId item) { return wxTreeItemId(reinterpret_cast<void*>(item)); }

 private:
  void onSelectionChanged(wxTreeEvent& event);

  PFileViewers* filler_ = nullptr;
  // The invisible root the top items hang from: a tree control has one root only.
  wxTreeItemId hiddenRoot_;
  // The items to open once they have a child: an item without any cannot open.
  std::set<void*> expandWithChildren_;
};

}  // namespace zeq::ui
