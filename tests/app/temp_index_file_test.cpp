// The index file of an editing run: its name and line as written, the file left read-only,
// the numbered names reused only as our own regular files, the lines the writer refuses
// because they could not be read back, and the reader's limits, ranges and folder check.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/editing/temp_index_file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/project_store.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing_support::EnvGuard;
using testing_support::modeOf;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;

// The private folder inside a scratch folder of the test.
class IndexFileTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so env is in place when the variable changes and,
  // declared first, is destroyed last. The variable has to be set before privateTempFolder is
  // called, or the folder would not land in the scratch folder. The added slash lets the tests
  // append a bare file name, and matches what name.folder() returns.
  IndexFileTest() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(files::privateTempFolder(folder), 0);
    folder += "/";
  }
  // Sorted because directory_iterator gives no particular order and the tests compare the result
  // with fixed lists.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Sets only the handle and the path. The other fields keep their defaults, which come out in the
  // written line as ZEQEDIT, EDITOR, ENG and length 0.
  static TempIndexLine editorLine(std::string path) {
    TempIndexLine line;
    line.handle = SectionHandle::make(1, 2, 11);
    line.dataPath = std::move(path);
    return line;
  }

  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  ScratchDir dir{"zeq-index"};
  std::string folder;
  testing::RecordingNotices notices;
};

TEST_F(IndexFileTest, TheLineNamesTheSectionEditorRunModeLanguageAndDataAndTheFileIsLeftReadOnly) {
  TempIndexName name;
  ASSERT_EQ(name.reserve(0, 0), 0);
  const std::string data = folder + "ZEQ1-abcdef.spd";
  ASSERT_EQ(name.write(editorLine(data), notices), 0);
  // The first field packs the three numbers that follow it, each counted from zero: (1-1)*4096 +
  // (2-1)*64 + (11-1) = 74, which is 4A in hexadecimal. The same sum gives 7FFF for 8, 64, 64 and
  // 2000 for 3, 1, 1 in the cases below. The slot is written as one digit, the division and the
  // section as two.
  EXPECT_EQ(readFile(name.path()), "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 " + data + "\r\n");
  EXPECT_EQ(modeOf(name.path()), 0444u);
  EXPECT_TRUE(notices.shown.empty());

  struct Case {
    const char* what;
    TempIndexLine line;
    const char* expected;
  };
  // These lines go through the formatter alone, without a file. For Word the last field is a
  // number in text form, here 77, and the field before it carries the length of 1234; the print
  // line has a path there and length 0.
  const Case cases[] = {
      {"Word, French, a length",
       {SectionHandle::make(8, 64, 64), kWordEditor, kRunSpellCheck, 1, 1234, "77"},
       "00007FFF 8 64 64 MICROSWORD SPELL FRN 1234 77\r\n"},
      {"the desktop's print",
       {SectionHandle::make(3, 1, 1), kShellPrintEditor, kRunShellPrint, 0, 0, "/x/y.pdf"},
       "00002000 3 01 01 PRINTAPPVIAOLE PRINTOLE ENG 0 /x/y.pdf\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTempIndexLine(c.line), c.expected) << c.what;
}

TEST_F(IndexFileTest, TheExtensionFollowsTheInterfaceLanguageAndTheNameBeginsWithItsPrefix) {
  // Each name is destroyed at the end of its pass without write or keep, which is what the empty
  // folder after the loop relies on.
  for (int language : {0, 1}) {
    TempIndexName name;
    ASSERT_EQ(name.reserve(language, 0), 0);
    const std::string file = std::filesystem::path(name.path()).filename().string();
    EXPECT_EQ(file.rfind("XKB", 0), 0u) << file;
    EXPECT_EQ(std::filesystem::path(file).extension().string(), language ? ".spe" : ".spd");
    EXPECT_EQ(name.folder(), folder);
    EXPECT_EQ(name.folder() + name.stem() + (language ? ".spe" : ".spd"), name.path());
  }
  // Nothing was written or kept: the reserved names went with them.
  EXPECT_TRUE(names().empty());
}

TEST_F(IndexFileTest, RunModeThirteenNumbersItsFilesBesideTheUniqueNameAndFreesThatName) {
  // A second argument other than 0 selects a fixed name built from that number, so 2 gives
  // XKBExec2.spe, in place of the unique one.
  for (int n = 1; n <= 3; ++n) {
    TempIndexName name;
    ASSERT_EQ(name.reserve(1, n), 0);
    EXPECT_EQ(name.path(), folder + "XKBExec" + std::to_string(n) + ".spe");
    ASSERT_EQ(name.write(editorLine(folder + "data.spd"), notices), 0);
    // Without keep the destructor would take the written file away at the end of the pass.
    name.keep();
  }
  // keep holds on to the numbered file only: the unique name reserved beside it is still released
  // by the destructor, or it would be listed here as well.
  EXPECT_EQ(names(), (std::vector<std::string>{"XKBExec1.spe", "XKBExec2.spe", "XKBExec3.spe"}));
}

TEST_F(IndexFileTest, AStaleNumberedFileOfOursIsRewrittenAndALinkPlantedThereIsRefused) {
  const std::string stale = folder + "XKBExec1.spd";
  writeFile(stale, "old line\r\n");
  // The old file is made read-only, as an earlier run leaves it, so the rewrite has to succeed
  // although the file's own mode forbids writing.
  ASSERT_EQ(::chmod(stale.c_str(), 0444), 0);
  {
    TempIndexName name;
    ASSERT_EQ(name.reserve(0, 1), 0);
    ASSERT_EQ(name.write(editorLine(folder + "d.spd"), notices), 0);
    name.keep();
  }
  EXPECT_EQ(readFile(stale), "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 " + folder + "d.spd\r\n");
  EXPECT_EQ(modeOf(stale), 0444u);

  const std::string target = dir / "elsewhere";
  writeFile(target, "someone's file");
  // The file has to go first, since create_symlink fails on a path that exists.
  ASSERT_EQ(std::filesystem::remove(stale), true);
  std::filesystem::create_symlink(target, stale);
  TempIndexName name;
  // Reserving still succeeds with the link in place; the refusal comes from write, with one
  // notice, and the link's target keeps its content.
  ASSERT_EQ(name.reserve(0, 1), 0);
  EXPECT_EQ(name.write(editorLine(folder + "d.spd"), notices), kIndexFileFailed);
  EXPECT_EQ(readFile(target), "someone's file");
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].text.rfind("ZEQPView: Unable to create temporary index file for editing, msg='", 0), 0u)
      << notices.shown[0].text;
}

// A program killed during its runs leaves their index files, and for run mode 13 the name
// it reserved beside the numbered file: the sweep of a later project open removes them
// once that process is gone, and leaves the live run's file and the numbered one.
TEST_F(IndexFileTest, WhatAKilledProgramsRunsLeftIsSweptOnceItsProcessIsGone) {
  // A real child process is needed because its process id becomes part of the file names, and the
  // sweep decides by whether that process still exists. The child reports a failed step through
  // exit status 1, as its own test assertions would not reach the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    testing::RecordingNotices quiet;
    TempIndexName english, french, numbered;
    // Of the three names, two are unique, one per language, and the third is numbered 13. That
    // third one leaves two entries behind: XKBExec13.spd and its reserved unique name.
    for (auto [name, language, exec] : {std::tuple{&english, 0, 0}, {&french, 1, 0}, {&numbered, 0, 13}}) {
      if (name->reserve(language, exec) != 0 || name->write(editorLine(folder + "d.spd"), quiet) != 0) ::_exit(1);
      name->keep();
    }
    // Killed: nothing it made is cleaned up.
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  // Waiting also reaps the child. Until then it would remain as a zombie whose process id still
  // exists, and the sweep could take its files for those of a live run.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string killed = "XKB" + std::to_string(child) + "-";
  std::size_t left = 0;
  // Counts the names that begin with the child's prefix, such as XKB4711- for process 4711. The
  // numbered file begins with XKBExec and so is not among the three.
  for (const std::string& n : names()) left += n.rfind(killed, 0) == 0 ? 1 : 0;
  ASSERT_EQ(left, 3u) << "two index files and a reserved name";

  // A file of the running test process, made before the sweep, shows that a live owner's file is
  // spared.
  TempIndexName mine;
  ASSERT_EQ(mine.reserve(0, 0), 0);
  ASSERT_EQ(mine.write(editorLine(folder + "d.spd"), notices), 0);
  mine.keep();
  // The argument is a project path in the scratch folder, yet the sweep is expected to clear the
  // private folder too.
  ZEQPIO::removeLeftoverTemporaries((dir / "works.spp"));
  // The order of this list is the sorted one: a unique name has a digit after XKB, and digits sort
  // before the E of XKBExec13.spd.
  EXPECT_EQ(names(), (std::vector<std::string>{files::fileNameOf(mine.path()), "XKBExec13.spd"}));
  EXPECT_EQ(modeOf(mine.path()), 0444u);
}

TEST_F(IndexFileTest, LinesTheReaderCouldNotTakeBackAreRefusedAndLeaveNoFile) {
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  };
  // The fields of a line are separated by blanks, so a blank in the path would read back as a
  // tenth field. The last path is "/" plus 261 letters, 262 characters, one more than the reader
  // takes.
  const Case cases[] = {
      {"no data path (the none handle)", "", "no data file"},
      {"a blank", folder + "a b.spd", "holds a blank"},
      {"a control byte", folder + "a\x01" "b.spd", "control character"},
      {"262 characters", "/" + std::string(261, 'p'), "longer than 261"},
  };
  for (const Case& c : cases) {
    // The fixture's notices are shared by the cases, so they are emptied for the count of one
    // below to hold.
    notices.shown.clear();
    {
      // The inner block destroys the name before the folder is listed; while it lives, its
      // reserved name may still be there.
      TempIndexName name;
      ASSERT_EQ(name.reserve(0, 0), 0);
      EXPECT_EQ(name.write(editorLine(c.path), notices), kIndexFileFailed) << c.what;
      EXPECT_FALSE(name.written());
    }
    EXPECT_TRUE(names().empty()) << c.what;
    ASSERT_EQ(notices.shown.size(), 1u) << c.what;
    EXPECT_NE(notices.shown[0].text.find(c.reason), std::string::npos) << notices.shown[0].text;
    EXPECT_NE(notices.shown[0].text.find("rc=-28."), std::string::npos) << notices.shown[0].text;
  }
  // The 261 characters the reader still takes are written.
  TempIndexName name;
  // The slash and 260 letters make exactly 261 characters, the upper end of the accepted range.
  ASSERT_EQ(name.reserve(0, 0), 0);
  EXPECT_EQ(name.write(editorLine("/" + std::string(260, 'p')), notices), 0);
}

TEST_F(IndexFileTest, WrittenLinesReadBackThroughTheFile) {
  const TempIndexLine lines[] = {
      editorLine(folder + "ZEQ1-abcdef.spd"),
      {SectionHandle::make(8, 64, 64), kShellPrintEditor, kRunPrint, 1, 0, folder + "XKB1-x.pdf"},
      {SectionHandle::make(2, 3, 4), kWordEditor, kRunEdit, 0, 1234, "77"},
  };
  // The file is read while its name object is alive, because keep is not called and the destructor
  // removes it. One handle is written per line, and both the section handle and the report handle
  // come back equal to it.
  for (const TempIndexLine& line : lines) {
    TempIndexName name;
    ASSERT_EQ(name.reserve(0, 0), 0);
    ASSERT_EQ(name.write(line, notices), 0);
    const TempIndexRead read = readTempIndexFile(name.path());
    ASSERT_EQ(read.status, TempIndexStatus::decoded) << formatTempIndexLine(line);
    const TempIndexRecord& r = read.record;
    EXPECT_EQ(r.sectionHandle, line.handle);
    EXPECT_EQ(r.reportHandle, line.handle);
    EXPECT_EQ(r.editorKind, line.editorKind);
    EXPECT_EQ(r.runMode, line.runMode);
    EXPECT_EQ(r.languageFlag, line.languageFlag);
    EXPECT_EQ(r.bufferLength, line.dataLength);
    // For Word the text 77 comes back as the number runToken and the path stays empty; for the
    // other editors the same field is the path.
    if (line.editorKind == kWordEditor) {
      EXPECT_EQ(r.runToken, 77);
      EXPECT_TRUE(r.dataPath.empty());
    } else {
      EXPECT_EQ(r.dataPath, line.dataPath);
    }
  }
}

TEST(IndexLineDecoding, DecodesExactlyWhatTheLineSaysAndNothingElse) {
  struct Case {
    const char* what;
    std::string bytes;
    TempIndexStatus status;
    // These defaults are what an unknown word decodes to, so the rows that fail can leave them
    // out.
    int runMode = kNoRunMode;
    int editor = kNoEditor;
    int language = 0;
  };
  // Starts with the blank that ends the language field and closes the line, so a row can stop at
  // its language word.
  const std::string tail = " 0 /p/d.spd\r\n";
  // An unknown word for editor or run mode still decodes, and a language word other than ENG
  // counts as 1, while wrong field counts and numbers out of range fail. The length 4294967296 is
  // 2 to the power 32, one past what 32 bits hold. The row with the NUL passes its length, 42,
  // because a string built from a plain literal would end at the NUL, after 40 characters, and
  // decode.
  const Case cases[] = {
      {"the writer's line", "0000004A 1 02 11 ZEQEDIT EDITOR ENG" + tail, TempIndexStatus::decoded, kRunEdit,
       kExternalEditor, 0},
      {"words are matched exactly", "0000004A 1 02 11 ZEQEDIT editor ENG" + tail, TempIndexStatus::decoded, kNoRunMode,
       kExternalEditor, 0},
      {"an unknown editor", "0000004A 1 02 11 zeqedit EDITOR ENG" + tail, TempIndexStatus::decoded, kRunEdit, kNoEditor,
       0},
      {"French", "0000004A 1 02 11 ZEQEDIT EDITOR FRN" + tail, TempIndexStatus::decoded, kRunEdit, kExternalEditor, 1},
      {"any other language word", "0000004A 1 02 11 ZEQEDIT EDITOR XYZ" + tail, TempIndexStatus::decoded, kRunEdit,
       kExternalEditor, 1},
      {"no line end, blanks behind", "4A 1 2 11 ZEQEDIT EDITOR ENG 0 /p  ", TempIndexStatus::decoded, kRunEdit,
       kExternalEditor, 0},
      {"an empty file", "", TempIndexStatus::noLine},
      {"eight fields", "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0\r\n", TempIndexStatus::failed},
      {"a tenth field", "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 /p x\r\n", TempIndexStatus::failed},
      {"a second line", "0000004A 1 02 11 ZEQEDIT EDITOR ENG" + tail + "x\r\n", TempIndexStatus::failed},
      {"a 262-character path", "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 /" + std::string(261, 'p'),
       TempIndexStatus::failed},
      {"division 65", "0000004A 1 65 11 ZEQEDIT EDITOR ENG" + tail, TempIndexStatus::failed},
      {"slot 9", "0000004A 9 02 11 ZEQEDIT EDITOR ENG" + tail, TempIndexStatus::failed},
      {"section 0", "0000004A 1 02 00 ZEQEDIT EDITOR ENG" + tail, TempIndexStatus::failed},
      {"a negative length", "0000004A 1 02 11 ZEQEDIT EDITOR ENG -1 /p\r\n", TempIndexStatus::failed},
      {"a length past 32 bits", "0000004A 1 02 11 MICROSWORD EDITOR ENG 4294967296 7\r\n", TempIndexStatus::failed},
      {"a handle that is not hexadecimal", "0000004G 1 02 11 ZEQEDIT EDITOR ENG" + tail, TempIndexStatus::failed},
      {"a word of 33 characters", "0000004A 1 02 11 " + std::string(33, 'Z') + " EDITOR ENG" + tail,
       TempIndexStatus::failed},
      {"a NUL inside the path", std::string("0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 /p\0q", 42),
       TempIndexStatus::failed},
      {"a lone line end", "\r\n", TempIndexStatus::failed},
  };
  for (const Case& c : cases) {
    const TempIndexRead read = decodeTempIndexFile(c.bytes);
    EXPECT_EQ(read.status, c.status) << c.what;
    // The continue keeps failed rows away from the checks below, whose handle of 1, 2, 11 holds
    // for decoded rows only.
    if (read.status != TempIndexStatus::decoded) {
      // A line that does not decode keeps the document's initial values.
      EXPECT_TRUE(read.record.sectionHandle.isNone()) << c.what;
      EXPECT_EQ(read.record.editorKind, kNoEditor) << c.what;
      continue;
    }
    EXPECT_EQ(read.record.runMode, c.runMode) << c.what;
    EXPECT_EQ(read.record.editorKind, c.editor) << c.what;
    EXPECT_EQ(read.record.languageFlag, c.language) << c.what;
    // The handle comes from the slot, division and section fields alone.
    EXPECT_EQ(read.record.sectionHandle, SectionHandle::make(1, 2, 11)) << c.what;
  }
  // The first field is read and not used.
  EXPECT_EQ(decodeTempIndexFile("FFFF 1 02 11 ZEQEDIT EDITOR ENG" + tail).record.sectionHandle,
            SectionHandle::make(1, 2, 11));
}

TEST(IndexLineDecoding, ANumberInTheLastFieldIsABufferOnlyForWordAndTheLogShowsNoAddress) {
  struct Case {
    const char* what;
    const char* line;
    std::int64_t token;
    const char* log;
  };
  // The log prints the token in hexadecimal with eight digits, so 12345 appears as 00003039. The
  // text "Hello" is handed over in every row but appears only where a token was decoded; elsewhere
  // the parentheses are empty. The length field is shown as buflen in each of them, even with no
  // token.
  const Case cases[] = {
      {"Word with a token", "00000001 1 01 02 MICROSWORD EDITOR ENG 5 12345", 12345,
       "ZEQDoc: codenum=00000001 editor='MICROSWORD' runmode='EDITOR' lang='ENG' buffer='00003039' " "(             Hello) (from '/f/XKB.spd') buflen=5"},
      {"Word with no number", "00000001 1 01 02 MICROSWORD EDITOR ENG 5 abc", 0,
       "ZEQDoc: codenum=00000001 editor='MICROSWORD' runmode='EDITOR' lang='ENG' buffer='00000000' () " "(from '/f/XKB.spd') buflen=5"},
      {"no editor, a number", "00000001 1 01 02 VIM EDITOR ENG 5 12345", 0,
       "ZEQDoc: codenum=00000001 editor='VIM (unknown)' runmode='EDITOR' lang='ENG' buffer='00000000' () " "(from '/f/XKB.spd') buflen=5"},
      {"no editor, a word", "00000001 1 01 02 VIM REDO ENG 5 abc", 0,
       "ZEQDoc: codenum=00000001 editor='VIM (unknown)' runmode='REDO (unknown)' lang='ENG' buffer='00000000' () " "(from '/f/XKB.spd') buflen=5"},
  };
  for (const Case& c : cases) {
    const TempIndexRead read = decodeTempIndexFile(c.line);
    ASSERT_EQ(read.status, TempIndexStatus::decoded) << c.what;
    EXPECT_EQ(read.record.runToken, c.token) << c.what;
    EXPECT_TRUE(read.record.dataPath.empty()) << c.what;
    EXPECT_EQ(tempIndexLogLine(read.record, "/f/XKB.spd", "Hello"), c.log) << c.what;
  }
  // With a path and a known editor the log has path= in place of the buffer, its text and buflen.
  const TempIndexRead path = decodeTempIndexFile("00000001 1 01 02 ZEQEDIT SPELL FRN 0 /d/ZEQ.spd");
  EXPECT_EQ(
      tempIndexLogLine(path.record, "/f/XKB.spe", {}),
      "ZEQDoc: codenum=00000001 editor='ZEQEDIT' runmode='SPELL' lang='FRN' path='/d/ZEQ.spd' " "(from '/f/XKB.spe')");
}

TEST_F(IndexFileTest, OnlyRegularFilesOfOursInsideThePrivateFolderAreRead) {
  const std::string line = "0000004A 1 02 11 ZEQEDIT EDITOR ENG 0 /p/d.spd\r\n";
  // The same line is accepted here first, so the refusals below come from where or what the file
  // is and not from its content.
  writeFile(folder + "XKBgood.spd", line);
  EXPECT_EQ(readTempIndexFile(folder + "XKBgood.spd").status, TempIndexStatus::decoded);

  const std::string outside = dir / "XKBoutside.spd";
  writeFile(outside, line);
  std::filesystem::create_symlink(outside, folder + "XKBlink.spd");
  // An ordinary open of a FIFO for reading waits for a writer, and there is none, so a reader that
  // waited would hang the test.
  ASSERT_EQ(::mkfifo((folder + "XKBfifo.spd").c_str(), 0600), 0);
  // Trailing blanks alone are accepted by the decoder, so it is the 2000 extra bytes that get this
  // file refused.
  writeFile(folder + "XKBlong.spd", line + std::string(2000, ' '));
  std::vector<std::string> refused = {outside, folder + "XKBlink.spd", folder + "XKBfifo.spd", folder + "XKBlong.spd",
                                      folder + "XKBmissing.spd"};
  // A hard link to a file outside the folder (both ends then have two names).
  ASSERT_EQ(::link(outside.c_str(), (folder + "XKBhard.spd").c_str()), 0) << std::strerror(errno);
  refused.push_back(folder + "XKBhard.spd");
  for (const std::string& path : refused) EXPECT_EQ(readTempIndexFile(path).status, TempIndexStatus::failed) << path;
}

TEST(RunTextTokensTest, TokensAreNeverReusedAndASectionKeepsOnlyItsLatest) {
  RunTextTokens tokens;
  const SectionHandle a = SectionHandle::make(1, 1, 1), b = SectionHandle::make(1, 1, 2);
  const std::int64_t first = tokens.add(a);
  const std::int64_t other = tokens.add(b);
  // A second token for the same section retires the first one: first no longer finds anything,
  // again finds a, and the token of b is untouched.
  const std::int64_t again = tokens.add(a);
  EXPECT_GT(first, 0);
  EXPECT_NE(first, again);
  EXPECT_NE(other, again);
  EXPECT_TRUE(tokens.find(first).isNone());
  EXPECT_EQ(tokens.find(again), a);
  tokens.remove(again);
  EXPECT_TRUE(tokens.find(again).isNone());
  EXPECT_EQ(tokens.find(other), b);
  // 0 stands for no token, the value the decoder leaves in runToken when a line has no usable
  // number, so it must not find a section.
  EXPECT_TRUE(tokens.find(0).isNone());
}

}  // namespace
}  // namespace zeq::ui
