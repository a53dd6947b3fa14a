/*
 * Builds a synthetic bilingual SGML master specification in one string, with front matter,
 * numbered divisions full of sections, and back matter. The text is drawn from fixed word and
 * title lists by a seeded generator, so a program that asks twice for one shape gets the same
 * text. One writer object appends every piece to the caller's string and holds the generator that
 * all its methods draw from, which makes the order of calls part of the result. The generator is
 * seeded again for the front matter and for each section, so a section's text depends on the
 * shape's seed, its compact setting and the section's place, not on what was written before it.
 * That lets a section be produced alone in its own file with the text it has in the whole master.
 */
#include "bench/sgml_master_gen.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "model/standard_numbers.hpp"

namespace zeq::bench {

namespace {

// sentence() chooses between this list and the French one through a single reference, so both
// arrays need the same type and therefore the same length. words() also fixes that length at 48. A
// shorter initializer would still compile and leave empty words at the end. Changing the order or
// the count changes the generated text.
constexpr std::array<std::string_view, 48> kEnglishWords = {
    "concrete", "formwork",   "reinforcing", "steel",      "anchor",     "bolts",      "joint",    "sealant",
    "membrane", "insulation", "vapour",      "barrier",    "mortar",     "masonry",    "units",    "grout",
    "surface",  "finish",     "install",     "provide",    "submit",     "shop",       "drawings", "samples",
    "quality",  "control",    "testing",     "inspection", "contractor", "consultant", "site",     "work",
    "material", "product",    "delivery",    "storage",    "handling",   "protect",    "adjacent", "existing",
    "clean",    "repair",     "damaged",     "minimum",    "maximum",    "thickness",  "width",    "length"};

// Accents are written as SGML entities, so these words stay plain ASCII and also give a parser
// entities to resolve inside running text.
constexpr std::array<std::string_view, 48> kFrenchWords = {"b&eacute;ton",
                                                           "coffrage",
                                                           "armature",
                                                           "acier",
                                                           "ancrage",
                                                           "boulons",
                                                           "joint",
                                                           "scellant",
                                                           "membrane",
                                                           "isolant",
                                                           "vapeur",
                                                           "pare-air",
                                                           "mortier",
                                                           "ma&ccedil;onnerie",
                                                           "blocs",
                                                           "coulis",
                                                           "surface",
                                                           "fini",
                                                           "installer",
                                                           "fournir",
                                                           "soumettre",
                                                           "dessins",
                                                           "d'atelier",
                                                           "&eacute;chantillons",
                                                           "qualit&eacute;",
                                                           "contr&ocirc;le",
                                                           "essais",
                                                           "inspection",
                                                           "entrepreneur",
                                                           "Ing&eacute;nieur",
                                                           "chantier",
                                                           "travaux",
                                                           "mat&eacute;riau",
                                                           "produit",
                                                           "livraison",
                                                           "entreposage",
                                                           "manutention",
                                                           "prot&eacute;ger",
                                                           "adjacent",
                                                           "existant",
                                                           "nettoyer",
                                                           "r&eacute;parer",
                                                           "endommag&eacute;",
                                                           "minimum",
                                                           "maximum",
                                                           "&eacute;paisseur",
                                                           "largeur",
                                                           "longueur"};

// Entry i here and entry i of the French titles mean the same, and paragraph() relies on that when
// it takes both by one index. Section headers draw the two languages separately, so there the
// titles need not match.
constexpr std::array<std::string_view, 12> kEnglishTitles = {"General Requirements",
                                                             "Related Requirements",
                                                             "Reference Standards",
                                                             "Submittals",
                                                             "Quality Assurance",
                                                             "Delivery, Storage and Handling",
                                                             "Materials",
                                                             "Mixes",
                                                             "Fabrication",
                                                             "Examination",
                                                             "Installation",
                                                             "Field Quality Control"};

constexpr std::array<std::string_view, 12> kFrenchTitles = {"Exigences g&eacute;n&eacute;rales",
                                                            "Exigences connexes",
                                                            "R&eacute;f&eacute;rences",
                                                            "Documents &agrave; soumettre",
                                                            "Assurance de la qualit&eacute;",
                                                            "Livraison, entreposage et manutention",
                                                            "Mat&eacute;riaux",
                                                            "M&eacute;langes",
                                                            "Fabrication",
                                                            "V&eacute;rification",
                                                            "Installation",
                                                            "Contr&ocirc;le de la qualit&eacute; sur place"};

// Taken in turn by division number, not drawn: division 1 has the first title and division 11
// starts the list again.
constexpr std::array<std::string_view, 10> kDivisionTitles = {
    "General Requirements", "Existing Conditions", "Concrete", "Masonry",  "Metals",
    "Wood and Plastics",    "Thermal Protection",  "Openings", "Finishes", "Specialties"};

// A small generator of its own so every platform and library gives the same master.
class Rng {
 public:
  // The seed is multiplied by the same constant that next() adds at each step, so seeds one apart
  // give the same sequence shifted by one draw: the second number of seed 1 is the first of seed
  // 2. Seeds meant to give unrelated text must lie further apart than the number of draws made
  // from them.
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint32_t next() {
    // Unsigned arithmetic wraps, so the state can step on without overflow trouble. The mixing
    // below works on a copy; only this addition moves the sequence forward.
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Keeps bits 16 to 47 of the mixed value: the shift drops the low 16 bits and the cast drops
    // the high 16.
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
  }
  // 0 .. n-1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // True about once in n calls. It uses up one draw whatever the answer, and n must be above zero
  // because below() divides by it.
  bool oneIn(int n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

// Holds a reference to the output string, which must outlive the writer. Nothing is cleared first:
// new text goes after whatever the string already holds.
class MasterWriter {
 public:
  // In the compact form the prose lengths are divided by 6 in whole numbers: 60 words become 10,
  // 80 become 13 and 20 become 3.
  MasterWriter(std::string& out, const MasterShape& shape)
      : out_(out), seed_(shape.seed), compact_(shape.compact), prose_(shape.compact ? 6 : 1) {}

  void document(const MasterShape& shape) {
    out_ += "<!DOCTYPE zeq>\n<zeq>\n";
    frontMatter();
    // Zero or a negative count falls back to 25 sections a division. sectionFile() uses the same
    // rule, and the two must agree or a section alone would get another number than in the whole
    // master.
    const int perDivision = shape.sectionsPerDivision > 0 ? shape.sectionsPerDivision : 25;
    int section = 0;
    // Divisions are opened only while sections remain, so the last one may be short and a shape
    // with no sections has no division. With 70 sections at 25 a division, divisions 1, 2 and 3
    // hold 25, 25 and 20.
    for (int division = 1; section < shape.sections; ++division) {
      divisionStart(division);
      // `section` is the running index over the whole master, while j starts again in each
      // division. The local variable hides the method of that name, hence `this->`.
      for (int j = 0; j < perDivision && section < shape.sections; ++j, ++section) this->section(division, j, section);
      out_ += "</div>\n";
    }
    // No new seed is set here, so the back matter goes on from the last section's draws and its
    // words change with the number of sections.
    backMatter();
    out_ += "</zeq>\n";
  }

  // Section `index` of the master of this shape, alone in a file of its own.
  void sectionFile(const MasterShape& shape, int index) {
    const int perDivision = shape.sectionsPerDivision > 0 ? shape.sectionsPerDivision : 25;
    out_ += "<!DOCTYPE zeq>\n";
    // Turns the index back into the division and place that document() would reach. With 25 a
    // division, index 27 is division 2, place 2, numbered "02 16 20". The index counts from 0.
    section(index / perDivision + 1, index % perDivision, index);
  }

 private:
  void put(std::string_view s) { out_ += s; }
  void put(int value) { out_ += std::to_string(value); }

  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& words) {
    // Costs one draw, and each entry is about equally likely. An extra pick anywhere shifts
    // everything drawn after it until the next seeding.
    return words[static_cast<std::size_t>(rng_.below(static_cast<int>(N)))];
  }

  // --- front and back matter ---

  void frontMatter() {
    // The front matter uses the plain seed. Sections add a multiple of index + 1, so section 0
    // does not start on this same sequence.
    rng_ = Rng(seed_);
    put("<front>\n<logo>ZEQ Master Specification</logo>\n<effdt date=\"2006-07-01\">\n");
    put("<pubttl><eng>ZEQ Master Guide Specification</eng><fr>Devis directeur PLW</fr></pubttl>\n");
    put("<disclaim><p>");
    words(60 / prose_, kEnglishWords);
    put("</p><p>");
    words(60 / prose_, kFrenchWords);
    put("</p></disclaim>\n<copyrt>Copyright &copy; 2006</copyrt>\n");
    put("<ZEQdesc><orgname>Specification Secretariat</orgname><street>100 Main Street</street>" "<city>Zeqville</city><prov>ZQ</prov><ctry>Plwland</ctry></ZEQdesc>\n");
    put("<overview>");
    for (int i = 0; i < (compact_ ? 1 : 6); ++i) {
      put("<p>");
      words(80 / prose_, kEnglishWords);
      put("</p>\n");
    }
    put("</overview>\n<newsltr>\n<glossary><DL>");
    for (int i = 0; i < (compact_ ? 2 : 12); ++i) {
      put("<DT>");
      put(pick(kEnglishWords));
      put("</DT><DD>");
      words(20 / prose_, kEnglishWords);
      put("</DD>");
    }
    put("</DL></glossary>\n<revgrp><grpname>Revision Group</grpname><ContactI></revgrp>\n<LoR>\n<LoA><p>");
    words(30 / prose_, kEnglishWords);
    put("</p></LoA>\n</front>\n");
  }

  void backMatter() {
    put("<bm><LoA><p>Abbreviations</p></LoA><glossary><p>");
    words(40 / prose_, kEnglishWords);
    put("</p></glossary></bm>\n");
  }

  void divisionStart(int division) {
    // The division number is cut to two digits, so division 100 would be written as 00. The `div`
    // element opened here is closed by document() after the division's last section.
    char number[16];
    std::snprintf(number, sizeof number, "%02d", division % 100);
    put("<div id=\"D");
    put(number);
    put("\"><header><no>");
    put(number);
    put("</no><title><eng>Division ");
    put(number);
    put(" - ");
    put(kDivisionTitles[static_cast<std::size_t>(division - 1) % kDivisionTitles.size()]);
    put("</eng><fr>Division ");
    put(number);
    put("</fr></title></header>\n");
  }

  // --- sections ---

  // "dd ss ss": the division, then a pair from the section's place.
  static std::string sectionNumber(int division, int j) {
    char number[16];
    // For division 3, place 5, the middle pair is 10 + 15 = 25 and the last is (5 % 4) * 10 = 10,
    // giving "03 25 10". The middle pair repeats every 30 places and the last every 4, so the
    // numbers in a division are distinct for 60 places and then start again.
    std::snprintf(number, sizeof number, "%02d %02d %02d", division % 100, 10 + (j * 3) % 90, (j % 4) * 10);
    return number;
  }

  void section(int division, int j, int index) {
    // A fresh seed for each section makes its text independent of the sections before it. The step
    // of 1000003 puts the starting points of neighbouring sections about a million draws apart,
    // far more than one section uses.
    rng_ = Rng(seed_ + 1000003u * static_cast<std::uint32_t>(index + 1));
    const std::string number = sectionNumber(division, j);
    std::string id = "S";
    // The id is the number without its spaces, so "03 25 10" becomes "S032510". The ".1" of a
    // subsection goes into the visible number only, not into the id.
    for (char c : number) {
      if (c != ' ') id += c;
    }
    // Now and then a subsection level with a longer number.
    const bool level2 = index % 20 == 19;
    const std::string element = level2 ? "sectl2" : "sect";
    put("<" + element + " id=\"" + id + "\"><header><no>" + number + (level2 ? ".1" : "") + "</no><title><eng>");
    put(pick(kEnglishTitles));
    put(" for ");
    put(pick(kEnglishWords));
    put(" ");
    put(pick(kEnglishWords));
    put("</eng><fr>");
    put(pick(kFrenchTitles));
    put(" - ");
    put(pick(kFrenchWords));
    put("</fr></title></header>\n");
    // The revision mark, the approval date and the subsection level follow from the index alone,
    // so they fall on the same sections whatever the seed. The mark comes at indexes 3, 10, 17 and
    // so on.
    if (index % 7 == 3) put("<revstatu>Revised</revstatu>\n");
    put("<sectcon>\n<aprvldt>");
    static constexpr std::array<std::string_view, 6> kDates = {"2006-08-01", "2006-05-17", "2005-11-30",
                                                               "2004-03-15", "2006-10-02", "2003-06-01"};
    put(kDates[static_cast<std::size_t>(index) % kDates.size()]);
    put("</aprvldt>\n");
    // These calls share one run of draws, so adding, removing or moving one changes the text after
    // it in this section. The next section is seeded anew and keeps its text.
    note("sndesc", 1);
    note("snenv", 1);
    part("general", compact_ ? 1 : 3);
    part("products", compact_ ? 1 : 4);
    part("executio", compact_ ? 1 : 3);
    note("SpecNote", 1);
    note("snsuppor", 1);
    put("</sectcon></" + element + ">\n");
  }

  void part(std::string_view name, int paragraphs) {
    put("<");
    put(name);
    put(">\n");
    for (int i = 0; i < paragraphs; ++i) paragraph(i);
    put("</");
    put(name);
    put(">\n");
  }

  void privacy() {
    // One draw is made even when no attribute is written. About one element in twelve is private,
    // one in twelve public, and the rest carry no mark. It must be called while the start tag is
    // still open.
    const int r = rng_.below(12);
    if (r == 0) put(" PRIVPUB=\"private\"");
    if (r == 1) put(" PRIVPUB=\"public\"");
  }

  void paragraph(int i) {
    put("<para");
    privacy();
    put("><title><eng>");
    // The titles go by position, so the first paragraph of each part is "General Requirements" in
    // both languages.
    put(kEnglishTitles[static_cast<std::size_t>(i) % kEnglishTitles.size()]);
    put("</eng><fr>");
    put(kFrenchTitles[static_cast<std::size_t>(i) % kFrenchTitles.size()]);
    put("</fr></title>\n");
    text(compact_ ? 1 : 2, rng_.oneIn(compact_ ? 2 : 5));
    // One to three subparagraphs in the full form. The compact form always has one and makes no
    // draw for it.
    const int subParagraphs = compact_ ? 1 : 1 + rng_.below(2) + (rng_.oneIn(4) ? 1 : 0);
    for (int s = 0; s < subParagraphs; ++s) {
      put("<SubPara");
      privacy();
      put(">");
      text(1, rng_.oneIn(8));
      if (rng_.oneIn(6)) note("SpecNote", 0);
      put("</SubPara>\n");
    }
    static constexpr std::array<std::string_view, 5> kNotes = {"SpecNote", "sndesc", "snenv", "snsuppor", "infosht"};
    // The 5 is the length of kNotes and has to change with it. The inner draw happens only when
    // the one-in-three test succeeds.
    if (rng_.oneIn(3)) note(kNotes[static_cast<std::size_t>(rng_.below(5))], 1);
    if (rng_.oneIn(compact_ ? 3 : 4)) table();
    put("</para>\n");
  }

  // A `text` element: `sentences` in each language, optionally followed by a list.
  void text(int sentences, bool withList) {
    put("<text><eng>");
    for (int k = 0; k < sentences; ++k) sentence(false);
    put("</eng><fr>");
    for (int k = 0; k < sentences; ++k) sentence(true);
    put("</fr>");
    // The list comes after both languages, inside the same `text` element, because its items carry
    // their own English and French.
    if (withList) list(0);
    put("</text>\n");
  }

  void note(std::string_view kind, int sentences) {
    put("<");
    put(kind);
    privacy();
    put(">");
    // Half the notes hold a bilingual `text` element, the others a single English paragraph. The
    // sentence count matters only in the first case and only in the full form: 0 gives one
    // sentence in each language and 1 gives two.
    if (rng_.oneIn(2)) {
      text(compact_ ? 1 : sentences + 1, false);
    } else {
      put("<p>");
      words(25 / prose_, kEnglishWords);
      put("</p>");
    }
    put("</");
    put(kind);
    put(">\n");
  }

  void words(int count, const std::array<std::string_view, 48>& pool) {
    for (int w = 0; w < count; ++w) {
      // Breaks the line before the 13th word, the 26th and so on, so the 25 words of a note's
      // paragraph contain one line break. Nothing is written before the first word or after the
      // last, which lets the caller close its tag directly.
      if (w > 0) put(w % 13 == 12 ? "\n" : " ");
      put(pick(pool));
    }
  }

  // One sentence of running text with, now and then, each kind of inline markup.
  void sentence(bool french) {
    const auto& pool = french ? kFrenchWords : kEnglishWords;
    // 5 to 9 words in the compact form, 14 to 27 in the full one.
    const int length = compact_ ? 5 + rng_.below(5) : 14 + rng_.below(14);
    for (int w = 0; w < length; ++w) {
      put(w == 0 ? "" : (w % 11 == 10 ? "\n" : " "));
      put(pick(pool));
      // Eleven of the outcomes add markup after the word just written. In the full form that is 11
      // in 150, about one and a half insertions a sentence. The compact form draws from 36, which
      // raises the rate so that its short sentences still carry markup.
      switch (rng_.below(compact_ ? 36 : 150)) {
        case 0:
          put(french ? " selon " : " to ");
          standardInText();
          break;
        case 1:
          put(french ? " selon " : " to ");
          standardByHand();
          break;
        case 2: sectionReference(french); break;
        case 3: put(" 25 m<sup>2</sup>"); break;
        case 4: put(" H<sub>2</sub>O"); break;
        case 5: put(" <frac><nu>1</nu><de>2</de></frac> in"); break;
        case 6: put(" <options><p>75</p><p>100</p><p>150</p></options> mm"); break;
        case 7: put(" <empty>"); break;
        case 8: put(" 20&deg;C &plusmn; 2"); break;
        case 9: put(" <EQINLINE><RM>f</RM><SUP>2</SUP><INF>c</INF></EQINLINE>"); break;
        case 10: put(" <EQDISPLA><F><FD><RM>w</RM><FR><NU>1</NU><DE>3</DE></FR></FD></F></EQDISPLA>"); break;
        default: break;
      }
    }
    put(". ");
  }

  // A standard number from the prefix table, as authors write it, for automatic tagging.
  void standardInText() {
    // The row is drawn by the size of the shared prefix table, so adding or removing a prefix
    // there changes the generated masters as well.
    const StandardPrefix& row =
        StandardPrefixTable[static_cast<std::size_t>(rng_.below(static_cast<int>(StandardPrefixTable.size())))];
    std::string_view prefix = row.prefix;
    put(prefix);
    // A prefix that ends in a hyphen joins straight onto its number, and an empty one needs no
    // separator.
    if (!prefix.empty() && prefix.back() != '-') put(" ");
    static constexpr std::string_view kLetters = "ABCDS";
    // The row's kind decides the shape of the number, for example "A123" for 2, "B45.6" for 3 and
    // "C 150" for 4. Every other kind gets a number and a year from 1990 to 2005, such as
    // "88-1997".
    switch (row.kind) {
      case 2:
        put(std::string(1, kLetters[static_cast<std::size_t>(rng_.below(5))]) + std::to_string(10 + rng_.below(200)));
        break;
      case 3:
        put(std::string(1, kLetters[static_cast<std::size_t>(rng_.below(5))]) + std::to_string(1 + rng_.below(400)) +
            "." + std::to_string(1 + rng_.below(9)));
        break;
      case 4:
        put(std::string(1, kLetters[static_cast<std::size_t>(rng_.below(5))]) + " " +
            std::to_string(100 + rng_.below(900)));
        break;
      default: put(std::to_string(1 + rng_.below(300)) + "-" + std::to_string(1990 + rng_.below(16))); break;
    }
  }

  // Unlike standardInText(), which leaves the number as bare text, this writes the reference
  // already tagged, so a master contains both forms.
  void standardByHand() {
    if (rng_.oneIn(2)) {
      put("<standref idref=\"CSA\">CSA A23.1-04</standref>");
    } else {
      put("<standref idref=\"OTHR\">Fire Code [2005]</standref>");
    }
  }

  // "Section <number> - <title>" with the title in an action, as the masters cite.
  void sectionReference(bool french) {
    put(french ? " voir section <action><sectref>" : " see Section <action><sectref>");
    // The number is drawn from divisions 1 to 10 and places 0 to 24 without looking at the shape,
    // so a small master can cite sections it does not contain. The title is drawn separately and
    // need not belong to that number.
    put(sectionNumber(1 + rng_.below(10), rng_.below(25)));
    put("</sectref></action> - <action>");
    put(french ? pick(kFrenchTitles) : pick(kEnglishTitles));
    put("</action>");
  }

  void listItem(int depth, std::string_view list) {
    put("<LI><eng>");
    words(compact_ ? 2 : 8 + rng_.below(8), kEnglishWords);
    put("</eng><fr>");
    words(compact_ ? 2 : 8 + rng_.below(8), kFrenchWords);
    put("</fr>");
    // Depth starts at 0 in text(), so lists nest at most three deep and the recursion with list()
    // ends. At depth 2 the test stops before the draw. The parameter hides the method of the same
    // name, hence `this->`.
    if (depth < 2 && rng_.oneIn(3)) this->list(depth + 1);
    put("</LI>");
    (void)list;
  }

  void list(int depth) {
    // Two times in three the list is an ordered or unordered one, whose items can hold further
    // lists. Otherwise it is a definition list, which never nests.
    switch (rng_.below(3)) {
      case 0:
      case 1: {
        const std::string_view name = rng_.oneIn(2) ? "OL" : "UOL";
        put("<");
        put(name);
        put(">");
        const int items = 2 + rng_.below(compact_ ? 2 : 4);
        for (int i = 0; i < items; ++i) listItem(depth, name);
        put("</");
        put(name);
        put(">\n");
        break;
      }
      default: {
        put("<DL>");
        const int items = 2 + rng_.below(3);
        for (int i = 0; i < items; ++i) {
          put("<DT>");
          put(pick(kEnglishWords));
          put("</DT><DD><eng>");
          words(compact_ ? 2 : 10, kEnglishWords);
          put("</eng><fr>");
          words(compact_ ? 2 : 10, kFrenchWords);
          put("</fr></DD>");
        }
        put("</DL>\n");
        break;
      }
    }
  }

  // The attributes are written as given, right after the tag name, so a non-empty string has to
  // begin with its own space.
  void entry(std::string_view attributes, int words) {
    put("<entry");
    put(attributes);
    put("><eng>");
    this->words(words, kEnglishWords);
    put("</eng><fr>");
    this->words(words, kFrenchWords);
    put("</fr></entry>");
  }

  // A three-column CALS table with column widths in points and proportions, a span
  // specification, a header row and body rows, some spanning.
  void table() {
    put("<table><tblttl><eng>Schedule of ");
    put(pick(kEnglishWords));
    put("</eng><fr>Tableau des ");
    put(pick(kFrenchWords));
    put("</fr></tblttl>\n<tgroup cols=\"3\"><colspec colname=\"c1\" colwidth=\"120PT\">"
        "<colspec colname=\"c2\" colwidth=\"2*\"><colspec colname=\"c3\" colwidth=\"1*\">"
        "<spanspec spanname=\"s12\" namest=\"c1\" nameend=\"c2\">\n<thead><row>");
    entry("", 1);
    entry("", 2);
    entry(" align=\"right\"", 1);
    put("</row></thead>\n<tbody>");
    // Three to seven rows in the full form. The compact form has exactly four, enough to reach
    // both kinds of spanning row below.
    const int rows = compact_ ? 4 : 3 + rng_.below(5);
    for (int r = 0; r < rows; ++r) {
      put("<row>");
      // Each kind of row must fill exactly three columns. Here the first entry spans c1 and c2
      // through the "s12" specification of the header, and the second fills c3. It happens at row
      // index 3, so a table of three rows has no such row.
      if (r % 4 == 3) {
        entry(" spanname=\"s12\"", compact_ ? 2 : 4);
        entry(" valign=\"bottom\"", 1);
      } else if (compact_ ? r == 1 : r % 5 == 4) {
        // One plain entry for c1, then one that names its first and last column directly and
        // covers c2 and c3. This falls on row index 1 in the compact form and 4 in the full one.
        entry("", 2);
        entry(" namest=\"c2\" nameend=\"c3\"", compact_ ? 2 : 5);
      } else {
        entry("", 1 + rng_.below(3));
        entry("", compact_ ? 1 : 2 + rng_.below(6));
        entry(" align=\"right\"", 1);
      }
      put("</row>\n");
    }
    put("</tbody></tgroup></table>\n");
  }

  std::string& out_;
  std::uint32_t seed_;
  bool compact_;
  // Front-matter prose is divided by this.
  int prose_;
  // A placeholder state: frontMatter() and section() each set their own seed before drawing
  // anything. A new entry point has to do the same, or its text will not follow the shape's seed.
  Rng rng_{0};
};

}  // namespace

std::string generateMaster(const MasterShape& shape) {
  std::string out;
  // An estimate that saves repeated growth, not a limit: 70 sections reserve 2,536,384 bytes. A
  // negative section count is taken as zero, and the cast comes before the multiplication so that
  // large counts do not overflow an int.
  out.reserve(static_cast<std::size_t>(shape.sections > 0 ? shape.sections : 0) * 36000 + 16384);
  MasterWriter(out, shape).document(shape);
  return out;
}

// The index is not compared with the shape's section count, so an index past the end of the master
// still gives a section.
std::string generateSectionFile(const MasterShape& shape, int index) {
  std::string out;
  MasterWriter(out, shape).sectionFile(shape, index);
  return out;
}

// Returns 0 when the whole text was written and the file closed, and -1 otherwise. The master is
// built in memory first, so the call needs room for all of it. An existing file is replaced, and
// after a failed write the partial file stays for the caller to remove.
int writeMaster(const std::string& path, const MasterShape& shape) {
  const std::string text = generateMaster(shape);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return -1;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed even when the write fell short, so the handle is not leaked. The result of
  // closing counts too, because buffered data may reach the disk only then and a full disk can
  // first show up here.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 0 : -1;
}

}  // namespace zeq::bench
