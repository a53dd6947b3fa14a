// A structured section from its SGML through the readers of its text: the line-pair text
// that `sgml parse` lays out is what `section meta` cuts into paragraph titles, what
// `section compare` pairs title by title, and what `project uppercase-titles` rewrites.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/tools/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeqtool_test::RunResult;

// Two paragraphs opening with a sub-paragraph; both titles have a French twin.
std::string structuredSection(const std::string& secondTitle) {
  return "<!DOCTYPE zeq>\n"
         "<sect id=\"S033000\">\n"
         "<header><no>03 30 00</no>\n"
         "<title><eng>Cast-in-Place Concrete</eng><fr>B&eacute;ton coul&eacute; en place</fr></title></header>\n"
         "<sectcon>\n"
         "<aprvldt>2005-05-17</aprvldt>\n"
         "<general>\n"
         "<para><title><eng>Related</eng><fr>Connexes</fr></title>\n"
         "<SubPara><text><eng>Formwork.</eng><fr>Coffrages.</fr></text></SubPara>\n"
         "</para>\n"
         "<para><title><eng>" +
         secondTitle +
         "</eng><fr>NORMES</fr></title>\n"
         "<SubPara><text><eng>Concrete to the standards.</eng><fr>B&eacute;ton selon les normes.</fr></text></SubPara>\n"
         "</para>\n"
         "</general>\n"
         "</sectcon>\n"
         "</sect>\n";
}

// Paragraph titles (kind 21) of a structure list as "number title".
std::vector<std::string> titlesOf(const json& elements) {
  std::vector<std::string> titles;
  for (const json& e : elements)
    if (e["kind"] == 21) titles.push_back(e["numberText"].get<std::string>() + " " + e["text"].get<std::string>());
  return titles;
}

class ZeqtoolStructuredSection : public zeqtool_test::ProjectFixture {
 protected:
  ZeqtoolStructuredSection() : ProjectFixture("structured") {}

  // The section laid out by `sgml parse` into NAME.mas.
  std::string parsed(const std::string& name, const std::string& secondTitle, const std::string& language = "en") {
    const fs::path sgml = dir_ / (name + ".sgm");
    const fs::path out = dir_ / (name + ".mas");
    zeqtool_test::writeFile(sgml, structuredSection(secondTitle));
    ok({"sgml", "parse", sgml.string(), "--lang", language, "--out", out.string()});
    return out.string();
  }
  json okJson(std::vector<std::string> args) {
    args.push_back("--json");
    const RunResult r = ok(args);
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
  }
};

TEST_F(ZeqtoolStructuredSection, ParagraphTitlesReachMetaCompareAndUppercase) {
  const std::string base = parsed("base", "REFERENCES");
  const std::string renamed = parsed("renamed", "CITATIONS");
  const std::string french = parsed("french", "REFERENCES", "fr");

  // The titles stand in the margin of their paragraphs' first lines.
  EXPECT_EQ(titlesOf(okJson({"section", "meta", base})["elements"]),
            (std::vector<std::string>{"1.1 Related", "1.2 REFERENCES"}));
  EXPECT_EQ(titlesOf(okJson({"section", "meta", french})["elements"]),
            (std::vector<std::string>{"1.1 Connexes", "1.2 NORMES"}));

  // The renamed title is the one change the compare marks.
  const json compared = okJson({"section", "compare", base, renamed});
  std::vector<std::string> changed;
  for (const json& e : compared["elements"]) {
    const std::string state = e["state"];
    if (state == "Added" || state == "Deleted")
      changed.push_back(state + " " + e["numberText"].get<std::string>() + " " + e["text"].get<std::string>());
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"Deleted 1.2 REFERENCES", "Added 1.2 CITATIONS"}));

  ok({"project", "add", project_, "--number", "03 30 00", "--text", base});
  EXPECT_EQ(ok({"project", "uppercase-titles", project_}).out, "03 30 00 rc=0\n");
  const std::string text = ok({"project", "text", project_, "--number", "03 30 00"}).out;
  EXPECT_NE(text.find("1.1 RELATED"), std::string::npos) << text;
  EXPECT_EQ(text.find("Related"), std::string::npos) << text;
  EXPECT_NE(text.find(".1   Formwork."), std::string::npos) << "items keep their case";
}

}  // namespace
