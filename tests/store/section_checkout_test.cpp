// Checking section texts out into memory or a data file and back in.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "store/section_checkout.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

// Each test starts with one open project in slot. The probe timing is set through a free function
// and its lambdas hold this, so the destructor must put it back; otherwise a later probe would
// call into a fixture that is gone.
class Checkout : public ProjectFileTest {
 protected:
  Checkout() {
    // The probe's clock moves only when it pauses: a held file gives up at once.
    setDataFileProbeTiming({[this] { return fakeMs; }, [this](int ms) { fakeMs += ms; }});
    // The services are copied and only the clock is replaced, so the rest of what the base fixture
    // set stays in force. With time fixed at 1700000000 a stamp can be compared for equality.
    ctx.store().setServices([&] {
      StoreServices s = store().services();
      s.clock = [] { return std::time_t{1700000000}; };
      return s;
    }());
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
  }
  ~Checkout() override { setDataFileProbeTiming({}); }

  // The type is written straight onto the record after the add, so a test can start from a type
  // that the text alone need not lead to. The same number may be added repeatedly, as the case
  // loops do; each call gives a fresh section.
  SectionHandle add(const std::string& number, const std::string& text, std::int32_t type = 0,
                    const std::string& name = "orig/source.txt") {
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, description(number, "T"), text, h, &name, nullptr), 0);
    store().getSectionRecord(h)->desc.type = type;
    return h;
  }
  // Section numbers count from one and the side table from zero, hence the minus one. The handle
  // must name a real section, since a section of 0 would index before the start.
  bool isOut(SectionHandle h) { return static_cast<bool>(store().sideTable(h).text[h.section() - 1]); }
  std::string fileText(const std::string& path) {
    auto b = readBytes(path);
    return std::string(b.begin(), b.end());
  }

  std::int64_t fakeMs = 0;
  int slot = 0;
};

// Holds an open-file-description write lock as the section editor does.
struct EditorLock {
  explicit EditorLock(const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // An open-file-description lock conflicts with other descriptors of the same process, where a
    // classic POSIX record lock would not, so the store's own open of the file meets it here. The
    // zeroed start and length cover the whole file.
    ok = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
  }
  ~EditorLock() {
    // Closing the descriptor drops the lock, so the scope of this object is exactly the time the
    // file is held.
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  bool ok = false;
};

TEST_F(Checkout, ASectionThatIsOutRefusesEveryFurtherCheckOutOrLoad) {
  struct Case {
    const char* what;
    bool toFile;
  };
  // Both ways of being out must refuse all four calls below with the same code, and one discard
  // must end either. Each pass adds its own section, so the first leaves nothing for the second.
  for (const Case c : {Case{"out to memory", false}, Case{"out to a data file", true}}) {
    SectionHandle h = add("01 02 03", "line\r\n");
    std::string path;
    if (c.toFile)
      ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0) << c.what;
    else
      ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0) << c.what;
    std::string again, name;
    std::size_t len = 0;
    char buf[8];
    EXPECT_EQ(store().extractSectionToTempFile(h, again, 0), rc::kTextOut) << c.what;
    EXPECT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), rc::kTextOut) << c.what;
    EXPECT_EQ(store().readSectionRecordText(h, name), rc::kTextOut) << c.what;
    EXPECT_EQ(store().readSectionTextInto(h, buf, len, sizeof buf), rc::kTextOut) << c.what;
    // This also shows that the refused calls left the first check-out intact: there is still
    // something to discard.
    EXPECT_EQ(store().discardSectionTempFile(h), 0) << c.what;
    EXPECT_FALSE(isOut(h)) << c.what;
    if (c.toFile) {
      EXPECT_FALSE(exists(path)) << c.what;
    }
  }
}

// The project list shows a section as in use while its text is out, in memory or as a
// data file, and only then.
TEST_F(Checkout, TheLoadedTextIsGivenWhileTheSectionIsOutInMemoryOrAsAFile) {
  const SectionHandle a = add("011000", "text a");
  const SectionHandle b = add("012000", "text b");
  EXPECT_EQ(store().getLoadedSectionText(a), nullptr);
  ASSERT_EQ(store().loadSectionText(a, 0, 0, 0, 1, nullptr, 0), 0);
  const SectionTextOut* out = store().getLoadedSectionText(a);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->inMemory());
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(b, path, 0), 0);
  ASSERT_NE(store().getLoadedSectionText(b), nullptr);
  EXPECT_EQ(store().getLoadedSectionText(b)->path(), path);
  ASSERT_EQ(store().releaseSectionText(a), 0);
  EXPECT_EQ(store().getLoadedSectionText(a), nullptr);
  EXPECT_EQ(store().discardSectionTempFile(b), 0);
  EXPECT_EQ(store().getLoadedSectionText(b), nullptr);
  // Handles that name no loaded section.
  EXPECT_EQ(store().getLoadedSectionText(SectionHandle::none()), nullptr);
  EXPECT_EQ(store().getLoadedSectionText(SectionHandle::make(slot, 9, 1)), nullptr);
  // A neighbouring slot is picked, one up, or 7 when the project sits in slot 8, so the number
  // never passes 8 and never equals the project's own slot.
  EXPECT_EQ(store().getLoadedSectionText(SectionHandle::make(slot == 8 ? 7 : slot + 1, 1, 1)), nullptr);
}

TEST_F(Checkout, FileCheckInMakesTheSuccessorAndRemovesTheDataFile) {
  // The section starts as kOther so that kLinePair on the successor proves the type was set at
  // check-in and not carried over from the old version.
  SectionHandle h = add("01 02 03", "old text\r\n", texttype::kOther);
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  EXPECT_NE(path.find("/ZEQ"), std::string::npos);
  EXPECT_EQ(path.substr(path.size() - 4), ".spd");
  writeBytes(path, {'n', 'e', 'w', '\r', '\n'});

  SectionHandle next;
  ASSERT_EQ(store().checkInSectionText(h, next, 0, 0), 0);
  ASSERT_FALSE(next.isNone());
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(isOut(h));
  EXPECT_FALSE(isOut(next));
  const SectionEntry& fresh = *store().getSectionRecord(next);
  const SectionEntry& old = *store().getSectionRecord(h);
  EXPECT_EQ(fresh.desc.type, texttype::kLinePair);
  EXPECT_EQ(fresh.desc.state, state::kNormal);
  DateStamp expected;
  // The expected stamp goes through the same local-time conversion as the fixture's clock value,
  // so the test holds in any time zone. One instant is both the end of the old version and the
  // source date of the new one.
  expected.setLocal(1700000000);
  EXPECT_EQ(fresh.desc.source, expected);
  EXPECT_EQ(old.edit, expected);
  // The successor points back at its predecessor: the high bit marks the word and the low bits
  // hold the old position, so position 1 would give 0x8001.
  EXPECT_EQ(fresh.linkWord, h.position() | 0x8000);
  // The data file's path never becomes the stored source path.
  std::string name;
  ASSERT_EQ(store().readSectionRecordText(next, name), 0);
  EXPECT_EQ(name, "orig/source.txt");
  EXPECT_EQ(readText(slot, next).substr(readText(slot, next).size() - 5), "new\r\n");

  // The check-in writes only the backward link tested above into the record; the forward readings
  // below are taken after the links are rebuilt from the records.
  store().rebuildSectionLinks(slot);
  EXPECT_EQ(store().sideTable(h).firstSuccessor[h.section() - 1], next.position());
  EXPECT_EQ(store().getSectionBaseCode(h), next.position());
}

TEST_F(Checkout, CheckInsWithKeepMoveThePathAndSupersedeEachVersion) {
  SectionHandle h = add("01 02 03", "v0\r\n");
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  store().getSectionRecord(h)->desc.state = state::kCheckedOut;
  std::vector<SectionHandle> versions{h};
  // Each round checks in the newest version, since only that one is still out. The file is not
  // edited in between, yet every call makes a new version: this call does not compare contents.
  // The last round passes 0 and so ends the run and removes the file.
  for (int keep : {1, 1, 0}) {
    SectionHandle next;
    ASSERT_EQ(store().checkInSectionText(versions.back(), next, keep, 0), 0);
    versions.push_back(next);
    EXPECT_EQ(exists(path), keep == 1);
    if (keep) {
      EXPECT_EQ(store().sideTable(next).text[next.section() - 1].path(), path);
    }
  }
  ASSERT_EQ(versions.size(), 4u);
  // Versions 0 to 2 have each been followed by another and are superseded; version 3, the last,
  // stands as normal.
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(store().getSectionRecord(versions[v])->desc.state, state::kSuperseded) << v;
    EXPECT_FALSE(isOut(versions[v])) << v;
  }
  EXPECT_EQ(store().getSectionRecord(versions[3])->desc.state, state::kNormal);
}

TEST_F(Checkout, CheckInWhileTheEditorHoldsTheFileLeavesItUntilTheSlotCloses) {
  SectionHandle h = add("01 02 03", "text\r\n");
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  {
    EditorLock lock(path);
    ASSERT_TRUE(lock.ok);
    SectionHandle next;
    // A non-zero code does not mean that nothing happened. The successor exists and the old
    // section is no longer out; only the removal of the file failed. A caller that retried would
    // be told the text is not out, as the discard below is.
    EXPECT_EQ(store().checkInSectionText(h, next, 0, 0), rc::kFileInUse);
    EXPECT_FALSE(next.isNone());
    EXPECT_FALSE(isOut(h));
    EXPECT_EQ(store().discardSectionTempFile(h), rc::kTextNotOut);
    EXPECT_TRUE(exists(path));
  }
  // The lock was released at the end of the block above, so closing the slot can now remove the
  // file that was left behind.
  ASSERT_EQ(store().closeProjectDiscarding(slot), 0);
  EXPECT_FALSE(exists(path));
}

TEST_F(Checkout, DiscardCases) {
  struct Case {
    const char* what;
    bool toFile;
    bool removeFirst;
  };
  for (const Case c : {Case{"memory text dropped like a release", false, false}, Case{"data file removed", true, false},
                       Case{"data file already gone counts as removed", true, true}}) {
    SectionHandle h = add("01 02 03", "text\r\n");
    std::string path;
    if (c.toFile)
      ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
    else
      ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0);
    if (c.removeFirst) ::unlink(path.c_str());
    // The state is set by hand so that the return to kNormal is the discard's doing and not just
    // the state the section already had.
    store().getSectionRecord(h)->desc.state = state::kCheckedOut;
    EXPECT_EQ(store().discardSectionTempFile(h), 0) << c.what;
    EXPECT_FALSE(isOut(h)) << c.what;
    EXPECT_EQ(store().getSectionRecord(h)->desc.state, state::kNormal) << c.what;
    EXPECT_EQ(store().getSectionFormatOverride(h), nullptr) << c.what;
    // The section can go out again.
    EXPECT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0) << c.what;
    EXPECT_EQ(store().releaseSectionText(h), 0) << c.what;
  }
}

TEST_F(Checkout, ASectionStampedBeforeIsRefusedBeforeAnythingIsAdded) {
  SectionHandle h = add("01 02 03", "text\r\n");
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0);
  // An edit stamp already on the record is what causes the refusal. It is set after the load, so
  // the text is out and the check-in has no other reason to fail.
  store().getSectionRecord(h)->edit.setLocal(1600000000);
  const int before = sectionCount(slot);
  SectionHandle next;
  EXPECT_EQ(store().checkInSectionText(h, next, 0, 0), rc::kAlreadyStamped);
  EXPECT_TRUE(next.isNone());
  EXPECT_EQ(sectionCount(slot), before);
  EXPECT_TRUE(isOut(h));
  // The format override lives as long as the text is out, so its presence shows that the refused
  // section can still be worked on or discarded.
  EXPECT_NE(store().getSectionFormatOverride(h), nullptr);
}

TEST_F(Checkout, AFailedDataFileWriteLeavesTheSideTableUntouched) {
  SectionHandle h = add("01 02 03", "text\r\n");
  std::string path;
  {
    // The fault ends with this block, so the second extraction below writes normally and would
    // fail with kTextOut had the first left the section marked as out.
    TornWriteFault fault(1);
    EXPECT_EQ(store().extractSectionToTempFile(h, path, 0), rc::kWriteFailed);
  }
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(isOut(h));
  EXPECT_EQ(store().getSectionFormatOverride(h), nullptr);
  EXPECT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  EXPECT_EQ(store().discardSectionTempFile(h), 0);
}

TEST_F(Checkout, MemoryReplaceKeepsTheNamePartAndTheNewText) {
  SectionHandle h = add("01 02 03", "before\r\n");
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0);
  SectionHandle next;
  ASSERT_EQ(store().replaceSectionText(h, "after\r\n", next, 0), 0);
  std::string name;
  ASSERT_EQ(store().readSectionRecordText(next, name), 0);
  EXPECT_EQ(name, "orig/source.txt");
  std::string text = readText(slot, next);
  EXPECT_EQ(text.substr(text.size() - 7), "after\r\n");
  // The first replace took the text in, so the old handle has nothing out any more, and a second
  // replace through it is refused.
  EXPECT_EQ(store().replaceSectionText(h, "x", next, 0), rc::kTextNotOut);
}

TEST_F(Checkout, ReadIntoACapacityCopiesExactlyThatMany) {
  SectionHandle h = add("01 02 03", "0123456789");
  char buf[16] = {};
  std::size_t len = 0;
  // A capacity below the text's ten characters is no error: the call succeeds, cuts at four and
  // reports four, with no terminator counted. A caller cannot tell from the code that text was
  // cut.
  ASSERT_EQ(store().readSectionTextInto(h, buf, len, 4), 0);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(std::string(buf, len), "0123");
  EXPECT_FALSE(isOut(h));
}

}  // namespace
}  // namespace zeq::testing
