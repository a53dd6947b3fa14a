// Checking an editing run's result back in, on the real store of a project with a section
// checked out to its data file as the editor gets it: saves that go on and one that ends
// the run, discards, the page count and page width the reports carry, the messages of a
// failed check-in, and a final check-in whose data file the editor still holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editing/section_checkin.hpp"
#include "app/workspace.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/char_format.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/section_checkout.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing_support::EnvGuard;
using testing_support::ScratchDir;
using testing_support::writeFile;

const char* const kText = "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n";

// The run's document as the store records it.
struct RunDocument final : SectionDocument {
  SectionHandle sectionHandle() const override { return section; }
  SectionHandle reportHandle() const override { return report; }
  SectionHandle editorTopicHandle() const override { return topic; }
  void setReportHandle(SectionHandle h) override { report = h; }
  void setEditorTopicHandle(SectionHandle h) override { topic = h; }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return nullptr; }
  SectionHandle section;
  SectionHandle report;
  SectionHandle topic{0xFFFF};
};

std::uint32_t details(int width, int pages, int charSize = 66) {
  return static_cast<std::uint32_t>(width) | (static_cast<std::uint32_t>(pages) << 16) |
         (static_cast<std::uint32_t>(charSize) << 24);
}

class CheckIn : public ::testing::Test {
 protected:
  CheckIn() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(files::privateTempFolder(folder), 0);
    context.setNotices(&notices);
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "Tower.spp", true), 0);
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, zeq::testing::description("011000", "Summary of Work", 4), kText, h,
                                         nullptr, nullptr),
              0);
    native = h;
  }
  ~CheckIn() override {
    setDataFileProbeTiming({});
    store().closeAllProjects();
  }

  ZEQPIO& store() { return context.store(); }
  Workspace& services() { return workspace; }
  // Checks the section out as the editor gets it: its data file's path.
  std::string checkOut(SectionHandle h) {
    std::string path;
    EXPECT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
    return path;
  }
  // The editor's save: the format line kept, the body replaced.
  void editorWrites(const std::string& path, const std::string& body) {
    std::string bytes = testing_support::readFile(path);
    const std::size_t end = bytes.find("\r\n");
    writeFile(path, bytes.substr(0, end + 2) + body);
  }
  std::string recordText(SectionHandle h) {
    std::string text;
    EXPECT_EQ(store().readSectionRecord(h.slot(), store().recordFileOffset(h), nullptr, nullptr, &text, nullptr), 0);
    return text;
  }
  SectionEntry& entry(SectionHandle h) { return *store().getSectionRecord(h); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& s : notices.shown)
      if (s.id == 0) out.push_back(s.text);
    return out;
  }
  int run(int code, SectionHandle h, SectionDocument* d, std::uint32_t det) {
    CheckInView view;
    view.refreshViewers = [this](int, int) { ++refreshes; };
    view.markProjectModified = [this] { ++modifiedMarks; };
    return closeEditingRun(services(), view, code, h, d, det);
  }

  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  ScratchDir dir{"zeq-checkin"};
  std::string folder;
  testing::RecordingNotices notices;
  AppContext context{[] {
    AppOptions o;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  SystemPreferences prefs;
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    return p;
  }()};
  int slot = 0;
  SectionHandle native;
  int refreshes = 0;
  int modifiedMarks = 0;
};

TEST_F(CheckIn, SavesThatGoOnAndAFinalSaveAppendARecordEachUnderTheHandlesTheRunKeeps) {
  const std::string path = checkOut(native);
  RunDocument d;
  d.section = d.report = native;
  store().setOpenSectionDocument(native, &d);
  const std::vector<std::string> bodies = {"1.1 First.\r\n", "1.1 Second.\r\n", "1.1 Third.\r\n", "1.1 Last.\r\n"};
  std::vector<SectionHandle> versions{native};
  for (int i = 0; i < 3; ++i) {
    editorWrites(path, bodies[static_cast<std::size_t>(i)]);
    // The main frame finds the document after the first save only; before it the store's
    // record of the earlier handle gives it.
    ASSERT_EQ(run(kCheckInSave, d.report, i == 0 ? nullptr : &d, details(0, 1)), 0) << i;
    EXPECT_EQ(d.topic, native) << i;
    EXPECT_NE(d.report, versions.back()) << i;
    versions.push_back(d.report);
    EXPECT_NE(store().getLoadedSectionText(d.report), nullptr) << "still out after save " << i;
  }
  editorWrites(path, bodies[3]);
  ASSERT_EQ(run(kCheckInSaveAndEnd, d.report, nullptr, details(65, 3, 11)), 0);
  EXPECT_EQ(refreshes, 4);
  EXPECT_TRUE(warnings().empty());

  // The newest record: found as the earlier one's successor.
  SectionHandle last;
  for (SectionHandle h = SectionHandle::make(slot, native.division(), 1);
       h.section() <= store().slot(slot).divisions->records[native.division() - 1]->count;
       h = SectionHandle::make(slot, h.division(), h.section() + 1))
    if (store().getSectionRecord(h)->linkWord == (versions.back().position() | 0x8000)) last = h;
  ASSERT_FALSE(last.isNone());
  versions.push_back(last);
  for (std::size_t i = 1; i < versions.size(); ++i) {
    EXPECT_NE(recordText(versions[i]).find(bodies[i - 1]), std::string::npos) << i;
    EXPECT_TRUE(entry(versions[i - 1]).edit.isSet()) << "the earlier version " << i - 1 << " is stamped";
    EXPECT_EQ(entry(versions[i]).linkWord, versions[i - 1].position() | 0x8000) << i;
  }
  EXPECT_EQ(entry(last).desc.pageCount, 3);
  EXPECT_EQ(entry(last).format.effectiveWidth(), 65);
  for (SectionHandle h : versions) EXPECT_EQ(store().getLoadedSectionText(h), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(store().slot(slot).editorCharSize, 0);
  store().clearOpenSectionDocument(native);

  // The window's close afterwards finds nothing out and ends quietly.
  EXPECT_EQ(run(kCheckInWindowClosed, last, nullptr, 0), 0);
  EXPECT_TRUE(warnings().empty());
}

// An editor may report a save again and again without a change (a flood of reports
// once grew a project by 148 records of one text). A report whose data file holds what
// was last written out or checked in adds nothing and refreshes nothing; the next real
// change, also one that keeps the length, is checked in once; a final save of a text
// already in ends the run without a record, as a discard would, keeping its page count.
TEST_F(CheckIn, ReportsOfAnUnchangedDataFileAddNoRecord) {
  const std::string path = checkOut(native);
  RunDocument d;
  d.section = d.report = native;
  store().setOpenSectionDocument(native, &d);
  const auto sections = [&] {
    return static_cast<int>(store().slot(slot).divisions->records[native.division() - 1]->count);
  };
  const int before = sections();
  const std::string same = testing_support::readFile(path);
  struct Step {
    const char* what;
    std::function<void()> edit;
    int reports;
    int added;
  };
  const Step steps[] = {
      {"saves before any change", [] {}, 50, 0},
      {"the same bytes written again", [&] { writeFile(path, same); }, 1, 0},
      {"a change", [&] { editorWrites(path, "1.1 Changed.\r\n"); }, 1, 1},
      {"saves after it without a change", [] {}, 50, 0},
      {"a change that keeps the length", [&] { editorWrites(path, "1.1 Chenged.\r\n"); }, 1, 1},
  };
  int added = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    for (int i = 0; i < step.reports; ++i) ASSERT_EQ(run(kCheckInSave, d.report, &d, details(0, 1)), 0) << i;
    added += step.added;
    EXPECT_EQ(sections(), before + added);
    EXPECT_EQ(refreshes, added);
    EXPECT_NE(store().getLoadedSectionText(d.report), nullptr) << "the run goes on";
  }
  EXPECT_NE(recordText(d.report).find("1.1 Chenged."), std::string::npos);

  const SectionHandle last = d.report;
  store().clearOpenSectionDocument(native);
  ASSERT_EQ(run(kCheckInSaveAndEnd, last, nullptr, details(0, 7)), 0);
  EXPECT_EQ(sections(), before + added);
  EXPECT_EQ(store().getLoadedSectionText(last), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(entry(last).desc.state, state::kNormal);
  EXPECT_FALSE(entry(last).edit.isSet()) << "the newest record stays the newest";
  EXPECT_EQ(entry(last).desc.pageCount, 7);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(CheckIn, ReportsThatCannotBeCheckedInSayWhyAndRefreshNothing) {
  // Nothing is out: a discard is quiet, a save says what failed in the words of its code.
  EXPECT_EQ(run(kCheckInDiscard, native, nullptr, 0), rc::kTextNotOut);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_EQ(run(kCheckInSave, native, nullptr, 0), rc::kTextNotOut);
  EXPECT_EQ(run(kCheckInSaveAndEnd, native, nullptr, 0), rc::kTextNotOut);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"ZEQPView: Unable to save new section-changes '01 10 00', rc=-23.",
                                                  "ZEQPView: Unable to save new section changes '01 10 00', rc=-23."}));
  EXPECT_EQ(run(7, native, nullptr, 0), kUnknownCheckInCode);
  EXPECT_EQ(run(4, native, nullptr, 0), kUnknownCheckInCode);
  EXPECT_EQ(refreshes, 0);
}

TEST_F(CheckIn, AFinalSaveWhoseDataFileTheEditorStillHoldsIsStoredAndRefreshed) {
  const std::string path = checkOut(native);
  editorWrites(path, "1.1 Held.\r\n");
  // The editor's lock on the file, as another open file description holds it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  // The store's waits for the file pass at once.
  std::int64_t clock = 0;
  setDataFileProbeTiming({[&] { return clock; }, [&](int ms) { clock += ms; }});

  EXPECT_EQ(run(kCheckInSaveAndEnd, native, nullptr, details(0, 2)), 0);
  ::close(fd);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(store().getLoadedSectionText(native), nullptr);
  EXPECT_TRUE(entry(native).edit.isSet());
  EXPECT_EQ(store().slot(slot).heldDataFiles, std::vector<std::string>{path});
}

TEST_F(CheckIn, PageCountsOfADiscardGoToTheEarlierHandleAndASeriesSectionIsLeftAlone) {
  checkOut(native);
  EXPECT_EQ(run(kCheckInDiscard, native, nullptr, details(0, 12)), 0);
  EXPECT_EQ(entry(native).desc.pageCount, 12);
  EXPECT_EQ(store().getLoadedSectionText(native), nullptr);
  EXPECT_EQ(refreshes, 1);

  checkOut(native);
  entry(native).desc.kind = ZEQPIO::kTemporarySectionKind;
  EXPECT_EQ(saveSectionChanges(services(), kCheckInSaveAndEnd, native, nullptr, details(66, 5)), 0);
  EXPECT_NE(store().getLoadedSectionText(native), nullptr);
  EXPECT_EQ(entry(native).desc.pageCount, 12);
  EXPECT_EQ(store().discardSectionTempFile(native), 0);
}

TEST_F(CheckIn, EachStepMarksAnOpenTransactionWithItsKindOnlyForItsDuration) {
  // A record already marked by someone else keeps its kind.
  TransactionRecord& t = context.transactions();
  checkOut(native);
  t.kind = 19;
  t.scope = txscope::kProject;
  EXPECT_EQ(run(kCheckInDiscard, native, nullptr, details(0, 4)), 0);
  EXPECT_EQ(t.kind, 19);
  EXPECT_EQ(t.scope, txscope::kProject);
  t.kind = 0;
  t.scope = 0;
  checkOut(native);
  EXPECT_EQ(run(kCheckInSaveAndEnd, native, nullptr, details(70, 4)), 0);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.scope, 0);
}

TEST_F(CheckIn, AnOpenChangeOfTheStepsOwnKindIsNotClosedByTheStep) {
  TransactionRecord& t = context.transactions();
  const std::uint16_t kinds[] = {kDiscardTransaction, kSaveAndEndTransaction};
  for (const std::uint16_t kind : kinds) {
    SCOPED_TRACE(kind);
    checkOut(native);
    t.kind = kind;
    t.scope = txscope::kProject;
    const int command = kind == kDiscardTransaction ? kCheckInDiscard : kCheckInSaveAndEnd;
    EXPECT_EQ(run(command, native, nullptr, details(70, 4)), 0);
    EXPECT_EQ(t.kind, kind);
    EXPECT_EQ(t.scope, txscope::kProject);
    t.kind = 0;
    t.scope = 0;
  }
}

TEST_F(CheckIn, AutoSavedProjectsCommitEverySave) {
  store().slot(slot).autoSave = 1;
  ASSERT_EQ(store().commitProject(slot), 0);
  const std::string path = checkOut(native);
  editorWrites(path, "1.1 Committed.\r\n");
  RunDocument d;
  d.section = d.report = native;
  ASSERT_EQ(run(kCheckInSave, native, &d, details(0, 1)), 0);
  EXPECT_EQ(store().getProjectChangeState(slot), 0);
  EXPECT_EQ(modifiedMarks, 0);
  EXPECT_EQ(store().discardSectionTempFile(d.report), 0);
}

// ---- The page width ----

struct WidthCase {
  const char* name;
  int stored;
  std::uint8_t flags;  // before the check-in
  int project;
  int reported;
  bool hadOwnWidth;
  int storedBefore;
  int width;  // after
  std::uint8_t flagsAfter;
};

TEST_F(CheckIn, TheReportedWidthIsKeptWithTheSectionsOwnWidthMarkAsTheRulesSay) {
  using namespace charflag;
  const WidthCase cases[] = {
      {"the same width", 66, 0, 66, 66, false, 66, 66, 0},
      {"its own width already", 66, kOwnWidth | kSet, 66, 70, true, 66, 70, kOwnWidth | kSet},
      {"differs from the old width and the project's", 66, kSet, 66, 70, false, 66, 70, kOwnWidth | kSet},
      {"the project's width, marked set and not own", 66, kSet, 70, 70, false, 66, 70, kSet},
      {"the project's width, marked own", 66, kOwnWidth, 70, 70, false, 66, 70, kSet},
      {"the old width, nothing marked", 66, 0, 80, 70, false, 70, 70, kSet},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    SectionEntry& e = entry(native);
    e.format.width = static_cast<std::uint16_t>(c.stored);
    e.format.flags = c.flags;
    store().slot(slot).header->defaultFormat.width = static_cast<std::uint16_t>(c.project);
    adjustSectionWidth(store(), context.transactions(), native, c.reported, c.hadOwnWidth, c.storedBefore);
    EXPECT_EQ(e.format.effectiveWidth(), c.width);
    EXPECT_EQ(e.format.flags & (kOwnWidth | kSet), c.flagsAfter);
  }
}

}  // namespace
}  // namespace zeq::ui
