// The RTF writer's documents read back by LibreOffice: each is converted to UTF-8 text
// headless, and the section's words must come through, accented ones included; laid out
// as pages, the header's lines stay one line each and a list of contents is a table.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/libreoffice.hpp"
#include "tests/support/scratch.hpp"
#include "text/rtf_writer.hpp"

namespace {

namespace fs = std::filesystem;
using zeq::testing_support::readFile;
using zeq::testing_support::readFixture;
using zeq::testing_support::ScratchDir;
using zeq::testing_support::writeFile;

// The document as LibreOffice reads it, as UTF-8 text; empty with a failure on error.
std::string convertedText(const std::string& soffice, const std::string& rtf) {
  const ScratchDir folder("zeq-rtf-lo");
  const fs::path input = fs::path(folder.path()) / "section.rtf";
  writeFile(input, rtf);
  const std::string log = folder / "soffice.log";
  std::string error;
  const int status = zeq::testing_support::runWithTimeLimit(
      soffice,
      {"--headless", "--norestore", "-env:UserInstallation=file://" + folder / "profile", "--convert-to",
       "txt:Text (encoded):UTF8", "--outdir", folder.path(), input.string()},
      log, error);
  const fs::path output = fs::path(folder.path()) / "section.txt";
  if (status != 0 || !fs::exists(output)) {
    ADD_FAILURE() << "conversion failed (" << status << ") " << error << "\n" << readFile(log);
    return {};
  }
  return readFile(output);
}

std::string sampleSection() { return readFixture("sections/rtf_sample.mas"); }

class LibreOfficeRtf : public ::testing::TestWithParam<bool> {};

TEST_P(LibreOfficeRtf, SectionWordsComeThrough) {
  const std::string soffice = zeq::testing_support::findOnPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice (LibreOffice) is not on PATH: run scripts/setup to install it";

  const std::string section = sampleSection();
  ASSERT_FALSE(section.empty());
  zeq::WordExportOptions options;
  options.listNumbering = GetParam();
  std::vector<std::string> lines;
  ASSERT_TRUE(zeq::sectionTextToRtf(section, false, &options, lines));
  const std::string text = convertedText(soffice, zeq::joinRtfLines(lines));
  ASSERT_FALSE(text.empty());

  // From the header, PART lines, a title, items of levels 1, 2, 8 and 11, a note and a
  // text line; section text with braces and a backslash stays text.
  // clang-format off
  const char* words[] = {
      "GENERAL",  "SUMMARY", "Section includes", "caf\xc3\xa9",  "{braces}", "back\\slash",
      "second line of the item", "Sub item with b\xc3\xa9ton", "SPEC NOTE: Edit to suit.",
      "Plain text line at 50\xc2\xb0", "PRODUCTS", "MATERIALS", "Primer: r\xc3\xa9sistant.",
      "Deep item of level eight.", "Deepest item of level eleven.", "END OF SECTION",
  };
  // clang-format on
  for (const char* w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n---\n" << text;
}

INSTANTIATE_TEST_SUITE_P(ListNumbering, LibreOfficeRtf, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "WithList" : "WithoutList"; });

// One line of 72 columns: a left part at column 1, a middle at 27 and a right part that
// ends in column 72.
std::string headerLine(const std::string& left, const std::string& middle, const std::string& right, int width = 72) {
  std::string line = left;
  line.resize(26, ' ');
  line += middle;
  line.resize(static_cast<std::size_t>(width) - right.size(), ' ');
  return line + right;
}

std::string textLine(const std::string& text, char control = '\0') { return std::string(1, control) + text + "\r\n"; }

// The format line, a header of three lines of `width` columns and a body.
std::string sectionWithHeader(int width, const std::string& body) {
  return textLine("\x03 ") + textLine(headerLine("MASTER PROJECT", "SUMMARY OF WORK", "Section 01 10 00", width)) +
         textLine(headerLine("SPECIFICATION TEXTS", "", "Page 1", width)) +
         textLine(headerLine("ZEQ EDITION 1", "", "2026/12/15", width)) + textLine("") + body;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

TEST(LibreOfficeLayout, HeaderLinesStayWholeAndAListOfContentsIsATable) {
  const std::string soffice = zeq::testing_support::findOnPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice (LibreOffice) is not on PATH: run scripts/setup to install it";
  if (zeq::testing_support::findOnPath("pdftotext").empty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not on PATH: run scripts/setup to install it";

  const std::string body = textLine("PART 1 - GENERAL") + textLine("") + textLine("$LIST 1") +
                           textLine(blanks(21) + ".1   Work of this section.") + textLine("$LISTEND 1");
  const std::string list = textLine("$TABLE") + textLine("$COLS 12 R68") +
                           textLine("Section    Title" + blanks(51) + "Pages") +
                           textLine("_______    _____" + blanks(51) + "_____", '@') + textLine("") + textLine("$COLS") +
                           textLine("Division 01 - General Requirements") + textLine("$COLS 12 R69") +
                           textLine("01 11 00   Summary of Work" + blanks(43) + " 2") +
                           textLine("01 31 00   Project Management and Coordination for the Whole Work") +
                           textLine(blanks(11) + "of the Contract" + blanks(43) + "14") + textLine("$END");
  struct Case {
    const char* name;
    int points;  // the project's size; 0 none
    int columns;
    std::string text;
    std::vector<std::string> lines;  // lines of the laid-out pages, blanks squeezed
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"no_size", 0, 72, sectionWithHeader(72, body),
       {"MASTER PROJECT SUMMARY OF WORK Section 01 10 00", "SPECIFICATION TEXTS Page 1", "ZEQ EDITION 1 2026/12/15"}},
      {"eleven_points", 11, 72, sectionWithHeader(72, body),
       {"MASTER PROJECT SUMMARY OF WORK Section 01 10 00", "SPECIFICATION TEXTS Page 1"}},
      {"fourteen_points", 14, 72, sectionWithHeader(72, body), {"MASTER PROJECT SUMMARY OF WORK Section 01 10 00"}},
      {"wide_layout", 11, 96, sectionWithHeader(96, body), {"MASTER PROJECT SUMMARY OF WORK Section 01 10 00"}},
      {"list_of_contents", 11, 72, sectionWithHeader(72, list),
       {"Section Title Pages", "Division 01 - General Requirements", "01 11 00 Summary of Work 2",
        "01 31 00 Project Management and Coordination for the Whole Work", "of the Contract 14"}},
  };
  // clang-format on
  const ScratchDir folder("zeq-rtf-layout");
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    zeq::WordExportOptions options;
    options.headerPointSize = c.points;
    options.headerColumns = c.columns;
    std::vector<std::string> lines;
    ASSERT_TRUE(zeq::sectionTextToRtf(c.text, false, &options, lines)) << c.name;
    const std::string path = folder / (std::string(c.name) + ".rtf");
    writeFile(path, zeq::joinRtfLines(lines));
    documents.push_back(path);
  }
  const std::string pdfs = folder / "pdf";
  fs::create_directories(pdfs);
  const std::string failure =
      zeq::testing_support::convertWithLibreOffice(soffice, documents, "pdf", pdfs, folder / "profile");
  ASSERT_EQ(failure, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::string text = zeq::testing_support::pdfLayoutText(pdfs + "/" + c.name + ".pdf", error);
    ASSERT_FALSE(text.empty()) << error;
    const std::vector<std::string> lines = zeq::testing_support::squeezedLines(text);
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(lines, line)) << line << "\n---\n" << text;
    EXPECT_EQ(text.find('$'), std::string::npos) << text;
    // The list markers go; the item between them stays.
    EXPECT_EQ(text.find("Work of this section.") != std::string::npos, c.name != std::string("list_of_contents"));
  }
}

}  // namespace
