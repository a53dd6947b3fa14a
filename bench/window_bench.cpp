// The program's windows against the floor of their toolkit, each run as a user meets it:
// the programs are started as processes, and the bare frames beside them
// (window_bench_bare, wx's core and base only) are run in turn with them, so that every
// figure is a ratio of medians taken on the same machine in the same minute.
//
//   BM_StartToMainWindow        start without a file until the main window is mapped,
//                               beside a bare frame                     goal: <= 1.5x
//                               peak memory until then                  goal: <= 1.4x
//   BM_OpenProjectToFilledList  a 4,096-section project from the command line until its
//                               list is drawn filled, beside a bare frame with a
//                               4,096-row list                          goal: <= 1.2x
//                               peak memory until then                  goal: <= 1.3x
//   BM_PointerMovesOverList     CPU per pointer move over that list, beside the bare
//                               list's                                  goal: <= 1.2x
//   BM_DoubleClickToEditor      a double-click on a section of a 4,096-section project
//                               of plain sections until the section editor's window
//                               for it is mapped, the editor already running;
//                               the program waits 250 ms before its first connect by
//                               design: the rest                        goal: < 150 ms
//
// A GTK module (window_probe) loaded into every program started (GTK_MODULES) reports
// the windows mapped, the lists drawn and the pointer motions received, with the time and
// the peak memory of each; the pointer is moved and clicked through the X server's test
// extension, as a user's hand would. Needs a display and an X server with XTest: run it
// as tests/gui/run_under_xvfb.sh build/release/bin/window_bench (ctest -L bench).
// --runs=N sets the pairs taken of each (default 9).

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/project_generator.hpp"

extern char** environ;

namespace {

int runs = 9;
constexpr int kListRows = 4096;
constexpr int kPointerMoves = 100;
constexpr double kConnectWaitMs = 250;
// A program is taken as settled when it has used less than this CPU in the quiet window.
constexpr double kQuietCpuMs = 3;
constexpr int kQuietWindowMs = 300;

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string binFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// ---- What the probe reports ----

struct Event {
  std::string kind;
  pid_t pid = 0;
  long long ns = 0;
  long peakKb = 0;
  std::vector<long> numbers;  // the fields after the peak
  std::string title;          // map: the window's title
};

std::optional<Event> parseEvent(const std::string& line) {
  std::istringstream in(line);
  Event e;
  if (!(in >> e.kind >> e.pid >> e.ns >> e.peakKb)) return std::nullopt;
  const int count = e.kind == "map" ? 5 : e.kind == "list" ? 6 : 1;
  for (int i = 0; i < count; ++i) {
    long n = 0;
    if (!(in >> n)) return std::nullopt;
    e.numbers.push_back(n);
  }
  std::getline(in >> std::ws, e.title);
  return e;
}

class Probe {
 public:
  Probe() {
    char folder[] = "/tmp/window-bench-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    path_ = folder_ + "/probe";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
    }
  }
  ~Probe() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

  // The next event that `match` takes, within `timeoutMs`; the others are kept.
  std::optional<Event> waitFor(const std::function<bool(const Event&)>& match, int timeoutMs) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (match(*it)) {
        Event e = *it;
        kept_.erase(it);
        return e;
      }
    const long long end = nowNs() + static_cast<long long>(timeoutMs) * 1000000LL;
    for (;;) {
      const long long left = (end - nowNs()) / 1000000LL;
      if (left < 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) continue;
      std::optional<Event> e = parseEvent(std::string(buffer, static_cast<std::size_t>(n)));
      if (!e) continue;
      if (match(*e)) return e;
      kept_.push_back(*e);
    }
  }
  // Forgets what came so far.
  void drain() {
    kept_.clear();
    char buffer[4096];
    while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }
  std::vector<Event> kept(const std::function<bool(const Event&)>& match) const {
    std::vector<Event> out;
    for (const Event& e : kept_)
      if (match(e)) out.push_back(e);
    return out;
  }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  std::vector<Event> kept_;
};

// ---- The programs ----

class Child {
 public:
  Child(const Probe& probe, const std::vector<std::string>& args, int minimumRows) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "GTK_MODULES=", 12) != 0 && std::strncmp(*e, "WINDOW_PROBE_", 13) != 0) env.emplace_back(*e);
    env.push_back(std::string("GTK_MODULES=") + WINDOW_PROBE_MODULE);
    env.push_back("WINDOW_PROBE_SOCKET=" + probe.path());
    env.push_back("WINDOW_PROBE_ROWS=" + std::to_string(minimumRows));
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    log_ = probe.folder() + "/child.log";
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    started_ = nowNs();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  long long started() const { return started_; }

  // The CPU the process has used so far, all its threads.
  double cpuMs() const {
    clockid_t clock;
    timespec t{};
    if (pid_ == 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  // Waits until the program has been quiet for a while (or `timeoutMs` has passed).
  bool settle(int timeoutMs = 20000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    double before = cpuMs();
    while (std::chrono::steady_clock::now() < end) {
      sleepMs(kQuietWindowMs);
      const double now = cpuMs();
      if (now - before < kQuietCpuMs) return true;
      before = now;
    }
    return false;
  }
  // Ends it as the session would (SIGTERM), else kills it.
  void end() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return;
      }
      sleepMs(50);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  std::string lastWords() const {
    FILE* f = std::fopen(log_.c_str(), "r");
    if (!f) return {};
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
    std::fclose(f);
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
  }

 private:
  pid_t pid_ = 0;
  long long started_ = 0;
  std::string log_;
};

// ---- The hand on the pointer ----

class Pointer {
 public:
  Pointer() : display_(XOpenDisplay(nullptr)) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  ~Pointer() {
    if (display_) XCloseDisplay(display_);
  }
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  bool ok() const { return display_ != nullptr; }
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }
  void doubleClick() {
    for (int i = 0; i < 2; ++i) {
      XTestFakeButtonEvent(display_, 1, True, CurrentTime);
      XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    XFlush(display_);
  }

 private:
  Display* display_;
};

// ---- The workloads ----

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msBetween(long long from, long long to) { return static_cast<double>(to - from) / 1e6; }

std::string bare() { return binFolder() + "/window_bench_bare"; }
std::string program() { return binFolder() + "/vantorq"; }

struct Shown {
  double ms = 0;
  double peakMb = 0;
};

// Starts `args` and waits for its first normal top-level window to be mapped: the time
// from the start, and the peak memory until then. Empty (and `error` said) when it does
// not come.
std::optional<Shown> startToMainWindow(Probe& probe, const std::vector<std::string>& args, std::string& error) {
  probe.drain();
  Child child(probe, args, kListRows);
  const pid_t pid = child.pid();
  const std::optional<Event> map =
      probe.waitFor([pid](const Event& e) { return e.kind == "map" && e.pid == pid && e.numbers[0] == 0; }, 60000);
  if (!map) {
    error = args[0] + " showed no window: " + child.lastWords();
    return std::nullopt;
  }
  return Shown{msBetween(child.started(), map->ns), static_cast<double>(map->peakKb) / 1024};
}

// A program whose list was drawn holding all its rows.
struct FilledList {
  std::unique_ptr<Child> child;
  double ms = 0;
  double peakMb = 0;
  int rows = 0;
  int x = 0, y = 0, width = 0, height = 0, rowHeight = 0;
};

// Starts `args` and waits until its list has been drawn holding the rows it settles at:
// the first draw with all of them.
std::optional<FilledList> startToFilledList(Probe& probe, const std::vector<std::string>& args, std::string& error) {
  probe.drain();
  FilledList out;
  out.child = std::make_unique<Child>(probe, args, 1);
  const pid_t pid = out.child->pid();
  const auto listOf = [pid](const Event& e) { return e.kind == "list" && e.pid == pid; };
  std::optional<Event> first = probe.waitFor(listOf, 60000);
  if (!first) {
    error = args[0] + " drew no list: " + out.child->lastWords();
    return std::nullopt;
  }
  out.child->settle();
  (void)probe.waitFor([](const Event&) { return false; }, 50);
  Event filled = *first;
  for (const Event& e : probe.kept(listOf))
    if (e.numbers[0] > filled.numbers[0]) filled = e;
  out.ms = msBetween(out.child->started(), filled.ns);
  out.peakMb = static_cast<double>(filled.peakKb) / 1024;
  out.rows = static_cast<int>(filled.numbers[0]);
  out.x = static_cast<int>(filled.numbers[1]);
  out.y = static_cast<int>(filled.numbers[2]);
  out.width = static_cast<int>(filled.numbers[3]);
  out.height = static_cast<int>(filled.numbers[4]);
  out.rowHeight = std::max(1, static_cast<int>(filled.numbers[5]));
  return out;
}

// Moves the pointer over the list kPointerMoves times, each move taken once the program has
// received the one before: the CPU the program used from the first move until it was
// quiet again, per move.
std::optional<double> cpuPerMove(Probe& probe, FilledList& list, Pointer& pointer, std::string& error) {
  Child& child = *list.child;
  const pid_t pid = child.pid();
  long received = 0;
  const auto moveTo = [&](int i) {
    // Down the rows and back, never twice on the same spot.
    const int span = std::max(1, list.height - 10);
    const int x = list.x + 40 + (i % 3) * 7;
    const int y = list.y + 5 + (i * 13) % span;
    pointer.moveTo(x, y);
    const std::optional<Event> motion = probe.waitFor(
        [&](const Event& e) { return e.kind == "motion" && e.pid == pid && e.numbers[0] > received; }, 10000);
    if (!motion) return false;
    received = motion->numbers[0];
    return true;
  };
  // The pointer enters the list first; the moves start from there.
  if (!moveTo(0) || !child.settle()) {
    error = "the pointer did not reach the list";
    return std::nullopt;
  }
  const double before = child.cpuMs();
  for (int i = 1; i <= kPointerMoves; ++i)
    if (!moveTo(i)) {
      error = "a pointer move did not reach the program";
      return std::nullopt;
    }
  child.settle();
  return (child.cpuMs() - before) / kPointerMoves;
}

const zeq::bench::GeneratedProject& listProject() {
  // The project list_refresh_bench refreshes: mixed numbers, structured, retired and
  // external sections, and versions made by check-ins.
  static zeq::bench::GeneratedProject project = [] {
    zeq::bench::ProjectShape shape;
    shape.listMix = true;
    shape.textBytes = 120;
    return zeq::bench::buildOrExit(shape, "window_bench");
  }();
  return project;
}

void fail(benchmark::State& state, const std::string& error) { state.SkipWithError(error.c_str()); }

void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floor, double goal,
            const char* unit) {
  const double a = median(ours), b = median(floor);
  state.counters[std::string("program_") + unit] = a;
  state.counters[std::string("bare_") + unit] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["goal_ratio"] = goal;
}

void reportPeak(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floor,
                double goal) {
  const double a = median(ours), b = median(floor);
  state.counters["program_peak_MB"] = a;
  state.counters["bare_peak_MB"] = b;
  state.counters["peak_ratio"] = b > 0 ? a / b : 0;
  state.counters["goal_peak_ratio"] = goal;
}

void BM_StartToMainWindow(benchmark::State& state) {
  Probe probe;
  std::string error;
  std::vector<double> ours, floor, ourPeak, floorPeak;
  // A first start of each reads its files into the cache and makes the settings.
  for (const auto& args : {std::vector<std::string>{program()}, std::vector<std::string>{bare(), "--frame"}})
    if (!startToMainWindow(probe, args, error)) return fail(state, error);
  for (auto _ : state) {
    const std::optional<Shown> a = startToMainWindow(probe, {bare(), "--frame"}, error);
    const std::optional<Shown> b = a ? startToMainWindow(probe, {program()}, error) : std::nullopt;
    if (!b) return fail(state, error);
    floor.push_back(a->ms);
    floorPeak.push_back(a->peakMb);
    ours.push_back(b->ms);
    ourPeak.push_back(b->peakMb);
    state.SetIterationTime(b->ms / 1e3);
  }
  report(state, ours, floor, 1.5, "ms");
  reportPeak(state, ourPeak, floorPeak, 1.4);
}

void BM_OpenProjectToFilledList(benchmark::State& state) {
  Probe probe;
  std::string error;
  const std::string rows = std::to_string(kListRows);
  const std::string project = listProject().path();
  std::vector<double> ours, floor, ourPeak, floorPeak;
  int shownRows = 0;
  for (const auto& args :
       {std::vector<std::string>{program(), project}, std::vector<std::string>{bare(), "--list", rows}})
    if (!startToFilledList(probe, args, error)) return fail(state, error);
  for (auto _ : state) {
    std::optional<FilledList> a = startToFilledList(probe, {bare(), "--list", rows}, error);
    if (a) a->child->end();
    std::optional<FilledList> b = a ? startToFilledList(probe, {program(), project}, error) : std::nullopt;
    if (!b) return fail(state, error);
    floor.push_back(a->ms);
    floorPeak.push_back(a->peakMb);
    ours.push_back(b->ms);
    ourPeak.push_back(b->peakMb);
    shownRows = b->rows;
    state.SetIterationTime(b->ms / 1e3);
  }
  report(state, ours, floor, 1.2, "ms");
  reportPeak(state, ourPeak, floorPeak, 1.3);
  state.counters["rows"] = shownRows;
}

void BM_PointerMovesOverList(benchmark::State& state) {
  Probe probe;
  Pointer pointer;
  if (!pointer.ok()) return fail(state, "no display with the XTest extension");
  std::string error;
  const std::string rows = std::to_string(kListRows);
  const std::string project = listProject().path();
  std::vector<double> ours, floor;
  for (auto _ : state) {
    std::optional<double> a, b;
    if (std::optional<FilledList> list = startToFilledList(probe, {bare(), "--list", rows}, error))
      a = cpuPerMove(probe, *list, pointer, error);
    if (a)
      if (std::optional<FilledList> list = startToFilledList(probe, {program(), project}, error))
        b = cpuPerMove(probe, *list, pointer, error);
    if (!b) return fail(state, error);
    floor.push_back(*a);
    ours.push_back(*b);
    state.SetIterationTime(*b / 1e3);
  }
  report(state, ours, floor, 1.2, "cpu_ms_per_move");
}

void BM_DoubleClickToEditor(benchmark::State& state) {
  Probe probe;
  Pointer pointer;
  if (!pointer.ok()) return fail(state, "no display with the XTest extension");
  std::string error;
  // 4,096 plain sections of a project of its own (the runs check sections out): every
  // double-click goes to the editor, where a master would ask for its filter first.
  zeq::bench::ProjectShape shape;
  shape.textBytes = 120;
  const zeq::bench::GeneratedProject project = zeq::bench::buildOrExit(shape, "window_bench");
  std::optional<FilledList> list = startToFilledList(probe, {program(), project.path()}, error);
  if (!list) return fail(state, error);
  const pid_t pid = list->child->pid();
  pid_t editor = 0;
  long received = 0;
  int row = 0;
  // A double-click on the next row's section number: the milliseconds until a window of
  // another process (the editor) is mapped.
  const auto openNextRow = [&]() -> std::optional<double> {
    const int x = list->x + 30;
    const int y = list->y + list->rowHeight * row + list->rowHeight / 2;
    ++row;
    if (y >= list->y + list->height) {
      error = "no rows left on the screen";
      return std::nullopt;
    }
    pointer.moveTo(x, y);
    const std::optional<Event> motion = probe.waitFor(
        [&](const Event& e) { return e.kind == "motion" && e.pid == pid && e.numbers[0] > received; }, 10000);
    if (!motion) {
      error = "the pointer did not reach the list";
      return std::nullopt;
    }
    received = motion->numbers[0];
    list->child->settle();
    probe.drain();
    const long long clicked = nowNs();
    pointer.doubleClick();
    const std::optional<Event> map = probe.waitFor(
        [&](const Event& e) { return e.kind == "map" && e.pid != pid && e.numbers[0] == 0 && e.ns > clicked; }, 60000);
    if (!map) {
      error = "no editor window came for row " + std::to_string(row - 1) + "; windows shown:";
      for (const Event& e : probe.kept([](const Event& e) { return e.kind == "map"; }))
        error += " [" + std::to_string(e.pid) + " " + e.title + "]";
      error += "; " + list->child->lastWords();
      return std::nullopt;
    }
    editor = map->pid;
    return msBetween(clicked, map->ns);
  };
  // The first starts the editor.
  const std::optional<double> cold = openNextRow();
  if (!cold) return fail(state, error);
  std::vector<double> ours, floor;
  for (auto _ : state) {
    // The bare frame's start, for scale; its window goes before the double-click.
    const std::optional<Shown> a = startToMainWindow(probe, {bare(), "--frame"}, error);
    const std::optional<double> b = a ? openNextRow() : std::nullopt;
    if (!b) return fail(state, error);
    floor.push_back(a->ms);
    ours.push_back(*b);
    state.SetIterationTime(*b / 1e3);
  }
  list->child->end();
  // The editor ends with its last section; one that stays is ended.
  for (int i = 0; editor != 0 && i < 100 && kill(editor, 0) == 0; ++i) sleepMs(100);
  if (editor != 0 && kill(editor, 0) == 0) kill(editor, SIGTERM);
  state.counters["program_ms"] = median(ours);
  state.counters["beyond_connect_wait_ms"] = median(ours) - kConnectWaitMs;
  state.counters["goal_beyond_ms"] = 150;
  state.counters["editor_cold_start_ms"] = *cold;
  state.counters["bare_frame_start_ms"] = median(floor);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, std::atoi(argv[i] + 7));
      continue;
    }
    rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  // Each takes `runs` pairs, in one iteration each.
  for (auto [name, function] : {std::pair{"BM_StartToMainWindow", &BM_StartToMainWindow},
                                std::pair{"BM_OpenProjectToFilledList", &BM_OpenProjectToFilledList},
                                std::pair{"BM_PointerMovesOverList", &BM_PointerMovesOverList},
                                std::pair{"BM_DoubleClickToEditor", &BM_DoubleClickToEditor}})
    benchmark::RegisterBenchmark(name, function)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
  ::benchmark::Initialize(&count, rest.data());
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
