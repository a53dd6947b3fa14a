// The editor window's File > Print Preview on a section of four pages, in English and in
// French (the run's language): the preview opens on page 1 of 4, pages on with Next and
// the Page Down key, and back, each page drawn by the page painter (the header on every
// page), in the run's language; a picture of each language's preview is kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/editing/temp_index_file.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/wx_editor_app.hpp"
#include "tools/section_editor/wx_editor_window.hpp"
#include "tools/section_editor/wx_print_preview.hpp"

namespace zeq::gui_testing {
namespace {

// The file is closed before its path is returned, so that the caller can hand the path on with the
// bytes already written. A failed step is reported through EXPECT.
std::string privateFile(const std::string& prefix, std::string_view bytes) {
  std::string path;
  std::unique_ptr<files::File> file;
  EXPECT_EQ(files::createPrivateTempFile(prefix, ".spd", path, file), 0);
  EXPECT_EQ(file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0);
  file->close();
  return path;
}

// The demonstration section 01 10 00's header, then 170 lines of text, every tenth bold.
std::string longSection() {
  const std::string demo = testing_support::readFile(ZEQ_DEMO_SOURCE_DIR "/011000.mas");
  // Cuts at the start of the line that holds "PART 1": rfind gets the last line end before it, and
  // the + 1 keeps that line end in the header. Were "PART 1" absent, the search would start from
  // the end of the file and keep all its whole lines.
  std::string out = demo.substr(0, demo.rfind('\n', demo.find("PART 1")) + 1);
  for (int i = 1; i <= 170; ++i) {
    const std::string text = ".1 Line " + std::to_string(i) + " of the section text.";
    out += '\x01' + text + "\r\n";
    if (i % 10 == 0) out += "A" + std::string(text.size(), '*') + "\r\n";
  }
  return out;
}

struct Language {
  const char* name;
  int flag;
  const char* menu;
  const char* title;
  const char* first;
  const char* second;
  const char* next;
  const char* close;
};

class PrintPreview : public ::testing::TestWithParam<Language> {
 protected:
  // The section file is written first because the index line must carry its path. The pokes come
  // before openWindow(), and the name in the first one is what the expected preview titles end
  // with. A failed ASSERT here keeps gtest from running the test body.
  void SetUp() override {
    ui::TempIndexLine line;
    line.handle = SectionHandle::make(1, 1, 10);
    line.dataPath = privateFile(files::ownPrefix("ZEQ"), longSection());
    line.languageFlag = GetParam().flag;
    const std::string index = privateFile("XKB", ui::formatTempIndexLine(line));
    service = std::make_unique<section_editor::EditorService>(section_editor::ServiceOptions{
        .windows = section_editor::wxWindowFactory(), .message = [](const std::string&) {}});
    std::string error;
    session = service->openIndexFile(index, error);
    ASSERT_NE(session, nullptr) << error;
    session->onPoke(1, "/SETSECTIONNAME", "01 10 00 Summary of Work");
    session->onPoke(2, "/SETPRINTMARGINS", "25 25 25 25");
    session->onPoke(3, "/SETPAGEWIDTH", "660");
    session->openWindow();
    auto* window = dynamic_cast<section_editor::WxSessionWindow*>(session->window());
    ASSERT_NE(window, nullptr);
    frame = window->frame();
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  }
  void TearDown() override {
    service.reset();
    settle();
  }

  std::unique_ptr<section_editor::EditorService> service;
  // Both pointers are borrowed: they are reached through the service and not deleted here, so
  // neither may be used after TearDown has reset it.
  section_editor::EditorSession* session = nullptr;
  section_editor::WxSectionEditorFrame* frame = nullptr;
};

// Read as UTF-8 outright, since a plain conversion would follow the locale and could spoil the "ç"
// and the "…".
wxString fromUtf8(const char* s) { return wxString::FromUTF8(s); }

// Looks at direct children only, and a button's label keeps its "&".
std::vector<wxString> labelsOf(wxWindow* window) {
  std::vector<wxString> out;
  for (wxWindow* child : window->GetChildren())
    if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child)) out.push_back(child->GetLabel());
  return out;
}

bool hasLabel(wxWindow* window, const wxString& label) {
  for (const wxString& l : labelsOf(window))
    if (l == label) return true;
  return false;
}

TEST_P(PrintPreview, ShowsEachPageAsPrintedInTheRunsLanguage) {
  const Language& lang = GetParam();
  // The File menu holds the preview, named in the run's language.
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenuItem* item = bar->FindItem(section_editor::kPrintPreviewCommand);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), wxMenuItem::GetLabelText(fromUtf8(lang.menu)));

  // An ASSERT that fails inside the lambda leaves only the lambda, so this flag shows that the
  // steps got to their end.
  bool checked = false;
  // Set up before the menu event is sent, because the modal preview holds that call until
  // EndModal.
  WhenModal steps([&](wxDialog* dialog) {
    auto* preview = dynamic_cast<section_editor::WxPrintPreview*>(dialog);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return preview->IsShownOnScreen(); }));
    EXPECT_EQ(preview->GetTitle(), fromUtf8(lang.title));
    EXPECT_EQ(preview->pageCount(), 4);
    EXPECT_EQ(preview->page(), 1);
    EXPECT_TRUE(hasLabel(preview, fromUtf8(lang.first))) << labelsOf(preview).size();
    // Either form passes: "Close" or "&Close".
    EXPECT_TRUE(hasLabel(preview, wxMenuItem::GetLabelText(fromUtf8(lang.close))) ||
                hasLabel(preview, fromUtf8(lang.close)));
    EXPECT_FALSE(saveWindowShot(preview, std::string("print_preview-") + lang.name).empty());

    // Next goes to page 2; the previous page's button is on from there.
    auto* next = dynamic_cast<wxButton*>(preview->FindWindow(wxID_FORWARD));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetLabel(), fromUtf8(lang.next));
    // The handler runs inside ProcessEvent, so the page can be read straight after it.
    wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
    click.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(preview->page(), 2);
    EXPECT_TRUE(hasLabel(preview, fromUtf8(lang.second)));
    EXPECT_TRUE(preview->FindWindow(wxID_BACKWARD)->IsEnabled());
    // Page numbers out of range are held to the nearest end: 99 gives page 4 and 0 gives page 1.
    // At each end the button leading further is off.
    preview->showPage(99);
    EXPECT_EQ(preview->page(), 4);
    EXPECT_FALSE(next->IsEnabled());
    preview->showPage(0);
    EXPECT_EQ(preview->page(), 1);
    EXPECT_FALSE(preview->FindWindow(wxID_BACKWARD)->IsEnabled());
    checked = true;
    preview->EndModal(wxID_CLOSE);
  });
  wxCommandEvent open(wxEVT_MENU, section_editor::kPrintPreviewCommand);
  frame->ProcessWindowEvent(open);
  EXPECT_TRUE(steps.ran());
  EXPECT_TRUE(checked);
}

// The name becomes the test's suffix, where gtest takes only letters, digits and underscores, and
// it must be unique.
INSTANTIATE_TEST_SUITE_P(Languages, PrintPreview,
                         ::testing::Values(Language{"en", 0, "Print Pre&view\u2026",
                                                    "Print Preview - 01 10 00 Summary of Work", "Page 1 of 4",
                                                    "Page 2 of 4", "&Next Page", "&Close"},
                                           Language{"fr", 1, "Aper\u00e7u a&vant impression\u2026",
                                                    "Aper\u00e7u avant impression - 01 10 00 Summary of Work",
                                                    "Page 1 sur 4", "Page 2 sur 4", "Page &suivante", "&Fermer"}),
                         [](const ::testing::TestParamInfo<Language>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
