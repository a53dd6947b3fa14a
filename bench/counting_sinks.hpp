#pragma once
// The section list and the division tree as the benchmarks give them to the list filler
// and the project list view: controls that only count what they are given; a project list
// view over them, and notices that only count.

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/workspace.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::bench {

struct CountingList final : ui::ListControlPort {
  void deleteAllRows() override {
    rows = 0;
    ++refills;
  }
  bool insertRow(int, const ui::ListSinkRow& r) override {
    ++rows;
    bytes += r.texts[ui::kSectionColumn].size() + r.texts[ui::kTitleColumn].size();
    return true;
  }
  int rowCount() const override { return rows; }
  void setRowSelected(int, bool) override {}
  void setRowFocused(int, bool) override {}
  // Nothing is ever selected.
  bool isRowSelected(int) const override { return false; }
  void keepSelectionIn(ui::ListSelection*) override {}
  int topIndex() const override { return 0; }
  int rowsPerPage() const override { return 30; }
  int rowHeight() const override { return 17; }
  void scrollBy(int) override {}
  bool insertColumn(int, const std::string&, ui::ColumnAlignment) override {
    ++columns;
    return true;
  }
  int columnCount() const override { return columns; }
  void setColumnWidth(int, int) override {}
  std::array<int, ui::kListColumns> columnOrder() const override { return {0, 1, 2, 3, 4, 5, 6, 7}; }
  void setColumnOrder(const std::array<int, ui::kListColumns>&) override {}
  int hitTest(ui::ListPoint) const override { return -1; }
  int rows = 0;
  int refills = 0;  // every refresh empties the list first
  int columns = 0;
  std::size_t bytes = 0;
};

struct CountingTree final : ui::TreeSink {
  void deleteAllItems() override { items = 0; }
  ui::TreeItemId insertItem(ui::TreeItemId, const ui::TreeSinkItem&) override { return ++items; }
  void selectItem(ui::TreeItemId) override {}
  void ensureVisible(ui::TreeItemId) override {}
  bool hasChildren(ui::TreeItemId) const override { return false; }
  ui::TreeItemId items = 0;
};

// Notices counted; a warning is also printed, after the benchmark's name.
struct QuietNotices final : UserNotices {
  explicit QuietNotices(const char* benchmark) : name(benchmark) {}
  void information(int, const std::vector<std::string>&) override { ++count; }
  void warning(const std::string& text, const std::string&, NoticeIcon) override {
    ++count;
    std::fprintf(stderr, "%s: %s\n", name, text.c_str());
  }
  void fileError(const std::string&, int) override { ++count; }
  const char* name;
  int count = 0;
};

// The context of a run that reports to `notices` and loads no converter.
inline AppOptions quietOptions(UserNotices& notices) {
  AppOptions o;
  o.notices = &notices;
  o.converterFolders = std::vector<std::string>{};
  return o;
}

// A new empty project at `path` in a free slot, auto-saving or not: its slot, 0 when it
// cannot be made.
inline int newProject(ZEQPIO& store, const std::string& path, bool autoSave) {
  int slot = 0;
  if (store.createProjectSlot(0, slot, 0, 0, path, true) != 0) return 0;
  store.slot(slot).autoSave = autoSave ? 1 : 0;
  return slot;
}

// The project list view of `slot` over counting controls, as the project frame makes it.
struct CountingView {
  CountingView(ZEQPIO& store, SystemPreferences& prefs, TransactionRecord& transactions, UserNotices& notices, int slot,
               ui::SectionEditorPort* editor = nullptr) {
    ui::ListServices ls;
    ls.store = &store;
    ls.preferences = &prefs;
    ls.notices = &notices;
    filler = std::make_unique<ui::PFileViewers>(ls, static_cast<ui::ListControlPort*>(&list), &tree);
    ui::Workspace::Parts parts;
    parts.store = &store;
    parts.preferences = &prefs;
    parts.transactions = &transactions;
    parts.notices = &notices;
    workspace = std::make_unique<ui::Workspace>(std::move(parts));
    view =
        std::make_unique<ui::CVantorqPView>(*workspace, ui::ProjectViewPorts{&list, nullptr, nullptr, nullptr, editor});
    view->setFiller(filler.get());
    filler->slot = slot;
  }
  ~CountingView() {
    view.reset();
    filler.reset();
  }
  CountingList list;
  CountingTree tree;
  std::unique_ptr<ui::Workspace> workspace;
  std::unique_ptr<ui::PFileViewers> filler;
  std::unique_ptr<ui::CVantorqPView> view;
};

}  // namespace zeq::bench
