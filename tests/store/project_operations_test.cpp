// Copying marked sections between projects, the default format push, file base names
// and the confined removal of export files, on real project files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/trace/trace.hpp"
#include "store/app_context.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;

// Gives the line that add puts ahead of a section's text. The 46 characters are taken by explicit
// length, so the copy doesn't depend on a terminator in the position array.
std::string formatLine() {
  FormatLine line;
  CharFormat f = CharFormat::defaults();
  f.flags |= charflag::kSet;
  line.fromCharFormat(f);
  return std::string(reinterpret_cast<const char*>(line.pos.data()), 46) + "\r\n";
}

SectionDescription describe(const std::string& number, std::int32_t type = 0) {
  SectionDescription d;
  d.type = type;
  section_number::parseNumber(d, number);
  d.setTitle("Title " + number);
  return d;
}

// Shared base of the store tests here: create makes a project file, add fills it, and link and
// mark write straight into the records and side tables. The store is declared after the folder and
// so is destroyed first, while the files it works on still have their folder.
class Projects : public ::testing::Test {
 protected:
  void TearDown() override { store.closeAllProjects(); }
  int create(const std::string& file) {
    int n = 0;
    EXPECT_EQ(store.createProjectSlot(0, n, 0, 0, dir / file, true), 0);
    return n;
  }
  // EXPECT is used because gtest's ASSERT macros return without a value, which a function that
  // returns a handle can't do. A failed add is therefore reported and the test goes on.
  SectionHandle add(int n, const std::string& number, std::int32_t type = 0, const std::string* name = nullptr) {
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(n, describe(number, type), formatLine() + "Text of " + number + "\r\n", h, name,
                                       nullptr),
              0);
    return h;
  }
  // `newer` supersedes `older`: its link word names the older position.
  void link(SectionHandle newer, SectionHandle older) {
    // The high bit tells a link apart from 0, which stands for a section that supersedes nothing.
    // The position has to fit in the remaining 15 bits.
    store.getSectionRecord(newer)->linkWord = static_cast<std::uint16_t>(older.position() | 0x8000);
  }
  // Section numbers start at 1 but the side table's arrays start at 0, hence the subtraction.
  void mark(SectionHandle h) { store.sideTable(h).marks[h.section() - 1] = 1; }

  testing_support::ScratchDir dir;
  ZEQPIO store;
};

// The count starts at -1 so that the expected 0 can only come from the call. The destination's
// counter goes from 4 to 5 although no section or division is added.
TEST_F(Projects, CopyWithoutMarksCopiesNothingAndStillRaisesTheCounter) {
  const int src = create("a.spp");
  const int dst = create("b.spp");
  add(src, "092100");
  store.slot(dst).header->copyCounter = 4;
  int count = -1;
  EXPECT_EQ(store.copySectionsBetweenProjects(dst, src, count, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(store.slot(dst).header->copyCounter, 5);
  EXPECT_EQ(store.slot(dst).divisions->count, 0);
}

// The source chain is newest to middle to oldest, with the middle one unmarked. Its copy doesn't
// exist in the destination, so the newest copy has to link to the copy of the oldest. The unmarked
// section in another division shows through the count of 2 that marks alone select what is copied.
TEST_F(Projects, CopyLinksPastUnmarkedAncestorsToTheNearestMarkedCopy) {
  const int src = create("a.spp");
  const int dst = create("b.spp");
  SectionHandle oldest = add(src, "092100");
  SectionHandle middle = add(src, "092100");
  SectionHandle newest = add(src, "092100");
  SectionHandle other = add(src, "093100");
  link(middle, oldest);
  link(newest, middle);
  // The link words were written directly into the records, so the links are rebuilt before the
  // copy relies on them.
  store.rebuildSectionLinks(src);
  mark(oldest);
  mark(newest);
  int count = 0;
  ASSERT_EQ(store.copySectionsBetweenProjects(dst, src, count, 0), 0);
  ASSERT_EQ(count, 2);
  // Copies keep source order: the oldest's copy first, the newest's second.
  SectionHandle copyOfOldest = SectionHandle::make(dst, 1, 1);
  SectionHandle copyOfNewest = SectionHandle::make(dst, 1, 2);
  EXPECT_EQ(store.getSectionRecord(copyOfNewest)->linkWord, copyOfOldest.position() | 0x8000);
  EXPECT_EQ(store.getSectionRecord(copyOfOldest)->linkWord, 0);
  // One level in the destination, although the source section stands two links above the oldest.
  EXPECT_EQ(store.getSectionRecord(copyOfNewest)->copyLevel, 1);
  (void)other;
}

TEST_F(Projects, CopyStopsAtASectionWithoutRecordAndKeepsEarlierCopies) {
  const int src = create("a.spp");
  const int dst = create("b.spp");
  SectionHandle first = add(src, "092100");
  SectionHandle bare;
  // Adding only the description gives a section that is listed in the project but has no text
  // record to read, which is what makes the copy stop.
  ASSERT_EQ(store.addSectionRecord(src, describe("093100"), nullptr, bare, nullptr, nullptr), 0);
  mark(first);
  mark(bare);
  int count = 0;
  EXPECT_EQ(store.copySectionsBetweenProjects(dst, src, count, 0), rc::kShortRead);
  // The count reports the copies finished before the failure, and the destination keeps them:
  // nothing is rolled back.
  EXPECT_EQ(count, 1);
  ASSERT_EQ(store.slot(dst).divisions->count, 1);
  EXPECT_EQ(store.slot(dst).divisions->record(1).count, 1);
}

TEST_F(Projects, CopyRefusesASectionWhoseTextIsOut) {
  const int src = create("a.spp");
  const int dst = create("b.spp");
  SectionHandle h = add(src, "092100");
  // A non-empty entry here means that the section's text is checked out. The copy must refuse it
  // and leave the result handle as none.
  store.sideTable(h).text[h.section() - 1] = SectionTextOut::memory("out");
  SectionHandle copy;
  EXPECT_EQ(store.copySectionInto(dst, h, 0, 1, copy), rc::kTextOut);
  EXPECT_TRUE(copy.isNone());
}

TEST_F(Projects, CopyWithFormatCheckSetsOwnBitsWhereTheSourceDiffers) {
  const int src = create("a.spp");
  const int dst = create("b.spp");
  SectionHandle h = add(src, "092100");
  CharFormat& f = store.getSectionRecord(h)->format;
  // Starting from the destination's default makes the two formats equal, so the size and
  // justification changed below are the only differences. Exactly those two own bits may then
  // appear on the copy, and not those for face or width.
  f = store.slot(dst).header->defaultFormat;
  f.size = static_cast<std::uint8_t>(f.size + 1);
  // Flipping the bit makes it differ from the default whichever way the default is set.
  f.flags ^= charflag::kJustify;
  trace::Capture capture;
  SectionHandle copy;
  ASSERT_EQ(store.copySectionInto(dst, h, 2, 1, copy), 0);
  const std::uint8_t flags = store.getSectionRecord(copy)->format.flags;
  EXPECT_TRUE(flags & charflag::kOwnSize);
  EXPECT_TRUE(flags & charflag::kOwnJustify);
  EXPECT_FALSE(flags & charflag::kOwnFace);
  EXPECT_FALSE(flags & charflag::kOwnWidth);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"traceCall: 2 setFlagVal"});
}

// A section takes the project's face only if it is of type 0, has no own-face flag and carries no
// edit stamp. Each middle row breaks one of these conditions and must keep its old face. The last
// plain row shows that the walk goes on after sections it skips.
TEST_F(Projects, DefaultFaceReachesOnlySectionsThatDoNotOverrideIt) {
  const int n = create("a.spp");
  struct Case {
    const char* what;
    std::int32_t type;
    bool ownFace;
    bool stamped;
    bool changes;
  };
  const Case cases[] = {
      {"plain", 0, false, false, true},        {"own font", 0, true, false, false},
      {"edit stamp", 0, false, true, false},   {"structured", 1, false, false, false},
      {"second plain", 0, false, false, true},
  };
  std::vector<SectionHandle> handles;
  for (const Case& c : cases) {
    SectionHandle h = add(n, "092100", c.type);
    SectionEntry& e = *store.getSectionRecord(h);
    e.format.face.assign("Old Face");
    if (c.ownFace) e.format.flags |= charflag::kOwnFace;
    if (c.stamped) e.edit.set(2020, 1, 2, 3, 4, 5);
    handles.push_back(h);
  }
  store.slot(n).header->defaultFormat.face.assign("Project Face");
  const std::uint8_t sizeBefore = store.getSectionRecord(handles[0])->format.size;
  // The capture starts after the setup, so that the lines compared below come from the push
  // itself.
  trace::Capture capture;
  // 0x10 asks for the face. The other two bits are passed along to see that the project's flags
  // don't simply take over the whole argument.
  ASSERT_EQ(store.applyDefaultFormat(n, 0x10 | 0x01 | 0x80), 0);
  int changes = 0;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const SectionEntry& e = *store.getSectionRecord(handles[i]);
    EXPECT_EQ(e.format.face.view(), cases[i].changes ? "Project Face" : "Old Face");
    if (cases[i].changes) {
      ++changes;
      EXPECT_EQ(e.format.size, sizeBefore);  // only the face was asked for
    }
  }
  // One trace line is expected for each changed section, so two for this table. The parentheses
  // matter: they select the constructor that repeats a string a given number of times.
  EXPECT_EQ(capture.lines(), std::vector<std::string>(changes, "traceCall: 2 setDefFont"));
  // Only the setting bits reach the project's flags.
  const std::uint8_t pflags = store.slot(n).header->defaultFormat.flags;
  EXPECT_TRUE(pflags & 0x10);
  EXPECT_FALSE(pflags & 0x01);
  EXPECT_EQ(store.applyDefaultFormat(9, 0x10), rc::kBadSlot);
}

// Size, width and tabs are pushed in one call. The section's values are first set apart from the
// project's, so that each comparison shows a real change. Only the size change leaves a trace
// line.
TEST_F(Projects, DefaultSizeWidthAndTabsFollowTheProject) {
  const int n = create("a.spp");
  SectionHandle h = add(n, "092100");
  SectionEntry& e = *store.getSectionRecord(h);
  e.format.size = 9;
  e.format.width = 100;
  e.format.para.bytes[3] = 99;
  CharFormat& pf = store.slot(n).header->defaultFormat;
  // The project's width carries its high bit, and the section must receive the bare 700 without
  // it.
  pf.width = static_cast<std::uint16_t>(0x8000 | 700);
  trace::Capture capture;
  ASSERT_EQ(store.applyDefaultFormat(n, 0x08 | 0x20 | 0x40), 0);
  EXPECT_EQ(e.format.size, pf.size);
  EXPECT_EQ(e.format.width, 700);
  EXPECT_EQ(e.format.para, pf.para);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"traceCall: 2 setDefFontSize"});
}

// The suffixes count only when the number has a sixth character, and a suffix counts only with its
// high bit set. 0x8C is 0x80 plus 12 and gives _12, while 0x05 lacks the bit and is ignored. A
// second suffix is dropped when the first is not set, even if its own bit is.
TEST_F(Projects, FileBaseNames) {
  const int n = create("a.spp");
  struct Case {
    const char* what;
    const char number[7];
    std::uint8_t suffix1;
    std::uint8_t suffix2;
    const char* expected;
  };
  const Case cases[] = {
      {"no sixth character, suffixes set", {'0', '9', '2', '1', '0', 0, 0}, 0x8C, 0x85, "09210"},
      {"two-digit suffix", {'0', '9', '2', '1', '0', '1', 0}, 0x8C, 0, "092101_12"},
      {"one-digit suffixes", {'0', '9', '2', '1', '0', '1', 0}, 0x85, 0x87, "092101_5_7"},
      {"three-digit suffix", {'0', '9', '2', '1', '0', '1', 0}, 0x80 | 100, 0, "092101_100"},
      {"second suffix alone", {'0', '9', '2', '1', '0', '1', 0}, 0x05, 0x87, "092101"},
      {"short old number", {'A', 'B', 0, 0, 0, 0, 0}, 0x85, 0, "AB"},
  };
  SectionHandle h = add(n, "092100");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectionDescription& d = store.getSectionRecord(h)->desc;
    // All seven characters are copied, zeros included, because the rows share one section and a
    // shorter number must erase what the row before left.
    std::copy(std::begin(c.number), std::end(c.number), d.number.begin());
    d.suffix1 = c.suffix1;
    d.suffix2 = c.suffix2;
    EXPECT_EQ(store.sectionFileBaseName(h), c.expected);
  }
}

// The name with a zero byte is built with an explicit length of 3; from the bare literal the view
// would end after the first letter and pass as plain. Two dots are refused only as the whole name,
// so a name that merely starts with them is accepted.
TEST(PlainFileName, RefusesEverythingButOneName) {
  const struct {
    std::string_view name;
    bool plain;
  } cases[] = {{"a.mas", true}, {"", false},     {".", false},   {"..", false},
               {"a/b", false},  {"a\\b", false}, {"c:x", false}, {std::string_view("a\0b", 3), false},
               {"..x", true}};
  for (const auto& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
}

// Adds an export folder and a sibling folder outside it, both inside the scratch directory, so a
// removal that escapes the export folder would hit a file the test can look for.
class ExportRemoval : public Projects {
 protected:
  void SetUp() override {
    Projects::SetUp();
    folder = dir / "export";
    outside = dir / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    n = create("a.spp");
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the store looks for it.
  static void touch(const std::string& p) { std::ofstream(p) << "x"; }
  // An external-file section whose record names `stored`, its name taken from the record.
  SectionHandle external(const std::string& stored, bool keepFolder) {
    SectionHandle h = add(n, "092100", texttype::kExternalFile, &stored);
    SectionEntry& e = *store.getSectionRecord(h);
    e.desc.marks |= 0x20;
    e.desc.exportKeepFolder = keepFolder ? 1 : 0;
    return h;
  }
  std::string folder, outside;
  int n = 0;
};

TEST_F(ExportRemoval, DeletesTheSectionsFileAndReportsItsPath) {
  SectionHandle h = add(n, "092100");
  // Setting the sixth character makes the base name 092101, which the export wraps as
  // ES092101.mas.
  store.getSectionRecord(h)->desc.number[5] = '1';
  touch(folder + "/ES092101.mas");
  std::string name;
  EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 0), 0);
  EXPECT_EQ(name, folder + "/ES092101.mas");
  EXPECT_FALSE(fs::exists(name));
  // Gone now: missing, with the path still reported.
  name.clear();
  EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 0), rc::kNoExportFile);
  EXPECT_EQ(name, folder + "/ES092101.mas");
}

TEST_F(ExportRemoval, StoredPathsThatLeaveTheFolderDeleteNothing) {
  touch(dir / "x.rtf");
  touch(outside + "/y.rtf");
  fs::create_directory_symlink(outside, folder + "/link");
  struct Case {
    const char* stored;
  };
  // The first two climb to x.rtf beside the export folder, the second by entering sub and going up
  // twice. The third has no dots but passes through a link that leads outside. The fourth loses
  // its drive and is looked up below the export folder, where no such file exists.
  const Case cases[] = {{"..\\x.rtf"}, {"sub\\..\\..\\x.rtf"}, {"link\\y.rtf"}, {"C:\\outside\\y.rtf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SectionHandle h = external(c.stored, true);
    std::string name;
    EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 2), rc::kNoExportFile);
    EXPECT_FALSE(name.empty());
  }
  // The return code alone wouldn't prove that nothing was deleted, so both files outside the
  // folder are looked up as well.
  EXPECT_TRUE(fs::exists(dir / "x.rtf"));
  EXPECT_TRUE(fs::exists(outside + "/y.rtf"));
}

TEST_F(ExportRemoval, AStoredFolderBecomesASubFolderOfTheChosenOne) {
  fs::create_directories(folder + "/specs");
  touch(folder + "/specs/doc.rtf");
  // The drive is dropped and the backslashes become separators, so the stored path leads to
  // specs/doc.rtf below the chosen folder.
  SectionHandle h = external("D:\\specs\\doc.rtf", true);
  std::string name;
  EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 2), 0);
  EXPECT_EQ(name, folder + "/specs/doc.rtf");
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(ExportRemoval, ALinkIsRemovedItselfNeverItsTarget) {
  touch(outside + "/target.rtf");
  fs::create_symlink(outside + "/target.rtf", folder + "/doc.rtf");
  SectionHandle h = external("doc.rtf", false);
  std::string name;
  EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 2), 0);
  // is_symlink looks at the link itself. exists follows it, so it would also answer false for a
  // link left behind after its target was deleted.
  EXPECT_FALSE(fs::is_symlink(folder + "/doc.rtf"));
  EXPECT_TRUE(fs::exists(outside + "/target.rtf"));
}

// Deleting the exported file must not end the check-out: the side table entry and its edited text
// stay as they were.
TEST_F(ExportRemoval, ASectionThatIsOutKeepsItsCheckOut) {
  touch(folder + "/doc.rtf");
  SectionHandle h = external("doc.rtf", false);
  store.sideTable(h).text[h.section() - 1] = SectionTextOut::memory("edited");
  std::string name;
  EXPECT_EQ(store.removeSectionExportFile(h, name, folder, 0, 2), 0);
  ASSERT_TRUE(store.sideTable(h).text[h.section() - 1]);
  EXPECT_EQ(store.sideTable(h).text[h.section() - 1].text(), "edited");
}

TEST(TraceHook, HeaderLayoutConversionIsTraced) {
  ZEQPIO store;
  int n = 0;
  ASSERT_EQ(store.createProjectSlot(0, n, 0, 2, "", false), 0);
  ProjectHeader& h = *store.slot(n).header;
  // The header starts in layout 0 with 2 as its default, which leaves something to convert. The
  // call then returns 1 and leaves a single trace line.
  h.customProjectHeader = 1;
  h.defaultHeaderLayout = 2;
  h.layout.layout = 0;
  trace::Capture capture;
  EXPECT_EQ(store.convertProjectHeaderLayout(n), 1);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"traceCall: 1"});
}

}  // namespace
}  // namespace zeq

namespace zeq {
namespace {

// Each refusal has its own code. The section without a record gives kNoRecord here, where copying
// such a section gives kShortRead. Slot 7 was never created, so its handle is refused for the
// slot. The last row shows that an ordinary section passes.
TEST_F(Projects, StatisticsParseRefusesWhatCannotBeRead) {
  const int n = create("a.spp");
  SectionHandle out = add(n, "092100");
  store.sideTable(out).text[out.section() - 1] = SectionTextOut::memory("out");
  SectionHandle bare;
  ASSERT_EQ(store.addSectionRecord(n, describe("093100"), nullptr, bare, nullptr, nullptr), 0);
  SectionHandle native = add(n, "094100");
  const struct {
    const char* what;
    SectionHandle h;
    int expected;
  } cases[] = {{"text out", out, rc::kTextOut},
               {"no record", bare, rc::kNoRecord},
               {"slot not in use", SectionHandle::make(7, 1, 1), rc::kBadSlot},
               {"native section", native, 0}};
  for (const auto& c : cases) EXPECT_EQ(store.refreshSectionFormat(c.h, 0), c.expected) << c.what;
}

}  // namespace
}  // namespace zeq
