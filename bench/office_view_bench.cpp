// A Word run's pane from its making to the first paint of its LibreOffice document with
// the page header: the first pane of a run pays LibreOfficeKit's start (the office, in the
// process), the next ones a document loaded into the view the program keeps. Needs a
// display: run it as tests/gui/run_under_xvfb.sh build/bin/office_view_bench.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "app/editing/wx_word_document_pane.hpp"
#include "store/workspace_calls.hpp"
#include "text/word_automation.hpp"

namespace {

class BenchApp final : public wxApp {
 public:
  // Leaves out the base class's OnInit, which would parse the command line: the benchmark's flags
  // are still in it when main calls CallOnInit, and wx would reject them.
  bool OnInit() override { return true; }
};

// Polls `done` from a timer inside an event loop of its own, so that painting and window deletion
// go on meanwhile. A condition that already holds returns at once without a loop; the time limit
// is looked at only on a tick, after `done`, so a condition met on the last tick still counts.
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
  // The period is also the resolution of the measured time: a paint is noticed at the next tick,
  // about 1 ms later at most when the loop is free.
  tick.Start(1);
  loop.Run();
  tick.Stop();
  return held;
}

// The header the program writes, as the run's item records it.
zeq::ui::WordHeaderRecord header() {
  struct Quiet final : zeq::UserNotices {
    void information(int, const std::vector<std::string>&) override {}
    void warning(const std::string&, const std::string&, zeq::NoticeIcon) override {}
    void fileError(const std::string&, int) override {}
  } notices;
  zeq::ui::HeaderRecordingDocument document([] {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    return day;
  });
  zeq::WordAutomation automation(notices);
  // The document must be attached before the header is written, since the record returned below is
  // read from it.
  automation.attachToDocument(&document);
  automation.writePageHeader(zeq::ui::kWordHeaderHeading, zeq::ui::kWordHeaderText, 1);
  return document.record();
}

// The timed part runs from the making of the frame to the first paint that `paintsSinceReady`
// reports.
void paintOnePane(benchmark::State& state, const zeq::ui::WordHeaderRecord& record) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "word run", wxDefaultPosition, wxSize(900, 700));
  auto* pane = new zeq::ui::WxWordDocumentPane(frame, nullptr, {});
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(pane, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  pane->showDocument(record);
  if (pane->road() != zeq::ui::WxWordDocumentPane::Road::embedded)
    state.SkipWithError(
        ("the view is not embedded: " + zeq::ui::WxWordDocumentPane::embeddingUnavailableReason()).c_str());
  else if (!runUntil([&] { return pane->paintsSinceReady() > 0; }, 120000))
    state.SkipWithError("the document was not painted");
  // Closing is kept out of the figure. Destroy only queues a top-level window for deletion at idle
  // time, so the loop runs until the frame is gone and the next pane starts without it.
  state.PauseTiming();
  frame->Destroy();
  runUntil([] { return wxTopLevelWindows.IsEmpty(); }, 10000);
  state.ResumeTiming();
}

void BM_FirstDocumentOfTheRun(benchmark::State& state) {
  const zeq::ui::WordHeaderRecord record = header();
  for (auto _ : state) paintOnePane(state, record);
}
// Registered first and run for one iteration, because a second pane in the same process would no
// longer pay the office's start.
BENCHMARK(BM_FirstDocumentOfTheRun)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DocumentOfANewPane(benchmark::State& state) {
  const zeq::ui::WordHeaderRecord record = header();
  for (auto _ : state) paintOnePane(state, record);
}
BENCHMARK(BM_DocumentOfANewPane)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before wxEntryStart, which otherwise makes an application object itself; wxEntryCleanup
  // deletes this one.
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "office_view_bench: wx cannot start (no display?)\n");
    return 1;
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  zeq::ui::WxWordDocumentPane::endProcessIfOfficeStarted(0);
  return 0;
}
