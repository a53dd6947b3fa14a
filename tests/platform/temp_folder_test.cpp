/*
 * Checks the per-user private temporary folder on a real file system: where it is made, what is
 * refused in its place and in which words, how files are made and removed in it, and which
 * leftovers of ended processes are swept. The fixture points XDG_RUNTIME_DIR and TMPDIR into a
 * scratch directory and sets the program name, so the folder's path is known beforehand. The sweep
 * tests build names from the ids of ended, live and own processes, because the id in a file's name
 * ties it to its maker.
 */
#include "platform/files/temp_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::files;
using zeq::testing_support::endedProcessId;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::modeOf;
using zeq::testing_support::ScratchDir;

const std::string kProgram = "vantorq-test";

class PrivateTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    // World-writable with the sticky bit, in the manner of /tmp, less whatever the umask takes
    // away.
    ASSERT_EQ(::mkdir(tmp.c_str(), 01777), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    setTempFolderProgramName(kProgram);
  }
  // The program name outlives a test, so it is set back for whatever runs later in the same
  // process.
  void TearDown() override { setTempFolderProgramName("vantorq"); }

  // For effective user 1000 this gives vantorq-test-1000.
  static std::string folderName() { return kProgram + "-" + std::to_string(::geteuid()); }

  // The order of these members matters: runtime and tmp are built from dir, and expected from
  // runtime. All are ready before SetUp runs, so env is constructed before the variables are
  // changed.
  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  std::string runtime = dir / "runtime";
  std::string tmp = dir / "tmp";
  std::string expected = runtime + "/" + folderName();
};

TEST_F(PrivateTempFolderTest, IsMadeUnderTheRuntimeFolderWithMode0700) {
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test early.
  mode_t old = ::umask(022);
  std::string path;
  int rc = privateTempFolder(path);
  ::umask(old);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(path, expected);
  struct stat st{};
  // lstat looks at the entry itself; stat would let a symbolic link pass as the folder it points
  // to.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // Found again, not made anew.
  std::string again;
  ASSERT_EQ(privateTempFolder(again), 0);
  EXPECT_EQ(again, path);
}

TEST_F(PrivateTempFolderTest, ARestrictiveUmaskStillGivesTheOwnerItsRights) {
  // A plain mkdir with 0700 would yield 0700 & ~0377 = 0400 here, a folder its owner cannot write
  // to. The full 0700 expected below therefore cannot come from the mkdir mode alone.
  mode_t old = ::umask(0377);
  std::string path;
  int rc = privateTempFolder(path);
  ::umask(old);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateTempFolderTest, WhichBaseFolderIsUsed) {
  struct Case {
    const char* what;
    const char* runtimeVar;  // nullptr: unset
    const char* tmpVar;
    std::string base;
  };
  // Two slashes, because dropping only one would still leave tmp/ + / + name and fail the exact
  // comparison below.
  const std::string tmpSlash = tmp + "//";
  const Case cases[] = {
      {"runtime folder first", runtime.c_str(), tmp.c_str(), runtime},
      {"no runtime folder: TMPDIR", nullptr, tmp.c_str(), tmp},
      {"an empty runtime folder is no runtime folder", "", tmp.c_str(), tmp},
      {"a relative runtime folder is ignored", "relative/run", tmp.c_str(), tmp},
      {"trailing slashes dropped", nullptr, tmpSlash.c_str(), tmp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Unset and empty are different states: setenv with "" leaves the variable present, so null
    // needs unsetenv.
    if (c.runtimeVar)
      ::setenv("XDG_RUNTIME_DIR", c.runtimeVar, 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", c.tmpVar, 1);
    std::string path;
    // Four of the cases resolve to tmp: the first of them makes the folder there and the others
    // find it already standing.
    ASSERT_EQ(privateTempFolder(path), 0);
    EXPECT_EQ(path, c.base + "/" + folderName());
    EXPECT_EQ(modeOf(path), 0700u);
  }
}

TEST_F(PrivateTempFolderTest, AMissingBaseFolderIsNotMade) {
  ::setenv("XDG_RUNTIME_DIR", (dir / "gone").c_str(), 1);
  // A marker value, to show that a failed call does not write to its output.
  std::string path = "unchanged";
  EXPECT_EQ(privateTempFolder(path), kOpenFailed);
  EXPECT_EQ(path, "unchanged");
  // Although the subfolder is asked about, the text expected below names the private folder
  // itself, since that is the first thing that cannot be made.
  const FolderCheck why = explainPrivateTempFolder("dde");
  EXPECT_EQ(why.refusal, FolderRefusal::notMade);
  EXPECT_EQ(why.error, ENOENT);
  EXPECT_EQ(folderRefusalText(why),
            "the private folder " + (dir / "gone") + "/" + folderName() + " cannot be made: " + std::strerror(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST_F(PrivateTempFolderTest, AnAcceptedFolderHasNothingToExplain) {
  for (const std::string subfolder : {"", "dde"}) {
    // Nothing has made the folder before the first call, so a name with nothing standing at it yet
    // also counts as accepted.
    const FolderCheck why = explainPrivateTempFolder(subfolder);
    EXPECT_EQ(why.refusal, FolderRefusal::none);
    EXPECT_EQ(why.path, subfolder.empty() ? expected : expected + "/dde");
    EXPECT_EQ(folderRefusalText(why), "");
  }
}

// Whatever sits at the folder's name without being a private folder of ours is
// refused and left exactly as it was.
TEST_F(PrivateTempFolderTest, RefusesWhatIsNotAPrivateFolderOfOurs) {
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas that capture nothing, which is why the scratch
    // path is handed over as an argument.
    void (*plant)(const std::string& path, const std::string& scratch);
    FolderRefusal refusal;
    const char* said;  // after "the private folder <path>"
  };
  const Case cases[] = {
      {"a folder open to the group and others",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
       },
       FolderRefusal::openToOthers, " is open to others (mode 0755)"},
      {"a folder others may write to",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         // chmod sets the exact mode, whereas mkdir's mode passes through the umask: 0702 under
         // 022 would come out as 0700, a folder that is acceptable.
         ASSERT_EQ(::chmod(p.c_str(), 0702), 0);
       },
       FolderRefusal::openToOthers, " is open to others (mode 0702)"},
      {"a symbolic link to a private folder of ours",
       [](const std::string& p, const std::string& scratch) {
         // The target would be accepted if it stood at the name itself, so the link is the only
         // ground for refusal.
         const std::string target = scratch + "/elsewhere";
         ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
         ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0);
       },
       FolderRefusal::symbolicLink, " is a symbolic link"},
      {"a dangling symbolic link",
       [](const std::string& p, const std::string& scratch) {
         // If the folder were made through the link, nowhere would appear in the scratch tree; the
         // access check further down looks for it.
         ASSERT_EQ(::symlink((scratch + "/nowhere").c_str(), p.c_str()), 0);
       },
       FolderRefusal::symbolicLink, " is a symbolic link"},
      {"a regular file",
       [](const std::string& p, const std::string&) {
         int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
         ASSERT_GE(fd, 0);
         ::close(fd);
       },
       FolderRefusal::notFolder, " is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree for each case, so that nothing planted earlier already stands at the name.
    ScratchDir scratch;
    const std::string base = scratch / "runtime";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const std::string planted = base + "/" + folderName();
    c.plant(planted, scratch.path());
    // A failed ASSERT inside plant returns only from the lambda, so the test has to stop itself
    // here.
    if (::testing::Test::HasFatalFailure()) return;

    struct stat before{};
    ASSERT_EQ(::lstat(planted.c_str(), &before), 0);
    std::string path;
    EXPECT_EQ(privateTempFolder(path), kOpenFailed);
    std::unique_ptr<File> file;
    std::string filePath;
    // Making a file has to go through the same check as asking for the folder, or a file could
    // land in whatever was planted.
    EXPECT_EQ(createPrivateTempFile("t", "", filePath, file), kOpenFailed);
    EXPECT_EQ(file, nullptr);
    // The refusal is explained, naming the folder, for the subfolders too.
    for (const std::string subfolder : {"", "dde"}) {
      const FolderCheck why = explainPrivateTempFolder(subfolder);
      EXPECT_EQ(why.refusal, c.refusal);
      // The path stays that of the planted entry even when dde was asked for, as the parent is
      // what fails.
      EXPECT_EQ(why.path, planted);
      EXPECT_EQ(folderRefusalText(why), "the private folder " + planted + c.said);
    }

    struct stat after{};
    ASSERT_EQ(::lstat(planted.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // Mode and owner could match on a replacement too; a different inode would show that the entry
    // was removed and made again.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_NE(::access((scratch / "nowhere").c_str(), F_OK), 0) << "a link's target was made";
    std::error_code ec;
    // Most cases have no elsewhere folder: is_empty then returns false and sets ec, and the check
    // passes through ec. It fails only when the folder exists and has something in it.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "elsewhere", ec) || ec) << "a file was made through the link";
  }
}

// Another owner can only be planted by root.
TEST_F(PrivateTempFolderTest, RefusesAFolderOfAnotherOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  // A real folder with mode 0700, so its owner is the only thing left to object to.
  ASSERT_EQ(::mkdir(expected.c_str(), 0700), 0);
  ASSERT_EQ(::chown(expected.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  std::string path;
  EXPECT_EQ(privateTempFolder(path), kOpenFailed);
  const FolderCheck why = explainPrivateTempFolder();
  EXPECT_EQ(why.refusal, FolderRefusal::notOurs);
  EXPECT_EQ(why.owner, nobody->pw_uid);
  EXPECT_EQ(folderRefusalText(why), "the private folder " + expected + " belongs to another user");
  struct stat st{};
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid) << "the folder was taken over";
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The sub-folder is checked as its parent is: the socket folder of the DDE layer and its
// own refusals lean on this.
TEST_F(PrivateTempFolderTest, ASubfolderIsAPlainNameMadePrivateInsideIt) {
  const mode_t old = ::umask(022);
  std::string path;
  const int rc = privateTempSubfolder("dde", path);
  ::umask(old);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(path, expected + "/dde");
  EXPECT_EQ(modeOf(path), 0700u);
  // None of these is a single plain name: they are empty, stand for the folder itself or its
  // parent, or hold a slash.
  for (const char* name : {"", ".", "..", "a/b", "../dde"}) {
    SCOPED_TRACE(name);
    std::string refused = "unchanged";
    EXPECT_EQ(privateTempSubfolder(name, refused), kOpenFailed);
    EXPECT_EQ(refused, "unchanged");
  }
  // The folder was accepted a moment ago, but each call checks it again, and access for the group
  // alone is enough to refuse it.
  ASSERT_EQ(::chmod(path.c_str(), 0750), 0);
  EXPECT_EQ(privateTempSubfolder("dde", path), kOpenFailed);
  // The mode is left as found: a folder that is too open is reported, not quietly narrowed back to
  // 0700.
  EXPECT_EQ(modeOf(expected + "/dde"), 0750u);
  EXPECT_EQ(folderRefusalText(explainPrivateTempFolder("dde")),
            "the private folder " + expected + "/dde is open to others (mode 0750)");
}

TEST_F(PrivateTempFolderTest, FilesAreMadeWithMode0600) {
  mode_t old = ::umask(0);  // the mode must not depend on the umask
  std::string path;
  std::unique_ptr<File> file;
  int rc = createPrivateTempFile("project-", ".zeq", path, file);
  ::umask(old);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(file, nullptr);

  const std::string head = expected + "/project-";
  // Six characters are generated between prefix and suffix, and .zeq adds four.
  ASSERT_EQ(path.size(), head.size() + 6 + 4);
  EXPECT_EQ(path.substr(0, head.size()), head);
  EXPECT_EQ(path.substr(path.size() - 4), ".zeq");
  // XXXXXX is the placeholder that ends a mkstemp template; it must have been replaced in the
  // finished name.
  EXPECT_NE(path.substr(head.size(), 6), "XXXXXX");

  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(modeOf(expected), 0700u);

  // The file returned is the file at that path.
  const std::vector<std::uint8_t> data = {1, 2, 3};
  ASSERT_EQ(file->write(0, data), 0);
  ASSERT_EQ(file->close(), 0);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x01\x02\x03");
}

TEST_F(PrivateTempFolderTest, EachFileGetsItsOwnName) {
  std::string a, b;
  std::unique_ptr<File> fa, fb;
  // Prefix and suffix are the same for both files, so only the generated part can tell them apart.
  ASSERT_EQ(createPrivateTempFile("same", "", a, fa), 0);
  ASSERT_EQ(createPrivateTempFile("same", "", b, fb), 0);
  EXPECT_NE(a, b);
}

TEST_F(PrivateTempFolderTest, NamesThatCannotBeMadeInTheFolder) {
  struct Case {
    const char* what;
    std::string prefix;
    std::string suffix;
  };
  // The zero byte needs the explicit length 3: built from the bare literal, the string would end
  // at "a" and be an acceptable prefix. The 300 characters exceed the 255 bytes that common Linux
  // file systems allow for one name.
  const Case cases[] = {
      {"a prefix that leaves the folder", "../escape", ""},
      {"a suffix with a folder in it", "a", "/b"},
      {"a zero byte", std::string("a\0b", 3), ""},
      {"a name longer than the file system allows", std::string(300, 'n'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = "unchanged";
    std::unique_ptr<File> file;
    EXPECT_EQ(createPrivateTempFile(c.prefix, c.suffix, path, file), -41);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(file, nullptr);
  }
  // Nothing was made beside the private folder.
  for (const auto& entry : std::filesystem::directory_iterator(runtime))
    EXPECT_EQ(entry.path().filename().string(), folderName());
  // The loop above would catch ../escape, which leads into runtime; this one looks one level
  // further up.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename() == "runtime" || entry.path().filename() == "tmp") << entry.path();
}

TEST_F(PrivateTempFolderTest, OnlyRegularFilesOfOursInsideTheFolderAreRemoved) {
  std::string folder;
  ASSERT_EQ(privateTempFolder(folder), 0);
  ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0700), 0);
  const std::string outside = dir / "outside";
  for (const std::string& f : {folder + "/mine", folder + "/sub/deeper", folder + "/readonly", outside})
    std::ofstream(f) << "x";
  // Removing a file needs write permission on its folder, not on the file, so 0444 must not
  // prevent it.
  ASSERT_EQ(::chmod((folder + "/readonly").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "tmp").c_str(), (folder + "/away").c_str()), 0);
  struct Case {
    std::string path;
    int rc;
  };
  // The two failures differ: -40 answers a path inside the folder with nothing at it, -48 a path
  // that is refused. So sub/../mine2 giving -40 shows that it was judged by where it leads, not by
  // the dots in it.
  const Case cases[] = {
      {folder + "/mine", 0},
      {folder + "/sub/deeper", 0},
      {folder + "/readonly", 0},
      {folder + "/missing", -40},
      {folder + "/link", -48},    // the link is not followed, and stays
      {folder + "/away/x", -48},  // a folder that leads out of it
      {outside, -48},
      {folder + "/sub", -48},           // a folder
      {folder + "/sub/../mine2", -40},  // inside all the same
  };
  for (const Case& c : cases) EXPECT_EQ(removePrivateTempFile(c.path), c.rc) << c.path;
  // Two of the cases aimed at this file, once directly and once through the link.
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/mine"));
  // No such file exists: the answer depends on the path alone. The folder does not count as being
  // inside itself, and neither does a neighbour under the same base.
  EXPECT_TRUE(isInPrivateTempFolder(folder + "/anything"));
  EXPECT_FALSE(isInPrivateTempFolder(folder));
  EXPECT_FALSE(isInPrivateTempFolder(dir / "runtime/other"));
}

}  // namespace

namespace {

void touch(const std::string& path) { std::ofstream(path) << "left"; }

TEST(EndedProcessFilesTest, OnlyFilesOfEndedProcessesThatNobodyHoldsAreRemoved) {
  ScratchDir dir;
  const long ended = endedProcessId();
  const std::string deadName = "ZEQ" + std::to_string(ended) + "-abcdef.spd";
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {deadName, true},
      {"ZEQ" + std::to_string(ended) + "-uvwxyz.spd", false},  // held locked below, as an editor does
      {"ZEQ" + std::to_string(static_cast<long>(::getpid())) + "-abcdef.spd", false},   // this process
      {"ZEQ" + std::to_string(static_cast<long>(::getppid())) + "-abcdef.spd", false},  // a live one
      {"ZEQ" + std::to_string(ended) + "abcdef.spd", false},                            // no "-" after the id
      {"ZEQabcdef.spd", false},                                                         // the old form, without an id
      {"ZEQ" + std::to_string(ended) + "-abcdef.txt", false},                           // another suffix
      {"XYZ" + std::to_string(ended) + "-abcdef.spd", false},                           // another prefix
  };
  for (const auto& c : cases) touch(dir / c.name);
  // The name fits an ended process in every part, so only its being a link can save it.
  const std::string linked = "ZEQ" + std::to_string(ended) + "-linked.spd";
  ASSERT_EQ(::symlink((dir / deadName).c_str(), (dir / linked).c_str()), 0);
  // Takes the second row by index, so the locked file has to stay in that place in the table.
  const int editor = ::open((dir / cases[1].name).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(editor, 0);
  // Zeroed start and length cover the file from its beginning to whatever end it has, and
  // F_OFD_SETLK demands that l_pid be 0.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An open-file-description lock conflicts with other opens of the file even within one process.
  // An ordinary F_SETLK lock would not be seen by the sweep, which runs in this same process.
  ASSERT_EQ(::fcntl(editor, F_OFD_SETLK, &lock), 0);

  EXPECT_EQ(removeEndedProcessFiles(dir.path(), "ZEQ", ".spd"), 1);
  for (const auto& c : cases) {
    struct stat st{};
    EXPECT_EQ(::lstat((dir / c.name).c_str(), &st) != 0, c.removed) << c.name;
  }
  // The link's target has just been removed, so stat would fail here; lstat still finds the link.
  struct stat st{};
  EXPECT_EQ(::lstat((dir / linked).c_str(), &st), 0) << "a link is never followed nor removed";
  ::close(editor);
  // Once the editor is done, its file goes too.
  EXPECT_EQ(removeEndedProcessFiles(dir.path(), "ZEQ", ".spd"), 1);
  // A folder that does not exist counts as nothing removed, not as an error.
  EXPECT_EQ(removeEndedProcessFiles(dir / "missing", "ZEQ", ".spd"), 0);
}

TEST(EndedProcessFilesTest, OwnNamesCarryThisProcessIdAndItsStart) {
  const std::string prefix = ownPrefix("copy.spp.tmp");
  const std::string id = "copy.spp.tmp" + std::to_string(static_cast<long>(::getpid())) + "-";
  ASSERT_EQ(prefix.rfind(id, 0), 0u) << prefix;
  const std::string start = prefix.substr(id.size());
  // At least one digit and the closing dash.
  ASSERT_GE(start.size(), 2u) << prefix;
  EXPECT_EQ(start.back(), '-');
  // The first character that is not a digit must be the last one: for "4242-" it is found at index
  // 4, which is size 5 less 1.
  EXPECT_EQ(start.find_first_not_of("0123456789"), start.size() - 1) << prefix;
  // The same process, the same name.
  EXPECT_EQ(ownPrefix("copy.spp.tmp"), prefix);
}

// A process that runs until the test lets it go, with the name prefix it makes itself.
class LiveChild {
 public:
  // Two pipes join parent and child: told brings the child's prefix back, hold keeps the child
  // waiting. Each side closes the ends it does not use; if the child kept hold[1] open, its own
  // read would never reach end of file and it would never exit.
  LiveChild() {
    int told[2], hold[2];
    if (::pipe(told) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(told[0]);
      ::close(hold[1]);
      // Called in the child, because the prefix carries the id and start of the process that asks
      // for it.
      const std::string mine = ownPrefix("");
      (void)!::write(told[1], mine.data(), mine.size());
      ::close(told[1]);
      // Nothing is ever written to hold, so the read below blocks until the parent closes its end.
      char byte = 0;
      (void)!::read(hold[0], &byte, 1);
      ::_exit(0);
    }
    ::close(told[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char buffer[64];
    // Waits until the child has written, so the prefix is complete once the constructor returns.
    // If the fork failed, no write end is open any more, the read returns 0 and the prefix stays
    // empty.
    const ssize_t n = ::read(told[0], buffer, sizeof buffer);
    ::close(told[0]);
    if (n > 0) prefix_.assign(buffer, static_cast<std::size_t>(n));
  }
  // Closing hold_ comes first, as it is what releases the child; waiting before that would block
  // forever.
  ~LiveChild() {
    ::close(hold_);
    int status = 0;
    // With pid_ at -1, waitpid would wait for any child of the test process, hence the guard.
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  long pid() const { return pid_; }
  // "<pid>-<start>-"
  const std::string& prefix() const { return prefix_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  std::string prefix_;
};

TEST_F(PrivateTempFolderTest, IndexFilesLeftByEndedProcessesGoAndNothingElse) {
  std::string folder;
  ASSERT_EQ(privateTempFolder(folder), 0);
  // Declared here to live until the end of the test, so its process is still running during both
  // sweeps.
  const LiveChild live;
  ASSERT_GT(live.pid(), 0);
  const std::string liveId = std::to_string(live.pid()) + "-";
  ASSERT_GT(live.prefix().size(), liveId.size() + 1) << "the start of a process is read from /proc";
  // stoull stops at the closing dash: for the prefix "1234-98765-" the part after the id is
  // "98765-", which gives 98765.
  const unsigned long long liveStart = std::stoull(live.prefix().substr(liveId.size()));
  const std::string ended = std::to_string(endedProcessId());

  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"XKB" + ended + "-4242-abcdef.spd", true},                              // its process has ended
      {"XKB" + ended + "-abcdef.spe", true},                                   // the same, named without its start
      {"XKB" + live.prefix() + "abcdef.spd", false},                           // a live process's own
      {"XKB" + liveId + std::to_string(liveStart + 1) + "-abcdef.spd", true},  // its id was given again
      {"XKB" + liveId + "abcdef.spd", false},       // a live id, no start: taken as its maker's
      {ownPrefix("XKB") + "abcdef.spd", false},     // this process's
      {"XKBExec1.spd", false},                      // names no process
      {"XKB" + ended + "-4242-abcdef.txt", false},  // another suffix
  };
  for (const Case& c : cases) {
    touch(folder + "/" + c.name);
    ASSERT_EQ(::chmod((folder + "/" + c.name).c_str(), 0444), 0);
  }
  // Named as an ended process's, but no run's file to throw away.
  const std::string outside = dir / "outside.spd";
  touch(outside);
  const std::string symbolic = folder + "/XKB" + ended + "-1-symbolic.spd";
  // To lstat this is a regular file of ours; what sets it apart is its link count of 2.
  const std::string hard = folder + "/XKB" + ended + "-1-hard.spd";
  const std::string subfolder = folder + "/XKB" + ended + "-1-folder.spd";
  const std::string foreign = folder + "/XKB" + ended + "-1-foreign.spd";
  ASSERT_EQ(::symlink(outside.c_str(), symbolic.c_str()), 0);
  ASSERT_EQ(::link(outside.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);
  // Only the super-user can give a file to another user.
  const bool superUser = ::geteuid() == 0;
  if (superUser) {
    touch(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  std::string below;
  ASSERT_EQ(privateTempSubfolder("dde", below), 0);
  const std::string deeper = below + "/XKB" + ended + "-1-deeper.spd";
  touch(deeper);

  // The two are the ended process's .spd file and the one with a live id but a start one too high.
  // The .spe file is left for the next call, which sweeps that suffix.
  EXPECT_EQ(removeEndedProcessPrivateFiles("XKB", ".spd"), 2);
  EXPECT_EQ(removeEndedProcessPrivateFiles("XKB", ".spe"), 1);
  for (const Case& c : cases) {
    struct stat st{};
    EXPECT_EQ(::lstat((folder + "/" + c.name).c_str(), &st) != 0, c.removed) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(symbolic));
  EXPECT_TRUE(std::filesystem::exists(hard));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::is_directory(subfolder));
  if (superUser) {
    EXPECT_TRUE(std::filesystem::exists(foreign)) << "another user's file stays";
  }
  EXPECT_TRUE(std::filesystem::exists(deeper)) << "only the private folder itself is swept";
}

TEST_F(PrivateTempFolderTest, APrivateFolderThatIsNotOursIsNotSwept) {
  std::string folder;
  ASSERT_EQ(privateTempFolder(folder), 0);
  // Prefix, ended id and suffix all fit, so the folder's mode is the only thing that can keep this
  // file.
  const std::string leftover = folder + "/XKB" + std::to_string(endedProcessId()) + "-1-abcdef.spd";
  touch(leftover);
  // Opened to others, it is no private folder any more: nothing in it is touched.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(removeEndedProcessPrivateFiles("XKB", ".spd"), 0);
  EXPECT_TRUE(std::filesystem::exists(leftover));
}

}  // namespace
