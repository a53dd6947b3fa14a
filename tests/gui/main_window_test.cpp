// The main window as start-up builds it, in both languages.

#include <gtest/gtest.h>

#include <wx/app.h>

#include "app/wx_application.hpp"
#include "app/wx_main_frame.hpp"
#include "tests/gui/gui_support.hpp"

namespace {

using zeq::gui_testing::pumpUntil;
using zeq::ui::WxApplication;

WxApplication& app() { return static_cast<WxApplication&>(*wxTheApp); }

struct Language {
  const char* name;
  const char* option;
  const char* title;
};

class MainWindow : public ::testing::TestWithParam<Language> {
 protected:
  void TearDown() override { app().shutDown(); }
};

TEST_P(MainWindow, ShowsTheProgramsNameInTheTitle) {
  ASSERT_EQ(app().startUp({{GetParam().option}}), 0);
  zeq::ui::WxMainFrame* frame = app().mainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(GetParam().title));
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 6);
  EXPECT_FALSE(zeq::gui_testing::saveWindowShot(frame, std::string("main-window-") + GetParam().name).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindow,
                         ::testing::Values(Language{"english", "-e", "ZEQ-Edit Varnel"},
                                           Language{"french", "-f", "PLW-Edit Varnelle"}),
                         [](const ::testing::TestParamInfo<Language>& param) { return std::string(param.param.name); });

}  // namespace
