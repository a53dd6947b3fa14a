/*
 * Tests how documents are read and written through converter modules, and how failures reach the
 * user. ConverterFolder supplies scripted modules; a test document carries the script that tells
 * the module which blocks to hand over, when to fail and where to log its result. CDocConvert
 * loads a whole document, while CConverter, CTrackFile and COEMFile are used as files through
 * open, read, write and close. NoticeLog and StatusLog record the messages and progress that the
 * tests then compare.
 */
#include "text/doc_convert.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "store/workspace_calls.hpp"
#include "tests/platform/converter_fixture.hpp"

namespace zeq {
namespace {

using testing_support::ConverterFolder;
using testing_support::kCompoundMagic;
using testing_support::kWriteMagic;

// What id means depends on the call that made the notice: a string id, the code given to
// fileError, or 0 for a warning that came as ready text.
struct Notice {
  int id;
  std::vector<std::string> args;
  NoticeIcon icon;
};

// Gathers four kinds of message in one list in the order they arrive, so a size of 1 also proves
// that no second message of another kind was shown.
class NoticeLog final : public UserNotices {
 public:
  void information(int stringId, const std::vector<std::string>& args) override {
    shown.push_back({stringId, args, NoticeIcon::Information});
  }
  void notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) override {
    shown.push_back({stringId, args, icon});
  }
  void warning(const std::string& text, const std::string&, NoticeIcon icon) override {
    shown.push_back({0, {text}, icon});
  }
  void fileError(const std::string& path, int code) override { shown.push_back({code, {path}, NoticeIcon::Error}); }
  std::vector<Notice> shown;
};

class StatusLog final : public ProgressSink {
 public:
  void showStatus(int stringId, const std::vector<std::string>& args) override {
    // Writes the id and, after a colon, the first argument if there is one: 105 with "25" becomes
    // "105:25". Further arguments are dropped.
    shown.push_back(std::to_string(stringId) + (args.empty() ? "" : ":" + args.front()));
  }
  std::vector<std::string> shown;
};

// ---- The file-error messages

struct ErrnoCase {
  int err;
  bool saving;
  int id;
};

// GoogleTest finds this by its name and prints the parameter with it when a case fails.
void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << "errno " << c.err << (c.saving ? " saving" : " loading"); }

class FileErrorMessages : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(FileErrorMessages, ChooseTheMessageByCause) {
  // Expected back just for errno 0. Codes without a message of their own, such as EINVAL, get the
  // general loading or saving message instead.
  constexpr int kDefault = 61697;
  EXPECT_EQ(fileExceptionMessageId(GetParam().err, GetParam().saving, kDefault), GetParam().id);
}

// The saving flag changes the message for some causes: EACCES gives 61731 when loading and 61732
// when saving, EIO 61733 and 61734. For EROFS both directions give 192.
INSTANTIATE_TEST_SUITE_P(
    Errnos, FileErrorMessages,
    ::testing::Values(ErrnoCase{ENOENT, false, 61729}, ErrnoCase{ENOTDIR, true, 61729},
                      ErrnoCase{ENAMETOOLONG, false, 61729}, ErrnoCase{EMFILE, false, 1180},
                      ErrnoCase{ENFILE, true, 1180}, ErrnoCase{EACCES, false, 61731}, ErrnoCase{EACCES, true, 61732},
                      ErrnoCase{EPERM, true, 61732}, ErrnoCase{EROFS, false, 192}, ErrnoCase{EROFS, true, 192},
                      ErrnoCase{ENOSPC, false, 61730}, ErrnoCase{EDQUOT, true, 61730}, ErrnoCase{EBUSY, false, 1182},
                      ErrnoCase{EMLINK, true, 1181}, ErrnoCase{EIO, false, 61733}, ErrnoCase{EIO, true, 61734},
                      ErrnoCase{EINVAL, false, 61733}, ErrnoCase{ENOLCK, true, 61734}, ErrnoCase{0, false, 61697}));

TEST(FileErrorMessages, ReportNamesThePathAsAnArgument) {
  ConverterFolder dir;
  converters::ConverterLoader loader({dir.folder()});
  DocTypeTable types;
  NoticeLog notices;
  CDocConvert convert({&loader, &types, &notices, nullptr});
  // The path holds "%1", which looks like a placeholder. It has to arrive unchanged as an
  // argument, not as part of a text that is filled in later.
  convert.reportFileException("/x/%1 odd.doc", EACCES, true, 61697);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, 61732);
  EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"/x/%1 odd.doc"});
  EXPECT_EQ(notices.shown[0].icon, NoticeIcon::Warning);
}

// ---- Reading documents

class DocConvertTest : public ::testing::Test {
 protected:
  // Just this one converter is present at the start; tests that need a Word converter install it
  // themselves, and others rely on its absence.
  void SetUp() override { dir_.install("WRITE32.WPC"); }
  CDocConvert makeConvert(ProgressSink* frame = nullptr) {
    return CDocConvert({&loader_, &types_, &notices_, nullptr}, frame);
  }
  // The added log line makes the module record its result, which log() reads back. The file name
  // is fixed, and some tests open the same document again as "doc.wri".
  std::string writeDoc(const std::string& script) {
    return dir_.document("doc.wri", script + "log " + dir_.path("log") + "\n", kWriteMagic);
  }
  std::string log() const { return ConverterFolder::read(dir_.path("log")); }

  ConverterFolder dir_;
  // Built from dir_, so it must be declared after it; members are also destroyed in reverse order,
  // the loader before the folder.
  converters::ConverterLoader loader_{{dir_.folder()}};
  DocTypeTable types_;
  NoticeLog notices_;
};

// produced is the number of bytes the script makes the module hand over, which may be more than
// the load keeps.
struct LoadCase {
  const char* script;
  std::size_t produced;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.produced << " bytes"; }

class DocConvertLoads : public DocConvertTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DocConvertLoads, KeepAtMost240000BytesAndRunTheConverterToItsEnd) {
  CDocConvert convert = makeConvert();
  ASSERT_EQ(convert.loadDocument(writeDoc(GetParam().script)), 1);
  EXPECT_EQ(convert.type, doc_type::kWrite);
  EXPECT_EQ(convert.acceptedBy, "WRITE32.WPC");
  // Output beyond the limit is dropped without failing the load: with 240001 bytes produced,
  // 240000 are kept and the result is still 1.
  const std::size_t kept = std::min<std::size_t>(GetParam().produced, CDocConvert::kKeptBytes);
  EXPECT_EQ(convert.byteCount, static_cast<int>(kept));
  // The buffer has its full size even for a short document, with one byte more so that a zero can
  // follow 240000 kept bytes.
  ASSERT_EQ(convert.buffer.size(), CDocConvert::kKeptBytes + 1);
  // Compared as a truth value, so a mismatch does not print up to 240000 characters.
  EXPECT_TRUE(std::string(convert.buffer.data(), kept) == ConverterFolder::expectedOutput(kept));
  EXPECT_EQ(convert.buffer[kept], 0);
  // The module handed over every block and returned normally.
  EXPECT_EQ(log().substr(0, log().find(" blocks")), "module WRITE32.WPC result 0");
  EXPECT_TRUE(notices_.shown.empty());
}

// The sizes lie around the limit: 58 * 4096 + 2432 = 240000 fits exactly and 2433 is one byte
// over. With 60 blocks the limit falls inside block 59, of which 2432 bytes are kept. The last
// case mixes a 1-byte block, 4000-byte blocks and an empty one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DocConvertLoads,
    ::testing::Values(LoadCase{"block 4096\n", 4096}, LoadCase{"", 0}, LoadCase{"blocks 58 4096\nblock 2432\n", 240000},
                      LoadCase{"blocks 58 4096\nblock 2433\n", 240001}, LoadCase{"blocks 60 4096\n", 245760},
                      LoadCase{"blocks 100 4096\nblock 3\n", 409603},
                      LoadCase{"block 1\nblocks 70 4000\nempty\n", 280001}));

// The module's own reason reaches the message: a bare read error would not tell the
// user whether LibreOffice failed, wrote nothing or took too long.
TEST_F(DocConvertTest, AConverterErrorFailsTheLoadWithTheModulesReason) {
  const std::string reason = "LibreOffice failed with exit status 81 (it said: Error: source file could not be loaded)";
  struct Case {
    const char* label;
    std::string script;
  };
  // In the last case 70 * 4096 = 286720 bytes come before the error, so the buffer is already
  // full. The load must still fail, which it can do only by following the conversion to its end.
  const std::vector<Case> cases = {
      {"at the start", "fail " + reason + "\n"},
      {"after some blocks", "blocks 3 4096\nfail " + reason + "\n"},
      {"after the kept bytes", "blocks 70 4096\nfail " + reason + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh log for each case, so the count of one below covers this load alone.
    NoticeLog notices;
    CDocConvert convert({&loader_, &types_, &notices, nullptr});
    const std::string path = writeDoc(c.script);
    EXPECT_EQ(convert.loadDocument(path), 0);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].id, doc_message::kConversionFailed);
    EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{path, reason}));
    EXPECT_EQ(notices.shown[0].icon, NoticeIcon::Warning);
    EXPECT_EQ(convert.failure, reason);
  }
}

// A module that gives no reason of its own is named with its result.
TEST_F(DocConvertTest, AConverterWithoutReasonsIsNamedWithItsResult) {
  dir_.install("MSWD6_32.WPC", testing_support::kScriptedModuleWithoutFormatTest);
  CConverter converter(loader_, "MSWD6_32.WPC", nullptr);
  ASSERT_EQ(converter.open(writeDoc("block 10\nfail no matter\n"), DocOpenMode::Read), 0);
  char buffer[100];
  // The 10 bytes made before the failure are delivered first as a short read; the error comes with
  // the next read.
  EXPECT_EQ(converter.read(buffer, sizeof buffer), 10);
  EXPECT_EQ(converter.read(buffer, sizeof buffer), kDocFileConversionFailed);
  EXPECT_EQ(converter.failureReason(), "the converter MSWD6_32.WPC failed with result 3");
  // Closing reports the failure again and must not wipe the reason, which callers may ask for
  // afterwards.
  EXPECT_EQ(converter.close(), kDocFileConversionFailed);
  EXPECT_EQ(converter.failureReason(), "the converter MSWD6_32.WPC failed with result 3");
}

TEST_F(DocConvertTest, AMissingConverterIsTheReason) {
  // The file exists and is not empty, so the missing module is what makes the open fail.
  const std::string path = dir_.write("empty.doc", "x");
  CConverter converter(loader_, "MSWD6_32.WPC", nullptr);
  EXPECT_EQ(converter.open(path, DocOpenMode::Read), kDocFileError);
  EXPECT_EQ(converter.failureReason(), "the converter MSWD6_32.WPC is missing, not trusted or not a library");
}

TEST_F(DocConvertTest, UnreadableTypesAndMissingFilesAreReported) {
  struct Case {
    std::string path;
    int id;
    NoticeIcon icon;
  };
  // A missing file gives 61697 here, not the 61729 that fileExceptionMessageId returns for ENOENT.
  // The program file is built with an explicit length of 4 because its last byte is a zero.
  const std::vector<Case> cases = {
      {dir_.path("missing.doc"), 61697, NoticeIcon::Warning},
      {dir_.write("prog.exe", std::string("MZ\x90\0", 4)), 179, NoticeIcon::Information},
      // An empty ".doc" is a Word file, and its converter is not installed.
      {dir_.write("empty.doc", ""), 179, NoticeIcon::Information},
  };
  for (const auto& c : cases) {
    NoticeLog notices;
    DocTypeTable types;
    CDocConvert convert({&loader_, &types, &notices, nullptr});
    EXPECT_EQ(convert.loadDocument(c.path), 0) << c.path;
    ASSERT_EQ(notices.shown.size(), 1u) << c.path;
    EXPECT_EQ(notices.shown[0].id, c.id) << c.path;
    EXPECT_EQ(notices.shown[0].icon, c.icon) << c.path;
  }
}

TEST_F(DocConvertTest, TypeNamesComeFromTheBundle) {
  strings::StringBundle bundle;
  // A bundle line is an id, a tab and a text whose parts are divided by a written "\n". The
  // message takes the first part, "Program", as the type's name.
  const std::string bundleFile = dir_.write("bundle.strings", "135\tProgram\\nfiles\\n*.exe\n");
  ASSERT_EQ(bundle.load(bundleFile), 0);
  CDocConvert convert({&loader_, &types_, &notices_, &bundle});
  EXPECT_EQ(convert.loadDocument(dir_.write("prog.exe", "MZxx")), 0);
  ASSERT_EQ(notices_.shown.size(), 1u);
  EXPECT_EQ(notices_.shown[0].args, std::vector<std::string>{"Program"});
}

TEST_F(DocConvertTest, TextIsNotLoadedAndRtfIsReadDirectly) {
  // A result of 0 is not always a failure: for text the type is set to kText and no message is
  // shown, so a caller has to look at the type as well.
  CDocConvert convert = makeConvert();
  EXPECT_EQ(convert.loadDocument(dir_.write("a.txt", "plain")), 0);
  EXPECT_EQ(convert.type, doc_type::kText);
  // A Write file the converter refuses is text as well.
  EXPECT_EQ(convert.loadDocument(dir_.document("r.wri", "refuse\n", kWriteMagic)), 0);
  EXPECT_EQ(convert.type, doc_type::kText);
  EXPECT_TRUE(notices_.shown.empty());

  std::string rtf = "{\\rtf1 ";
  // Makes 7 + 250000 + 1 = 250008 bytes, so the 240000-byte limit is seen to hold for a file read
  // without a converter too.
  rtf += std::string(250000, 'x');
  rtf += "}";
  ASSERT_EQ(convert.loadDocument(dir_.write("big.rtf", rtf)), 1);
  EXPECT_EQ(convert.type, doc_type::kRtf);
  EXPECT_EQ(convert.byteCount, 240000);
  EXPECT_TRUE(std::string(convert.buffer.data(), 240000) == rtf.substr(0, 240000));
}

TEST_F(DocConvertTest, ACompoundFileIsConvertedByTheConverterThatAcceptedIt) {
  // Both Word converters are installed, so acceptedBy and the module name in the log show which of
  // them did the work.
  dir_.install("MSWD6_32.WPC");
  dir_.install("MSWRD632.WPC");
  CDocConvert convert = makeConvert();
  const std::string path = dir_.document("doc.doc", "block 10\nlog " + dir_.path("log") + "\n", kCompoundMagic);
  ASSERT_EQ(convert.loadDocument(path), 1);
  EXPECT_EQ(convert.acceptedBy, "MSWRD632.WPC");
  EXPECT_EQ(convert.byteCount, 10);
  EXPECT_EQ(log(), "module MSWRD632.WPC result 0 blocks 1 callback 0\n");
}

TEST_F(DocConvertTest, AnEmptyDocumentThroughAConverterStartsNoThread) {
  dir_.install("MSWD6_32.WPC");
  const std::string path = dir_.write("empty.doc", "");
  CConverter converter(loader_, "MSWD6_32.WPC", nullptr);
  ASSERT_EQ(converter.open(path, DocOpenMode::Read), 0);
  // With nothing to convert, open succeeds without starting the module, and the first read reports
  // the end with 0.
  EXPECT_FALSE(converter.conversionRunning());
  char c = 0;
  EXPECT_EQ(converter.read(&c, 1), 0);

  CDocConvert convert = makeConvert();
  // An empty document counts as loaded, with 0 bytes. The same kind of file is reported as
  // unreadable when its converter is not installed.
  ASSERT_EQ(convert.loadDocument(path), 1);
  EXPECT_EQ(convert.type, doc_type::kWord);
  EXPECT_EQ(convert.byteCount, 0);
}

// ---- The converter as a file

TEST_F(DocConvertTest, AConverterDestroyedBeforeItsEndDoesNotHang) {
  {
    CConverter converter(loader_, "WRITE32.WPC", nullptr);
    // The script makes 200 * 4096 = 819200 bytes and the test takes 100, so the module is still
    // busy when the converter goes out of scope.
    ASSERT_EQ(converter.open(writeDoc("blocks 200 4096\n"), DocOpenMode::Read), 0);
    char buf[100];
    EXPECT_EQ(converter.read(buf, sizeof buf), 100);
    EXPECT_TRUE(converter.conversionRunning());
  }
  // The log is read after the destructor has run, so the module must have ended by then. The
  // callback gave it -1 during its first block, which is why no block is counted.
  EXPECT_EQ(log(), "module WRITE32.WPC result 4 blocks 0 callback -1\n");
}

TEST_F(DocConvertTest, ASecondConversionWhileOneRunsIsRefused) {
  CConverter first(loader_, "WRITE32.WPC", nullptr);
  ASSERT_EQ(first.open(writeDoc("blocks 3 4096\n"), DocOpenMode::Read), 0);
  CConverter second(loader_, "WRITE32.WPC", nullptr);
  // One conversion may run at a time, even across separate CConverter objects. The refusal is
  // EBUSY, which is message 1182 in the load below.
  EXPECT_EQ(second.open(dir_.path("doc.wri"), DocOpenMode::Read), kDocFileError);
  EXPECT_EQ(second.lastErrno(), EBUSY);
  // The whole-document reader is refused as well, and says so.
  CDocConvert convert = makeConvert();
  EXPECT_EQ(convert.loadDocument(dir_.path("doc.wri")), 0);
  ASSERT_EQ(notices_.shown.size(), 1u);
  EXPECT_EQ(notices_.shown[0].id, 1182);
  // Closing early, with the blocks unread, is no error, and it frees the place for the second
  // converter.
  EXPECT_EQ(first.close(), 0);
  EXPECT_EQ(second.open(dir_.path("doc.wri"), DocOpenMode::Read), 0);
}

TEST_F(DocConvertTest, AConverterHasNoLengthOrPositionOfItsOwn) {
  CConverter converter(loader_, "WRITE32.WPC", nullptr);
  ASSERT_EQ(converter.open(writeDoc("block 10\n"), DocOpenMode::Read), 0);
  // The document yields 10 bytes, so this 1 is no real length and must not be used to size a
  // buffer.
  EXPECT_EQ(converter.getLength(), 1);
  EXPECT_EQ(converter.getPosition(), 0);
  EXPECT_EQ(converter.seek(0, DocSeekOrigin::Begin), 0);
  EXPECT_EQ(converter.seek(0, DocSeekOrigin::End), 0);
  // Accepted but without effect: seeking by 25 from the current position returns 0 and skips
  // nothing, as the full 10-byte read at the end shows. The same distance from the beginning is
  // refused.
  EXPECT_EQ(converter.seek(25, DocSeekOrigin::Current), 0);
  EXPECT_EQ(converter.seek(25, DocSeekOrigin::Begin), kDocFileNotSupported);
  EXPECT_EQ(converter.setLength(0), kDocFileNotSupported);
  EXPECT_EQ(converter.lockRange(0, 1), kDocFileNotSupported);
  EXPECT_EQ(converter.unlockRange(0, 1), kDocFileNotSupported);
  std::unique_ptr<DocFile> copy;
  // A refused duplicate leaves the caller's pointer null.
  EXPECT_EQ(converter.duplicate(copy), kDocFileNotSupported);
  EXPECT_EQ(copy, nullptr);
  char buf[20];
  EXPECT_EQ(converter.read(buf, sizeof buf), 10);
}

TEST_F(DocConvertTest, AConverterWritesRtfThroughTheModule) {
  // Declared outside the block, since the converter keeps reporting to it until it is closed.
  StatusLog status;
  const std::string target = dir_.path("out.wri");
  const std::string rtf = "{\\rtf1\\ansi " + std::string(9000, 'y') + "}";
  {
    CConverter converter(loader_, "WRITE32.WPC", &status);
    ASSERT_EQ(converter.open(target, DocOpenMode::Write), 0);
    // The 9013 bytes go in as 5000 and 4013; each write must accept its whole piece, and the
    // joined text must come out in order.
    EXPECT_EQ(converter.write(rtf.data(), 5000), 5000);
    EXPECT_EQ(converter.write(rtf.data() + 5000, rtf.size() - 5000), static_cast<long>(rtf.size() - 5000));
    EXPECT_EQ(converter.close(), 0);
  }
  EXPECT_EQ(ConverterFolder::read(target), rtf);
  ASSERT_FALSE(status.shown.empty());
  EXPECT_EQ(status.shown.front(), "113");
  // Read after close(), so the closing message 57345 is the last one.
  EXPECT_EQ(status.shown.back(), "57345");
}

TEST_F(DocConvertTest, WithoutALibraryAConverterAcceptsNothing) {
  const std::string p = dir_.folder() + "/MSWD6_32.WPC";
  std::ofstream(p) << "not a library";
  ::chmod(p.c_str(), 0644);
  const std::string doc = dir_.document("doc.doc", "block 1\n", kCompoundMagic);
  CConverter converter(loader_, "MSWD6_32.WPC", nullptr);
  EXPECT_FALSE(converter.hasModule());
  EXPECT_EQ(converter.isFormatCorrect(doc), 0);
  EXPECT_EQ(converter.open(doc, DocOpenMode::Read), kDocFileError);
  // The catalog keeps two questions apart: exists() is true for a file that is present even if it
  // cannot be loaded, while accepts() needs a working module and answers 0 here.
  LoaderConverterCatalog catalog(loader_);
  EXPECT_TRUE(catalog.exists("MSWD6_32.WPC"));  // present, so its types stay readable
  EXPECT_EQ(catalog.accepts("MSWD6_32.WPC", doc), 0);
  // The same catalog accepts a document through the working module, so the 0 above comes from the
  // bad file.
  EXPECT_EQ(catalog.accepts("WRITE32.WPC", dir_.document("w.wri", "block 1\n", kWriteMagic)), 1);
}

TEST_F(DocConvertTest, AModuleInAWorldWritableFolderIsNotInTheCatalog) {
  ::chmod(dir_.folder().c_str(), 0777);
  // The module installed by SetUp is unchanged; the folder's mode alone makes the catalog deny it.
  LoaderConverterCatalog catalog(loader_);
  EXPECT_FALSE(catalog.exists("WRITE32.WPC"));
  EXPECT_EQ(catalog.accepts("WRITE32.WPC", dir_.document("w.wri", "block 1\n", kWriteMagic)), 0);
  types_.initDocTypes(catalog);
  // initDocTypes carries the catalog's answer into the type table, so Write files count as
  // unreadable.
  EXPECT_EQ(types_.find(doc_type::kWrite)->readable, 0);
  ::chmod(dir_.folder().c_str(), 0755);
}

// ---- Plain and OEM files

TEST(TrackFile, ShowsReadingProgressAndTheEnd) {
  ConverterFolder dir;
  const std::string path = dir.write("t.txt", std::string(1000, 'x'));
  StatusLog status;
  {
    CTrackFile file(&status);
    ASSERT_EQ(file.open(path, DocOpenMode::Read), 0);
    // Percentages are worked out against this length: with 1000 bytes, reads of 250 give 25, 50,
    // 75 and 100. The step to 100 uses message 104 instead of 105.
    file.setTrackedLength(file.getLength());
    char buf[250];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(file.read(buf, sizeof buf), 250);
    EXPECT_EQ(file.read(buf, sizeof buf), 0);  // still 100: shown once
  }
  EXPECT_EQ(status.shown, (std::vector<std::string>{"105:25", "105:50", "105:75", "104:100", "57345"}));
}

TEST(OemFile, ConvertsInPlaceAndKeepsControlBytes) {
  ConverterFolder dir;
  // OEM: e acute 0x82, box-drawing 0xC4, CR LF, TAB.
  const std::string path = dir.write("oem.txt", "caf\x82\r\n\t\xC4");
  COEMFile file(nullptr);
  ASSERT_EQ(file.open(path, DocOpenMode::Read), 0);
  char buf[16] = {};
  // One byte in gives one byte out, so the 8 bytes of the file stay 8. CR, LF and TAB pass
  // unchanged, unlike in ansiToOemText, which turns them into blanks.
  ASSERT_EQ(file.read(buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf, 7), "caf\xE9\r\n\t");
  // The box-drawing byte may become some other character, but not a zero, which would end the text
  // early for code that reads it as a C string.
  EXPECT_NE(buf[7], '\0');
  ASSERT_EQ(file.close(), 0);

  const std::string out = dir.path("out.txt");
  COEMFile writer(nullptr);
  ASSERT_EQ(writer.open(out, DocOpenMode::Write), 0);
  // ANSI e acute, a curly quote (no table entry: never a zero byte), CR LF.
  const std::string ansi = "\xE9\x93x\r\n";
  ASSERT_EQ(writer.write(ansi.data(), ansi.size()), 5);
  // Closed before the file is read back, so the comparison sees what was finally written.
  ASSERT_EQ(writer.close(), 0);
  const std::string written = ConverterFolder::read(out);
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0], '\x82');
  EXPECT_NE(written[1], '\0');
  EXPECT_EQ(written.substr(2), "x\r\n");
}

}  // namespace
}  // namespace zeq
