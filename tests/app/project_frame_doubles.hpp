/*
 * Stands in for the panes, splitters and window of a project frame, so that the frame's logic runs
 * without a toolkit. The frame asks the factory for splitters and panes; the factory logs each
 * request, refuses those named in its failing set, and otherwise returns a simulated splitter or a
 * recording pane. The panes write down what the frame tells them, and tests read those records or
 * set the values that the panes report back. The factory owns the panes and simulations, so it has
 * to outlive a frame built over it.
 */
#pragma once
// Recording doubles of what a project window's core is built over: the panes (the list
// form with its check boxes, the section list, plain panes), the factory that makes them
// over simulated splitters, and the frame's window.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/project_window/list_form.hpp"
#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/shell/main_frame.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/dialogs/simulated_splitter.hpp"

namespace zeq::ui::testing {

// These names appear in the factory's log and also serve as keys in its failing set, so a change
// here alters both the expected logs and the refusals.
inline const char* kindName(PaneKind k) {
  switch (k) {
    case PaneKind::listForm: return "listForm";
    case PaneKind::projectList: return "projectList";
    case PaneKind::treeForm: return "treeForm";
    case PaneKind::divisionTree: return "divisionTree";
    case PaneKind::viewer: return "viewer";
  }
  return "?";
}

struct FormControls final : ListFormControls {
  void setText(int control, const std::string& t) override { texts[control] = t; }
  bool isChecked(int control) const override {
    // A box that was never set reads as unchecked, and the lookup adds no entry, so tests can
    // compare the whole map with what was really set.
    auto it = checks.find(control);
    return it != checks.end() && it->second;
  }
  void setChecked(int control, bool on) override { checks[control] = on; }
  std::map<int, std::string> texts;
  std::map<int, bool> checks;
};

struct FormPane final : FramePane {
  FormPane(messages::MessageBus& bus, const SystemPreferences& prefs) : form(bus, prefs) {
    // The controls are attached before the first update so that the values it sets land in them.
    form.attach(&controls);
    form.OnInitialUpdate();
  }
  CListFormView* asListForm() override { return &form; }
  // Declared before the form, which is given a pointer to it, so the controls are destroyed after
  // the form.
  FormControls controls;
  CListFormView form;
};

struct ListPane final : FramePane, ProjectListPane {
  void sizeListColumns(int width) override { widths.push_back(width); }
  void reapplyColumnWidths() override { calls.push_back("reapply"); }
  void saveColumnOrder() override {
    calls.push_back("save order");
    // The order reaches the filler only when a test has set one and a filler exists; otherwise the
    // call is just logged.
    if (filler && savedOrder) filler->columnOrder = *savedOrder;
  }
  void restoreColumnOrder() override { calls.push_back("restore order"); }
  ProjectViewPort* projectView() override { return view; }
  ProjectListPane* asProjectList() override { return this; }
  CommandTarget* commands() override { return &listCommands; }
  void activated() override { calls.push_back("activated"); }
  ListSink* listSink() override { return &rows; }
  void setFiller(PFileViewers* f) override { filler = f; }
  std::vector<int> widths;
  std::vector<std::string> calls;
  ProjectViewPort* view = nullptr;
  CommandTarget listCommands;
  testing::RecordingList rows;
  PFileViewers* filler = nullptr;
  std::optional<std::array<int, kListColumns>> savedOrder;  // what the list's header shows
};

struct TreePane final : FramePane {
  TreeSink* treeSink() override { return &control; }
  void setFiller(PFileViewers* f) override { filler = f; }
  testing::RecordingTree control;
  PFileViewers* filler = nullptr;
};

struct PlainPane final : FramePane {};

struct Factory final : ProjectPaneFactory {
  Factory(messages::MessageBus& bus, const SystemPreferences& prefs) : bus_(bus), prefs_(prefs) {}
  SplitterBackend* createSplitter(ZEQSplit& s, int rows, int columns, ZEQSplit* parent, int row, int column) override {
    // Logged before the refusal check, so a refused request is still in the log.
    made.push_back(
        std::string(s.name.view()) + " " + std::to_string(rows) + "x" + std::to_string(columns) +
        (parent ? " in " + std::string(parent->name.view()) + " " + std::to_string(row) + " " + std::to_string(column)
                : ""));
    if (failing.count(std::string(s.name.view()))) return nullptr;
    auto& w = splitters[&s];
    // Only the outermost splitter starts with the window's width. A nested one starts at 0 and
    // gets its width from a later layout.
    w = std::make_unique<SimulatedSplitter>(rows, columns, parent ? 0 : width, 600);
    return w.get();
  }
  FramePane* createPane(PaneKind kind, ZEQSplit& s, int row, int column, PaneSize& size) override {
    made.push_back(std::string(kindName(kind)) + " in " + std::string(s.name.view()) + " " + std::to_string(row) + " " +
                   std::to_string(column) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
    if (failing.count(kindName(kind))) return nullptr;
    switch (kind) {
      case PaneKind::listForm: return &panes.emplace_back<FormPane>(bus_, prefs_);
      // The section list and the division tree are members, not new objects, so tests can reach
      // them directly. Their records carry over when another frame is built with the same factory.
      case PaneKind::projectList: return &list;
      case PaneKind::divisionTree: return &tree;
      default: return &panes.emplace_back<PlainPane>();
    }
  }
  SimulatedSplitter& of(const ZEQSplit& s) { return *splitters.at(&s); }

  struct AnyPane {
    template <typename T, typename... A>
    T& emplace_back(A&&... a) {
      // Each pane has its own heap allocation, so pointers handed to the frame stay valid when the
      // vector grows.
      auto p = std::make_unique<T>(std::forward<A>(a)...);
      T& r = *p;
      owned.push_back(std::move(p));
      return r;
    }
    std::vector<std::unique_ptr<FramePane>> owned;
  } panes;
  ListPane list;
  TreePane tree;
  std::map<const ZEQSplit*, std::unique_ptr<SimulatedSplitter>> splitters;
  std::vector<std::string> made;
  std::set<std::string> failing;
  // Read when the outermost splitter is made, so it must be set before the frame creates its
  // client area.
  int width = 900;

 private:
  messages::MessageBus& bus_;
  const SystemPreferences& prefs_;
};

struct Window final : ProjectFrameWindow {
  int width() const override { return frameWidth; }
  WindowPlacement placement() const override { return place; }
  void focusPane(PaneKind kind) override { focused.push_back(kind); }
  int frameWidth = 900;
  WindowPlacement place{kShowNormal, 0, {10, 20, 810, 620}};
  std::vector<PaneKind> focused;
};

}  // namespace zeq::ui::testing
