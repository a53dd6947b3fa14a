// The program told to end (SIGTERM, a session that ends without asking) while a dialog is
// open: each dialog ends as if cancelled, innermost first, and only then does the main
// window close, committing each project as the end without a dialog does. The dialogs are the toolkit's real ones (GTK's
// message box, its file chooser and the chooser's own question, a dialog of the program).

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/shell/application.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using zeq::testing::sectionsOnDisk;

// The run's message boxes as the toolkit shows them; the texts are kept.
class ShownBoxes final : public ui::WxMessageBoxes {
 public:
  Answer show(const std::string& text, const std::string& caption, MessageIcon icon, Buttons buttons,
              int defaultButton) override {
    shown.push_back(text);
    return WxMessageBoxes::show(text, caption, icon, buttons, defaultButton);
  }
  std::vector<std::string> shown;
};

// What happens once the n-th dialog's loop runs.
enum class Step {
  signal,        // SIGTERM
  endSession,    // the session ends without letting the program refuse
  openBox,       // a message box over it
  acceptAndAsk,  // the file chooser accepts its name, and GTK asks before replacing
};

// Runs each dialog's step once its loop runs; the dialogs that entered are counted. A
// dialog still open after a minute is ended, with a failure, so that no test waits for a
// user.
class DialogSteps final : public wxModalDialogHook {
 public:
  DialogSteps(std::vector<Step> steps, ShownBoxes& boxes) : steps_(std::move(steps)), boxes_(boxes) {
    Register();
    backstop_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      ADD_FAILURE() << "a dialog was still open";
      for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if ((*it)->IsModal())
          (*it)->EndModal(wxID_CANCEL);
        else if (GtkWidget* w = static_cast<GtkWidget*>((*it)->GetHandle()); w && GTK_IS_DIALOG(w))
          gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
      }
    });
    backstop_.StartOnce(60000);
    grabPoll_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      GtkWidget* grab = gtk_grab_get_current();
      if (!grab || !grabbed_(grab)) return;
      grabPoll_.Stop();
      signalledOnGrab = true;
      ::raise(SIGTERM);
    });
  }
  // GTK's own loops (its questions, a popped-up menu) have no wx hook: SIGTERM goes once the
  // widget holding GTK's grab is one `grabbed` takes.
  void signalWhenGrabbed(std::function<bool(GtkWidget*)> grabbed) {
    grabbed_ = std::move(grabbed);
    grabPoll_.Start(10);
  }
  ~DialogSteps() override {
    backstop_.Stop();
    grabPoll_.Stop();
    Unregister();
  }
  int entered = 0;
  bool boxReturned = false;
  bool signalledOnGrab = false;
  // The order in which the dialogs' loops ended, by entry number.
  std::vector<int> ended;

 protected:
  int Enter(wxDialog* dialog) override {
    // wx's file chooser enters twice, as itself and as the dialog it is.
    open_.push_back(dialog);
    for (std::size_t i = 0; i + 1 < open_.size(); ++i)
      if (open_[i] == dialog) {
        numbers_.push_back(numbers_[i]);
        return wxID_NONE;
      }
    const int number = ++entered;
    numbers_.push_back(number);
    if (static_cast<std::size_t>(number) > steps_.size()) return wxID_NONE;
    const Step step = steps_[number - 1];
    wxTheApp->CallAfter([this, step, dialog] {
      switch (step) {
        case Step::signal: ::raise(SIGTERM); break;
        case Step::endSession: {
          wxCloseEvent end(wxEVT_END_SESSION);
          end.SetCanVeto(false);
          app().ProcessEvent(end);
          break;
        }
        case Step::openBox:
          boxes_.show("A question over the dialog", "", MessageIcon::Question, ui::DialogShower::Buttons::yesNo, 1);
          boxReturned = true;
          break;
        case Step::acceptAndAsk:
          gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), GTK_RESPONSE_ACCEPT);
          signalWhenGrabbed([](GtkWidget* grab) { return GTK_IS_MESSAGE_DIALOG(gtk_widget_get_toplevel(grab)); });
          break;
      }
    });
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    for (std::size_t i = open_.size(); i-- > 0;)
      if (open_[i] == dialog) {
        const int number = numbers_[i];
        open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
        numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(i));
        if (std::find(open_.begin(), open_.end(), dialog) == open_.end()) ended.push_back(number);
        break;
      }
  }

 private:
  std::vector<Step> steps_;
  ShownBoxes& boxes_;
  std::vector<wxDialog*> open_;
  std::vector<int> numbers_;
  std::function<bool(GtkWidget*)> grabbed_;
  wxTimer backstop_;
  wxTimer grabPoll_;
};

class EndingOnASignal : public ProgramRun {
 protected:
  std::vector<ui::WxProjectDocument*> documents() { return app().documents()->projectDocuments(); }
  int startWithShownBoxes(const std::string& path) {
    ui::WxStartOptions o = options({"-e", path}, false);
    o.boxes = &shown;
    return app().startUp(o);
  }
  void addSection() {
    ASSERT_EQ(documents().size(), 1u);
    SectionDescription d;
    section_number::parseNumber(d, "011000");
    d.setTitle("Summary of work");
    SectionHandle h;
    ASSERT_EQ(app().context()->store().addSectionWithText(documents()[0]->controller().slot, d, "text\r\n", h, nullptr,
                                                          nullptr),
              0);
  }
  ShownBoxes shown;
};

struct Opening {
  const char* name;
  // Opens the dialogs over a run of the project (the garbage file is one to open).
  std::function<void(const std::string& garbage)> open;
  std::vector<Step> steps;
  // SIGTERM goes once a menu is popped up, with no dialog.
  bool onMenu;
  // The order in which the wx dialogs' loops must end, by entry number.
  std::vector<int> ended;
};

TEST_F(EndingOnASignal, EndsEveryDialogInnermostFirstThenCommitsAndCloses) {
  const std::vector<Opening> openings{
      {"a message box (a file that is no project)",
       [](const std::string& garbage) { EXPECT_FALSE(app().core()->openDocumentFile(garbage)); },
       {Step::signal},
       false,
       {1}},
      {"a message box, the session ending",
       [](const std::string& garbage) { EXPECT_FALSE(app().core()->openDocumentFile(garbage)); },
       {Step::endSession},
       false,
       {1}},
      {"the question before closing the project, which Cancel keeps open",
       [](const std::string&) { app().router()->run(cmd::kFileClose); },
       {Step::signal},
       false,
       {1}},
      {"the open prompt", [](const std::string&) { app().router()->run(cmd::kFileOpen); }, {Step::signal}, false, {1}},
      {"a dialog of the program's own",
       [](const std::string&) { app().router()->run(cmd::kAbout); },
       {Step::signal},
       false,
       {1}},
      {"a message box over a dialog",
       [](const std::string&) { app().router()->run(cmd::kAbout); },
       {Step::openBox, Step::signal},
       false,
       {2, 1}},
      {"the file chooser's question before replacing the project",
       [](const std::string&) { app().router()->run(cmd::kFileSaveAs); },
       {Step::acceptAndAsk},
       false,
       {1}},
      {"a popped-up menu",
       [](const std::string&) {
         wxMenu menu;
         menu.Append(wxID_ANY, "Item");
         app().mainFrame()->PopupMenu(&menu);
       },
       {},
       true,
       {}},
  };
  const std::string garbage = scratch / "minutes.spp";
  testing_support::writeFile(garbage, std::string(3000, '\x9c'));
  for (const Opening& c : openings) {
    SCOPED_TRACE(c.name);
    const std::string path = makeProject("harbour.spp");
    shown.shown.clear();
    ASSERT_EQ(startWithShownBoxes(path), 0);
    ASSERT_TRUE(pumpUntil([] { return app().mainFrame() && app().mainFrame()->IsShownOnScreen(); }));
    ASSERT_TRUE(pumpUntil([] {
      ui::WxProjectFrame* frame = ui::WxProjectFrame::activeIn(app().mainFrame());
      return frame && isFrontProjectWindow(*frame);
    }));
    addSection();

    DialogSteps steps(c.steps, shown);
    if (c.onMenu) steps.signalWhenGrabbed([](GtkWidget* grab) { return GTK_IS_MENU_SHELL(grab); });
    bool returned = false;
    wxTheApp->CallAfter([&] {
      c.open(garbage);
      returned = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return returned && (documents().empty() || documents()[0]->closed()); }, 60000));
    EXPECT_EQ(steps.entered, static_cast<int>(c.ended.size()));
    EXPECT_EQ(steps.ended, c.ended);
    EXPECT_EQ(steps.boxReturned, !c.steps.empty() && c.steps.front() == Step::openBox);
    EXPECT_EQ(steps.signalledOnGrab, c.onMenu || (!c.steps.empty() && c.steps.front() == Step::acceptAndAsk));
    app().shutDown();
    // What the end without a dialog keeps: the change, committed.
    EXPECT_EQ(sectionsOnDisk(path), 1);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace zeq::gui_testing
