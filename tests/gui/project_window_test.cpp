// The project window over a project of the fixture sections: its three columns at their
// initial widths, both forms with the bundle's texts, the auto-save state in pane 2, the
// check boxes' message, the widths across the narrow limit, the fixed form rows, and a
// screenshot in each language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/project_frame.hpp"
#include "app/wx_main_frame.hpp"
#include "app/wx_project_frame.hpp"
#include "dialogs/wx_zeq_split.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

#ifndef ZEQ_FIXTURES_DIR
#define ZEQ_FIXTURES_DIR "tests/fixtures"
#endif

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class PlainView final : public wxView {
 public:
  void OnDraw(wxDC*) override {}
};

struct Language {
  const char* name;
  const char* flag;
  int language;
  const char* byDivision;
  const char* structured;
};

class ProjectWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ProjectWindow() override {
    if (document) document->DeleteAllViews();
    pumpFor(100);
  }

  // A project of the fixture sections, written, closed and opened again as a user's
  // project is: the slot it is loaded in.
  int openFixtureProject() {
    ZEQPIO& store = app().context()->store();
    const std::string path = scratch / "harbour.spp";
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, 0, 0, path, true), 0);
    const struct {
      const char* number;
      const char* title;
    } sections[] = {{"011000", "Summary of Work"},     {"033000", "Cast-in-Place Concrete"},
                    {"042000", "Unit Masonry"},        {"092900", "Gypsum Board"},
                    {"15400", "Plumbing Fixtures"}};
    for (const auto& s : sections) {
      SectionDescription d;
      // Six digits, or a number of the five-character numbering.
      if (std::string_view(s.number).size() == 6)
        section_number::parseNumber(d, s.number);
      else
        section_number::setShortNumber(d, s.number);
      d.setTitle(s.title);
      const std::vector<std::uint8_t> bytes =
          testing_support::readBytes(std::string(ZEQ_FIXTURES_DIR) + "/store/" + s.number + ".mas");
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(made, d, std::string(bytes.begin(), bytes.end()), h, nullptr, nullptr), 0);
    }
    EXPECT_EQ(store.closeProject(made), 0);
    int opened = 0;
    EXPECT_EQ(store.openProjectFile(path, 2, opened), 0);
    EXPECT_EQ(store.loadProjectTables(opened), 0);
    return opened;
  }

  ui::WxProjectFrame* openWindow() {
    if (start({GetParam().flag}) != 0) return nullptr;
    main = app().mainFrame();
    if (!main) return nullptr;
    EXPECT_TRUE(pumpUntil([&] { return main->IsShownOnScreen(); }));
    main->SetSize(40, 30, 1100, 700);
    pumpFor(200);
    slot = openFixtureProject();
    AppContext& context = *app().context();
    ui::WxProjectFrame::Services services;
    services.preferences = &context.sysio()->prefs;
    services.store = &context.store();
    services.projectSlot = [this] { return slot; };
    services.router = app().router();
    document = new wxDocument;
    document->SetTitle("harbour.spp");
    auto* view = new PlainView;
    view->SetDocument(document);
    auto* frame = new ui::WxProjectFrame(document, view, main, *app().bundle(), context.messages(), services,
                                         "harbour.spp");
    EXPECT_TRUE(frame->created());
    frame->Show();
    frame->Activate();
    EXPECT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize().x > 600; }));
    frame->initialUpdate();
    pumpFor(300);
    return frame;
  }

  // Every control of the form that shows has at least the size it asks for and lies inside
  // the form.
  void expectNothingCut(wxWindow& form) {
    const wxRect place = form.GetScreenRect();
    const std::function<void(wxWindow&)> check = [&](wxWindow& w) {
      for (wxWindow* control : w.GetChildren()) {
        if (!control->IsShown()) continue;
        check(*control);
        if (!control->GetChildren().empty()) continue;
        SCOPED_TRACE(control->GetId());
        const wxRect r = control->GetScreenRect();
        EXPECT_GE(r.width, control->GetEffectiveMinSize().x);
        EXPECT_GE(r.height, control->GetEffectiveMinSize().y);
        EXPECT_TRUE(place.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height << " in "
                                       << place.x << "," << place.y << " " << place.width << "x" << place.height;
      }
    };
    check(form);
  }
  // The widths the columns have on the screen, from their windows.
  std::array<int, 3> columnWidths(ui::WxProjectFrame& frame) {
    ui::WxZEQSplit& s = *frame.splitterWindow(*frame.core().mainSplitter);
    return {s.pane(0, 0)->GetSize().x, s.pane(0, 1)->GetSize().x, s.pane(0, 2)->GetSize().x};
  }
  void click(wxWindow* w, int dx = -1, int dy = -1) {
    const wxRect r = w->GetScreenRect();
    input.MouseMove(r.x + (dx < 0 ? r.width / 2 : dx), r.y + (dy < 0 ? r.height / 2 : dy));
    pumpFor(100);
    input.MouseClick();
    pumpFor(300);
  }
  // Drags from a point of `w` (its own coordinates) by (dx, dy).
  void drag(wxWindow* w, wxPoint from, int dx, int dy) {
    const wxPoint at = w->ClientToScreen(from);
    input.MouseMove(at);
    pumpFor(100);
    input.MouseDown();
    pumpFor(100);
    for (int step = 1; step <= 4; ++step) {
      input.MouseMove(at.x + dx * step / 4, at.y + dy * step / 4);
      pumpFor(60);
    }
    input.MouseUp();
    pumpFor(300);
  }
  // Sets the main window so that the project window's client area becomes `width` wide.
  bool resizeTo(ui::WxProjectFrame& frame, int width) {
    const int extra = main->GetSize().x - frame.GetClientSize().x;
    main->SetSize(main->GetPosition().x, main->GetPosition().y, width + extra, main->GetSize().y);
    return pumpUntil([&] { return frame.GetClientSize().x == width; }, 5000);
  }

  ui::WxMainFrame* main = nullptr;
  wxDocument* document = nullptr;
  int slot = 0;
  wxUIActionSimulator input;
};

TEST_P(ProjectWindow, ShowsItsColumnsFormsAndAutoSaveStateAndKeepsTheRulesAsItIsResized) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  ui::CChildPFrm& core = frame->core();
  ui::WxZEQSplit& mainSplit = *frame->splitterWindow(*core.mainSplitter);
  const int sash = mainSplit.sashSize();

  // The three columns at the widths the frame's width gives.
  const int w = frame->GetClientSize().x;
  const int list = std::min(w - 5, ui::kMaximumListColumn);
  const int tree = std::max((w - list) / 5, ui::kMinimumColumn);
  EXPECT_EQ(columnWidths(*frame), (std::array<int, 3>{list, tree, w - list - tree - 2 * sash}));
  EXPECT_EQ(frame->listColumnsWidth(), list);
  EXPECT_EQ(core.activeViewKind(), ui::PaneKind::projectList);
  EXPECT_EQ(ui::WxProjectFrame::activeIn(main), frame);

  // Both forms, their texts from the bundle, nothing cut: each control gets at least the
  // size it asks for and lies inside its form.
  ui::WxListForm* form = frame->listFormWindow();
  ASSERT_NE(form, nullptr);
  auto* byDivision = dynamic_cast<wxCheckBox*>(form->FindWindow(1314));
  auto* structured = dynamic_cast<wxCheckBox*>(form->FindWindow(1313));
  auto* count = dynamic_cast<wxTextCtrl*>(form->FindWindow(1316));
  ASSERT_TRUE(byDivision && structured && count);
  EXPECT_EQ(utf8(byDivision->GetLabel()), language.byDivision);
  EXPECT_EQ(utf8(structured->GetLabel()), language.structured);
  const SystemPreferences& prefs = app().context()->sysio()->prefs;
  EXPECT_EQ(byDivision->GetValue(), prefs.ViewSectionListByDivision != 0);
  EXPECT_EQ(structured->GetValue(), prefs.ViewStructuredSections != 0);
  EXPECT_FALSE(count->IsEditable());
  expectNothingCut(*form);
  for (wxWindow* control : {static_cast<wxWindow*>(count), form->FindWindow(1315)})
    EXPECT_TRUE(control->IsShownOnScreen()) << control->GetId();
  wxWindow* treeForm = frame->paneWindow(ui::PaneKind::treeForm);
  const int formHeight = form->GetSize().y;
  EXPECT_GE(formHeight, form->GetBestSize().y);
  EXPECT_EQ(treeForm->GetSize().y, formHeight);
  EXPECT_TRUE(treeForm->IsShownOnScreen());
  // The form rows have thin bars: the pane below a form begins one pixel under it, and a
  // border of two goes round the column. The columns keep the toolkit's sash.
  ui::WxZEQSplit& listColumn = *frame->splitterWindow(*core.listColumnSplitter);
  ui::WxZEQSplit& treeColumn = *frame->splitterWindow(*core.treeColumnSplitter);
  for (ui::WxZEQSplit* column : {&listColumn, &treeColumn}) {
    EXPECT_EQ(column->sashSize(), 1);
    EXPECT_EQ(column->borderSize(), 2);
    wxWindow* upper = column->pane(0, 0);
    wxWindow* lower = column->pane(1, 0);
    EXPECT_EQ(upper->GetPosition(), wxPoint(2, 2));
    EXPECT_EQ(upper->GetSize().y, formHeight);
    EXPECT_EQ(column->sashPosition(0), 2 + formHeight);
    EXPECT_EQ(lower->GetPosition(), wxPoint(2, 2 + formHeight + 1));
    EXPECT_EQ(lower->GetSize().x, column->window()->GetClientSize().x - 4);
  }
  EXPECT_GT(sash, 1);

  // The tree: the viewer column gets its width, and pane 2 the project's auto-save state.
  const std::string autoSave =
      ui::CChildPFrm::autoSaveText(app().context()->store().slot(slot).autoSave != 0, language.language);
  click(frame->paneWindow(ui::PaneKind::divisionTree));
  EXPECT_EQ(core.activeViewKind(), ui::PaneKind::divisionTree);
  EXPECT_EQ(utf8(main->paneText(2)), autoSave);
  const std::array<int, 3> widened = columnWidths(*frame);
  EXPECT_EQ(widened[2], w - widened[0] - widened[1] - 2 * sash);
  EXPECT_EQ(widened[1], std::max(tree, ui::kTreeColumnWidth));
  expectNothingCut(*form);
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-tree-") + language.name).empty());

  // A check box: its setting goes to the main frame at once, and the list becomes active.
  std::vector<messages::SettingChange> sent;
  messages::MessageBus& bus = app().context()->messages();
  bus.setHandler(messages::kProjectSettingChanged, [&](const messages::Message& m) -> std::intptr_t {
    if (const auto* c = std::get_if<messages::SettingChange>(&m.payload)) sent.push_back(*c);
    return 0;
  });
  const bool wasChecked = byDivision->GetValue();
  click(byDivision, 8);
  bus.setHandler(messages::kProjectSettingChanged, {});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].index, 1);
  EXPECT_EQ(sent[0].value, wasChecked ? 0 : 1);
  EXPECT_EQ(core.activeViewKind(), ui::PaneKind::projectList);
  EXPECT_EQ(utf8(main->paneText(2)), "");
  // The count field shows what the main frame hands the frame.
  core.showCountText("****");
  EXPECT_EQ(utf8(count->GetValue()), "****");
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-") + language.name).empty());

  // Across the narrow limit: fifths up to 596, the list widened again above it.
  ASSERT_TRUE(resizeTo(*frame, 560));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == 2 * 560 / 5; }));
  EXPECT_EQ(columnWidths(*frame)[1], 560 / 5);
  EXPECT_EQ(frame->listColumnsWidth(), 2 * 560 / 5);
  expectNothingCut(*form);
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-narrow-") + language.name).empty());
  ASSERT_TRUE(resizeTo(*frame, 900));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == ui::kMaximumListColumn; }));
  EXPECT_EQ(columnWidths(*frame)[1], (900 - ui::kMaximumListColumn) / 5);
  EXPECT_EQ(frame->listColumnsWidth(), ui::kMaximumListColumn);

  // The forms keep their height through the resizes and a drag of their bar, which the
  // drag reaches, thin as it is.
  EXPECT_EQ(form->GetSize().y, formHeight);
  int barDrags = 0;
  listColumn.window()->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [&](wxSplitterEvent& e) {
    if (e.GetEventObject() == listColumn.window()) ++barDrags;
    e.Skip();
  });
  drag(listColumn.window(), wxPoint(100, listColumn.sashPosition(0)), 0, 60);
  EXPECT_GE(barDrags, 1);
  EXPECT_TRUE(pumpUntil([&] { return form->GetSize().y == formHeight; }));

  // A drag of column 0 sizes the list's columns to the new width.
  drag(mainSplit.window(), wxPoint(columnWidths(*frame)[0] + sash / 2, 200), -120, 0);
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == ui::kMaximumListColumn - 120; }))
      << columnWidths(*frame)[0];
  EXPECT_EQ(frame->listColumnsWidth(), columnWidths(*frame)[0]);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProjectWindow,
                         ::testing::Values(Language{"en", "-e", 0, "By division", "Structured"},
                                           Language{"fr", "-f", 1, "Par division", "Balis\xC3\xA9" "es"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
