// The editing road from end to end on a real project file: a structured section checked
// out into memory and replaced, a native one checked out into a data file, edited there
// and checked in; the project committed, closed and opened again.

#include <gtest/gtest.h>

#include "store/section_checkout.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

constexpr std::time_t kNow = 1700000000;

using testing_support::readFixture;

// `text` with the one occurrence of `from` replaced by `to`.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

class CheckInOutEndToEnd : public ProjectFileTest {
 protected:
  CheckInOutEndToEnd() {
    setDataFileProbeTiming({[this] { return fakeMs; }, [this](int ms) { fakeMs += ms; }});
    StoreServices s = store().services();
    s.clock = [] { return kNow; };
    store().setServices(s);
  }
  ~CheckInOutEndToEnd() override { setDataFileProbeTiming({}); }

  SectionHandle addFile(int slot, const std::string& number, const std::string& title, const std::string& path,
                        std::int32_t type) {
    SectionDescription d = description(number, title, state::kFromMaster, type);
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot, d, &path, h, nullptr, nullptr), 0) << path;
    return h;
  }
  bool isOut(SectionHandle h) { return static_cast<bool>(store().sideTable(h).text[h.section() - 1]); }
  std::uint16_t firstSuccessor(SectionHandle h) { return store().sideTable(h).firstSuccessor[h.section() - 1]; }

  std::int64_t fakeMs = 0;
};

TEST_F(CheckInOutEndToEnd, BothRoadsSurviveCommitAndReopen) {
  const std::string project = dir / "e2e.spp";
  const std::string sgmPath = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm";
  const std::string masPath = std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.en.mas";
  const std::string masBytes = readFixture("sgml/section_small.en.mas");
  DateStamp now;
  now.setLocal(kNow);

  int slot = 0;
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, project, true), 0);
  const SectionHandle structured = addFile(slot, "03 30 00", "Concrete master", sgmPath, texttype::kStructured);
  const SectionHandle native = addFile(slot, "03 30 00", "Concrete", masPath, texttype::kOther);
  ASSERT_FALSE(structured.isNone());
  ASSERT_FALSE(native.isNone());

  // ---- The structured section on the memory road ----
  int skip = -1;
  ASSERT_EQ(store().loadSectionText(structured, 0, 1, 0, 0, &skip, 1), 0);
  ASSERT_TRUE(isOut(structured));
  const std::string laidOut = store().sideTable(structured).text[structured.section() - 1].text();
  // The master's record has no format line of its own: the laid-out text opens with the
  // parser's, so the editor and the check-in's header reader get a line-pair text.
  EXPECT_EQ(skip, 0);
  EXPECT_EQ(laidOut, readFixture("sgml/section_small.en.mas"));
  const std::string structuredText =
      edited(laidOut, "Use this section for site-cast work.", "Use this section for site-cast and precast work.");
  SectionHandle newStructured;
  ASSERT_EQ(store().replaceSectionText(structured, structuredText, newStructured, 0), 0);

  // ---- The native section on the file road ----
  std::string dataPath;
  ASSERT_EQ(store().extractSectionToTempFile(native, dataPath, 0), 0);
  ASSERT_TRUE(exists(dataPath));
  {
    auto b = readBytes(dataPath);
    EXPECT_EQ(std::string(b.begin(), b.end()), masBytes) << "the data file is not the stored text";
  }
  // The editor saves into the same file: a changed line of the body and of the title.
  const std::string nativeText = edited(
      edited(masBytes, "Use this section for site-cast work.", "Use this section for site-cast and precast work."),
      "Cast-in-Place Concrete        Section", "Cast-in-Place Concretes       Section");
  writeBytes(dataPath, std::vector<std::uint8_t>(nativeText.begin(), nativeText.end()));
  SectionHandle newNative;
  ASSERT_EQ(store().checkInSectionText(native, newNative, 0, 0), 0);
  EXPECT_FALSE(exists(dataPath)) << "the data file was left behind";

  // ---- New handles and superseded old ones ----
  ASSERT_FALSE(newStructured.isNone());
  ASSERT_FALSE(newNative.isNone());
  for (SectionHandle h : {newStructured, newNative}) {
    EXPECT_EQ(h.slot(), slot);
    EXPECT_NE(h, structured);
    EXPECT_NE(h, native);
  }
  EXPECT_NE(newStructured, newNative);

  struct Pair {
    const char* what;
    SectionHandle old, fresh;
    bool stampsOld;     // a structured master is never edit-stamped
    const char* title;  // as the edited header gives it
  };
  const Pair pairs[] = {{"structured", structured, newStructured, false, "Cast-in-Place Concrete"},
                        {"native", native, newNative, true, "Cast-in-Place Concretes"}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    EXPECT_FALSE(isOut(p.old));
    EXPECT_FALSE(isOut(p.fresh));
    const SectionEntry& old = *store().getSectionRecord(p.old);
    const SectionEntry& fresh = *store().getSectionRecord(p.fresh);
    EXPECT_EQ(old.edit.isSet(), p.stampsOld);
    if (p.stampsOld) {
      EXPECT_EQ(old.edit, now);
    }
    EXPECT_FALSE(fresh.edit.isSet());
    EXPECT_EQ(fresh.desc.type, texttype::kLinePair);
    EXPECT_EQ(fresh.desc.state, state::kNormal);
    EXPECT_EQ(fresh.desc.source, now);
    EXPECT_NE(old.desc.source, now) << "the old section's source stamp moved";
    EXPECT_EQ(fresh.linkWord, p.old.position() | 0x8000);
    EXPECT_EQ(section_number::formatNumber(fresh.desc), "03 30 00");
    EXPECT_EQ(fresh.desc.title.view(), p.title);
    EXPECT_EQ(firstSuccessor(p.old), p.fresh.position());
  }

  store().rebuildSectionLinks(slot);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(firstSuccessor(p.old), p.fresh.position());
    EXPECT_EQ(store().sideTable(p.old).secondSuccessor[p.old.section() - 1], 0);
    EXPECT_EQ(store().getSectionBaseCode(p.old), p.fresh.position());
    EXPECT_EQ(store().getSectionBaseCode(p.fresh), p.fresh.position());
  }

  // ---- Commit, close, reopen ----
  ASSERT_EQ(store().commitProject(slot), 0);
  ASSERT_EQ(store().closeProject(slot), 0);
  int again = 0;
  int load = -1;
  ASSERT_EQ(openLoaded(project, 1, again, &load), 0);
  ASSERT_EQ(load, 0);
  ASSERT_NE(again, 0);
  ASSERT_EQ(sectionCount(again), 4);
  auto in = [&](SectionHandle h) { return SectionHandle::make(again, h.division(), h.section()); };

  EXPECT_EQ(readText(again, in(newStructured)), structuredText);
  EXPECT_EQ(readText(again, in(newNative)), nativeText);
  // The superseded versions keep their own texts.
  EXPECT_EQ(readText(again, in(native)), masBytes);
  EXPECT_EQ(readText(again, in(structured)), readFixture("sgml/section_small.sgm"));
  // The stored source path survives the check-in on both roads.
  for (const auto& [old, fresh] : {std::pair{structured, newStructured}, std::pair{native, newNative}}) {
    std::string oldName, newName;
    ASSERT_EQ(store().readSectionRecordText(in(old), oldName), 0);
    ASSERT_EQ(store().readSectionRecordText(in(fresh), newName), 0);
    EXPECT_EQ(newName, oldName);
    EXPECT_EQ(newName.find("/ZEQ"), std::string::npos) << newName;
  }
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.what) + " after reopening");
    const SectionEntry& old = *store().getSectionRecord(in(p.old));
    const SectionEntry& fresh = *store().getSectionRecord(in(p.fresh));
    EXPECT_EQ(old.edit.isSet(), p.stampsOld);
    EXPECT_FALSE(fresh.edit.isSet());
    EXPECT_EQ(fresh.desc.source, now);
    EXPECT_EQ(fresh.desc.state, state::kNormal);
    EXPECT_EQ(fresh.linkWord, p.old.position() | 0x8000);
    EXPECT_EQ(firstSuccessor(in(p.old)), p.fresh.position());
    EXPECT_EQ(store().getSectionBaseCode(in(p.old)), p.fresh.position());
  }
  ASSERT_EQ(store().closeProjectDiscarding(again), 0);
}

// The check-in of the command line: check-out to a data file, the editor's save, check-in,
// and the editor's commit of the new section and the one it supersedes. It must store
// the bytes the whole project's commit stored for the same check-in; the one difference
// is a section that a program left checked out, which every load sets back to normal
// in memory: the project's commit wrote that back, the section commit leaves it.
struct CheckInRoadCase {
  const char* name;
  int sections;      // in the project before the check-in (numberOf / textOf)
  int leftOut = -1;  // this section is stored as checked out
};

class CheckInCommitRoads : public CheckInOutEndToEnd, public ::testing::WithParamInterface<CheckInRoadCase> {
 protected:
  // Checks the first section in (with an edited text) and commits it one way; the file.
  std::vector<std::uint8_t> checkIn(const std::string& seed, const std::string& name, bool wholeProject) {
    const std::string path = dir / name;
    writeBytes(path, readBytes(seed));
    int slot = 0;
    int load = -1;
    EXPECT_EQ(openLoaded(path, 2, slot, &load), 0);
    EXPECT_EQ(load, 0);
    if (slot == 0) return {};
    const SectionHandle h = nth(slot, 0);
    std::string dataPath;
    EXPECT_EQ(store().extractSectionToTempFile(h, dataPath, 0), 0);
    const std::string text = "edited " + textOf(0);
    writeBytes(dataPath, std::vector<std::uint8_t>(text.begin(), text.end()));
    SectionHandle added;
    EXPECT_EQ(store().checkInSectionText(h, added, 0, 0), 0);
    store().rebuildSectionLinks(slot);
    EXPECT_EQ(wholeProject ? store().commitProject(slot) : store().commitSection(added, h), 0);
    EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
    return readBytes(path);
  }
};

TEST_P(CheckInCommitRoads, SectionCommitStoresWhatTheProjectCommitStored) {
  const CheckInRoadCase& c = GetParam();
  const std::string seed = dir / "seed.spp";
  makeProject(seed, c.sections, [&c](ZEQPIO& store, int slot) {
    if (c.leftOut < 0) return;
    const SectionHandle h = nth(slot, c.leftOut);
    store.getSectionRecord(h)->desc.state = state::kCheckedOut;
    store.markSectionChanged(h);
  });
  const std::vector<std::uint8_t> before = readBytes(seed);
  const std::vector<std::uint8_t> project = checkIn(seed, "project.spp", true);
  const std::vector<std::uint8_t> section = checkIn(seed, "section.spp", false);
  ASSERT_GT(project.size(), before.size());
  ASSERT_EQ(section.size(), project.size());
  // The header's version byte: 2 once there are more than 16 divisions.
  EXPECT_EQ(section[4], c.sections >= 16 * 64 ? 2 : 1);

  // Where the two files differ: nowhere, or only in the left-out section's state field.
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < project.size(); ++i)
    if (project[i] != section[i]) differ.push_back(i);
  if (c.leftOut < 0) {
    EXPECT_TRUE(differ.empty()) << differ.size() << " bytes differ, the first at " << differ.front();
    return;
  }
  const std::size_t division = c.leftOut / 64;
  ASSERT_EQ(division, 0u) << "the case keeps the left-out section in division 1";
  const std::size_t state = 1648 + DivisionRecord::entryOffset(c.leftOut % 64 + 1) + 8;
  ASSERT_FALSE(differ.empty());
  for (std::size_t at : differ) EXPECT_TRUE(at >= state && at < state + 4) << at;
  EXPECT_EQ(section[state], state::kCheckedOut);
  EXPECT_EQ(section[state], before[state]);
  EXPECT_EQ(project[state], state::kNormal);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckInCommitRoads,
                         ::testing::Values(CheckInRoadCase{"NewSectionInTheSameDivision", 10},
                                           CheckInRoadCase{"NewSectionOpensADivision", 64},
                                           // The 17th division raises the header's version byte.
                                           CheckInRoadCase{"NewSectionOpensTheSeventeenthDivision", 16 * 64},
                                           CheckInRoadCase{"ASectionLeftCheckedOut", 10, 4}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::testing
