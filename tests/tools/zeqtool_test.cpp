// zeqtool run as a separate program, as scripts and the demonstration use it: its exit
// status, its output streams and the project files it leaves behind.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_tool.hpp"
#include "store/project_store.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using zeqtool_test::RunResult;
using zeqtool_test::readFile;

using zeqtool_test::writeFile;

// Reaches only the store folder of the fixtures. Tests that need the SGML samples build their path
// from ZEQ_FIXTURES_DIR themselves.
fs::path fixture(const std::string& name) { return fs::path(ZEQ_FIXTURES_DIR) / "store" / name; }

// Where the project file keeps what the tests below damage or patch.
constexpr std::size_t kHeaderReadOnly = 96;
// Also the offset a dump reports for the first division of a new project, so the patches below and
// the expected dump values rest on the same layout.
constexpr std::size_t kFirstDivision = 1648;  // header 672, first event block 976
// With 64 entries of 512 bytes after these 384, a division block takes 384 + 32768 = 33152 bytes,
// the size the seventy-section test counts with.
constexpr std::size_t kEntries = 384;         // entries in a division block
constexpr std::size_t kEntrySize = 512;
constexpr std::size_t kEntryState = 8;           // i32
constexpr std::size_t kEntryLinkWord = 448;      // u16: bit 15 and the target's position
// Adding the division's own offset gives the place in the file, which the dump shows as
// recordAbsolute. Zero means the section has no record.
constexpr std::size_t kEntryRecordOffset = 476;  // u32, from the division block
// The dump shows this for a base code, parent code or link target that is not set. It is 0xFFF, so
// it cannot be mistaken for position 0, which is a real target.
constexpr unsigned kUnassigned = 4095;

// Sections count from 1 here, while the JSON arrays count from 0. Section 2 of the first division
// starts at 1648 + 384 + 512 = 2544. A section of 0 would give an offset 512 bytes before the
// first entry.
std::size_t entryAt(std::size_t division, int section) {
  return division + kEntries + kEntrySize * static_cast<std::size_t>(section - 1);
}

// Little-endian bytes over a file, in place.
void patch(const fs::path& path, std::size_t at, std::uint32_t value, int bytes) {
  // The whole file is read, changed in memory and written back, so its length stays the same and
  // only the patched bytes differ.
  std::string b = readFile(path);
  // The sum may equal the size, since the last byte written is at + bytes - 1. A failed ASSERT
  // returns from this helper only: the calling test goes on with the file unpatched, though it is
  // already marked as failed.
  ASSERT_LE(at + static_cast<std::size_t>(bytes), b.size());
  // The lowest byte goes first: 0x8000 over 2 bytes is written as 00 80, and 0x00F00000 over 4 as
  // 00 00 F0 00. The count must not exceed 4, because shifting a 32-bit value by 32 is undefined.
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  writeFile(path, b);
}

// Base of the tests in this file. googletest builds a new object for each test, so each one has
// its own scratch folder and project path, and nothing carries over from one test to the next.
class ZeqtoolTest : public ::testing::Test {
 protected:
  // Only the path is set. No file exists until a test runs `project new` or creates one through
  // the store, and the bad-usage test depends on that.
  void SetUp() override { project_ = (dir_ / "project.spp").string(); }

  // Runs zeqtool with exactly these arguments (no shell); the streams go to files.
  RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }

  // A run that must succeed quietly.
  RunResult ok(const std::vector<std::string>& args) {
    // Success here means status 0 and an empty stderr, so a run expected to give a warning or a
    // notice has to go through run() instead. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value; the result comes back even when they fail.
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r;
  }

  // Adds a section through the tool and returns the handle it prints, without the line end: four
  // hex digits such as "0000". With no text path the --text option is left out, which makes a
  // section without a record.
  std::string add(const std::string& number, const std::string& title, const fs::path& text = {}) {
    std::vector<std::string> args{"project", "add", project_, "--number", number, "--title", title};
    if (!text.empty()) {
      args.push_back("--text");
      args.push_back(text.string());
    }
    std::string out = ok(args).out;
    // One line end at most is removed, so an extra blank line in the output would still make a
    // comparison with the expected handle fail.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  json dumpJson() {
    RunResult r = ok({"project", "dump", project_, "--json"});
    // The false turns off exceptions: output that is not JSON gives a discarded value, and the
    // next line reports it together with the text the tool printed.
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
  }

  zeq::testing_support::ScratchDir scratch_{"zeqtool-test"};
  // Initialised from scratch_, so it has to stay declared after it. Members are set up in the
  // order of their declaration.
  fs::path dir_{scratch_.path()};
  std::string project_;
};

// Test names read "zeqtool.<case>".
using zeqtool = ZeqtoolTest;

TEST_F(zeqtool, NewProjectShowsItsTitleAndLanguageAndAnEmptyFirstDivision) {
  struct Case {
    std::vector<std::string> options;
    std::string title;
    int language;
  };
  // The first case pins what is used when no option is given. The last gives 100 characters and
  // expects 80, the most a project title keeps, and also puts --lang before --title to show that
  // their order does not matter.
  const std::vector<Case> cases{
      {{}, "NewProject", 0},
      {{"--title", "Riverside Clinic"}, "Riverside Clinic", 0},
      {{"--title", "Centre sportif", "--lang", "fr"}, "Centre sportif", 1},
      {{"--lang", "en", "--title", std::string(100, 'T')}, std::string(80, 'T'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // `project new` refuses a path that already exists, so the file of the previous case has to go
    // first.
    fs::remove(project_);
    std::vector<std::string> args{"project", "new", project_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(ok(args).out, "");

    json j = dumpJson();
    EXPECT_EQ(j["header"]["title"], c.title);
    EXPECT_EQ(j["header"]["language"], c.language);
    // At most 16 divisions: the file says version 1, which older readers take.
    EXPECT_EQ(j["header"]["version"], 1);
    EXPECT_EQ(j["header"]["readOnly"], 0);
    // The file holds its first blocks from the start: one division, empty.
    ASSERT_TRUE(j["divisions"].is_array());
    ASSERT_EQ(j["divisions"].size(), 1u);
    EXPECT_EQ(j["divisions"][0]["offset"], 1648);
    EXPECT_EQ(j["divisions"][0]["count"], 0);
    EXPECT_TRUE(j["divisions"][0]["sections"].empty());

    // The header comes first, as the documented shape has it.
    auto ordered = nlohmann::ordered_json::parse(ok({"project", "dump", project_, "--json"}).out);
    // Parsed as ordered_json because plain json sorts its keys, which would put "divisions" before
    // "header" whatever order the tool printed them in.
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered.begin().key(), "header");

    RunResult text = ok({"project", "dump", project_});
    EXPECT_NE(text.out.find(c.title), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("division 1  offset 1648  count 0\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("division 2"), std::string::npos) << text.out;
  }
}

TEST_F(zeqtool, NewRefusesAnExistingFileAndLeavesItAlone) {
  ok({"project", "new", project_, "--title", "First"});
  const std::string project = readFile(project_);
  const std::string other = (dir_ / "notes.txt").string();
  writeFile(other, "not a project\n");

  // One target is a real project and the other plain text, so the refusal is shown to depend on
  // the file being there and not on what it holds.
  for (const std::string& path : {project_, other}) {
    SCOPED_TRACE(path);
    const std::string before = readFile(path);
    RunResult r = run({"project", "new", path, "--title", "Second"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("rc=-42"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(path), before);
  }
  EXPECT_EQ(dumpJson()["header"]["title"], "First");
}

TEST_F(zeqtool, SeventyAddsFillOneDivisionAndOpenTheNext) {
  ok({"project", "new", project_, "--title", "Seventy"});
  std::vector<std::string> numbers;
  std::vector<std::string> titles;
  for (int i = 1; i <= 70; ++i) {
    char spaced[16];
    char plain[16];
    std::snprintf(spaced, sizeof spaced, "10 %02d 00", i);
    std::snprintf(plain, sizeof plain, "10%02d00", i);
    numbers.push_back(spaced);
    titles.push_back("Section title " + std::to_string(i));
    // Both six-digit forms, and a text now and then.
    fs::path text = (i % 10 == 0) ? fixture("011000.mas") : fs::path();
    // Odd sections are added as "100100" and even ones as "10 02 00". The dump must show the
    // spaced form for both, which is why only that form is kept in numbers.
    std::string handle = add(i % 2 ? plain : spaced, titles.back(), text);
    char expected[8];
    // The low six bits are the position within the division, and the division, counted from 0,
    // stands above them. Section 64 gives 003F, section 65 gives 0040 and section 70 gives 0045.
    std::snprintf(expected, sizeof expected, "%4.4X", i <= 64 ? i - 1 : 0x40 + (i - 65));
    EXPECT_EQ(handle, expected) << "section " << i;
  }

  json j = dumpJson();
  EXPECT_EQ(j["header"]["title"], "Seventy");
  ASSERT_EQ(j["divisions"].size(), 2u);
  const json& d1 = j["divisions"][0];
  const json& d2 = j["divisions"][1];
  EXPECT_EQ(d1["division"], 1);
  EXPECT_EQ(d1["offset"], 1648);
  EXPECT_EQ(d1["count"], 64);
  EXPECT_EQ(d2["division"], 2);
  EXPECT_EQ(d2["count"], 6);
  // 33152 is a full block, 384 + 64 * 512, so the second division cannot start before 34800. Only
  // a lower bound is checked, which leaves room for section texts stored between the two blocks.
  EXPECT_GE(d2["offset"].get<std::uint64_t>(), 1648u + 33152u);

  std::vector<json> sections;
  for (const json& d : j["divisions"])
    for (const json& s : d["sections"]) sections.push_back(s);
  ASSERT_EQ(sections.size(), 70u);
  for (int i = 1; i <= 70; ++i) {
    const json& s = sections[i - 1];
    const json& d = i <= 64 ? d1 : d2;
    SCOPED_TRACE(i);
    EXPECT_EQ(s["number"], numbers[i - 1]);
    EXPECT_EQ(s["title"], titles[i - 1]);
    EXPECT_EQ(s["kind"], 0);
    EXPECT_EQ(s["state"], 0);
    EXPECT_EQ(s["edit"], nullptr);
    // Sections 10 to 60 have their text in the first division and section 70 in the second, so the
    // absolute offset is checked against two different division offsets.
    if (i % 10 == 0) {
      EXPECT_EQ(s["type"], 0);
      EXPECT_GT(s["recordOffset"].get<std::uint64_t>(), 0u);
      EXPECT_EQ(s["recordAbsolute"], d["offset"].get<std::uint64_t>() + s["recordOffset"].get<std::uint64_t>());
      EXPECT_NE(s["source"], nullptr);
    } else {
      EXPECT_EQ(s["recordOffset"], 0);
      EXPECT_EQ(s["recordAbsolute"], nullptr);
      EXPECT_EQ(s["source"], nullptr);
    }
  }
  EXPECT_EQ(sections[64]["handle"], "0040");

  // The text listing shows the same.
  RunResult text = ok({"project", "dump", project_});
  EXPECT_NE(text.out.find("division 2"), std::string::npos);
  EXPECT_NE(text.out.find("Section title 70"), std::string::npos);
}

// The bytes the project list shows beside the dump's other fields: the page count, the
// must-have byte, the issue byte, the group masks and the format byte of each entry, and
// the header's issue word.
TEST_F(zeqtool, DumpShowsPagesMustHaveIssueGroupsFormatsAndTheIssueWord) {
  fs::remove(project_);
  {
    // The project is written through the store in this process, so that each field can be given a
    // chosen value. The block closes it before the tool opens the same file.
    zeq::ZEQPIO store;
    int slot = 0;
    ASSERT_EQ(store.createProjectSlot(0, slot, 0, 0, project_, true), 0);
    // 0x90000900 does not fit a positive 32-bit integer and is held as -1879045888. The dump has
    // to show it as the unsigned value, which the JSON check below compares with.
    store.slot(slot).header->int440 = static_cast<std::int32_t>(0x90000900u);  // index 9, the top bit set
    // int440 is changed directly in the header and not through a call to the store, so the flag is
    // set by hand along with it.
    store.slot(slot).headerDirty = 1;
    zeq::SectionDescription d;
    zeq::section_number::parseNumber(d, "033000");
    d.setTitle("Concrete");
    d.pageCount = 212;
    d.mustHave = 0x80;
    // The store's names differ from the dump's: byte56 is shown as issue, int36 as
    // disciplineGroups, int52 as divisionGroups and exportKeepFolder as formatByte. Each gets a
    // different value, so two fields that were swapped would show up.
    d.byte56 = 34;
    d.int36 = 0x2;
    d.int52 = static_cast<std::int32_t>(0x42000000u);
    d.exportKeepFolder = 0x58;
    zeq::SectionHandle h;
    ASSERT_EQ(store.addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    ASSERT_EQ(store.closeProject(slot), 0);
  }
  const json j = dumpJson();
  EXPECT_EQ(j["header"]["issueWord"], 0x90000900u);
  const json& s = j["divisions"][0]["sections"][0];
  EXPECT_EQ(s["pageCount"], 212);
  // 0x80 has to come out as 128. Read as a signed byte it would be -128.
  EXPECT_EQ(s["mustHave"], 128);
  EXPECT_EQ(s["issue"], 34);
  EXPECT_EQ(s["disciplineGroups"], 2);
  EXPECT_EQ(s["divisionGroups"], 0x42000000u);
  EXPECT_EQ(s["formatByte"], 0x58);
  const std::string text = ok({"project", "dump", project_}).out;
  EXPECT_NE(text.find("  issue word      0x90000900\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find(
          "        pages 212  must-have 0x80  issue 34\n" "        discipline groups 0x00000002  division groups 0x42000000  format byte 0x58\n"),
      std::string::npos)
      << text;
}

TEST_F(zeqtool, TextGivesBackExactlyTheBytesAdded) {
  ok({"project", "new", project_});
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(ZEQ_FIXTURES_DIR) / "store"))
    if (e.path().extension() == ".mas") files.push_back(e.path());
  // The order in which a folder is listed is not specified. Sorting fixes the order of the adds,
  // and with it which entry of the dump belongs to which file.
  std::sort(files.begin(), files.end());

  bool withLine = false;
  bool withoutLine = false;
  for (const fs::path& f : files) {
    const std::string bytes = readFile(f);
    const bool hasLine = bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == 3;
    (hasLine ? withLine : withoutLine) = true;
    // The file's stem serves as the section number and is used again for the lookup below. A
    // lookup returns the last section with a number, so the stems have to be distinct numbers.
    add(f.stem().string(), "Fixture " + f.stem().string(), f);
  }
  // Without both kinds among the fixtures, one of the two type values checked below would go
  // untested and the test would still pass.
  ASSERT_TRUE(withLine && withoutLine) << "the fixtures need sections with and without a format line";

  json j = dumpJson();
  ASSERT_EQ(j["divisions"].size(), 1u);
  const json& sections = j["divisions"][0]["sections"];
  ASSERT_EQ(sections.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    const std::string bytes = readFile(files[i]);
    RunResult r = ok({"project", "text", project_, "--number", files[i].stem().string()});
    EXPECT_EQ(r.out, bytes);
    // Narrower than the test in the first loop: after the bytes 0 and 3, the third must be '!' or
    // a space. Such a text is stored as type 0, and one without the line as type 8.
    const bool hasLine = bytes[0] == 0 && bytes[1] == 3 && (bytes[2] == '!' || bytes[2] == ' ');
    EXPECT_EQ(sections[i]["type"], hasLine ? 0 : 8);
  }
}

TEST_F(zeqtool, NumbersWithSuffixesAndRepeatsFindTheirOwnText) {
  ok({"project", "new", project_});
  // Each section gets a different fixture, so the text that comes back tells which entry the
  // lookup chose.
  add("01 23 45", "Base", fixture("033000.mas"));
  add("01 23 45.2", "Sub-number", fixture("042000.mas"));
  add("15400", "Old number", fixture("15400.mas"));
  add("011000", "First copy", fixture("011000.mas"));
  add("01 10 00", "Second copy", fixture("092900.mas"));

  json j = dumpJson();
  const json& s = j["divisions"][0]["sections"];
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0]["number"], "01 23 45");
  EXPECT_EQ(s[1]["number"], "01 23 45.2");
  EXPECT_EQ(s[2]["number"], "15400");
  EXPECT_EQ(s[3]["number"], "01 10 00");

  struct Case {
    std::string number;
    std::string fixture;
  };
  // "01 23 45" and "012345" must reach the same section, and neither may stop at "01 23 45.2",
  // which shares its first digits but is a section of its own.
  const std::vector<Case> cases{
      {"01 23 45", "033000.mas"}, {"012345", "033000.mas"},   {"01 23 45.2", "042000.mas"},
      {"15400", "15400.mas"},     {"01 10 00", "092900.mas"},  // the last of two with that number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ok({"project", "text", project_, "--number", c.number}).out, readFile(fixture(c.fixture)));
  }

  RunResult missing = run({"project", "text", project_, "--number", "99 99 99"});
  // An unknown number gives status 1 and names the number on stderr. Stdout stays empty, so a
  // script cannot take the message for section text.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("99 99 99"), std::string::npos) << missing.err;
}

TEST_F(zeqtool, SectionWithoutRecordHasNoText) {
  ok({"project", "new", project_});
  EXPECT_EQ(add("05 12 00", "Structural steel"), "0000");
  // Copied into a value on purpose: the dump is a temporary that ends with this statement, and a
  // reference into it would dangle.
  json s = dumpJson()["divisions"][0]["sections"][0];
  EXPECT_EQ(s["recordOffset"], 0);
  EXPECT_EQ(s["recordAbsolute"], nullptr);

  RunResult r = run({"project", "text", project_, "--number", "05 12 00"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The section is found but has no record, and that has its own code.
  EXPECT_NE(r.err.find("rc=-21"), std::string::npos) << r.err;
}

TEST_F(zeqtool, AccentedTitlesRoundTripThroughTheirCodePages) {
  // The project title is kept in code page 437; section titles in Windows-1252, written
  // from UTF-8 directly, so the dash and the capital A grave (neither is in code page
  // 437) survive, and only what Windows-1252 lacks becomes '?'. Both are cut by
  // characters, not by UTF-8 bytes.
  ok({"project", "new", project_, "--title", "Hôpital Général de Zéqville", "--lang", "fr"});
  struct Title {
    std::string given;
    std::string shown;
  };
  const std::vector<Title> titles{
      {"Béton coulé en place — coffrage", "Béton coulé en place — coffrage"},
      {"À la carte: Œuvres ✓", "À la carte: Œuvres ?"},
      {"Maçonnerie d'éléments « standard »", "Maçonnerie d'éléments « standard »"},
      {"Über Küchen", "Über Küchen"},
  };
  // All of these share one number, which does no harm because the checks below go by position and
  // not by number.
  for (const Title& t : titles) add("03 30 00", t.given);
  std::string longTitle;
  for (int i = 0; i < 100; ++i) longTitle += "é";
  add("03 30 01", longTitle);

  json j = dumpJson();
  EXPECT_EQ(j["header"]["title"], "Hôpital Général de Zéqville");
  const json& s = j["divisions"][0]["sections"];
  ASSERT_EQ(s.size(), titles.size() + 1);
  for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(s[i]["title"], titles[i].shown);
  std::string cut;
  // A section title keeps 79 characters, one fewer than a project title. These 79 letters take 158
  // bytes in UTF-8, so a cut made at 79 bytes would give a much shorter title and split a letter
  // in two.
  for (int i = 0; i < 79; ++i) cut += "é";
  EXPECT_EQ(s[titles.size()]["title"], cut);

  RunResult text = ok({"project", "dump", project_});
  EXPECT_NE(text.out.find("Hôpital Général de Zéqville"), std::string::npos);
  EXPECT_NE(text.out.find(titles[1].shown), std::string::npos);
}

TEST_F(zeqtool, BadUsageExitsTwoAndTouchesNothing) {
  const std::string p = project_;
  // The cases cover missing and unknown commands, options without a value, options that belong to
  // another command, a repeated option, and too few or too many paths.
  const std::vector<std::vector<std::string>> cases{
      {},
      {"projects"},
      {"project"},
      {"project", "open", p},
      {"project", "new"},
      {"project", "new", p, "--lang", "de"},
      {"project", "new", p, "--title"},
      {"project", "new", p, "--json"},
      {"project", "new", p, p + "2"},
      {"project", "add", p},
      {"project", "add", p, "--number"},
      {"project", "add", p, "--number", "01 23 45", "--number", "01 23 46"},
      {"project", "dump", p, "--xml"},
      {"project", "text", p},
      {"project", "save-as", p},
      {"project", "save-as", p, p + "2", p + "3"},
      {"project", "save-as", p, p + "2", "--json"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    RunResult r = run(args);
    // A damaged project also ends with status 2, so the usage text on stderr is what tells the two
    // apart.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    // No project is ever made in this test, so the file would appear only if `project new` acted
    // before it had checked all its arguments.
    EXPECT_FALSE(fs::exists(p));
  }

  RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
  // Help wins over the missing path and number, which without it would be a usage error with
  // status 2.
  EXPECT_EQ(run({"project", "add", "--help"}).status, 0);
}

TEST_F(zeqtool, FilesThatAreNotProjectsFailWithTheirCode) {
  writeFile(dir_ / "empty.spp", "");
  // 500 bytes is less than the 672-byte header. The 2000 bytes of the next file reach past 1648,
  // so that one has to be refused for its contents and not for its length.
  writeFile(dir_ / "short.spp", std::string(500, 'x'));
  writeFile(dir_ / "text.spp", std::string(2000, 'x'));
  for (const char* name : {"missing.spp", "empty.spp", "short.spp", "text.spp"}) {
    const std::string path = (dir_ / name).string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"project", "dump", path, "--json"},
          std::vector<std::string>{"project", "add", path, "--number", "01 23 45"},
          std::vector<std::string>{"project", "text", path, "--number", "01 23 45"}}) {
      SCOPED_TRACE(args[1] + " " + name);
      RunResult r = run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("project " + args[1] + ": "), std::string::npos) << r.err;
      // Only a negative code is asked for, not a particular one, since these files are turned down
      // for different reasons.
      EXPECT_NE(r.err.find("rc=-"), std::string::npos) << r.err;
    }
  }
}

TEST_F(zeqtool, AddFailsWithTheSectionFilesCodeAndAddsNothing) {
  ok({"project", "new", project_});
  writeFile(dir_ / "empty.mas", "");
  struct Case {
    std::string file;
    std::string code;
  };
  for (const Case& c : {Case{"missing.mas", "rc=-40"}, Case{"empty.mas", "rc=-54"}}) {
    SCOPED_TRACE(c.file);
    RunResult r = run({"project", "add", project_, "--number", "01 23 45", "--text", (dir_ / c.file).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.code), std::string::npos) << r.err;
  }
  // Held in a named variable because a range-for directly over dumpJson()["divisions"] would walk
  // a temporary that is already gone.
  const json j = dumpJson();
  for (const json& d : j["divisions"]) EXPECT_TRUE(d["sections"].empty());
}

// Without --number the file is described as Add Master Files describes it: number, title
// and date text from its header, read for the project's language; --title still names it.
TEST_F(zeqtool, AddWithoutANumberTakesNumberTitleAndDateFromTheFilesHeader) {
  const fs::path sgml = fs::path(ZEQ_FIXTURES_DIR) / "sgml";
  struct Case {
    std::string lang;
    fs::path file;
    std::vector<std::string> more;
    std::string number, title, date;
    int type;
  };
  // The same .sgm appears for English and for French with only the project's language changed, so
  // the title has to follow the project. Native text is stored as type 0 and SGML as type 1. The
  // last case overrides the title while number and date still come from the header.
  const std::vector<Case> cases{
      {"en", sgml / "section_small.en.mas", {}, "03 30 00", "Cast-in-Place Concrete", "2005-05-17", 0},
      {"en", sgml / "section_small.sgm", {}, "03 30 00", "Cast-in-Place Concrete", "2005-06-30", 1},
      {"fr", sgml / "section_small.sgm", {}, "03 30 00", "B\xC3\xA9ton coul\xC3\xA9 en place", "2005-06-30", 1},
      {"en", sgml / "section_small.en.mas", {"--title", "Concrete"}, "03 30 00", "Concrete", "2005-05-17", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + c.lang);
    fs::remove(project_);
    ok({"project", "new", project_, "--lang", c.lang});
    std::vector<std::string> args{"project", "add", project_, "--text", c.file.string()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    ok(args);
    const json j = dumpJson();
    ASSERT_EQ(j["divisions"].size(), 1u);
    ASSERT_EQ(j["divisions"][0]["sections"].size(), 1u);
    const json& e = j["divisions"][0]["sections"][0];
    EXPECT_EQ(e["number"], c.number);
    EXPECT_EQ(e["title"], c.title);
    EXPECT_EQ(e["dateText"], c.date);
    EXPECT_EQ(e["type"], c.type);
  }
  // A native text in which the reader finds no header is refused as the command refuses it.
  fs::remove(project_);
  ok({"project", "new", project_});
  // The zero bytes are added as one-character strings, because a literal turned into a std::string
  // ends at its first zero byte. The text opens with the bytes 0 and 3 like a native section, but
  // after its first line it holds only filler, so there is no header to read.
  writeFile(dir_ / "bare.mas", std::string(1, '\0') + "\x03!!6 6;@EJOTY^chhhhhh!! ! ! #!\r\n" + std::string(1, '\0') +
                                   std::string(300, 'x'));
  const RunResult r = run({"project", "add", project_, "--text", (dir_ / "bare.mas").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rc=-62"), std::string::npos) << r.err;
  const json after = dumpJson();
  for (const json& d : after["divisions"]) EXPECT_TRUE(d["sections"].empty());
}

TEST_F(zeqtool, SaveAsCopiesEverySectionWithItsExactText) {
  ok({"project", "new", project_, "--title", "Original"});
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(ZEQ_FIXTURES_DIR) / "store"))
    if (e.path().extension() == ".mas") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) add(f.stem().string(), "Fixture " + f.stem().string(), f);
  // A section without a record has nothing to copy: the save-as skips it.
  add("05 12 00", "Without a record");
  const std::string source = readFile(project_);
  const json before = dumpJson();

  // The extension becomes .spp whatever NEWFILE says.
  struct Case {
    std::string target;
    std::string expected;
  };
  const std::vector<Case> cases{
      {(dir_ / "copy").string(), (dir_ / "copy.spp").string()},
      {(dir_ / "other.txt").string(), (dir_ / "other.spp").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RunResult r = ok({"project", "save-as", project_, c.target});
    // Stdout gives the path really written and then the counts. The one skipped is the section
    // added without a record.
    EXPECT_EQ(r.out, c.expected + "\nsections copied: " + std::to_string(files.size()) + ", skipped: 1\n");
    // The name as typed must not exist beside the one with the .spp extension.
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_EQ(readFile(project_), source);  // the source is only read

    RunResult dump = ok({"project", "dump", c.expected, "--json"});
    const json after = json::parse(dump.out);
    EXPECT_EQ(after["header"]["title"], "Original");
    ASSERT_EQ(after["divisions"].size(), 1u);
    const json& was = before["divisions"][0]["sections"];
    const json& is = after["divisions"][0]["sections"];
    ASSERT_EQ(is.size(), files.size());
    // The section without a record was added last, so leaving it out moves no other entry, and the
    // same index fits both lists below.
    ASSERT_EQ(was.size(), files.size() + 1);
    for (std::size_t i = 0; i < is.size(); ++i) {
      EXPECT_EQ(is[i]["number"], was[i]["number"]);
      EXPECT_EQ(is[i]["title"], was[i]["title"]);
    }
    for (const fs::path& f : files) {
      SCOPED_TRACE(f.string());
      EXPECT_EQ(ok({"project", "text", c.expected, "--number", f.stem().string()}).out, readFile(f));
    }
  }
}

// Entry 2 starts at 2544 and its record offset at 2544 + 476 = 3020. The value patched in,
// 0x00F00000, points more than 15 million bytes past the division block, far beyond a file with
// three small texts.
TEST_F(zeqtool, SaveAsSkipsASectionWhoseRecordCannotBeRead) {
  ok({"project", "new", project_});
  add("01 10 00", "First", fixture("011000.mas"));
  add("03 30 00", "Broken", fixture("033000.mas"));
  add("04 20 00", "Third", fixture("042000.mas"));
  // The second section's record now lies past the end of the file.
  patch(project_, entryAt(kFirstDivision, 2) + kEntryRecordOffset, 0x00F00000, 4);

  // Loaded as a damaged project: a warning and exit status 2, and the copy leaves it out.
  const std::string target = (dir_ / "copy.spp").string();
  RunResult r = run({"project", "save-as", project_, target});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("warning: the stored text of 1 section of " + project_ + " is damaged"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, target + "\nsections copied: 2, skipped: 1\n");
  const json copy = json::parse(ok({"project", "dump", target, "--json"}).out);
  const json& s = copy["divisions"][0]["sections"];
  // The copy closes the gap: what was the third section is now at index 1, directly after the
  // first.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]["title"], "First");
  EXPECT_EQ(s[1]["title"], "Third");
  EXPECT_EQ(ok({"project", "text", target, "--number", "04 20 00"}).out, readFile(fixture("042000.mas")));
}

TEST_F(zeqtool, SaveAsRefusesTheSourceItself) {
  ok({"project", "new", project_, "--title", "Only copy"});
  add("01 10 00", "First", fixture("011000.mas"));
  const std::string source = readFile(project_);
  // The same file by another spelling, and by its folder (which keeps the source's name).
  for (const std::string& target : {project_, (dir_ / "." / "project.txt").string(), dir_.string()}) {
    SCOPED_TRACE(target);
    RunResult r = run({"project", "save-as", project_, target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("project save-as: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rc=-42"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(project_), source);
  }
  // Lists the folder to show that the refused runs left no partial or temporary file behind.
  // Besides the project only the two files that catch the tool's output streams may be there.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"project.spp", "stderr.txt", "stdout.bin"}));
  EXPECT_EQ(ok({"project", "text", project_, "--number", "01 10 00"}).out, readFile(fixture("011000.mas")));
}

TEST_F(zeqtool, ReadOnlyHeaderRefusesAddWithAClearMessage) {
  ok({"project", "new", project_});
  add("01 10 00", "First", fixture("011000.mas"));
  patch(project_, kHeaderReadOnly, 1, 1);
  const std::string before = readFile(project_);

  // The text file is a good one that other tests add without trouble, so the refusal can only come
  // from the read-only byte.
  RunResult r = run({"project", "add", project_, "--number", "02 00 00", "--text", fixture("033000.mas").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "project add: " + project_ + ": is a read-only project, rc=-11\n");
  EXPECT_EQ(readFile(project_), before);

  // Reading it is still fine.
  const json j = dumpJson();
  EXPECT_EQ(j["header"]["readOnly"], 1);
  EXPECT_EQ(j["divisions"][0]["sections"].size(), 1u);
}

TEST_F(zeqtool, ProjectCutInsideItsSecondDivisionShowsTheFirstAndExitsTwo) {
  ok({"project", "new", project_});
  // 66 sections fill the first division with 64 and put 2 in the second. Only section 5 gets a
  // text, which matters for the save-as counts at the end.
  for (int i = 1; i <= 66; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "10 %02d 00", i);
    add(number, "Section " + std::to_string(i), i == 5 ? fixture("011000.mas") : fs::path());
  }
  const json whole = dumpJson();
  ASSERT_EQ(whole["divisions"].size(), 2u);
  const std::uint64_t second = whole["divisions"][1]["offset"];
  // Keeps 1000 bytes of the second block's 33152: its first 384, one whole entry and 104 bytes of
  // the next.
  fs::resize_file(project_, second + 1000);
  const std::string cut = readFile(project_);

  RunResult dump = run({"project", "dump", project_, "--json"});
  EXPECT_EQ(dump.status, 2);
  EXPECT_NE(dump.err.find("project dump: warning:"), std::string::npos) << dump.err;
  EXPECT_NE(dump.err.find("rc=-63"), std::string::npos) << dump.err;
  // The dump must still be complete, valid JSON although the status is not 0, so a script can use
  // the part that was read.
  const json j = json::parse(dump.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << dump.out;
  ASSERT_EQ(j["divisions"].size(), 1u);
  EXPECT_EQ(j["divisions"][0]["count"], 64);
  EXPECT_EQ(j["divisions"][0]["sections"][63]["title"], "Section 64");

  RunResult listing = run({"project", "dump", project_});
  EXPECT_EQ(listing.status, 2);
  EXPECT_NE(listing.out.find("division 1 "), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("division 2 "), std::string::npos) << listing.out;

  // A section that was read still gives its text, with the same warning and status.
  RunResult text = run({"project", "text", project_, "--number", "10 05 00"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, readFile(fixture("011000.mas")));
  EXPECT_NE(text.err.find("rc=-63"), std::string::npos) << text.err;
  // Section 65 is the first of the second division, and its entry lies within the bytes that were
  // kept. It still cannot be found, because a division cut short is left out as a whole.
  RunResult unread = run({"project", "text", project_, "--number", "10 65 00"});
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.out, "");

  EXPECT_EQ(readFile(project_), cut);  // reading writes nothing

  // A save-as keeps what could be read (here one section has a text), and says so.
  const std::string copy = (dir_ / "salvage.spp").string();
  RunResult saved = run({"project", "save-as", project_, copy});
  EXPECT_EQ(saved.status, 2);
  // 64 sections were read and only section 5 has a record, which makes 1 copied and 63 skipped.
  // The two sections of the lost division are in neither count.
  EXPECT_EQ(saved.out, copy + "\nsections copied: 1, skipped: 63\n");
  EXPECT_NE(saved.err.find("rc=-63"), std::string::npos) << saved.err;
  EXPECT_EQ(ok({"project", "text", copy, "--number", "10 05 00"}).out, readFile(fixture("011000.mas")));
  EXPECT_EQ(readFile(project_), cut);
}

TEST_F(zeqtool, DumpShowsTheLinkWordsAndTheChangeState) {
  ok({"project", "new", project_});
  add("01 10 00", "Older version", fixture("011000.mas"));
  add("01 10 00", "Newer version", fixture("092900.mas"));
  add("02 00 00", "Unlinked");
  add("03 00 00", "Left checked out");
  // The newer version links to the older one (position 0); the last section was checked
  // out when its program ended.
  patch(project_, entryAt(kFirstDivision, 2) + kEntryLinkWord, 0x8000, 2);
  patch(project_, entryAt(kFirstDivision, 4) + kEntryState, 5, 4);
  const std::string before = readFile(project_);

  RunResult r = run({"project", "dump", project_, "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Reset to a normal section on loading, with the one notice; the file is only read.
  EXPECT_EQ(r.err, "notice 202: 1\n");
  EXPECT_EQ(readFile(project_), before);
  const json j = json::parse(r.out);
  EXPECT_EQ(j["header"]["changeState"], 2);
  const json& s = j["divisions"][0]["sections"];
  ASSERT_EQ(s.size(), 4u);
  struct Expected {
    unsigned first, second, base, parent, target;
  };
  // The older version names entry 1 as its successor, and the two linked versions share base code
  // 1. The other two sections have no successors and no base.
  const std::vector<Expected> expected{
      {1, 0, 1, kUnassigned, kUnassigned},
      {0, 0, 1, kUnassigned, kUnassigned},
      {0, 0, kUnassigned, kUnassigned, kUnassigned},
      {0, 0, kUnassigned, kUnassigned, kUnassigned},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i]["successors"], json::array({expected[i].first, expected[i].second}));
    EXPECT_EQ(s[i]["baseCode"], expected[i].base);
    EXPECT_EQ(s[i]["parentCode"], expected[i].parent);
    EXPECT_EQ(s[i]["linkTarget"], expected[i].target);
    // The position is 0 for all four, linked or not, so it says nothing by itself. Bit 15 of the
    // link word, checked below for the newer version, is what marks a link.
    EXPECT_EQ(s[i]["linkPosition"], 0);
  }
  EXPECT_EQ(s[1]["linkWord"], 0x8000);
  // The file still holds the 5 patched in above; the dump shows the state after loading. That
  // reset in memory goes with the change state of 2, while a project that needed none shows 0.
  EXPECT_EQ(s[3]["state"], 4);

  // An untouched project is unchanged after loading.
  fs::remove(project_);
  ok({"project", "new", project_});
  add("01 10 00", "Only");
  EXPECT_EQ(dumpJson()["header"]["changeState"], 0);
  RunResult listing = ok({"project", "dump", project_});
  EXPECT_NE(listing.out.find("change state    0"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("successors 0,0  base 4095  parent 4095  link target 4095"), std::string::npos)
      << listing.out;
}

// The settings start-up of `prefs` over a home of the test's own: the variables are set
// in this process, whose environment the tool inherits.
class ZeqtoolPrefsTest : public ZeqtoolTest {
 protected:
  // The base runs first, as the sandbox is laid out inside the same scratch folder the project
  // path uses.
  void SetUp() override {
    ZeqtoolTest::SetUp();
    sandbox_ = std::make_unique<zeqtool_test::SettingsSandbox>(dir_);
  }
  // The sandbox is released before the base's clean-up, while the scratch folder it was built on
  // still exists.
  void TearDown() override {
    sandbox_.reset();
    ZeqtoolTest::TearDown();
  }
  // Lies under the sandbox's home. Nothing creates it beforehand, so a test that stores values
  // first has to make the folders.
  fs::path userRegistry() { return dir_ / "home/.config/VXO/ZEQ-Edit Varnel/registry"; }
  std::unique_ptr<zeqtool_test::SettingsSandbox> sandbox_;
};

TEST_F(ZeqtoolPrefsTest, AFreshHomeShowsTheDefaultsSilentlyAndWritesNothing) {
  json j = json::parse(ok({"prefs", "dump", "--json"}).out);
  ASSERT_TRUE(j["preferences"].is_array());
  // The loop would pass without ever meeting the field, so the flag makes sure it was listed.
  bool sawLanguage = false;
  for (const auto& f : j["preferences"]) {
    EXPECT_EQ(f["source"], "default") << f.dump();
    if (f["field"] == "interfaceLanguage") {
      sawLanguage = true;
      EXPECT_EQ(f["registry"], "UILanguage");
      EXPECT_EQ(f["value"], 0);
    }
    if (f["field"] == "treeShowsProjectRoot") {
      // A preference with no stored name in the registry shows null there, not an empty string.
      EXPECT_TRUE(f["registry"].is_null());
    }
  }
  EXPECT_TRUE(sawLanguage);
  EXPECT_EQ(j["environment"]["windowsClass"], 4);
  // Reading the settings must not create even the folder they would be kept in.
  EXPECT_FALSE(fs::exists(dir_ / "home/.config"));
}

TEST_F(ZeqtoolPrefsTest, StoredValuesShowWhereTheyCameFrom) {
  fs::create_directories(userRegistry().parent_path());
  writeFile(userRegistry(),
            "[Settings]\n\"EditOpenWindowsFull\"=dword:00000000\n\"OpenProjectWithSavedProperties\"=dword:00000002\n");
  fs::create_directories(dir_ / "etc/VXO/ZEQ-Edit Varnel");
  writeFile(dir_ / "etc/VXO/ZEQ-Edit Varnel/registry", "[Settings]\n\"DefaultViewLanguage\"=dword:00000001\n");
  const std::string before = readFile(userRegistry());
  json j = json::parse(ok({"prefs", "dump", "--json"}).out);
  // Indexed by field name so that the checks do not depend on the order of the list. A missing
  // field yields a null value, which fails its check without throwing.
  std::map<std::string, json> byField;
  for (const auto& f : j["preferences"]) byField[f["field"].get<std::string>()] = f;
  EXPECT_EQ(byField["EditOpenWindowsFull"]["value"], 0);
  EXPECT_EQ(byField["EditOpenWindowsFull"]["source"], "per-user");
  EXPECT_EQ(byField["DefaultViewLanguage"]["source"], "machine-wide");
  EXPECT_EQ(readFile(userRegistry()), before);

  // Saved properties 2 ("Settings\Project"): a stored margin reaches the new project.
  fs::path reg = userRegistry();
  // Appended to the values already stored, because OpenProjectWithSavedProperties = 2 is what
  // makes the tool read this section. The doubled backslash is a single one in the file.
  writeFile(reg, readFile(reg) + "\n[Settings\\Project]\n\"ProjectBM\"=\"030,025,025,025\"\n");
  json d = json::parse(ok({"prefs", "defaults", "--json"}).out);
  EXPECT_EQ(d["source"], "Settings\\Project");
  // Only the margin was stored, so the title still comes from the defaults.
  EXPECT_EQ(d["title"], "NewProject");
  bool sawMargins = false;
  for (const auto& c : d["columns"]) {
    if (c["column"] == "ProjectBM") {
      sawMargins = true;
      EXPECT_EQ(c["value"], "030,025,025,025");
      EXPECT_EQ(c["from"], "source");
    }
  }
  EXPECT_TRUE(sawMargins);
}

TEST_F(ZeqtoolPrefsTest, AnUnreachableDataSourceShowsItsDiagnosticAndTheFallback) {
  fs::create_directories(userRegistry().parent_path());
  writeFile(userRegistry(), "[Settings]\n\"OpenProjectWithSavedProperties\"=dword:00000003\n");
  // ok() also requires status 0 and an empty stderr, so failing to reach the data source is no
  // error of the command. It is reported only inside the JSON.
  json d = json::parse(ok({"prefs", "defaults", "--json"}).out);
  EXPECT_EQ(d["source"], "built-in");
  EXPECT_EQ(d["dataSource"]["reached"], false);
  EXPECT_EQ(d["dataSource"]["fallback"], "built-in");
  // Only the presence of a diagnostic is checked, not its wording.
  EXPECT_FALSE(d["dataSource"]["diagnostic"].get<std::string>().empty());
}

}  // namespace
