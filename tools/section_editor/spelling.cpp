/*
 * Finds the misspelt words of a section's body. A line's text, in code page 437, is cut into words
 * worth checking; the speller answers for each from the ignored words, then from earlier answers,
 * and last from Hunspell, so conversion to the dictionary's encoding is needed only for a new
 * word. Suggestions take the way back to code page 437. Personal words are held as UTF-8, given to
 * Hunspell when the speller is built, and the whole list is written out again at each addition.
 */
#include "tools/section_editor/spelling.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <hunspell/hunspell.hxx>

#include "platform/codepage/codepage.hpp"
#include "text/reference_finders.hpp"

namespace zeq::section_editor {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // The letters of code page 437: the accented ones and the Greek ones.
  return (u >= 0x80 && u <= 0xA5) || (u >= 0xE0 && u <= 0xEB);
}

// The cases listed are the accented capitals of the range. Greek letters lie above 0xA4 and so are
// not lower case here: a word made only of them counts as capitals and is not checked.
bool isLower(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (c >= 'a' && c <= 'z') return true;
  switch (u) {
    case 0x80:
    case 0x8E:
    case 0x8F:
    case 0x90:
    case 0x92:
    case 0x99:
    case 0x9A:
    case 0xA5: return false;
    default: return u >= 0x81 && u <= 0xA4;
  }
}

// The spans of standard numbers in a text, which the check passes over.
std::vector<WordSpan> standardSpans(std::string_view text) {
  std::vector<WordSpan> out;
  int start = 1;
  while (start <= static_cast<int>(text.size())) {
    StandardMatch m;
    // The finder counts from 1, the spans from 0: a match at position 5 of length 10 becomes {4,
    // 10} and the search resumes at 15. An empty match would not move the start on, so it ends the
    // loop.
    if (findStandardInText(text, start, nullptr, &m) == nullptr || m.position < 1 || m.length < 1) break;
    out.push_back({static_cast<std::size_t>(m.position - 1), static_cast<std::size_t>(m.length)});
    start = m.position + m.length;
  }
  return out;
}

// A variable that is set but empty counts as not set.
std::string environmentOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

bool exists(const std::string& path) {
  std::error_code ec;
  // With the error code a path that cannot be examined counts as missing instead of throwing.
  return std::filesystem::exists(path, ec);
}

// UTF-8 to ISO 8859-1 for a dictionary in that encoding; what it lacks becomes '?'.
std::string utf8ToLatin1(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      // Two-byte form: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Values from 0x100 up have no place in
      // the target.
      const unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      out += v < 0x100 ? static_cast<char>(v) : '?';
      i += 2;
    } else {
      // A longer sequence becomes a single '?', since its continuation bytes are stepped over with
      // it.
      out += '?';
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // The reverse split: 0xE9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::vector<WordSpan> wordsToCheck(std::string_view text) {
  std::vector<WordSpan> out;
  const std::vector<WordSpan> standards = standardSpans(text);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isLetter(text[i]) && !isDigit(text[i])) {
      ++i;
      continue;
    }
    // A word: letters and digits, with an apostrophe inside ("maker's", "l'ouvrage").
    const std::size_t b = i;
    bool digit = false, lower = false;
    std::size_t letters = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (isLetter(c)) {
        ++letters;
        lower = lower || isLower(c);
      } else if (isDigit(c)) {
        digit = true;
      } else if (c == '\'' && i + 1 < text.size() && isLetter(text[i + 1]) && i > b) {
        // kept inside the word
      } else {
        break;
      }
      ++i;
    }
    // A word joined to digits by a dot or a hyphen is a number too ("A23.1", "S102-M").
    const bool joined = (b > 0 && (text[b - 1] == '.' || text[b - 1] == '-') && b > 1 && isDigit(text[b - 2])) ||
                        (i + 1 < text.size() && (text[i] == '.' || text[i] == '-') && isDigit(text[i + 1]));
    // Only the word's first byte is tested against the spans.
    const bool inStandard = std::any_of(standards.begin(), standards.end(),
                                        [&](const WordSpan& s) { return b >= s.column && b < s.column + s.length; });
    // "Part" passes; "PART" has no lower-case letter, "a" is too short, and the "M" of "S102-M" is
    // joined to a digit. The apostrophe is not counted as a letter but is part of the length.
    if (!digit && lower && letters >= 2 && !joined && !inStandard) out.push_back({b, i - b});
  }
  return out;
}

std::string dictionaryFor(bool french) {
  if (french) {
    const std::string fallback =
        exists("/usr/share/hunspell/fr_FR.aff") ? "/usr/share/hunspell/fr_FR" : "/usr/share/hunspell/fr";
    return environmentOr("ZEQ_SPELL_DICTIONARY_FRN", fallback);
  }
  return environmentOr("ZEQ_SPELL_DICTIONARY_ENG", "/usr/share/hunspell/en_US");
}

std::string personalWordsPath(bool french) {
  std::string base = environmentOr("XDG_DATA_HOME", "");
  // A relative XDG_DATA_HOME is passed over like an unset one, so the list never depends on the
  // working directory through it.
  if (base.empty() || base.front() != '/') base = environmentOr("HOME", "/tmp") + "/.local/share";
  return base + "/vantorq/" + (french ? "words-fr.txt" : "words-en.txt");
}

// ---- The personal word list ----

bool PersonalWords::load(std::string& error) {
  words_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    // Opening fails for a missing file too; only a file that is there and cannot be opened is an
    // error.
    if (!exists(path_)) return true;
    error = "Cannot read " + path_ + ": " + std::strerror(errno);
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that are not valid UTF-8 are left out, and so are gone from the file after the next
    // add().
    if (!line.empty() && codepage::isValidUtf8(line)) words_.insert(line);
  }
  return true;
}

bool PersonalWords::add(const std::string& utf8, std::string& error) {
  if (utf8.empty() || utf8.find_first_of("\r\n") != std::string::npos) return false;
  // The word enters the set before the write, so it stays there for this run even when the write
  // fails. A word already listed changes nothing in the set, but the file is still written.
  words_.insert(utf8);
  const std::filesystem::path file(path_);
  std::error_code ec;
  if (!std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    // Only a folder created just now has its permissions set; those of an existing one stay as
    // they are.
    if (!ec) ::chmod(file.parent_path().c_str(), 0700);
  }
  std::string bytes;
  for (const std::string& w : words_) bytes += w + "\n";
  // Written beside the list and put in its place: a failed write leaves the old list.
  const std::string next = path_ + ".new";
  const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  // A write may take only part of the bytes, so the loop goes on from what was done; an
  // interrupted call is tried again.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The bytes must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete list.
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  if (ok && ::rename(next.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    error = "Cannot write " + path_ + ": " + std::strerror(saved != 0 ? saved : errno);
    ::unlink(next.c_str());
  }
  return ok;
}

// ---- The speller ----

Speller::Speller(std::unique_ptr<Hunspell> hunspell, PersonalWords personal)
    : hunspell_(std::move(hunspell)), personal_(std::move(personal)) {
  // The encoding has to be settled before the personal words are added, because it decides the
  // form in which they are handed over.
  const std::string encoding = hunspell_->get_dict_encoding();
  utf8_ = encoding == "UTF-8" || encoding == "utf-8" || encoding.empty();
  for (const std::string& w : personal_.words()) hunspell_->add(utf8_ ? w : utf8ToLatin1(w));
}

Speller::~Speller() = default;

std::unique_ptr<Speller> Speller::open(const std::string& base, PersonalWords personal, std::string& error) {
  const std::string aff = base + ".aff", dic = base + ".dic";
  if (!exists(aff) || !exists(dic)) {
    error = "No dictionary at " + base + " (.aff, .dic)";
    return nullptr;
  }
  std::string why;
  // A speller can therefore come back with `error` set: callers tell failure by the null pointer,
  // not by the text.
  if (!personal.load(why)) error = why;  // the run goes on without the list
  auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<Speller>(new Speller(std::move(hunspell), std::move(personal)));
}

std::string Speller::toDictionary(std::string_view cp437) const {
  const std::string utf8 = codepage::cp437ToUtf8(cp437);
  return utf8_ ? utf8 : utf8ToLatin1(utf8);
}

std::string Speller::fromDictionary(const std::string& word) const { return utf8_ ? word : latin1ToUtf8(word); }

bool Speller::correct(std::string_view word) {
  const std::string key(word);
  // Looked up before the stored answers, so a word already stored as wrong becomes right once
  // ignored. Keys are the exact bytes: another capitalisation is another word.
  if (ignored_.count(key)) return true;
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  const bool ok = hunspell_->spell(toDictionary(word));
  known_.emplace(key, ok);
  return ok;
}

std::vector<std::string> Speller::suggest(std::string_view word) {
  std::vector<std::string> out;
  for (const std::string& s : hunspell_->suggest(toDictionary(word))) {
    const std::string utf8 = fromDictionary(s);
    // '\x01' marks what code page 437 cannot hold; a suggestion containing it is dropped rather
    // than offered with a damaged letter.
    const std::string cp = codepage::utf8ToCp437(utf8, '\x01');
    if (cp.find('\x01') != std::string::npos || cp.empty()) continue;
    if (std::find(out.begin(), out.end(), cp) == out.end()) out.push_back(cp);
  }
  return out;
}

void Speller::ignore(std::string_view word) { ignored_.insert(std::string(word)); }

bool Speller::addToPersonal(std::string_view word, std::string& error) {
  const std::string utf8 = codepage::cp437ToUtf8(word);
  hunspell_->add(utf8_ ? utf8 : utf8ToLatin1(utf8));
  // Overwrites the "wrong" that correct() may have stored before. This and the dictionary are
  // updated ahead of the file, so the word is right for this run even when false is returned.
  known_[std::string(word)] = true;
  return personal_.add(utf8, error);
}

std::vector<Misspelling> findMisspellings(const SectionText& text, Speller& speller, std::size_t fromLine) {
  std::vector<Misspelling> out;
  const auto& lines = text.lines();
  // A start inside the leading header moves to the first body line; one past the end gives an
  // empty result.
  for (std::size_t i = std::max(fromLine, text.firstBodyLine()); i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    // firstBodyLine() counts only the unbroken run of header lines at the top, so the flag is
    // tested on each line as well. Level 0 lines beginning with '$' are not checked.
    if (line.header || (line.level == 0 && !line.text.empty() && line.text[0] == '$')) continue;
    for (const WordSpan& w : wordsToCheck(line.text)) {
      const std::string_view word = std::string_view(line.text).substr(w.column, w.length);
      if (!speller.correct(word)) out.push_back({i, w.column, w.length, std::string(word)});
    }
  }
  return out;
}

}  // namespace zeq::section_editor
