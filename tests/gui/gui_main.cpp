// The GUI test program's entry: wx is started once for the whole process (it cannot be
// started twice), with the program's own application object, which starts no run by
// itself; each test starts and ends the runs it needs.

#include <gtest/gtest.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/log.h>

#include "app/editing/wx_word_document_pane.hpp"
#include "app/shell/wx_application.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // wx's assertions and logged errors would put up boxes that nobody answers: the first
  // fails the running test, the second goes to standard error.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                        const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx assertion in " << function.utf8_str().data() << ": "
                                                 << condition.utf8_str().data() << " " << message.utf8_str().data();
  });
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxApp::SetInstance(new zeq::ui::WxApplication({}, false));
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "gui_tests: wx cannot start (no display? run it through tests/gui/run_under_xvfb.sh)\n");
    return 1;
  }
  if (!wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "gui_tests: the application did not initialise\n");
    wxEntryCleanup();
    return 1;
  }
  int status = RUN_ALL_TESTS();
  // Each GUI test file is one CTest entry that selects its suite by name: a filter that
  // selects nothing means a file and its entry no longer agree.
  if (status == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0 &&
      !::testing::GTEST_FLAG(list_tests)) {
    std::fprintf(stderr, "gui_tests: the filter selects no test\n");
    status = 1;
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  zeq::ui::WxWordDocumentPane::endProcessIfOfficeStarted(status);
  return status;
}
