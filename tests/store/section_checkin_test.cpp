// The store's check-in of an editing run: what each report keeps of the run's pages, the
// data file that holds what is already in, the failures as codes and steps, the commit of
// a project that auto-saves, and the page setting a run is given.

#include <gtest/gtest.h>

#include <string>

#include "store/char_format.hpp"
#include "store/project_header.hpp"
#include "store/run_pages.hpp"
#include "store/section_checkin.hpp"
#include "store/section_checkout.hpp"
#include "tests/store/project_files.hpp"
#include "tests/support/files.hpp"

namespace zeq::testing {
namespace {

class CheckInSection : public ProjectFileTest {
 protected:
  CheckInSection() {
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
    EXPECT_EQ(store().addSectionWithText(slot, description("011000", "Summary of Work", 4),
                                         defaultFormatLineText() + "1.1 The work of this contract.\r\n", h, nullptr,
                                         nullptr),
              0);
    entry(h).desc.pageCount = 1;
  }
  ~CheckInSection() override { store().closeAllProjects(); }

  SectionEntry& entry(SectionHandle s) { return *store().getSectionRecord(s); }
  int sections() { return static_cast<int>(store().slot(slot).divisions->record(h.division()).count); }
  std::string checkOut() {
    std::string path;
    EXPECT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
    return path;
  }
  // The editor's save: the format line kept, the body replaced.
  static void edit(const std::string& path, const std::string& body) {
    const std::string bytes = testing_support::readFile(path);
    testing_support::writeFile(path, bytes.substr(0, bytes.find("\r\n") + 2) + body);
  }
  CheckInResult run(int code, SectionHandle s, RunPages pages) {
    return checkInSection(store(), ctx.transactions(), code, s, nullptr, pages);
  }

  int slot = 0;
  SectionHandle h;
};

// Each report keeps what it reports on the version that stands after it: a save that goes
// on keeps the width on its new record and leaves the count to the run's end; a final save
// keeps both on its new record; a discard keeps the count on the section; the window's
// close keeps nothing.
TEST_F(CheckInSection, EachReportKeepsThePagesItReportsOnTheVersionThatStands) {
  struct Case {
    const char* what;
    int code;
    bool edits;
    bool adds;
    int pageCount;  // of the version that stands
    int width;
  };
  const Case cases[] = {
      {"a save that goes on", kCheckInSave, true, true, 1, 700},
      {"a final save", kCheckInSaveAndEnd, true, true, 5, 700},
      {"a discard", kCheckInDiscard, true, false, 5, 660},
      {"the window's close", kCheckInWindowClosed, true, false, 1, 660},
  };
  const RunPages pages{.pageWidth = 700, .pageCount = 5, .charSize = 66};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entry(h).desc.pageCount = 1;
    entry(h).format.width = 660;
    const int before = sections();
    const std::string path = checkOut();
    if (c.edits) edit(path, std::string(c.what) + "\r\n");
    const CheckInResult r = run(c.code, h, pages);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.failed, CheckInStep::none);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.checkedIn, c.adds);
    EXPECT_EQ(sections(), before + (c.adds ? 1 : 0));
    const SectionHandle stands = c.adds ? r.made : h;
    EXPECT_EQ(entry(stands).desc.pageCount, c.pageCount);
    EXPECT_EQ(entry(stands).format.effectiveWidth(), c.width);
    EXPECT_EQ(store().slot(slot).editorCharSize, 0) << "the report's size is the check-in's alone";
    if (c.code == kCheckInSave) {
      EXPECT_EQ(store().discardSectionTempFile(r.made), 0);
    }
    // The next case starts on the newest version.
    if (c.adds) h = r.made;
  }
}

// The content rule: a data file that holds what was last written out or checked in adds
// no record, however often it is reported; a final save of it ends the run without one and
// keeps the reported pages.
TEST_F(CheckInSection, ADataFileThatHoldsWhatIsAlreadyInAddsNoRecord) {
  const std::string path = checkOut();
  const int before = sections();
  for (int i = 0; i < 20; ++i) {
    const CheckInResult r = run(kCheckInSave, h, {.pageCount = 3});
    ASSERT_EQ(r.rc, 0) << i;
    EXPECT_FALSE(r.checkedIn) << i;
    EXPECT_FALSE(r.changed) << i;
  }
  // The same bytes written again are still what is in.
  testing_support::writeFile(path, testing_support::readFile(path));
  EXPECT_FALSE(run(kCheckInSave, h, {}).checkedIn);
  EXPECT_EQ(sections(), before);
  EXPECT_NE(store().getLoadedSectionText(h), nullptr) << "the run goes on";

  const CheckInResult r = run(kCheckInSaveAndEnd, h, {.pageWidth = 700, .pageCount = 3});
  ASSERT_EQ(r.rc, 0);
  EXPECT_FALSE(r.checkedIn);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(sections(), before);
  EXPECT_EQ(store().getLoadedSectionText(h), nullptr);
  EXPECT_FALSE(entry(h).edit.isSet()) << "the section stays the newest version";
  EXPECT_EQ(entry(h).desc.pageCount, 3);
  EXPECT_EQ(entry(h).format.effectiveWidth(), 700);
}

TEST_F(CheckInSection, FailuresGiveTheirCodeAndTheStepThatFailedAndChangeNothing) {
  const int before = sections();
  struct Case {
    const char* what;
    int code;
    SectionHandle section;
    int rc;
    CheckInStep failed;
  };
  const Case cases[] = {
      {"an unknown report", 4, h, kUnknownCheckInCode, CheckInStep::none},
      {"a handle of no section", kCheckInSave, SectionHandle::make(slot, 7, 9), rc::kBadSlot, CheckInStep::none},
      {"a save of a section that is not out", kCheckInSave, h, rc::kTextNotOut, CheckInStep::checkIn},
      {"a final save of a section that is not out", kCheckInSaveAndEnd, h, rc::kTextNotOut, CheckInStep::checkIn},
      {"a discard of a section that is not out", kCheckInDiscard, h, rc::kTextNotOut, CheckInStep::discard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckInResult r = run(c.code, c.section, {.pageWidth = 700, .pageCount = 9});
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_FALSE(r.checkedIn);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(sections(), before);
    EXPECT_EQ(entry(h).desc.pageCount, 1);
    EXPECT_EQ(ctx.transactions().kind, txkind::kNone) << "no step's mark is left open";
  }
  // The window closing after its run ended finds nothing out, and that is no failure.
  EXPECT_EQ(run(kCheckInWindowClosed, h, {}).rc, 0);
}

TEST_F(CheckInSection, AProjectThatAutoSavesIsCommittedByTheCheckIn) {
  store().slot(slot).autoSave = 1;
  ASSERT_EQ(store().commitProject(slot), 0);
  edit(checkOut(), "1.1 Committed.\r\n");
  const CheckInResult r = run(kCheckInSaveAndEnd, h, {.pageWidth = 700, .pageCount = 4});
  ASSERT_EQ(r.rc, 0);
  EXPECT_TRUE(r.committed);
  EXPECT_EQ(store().getProjectChangeState(slot), 0) << "the pages went with the new record";

  // Without auto-save the commit is the caller's.
  store().slot(slot).autoSave = 0;
  h = r.made;
  edit(checkOut(), "1.1 Left to the caller.\r\n");
  const CheckInResult left = run(kCheckInSaveAndEnd, h, {.pageCount = 2});
  ASSERT_EQ(left.rc, 0);
  EXPECT_FALSE(left.committed);
  EXPECT_NE(store().getProjectChangeState(slot), 0);
}

// The width a run is given: the section's own, unless the project sets one of its own that
// the section does not.
TEST_F(CheckInSection, TheRunsPageWidthIsTheSectionsUnlessOnlyTheProjectHasItsOwn) {
  using namespace charflag;
  struct Case {
    const char* what;
    std::uint8_t projectFlags;
    std::uint8_t sectionFlags;
    int width;
  };
  const Case cases[] = {
      {"neither has its own", kSet, kSet, 660},
      {"only the project has its own", kSet | kOwnWidth, kSet, 800},
      {"both have their own", kSet | kOwnWidth, kSet | kOwnWidth, 660},
      {"only the section has its own", kSet, kSet | kOwnWidth, 660},
  };
  ProjectHeader& header = *store().slot(slot).header;
  header.defaultFormat.width = 800;
  checkOut();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    header.defaultFormat.flags = c.projectFlags;
    entry(h).format.flags = c.sectionFlags;
    entry(h).format.width = 660;
    if (CharFormat* own = store().getSectionFormatOverride(h)) {
      own->flags = c.sectionFlags;
      own->width = 660;
    }
    EXPECT_EQ(runPageWidth(store(), h), c.width);
  }
  EXPECT_EQ(runPageWidth(store(), SectionHandle::none()), 0);
  header.margins = {10, 20, 30, 40};
  EXPECT_EQ(runPrintMargins(store(), slot), "10 20 30 40");
  EXPECT_EQ(runPrintMargins(store(), 0), "0 0 0 0");
  EXPECT_EQ(store().discardSectionTempFile(h), 0);
}

}  // namespace
}  // namespace zeq::testing
