// The master content installer's run over a generated master project: 500 structured
// master sections in two division groups, 100 plain sections and 50 removal sections,
// installed in the structured, Word and native formats (the converter left out) into a
// temporary folder.
//   BM_InstallMasterContent                     goal: < 20 ms per written file (release)
// The project is built once; each iteration installs into a fresh folder. The "per_file"
// counter is seconds per written file.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/sgml_master_gen.hpp"
#include "dialogs/content_installer/installer_core.hpp"
#include "platform/environment/environment.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "text/rtf_writer.hpp"

namespace {

using namespace zeq;

// Together 650 sections, numbered without a gap: masters 10000 to 10499, plain ones 10500 to
// 10599, removals 10600 to 10649.
constexpr int kMasters = 500;
constexpr int kPlain = 100;
constexpr int kRemovals = 50;

// Drops every notice, so nothing the store, the settings or the installer reports through it
// interrupts the run or prints into the results.
class QuietNotices final : public UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

// The number field takes exactly five characters, copied without the terminating null, so i must
// stay below 90000. All entries share one fixed source date, which keeps the generated project the
// same from run to run.
SectionDescription entry(int i, std::int32_t kind, std::int32_t type, std::int32_t state) {
  SectionDescription d;
  char number[8];
  std::snprintf(number, sizeof number, "%05d", 10000 + i);
  std::memcpy(d.number.data(), number, 5);
  d.kind = kind;
  d.type = type;
  d.state = state;
  d.source.set(2006, 1, 2, 3, 4, 5);
  return d;
}

void BM_InstallMasterContent(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "zeq-installer-bench-XXXXXX").string();
  // mkdtemp writes the unique name into the string itself, so every path built from folder below
  // lies inside the new directory and goes with it at the end.
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("mkdtemp");
    return;
  }
  QuietNotices notices;
  AppContext ctx;
  ctx.setNotices(&notices);
  ctx.setRtfWriter(&sectionRtfWriter());
  registry::Store registry(folder + "/registry.json", true);
  SYSIO sysio(registry, nullptr, notices, environment::systemEnvironment());
  sysio.prefs.programFilesFolder.assign(folder);
  ZEQPIO& store = ctx.store();
  int slot = 0;
  store.createProjectSlot(0, slot, 0, 0, folder + "/master.spp", true);
  store.slot(slot).header->kind = ProjectHeader::kInstallerKind;
  bench::MasterShape shape;
  shape.sections = kMasters;
  for (int i = 0; i < kMasters; ++i) {
    SectionDescription d = entry(i, 0, texttype::kStructured, 0);
    d.mustHave = 1;
    // Odd masters get bit 3 (0x40000008) and even ones bit 25 (0x42000000), which splits the 500
    // into two groups of 250.
    d.int52 = static_cast<std::int32_t>(0x40000000u | (i % 2 ? 1u << 3 : 1u << 25));
    SectionHandle h;
    store.addSectionWithText(slot, d, bench::generateSectionFile(shape, i), h, nullptr, nullptr);
  }
  for (int i = 0; i < kPlain + kRemovals; ++i) {
    SectionDescription d = entry(kMasters + i, 3, texttype::kExternalFile, state::kExternal);
    // The first 100 passes make plain sections, the last 50 removals. The two differ in marks, and
    // only removals set int52, with the same bits as the odd masters.
    const bool removal = i >= kPlain;
    d.marks = removal ? 0x40 : 0x20;
    d.flagBits = d.flagValues = 0x08;
    d.exportKeepFolder = 0x10 | 0x40;
    if (removal) d.int52 = static_cast<std::int32_t>(0x40000000u | (1u << 3));
    const std::string name = "plain" + std::to_string(i) + ".txt";
    SectionHandle h;
    store.addSectionWithText(slot, d, "plain section " + std::to_string(i) + "\r\n", h, &name, nullptr);
  }
  strings::StringBundle strings;
  ui::InstallerServices services;
  services.store = &store;
  services.settings = &sysio;
  services.notices = &notices;
  services.strings = &strings;
  // Nothing here creates this file in the fresh folder, so the path leads to no converter.
  services.converterPath = folder + "/no-converter";
  // Waits the installer asks for through this hook return at once and add nothing to the measured
  // time.
  services.sleep = [](std::chrono::milliseconds) {};
  int written = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new installer for each pass, since its counts are added to the total after the run.
    // Folders and ticks are set after onInitDialog, so the run starts with the values given here.
    ui::AutostartInstaller installer(slot, services);
    installer.onInitDialog();
    // The run number keeps passes apart: the first writes under out0/, with en0/, fr0/, en1/ and
    // so on below it, so no pass meets files left by another.
    const std::string out = folder + "/out" + std::to_string(run++) + "/";
    for (int f = 0; f < ui::kFormatCount; ++f) {
      installer.englishFolders[f] = out + "en" + std::to_string(f) + "/";
      installer.frenchFolders[f] = out + "fr" + std::to_string(f) + "/";
    }
    // The third format stays off although its folders are named above.
    installer.checked = {true, true, false, true};
    state.ResumeTiming();
    installer.installMasterContent();
    const ui::InstallCounts& c = installer.counts;
    // Files written in all four formats plus the installed plain sections; removals are not added.
    written += c.written[0] + c.written[1] + c.written[2] + c.written[3] + c.plainInstalled;
  }
  state.counters["written"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  // A rate inverted gives seconds per file: 1500 files in 3 seconds would show as 0.002, printed
  // as 2m.
  state.counters["per_file"] = benchmark::Counter(written, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::error_code ignored;
  // The error_code overload does not throw on a file system error, so a failed clean-up cannot end
  // the benchmark.
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_InstallMasterContent)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
