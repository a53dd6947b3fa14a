// A project writer for the crash tests: it commits in a loop and reports each finished
// commit, and the file layer's I/O hook ends it (SIGKILL) at a chosen I/O point.
//
//   crash_writer PROJECT SCENARIO [options]
//
// Scenarios:
//   sections  each step adds a section, or every third step stores a new text for an
//             existing one, and commits that section (commitSection)
//   list      each step stores a new text for an existing section and adds three,
//             committed as one list (commitSections)
//   project   each step stores new texts for two existing sections, adds one and changes
//             the title, committed with commitProject
//   mixed     the three above in turn
//   saveas    opens PROJECT, saves it as --target, closes the copy
//   hold      opens PROJECT, reports, and keeps it open until stdin ends
//   checkinout  opens PROJECT, checks section 1.1 out to a data file, overwrites the data
//             file with the text tagged "edited" (as the section editor saves), checks it
//             in (keep 0), rebuilds the links and commits that one change as commit 1
//             (--commit); the new section is the project's 65th when division 1 is full
// Options:
//   --create          create PROJECT instead of opening it (mode 2)
//   --mode M          open mode (default 2, 1 for saveas)
//   --steps N         steps of the loop (default 3)
//   --target PATH     save-as target
//   --kill-at N       SIGKILL at the Nth I/O point
//   --torn            when that point is a write, store only half of it first
//   --pause-inplace K at the Kth in-place write of the first commit (the journal is then on
//                     disk) report "paused" and wait for a byte on stdin
//   --commit KIND     checkinout: "section" (commitSection of the new and the old section,
//                     the default) or "project" (commitProject)
//   --temp DIR        the private temporary folder (for data files) is made inside DIR
//   --no-load         hold: open only, without loading the tables
//
// Reports on stdout, each line one write(2), so that it is in the pipe before the next
// I/O point can end the process:
//   plan SEQ D.S=TAG ... [title=T]  what commit SEQ will make visible (after its records);
//                                   checkinout adds supersedes=D.S, the checked-in section
//   committed SEQ                   commit SEQ returned 0
//   saved                           saveProjectAs returned 0
//   closed                          the final close returned 0
//   held OPENRC SLOT LOADRC MODE    hold: the open's and load's results, the mode used
//   paused                          the pause point is reached
//   points N KINDS                  the run ended after N I/O points (W S T R X F)
//   error WHAT RC                   an operation failed; exit status 1

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_ops.hpp"
#include "store/project_store.hpp"
#include "tests/crash_writer/crash_text.hpp"
#include "tests/crash_writer/kill_points.hpp"

namespace {

using namespace zeq;

// ---- The hook ----

crash::KillPoints gKill;
int gPauseAt = 0;
bool gInCommit = false;
bool gPauseDone = false;
bool gJournalSynced = false;
int gInPlaceWrites = 0;

void report(const std::string& line) {
  std::string out = line + "\n";
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(1, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void hook(files::IoKind kind, std::size_t& allowed) {
  if (!gKill.count(kind)) return;
  if (gInCommit && !gPauseDone && gPauseAt > 0) {
    // The journal's folder sync comes right before the first in-place write.
    if (kind == files::IoKind::FolderSync) gJournalSynced = true;
    if (kind == files::IoKind::Write && gJournalSynced && ++gInPlaceWrites == gPauseAt) {
      gPauseDone = true;
      report("paused");
      char c;
      while (::read(0, &c, 1) < 0) {
      }
    }
  }
  gKill.killIfChosen(kind, allowed);
}

// ---- The project ----

ZEQPIO gStore;
int gSlot = 0;
int gSeq = 0;

[[noreturn]] void fail(const std::string& what, int rc) {
  report("error " + what + " " + std::to_string(rc));
  std::exit(1);
}

std::string positionText(SectionHandle h) { return std::to_string(h.division()) + "." + std::to_string(h.section()); }

std::vector<SectionHandle> existingSections() {
  std::vector<SectionHandle> out;
  const DivisionTable& t = *gStore.slot(gSlot).divisions;
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.records[d - 1]->count; ++s) out.push_back(SectionHandle::make(gSlot, d, s));
  return out;
}

struct Plan {
  std::string line;
  void add(SectionHandle h, const std::string& tag) { line += " " + positionText(h) + "=" + tag; }
};

SectionHandle addSection(const std::string& tag, Plan& plan) {
  SectionDescription d;
  d.state = state::kNormal;
  d.setTitle(tag);
  SectionHandle h;
  if (int rc = gStore.addSectionWithText(gSlot, d, crash::crashText(tag), h, nullptr, nullptr); rc != 0)
    fail("add", rc);
  plan.add(h, tag);
  return h;
}

// A new text for an existing section, chosen by the step, or none when there is none.
SectionHandle changeSection(int pick, const std::string& tag, Plan& plan) {
  auto all = existingSections();
  if (all.empty()) return SectionHandle::none();
  SectionHandle h = all[static_cast<std::size_t>(pick) * 7 % all.size()];
  if (int rc = gStore.storeSectionTextRecord(h, nullptr, crash::crashText(tag), nullptr, nullptr); rc != 0)
    fail("store", rc);
  plan.add(h, tag);
  return h;
}

void commitDone(int rc, const char* what) {
  gInCommit = false;
  if (rc != 0) fail(what, rc);
  report("committed " + std::to_string(gSeq));
}

void stepSections() {
  Plan plan;
  const std::string seq = std::to_string(gSeq);
  SectionHandle h = SectionHandle::none();
  if (gSeq % 3 == 0) h = changeSection(gSeq, "c" + seq, plan);
  if (h.isNone()) h = addSection("n" + seq, plan);
  report("plan " + seq + plan.line);
  gInCommit = true;
  commitDone(gStore.commitSection(h, SectionHandle::none()), "commitSection");
}

void stepList() {
  Plan plan;
  const std::string seq = std::to_string(gSeq);
  SectionSortList list;
  int index = 0;
  SectionHandle changed = changeSection(gSeq, "c" + seq, plan);
  if (!changed.isNone()) list.set(index++, changed);
  for (int i = 1; i <= 3; ++i) list.set(index++, addSection("n" + seq + "-" + std::to_string(i), plan));
  report("plan " + seq + plan.line);
  gInCommit = true;
  commitDone(gStore.commitSections(list, true), "commitSections");
}

void stepProject() {
  Plan plan;
  const std::string seq = std::to_string(gSeq);
  changeSection(gSeq, "c" + seq + "-1", plan);
  changeSection(gSeq + 1, "c" + seq + "-2", plan);
  addSection("n" + seq, plan);
  const std::string title = "P" + seq;
  ProjectSlot& s = gStore.slot(gSlot);
  s.header->setTitle(title);
  s.headerDirty = 1;
  report("plan " + seq + plan.line + " title=" + title);
  gInCommit = true;
  commitDone(gStore.commitProject(gSlot), "commitProject");
}

// The editing road: check-out to a data file, the editor's save, check-in, one commit.
void runCheckInOut(bool commitWholeProject) {
  const SectionHandle old = SectionHandle::make(gSlot, 1, 1);
  const DivisionTable& t = *gStore.slot(gSlot).divisions;
  if (t.count < 1 || t.records[0]->count < 1) fail("section", 0);
  std::string dataPath;
  if (int rc = gStore.extractSectionToTempFile(old, dataPath, 0); rc != 0) fail("checkout", rc);
  // The editor's save is not the store's I/O: written here past the hook.
  {
    const std::string text = crash::crashText("edited");
    int fd = ::open(dataPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail("editor-open", -1);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail("editor-write", -1);
    ::close(fd);
  }
  SectionHandle fresh;
  if (int rc = gStore.checkInSectionText(old, fresh, 0, 0); rc != 0) fail("checkin", rc);
  gStore.rebuildSectionLinks(gSlot);
  gSeq = 1;
  Plan plan;
  plan.add(fresh, "edited");
  report("plan 1" + plan.line + " supersedes=" + positionText(old));
  gInCommit = true;
  if (commitWholeProject)
    commitDone(gStore.commitProject(gSlot), "commitProject");
  else
    commitDone(gStore.commitSection(fresh, old), "commitSection");
}

void openProject(const std::string& path, int mode, bool create) {
  if (create) {
    if (int rc = gStore.createProjectSlot(0, gSlot, 0, 0, path, true); rc != 0) fail("create", rc);
    return;
  }
  if (int rc = gStore.openProjectFile(path, mode, gSlot); rc != 0) fail("open", rc);
  if (int rc = gStore.loadProjectTables(gSlot); rc != 0) fail("load", rc);
}

void finish() {
  if (int rc = gStore.closeProject(gSlot); rc != 0) fail("close", rc);
  report("closed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_writer PROJECT SCENARIO [options]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string scenario = argv[2];
  bool create = false;
  int mode = scenario == "saveas" ? 1 : 2;
  int steps = 3;
  std::string target;
  std::string commitKind = "section";
  bool load = true;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "crash_writer: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--create")
      create = true;
    else if (a == "--mode")
      mode = std::atoi(value().c_str());
    else if (a == "--steps")
      steps = std::atoi(value().c_str());
    else if (a == "--target")
      target = value();
    else if (a == "--kill-at")
      gKill.killAt = std::atol(value().c_str());
    else if (a == "--torn")
      gKill.torn = true;
    else if (a == "--pause-inplace")
      gPauseAt = std::atoi(value().c_str());
    else if (a == "--commit")
      commitKind = value();
    else if (a == "--temp")
      ::setenv("XDG_RUNTIME_DIR", value().c_str(), 1);
    else if (a == "--no-load")
      load = false;
    else {
      std::fprintf(stderr, "crash_writer: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  files::setIoHook(hook);

  if (scenario == "hold") {
    int rc = gStore.openProjectFile(path, mode, gSlot);
    int loaded = gSlot && load ? gStore.loadProjectTables(gSlot) : 0;
    int used = gSlot && gStore.checkSlot(gSlot) == 0 ? gStore.slot(gSlot).openMode : 0;
    report("held " + std::to_string(rc) + " " + std::to_string(gSlot) + " " + std::to_string(loaded) + " " +
           std::to_string(used));
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    if (gSlot && gStore.checkSlot(gSlot) == 0) gStore.closeProjectDiscarding(gSlot);
    return 0;
  }

  if (scenario == "checkinout") {
    if (commitKind != "section" && commitKind != "project") {
      std::fprintf(stderr, "crash_writer: --commit section|project\n");
      return 2;
    }
    openProject(path, mode, false);
    runCheckInOut(commitKind == "project");
    finish();
  } else if (scenario == "saveas") {
    openProject(path, mode, false);
    int copy = 0;
    if (int rc = gStore.saveProjectAs(gSlot, target, copy, 0, nullptr); rc != 0) fail("saveas", rc);
    report("saved");
    gSlot = copy;
    finish();
  } else {
    openProject(path, mode, create);
    for (gSeq = 1; gSeq <= steps; ++gSeq) {
      if (scenario == "sections" || (scenario == "mixed" && gSeq % 3 == 1))
        stepSections();
      else if (scenario == "list" || (scenario == "mixed" && gSeq % 3 == 2))
        stepList();
      else if (scenario == "project" || scenario == "mixed")
        stepProject();
      else
        fail("scenario", 0);
    }
    finish();
  }
  report("points " + std::to_string(gKill.points) + " " + gKill.kinds);
  return 0;
}
