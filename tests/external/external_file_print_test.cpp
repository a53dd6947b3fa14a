// An external-file section's document printed as the program prints it: LibreOffice
// headless makes it a PDF (a profile of its own, in a private folder of the print), and lp
// gets that PDF, whose text is the document's; the folder is gone afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/section_commands/external_file_print.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "tests/external/office_support.hpp"
#include "tests/support/files.hpp"
#include "tests/support/libreoffice.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;

// lp as the print sees it: each file it is given is copied aside before the print ends.
struct KeepingLp final : shell::Shell {
  explicit KeepingLp(std::string folder) : folder_(std::move(folder)) {}
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool,
                       const std::string&) override {
    calls.push_back(args);
    if (program == "lp" && !args.empty()) {
      const std::string kept = folder_ + "/kept-" + std::to_string(calls.size()) + ".pdf";
      fs::copy_file(args.back(), kept);
      printed.push_back(kept);
    }
    return {};
  }
  int execute(const std::string&, const std::string&, const std::string&, const std::string&) override { return 0; }
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> printed;

 private:
  std::string folder_;
};

TEST(ExternalFilePrintOffice, ADocumentIsMadeAPdfByLibreOfficeAndThatIsPrinted) {
  if (!fs::exists(office_test::kSoffice)) GTEST_SKIP() << "LibreOffice is not installed";
  testing_support::ScratchDir dir;
  testing_support::ScratchDir runtime;
  testing_support::EnvGuard env({"XDG_RUNTIME_DIR"});
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string rtf = dir / "section.rtf";
  fs::copy_file(fs::path(ZEQ_FIXTURES_DIR) / "office" / "header_words.rtf", rtf);
  KeepingLp lp(dir.path());
  std::string message;
  ASSERT_TRUE(printExternalFile(lp, rtf, {}, message)) << message;
  ASSERT_EQ(lp.printed.size(), 1u);
  EXPECT_EQ(lp.calls[0].front(), "--");
  std::string error;
  const std::string text = testing_support::pdfLayoutText(lp.printed[0], error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_NE(text.find("Quartz lantern meadow"), std::string::npos) << text;
  // The print's folder, LibreOffice's profile and the PDF with it, is gone.
  std::string folder;
  ASSERT_EQ(files::privateTempFolder(folder), 0);
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_NE(e.path().filename().string().rfind("zxqprint-", 0), 0u) << e.path();
}

}  // namespace
}  // namespace zeq::ui
