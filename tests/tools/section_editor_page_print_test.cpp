// The pages as printed: the PDF the page painter writes (read back with poppler: its page
// count, the header and page number of every page, searchable text), the preview's image
// of a page, and the hand-over to the print program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/libreoffice.hpp"
#include "tests/support/scratch.hpp"
#include "tools/section_editor/page_painter.hpp"
#include "tools/section_editor/page_print.hpp"

// Cairo's font selection goes through fontconfig, which keeps what it loaded for the life
// of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zeq::section_editor {
namespace {

using namespace std::string_literals;

const std::string kDemo = ZEQ_DEMO_SOURCE_DIR "/";

// The demonstration section 01 10 00's header and `n` numbered lines, some of them bold.
std::string sectionOf(int n) {
  const std::string bytes = testing_support::readFile(kDemo + "011000.mas");
  std::string out = bytes.substr(0, bytes.rfind('\n', bytes.find("PART 1")) + 1);
  for (int i = 1; i <= n; ++i) {
    const std::string text = "Line " + std::to_string(i) + " of the section";
    out += '\x01' + text + "\r\n";
    if (i % 10 == 0) out += "A" + std::string(text.size(), '*') + "\r\n";
  }
  return out;
}

std::vector<std::vector<std::string>> pagesOfPdf(const std::string& pdf) {
  std::string error;
  const std::string text = testing_support::pdfLayoutText(pdf, error);
  EXPECT_TRUE(error.empty()) << error;
  std::vector<std::vector<std::string>> pages(1);
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.back() = testing_support::squeezedLines(page);
      pages.emplace_back();
      page.clear();
    } else {
      page += c;
    }
  }
  if (!page.empty()) pages.back() = testing_support::squeezedLines(page);
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

bool holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(PagePrint, APdfOfEveryPageHoldsTheHeaderAndPageNumberAsText) {
  const SectionText text = SectionText::parse(sectionOf(170));
  const PageFormat format = pageFormatOf(text, {}, "25 25 25 25", "660");
  const std::vector<LaidOutPage> pages = layOutPages(text, format);
  ASSERT_EQ(pages.size(), 4u);
  testing_support::ScratchDir dir;
  struct Case {
    int first, last;
  };
  for (const Case c : {Case{1, 4}, Case{2, 3}}) {
    const std::string pdf = dir / ("pages-" + std::to_string(c.first) + ".pdf");
    std::string error;
    ASSERT_TRUE(writePagesPdf(pages, format, c.first, c.last, "01 10 00", pdf, error)) << error;
    const std::vector<std::vector<std::string>> read = pagesOfPdf(pdf);
    ASSERT_EQ(static_cast<int>(read.size()), c.last - c.first + 1);
    for (int n = c.first; n <= c.last; ++n) {
      const std::vector<std::string>& lines = read[static_cast<std::size_t>(n - c.first)];
      EXPECT_TRUE(holds(lines, "Section 01 10 00")) << "page " << n;
      EXPECT_TRUE(holds(lines, "Page " + std::to_string(n))) << "page " << n;
      EXPECT_TRUE(holds(lines, "MASTER GUIDE SPEC")) << "page " << n;
    }
    // Every line of text is there, once, on the pages it was laid out on.
    for (int n = c.first; n <= c.last; ++n) {
      for (const std::string& row : pages[static_cast<std::size_t>(n - 1)].plainRows()) {
        if (row.find("Line ") == std::string::npos) continue;
        EXPECT_TRUE(holds(read[static_cast<std::size_t>(n - c.first)], row.substr(row.find("Line "))))
            << row << " on page " << n;
      }
    }
  }
}

TEST(PagePrint, ARangeWithoutPagesWritesNoPdf) {
  const SectionText text = SectionText::parse(sectionOf(3));
  const PageFormat format = pageFormatOf(text, {}, "", "");
  testing_support::ScratchDir dir;
  std::string error;
  EXPECT_FALSE(writePagesPdf(layOutPages(text, format), format, 2, 2, "", dir / "none.pdf", error));
  EXPECT_FALSE(error.empty());
}

// Bold is drawn heavier than plain, an underline as a rule under its run.
TEST(PagePrint, ThePreviewsImageShowsBoldAndUnderline) {
  const std::string text = "MMMMMMMMMM";
  const auto inkOf = [&](char mark) {
    const SectionText section = SectionText::parse("\0"s + text + "\r\n@" + std::string(text.size(), mark) + "\r\n");
    const PageFormat format = pageFormatOf(section, {}, "", "");
    const PageImage image = paintPageImage(layOutPages(section, format).at(0), format, 2.0);
    EXPECT_EQ(image.width, 1224);
    EXPECT_EQ(image.height, 1584);
    long ink = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y * image.stride + x * 4)];
        ink += 255 - p[0];
      }
    return ink;
  };
  const long plain = inkOf(' ');
  EXPECT_GT(plain, 0);
  EXPECT_GT(inkOf('*'), plain * 11 / 10);
  EXPECT_GT(inkOf('_'), plain);
}

TEST(PagePrint, LpIsGivenThePrinterAndTitleAndOtherProgramsTheFileOnly) {
  struct Case {
    const char* name;
    PrintJob job;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"lp with the chosen printer",
       {"lp", "Office_Laser", "01 10 00"},
       {"-d", "Office_Laser", "-t", "01 10 00", "-o", "media=Letter", "--", "/f.pdf"}},
      {"lp by its path, no printer chosen", {"/usr/bin/lp", "", ""}, {"-o", "media=Letter", "--", "/f.pdf"}},
      {"a printer name that reads as an option is not passed",
       {"lp", "-oraw", "t"},
       {"-t", "t", "-o", "media=Letter", "--", "/f.pdf"}},
      {"a name with a blank is no queue", {"lp", "a b", ""}, {"-o", "media=Letter", "--", "/f.pdf"}},
      {"a recording program", {"/tmp/print.sh", "Office_Laser", "t"}, {"--", "/f.pdf"}},
  };
  for (const Case& c : cases) EXPECT_EQ(printArguments(c.job, "/f.pdf"), c.args) << c.name;
}

// A shell that records each run and what the file it was given held then.
class RecordingShell final : public shell::Shell {
 public:
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                       const std::string&) override {
    calls.push_back({program, args, wait, args.empty() ? "" : testing_support::readFile(args.back())});
    return result;
  }
  int execute(const std::string&, const std::string&, const std::string&, const std::string&) override { return 0; }

  struct Call {
    std::string program;
    std::vector<std::string> args;
    bool waited;
    std::string fileBytes;
  };
  std::vector<Call> calls;
  shell::RunResult result{};
};

TEST(PagePrint, HandsAPrivatePdfToTheProgramAndRemovesIt) {
  testing_support::ScratchDir runtime;
  testing_support::EnvGuard env({"XDG_RUNTIME_DIR"});
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const SectionText text = SectionText::parse(sectionOf(60));
  const PageFormat format = pageFormatOf(text, {}, "", "");
  const std::vector<LaidOutPage> pages = layOutPages(text, format);
  struct Case {
    const char* name;
    shell::RunResult result;
    int first, last;
    bool ok;
    std::size_t calls;
  };
  const Case cases[] = {
      {"printed", {}, 0, 0, true, 1},
      {"the program fails", {0, 1, 0}, 0, 0, false, 1},
      {"the program cannot start", {2, 0, 0}, 0, 0, false, 1},
      {"a range past the end prints nothing", {}, 5, 999, true, 0},
  };
  for (const Case& c : cases) {
    RecordingShell shell;
    shell.result = c.result;
    std::string error;
    EXPECT_EQ(printPages(shell, {"lp", "Q", "t"}, pages, format, c.first, c.last, error), c.ok) << c.name;
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
    ASSERT_EQ(shell.calls.size(), c.calls) << c.name;
    if (c.calls == 0) continue;
    const auto& call = shell.calls[0];
    EXPECT_TRUE(call.waited) << c.name;
    EXPECT_EQ(call.fileBytes.substr(0, 5), "%PDF-") << c.name;
    EXPECT_EQ(call.args.back().find(runtime.path()), 0u) << call.args.back();
    EXPECT_FALSE(testing_support::exists(call.args.back())) << c.name << ": the file stays";
  }
}

}  // namespace
}  // namespace zeq::section_editor
