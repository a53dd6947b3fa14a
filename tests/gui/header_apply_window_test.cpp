// The header editor's Change and Resize in the running program, in each language, over a
// project where one section's header fits no layout (two lines laid out against the
// layout, running on into PART 1) beside one whose header does: the fitting section gets
// its new version, the other keeps every byte of its text, and one message at the end of
// each run names it. And the same runs over the demonstration project of the language:
// every native section keeps its number, title and body, and the structured master,
// whose markup is no header, is the one named.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/shell/application.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "dialogs/header_editor/wx_header_editor.hpp"
#include "dialogs/header_editor/wx_header_split.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/header_test_texts.hpp"

namespace zeq::gui_testing {
namespace {

using header_test::formatLine;
using header_test::line;
using header_test::row;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// A header in two lines of its own making: number and title where no layout has them.
const std::string kOffLayout = formatLine() + line('\0', row({{1, "SECTION 03 30 00"}, {67, "[______]"}})) +
                               line('\0', row({{1, "CAST-IN-PLACE CONCRETE"}, {67, "PAGE 1"}})) + line('\0', "") +
                               line('\0', "PART 1  GENERAL") + line('@', "***************") + line('\0', "") +
                               line('\x01', ".1  Footings, slabs on grade and suspended slabs.") + line('\0', "") +
                               line('\0', "END OF SECTION");

struct Language {
  const char* flag;
  const char* name;
  const char* demo;        // the built demonstration project
  const char* structured;  // the number of its structured master
};

class HeaderApplyWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~HeaderApplyWindow() override { settle(); }

  ZEQPIO& store() { return app().context()->store(); }
  std::string makeSections() {
    return makeProject("mixed.spp", 0, 0, [](ZEQPIO& s, int slot) {
      s.slot(slot).header->setTitle("Tower");
      s.slot(slot).headerDirty = 1;
      const struct {
        const char* number;
        std::string text;
      } sections[] = {{"03 30 00", kOffLayout},
                      {"05 12 00", header_test::layoutOneSection("Structural Steel", "Section 05 12 00",
                                                                 "\x01" "1.1 GENERAL\r\n")}};
      for (const auto& section : sections) {
        SectionDescription d;
        section_number::parseNumber(d, section.number);
        d.setTitle("Title");
        SectionHandle h;
        ASSERT_EQ(s.addSectionWithText(slot, d, section.text, h, nullptr, nullptr), 0);
      }
    });
  }
  SectionHandle newest(SectionHandle h) {
    for (;;) {
      const std::uint16_t p = store().sideTable(h).firstSuccessor[static_cast<std::size_t>(h.section() - 1)];
      if (p == 0) return h;
      h = SectionHandle::atPosition(h.slot(), p);
    }
  }
  std::string storedText(SectionHandle h) {
    std::string text;
    EXPECT_EQ(store().readSectionText(h.slot(), store().recordFileOffset(h), nullptr, nullptr, text, nullptr, 0,
                                      nullptr, 0),
              0);
    return text;
  }
  std::string dateOf(SectionHandle h) { return headerItem(h, 6); }
  // An item of the section's header as the layout reads it.
  std::string headerItem(SectionHandle h, int item) {
    const std::string text = storedText(h);
    HDRUtils r;
    HeaderLayout l;
    r.layoutNumber = 1;
    r.resetHeaderGrid();
    r.buildHeaderGrid(&l);
    r.loadHeader(nullptr, text, formatkind::kOther);
    return r.data.item(item);
  }
  // What a run must keep of each live section: number, title, type and (native) the text
  // after the header's closing rule.
  struct Kept {
    SectionHandle handle;
    std::string title;
    std::int32_t type = 0;
    std::string body;
    std::string text;
  };
  std::map<std::string, Kept> liveSections(int slot) {
    std::map<std::string, Kept> out;
    forEachLiveSection(store(), slot, [&](SectionHandle h, const SectionEntry& e) {
      Kept k{h, std::string(e.desc.title.view()), e.desc.type, {}, storedText(h)};
      std::size_t rules = 0;
      for (std::size_t at = 0; at < k.text.size() && rules < 2;) {
        const std::size_t end = k.text.find("\r\n", at);
        if (end == std::string::npos) break;
        if (k.text[at] == '@') ++rules;
        at = end + 2;
        if (rules == 2) k.body = k.text.substr(at);
      }
      out.emplace(codepage::cp437ToUtf8(section_number::formatNumber(e.desc)), k);
    });
    return out;
  }
  // Each native section has a new version with its number, title and body; the structured
  // master is as it was.
  void expectKept(const std::map<std::string, Kept>& before, const std::map<std::string, Kept>& after) {
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [number, was] : before) {
      SCOPED_TRACE(number);
      ASSERT_EQ(after.count(number), 1u);
      const Kept& now = after.at(number);
      EXPECT_EQ(now.title, was.title);
      EXPECT_EQ(now.type, was.type);
      if (was.type == texttype::kLinePair) {
        EXPECT_NE(now.handle, was.handle);
        EXPECT_FALSE(was.body.empty());
        EXPECT_EQ(now.body, was.body);
        EXPECT_EQ(section_number::findSectionNumberText(headerItem(now.handle, 4)),
                  section_number::findSectionNumberText(headerItem(was.handle, 4)));
      } else {
        EXPECT_EQ(now.handle, was.handle);
        EXPECT_EQ(now.text, was.text);
      }
    }
  }
  static void press(wxWindow* w) {
    ASSERT_NE(w, nullptr);
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  // The message that names the sections left as they are.
  std::string leftAloneMessage(const std::string& numbers) { return app().bundle()->strings().format(162, {numbers}); }
};

TEST_P(HeaderApplyWindow, ChangeAndResizeLeaveASectionWhoseHeaderFitsNoLayoutAsItIs) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeSections()});
  ASSERT_NE(frame, nullptr);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ui::CVantorqPView& view = *frame->listView()->core();
  const int slot = view.slot();
  store().slot(slot).autoSave = 1;
  const SectionHandle off = SectionHandle::make(slot, 1, 1);
  const SectionHandle fitting = SectionHandle::make(slot, 1, 2);
  ASSERT_EQ(storedText(off), kOffLayout);

  wxCommandEvent toggle(wxEVT_MENU, main->windowIdOf(cmd::kHeaderWindow));
  main->ProcessWindowEvent(toggle);
  auto* editor = dynamic_cast<wxFrame*>(view.headerDocument);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->IsShown(); }));
  auto* resize = dynamic_cast<wxButton*>(editor->FindWindow(1131));
  auto* change = dynamic_cast<wxButton*>(editor->FindWindow(1132));
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(change, nullptr);

  // Change: a new project name and date, OK.
  press(change);
  auto pane = [&](int item) { return dynamic_cast<wxTextCtrl*>(editor->FindWindow(ui::kHeaderPaneIdBase + item)); };
  ASSERT_NE(pane(1), nullptr);
  ASSERT_NE(pane(5), nullptr);
  pane(1)->SetValue("Harbour Terminal");
  pane(5)->SetValue("2026-12-17");
  boxes.shown.clear();
  press(change);
  EXPECT_NE(newest(fitting), fitting);
  EXPECT_EQ(dateOf(newest(fitting)), "2026-12-17");
  EXPECT_EQ(newest(off), off);
  EXPECT_EQ(storedText(off), kOffLayout);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{leftAloneMessage("03 30 00")});
  EXPECT_FALSE(saveWindowShot(main, std::string("header-apply-change-") + GetParam().name).empty());

  // Resize: the project/title bar two characters to the right, OK.
  auto* columns = dynamic_cast<ui::WxHeaderSplitter*>(wxWindow::FindWindowByName("Hrzontal", editor));
  ASSERT_NE(columns, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return *columns->core().charWidth > 0; }));
  const int cw = *columns->core().charWidth;
  press(resize);
  ASSERT_EQ(utf8(change->GetLabel()), "OK");
  columns->releaseBarDrag(0, columns->core().cells[0].current + 2 * cw);
  const SectionHandle changed = newest(fitting);
  boxes.shown.clear();
  press(change);
  EXPECT_NE(newest(fitting), changed);
  EXPECT_EQ(newest(off), off);
  EXPECT_EQ(storedText(off), kOffLayout);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{leftAloneMessage("03 30 00")});
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  main->ProcessWindowEvent(toggle);
  EXPECT_EQ(view.headerDocument, nullptr);
}

TEST_P(HeaderApplyWindow, ChangeAndResizeOfTheDemonstrationProjectKeepEverySectionsNumberTitleAndBody) {
  const std::string path = scratch / GetParam().demo;
  std::filesystem::copy_file(std::string(ZEQ_BUILT_DATA_DIR) + "/" + GetParam().demo, path);
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ui::CVantorqPView& view = *frame->listView()->core();
  const int slot = view.slot();
  store().slot(slot).autoSave = 1;
  const std::map<std::string, Kept> shipped = liveSections(slot);
  ASSERT_EQ(shipped.count(GetParam().structured), 1u);

  wxCommandEvent toggle(wxEVT_MENU, main->windowIdOf(cmd::kHeaderWindow));
  main->ProcessWindowEvent(toggle);
  auto* editor = dynamic_cast<wxFrame*>(view.headerDocument);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->IsShown(); }));
  auto* resize = dynamic_cast<wxButton*>(editor->FindWindow(1131));
  auto* change = dynamic_cast<wxButton*>(editor->FindWindow(1132));
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(change, nullptr);

  // Change: a new project name and date, OK.
  press(change);
  auto pane = [&](int item) { return dynamic_cast<wxTextCtrl*>(editor->FindWindow(ui::kHeaderPaneIdBase + item)); };
  ASSERT_NE(pane(1), nullptr);
  ASSERT_NE(pane(5), nullptr);
  pane(1)->SetValue("Harbour Terminal");
  pane(5)->SetValue("2026-12-17");
  boxes.shown.clear();
  press(change);
  const std::map<std::string, Kept> changed = liveSections(slot);
  {
    SCOPED_TRACE("change");
    expectKept(shipped, changed);
  }
  for (const auto& [number, now] : changed)
    if (now.type == texttype::kLinePair) {
      EXPECT_EQ(dateOf(now.handle), "2026-12-17") << number;
    }
  EXPECT_EQ(boxes.shown, std::vector<std::string>{leftAloneMessage(GetParam().structured)});
  EXPECT_FALSE(saveWindowShot(main, std::string("header-apply-demo-change-") + GetParam().name).empty());

  // Resize: the project/title bar two characters to the right, OK.
  auto* columns = dynamic_cast<ui::WxHeaderSplitter*>(wxWindow::FindWindowByName("Hrzontal", editor));
  ASSERT_NE(columns, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return *columns->core().charWidth > 0; }));
  const int cw = *columns->core().charWidth;
  press(resize);
  ASSERT_EQ(utf8(change->GetLabel()), "OK");
  columns->releaseBarDrag(0, columns->core().cells[0].current + 2 * cw);
  boxes.shown.clear();
  press(change);
  {
    SCOPED_TRACE("resize");
    expectKept(changed, liveSections(slot));
  }
  EXPECT_EQ(boxes.shown, std::vector<std::string>{leftAloneMessage(GetParam().structured)});
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  main->ProcessWindowEvent(toggle);
  EXPECT_EQ(view.headerDocument, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, HeaderApplyWindow,
                         ::testing::Values(Language{"-e", "en", "ZEQPDemo.spp", "07 92 00"},
                                           Language{"-f", "fr", "PLWPDemo.spp", "06 10 00"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
