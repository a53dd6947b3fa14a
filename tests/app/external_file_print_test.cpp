// How an external-file section's file is printed: by what its bytes are, a PDF or plain
// text to lp as it is, a document LibreOffice reads through LibreOffice first, anything else
// not at all; and what lp is given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/section_commands/external_file_print.hpp"
#include "platform/shell/shell.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using namespace std::string_literals;

TEST(ExternalFilePrint, TheRouteFollowsWhatTheFileIs) {
  // The route is read from the file's contents, so two pairs carry one kind of bytes under
  // different names: %PDF goes to the printer as a.pdf and as a.doc, and {\rtf1 goes to
  // LibreOffice as a.rtf and as a.txt.
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    ExternalPrintRoute route;
  };
  // Split literals such as "\x7F" "ELF" stop the hex escape before letters that are hex digits
  // themselves, and the s suffix keeps the zero bytes that would end a plain C string.
  const Case cases[] = {
      {"a PDF", "a.pdf", "%PDF-1.4\n%\xE2\xE3\n1 0 obj\n", ExternalPrintRoute::printer},
      {"a PDF whatever its name", "a.doc", "%PDF-1.7\n", ExternalPrintRoute::printer},
      {"plain text", "a.txt", "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n\f", ExternalPrintRoute::printer},
      {"text in code page 437", "a.mas",
       "R\x90" "DACTEUR: texte.\r\n", ExternalPrintRoute::printer},
      {"RTF", "a.rtf", "{\\rtf1\\ansi Quartz}", ExternalPrintRoute::office},
      {"RTF under another name", "a.txt", "{\\rtf1\\ansi Quartz}", ExternalPrintRoute::office},
      {"a Word 97 document", "a.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(8, '\0'),
       ExternalPrintRoute::office},
      {"OpenDocument or Office Open XML", "a.docx", "PK\x03\x04\x14\0\0\0"s, ExternalPrintRoute::office},
      {"WordPerfect", "a.wpd", "\xFFWPC\x10\0\0\0"s, ExternalPrintRoute::office},
      {"Write", "a.wri", "\x31\xBE\0\0\0\xAB\0\0"s, ExternalPrintRoute::office},
      {"HTML is printed as its page", "a.HTML", "<html><body>Quartz</body></html>", ExternalPrintRoute::office},
      {"a program", "a.bin",
       "\x7F" "ELF\x02\x01\x01\0\0\0\0\0"s, ExternalPrintRoute::unknown},
      {"an image", "a.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, ExternalPrintRoute::unknown},
  };
  testing_support::ScratchDir dir;
  for (const Case& c : cases) {
    // a.txt and a.doc each stand in two cases, so a write has to replace the file left by the
    // earlier one before its route is asked for.
    const std::string path = dir / c.file;
    testing_support::writeFile(path, c.bytes);
    EXPECT_EQ(externalPrintRouteOf(path), c.route) << c.name;
  }
  // A file that is not there has no contents to judge, and its .pdf ending does not make up for
  // that.
  EXPECT_EQ(externalPrintRouteOf(dir / "missing.pdf"), ExternalPrintRoute::unknown);
}

TEST(ExternalFilePrint, LpGetsThePrinterAndThePathAfterTheOptions) {
  ExternalPrintOptions options;
  // The -- ends the options, so lp takes what follows as a file name.
  EXPECT_EQ(externalPrintArguments(options, "/p/-x.pdf"), (std::vector<std::string>{"--", "/p/-x.pdf"}));
  options.destination = "Office_Laser";
  EXPECT_EQ(externalPrintArguments(options, "/p/x.pdf"),
            (std::vector<std::string>{"-d", "Office_Laser", "--", "/p/x.pdf"}));
  // -oraw would read as an option of lp; it is dropped together with its -d, and the path alone
  // remains, as with no destination at all.
  options.destination = "-oraw";
  EXPECT_EQ(externalPrintArguments(options, "/p/x.pdf"), (std::vector<std::string>{"--", "/p/x.pdf"}));
}

// Stands in for the shell: run keeps each program with its arguments and answers with result, so
// an empty runs proves that neither LibreOffice nor lp was started through it.
struct LpShell final : shell::Shell {
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool,
                       const std::string&) override {
    runs.push_back({program, args});
    return result;
  }
  int execute(const std::string&, const std::string&, const std::string&, const std::string&) override { return 0; }
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  shell::RunResult result{};
};

TEST(ExternalFilePrint, AFileNeitherTakesIsNotHandedOverAndSaysWhy) {
  testing_support::ScratchDir dir;
  const std::string image = dir / "plan.png";
  testing_support::writeFile(image, "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s);
  LpShell shell;
  std::string message;
  EXPECT_FALSE(printExternalFile(shell, image, {}, message));
  EXPECT_NE(message.find("plan.png"), std::string::npos) << message;
  EXPECT_TRUE(shell.runs.empty());

  // LibreOffice missing: told, nothing printed.
  const std::string rtf = dir / "section.rtf";
  testing_support::writeFile(rtf, "{\\rtf1\\ansi Quartz}");
  ExternalPrintOptions options;
  // A path that does not exist makes the outcome the same whether or not LibreOffice is installed
  // on the machine. RTF takes the office route, and without the conversion there is nothing to
  // hand to lp.
  options.soffice = dir / "no-soffice";
  EXPECT_FALSE(printExternalFile(shell, rtf, options, message));
  EXPECT_NE(message.find("LibreOffice"), std::string::npos) << message;
  EXPECT_TRUE(shell.runs.empty());
}

}  // namespace
}  // namespace zeq::ui
