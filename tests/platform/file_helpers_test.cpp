#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_call.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/lines.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::modeOf;
using zeq::testing_support::ScratchDir;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A scratch folder with a private temporary folder inside it.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  std::string privateFolder() {
    std::string folder;
    EXPECT_EQ(privateTempFolder(folder), 0);
    return folder;
  }

  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  std::string runtime = dir / "runtime";
};

// ---- whole files and lines ----

TEST_F(FileHelpers, ReadWholeFile) {
  writeFile(dir / "ten", "0123456789");
  writeFile(dir / "empty", "");
  struct Case {
    std::string path;
    std::size_t max;
    int rc;
    std::string data;
  };
  const Case cases[] = {
      {dir / "ten", 0, 0, "0123456789"},  {dir / "ten", 4, 0, "0123"},    {dir / "ten", 99, 0, "0123456789"},
      {dir / "empty", 0, 0, ""},          {dir / "missing", 0, -40, "untouched"},
      {dir.path(), 0, -48, "untouched"},  // a folder is not a file to read
  };
  for (const auto& c : cases) {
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
    unsigned flags;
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
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0400), 0);
  if (::geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(writeWholeFile(dir / "locked", "abc", kModeCreate | kModeWrite), -48);
  }
}

TEST_F(FileHelpers, LinesAreWrittenWithCrLfAndReadBackWithoutIt) {
  const Lines lines = {"first", "", std::string("nul\0byte", 8), "last"};
  ASSERT_EQ(writeFileLines(dir / "lines.txt", lines, kModeCreate | kModeReadWrite), 0);
  EXPECT_EQ(readFile(dir / "lines.txt"), std::string("first\r\n\r\nnul\0byte\r\nlast\r\n", 25));

  Lines back = {"stale"};
  ASSERT_EQ(readFileLines(dir / "lines.txt", back), 0);
  EXPECT_EQ(back, lines);

  EXPECT_EQ(writeFileLines(dir / "no-folder/x.txt", lines, kModeCreate | kModeWrite), -49);
  EXPECT_EQ(writeFileLines(dir / "missing.txt", lines, kModeWrite), -40);
}

TEST_F(FileHelpers, ReadFileLinesSplitsAtLineFeeds) {
  struct Case {
    std::string bytes;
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
  EXPECT_EQ(out, std::string("\0\0\0\0ab\r\n\r\nc\r\n", 13));

  n = 1024;
  EXPECT_EQ(joinHeaderAndLines(out, n, {"x"}), 0);
  EXPECT_EQ(n, 1027u);
}

// ---- the line parser over a buffer ----

TEST(FileParserTest, SplitsWithinTheWindow) {
  const std::string wide254(254, 'w');
  const std::string wide255(255, 'w');
  const std::string wide300(300, 'w');
  struct Case {
    std::string text;
    Lines lines;
    std::uint32_t longest;
  };
  const std::vector<Case> cases = {
      {"", {}, 0},
      {"no line feed at all", {"no line feed at all"}, 19},
      {"one\r\ntwo\r\n", {"one", "two"}, 3},  // no empty last line
      {"abc\ndef\n", {"abc", "def"}, 3},     // the byte before a bare LF is kept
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
  DelimiterCount count{'{', '}', 99};
  EXPECT_EQ(countDelimiterBalance(count, {"{a}{", "}}", "", "{"}), 3);
  EXPECT_EQ(count.balance, 0);
  DelimiterCount more{'(', ')', 0};
  EXPECT_EQ(countDelimiterBalance(more, {")))", "("}), 1);
  EXPECT_EQ(more.balance, -2);
}

// ---- paths, folders, times ----

TEST_F(FileHelpers, ExistenceChecks) {
  writeFile(dir / "five", "12345");
  std::uint64_t size = 77;
  EXPECT_EQ(fileExistsWithSize(dir / "five", &size), 1);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(fileExistsWithSize(dir / "missing", &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(fileExistsWithSize(dir.path()), 0);

  EXPECT_EQ(folderOfPathExists(dir / "anything.txt"), 1);
  EXPECT_EQ(folderOfPathExists(dir / "missing/anything.txt"), 0);
  EXPECT_EQ(folderOfPathExists(dir / "five/anything.txt"), 0);  // a file is not a folder
  EXPECT_EQ(folderOfPathExists("/x"), 1);
}

TEST_F(FileHelpers, CreateFolderPath) {
  EXPECT_NE(createFolderPath(dir / "a/b/c/file.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_FALSE(exists(dir / "a/b/c/file.txt"));  // the file part is not made

  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // a trailing '/' names the folder itself
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y"));
  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // already there

  writeFile(dir / "plain", "");
  EXPECT_EQ(createFolderPath(dir / "plain/sub/f"), 0);
  EXPECT_EQ(createFolderPath(dir / "plain/"), 0);  // a file where the folder should be
}

TEST_F(FileHelpers, SetFileTimes) {
  const std::time_t when = 946684800;  // 2000-01-01 00:00:00 UTC
  EXPECT_EQ(setFileTimes(dir / "missing", when), 1);
  EXPECT_FALSE(exists(dir / "missing"));

  writeFile(dir / "f", "x");
  ASSERT_EQ(setFileTimes(dir / "f", when), 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, when);
  EXPECT_EQ(st.st_atime, when);

  // A link at the path is not followed: the file it points at keeps its times.
  writeFile(dir / "target", "y");
  struct stat before {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &before), 0);
  std::filesystem::create_symlink(dir / "target", dir / "link");
  EXPECT_EQ(setFileTimes(dir / "link", when), 0);
  struct stat after {};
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
  EXPECT_EQ(renameNoReplace(dir / "a", dir / "d"), kWriteFailed);

  EXPECT_EQ(removeFile(dir / "c"), 0);
  EXPECT_FALSE(exists(dir / "c"));
  EXPECT_EQ(removeFile(dir / "c"), kNoSuchFile);
  EXPECT_EQ(removeFile(dir.path()), kWriteFailed);
}

TEST_F(FileHelpers, TemporaryNamesAreNewFilesInThePrivateFolder) {
  std::string folder;
  ASSERT_EQ(tempFolderPath(folder), 0);
  EXPECT_EQ(folder, privateFolder() + "/");

  std::string first, second, other;
  ASSERT_EQ(makeTempFileName(first), 0);
  ASSERT_EQ(makeTempFileName(second), 0);
  ASSERT_EQ(makeTempFileName(other, "prj"), 0);
  EXPECT_NE(first, second);
  for (const auto& [path, prefix] : {std::pair{first, "zxq"}, {second, "zxq"}, {other, "prj"}}) {
    EXPECT_EQ(path.rfind(folder + prefix, 0), 0u) << path;
    EXPECT_TRUE(exists(path)) << path;  // made, so no one else can take the name
    EXPECT_EQ(modeOf(path), 0600u) << path;
  }
  EXPECT_EQ(makeTempFileName(other, "a/b"), -41);
}

// ---- exclusive open with retry ----

// A second process holding the whole-file lock until told to let go.
class LockHolder {
 public:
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
      std::unique_ptr<zeq::files::File> f;
      char ok = 0;
      if (zeq::files::PosixFile::openExisting(path, zeq::files::Access::ReadWrite, f) == 0 &&
          f->tryLockWholeFile() == 0)
        ok = 1;
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { letGo(); }
  bool locked() const { return locked_; }
  void letGo() {
    if (pid_ <= 0) return;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(FileHelpers, OpenFileWithRetry) {
  std::unique_ptr<zeq::files::File> f;
  EXPECT_EQ(openFileWithRetry(f, dir / "missing", kModeReadWrite | kShareExclusive), -40);
  EXPECT_FALSE(exists(dir / "missing"));
  // A FIFO is refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::optional<int> fifo = zeq::testing_support::callBounded([&] {
    std::unique_ptr<zeq::files::File> g;
    return openFileWithRetry(g, dir / "fifo", kModeRead);
  });
  ASSERT_TRUE(fifo.has_value()) << "the open blocked";
  EXPECT_EQ(*fifo, -48);

  ASSERT_EQ(openFileWithRetry(f, dir / "made", kModeCreate | kModeReadWrite | kShareExclusive), 0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(exists(dir / "made"));
  f.reset();

  const std::string held = dir / "held";
  writeFile(held, "editor's text");
  {
    LockHolder editor(held);
    ASSERT_TRUE(editor.locked());
    // Waits the full two seconds, then gives up; the holder's data is not truncated.
    EXPECT_EQ(openFileWithRetry(f, held, kModeCreate | kModeReadWrite | kShareExclusive), -48);
    EXPECT_FALSE(f);
    EXPECT_EQ(readFile(held), "editor's text");
    editor.letGo();
    EXPECT_EQ(openFileWithRetry(f, held, kModeReadWrite | kShareExclusive), 0);
  }
  ASSERT_TRUE(f);
  std::uint64_t length = 0;
  ASSERT_EQ(f->length(length), 0);
  EXPECT_EQ(length, 13u);  // no kModeCreate: nothing truncated
}

}  // namespace
