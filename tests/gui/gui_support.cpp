/*
 * Drives the program's own application object from inside a test: it starts runs on a scratch
 * registry with recorded boxes, shell and printers, builds project files for them, and then acts
 * on their windows as a user would. Nearly every wait goes through pumpUntil, which runs a nested
 * event loop while it polls a condition, so the program keeps working while a test waits. Files
 * and registry values are prepared before a run starts, while the helpers that reach into the
 * application's context or main window need one already started. Failures are mostly reported
 * without ending the test, so callers still have to check for a null, empty or false result.
 */
#include "tests/gui/gui_support.hpp"

#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/shell/command_router.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/registry/registry.hpp"
#include "store/section_entry.hpp"
#include "tests/store/store_fixture.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/app_context.hpp"
#include "store/settings_store.hpp"
#include "tests/support/files.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <filesystem>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifndef ZEQ_TEST_ARTIFACTS_DIR
// Relative, so without a build setting the pictures land under the directory the tests are run
// from.
#define ZEQ_TEST_ARTIFACTS_DIR "test-artifacts"
#endif

// Handed to the spawned screenshot program, which needs the same DISPLAY as the tests.
extern char** environ;

namespace zeq::gui_testing {

// The unchecked cast holds because the test main installs a WxApplication as wx's instance before
// any test runs.
ui::WxApplication& app() { return static_cast<ui::WxApplication&>(*wxTheApp); }

bool RecordingShell::startedProgramsEnded() const {
  for (pid_t pid : started) {
    // Gone, or a zombie its reaper has not collected yet.
    std::string stat = testing_support::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program name, as in "812 (sh) S 1". The name is in brackets and
    // may itself contain one, hence the search for the last ')', with the state two characters
    // after it. A text without ')' counts as ended.
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z') return false;
  }
  return true;
}

std::vector<int> RecordingShell::helpTopics() const {
  std::vector<int> topics;
  for (const auto& [program, args] : runs) {
    if (program != "xdg-open" || args.size() != 1) continue;
    const std::size_t at = args[0].rfind("#topic-");
    // "#topic-" is 7 characters long, so "...#topic-101" is read from its "101".
    if (at != std::string::npos) topics.push_back(std::atoi(args[0].c_str() + at + 7));
  }
  return topics;
}

// The run gets pointers to the fixture's own members, and a callback that holds `this`. They stay
// valid because the fixture's destructor shuts the run down in its body, before its members are
// destroyed.
ui::WxStartOptions ProgramRun::options(std::vector<std::string> args, bool splash) {
  ui::WxStartOptions o;
  o.args = std::move(args);
  o.registryPaths = {registryFile(), ""};
  o.splash = splash;
  o.boxes = &boxes;
  o.shell = &shell;
  o.printer = &printer;
  o.printers = &printers;
  o.standardError = [this](const std::string& text) { standardError.push_back(text); };
  return o;
}

int ProgramRun::start(std::vector<std::string> args, bool splash) {
  return app().startUp(options(std::move(args), splash));
}

// Opens the file anew instead of asking the running program, so a value the run has not written
// out yet does not show. A missing value and one of another type both come back as an empty
// string.
std::string ProgramRun::storedString(const std::string& key, const std::string& name) const {
  registry::Store store(registryFile(), false);
  std::string message;
  store.load(message);
  const std::optional<registry::Value> value = store.get(key, name);
  return value && value->type == registry::Type::String ? value->text : std::string();
}

namespace {

void storeValue(const std::string& file, const std::string& key, const std::string& name,
                const registry::Value& value) {
  registry::Store store(file, true);
  std::string message;
  store.load(message);
  // A failed assertion leaves this function only: the test is marked as failed, but the caller
  // goes on.
  ASSERT_EQ(store.set(key, name, value), 0);
}

}  // namespace

void ProgramRun::storeBefore(const std::string& key, const std::string& name, const std::string& text) {
  registry::Value value;
  value.text = text;
  storeValue(registryFile(), key, name, value);
}

void ProgramRun::storeBefore(const std::string& key, const std::string& name, std::uint32_t dword) {
  registry::Value value;
  value.type = registry::Type::Dword;
  value.dword = dword;
  storeValue(registryFile(), key, name, value);
}

// Uses a store of its own, apart from the application's, and closes the project before returning,
// so that a run opens it from the disk. If creation fails, `slot` stays 0 and nothing is filled
// in, but the path is still returned with the failures recorded.
std::string ProgramRun::makeProject(const std::string& name, std::uint8_t readOnly, std::int32_t kind,
                                    const std::function<void(ZEQPIO&, int)>& fill) {
  const std::string path = scratch / name;
  ZEQPIO store;
  int slot = 0;
  EXPECT_EQ(store.createProjectSlot(kind, slot, 0, 0, path, true), 0);
  if (slot != 0 && readOnly != 0) {
    store.slot(slot).header->readOnly = readOnly;
    store.slot(slot).headerDirty = 1;
    store.slot(slot).writeAllowed = 1;  // else the closing commit would not write it
  }
  if (slot != 0 && fill) fill(store, slot);
  EXPECT_EQ(store.closeProject(slot), 0);
  return path;
}

ui::WxProjectFrame* ProgramRun::startInProjectWindow(std::vector<std::string> args) {
  if (start(std::move(args)) != 0) return nullptr;
  ui::WxMainFrame* main = app().mainFrame();
  if (!main) return nullptr;
  EXPECT_TRUE(pumpUntil([&] { return main->IsShownOnScreen(); }));
  // A fixed place and size keep pointer positions and screenshots comparable between runs.
  main->SetSize(40, 30, 1100, 700);
  ui::WxProjectFrame* frame = nullptr;
  EXPECT_TRUE(pumpUntil([&] {
    frame = ui::WxProjectFrame::activeIn(main);
    // The tab's window takes its size from the main window some time after the resize; a client
    // width over 600 shows that layout has reached it. On a timeout the frame found last is
    // returned, with a failure recorded.
    return frame && frame->IsShownOnScreen() && frame->GetClientSize().x > 600 && isFrontProjectWindow(*frame);
  }));
  return frame;
}

bool isFrontProjectWindow(ui::WxProjectFrame& frame) {
  ui::WxProjectListView* view = frame.listView();
  ui::CVantorqPView* core = view ? view->core() : nullptr;
  // The main window shows the active tab's menus at its next idle time.
  wxMenuBar* menus = frame.GetMenuBar();
  // Being the active tab is not enough: commands must already go to this view, or a test's menu
  // command would reach another target. A frame without a menu bar passes the menu check.
  return ui::WxProjectFrame::activeIn(app().mainFrame()) == &frame && view->list()->IsShownOnScreen() && core &&
         app().router()->target(ui::CommandRouter::Level::view) == &core->commands &&
         (!menus || (menus->IsShown() && menus->GetFrame() == &frame));
}

// Registering makes wx call Enter for every modal dialog from now on. The one-shot minute runs
// from here, not from a dialog's opening, so keep the object's scope close to the action that
// opens the dialog.
WhenModal::WhenModal(std::function<void(wxDialog*)> steps) : steps_(std::move(steps)) {
  Register();
  backstop_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    ADD_FAILURE() << "a dialog was still open";
    if (current_) current_->EndModal(wxID_CANCEL);
  });
  backstop_.StartOnce(60000);
}

WhenModal::~WhenModal() {
  backstop_.Stop();
  Unregister();
}

int WhenModal::Enter(wxDialog* dialog) {
  current_ = dialog;
  if (steps_ && !ran_) {
    ran_ = true;
    // Enter is called before the dialog is shown, so the steps are queued and run in the dialog's
    // own loop. `ran_` is set before that, so a second dialog opened by the steps does not start
    // them again; it therefore means queued, not finished. This object must outlive the queued
    // call.
    wxTheApp->CallAfter([this, dialog] { steps_(dialog); });
  }
  // wxID_NONE lets the dialog open; any other value would become ShowModal's result without
  // showing it.
  return wxID_NONE;
}

// A condition that already holds returns at once, without running any events. Otherwise it is
// checked about every 10 ms from a timer handler inside the loop, and once more at the tick that
// passes the deadline, so one that comes true just then still counts. Calls may nest, since each
// has its own loop and timer.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // An event loop of its own, not a yield: only a loop runs the toolkit's layout and
  // drawing passes, which the controls' column widths and moved panes wait for.
  wxGUIEventLoop loop;
  bool held = false;
  wxTimer tick;
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    held = done();
    if (held || std::chrono::steady_clock::now() >= end) loop.Exit();
  });
  tick.Start(10);
  loop.Run();
  tick.Stop();
  return held;
}

void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

std::string artifactsFolder() {
  std::error_code ec;
  // The error code overload keeps a failure from throwing; the folder's name is returned
  // regardless, and the trouble shows when the picture cannot be written.
  std::filesystem::create_directories(ZEQ_TEST_ARTIFACTS_DIR, ec);
  return ZEQ_TEST_ARTIFACTS_DIR;
}

namespace {

// Runs ImageMagick's import on the server's screen: wx's screen device keeps the pixels of
// its first look, and a window's device on GTK covers its client area only (no menus, no
// bars), so shots are taken from the X server itself. The event loop runs meanwhile.
std::string importScreen(const std::string& name, const std::vector<std::string>& extra, bool whenDrawn = true) {
  // The picture is of the windows as drawn after the test's last change.
  if (whenDrawn) {
    EXPECT_TRUE(drawn()) << name;
  }
  const std::string path = artifactsFolder() + "/" + name + ".png";
  std::vector<std::string> args{"import", "-window", "root"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so they are taken only after its last push_back,
  // which could have moved them. The closing null ends the list for the spawned program.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  // WNOHANG makes each check return at once, so the windows go on being served while the picture
  // is taken. After 30 seconds the program is killed and then waited for, which leaves no zombie
  // behind.
  if (!pumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30000)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return {};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return path;
}

std::string windowShot(wxWindow* window, const std::string& name, bool whenDrawn) {
  if (!window) return {};
  window->Update();
  // Cut out of the whole screen: a window of 1100 by 700 at 40, 30 gives "1100x700+40+30".
  // Whatever covers the window is therefore in the picture too, and "+repage" drops the offset the
  // crop would leave in the file.
  const wxRect place = window->GetScreenRect();
  if (place.width <= 0 || place.height <= 0) return {};
  return importScreen(
      name,
      {"-crop", wxString::Format("%dx%d+%d+%d", place.width, place.height, place.x, place.y).ToStdString(), "+repage"},
      whenDrawn);
}

}  // namespace

std::string saveWindowShot(wxWindow* window, const std::string& name) { return windowShot(window, name, true); }

std::string saveWindowShotAsIs(wxWindow* window, const std::string& name) { return windowShot(window, name, false); }

std::string saveScreenShot(const std::string& name) { return importScreen(name, {}); }

// Call it after the run has started, since it changes the settings of the live context. The
// script's `exec` keeps the editor in the script's own process instead of a child. `options` goes
// in unquoted, so the shell splits it into words, while "$@" passes on the program's arguments
// whole, spaces included.
void ProgramRun::useStandInEditor(const std::string& options) {
  const std::string wrapper = scratch / "section-editor";
  testing_support::writeFile(wrapper,
                             std::string("#!/bin/sh\nexec '") + ZEQ_SECTION_EDITOR_PATH + "' " + options + " \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  app().context()->sysio()->prefs.SectionEditorProgram.assign(wrapper);
  // From here on the help's opener is really started too, not just recorded.
  shell.startPrograms = true;
}

std::string ProgramRun::makeNativeProject(const std::string& name) {
  return makeProject(name, 0, 0, [](ZEQPIO& store, int slot) {
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                                       "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n", h,
                                       nullptr, nullptr),
              0);
  });
}

// The event is sent straight to the control, without pointer or focus, and whether the control is
// enabled is not checked. Being a command event it goes on to the parents, so handlers bound on
// the dialog get it. `type` has to be the one the control's handler listens for.
void click(wxWindow* dialog, int id, wxEventType type) {
  wxWindow* w = dialog->FindWindow(id);
  ASSERT_NE(w, nullptr) << id;
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) r->SetValue(true);
  wxCommandEvent e(type, id);
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
}

namespace {

// Drops the shortcut as well as the mnemonic: "&Open\tCtrl+O" becomes "Open".
std::string menuLabel(const wxString& s) { return std::string(wxMenuItem::GetLabelText(s).utf8_str().data()); }

}  // namespace

std::vector<std::string> menuPath(wxWindow& frame, int command) {
  auto* window = dynamic_cast<wxFrame*>(&frame);
  ui::WxMainFrame* main = app().mainFrame();
  wxMenuBar* bar = window ? window->GetMenuBar() : nullptr;
  if (!bar || !main) return {};
  wxMenu* menu = nullptr;
  wxMenuItem* item = bar->FindItem(main->windowIdOf(command), &menu);
  if (!item || !menu) return {};
  std::vector<std::string> path = {menuLabel(item->GetItemLabel())};
  // Climbs from the item's menu to the top, putting each label in front: {"Item"}, then
  // {"Submenu", "Item"}, then {"Menu", "Submenu", "Item"}. A menu does not know its own label, so
  // it is looked up in its parent's items or, at the top, in the bar.
  for (wxMenu* m = menu; m; m = m->GetParent()) {
    if (wxMenu* parent = m->GetParent()) {
      for (wxMenuItem* i : parent->GetMenuItems())
        if (i->GetSubMenu() == m) path.insert(path.begin(), menuLabel(i->GetItemLabel()));
      continue;
    }
    for (size_t k = 0; k < bar->GetMenuCount(); ++k)
      if (bar->GetMenu(k) == m) path.insert(path.begin(), menuLabel(bar->GetMenuLabel(k)));
  }
  return path;
}

bool runFromMenu(wxWindow& frame, int command, const std::vector<std::string>& expectedPath) {
  auto* window = dynamic_cast<wxFrame*>(&frame);
  ui::WxMainFrame* main = app().mainFrame();
  wxMenuBar* bar = window ? window->GetMenuBar() : nullptr;
  if (!bar || !main) {
    ADD_FAILURE() << "no menu bar";
    return false;
  }
  // Runs the update handlers now; otherwise the enabled state checked below could be that of an
  // earlier moment.
  bar->UpdateMenus();
  const int id = main->windowIdOf(command);
  wxMenuItem* item = bar->FindItem(id);
  if (!item) {
    ADD_FAILURE() << "no item for command " << command;
    return false;
  }
  const std::vector<std::string> path = menuPath(frame, command);
  if (path != expectedPath) {
    ADD_FAILURE() << "command " << command << " is at " << ::testing::PrintToString(path) << ", not "
                  << ::testing::PrintToString(expectedPath);
    return false;
  }
  if (!item->IsEnabled()) {
    ADD_FAILURE() << "command " << command << " is greyed";
    return false;
  }
  wxCommandEvent click(wxEVT_MENU, id);
  // Sent to the main window, not to `frame`, whose menu bar was only used to find the item.
  main->ProcessWindowEvent(click);
  return true;
}

int listRowOf(ui::WxProjectList& list, const std::string& number) {
  for (int row = 0; row < list.rowCount(); ++row) {
    const std::string shown(list.shownText(row, ui::kSectionColumn).utf8_str().data());
    const std::size_t start = shown.find_first_not_of(' ');
    // Only leading spaces are skipped: "  05 12 00" matches "05 12 00", but trailing text would
    // not. The first match wins, and a blank row never matches.
    if (start != std::string::npos && shown.substr(start) == number) return row;
  }
  return -1;
}

namespace {

// Puts the pointer over the row where the list shows it, once it shows it there: a list
// just shown, refilled or brought to the front lays its rows out in its own time.
void pointAtListRow(wxUIActionSimulator& input, ui::WxProjectList& list, int row) {
  EXPECT_TRUE(drawn());
  wxPoint at;
  // The row's rectangle is read again at each check, as it may still be moving; `at` keeps the
  // last one. The point is 30 pixels in and at half height: a row at 100, 200 of height 20 gives
  // 130, 210.
  EXPECT_TRUE(pumpUntil([&] {
    const wxRect r = list.rowScreenRect(row);
    at = wxPoint(r.x + 30, r.y + r.height / 2);
    return list.IsShownOnScreen() && r.height > 0 && list.GetScreenRect().Contains(at);
  })) << "row "
      << row << " of " << list.rowCount() << " is not on the screen";
  EXPECT_TRUE(movePointer(input, list, at)) << "the pointer did not get over row " << row;
}

}  // namespace

void doubleClickListRow(wxUIActionSimulator& input, ui::WxProjectList& list, int row) {
  // The simulated click lands wherever the pointer is, so the pointer has to be moved first.
  pointAtListRow(input, list, row);
  input.MouseDblClick();
}

void clickListRow(wxUIActionSimulator& input, ui::WxProjectList& list, int row) {
  pointAtListRow(input, list, row);
  input.MouseClick();
}

std::vector<std::string> editingRunFiles() {
  std::string folder;
  std::vector<std::string> out;
  if (files::privateTempFolder(folder) != 0) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind from position 0 can only match at the start, so this tests for a prefix. The names
    // come in the directory's own order, which is unspecified: sort them before comparing lists.
    if (name.rfind("XKB", 0) == 0 || name.rfind("ZEQ", 0) == 0) out.push_back(name);
  }
  return out;
}

}  // namespace zeq::gui_testing
