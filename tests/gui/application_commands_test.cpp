// The application's commands in the running program, in both languages: the menus offer
// what can run, the About box and print setup as the user sees them, the add-files
// dialog with its preview beside the chooser (cancelled), the import dialog, the recent
// files cleared for the run, the demonstration project opened with its instructions, and
// a hidden scratch project's document. Screenshots go to build/test-artifacts/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/section_commands/add_files.hpp"
#include "app/section_commands/add_files_preview.hpp"
#include "app/shell/application.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/demo_project.hpp"
#include "app/shell/wx_application_commands.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/section_commands/wx_file_dialogs.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/shell/wx_print_setup.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/folder_layout.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/app/section_files.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;

// The converted buffer is a temporary that lives until the end of the statement, so the text is
// copied into a std::string before it goes. The copy stops at the first NUL.
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// One language the suite runs in: the flag that starts the program in it, and the number the tests
// use to pick the expected texts, 0 for English and 1 for French. The name also ends the test's
// own name, so it must be unique and hold only letters, digits or underscores.
struct Language {
  const char* flag;
  int interfaceLanguage;
  const char* name;  // of the screenshots
};

// Serves both the TEST_P tests, which run once per language, and the TEST_F tests, which run once
// and have no parameter. A TEST_F test must not call GetParam(), nor the startShown() without
// arguments that relies on it; it passes its flags itself.
class ApplicationCommands : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // Starts the program and waits until its frame is on the screen, so that menus, focus and
  // screenshots have a real window behind them. The checks are EXPECTs because a function that
  // returns a value cannot use ASSERT. The result may be null, so each test asserts on it before
  // going on.
  ui::WxMainFrame* startShown(std::vector<std::string> args) {
    EXPECT_EQ(start(std::move(args)), 0);
    ui::WxMainFrame* frame = app().mainFrame();
    if (frame) {
      EXPECT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    }
    return frame;
  }
  // Starts in the language of the parameter, with no project file named on the command line.
  ui::WxMainFrame* startShown() { return startShown({GetParam().flag}); }
  // Whether the menu item of a command is enabled, as the menus show it now.
  static bool menuEnabled(ui::WxMainFrame* frame, int command) {
    // Has the menus work out their enabled states afresh. Without this the item would still show
    // the state of the last update, from before whatever the test has just changed.
    frame->GetMenuBar()->UpdateMenus();
    // The menu knows an item by its window id, which the frame derives from the command number;
    // the bare number must not be looked up.
    wxMenuItem* item = frame->GetMenuBar()->FindItem(frame->windowIdOf(command));
    // A missing item is a failure of its own. Returning false alone would let an EXPECT_FALSE on a
    // greyed command pass when the command is not in the menu at all.
    EXPECT_NE(item, nullptr) << command;
    return item && item->IsEnabled();
  }
  // A label shows its whole text.
  static void expectWhole(wxWindow* control) {
    // This ASSERT leaves only the helper: the calling test goes on with its next step.
    ASSERT_NE(control, nullptr);
    // The best size is the width the label needs for its text, so a narrower control would cut the
    // text off. It matters most in French, where the same dialog may have to hold longer words.
    EXPECT_GE(control->GetSize().x, control->GetBestSize().x) << utf8(control->GetLabel());
  }
  const strings::StringBundle& texts() { return app().bundle()->strings(); }
};

// Each TEST_P runs twice, under names that end in /en and /fr. The TEST_F tests of the same
// fixture are not multiplied by this.
INSTANTIATE_TEST_SUITE_P(Languages, ApplicationCommands,
                         ::testing::Values(Language{"-e", 0, "en"}, Language{"-f", 1, "fr"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(ApplicationCommands, TheMenusOfferWhatCanRunAndLeaveOutWhatNothingBuilds) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  for (int command :
       {57600, 57601, 32794, 32849, 57606, 32813, 57665, 32771, 32772, 32826, 57664, 32810, 32827, 32779, 32828, 32791})
    EXPECT_TRUE(menuEnabled(frame, command)) << command;
  // No master is installed: its contents pages are greyed (the program's own help is
  // no master's contents).
  EXPECT_FALSE(menuEnabled(frame, 32843));
  // Both contents commands are checked through menuEnabled, which also demands that the items
  // exist: greyed is expected here, not left out.
  EXPECT_FALSE(menuEnabled(frame, 32844));
  // A new section document, compare, merge, archive, e-mail and the open of a section
  // header are in neither menu bar: nothing builds them.
  for (wxMenuBar* bar :
       {frame->GetMenuBar(), frame->GetActiveChild() ? frame->GetActiveChild()->GetMenuBar() : nullptr}) {
    // Without an active child the list above holds a null bar, and the test stops here instead of
    // calling through it. So the check also says that start-up left a project window active.
    ASSERT_NE(bar, nullptr);
    // Here the item must be absent, so the menu bar is searched directly; menuEnabled would report
    // a missing item as a failure.
    for (int command : {32792, 32782, 32783, 32784, 32786, 32829})
      EXPECT_EQ(bar->FindItem(frame->windowIdOf(command)), nullptr) << command;
  }
  // Adding and importing need the section list's view active in the project window, as it
  // is in the new project's window that start-up opened.
  EXPECT_TRUE(app().core()->applicationCommands().projectViewActive());
  EXPECT_TRUE(menuEnabled(frame, 32818));
  EXPECT_TRUE(menuEnabled(frame, 32819));
  // A launcher registered brings its command in.
  struct Sheet final : ui::SystemSheetPort {
    void showSystemSheet(const std::string& caption) override { captions.push_back(caption); }
    std::vector<std::string> captions;
  } sheet;
  ui::SystemSheetPort* program = app().core()->applicationCommands().launchers.systemSheet;
  app().core()->applicationCommands().launchers.systemSheet = &sheet;
  EXPECT_TRUE(menuEnabled(frame, 32810));
  ASSERT_TRUE(app().router()->run(32810));
  // The caption is the same in both runs: it is not translated with the interface. Comparing the
  // whole list also shows that the launcher was called exactly once.
  EXPECT_EQ(sheet.captions, std::vector<std::string>{"Override in SPSheet"});
  app().core()->applicationCommands().launchers.systemSheet = program;
}

TEST_P(ApplicationCommands, TheContentsOfAnInstalledMasterOpenItsOwnPage) {
  // Where the installer put the structured masters of the 2006 edition, with the English
  // contents page it brought.
  const std::string masters = scratch / "masters";
  fs::create_directories(masters);
  testing_support::writeFile(masters + "/ZEQ_Contents.htm", "<html><title>ZEQ contents</title></html>");
  // The installation folder is stored before the program starts, so that start-up finds it. It is
  // stored with its closing slash, and the link expected below has a single slash between the
  // folder and the page.
  storeBefore("Installation Folders\\2006", "Varnel", masters + "/");
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(menuEnabled(frame, 32843));
  // Only one page was written to the folder, so the other contents command stays greyed, in the
  // French run as well.
  EXPECT_FALSE(menuEnabled(frame, 32844));
  // Forgets whatever start-up ran, so that the first entry below belongs to the menu command.
  shell.runs.clear();
  ASSERT_TRUE(runFromMenu(*frame, 32843, menuPath(*frame, 32843)));
  ASSERT_TRUE(pumpUntil([&] { return !shell.runs.empty(); }));
  EXPECT_EQ(shell.runs[0].first, "xdg-open");
  EXPECT_EQ(shell.runs[0].second, std::vector<std::string>{"file://" + masters + "/ZEQ_Contents.htm"});
  // The Help menu holds it, in the interface's language.
  const std::vector<std::string> path = menuPath(*frame, 32843);
  // The path is the menu's title followed by the item's, so two entries mean that the item sits
  // directly in the menu and not in a submenu.
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0], GetParam().interfaceLanguage == 0 ? "Help" : "Aide");
}

TEST_P(ApplicationCommands, TheAboutBoxNamesTheProgramItsVersionAndWhatItDoes) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const strings::DialogTexts* about = app().bundle()->dialog(strings::ids::kAboutDialog);
  ASSERT_NE(about, nullptr);
  // Set from inside the steps. If the box never came, none of the checks in them would run, and
  // without this flag the test could pass on nothing.
  bool seen = false;
  std::string shot;
  // The steps are registered before the command runs, because a modal dialog keeps the command
  // from returning until something ends it. The steps look at the box while it is up and then end
  // it themselves.
  WhenModal steps([&](wxDialog* dialog) {
    auto* box = dynamic_cast<ui::WxAboutBox*>(dialog);
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(utf8(box->GetTitle()), about->caption);
    auto* name = wxDynamicCast(box->FindWindow(strings::ids::kProgramNameControl), wxStaticText);
    auto* version = wxDynamicCast(box->FindWindow(strings::ids::kVersionControl), wxStaticText);
    auto* copyright = wxDynamicCast(box->FindWindow(strings::ids::kCopyrightControl), wxStaticText);
    ASSERT_TRUE(name && version && copyright);
    EXPECT_EQ(utf8(name->GetLabel()), about->controls.at(strings::ids::kProgramNameControl));
    // The word is the same in both languages, so the expected text is built from the build's
    // version alone and not from the string bundle.
    EXPECT_EQ(utf8(version->GetLabel()), "Version " + std::string(ZEQ_VERSION));
    expectWhole(name);
    expectWhole(version);
    expectWhole(copyright);
    EXPECT_NE(box->FindWindow(wxID_OK), nullptr);
    // The box only informs: OK is there and Cancel must not be.
    EXPECT_EQ(box->FindWindow(wxID_CANCEL), nullptr);
    // Taken before EndModal, while the box is still on the screen. The path is kept so that an
    // empty one, meaning no picture, can be checked after the command returns.
    shot = saveWindowShot(box, std::string("about_box_") + GetParam().name);
    box->EndModal(wxID_OK);
  });
  ASSERT_TRUE(app().router()->run(57664));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(shot.empty());
}

TEST_P(ApplicationCommands, PrintSetupMakesTheChosenPrinterTheDefaultAndCancelChangesNothing) {
  printers.destinations = {"office-laser", "plotter-a0", "drafting-room"};
  printers.current = "plotter-a0";
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  struct Round {
    int answer;
    std::string defaultAfter;
  };
  // Cancel comes first, so the default is still plotter-a0 when the second round opens the dialog,
  // and both rounds expect row 1 to be selected. In the OK round row 2 is picked, which makes
  // drafting-room the default.
  for (const Round& round : {Round{wxID_CANCEL, "plotter-a0"}, Round{wxID_OK, "drafting-room"}}) {
    // Fresh for each round: the steps append the rows, and a list kept from the first round would
    // hold six names in the second instead of three.
    std::vector<std::string> rows;
    int selected = -1;
    WhenModal steps([&](wxDialog* shown) {
      auto* dialog = dynamic_cast<ui::WxPrintSetupDialog*>(shown);
      ASSERT_NE(dialog, nullptr);
      for (const wxString& row : dialog->list()->GetStrings()) rows.push_back(utf8(row));
      // Read before the OK round moves the selection, so this is the row the dialog itself chose
      // for the current default.
      selected = dialog->list()->GetSelection();
      expectWhole(dialog->FindWindow(ui::kPrinterLabel));
      if (round.answer == wxID_OK) {
        saveWindowShot(dialog, std::string("print_setup_") + GetParam().name);
        dialog->list()->SetSelection(2);
      }
      dialog->EndModal(round.answer);
    });
    ASSERT_TRUE(app().router()->run(57606));
    EXPECT_EQ(rows, printers.destinations);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(printers.current, round.defaultAfter);
  }
  EXPECT_TRUE(boxes.shown.empty());

  // No printer at all: the dialog does not come, the message does.
  printers.destinations.clear();
  // No steps are registered at this point, since those of the rounds ended with the loop; the
  // command has to return by itself. The list of boxes was empty just before, so the comparison
  // below means exactly one message.
  ASSERT_TRUE(app().router()->run(57606));
  EXPECT_EQ(boxes.shown,
            std::vector<std::string>{GetParam().interfaceLanguage == 0 ? "The default printer is unavailable."
                                                                       : "Imprimante implicite non disponible."});
}

TEST_P(ApplicationCommands, TheAddFilesDialogPreviewsTheHeaderOfTheSelectedFile) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const fs::path masters = scratch / "masters";
  fs::create_directories(masters);
  testing_support::writeFile(masters / "033100.mas", ui::testing::nativeSection("03 31 00", "Structural Concrete"));
  testing_support::writeFile(masters / "092900.mas", ui::testing::nativeSection("09 29 00", "Gypsum Board"));
  testing_support::writeFile(masters / "079200.sgm", ui::testing::structuredSection("07 92 00", "Joint Sealants"));

  const int language = GetParam().interfaceLanguage;
  // "All files": the structured file shows beside the master files.
  ui::FileDialogSetup setup{*texts().text(strings::ids::kAddFilesTitle), ui::addFilesFilter(language), 2,
                            masters.string()};
  ui::AddFilesPreview preview(language);
  std::string folderShown, fileShown, structuredShown, title;
  // Starts at a value no filter has, so the check for 2 can only pass if the steps read it from
  // the dialog.
  int filter = -1;
  // Everything is read into the locals above while the chooser is open and compared after it has
  // closed. The order matters: the folder's text is read first, because picking a file replaces it
  // in the preview.
  WhenModal steps([&](wxDialog* shown) {
    auto* dialog = dynamic_cast<wxFileDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    title = utf8(dialog->GetMessage());
    filter = dialog->GetFilterIndex();
    // The folder it opened in is shown, also once the chooser has read it and selected its
    // first row.
    EXPECT_TRUE(pumpUntil([&] { return !dialog->GetCurrentlySelectedFilename().empty(); }));
    EXPECT_TRUE(settle());
    folderShown = preview.previewText();
    // The user picks a file: its header is previewed.
    dialog->SetPath(wxString::FromUTF8((masters / "092900.mas").c_str()));
    // The preview follows the selection only as events are handled, hence the wait. Its result is
    // not checked here; if the text never comes, the comparison after the dialog fails and prints
    // what was shown.
    pumpUntil([&] { return preview.previewText().find("Gypsum") != std::string::npos; });
    fileShown = preview.previewText();
    saveScreenShot(std::string("add_files_dialog_") + GetParam().name);
    dialog->SetPath(wxString::FromUTF8((masters / "079200.sgm").c_str()));
    // Waits for a line beginning with E:, which the expected preview of the structured file has
    // right after its title line, so that the text of the file picked before is not taken for it.
    pumpUntil([&] { return preview.previewText().find("\r\nE:") != std::string::npos; });
    structuredShown = preview.previewText();
    saveScreenShot(std::string("add_files_dialog_structured_") + GetParam().name);
    dialog->EndModal(wxID_CANCEL);
  });
  // Returns only once the steps have ended the dialog. The preview belongs to the test, which is
  // why its text and structuredFileSeen() can be looked at both during the call and after it.
  const ui::FileDialogResult result = ui::showAddFilesDialog(frame, setup, preview);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.paths.empty());
  EXPECT_EQ(title, *texts().text(strings::ids::kAddFilesTitle));
  EXPECT_EQ(filter, 2);
  EXPECT_EQ(folderShown, ui::AddFilesPreview::folderText(masters, language));
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the beginning of the text; what follows the title line is left open.
  EXPECT_EQ(fileShown.rfind("09 29 00\t\t\t\t\t\tGypsum Board and Accessories\r\n", 0), 0u) << fileShown;
  EXPECT_EQ(structuredShown.rfind("07 92 00\t\t\t\t\t\tJoint Sealants\r\nE:Joint Sealants\r\nF:", 0), 0u)
      << structuredShown;
  EXPECT_TRUE(preview.structuredFileSeen());
  // The preview text has carriage returns, as its expected beginnings above show, and the label
  // gets plain line feeds: the four characters of the example become three.
  EXPECT_EQ(utf8(ui::previewLabel("a\r\nb")), "a\nb");
}

TEST_P(ApplicationCommands, AddMasterFilesPutsTheChosenFilesIntoTheActiveProjectsList) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const std::vector<ui::WxProjectDocument*> documents = app().documents()->projectDocuments();
  // The single project is the one start-up opened by itself; no project file was named on the
  // command line.
  ASSERT_EQ(documents.size(), 1u);
  auto* view = dynamic_cast<ui::WxProjectListView*>(documents[0]->GetFirstView());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->list(), nullptr);
  // Taken before the command, so that the check is for one row more and does not depend on how
  // many rows a new project starts with.
  const int rowsBefore = view->list()->rowCount();
  const fs::path masters = scratch / "chosen";
  fs::create_directories(masters);
  const fs::path chosen = masters / "092900.mas";
  testing_support::writeFile(chosen, ui::testing::nativeSection("09 29 00", "Gypsum Board"));
  // These steps answer the chooser that the command opens itself. Unlike the tests that call the
  // dialog functions directly, this one goes through the command to the project's list.
  WhenModal steps([&](wxDialog* shown) {
    auto* dialog = dynamic_cast<wxFileDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    dialog->SetPath(wxString::FromUTF8(chosen.c_str()));
    // The chooser selects the file once it has read its folder.
    EXPECT_TRUE(pumpUntil([&] {
      wxArrayString paths;
      dialog->GetPaths(paths);
      return paths.size() == 1 && paths[0] == wxString::FromUTF8(chosen.c_str());
    }));
    dialog->EndModal(wxID_OK);
  });
  // The command of the menu, with the project's section list active.
  ASSERT_TRUE(menuEnabled(frame, 32819));
  ASSERT_TRUE(app().router()->run(32819));
  // The section is in the project, and the list was refreshed with its row.
  EXPECT_EQ(view->list()->rowCount(), rowsBefore + 1);
  bool shown = false;
  // All rows are searched, because the test does not fix where the section is placed. The number
  // is looked for inside the shown text, which may hold more than the number.
  for (int row = 0; row < view->list()->rowCount(); ++row)
    if (utf8(view->list()->shownText(row, ui::kSectionColumn)).find("09 29 00") != std::string::npos) shown = true;
  EXPECT_TRUE(shown);
}

TEST_P(ApplicationCommands, TheImportDialogOpensInItsFolderWithTheDocumentFilters) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const int language = GetParam().interfaceLanguage;
  const fs::path documents = scratch / "documents";
  fs::create_directories(documents);
  fs::copy_file(std::string(ZEQ_FIXTURES_DIR) + "/import/master_section.rtf", documents / "master_section.rtf");
  ui::FileDialogSetup setup{*texts().text(57349), "", 0, documents.string()};
  // Pairs of a label and its pattern separated by bars, three filters in all; index 0 in the setup
  // opens the chooser on the RTF files.
  setup.filter = language == 0
                     ? "RTF Files (*.rtf)|*.rtf|MS-Word Documents (*.doc)|*.doc|All Files (*.*)|*.*"
                     : "Fichiers RTF (*.rtf)|*.rtf|Fichiers MS-Word (*.doc)|*.doc|Tous les fichiers (*.*)|*.*";
  std::string title;
  WhenModal steps([&](wxDialog* shown) {
    auto* dialog = dynamic_cast<wxFileDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    title = utf8(dialog->GetMessage());
    saveScreenShot(std::string("import_dialog_") + GetParam().name);
    dialog->EndModal(wxID_CANCEL);
  });
  // The cancelled dialog must report no choice. The title was read in the steps because the dialog
  // is gone by the time this call returns.
  EXPECT_FALSE(ui::showImportDialog(frame, setup).ok);
  EXPECT_EQ(title, *texts().text(57349));
}

TEST_P(ApplicationCommands, TheDemonstrationProjectOpensWithItsInstructions) {
  // A documents folder in the run's home, where the user's projects go.
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  // Made before the program starts: the check on the preferences below expects start-up to have
  // taken this folder as the documents folder.
  fs::create_directories(fs::path(home) / "Documents");
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  const std::string name = GetParam().interfaceLanguage == 0 ? "ZEQPDemo.spp" : "PLWPDemo.spp";
  const std::string instructions = GetParam().interfaceLanguage == 0 ? "ZEQDemoInst.wrd" : "PLWDemoInst.wrd";
  // The user's own copy, as the first run leaves it.
  SYSIO& sysio = *app().context()->sysio();
  // The copy below goes under this folder. If the program used another one, the test would stop
  // here rather than fail later with a project that cannot be found.
  ASSERT_EQ(sysio.prefs.documentsFolder.view(), (fs::path(home) / "Documents").string());
  const fs::path projects =
      fs::path(std::string(sysio.prefs.documentsFolder.view())) / std::string(folder_layout::kProjectsFolder);
  fs::create_directories(projects);
  fs::copy_file(makeProject(name), projects / name);
  // The fixture's shell is the current one just for the command, so the request to open the
  // instructions is recorded in its runs.
  shell::setCurrentShell(&shell);
  ASSERT_TRUE(app().router()->run(cmd::kDemoProject));
  shell::setCurrentShell(nullptr);
  bool open = false;
  // The whole list is searched for the exact path, since start-up may have opened a project of its
  // own beside the demonstration.
  for (ui::WxProjectDocument* d : app().documents()->projectDocuments())
    if (d->controller().pathName() == (projects / name).string()) open = true;
  EXPECT_TRUE(open);
  ASSERT_FALSE(shell.runs.empty());
  // The last run is the one looked at, as start-up may have recorded others before it. Only the
  // file name of the instructions is compared below, not the folder they came from.
  EXPECT_EQ(shell.runs.back().first, "execute open");
  ASSERT_EQ(shell.runs.back().second.size(), 1u);
  EXPECT_EQ(fs::path(shell.runs.back().second[0]).filename(), instructions);
  // The title follows the newly active window as events are handled, so it is waited for before
  // the picture is taken.
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()).find(name) != std::string::npos; }));
  EXPECT_FALSE(saveWindowShot(frame, std::string("demo_project_") + GetParam().name).empty());
}

// Follows the list in the window and the list in the settings apart: the window goes from one
// entry to none and back to one, while the stored first entry is empty after the clearing and
// still empty after the exit.
TEST_F(ApplicationCommands, ClearingTheRecentFilesEmptiesTheMenuAndNothingIsWrittenBackAtExit) {
  const std::string first = makeProject("harbour.spp");
  const std::string second = makeProject("school.spp");
  ui::WxMainFrame* frame = startShown({"-e", first});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->recentFiles().GetCount(), 1u);
  ASSERT_TRUE(app().router()->run(32813));
  EXPECT_EQ(frame->recentFiles().GetCount(), 0u);
  EXPECT_EQ(storedString("Recent File List", "File1"), "");
  EXPECT_FALSE(menuEnabled(frame, 32813));
  // A project opened afterwards shows on the menu for this run only.
  ASSERT_TRUE(app().core()->openDocumentFile(second));
  EXPECT_EQ(frame->recentFiles().GetCount(), 1u);
  // Shut down by hand here, so that whatever the exit writes has been written before the settings
  // are read for the last time.
  app().shutDown();
  EXPECT_EQ(storedString("Recent File List", "File1"), "");
}

TEST_F(ApplicationCommands, AHiddenScratchProjectHasAWindowThatDoesNotShowAndClosesWithoutAsking) {
  ui::WxMainFrame* frame = startShown({"-e"});
  ASSERT_NE(frame, nullptr);
  ui::WxDocuments& documents = *app().documents();
  const std::optional<ui::OpenDocument> made = documents.newHiddenDocument(ui::kProjectTemplate);
  ASSERT_TRUE(made && made->project);
  // Copied while the project is open: after the close the slot number is still needed, and the
  // project it came from may no longer be read.
  const int slot = made->project->slot;
  ASSERT_NE(slot, 0);
  ui::WxProjectDocument* document = documents.documentOfSlot(slot);
  ASSERT_NE(document, nullptr);
  wxWindow* window = document->GetFirstView() ? document->GetFirstView()->GetFrame() : nullptr;
  ASSERT_NE(window, nullptr);
  // Whatever the making queued (a show, an activation) is handled before it is looked at.
  EXPECT_TRUE(settle());
  EXPECT_FALSE(window->IsShown());
  EXPECT_NE(frame->GetActiveChild(), window);
  // Marked as changed on purpose, as an unchanged project would give no reason to ask. The empty
  // list of boxes at the end then shows that the close of a scratch project does not ask even so.
  made->project->setModifiedFlag(true);
  documents.closeDocument(*made->project);
  EXPECT_TRUE(pumpUntil([&] { return documents.documentOfSlot(slot) == nullptr; }));
  // A result other than 0 means the slot is no longer valid, so the store has let go of the
  // project and not just the window.
  EXPECT_NE(app().context()->store().checkSlot(slot), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace zeq::gui_testing
