// The LibreOffice converter module's own answers, without LibreOffice: the format test
// reads magic bytes only, and a machine without LibreOffice gets an error, not a hang.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/converters/converter_abi.h"
#include "tests/support/scratch.hpp"

namespace {

namespace fs = std::filesystem;

// A module opened for one test, with its entry points.
struct OpenedModule {
  // A failed dlopen leaves the three entry points null, as does a symbol the module lacks, so a
  // test has one pointer to assert before its first call and prints dlerror for either cause.
  explicit OpenedModule(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) return;
    isFormatCorrect = reinterpret_cast<ZeqIsFormatCorrect32>(::dlsym(handle, "IsFormatCorrect32"));
    foreignToRtf = reinterpret_cast<ZeqForeignToRtf32>(::dlsym(handle, "ForeignToRtf32"));
    rtfToForeign = reinterpret_cast<ZeqRtfToForeign32>(::dlsym(handle, "RtfToForeign32"));
  }
  ~OpenedModule() {
    if (handle != nullptr) ::dlclose(handle);
  }
  // The destructor gives the handle back with dlclose, so a copy would close the same handle a
  // second time.
  OpenedModule(const OpenedModule&) = delete;
  OpenedModule& operator=(const OpenedModule&) = delete;
  void* handle;
  ZeqIsFormatCorrect32 isFormatCorrect = nullptr;
  ZeqForeignToRtf32 foreignToRtf = nullptr;
  ZeqRtfToForeign32 rtfToForeign = nullptr;
};

// A fresh folder of the test's own, which also serves as TMPDIR so that anything the
// module leaves behind shows; TMPDIR is put back when it goes.
struct ScratchFolder {
  ScratchFolder() { fs::create_directory(tmp); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path + "/" + name;
    zeq::testing_support::writeFile(p, bytes);
    return p;
  }
  // The order of these four members matters: path is built from dir and tmp from path, and they
  // are initialised from top to bottom. The guard comes first so that it is destroyed last, after
  // the folder object has gone.
  zeq::testing_support::EnvGuard env{"TMPDIR"};
  zeq::testing_support::ScratchDir dir{"zeq-office-test"};
  std::string path = dir.path();
  std::string tmp = path + "/tmp";
};

// A file-name block as the program builds it.
struct NameBlock {
  // The NUL goes in before data() is taken, because push_back may move the buffer. The block's
  // second value counts the NUL and the third does not: for /a/b they are 5 and 4. block points
  // into text, so the object has to stay alive, and uncopied, while a module uses it.
  explicit NameBlock(const std::string& path) : text(path.begin(), path.end()) {
    text.push_back('\0');
    block = {text.data(), text.size(), path.size()};
  }
  std::vector<char> text;
  ZeqConverterBlock block{};
};

int outputCalls = 0;
int32_t countingOutput(int32_t /*bytes*/, int32_t /*percent*/) {
  ++outputCalls;
  return ZEQ_CONVERTER_GO_ON;
}

// The bytes are a std::string so that a case can hold NULs, given with an explicit length. The
// name becomes the end of the generated test name, so it has to be unique and free of blanks and
// punctuation.
struct FormatCase {
  const char* name;
  std::string bytes;
  int32_t accepted;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OfficeConverterFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OfficeConverterFormat, LooksAtTheMagicBytesOnly) {
  // The build whose LibreOffice is missing answers the same: the test starts nothing.
  for (const char* modulePath : {ZEQ_OFFICE_CONVERTER, ZEQ_OFFICE_CONVERTER_NO_SOFFICE}) {
    OpenedModule module(modulePath);
    ASSERT_NE(module.isFormatCorrect, nullptr) << ::dlerror();
    ScratchFolder dir;
    // The file has no extension, so its name gives no hint of the format and the content has to
    // decide.
    NameBlock name(dir.write("document", GetParam().bytes));
    std::vector<char> className(ZEQ_CONVERTER_CLASS_NAME_SIZE, 0);
    ZeqConverterBlock classBlock{className.data(), className.size(), 0};
    EXPECT_EQ(module.isFormatCorrect(&name.block, &classBlock), GetParam().accepted) << modulePath;
  }
}

// The refused cases sit just beside the accepted ones. CompoundCut has seven of the eight
// signature bytes, CompoundOneByteWrong ends in E0 where E1 is accepted, and RtfCut stops just
// before the f. The RTF mark has to be in lower case and start at the very first byte.
INSTANTIATE_TEST_SUITE_P(
    Magic, OfficeConverterFormat,
    ::testing::Values(
        FormatCase{"Compound", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), 1},
        FormatCase{"WriteOld", std::string("\x31\xBE\0\0\0\xAB", 6), 1},
        FormatCase{"WriteNew", std::string("\x32\xBE\0\0", 4), 1}, FormatCase{"Rtf", "{\\rtf1\\ansi hello}", 1},
        FormatCase{"Empty", "", 0}, FormatCase{"CompoundCut", "\xD0\xCF\x11\xE0\xA1\xB1\x1A", 0},
        FormatCase{"CompoundOneByteWrong", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0", 0},
        FormatCase{"WriteNonZeroThirdByte", "\x31\xBE\x01\x00", 0},
        FormatCase{"WriteOtherFirstByte", std::string("\x33\xBE\0\0", 4), 0}, FormatCase{"RtfCut", "{\\rt", 0},
        FormatCase{"RtfUpperCase", "{\\RTF1}", 0}, FormatCase{"RtfAfterBlank", " {\\rtf1}", 0},
        FormatCase{"Zip", "PK\x03\x04rest", 0}, FormatCase{"PlainText", "Dear reader,\n", 0}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.name); });

TEST(OfficeConverterModule, RefusesFileNamesItCannotRead) {
  OpenedModule module(ZEQ_OFFICE_CONVERTER);
  ASSERT_NE(module.isFormatCorrect, nullptr) << ::dlerror();
  ScratchFolder dir;
  NameBlock missing(dir.path + "/no-such-file");
  EXPECT_EQ(module.isFormatCorrect(&missing.block, nullptr), 0);
  EXPECT_EQ(module.isFormatCorrect(nullptr, nullptr), 0);
  // A name block without its terminating NUL is not read past its end.
  char unterminated[4] = {'{', '\\', 'r', 't'};
  // Size and length are both 4, the whole array, so a reader that looked for the NUL beyond them
  // would leave the buffer.
  ZeqConverterBlock cut{unterminated, sizeof unterminated, sizeof unterminated};
  EXPECT_EQ(module.isFormatCorrect(&cut, nullptr), 0);
}

TEST(OfficeConverterModule, WithoutLibreOfficeTheConversionFailsAndLeavesNothing) {
  OpenedModule module(ZEQ_OFFICE_CONVERTER_NO_SOFFICE);
  ASSERT_NE(module.foreignToRtf, nullptr) << ::dlerror();
  ScratchFolder dir;
  // This comes after ScratchFolder is built, whose guard restores the variable even when an
  // assertion ends the test early.
  ASSERT_EQ(::setenv("TMPDIR", dir.tmp.c_str(), 1), 0);
  NameBlock name(dir.write("letter.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
  std::vector<char> shared(ZEQ_CONVERTER_SHARED_BLOCK_SIZE);
  ZeqConverterBlock sharedBlock{shared.data(), shared.size(), 0};
  outputCalls = 0;
  const int32_t result = module.foreignToRtf(&name.block, nullptr, &sharedBlock, nullptr, nullptr, countingOutput);
  ::unsetenv("TMPDIR");
  EXPECT_NE(result, 0);
  EXPECT_EQ(outputCalls, 0);
  EXPECT_TRUE(fs::is_empty(dir.tmp));
}

// Each call spoils one argument and keeps the others usable, so a failure belongs to that
// argument: no name block, no shared block, a shared block without memory, and no output callback.
TEST(OfficeConverterModule, BadBlocksFailWithoutACallback) {
  OpenedModule module(ZEQ_OFFICE_CONVERTER);
  ASSERT_NE(module.foreignToRtf, nullptr) << ::dlerror();
  ScratchFolder dir;
  NameBlock name(dir.write("letter.rtf", "{\\rtf1 x}"));
  std::vector<char> shared(ZEQ_CONVERTER_SHARED_BLOCK_SIZE);
  ZeqConverterBlock sharedBlock{shared.data(), shared.size(), 0};
  ZeqConverterBlock noData{nullptr, 0, 0};
  outputCalls = 0;
  EXPECT_NE(module.foreignToRtf(nullptr, nullptr, &sharedBlock, nullptr, nullptr, countingOutput), 0);
  EXPECT_NE(module.foreignToRtf(&name.block, nullptr, nullptr, nullptr, nullptr, countingOutput), 0);
  EXPECT_NE(module.foreignToRtf(&name.block, nullptr, &noData, nullptr, nullptr, countingOutput), 0);
  EXPECT_NE(module.foreignToRtf(&name.block, nullptr, &sharedBlock, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(outputCalls, 0);
}

// Why a conversion failed, as the module says it, with a LibreOffice that behaves as the
// document's second line asks (the fake build's time limit is a second and a half).
struct ReasonCase {
  const char* name;
  // Written as the second line of the document, between the opening RTF line and the closing
  // brace, where the fake LibreOffice looks for its orders.
  const char* word;
  int32_t result;
  std::string reason;  // as it begins: LibreOffice's own words name the private folder
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class OfficeConverterReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(OfficeConverterReasons, ReachTheProgram) {
  OpenedModule module(ZEQ_OFFICE_CONVERTER_FAKE_SOFFICE);
  ASSERT_NE(module.foreignToRtf, nullptr) << ::dlerror();
  const auto errorText = reinterpret_cast<ZeqConverterErrorText32>(::dlsym(module.handle, "ConverterErrorText32"));
  ASSERT_NE(errorText, nullptr);
  ScratchFolder dir;
  ASSERT_EQ(::setenv("TMPDIR", dir.tmp.c_str(), 1), 0);
  NameBlock name(dir.write("letter.rtf", std::string("{\\rtf1 x\n") + GetParam().word + "\n}"));
  std::vector<char> shared(ZEQ_CONVERTER_SHARED_BLOCK_SIZE);
  ZeqConverterBlock sharedBlock{shared.data(), shared.size(), 0};
  const int32_t result = module.foreignToRtf(&name.block, nullptr, &sharedBlock, nullptr, nullptr, countingOutput);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(result, GetParam().result);
  char text[300] = {};
  const int32_t length = errorText(result, text, sizeof text);
  // An empty expected reason passes this check with any text. For the Converts case it is the
  // comparison with the cut text below that proves the reason empty.
  EXPECT_TRUE(std::string(text).starts_with(GetParam().reason)) << text;
  EXPECT_EQ(length, static_cast<int32_t>(std::strlen(text)));
  // A reason cut to the room it is given stays terminated.
  char small[8];
  // Eight bytes hold seven characters and the NUL, so a LibreOffice reason is cut to LibreOf.
  // small is not initialised, so the terminator has to come from the module.
  errorText(result, small, sizeof small);
  EXPECT_EQ(std::string(small), GetParam().reason.substr(0, 7));
  EXPECT_TRUE(fs::is_empty(dir.tmp)) << "the private folder was left behind";
}

// Both ways of ending without RTF give 4 and the timeout gives 5, so only the text tells the first
// two apart. The limit of 1.5 s is reported in whole seconds as 2 s.
INSTANTIATE_TEST_SUITE_P(
    Soffice, OfficeConverterReasons,
    ::testing::Values(
        ReasonCase{"Fails", "fail", 4,
                   "LibreOffice failed with exit status 3 (it said: Error: source file could not be loaded)"},
        ReasonCase{"WritesNothing", "nothing", 4, "LibreOffice wrote no RTF (it said: convert "},
        ReasonCase{"Hangs", "hang", 5, "LibreOffice did not finish within 2 s and was stopped"},
        ReasonCase{"Converts", "convert", 0, ""}),
    [](const ::testing::TestParamInfo<ReasonCase>& param) { return std::string(param.param.name); });

int32_t endedInput(int32_t /*unused*/, int32_t /*percent*/) { return 0; }

TEST(OfficeConverterModule, WritingIsNotSupportedAndTouchesNoFile) {
  OpenedModule module(ZEQ_OFFICE_CONVERTER);
  ASSERT_NE(module.rtfToForeign, nullptr) << ::dlerror();
  ScratchFolder dir;
  NameBlock target(dir.path + "/out.doc");
  std::vector<char> shared(ZEQ_CONVERTER_SHARED_BLOCK_SIZE);
  ZeqConverterBlock sharedBlock{shared.data(), shared.size(), 0};
  EXPECT_NE(module.rtfToForeign(&target.block, nullptr, &sharedBlock, nullptr, endedInput), 0);
  // The target did not exist before the call, so this catches a module that creates the output
  // first and fails afterwards.
  EXPECT_FALSE(fs::exists(dir.path + "/out.doc"));
}

}  // namespace
