// The editor link against a section editor served in this process over real sockets (a
// server pumped on a thread of its own that answers every transaction done):
//   BM_PokeRoundTrip  one poke, sent and acknowledged
//   BM_EditSetUp      what an editing window waits for before it shows: connect, the
//                     set-up pokes, the page-layout pokes, the four advise starts and
//                     "/FILEOPEN"                                     goal: < 20 ms
// The connect's fixed 250 ms pause before the first try is the link's own and is left
// out (the sleeper does nothing). Each set-up's run is ended outside the timed part.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/dde_client.hpp"
#include "app/editing/editor_link.hpp"
#include "platform/dde/server.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"

namespace {

using namespace zeq;
using namespace zeq::ui;

// A private runtime folder for both sides, removed at exit.
struct Runtime {
  std::string folder;
  Runtime() {
    std::string templ = (std::filesystem::temp_directory_path() / "zeq-dde-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    folder = templ;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~Runtime() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// The editor: every transaction answered done at once.
class Editor {
 public:
  Editor()
      : server_({.onConnect = [](dde::ConversationId, const std::string&) { return true; },
                 .onPoke = [](dde::ConversationId, std::uint32_t, const std::string&,
                              const std::string&) { return dde::Answer::done; },
                 .onExecute = [](dde::ConversationId, std::uint32_t, const std::string&) { return dde::Answer::done; },
                 .onAdviseStart = [](dde::ConversationId, std::uint32_t, const std::string&,
                                     std::uint8_t) { return dde::Answer::done; },
                 .onAdviseStop = [](dde::ConversationId, std::uint32_t,
                                    const std::string&) { return dde::Answer::done; }}) {
    if (server_.listen(kEditorService) != dde::kDone) std::abort();
    thread_ = std::thread([this] {
      while (!stop_) {
        std::vector<pollfd> fds;
        for (int fd : server_.descriptors()) fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 20);
        server_.pump();
      }
    });
  }
  ~Editor() {
    stop_ = true;
    thread_.join();
  }

 private:
  dde::Server server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A project with one section checked out for editing, as a run finds it.
struct Project {
  ZEQPIO store;
  int slot = 0;
  SectionHandle section;
  SystemPreferences prefs;

  explicit Project(const std::string& folder) {
    if (store.createProjectSlot(0, slot, 0, 0, folder + "/Bench.spp", true) != 0) std::abort();
    SectionDescription d;
    d.state = 4;
    section_number::parseNumber(d, "01 10 00");
    d.setTitle("Summary of Work");
    if (store.addSectionWithText(slot, d, "SECTION 01 10 00\r\n1.1 The work.\r\n", section, nullptr, nullptr) != 0)
      std::abort();
    std::string path;
    if (store.extractSectionToTempFile(section, path, 0) != 0) std::abort();
  }
  ~Project() { store.closeAllProjects(); }
};

struct Fixture {
  Runtime runtime;
  Editor editor;
  Project project{runtime.folder};
  TDDEClient client{kEditorService, {}, nullptr};
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

EditorLinkServices services(Fixture& f) {
  return {&f.client, &f.project.store, &f.project.prefs, [](std::chrono::milliseconds) {}};
}

void BM_PokeRoundTrip(benchmark::State& state) {
  Fixture& f = fixture();
  EDIIntrf link(services(f));
  link.setSection(f.project.section, {});
  if (!f.client.addTopic(link.topic) || link.ddeInit() != 0) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    if (!f.client.poke(link.topic, "/RETMOVEWINDOW", "104 223")) state.SkipWithError("poke failed");
  }
  link.ddeTerm();
}
BENCHMARK(BM_PokeRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_EditSetUp(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    EDIIntrf link(services(f));
    link.setSection(f.project.section, {});
    if (!f.client.addTopic(link.topic)) state.SkipWithError("table full");
    if (link.sendCommand("/FILEOPEN", nullptr) != 0) state.SkipWithError("set-up failed");
    state.PauseTiming();
    link.ddeTerm();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditSetUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
