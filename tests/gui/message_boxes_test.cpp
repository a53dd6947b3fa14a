// The program's message boxes as wx makes them, in each language: every kind of box
// carries the words of its answers from the bundle, and the word pressed is the answer the
// program gets; a French project closed with unsaved sections asks in French and Abort
// keeps it open. The toolkits' own dialogs speak the interface language too: wx's French
// catalogue is loaded, and GTK's file and font choosers find their French texts.

#include <gtest/gtest.h>

#include <libintl.h>

#include <map>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_message_boxes.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

using Answer = ui::DialogShower::Answer;
using Buttons = ui::DialogShower::Buttons;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// A label as the user reads it: without the access-key marks of wx ('&') or GTK ('_'); a
// doubled mark stands for itself.
std::string readAs(const wxString& label) {
  const std::string text = utf8(label);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_' || c == '&') {
      if (i + 1 < text.size() && text[i + 1] == c) out += text[++i];
      continue;
    }
    out += c;
  }
  return out;
}

// The program's boxes, made and labelled as always, but pressed by the test: each box's
// buttons are read by their ids, and the button whose word is next in `press` is the one
// pressed (OK for a box nobody scripted).
class LabelReadingBoxes final : public ui::WxMessageBoxes {
 public:
  struct Box {
    std::string text;
    std::map<int, std::string> buttons;  // wx id: the word it shows
  };
  std::vector<Box> boxes;
  std::vector<std::string> press;

 protected:
  int runBox(wxMessageDialog& box) override {
    Box seen{utf8(box.GetMessage()), {}};
    const long style = box.GetMessageDialogStyle();
    if (style & wxYES_NO) {
      seen.buttons[wxID_YES] = readAs(box.GetYesLabel());
      seen.buttons[wxID_NO] = readAs(box.GetNoLabel());
    } else {
      seen.buttons[wxID_OK] = readAs(box.GetOKLabel());
    }
    if (style & wxCANCEL) seen.buttons[wxID_CANCEL] = readAs(box.GetCancelLabel());
    boxes.push_back(seen);
    if (press.empty()) return (style & wxYES_NO) ? wxID_NO : wxID_OK;
    const std::string word = press.front();
    press.erase(press.begin());
    for (const auto& [id, shown] : seen.buttons)
      if (shown == word) return id;
    ADD_FAILURE() << "no button reads \"" << word << "\" on: " << seen.text;
    return wxID_CANCEL;
  }
};

struct Language {
  const char* name;
  const char* flag;
  int language;
};

class MessageBoxes : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The run ends before the boxes it shows go.
  ~MessageBoxes() override {
    settle();
    app().shutDown();
  }
  // A run whose boxes are the label-reading ones.
  int startReadingLabels(std::vector<std::string> args) {
    ui::WxStartOptions o = options(std::move(args), false);
    o.boxes = &labelled;
    return app().startUp(o);
  }
  LabelReadingBoxes labelled;
};

INSTANTIATE_TEST_SUITE_P(Languages, MessageBoxes, ::testing::Values(Language{"en", "-e", 0}, Language{"fr", "-f", 1}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(MessageBoxes, EachKindOfBoxShowsTheWordsOfItsAnswersAndGivesTheOnePressed) {
  ASSERT_EQ(startReadingLabels({GetParam().flag}), 0);
  const bool french = GetParam().language == 1;
  struct Case {
    Buttons kind;
    std::map<int, std::string> english, french;  // wx id: the word shown
    // Each word pressed in turn, and the answer it gives.
    std::vector<std::pair<int, Answer>> presses;
  };
  const Case cases[] = {
      {Buttons::ok, {{wxID_OK, "OK"}}, {{wxID_OK, "OK"}}, {{wxID_OK, Answer::ok}}},
      {Buttons::okCancel,
       {{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}},
       {{wxID_OK, "OK"}, {wxID_CANCEL, "Annuler"}},
       {{wxID_OK, Answer::ok}, {wxID_CANCEL, Answer::cancel}}},
      {Buttons::yesNo,
       {{wxID_YES, "Yes"}, {wxID_NO, "No"}},
       {{wxID_YES, "Oui"}, {wxID_NO, "Non"}},
       {{wxID_YES, Answer::yes}, {wxID_NO, Answer::no}}},
      {Buttons::yesNoCancel,
       {{wxID_YES, "Yes"}, {wxID_NO, "No"}, {wxID_CANCEL, "Cancel"}},
       {{wxID_YES, "Oui"}, {wxID_NO, "Non"}, {wxID_CANCEL, "Annuler"}},
       {{wxID_YES, Answer::yes}, {wxID_NO, Answer::no}, {wxID_CANCEL, Answer::cancel}}},
      // Escape and the window's close give the box's cancel button: Abort, which keeps
      // what the question is about.
      {Buttons::abortRetryIgnore,
       {{wxID_YES, "Retry"}, {wxID_NO, "Ignore"}, {wxID_CANCEL, "Abort"}},
       {{wxID_YES, "Réessayer"}, {wxID_NO, "Ignorer"}, {wxID_CANCEL, "Abandonner"}},
       {{wxID_YES, Answer::retry}, {wxID_NO, Answer::ignore}, {wxID_CANCEL, Answer::abort}}},
  };
  for (const Case& c : cases) {
    const std::map<int, std::string>& words = french ? c.french : c.english;
    for (const auto& [id, answer] : c.presses) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " pressing " << words.at(id));
      labelled.boxes.clear();
      labelled.press = {words.at(id)};
      EXPECT_EQ(labelled.show("A question?", "Caption", MessageIcon::Question, c.kind, 1), answer);
      ASSERT_EQ(labelled.boxes.size(), 1u);
      EXPECT_EQ(labelled.boxes[0].buttons, words);
    }
  }
}

// The question of a project closed with sections whose changes are not saved: its text
// names Abort, Retry and Ignore, and so do its buttons; Abort keeps the project open, Ignore
// closes it without the changes.
TEST_P(MessageBoxes, TheQuestionOfUnsavedSectionsNamesItsButtonsAndAbortKeepsTheProject) {
  const std::string path = makeProject("harbour.spp");
  ASSERT_EQ(startReadingLabels({GetParam().flag, path}), 0);
  const auto documents = [] { return app().documents()->projectDocuments(); };
  ASSERT_EQ(documents().size(), 1u);
  ZEQPIO& store = app().context()->store();
  const int slot = documents()[0]->controller().slot;
  SectionDescription d;
  section_number::parseNumber(d, "011000");
  d.setTitle("Summary of work");
  SectionHandle h;
  ASSERT_EQ(store.addSectionWithText(slot, d, "text\r\n", h, nullptr, nullptr), 0);
  const auto windowOf = [](ui::WxProjectDocument* document) -> wxDocMDIChildFrame* {
    wxView* view = document->GetFirstView();
    return view ? dynamic_cast<wxDocMDIChildFrame*>(view->GetFrame()) : nullptr;
  };

  const bool french = GetParam().language == 1;
  const std::string no = french ? "Non" : "No";
  const std::string abort = french ? "Abandonner" : "Abort";
  const std::string ignore = french ? "Ignorer" : "Ignore";
  labelled.press = {no, abort};
  ASSERT_NE(windowOf(documents()[0]), nullptr);
  windowOf(documents()[0])->Close();
  // The two questions, and nothing after them: the project stays.
  EXPECT_TRUE(pumpUntil([&] { return labelled.boxes.size() >= 2; }));
  EXPECT_TRUE(settle());
  ASSERT_EQ(labelled.boxes.size(), 2u);
  // Not saved: the save question's No, in the language of the run.
  EXPECT_EQ(labelled.boxes[0].buttons.at(wxID_NO), no);
  const LabelReadingBoxes::Box& question = labelled.boxes[1];
  ASSERT_EQ(question.buttons.size(), 3u);
  for (const auto& [id, word] : question.buttons) EXPECT_NE(question.text.find(word), std::string::npos) << word;
  // Aborted: the project stays, with its new section.
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_EQ(store.checkSlot(slot), 0);
  EXPECT_EQ(store.getProjectChangeState(slot), 2);

  labelled.boxes.clear();
  labelled.press = {no, ignore};
  windowOf(documents()[0])->Close();
  EXPECT_TRUE(pumpUntil([&] { return documents().empty(); }));
  EXPECT_EQ(labelled.boxes.size(), 2u);
  EXPECT_NE(store.checkSlot(slot), 0);
}

// wx's own texts (its stock labels, the dialogs it builds) and GTK's (the file chooser, the
// font chooser) follow the run's language, also after a run in the other language.
TEST_P(MessageBoxes, TheToolkitsOwnDialogsSpeakTheLanguageOfTheRun) {
  const Language other = GetParam().language == 1 ? Language{"en", "-e", 0} : Language{"fr", "-f", 1};
  for (const Language& run : {other, GetParam()}) {
    SCOPED_TRACE(run.name);
    ASSERT_EQ(start({run.flag}), 0);
    const bool french = run.language == 1;
    wxTranslations* translations = wxTranslations::Get();
    ASSERT_NE(translations, nullptr);
    EXPECT_EQ(translations->IsLoaded("wxstd-3.2") || translations->IsLoaded("wxstd"), french);
    EXPECT_EQ(utf8(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)), french ? "Annuler" : "Cancel");
    EXPECT_EQ(utf8(wxGetStockLabel(wxID_CLOSE, wxSTOCK_NOFLAGS)), french ? "Fermer" : "Close");
    // What GTK's choosers look their buttons and labels up under.
    EXPECT_EQ(std::string(dgettext("gtk30", "_Cancel")), french ? "A_nnuler" : "_Cancel");
    EXPECT_EQ(std::string(dgettext("gtk30", "_Open")), french ? "_Ouvrir" : "_Open");
    EXPECT_EQ(std::string(dgettext("gtk30", "_Select")), french ? "_S\xC3\xA9lectionner" : "_Select");
    // Numbers stay as the data side reads and writes them.
    char number[16];
    std::snprintf(number, sizeof number, "%4.2f", 6.5);
    EXPECT_STREQ(number, "6.50");
    app().shutDown();
  }
}

}  // namespace
}  // namespace zeq::gui_testing
