// zeqtool doc type: the document type of a file as the import detects it, over a
// converter folder the test fixes with --converters. zeqtool doc import: the section text
// a document gives, against a golden file.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text/compound_file_builder.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zeq::testing_support::rootWith;
using zeqtool_test::RunResult;

std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

class DocToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_ = std::make_unique<zeqtool_test::SettingsSandbox>(dir_);
    // No converter modules at all unless a test puts some there.
    converters_ = dir_ / "converters";
    fs::create_directory(converters_);
    fs::permissions(converters_, fs::perms::owner_all);
  }
  void TearDown() override { sandbox_.reset(); }
  std::string document(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    zeqtool_test::writeFile(path, bytes);
    return path.string();
  }
  RunResult type(const std::string& path) {
    return zeqtool_test::runTool(dir_, {"doc", "type", path, "--converters", converters_.string()});
  }
  // A file under a converter name; the loader only checks that it may be loaded, so a
  // file that is no module still counts as present but accepts nothing.
  void placeConverter(const std::string& name) {
    zeqtool_test::writeFile(converters_ / name, "not a module");
    fs::permissions(converters_ / name, fs::perms::owner_read | fs::perms::owner_write);
  }

  zeq::testing_support::ScratchDir scratch_{"zeqtool-doc"};
  fs::path dir_{scratch_.path()};
  fs::path converters_;
  std::unique_ptr<zeqtool_test::SettingsSandbox> sandbox_;
};

using zeqtool_doc = DocToolTest;

std::string report(int type, const std::string& name, bool readable, bool writable, const std::string& converter) {
  return "type " + std::to_string(type) + "\nname " + name + "\nreadable " + (readable ? "yes" : "no") + "\nwritable " +
         (writable ? "yes" : "no") + "\nconverter " + converter + "\n";
}

struct TypeCase {
  const char* label;
  const char* fileName;
  std::string bytes;
  std::string expected;
};

TEST_F(zeqtool_doc, PrintsTheDetectedTypeOverAnEmptyConverterFolder) {
  const std::string summary = bytesOf(rootWith(zeq::testing_support::kSummaryName).build());
  const std::string plain = bytesOf(rootWith("WordDocument").build());
  const std::vector<TypeCase> cases = {
      {"rtf", "a.rtf", "{\\rtf1\\ansi Hello\\par}", report(4, "Rich Text Format document", true, true, "none")},
      {"text", "a.txt", "Hello\r\n", report(5, "Text document", true, true, "none")},
      {"the one byte of a group", "brace.rtf", "{", report(5, "Text document", true, true, "none")},
      {"empty, extension in capitals", "x.RTF", "", report(4, "Rich Text Format document", true, true, "none")},
      // Without its converter module an empty Word document cannot be read.
      {"empty .doc", "x.doc", "", report(2, "Word document", false, false, "none")},
      {"program", "p.exe", "MZ", report(8, "Program file", false, false, "none")},
      // No converter takes a compound file, with or without the summary stream.
      {"compound file with summary", "s.doc", summary, report(5, "Text document", true, true, "none")},
      {"compound file without summary", "w.doc", plain, report(5, "Text document", true, true, "none")},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = type(document(c.fileName, c.bytes));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST_F(zeqtool_doc, TheConverterFolderDecidesWhetherATypeIsReadable) {
  const std::string path = document("x.doc", "");
  placeConverter("MSWD6_32.WPC");
  RunResult r = type(path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, report(2, "Word document", true, true, "none"));

  // A folder others can write is never loaded from.
  fs::permissions(converters_, fs::perms::others_write, fs::perm_options::add);
  r = type(path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, report(2, "Word document", false, false, "none"));
}

TEST_F(zeqtool_doc, AModuleThatIsNoLibraryAcceptsNothing) {
  placeConverter("MSWD6_32.WPC");
  placeConverter("MSWRD632.WPC");
  const RunResult r = type(document("s.doc", bytesOf(rootWith(zeq::testing_support::kSummaryName).build())));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, report(5, "Text document", true, true, "none"));
}

TEST_F(zeqtool_doc, AFileThatCannotBeReadFailsWithTheReason) {
  struct FailCase {
    const char* label;
    std::string path;
    const char* reason;
  };
  const std::vector<FailCase> cases = {
      {"missing", (dir_ / "missing.rtf").string(), "No such file or directory"},
      {"folder", converters_.string(), "Is a directory"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = type(c.path);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST_F(zeqtool_doc, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"doc"},
      {"doc", "kind", "a.rtf"},
      {"doc", "type"},
      {"doc", "type", "a.rtf", "b.rtf"},
      {"doc", "type", "a.rtf", "--converters"},
      {"doc", "type", "a.rtf", "--json"},
      {"doc", "type", "a.rtf", "--out", "x.mas"},
      {"doc", "import"},
      {"doc", "import", "a.rtf", "--out"},
      {"doc", "import", "a.rtf", "--out", "x", "--out", "y"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult r = zeqtool_test::runTool(dir_, args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("usage: zeqtool doc type"), std::string::npos) << r.err;
  }
}

TEST_F(zeqtool_doc, ImportsAnRtfDocumentAsTheGoldenSection) {
  const std::string fixture = std::string(ZEQ_FIXTURES_DIR) + "/import/master_section.rtf";
  const std::string golden = zeqtool_test::readFile(std::string(ZEQ_FIXTURES_DIR) + "/import/master_section.mas");
  ASSERT_FALSE(golden.empty());
  const fs::path out = dir_ / "out.mas";
  const RunResult written = zeqtool_test::runTool(dir_, {"doc", "import", fixture, "--out", out.string(),
                                                         "--converters", converters_.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_NE(written.err.find("section number '03100'"), std::string::npos) << written.err;
  EXPECT_EQ(zeqtool_test::readFile(out), golden);

  // Without --out the same bytes go to standard output; the section opens with a new
  // project's format line (a set format, not the "no format" line).
  const RunResult shown = zeqtool_test::runTool(dir_, {"doc", "import", fixture, "--converters", converters_.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, golden);
  ASSERT_GE(golden.size(), 48u);
  EXPECT_EQ(golden.substr(0, 2), std::string("\0\3", 2));
  EXPECT_NE(golden[23], 'U');
  EXPECT_EQ(golden.substr(46, 2), "\r\n");
}

TEST_F(zeqtool_doc, ADocumentThatCannotBeConvertedWritesNothing) {
  struct FailCase {
    const char* label;
    std::string path;
  };
  const std::vector<FailCase> cases = {
      {"missing", (dir_ / "missing.rtf").string()},
      {"plain text", document("notes.txt", "PART 1 - GENERAL\r\n")},
      // A Word file without its converter module.
      {"no converter", document("s.doc", bytesOf(rootWith(zeq::testing_support::kSummaryName).build()))},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path out = dir_ / "never.mas";
    const RunResult r = zeqtool_test::runTool(dir_, {"doc", "import", c.path, "--out", out.string(), "--converters",
                                                     converters_.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(r.err.find("ZEQ file '" + c.path + "' cannot be converted."), std::string::npos) << r.err;
  }
}

// A conversion that fails says why: the converter module's own reason reaches standard
// error with the code, and nothing is written.
TEST_F(zeqtool_doc, AFailedConversionGivesTheConvertersReason) {
  const std::string module = (converters_ / "WRITE32.WPC").string();
  fs::copy_file(ZEQ_SCRIPTED_CONVERTER, module);
  fs::permissions(module, fs::perms::owner_all);
  const std::string reason = "LibreOffice did not finish within 612 s and was stopped";
  const std::string path =
      document("letter.wri", std::string("\x31\xBE") + "scripted-converter\nblock 100\nfail " + reason + "\n");
  const fs::path out = dir_ / "never.mas";
  const RunResult r =
      zeqtool_test::runTool(dir_, {"doc", "import", path, "--out", out.string(), "--converters", converters_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(out));
  // The message of the reading, then the import's own line with the reason and the code.
  EXPECT_NE(r.err.find("The document " + path + " could not be converted: " + reason + "."), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("doc import: " + path + " was not imported: " + reason + ", rc=-53"), std::string::npos)
      << r.err;
}

// A document with nothing in it would only give the sample header: it is refused.
TEST_F(zeqtool_doc, ADocumentWithoutTextIsRefused) {
  struct EmptyCase {
    const char* label;
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const std::vector<EmptyCase> cases = {
      {"empty file", "empty.rtf", "", "the document is empty"},
      {"RTF without text", "blank.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\par\\par}",
       "the document holds no text that can be imported"},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = document(c.name, c.bytes);
    const fs::path out = dir_ / "never.mas";
    const RunResult r = zeqtool_test::runTool(dir_, {"doc", "import", path, "--out", out.string(), "--converters",
                                                     converters_.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(r.err.find("The document " + path + " holds no text that can be imported."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("doc import: " + path + " was not imported: " + c.reason + ", rc=-53"), std::string::npos)
        << r.err;
  }
}

}  // namespace
