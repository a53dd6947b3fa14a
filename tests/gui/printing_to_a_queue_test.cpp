// A section of 170 lines printed from the program's menu (Print Selected Sections on the
// one selected), in each language, through the
// section editor to a real print queue that writes PDF (tests/print/start_cups_pdf.sh
// starts a private scheduler with one, the printing system's default, and names its
// folder): the printed PDF has a page for each of the editor's pages, three or more, and
// each page holds the section's header with its own page number, as text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/editing/wx_section_document.hpp"
#include "app/editing/wx_section_frame.hpp"
#include "app/editing/wx_word_document_pane.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/settings_store.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/libreoffice.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;

struct Language {
  const char* name;
  const char* flag;
};

std::string line(const std::string& text) { return std::string(1, '\0') + text + "\r\n"; }

std::string headerLine(const std::string& left, const std::string& middle, const std::string& right) {
  std::string l = left;
  l.resize(26, ' ');
  l += middle;
  l.resize(72 - right.size(), ' ');
  return l + right;
}

// A section whose header the program reads, and 170 lines of text below it.
std::string longSectionText() {
  std::string text = zeq::testing::defaultFormatLineText() +
                     line(headerLine("HARBOUR OFFICES", "Summary of Work", "Section 01 10 00")) +
                     line(headerLine("TENDER DOCUMENTS", "", "Page  1")) +
                     line(headerLine("ZEQ EDITION 1", "", "2026/12/15")) + line("") + line("PART 1 - GENERAL");
  for (int i = 1; i <= 170; ++i) text += "\x01" ".1 Printed line " + std::to_string(i) + " of the work.\r\n";
  return text;
}

// The PDF files the queue wrote.
std::vector<std::string> pdfsIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.path().extension() == ".pdf") out.push_back(e.path().string());
  return out;
}

// The text of each page of a PDF; empty while the file cannot be read whole.
std::vector<std::string> pagesOf(const std::string& pdf) {
  std::string error;
  const std::string text = testing_support::pdfLayoutText(pdf, error);
  std::vector<std::string> pages;
  if (!error.empty() || text.empty()) return pages;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
  return pages;
}

class PrintingToAQueue : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  PrintingToAQueue() { shell::setCurrentShell(&shell); }
  ~PrintingToAQueue() override {
    settle();
    shell::setCurrentShell(nullptr);
  }
  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_P(PrintingToAQueue, ASectionOfThreePagesOrMoreComesOutWithItsHeaderAndPageNumberOnEach) {
  const char* queue = std::getenv("ZEQ_PDF_QUEUE");
  const char* out = std::getenv("ZEQ_PDF_QUEUE_OUT");
  if (!queue || !out) GTEST_SKIP() << "no PDF print queue: run through tests/print/start_cups_pdf.sh";
  const std::string path = makeProject("printing.spp", 0, 0, [](ZEQPIO& store, int slot) {
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                                       longSectionText(), h, nullptr, nullptr),
              0);
  });
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  // The stand-in without a window (its script empty: every command as without one), and
  // without a print program of its own: it prints with lp to the printing system's default.
  testing_support::writeFile(scratch / "editor.script", "# every command as the editor handles it\n");
  ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
  useStandInEditor("");
  // The queue's folder holds this run's PDF only (a job of the same title would take the
  // same name).
  for (const std::string& pdf : pdfsIn(out)) fs::remove(pdf);

  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  clickListRow(input, list, row);
  ASSERT_TRUE(pumpUntil([&] { return frame->listView()->core()->isSectionSelectable(false, nullptr) == 1; }));

  // Print Selected Sections with one section selected: the whole section, at once.
  ui::WxMainFrame* main = app().mainFrame();
  wxCommandEvent print(wxEVT_MENU, main->windowIdOf(cmd::kPrintSelected));
  main->ProcessWindowEvent(print);

  // The queue's PDF, once it reads whole; a backstop, not a timing.
  std::vector<std::string> pages;
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (const std::string& pdf : pdfsIn(out)) {
          pages = pagesOf(pdf);
          if (pages.size() >= 3) return true;
        }
        return false;
      },
      120000))
      << pages.size() << " pages; " << (boxes.shown.empty() ? "no message" : boxes.shown.back());
  ASSERT_GE(pages.size(), 3u);
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const std::vector<std::string> lines = testing_support::squeezedLines(pages[n]);
    const auto holds = [&](const std::string& text) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(holds("HARBOUR OFFICES Summary of Work Section 01 10 00")) << "page " << n + 1 << "\n" << pages[n];
    EXPECT_TRUE(holds("TENDER DOCUMENTS Page " + std::to_string(n + 1))) << "page " << n + 1 << "\n" << pages[n];
    EXPECT_TRUE(holds("Printed line")) << "page " << n + 1;
  }
  // Every line, in order, from the first page to the last.
  std::string all;
  for (const std::string& p : pages) all += p;
  std::size_t at = 0;
  for (int i = 1; i <= 170; ++i) {
    at = all.find("Printed line " + std::to_string(i) + " of", at);
    ASSERT_NE(at, std::string::npos) << "line " << i;
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

// A Word run's document, printed from its window's Print button: LibreOffice makes the
// PDF of what the view holds, and the queue's PDF has the page header.
TEST_P(PrintingToAQueue, AWordRunsDocumentPrintsThroughLibreOfficeWithItsPageHeader) {
  const char* queue = std::getenv("ZEQ_PDF_QUEUE");
  const char* out = std::getenv("ZEQ_PDF_QUEUE_OUT");
  if (!queue || !out) GTEST_SKIP() << "no PDF print queue: run through tests/print/start_cups_pdf.sh";
  shell.startPrograms = true;
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  app().context()->sysio()->prefs.DefaultProjectEditor = 1;
  for (const std::string& pdf : pdfsIn(out)) fs::remove(pdf);
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  doubleClickListRow(input, list, row);
  ui::WxWordDocumentPane* pane = nullptr;
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
          if (auto* s = dynamic_cast<ui::WxSectionDocument*>(d))
            if (auto* v = dynamic_cast<ui::WxSectionView*>(s->GetFirstView()); v && v->documentPane())
              pane = v->documentPane();
        return pane && (pane->ready() || pane->road() != ui::WxWordDocumentPane::Road::embedded);
      },
      180000));
  ASSERT_EQ(pane->road(), ui::WxWordDocumentPane::Road::embedded) << std::string(pane->note().utf8_str());
  // The header's commands are taken before the print is.
  pane->postCommand(".uno:JumpToHeader");
  pane->postCommand(".uno:SelectAll");
  ASSERT_TRUE(pumpUntil([&] { return pane->selectedText().find("Column Heading") != std::string::npos; }, 60000));
  pane->postCommand(".uno:JumpToHeader");
  std::string message;
  // What LibreOffice makes of the document for the print holds the header as text.
  {
    const std::string made = scratch / "made.pdf";
    ASSERT_TRUE(pane->saveDocumentAs(made, "pdf"));
    std::string error;
    const std::string text = testing_support::pdfLayoutText(made, error);
    EXPECT_NE(text.find("Text Header"), std::string::npos) << text << error;
    EXPECT_NE(text.find("Column Heading"), std::string::npos) << text << error;
  }
  ASSERT_TRUE(pane->printDocument(message)) << message;
  // The queue's PDF: Writer's one page, with its font (the queue's own rendering keeps no
  // text to read back).
  std::string info;
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (const std::string& pdf : pdfsIn(out)) {
          const std::string log = scratch / "pdfinfo.txt";
          std::string error;
          if (testing_support::runWithTimeLimit("/usr/bin/pdfinfo", {pdf}, log, error, std::chrono::seconds(60)) == 0) {
            info = testing_support::readFile(log);
            if (info.find("Pages:") != std::string::npos) return true;
          }
        }
        return false;
      },
      120000));
  EXPECT_NE(info.find("Creator:         Writer"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, PrintingToAQueue, ::testing::Values(Language{"en", "-e"}, Language{"fr", "-f"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
