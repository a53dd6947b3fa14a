#include "model/standard_numbers.hpp"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>

namespace zeq {

// The order is the priority: longer prefixes of one family come before the shorter ones
// they begin with, so "ANSI/ASTM" is taken before "ANSI".
const std::array<StandardPrefix, kStandardPrefixCount> StandardPrefixTable = {{
    {"CAN/CSA-", "CAN/CSA", 3, true},
    {"CAN/CSA", "CAN/CSA", 3, true},
    {"CAN3/CSA-", "CAN3/CSA", 3, true},
    {"CAN3-", "CAN3", 3, true},
    {"CAN3", "CAN3", 3, true},
    {"CAN-", "CAN", 3, true},
    {"CSA-", "CSA", 3, true},
    {"CSA", "CSA", 3, true},
    {"CAN/CGA-", "CAN/CGA", 3, false},
    {"CAN/CGA", "CAN/CGA", 3, false},
    {"CGA", "CGA", 1, false},
    {"CAN1-", "CAN1", 1, false},
    {"CAN2-", "CAN2", 1, false},
    {"CAN/CGSB-", "CAN/CGSB", 1, false},
    {"CAN/CGSB", "CAN/CGSB", 1, false},
    {"CGSB-", "CGSB", 1, false},
    {"CGSB", "CGSB", 1, false},
    {"CAN/ULC-", "CAN/ULC", 3, false},
    {"CAN/ULC", "CAN/ULC", 3, false},
    {"CAN4-", "CAN4", 3, false},
    {"CAN4", "CAN4", 3, false},
    {"ASTM-", "ASTM", 4, false},
    {"ASTM", "ASTM", 4, false},
    {"AMMA", "AMMA", 0, false},
    {"ANSI/ACI", "ANSI/ACI", 1, false},
    {"ANSI/AMCA-", "ANSI/AMCA", 1, false},
    {"ANSI/AMCA", "ANSI/AMCA", 1, false},
    {"ANSI/API", "ANSI/API", 1, false},
    {"ANSI/ARI-", "ANSI/ARI", 1, false},
    {"ANSI/ARI", "ANSI/ARI", 1, false},
    {"ANSI/ASHRAE", "ANSI/ASHRAE", 1, false},
    {"ANSI/ASTM", "ANSI/ASTM", 2, false},
    {"ANSI/ASME-", "ANSI/ASME", 3, false},
    {"ANSI/ASME", "ANSI/ASME", 3, false},
    {"ANSI/AWWA", "ANSI/AWWA", 3, false},
    {"ANSI/AWS-", "ANSI/AWS", 3, false},
    {"ANSI/AWS", "ANSI/AWS", 3, false},
    {"ANSI/IEEE", "ANSI/IEEE", 0, false},
    {"ANSI/ISAS", "ANSI/ISAS", 1, false},
    {"ANSI/NAAMM", "ANSI/NAAMM", 2, false},
    {"ANSI/NEMA MG", "ANSI/NEMA", 1, false},
    {"ANSI/NEMAMG", "ANSI/NEMA", 1, false},
    {"ANSI/NFPA-", "ANSI/NFPA", 1, false},
    {"ANSI/NFPA", "ANSI/NFPA", 1, false},
    {"ANSI/MSS SP-", "ANSI/MSS", 1, false},
    {"ANSI/UL", "ANSI/UL", 1, false},
    {"ANSI", "ANSI", 2, false},
    {"AASHTO", "AASHTO", 3, false},
    {"ASHRAE", "ASHRAE", 1, false},
    {"CISC/CPMA", "CISC/CPMA", 1, false},
    {"CSSBI", "CSSBI", 1, false},
    {"EEMAC", "EEMAC", 1, false},
    {"NAAMM AMP", "NAAMM", 1, false},
    {"AITC-", "AITC", 1, false},
    {"AITC", "AITC", 1, false},
    {"AMCA-", "AMCA", 1, false},
    {"AMCA", "AMCA", 1, false},
    {"ASME", "ASME", 3, false},
    {"AWPA", "AWPA", 3, false},
    {"AWSA", "AWSA", 1, false},
    {"AWWA", "AWWA", 3, false},
    {"EIMA", "EIMA", 1, false},
    {"NEMA", "NEMA", 2, false},
    {"NFPA", "NFPA", 1, false},
    {"SSPC-SP-", "SSPC", 1, false},
    {"SSPC-SP", "SSPC", 1, false},
    {"SSPC-Vis", "SSPC", 1, false},
    {"API RP", "API", 1, false},
    {"API", "API", 1, false},
    {"ARI", "ARI", 1, false},
    {"AWS", "AWS", 3, false},
    {"MSS-SP", "MSS", 1, false},
    {"MSS SP", "MSS", 1, false},
    {"MSS-SP-", "MSS", 1, false},
    {"MSS SP-", "MSS", 1, false},
    {"ULC/ORD", "ULC", 3, false},
    {"ULC-", "ULC", 3, false},
    {"ULC", "ULC", 3, false},
    {"AA", "AA", 1, false},
    {"UL", "UL", 1, false},
    {"OTHR", "OTHR", 3, false},
}};

int standardOrganisationIndex(std::string_view organisation) {
  for (std::size_t i = 0; i < StandardPrefixTable.size(); ++i) {
    if (organisation == StandardPrefixTable[i].organisation) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(kStandardPrefixCount) + 1;
}

int standardOrganisationGroup(int index) {
  if (index < 1 || index > static_cast<int>(kStandardPrefixCount)) return 0;
  const StandardPrefix& row = StandardPrefixTable[static_cast<std::size_t>(index - 1)];
  const std::string_view name = row.organisation;
  if (name == "OTHR" || name == "ULC") return 0;
  return row.starred ? 1 : 2;
}

const std::array<StandardAcronym, kStandardAcronymCount> StandardAcronyms = {{
    {"UL"},    {"CAN"},  {"CGA"},  {"CISC/CPMA"}, {"CSA"},  {"CSSBI"}, {"CGSB"},   {"EEMAC"}, {"EIMA"},   {"MSS"},
    {"NAAMM"}, {"NEMA"}, {"NFPA"}, {"SSPC"},      {"AWPA"}, {"AWSA"},  {"AWS"},    {"AWWA"},  {"AASHTO"}, {"AA"},
    {"AITC"},  {"AMCA"}, {"AMMA"}, {"ANSI"},      {"API"},  {"ARI"},   {"ASHRAE"}, {"ASME"},  {"ASTM"},   {"AWSA"},
}};

bool isStandardDelimiter(char c, bool bracket) {
  switch (c) {
    case ' ':
    case '>':
    case ')':
    case '(':
    case ';':
    case ':':
    case ',': return true;
    case '[': return bracket;
    default: return false;
  }
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || isUpper(c) || (c >= 'a' && c <= 'z'); }

// `v` is already cut at the caller's end, so every test here is bounded by it.
bool startsWith(std::string_view v, std::size_t at, std::string_view word) {
  return at <= v.size() && v.size() - at >= word.size() && v.compare(at, word.size(), word) == 0;
}

bool startsWithAnyCase(std::string_view v, std::size_t at, std::string_view word) {
  if (at > v.size() || v.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lowerAscii(v[at + k]) != lowerAscii(word[k])) return false;
  }
  return true;
}

// Length of the one blank, newline or "&nbsp;" at `at`, 0 when none stands there.
std::size_t separatorLength(std::string_view v, std::size_t at) {
  if (at < v.size() && (v[at] == ' ' || v[at] == '\n')) return 1;
  if (startsWith(v, at, "&nbsp;")) return 6;
  return 0;
}

bool kindHolds(const StandardPrefix& row, std::string_view v, std::size_t at) {
  auto has = [&](std::size_t k) { return at + k < v.size(); };
  switch (row.kind) {
    case 0: return true;
    case 1: return has(0) && isDigit(v[at]);
    case 2: return has(0) && isUpper(v[at]);
    case 3:
      if (!has(1) || !isDigit(v[at + 1])) return false;
      return isUpper(v[at]) || (row.starred && v[at] == '0');
    case 4: {
      if (!has(0) || !isUpper(v[at])) return false;
      std::size_t digit = at + 1;
      digit += separatorLength(v, digit);
      return digit < v.size() && isDigit(v[digit]);
    }
    default: return false;
  }
}

// Length of a character reference ("&deg;", "&#176;") at `at`: '&', a name of 2 to 8
// characters and ';'. 0 when none stands there.
std::size_t characterReferenceLength(std::string_view v, std::size_t at) {
  std::size_t k = at + 1;
  while (k < v.size() && k - (at + 1) < 9 && (isAlnum(v[k]) || v[k] == '#')) ++k;
  const std::size_t name = k - (at + 1);
  if (name < 2 || name > 8 || k >= v.size() || v[k] != ';') return 0;
  return k + 1 - at;
}

// "<action" followed by '>' or white space; a longer name is another element.
bool startsActionTag(std::string_view v, std::size_t at) {
  if (!startsWithAnyCase(v, at, "<action")) return false;
  const std::size_t next = at + 7;
  return next >= v.size() || v[next] == '>' || v[next] == ' ' || v[next] == '\n' || v[next] == '\t' || v[next] == '\r';
}

// The first letters of the words.
constexpr bool isAcronymInitial(char c) {
  switch (c) {
    case 'A':
    case 'C':
    case 'E':
    case 'M':
    case 'N':
    case 'S':
    case 'U': return true;
    default: return false;
  }
}

// The words as views, and the pairs of characters they begin with: most places where a
// word might begin are passed over on their first two characters.
struct AcronymWords {
  std::array<std::string_view, kStandardAcronymCount> words;
  std::bitset<65536> firstPairs;
  bool shortWord = false;  // a word of fewer than two characters, which no pair rules out

  static std::size_t pairOf(char first, char second) {
    return static_cast<std::size_t>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
  }
};

const AcronymWords& acronymWords() {
  static const AcronymWords table = [] {
    AcronymWords t;
    for (std::size_t i = 0; i < StandardAcronyms.size(); ++i) {
      const std::string_view word = StandardAcronyms[i].word;
      t.words[i] = word;
      if (word.size() < 2)
        t.shortWord = true;
      else
        t.firstPairs.set(AcronymWords::pairOf(word[0], word[1]));
    }
    return t;
  }();
  return table;
}

// Whether any of the eight bytes of `x` lies from 'A' to 'U', where every initial does;
// bytes of 0x80 and over never do. Each byte is tested on its own bit lanes: with its
// top bit cleared, adding 0x80 - 'A' (or 0x80 - 'V') sets the top bit exactly for the
// bytes from 'A' (from 'V') on, and no sum carries into the next byte.
bool mayHoldInitial(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t low = x & ~kHigh;
  const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
  const std::uint64_t fromV = low + kOnes * (0x80 - 'V');
  return (fromA & ~fromV & ~x & kHigh) != 0;
}
constexpr bool initialsWithinAToU() {
  for (int c = -128; c < 128; ++c)
    if (isAcronymInitial(static_cast<char>(c)) && (c < 'A' || c > 'U')) return false;
  return true;
}
static_assert(initialsWithinAToU());

// Whether one of the words stands whole at `at`.
bool acronymAt(std::string_view v, std::size_t at) {
  const AcronymWords& table = acronymWords();
  if (!table.shortWord && (at + 1 >= v.size() || !table.firstPairs.test(AcronymWords::pairOf(v[at], v[at + 1]))))
    return false;
  for (const std::string_view word : table.words)
    if (startsWith(v, at, word)) return true;
  return false;
}

bool endsNumber(char c) { return c == ' ' || c == '\n' || c == ')' || c == ',' || c == ':' || c == ';'; }

}  // namespace

std::size_t findStandardNumber(std::string_view text, std::size_t pos, std::size_t limit, std::size_t end,
                               std::size_t lineStart, std::optional<std::size_t>& delimiter, bool bracket) {
  delimiter.reset();
  const std::size_t none = end + 1;
  if (end > text.size()) end = text.size();
  if (limit > end) limit = end;
  if (pos >= end) return none;
  const std::string_view v = text.substr(0, end);
  // The earliest admitted position at which any word stands whole: one pass over the
  // text, the words tried only where an acronym may begin and be admitted.
  // Most text has no initial in a run of eight characters: such runs are passed over whole.
  for (std::size_t at = pos; at < limit;) {
    if (limit - at >= 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, v.data() + at, 8);
      if (!mayHoldInitial(eight)) {
        at += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(limit, at + 8); at < stop; ++at) {
      if (!isAcronymInitial(v[at])) continue;
      const bool atLineStart = at == lineStart;
      if (!atLineStart && (at == 0 || !isStandardDelimiter(v[at - 1], bracket))) continue;
      if (!acronymAt(v, at)) continue;
      if (!atLineStart) delimiter = at - 1;
      return at;
    }
  }
  return none;
}

int matchStandardPrefix(int& index, std::string_view text, std::size_t pos, std::size_t end) {
  index = 0;
  if (end > text.size()) end = text.size();
  if (pos >= end) return 0;
  const std::string_view v = text.substr(0, end);
  for (std::size_t row = 0; row < StandardPrefixTable.size(); ++row) {
    const StandardPrefix& entry = StandardPrefixTable[row];
    const std::string_view prefix = entry.prefix;
    if (!startsWithAnyCase(v, pos, prefix)) continue;
    std::size_t at = pos + prefix.size();
    if (prefix.back() != '-') at += separatorLength(v, at);
    if (kindHolds(entry, v, at)) {
      index = static_cast<int>(row + 1);
      return 1;
    }
  }
  return 0;
}

std::size_t measureStandardNumber(int index, std::string_view text, std::size_t pos, std::size_t end) {
  if (index < 1 || static_cast<std::size_t>(index) > StandardPrefixTable.size()) return 0;
  if (end > text.size()) end = text.size();
  const StandardPrefix& row = StandardPrefixTable[static_cast<std::size_t>(index - 1)];
  const std::size_t prefixLength = std::strlen(row.prefix);
  if (pos > end || end - pos < prefixLength) return 0;
  const std::string_view v = text.substr(0, end);

  std::size_t start = pos + prefixLength;
  if (row.prefix[prefixLength - 1] != '-') start += separatorLength(v, start);
  if (row.kind == 4 && start < end && isUpper(v[start])) {
    ++start;
    start += separatorLength(v, start);
  }

  // The number ends before `stop`; nothing taken after the prefix means no number.
  auto lengthTo = [&](std::size_t stop) -> std::size_t { return stop > start ? stop - pos : 0; };

  std::size_t i = start;
  int openActions = 0;
  std::size_t firstAction = kNone;
  int dots = 0;
  while (i < end) {
    const char c = v[i];
    if (c == '<') {
      if (startsWithAnyCase(v, i, "<action>") && startsWith(v, i + 8, ", ")) return lengthTo(i);
      if (startsActionTag(v, i)) {
        if (firstAction == kNone) firstAction = i;
        ++openActions;
        const std::size_t close = v.find('>', i + 7);
        if (close == std::string_view::npos) break;  // the tag runs past the end
        i = close + 1;
        continue;
      }
      if (startsWithAnyCase(v, i, "</action>")) {
        if (openActions == 0) return lengthTo(i);
        --openActions;
        i += 9;
        continue;
      }
      if (openActions == 0) {
        // "A23.<tag>": the point belongs to the sentence, not to the number.
        if (dots == 1 && i > start && v[i - 1] == '.') return lengthTo(i - 1);
        return lengthTo(i);
      }
      // Other markup inside an action is part of it.
    } else if (openActions == 0 && endsNumber(c)) {
      return lengthTo(i);
    } else if (c == '&') {
      if (const std::size_t n = characterReferenceLength(v, i)) {
        i += n;
        continue;
      }
    } else if (c == '-' && i + 1 < end && v[i + 1] == ' ' && startsWithAnyCase(v, i + 2, "<action>")) {
      i += 2;
      continue;
    } else if (c == '.' && openActions == 0) {
      if (++dots == 2) return lengthTo(i);
    }

    // An ordinary character. The CSA family writes part numbers as "C22.2 No.141" or
    // "C22.2 N&deg;141": that word belongs to the number.
    if (row.starred) {
      std::size_t word = i + 1;
      if (word < end && v[word] == ' ') ++word;
      if (startsWith(v, word, "No.")) {
        i = word + 3;
        continue;
      }
      if (word < end && (v[word] == 'N' || v[word] == 'n') && startsWith(v, word + 1, "&deg;")) {
        i = word + 6;
        continue;
      }
    }
    ++i;
  }
  if (openActions > 0) return lengthTo(firstAction);
  return lengthTo(end);
}

}  // namespace zeq
