/*
 * Builds synthetic sections as lists of blocks, turns them into stored bytes and derives edited or
 * shuffled copies. SectionWriter fills the header first, then the blank line that ends it, then
 * three PARTs of paragraphs, with all its random choices taken from one Rng; a draw added, dropped
 * or reordered therefore changes what is generated after it. Text is kept unwrapped in the blocks
 * and is wrapped only when GeneratedSection::text() passes each block to render. The editing
 * functions copy the base and work on whole blocks, so an edit never has to patch rendered lines.
 * Block 0 and the PART blocks are the fixed points that no edit removes, rewrites or moves itself.
 */
#include "bench/section_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <utility>

#include "text/line_pair_text.hpp"

namespace zeq::bench {

namespace {

// Code page 437 throughout: 0x82 é, 0x85 à, 0x87 ç, 0x8A è, 0x90 É, 0x93 ô, 0xF1 ±, 0xF8 °.
// A hex escape runs on over hex digits, hence the split literals.
constexpr std::array<std::string_view, 56> kEnglishWords = {
    "concrete", "formwork",   "reinforcing", "steel",      "anchor",     "bolts",      "joint",    "sealant",
    "membrane", "insulation", "vapour",      "barrier",    "mortar",     "masonry",    "units",    "grout",
    "surface",  "finish",     "install",     "provide",    "submit",     "shop",       "drawings", "samples",
    "quality",  "control",    "testing",     "inspection", "contractor", "consultant", "site",     "work",
    "material", "product",    "delivery",    "storage",    "handling",   "protect",    "adjacent", "existing",
    "clean",    "repair",     "damaged",     "minimum",    "maximum",    "thickness",  "width",    "length",
    "the",      "and",        "to",          "of",         "with",       "in",         "for",      "each"};

// Entries hold no spaces, because splitWords breaks text at spaces and a block's boldWord counts
// the resulting pieces. The declared size must match the entries: a shortfall would leave empty
// views at the end, which pick could return as empty words.
constexpr std::array<std::string_view, 56> kFrenchWords = {"b\x82ton",     "coffrage",
                                                           "armature",     "acier",
                                                           "ancrage",      "boulons",
                                                           "joint",        "scellant",
                                                           "membrane",     "isolant",
                                                           "vapeur",       "pare-air",
                                                           "mortier",      "ma\x87onnerie",
                                                           "blocs",        "coulis",
                                                           "surface",      "fini",
                                                           "installer",    "fournir",
                                                           "soumettre",    "dessins",
                                                           "d'atelier",    "\x82" "chantillons",
                                                           "qualit\x82",   "contr\x93le",
                                                           "essais",       "inspection",
                                                           "entrepreneur", "ing\x82nieur",
                                                           "chantier",     "travaux",
                                                           "mat\x82riau",  "produit",
                                                           "livraison",    "entreposage",
                                                           "manutention",  "prot\x82ger",
                                                           "adjacent",     "existant",
                                                           "nettoyer",     "r\x82parer",
                                                           "endommag\x82", "minimum",
                                                           "maximum",      "\x82paisseur",
                                                           "largeur",      "longueur",
                                                           "le",           "la",
                                                           "les",          "des",
                                                           "et",           "\x85",
                                                           "pour",         "conform\x82ment"};

constexpr std::array<std::string_view, 16> kEnglishTitles = {
    "SUMMARY",     "REFERENCES",  "SUBMITTALS",   "QUALITY",     "DELIVERY", "MATERIALS",  "MIXES",    "FABRICATION",
    "EXAMINATION", "PREPARATION", "INSTALLATION", "FIELD TESTS", "CLEANING", "PROTECTION", "WARRANTY", "SCHEDULING"};

// Must have the same length as kEnglishTitles: paragraph() chooses between the two with a
// conditional expression bound to one reference, which needs both arrays to be of one type.
constexpr std::array<std::string_view, 16> kFrenchTitles = {
    "SOMMAIRE",    "DOCUMENTS",   "ESSAIS",          "QUALIT\x90",     "LIVRAISON",    "MAT\x90RIAUX",
    "M\x90LANGES", "FABRICATION", "V\x90RIFICATION", "PR\x90PARATION", "INSTALLATION", "CONTROLE",
    "NETTOYAGE",   "PROTECTION",  "GARANTIE",        "CALENDRIER"};

constexpr std::array<std::string_view, 3> kEnglishParts = {"GENERAL", "PRODUCTS", "EXECUTION"};
constexpr std::array<std::string_view, 3> kFrenchParts = {"G\x90N\x90RALIT\x90S", "PRODUITS", "EX\x90" "CUTION"};

constexpr std::array<std::string_view, 8> kSectionTitles = {
    "CAST-IN-PLACE CONCRETE", "UNIT MASONRY", "STRUCTURAL STEEL", "ROUGH CARPENTRY",
    "BUILDING INSULATION",    "SEALANTS",     "GYPSUM BOARD",     "RESILIENT FLOORING"};

// Lines end at column 78 at most, as an editor window of the old text mode left them.
constexpr int kRightColumn = 78;
constexpr int kMarginWidth = 21;  // the format-0 title margin, columns 1-21
constexpr std::string_view kCrLf = "\r\n";

// A small generator of its own so every platform and library gives the same section.
class Rng {
 public:
  // The arithmetic is unsigned and wraps, so every seed gives a defined state; seed 0 starts from
  // the added constant rather than from zero.
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  // SplitMix64: the state advances by an odd constant, and the shifts and multiplications scramble
  // a copy of it. The state itself is never scrambled, so the generator steps through all 2^64
  // states before repeating.
  std::uint32_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Bits 16 to 47 of the mixed 64-bit value; the cast drops those above.
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
  }
  // 0 .. n-1 (0 for n <= 0).
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // Both ends are included: between(6, 16) is 6 + below(11). If hi is less than lo the result is
  // lo, and no number is drawn, since below() returns early.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool oneIn(int n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

// Uses one draw whatever the list. The list must not be empty: below(0) gives 0, which would index
// past its end.
template <std::size_t N>
std::string_view pick(Rng& rng, const std::array<std::string_view, N>& list) {
  return list[static_cast<std::size_t>(rng.below(static_cast<int>(N)))];
}

std::string_view pickWord(Rng& rng, bool french) { return french ? pick(rng, kFrenchWords) : pick(rng, kEnglishWords); }

// Handles a-z and the code page 437 é, which becomes É (0x82 to 0x90). Other accented letters stay
// as they are, so a sentence opening with à (0x85) keeps it. The cast to unsigned char matters
// where char is signed, as the byte would otherwise compare as negative.
void capitalise(std::string& word) {
  if (word.empty()) return;
  auto& c = word[0];
  if (c >= 'a' && c <= 'z')
    c = static_cast<char>(c - 'a' + 'A');
  else if (static_cast<unsigned char>(c) == 0x82)
    c = static_cast<char>(0x90);
}

// Sentences of vocabulary words, with the odd measurement and blank field, until the text
// holds at least `length` characters.
std::string prose(Rng& rng, bool french, int length) {
  std::string out;
  // The length is tested only between sentences, so the text normally runs past it by part of a
  // sentence. A length of 0 or less gives an empty string; any positive length gives at least one
  // sentence, hence at least six words.
  while (static_cast<int>(out.size()) < length) {
    const int words = rng.between(6, 16);
    for (int w = 0; w < words; ++w) {
      if (!out.empty()) out += ' ';
      std::string word;
      const int r = rng.below(40);
      // The w > 0 tests keep measurements and blank fields out of first place, so a sentence opens
      // with a vocabulary word. Each of the three special forms otherwise comes up once in 40
      // words on average.
      if (r == 0 && w > 0)
        word = std::to_string(rng.between(5, 30)) + "\xF8" "C";
      else if (r == 1 && w > 0)
        word = "\xF1" + std::to_string(rng.between(1, 9)) + "mm";
      else if (r == 2 && w > 0)
        word = "[______]";
      else
        word = std::string(pickWord(rng, french));
      if (w == 0) capitalise(word);
      out += word;
    }
    out += '.';
  }
  return out;
}

// The views point into `s`, which must outlive them and stay unchanged while they are in use. Runs
// of spaces count as one break, and leading or trailing spaces give no empty word.
std::vector<std::string_view> splitWords(const std::string& s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) words.emplace_back(s.data() + start, i - start);
  }
  return words;
}

// One output line before its control byte is added. `marks` is aligned with `text` from its first
// character, prefix included.
struct WrappedLine {
  std::string text;
  std::string marks;  // right-trimmed; empty for no attribute line
};

// Greedy wrap of `words` into lines of at most `firstWidth` then `width` characters, the
// first line after `firstPrefix` and the others after `prefix`. The bold word gets '*'
// marks under it.
std::vector<WrappedLine> wrap(const std::string& words, const std::string& firstPrefix, const std::string& prefix,
                              int firstWidth, int width, int boldWord) {
  std::vector<WrappedLine> lines;
  WrappedLine cur{firstPrefix, {}};
  int used = 0;
  int limit = firstWidth;
  int index = 0;
  for (const std::string_view w : splitWords(words)) {
    const int len = static_cast<int>(w.size());
    // `used` leaves out the prefix, which the caller has already taken off the widths. The used >
    // 0 test lets a word longer than the limit stand alone on its line, unbroken, instead of
    // pushing out an empty line first.
    if (used > 0 && used + 1 + len > limit) {
      lines.push_back(std::move(cur));
      cur = WrappedLine{prefix, {}};
      used = 0;
      limit = width;
    }
    if (used > 0) {
      cur.text += ' ';
      ++used;
    }
    if (index == boldWord) {
      // Done after the separating space and before the word is added, so the size of cur.text is
      // exactly the column offset of the word. With the prefix ".3  " and bold word 0, the marks
      // are four spaces and then the asterisks.
      cur.marks.assign(cur.text.size(), ' ');
      cur.marks.append(w.size(), '*');
    }
    cur.text += w;
    used += len;
    ++index;
  }
  // Always runs, so empty input still gives one line holding just the first prefix. Callers can
  // rely on a non-empty result.
  lines.push_back(std::move(cur));
  return lines;
}

// Writes a control byte, the text and CR LF, then a second line of the same form for the
// attributes. With empty `marks` there is no second line and attrControl is ignored.
void putLine(std::string& out, unsigned char control, const std::string& text, unsigned char attrControl,
             const std::string& marks) {
  out += static_cast<char>(control);
  out += text;
  out += kCrLf;
  if (marks.empty()) return;
  out += static_cast<char>(attrControl);
  out += marks;
  out += kCrLf;
}

// Appends one block to `out`. It keeps no state between blocks and prints numbers as stored, so
// nothing is renumbered after a deletion, insertion or move.
void render(std::string& out, const SectionBlock& b, bool french) {
  using K = SectionBlock::Kind;
  switch (b.kind) {
    case K::Blank: putLine(out, 0, {}, 0, {}); break;
    case K::Part: {
      const std::string line = std::string(french ? "PARTIE " : "PART ") + b.number + "  " + b.title;
      putLine(out, 0, line, '@', std::string(line.size(), '*'));
      break;
    }
    case K::TitleItem: {
      // Number and underlined title in the margin; the first item starts at column 22.
      std::string margin = b.number + " " + b.title;
      // Blanks cover the number and the space after it, so only the title is underlined: "1.2
      // REFERENCES" gets four blanks and ten underscores.
      std::string underline(b.number.size() + 1, ' ');
      underline.append(b.title.size(), '_');
      // Pads the margin to 21 characters but would also cut a longer one, so the number, a space
      // and the title have to fit: "1.16 INSTALLATION" takes 17.
      margin.resize(kMarginWidth, ' ');
      const std::string itemPrefix = ".1  ";
      // 78 - 21 - 4 leaves 53 characters for the words, in columns 26 to 78. Continuation lines
      // get 25 spaces and so line up under the first word.
      const int width = kRightColumn - kMarginWidth - static_cast<int>(itemPrefix.size());
      const auto lines =
          wrap(b.words, margin + itemPrefix, std::string(kMarginWidth + itemPrefix.size(), ' '), width, width, -1);
      for (std::size_t i = 0; i < lines.size(); ++i) putLine(out, 0, lines[i].text, '@', i == 0 ? underline : "");
      break;
    }
    case K::Item:
    case K::Note: {
      const int level = std::clamp(b.level, 1, 4);
      const std::string first =
          b.kind == K::Item ? b.number + "  " : std::string(french ? "R\x90" "DACTEUR: " : "SPEC NOTE: ");
      // Item lines hang under the first word, after the number and two spaces. A note hangs at
      // four characters although its label takes eleven, so its first line has less room than the
      // others, which is why wrap takes two widths.
      const std::string prefix(b.kind == K::Item ? first.size() : 4, ' ');
      // Columns left from the level's stop up to and including column 78. The indent is not
      // written as spaces here; the line carries its level in the control byte.
      const int room = kRightColumn - (columnStop(kStandardFormat, level) - 1);
      const auto lines = wrap(b.words, first, prefix, room - static_cast<int>(first.size()),
                              room - static_cast<int>(prefix.size()), b.boldWord);
      // Level 2, for example, gives text lines starting with byte 2 and attribute lines starting
      // with 'B'. The clamp above keeps these within 1 to 4 and 'A' to 'D'.
      const auto control = static_cast<unsigned char>(level);
      for (const auto& l : lines) putLine(out, control, l.text, static_cast<unsigned char>('@' + level), l.marks);
      break;
    }
    case K::Text: {
      // Plain text stands from column 22, left of which nothing is written.
      putLine(out, 0, {}, 0, {});
      const std::string indent(kMarginWidth, ' ');
      const int width = kRightColumn - kMarginWidth;
      for (const auto& l : wrap(b.words, indent, indent, width, width, -1)) putLine(out, 0, l.text, '@', {});
      break;
    }
  }
}

// write() appends to the section it was given, so it is meant for one call on an empty section.
// item(), note() and textRun() only return a block and leave the section alone, which lets
// scatteredEdit use them to make new blocks. The section is held by reference and must outlive the
// writer.
class SectionWriter {
 public:
  SectionWriter(const SectionShape& shape, GeneratedSection& section)
      : rng_(shape.seed), french_(shape.french), s_(section) {}

  void write(int elements) {
    s_.french = french_;
    header();
    s_.body.push_back(SectionBlock{});  // the blank line that ends the header
    // Header, trailer and that blank line; the rest is shared 1:2:1.5 among the PARTs.
    const int bodyElements = std::max(elements - 3, 0);
    // The third entry is a placeholder; `last` takes the remainder, so rounding loses nothing. For
    // 5,000 elements the body share is 4,997, split into 1,110, 2,220 and 1,667. Each PART meets
    // its own share with whole paragraphs, and the overshoot is not taken off the next one.
    const std::array<int, 3> quota = {bodyElements * 2 / 9, bodyElements * 4 / 9, 0};
    const int last = bodyElements - quota[0] - quota[1];
    for (int part = 1; part <= 3; ++part)
      this->part(part, part == 3 ? last : quota[static_cast<std::size_t>(part - 1)]);
  }

  SectionBlock item(int level, int number) {
    SectionBlock b;
    b.kind = SectionBlock::Kind::Item;
    b.level = level;
    b.number = "." + std::to_string(number);
    b.words = prose(rng_, french_, rng_.between(100, 400));
    // below(6) gives an index of 0 to 5, which always exists because the text holds at least one
    // sentence of six or more words.
    if (rng_.oneIn(6)) b.boldWord = rng_.below(6);
    return b;
  }
  SectionBlock note() {
    SectionBlock b;
    b.kind = SectionBlock::Kind::Note;
    b.level = 1;
    b.words = prose(rng_, french_, rng_.between(100, 300));
    return b;
  }
  SectionBlock textRun() {
    SectionBlock b;
    b.kind = SectionBlock::Kind::Text;
    b.words = prose(rng_, french_, rng_.between(60, 200));
    return b;
  }

 private:
  void header() {
    const int division = rng_.between(1, 16);
    char number[24];
    std::snprintf(number, sizeof number, "%02d %02d %02d", division, rng_.between(1, 9) * 10, rng_.below(10) * 10);
    std::string project = french_ ? "Projet no " : "Project No. ";
    project += std::to_string(rng_.between(1000, 9999));
    // Starts the right-hand text at column 49. An empty left side becomes 48 spaces.
    const auto column = [](std::string s, std::string_view right) {
      s.resize(48, ' ');
      s += right;
      return s;
    };
    s_.header.push_back(column(project, std::string("Section ") + number));
    s_.header.push_back(column({}, pick(rng_, kSectionTitles)));
    s_.header.push_back(column({}, french_ ? "Page 1" : "PAGE 1"));
  }

  void part(int part, int quota) {
    SectionBlock p;
    p.kind = SectionBlock::Kind::Part;
    p.number = std::to_string(part);
    p.title = std::string((french_ ? kFrenchParts : kEnglishParts)[static_cast<std::size_t>(part - 1)]);
    s_.body.push_back(p);
    s_.body.push_back(SectionBlock{});
    int made = 2;
    // The first paragraph is made whatever the quota, so even a tiny request gives three complete
    // PARTs. `made` starts at 2 for the PART line and the blank after it.
    for (int paragraph = 1; paragraph == 1 || made < quota; ++paragraph) made += this->paragraph(part, paragraph);
  }

  // One paragraph: its title with the first item, further items whose level wanders
  // between 1 and 4, the odd note or text run, and a blank line after it.
  int paragraph(int part, int paragraph) {
    SectionBlock title;
    title.kind = SectionBlock::Kind::TitleItem;
    title.level = 1;
    title.number = std::to_string(part) + "." + std::to_string(paragraph);
    const auto& titles = french_ ? kFrenchTitles : kEnglishTitles;
    // Titles follow list order and start again after 16, so paragraph 17 of a PART has the title
    // of paragraph 1. Every PART begins with the first title.
    title.title = std::string(titles[static_cast<std::size_t>(paragraph - 1) % titles.size()]);
    title.words = prose(rng_, french_, rng_.between(100, 250));
    s_.body.push_back(title);
    int made = title.elements();

    // Indexed by level, with slot 0 unused. Going one level deeper restarts that level's count,
    // while coming back up continues the old one: after the title's .1, a step down gives .1, the
    // next item there .2, and a return to level 1 gives .2.
    std::array<int, 5> counter = {0, 1, 0, 0, 0};  // the title's item is .1 at level 1
    int level = 1;
    const int items = rng_.between(2, 8);
    for (int i = 0; i < items; ++i) {
      // Six values in 20 go one level deeper and five return to some shallower level; the rest
      // stay. A draw that cannot be followed, such as going deeper from level 4, also stays.
      // Levels are thus never skipped on the way down.
      const int r = rng_.below(20);
      if (r < 6 && level < 4) {
        ++level;
        counter[static_cast<std::size_t>(level)] = 0;
      } else if (r >= 15 && level > 1) {
        level = rng_.between(1, level - 1);
      }
      const int number = ++counter[static_cast<std::size_t>(level)];
      s_.body.push_back(item(level, number));
      ++made;
      if (rng_.oneIn(9)) {
        s_.body.push_back(note());
        ++made;
      }
      if (rng_.oneIn(14)) {
        s_.body.push_back(textRun());
        // A text run counts as two elements. These tallies must agree with
        // SectionBlock::elements(), or the PART quotas would drift away from elementCount().
        made += 2;
      }
    }
    s_.body.push_back(SectionBlock{});
    return made + 1;
  }

  Rng rng_;
  bool french_;
  GeneratedSection& s_;
};

// Index 0 is the blank line that ends the header, and PART blocks divide the body. Other blank
// blocks may be edited.
bool editable(const SectionBlock& b, std::size_t index) { return index > 0 && b.kind != SectionBlock::Kind::Part; }

// A changed text: a few words replaced, or a sentence added; never the same text.
void changeWords(SectionBlock& b, Rng& rng, bool french) {
  const std::string before = b.words;
  // One time in three a sentence is added at the end; otherwise words are replaced one for one.
  // Neither shifts the earlier words, so boldWord still points to an existing word.
  if (rng.oneIn(3)) {
    b.words += ' ';
    b.words += prose(rng, french, 30);
  } else {
    auto words = splitWords(b.words);
    // The words are copied into strings because the views point into b.words, which is overwritten
    // below.
    std::vector<std::string> out(words.begin(), words.end());
    const int n = rng.between(1, 3);
    for (int i = 0; i < n && !out.empty(); ++i)
      out[static_cast<std::size_t>(rng.below(static_cast<int>(out.size())))] = std::string(pickWord(rng, french));
    std::string joined;
    for (const auto& w : out) {
      if (!joined.empty()) joined += ' ';
      joined += w;
    }
    b.words = std::move(joined);
  }
  // Needed for replacements only: a drawn word may equal the one it replaces, and a later draw may
  // undo an earlier one. The suffix then guarantees a difference.
  if (b.words == before) b.words += french ? " (modifi\x82)" : " (revised)";
}

}  // namespace

int SectionBlock::elements() const { return kind == Kind::TitleItem || kind == Kind::Text ? 2 : 1; }

std::string GeneratedSection::text() const {
  std::string out;
  // Appended as a character, since a string literal "\0" would add nothing. The format line is
  // three bytes and CR LF, and its third byte tells French from English.
  out += '\0';
  out += '\x03';
  out += french ? '!' : ' ';
  out += kCrLf;
  for (const auto& h : header) putLine(out, 0, h, 0, {});
  for (const auto& b : body) render(out, b, french);
  return out;
}

int GeneratedSection::elementCount() const {
  // Both are counted even with an empty body, so the result is at least 2. text() itself writes
  // only the format line, the header and the body.
  int n = 2;  // header and trailer
  for (const auto& b : body) n += b.elements();
  return n;
}

int GeneratedSection::lineCount() const {
  // Renders the whole section on every call, so keep the result rather than calling this in a
  // loop.
  const std::string t = text();
  int n = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == '\r' && t[i + 1] == '\n') ++n;
  return n;
}

GeneratedSection generateSection(const SectionShape& shape) {
  GeneratedSection section;
  SectionWriter(shape, section).write(shape.elements);
  return section;
}

// Works towards a number of elements, not of edits, and may pass it by one because a block can
// count as two. `rng` chooses places, operations and replacement words, while `maker` has its own
// generator, so the length of an added block's text does not disturb the later choices.
GeneratedSection scatteredEdit(const GeneratedSection& base, double percent, std::uint32_t seed, EditCounts* counts) {
  GeneratedSection s = base;
  EditCounts tally;
  Rng rng(seed ^ 0x5EC7u);
  SectionShape fresh;
  fresh.seed = seed + 1;
  fresh.french = s.french;
  // Exists only because SectionWriter needs a section to refer to; nothing is written to it here.
  GeneratedSection scratch;
  SectionWriter maker(fresh, scratch);

  // NaN and infinities count as 0, and other values are held to 0 to 100. At 0 the target is 0,
  // the loop never runs and the copy equals the base.
  const double wanted = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
  const int target = static_cast<int>(std::lround(base.elementCount() * wanted / 100.0));
  // Edit i lands in the i-th of `slices` equal slices of the body, so the edits are spread
  // over the whole text rather than bunched. An edit takes a whole block, so there are
  // about as many edits as the target divided by the elements per block.
  const double perBlock =
      base.body.empty() ? 1.0 : static_cast<double>(base.elementCount() - 2) / static_cast<double>(base.body.size());
  // With 1,000 elements, 907 body blocks and 5 percent, the target is 50 and a block averages 1.1
  // elements, giving 45 slices. The minimum of 1 keeps the modulo and division below from dividing
  // by zero.
  const auto slices = static_cast<std::size_t>(std::max(std::lround(target / std::max(perBlock, 1.0)), 1L));
  int done = 0;
  for (std::size_t i = 0; done < target; ++i) {
    // Read again on each pass, since deletions and insertions change the body. With 907 blocks and
    // 45 slices, edit 3 starts at 3 * 907 / 45 = 60 and picks from blocks 60 to 79. Past the last
    // slice, i % slices starts again at the front.
    const std::size_t size = s.body.size();
    if (size < 2) break;
    const std::size_t sliceStart = (i % slices) * size / slices;
    const std::size_t sliceLength = std::max<std::size_t>(size / slices, 1);
    std::size_t pos =
        std::min(sliceStart + static_cast<std::size_t>(rng.below(static_cast<int>(sliceLength))), size - 1);
    const int op = rng.below(4);
    // Changes need words; every other edit any block but the first blank and the PARTs.
    std::size_t tries = 0;
    // Searches forward from the drawn place and wraps to 1, as block 0 is never editable. Counting
    // the tries ends the search when no block suits the operation, and the loop is then left short
    // of the target.
    while (tries < size && (!editable(s.body[pos], pos) || (op == 2 && s.body[pos].words.empty()))) {
      pos = pos + 1 < size ? pos + 1 : 1;
      ++tries;
    }
    if (tries == size) break;
    // This reference goes stale once the body is erased from or inserted into, so each case below
    // reads what it needs from `b` first.
    SectionBlock& b = s.body[pos];
    switch (op) {
      case 0:
        done += b.elements();
        s.body.erase(s.body.begin() + static_cast<std::ptrdiff_t>(pos));
        ++tally.deleted;
        break;
      case 1: {
        // Out of ten, six give an item, two a note, one a text run and one a blank block. An item
        // added after another item takes its level; its number is drawn freely and need not
        // continue the sequence.
        const int r = rng.below(10);
        SectionBlock added = r < 6   ? maker.item(b.kind == SectionBlock::Kind::Item ? b.level : 1, rng.between(1, 9))
                             : r < 8 ? maker.note()
                             : r < 9 ? maker.textRun()
                                     : SectionBlock{};
        done += added.elements();
        s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(pos) + 1, std::move(added));
        ++tally.added;
        break;
      }
      case 2:
        changeWords(b, rng, s.french);
        done += b.elements();
        ++tally.changed;
        break;
      default: {
        SectionBlock moved = std::move(b);
        done += moved.elements();
        s.body.erase(s.body.begin() + static_cast<std::ptrdiff_t>(pos));
        const int reach = std::max(static_cast<int>(size / 4), 4);
        const int distance = rng.between(3, reach) * (rng.oneIn(2) ? -1 : 1);
        // The limits are for the body after the erase: 1 keeps block 0 in front, and body.size()
        // means appending. With 100 blocks, a block taken from 97 with distance 5 would go to 102
        // and is held to 99, the end.
        const long to = std::clamp(static_cast<long>(pos) + distance, 1L, static_cast<long>(s.body.size()));
        s.body.insert(s.body.begin() + to, std::move(moved));
        ++tally.moved;
        break;
      }
    }
  }
  // The tallies count edits, one per block, so their sum can be lower than the number of elements
  // edited.
  if (counts) *counts = tally;
  return s;
}

// Shuffles contents among a fixed set of positions. Because PART blocks are never in `slots`, they
// keep their index; with 100 blocks the positions come from 33 to 65. No block is added or lost,
// so the element count equals that of the base.
GeneratedSection middleReordered(const GeneratedSection& base, std::uint32_t seed) {
  GeneratedSection s = base;
  const std::size_t n = s.body.size();
  std::vector<std::size_t> slots;
  for (std::size_t i = n / 3; i < 2 * n / 3; ++i)
    if (editable(s.body[i], i)) slots.push_back(i);
  Rng rng(seed ^ 0x3EDu);
  // Fisher-Yates with our own generator (std::shuffle differs between libraries).
  for (std::size_t i = slots.size(); i > 1; --i) {
    // j may equal i - 1, which leaves that block in place; a shuffle that ruled this out could not
    // reach every order. With fewer than two slots the loop does not run.
    const auto j = static_cast<std::size_t>(rng.below(static_cast<int>(i)));
    std::swap(s.body[slots[i - 1]], s.body[slots[j]]);
  }
  return s;
}

}  // namespace zeq::bench
