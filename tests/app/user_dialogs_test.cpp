/*
 * Drives the notices and questions against a recording shower, which stores each box and gives
 * back an answer or path set beforehand. Texts run from a numbered bundle entry or a literal,
 * through the conversion to UTF-8, to the recorded box; answers run the other way and become the
 * result type of the question asked. Boxes are checked by position, so the order of the calls
 * matters. The last tests load the program's own string bundles and compare the button words with
 * them.
 */
#include "app/shell/user_dialogs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/strings/string_bundle.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing::RecordingShower;
using Answer = DialogShower::Answer;
using Buttons = DialogShower::Buttons;

TEST(UserDialogsTest, NumberedMessagesComeFromTheBundleWithTheirArgumentsTakenLiterally) {
  testing_support::ScratchDir dir;
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // load opens it.
  std::ofstream(dir / "b") << "202\t%1 sections were reset.\n";
  strings::StringBundle bundle;
  ASSERT_EQ(bundle.load(dir / "b"), 0);
  RecordingShower shower;
  DialogNotices notices(shower, &bundle, 1);
  // The argument itself contains %1. It has to appear unchanged in the box, so the inserted text
  // must not be scanned for placeholders again.
  notices.information(202, {"%1 \xC3\xA9"});
  // An empty caption is replaced by the program's title, which depends on the language: this
  // object has language 1, the one without a bundle further down has 0. A caption that is given,
  // as in the next call, is kept.
  notices.warning("ZEQPIO: failed, rc=-48", "", NoticeIcon::Error);
  notices.warning("Section 09 \xC3\x89", "Section 09", NoticeIcon::Warning);
  notices.fileError("/p/\xC3\xA9.spp", -48);
  ASSERT_EQ(shower.boxes.size(), 4u);
  EXPECT_EQ(shower.boxes[0].text, "%1 \xC3\xA9 sections were reset.");
  EXPECT_EQ(shower.boxes[0].caption, "PLW-Edit Varnelle");
  EXPECT_EQ(shower.boxes[0].icon, MessageIcon::Information);
  EXPECT_EQ(shower.boxes[1].caption, "PLW-Edit Varnelle");
  EXPECT_EQ(shower.boxes[1].icon, MessageIcon::Error);
  EXPECT_EQ(shower.boxes[2].caption, "Section 09");
  EXPECT_NE(shower.boxes[3].text.find("/p/\xC3\xA9.spp"), std::string::npos);
  EXPECT_NE(shower.boxes[3].text.find("rc=-48"), std::string::npos);

  // A text that is not UTF-8 was built from unconverted data-side bytes: it is read in the
  // program's code page rather than lost.
  notices.warning("Section 09 \x90" "1", "Section 09 \x90", NoticeIcon::Warning);
  EXPECT_EQ(shower.boxes.back().text, "Section 09 \xC3\x89" "1");
  EXPECT_EQ(shower.boxes.back().caption, "Section 09 \xC3\x89");

  // With no bundle the message is still shown, made of the word "string", the number and the
  // arguments, so 77 with "x" gives "string 77 x".
  DialogNotices bare(shower, nullptr, 0);
  bare.information(77, {"x"});
  EXPECT_EQ(shower.boxes.back().text, "string 77 x");
  EXPECT_EQ(shower.boxes.back().caption, "ZEQ-Edit Varnel");
}

TEST(UserDialogsTest, AnswersMapToTheQuestionsResults) {
  RecordingShower shower;
  DialogQuestions q(shower, 0, "Projects (*.spp)|*.spp");
  struct Case {
    Answer given;
    SaveAnswer save;
    RetryAnswer retry;
    bool ok;
    bool yes;
  };
  // An answer that does not belong to the question falls back to Cancel for saving, Abort for the
  // retry question and false for the other two. Only ok makes okCancel true and only yes makes
  // yesNo true, so a plain ok does not confirm a yes/no question.
  const Case cases[] = {{Answer::yes, SaveAnswer::Yes, RetryAnswer::Abort, false, true},
                        {Answer::no, SaveAnswer::No, RetryAnswer::Abort, false, false},
                        {Answer::cancel, SaveAnswer::Cancel, RetryAnswer::Abort, false, false},
                        {Answer::retry, SaveAnswer::Cancel, RetryAnswer::Retry, false, false},
                        {Answer::ignore, SaveAnswer::Cancel, RetryAnswer::Ignore, false, false},
                        {Answer::ok, SaveAnswer::Cancel, RetryAnswer::Abort, true, false}};
  for (const auto& c : cases) {
    shower.answer = c.given;
    EXPECT_EQ(q.askToSave("Office.spp"), c.save);
    EXPECT_EQ(q.abortRetryIgnore("Locked", MessageIcon::Warning, 2), c.retry);
    EXPECT_EQ(q.okCancel("Go?", MessageIcon::Question), c.ok);
    EXPECT_EQ(q.yesNo("Replace?", MessageIcon::Question), c.yes);
  }
  // Each pass adds four boxes in the order of the calls, so 0 to 3 are the save, retry, ok and yes
  // questions of the first pass.
  EXPECT_EQ(shower.boxes[0].text, "Save changes to Office.spp?");
  EXPECT_EQ(shower.boxes[0].buttons, Buttons::yesNoCancel);
  EXPECT_EQ(shower.boxes[1].buttons, Buttons::abortRetryIgnore);
  EXPECT_EQ(shower.boxes[1].defaultButton, 2);
  EXPECT_EQ(shower.boxes[3].buttons, Buttons::yesNo);
  EXPECT_EQ(shower.boxes[3].text, "Replace?");
  // The box has three buttons, so a default of 9 is out of range and becomes 1, while the 2 used
  // above was passed on as given.
  q.abortRetryIgnore("x", MessageIcon::Warning, 9);
  EXPECT_EQ(shower.boxes.back().defaultButton, 1);
}

// Every question shows its text as the notices do: UTF-8 as it is, other bytes read in the
// program's code page instead of lost.
TEST(UserDialogsTest, QuestionsShowTheirTextsThroughTheSameConversion) {
  RecordingShower shower;
  DialogQuestions q(shower, 0, "Projects (*.spp)|*.spp");
  const std::string raw = "Section 09 \x90" "1";  // code page 437 "É"
  const std::string utf8 = "Section 09 \xC3\x89" "1";
  q.message(raw, MessageIcon::Warning);
  q.okCancel(raw, MessageIcon::Question);
  q.abortRetryIgnore(raw, MessageIcon::Warning, 2);
  // Here the unconverted byte is in the file name, which is set into a sentence: the finished
  // question must read correctly, not just the name.
  q.askToSave("\x90tude.spp");
  q.okCancel(utf8, MessageIcon::Question);
  ASSERT_EQ(shower.boxes.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shower.boxes[i].text, utf8) << i;
  EXPECT_EQ(shower.boxes[3].text, "Save changes to \xC3\x89tude.spp?");
  EXPECT_EQ(shower.boxes[4].text, utf8);
}

TEST(UserDialogsTest, SaveAsAlwaysGivesAProjectName) {
  RecordingShower shower;
  DialogQuestions q(shower, 1, "Projets (*.spp)|*.spp");
  struct Case {
    std::optional<std::string> picked;
    bool confirmed;
    std::string chosen;
  };
  // The ending is compared without regard to case, so Office.SPP stays as it is, and only the end
  // of the name counts: Office.spp.txt gets another .spp. An empty path is treated like a
  // cancelled prompt.
  const Case cases[] = {{"/p/Office", true, "/p/Office.spp"},     {"/p/Office.spp", true, "/p/Office.spp"},
                        {"/p/Office.SPP", true, "/p/Office.SPP"}, {"/p/Office.spp.txt", true, "/p/Office.spp.txt.spp"},
                        {std::nullopt, false, "unchanged"},       {"", false, "unchanged"}};
  for (const auto& c : cases) {
    shower.pick = c.picked;
    // Set again for each case, so that a refused prompt can be seen to leave the caller's string
    // alone.
    std::string chosen = "unchanged";
    EXPECT_EQ(q.promptSaveAs("/p/Office.spp", ".spp", chosen), c.confirmed);
    EXPECT_EQ(chosen, c.chosen);
  }
  // The proposed name and the filter given to the constructor reach the prompt unchanged.
  EXPECT_EQ(shower.prompts[0], (std::pair<std::string, std::string>{"/p/Office.spp", "Projets (*.spp)|*.spp"}));
  shower.answer = Answer::yes;
  q.askToSave("Office.spp");
  EXPECT_EQ(shower.boxes.back().text, "Enregistrer les modifications de Office.spp ?");
}

// The buttons of each kind of box in the bundles' words, in the order the question names
// them; without a bundle (a box before it loads) in English.
TEST(UserDialogsTest, EachKindOfBoxHasTheWordsOfItsAnswersFromTheBundle) {
  struct Case {
    Buttons kind;
    std::vector<Answer> answers;
    std::vector<std::string> english, french;
  };
  const Case cases[] = {
      {Buttons::ok, {Answer::ok}, {"OK"}, {"OK"}},
      {Buttons::okCancel, {Answer::ok, Answer::cancel}, {"OK", "Cancel"}, {"OK", "Annuler"}},
      {Buttons::yesNo, {Answer::yes, Answer::no}, {"&Yes", "&No"}, {"&Oui", "&Non"}},
      {Buttons::yesNoCancel,
       {Answer::yes, Answer::no, Answer::cancel},
       {"&Yes", "&No", "Cancel"},
       {"&Oui", "&Non", "Annuler"}},
      {Buttons::abortRetryIgnore,
       {Answer::abort, Answer::retry, Answer::ignore},
       {"&Abort", "&Retry", "&Ignore"},
       {"&Abandonner", "&Réessayer", "&Ignorer"}},
  };
  strings::StringBundle english, french;
  ASSERT_EQ(english.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, 0)), 0);
  ASSERT_EQ(french.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, 1)), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The null pointer is cast because the elements of the list must share one type. That third
    // pair expects the English words, the fallback when no bundle is there.
    for (const auto& [bundle, words] : {std::pair{&english, c.english}, std::pair{&french, c.french},
                                        std::pair{static_cast<strings::StringBundle*>(nullptr), c.english}}) {
      const std::vector<BoxButton> buttons = boxButtons(c.kind, bundle);
      ASSERT_EQ(buttons.size(), c.answers.size());
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].answer, c.answers[i]);
        EXPECT_EQ(buttons[i].label, words[i]);
      }
    }
  }
}

// The one question with Abort, Retry and Ignore names them in its text, in each language,
// with the words its buttons show.
TEST(UserDialogsTest, TheUnsavedSectionsQuestionNamesTheWordsOfItsButtons) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    strings::StringBundle bundle;
    ASSERT_EQ(bundle.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    const std::string* question = bundle.text(114);
    // text hands back a pointer, and the test has to stop here on null because the loop below
    // dereferences it.
    ASSERT_NE(question, nullptr);
    for (const BoxButton& b : boxButtons(Buttons::abortRetryIgnore, &bundle)) {
      std::string word = b.label;
      // The ampersand only marks the shortcut letter in a label, so "&Retry" is searched for as
      // "Retry".
      std::erase(word, '&');
      EXPECT_NE(question->find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace zeq::ui
