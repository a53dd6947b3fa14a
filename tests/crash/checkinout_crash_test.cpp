// A section checked out to a data file, edited, checked in and committed, with the writer
// (or zeqtool project checkin) killed at each I/O point of the whole run: the reopened
// project holds exactly the state before the check-out or exactly the committed check-in,
// never a part of one.

#include "tests/crash/crash_support.hpp"

namespace zeq::crashtest {
namespace {

// Division 1 full: the checked-in section opens division 2, so the commit rewrites the
// old entry in division 1, the first division's link and the new block.
constexpr int kSeedSections = 64;

// What a reopened project shows of the check-in.
struct State {
  Contents contents;
  bool oldStamped = false;      // the superseded section carries its edit stamp
  std::uint16_t linkWord = 0;   // of the checked-in section; 0 while there is none
  std::uint16_t successor = 0;  // the old section's first successor after the load
  friend bool operator==(const State&, const State&) = default;
};

std::string describe(const State& s) {
  return crashtest::describe(s.contents) + "; old stamped " + std::to_string(s.oldStamped) + ", link word " +
         std::to_string(s.linkWord) + ", successor " + std::to_string(s.successor);
}

struct Observed {
  ReadBack read;
  State state;
};

// Opens (restoring a hot journal) and loads; closes without commit.
Observed observe(const std::string& path, int mode, Position old, Position fresh) {
  Observed o;
  ZEQPIO store;
  int slot = 0;
  o.read.openRc = store.openProjectFile(path, mode, slot);
  if (slot == 0) return o;
  o.read.journalAfterOpen = exists(ZEQPIO::journalPath(path));
  o.read.loadRc = store.loadProjectTables(slot);
  if (store.checkSlot(slot) != 0) return o;
  collect(store, slot, o.read);
  o.state.contents = o.read.contents;
  const DivisionTable& t = *store.slot(slot).divisions;
  auto held = [&](Position p) { return p.first <= t.count && p.second <= t.records[p.first - 1]->count; };
  if (held(old)) {
    SectionHandle h = SectionHandle::make(slot, old.first, old.second);
    o.state.oldStamped = store.getSectionRecord(h)->edit.isSet();
    o.state.successor = store.sideTable(h).firstSuccessor[h.section() - 1];
  }
  if (held(fresh))
    o.state.linkWord = store.getSectionRecord(SectionHandle::make(slot, fresh.first, fresh.second))->linkWord;
  store.closeProjectDiscarding(slot);
  return o;
}

Position parsePosition(const std::string& text) {
  Position p{0, 0};
  std::sscanf(text.c_str(), "%d.%d", &p.first, &p.second);
  return p;
}

std::uint16_t positionCode(Position p) { return SectionHandle::make(1, p.first, p.second).position(); }

struct Case {
  const char* name;
  const char* commit;  // the writer's --commit
  bool torn;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class CheckInOutCrashTest : public ::testing::TestWithParam<Case> {
 protected:
  ScratchDir dir_;
};

TEST_P(CheckInOutCrashTest, KilledAtEveryIoPointOpensOldOrCommittedCheckIn) {
  const Case& c = GetParam();
  const std::string seedFile = dir_ / "seed.spp";
  const Contents seed = makeSeed(seedFile, kSeedSections);
  const std::string seedBytes = readFile(seedFile);
  const std::string project = dir_ / "p.spp";
  const std::string temp = dir_ / "tmp";
  const std::string errPath = dir_ / "writer.err";
  fs::create_directories(temp);
  auto fresh = [&] {
    fs::remove(project);
    fs::remove(ZEQPIO::journalPath(project));
    writeFile(project, seedBytes);
  };
  const std::vector<std::string> base{project, "checkinout", "--commit", c.commit, "--temp", temp};

  // The run that is not killed: its plan names the new section, and the data file is gone.
  fresh();
  auto [status, full] = runWriter(base, errPath);
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath);
  ASSERT_TRUE(full.closed);
  ASSERT_EQ(full.lastCommitted, 1);
  ASSERT_EQ(full.plans.count(1), 1u);
  ASSERT_EQ(full.plans.at(1).tags.size(), 1u);
  const Position newPos = full.plans.at(1).tags.begin()->first;
  Position oldPos{0, 0};
  for (const std::string& line : full.lines)
    if (std::size_t at = line.find(" supersedes="); line.rfind("plan 1", 0) == 0 && at != std::string::npos)
      oldPos = parsePosition(line.substr(at + 12));
  ASSERT_EQ(oldPos, (Position{1, 1})) << full.text();
  ASSERT_EQ(newPos, (Position{2, 1})) << "the new section should open division 2\n" << full.text();
  for (const auto& e : fs::recursive_directory_iterator(temp))
    EXPECT_FALSE(e.is_regular_file()) << "left behind: " << e.path();

  const State before{seed, false, 0, 0};
  const State after{Reports::apply(seed, full.plans.at(1)), true,
                    static_cast<std::uint16_t>(positionCode(oldPos) | 0x8000), positionCode(newPos)};
  {
    Observed done = observe(project, 1, oldPos, newPos);
    ASSERT_TRUE(done.read.sound()) << done.read.what();
    ASSERT_EQ(done.state, after) << describe(done.state);
  }

  for (long n = 1; n <= full.points; ++n) {
    if (c.torn && full.kinds[n - 1] != 'W') continue;
    fresh();
    auto args = base;
    args.insert(args.end(), {"--kill-at", std::to_string(n)});
    if (c.torn) args.push_back("--torn");
    auto [st, r] = runWriter(args, errPath);
    SCOPED_TRACE(std::string("killed at I/O point ") + std::to_string(n) + " (" + full.kinds[n - 1] + ")" +
                 (c.torn ? ", torn" : ""));
    ASSERT_EQ(st, 128 + SIGKILL) << r.text() << readFile(errPath);
    ASSERT_TRUE(r.error.empty()) << r.text();

    // Committed: only the new state; planned but not committed: either; else the old.
    const bool mayBeOld = r.lastCommitted < 1;
    const bool mayBeNew = r.plans.count(1) > 0;

    const std::string asWriter = copyProject(project, dir_ / "as-writer");
    const std::string asReader = copyProject(project, dir_ / "as-reader");
    Observed w = observe(asWriter, 2, oldPos, newPos);
    EXPECT_TRUE(w.read.sound()) << w.read.what() << "\nreports:\n" << r.text();
    EXPECT_TRUE((mayBeOld && w.state == before) || (mayBeNew && w.state == after))
        << "found:  " << describe(w.state) << "\nbefore: " << describe(before) << "\nafter:  " << describe(after)
        << "\nreports:\n"
        << r.text();
    Observed rd = observe(asReader, 1, oldPos, newPos);
    EXPECT_TRUE(rd.read.sound()) << rd.read.what();
    EXPECT_EQ(rd.state, w.state) << describe(rd.state);

    // The recovered project takes the next commit.
    {
      ZEQPIO store;
      int slot = 0;
      ASSERT_EQ(store.openProjectFile(asWriter, 2, slot), 0);
      ASSERT_EQ(store.loadProjectTables(slot), 0);
      SectionDescription d;
      d.state = state::kNormal;
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(slot, d, crash::crashText("next"), h, nullptr, nullptr), 0);
      EXPECT_EQ(store.closeProject(slot), 0);
      State more = w.state;
      more.contents.tags[{h.division(), h.section()}] = "next";
      Observed later = observe(asWriter, 1, oldPos, newPos);
      EXPECT_TRUE(later.read.sound()) << later.read.what();
      EXPECT_EQ(later.state, more) << describe(later.state);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A check-in killed with its section out leaves the data file in the private temporary
// folder; the next open, by any program of the user, removes it once its maker is gone.
TEST(CheckInOutLeftoverTest, DataFileOfAKilledCheckInIsRemovedByTheNextOpen) {
  ScratchDir dir;
  const std::string project = dir / "p.spp";
  const std::string temp = dir / "tmp";
  const std::string errPath = dir / "writer.err";
  fs::create_directories(temp);
  makeSeed(project, 3);
  auto dataFiles = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(temp))
      if (e.is_regular_file() && e.path().extension() == ".spd") out.push_back(e.path().string());
    return out;
  };
  // The first I/O point is the data file's write: the section is out, its file made.
  auto [st, r] = runWriter({project, "checkinout", "--temp", temp, "--kill-at", "1"}, errPath);
  ASSERT_EQ(st, 128 + SIGKILL) << r.text() << readFile(errPath);
  ASSERT_EQ(dataFiles().size(), 1u);
  Writer reader({project, "hold", "--mode", "1", "--temp", temp}, errPath);
  EXPECT_EQ(reader.readLine().rfind("held 0 ", 0), 0u) << readFile(errPath);
  EXPECT_TRUE(dataFiles().empty()) << dataFiles().front();
  reader.closeStdin();
  EXPECT_EQ(reader.wait(), 0);
}

// ---- zeqtool project checkin ----

// The command line's check-in, killed at each I/O point of the whole command (and torn at
// its writes): the project opens as it was or with the check-in committed.
class ToolCheckInCrashTest : public ::testing::TestWithParam<bool> {
 protected:
  ScratchDir dir_;
};

TEST_P(ToolCheckInCrashTest, KilledAtEveryIoPointOpensOldOrCheckedIn) {
  const bool torn = GetParam();
  const std::string seedFile = dir_ / "seed.spp";
  const Contents seed = makeSeed(seedFile, kSeedSections, "Seed", true);
  const std::string seedBytes = readFile(seedFile);
  const std::string project = dir_ / "p.spp";
  const std::string edited = dir_ / "edited.txt";
  const std::string temp = dir_ / "tmp";
  const std::string outPath = dir_ / "tool.out";
  const std::string errPath = dir_ / "tool.err";
  const std::string pointsPath = dir_ / "points";
  fs::create_directories(temp);
  fs::create_directories(dir_ / "home");
  writeFile(edited, crash::crashText("edited"));
  auto fresh = [&] {
    fs::remove(project);
    fs::remove(ZEQPIO::journalPath(project));
    writeFile(project, seedBytes);
  };
  const std::vector<std::string> args{"project", "checkin", project, "--number", "01 01 00", "--from", edited};
  // The data file goes to a private folder of the test's own; no settings of the machine.
  const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + temp, "HOME=" + (dir_ / "home"),
                                     "XDG_CONFIG_HOME=" + (dir_ / "home/config"), "XDG_CONFIG_DIRS=" + (dir_ / "etc"),
                                     "ZEQ_CRASH_POINTS=" + pointsPath};

  // The run that is not killed: the new section opens division 2 and supersedes 1.1.
  const Position oldPos{1, 1};
  const Position newPos{2, 1};
  fresh();
  ASSERT_EQ(runProgram(ZEQTOOL_CRASH_PATH, args, env, outPath, errPath), 0) << readFile(errPath);
  char handle[8];
  std::snprintf(handle, sizeof handle, "%4.4X\n", static_cast<unsigned>(SectionHandle::make(1, 2, 1).value));
  ASSERT_EQ(readFile(outPath), handle);
  long points = 0;
  char kinds[4096] = {};
  unsigned long long bytes = 0;
  ASSERT_EQ(std::sscanf(readFile(pointsPath).c_str(), "%ld %4095s %llu", &points, kinds, &bytes), 3)
      << readFile(pointsPath);
  ASSERT_EQ(std::string(kinds).size(), static_cast<std::size_t>(points));
  // The new division's block is appended whole; the commit itself writes the entries, the
  // count and the link in place, and journals only those: no block is rewritten.
  EXPECT_LT(bytes, 2 * DivisionRecord::kSize) << kinds;
  for (const auto& e : fs::recursive_directory_iterator(temp))
    EXPECT_FALSE(e.is_regular_file()) << "left behind: " << e.path();

  Contents checkedIn = seed;
  checkedIn.tags[newPos] = "edited";
  const State before{seed, false, 0, 0};
  const State after{checkedIn, true, static_cast<std::uint16_t>(positionCode(oldPos) | 0x8000), positionCode(newPos)};
  {
    Observed done = observe(project, 1, oldPos, newPos);
    ASSERT_TRUE(done.read.sound()) << done.read.what();
    ASSERT_EQ(done.state, after) << describe(done.state);
  }

  auto killEnv = env;
  killEnv.push_back("ZEQ_CRASH_TORN=" + std::string(torn ? "1" : "0"));
  killEnv.push_back("ZEQ_CRASH_KILL_AT=0");
  for (long n = 1; n <= points; ++n) {
    if (torn && kinds[n - 1] != 'W') continue;
    fresh();
    killEnv.back() = "ZEQ_CRASH_KILL_AT=" + std::to_string(n);
    const int status = runProgram(ZEQTOOL_CRASH_PATH, args, killEnv, outPath, errPath);
    SCOPED_TRACE(std::string("killed at I/O point ") + std::to_string(n) + " of " + kinds + (torn ? ", torn" : ""));
    ASSERT_EQ(status, 128 + SIGKILL) << readFile(errPath);

    const std::string asWriter = copyProject(project, dir_ / "as-writer");
    const std::string asReader = copyProject(project, dir_ / "as-reader");
    Observed w = observe(asWriter, 2, oldPos, newPos);
    EXPECT_TRUE(w.read.sound()) << w.read.what();
    EXPECT_TRUE(w.state == before || w.state == after)
        << "found:  " << describe(w.state) << "\nbefore: " << describe(before) << "\nafter:  " << describe(after);
    // Nothing is committed before the first point, and the last point (the folder sync
    // after the journal is gone) comes after the commit point.
    if (n == 1) {
      EXPECT_EQ(w.state, before) << describe(w.state);
    }
    if (n == points) {
      EXPECT_EQ(w.state, after) << describe(w.state);
    }
    Observed rd = observe(asReader, 1, oldPos, newPos);
    EXPECT_TRUE(rd.read.sound()) << rd.read.what();
    EXPECT_EQ(rd.state, w.state) << describe(rd.state);
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, ToolCheckInCrashTest, ::testing::Values(false, true),
                         [](const auto& param) { return std::string(param.param ? "Torn" : "Whole"); });

INSTANTIATE_TEST_SUITE_P(
    Commits, CheckInOutCrashTest,
    ::testing::Values(Case{"SectionCommit", "section", false}, Case{"SectionCommitTorn", "section", true},
                      Case{"ProjectCommit", "project", false}, Case{"ProjectCommitTorn", "project", true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::crashtest
