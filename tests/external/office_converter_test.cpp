// The LibreOffice converter module end to end: LibreOffice makes a .doc from a small RTF
// document with a page header, and the module, loaded from the build's converter folder
// and driven by the conversion worker, gives RTF that holds the document's words.
// Skipped where LibreOffice is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/converters/conversion_worker.hpp"
#include "platform/converters/converter_module.hpp"
#include "tests/external/office_support.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::converters {
namespace {

namespace fs = std::filesystem;

using office_test::kSoffice;

// A private folder for the test; it also serves as the module's TMPDIR, so that anything
// the module leaves behind shows.
class OfficeConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kSoffice, X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed (" << kSoffice << " is missing)";
    tmp_ = folder_ + "/tmp";
    fs::create_directory(tmp_);
    ASSERT_EQ(::setenv("TMPDIR", tmp_.c_str(), 1), 0);
    document_ = makeDocument();
  }

  // The fixture converted to .doc by LibreOffice, renamed so that its name would read as
  // an option if it were ever passed on as given.
  std::string makeDocument() {
    const std::string made = office_test::makeWordDocument(folder_, "header_words");
    const std::string doc = folder_ + "/-x letter.doc";
    std::error_code ec;
    fs::rename(made, doc, ec);
    EXPECT_FALSE(ec) << "LibreOffice made no .doc: " << ec.message();
    return doc;
  }

  std::unique_ptr<ConverterModule> loadModule() {
    ConverterLoader loader({ZEQ_CONVERTER_DIR});
    auto module = loader.load("MSWRD832.WPC");
    EXPECT_NE(module, nullptr) << "no module in " << ZEQ_CONVERTER_DIR;
    return module;
  }

  testing_support::ScratchDir scratch_{"zeq-office-ext"};
  std::string folder_ = scratch_.path();
  std::string tmp_;
  testing_support::EnvGuard env_{"TMPDIR"};
  std::string document_;
};

TEST_F(OfficeConverterTest, ReadsWordAndRtfDocumentsAsRtfWithTheirWords) {
  auto module = loadModule();
  ASSERT_NE(module, nullptr);
  // An RTF document goes through LibreOffice too; its private copy and the RTF that comes
  // back must not be the same file.
  const std::string rtfDocument = folder_ + "/-y notes.rtf";
  fs::copy_file(fs::path(ZEQ_FIXTURES_DIR) / "office" / "header_words.rtf", rtfDocument);

  for (const std::string& document : {document_, rtfDocument}) {
    SCOPED_TRACE(document);
    EXPECT_EQ(module->acceptsFile(document), 1);
    ConversionWorker worker;
    ASSERT_EQ(worker.start(*module, document, Direction::Forward), 0);
    std::string rtf;
    char buffer[1000];
    long n = 0;
    while ((n = worker.read(buffer, sizeof buffer)) > 0) rtf.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(worker.finish(), 0);

    EXPECT_TRUE(rtf.starts_with("{\\rtf")) << rtf.substr(0, 40);
    for (const char* words : {"Heading of the sample section", "PART 1 Quartz lantern meadow", "Velvet harbour"})
      EXPECT_NE(rtf.find(words), std::string::npos) << words;
    EXPECT_NE(rtf.find("\\header"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(tmp_)) << "the module's private folder was left behind";
    EXPECT_TRUE(fs::exists(document));
  }
}

TEST_F(OfficeConverterTest, ACancelWhileLibreOfficeRunsStopsItAndCleansUp) {
  auto module = loadModule();
  ASSERT_NE(module, nullptr);
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module, document_, Direction::Forward), 0);
  // Cancelled at once: LibreOffice is still starting, and the module sees the cancel at
  // its next poll.
  worker.cancel();
  char buffer[100];
  EXPECT_LT(worker.read(buffer, sizeof buffer), 0);
  worker.finish();
  EXPECT_TRUE(fs::is_empty(tmp_)) << "the module's private folder was left behind";
}

}  // namespace
}  // namespace zeq::converters
