#include "app/project_window/wx_project_frame.hpp"

#include <algorithm>
#include <optional>

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/project_window/wx_division_tree.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/project_window/wx_project_view_menus.hpp"
#include "app/reports/wx_html_form_view.hpp"
#include "app/shell/wx_font_scale.hpp"
#include "app/shell/wx_toolkit_sizes.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "ui/wx_text.hpp"
#include "ui/wx_zeq_split.hpp"

namespace zeq::ui {
namespace {

// The label before the count field, a control of the form's own.
constexpr int kCountLabel = 1315;

wxString dialogText(const strings::ResourceBundle& bundle, int dialog, int control) {
  const strings::DialogTexts* t = bundle.dialog(dialog);
  if (!t) return {};
  if (control == 0) return fromUtf8(t->caption);
  auto it = t->controls.find(control);
  return it == t->controls.end() ? wxString() : fromUtf8(it->second);
}

// The place of a list or a tree: the control fills it, but never below the size the
// toolkit can lay a scrolled control out in; a pane squeezed further shows part of it.
class ControlPlace final : public wxPanel {
 public:
  static constexpr int kSmallest = 120;
  explicit ControlPlace(wxWindow* parent) : wxPanel(parent) {
    // The control covers it: the toolkit's erase pass at every redraw inside (a list row
    // under the pointer) has nothing to erase.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
      if (control) {
        const wxSize s = GetClientSize();
        control->SetSize(0, 0, std::max(s.x, kSmallest), std::max(s.y, kSmallest));
      }
    });
  }
  wxWindow* control = nullptr;
};

// The tree form (dialog 349): nothing on it reacts; its caption names the column.
class TreeForm final : public wxPanel {
 public:
  TreeForm(wxWindow* parent, const wxString& caption) : wxPanel(parent) {
    auto* label = new wxStaticText(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE);
    // A narrow column shows the caption shortened, never cut; narrower than the
    // ellipsis, part of that.
    label->SetMinSize(wxSize(std::max(toolkitMinimum(*label).x, 1), label->GetBestSize().y));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    SetSizer(row);
  }
};

struct FormPane final : FramePane {
  explicit FormPane(CListFormView& f) : form(f) {}
  CListFormView* asListForm() override { return &form; }
  CListFormView& form;
};

struct PlainPane final : FramePane {};

// The section list: the document's view while it is there. The frame may outlive it by
// the moment its own destruction waits for.
struct ListViewPane final : FramePane, ProjectListPane {
  explicit ListViewPane(WxProjectListView& v) : view(&v) {}
  CVantorqPView* core() const { return view ? view->core() : nullptr; }
  CommandTarget* commands() override { return core() ? &core()->commands : nullptr; }
  void activated() override {
    if (CVantorqPView* c = core()) c->onActivateView(true);
  }
  ProjectListPane* asProjectList() override { return this; }
  ListSink* listSink() override { return view ? view->list() : nullptr; }
  void setFiller(PFileViewers* filler) override {
    if (CVantorqPView* c = core()) c->setFiller(filler);
  }
  void sizeListColumns(int width) override {
    if (view) view->sizeListColumns(width);
  }
  void reapplyColumnWidths() override {
    if (view) view->reapplyColumnWidths();
  }
  void saveColumnOrder() override {
    if (view) view->saveColumnOrder();
  }
  void restoreColumnOrder() override {
    if (view) view->restoreColumnOrder();
  }
  ProjectViewPort* projectView() override { return core(); }
  void frameActivated() override {
    if (CVantorqPView* c = core()) c->onFrameActivated();
  }
  WxProjectListView* view;
};

struct TreePane final : FramePane {
  TreePane(WxDivisionTree& t, ZEQTreeView* v) : tree(t), view(v) {}
  TreeSink* treeSink() override { return &tree; }
  void setFiller(PFileViewers* filler) override {
    tree.setFiller(filler);
    if (view) view->setFiller(filler);
  }
  WxDivisionTree& tree;
  ZEQTreeView* view;
};

bool isForm(PaneKind kind) { return kind == PaneKind::listForm || kind == PaneKind::treeForm; }

}  // namespace

// ---- The list form ----

WxListForm::WxListForm(wxWindow* parent, const strings::ResourceBundle& bundle, messages::MessageBus& bus,
                       const SystemPreferences& preferences)
    : wxPanel(parent), form_(std::make_unique<CListFormView>(bus, preferences)) {
  // The controls sit on a panel of their own that keeps at least their natural width: a
  // narrow column shows part of the form instead of squeezing the toolkit's controls below
  // the size they can be drawn in.
  inner_ = new wxPanel(this);
  const auto text = [&](int control) { return dialogText(bundle, CListFormView::kTemplateId, control); };
  byDivision_ = new wxCheckBox(inner_, CListFormView::kListByDivision, text(CListFormView::kListByDivision));
  structured_ = new wxCheckBox(inner_, CListFormView::kShowStructured, text(CListFormView::kShowStructured));
  capacity_ = new wxStaticText(inner_, CListFormView::kCapacityText, wxString());
  label_ = new wxStaticText(inner_, kCountLabel, text(kCountLabel));
  count_ = new wxTextCtrl(inner_, CListFormView::kCountField, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_READONLY | wxTE_RIGHT);
  count_->SetToolTip(text(CListFormView::kCountField));
  // As wide as the widest text it shows ("****" or a number up to 999).
  count_->SetInitialSize(wxSize(count_->GetSizeFromTextSize(count_->GetTextExtent("8888").x).x, -1));

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(byDivision_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  row->Add(structured_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  row->AddStretchSpacer();
  row->Add(capacity_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  row->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  row->Add(count_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(row, 1, wxEXPAND | wxTOP | wxBOTTOM, 1);
  inner_->SetSizer(whole);
  best_ = inner_->GetBestSize();
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { placeControls(); });

  byDivision_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { form_->OnListByDivisionClicked(); });
  structured_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { form_->OnShowStructuredClicked(); });
  form_->attach(this);
  form_->OnInitialUpdate();
}

wxSize WxListForm::DoGetBestSize() const { return best_; }

void WxListForm::showCountGroup(bool show) {
  for (wxWindow* w :
       {static_cast<wxWindow*>(capacity_), static_cast<wxWindow*>(label_), static_cast<wxWindow*>(count_)})
    w->Show(show);
}

void WxListForm::placeControls() {
  showCountGroup(true);
  inner_->InvalidateBestSize();
  wxSize best = inner_->GetBestSize();
  best_ = best;
  const wxSize client = GetClientSize();
  // Too narrow for the whole form: the count and the capacity go rather than show cut.
  if (client.x < best.x) {
    showCountGroup(false);
    inner_->InvalidateBestSize();
    best = inner_->GetBestSize();
  }
  inner_->SetSize(0, 0, std::max(best.x, client.x), std::max(best.y, client.y));
  inner_->Layout();
}

void WxListForm::setText(int control, const std::string& text) {
  if (control == CListFormView::kCountField) {
    count_->ChangeValue(fromUtf8(text));
  } else if (control == CListFormView::kCapacityText) {
    capacity_->SetLabelText(fromUtf8(text));
    placeControls();
  }
}

bool WxListForm::isChecked(int control) const {
  if (control == CListFormView::kListByDivision) return byDivision_->GetValue();
  if (control == CListFormView::kShowStructured) return structured_->GetValue();
  return false;
}

void WxListForm::setChecked(int control, bool checked) {
  if (control == CListFormView::kListByDivision) byDivision_->SetValue(checked);
  if (control == CListFormView::kShowStructured) structured_->SetValue(checked);
}

// ---- The frame ----

WxProjectFrame::WxProjectFrame(wxDocument* document, wxView* view, wxDocMDIParentFrame* parent,
                               const strings::ResourceBundle& bundle, messages::MessageBus& bus,
                               const Services& services, const wxString& title)
    : wxDocMDIChildFrame(document, view, parent, wxID_ANY, title), bundle_(bundle), bus_(bus), services_(services) {
  // Its panes cover it: the toolkit's erase pass at every redraw inside (a list row under
  // the pointer) has nothing to erase.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  ProjectFrameServices s;
  s.preferences = &preferences();
  s.store = services_.workspace ? &services_.workspace->store() : nullptr;
  s.bus = &bus_;
  s.projectSlot = services_.projectSlot;
  s.router = services_.router;
  s.list = services_.list;
  // The columns' widths follow the section list's, which the list column holds.
  s.fontScale = measuredFontScale(WxProjectList::shownFont());
  core_ = std::make_unique<CChildPFrm>(static_cast<ProjectFrameWindow&>(*this), s);
  if (services_.workspace) treeView_ = std::make_unique<ZEQTreeView>(*services_.workspace, nullptr);
  created_ = core_->OnCreateClient(static_cast<ProjectPaneFactory&>(*this));
  if (tree_) {
    tree_->onUserSelection = [this](int data) {
      if (!closing_ && treeView_) treeView_->onSelectionChanged(data);
    };
    tree_->onHelp = [this] {
      if (Workspace* ws = services_.workspace)
        showContextHelp(this, ws->helpFile(), kHelpShowTopic, ZEQTreeView::kHelpTopic, ws->help());
    };
  }
  if (htmlForm_) {
    htmlForm_->onCompareClicked = [this] {
      if (!closing_ && treeView_) treeView_->showSelectedSection();
    };
  }
  // The project's menus take the main window's place while the project window is active.
  if (auto* main = dynamic_cast<ProjectMenuBarSource*>(parent); main && services_.router) {
    if (wxMenuBar* bar = main->buildMenuBar(strings::ids::kProjectFrameMenu)) {
      openMenusOf(*bar, [main](int windowId) { return main->commandOf(windowId); }, *services_.router);
      SetMenuBar(bar);
    }
  }
  Bind(wxEVT_SIZE, &WxProjectFrame::onSize, this);
  Bind(wxEVT_ACTIVATE, &WxProjectFrame::onActivate, this);
  Bind(wxEVT_IDLE, &WxProjectFrame::onIdle, this);
  addDocumentCommands();
}

void WxProjectFrame::addDocumentCommands() {
  CommandTarget& commands = core_->frameCommands();
  commands.add(cmd::kFileSave, [this] {
    if (wxDocument* document = GetDocument(); document && services_.projectOpen && !closing_) document->Save();
  });
  commands.add(cmd::kFileSaveAs, [this] {
    if (wxDocument* document = GetDocument(); document && services_.projectOpen && !closing_) document->SaveAs();
  });
  // The window's own close, which asks as the user's close of the window does; later,
  // since it takes this frame and its commands with it.
  commands.add(cmd::kFileClose, [this] {
    if (!closing_)
      CallAfter([this] {
        if (!closing_) Close();
      });
  });
}

void WxProjectFrame::onIdle(wxIdleEvent& event) {
  event.Skip();
  if (closing_) return;
  // The modified mark says what the save question would: the store's changes come from
  // every command, not only the document's own.
  wxDocument* document = GetDocument();
  if (!document || !services_.projectOpen || !services_.projectOpen()) return;
  // The framework's title of a view: the document's name, "*" while it is modified.
  const wxString shown = document->GetUserReadableName() + (document->IsModified() ? "*" : "");
  if (GetTitle() == shown) return;
  if (wxView* view = document->GetFirstView()) view->OnChangeFilename();
}

WxProjectFrame::~WxProjectFrame() {
  close();
  // A view still there loses its list with the window.
  if (listView_) listView_->frameGoing();
  forgetListView();
  // The splitter windows and panes call into the objects below: they go first.
  DestroyChildren();
}

void WxProjectFrame::listViewGoing(WxProjectListView& view) {
  if (&view != listView_) return;
  // The column order is saved while the list is there.
  close();
  forgetListView();
}

void WxProjectFrame::forgetListView() {
  listView_ = nullptr;
  if (auto* pane = dynamic_cast<ListViewPane*>(panes_[static_cast<std::size_t>(PaneKind::projectList)].get()))
    pane->view = nullptr;
}

void WxProjectFrame::DoMenuUpdates(wxMenu* menu) {
  std::optional<CommandRouter::UpdatePass> pass;
  if (services_.router) pass.emplace(*services_.router);
  wxDocMDIChildFrame::DoMenuUpdates(menu);
}

bool WxProjectFrame::Destroy() {
  close();
  return wxDocMDIChildFrame::Destroy();
}

void WxProjectFrame::close() {
  if (closing_) return;
  if (core_) core_->DestroyWindow();
  closing_ = true;
  // The tree's view goes with the window, and its last page file with it.
  treeView_.reset();
}

void WxProjectFrame::initialUpdate() {
  if (!created_ || closing_) return;
  if (listView_) listView_->initialUpdate();
  if (htmlForm_) htmlForm_->showStartPage();
  // A tab always fills the main window's client area (and the toolkit reports every tab
  // as maximised): of the placement the first activation reads, only
  // "OpenProjectMaximised" has a meaning here, and it maximises the main window.
  core_->initialUpdate();
  if (preferences().OpenProjectMaximised)
    if (wxMDIParentFrame* main = GetMDIParent(); main && !main->IsMaximized()) main->Maximize(true);
}

WxProjectFrame* WxProjectFrame::activeIn(wxDocMDIParentFrame* main) {
  return main ? dynamic_cast<WxProjectFrame*>(main->GetActiveChild()) : nullptr;
}

WxZEQSplit* WxProjectFrame::splitterWindow(const ZEQSplit& splitter) const {
  auto it = splitters_.find(&splitter);
  return it == splitters_.end() ? nullptr : it->second.get();
}

int WxProjectFrame::listColumnsWidth() const {
  const CVantorqPView* core = listView_ ? listView_->core() : nullptr;
  return core && core->lastListWidth != 0 ? core->lastListWidth : -1;
}

int WxProjectFrame::width() const { return GetClientSize().x; }

WindowPlacement WxProjectFrame::placement() const {
  WindowPlacement p;
  const wxRect r = GetRect();
  p.normal = {r.x, r.y, r.x + r.width, r.y + r.height};
  p.showState = IsMaximized() ? kShowMaximised : IsIconized() ? kShowMinimised : kShowNormal;
  return p;
}

void WxProjectFrame::focusPane(PaneKind kind) {
  // Later, so that a click that activated a form ends on its control first.
  CallAfter([this, kind] {
    if (closing_) return;
    if (wxWindow* w = paneWindow(kind); w && !w->HasFocus()) w->SetFocus();
  });
}

SplitterBackend* WxProjectFrame::createSplitter(ZEQSplit& splitter, int rows, int columns, ZEQSplit* parent, int row,
                                                int column) {
  wxWindow* in = this;
  WxZEQSplit* outer = nullptr;
  if (parent) {
    outer = splitterWindow(*parent);
    if (!outer) return nullptr;
    in = outer->paneParent(row, column);
  }
  auto window = std::make_unique<WxZEQSplit>(in, splitter, rows, columns);
  WxZEQSplit* made = window.get();
  // The bars between the three columns: widths the user drags stay until the next resize.
  if (!parent)
    made->onUserDrag = [this](int) {
      if (core_ && !closing_) core_->userDraggedWidths();
    };
  splitters_[&splitter] = std::move(window);
  if (outer) outer->setPane(row, column, made->window());
  return made;
}

FramePane* WxProjectFrame::createPane(PaneKind kind, ZEQSplit& splitter, int row, int column, PaneSize& size) {
  WxZEQSplit* s = splitterWindow(splitter);
  if (!s) return nullptr;
  wxWindow* in = s->paneParent(row, column);
  wxWindow* window = nullptr;
  std::unique_ptr<FramePane> pane;
  switch (kind) {
    case PaneKind::listForm:
      listForm_ = new WxListForm(in, bundle_, bus_, preferences());
      window = listForm_;
      pane = std::make_unique<FormPane>(listForm_->form());
      break;
    case PaneKind::treeForm:
      window = new TreeForm(in, dialogText(bundle_, CTreeFormView::kTemplateId, 0));
      pane = std::make_unique<PlainPane>();
      break;
    case PaneKind::projectList: {
      listView_ = dynamic_cast<WxProjectListView*>(GetView());
      if (!listView_) return nullptr;
      auto* place = new ControlPlace(in);
      place->control = listView_->createListWindow(place, wxSize(size.width, size.height), *this, services_.iconFolder);
      if (!place->control) {
        place->Destroy();
        listView_ = nullptr;
        return nullptr;
      }
      window = place;
      // A list column the user widened or narrowed stays as the window's columns do.
      if (auto* list = dynamic_cast<WxProjectList*>(place->control))
        list->onUserResizedColumn = [this] {
          if (core_ && !closing_) core_->userDraggedWidths();
        };
      pane = std::make_unique<ListViewPane>(*listView_);
      break;
    }
    case PaneKind::divisionTree: {
      auto* place = new ControlPlace(in);
      tree_ = new WxDivisionTree(place, wxSize(size.width, size.height), services_.iconFolder);
      place->control = tree_;
      window = place;
      pane = std::make_unique<TreePane>(*tree_, treeView_.get());
      break;
    }
    case PaneKind::viewer:
      htmlForm_ = new WxHTMLFormView(in, bundle_, preferences());
      if (treeView_) treeView_->setPane(htmlForm_);
      window = htmlForm_;
      pane = std::make_unique<PlainPane>();
      break;
  }
  if (isForm(kind)) {
    // The toolkit's check boxes and fields are taller than the 19 pixels the forms were
    // laid out for; both forms take the list form's height, so the columns line up.
    int needed = window->GetBestSize().y;
    if (listForm_) needed = std::max(needed, listForm_->GetBestSize().y);
    size.height = std::max(size.height, needed);
  }
  s->setPane(row, column, window);
  watch(window, kind);
  const auto index = static_cast<std::size_t>(kind);
  windows_[index] = window;
  panes_[index] = std::move(pane);
  return panes_[index].get();
}

void WxProjectFrame::watch(wxWindow* window, PaneKind kind) {
  // Focus anywhere in the pane, and a click on it or on one of its controls, activate it.
  window->Bind(wxEVT_CHILD_FOCUS, [this, kind](wxChildFocusEvent& e) {
    e.Skip();
    if (!closing_) core_->setActiveView(kind);
  });
  const std::function<void(wxWindow*)> clicks = [&](wxWindow* w) {
    w->Bind(wxEVT_LEFT_DOWN, [this, kind](wxMouseEvent& e) {
      e.Skip();
      if (!closing_) core_->setActiveView(kind);
    });
    for (wxWindow* child : w->GetChildren()) clicks(child);
  };
  clicks(window);
}

void WxProjectFrame::onSize(wxSizeEvent& event) {
  event.Skip();
  if (closing_ || !created_) return;
  // The framework's handling: the main splitter fills the frame. Then the column rules.
  if (WxZEQSplit* main = splitterWindow(*core_->mainSplitter)) main->window()->SetSize(GetClientSize());
  core_->OnSize();
}

void WxProjectFrame::onActivate(wxActivateEvent& event) {
  event.Skip();
  if (!closing_ && created_) core_->frameActivated(event.GetActive());
}

}  // namespace zeq::ui
