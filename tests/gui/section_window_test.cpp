// The window of an editing run: its size changes reach the editor link, or are kept while
// it has no view; only embedded Word shows it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/docview.h>

#include "app/editing/wx_section_frame.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

class PlainView final : public wxView {
 public:
  void OnDraw(wxDC*) override {}
};

struct SectionView final : ui::SectionFrameView, ui::EditorWindowLink {
  ui::Rect screenRect() const override { return {7, 9, 100, 100}; }
  void appendLogLine(const std::string& line) override { log.push_back(line); }
  ui::EditorWindowLink* editorLink() override { return this; }
  int retMoveWindow(int left, int top) override {
    sent.push_back({0, left, top});
    return 0;
  }
  int retResizeWindow(int kind, int width, int height) override {
    sent.push_back({kind, width, height});
    return 0;
  }
  std::vector<std::string> log;
  std::vector<std::array<int, 3>> sent;
};

class SectionWindow : public ProgramRun {
 protected:
  ~SectionWindow() override {
    if (document) document->DeleteAllViews();
    settle();
  }
  ui::WxSectionFrame* open(int editorKind) {
    if (start({"-e"}) != 0 || !app().mainFrame()) return nullptr;
    ui::WxMainFrame* main = app().mainFrame();
    EXPECT_TRUE(pumpUntil([&] { return main->IsShownOnScreen(); }));
    document = new wxDocument;
    document->SetTitle("011000.mas");
    auto* view = new PlainView;
    view->SetDocument(document);
    ui::WxSectionFrame::Services services;
    services.activeView = [this]() -> ui::SectionFrameView* { return withView ? &sectionView : nullptr; };
    services.editorKind = [editorKind] { return editorKind; };
    return new ui::WxSectionFrame(document, view, main, services, "011000.mas");
  }
  wxDocument* document = nullptr;
  SectionView sectionView;
  bool withView = false;
};

TEST_F(SectionWindow, KeepsTheEditorSizeWithoutAViewAndSendsItWithOne) {
  ui::WxSectionFrame* frame = open(ui::CChildFrame::kWordEditor);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->activateFrame());
  ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize().x > 100; }));

  // Without a view the client size less 2 is kept (once the toolkit's last size of the
  // window came), and the place the view's first update records.
  pumpUntilPasses([&] {
    const wxSize shown = frame->GetClientSize();
    EXPECT_EQ(frame->core().editorSize, (ui::EditorSize{shown.x - 2, shown.y - 2}));
  });
  const wxSize client = frame->GetClientSize();
  frame->recordPlace();
  const wxRect place = frame->GetScreenRect();
  EXPECT_EQ(frame->core().editorRect,
            (ui::Rect{place.x, place.y + 1, place.x + client.x - 2, place.y + 1 + client.y - 2}));
  EXPECT_TRUE(sectionView.sent.empty());

  // With a view, each size change goes to the editor and the log.
  withView = true;
  app().mainFrame()->SetSize(app().mainFrame()->GetSize() - wxSize(80, 60));
  ASSERT_TRUE(pumpUntil([&] { return !sectionView.sent.empty(); }));
  // The last size sent is the window's last one.
  pumpUntilPasses([&] {
    const wxSize now = frame->GetClientSize();
    // A tab fills the main window's client area, which the toolkit reports as maximised.
    const int kind = ui::CChildFrame::sizeKind(frame->IsMaximized(), frame->IsIconized());
    EXPECT_EQ(sectionView.sent.back(), (std::array<int, 3>{kind, now.x - 2, now.y - 2}));
    EXPECT_EQ(sectionView.log.back(),
              "ReSizeEditorWindow: cx=" + std::to_string(now.x - 2) + " cy=" + std::to_string(now.y - 2));
  });
}

TEST_F(SectionWindow, TheExternalEditorsWindowIsNotShown) {
  ui::WxSectionFrame* frame = open(ui::CChildFrame::kExternalEditor);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->activateFrame());
  // Whatever the activation queued is handled before the window is looked at.
  EXPECT_TRUE(settle());
  EXPECT_FALSE(frame->IsShown());
}

}  // namespace
}  // namespace zeq::gui_testing
