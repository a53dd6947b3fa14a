// Editing a section in the section editor's window, as the user does: a double-click on
// the section's row opens the editor (a program of its own) with the section's number and
// title as its title, away from the screen's corner; a line typed at the end, selected and
// made bold from the keyboard, then saved and closed, comes back into the project with
// its marks.

#include <gtest/gtest.h>

#include <string>

#include <wx/uiaction.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/x_windows.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;

class EditingInTheEditor : public ProgramRun {
 protected:
  // The section editor is started as well as recorded.
  EditingInTheEditor() { shell::setCurrentShell(&shell); }
  ~EditingInTheEditor() override {
    settle();
    shell::setCurrentShell(nullptr);
  }
  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_F(EditingInTheEditor, ALineTypedAndMadeBoldIsCheckedInWithItsMarks) {
  ::unsetenv("ZEQ_SECTION_EDITOR_SCRIPT");
  const std::string project = makeProject("works.spp", 0, 0, [](ZEQPIO& store, int slot) {
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(
                  slot, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                  "\0SECTION 01 10 00\r\n\0SUMMARY OF WORK\r\n\0\r\n" "\x01.1   The work of this contract.\r\n"s, h,
                  nullptr, nullptr),
              0);
  });
  ui::WxProjectFrame* frame = startInProjectWindow({project});
  ASSERT_NE(frame, nullptr);
  useStandInEditor("");
  ZEQPIO& store = app().context()->store();
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  const SectionHandle first = frame->core().viewers->rowKey(row).handleIn(slot);

  doubleClickListRow(input, list, row);
  std::optional<ScreenRect> window;
  std::string title;
  ASSERT_TRUE(pumpUntil([&] { return (window = shownWindowTitled("SUMMARY OF WORK", &title)).has_value(); }, 60000))
      << "no editor window among " << shownWindowTitles();
  EXPECT_EQ(title, "01 10 00 SUMMARY OF WORK");
  EXPECT_FALSE(window->x == 0 && window->y == 0) << "the editor opened over the screen's corner";
  EXPECT_FALSE(saveScreenShot("editing_in_the_editor").empty());

  // A click into the text gives it the keyboard; Ctrl+End goes to the end of the text.
  input.MouseMove(window->x + window->width / 2, window->y + window->height / 2);
  input.MouseClick();
  input.Char(WXK_END, wxMOD_CONTROL);
  input.Char(WXK_RETURN);
  input.Text("Typed in the editor");
  input.Char(WXK_HOME, wxMOD_SHIFT);
  input.Char('B', wxMOD_CONTROL);
  input.Char('S', wxMOD_CONTROL | wxMOD_SHIFT);

  // Saved and closed: the run ends, and the list stands for the new version.
  SectionHandle now;
  ASSERT_TRUE(pumpUntil(
      [&] {
        const int shown = listRowOf(list, "01 10 00");
        if (shown < 0 || store.openSectionDocument(first) != nullptr) return false;
        now = frame->core().viewers->rowKey(shown).handleIn(slot);
        return !now.isNone() && now != first;
      },
      60000))
      << "no new version came back";
  std::string text;
  ASSERT_EQ(store.readSectionRecord(slot, store.recordFileOffset(now), nullptr, nullptr, &text, nullptr), 0);
  // The typed line, and under it its marks: every character bold.
  const std::size_t at = text.find("Typed in the editor\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t marks = at + std::string("Typed in the editor\r\n").size();
  EXPECT_EQ(text.substr(marks + 1, 21), std::string(19, '*') + "\r\n") << text;
  EXPECT_FALSE(shownWindowTitled("SUMMARY OF WORK").has_value());
}

}  // namespace
}  // namespace zeq::gui_testing
