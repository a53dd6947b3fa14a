// The section viewer's page pane from its making to its first page loaded: the first pane
// of a run pays the browser engine's start (its web process), the next ones a new view
// each. A compared page of revision marks is the page. Needs a display: run it as
// tests/gui/run_under_xvfb.sh build/bin/page_pane_bench.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "app/reports/wx_html_form_view.hpp"

namespace {

class BenchApp final : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the event loop until `done` or the time is up.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  wxGUIEventLoop loop;
  bool held = false;
  wxTimer tick;
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    held = done();
    if (held || std::chrono::steady_clock::now() >= end) loop.Exit();
  });
  tick.Start(1);
  loop.Run();
  tick.Stop();
  return held;
}

std::string comparedPage() {
  const std::string path = (std::filesystem::temp_directory_path() / "page_pane_bench.htm").string();
  std::ofstream out(path, std::ios::binary);
  out << "<html><head><meta charset=\"utf-8\"></head><body><table><tr><td>PART 1 GENERAL</td><td>"
         "<strike><font color=\"#800080\">.1 B\xC3\xA9ton coul\xC3\xA9 en place.</font></strike><br>"
         "<font color=\"#006600\"><strong><em>.1 B\xC3\xA9ton coul\xC3\xA9 en place, arm\xC3\xA9.</em></strong></font>"
         "</td></tr></table></body></html>";
  return path;
}

void loadOnePane(benchmark::State& state, const std::string& page) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "page pane", wxDefaultPosition, wxSize(600, 400));
  auto* pane = new zeq::ui::WxPageWindow(frame);
  frame->Show();
  pane->showFile(page);
  if (!runUntil([&] { return pane->pagesLoaded() > 0; }, 60000)) state.SkipWithError("the page did not load");
  state.PauseTiming();
  frame->Destroy();
  runUntil([] { return wxTopLevelWindows.IsEmpty(); }, 10000);
  state.ResumeTiming();
}

void BM_FirstPageOfTheRun(benchmark::State& state) {
  const std::string page = comparedPage();
  for (auto _ : state) loadOnePane(state, page);
}
BENCHMARK(BM_FirstPageOfTheRun)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PageOfANewPane(benchmark::State& state) {
  const std::string page = comparedPage();
  for (auto _ : state) loadOnePane(state, page);
}
BENCHMARK(BM_PageOfANewPane)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "page_pane_bench: wx cannot start (no display?)\n");
    return 1;
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
