// The section editor's batch dialogs on a small text, through their handlers: the
// spelling dialog's change, change all, ignore all and add (into a personal word list of
// the test's own), the replace dialog's count, the standards dialog's list and its change
// of a year, each ending with Done or Cancel as the session hears it. Screenshots of each
// in English and French.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/editor_texts.hpp"
#include "tools/section_editor/wx_batch_dialogs.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;
using section_editor::EditorTexts;
using section_editor::SectionText;

// Builds a section's bytes: two lines at level 0, the heading and an empty one, then the given
// lines at level 1. The s suffix keeps the NUL bytes, where a plain literal would end at the
// first. The given lines are therefore numbered from 3.
std::string pairs(const std::vector<std::string>& levelled) {
  std::string out = "\0SECTION 09 91 00\r\n\0\r\n"s;
  for (const std::string& l : levelled) out += "\x01" + l + "\r\n";
  return out;
}

// The level 1 lines only, without the two that pairs() puts in front, so the result compares
// directly with the list given to pairs().
std::vector<std::string> bodyOf(const SectionText& t) {
  std::vector<std::string> out;
  for (const auto& l : t.lines())
    if (l.level == 1) out.push_back(l.text);
  return out;
}

struct Language {
  const char* name;
  bool french;
  std::vector<std::string> lines;  // code page 437
  std::string twice;               // misspelt twice (UTF-8)
  std::string correction;          // UTF-8
  std::string once;                // misspelt once, added to the word list (UTF-8)
  std::vector<std::string> after;  // code page 437
};

// Runs each dialog without the program around it. The dialogs are made with new and shown without
// blocking, so the test calls their handlers directly and the session's end callback is replaced
// by a record of its answer.
class BatchDialogs : public ::testing::TestWithParam<Language> {
 protected:
  // Set before a test asks for the path of the personal word list, so the words it adds stay out
  // of the user's own list and no test sees those of another.
  void SetUp() override { ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1); }
  // Lets the windows finish their pending events while the fixture still exists, since their
  // callbacks point into it.
  void TearDown() override { settle(); }

  // The callback writes into this fixture, so it must not be called after the test has ended.
  std::function<void(bool)> recordEnd() {
    return [this](bool keep) { ended = keep; };
  }
  const EditorTexts& texts() const { return EditorTexts::of(GetParam().french); }

  testing_support::ScratchDir scratch{"zeq-batch-dialogs"};
  testing_support::EnvGuard env{"XDG_DATA_HOME"};
  // Empty until a dialog reports its end, which tells a dialog that never reported from one that
  // was cancelled and reported false.
  std::optional<bool> ended;
};

TEST_P(BatchDialogs, SpellingChangesIgnoresAndAddsWords) {
  const Language& l = GetParam();
  SectionText text = SectionText::parse(pairs(l.lines));
  std::string error;
  // Opening can fail, for instance without a dictionary for the language; the result is then empty
  // and the reason is in error, which the assertion prints.
  auto speller =
      section_editor::Speller::open(section_editor::dictionaryFor(l.french),
                                    section_editor::PersonalWords(section_editor::personalWordsPath(l.french)), error);
  ASSERT_TRUE(speller) << error;
  auto* dialog = new section_editor::WxSpellingDialog(texts(), texts().text(400, {"09 91 00 Painting"}), text,
                                                      std::move(speller), recordEnd());
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
  // The first misspelling, with suggestions; its correction everywhere at once.
  EXPECT_EQ(dialog->currentWord(), l.twice);
  const std::vector<std::string> suggestions = dialog->suggestions();
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), l.correction), suggestions.end());
  EXPECT_FALSE(saveWindowShot(dialog, std::string("batch-spelling-") + l.name).empty());
  dialog->setChangeTo(l.correction);
  // Both citations are corrected in one step, so the next word shown is already the one that
  // occurs once, and corrected() counts 2 places rather than 1 word.
  dialog->changeAll();
  EXPECT_EQ(dialog->currentWord(), l.once);
  dialog->addToWordList();
  EXPECT_TRUE(dialog->finishedWords());
  EXPECT_EQ(bodyOf(text), l.after);
  EXPECT_EQ(dialog->corrected(), 2);
  // The added word is in the personal list, as UTF-8.
  EXPECT_EQ(testing_support::readFile(section_editor::personalWordsPath(l.french)), l.once + "\n");
  EXPECT_FALSE(saveWindowShot(dialog, std::string("batch-spelling-done-") + l.name).empty());
  dialog->finish(true);
  EXPECT_EQ(ended, std::optional<bool>(true));
}

TEST_P(BatchDialogs, IgnoreSkipsOneWordIgnoreAllEveryOtherAndNeitherChangesTheText) {
  const Language& l = GetParam();
  std::vector<std::string> lines = l.lines;
  // The words now come in the order twice, twice, once, twice. The first is ignored alone,
  // ignoring all passes the second and must still hold for the fourth, which comes after the other
  // word: only then is the dialog finished once that word is ignored.
  lines.push_back(lines.front());  // the twice-misspelt word a third time
  const std::string bytes = pairs(lines);
  SectionText text = SectionText::parse(bytes);
  std::string error;
  auto speller =
      section_editor::Speller::open(section_editor::dictionaryFor(l.french),
                                    section_editor::PersonalWords(section_editor::personalWordsPath(l.french)), error);
  ASSERT_TRUE(speller) << error;
  auto* dialog = new section_editor::WxSpellingDialog(texts(), "spelling", text, std::move(speller), recordEnd());
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
  EXPECT_EQ(dialog->currentWord(), l.twice);
  dialog->ignore();
  EXPECT_EQ(dialog->currentWord(), l.twice);  // its next citation
  dialog->ignoreAll();
  EXPECT_EQ(dialog->currentWord(), l.once);  // the third citation is passed over too
  dialog->ignore();
  EXPECT_TRUE(dialog->finishedWords());
  EXPECT_EQ(dialog->corrected(), 0);
  EXPECT_FALSE(text.changed());
  // Nothing went into the word list.
  EXPECT_FALSE(testing_support::exists(section_editor::personalWordsPath(l.french)));
  dialog->finish(true);
  EXPECT_EQ(ended, std::optional<bool>(true));
}

TEST_P(BatchDialogs, ReplaceTellsTheCountAndCancelKeepsNothing) {
  // With whole words, three places match paint: two in the first line and PAINT in the second, as
  // case does not count. Repaint stays, and the replacement goes in as typed, whatever the case of
  // the word it replaces.
  SectionText text = SectionText::parse(pairs({".1 Paint with paint.", ".2 Repaint, then PAINT again."}));
  auto* dialog =
      new section_editor::WxReplaceDialog(texts(), texts().text(420, {"09 91 00 Painting"}), text, recordEnd());
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
  EXPECT_EQ(dialog->replaceAllNow(), 0);  // nothing to find yet
  EXPECT_EQ(dialog->statusText(), texts().text(428));
  dialog->setFind("paint");
  // A character a section cannot hold is refused, and named.
  dialog->setReplaceWith("\u20ac coat");
  EXPECT_EQ(dialog->replaceAllNow(), 0);
  EXPECT_EQ(dialog->statusText(), texts().text(417, {"\u20ac"}));
  EXPECT_FALSE(text.changed());
  dialog->setReplaceWith("coat");
  dialog->setWholeWords(true);
  EXPECT_EQ(dialog->replaceAllNow(), 3);
  EXPECT_EQ(dialog->statusText(), texts().text(426, {"3"}));
  EXPECT_EQ(bodyOf(text), (std::vector<std::string>{".1 coat with coat.", ".2 Repaint, then coat again."}));
  EXPECT_FALSE(saveWindowShot(dialog, std::string("batch-replace-") + GetParam().name).empty());
  // The replaced words are already in the text at this point. Cancel is told to the session as
  // false, and it is that answer the test checks.
  dialog->finish(false);
  EXPECT_EQ(ended, std::optional<bool>(false));
}

TEST_P(BatchDialogs, StandardsListsEachCitationAndChangesAYearEverywhere) {
  SectionText text =
      SectionText::parse(pairs({".1 Concrete to CSA A23.1-04 and ASTM C150/C150M-09.", ".2 Testing to CSA A23.1-04."}));
  auto* dialog =
      new section_editor::WxStandardsDialog(texts(), texts().text(440, {"03 30 00 Concrete"}), text, recordEnd());
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
  // Each standard is listed once, in the order of its first citation, although the first one is
  // cited twice.
  EXPECT_EQ(dialog->listed(), (std::vector<std::string>{"CSA A23.1-04", "ASTM C150/C150M-09"}));
  auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow("list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemText(0, 1), "2");
  // The lines of its citations. They start at 3 because the heading and the empty line of pairs()
  // count as 1 and 2.
  EXPECT_EQ(list->GetItemText(0, 2), "3, 4");
  EXPECT_FALSE(saveWindowShot(dialog, std::string("batch-standards-") + GetParam().name).empty());
  ASSERT_TRUE(dialog->select("CSA A23.1-04"));
  dialog->setYear("19");
  // The number of citations changed, not of rows: one selected row stands for two places in the
  // text. The row keeps its position in the list under its new year.
  EXPECT_EQ(dialog->changeSelected(), 2);
  EXPECT_EQ(dialog->statusText(), texts().text(448, {"CSA A23.1-04", "CSA A23.1-19", "2"}));
  EXPECT_EQ(dialog->listed(), (std::vector<std::string>{"CSA A23.1-19", "ASTM C150/C150M-09"}));
  EXPECT_EQ(bodyOf(text), (std::vector<std::string>{".1 Concrete to CSA A23.1-19 and ASTM C150/C150M-09.",
                                                    ".2 Testing to CSA A23.1-19."}));
  // Closing the dialog keeps what was done.
  dialog->Close();
  EXPECT_EQ(ended, std::optional<bool>(true));
}

TEST_P(BatchDialogs, TheMessageOfARunNotPerformedIsShownInTheRunsLanguage) {
  const EditorTexts& t = texts();
  auto* box = new section_editor::WxBatchMessage(t, t.text(460, {"/DROPOPTIONS", t.text(461), "01 10 00"}));
  box->Show();
  ASSERT_TRUE(pumpUntil([&] { return box->IsShownOnScreen(); }));
  EXPECT_TRUE(section_editor::batchWindowsShowing());
  EXPECT_NE(box->message().find(GetParam().french ? "Supprimer les options" : "Drop Options"), std::string::npos);
  EXPECT_FALSE(saveWindowShot(box, std::string("batch-message-") + GetParam().name).empty());
  // A top-level window is not deleted at once but when the event loop gets to it, so the end of
  // the batch windows has to be waited for.
  box->Destroy();
  EXPECT_TRUE(pumpUntil([&] { return !section_editor::batchWindowsShowing(); }));
}

// Each language has a word misspelt twice, which the dictionary can correct, and an invented one,
// which can only be ignored or added to the word list. That is why the invented word is still
// there in the lines expected after the corrections.
INSTANTIATE_TEST_SUITE_P(
    Languages, BatchDialogs,
    ::testing::Values(Language{"en",
                               false,
                               {".1 Recieve the units.", ".2 Recieve and store in the Zeqboard shed."},
                               "Recieve",
                               "Receive",
                               "Zeqboard",
                               {".1 Receive the units.", ".2 Receive and store in the Zeqboard shed."}},
                      Language{"fr",
                               true,
                               {".1 Couler le b\x82tton.", ".2 Le b\x82tton du Zeqbardeau."},
                               "b\u00e9tton",
                               "b\u00e9ton",
                               "Zeqbardeau",
                               {".1 Couler le b\x82ton.", ".2 Le b\x82ton du Zeqbardeau."}}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
