// External sections and links added in the running program, in each language: the add
// dialog (one section, then a batch file), the link dialog and the edit dialog driven as a
// user drives them (controls set, their clicks sent, OK pressed) on the project window's
// list view; the store and the section list checked after each, and the project found
// whole when it is opened again. Every dialog is checked for cut labels and screenshot
// into build/test-artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/section_commands/add_sections.hpp"
#include "app/section_commands/external_section_properties.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/add_external_section.hpp"
#include "dialogs/add_link_to_project.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::external_ids;
namespace link = ui::link_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;         // of the screenshots
  const char* addCaption;   // of dialog 261
  const char* editCaption;  // of dialog 268
  const char* linkCaption;  // of dialog 335
};

class ExternalSections : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ExternalSections() override { settle(); }

  // The program on a new project of the run's folder, its window shown; the list view.
  ui::WxProjectListView* openProject() {
    projectPath = makeProject("harbour.spp");
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, projectPath});
    if (!frame || !frame->listView()) return nullptr;
    slot = frame->listView()->core()->slot();
    // Every addition and edit is committed at once, so that the project is whole when the
    // run ends without a save.
    app().context()->store().slot(slot).autoSave = 1;
    return frame->listView();
  }
  ZEQPIO& store() { return app().context()->store(); }
  std::vector<SectionHandle> sections() {
    std::vector<SectionHandle> out;
    forEachSection(store(), slot, [&](SectionHandle h, const SectionEntry&) { out.push_back(h); });
    return out;
  }
  static std::vector<std::string> listed(ui::WxProjectListView& view, int column) {
    std::vector<std::string> out;
    ui::WxProjectList& list = *view.list();
    for (int row = 0; row < list.rowCount(); ++row) out.push_back(utf8(list.shownText(row, column)));
    return out;
  }

  template <typename T>
  static T* child(wxWindow* w, int id) {
    auto* c = dynamic_cast<T*>(w->FindWindow(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  static void type(wxWindow* dialog, int id, const std::string& text) {
    if (auto* t = child<wxTextCtrl>(dialog, id)) t->SetValue(wxString::FromUTF8(text));
  }
  // A click as the control sends it.
  static void click(wxWindow* dialog, int id) {
    wxWindow* w = dialog->FindWindow(id);
    ASSERT_NE(w, nullptr) << id;
    ASSERT_TRUE(w->IsEnabled()) << id;
    wxEventType kind = wxEVT_BUTTON;
    int value = 0;
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
      radio->SetValue(true);
      kind = wxEVT_RADIOBUTTON;
      value = 1;
    } else if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
      box->SetValue(!box->GetValue());
      kind = wxEVT_CHECKBOX;
      value = box->GetValue() ? 1 : 0;
    }
    wxCommandEvent e(kind, id);
    e.SetInt(value);
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
  }
  // Every control lies inside the dialog, and every one that shows a label shows all of it.
  static void expectNothingCut(wxWindow* dialog) {
    const wxRect inside = dialog->GetScreenRect();
    const std::function<void(wxWindow*)> check = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (!c->IsShown()) continue;
        check(c);
        SCOPED_TRACE(::testing::Message() << c->GetId() << " " << utf8(c->GetLabel()));
        EXPECT_TRUE(inside.Contains(c->GetScreenRect()));
        if (dynamic_cast<wxTextCtrl*>(c) || c->GetLabel().empty()) continue;
        EXPECT_GE(c->GetSize().x, c->GetBestSize().x);
        EXPECT_GE(c->GetSize().y, c->GetBestSize().y);
      }
    };
    check(dialog);
  }
  // The dialog as the user sees it: its caption, nothing cut, every labelled control with
  // its text, and its picture.
  void look(wxDialog* dialog, const std::string& caption, const std::vector<int>& labelled, const std::string& shot) {
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(utf8(dialog->GetTitle()), caption);
    // Once the toolkit has laid it out on the screen.
    pumpUntilPasses([&] { expectNothingCut(dialog); });
    for (int id : labelled) {
      wxWindow* w = dialog->FindWindow(id);
      ASSERT_NE(w, nullptr) << id;
      EXPECT_FALSE(w->GetLabel().empty()) << id;
    }
    EXPECT_FALSE(saveWindowShot(dialog, shot + "-" + GetParam().name).empty());
  }

  std::string projectPath;
  int slot = 0;
};

INSTANTIATE_TEST_SUITE_P(Languages, ExternalSections,
                         ::testing::Values(Language{"-e", "en", "Add External Section", "External Section Properties",
                                                    "Link to Another Project"},
                                           Language{"-f", "fr", "Ajouter une section externe",
                                                    "Propriétés de la section externe", "Lier un autre projet"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(ExternalSections, AnExternalSectionABatchAndALinkAreAddedEditedAndFoundAgain) {
  const Language& language = GetParam();
  ui::WxProjectListView* view = openProject();
  ASSERT_NE(view, nullptr);
  const std::string batch = scratch / "sections.txt";
  testing_support::writeFile(batch,
                             "042000\tUnit Masonry\t3\r\n092900,Gypsum Board,2\r\n15400 Plumbing Fixtures 1\r\n");
  const std::string other = makeProject("other.spp");

  // One section of a number and a title.
  {
    WhenModal steps([&](wxDialog* dialog) {
      look(dialog, language.addCaption,
           {ids::kModeNumberTitle, ids::kModeWithFile, ids::kModeNothing, ids::kBatch, ids::kNumberLabel,
            ids::kTitleLabel, ids::kLanguageNone, ids::kLanguageEnglish, ids::kLanguageFrench, ids::kOptionA,
            ids::kOptionB, ids::kBrowseFile, ids::kFileOption1, ids::kFileOption2, ids::kFileOption3, ids::kMarkOption1,
            ids::kMarkOption2, ids::kBrowseBatch},
           "add_external_section");
      // Mode 1: the number and title are open, the file and the batch file closed.
      EXPECT_TRUE(child<wxTextCtrl>(dialog, ids::kNumber)->IsEnabled());
      EXPECT_FALSE(child<wxTextCtrl>(dialog, ids::kFile)->IsEnabled());
      EXPECT_FALSE(child<wxTextCtrl>(dialog, ids::kBatchFile)->IsEnabled());
      // The mark option starts with neither of its buttons on.
      EXPECT_FALSE(child<wxRadioButton>(dialog, ids::kMarkOption1)->GetValue());
      EXPECT_FALSE(child<wxRadioButton>(dialog, ids::kMarkOption2)->GetValue());
      type(dialog, ids::kNumber, "33000");
      type(dialog, ids::kTitle, "Béton coulé en place");
      type(dialog, ids::kPages, "12");
      click(dialog, ids::kLanguageFrench);
      // A number refused keeps the dialog open.
      type(dialog, ids::kNumber, "12ab");
      click(dialog, wxID_OK);
      EXPECT_TRUE(dialog->IsModal());
      type(dialog, ids::kNumber, "123");
      click(dialog, wxID_OK);
    });
    boxes.shown.clear();
    EXPECT_EQ(view->addExternalSections(), 0);
    EXPECT_TRUE(steps.ran());
  }
  ASSERT_EQ(boxes.shown.size(), 1u) << "the refused number";
  ASSERT_EQ(sections().size(), 1u);
  const SectionHandle single = sections()[0];
  {
    const SectionDescription& d = store().getSectionRecord(single)->desc;
    EXPECT_EQ(d.kind, ui::kExternalKind);
    EXPECT_EQ(d.state, state::kExternal);
    EXPECT_EQ(std::string(d.number.data()), "000123");
    EXPECT_EQ(d.title.view(), "B\xE9ton coul\xE9 en place");
    EXPECT_EQ(d.pageCount, 12);
    EXPECT_EQ(d.flagValues & 1, 1);
  }
  EXPECT_NE(listed(*view, ui::kTitleColumn).back().find("Béton coulé en place"), std::string::npos);

  // A batch: the batch box opens its file and closes the number.
  {
    WhenModal steps([&](wxDialog* dialog) {
      click(dialog, ids::kBatch);
      EXPECT_FALSE(child<wxTextCtrl>(dialog, ids::kNumber)->IsEnabled());
      EXPECT_TRUE(child<wxTextCtrl>(dialog, ids::kBatchFile)->IsEnabled());
      type(dialog, ids::kBatchFile, batch);
      EXPECT_FALSE(saveWindowShot(dialog, std::string("add_external_batch-") + language.name).empty());
      click(dialog, wxID_OK);
    });
    EXPECT_EQ(view->addExternalSections(), 0);
    EXPECT_TRUE(steps.ran());
  }
  ASSERT_EQ(sections().size(), 4u);
  EXPECT_EQ(store().getSectionRecord(sections()[3])->desc.title.view(), "Plumbing Fixtures");
  EXPECT_EQ(view->list()->rowCount(), view->core()->filler->rowCount());
  std::vector<std::string> titles = listed(*view, ui::kTitleColumn);
  for (const char* t : {"Unit Masonry", "Gypsum Board", "Plumbing Fixtures"})
    EXPECT_NE(std::find_if(titles.begin(), titles.end(),
                           [&](const std::string& s) { return s.find(t) != std::string::npos; }),
              titles.end())
        << t;

  // A link to the other project, by its absolute path.
  {
    WhenModal steps([&](wxDialog* dialog) {
      look(dialog, language.linkCaption,
           {link::kProjectFileLabel, link::kBrowse, link::kTitleLabel, link::kLinkFlag, link::kLinkType1,
            link::kLinkType2, link::kAbsolute, link::kRelative},
           "add_link_to_project");
      EXPECT_FALSE(child<wxTextCtrl>(dialog, link::kLinkPath)->IsEnabled());
      EXPECT_TRUE(child<wxRadioButton>(dialog, link::kAbsolute)->GetValue());
      click(dialog, link::kRelative);
      EXPECT_TRUE(child<wxTextCtrl>(dialog, link::kLinkPath)->IsEnabled());
      click(dialog, link::kAbsolute);
      EXPECT_FALSE(child<wxTextCtrl>(dialog, link::kLinkPath)->IsEnabled());
      type(dialog, link::kProjectFile, other);
      type(dialog, link::kTitle, "Other building");
      click(dialog, wxID_OK);
    });
    EXPECT_EQ(view->linkToProject(), 0);
    EXPECT_TRUE(steps.ran());
  }
  ASSERT_EQ(sections().size(), 5u);
  {
    const SectionHandle h = sections()[4];
    EXPECT_EQ(store().getSectionRecord(h)->desc.kind, ui::kLinkKind);
    EXPECT_EQ(store().getSectionRecord(h)->desc.title.view(), "Other building");
    std::string stored;
    ASSERT_EQ(store().readSectionRecordText(h, stored), 0);
    EXPECT_EQ(stored, other);
  }

  // The external section's properties, through the list's double-click.
  {
    WhenModal steps([&](wxDialog* dialog) {
      look(dialog, language.editCaption,
           {ids::kNumberLabel, ids::kTitleLabel, ids::kLanguageNone, ids::kOptionA, ids::kOptionB, ids::kFileOption1,
            ids::kMarkOption1, ids::kMarkBox1, ids::kMarkBox1 + 3},
           "edit_external_section");
      EXPECT_EQ(utf8(child<wxTextCtrl>(dialog, ids::kNumber)->GetValue()), "000123");
      EXPECT_TRUE(child<wxRadioButton>(dialog, ids::kLanguageFrench)->GetValue()) << "French opens as French";
      EXPECT_FALSE(child<wxRadioButton>(dialog, ids::kMarkOption1)->IsEnabled());
      EXPECT_FALSE(child<wxTextCtrl>(dialog, ids::kFile)->IsEditable());
      type(dialog, ids::kTitle, "Cast-in-Place Concrete");
      type(dialog, ids::kPages, "254");
      click(dialog, wxID_OK);
    });
    // The row of the section selected as a click selects it, then its double-click.
    const ui::PFileViewers& filler = *view->core()->filler;
    int row = 0;
    while (row < filler.rowCount() && (filler.rowKey(row).isHeading() || filler.rowKey(row).handleIn(slot) != single))
      ++row;
    ASSERT_EQ(view->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
    view->core()->onDoubleClick();
    EXPECT_TRUE(steps.ran());
  }
  EXPECT_EQ(store().getSectionRecord(single)->desc.title.view(), "Cast-in-Place Concrete");
  EXPECT_EQ(store().getSectionRecord(single)->desc.pageCount, 254);
  titles = listed(*view, ui::kTitleColumn);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Cast-in-Place Concrete"), titles.end());

  // The run ends; the project opened again holds all of it.
  app().shutDown();
  ZEQPIO again;
  int reopened = 0;
  ASSERT_EQ(again.openProjectFile(projectPath, 1, reopened), 0);
  ASSERT_EQ(again.loadProjectTables(reopened), 0);
  std::vector<std::string> stored;
  forEachSection(again, reopened,
                 [&](SectionHandle, const SectionEntry& e) { stored.push_back(std::string(e.desc.title.view())); });
  EXPECT_EQ(stored, (std::vector<std::string>{"Cast-in-Place Concrete", "Unit Masonry", "Gypsum Board",
                                              "Plumbing Fixtures", "Other building"}));
  again.closeProjectDiscarding(reopened);
}

TEST_P(ExternalSections, ASectionWithItsFileAndCancelledDialogsAddNothingUnasked) {
  ui::WxProjectListView* view = openProject();
  ASSERT_NE(view, nullptr);
  const std::string plan = scratch / "plan.pdf";
  testing_support::writeFile(plan, "%PDF-1.4 the harbour's drawings");
  // Mode 2: the file's fields open; option B closes option A and the file kinds.
  {
    WhenModal steps([&](wxDialog* dialog) {
      click(dialog, ids::kModeWithFile);
      EXPECT_TRUE(child<wxTextCtrl>(dialog, ids::kFile)->IsEnabled());
      EXPECT_FALSE(child<wxCheckBox>(dialog, ids::kBatch)->IsEnabled());
      EXPECT_TRUE(child<wxRadioButton>(dialog, ids::kFileOption2)->IsEnabled());
      click(dialog, ids::kOptionB);
      EXPECT_FALSE(child<wxCheckBox>(dialog, ids::kOptionA)->GetValue());
      EXPECT_FALSE(child<wxRadioButton>(dialog, ids::kFileOption2)->IsEnabled());
      click(dialog, ids::kOptionB);
      click(dialog, ids::kFileOption3);
      click(dialog, ids::kMarkOption2);
      EXPECT_TRUE(child<wxTextCtrl>(dialog, ids::kSecondPath)->IsEnabled());
      type(dialog, ids::kSecondPath, "drawings");
      type(dialog, ids::kFile, plan);
      type(dialog, ids::kNumber, "050000");
      click(dialog, wxID_OK);
      EXPECT_FALSE(dialog->IsModal());
    });
    EXPECT_EQ(view->addExternalSections(), 0);
  }
  ASSERT_EQ(sections().size(), 1u);
  std::string stored;
  ASSERT_EQ(store().readSectionRecordText(sections()[0], stored), 0);
  EXPECT_EQ(stored, "drawings\\plan.pdf");
  EXPECT_EQ(store().getSectionRecord(sections()[0])->desc.flagValues & 0x10, 0x10);

  // Cancel adds nothing.
  {
    WhenModal steps([&](wxDialog* dialog) {
      type(dialog, ids::kNumber, "060000");
      click(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(view->addExternalSections(), 0);
  }
  {
    WhenModal steps([&](wxDialog* dialog) { click(dialog, wxID_CANCEL); });
    EXPECT_EQ(view->linkToProject(), 0);
  }
  EXPECT_EQ(sections().size(), 1u);
}

}  // namespace
}  // namespace zeq::gui_testing
