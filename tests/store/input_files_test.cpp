// Files named where the store expects one of its inputs: a FIFO is refused at once on
// every road that opens one (project, old project), and an input larger than any real one
// of its kind is refused before it is read, with both sizes in the message.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/whole_file.hpp"
#include "tests/platform/bounded_call.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

using testing_support::callBounded;

// ftruncate sets the size without writing data, so a file beyond a large limit costs hardly any
// time or disk space. An existing file at the path is emptied first, which the check-in test uses
// on a data file. The ASSERTs leave only this helper; the calling test goes on.
void makeSparse(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// Spells out the expected warning. The size in it is limit + 1, the size the tests give to
// makeSparse, so the two have to change together.
std::string tooLarge(const std::string& path, const files::InputKind& kind) {
  return path + " is " + std::to_string(kind.limit + 1) + " bytes, more than the " + std::to_string(kind.limit) +
         " bytes " + kind.what + " may have, rc=-53";
}

class InputFiles : public ProjectFileTest {};

TEST_F(InputFiles, AFifoNamedAsAProjectIsRefusedAtOnceInEveryMode) {
  const std::string fifo = dir / "fifo.spp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. The call therefore runs under callBounded, whose empty result means that it did
    // not return in time.
    const std::optional<int> rc = callBounded([&] {
      int slot = 0;
      return store().openProjectFile(fifo, mode, slot);
    });
    ASSERT_TRUE(rc.has_value()) << "the open blocked";
    EXPECT_EQ(*rc, rc::kOpenFailed);
  }
}

TEST_F(InputFiles, AFifoNamedAsAnOldProjectIsRefusedAtOnce) {
  // As the .prj, and as the .res beside a real .prj.
  for (const char* fifoName : {"OLD.prj", "OLD.res"}) {
    SCOPED_TRACE(fifoName);
    // The directory is built afresh in each round, because the round before left a FIFO in place
    // of one of the files. Both files are written first and the one under test is then unlinked,
    // as mkfifo fails on a name that exists.
    std::filesystem::remove_all(dir / "old");
    std::filesystem::create_directory(dir / "old");
    writeBytes(dir / "old/OLD.prj", std::vector<std::uint8_t>(600, 'x'));
    writeBytes(dir / "old/OLD.res", {});
    const std::string fifo = dir / ("old/" + std::string(fifoName));
    ASSERT_EQ(::unlink(fifo.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::optional<int> rc = callBounded([&] {
      int slot = 0;
      // The lambda returns an int, so ASSERT, which returns nothing, cannot be used in it; a
      // failed slot is reported through the return value.
      if (store().createProjectSlot(0, slot, 0, 0, "", false) != 0) return 1;
      return store().importOldProject(slot, dir / "old/OLD.prj");
    });
    ASSERT_TRUE(rc.has_value()) << "the import blocked";
    EXPECT_EQ(*rc, rc::kOpenFailed);
  }
}

TEST_F(InputFiles, AnOversizedSectionFileIsNotStored) {
  int slot = 0;
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
  const std::string big = dir / "big.mas";
  // One byte over the limit is the smallest size that must be refused.
  makeSparse(big, files::kSectionTextInput.limit + 1);
  SectionHandle h;
  EXPECT_EQ(store().addSectionRecord(slot, description("01 00 00", "Big"), &big, h, nullptr, nullptr),
            files::kTooLarge);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, tooLarge(big, files::kSectionTextInput));
  EXPECT_EQ(notices.warnings[0].caption, "ZEQPIO::storeSectionFile");
  // The refusal concerns the text alone: the section's record has been added and the handle names
  // it, but its file offset stays 0.
  ASSERT_FALSE(h.isNone());
  EXPECT_EQ(store().recordFileOffset(h), 0u) << "no text record was written";
}

// A section editor that leaves a data file past any section's size: the check-in refuses
// it and the section stays out, its old text untouched.
TEST_F(InputFiles, ACheckInOfAnOversizedDataFileIsRefusedAndKeepsTheSection) {
  int slot = 0;
  ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(slot, description("01 00 00", "One"), textOf(1), h, nullptr, nullptr), 0);
  std::string dataPath;
  ASSERT_EQ(store().extractSectionToTempFile(h, dataPath, 0), 0);
  // Overwrites the extracted file in place, as an editor would, so the check-in finds it under the
  // path it already knows.
  makeSparse(dataPath, files::kSectionTextInput.limit + 1);
  SectionHandle added;
  EXPECT_EQ(store().checkInSectionText(h, added, 0, 0), files::kTooLarge);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, tooLarge(dataPath, files::kSectionTextInput));
  // Section numbers start at 1 and the side table at 0, hence the - 1. An entry that is still set
  // means that the section is checked out.
  EXPECT_TRUE(static_cast<bool>(store().sideTable(h).text[h.section() - 1])) << "still out";
  EXPECT_EQ(readText(slot, h), textOf(1));
  // Comes last, since it ends the check-out that the line above still tests; its 0 shows that the
  // refused check-in left something to discard.
  EXPECT_EQ(store().discardSectionTempFile(h), 0);
}

TEST_F(InputFiles, AnOversizedOldProjectIsRefusedBeforeItIsRead) {
  for (const char* bigName : {"OLD.prj", "OLD.res"}) {
    SCOPED_TRACE(bigName);
    // Cleared in each round, so that the single warning expected below belongs to this file. In
    // the .res round the .prj is an ordinary 600-byte file, and the warning has to name the .res.
    notices.warnings.clear();
    std::filesystem::remove_all(dir / "old");
    std::filesystem::create_directory(dir / "old");
    writeBytes(dir / "old/OLD.prj", std::vector<std::uint8_t>(600, 'x'));
    writeBytes(dir / "old/OLD.res", {});
    const std::string big = dir / ("old/" + std::string(bigName));
    makeSparse(big, files::kOldProjectInput.limit + 1);
    // A new slot is needed per round, because the refused import gives its slot back.
    int slot = 0;
    ASSERT_EQ(store().createProjectSlot(0, slot, 0, 0, "", false), 0);
    EXPECT_EQ(store().importOldProject(slot, dir / "old/OLD.prj"), files::kTooLarge);
    ASSERT_EQ(notices.warnings.size(), 1u);
    EXPECT_EQ(notices.warnings[0].text, tooLarge(big, files::kOldProjectInput));
    EXPECT_NE(store().checkSlot(slot), 0) << "the slot was given back";
  }
}

}  // namespace
}  // namespace zeq::testing
