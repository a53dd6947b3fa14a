/*
 * Runs the file layer's helpers on real files in a scratch folder: whole files, lines, links,
 * folders, locks, streams and tree copies. A test typically lays out files, links or FIFOs, calls
 * an operation, then checks both the returned code and what is left on disk, since a refused call
 * must also leave existing data alone. Output arguments often start with a marker value, so that
 * the test can tell an untouched result from a written one. Calls that could wait forever on a
 * FIFO go through callBounded, and LockHolder supplies a lock held by another process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_call.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/folder.hpp"
#include "platform/files/lines.hpp"
#include "platform/files/stream_file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::exists;
using zeq::testing_support::readFile;
using zeq::testing_support::writeFile;
using zeq::testing_support::modeOf;
using zeq::testing_support::ScratchDir;

// The span only borrows the characters, so the text must outlive it. The callers pass string
// literals, which do.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Sets the umask for one scope.
class UmaskGuard {
 public:
  // umask sets the new mask and returns the old one in a single call, so the old value is captured
  // here for the destructor.
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }
  // A copy would restore the saved mask a second time, possibly in the middle of another guard's
  // scope.
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t saved_;
};

// A scratch folder with a private temporary folder inside it.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before the variable names it, and mode 0700 keeps it to its owner.
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  // Uses EXPECT because an ASSERT macro can't return from a function with a result; on failure the
  // caller gets whatever is in the string.
  std::string privateFolder() {
    std::string folder;
    EXPECT_EQ(privateTempFolder(folder), 0);
    return folder;
  }

  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  // Built from dir, so it must be declared after it.
  std::string runtime = dir / "runtime";
};

// ---- whole files and lines ----

TEST_F(FileHelpers, ReadWholeFile) {
  writeFile(dir / "ten", "0123456789");
  writeFile(dir / "empty", "");
  struct Case {
    std::string path;
    // Zero means no limit: the ten-byte file comes back whole with 0 and with 99, but as "0123"
    // with 4.
    std::size_t max;
    int rc;
    std::string data;
  };
  const Case cases[] = {
      {dir / "ten", 0, 0, "0123456789"},      {dir / "ten", 4, 0, "0123"},
      {dir / "ten", 99, 0, "0123456789"},     {dir / "empty", 0, 0, ""},
      {dir / "missing", 0, -40, "untouched"}, {dir.path(), 0, -48, "untouched"},  // a folder is not a file to read
  };
  for (const auto& c : cases) {
    // The marker must survive a failed read and be replaced by a successful one, even when the
    // file is empty.
    std::string out = "untouched";
    EXPECT_EQ(readWholeFile(c.path, out, c.max), c.rc) << c.path << " max " << c.max;
    EXPECT_EQ(out, c.data) << c.path;
    EXPECT_EQ(out.c_str()[out.size()], '\0');  // the zero byte after the data
  }
}

TEST_F(FileHelpers, WriteWholeFileCodesAndFlags) {
  struct Case {
    const char* name;
    const char* before;  // null: no file
    // kModeCreate also empties an existing file unless kModeNoTruncate is given. Without emptying,
    // "abc" lands on the first three bytes of "0123456789" and leaves "abc3456789".
    unsigned flags;
    // A missing folder gives -49 only when the file was to be created; without kModeCreate it is
    // reported as a missing file, -40. Flags without write access give -55 and leave the content
    // alone.
    int rc;
    const char* after;  // null: no file
  };
  const Case cases[] = {
      {"new", nullptr, kModeCreate | kModeWrite, 0, "abc"},
      {"missing-no-create", nullptr, kModeWrite, -40, nullptr},
      {"no-folder/x", nullptr, kModeCreate | kModeWrite, -49, nullptr},
      {"no-folder/y", nullptr, kModeWrite, -40, nullptr},
      {"create-empties", "0123456789", kModeCreate | kModeWrite, 0, "abc"},
      {"no-truncate", "0123456789", kModeCreate | kModeNoTruncate | kModeWrite, 0, "abc3456789"},
      {"existing", "0123456789", kModeReadWrite, 0, "abc3456789"},
      {"read-only-access", "0123456789", kModeRead, -55, "0123456789"},
  };
  for (const auto& c : cases) {
    std::string path = dir / c.name;
    if (c.before) writeFile(path, c.before);
    EXPECT_EQ(writeWholeFile(path, "abc", c.flags), c.rc) << c.name;
    if (c.after)
      EXPECT_EQ(readFile(path), c.after) << c.name;
    else
      EXPECT_FALSE(exists(path)) << c.name;
  }
  writeFile(dir / "locked", "x");
  // The owner has read permission only, so opening for writing is denied with -48 for an ordinary
  // user.
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0400), 0);
  if (::geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(writeWholeFile(dir / "locked", "abc", kModeCreate | kModeWrite), -48);
  }
}

TEST_F(FileHelpers, LinesAreWrittenWithCrLfAndReadBackWithoutIt) {
  // The explicit length 8 keeps the zero byte and what follows it; a plain literal would stop
  // after "nul".
  const Lines lines = {"first", "", std::string("nul\0byte", 8), "last"};
  ASSERT_EQ(writeFileLines(dir / "lines.txt", lines, kModeCreate | kModeReadWrite), 0);
  // The lines take 7, 2, 10 and 6 bytes with their CR LF, which makes 25. The last line gets an
  // ending too.
  EXPECT_EQ(readFile(dir / "lines.txt"), std::string("first\r\n\r\nnul\0byte\r\nlast\r\n", 25));

  // The old element must disappear: reading replaces the list and does not append to it.
  Lines back = {"stale"};
  ASSERT_EQ(readFileLines(dir / "lines.txt", back), 0);
  EXPECT_EQ(back, lines);

  EXPECT_EQ(writeFileLines(dir / "no-folder/x.txt", lines, kModeCreate | kModeWrite), -49);
  EXPECT_EQ(writeFileLines(dir / "missing.txt", lines, kModeWrite), -40);
}

TEST_F(FileHelpers, ReadFileLinesSplitsAtLineFeeds) {
  struct Case {
    std::string bytes;
    // A line feed ends a line and doesn't start another, so "x\n" is one line, "\n\n" is two empty
    // ones and an empty file has none. A CR is dropped only directly before a line feed.
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"abc\nde\r\nf", {"abc", "de", "f"}},  // an LF-only line keeps its last character
      {"x\n", {"x"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is text
      {"tail\r", {"tail\r"}},
  };
  for (const auto& c : cases) {
    writeFile(dir / "in.txt", c.bytes);
    Lines got = {"stale"};
    EXPECT_EQ(readFileLines(dir / "in.txt", got), 0);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
  }
  Lines got = {"stale"};
  EXPECT_EQ(readFileLines(dir / "missing.txt", got), -40);
  EXPECT_EQ(readFileLines(dir.path(), got), -48);
}

TEST_F(FileHelpers, JoinHeaderAndLines) {
  std::string out = "untouched";
  // The count goes in as the header size and comes out as the total size. 1025 is one above the
  // largest header accepted here, so the call fails and changes neither output.
  std::size_t n = 1025;
  EXPECT_EQ(joinHeaderAndLines(out, n, {"a"}), -59);
  EXPECT_EQ(n, 1025u);
  EXPECT_EQ(out, "untouched");

  n = 0;
  EXPECT_EQ(joinHeaderAndLines(out, n, {}), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(out, "");

  n = 4;
  ASSERT_EQ(joinHeaderAndLines(out, n, {"ab", "", "c"}), 0);
  EXPECT_EQ(n, 4u + 4 + 2 + 3);
  // The header space is filled with zero bytes, ready for the caller to overwrite.
  EXPECT_EQ(out, std::string("\0\0\0\0ab\r\n\r\nc\r\n", 13));

  // The largest header that passes; the line "x" with its CR LF adds 3 to give 1027.
  n = 1024;
  EXPECT_EQ(joinHeaderAndLines(out, n, {"x"}), 0);
  EXPECT_EQ(n, 1027u);
}

// ---- the line parser over a buffer ----

TEST(FileParserTest, SplitsWithinTheWindow) {
  // These widths sit on both sides of the search limit: a line feed after 254 characters is still
  // found, one after 255 is not.
  const std::string wide254(254, 'w');
  const std::string wide255(255, 'w');
  const std::string wide300(300, 'w');
  struct Case {
    std::string text;
    Lines lines;
    // The longest line without its line end. For an unsplit rest it counts the line feeds inside:
    // 255 + 1 + 4 + 1 gives 261, and 300 + 1 + 1 + 1 gives 303.
    std::uint32_t longest;
  };
  const std::vector<Case> cases = {
      {"", {}, 0},
      {"no line feed at all", {"no line feed at all"}, 19},
      {"one\r\ntwo\r\n", {"one", "two"}, 3},  // no empty last line
      {"abc\ndef\n", {"abc", "def"}, 3},      // the byte before a bare LF is kept
      {"\nx", {"", "x"}, 1},
      {"a\r\rb\r\n", {"a\r\rb"}, 4},
      {wide254 + "\nnext", {wide254, "next"}, 254},
      // The line end lies past the window: everything left becomes one last line.
      {wide255 + "\nnext\n", {wide255 + "\nnext\n"}, 261},
      {"a\n" + wide300 + "\nb\n", {"a", wide300 + "\nb\n"}, 303},
  };
  for (const auto& c : cases) {
    FileParser parser(c.text);
    EXPECT_EQ(parser.lines(), c.lines) << c.text.substr(0, 40);
    EXPECT_EQ(parser.longestLine(), c.longest) << c.text.substr(0, 40);
  }
}

TEST(FileParserTest, CountsDelimiters) {
  // The starting 99 must not leak into the result: the balance is counted afresh, here three
  // opening and three closing braces.
  DelimiterCount count{'{', '}', 99};
  EXPECT_EQ(countDelimiterBalance(count, {"{a}{", "}}", "", "{"}), 3);
  EXPECT_EQ(count.balance, 0);
  DelimiterCount more{'(', ')', 0};
  // The return value counts opening delimiters only, so it is 1 here, while the balance is 1 - 3 =
  // -2 and may go below zero.
  EXPECT_EQ(countDelimiterBalance(more, {")))", "("}), 1);
  EXPECT_EQ(more.balance, -2);
}

// ---- paths, folders, times ----

TEST_F(FileHelpers, ExistenceChecks) {
  writeFile(dir / "five", "12345");
  // Starts at a value no case expects, so the 0 for the missing file is seen to be written and not
  // left over.
  std::uint64_t size = 77;
  EXPECT_EQ(fileExistsWithSize(dir / "five", &size), 1);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(fileExistsWithSize(dir / "missing", &size), 0);
  EXPECT_EQ(size, 0u);
  // A folder doesn't count as an existing file, and the size pointer may be omitted.
  EXPECT_EQ(fileExistsWithSize(dir.path()), 0);

  EXPECT_EQ(folderOfPathExists(dir / "anything.txt"), 1);
  EXPECT_EQ(folderOfPathExists(dir / "missing/anything.txt"), 0);
  EXPECT_EQ(folderOfPathExists(dir / "five/anything.txt"), 0);  // a file is not a folder
  // The folder part of "/x" is the root itself, which must not be mistaken for an empty path.
  EXPECT_EQ(folderOfPathExists("/x"), 1);
}

TEST_F(FileHelpers, CreateFolderPath) {
  // Here nonzero means success and 0 means failure, the reverse of the functions that return error
  // codes.
  EXPECT_NE(createFolderPath(dir / "a/b/c/file.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_FALSE(exists(dir / "a/b/c/file.txt"));  // the file part is not made

  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // a trailing '/' names the folder itself
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y"));
  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // already there

  writeFile(dir / "plain", "");
  // A regular file stands where a folder is needed, so no level below it can be made.
  EXPECT_EQ(createFolderPath(dir / "plain/sub/f"), 0);
  EXPECT_EQ(createFolderPath(dir / "plain/"), 0);  // a file where the folder should be
}

TEST_F(FileHelpers, SetFileTimes) {
  const std::time_t when = 946684800;  // 2000-01-01 00:00:00 UTC
  // A missing file counts as success and isn't created. The result alone therefore doesn't show
  // that times were set, which is why stat is used below.
  EXPECT_EQ(setFileTimes(dir / "missing", when), 1);
  EXPECT_FALSE(exists(dir / "missing"));

  writeFile(dir / "f", "x");
  ASSERT_EQ(setFileTimes(dir / "f", when), 1);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, when);
  EXPECT_EQ(st.st_atime, when);

  // A link at the path is not followed: the file it points at keeps its times.
  writeFile(dir / "target", "y");
  struct stat before{};
  // Taken before the call, so the comparison shows that the target's time did not move at all.
  ASSERT_EQ(::stat((dir / "target").c_str(), &before), 0);
  std::filesystem::create_symlink(dir / "target", dir / "link");
  EXPECT_EQ(setFileTimes(dir / "link", when), 0);
  struct stat after{};
  ASSERT_EQ(::stat((dir / "target").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_NE(after.st_mtime, when);
}

TEST_F(FileHelpers, RenameNoReplaceAndRemove) {
  writeFile(dir / "a", "A");
  writeFile(dir / "b", "B");
  EXPECT_EQ(renameNoReplace(dir / "a", dir / "b"), kAlreadyExists);  // never over an existing file
  EXPECT_EQ(readFile(dir / "b"), "B");
  EXPECT_EQ(renameNoReplace(dir / "a", dir / "c"), 0);
  EXPECT_EQ(readFile(dir / "c"), "A");
  // "a" has already become "c", so the source is missing. A rename reports that as kWriteFailed,
  // while removeFile has its own code for it.
  EXPECT_EQ(renameNoReplace(dir / "a", dir / "d"), kWriteFailed);

  EXPECT_EQ(removeFile(dir / "c"), 0);
  EXPECT_FALSE(exists(dir / "c"));
  EXPECT_EQ(removeFile(dir / "c"), kNoSuchFile);
  EXPECT_EQ(removeFile(dir.path()), kWriteFailed);
}

TEST_F(FileHelpers, TemporaryNamesAreNewFilesInThePrivateFolder) {
  std::string folder;
  ASSERT_EQ(tempFolderPath(folder), 0);
  // privateFolder() gives the path without a final slash, tempFolderPath with one, so that names
  // can be appended directly.
  EXPECT_EQ(folder, privateFolder() + "/");

  std::string first, second, other;
  ASSERT_EQ(makeTempFileName(first), 0);
  ASSERT_EQ(makeTempFileName(second), 0);
  ASSERT_EQ(makeTempFileName(other, "prj"), 0);
  EXPECT_NE(first, second);
  for (const auto& [path, prefix] : {std::pair{first, "zxq"}, {second, "zxq"}, {other, "prj"}}) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(folder + prefix, 0), 0u) << path;
    EXPECT_TRUE(exists(path)) << path;  // made, so no one else can take the name
    EXPECT_EQ(modeOf(path), 0600u) << path;
  }
  // A slash in the prefix would name another folder, so it is refused with its own code.
  EXPECT_EQ(makeTempFileName(other, "a/b"), -41);
}

// ---- exclusive open with retry ----

// A second process holding the whole-file lock until told to let go.
class LockHolder {
 public:
  // Two pipes join the processes: the child reports over ready whether it got the lock, and the
  // parent ends it by closing release. The constructor returns only after that report or the
  // child's end, so a test never races with the locking.
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // Opened and locked after the fork, so the lock is the child's own and the parent meets it
      // as another process would.
      std::unique_ptr<zeq::files::File> f;
      char ok = 0;
      if (zeq::files::PosixFile::openExisting(path, zeq::files::Access::ReadWrite, f) == 0 &&
          f->tryLockWholeFile() == 0)
        ok = 1;
      (void)!::write(ready[1], &ok, 1);
      // No byte is ever sent. The read returns when the parent closes its end, and the exit that
      // follows closes the child's file and with it drops the lock.
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // If the child dies before reporting, the read gives 0 bytes and the holder counts as not
    // locked.
    locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { letGo(); }
  bool locked() const { return locked_; }
  // Closing the pipe wakes the child, and waitpid returns only once it has ended, so the lock is
  // free when this returns.
  void letGo() {
    // Covers a failed pipe (0), a failed fork (-1) and a second call, so tests may let go early
    // and leave the destructor nothing to do.
    if (pid_ <= 0) return;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
  // Tells whether the lock was obtained at the start; letGo() doesn't clear it.
  bool locked_ = false;
};

TEST_F(FileHelpers, OpenFileWithRetry) {
  std::unique_ptr<zeq::files::File> f;
  EXPECT_EQ(openFileWithRetry(f, dir / "missing", kModeReadWrite | kShareExclusive), -40);
  EXPECT_FALSE(exists(dir / "missing"));
  // A FIFO is refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::optional<int> fifo = zeq::testing_support::callBounded([&] {
    // The lambda keeps its own pointer, so the outer f plays no part in a call that might not come
    // back.
    std::unique_ptr<zeq::files::File> g;
    return openFileWithRetry(g, dir / "fifo", kModeRead);
  });
  ASSERT_TRUE(fifo.has_value()) << "the open blocked";
  EXPECT_EQ(*fifo, -48);

  ASSERT_EQ(openFileWithRetry(f, dir / "made", kModeCreate | kModeReadWrite | kShareExclusive), 0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(exists(dir / "made"));
  // Closes the new file before the pointer is used for the next one.
  f.reset();

  const std::string held = dir / "held";
  writeFile(held, "editor's text");
  {
    LockHolder editor(held);
    ASSERT_TRUE(editor.locked());
    // Waits the full two seconds, then gives up; the holder's data is not truncated.
    EXPECT_EQ(openFileWithRetry(f, held, kModeCreate | kModeReadWrite | kShareExclusive), -48);
    // A failed attempt must not hand out a file, even though the file exists and could be opened.
    EXPECT_FALSE(f);
    EXPECT_EQ(readFile(held), "editor's text");
    editor.letGo();
    // The holder's process has ended by now, so the same file opens, this time without kModeCreate
    // so that its text is kept.
    EXPECT_EQ(openFileWithRetry(f, held, kModeReadWrite | kShareExclusive), 0);
  }
  ASSERT_TRUE(f);
  std::uint64_t length = 0;
  ASSERT_EQ(f->length(length), 0);
  EXPECT_EQ(length, 13u);  // no kModeCreate: nothing truncated
}

// ---- the primitives the callers once wrote by hand ----

TEST_F(FileHelpers, APrivateExclusiveFileIsMode0600WhateverTheUmask) {
  // The mask 0 would let extra bits through and 0777 would strip them all, so 0600 in each round
  // can't come from the mode passed at creation alone.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    // The mask is printed in decimal, so the files are private-0, private-18 and private-511; the
    // first is used again below.
    const std::string path = dir / ("private-" + std::to_string(mask));
    {
      // Only the creation, write and close run under the changed mask; the old one is back before
      // the checks.
      UmaskGuard umask(mask);
      std::unique_ptr<File> f;
      ASSERT_EQ(PosixFile::createExclusive(path, f, Permissions::Private), 0);
      ASSERT_EQ(f->write(0, bytesOf("mine")), 0);
      ASSERT_EQ(f->close(), 0);
    }
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(readFile(path), "mine");
  }
  // Exclusive still: nothing already there is opened, not even through a dangling link.
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  std::unique_ptr<File> f;
  // Uses the file the first round left behind, whose content is checked again at the end.
  EXPECT_EQ(PosixFile::createExclusive(dir / "private-0", f, Permissions::Private), kAlreadyExists);
  EXPECT_EQ(PosixFile::createExclusive(dir / "dangling", f, Permissions::Private), kAlreadyExists);
  EXPECT_FALSE(exists(dir / "nowhere"));
  EXPECT_EQ(readFile(dir / "private-0"), "mine");
}

TEST_F(FileHelpers, AnOpenThatFollowsNoLink) {
  writeFile(dir / "target", "12345");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  for (const Access access : {Access::ReadOnly, Access::ReadWrite}) {
    std::unique_ptr<File> f;
    std::uint64_t size = 99;
    // Cleared in each round so that the ELOOP below can only come from this open.
    errno = 0;
    EXPECT_EQ(PosixFile::openExisting(dir / "link", access, f, Links::Refuse, &size), kOpenFailed);
    EXPECT_EQ(errno, ELOOP);  // the callers tell a refused link by it
    EXPECT_EQ(f, nullptr);
    // A refused open leaves the size argument as it was.
    EXPECT_EQ(size, 99u);

    ASSERT_EQ(PosixFile::openExisting(dir / "target", access, f, Links::Refuse, &size), 0);
    EXPECT_EQ(size, 5u);
    // Followed when asked: the link's target is what opens.
    ASSERT_EQ(PosixFile::openExisting(dir / "link", access, f, Links::Follow, &size), 0);
    EXPECT_EQ(size, 5u);
  }
  // Only the last part of the path is held to it: a linked folder above it is followed.
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
  // The link is now a folder in the middle of the path, and Links::Refuse doesn't reject it.
  writeFile(dir / "real/file", "x");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);
  std::unique_ptr<File> f;
  EXPECT_EQ(PosixFile::openExisting(dir / "alias/file", Access::ReadOnly, f, Links::Refuse), 0);
  EXPECT_EQ(PosixFile::openExisting(dir / "missing", Access::ReadOnly, f, Links::Refuse), kNoSuchFile);
}

TEST_F(FileHelpers, ReplacePrivateEmptiesOnlyAFileOfOursAlone) {
  const std::string target = dir / "target";
  writeFile(target, "precious");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  // The target now has two names, so emptying the file through "hard" would destroy what the other
  // name shows.
  ASSERT_EQ(::link(target.c_str(), (dir / "hard").c_str()), 0);  // a second name for someone's file
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "hard", "folder", "fifo"}) {
    SCOPED_TRACE(name);
    // An open of a FIFO can wait for its other end, so each attempt is bounded and a wait shows as
    // a missing result.
    const std::optional<int> rc = zeq::testing_support::callBounded([&] {
      std::unique_ptr<File> f;
      return PosixFile::replacePrivate(dir / name, f);
    });
    ASSERT_TRUE(rc.has_value()) << "the open blocked";
    EXPECT_EQ(*rc, kOpenFailed);
  }
  EXPECT_EQ(readFile(target), "precious");
  // The mode is checked as well as the content, because a refused call must not tighten the
  // permissions of someone else's file.
  EXPECT_EQ(modeOf(target), 0644u);
  EXPECT_FALSE(exists(dir / "nowhere"));

  // Missing: made private. Ours: emptied and made private, however it was before.
  const std::string own = dir / "own";
  // Longer than the new text, so any bytes left from the old content would show in the comparison.
  writeFile(own, "a longer older text");
  ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
  // The first path doesn't exist yet and the second does; both must end with the same content and
  // mode.
  for (const std::string& path : {std::string(dir / "made"), own}) {
    SCOPED_TRACE(path);
    std::unique_ptr<File> f;
    ASSERT_EQ(PosixFile::replacePrivate(path, f), 0);
    ASSERT_EQ(f->write(0, bytesOf("new")), 0);
    ASSERT_EQ(f->close(), 0);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
  }

  // The stream form writes as it goes.
  std::FILE* stream = nullptr;
  ASSERT_EQ(replacePrivateStream(own, stream), 0);
  std::fputs("streamed", stream);
  ASSERT_EQ(std::fclose(stream), 0);
  EXPECT_EQ(readFile(own), "streamed");
  // The old pointer is dead after fclose. Clearing it lets the check below show that a refused
  // call sets nothing.
  stream = nullptr;
  EXPECT_EQ(replacePrivateStream(dir / "link", stream), kOpenFailed);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(readFile(target), "precious");
}

TEST_F(FileHelpers, AFolderOpensItsLevelsNeverThroughALink) {
  Folder base;
  // A missing path and a plain file both give kNoFolder, while a refused link gives kOpenFailed.
  EXPECT_EQ(Folder::open(dir / "missing", base), kNoFolder);
  writeFile(dir / "plain", "");
  EXPECT_EQ(Folder::open(dir / "plain", base), kNoFolder);
  ASSERT_EQ(::mkdir((dir / "base").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir / "base").c_str(), (dir / "base-link").c_str()), 0);
  EXPECT_EQ(Folder::open(dir / "base-link", base, Links::Refuse), kOpenFailed);
  EXPECT_FALSE(base.isOpen());
  ASSERT_EQ(Folder::open(dir / "base", base), 0);

  // Missing levels: reported, or made when asked.
  Folder level;
  EXPECT_EQ(base.openLevels({"a", "b"}, false, level), kNoFolder);
  // The failed call without creation must not leave the first level behind.
  EXPECT_FALSE(exists(dir / "base/a"));
  ASSERT_EQ(base.openLevels({"a", "b"}, true, level), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "base/a/b"));

  // A link, a file or a name that leaves the level is in the way, made or not.
  ASSERT_EQ(::mkdir((dir / "outside").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "base/a/out").c_str()), 0);
  writeFile(dir / "base/a/file", "");
  // Each element must be one plain name. "a/b" is refused although base/a/b exists, and so are
  // "..", "." and the empty name.
  const std::vector<std::vector<std::string>> refused = {
      {"a", "out"}, {"a", "out", "deeper"}, {"a", "file"}, {".."}, {"a", "."}, {"a/b"}, {""}};
  for (const auto& levels : refused) {
    // Creation must not change the verdict: something in the way is neither replaced nor passed
    // through.
    for (const bool create : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(levels) + (create ? " create" : ""));
      EXPECT_EQ(base.openLevels(levels, create, level), kOpenFailed);
    }
  }
  // With creation on, following the link "out" would have made this folder outside the base.
  EXPECT_FALSE(exists(dir / "outside/deeper"));

  // No levels: the folder itself again.
  Folder same;
  ASSERT_EQ(base.openLevels({}, false, same), 0);
  // Finding "a" shows that the new object refers to the base folder and not to the level opened
  // before.
  EXPECT_EQ(same.entryKind("a"), EntryKind::Folder);
}

TEST_F(FileHelpers, AFileMadeBelowAnOpenFolderStaysThere) {
  ASSERT_EQ(::mkdir((dir / "chosen").c_str(), 0700), 0);
  Folder folder;
  ASSERT_EQ(Folder::open(dir / "chosen", folder), 0);
  // The folder is renamed and another put at its path: the open folder is still the one.
  ASSERT_EQ(::rename((dir / "chosen").c_str(), (dir / "moved").c_str()), 0);
  // A folder now exists at the old path too, so a file made by path and not through the open
  // folder would land there unnoticed.
  ASSERT_EQ(::mkdir((dir / "chosen").c_str(), 0700), 0);

  std::unique_ptr<File> f;
  {
    // With no mask bits the modes on disk are exactly those requested: 0666 for the shared file
    // and 0600 for the private one.
    UmaskGuard umask(0);
    ASSERT_EQ(folder.createFile("shared", f), 0);
    f.reset();
    ASSERT_EQ(folder.createFile("private", f, Permissions::Private), 0);
  }
  // f is the private file here, since the shared one was closed by the reset above.
  ASSERT_EQ(f->write(0, bytesOf("text")), 0);
  ASSERT_EQ(f->close(), 0);
  EXPECT_EQ(readFile(dir / "moved/private"), "text");
  EXPECT_EQ(modeOf(dir / "moved/private"), 0600u);
  EXPECT_EQ(modeOf(dir / "moved/shared"), 0666u);
  EXPECT_FALSE(exists(dir / "chosen/private"));

  // Exclusive, never through a link, plain names only.
  writeFile(dir / "elsewhere", "keep");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "moved/link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "moved/dangling").c_str()), 0);
  // A link is taken as an existing entry whether or not its target exists, so nothing is opened or
  // made through it.
  for (const char* name : {"private", "link", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(folder.createFile(name, f), kAlreadyExists);
  }
  EXPECT_EQ(readFile(dir / "moved/private"), "text");
  EXPECT_EQ(readFile(dir / "elsewhere"), "keep");
  EXPECT_FALSE(exists(dir / "nowhere"));
  // The name would lead out of the folder; it is refused as a name, before any question of what
  // exists there.
  EXPECT_EQ(folder.createFile("../escape", f), kOpenFailed);
  EXPECT_EQ(folder.createFile("", f), kOpenFailed);
  EXPECT_FALSE(exists(dir / "escape"));
  EXPECT_EQ(Folder().createFile("x", f), kOpenFailed);  // no folder open
}

TEST_F(FileHelpers, AFolderTellsAndRemovesEntriesThemselves) {
  ASSERT_EQ(::mkdir((dir / "f").c_str(), 0700), 0);
  writeFile(dir / "f/file", "x");
  writeFile(dir / "target", "keep");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "f/link").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "f/sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "f/fifo").c_str(), 0600), 0);
  Folder folder;
  ASSERT_EQ(Folder::open(dir / "f", folder), 0);
  // An entry is described itself, so a link is a Link whatever it points at. "../target" does
  // exist, but a name that isn't plain is reported as None.
  const std::pair<const char*, EntryKind> kinds[] = {
      {"file", EntryKind::RegularFile}, {"link", EntryKind::Link},    {"sub", EntryKind::Folder},
      {"fifo", EntryKind::Other},       {"missing", EntryKind::None}, {"../target", EntryKind::None},
  };
  for (const auto& [name, kind] : kinds) EXPECT_EQ(folder.entryKind(name), kind) << name;

  EXPECT_EQ(folder.removeEntry("link"), 0);  // the link goes, never what it points at
  EXPECT_FALSE(exists(dir / "f/link"));
  EXPECT_EQ(readFile(dir / "target"), "keep");
  EXPECT_EQ(folder.removeEntry("file"), 0);
  EXPECT_FALSE(exists(dir / "f/file"));
  EXPECT_EQ(folder.removeEntry("file"), kNoSuchFile);
  EXPECT_EQ(folder.removeEntry("sub"), kWriteFailed);  // never a folder
  EXPECT_TRUE(std::filesystem::is_directory(dir / "f/sub"));
  // Removal tells an unacceptable name from a missing entry, by kWriteFailed against kNoSuchFile.
  EXPECT_EQ(folder.removeEntry("../target"), kWriteFailed);
  EXPECT_EQ(readFile(dir / "target"), "keep");
}

TEST_F(FileHelpers, RemovalWhileLockedSparesAFileSomeoneHolds) {
  EXPECT_EQ(removeLockedFile(dir / "missing"), kNoSuchFile);

  writeFile(dir / "free", "x");
  EXPECT_EQ(removeLockedFile(dir / "free"), 0);
  EXPECT_FALSE(exists(dir / "free"));

  // Neither a link (nor what it points at), a folder nor a FIFO, which is never waited on.
  writeFile(dir / "target", "keep");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "folder", "fifo"}) {
    SCOPED_TRACE(name);
    // Bounded because of the FIFO, where an open made in order to lock it could wait for a
    // partner.
    const std::optional<int> rc = zeq::testing_support::callBounded([&] { return removeLockedFile(dir / name); });
    ASSERT_TRUE(rc.has_value()) << "the removal blocked";
    EXPECT_EQ(*rc, kOpenFailed);
    EXPECT_TRUE(exists(dir / name));
  }
  EXPECT_EQ(readFile(dir / "target"), "keep");

  // Held by another: refused without a retry, removed once the holder lets go.
  const std::string held = dir / "held";
  writeFile(held, "editor's text");
  LockHolder editor(held);
  ASSERT_TRUE(editor.locked());
  // Without a callback there is one attempt only, and the held file stays.
  EXPECT_EQ(removeLockedFile(held), kOpenFailed);
  int asked = 0;
  // The callback is asked after a failed attempt, and true means try again. It returns true at 1
  // and 2 and false at 3, so it is asked three times before the call gives up.
  EXPECT_EQ(removeLockedFile(held, [&] { return ++asked < 3; }), kOpenFailed);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(readFile(held), "editor's text");
  asked = 0;
  EXPECT_EQ(removeLockedFile(held,
                             [&] {
                               ++asked;
                               // Returns only when the holder's process is gone, so the next
                               // attempt finds the file free and the callback is asked just once.
                               editor.letGo();
                               return true;
                             }),
            0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(exists(held));
}

TEST_F(FileHelpers, AStreamFileReadsAndWritesFromItsPosition) {
  const std::string path = dir / "stream";
  StreamFile out;
  ASSERT_EQ(out.open(path, StreamFile::Mode::WriteEmptied), 0);
  EXPECT_EQ(out.write("0123456789", 10), 10);
  EXPECT_EQ(out.position(), 10);
  // The next write replaces two bytes in the middle, which gives "01ab456789" and leaves the
  // length at 10.
  EXPECT_EQ(out.seek(2, StreamFile::Origin::Begin), 2);
  EXPECT_EQ(out.write("ab", 2), 2);
  EXPECT_EQ(out.length(), 10);
  ASSERT_EQ(out.close(), 0);
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(readFile(path), "01ab456789");

  // WriteKept starts at the beginning without emptying the file, so a single "X" replaces only the
  // first byte.
  ASSERT_EQ(out.open(path, StreamFile::Mode::WriteKept), 0);
  EXPECT_EQ(out.write("X", 1), 1);
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(readFile(path), "X1ab456789");

  StreamFile in;
  ASSERT_EQ(in.open(path, StreamFile::Mode::Read), 0);
  char buffer[8] = {};
  // The file has ten bytes, so three before the end is position 7.
  EXPECT_EQ(in.seek(-3, StreamFile::Origin::End), 7);
  EXPECT_EQ(in.read(buffer, sizeof buffer), 3);  // fewer at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  // At the end of the file a read gives 0, which is not an error.
  EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
  StreamFile twin;
  // The duplicate shares the position with the original, so moving one moves the other, as the
  // next two checks show.
  ASSERT_EQ(in.duplicate(twin), 0);
  EXPECT_EQ(twin.seek(0, StreamFile::Origin::Begin), 0);
  EXPECT_EQ(in.position(), 0);  // one open file, one position

  // A FIFO or folder to read is refused at once, errno saying why.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::optional<int> fifo = zeq::testing_support::callBounded([&] {
    StreamFile f;
    // errno is compared inside the lambda, right after the open, so nothing that runs later can
    // change it first.
    return f.open(dir / "fifo", StreamFile::Mode::Read) == -1 && errno == EINVAL ? 1 : 0;
  });
  ASSERT_TRUE(fifo.has_value()) << "the open blocked";
  EXPECT_EQ(*fifo, 1);
  errno = 0;
  // in was open on another file until now; after the failed open it is closed, so its length is
  // -1.
  EXPECT_EQ(in.open(dir.path(), StreamFile::Mode::Read), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(in.isOpen());
  EXPECT_EQ(in.length(), -1);
}

TEST_F(FileHelpers, AWriteStreamMakesOrEmptiesItsFile) {
  writeFile(dir / "old", "a longer older text");
  // The first name doesn't exist and the second holds a longer text, so both creation and emptying
  // are covered.
  for (const char* name : {"new", "old"}) {
    SCOPED_TRACE(name);
    std::FILE* stream = nullptr;
    ASSERT_EQ(openWriteStream(dir / name, stream), 0);
    std::fputs("written", stream);
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(readFile(dir / name), "written");
  }
  std::FILE* stream = nullptr;
  EXPECT_EQ(openWriteStream(dir / "missing/out", stream), kOpenFailed);
  EXPECT_EQ(openWriteStream(dir.path(), stream), kOpenFailed);
  // The explicit length keeps the zero byte in the name. Passed on as a C string, the path would
  // end at "cut" and make the wrong file.
  EXPECT_EQ(openWriteStream(std::string(dir / "cut") + std::string("\0tail", 5), stream), kOpenFailed);
  // None of the three failed calls above may set the pointer.
  EXPECT_EQ(stream, nullptr);
  EXPECT_FALSE(exists(dir / "cut"));  // a NUL never shortens the name
}

TEST_F(FileHelpers, CopyTreeCopiesFilesAndFoldersOverWhatIsThere) {
  writeFile(dir / "file.txt", "one");
  // The final slash makes "sub" a folder too, and 1 is this function's success value.
  ASSERT_EQ(createFolderPath(dir / "tree/sub/"), 1);
  writeFile(dir / "tree/a", "A");
  writeFile(dir / "tree/sub/b", "B");

  EXPECT_EQ(copyTree(dir / "file.txt", dir / "made/above/file.txt"), 0);  // folders above made
  EXPECT_EQ(readFile(dir / "made/above/file.txt"), "one");

  ASSERT_EQ(createFolderPath(dir / "copy/"), 1);
  // This file has a counterpart in the tree and is overwritten; "own" has none and must survive,
  // because the copy merges and doesn't clear the destination.
  writeFile(dir / "copy/a", "the user's changed a");
  writeFile(dir / "copy/own", "the user's own file");
  EXPECT_EQ(copyTree(dir / "tree", dir / "copy"), 0);
  EXPECT_EQ(readFile(dir / "copy/a"), "A");
  EXPECT_EQ(readFile(dir / "copy/sub/b"), "B");
  EXPECT_EQ(readFile(dir / "copy/own"), "the user's own file");

  std::string why;
  // The source is missing, so the destination must not be started either.
  EXPECT_EQ(copyTree(dir / "missing", dir / "nothing", &why), kNoSuchFile);
  EXPECT_FALSE(exists(dir / "nothing"));
  // The destination lies below a regular file, so the folders above it can't be made. The next
  // call differs in that the file is the destination itself.
  EXPECT_EQ(copyTree(dir / "tree", dir / "file.txt/below/x"), kNoFolder);   // a file in the way above
  EXPECT_EQ(copyTree(dir / "tree", dir / "file.txt", &why), kWriteFailed);  // a folder onto a file
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(readFile(dir / "file.txt"), "one");
}

}  // namespace
