// zeqtool header read, and the entry type that project add takes from the header reader.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeqtool_test::RunResult;

// Runs the header reader on native, structured, RTF and unrecognised files and checks the kind it
// assigns and the header items it finds. Two tests look at the output of header read, once as a
// text listing and once as JSON through readJson. The last one adds such files to a project and
// expects the same kind numbers as section types in the dump. Inputs come from the fixtures folder
// or are written on the spot with write().
fs::path sgmlFixture(const std::string& name) { return fs::path(ZEQ_FIXTURES_DIR) / "sgml" / name; }

class HeaderToolTest : public ::testing::Test {
 protected:
  // Hands the path back so that a file can be made right inside a table of cases.
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    zeqtool_test::writeFile(p, bytes);
    return p;
  }
  RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Parsing without
  // exceptions gives a discarded value for bad JSON, which is reported together with the output.
  json readJson(const fs::path& file) {
    RunResult r = run({"header", "read", file.string(), "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
  }
  zeq::testing_support::ScratchDir scratch_{"zeqtool-header"};
  // Takes its value from scratch_ and so must stay declared after it, as members are initialised
  // in the order of declaration.
  fs::path dir_{scratch_.path()};
};

using zeqtool_header = HeaderToolTest;

TEST_F(zeqtool_header, ReadShowsWhatTheReaderFound) {
  RunResult r = run({"header", "read", sgmlFixture("section_small.en.mas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* expected :
       {"format kind       0 (native)", "loaded            1", "first header line 4", "line count        3",
        "parsed            3 lines, width 72", "  Project: (1,1)-(25,3)", "  Number: (57,1)-(72,1)",
        "  Date: (57,3)-(72,3)", "  3 section title      0x04 set   \"Cast-in-Place Concrete\"",
        "  4 number             0x08 set   \"Section 03 30 00\"", "  2 alternative title  0x40 clear \"\""}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
  }
  // Three grid rows, none further.
  EXPECT_NE(r.out.find("  3  |"), std::string::npos);
  // The absent fourth row matters as much as the third one: it shows that the grid ends with the
  // three header lines.
  EXPECT_EQ(r.out.find("  4  |"), std::string::npos);
}

TEST_F(zeqtool_header, KindsOfFiles) {
  struct Case {
    const char* name;
    fs::path file;
    int kind;
    int loaded;
    std::string item3;
  };
  // The length 34 is needed because the literal holds NUL bytes and would otherwise end at its
  // first byte; it must be counted anew when the text changes. In the header row, after the
  // leading NUL, Project fills columns 1 to 7, 19 spaces reach 26, the title takes 27 to 39 and 17
  // spaces reach 56, so Section starts at column 57.
  const std::string native = std::string("\0\x03! fmt\r\n\0A-ZEQ1++\r\n@___\r\n\0Project", 34) + std::string(19, ' ') +
                             "Title \xE9l\x82ment" + std::string(17, ' ') +
                             "Section 01\r\n\0Line 2\r\n\0Line 3\r\n@___\r\n";
  // The native title is read as code page 437 and shown as UTF-8: byte 0xE9 becomes U+0398 and
  // 0x82 becomes U+00E9. Where no header is loaded, the item is still there with an empty text.
  const std::vector<Case> cases{
      {"structured", sgmlFixture("section_small.sgm"), 1, 1, "Cast-in-Place Concrete"},
      {"RTF: no header", write("doc.rtf", "{\\rtf1\\ansi\\deff0 Some text}"), 2, 0, ""},
      {"other", write("notes.txt", "Plain notes, nothing more to see."), 8, 0, ""},
      {"too short to classify", write("short.mas", std::string("\0\x03!", 3)), 8, 0, ""},
      {"native, shown as UTF-8", write("n.mas", native), 0, 1, "Title \xCE\x98l\xC3\xA9ment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json j = readJson(c.file);
    EXPECT_EQ(j["formatKind"], c.kind);
    EXPECT_EQ(j["loaded"], c.loaded);
    // The array counts from 0, so index 2 is the item that the text listing numbers 3, the section
    // title.
    EXPECT_EQ(j["data"][2]["text"], c.item3);
  }
}

TEST_F(zeqtool_header, ReadErrorsAndBadUsageExitNonZero) {
  RunResult missing = run({"header", "read", (dir_ / "missing.mas").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("rc=-40"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  // The test creates no file called a, b or x, yet the status is 2 and not 1: the command line is
  // judged before a file is opened.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"header"},
                                                                                    {"header", "write", "x"},
                                                                                    {"header", "read"},
                                                                                    {"header", "read", "a", "b"},
                                                                                    {"header", "read", "a", "--xml"}}) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("usage: zeqtool header read"), std::string::npos);
  }
}

TEST_F(zeqtool_header, ProjectAddTakesTheTypeFromTheFilesFormat) {
  const std::string project = (dir_ / "p.spp").string();
  ASSERT_EQ(run({"project", "new", project}).status, 0);
  struct Case {
    std::string number;
    fs::path file;
    int type;
  };
  // The upper-case RTF1 still counts as RTF. The last file begins with the bytes 0 and 3 like a
  // native one but has '#' where the native sample above has '!', and it gets type 8.
  const std::vector<Case> cases{
      {"03 30 00", sgmlFixture("section_small.en.mas"), 0},
      {"03 30 01", sgmlFixture("section_small.sgm"), 1},
      {"03 30 02", write("doc.rtf", "{\\RTF1\\ansi\\deff0 Some text}"), 2},
      {"03 30 03", write("x.mas", std::string("\0\x03#not a format line at all", 27)), 8},
  };
  for (const auto& c : cases) {
    RunResult r = run({"project", "add", project, "--number", c.number, "--title", "T", "--text", c.file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  RunResult dump = run({"project", "dump", project, "--json"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const json j = json::parse(dump.out);
  // All four numbers begin with 03 and so share one division, the only one looked at here.
  const json& sections = j["divisions"][0]["sections"];
  // Stops the test before the loop, as indexing a const JSON array past its end is undefined.
  ASSERT_EQ(sections.size(), cases.size());
  // Sections and cases are matched by position, so the table has to stay in ascending order of
  // number.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sections[i]["type"], cases[i].type) << cases[i].number;
}

}  // namespace
