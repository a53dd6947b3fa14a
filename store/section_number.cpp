/*
 * Turns section number text into the stored characters and suffix bytes of a SectionDescription,
 * and back into display text. Two forms share the number field: a short one of up to five
 * characters, and three pairs shown with blanks between them. Ordering goes through the display
 * text, so a change to the formatting also changes the sort order.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "store/project_store.hpp"
#include "store/section_entry.hpp"

namespace zeq {

namespace section_number {

namespace {

// The text as the C string it stands for: up to its first zero byte.
std::string_view cString(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Character i of the text; positions beyond its end read as zero.
char at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void appendSuffix(std::string& out, int suffix) {
  out.push_back('.');
  out += std::to_string(suffix);
}

}  // namespace

void setShortNumber(SectionDescription& d, std::string_view text) {
  text = cString(text);
  // Clear the whole field first: a text shorter than five characters would otherwise
  // leave the sixth character of an earlier current number behind.
  d.number.fill(0);
  std::memcpy(d.number.data(), text.data(), std::min<std::size_t>(text.size(), 5));
  d.suffix1 = 0;
  d.suffix2 = 0;
}

// Reads the three pairs at a fixed stride and returns 1 only when something follows them: "01 23
// 45.67" gives 01, 23, 45 and the first suffix 67. Short text does not fail; its missing positions
// are stored as zero.
int parseNumber(SectionDescription& d, std::string_view text) {
  text = cString(text);
  const bool plain = text.size() == 6 && text.find(' ') == std::string_view::npos;
  const std::size_t step = plain ? 2 : 3;

  for (std::size_t pair = 0; pair < 3; ++pair) {
    d.number[2 * pair] = at(text, step * pair);
    d.number[2 * pair + 1] = at(text, step * pair + 1);
  }
  d.number[6] = 0;
  d.suffix1 = 0;
  d.suffix2 = 0;

  const std::size_t point = plain ? 6 : 8;  // just after the third pair
  // Six unbroken characters end exactly here, so that form has no suffix.
  if (at(text, point) == '\0') return 0;

  // At most two digits are taken, so ".7" gives 7, and a bare point gives 0 with the present bit
  // still set.
  unsigned value = 0;
  for (std::size_t i = point + 1; i < point + 3 && isDigit(at(text, i)); ++i)
    value = value * 10 + static_cast<unsigned>(at(text, i) - '0');
  d.suffix1 = static_cast<std::uint8_t>(SectionDescription::kSuffixPresent | value);
  return 1;
}

std::string formatBaseNumber(const SectionDescription& d) {
  if (!d.hasCurrentNumber()) {
    const std::string_view stored(d.number.data(), d.number.size());
    return std::string(cString(stored));
  }
  const auto& n = d.number;
  return std::string{n[0], n[1], ' ', n[2], n[3], ' ', n[4], n[5]};
}

std::string formatNumber(const SectionDescription& d) {
  std::string out = formatBaseNumber(d);
  if (!d.hasCurrentNumber()) return out;
  // The second suffix follows the first one's digits, whatever their width, and means
  // nothing without a first.
  if (d.hasFirstSuffix()) {
    appendSuffix(out, d.firstSuffix());
    if (d.hasSecondSuffix()) appendSuffix(out, d.secondSuffix());
  }
  return out;
}

int compareFormatted(const SectionDescription& a, const SectionDescription& b) {
  return compareFormattedText(formatNumber(a), formatNumber(b));
}

// Case is ignored, and a text that is a prefix of the other sorts first. Digits compare one by
// one, so "01 23 45.10" comes before "01 23 45.9".
int compareFormattedText(std::string_view x, std::string_view y) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto cx = static_cast<unsigned char>(lower(x[i]));
    const auto cy = static_cast<unsigned char>(lower(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

// Skips a leading "section" and then whole words until one starts like a number: "Section No. 01
// 23 45" gives "01 23 45". The result is a view into the caller's text, which must outlive it.
std::string_view findSectionNumberText(std::string_view numberItem) {
  const std::string_view text = cString(numberItem);
  std::size_t p = 0;
  if (text.size() >= 7) {
    static constexpr std::string_view kWord = "section";
    bool word = true;
    for (std::size_t i = 0; i < 7 && word; ++i) word = lower(text[i]) == kWord[i];
    if (word) p = 7;
  }
  while (p < text.size() && text[p] == ' ') ++p;

  // With fewer than five characters left the search stops and returns them as they are: "Section
  // 12" gives "12".
  while (text.size() - p >= 5) {
    const char c0 = text[p];
    const char c1 = text[p + 1];
    const bool lead = isDigit(c0) || (c0 >= 'A' && c0 <= 'G') || c0 == 'Z';
    if (lead && isDigit(c1)) break;
    while (p < text.size() && text[p] != ' ') ++p;
    while (p < text.size() && text[p] == ' ') ++p;
  }
  return text.substr(p);
}

}  // namespace section_number

// The signature has no room for a store, so the handles are looked up through projectStore(). A
// handle without a record compares as a default SectionDescription.
int compareSectionNumbers(const void* a, const void* b) {
  static const SectionDescription kNone{};
  ZEQPIO& store = projectStore();
  const SectionEntry* ea = store.getSectionRecord(*static_cast<const SectionHandle*>(a));
  const SectionEntry* eb = store.getSectionRecord(*static_cast<const SectionHandle*>(b));
  return section_number::compareFormatted(ea ? ea->desc : kNone, eb ? eb->desc : kNone);
}

std::string ZEQPIO::formatSectionNumber(SectionHandle h) {
  const SectionEntry* e = getSectionRecord(h);
  return e ? section_number::formatNumber(e->desc) : std::string();
}

}  // namespace zeq
