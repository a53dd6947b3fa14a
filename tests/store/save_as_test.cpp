// Saving a project as a new file: what the copy holds, what it leaves out, and what a
// save-as may never do to its source or to the file it replaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "store/project_store.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// An archive: takes the bytes in order and refuses any write that is not at its end.
class SequentialSink final : public files::File {
 public:
  // Reading back fails, so a save that needed its own earlier bytes from the archive could not
  // pass.
  int read(std::uint64_t, std::span<std::uint8_t>) override { return files::kReadFailed; }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // The end is the number of bytes held so far. A write elsewhere, even one that would patch a
    // header already sent, is counted and refused.
    if (offset != inner.data().size()) {
      ++refused;
      return files::kWriteFailed;
    }
    return inner.write(offset, bytes);
  }
  int length(std::uint64_t& out) override { return inner.length(out); }
  // What has been sent cannot be taken back, so a save has to know its bytes before it writes
  // them.
  int truncate(std::uint64_t) override { return files::kWriteFailed; }
  int sync() override { return 0; }
  int close() override { return 0; }

  files::MemoryFile inner;
  int refused = 0;
};

// Changes the process's current folder for the life of the object, so that relative paths can be
// tried. The folder is shared by the whole process, hence the return to the old one in the
// destructor.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) saved_ = buf;
    // An ASSERT cannot stand in a constructor, so a failed change is recorded and the test runs
    // on.
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    // Empty when the old folder could not be read; there is then nowhere to go back to.
    if (!saved_.empty()) (void)::chdir(saved_.c_str());
  }

 private:
  std::string saved_;
};

// The size of one section's record in the file: 160 bytes plus the text rounded up to a multiple
// of 16. A text of 20 bytes takes 160 + 32 = 192, an empty one 160.
std::size_t recordSize(std::size_t text) { return 160 + (text + 15) / 16 * 16; }

class SaveAsTest : public ProjectFileTest {
 protected:
  const std::string source = dir / "src.spp";
};

// A division holds 64 sections. 1024 sections fill 16 divisions and give version 1; one more opens
// a 17th and gives version 2.
TEST_F(SaveAsTest, VersionByteFollowsTheDivisionCount) {
  struct Case {
    int sections;
    int divisions;
    std::uint8_t version;
  } cases[] = {{16 * 64, 16, 1}, {16 * 64 + 1, 17, 2}};
  for (const auto& c : cases) {
    std::filesystem::remove(source);
    makeProject(source, c.sections);
    int slot = 0;
    ASSERT_EQ(openLoaded(source, 1, slot), 0);
    int out = 0;
    // The name has no extension; the file appears as copy.spp.
    ASSERT_EQ(store().saveProjectAs(slot, dir / "copy", out, 0, nullptr), 0);
    ASSERT_NE(out, 0);
    EXPECT_EQ(store().slot(out).divisions->count, c.divisions);
    ASSERT_EQ(store().closeProject(out), 0);
    const auto copy = readBytes(dir / "copy.spp");
    // Guards the read of byte 4 below against a file that is too short.
    ASSERT_GT(copy.size(), 4u);
    EXPECT_EQ(copy[4], c.version) << c.sections;
    int reopened = 0;
    ASSERT_EQ(openLoaded(dir / "copy.spp", 1, reopened), 0);
    EXPECT_EQ(sectionCount(reopened), c.sections);
    store().closeProjectDiscarding(reopened);
    std::filesystem::remove(dir / "copy.spp");
  }
}

TEST_F(SaveAsTest, CopyReopensWithTheSameSectionsAndTexts) {
  makeProject(source, 70, [](ZEQPIO& s, int slot) {
    // The source is marked read-only to show that the mark does not travel with the copy, which is
    // opened for writing further down.
    s.slot(slot).header->readOnly = 1;
    s.slot(slot).headerDirty = 1;
    s.slot(slot).writeAllowed = 1;  // else the closing commit would not write it
  });
  const auto sourceBytes = readBytes(source);
  int slot = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  // In memory only: the copy takes the project as it stands.
  SectionEntry& external = *store().getSectionRecord(nth(slot, 1));
  external.desc.type = texttype::kExternalSection;
  store().getSectionRecord(nth(slot, 2))->desc.type = texttype::kOther;
  // Index 65 lies past the first 64 sections, so the edited values have to survive in the second
  // division as well.
  SectionEntry& edited = *store().getSectionRecord(nth(slot, 65));
  edited.edit.set(2024, 5, 6, 7, 8, 9);
  edited.desc.state = state::kNormal;
  edited.copyLevel = 7;
  edited.copied450 = {1, 2};
  edited.format.option = 0x81;

  int out = 0;
  ASSERT_EQ(store().saveProjectAs(slot, dir / "copy.spp", out, 0, nullptr), 0);
  ASSERT_NE(out, 0);
  EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot);  // the source is closed
  EXPECT_EQ(readBytes(source), sourceBytes);
  const ProjectSlot& o = store().slot(out);
  EXPECT_EQ(o.scratch, 0);
  EXPECT_EQ(o.path, dir / "copy.spp");
  // Nothing is pending after the save: the committed end, the end of the data and the size of the
  // file on disk are one number.
  EXPECT_EQ(o.committedEnd, o.endOffset);
  EXPECT_EQ(o.committedEnd, readBytes(dir / "copy.spp").size());
  EXPECT_EQ(store().getProjectChangeState(out), 0);
  EXPECT_EQ(ctx.transactions().kind, 0);
  EXPECT_EQ(ctx.transactions().enabled, 1);
  EXPECT_EQ(store().closeProject(out), 0);
  EXPECT_FALSE(exists(ZEQPIO::journalPath(dir / "copy.spp")));
  // The listing also proves that no temporary file or journal stays behind.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"copy.spp", "src.spp"}));

  int src = 0, copy = 0;
  ASSERT_EQ(openLoaded(source, 1, src), 0);
  ASSERT_EQ(openLoaded(dir / "copy.spp", 2, copy), 0);  // writable: the copy is not read-only
  EXPECT_EQ(store().slot(copy).header->readOnly, 0);
  EXPECT_EQ(store().slot(copy).header->title.view(), "copy");  // from "NewProject"
  ASSERT_EQ(sectionCount(copy), 70);
  for (int i = 0; i < 70; ++i) {
    SCOPED_TRACE(i);
    // Taken by value, so that the patches below change the expectation and not the open project.
    // The source was never written, so its file still holds the old values and the edits made in
    // memory must be added here.
    SectionEntry want = *store().getSectionRecord(nth(src, i));
    const SectionEntry& got = *store().getSectionRecord(nth(copy, i));
    // Two section types change on the way: an external section is stored as type 9, and kOther as
    // a line pair.
    if (i == 1) want.desc.type = 9;
    if (i == 2) want.desc.type = texttype::kLinePair;
    if (i == 65) {
      want.edit.set(2024, 5, 6, 7, 8, 9);
      want.desc.state = state::kNormal;
      want.copyLevel = 7;
      want.copied450 = {1, 2};
      want.format.option = 0x81;
    }
    EXPECT_EQ(got.desc, want.desc);
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.layout, want.layout);
    EXPECT_EQ(got.edit, want.edit);
    EXPECT_EQ(got.copyLevel, want.copyLevel);
    EXPECT_EQ(got.copied450, want.copied450);
    EXPECT_EQ(readText(copy, nth(copy, i)), textOf(i));
  }
}

// Only the title "NewProject" gives way to the file name. The extension asked for is replaced, so
// Renamed.doc is saved as Renamed.spp.
TEST_F(SaveAsTest, TitleOfANewProjectBecomesTheFileNameAndAnyOtherIsKept) {
  for (const char* title : {"NewProject", "Kept title"}) {
    std::filesystem::remove(source);
    std::filesystem::remove(dir / "Renamed.spp");
    makeProject(source, 1, [&](ZEQPIO& s, int slot) {
      s.slot(slot).header->setTitle(title);
      s.slot(slot).headerDirty = 1;
    });
    int slot = 0, out = 0;
    ASSERT_EQ(openLoaded(source, 1, slot), 0);
    ASSERT_EQ(store().saveProjectAs(slot, dir / "Renamed.doc", out, 0, nullptr), 0);
    EXPECT_EQ(store().slot(out).header->title.view(), std::string(title) == "NewProject" ? "Renamed" : title);
    EXPECT_EQ(store().slot(out).path, dir / "Renamed.spp");
    store().closeProject(out);
  }
}

// A stamped section is dropped when it is also superseded or has mark 0x01 or 0x02; a stamp or the
// superseded state alone does not drop it. A section without a record is dropped too, unless it is
// an external file without mark 0x20.
TEST_F(SaveAsTest, SectionsThatCannotBeCopiedAreLeftOut) {
  makeProject(source, 9);
  int slot = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  auto entry = [&](int i) -> SectionEntry& { return *store().getSectionRecord(nth(slot, i)); };
  auto stamp = [&](int i) { entry(i).edit.set(2023, 1, 2, 3, 4, 5); };
  stamp(1);
  entry(1).desc.state = state::kSuperseded;  // a version a check-in replaced
  stamp(2);
  entry(2).desc.marks = 0x01;                // stamped and marked
  entry(3).desc.state = state::kSuperseded;  // not stamped: kept
  stamp(4);                                  // stamped only: kept with its stamp
  entry(5).recordOffset = 0;                 // no record
  entry(6).recordOffset = 0;                 // an external file is not asked for one
  entry(6).desc.type = texttype::kExternalFile;
  stamp(7);
  entry(7).desc.marks = 0x02;
  entry(8).recordOffset = 0;  // an external file with mark bit 5 is
  entry(8).desc.type = texttype::kExternalFile;
  entry(8).desc.marks = 0x20;

  int out = 0;
  ASSERT_EQ(store().saveProjectAs(slot, dir / "copy", out, 0, nullptr), 0);
  // Original indices in their order in the copy: the kept sections close up, so index 6 becomes 3.
  const int kept[] = {0, 3, 4, 6};
  ASSERT_EQ(sectionCount(out), 4);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(store().getSectionRecord(nth(out, k))->desc.title.view(), "Title " + std::to_string(kept[k]));
  // Stops before the fourth, the external file, which has no record to read a text from.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(readText(out, nth(out, k)), textOf(kept[k]));
  EXPECT_EQ(store().getSectionRecord(nth(out, 3))->recordOffset, 0u);
  EXPECT_TRUE(store().getSectionRecord(nth(out, 2))->edit.isSet());
  std::size_t records = 0;
  for (int i : {0, 3, 4}) records += recordSize(textOf(i).size());
  // Three records are counted, for 0, 3 and 4. The 33152 bytes are taken once for the single
  // division; the archive test, with two divisions, takes them twice.
  EXPECT_EQ(readBytes(dir / "copy.spp").size(), 672u + 976u + 33152u + records);
}

TEST_F(SaveAsTest, ScratchProjectBecomesANamedOne) {
  int slot = 0;
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, "", true), 0);
  // Copied before the save, because the save closes this slot and the path is needed afterwards.
  const std::string scratch = store().slot(slot).path;
  for (int i = 0; i < 3; ++i) {
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(slot, description(numberOf(i), "T"), textOf(i), h, nullptr, nullptr), 0);
  }
  int out = 0;
  ASSERT_EQ(store().saveProjectAs(slot, dir / "named", out, 0, nullptr), 0);
  EXPECT_FALSE(exists(scratch));
  EXPECT_EQ(store().slot(out).scratch, 0);
  // The copy is the project's one writer.
  int other = 0;
  // A second open for writing fails while the copy's slot is open, so the save hands over a
  // project that already holds the writer's place.
  EXPECT_EQ(store().openProjectFile(dir / "named.spp", 2, other), rc::kOpenFailed);
  const auto saved = readBytes(dir / "named.spp");
  // Nothing is uncommitted, and a named project is no scratch file to delete.
  ASSERT_EQ(store().closeProjectDiscarding(out), 0);
  EXPECT_EQ(readBytes(dir / "named.spp"), saved);
  ASSERT_EQ(openLoaded(dir / "named.spp", 2, out), 0);
  ASSERT_EQ(sectionCount(out), 3);
  EXPECT_EQ(readText(out, nth(out, 2)), textOf(2));
}

// Dot segments, doubled slashes, links, a missing or different extension, a folder alone and an
// empty path all lead back to the open source. Writing there would replace the file being read, so
// each is refused before anything changes.
TEST_F(SaveAsTest, ItsOwnSourceIsRefusedHoweverItIsSpelled) {
  makeProject(source, 3);
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir.path(), dir / "link");
  const auto sourceBytes = readBytes(source);
  const auto names = dir.names();
  // clang-format off
  struct Case {
    std::string path;
    bool inFolder;  // relative to the project's folder
  } cases[] = {
      {source, false},           {dir / "./src.spp", false},  {dir.path() + "//src.spp", false},
      {dir / "sub/../src.spp", false}, {dir / "src", false},  {dir / "src.txt", false},
      {dir.path(), false},       {dir.path() + "/", false},   {dir / "link/src.spp", false},
      {dir / "link", false},     {"./src.spp", true},         {"src", true},
      {".", true},               {"", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.path + "'");
    int slot = 0;
    ASSERT_EQ(openLoaded(source, 1, slot), 0);
    // Starts at 9 so that the 0 checked below must have been written by the failing call.
    int out = 9;
    {
      // Stays null for absolute paths. The inner block ends before the checks, so the old current
      // folder is back by then.
      std::unique_ptr<WorkingDirectory> cwd;
      if (c.inFolder) cwd = std::make_unique<WorkingDirectory>(dir.path());
      EXPECT_EQ(store().saveProjectAs(slot, c.path, out, 0, nullptr), rc::kAlreadyExists);
    }
    EXPECT_EQ(out, 0);
    EXPECT_EQ(store().checkSlot(slot), 0);
    // The next free slot follows the source directly, so the slot meant for the copy was given
    // back.
    EXPECT_EQ(store().findFreeSlot(), slot + 1);
    EXPECT_EQ(ctx.transactions().kind, 0);
    EXPECT_EQ(readBytes(source), sourceBytes);
    EXPECT_EQ(dir.names(), names);
    store().closeProjectDiscarding(slot);
  }
}

// A save-as that fails leaves the file it was to replace as it was, and no temporary
// file beside it.
TEST_F(SaveAsTest, ExistingTargetIsReplacedOnlyWhenTheCopyIsComplete) {
  makeProject(source, 70);
  const std::string target = dir / "target.spp";
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  writeBytes(target, old);
  const auto names = dir.names();

  {
    SCOPED_TRACE("a section's text is checked out");
    int slot = 0, out = 9;
    ASSERT_EQ(openLoaded(source, 1, slot), 0);
    // Sections 1 and 2 cannot be copied; 66's text is out.
    for (int i : {1, 2}) {
      SectionEntry& e = *store().getSectionRecord(nth(slot, i));
      e.edit.set(2023, 1, 2, 3, 4, 5);
      e.desc.state = state::kSuperseded;
    }
    // Section 66 is entry 66 - 64 = 2 of the second division's side table. Its text is held
    // elsewhere, so the save has to stop with kTextOut.
    store().sideTable(nth(slot, 66)).text[2] = SectionTextOut::memory("checked out");
    EXPECT_EQ(store().saveProjectAs(slot, target, out, 0, nullptr), rc::kTextOut);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(store().checkSlot(slot), 0);
    EXPECT_EQ(store().findFreeSlot(), slot + 1);
    EXPECT_EQ(ctx.transactions().kind, 0);
    EXPECT_EQ(ctx.transactions().enabled, 1);
    // The skipped sections are marked as such in the source.
    const DivisionSideTable& side = store().sideTable(nth(slot, 0));
    // Bit 0x8000 of linkPosition marks a skipped section. It stays set in the source after the
    // failed save, for 1 and 2 but not for 0.
    EXPECT_EQ(side.linkPosition[0] & 0x8000, 0);
    EXPECT_NE(side.linkPosition[1] & 0x8000, 0);
    EXPECT_NE(side.linkPosition[2] & 0x8000, 0);
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(dir.names(), names);
    // Drops the changes made in memory, so the write failures below start from the project as it
    // is on disk.
    store().closeProjectDiscarding(slot);
  }
  // Fails the first, second, third and fourth write in turn, so the target must survive a break at
  // different stages of the copy.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("the copy's write " + std::to_string(n) + " fails");
    int slot = 0, out = 9;
    ASSERT_EQ(openLoaded(source, 1, slot), 0);
    {
      // The fault lasts for this block alone; the checks and the closing after it run without it.
      TornWriteFault fault(n);
      EXPECT_EQ(store().saveProjectAs(slot, target, out, 0, nullptr), rc::kWriteFailed);
    }
    EXPECT_EQ(out, 0);
    EXPECT_EQ(store().checkSlot(slot), 0);
    EXPECT_EQ(store().findFreeSlot(), slot + 1);
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(dir.names(), names);
    store().closeProjectDiscarding(slot);
  }
  int slot = 0, out = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  ASSERT_EQ(store().saveProjectAs(slot, target, out, 0, nullptr), 0);
  ASSERT_EQ(store().closeProject(out), 0);
  // The same names as before: the finished copy took the target's place and added nothing beside
  // it.
  EXPECT_EQ(dir.names(), names);
  ASSERT_EQ(openLoaded(target, 1, slot), 0);
  EXPECT_EQ(sectionCount(slot), 70);
}

TEST_F(SaveAsTest, WriterSourceIsCopiedAsItStandsAndCutBackToItsCommit) {
  makeProject(source, 3);
  // The bytes of the last commit, against which the source is compared once the late section has
  // been added and the save has closed it.
  const auto committed = readBytes(source);
  int slot = 0, out = 0;
  ASSERT_EQ(openLoaded(source, 2, slot), 0);
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(slot, description("09 00 00", "late"), "late text", h, nullptr, nullptr), 0);
  // The save works inside a transaction that is already open and must not finish it; kind 10 is
  // still there afterwards.
  ASSERT_EQ(store().openTransaction(10), 1);  // a transaction of the caller is left alone
  ASSERT_EQ(store().saveProjectAs(slot, dir / "copy", out, 0, nullptr), 0);
  EXPECT_EQ(ctx.transactions().kind, 10);
  EXPECT_EQ(readBytes(source), committed);
  ASSERT_EQ(sectionCount(out), 4);
  EXPECT_EQ(readText(out, nth(out, 3)), "late text");
  // The copy is the project now: it commits like any other.
  store().getSectionRecord(nth(out, 0))->desc.setTitle("edited copy");
  // The title was changed directly in the record, so the store has to be told; closing then
  // commits it.
  store().markSectionChanged(nth(out, 0));
  ASSERT_EQ(store().closeProject(out), 0);
  ASSERT_EQ(openLoaded(dir / "copy.spp", 1, out), 0);
  EXPECT_EQ(store().getSectionRecord(nth(out, 0))->desc.title.view(), "edited copy");
}

TEST_F(SaveAsTest, ArchiveReceivesExactlyTheBytesOfTheFile) {
  makeProject(source, 70, [](ZEQPIO& s, int slot) {
    SectionEntry& e = *s.getSectionRecord(nth(slot, 1));
    e.edit.set(2023, 1, 2, 3, 4, 5);
    e.desc.state = state::kSuperseded;
    // Marks the section so that the commit at the end of makeProject stores its stamp and state,
    // which later leave it out of both copies.
    s.markSectionChanged(nth(slot, 1));
  });
  // Two folders let both copies be called copy.spp. A new project takes its title from the file
  // name, so different names would give different bytes.
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");

  SequentialSink sink;
  int slot = 0, out = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  ASSERT_EQ(store().saveProjectAs(slot, dir / "a/copy.spp", out, 0, &sink), 0);
  EXPECT_EQ(sink.refused, 0);
  // The sink belongs to the caller, so the new project must not keep a pointer to it.
  EXPECT_EQ(store().slot(out).archive, nullptr);
  EXPECT_EQ(store().slot(out).committedEnd, sink.inner.data().size());
  ASSERT_EQ(store().closeProject(out), 0);
  // Everything went to the sink: neither the save nor the closing put a file at the path given.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a"));

  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  ASSERT_EQ(store().saveProjectAs(slot, dir / "b/copy.spp", out, 0, nullptr), 0);
  ASSERT_EQ(store().closeProject(out), 0);
  const auto file = readBytes(dir / "b/copy.spp");
  // 69 of the 70 sections are kept, still two divisions, and the sum passes over index 1, the one
  // left out.
  EXPECT_EQ(
      file.size(), 672u + 976u + 33152u * 2 + [] {
        std::size_t n = 0;
        for (int i = 0; i < 70; ++i)
          if (i != 1) n += recordSize(textOf(i).size());
        return n;
      }());
  EXPECT_EQ(sink.inner.data(), file);
}

// The caller's archive over the target file, as the framework's save hands one in.
class FileArchive final : public files::File {
 public:
  // The target is created here, before the save begins, so the save meets a file that already
  // exists at its path.
  explicit FileArchive(const std::string& path) { EXPECT_EQ(files::PosixFile::createExclusive(path, file_), 0); }
  int read(std::uint64_t, std::span<std::uint8_t>) override { return files::kReadFailed; }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::uint64_t end = 0;
    // Compares with the file's present length, so writes have to follow one another without gaps
    // or overlaps.
    if (!file_ || file_->length(end) != 0 || offset != end) return files::kWriteFailed;
    return file_->write(offset, bytes);
  }
  int length(std::uint64_t& out) override { return file_ ? file_->length(out) : files::kReadFailed; }
  int truncate(std::uint64_t) override { return files::kWriteFailed; }
  int sync() override { return file_ ? file_->sync() : files::kWriteFailed; }
  int close() override {
    // Gives up the file. Later writes, syncs and length queries then fail, and a second close does
    // no harm.
    file_.reset();
    return 0;
  }

 private:
  std::unique_ptr<files::File> file_;
};

// The archive ends with the save-as: the new project then commits in place into the file
// the archive wrote, as any project does.
TEST_F(SaveAsTest, AfterAnArchiveTheProjectCommitsInTheFileItWrote) {
  makeProject(source, 3);
  const std::string target = dir / "copy.spp";
  FileArchive archive(target);
  int slot = 0, out = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  ASSERT_EQ(store().saveProjectAs(slot, target, out, 0, &archive), 0);
  EXPECT_EQ(store().slot(out).archive, nullptr);
  // Closed before the edits below, so the commit can succeed only through a file the project
  // opened for itself.
  archive.close();  // the caller's save is done with it

  store().getSectionRecord(nth(out, 0))->desc.setTitle("edited after the save");
  store().markSectionChanged(nth(out, 0));
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(out, description("09 00 00", "late"), "late text", h, nullptr, nullptr), 0);
  // Commits while the project stays open, which tests writing in place rather than the closing.
  EXPECT_EQ(store().commitProject(out), 0);
  // It is the project's one writer now.
  int other = 0;
  EXPECT_EQ(store().openProjectFile(target, 2, other), rc::kOpenFailed);
  ASSERT_EQ(store().closeProject(out), 0);

  ASSERT_EQ(openLoaded(target, 1, out), 0);
  ASSERT_EQ(sectionCount(out), 4);
  EXPECT_EQ(store().getSectionRecord(nth(out, 0))->desc.title.view(), "edited after the save");
  EXPECT_EQ(readText(out, nth(out, 2)), textOf(2));
  EXPECT_EQ(readText(out, nth(out, 3)), "late text");
}

// Both failures set the out slot to 0 and make no copy. With a folder that does not exist the
// source stays open and no slot is lost, so the caller can try another path.
TEST_F(SaveAsTest, BadSlotAndMissingFolder) {
  int out = 9;
  EXPECT_EQ(store().saveProjectAs(1, dir / "copy", out, 0, nullptr), rc::kBadSlot);
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(exists(dir / "copy.spp"));
  makeProject(source, 1);
  int slot = 0;
  ASSERT_EQ(openLoaded(source, 1, slot), 0);
  out = 9;
  EXPECT_EQ(store().saveProjectAs(slot, dir / "no/such/folder/copy", out, 0, nullptr), rc::kOpenFailed);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(store().checkSlot(slot), 0);
  EXPECT_EQ(store().findFreeSlot(), slot + 1);
}

}  // namespace
}  // namespace zeq
