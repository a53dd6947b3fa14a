// The print commands on a machine without a printer, in each language: each says that no
// printer is set up and that Print Setup (named as the File menu names it) chooses one,
// asks for no print range, starts no editing run and leaves no section out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/menuitem.h>
#include <wx/uiaction.h>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/print_setup.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
};

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class PrintingWithoutAPrinter : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // An editing run would be recorded here, never started.
  PrintingWithoutAPrinter() { shell::setCurrentShell(&shell); }
  ~PrintingWithoutAPrinter() override {
    settle();
    shell::setCurrentShell(nullptr);
  }
  wxUIActionSimulator input;
};

INSTANTIATE_TEST_SUITE_P(Languages, PrintingWithoutAPrinter,
                         ::testing::Values(Language{"en", "-e"}, Language{"fr", "-f"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(PrintingWithoutAPrinter, EveryPrintCommandSaysSoAndNamesPrintSetup) {
  printer.present = false;
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  ZEQPIO& store = app().context()->store();
  const int slot = frame->listView()->core()->slot();
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  const SectionHandle section = frame->core().viewers->rowKey(row).handleIn(slot);
  clickListRow(input, list, row);
  ASSERT_TRUE(pumpUntil([&] { return frame->core().viewers->currentSection == section; }));

  // The message in the run's language, naming Print Setup as the menu shows it.
  const std::string* said = app().bundle()->strings().text(strings::ids::kNoPrinterSetUp);
  ASSERT_NE(said, nullptr);
  ui::WxMainFrame* main = app().mainFrame();
  wxMenuItem* setup = main->GetMenuBar()->FindItem(main->windowIdOf(cmd::kPrintSetup));
  ASSERT_NE(setup, nullptr);
  std::string setupName = utf8(setup->GetItemLabelText());
  if (setupName.ends_with("…")) setupName.erase(setupName.size() - std::string("…").size());
  EXPECT_NE(said->find(setupName), std::string::npos) << *said << " / " << setupName;

  for (int command : {cmd::kPrintProject, cmd::kPrintSelected, cmd::kPrintSection, cmd::kPrintPageRange}) {
    SCOPED_TRACE(command);
    boxes.shown.clear();
    bool asked = false;
    WhenModal noDialog([&](wxDialog* dialog) {
      asked = true;
      dialog->EndModal(wxID_CANCEL);
    });
    wxCommandEvent print(wxEVT_MENU, main->windowIdOf(command));
    main->ProcessWindowEvent(print);
    // The message, and nothing after it.
    EXPECT_TRUE(pumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_TRUE(settle());
    EXPECT_EQ(boxes.shown, std::vector<std::string>{*said});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(shell.runs.empty()) << shell.runs.at(0).first;
    EXPECT_TRUE(editingRunFiles().empty()) << editingRunFiles().at(0);
    EXPECT_EQ(store.getLoadedSectionText(section), nullptr);
    EXPECT_EQ(store.openSectionDocument(section), nullptr);
  }
  EXPECT_EQ(store.getProjectChangeState(slot), 0);
  EXPECT_FALSE(saveScreenShot(std::string("printing_without_a_printer-") + GetParam().name).empty());
}

}  // namespace
}  // namespace zeq::gui_testing
