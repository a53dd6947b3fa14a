// A full refresh of a project's section list and division tree, as every change to the
// project ends with one: the counting pass, the walk that builds every row and tree item,
// the headings, the sort, and the push into the controls.
//   BM_RefreshList   args: by division (0/1), sort column (0 Section, 7 Title: never by
//                    division), tree (0/1)
//                    into sinks that only count, on 4,096 sections of mixed numbers, with
//                    structured, retired and external sections and versions made by
//                    check-ins                                              goal: < 50 ms
//
// The window side, each beside a bare wxDataViewCtrl of 4,096 rows that the benchmark
// makes itself (8 text columns over a virtual model, the toolkit's floor), so that the
// figure is a ratio ("x bare") in one run; the project list is then on a project of 64
// divisions of 64 sections, 4,096 rows as well. These need a display: run the program as
//   tests/gui/run_under_xvfb.sh build/release/bin/list_refresh_bench
//   BM_FillBareList / BM_FillProjectList
//                    the rows handed to the list until the event loop is idle again
//                    (the toolkit's row measuring included): the bare list takes its rows
//                    in one reset of its model, the project list through its filler and
//                    view, as a refresh of the project window fills it     goal: <= 1.2x
//   BM_PointerMoveOverABareList / BM_PointerMoveOverTheProjectList   arg: rows selected
//                    the process's CPU per pointer move over the list (the X server's
//                    own is not counted): a move sent through XTest, until the list had
//                    its motion event and the idle pass after it. The project list is
//                    the program's own, its main window with its menus and toolbar, on
//                    the command line's project                             goal: <= 1.2x
//   BM_ToolbarUpdatePass / BM_MenuUpdatePass   arg: rows selected
//                    one update pass of the main window's toolbar (what every idle pass
//                    does) and of every menu of the project window's bar (what opening
//                    them does), against the CPU of a bare pointer move
// The project is generated once per run, opened and loaded outside the timed part.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/project_window/image_lists.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/wx_icons.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/shell/wx_message_boxes.hpp"
#include "app/workspace.hpp"
#include "bench/counting_sinks.hpp"
#include "bench/project_generator.hpp"
#include "platform/printer/fake_print_destinations.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

constexpr int kBareRows = 4096;

const bench::GeneratedProject& listProject() {
  static bench::GeneratedProject project = [] {
    bench::GeneratedProject p;
    bench::ProjectShape shape;
    shape.listMix = true;
    shape.textBytes = 120;
    std::string step;
    if (int rc = p.build(shape, &step); rc != 0) {
      std::fprintf(stderr, "list_refresh_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return p;
  }();
  return project;
}

// For the window side: 64 divisions of 64 sections, the most a project holds, every one
// of them a row of the list (the mix above lists 3,568: older versions and retired
// sections are not shown), so that the project list has as many rows as the bare one.
const bench::GeneratedProject& windowProject() {
  static bench::GeneratedProject project = [] {
    bench::GeneratedProject p;
    bench::ProjectShape shape;
    shape.textBytes = 120;
    std::string step;
    if (int rc = p.build(shape, &step); rc != 0) {
      std::fprintf(stderr, "list_refresh_bench: generating the project failed in %s, rc=%d\n", step.c_str(), rc);
      std::exit(1);
    }
    return p;
  }();
  return project;
}

using bench::CountingList;
using bench::CountingTree;

struct Frame final : ListFrameHost {
  bool hasWindow() const override { return true; }
  int projectSetting(int index) const override { return index == 1 ? byDivision : index == 2 ? 1 : 0; }
  void setProjectSetting(int, int) override {}
  bool hasListForm() const override { return true; }
  int setCapacityText(int) override { return 0; }
  void showCountText(const std::string&) override {}
  bool hasListPane() const override { return true; }
  void reapplyColumnWidths() override {}
  int byDivision = 0;
};

struct Titles final : DivisionTitleSource {
  void load(std::uint8_t) override {}
  void setCurrentCatalog(int) override {}
  std::string upperTitleOf(std::string_view) override { return "DIVISION TITLE"; }
};

struct SilentNotices final : UserNotices {
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

// The generated project opened in a store of its own, as the list benchmarks read it.
struct OpenedProject {
  explicit OpenedProject(const bench::GeneratedProject& project = listProject()) {
    int rc = store.openProjectFile(project.path(), 1, slot);
    if (rc == 0 || rc == rc::kOpenedReadOnly) rc = store.loadProjectTables(slot);
    if (rc != 0) failure = "opening the project failed, rc=" + std::to_string(rc);
    prefs.setDefaults("/tmp/");
  }
  ~OpenedProject() {
    if (failure.empty()) store.closeProjectDiscarding(slot);
  }
  ZEQPIO store;
  int slot = 0;
  std::string failure;
  SystemPreferences prefs;
};

void BM_RefreshList(benchmark::State& state) {
  const bool byDivision = state.range(0) != 0;
  const int sortColumn = static_cast<int>(state.range(1));
  const bool withTree = state.range(2) != 0;

  OpenedProject project;
  if (!project.failure.empty()) {
    state.SkipWithError(project.failure.c_str());
    return;
  }
  SilentNotices notices;
  Titles titles;
  Frame frame;
  frame.byDivision = byDivision ? 1 : 0;
  CountingList list;
  CountingTree tree;
  ListServices services{&project.store, &project.prefs, &notices, &titles, [] { return std::string("bench on host"); }};
  PFileViewers filler(services, &list, withTree ? &tree : nullptr);
  filler.setFrame(&frame);
  filler.slot = project.slot;

  for (auto _ : state) {
    filler.refreshViewers(1, sortColumn);
    benchmark::DoNotOptimize(list.bytes);
  }
  state.counters["rows"] = list.rows;
  state.counters["tree items"] = static_cast<double>(tree.items);
}

BENCHMARK(BM_RefreshList)
    ->ArgNames({"division", "sort", "tree"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, kTitleColumn, 1})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond);

// ---- The window side ----

bool haveDisplay = false;

bool needDisplay(benchmark::State& state) {
  if (!haveDisplay) state.SkipWithError("no display: run it through tests/gui/run_under_xvfb.sh");
  return haveDisplay;
}

double cpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
// The thread of the event loop alone, without the toolkit's and the browser engine's own.
double mainThreadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

// Runs the event loop until `done` holds at an idle pass (the pass runs to its end) or
// the time is up; whether it held.
bool runUntilIdleWhen(const std::function<bool()>& done, int timeoutMs = 30000) {
  wxGUIEventLoop loop;
  bool held = false;
  const auto onIdle = [&](wxIdleEvent& e) {
    e.Skip();
    if (!held && done()) {
      held = true;
      loop.Exit();
    }
  };
  wxTheApp->Bind(wxEVT_IDLE, onIdle);
  wxTimer backstop;
  backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  backstop.StartOnce(timeoutMs);
  // An idle pass comes only after an event: the loop is woken once.
  wxTheApp->WakeUpIdle();
  loop.Run();
  backstop.Stop();
  wxTheApp->Unbind(wxEVT_IDLE, onIdle);
  return held;
}

bool settle() {
  return runUntilIdleWhen([] { return true; });
}

// The texts of the bare list's rows, made once: a number, a letter, a word, a user, a
// date, pages, a date and a title, as wide as the project list's.
const std::vector<std::array<wxString, kListColumns>>& bareTexts() {
  static const std::vector<std::array<wxString, kListColumns>> rows = [] {
    std::vector<std::array<wxString, kListColumns>> out(kBareRows);
    for (int r = 0; r < kBareRows; ++r)
      out[static_cast<std::size_t>(r)] = {wxString::Format("%02d %02d %02d", r / 64, r % 64, r % 7),
                                          "E",
                                          "Edited",
                                          wxString::Format("%04d", r % 97),
                                          "2024/03/14  10:22:00",
                                          wxString::Format("%d", r % 40),
                                          "2024/03/14",
                                          wxString::Format("Section title number %d of the project", r)};
    return out;
  }();
  return rows;
}

class BareRows final : public wxDataViewVirtualListModel {
 public:
  BareRows() : wxDataViewVirtualListModel(0) {}
  unsigned int GetColumnCount() const override { return kListColumns; }
  wxString GetColumnType(unsigned int) const override { return "string"; }
  void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override {
    value = bareTexts()[row][column];
  }
  bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }
};

// A frame of the main window's size with nothing but a list of eight columns.
struct BareList {
  BareList() {
    frame = new wxFrame(nullptr, wxID_ANY, "bare list", wxPoint(40, 30), wxSize(1100, 700));
    list = new wxDataViewCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxDV_MULTIPLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES);
    rows = new BareRows;
    list->AssociateModel(rows);
    rows->DecRef();
    const int widths[kListColumns] = {90, 24, 70, 50, 140, 50, 80, 500};
    for (unsigned int c = 0; c < kListColumns; ++c)
      list->AppendTextColumn(wxString::Format("Column %u", c), c, wxDATAVIEW_CELL_INERT, widths[c]);
    frame->Show();
  }
  ~BareList() {
    frame->Destroy();
    runUntilIdleWhen([] { return wxTopLevelWindows.IsEmpty(); });
  }
  void fill() { rows->Reset(kBareRows); }
  wxFrame* frame;
  wxDataViewCtrl* list;
  BareRows* rows;
};

// What the bare list's benchmarks measured in this run, for the ratios of the others.
double bareFillMs = 0;
std::map<long, double> bareMoveCpuMs;  // by rows selected

void selectRows(BareList& bare, unsigned int count) {
  wxDataViewItemArray items;
  for (unsigned int r = 0; r < count && r < bare.rows->GetCount(); ++r) items.push_back(bare.rows->GetItem(r));
  bare.list->SetSelections(items);
}

void BM_FillBareList(benchmark::State& state) {
  if (!needDisplay(state)) return;
  BareList bare;
  settle();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bare.rows->Reset(0);
    bare.fill();
    settle();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  bareFillMs = total / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(bare.rows->GetCount());
}
BENCHMARK(BM_FillBareList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillProjectList(benchmark::State& state) {
  if (!needDisplay(state)) return;
  OpenedProject project(windowProject());
  if (!project.failure.empty()) {
    state.SkipWithError(project.failure.c_str());
    return;
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "project list", wxPoint(40, 30), wxSize(1100, 700));
  ImageLst icons;
  icons.loadProjectIcons();
  auto* list = new WxProjectList(frame, wxSize(1100, 700), iconImages(icons, ZEQ_SOURCE_DIR "/resources/icons/"));
  frame->Show();
  SilentNotices notices;
  Titles titles;
  Frame host;
  TransactionRecord transactions;
  {
    ListServices services{&project.store, &project.prefs, &notices, &titles,
                          [] { return std::string("bench on host"); }};
    PFileViewers filler(services, list, nullptr);
    filler.setFrame(&host);
    filler.slot = project.slot;
    Workspace::Parts parts;
    parts.store = &project.store;
    parts.preferences = &project.prefs;
    parts.transactions = &transactions;
    parts.notices = &notices;
    Workspace workspace(std::move(parts));
    ProjectViewPorts ports;
    ports.list = list;
    CVantorqPView view(workspace, ports);
    view.setFiller(&filler);
    // The columns and the first fill, as the window's first update makes them.
    view.onInitialUpdate();
    settle();
    double total = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      filler.refreshViewers(1, 0);
      settle();
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rows"] = list->rowCount();
    if (bareFillMs > 0) state.counters["x bare"] = total / static_cast<double>(state.iterations()) / bareFillMs;
  }
  frame->Destroy();
  runUntilIdleWhen([] { return wxTopLevelWindows.IsEmpty(); });
}
BENCHMARK(BM_FillProjectList)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pointer moves through XTest over a list: down its rows and back, a row's height apart.
class PointerMoves {
 public:
  // `list`: the window whose motion events tell that a move arrived.
  explicit PointerMoves(wxWindow& list) : list_(list) {
    list_.Bind(wxEVT_MOTION, &PointerMoves::onMotion, this);
    const wxRect r = list_.GetScreenRect();
    // Below the header, inside the rows.
    for (int y = r.y + 60; y < r.GetBottom() - 20; y += 17) points_.emplace_back(r.x + r.width / 3, y);
    for (int y = r.GetBottom() - 20; y > r.y + 60; y -= 17) points_.emplace_back(r.x + r.width / 3 + 7, y);
  }
  ~PointerMoves() { list_.Unbind(wxEVT_MOTION, &PointerMoves::onMotion, this); }

  // One move and everything it makes the program do; false when the list never had it.
  bool move() {
    const wxPoint at = points_[next_++ % points_.size()];
    seen_ = false;
    input_.MouseMove(at);
    return runUntilIdleWhen([this] { return seen_; }, 10000);
  }

 private:
  void onMotion(wxMouseEvent& e) {
    e.Skip();
    seen_ = true;
  }
  wxWindow& list_;
  wxUIActionSimulator input_;
  std::vector<wxPoint> points_;
  std::size_t next_ = 0;
  bool seen_ = false;
};

void movePointer(benchmark::State& state, wxWindow& list, double& cpuPerMove) {
  PointerMoves moves(list);
  // The first moves bring the pointer into the window.
  for (int i = 0; i < 5; ++i) moves.move();
  double cpu = 0;
  double mainCpu = 0;
  long idlePasses = 0;
  const auto onIdle = [&](wxIdleEvent& e) {
    e.Skip();
    ++idlePasses;
  };
  wxTheApp->Bind(wxEVT_IDLE, onIdle);
  for (auto _ : state) {
    const double before = processCpuMs();
    const double mainBefore = mainThreadCpuMs();
    if (!moves.move()) {
      state.SkipWithError("the list had no motion event");
      break;
    }
    cpu += processCpuMs() - before;
    mainCpu += mainThreadCpuMs() - mainBefore;
  }
  wxTheApp->Unbind(wxEVT_IDLE, onIdle);
  cpuPerMove = cpu / static_cast<double>(state.iterations());
  state.counters["cpu ms/move"] = cpuPerMove;
  state.counters["main thread"] = mainCpu / static_cast<double>(state.iterations());
  state.counters["idle passes/move"] = static_cast<double>(idlePasses) / static_cast<double>(state.iterations());
}

void BM_PointerMoveOverABareList(benchmark::State& state) {
  if (!needDisplay(state)) return;
  BareList bare;
  bare.fill();
  selectRows(bare, static_cast<unsigned int>(state.range(0)));
  settle();
  movePointer(state, *bare.list, bareMoveCpuMs[state.range(0)]);
}
BENCHMARK(BM_PointerMoveOverABareList)
    ->ArgName("selected")
    ->Arg(1)
    ->Arg(kBareRows)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// ---- The program ----

// Message boxes that nobody answers: the box's text goes to standard error, the answer is
// the one that changes nothing.
class UnansweredBoxes final : public WxMessageBoxes {
 public:
  Answer show(const std::string& text, const std::string&, MessageIcon, Buttons buttons, int) override {
    std::fprintf(stderr, "list_refresh_bench: a message box: %s\n", text.c_str());
    return buttons == Buttons::ok || buttons == Buttons::okCancel ? Answer::ok
           : buttons == Buttons::abortRetryIgnore                 ? Answer::ignore
                                                                  : Answer::no;
  }
  bool promptSave(const std::string&, const std::string&, std::string&) override { return false; }
  bool promptOpen(const std::string&, const std::string&, const PromptStart&, std::string&) override { return false; }
};

// The program's run on a copy of the generated project, from its command line, in a
// main window of 1100 x 700; started at the first benchmark that needs it, ended with
// the process.
class ProgramRun {
 public:
  static ProgramRun& get() {
    static ProgramRun run;
    return run;
  }
  static void end() {
    if (started_) get().stop();
  }
  const std::string& failure() const { return failure_; }
  WxProjectFrame* frame() const { return frame_; }
  WxProjectList* list() const { return frame_ ? frame_->listView()->list() : nullptr; }
  WxMainFrame* main() const { return app().mainFrame(); }
  // The update events that reached the main window so far: its menu items', its tools',
  // and those of any window inside that takes part in the idle passes' updates.
  long updates() const { return updates_; }
  // Selects the first `count` rows as the user's clicks would, the first row the
  // current one.
  void select(int count) {
    WxProjectList& l = *list();
    for (int row = 0; row < l.rowCount(); ++row) l.setRowSelected(row, row < count);
    frame_->listView()->core()->selectRow(0, CVantorqPView::kLeftClick);
    settle();
  }

 private:
  static WxApplication& app() { return static_cast<WxApplication&>(*wxTheApp); }
  ProgramRun() {
    started_ = true;
    folder_ = bench::freshTempFolder("list_refresh_bench-");
    const std::string copy = folder_ + "/Tower.spp";
    std::error_code ec;
    std::filesystem::copy_file(windowProject().path(), copy, ec);
    if (ec) {
      failure_ = "copying the project failed: " + ec.message();
      return;
    }
    WxStartOptions o;
    o.args = {copy};
    o.registryPaths = {folder_ + "/registry", ""};
    o.splash = false;
    o.boxes = &boxes_;
    o.printer = &printer_;
    o.printers = &printers_;
    if (const int status = app().startUp(o); status != 0) {
      failure_ = "the program did not start, status " + std::to_string(status);
      return;
    }
    WxMainFrame* main = app().mainFrame();
    if (!main || !runUntilIdleWhen([&] { return main->IsShownOnScreen(); })) {
      failure_ = "the main window did not show";
      return;
    }
    main->SetSize(40, 30, 1100, 700);
    // Bound for the run: a handler taken off the window while it lives upsets the
    // toolkit's table of handlers when the window closes.
    main->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
      e.Skip();
      ++updates_;
    });
    const bool shown = runUntilIdleWhen([&] {
      frame_ = WxProjectFrame::activeIn(main);
      return frame_ && frame_->listView() && frame_->listView()->list() &&
             frame_->listView()->list()->IsShownOnScreen() && frame_->listView()->list()->rowCount() > 0;
    });
    if (!shown) {
      frame_ = nullptr;
      failure_ = "the project's list did not fill";
    }
  }
  void stop() {
    app().shutDown();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  static inline bool started_ = false;
  std::string folder_;
  std::string failure_;
  UnansweredBoxes boxes_;
  printer::FakePrinterMetrics printer_;
  printer::FakePrintDestinations printers_;
  WxProjectFrame* frame_ = nullptr;
  long updates_ = 0;
};

bool needProgram(benchmark::State& state) {
  if (!needDisplay(state)) return false;
  ProgramRun& run = ProgramRun::get();
  if (!run.failure().empty()) state.SkipWithError(run.failure().c_str());
  return run.failure().empty();
}

void BM_PointerMoveOverTheProjectList(benchmark::State& state) {
  if (!needProgram(state)) return;
  ProgramRun& run = ProgramRun::get();
  run.select(static_cast<int>(state.range(0)));
  double cpu = 0;
  const long updatesBefore = run.updates();
  movePointer(state, *run.list(), cpu);
  state.counters["rows"] = run.list()->rowCount();
  // What the idle passes asked of the main window's update handler (the first moves' too).
  state.counters["updates/move"] =
      static_cast<double>(run.updates() - updatesBefore) / static_cast<double>(state.iterations());
  if (const double bare = bareMoveCpuMs[state.range(0)]; bare > 0) state.counters["x bare"] = cpu / bare;
}
BENCHMARK(BM_PointerMoveOverTheProjectList)
    ->ArgName("selected")
    ->Arg(1)
    ->Arg(kBareRows)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void updatePasses(benchmark::State& state, const std::function<void()>& pass) {
  if (!needProgram(state)) return;
  ProgramRun::get().select(static_cast<int>(state.range(0)));
  const long updatesBefore = ProgramRun::get().updates();
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCpuMs();
    pass();
    cpu += processCpuMs() - before;
  }
  state.counters["updates/pass"] =
      static_cast<double>(ProgramRun::get().updates() - updatesBefore) / static_cast<double>(state.iterations());
  if (const double bare = bareMoveCpuMs[state.range(0)]; bare > 0)
    state.counters["x bare move"] = cpu / static_cast<double>(state.iterations()) / bare;
}

void BM_ToolbarUpdatePass(benchmark::State& state) {
  updatePasses(state, [] {
    if (wxToolBar* bar = ProgramRun::get().main()->GetToolBar()) bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  });
}
BENCHMARK(BM_ToolbarUpdatePass)->ArgName("selected")->Arg(1)->Arg(kBareRows)->Unit(benchmark::kMicrosecond);

void BM_MenuUpdatePass(benchmark::State& state) {
  updatePasses(state, [] {
    WxProjectFrame* frame = ProgramRun::get().frame();
    if (frame->GetMenuBar())
      frame->DoMenuUpdates();
    else
      ProgramRun::get().main()->DoMenuUpdates();
  });
}
BENCHMARK(BM_MenuUpdatePass)->ArgName("selected")->Arg(1)->Arg(kBareRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The program's own application object, which starts no run by itself: the bare lists
  // come first, the program's run when a benchmark needs it.
  // The benchmark's flags are taken out of the command line before wx reads it.
  ::benchmark::Initialize(&argc, argv);
  // wx's assertions would put up a box that nobody answers.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                        const wxString& message) {
    std::fprintf(stderr, "list_refresh_bench: wx assertion at %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
                 function.utf8_str().data(), condition.utf8_str().data(), message.utf8_str().data());
  });
  wxApp::SetInstance(new WxApplication({}, false));
  haveDisplay = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  if (!haveDisplay) std::fprintf(stderr, "list_refresh_bench: no display, the window benchmarks are skipped\n");
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  if (haveDisplay) {
    ProgramRun::end();
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}
