#pragma once
// Spelling for the editor's spell check: the words of a line the check looks at, a
// Hunspell dictionary behind a small interface, and the user's personal word list.
//
// Words are code page 437 as the text holds them; Hunspell gets them in its dictionary's
// encoding (the .aff file's SET line: UTF-8 for Debian's English and French ones). Not
// looked at: words with a digit in them (section numbers "01 23 45", "15400"), words of
// capitals only ("PART", "ASTM") and single letters, and everything inside a standard
// number the data side's finder recognises ("ASTM A 123", "CSA A23.1").

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/section_editor/section_text.hpp"

class Hunspell;

namespace zeq::section_editor {

// A word of a line: its 0-based byte offset and length in the line's text.
struct WordSpan {
  std::size_t column = 0;
  std::size_t length = 0;
};

// The words of `text` (code page 437) that the spell check looks at, in order.
std::vector<WordSpan> wordsToCheck(std::string_view text);

// The dictionary of a language: the path without ".aff"/".dic". The environment's
// ZEQ_SPELL_DICTIONARY_ENG or ZEQ_SPELL_DICTIONARY_FRN when set, else Debian's
// /usr/share/hunspell/en_US, and fr_FR (or fr) for French.
std::string dictionaryFor(bool french);

// The personal word list of a language: UTF-8, one word a line, in
// $XDG_DATA_HOME/vantorq (default ~/.local/share/vantorq) as "words-en.txt" or
// "words-fr.txt".
std::string personalWordsPath(bool french);

class PersonalWords {
 public:
  explicit PersonalWords(std::string path) : path_(std::move(path)) {}
  // A missing file is an empty list; false with `error` when it cannot be read.
  bool load(std::string& error);
  // Adds a word (UTF-8) and writes the list (a new file put in place of the old one, its
  // folder made private when it is new); false with `error` when it cannot be written.
  bool add(const std::string& utf8, std::string& error);
  bool contains(const std::string& utf8) const { return words_.count(utf8) != 0; }
  const std::set<std::string>& words() const { return words_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::set<std::string> words_;
};

class Speller {
 public:
  ~Speller();
  Speller(const Speller&) = delete;
  Speller& operator=(const Speller&) = delete;

  // The dictionary at `base` (.aff and .dic beside each other) and the personal list;
  // none with `error` when the dictionary is missing.
  static std::unique_ptr<Speller> open(const std::string& base, PersonalWords personal, std::string& error);

  // Whether a word (code page 437) is spelt right: the dictionary, the personal list and
  // the words ignored in this run.
  bool correct(std::string_view word);
  // Suggestions in code page 437, best first; those the code page cannot hold left out.
  std::vector<std::string> suggest(std::string_view word);
  // Ignore All: the word is right for the rest of the run.
  void ignore(std::string_view word);
  // Add: the word goes into the personal list (and the dictionary, for the run).
  bool addToPersonal(std::string_view word, std::string& error);
  const PersonalWords& personal() const { return personal_; }

 private:
  Speller(std::unique_ptr<Hunspell> hunspell, PersonalWords personal);
  std::string toDictionary(std::string_view cp437) const;
  std::string fromDictionary(const std::string& word) const;

  std::unique_ptr<Hunspell> hunspell_;
  PersonalWords personal_;
  bool utf8_ = true;
  std::set<std::string> ignored_;  // code page 437
  std::unordered_map<std::string, bool> known_;
};

// A word the dictionary does not know, where it stands.
struct Misspelling {
  std::size_t line = 0;    // 0-based index into the lines
  std::size_t column = 0;  // 0-based byte offset in the line's text
  std::size_t length = 0;
  std::string word;  // code page 437
};

// Every misspelt word of the body, from line `fromLine` on, in order.
std::vector<Misspelling> findMisspellings(const SectionText& text, Speller& speller, std::size_t fromLine = 0);

}  // namespace zeq::section_editor
