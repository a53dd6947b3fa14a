// The Word preference's road as the user meets it: a double-click on a section opens the
// section window with a new LibreOffice Writer document embedded (LibreOfficeKit's view),
// whose page header holds the heading, the date and the text, and whose main text is
// empty; nothing is stored, closing the window gives the section back, and the section
// opens again in the same view. Where the view cannot be had, the same document opens in
// a LibreOffice Writer window of its own, watched until it ends, and the pane says so.
// Screenshots in English and French.

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "app/editing/wx_section_document.hpp"
#include "app/editing/wx_section_frame.hpp"
#include "app/editing/wx_word_document_pane.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/x_windows.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  return ui::shortDate(day);
}

struct Language {
  const char* name;
  const char* flag;
  const char* embedded;  // the start of the pane's note over the embedded document
  const char* window;    // over a window of its own
  const char* closed;    // once that window has closed
  const char* why;       // the reason it gives, in its words
};

class WordDocument : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  WordDocument() {
    shell.startPrograms = true;
    shell::setCurrentShell(&shell);
  }
  ~WordDocument() override {
    ui::WxWordDocumentPane::setEmbeddingAllowed(true);
    settle();
    shell::setCurrentShell(nullptr);
  }
  // The section window of the open Word run, once shown.
  static ui::WxSectionView* shownRun() {
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (auto* s = dynamic_cast<ui::WxSectionDocument*>(d))
        if (auto* v = dynamic_cast<ui::WxSectionView*>(s->GetFirstView()); v && v->frame() && v->frame()->IsShown())
          return v;
    return nullptr;
  }
  // What the runs' windows are, for a failure's message.
  static std::string runsState() {
    std::string out;
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (auto* s = dynamic_cast<ui::WxSectionDocument*>(d)) {
        auto* v = dynamic_cast<ui::WxSectionView*>(s->GetFirstView());
        out += std::string("run: view ") + (v ? "yes" : "no") + " frame " + (v && v->frame() ? "yes" : "no") +
               " shown " + (v && v->frame() && v->frame()->IsShown() ? "yes" : "no") + "; ";
      }
    return out.empty() ? "no run" : out;
  }
  static bool runOpen() {
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (dynamic_cast<ui::WxSectionDocument*>(d)) return true;
    return false;
  }
  ui::WxSectionView* openSection(ui::WxProjectFrame& frame) {
    // The project window in front again (after a run's window closed) before the click.
    EXPECT_TRUE(pumpUntil([&] { return isFrontProjectWindow(frame); }));
    ui::WxProjectList& list = *frame.listView()->list();
    const int row = listRowOf(list, "01 10 00");
    EXPECT_GE(row, 0);
    if (row < 0) return nullptr;
    // The list settles after the last run's window closed (its rows are filled again, and a
    // refill can drop a selection made just before it): the row is clicked until it stays
    // selected, then opened with a double-click.
    bool selected = false;
    for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
      settle();
      clickListRow(input, list, listRowOf(list, "01 10 00"));
      selected = pumpUntil([&] { return frame.listView()->core()->isSectionSelectable(false, nullptr) == 1; }, 5000);
    }
    EXPECT_TRUE(selected);
    doubleClickListRow(input, list, listRowOf(list, "01 10 00"));
    ui::WxSectionView* view = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (view = shownRun()) != nullptr; }, 20000))
        << (boxes.shown.empty() ? "no message" : boxes.shown.back()) << "; " << runsState() << " "
        << saveScreenShot("word-document-no-run");
    return view;
  }
  // Closed as the user closes it: nothing stored, the text given back.
  void closeAndCheck(ui::WxSectionView& view, SectionHandle h, int slot) {
    ZEQPIO& store = app().context()->store();
    view.frame()->Close();
    ASSERT_TRUE(pumpUntil([&] { return !runOpen() && store.getLoadedSectionText(h) == nullptr; }, 20000));
    EXPECT_EQ(store.openSectionDocument(h), nullptr);
    EXPECT_EQ(store.getProjectChangeState(slot), 0);
  }
  // The note as one line (it is wrapped to the pane's width).
  static std::string flat(const wxString& text) {
    std::string out = utf8(text);
    for (char& c : out)
      if (c == '\n') c = ' ';
    return out;
  }
  static bool startsWith(const wxString& text, const char* start) { return flat(text).rfind(start, 0) == 0; }

  wxUIActionSimulator input;
};

TEST_P(WordDocument, TheEmbeddedDocumentHoldsOnlyItsPageHeaderAndClosingGivesTheSectionBack) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(ui::WxWordDocumentPane::embeddingUnavailableReason(), "");
  app().context()->sysio()->prefs.DefaultProjectEditor = 1;
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  const SectionHandle h =
      frame->core().viewers->rowKey(listRowOf(*frame->listView()->list(), "01 10 00")).handleIn(slot);

  // The second round opens in the view the first one gave back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ui::WxSectionView* view = openSection(*frame);
    ASSERT_NE(view, nullptr);
    ui::WxWordDocumentPane* pane = view->documentPane();
    ASSERT_NE(pane, nullptr);
    // LibreOffice's first start with a fresh profile is slow on a loaded machine.
    ASSERT_TRUE(pumpUntil([&] { return pane->ready() || pane->road() != ui::WxWordDocumentPane::Road::embedded; },
                          180000));
    ASSERT_EQ(pane->road(), ui::WxWordDocumentPane::Road::embedded) << utf8(pane->note());
    EXPECT_TRUE(startsWith(pane->note(), language.embedded)) << utf8(pane->note());

    // The header, read back through the document's own selection.
    pane->postCommand(".uno:JumpToHeader");
    pane->postCommand(".uno:SelectAll");
    std::string header;
    ASSERT_TRUE(pumpUntil([&] { return (header = pane->selectedText()).find("Column Heading") != std::string::npos; },
                          60000))
        << header;
    EXPECT_NE(header.find("Text Header" + today()), std::string::npos) << header;
    EXPECT_LT(header.find("Text Header"), header.find("Column Heading")) << header;
    pane->postCommand(".uno:JumpToHeader");
    // The main text is empty: the document as LibreOffice writes it has its texts in the
    // header's paragraphs only.
    const std::string written = scratch / "written.fodt";
    ASSERT_TRUE(pane->saveDocumentAs(written, "fodt"));
    const std::string xml = testing_support::readFile(written);
    const std::size_t headerAt = xml.find("<style:header>");
    const std::size_t bodyAt = xml.find("<office:body>");
    ASSERT_NE(headerAt, std::string::npos) << xml;
    ASSERT_NE(bodyAt, std::string::npos) << xml;
    const std::string headerXml = xml.substr(headerAt, xml.find("</style:header>", headerAt) - headerAt);
    const std::string bodyXml = xml.substr(bodyAt);
    EXPECT_NE(headerXml.find("Column Heading"), std::string::npos) << headerXml;
    EXPECT_EQ(bodyXml.find("Text Header"), std::string::npos) << bodyXml;
    EXPECT_EQ(bodyXml.find("Column Heading"), std::string::npos) << bodyXml;
    EXPECT_GE(view->logList()->GetItemCount(), 1);
    if (round == 0) {
      EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("word-document-") + language.name).empty());
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
    closeAndCheck(*view, h, slot);
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

TEST_P(WordDocument, WithoutTheViewTheDocumentOpensInAWriterWindowOfItsOwnWatchedUntilItEnds) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  ui::WxWordDocumentPane::setEmbeddingAllowed(false);
  app().context()->sysio()->prefs.DefaultProjectEditor = 1;
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  const SectionHandle h =
      frame->core().viewers->rowKey(listRowOf(*frame->listView()->list(), "01 10 00")).handleIn(slot);

  ui::WxSectionView* view = openSection(*frame);
  ASSERT_NE(view, nullptr);
  ui::WxWordDocumentPane* pane = view->documentPane();
  ASSERT_TRUE(pumpUntil([&] { return pane->road() != ui::WxWordDocumentPane::Road::none; }));
  ASSERT_EQ(pane->road(), ui::WxWordDocumentPane::Road::window) << utf8(pane->note());
  EXPECT_TRUE(startsWith(pane->note(), language.window)) << utf8(pane->note());
  EXPECT_NE(flat(pane->note()).find(language.why), std::string::npos) << utf8(pane->note());
  // LibreOffice Writer, by its full path, with a profile of its own and the document.
  bool started = false;
  for (const auto& [program, args] : shell.runs)
    if (program == "/usr/lib/libreoffice/program/soffice") {
      started = true;
      ASSERT_FALSE(args.empty());
      EXPECT_EQ(args.front(), "--writer");
      EXPECT_EQ(args.back(), pane->documentFile());
      EXPECT_NE(std::find_if(args.begin(), args.end(),
                             [](const std::string& a) { return a.rfind("-env:UserInstallation=file://", 0) == 0; }),
                args.end());
    }
  EXPECT_TRUE(started);
  // The document it opens holds the header.
  const std::string document = testing_support::readFile(pane->documentFile());
  EXPECT_NE(document.find("<style:header>"), std::string::npos);
  EXPECT_NE(document.find("Text Header" + today()), std::string::npos);
  EXPECT_NE(document.find("Column Heading"), std::string::npos);
  ASSERT_GT(pane->windowProcess(), 0);
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("word-window-") + language.name).empty());
  // Writer's window, titled with the document's name (its first start with a fresh
  // profile is slow on a loaded machine).
  const std::string name = fs::path(pane->documentFile()).filename().string();
  ASSERT_TRUE(pumpUntil([&] { return shownWindowTitled(name).has_value(); }, 180000)) << shownWindowTitles();
  EXPECT_FALSE(saveScreenShot(std::string("word-writer-window-") + language.name).empty());

  // The user closes Writer: the pane says so, and the document's file goes.
  const std::string file = pane->documentFile();
  ::kill(pane->windowProcess(), SIGTERM);
  ASSERT_TRUE(pumpUntil([&] { return pane->windowExitStatus() >= 0; }, 60000));
  EXPECT_TRUE(startsWith(pane->note(), language.closed)) << utf8(pane->note());
  EXPECT_TRUE(pumpUntil([&] { return !fs::exists(file); }));
  closeAndCheck(*view, h, slot);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WordDocument,
    ::testing::Values(Language{"en", "-e", "A new LibreOffice Writer document", "LibreOffice's document view cannot",
                               "The LibreOffice Writer window has closed", "(the program was told not to embed it)"},
                      Language{"fr", "-f", "Un nouveau document LibreOffice Writer",
                               "La vue de document de LibreOffice ne peut pas",
                               "La fen\xC3\xAAtre LibreOffice Writer s'est ferm\xC3\xA9" "e",
                               "(le programme a re\xC3\xA7u l'ordre de ne pas l'incorporer)"}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
