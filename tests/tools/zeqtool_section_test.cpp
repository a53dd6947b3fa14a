// zeqtool section meta and section compare over small native sections.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/text/rtf_check.hpp"
#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeqtool_test::RunResult;

// Runs zeqtool's section commands on small .mas files and checks the exit status, the standard
// output and the standard error. The tests go through run, which passes the arguments and a
// scratch folder to the shared runner; runJson builds on it, adds --json and parses the answer.
// Fixtures are read where they stand, while edited copies and output files go to the scratch
// folder. Expected kinds, numbers and texts are written out in the tests, so a change to
// tool_base.mas has to be followed through several of them.
fs::path sectionFixture(const std::string& name) { return fs::path(ZEQ_FIXTURES_DIR) / "sections" / name; }

class SectionToolTest : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }
  // Takes the arguments by value because it adds --json to its own copy. It returns a value, so it
  // can use EXPECT but not ASSERT, which needs a void function; a failed run is recorded and the
  // caller still goes on with whatever was parsed.
  json runJson(std::vector<std::string> args) {
    args.push_back("--json");
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The false turns exceptions off: bad JSON gives a discarded value, which the next check
    // reports together with the raw output.
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
  }
  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from this one.
  zeq::testing_support::ScratchDir scratch_{"zeqtool-section"};
  fs::path dir_{scratch_.path()};
};

using zeqtool_section = SectionToolTest;

// Reduces the list to its kind numbers, so that one comparison checks both its length and its
// order.
std::vector<int> kindsOf(const json& elements) {
  std::vector<int> kinds;
  for (const auto& e : elements) kinds.push_back(e["kind"].get<int>());
  return kinds;
}

TEST_F(zeqtool_section, MetaShowsTheStructureList) {
  const json j = runJson({"section", "meta", sectionFixture("tool_base.mas").string()});
  EXPECT_EQ(j["format"], 0);
  EXPECT_EQ(j["language"], "en");
  EXPECT_EQ(j["formatLine"], true);
  // header, blank, PART 1, blank, title + item from one line, (blank, item) x 2, blank,
  // PART 2, blank, title + item, blank, item, blank, PART 3, blank, item, trailer
  EXPECT_EQ(kindsOf(j["elements"]),
            (std::vector<int>{16, 25, 22, 25, 21, 28, 25, 28, 25, 28, 25, 22, 25, 21, 28, 25, 28, 25, 22, 25, 28, 18}));
  // The indexes rest on the kind list above: place 2 is the first 22, place 4 the first 21 and
  // place 5 the first 28. A line added early in the fixture moves them all.
  const json& title = j["elements"][4];
  EXPECT_EQ(title["numberText"], "1.1");
  EXPECT_EQ(title["text"], "SUMMARY");
  EXPECT_EQ(title["layout"], 1);
  const json& item = j["elements"][5];
  EXPECT_EQ(item["numberText"], ".1");
  EXPECT_EQ(item["text"], "Section includes general requirements.");
  EXPECT_EQ(j["elements"][2]["numberText"], "1");
  EXPECT_EQ(j["elements"][2]["marks"], "******");
  EXPECT_EQ(
      j["elements"][0]["text"],
      "Demo project                              SECTION 01 11 00<br>" "GENERAL REQUIREMENTS                               PAGE 1");

  RunResult r = run({"section", "meta", sectionFixture("tool_base.mas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "format 0 (standard), language en");
  // The row opens with the element's place in the list, so this is the same PART as element 2 of
  // the JSON. The padding is part of the expected text.
  EXPECT_NE(r.out.find("   2 kind 22 code  -5 layout 0 number \"1\" gap 0 text \"PART 1  GENERAL\" marks \"******\""),
            std::string::npos)
      << r.out;
}

TEST_F(zeqtool_section, FormatAndLanguageComeFromTheFormatLine) {
  std::string text = zeqtool_test::readFile(sectionFixture("tool_base.mas"));
  struct Case {
    const char* name;
    std::string bytes;
    int format;
    const char* language;
    bool formatLine;
  };
  std::string french = text;
  // Byte 45 of the format line carries the language mark; this single byte turns the reported
  // language from en to fr.
  french[45] = '!';
  std::string alternate = text;
  // Fills bytes 6 to 16 for levels 1 to 11 with 32 plus five per level: level 1 stores 37 and
  // level 11 stores 87.
  for (int level = 1; level <= 11; ++level) alternate[5 + level] = static_cast<char>(32 + 5 * level);
  // The first CRLF ends the format line, so the text from two bytes further on is the same section
  // without one.
  const std::size_t body = text.find("\r\n") + 2;
  const std::vector<Case> cases{
      {"blank mark: English", text, 0, "en", true},
      {"'!' mark: French", french, 0, "fr", true},
      {"alternate stops", alternate, 1, "en", true},
      {"no format line", text.substr(body), 0, "en", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One path serves all the cases, so each write has to replace the bytes of the case before it.
    const fs::path p = dir_ / "s.mas";
    zeqtool_test::writeFile(p, c.bytes);
    const json j = runJson({"section", "meta", p.string()});
    EXPECT_EQ(j["format"], c.format);
    EXPECT_EQ(j["language"], c.language);
    EXPECT_EQ(j["formatLine"], c.formatLine);
    // The format line itself is never an element: the header's first line leads.
    EXPECT_EQ(j["elements"][0]["kind"], 16);
  }
}

TEST_F(zeqtool_section, CompareShowsTheMergedViewedList) {
  const json j = runJson({"section", "compare", sectionFixture("tool_base.mas").string(),
                          sectionFixture("tool_viewed.mas").string()});
  EXPECT_EQ(j["compared"], "by parts");
  int deleted = 0;
  int added = 0;
  // Each element falls into one of four groups: deleted, added, unpaired blank or paired. The last
  // branch takes whatever is left, so a state not listed there fails the test.
  for (const auto& e : j["elements"]) {
    const std::string state = e["state"];
    if (state == "Deleted") {
      EXPECT_TRUE(e["partner"].is_null());
      if (e["kind"] == 25) continue;  // the blank line after a deleted item goes with it
      ++deleted;
      EXPECT_EQ(e["text"], "Submittals are listed in the schedule.");
    } else if (state == "Added") {
      ++added;
      EXPECT_EQ(e["text"], "Protect stored materials from the weather.");
      EXPECT_TRUE(e["partner"].is_null());
    } else if (e["kind"] == 25 && state == "Undefined") {
      EXPECT_TRUE(e["partner"].is_null());  // a blank line next to an added item stays unpaired
    } else {
      EXPECT_TRUE(state == "StartMatch" || state == "EndMatch" || state == "Match") << e.dump();
      EXPECT_TRUE(e["partner"].is_number()) << e.dump();
    }
  }
  // The counts catch what the loop cannot: a list with no deleted and no added element would pass
  // every check inside it.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(added, 1);

  RunResult r =
      run({"section", "compare", sectionFixture("tool_base.mas").string(), sectionFixture("tool_viewed.mas").string()});
  ASSERT_EQ(r.status, 0) << r.err;  // differences are not an error
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "compared by parts");
  EXPECT_NE(r.out.find("Deleted    kind 28 partner    - number \".3\" text \"Submittals are listed in the schedule.\""),
            std::string::npos)
      << r.out;
}

// Every partner the compare shows is the place of the paired element in the base's own list,
// with elements left unpaired on both sides and in several parts, read either way round.
TEST_F(zeqtool_section, ComparePartnersAreTheirPlacesInTheBaseBothWays) {
  const std::string original = zeqtool_test::readFile(sectionFixture("tool_base.mas"));
  std::string edited = original;
  // ASSERT_NE leaves only the lambda when it fails: the test is marked as failed, but its body
  // goes on with the text unedited.
  const auto replace = [&edited](const std::string& from, const std::string& to) {
    const std::size_t at = edited.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    edited.replace(at, from.size(), to);
  };
  // Built by length because a literal holding a zero byte ends there when read as a C string, and
  // would add nothing to the text.
  const std::string c0(1, '\0');
  const std::string c1(1, '\1');
  // The edits remove an item, reword one and add two, with a blank line going along with each one
  // removed or added. Elements are thus left over on either side and the places after them shift,
  // so a partner counted in the wrong list would show up.
  replace(c1 + ".2 Related sections: 01 33 00.\r\n" + c0 + "\r\n", "");
  replace("Submittals are listed in the schedule.", "Submittals are listed in the new schedule.");
  replace(c1 + ".2 Store materials off the ground.\r\n",
          c1 + ".2 Store materials off the ground.\r\n" + c0 + "\r\n" + c1 + ".3 Keep the labels on.\r\n");
  edited += c0 + "\r\n" + c1 + ".2 Clean up at the end.\r\n";
  const std::string a = (dir_ / "a.mas").string();
  const std::string b = (dir_ / "b.mas").string();
  zeqtool_test::writeFile(a, original);
  zeqtool_test::writeFile(b, edited);

  for (const auto& [base, viewed] : {std::pair{a, b}, std::pair{b, a}}) {
    SCOPED_TRACE(base);
    // Copied into a value of its own: the object that runJson returns is gone at the end of this
    // statement, and a reference into it would dangle.
    const json baseList = runJson({"section", "meta", base})["elements"];
    const json merged = runJson({"section", "compare", base, viewed})["elements"];
    const RunResult text = run({"section", "compare", base, viewed});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> rows;
    // Splits at newlines and drops a tail that has none: "a\nb\n" gives "a", then "b", and the
    // search from position 4 ends the loop.
    for (std::size_t from = 0, end; (end = text.out.find('\n', from)) != std::string::npos; from = end + 1)
      rows.push_back(text.out.substr(from, end - from));
    // Has to hold before the loop below, which reads row i + 3 for element i without a check of
    // its own.
    ASSERT_EQ(rows.size(), merged.size() + 3);  // after the compare's and the two files' lines

    int paired = 0;
    int unpaired = 0;
    // One flag for each base element, so that a second element claiming the same partner is
    // caught.
    std::vector<bool> taken(baseList.size(), false);
    for (std::size_t i = 0; i < merged.size(); ++i) {
      const json& e = merged[i];
      SCOPED_TRACE(e.dump());
      const std::string& row = rows[i + 3];
      if (e["partner"].is_null()) {
        ++unpaired;
        EXPECT_NE(row.find(" partner    - "), std::string::npos) << row;
        continue;
      }
      ++paired;
      const int p = e["partner"];
      // Both bounds are asserted before p is used as an index; otherwise a wrong partner would
      // read outside the two lists.
      ASSERT_GE(p, 0);
      ASSERT_LT(static_cast<std::size_t>(p), baseList.size());
      EXPECT_FALSE(taken[static_cast<std::size_t>(p)]) << "two elements share a partner";
      taken[static_cast<std::size_t>(p)] = true;
      const json& partner = baseList[static_cast<std::size_t>(p)];
      EXPECT_EQ(partner["kind"], e["kind"]);
      const std::string partnerText = partner["text"];
      // Only the first line is compared when the base element has several. Without a break tag,
      // find gives npos and substr keeps the whole text.
      EXPECT_EQ(partnerText.substr(0, partnerText.find("<br>")), e["text"]);
      // The number is padded to four places, so 7 is preceded by three extra spaces. Even a
      // ten-digit partner needs just 21 bytes with the closing zero.
      char column[32];
      std::snprintf(column, sizeof column, " partner %4d ", p);
      EXPECT_NE(row.find(column), std::string::npos) << row;
    }
    // These floors keep the loop from passing on a list where hardly anything is paired or nothing
    // is left over.
    EXPECT_GT(paired, 10);
    EXPECT_GE(unpaired, 4);
  }
}

TEST_F(zeqtool_section, OneSideWithoutPartsIsComparedWhole) {
  // The file without PARTs is the base and the one with them is viewed; one such side is enough to
  // give up comparing by parts.
  const json j = runJson({"section", "compare", sectionFixture("tool_nopart.mas").string(),
                          sectionFixture("tool_base.mas").string()});
  EXPECT_EQ(j["compared"], "whole");
  EXPECT_EQ(j["base"]["language"], "fr");
  int added = 0;
  for (const auto& e : j["elements"])
    if (e["state"] == "Added") ++added;
  EXPECT_GT(added, 0);  // the PARTs and items the base lacks show as added
}

TEST_F(zeqtool_section, HtmlPageAloneAndComparedWithItsBase) {
  const std::string base = sectionFixture("tool_base.mas").string();
  const std::string viewed = sectionFixture("tool_viewed.mas").string();
  RunResult alone = run({"section", "html", viewed});
  ASSERT_EQ(alone.status, 0) << alone.err;
  // rfind with position 0 can match at the very start only, so this tests for a prefix without
  // searching the page.
  EXPECT_EQ(alone.out.rfind("<HTML><HEAD>\r\n<meta charset=\"utf-8\">\r\n", 0), 0U) << alone.out;
  EXPECT_EQ(alone.out.find("<strike>"), std::string::npos);  // nothing to compare with: no colours

  RunResult compared = run({"section", "html", viewed, "--base", base});
  ASSERT_EQ(compared.status, 0) << compared.err;
  // The marks have to open before the text they colour, so the test compares offsets:
  // strike-through for the deleted item, strong emphasis for the added one.
  const std::size_t deleted = compared.out.find("<strike><font color=\"#800080\">");
  ASSERT_NE(deleted, std::string::npos) << compared.out;
  EXPECT_LT(deleted, compared.out.find("Submittals are listed"));
  const std::size_t added = compared.out.find("<font color=\"#006600\"><strong><em>");
  ASSERT_NE(added, std::string::npos);
  EXPECT_LT(added, compared.out.find("Protect stored materials"));

  // --out writes the same bytes.
  const fs::path out = dir_ / "page.htm";
  RunResult written = run({"section", "html", viewed, "--base", base, "--out", out.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(written.out.empty());
  EXPECT_EQ(zeqtool_test::readFile(out), compared.out);
}

TEST_F(zeqtool_section, RtfDocumentPassesTheStructuralCheck) {
  for (const char* name : {"tool_base.mas", "rtf_sample.mas"}) {
    SCOPED_TRACE(name);
    RunResult r = run({"section", "rtf", sectionFixture(name).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty string is the checker's pass result, so a failure prints what it found.
    EXPECT_EQ(zeq::test_support::checkRtf(r.out), "");
    EXPECT_EQ(r.out.rfind("{\\rtf1", 0), 0U);
    EXPECT_NE(r.out.find("\\sect}\r\n"), std::string::npos);
  }
  // Without a format line the first line is the header's, and is not skipped.
  const std::string text = zeqtool_test::readFile(sectionFixture("tool_base.mas"));
  const fs::path bare = dir_ / "bare.mas";
  zeqtool_test::writeFile(bare, text.substr(text.find("\r\n") + 2));
  RunResult r = run({"section", "rtf", bare.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Demo project"), std::string::npos);
}

TEST_F(zeqtool_section, RewriteGivesCanonicalTextBackByteForByte) {
  const fs::path once = dir_ / "once.mas";
  const fs::path twice = dir_ / "twice.mas";
  for (const char* name : {"edit_title_item.mas", "edit_format_line.mas", "tool_base.mas"}) {
    SCOPED_TRACE(name);
    // The first rewrite may change the fixture's bytes; the second reads that result and has to
    // give it back exactly. This holds for fixtures that are not in the writer's form themselves.
    ASSERT_EQ(run({"section", "rewrite", sectionFixture(name).string(), "--out", once.string()}).status, 0);
    RunResult r = run({"section", "rewrite", once.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, zeqtool_test::readFile(once));
  }
  // A fixture already in the writer's form comes back unchanged.
  RunResult same = run({"section", "rewrite", sectionFixture("edit_title_item.mas").string()});
  EXPECT_EQ(same.out, zeqtool_test::readFile(sectionFixture("edit_title_item.mas")));
}

TEST_F(zeqtool_section, ErrorsAndBadUsage) {
  // Status 2 stands for a command line that is wrong in itself, 1 for a correct one whose file
  // cannot be used. An option is judged by its subcommand: --json works with meta but gives 2 with
  // html, and --base works with html but gives 2 with rtf.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const std::string base = sectionFixture("tool_base.mas").string();
  const fs::path empty = dir_ / "empty.mas";
  zeqtool_test::writeFile(empty, "");
  const std::vector<Case> cases{
      {"no subcommand", {"section"}, 2},
      {"unknown subcommand", {"section", "show", base}, 2},
      {"meta without file", {"section", "meta"}, 2},
      {"compare with one file", {"section", "compare", base}, 2},
      {"unknown option", {"section", "meta", base, "--xml"}, 2},
      {"missing file", {"section", "meta", (dir_ / "missing.mas").string()}, 1},
      {"html with --json", {"section", "html", base, "--json"}, 2},
      {"html --base without value", {"section", "html", base, "--base"}, 2},
      {"html with a missing base", {"section", "html", base, "--base", (dir_ / "missing.mas").string()}, 1},
      {"html into a missing folder", {"section", "html", base, "--out", (dir_ / "no/such/page.htm").string()}, 1},
      {"rtf with --base", {"section", "rtf", base, "--base", base}, 2},
      {"rewrite of an empty file", {"section", "rewrite", empty.string()}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
