// A writer killed at any I/O point of a commit, of a save-as, or at a random moment leaves
// a project that opens with 0 in the state of its last finished commit; a commit that
// fails part-way leaves the file as the last commit left it.

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "platform/files/file_ops.hpp"
#include "tests/crash/crash_support.hpp"

namespace zeq::crashtest {
namespace {

// Whether the file holds a project header: a new file gets it last of its first writes.
bool showsItselfAsAProject(const std::string& project) {
  std::unique_ptr<files::File> f;
  if (files::PosixFile::openExisting(project, files::Access::ReadOnly, f) != 0) return false;
  return ZEQPIO::checkProjectHeader(*f, nullptr) == 0;
}

class CrashTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }
  std::string errPath() const { return dir_ / "writer.err"; }

  // Everything a kill may leave, checked on copies: opened by a writer (mode 2) and by a
  // reader (mode 1), both restore a hot journal and must agree; the recovered project
  // then takes another commit. Returns what the project holds after recovery.
  Contents checkRecovered(const std::string& project, const Contents& start, const Reports& r,
                          const std::string& context, bool created = false) {
    SCOPED_TRACE(context);
    if (created && r.lastCommitted == 0 && !showsItselfAsAProject(project)) {
      // Killed before the header of the new file was written (it goes behind the first
      // blocks): nothing was committed.
      return start;
    }
    const std::string asWriter = copyProject(project, dir_ / "as-writer");
    const std::string asReader = copyProject(project, dir_ / "as-reader");
    const Contents done = r.committed(start);
    const std::optional<Contents> flight = r.inFlight(start);

    ReadBack w = readBack(asWriter, 2);
    EXPECT_TRUE(w.sound()) << w.what() << "\nreports:\n" << r.text();
    EXPECT_TRUE(w.contents == done || (flight && w.contents == *flight))
        << "found:     " << describe(w.contents) << "\ncommitted: " << describe(done)
        << "\nin flight: " << (flight ? describe(*flight) : "none") << "\nreports:\n"
        << r.text();

    ReadBack rd = readBack(asReader, 1);
    EXPECT_TRUE(rd.sound()) << rd.what();
    EXPECT_EQ(rd.contents, w.contents) << describe(rd.contents);

    // A recovered project goes on: one more section, committed, reads back with the rest.
    ZEQPIO store;
    int slot = 0;
    EXPECT_EQ(store.openProjectFile(asWriter, 2, slot), 0);
    if (slot == 0) return w.contents;
    EXPECT_EQ(store.loadProjectTables(slot), 0);
    SectionDescription d;
    d.state = state::kNormal;
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, d, crash::crashText("after"), h, nullptr, nullptr), 0);
    EXPECT_EQ(store.closeProject(slot), 0);
    Contents more = w.contents;
    more.tags[{h.division(), h.section()}] = "after";
    ReadBack after = readBack(asWriter, 1);
    EXPECT_TRUE(after.sound()) << after.what();
    EXPECT_EQ(after.contents, more) << describe(after.contents);
    return w.contents;
  }

  ScratchDir dir_;
};

// ---- Every I/O point of a run ----

struct StepCase {
  const char* name;
  const char* scenario;
  int seedSections;  // -1: the writer creates the project
  int steps;
  bool torn;
  bool tailed = false;  // the seed ends in a record no entry points to, which the run writes over
};

// A commit of one new section killed after its record and before its journal: the file
// ends in a record that nobody points to. Returns false when the run went otherwise.
bool leaveUnreferencedTail(const std::string& project, const std::string& errPath) {
  const std::string bytes = readFile(project);
  const std::vector<std::string> base{project, "sections", "--steps", "1"};
  auto [status, full] = runWriter(base, errPath);
  const std::size_t sync = full.kinds.find('S');
  if (status != 0 || sync == std::string::npos) return false;
  writeFile(project, bytes);
  auto args = base;
  args.insert(args.end(), {"--kill-at", std::to_string(sync + 1)});
  auto [st, r] = runWriter(args, errPath);
  return st == 128 + SIGKILL && r.lastCommitted == 0 && readFile(project).size() > bytes.size();
}

std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }

class CrashStepTest : public CrashTest, public ::testing::WithParamInterface<StepCase> {};

// Runs the scenario once to count its I/O points, then once per point, killed there
// (a torn run only at writes, which then store half their bytes first).
TEST_P(CrashStepTest, KilledAtEveryIoPointOpensInLastCommittedState) {
  const StepCase& c = GetParam();
  const bool create = c.seedSections < 0;
  const std::string seedFile = path("seed.spp");
  const Contents seed = create ? Contents{{}, "NewProject"} : makeSeed(seedFile, c.seedSections);
  if (c.tailed) {
    ASSERT_TRUE(leaveUnreferencedTail(seedFile, errPath()));
  }
  const std::string seedBytes = create ? std::string() : readFile(seedFile);
  const std::string project = path("p.spp");

  auto fresh = [&] {
    fs::remove(project);
    fs::remove(ZEQPIO::journalPath(project));
    if (!create) writeFile(project, seedBytes);
  };
  std::vector<std::string> base{project, c.scenario, "--steps", std::to_string(c.steps)};
  if (create) base.push_back("--create");

  fresh();
  auto [status, full] = runWriter(base, errPath());
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  ASSERT_TRUE(full.closed);
  ASSERT_EQ(full.lastCommitted, c.steps);
  ASSERT_GT(full.points, 0);
  ASSERT_EQ(static_cast<std::size_t>(full.points), full.kinds.size());
  checkRecovered(project, seed, full, "the run that was not killed", create);

  for (long n = 1; n <= full.points; ++n) {
    if (c.torn && full.kinds[n - 1] != 'W') continue;
    fresh();
    auto args = base;
    args.insert(args.end(), {"--kill-at", std::to_string(n)});
    if (c.torn) args.push_back("--torn");
    auto [st, r] = runWriter(args, errPath());
    const std::string context = std::string("killed at I/O point ") + std::to_string(n) + " (" + full.kinds[n - 1] +
                                ")" + (c.torn ? ", torn" : "");
    ASSERT_EQ(st, 128 + SIGKILL) << context << "\n" << r.text() << readFile(errPath());
    checkRecovered(project, seed, r, context, create);
    if (::testing::Test::HasFailure()) return;
  }
}

// The seeds fill a division up to one or two places, so that the adds open a second
// division: a new block appended and the first block's link rewritten in place.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CrashStepTest,
    ::testing::Values(StepCase{"NewProjectSections", "sections", -1, 3, false},
                      StepCase{"NewProjectSectionsTorn", "sections", -1, 3, true},
                      StepCase{"Sections", "sections", 63, 4, false}, StepCase{"SectionsTorn", "sections", 63, 4, true},
                      StepCase{"List", "list", 62, 2, false}, StepCase{"ListTorn", "list", 62, 2, true},
                      StepCase{"Project", "project", 63, 2, false}, StepCase{"ProjectTorn", "project", 63, 2, true},
                      StepCase{"SectionsOverATail", "sections", 63, 4, false, true},
                      StepCase{"ListOverATailTorn", "list", 62, 2, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Save-as ----

struct SaveAsCase {
  const char* name;
  bool oldTarget;
  bool torn;
};

class CrashSaveAsTest : public CrashTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(CrashSaveAsTest, KilledSaveAsKeepsSourceAndLeavesTargetOldOrComplete) {
  const SaveAsCase& c = GetParam();
  const std::string source = path("source.spp");
  const Contents contents = makeSeed(source, 5, "Source");
  const std::string sourceBytes = readFile(source);
  const std::string target = path("copy.spp");
  std::string oldBytes;
  if (c.oldTarget) {
    makeSeed(target, 2, "Old");
    oldBytes = readFile(target);
  }
  auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("copy.spp", 0) == 0) fs::remove(e.path());
    if (c.oldTarget) writeFile(target, oldBytes);
  };
  const std::vector<std::string> base{source, "saveas", "--target", target};

  fresh();
  auto [status, full] = runWriter(base, errPath());
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  ASSERT_TRUE(full.saved);
  ASSERT_GT(full.points, 0);

  for (long n = 1; n <= full.points; ++n) {
    if (c.torn && full.kinds[n - 1] != 'W') continue;
    fresh();
    auto args = base;
    args.insert(args.end(), {"--kill-at", std::to_string(n)});
    if (c.torn) args.push_back("--torn");
    auto [st, r] = runWriter(args, errPath());
    SCOPED_TRACE("killed at I/O point " + std::to_string(n) + " (" + full.kinds[n - 1] + ")");
    ASSERT_EQ(st, 128 + SIGKILL) << r.text() << readFile(errPath());

    EXPECT_EQ(readFile(source), sourceBytes) << "the source changed";
    EXPECT_FALSE(exists(ZEQPIO::journalPath(source)));
    if (!exists(target)) {
      EXPECT_FALSE(c.oldTarget) << "the old target is gone";
      EXPECT_FALSE(r.saved) << "reported saved, but there is no target";
    } else if (c.oldTarget && readFile(target) == oldBytes) {
      EXPECT_FALSE(r.saved) << "reported saved, but the target is the old one";
    } else {
      ReadBack copy = readBack(copyProject(target, dir_ / "check"), 1);
      EXPECT_TRUE(copy.sound()) << copy.what();
      EXPECT_EQ(copy.contents, contents) << describe(copy.contents);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CrashSaveAsTest,
    ::testing::Values(SaveAsCase{"NewTarget", false, false}, SaveAsCase{"NewTargetTorn", false, true},
                      SaveAsCase{"OverOldTarget", true, false}, SaveAsCase{"OverOldTargetTorn", true, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A save-as killed while it writes leaves its temporary file beside the target; the next
// open of the target removes it, as the writer that made it is gone.
TEST_F(CrashTest, TemporaryOfAKilledSaveAsIsRemovedByTheNextOpen) {
  const std::string source = path("source.spp");
  makeSeed(source, 5, "Source");
  const std::string target = path("copy.spp");
  auto temporaries = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("copy.spp.tmp", 0) == 0) out.push_back(e.path().string());
    return out;
  };
  const std::vector<std::string> base{source, "saveas", "--target", target};
  auto [status, full] = runWriter(base, errPath());
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  int left = 0;
  for (long n = 1; n <= full.points; ++n) {
    fs::remove(target);
    for (const auto& t : temporaries()) fs::remove(t);
    auto args = base;
    args.insert(args.end(), {"--kill-at", std::to_string(n)});
    auto [st, r] = runWriter(args, errPath());
    SCOPED_TRACE("killed at I/O point " + std::to_string(n) + " (" + full.kinds[n - 1] + ")");
    ASSERT_EQ(st, 128 + SIGKILL) << r.text() << readFile(errPath());
    if (temporaries().empty()) continue;
    ++left;
    ZEQPIO store;
    int slot = 0;
    store.openProjectFile(target, 1, slot);
    if (slot != 0) store.closeProjectDiscarding(slot);
    EXPECT_TRUE(temporaries().empty()) << temporaries().front();
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(left, 0) << "no kill left a temporary file";
}

// A commit killed after its records and before its journal leaves records nobody points
// to; the next commit writes over them, so a file killed again and again does not grow.
TEST_F(CrashTest, CommitsKilledBeforeTheirJournalDoNotMakeTheFileGrow) {
  const std::string project = path("p.spp");
  const Contents seed = makeSeed(project, 20);
  const std::string seedBytes = readFile(project);
  const std::vector<std::string> base{project, "sections", "--steps", "1"};
  auto [status, full] = runWriter(base, errPath());
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  // The first sync: the new record is written, nothing points to it yet.
  const std::size_t sync = full.kinds.find('S');
  ASSERT_NE(sync, std::string::npos) << full.kinds;
  ASSERT_EQ(full.kinds.substr(0, sync), std::string(sync, 'W')) << full.kinds;

  writeFile(project, seedBytes);
  std::uintmax_t first = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i + 1));
    auto args = base;
    args.insert(args.end(), {"--kill-at", std::to_string(sync + 1)});
    auto [st, r] = runWriter(args, errPath());
    ASSERT_EQ(st, 128 + SIGKILL) << r.text() << readFile(errPath());
    ASSERT_EQ(r.lastCommitted, 0);
    const std::uintmax_t size = fs::file_size(project);
    EXPECT_GT(size, seedBytes.size());
    if (i == 0) first = size;
    EXPECT_EQ(size, first) << "the file grew";
    ReadBack back = readBack(copyProject(project, dir_ / "check"), 1);
    EXPECT_TRUE(back.sound()) << back.what();
    EXPECT_EQ(back.contents, seed) << describe(back.contents);
  }
  checkRecovered(project, seed, Reports{}, "after the kills");
}

// ---- Kills at random moments ----

// Killed by the test at a random moment of a run of mixed commits (a fixed seed, so a
// failure repeats). Every other run goes on from the killed file, so the writer's own
// open restores what the last kill left.
TEST_F(CrashTest, KilledAtRandomMomentsOpensInLastCommittedState) {
  const std::string seedFile = path("seed.spp");
  const Contents seed = makeSeed(seedFile, 20);
  const std::string seedBytes = readFile(seedFile);
  const std::string project = path("p.spp");
  const std::vector<std::string> args{project, "mixed", "--steps", "12"};

  writeFile(project, seedBytes);
  auto started = std::chrono::steady_clock::now();
  auto [status, full] = runWriter(args, errPath());
  const auto runTime = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();

  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> delay(0, longest + longest / 4);
  Contents start = seed;
  int midRun = 0;  // kills that fell between the first commit and the end
  for (int i = 0; i < 30; ++i) {
    if (i % 2 == 0) {
      fs::remove(ZEQPIO::journalPath(project));
      writeFile(project, seedBytes);
      start = seed;
    }
    Writer w(args, errPath());
    w.closeStdin();
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    w.kill();
    w.wait();
    ASSERT_TRUE(w.reports.error.empty()) << w.reports.text() << readFile(errPath());
    if (w.reports.lastCommitted > 0 && !w.reports.closed) ++midRun;
    start = checkRecovered(project, start, w.reports, "random kill " + std::to_string(i));
    if (::testing::Test::HasFailure()) return;
  }
  // On a loaded machine the random moments may all miss the runs' middles; then kills
  // right after a first commit make sure one falls there.
  for (int i = 0; i < 5 && midRun == 0; ++i) {
    fs::remove(ZEQPIO::journalPath(project));
    writeFile(project, seedBytes);
    Writer w(args, errPath());
    w.closeStdin();
    const bool committed = w.waitFor("committed");
    w.kill();
    w.wait();
    ASSERT_TRUE(committed) << w.reports.text() << readFile(errPath());
    ASSERT_TRUE(w.reports.error.empty()) << w.reports.text() << readFile(errPath());
    if (w.reports.lastCommitted > 0 && !w.reports.closed) ++midRun;
    checkRecovered(project, seed, w.reports, "kill after a commit " + std::to_string(i));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(midRun, 0) << "no kill fell inside a run";
}

// The open that restores a hot journal is itself killed at each of its I/O points (and
// torn at its writes): the next open restores again and finds the last commit.
TEST_F(CrashTest, KilledWhileRestoringAJournalOpensInLastCommittedState) {
  const std::string project = path("p.spp");
  const std::string journal = ZEQPIO::journalPath(project);
  const Contents seed = makeSeed(project, 62);
  {
    // A list commit killed after its first in-place write leaves a hot journal.
    Writer w({project, "list", "--steps", "1", "--pause-inplace", "2"}, errPath());
    ASSERT_TRUE(w.waitFor("paused")) << w.reports.text() << readFile(errPath());
    w.kill();
    ASSERT_EQ(w.wait(), 128 + SIGKILL);
  }
  ASSERT_TRUE(exists(journal));
  const std::string hotFile = readFile(project);
  const std::string hotJournal = readFile(journal);
  auto hot = [&] {
    writeFile(project, hotFile);
    writeFile(journal, hotJournal);
  };
  const std::vector<std::string> base{project, "sections", "--steps", "1"};

  hot();
  auto [status, full] = runWriter(base, errPath());
  ASSERT_EQ(status, 0) << full.text() << readFile(errPath());
  ASSERT_FALSE(exists(journal));
  // The restore comes first: the old bytes written back, synced, the journal removed.
  ASSERT_EQ(full.kinds.substr(0, 1), "W") << full.kinds;
  checkRecovered(project, seed, full, "the run that was not killed");

  for (bool torn : {false, true}) {
    for (long n = 1; n <= full.points; ++n) {
      if (torn && full.kinds[n - 1] != 'W') continue;
      hot();
      auto args = base;
      args.insert(args.end(), {"--kill-at", std::to_string(n)});
      if (torn) args.push_back("--torn");
      auto [st, r] = runWriter(args, errPath());
      const std::string context =
          "restore killed at I/O point " + std::to_string(n) + " (" + full.kinds[n - 1] + ")" + (torn ? ", torn" : "");
      ASSERT_EQ(st, 128 + SIGKILL) << context << "\n" << r.text();
      checkRecovered(project, seed, r, context);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- A write that fails inside a commit ----

// Fails the Nth write after it is armed (and, with `onward`, every later one) the way a
// full disk does: the write stores nothing and returns -55.
struct FailingDisk {
  static inline bool armed = false;
  static inline long failAt = 0;
  static inline bool onward = false;
  static inline long writes = 0;
  static inline long failed = 0;

  static void hook(files::IoKind kind, std::size_t& allowed) {
    if (!armed || kind != files::IoKind::Write) return;
    ++writes;
    if (writes == failAt || (onward && writes > failAt)) {
      allowed = 0;
      ++failed;
    }
  }
  FailingDisk(long n, bool all) {
    failAt = n;
    onward = all;
    writes = failed = 0;
    files::setIoHook(hook);
  }
  ~FailingDisk() {
    armed = false;
    files::setIoHook(nullptr);
  }
};

enum class CommitKind { Section, List, Project };

struct FailCase {
  const char* name;
  CommitKind kind;
  bool onward;  // every write from the failing one on fails (the rollback too)
  bool retry;   // after the failure, commit again instead of discarding
};

std::ostream& operator<<(std::ostream& out, const FailCase& c) { return out << c.name; }

class FailedCommitTest : public CrashTest, public ::testing::WithParamInterface<FailCase> {
 protected:
  // The changes of one commit, as the writer makes them (records appended, entries
  // changed in memory); `plan` gets what the commit makes visible. Returns the commit.
  static std::function<int()> change(ZEQPIO& store, int slot, CommitKind kind, Plan& plan) {
    auto restore = [&](SectionHandle h, const std::string& tag) {
      EXPECT_EQ(store.storeSectionTextRecord(h, nullptr, crash::crashText(tag), nullptr, nullptr), 0);
      plan.tags[{h.division(), h.section()}] = tag;
      return h;
    };
    auto add = [&](const std::string& tag) {
      SectionDescription d;
      d.state = state::kNormal;
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(slot, d, crash::crashText(tag), h, nullptr, nullptr), 0);
      plan.tags[{h.division(), h.section()}] = tag;
      return h;
    };
    switch (kind) {
      case CommitKind::Section: {
        SectionHandle changed = restore(SectionHandle::make(slot, 1, 3), "changed");
        SectionHandle added = add("added");
        return [&store, added, changed] { return store.commitSection(added, changed); };
      }
      case CommitKind::List: {
        SectionSortList list;
        list.set(0, restore(SectionHandle::make(slot, 1, 3), "changed"));
        for (int i = 1; i <= 3; ++i) list.set(i, add("added" + std::to_string(i)));
        return [&store, list] { return store.commitSections(list, true); };
      }
      case CommitKind::Project: break;
    }
    restore(SectionHandle::make(slot, 1, 3), "changed");
    add("added1");
    add("added2");
    store.slot(slot).header->setTitle("Changed");
    store.slot(slot).headerDirty = 1;
    plan.title = "Changed";
    return [&store, slot] { return store.commitProject(slot); };
  }
};

// For each write of the commit in turn: that write fails; the commit returns an error
// and the file holds the last commit again, whether the project is then closed without
// commit or committed once more.
TEST_P(FailedCommitTest, FailedWriteLeavesLastCommitThenDiscardOrRetry) {
  const FailCase& c = GetParam();
  const std::string seedFile = path("seed.spp");
  const Contents seed = makeSeed(seedFile, 62);
  const std::string seedBytes = readFile(seedFile);
  const std::string project = path("p.spp");
  const std::string journal = ZEQPIO::journalPath(project);

  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of the commit fails" + (c.onward ? ", and every later one" : ""));
    ASSERT_LT(n, 100) << "the commit never stopped writing";
    fs::remove(journal);
    writeFile(project, seedBytes);
    Plan plan;
    int rc = 0;
    {
      ZEQPIO store;
      int slot = 0;
      ASSERT_EQ(store.openProjectFile(project, 2, slot), 0);
      ASSERT_EQ(store.loadProjectTables(slot), 0);
      auto commit = change(store, slot, c.kind, plan);
      long failed = 0;
      {
        FailingDisk disk(n, c.onward);
        FailingDisk::armed = true;
        rc = commit();
        failed = FailingDisk::failed;
      }
      if (failed == 0) {
        // Past the commit's last write: it succeeded, and the loop is done.
        ASSERT_EQ(rc, 0);
        ASSERT_GT(n, 1) << "the commit wrote nothing";
        EXPECT_EQ(store.closeProject(slot), 0);
        ReadBack all = readBack(project, 1);
        EXPECT_TRUE(all.sound()) << all.what();
        EXPECT_EQ(all.contents, Reports::apply(seed, plan)) << describe(all.contents);
        return;
      }
      EXPECT_NE(rc, 0) << "a failed write was reported as success";
      // A failure that could be rolled back leaves no journal; one that could not (every
      // write fails) leaves it for the next open.
      if (!c.onward) {
        EXPECT_FALSE(exists(journal)) << "journal left after a rolled-back commit";
      }

      const bool open = store.checkSlot(slot) == 0;
      if (c.retry && open) {
        ASSERT_EQ(commit(), 0) << "the second commit failed";
        EXPECT_EQ(store.closeProject(slot), 0);
      } else if (open) {
        EXPECT_EQ(store.closeProjectDiscarding(slot), 0);
      }
      const bool committed = c.retry && open;
      ReadBack after = readBack(project, 1);
      EXPECT_TRUE(after.sound()) << after.what();
      const Contents want = committed ? Reports::apply(seed, plan) : seed;
      EXPECT_EQ(after.contents, want) << "found:    " << describe(after.contents) << "\nexpected: " << describe(want);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Commits, FailedCommitTest,
                         ::testing::Values(FailCase{"SectionDiscard", CommitKind::Section, false, false},
                                           FailCase{"SectionRetry", CommitKind::Section, false, true},
                                           FailCase{"SectionDiskFullDiscard", CommitKind::Section, true, false},
                                           FailCase{"ListDiscard", CommitKind::List, false, false},
                                           FailCase{"ListRetry", CommitKind::List, false, true},
                                           FailCase{"ListDiskFullDiscard", CommitKind::List, true, false},
                                           FailCase{"ProjectDiscard", CommitKind::Project, false, false},
                                           FailCase{"ProjectRetry", CommitKind::Project, false, true},
                                           FailCase{"ProjectDiskFullDiscard", CommitKind::Project, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A project made by createProjectSlot: committed once, then a commit fails and the
// project is closed without commit. What the first commit wrote must still be there.
TEST_F(CrashTest, CreatedProjectKeepsItsCommitAfterFailedCommitAndDiscard) {
  const std::string project = path("new.spp");
  Contents want;
  want.title = "NewProject";
  {
    ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, project, true), 0);
    SectionDescription d;
    d.state = state::kNormal;
    SectionHandle first;
    ASSERT_EQ(store.addSectionWithText(slot, d, crash::crashText("first"), first, nullptr, nullptr), 0);
    ASSERT_EQ(store.commitProject(slot), 0);
    want.tags[{first.division(), first.section()}] = "first";
    SectionHandle second;
    ASSERT_EQ(store.addSectionWithText(slot, d, crash::crashText("second"), second, nullptr, nullptr), 0);
    {
      FailingDisk disk(1, false);
      FailingDisk::armed = true;
      EXPECT_NE(store.commitSection(second, SectionHandle::none()), 0);
    }
    EXPECT_EQ(store.closeProjectDiscarding(slot), 0);
  }
  ASSERT_TRUE(exists(project)) << "the committed project was deleted";
  ReadBack after = readBack(project, 1);
  EXPECT_TRUE(after.sound()) << after.what();
  EXPECT_EQ(after.contents, want) << describe(after.contents);
}

}  // namespace
}  // namespace zeq::crashtest
