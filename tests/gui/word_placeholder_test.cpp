// The Word preference's road as the user meets it: a double-click on a section opens the
// section window with the placeholder, which says that no word-processor document can be
// embedded here and shows the page header that would have been written; nothing is
// stored, and closing the window gives the section back, so that it opens again.
// Screenshots of the window in English and French.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "app/application.hpp"
#include "app/wx_documents.hpp"
#include "app/wx_main_frame.hpp"
#include "app/wx_project_frame.hpp"
#include "app/wx_project_list.hpp"
#include "app/wx_project_list_view.hpp"
#include "app/wx_section_document.hpp"
#include "app/wx_section_frame.hpp"
#include "app/wx_word_placeholder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* name;
  const char* flag;
  const char* says;  // the start of the pane's explanation
};

class WordPlaceholder : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  WordPlaceholder() { shell::setCurrentShell(&shell); }
  ~WordPlaceholder() override {
    pumpFor(100);
    shell::setCurrentShell(nullptr);
  }
  static int rowOf(ui::WxProjectList& list, const std::string& number) { return listRowOf(list, number); }
  void doubleClickRow(ui::WxProjectList& list, int row) { doubleClickListRow(input, list, row); }
  // The section window of the open Word run, once shown.
  static ui::WxSectionView* shownRun() {
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (auto* s = dynamic_cast<ui::WxSectionDocument*>(d))
        if (auto* v = dynamic_cast<ui::WxSectionView*>(s->GetFirstView()); v && v->frame() && v->frame()->IsShown())
          return v;
    return nullptr;
  }
  static bool runOpen() {
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (dynamic_cast<ui::WxSectionDocument*>(d)) return true;
    return false;
  }

  wxUIActionSimulator input;
};

TEST_P(WordPlaceholder, TheWindowShowsThePageHeaderAndClosingGivesTheSectionBack) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  app().context()->sysio()->prefs.DefaultProjectEditor = 1;
  ZEQPIO& store = app().context()->store();
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  ui::WxProjectList& list = *frame->listView()->list();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int row = rowOf(list, "01 10 00");
    ASSERT_GE(row, 0);
    const SectionHandle h = frame->core().viewers->rowKey(row).handleIn(slot);
    doubleClickRow(list, row);
    ui::WxSectionView* view = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (view = shownRun()) != nullptr; }, 20000));
    pumpFor(500);
    ASSERT_NE(view->placeholder(), nullptr);
    const std::string header = utf8(view->placeholder()->headerText());
    EXPECT_NE(header.find("Text Header"), std::string::npos) << header;
    EXPECT_NE(header.find("Column Heading"), std::string::npos) << header;
    EXPECT_NE(header.find('/'), std::string::npos) << header;
    bool says = false;
    for (wxWindow* child : view->placeholder()->GetChildren())
      if (utf8(child->GetLabel()).rfind(language.says, 0) == 0) says = true;
    EXPECT_TRUE(says);
    ASSERT_NE(view->logList(), nullptr);
    EXPECT_GE(view->logList()->GetItemCount(), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
    EXPECT_NE(store.getLoadedSectionText(h), nullptr);
    if (round == 0) {
      EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("word-placeholder-") + language.name).empty());
    }

    // Closed as the user closes it: nothing stored, the text given back.
    view->frame()->Close();
    ASSERT_TRUE(pumpUntil([&] { return !runOpen() && store.getLoadedSectionText(h) == nullptr; }, 20000));
    pumpFor(300);
    EXPECT_EQ(store.openSectionDocument(h), nullptr);
    EXPECT_EQ(store.getProjectChangeState(slot), 0);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, WordPlaceholder,
                         ::testing::Values(Language{"en", "-e", "This system cannot embed"},
                                           Language{"fr", "-f", "Ce syst\xC3\xA8me ne peut pas"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
