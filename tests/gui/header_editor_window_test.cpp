// The section header editor in the running program, in each language: opened from the
// project window's header command over a project of native sections, its panes read back,
// a Change of the date typed and confirmed through the buttons, and the new header found
// in every section's new version through the store. Screenshots go to
// build/test-artifacts/.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "app/shell/application.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "dialogs/header_editor/wx_header_editor.hpp"
#include "dialogs/header_editor/wx_header_split.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/header_test_texts.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;
  const char* titlePrefix;
  const char* changeCaption;
  const char* resizeCaption;
};

class HeaderEditorWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~HeaderEditorWindow() override { settle(); }

  std::string makeSections() {
    return makeProject("harbour.spp", 0, 0, [](ZEQPIO& store, int slot) {
      store.slot(slot).header->setTitle("Tower");
      store.slot(slot).headerDirty = 1;
      for (const char* number : {"03 30 00", "05 12 00"}) {
        SectionDescription d;
        section_number::parseNumber(d, number);
        d.setTitle("Concrete");
        const std::string name = std::string("src/") + number + ".mas";
        SectionHandle h;
        ASSERT_EQ(store.addSectionWithText(slot, d,
                                           header_test::layoutOneSection("Concrete", std::string("Section ") + number,
                                                                         "\x01" "1.1 GENERAL\r\n"),
                                           h, &name, nullptr),
                  0);
      }
    });
  }
  ZEQPIO& store() { return app().context()->store(); }
  SectionHandle newest(SectionHandle h) {
    for (;;) {
      const std::uint16_t p = store().sideTable(h).firstSuccessor[static_cast<std::size_t>(h.section() - 1)];
      if (p == 0) return h;
      h = SectionHandle::atPosition(h.slot(), p);
    }
  }
  std::string newestText(SectionHandle h) {
    h = newest(h);
    std::string text;
    EXPECT_EQ(store().readSectionText(h.slot(), store().recordFileOffset(h), nullptr, nullptr, text, nullptr, 0,
                                      nullptr, 0),
              0);
    return text;
  }
  // The newest version's header date.
  std::string newestDate(SectionHandle h) {
    const std::string text = newestText(h);
    HDRUtils r;
    HeaderLayout l;
    r.layoutNumber = 1;
    r.resetHeaderGrid();
    r.buildHeaderGrid(&l);
    std::int32_t kind = formatkind::kOther;
    r.checkBuffer(text, kind);
    r.loadHeader(nullptr, text, kind);
    return r.data.item(6);
  }
  // The project window over the sections, auto-saving, and its header editor opened by
  // the header command; `prepare` runs on the project before the editor opens.
  struct Opened {
    ui::CVantorqPView* view = nullptr;
    ui::WxMainFrame* main = nullptr;
    wxFrame* editor = nullptr;
    int slot = 0;
  };
  Opened openEditor(const std::function<void(ProjectSlot&)>& prepare = {}) {
    Opened o;
    const std::string path = makeSections();
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
    o.main = app().mainFrame();
    if (!frame || !o.main) {
      ADD_FAILURE() << "no project window";
      return {};
    }
    o.view = frame->listView()->core();
    o.slot = o.view->slot();
    store().slot(o.slot).autoSave = 1;
    if (prepare) prepare(store().slot(o.slot));
    toggleEditor(o);
    o.editor = dynamic_cast<wxFrame*>(o.view->headerDocument);
    if (!o.editor) ADD_FAILURE() << "no header editor";
    if (o.editor) pumpUntil([&] { return o.editor->IsShown(); });
    return o;
  }
  static void toggleEditor(const Opened& o) {
    wxCommandEvent header(wxEVT_MENU, o.main->windowIdOf(cmd::kHeaderWindow));
    o.main->ProcessWindowEvent(header);
  }
  static void click(wxWindow* w) {
    ASSERT_NE(w, nullptr);
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
};

TEST_P(HeaderEditorWindow, OpensOnTheProjectShowsTheHeaderAndAppliesAChangedDate) {
  const Opened o = openEditor();
  ASSERT_NE(o.editor, nullptr);
  ui::CVantorqPView& view = *o.view;
  const int slot = o.slot;
  wxFrame* editor = o.editor;
  EXPECT_EQ(utf8(editor->GetTitle()), std::string(GetParam().titlePrefix) + "Tower");

  auto pane = [&](int item) { return dynamic_cast<wxTextCtrl*>(editor->FindWindow(ui::kHeaderPaneIdBase + item)); };
  ASSERT_NE(pane(1), nullptr);
  EXPECT_EQ(utf8(pane(2)->GetValue()).rfind("Concrete", 0), 0u) << utf8(pane(2)->GetValue());
  EXPECT_EQ(utf8(pane(3)->GetValue()), "Section 03 30 00");
  EXPECT_EQ(utf8(pane(4)->GetValue()), "Page  1");
  EXPECT_EQ(utf8(pane(5)->GetValue()).rfind("2005-05-17", 0), 0u) << utf8(pane(5)->GetValue());
  EXPECT_EQ(pane(6), nullptr);
  auto* change = dynamic_cast<wxButton*>(editor->FindWindow(1132));
  auto* resize = dynamic_cast<wxButton*>(editor->FindWindow(1131));
  ASSERT_NE(change, nullptr);
  ASSERT_NE(resize, nullptr);
  EXPECT_EQ(utf8(change->GetLabel()), GetParam().changeCaption);
  EXPECT_FALSE(saveWindowShot(editor, std::string("header-editor-") + GetParam().name).empty());

  // Change: the date pane takes typing; OK gives every section a new version with it.
  click(change);
  EXPECT_EQ(utf8(change->GetLabel()), "OK");
  EXPECT_TRUE(pane(5)->IsEditable());
  EXPECT_FALSE(pane(3)->IsEditable());
  pane(5)->SetValue("2026-12-17");
  EXPECT_TRUE(settle());
  // What was typed stays through a bar dragged outside Resize (it springs back) and
  // through a refresh of the project's panes.
  auto* columns = dynamic_cast<ui::WxHeaderSplitter*>(wxWindow::FindWindowByName("Hrzontal", editor));
  ASSERT_NE(columns, nullptr);
  columns->releaseBarDrag(0, columns->core().cells[0].current + 20);
  EXPECT_TRUE(settle());
  EXPECT_EQ(utf8(pane(5)->GetValue()), "2026-12-17");
  auto* refreshed = dynamic_cast<ui::HeaderEditorPort*>(editor);
  ASSERT_NE(refreshed, nullptr);
  refreshed->refreshPanes(0);
  EXPECT_TRUE(settle());
  EXPECT_EQ(utf8(pane(5)->GetValue()), "2026-12-17");
  EXPECT_FALSE(saveWindowShot(editor, std::string("header-editor-change-") + GetParam().name).empty());
  click(change);
  EXPECT_EQ(utf8(change->GetLabel()), GetParam().changeCaption);
  const SectionHandle first = SectionHandle::make(slot, 1, 1);
  const SectionHandle second = SectionHandle::make(slot, 1, 2);
  EXPECT_EQ(newestDate(first), "2026-12-17");
  EXPECT_EQ(newestDate(second), "2026-12-17");
  EXPECT_EQ(store().getProjectChangeState(slot), 0);

  // The command closes it again.
  toggleEditor(o);
  EXPECT_EQ(view.headerDocument, nullptr);
}

// The pixels of a window's place on the screen that are darker than its face: the strokes
// of a label (a blank button has only its face and its light border).
// What a button needs beside its word on each side: the theme's padding and border.
constexpr int kButtonPadding = 8;

int darkPixels(wxWindow* w, const std::string& name) {
  const std::string path = saveWindowShot(w, name);
  wxImage image;
  if (path.empty() || !image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) return 0;
  int dark = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110) ++dark;
  return dark;
}

// Both mode buttons show their words, the bundle's, through every switch of mode: entering
// Change and Resize, OK, Cancel, and the menu commands that press them.
TEST_P(HeaderEditorWindow, TheModeButtonsShowTheBundlesWordsInEveryMode) {
  const Opened o = openEditor();
  ASSERT_NE(o.editor, nullptr);
  auto* change = dynamic_cast<wxButton*>(o.editor->FindWindow(1132));
  auto* resize = dynamic_cast<wxButton*>(o.editor->FindWindow(1131));
  ASSERT_TRUE(change && resize);
  const strings::ResourceBundle& bundle = *app().bundle();
  const strings::DialogTexts* controls = bundle.dialog(194);
  ASSERT_NE(controls, nullptr);
  const std::string idleChange = controls->controls.at(1132);
  const std::string idleResize = controls->controls.at(1131);
  const std::string ok = *bundle.strings().text(strings::ids::kOkButton);
  const std::string cancel = *bundle.strings().text(strings::ids::kCancelButton);
  EXPECT_EQ(idleChange, GetParam().changeCaption);
  EXPECT_EQ(idleResize, GetParam().resizeCaption);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string change;  // the words the buttons show afterwards
    std::string resize;
  };
  const auto menu = [&](int command) {
    return [&o, command] {
      wxCommandEvent e(wxEVT_MENU, o.main->windowIdOf(command));
      o.main->ProcessWindowEvent(e);
    };
  };
  const Step steps[] = {
      {"opened", [] {}, idleChange, idleResize},
      {"Change", [&] { click(change); }, ok, cancel},
      {"Change's OK", [&] { click(change); }, idleChange, idleResize},
      {"Resize", [&] { click(resize); }, ok, cancel},
      {"Resize's Cancel", [&] { click(resize); }, idleChange, idleResize},
      {"Change from the menu", menu(cmd::kHeaderChangeMode), ok, cancel},
      {"Cancel of the Change", [&] { click(resize); }, idleChange, idleResize},
      {"Resize from the menu", menu(cmd::kHeaderResizeMode), ok, cancel},
      {"Resize's OK", [&] { click(change); }, idleChange, idleResize},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(utf8(change->GetLabel()), step.change);
    EXPECT_EQ(utf8(resize->GetLabel()), step.resize);
    for (wxButton* b : {change, resize}) {
      SCOPED_TRACE(utf8(b->GetLabel()));
      EXPECT_FALSE(b->GetLabel().empty());
      EXPECT_TRUE(b->IsShownOnScreen());
      // Wide and high enough for its word with the toolkit's padding round it, and the
      // word drawn.
      const wxSize word = b->GetTextExtent(b->GetLabelText());
      EXPECT_GE(b->GetSize().x, word.x + 2 * kButtonPadding);
      EXPECT_GE(b->GetSize().y, word.y + kButtonPadding);
      const std::string shot = std::string("header-editor-button-") + GetParam().name;
      EXPECT_TRUE(pumpUntil([&] { return darkPixels(b, shot) >= 10; })) << b->GetScreenRect().y;
    }
  }
  EXPECT_FALSE(saveWindowShot(o.editor, std::string("header-editor-buttons-") + GetParam().name).empty());
  toggleEditor(o);
}

TEST_P(HeaderEditorWindow, NewHeaderCommandOpensTheCurrentProjectsEditorWithItsHelp) {
  const std::string path = makeSections();
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  ui::CVantorqPView& view = *frame->listView()->core();
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);

  wxCommandEvent newHeader(wxEVT_MENU, main->windowIdOf(cmd::kNewHeader));
  main->ProcessWindowEvent(newHeader);
  ASSERT_NE(view.headerDocument, nullptr);
  auto* editor = dynamic_cast<wxFrame*>(view.headerDocument);
  ASSERT_NE(editor, nullptr);
  pumpUntil([&] { return editor->IsShown(); });
  EXPECT_EQ(utf8(editor->GetTitle()), std::string(GetParam().titlePrefix) + "Tower");
  // Shown at least at the height of a three-line header of layout 1.
  EXPECT_GE(editor->GetSize().GetHeight(), 116);
  // Asked again, the open editor stays the one window.
  main->ProcessWindowEvent(newHeader);
  EXPECT_EQ(dynamic_cast<wxFrame*>(view.headerDocument), editor);

  auto* pane = editor->FindWindow(ui::kHeaderPaneIdBase + 3);
  ASSERT_NE(pane, nullptr);
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_F1;
  key.SetEventObject(pane);
  pane->ProcessWindowEvent(key);
  EXPECT_TRUE(pumpUntil([&] { return !helpTopics().empty(); }));
  // One topic: whatever else the key queued is handled first.
  EXPECT_TRUE(settle());
  EXPECT_EQ(helpTopics(), std::vector<int>{ui::kHeaderHelpTopic});

  // Without a project view the command opens nothing.
  wxCommandEvent toggle(wxEVT_MENU, main->windowIdOf(cmd::kHeaderWindow));
  main->ProcessWindowEvent(toggle);
  EXPECT_EQ(view.headerDocument, nullptr);
  ASSERT_TRUE(app().documents()->manager().CloseDocuments(true));
  ASSERT_TRUE(pumpUntil([&] { return !ui::WxProjectFrame::activeIn(main); }));
  main->ProcessWindowEvent(newHeader);
  // Whatever the command queued is handled before the windows are looked at.
  EXPECT_TRUE(settle());
  for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<ui::HeaderDocument*>(w), nullptr);
}

// Resize: the title bar dragged two characters wider through the splitter's mouse-up, OK
// through the buttons, and the project's layout and every section's header follow.
TEST_P(HeaderEditorWindow, ResizeDragOfTheTitleBarReLaysOutEverySectionsHeader) {
  const Opened o = openEditor();
  ASSERT_NE(o.editor, nullptr);
  ui::CVantorqPView& view = *o.view;
  const int slot = o.slot;
  ui::WxMainFrame* main = o.main;
  wxFrame* editor = o.editor;
  auto splitter = [&](const char* name) {
    return dynamic_cast<ui::WxHeaderSplitter*>(wxWindow::FindWindowByName(name, editor));
  };
  ui::WxHeaderSplitter* columns = splitter("Hrzontal");
  ui::WxHeaderSplitter* root = splitter("VertFill");
  ASSERT_NE(columns, nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(splitter("Vertical"), nullptr);
  // The font is measured once the panes are shown.
  ASSERT_TRUE(pumpUntil([&] { return *columns->core().charWidth > 0 && *columns->core().lineHeight > 0; }));
  const HeaderLayout& working = *columns->core().layout;
  const HeaderLayout before = working;
  // Each pane is as wide as its item's characters, once the panes are laid out.
  auto* pane1 = editor->FindWindow(ui::kHeaderPaneIdBase + 1);
  auto* pane2 = editor->FindWindow(ui::kHeaderPaneIdBase + 2);
  ASSERT_NE(pane1, nullptr);
  ASSERT_NE(pane2, nullptr);
  pumpUntilPasses([&] {
    EXPECT_GE(pane1->GetSize().GetWidth(), before.columnSpan(1) * *columns->core().charWidth);
    EXPECT_LT(pane1->GetScreenPosition().x + pane1->GetSize().GetWidth(), pane2->GetScreenPosition().x);
    EXPECT_EQ(root->core().cells[0].current,
              (ui::headerLineCount(before) + 1) * *columns->core().lineHeight + root->core().rowPadding);
  });
  const int cw = *columns->core().charWidth;
  const int lh = *columns->core().lineHeight;

  auto* resize = dynamic_cast<wxButton*>(editor->FindWindow(1131));
  auto* ok = dynamic_cast<wxButton*>(editor->FindWindow(1132));
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(ok, nullptr);
  click(resize);
  EXPECT_EQ(utf8(ok->GetLabel()), "OK");
  // Cancel in the interface's language, as the message boxes say it.
  EXPECT_EQ(utf8(resize->GetLabel()), *app().bundle()->strings().text(strings::ids::kCancelButton));
  EXPECT_EQ(utf8(resize->GetLabel()), GetParam().flag == std::string("-f") ? "Annuler" : "Cancel");
  EXPECT_FALSE(saveWindowShot(editor, std::string("header-editor-resize-") + GetParam().name).empty());

  // A pass with nothing dragged sends no edit.
  columns->layoutPass(false, true);
  EXPECT_EQ(working, before);
  // A project item dragged to nothing and a header of two lines are refused and snap back.
  const int projectCell = columns->core().cells[0].ideal;
  columns->releaseBarDrag(0, 0);
  EXPECT_EQ(working, before);
  EXPECT_EQ(columns->core().cells[0].ideal, projectCell);
  EXPECT_EQ(columns->core().cells[0].current, projectCell);
  root->releaseBarDrag(0, 3 * lh + root->core().rowPadding);
  EXPECT_EQ(working, before);
  EXPECT_EQ(root->core().cells[0].current, (ui::headerLineCount(before) + 1) * lh + root->core().rowPadding);

  // Two columns dragged wider at once: the items overrun the line length, the status line
  // says so and the number column gives the difference back; Cancel restores the layout.
  columns->core().cells[1].ideal = columns->core().cells[1].current + cw;
  columns->releaseBarDrag(0, columns->core().cells[0].current + cw);
  EXPECT_EQ(utf8(main->paneText(0)), app().bundle()->strings().format(148, {"72"}));
  EXPECT_EQ(working.columnSpan(3), before.columnSpan(3) - 2);
  click(resize);
  EXPECT_EQ(working, before);
  EXPECT_EQ(columns->core().cells[0].ideal, projectCell);
  click(resize);
  ASSERT_EQ(utf8(ok->GetLabel()), "OK");

  // The project/title bar two characters to the right.
  columns->releaseBarDrag(0, columns->core().cells[0].current + 2 * cw);
  EXPECT_EQ(working.columnSpan(1), before.columnSpan(1) + 2);
  EXPECT_EQ(working.columnSpan(2), before.columnSpan(2) - 2);
  pumpUntilPasses([&] { EXPECT_GE(pane1->GetSize().GetWidth(), working.columnSpan(1) * cw); });

  click(ok);
  EXPECT_EQ(utf8(resize->GetLabel()), GetParam().resizeCaption);
  HeaderLayout stored;
  ASSERT_EQ(store().getProjectHeaderLayout(slot, &stored), 1);
  EXPECT_EQ(stored.columnSpan(1), before.columnSpan(1) + 2);
  EXPECT_EQ(stored.columnSpan(2), before.columnSpan(2) - 2);
  EXPECT_EQ(stored.item[1].lastColumn, before.item[1].lastColumn);
  int total = 0;
  int totalBefore = 0;
  for (int i : {1, 2, 3}) {
    total += stored.item[static_cast<std::size_t>(i - 1)].gap + stored.columnSpan(i);
    totalBefore += before.item[static_cast<std::size_t>(i - 1)].gap + before.columnSpan(i);
  }
  EXPECT_EQ(total, totalBefore);
  // Auto-saved, sections and layout alike: nothing is left for a save, and the window
  // carries no "*".
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  ui::WxProjectFrame* window = ui::WxProjectFrame::activeIn(main);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return !utf8(window->GetTitle()).ends_with("*"); })) << utf8(window->GetTitle());

  // Every section's new version has its title two columns further right.
  for (SectionHandle h : {SectionHandle::make(slot, 1, 1), SectionHandle::make(slot, 1, 2)}) {
    ASSERT_NE(newest(h), h);
    const std::string text = newestText(h);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size() && lines.size() < 4;) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    ASSERT_EQ(lines.size(), 4u);
    const std::size_t title = static_cast<std::size_t>(stored.item[1].firstColumn);  // after the control byte
    ASSERT_GT(lines[3].size(), title);
    EXPECT_EQ(lines[3].substr(title, 8), "Concrete") << lines[3];
    EXPECT_EQ(lines[3][title - 1], ' ') << lines[3];
  }
  toggleEditor(o);
  EXPECT_EQ(view.headerDocument, nullptr);
}

// The three-row layout: date and number over project and title over the second project
// line and the page, each row a splitter of its own.
TEST_P(HeaderEditorWindow, LayoutTwoStacksItsThreeRowsOfPanes) {
  const Opened o = openEditor([](ProjectSlot& project) { project.header->defaultHeaderLayout = 2; });
  ASSERT_NE(o.editor, nullptr);
  wxFrame* editor = o.editor;
  auto* rows = dynamic_cast<ui::WxHeaderSplitter*>(wxWindow::FindWindowByName("Vertical", editor));
  ASSERT_NE(rows, nullptr);
  for (const char* name : {"Hrz1ntal", "Hrz2ntal", "Hrz3ntal"})
    EXPECT_NE(wxWindow::FindWindowByName(name, editor), nullptr) << name;
  ASSERT_TRUE(pumpUntil([&] { return *rows->core().lineHeight > 0; }));
  auto at = [&](int item) {
    wxWindow* w = editor->FindWindow(ui::kHeaderPaneIdBase + item);
    EXPECT_NE(w, nullptr) << item;
    return w ? w->GetScreenRect() : wxRect();
  };
  // Rows: 5 and 3, then 1 and 2, then 6 and 4; left to right within a row; once the panes
  // are laid out.
  pumpUntilPasses([&] {
    for (auto [above, below] : {std::pair{5, 1}, std::pair{1, 6}, std::pair{3, 2}, std::pair{2, 4}})
      EXPECT_LE(at(above).GetBottom(), at(below).GetTop()) << above << " over " << below;
    for (auto [left, right] : {std::pair{5, 3}, std::pair{1, 2}, std::pair{6, 4}})
      EXPECT_LT(at(left).GetRight(), at(right).GetLeft()) << left << " left of " << right;
  });
  for (int item = 1; item <= 6; ++item) EXPECT_TRUE(editor->FindWindow(ui::kHeaderPaneIdBase + item)->IsShown());
  // The one-line project pane is measured without losing its text.
  auto* project = dynamic_cast<wxTextCtrl*>(editor->FindWindow(ui::kHeaderPaneIdBase + 1));
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(utf8(project->GetValue()).rfind("Master guide spec", 0), 0u) << utf8(project->GetValue());
  // The ruler's font is a little larger than the panes' in this layout.
  auto* ruler = dynamic_cast<wxTextCtrl*>(editor->FindWindow(1130));
  ASSERT_NE(ruler, nullptr);
  EXPECT_NEAR(ruler->GetFont().GetFractionalPointSize(), project->GetFont().GetFractionalPointSize() + 21.0 / 20, 0.01);
  EXPECT_FALSE(saveWindowShot(editor, std::string("header-editor-layout2-") + GetParam().name).empty());
  toggleEditor(o);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HeaderEditorWindow,
    ::testing::Values(Language{"-e", "en", "Section Header of project ", "Change", "Resize"},
                      Language{"-f", "fr", "En-tête de sections du projet ", "Modifier", "Tailler"}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
