// Spelling: which words the check looks at, the dictionaries of both languages through
// Hunspell, and the personal word list's round trip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tools/section_editor/spelling.hpp"

namespace zeq::section_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Exercises the spelling check in layers: which words of a text are looked at, then a Speller over
// an installed dictionary, then findMisspellings over a parsed section, and last the environment
// variables that choose the dictionary and the list. The span helper cuts the found words back out
// of the text, so table cases compare plain strings. The fixture supplies a scratch folder for the
// personal list, which outlives a single Speller within a test and so carries added words from one
// to the next.
std::vector<std::string> checked(const std::string& text) {
  std::vector<std::string> out;
  for (const WordSpan& w : wordsToCheck(text)) out.push_back(text.substr(w.column, w.length));
  return out;
}

struct FilterCase {
  // Becomes part of the generated test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  std::string text;
  std::vector<std::string> words;
};

class WordsToCheck : public ::testing::TestWithParam<FilterCase> {};

// The vectors are compared in order and with repeats: the standards case expects "and" twice, once
// for each place it stands.
TEST_P(WordsToCheck, LeaveOutNumbersCapitalsAndStandards) { EXPECT_EQ(checked(GetParam().text), GetParam().words); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, WordsToCheck,
    ::testing::Values(
        FilterCase{"PlainWords", "Install the maker's units.", {"Install", "the", "maker's", "units"}},
        FilterCase{"SectionNumbers", "See Section 01 23 45 and 15400.", {"See", "Section", "and"}},
        FilterCase{"AllCapitalsAndSingleLetters", "PART 2 PRODUCTS a b ASTM", {}},
        FilterCase{"StandardNumbers", "To ASTM A 123 and CSA A23.1-04 and CAN/ULC-S102 here.",
                   {"To", "and", "and", "here"}},
        FilterCase{"LowerCaseStandardLikeWordsOutsideAFinderMatchAreChecked", "astm a123x", {"astm"}},
        FilterCase{"WordsWithDigits", "Type 2b units M20x bolts", {"Type", "units", "bolts"}},
        FilterCase{"FrenchAccentsAndElision", "l'\x82" "l\x82" "ment et les mat\x82" "riaux"s,
                   {"l'\x82" "l\x82" "ment"s, "et", "les", "mat\x82" "riaux"s}},
        FilterCase{"HyphenatedWordsArePartsOfTheirOwn", "well-known self-levelling", {"well", "known", "self", "levelling"}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

class Spelling : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's lists.
    dir = fs::temp_directory_path() / ("zeq-spelling-" + std::to_string(::getpid()));
    // A list left by an earlier process with the same id would make its words count as correct.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<Speller> open(bool french, const std::string& listName = "words.txt") {
    std::string error;
    auto s = Speller::open(dictionaryFor(french), PersonalWords((dir / listName).string()), error);
    // An ASSERT needs a function returning void, so a failure is only recorded here and callers
    // must check the pointer before using it.
    EXPECT_TRUE(s) << error;
    return s;
  }

  fs::path dir;
};

struct LanguageCase {
  const char* name;
  bool french;
  std::string right;
  std::string wrong;
  std::string suggestion;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class SpellingLanguages : public Spelling, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(SpellingLanguages, KnowsTheLanguagesWordsAndSuggestsTheRightOne) {
  const LanguageCase& c = GetParam();
  auto s = open(c.french);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->correct(c.right)) << c.right;
  EXPECT_FALSE(s->correct(c.wrong)) << c.wrong;
  const std::vector<std::string> suggestions = s->suggest(c.wrong);
  // Only membership is checked, so the suggestion may stand at any rank in the dictionary's
  // answer.
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), c.suggestion), suggestions.end()) << c.wrong;
}

INSTANTIATE_TEST_SUITE_P(Languages, SpellingLanguages,
                         ::testing::Values(LanguageCase{"English", false, "galvanized", "galvanzied", "galvanized"},
                                           // Accented words go to the dictionary as UTF-8 and come back as
                                           // code page 437.
                                           LanguageCase{"French", true, "b\x82ton"s, "b\x82tton"s, "b\x82ton"s}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Spelling, FindsTheMisspeltWordsOfTheBodyWhereTheyStand) {
  auto s = open(false);
  ASSERT_TRUE(s);
  std::string bytes;
  // The leading \x01 is the level byte, not part of the line's text.
  for (const char* line : {"\x01.1 Instal the units to ASTM A 123.", "\x01.2 Recieve and store."})
    bytes += line + "\r\n"s;
  const SectionText text = SectionText::parse(bytes);
  const std::vector<Misspelling> found = findMisspellings(text, *s);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].word, "Instal");
  EXPECT_EQ(found[0].line, 0u);
  // Columns count from 0 in the text without its level byte: '.', '1' and the space take 0 to 2,
  // so "Instal" starts at 3.
  EXPECT_EQ(found[0].column, 3u);
  EXPECT_EQ(found[1].word, "Recieve");
  EXPECT_EQ(found[1].line, 1u);
  // The last argument caps the findings: two words are wrong, one is returned.
  EXPECT_EQ(findMisspellings(text, *s, 1).size(), 1u);
}

TEST_F(Spelling, IgnoreAllHoldsForTheRunAndAddGoesIntoThePersonalList) {
  {
    // The inner scope destroys this speller before the next opens, so only the file can pass words
    // on.
    auto s = open(false);
    ASSERT_TRUE(s);
    // Shows the word is unknown beforehand; otherwise its acceptance after ignore would prove
    // nothing.
    EXPECT_FALSE(s->correct("Vantorqite"));
    s->ignore("Vantorqite");
    EXPECT_TRUE(s->correct("Vantorqite"));
    std::string error;
    EXPECT_TRUE(s->addToPersonal("Zeqboard", error)) << error;
    EXPECT_TRUE(s->addToPersonal("r\x82sum\x82z", error)) << error;  // code page 437 in, UTF-8 in the file
    EXPECT_TRUE(s->correct("Zeqboard"));
  }
  EXPECT_EQ(testing_support::readFile(dir / "words.txt"), "Zeqboard\nr\u00e9sum\u00e9z\n");
  // A new run knows the added words, not the ignored one.
  auto again = open(false);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->correct("Zeqboard"));
  EXPECT_TRUE(again->correct("r\x82sum\x82z"));
  EXPECT_FALSE(again->correct("Vantorqite"));
}

TEST_F(Spelling, APersonalListInAFolderNotYetMadeIsMadePrivate) {
  const fs::path list = dir / "deep" / "vantorq" / "words-en.txt";
  PersonalWords words(list.string());
  std::string error;
  // A list file that does not exist loads as an empty list, not as an error.
  ASSERT_TRUE(words.load(error)) << error;
  EXPECT_TRUE(words.words().empty());
  ASSERT_TRUE(words.add("Zeq", error)) << error;
  // The mask drops the set-id and sticky bits, leaving exactly 0700 to compare for the folder and
  // 0600 for the file.
  EXPECT_EQ(fs::status(list.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(list).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A second object has to get the word from disk, not from the first one's memory.
  PersonalWords read(list.string());
  ASSERT_TRUE(read.load(error));
  EXPECT_TRUE(read.contains("Zeq"));
}

TEST_F(Spelling, AMissingDictionaryIsToldNotCrashedOn) {
  std::string error;
  EXPECT_EQ(Speller::open((dir / "nothing").string(), PersonalWords((dir / "w.txt").string()), error), nullptr);
  // The message has to name the dictionary path that failed.
  EXPECT_NE(error.find("nothing"), std::string::npos) << error;
}

TEST(SpellingSettings, TheDictionaryAndTheListFollowTheEnvironment) {
  ::setenv("ZEQ_SPELL_DICTIONARY_ENG", "/opt/dicts/en_CA", 1);
  EXPECT_EQ(dictionaryFor(false), "/opt/dicts/en_CA");
  ::unsetenv("ZEQ_SPELL_DICTIONARY_ENG");
  EXPECT_EQ(dictionaryFor(false), "/usr/share/hunspell/en_US");
  ::setenv("ZEQ_SPELL_DICTIONARY_FRN", "/opt/dicts/fr_CA", 1);
  EXPECT_EQ(dictionaryFor(true), "/opt/dicts/fr_CA");
  ::unsetenv("ZEQ_SPELL_DICTIONARY_FRN");
  // rfind from position 0 can match only at the start, so this is a prefix test: any French
  // variant passes.
  EXPECT_EQ(dictionaryFor(true).rfind("/usr/share/hunspell/fr", 0), 0u);

  const char* home = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards the pointer
  // serves only to tell set from unset.
  const std::string saved = home ? home : "";
  ::setenv("XDG_DATA_HOME", "/data/me", 1);
  EXPECT_EQ(personalWordsPath(true), "/data/me/vantorq/words-fr.txt");
  // A relative value is no base folder: the default is used.
  ::setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(personalWordsPath(false), std::string(std::getenv("HOME")) + "/.local/share/vantorq/words-en.txt");
  // An unset variable is removed again, not left set to an empty string.
  if (home)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace zeq::section_editor
