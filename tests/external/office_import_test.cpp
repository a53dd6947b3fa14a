// A Word document imported as a section through the LibreOffice converter module:
// LibreOffice makes a .doc from a small RTF document with a page header, the import
// detects it as a compound file, converts it once through the module and builds the
// section from the RTF. Skipped where LibreOffice is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/converters/converter_module.hpp"
#include "store/workspace_calls.hpp"
#include "text/doc_convert.hpp"
#include "text/doc_import.hpp"
#include "text/doc_types.hpp"
#include "text/element_kind.hpp"
#include "text/structure_list.hpp"
#include "tests/external/office_support.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;

using office_test::kSoffice;

class SilentNotices final : public UserNotices {
 public:
  void information(int id, const std::vector<std::string>&) override { ids.push_back(id); }
  void warning(const std::string& text, const std::string&, NoticeIcon) override { texts.push_back(text); }
  void fileError(const std::string& path, int) override { texts.push_back(path); }
  std::vector<int> ids;
  std::vector<std::string> texts;
};

class OfficeImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kSoffice, X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed (" << kSoffice << " is missing)";
  }

  testing_support::ScratchDir scratch_{"zeq-office-import"};
  std::string folder_ = scratch_.path();
};

TEST_F(OfficeImportTest, AWordDocumentBecomesASectionWithItsHeaderAndElements) {
  const std::string doc = office_test::makeWordDocument(folder_, "import_section");
  ASSERT_TRUE(fs::exists(doc));

  converters::ConverterLoader loader({ZEQ_CONVERTER_DIR});
  LoaderConverterCatalog catalog(loader);
  const DocTypeDetection detected = detectDocType(doc, catalog);
  EXPECT_TRUE(detected.type == doc_type::kWordSummary || detected.type == doc_type::kWord632Summary ||
              detected.type == doc_type::kWord)
      << detected.type;

  DocTypeTable types;
  SilentNotices notices;
  CDocConvert::Services services;
  services.loader = &loader;
  services.types = &types;
  services.notices = &notices;
  const SectionImport section = importDocumentAsSection(doc, "", services);
  ASSERT_EQ(section.rc, 0);
  EXPECT_EQ(section.sectionNumber, "03100");

  // The document's page header is the section header behind its identification line.
  EXPECT_TRUE(section.text.starts_with(std::string("\0A-ZEQ03100++\r\n", 15))) << section.text.substr(0, 40);
  for (const char* line : {"MASTER GUIDE SPEC", "Concrete Forming", "Section 03100", "Page  1"})
    EXPECT_NE(section.text.find(line), std::string::npos) << line;

  DocExportMeta reread(kStandardFormat);
  reread.setRange(section.text.data(), static_cast<int>(section.text.size()));
  ASSERT_EQ(reread.collectElements(0), 1);
  std::vector<std::pair<int, std::string>> body;
  for (const DocMeta& e : *reread.elements)
    if (e.code == element_code::kPartLine || e.code == element_code::kParagraphTitle || e.code == 1 ||
        e.code == element_code::kNote)
      body.emplace_back(e.code, e.numberText + "|" + e.text);
  const std::vector<std::pair<int, std::string>> expected = {
      {element_code::kPartLine, "1|PART 1 - GENERAL"},
      {element_code::kParagraphTitle, "1.1|RELATED<br>REQUIREMENTS"},
      {1, ".1|Section 03200 - Concrete Reinforcing."},
      {element_code::kNote, "|SPEC NOTE: Delete what the project does not need."},
  };
  EXPECT_EQ(body, expected);
}

}  // namespace
}  // namespace zeq
