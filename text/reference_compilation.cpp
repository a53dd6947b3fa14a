/*
 * Collects the section numbers and standards that one section cites and writes the cited sections
 * up as an ANSI report block, with helpers for the heading and separator lines of a project's
 * report. compileSectionReferences drives it: it loads the text, reads the header, builds the
 * element list and runs CompileMetaDataReferences over it. That emitter searches an element's
 * text, counts the hits in records keyed by the cited text, and links a citation to both element
 * and record. Records only list citations that the elements own, so those lists must be emptied
 * before the elements go.
 */
#include "text/reference_compilation.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "text/element_kind.hpp"
#include "text/line_pair_text.hpp"
#include "text/reference_finders.hpp"
#include "text/section_rewrite.hpp"

namespace zeq {

namespace {

// The finders are given the whole element text up to this position.
constexpr int kSearchLimit = 9999;
// Both limits count bytes. The number limit cuts the section's own number; the title limit applies
// to the section title and to the titles of cited sections.
constexpr std::size_t kMaxNumberText = 14;
constexpr std::size_t kMaxTitleText = 140;

// The table is built on the first call and shared by later ones.
const ANSI_OEM_Cnvrt& converter() {
  static const ANSI_OEM_Cnvrt table;
  return table;
}

// OEM to ANSI through the fixed table; a byte the table gives no ANSI code for (the
// control bytes) becomes a blank, so no title carries a NUL into the report.
std::string oemToAnsi(std::string_view oem, std::size_t limit) {
  std::string out;
  out.reserve(std::min(oem.size(), limit));
  // One byte in gives one byte out, so cutting the input at the limit also bounds the output.
  for (char c : oem.substr(0, std::min(oem.size(), limit))) {
    const char a = converter().toAnsi(c);
    out.push_back(a == '\0' ? ' ' : a);
  }
  return out;
}

// The cast matters where char is signed: there 0xB0 and 0xFF would be negative and never match.
// compileReferences likewise treats 0xB0 as a blank when it forms a key.
bool isBlankByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == ' ' || b == 0xB0 || b == 0xFF;
}

// The header's number item without a leading "Section" and the blanks after it.
std::string numberFromItem(std::string_view item) {
  static constexpr std::string_view kWord = "section";
  if (item.size() >= kWord.size()) {
    bool same = true;
    // The item is lowered byte by byte for A to Z only, so "SECTION 01 10 00" matches and comes
    // out as "01 10 00". An item without the word keeps its leading blanks.
    for (std::size_t i = 0; i < kWord.size() && same; ++i) {
      char c = item[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == kWord[i];
    }
    if (same) {
      item.remove_prefix(kWord.size());
      while (!item.empty() && isBlankByte(item.front())) item.remove_prefix(1);
    }
  }
  return std::string(item.substr(0, kMaxNumberText));
}

// Releases the section's loaded text however the compilation leaves.
class LoadedSection {
 public:
  LoadedSection(ZEQPIO& store, SectionHandle h) : store_(store), h_(h) {}
  ~LoadedSection() { release(); }
  // A copy would release the same section a second time.
  LoadedSection(const LoadedSection&) = delete;
  LoadedSection& operator=(const LoadedSection&) = delete;
  // May be called early: held_ then turns the destructor's call into a no-op.
  void release() {
    if (held_) store_.releaseSectionText(h_);
    held_ = false;
  }

 private:
  ZEQPIO& store_;
  SectionHandle h_;
  bool held_ = true;
};

// Ordered as tm_wday counts, with 0 for Sunday; the French table must keep the same order.
constexpr std::array<const char*, 7> kDaysEnglish = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
// Ordered as tm_mon counts, with 0 for January.
constexpr std::array<const char*, 12> kMonthsEnglish = {"January",   "February", "March",    "April",
                                                        "May",       "June",     "July",     "August",
                                                        "September", "October",  "November", "December"};
// In the month table that follows, the last name is split into two literals because a hex escape
// takes in every hex digit after it: unsplit, \xE9 would swallow the "ce" of "cembre".
constexpr std::array<const char*, 7> kDaysFrench = {"dimanche", "lundi",    "mardi", "mercredi",
                                                    "jeudi",    "vendredi", "samedi"};
// ANSI: 0xE9 e acute, 0xFB u circumflex.
constexpr std::array<const char*, 12> kMonthsFrench = {"janvier",   "f\xE9vrier", "mars",     "avril",
                                                       "mai",       "juin",       "juillet",  "ao\xFBt",
                                                       "septembre", "octobre",    "novembre", "d\xE9" "cembre"};

// The sign is tested before the cast, so a negative index gives "?" and does not wrap to a huge
// one.
template <std::size_t N>
const char* nameAt(const std::array<const char*, N>& names, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < N ? names[static_cast<std::size_t>(i)] : "?";
}

}  // namespace

// ---- Report texts ----

ReportTexts::ReportTexts(const strings::StringBundle* bundle, int language, std::function<std::time_t()> clock)
    : bundle_(bundle), language_(language == 1 ? 1 : 0), clock_(std::move(clock)) {}

std::string ReportTexts::format(int id, const std::vector<std::string>& ansiArgs) const {
  // The bundle is UTF-8 and the report ANSI: the template changes code page, the
  // arguments (already ANSI) go in afterwards, in one pass.
  if (bundle_ != nullptr) {
    if (const std::string* pattern = bundle_->text(id))
      return strings::substitute(codepage::utf8ToCp1252(*pattern), ansiArgs);
    // The bundle has no string with this id, so its own format supplies the wording, as an empty
    // bundle does below when there is none at all.
    return bundle_->format(id, ansiArgs);
  }
  return strings::StringBundle().format(id, ansiArgs);
}

std::time_t ReportTexts::now() const { return clock_ ? clock_() : std::time(nullptr); }

std::string formatLongDateTime(const std::tm& when, int language) {
  // The longest English result with a four-digit year, such as "Wednesday, September 30, 2026
  // 22:54:07", takes 38 characters; snprintf would cut anything beyond the buffer. tm_year counts
  // from 1900, so 126 prints as 2026.
  char buffer[96];
  if (language == 1) {
    std::snprintf(buffer, sizeof buffer, "%s %d %s %d %02d:%02d:%02d", nameAt(kDaysFrench, when.tm_wday), when.tm_mday,
                  nameAt(kMonthsFrench, when.tm_mon), when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s, %s %d, %d %02d:%02d:%02d", nameAt(kDaysEnglish, when.tm_wday),
                  nameAt(kMonthsEnglish, when.tm_mon), when.tm_mday, when.tm_year + 1900, when.tm_hour, when.tm_min,
                  when.tm_sec);
  }
  return buffer;
}

// ---- The compile emitter ----

CompileMetaDataReferences::CompileMetaDataReferences(MyMetaList* list, CListRefIDElement* references,
                                                     CListStdNoElement* standards)
    : DocExportMetaEmission(0),
      referenceOut(references),
      standardOut(standards),
      referenceMap(std::make_unique<CMapStringToReferenceID>()),
      standardMap(standards != nullptr ? std::make_unique<CMapStringToStandardNo>() : nullptr) {
  attachList(list, true);
}

CompileMetaDataReferences::~CompileMetaDataReferences() {
  // Citations first: whether or not the element list is still there, no record kept
  // past this point lists one.
  forgetCitations();
  // The maps hold plain pointers to these records. Once the lists delete them no map entry may be
  // followed, which is why forgetCitations has to run first and the maps are merely emptied below.
  if (ownsReferences && referenceOut != nullptr) referenceOut->deleteElements();
  if (ownsStandards && standardOut != nullptr) standardOut->deleteElements();
  if (borrowsOutput == 0) delete referenceOut;
  referenceMap->removeAll();
  if (standardMap) standardMap->removeAll();
}

// Walks the maps rather than the output lists, so it also reaches records that have no list, and
// leaves alone records that this object did not compile. Counts, keys and titles stay, and a
// second call finds the lists already empty.
void CompileMetaDataReferences::forgetCitations() {
  for (auto pos = referenceMap->startPosition(); pos;) {
    std::string key;
    RefIDElem* e = nullptr;
    referenceMap->getNextAssoc(pos, key, e);
    if (e != nullptr) e->occurrences.clear();
  }
  if (!standardMap) return;
  for (auto pos = standardMap->startPosition(); pos;) {
    std::string key;
    StdNoElem* e = nullptr;
    standardMap->getNextAssoc(pos, key, e);
    if (e != nullptr) e->occurrences.clear();
  }
}

void CompileMetaDataReferences::emitPart(int) {
  ++partCount;
  // PART 1 is told by its number, not by being the first PART line: a section that
  // starts at PART 2 has nothing in PART 1.
  std::string word;
  std::string number;
  // The return value is the offset behind the first word and its blanks, where the number is then
  // read. A line that opens with neither PART nor PARTIE goes to extractPartNumber instead.
  const int after = extractFirstWordAndBlanks(word, lineBuffer_);
  if (word == "PART" || word == "PARTIE") {
    extractFirstWord(number, lineBuffer_.substr(static_cast<std::size_t>(after)));
  } else {
    extractPartNumber(number, lineBuffer_, false);
  }
  // Set before compileCurrent, so citations in the PART line itself already count under the new
  // part. Only the exact text "1" qualifies; "01" or "I" would not.
  inPartOne_ = number == "1";
  compileCurrent();
}

// This handler and the two below ignore their arguments and leave inPartOne_ alone, so an element
// belongs to the part of the last PART line emitted.
void CompileMetaDataReferences::emitItem(int, int) { compileCurrent(); }

void CompileMetaDataReferences::emitParagraph(int) { compileCurrent(); }

void CompileMetaDataReferences::emitTextLine(int, int) { compileCurrent(); }

void CompileMetaDataReferences::compileCurrent() {
  // Compares with the last element only, which is enough for one emitted line by line in
  // succession. An element that came back after another would be compiled and counted again.
  if (currentMeta == nullptr || currentMeta == lastCompiled_) return;
  lastCompiled_ = currentMeta;
  compileReferences(*currentMeta);
  if (standardMap) compileStandards(*currentMeta);
}

// Finds the citations one after another, from a start position that counts from 1. A citation's
// text becomes the key of its record: a new key creates a record, a known one raises its count,
// and either way the citation itself is stored with its position.
void CompileMetaDataReferences::compileReferences(DocMeta& element) {
  const std::string& text = element.text;
  int start = 1;
  for (;;) {
    ReferenceMatch m;
    std::string title;
    int end = kSearchLimit;
    if (findReferenceID(text, title, start, &end, &m) == nullptr) break;
    // Whatever the finder hands back, the next search starts past this one's number
    // start, so the loop always ends.
    start = std::max({end, m.position + 1, start + 1});

    // Bracket states 1, 4 and 5 are enough by themselves; states 0 and 7 count only when the
    // finder also reports the section word. A rejected match can simply be skipped, as start has
    // already moved on.
    const bool kept = m.bracketState == 1 || m.bracketState == 4 || m.bracketState == 5 ||
                      ((m.bracketState == 0 || m.bracketState == 7) && m.sectionWord == 1);
    if (!kept || m.position < 1 || m.length < 1) continue;

    // Positions count from 1 and substr from 0. With 0xB0 turned into a blank, two spellings of a
    // number that differ only in that byte share one record.
    std::string key = text.substr(static_cast<std::size_t>(m.position - 1), static_cast<std::size_t>(m.length));
    for (char& c : key)
      if (static_cast<unsigned char>(c) == 0xB0) c = ' ';

    RefIDElem* record = nullptr;
    if (referenceMap->lookup(key, record)) {
      ++record->count;
    } else {
      auto created = std::make_unique<RefIDElem>(key);
      created->count = 1;
      // The part flag and the title come from the first citation of a key; later ones raise the
      // count and change neither.
      created->inPart1 = inPartOne_ ? 1 : 0;
      created->title = oemToAnsi(title, kMaxTitleText);
      record = created.get();
      referenceMap->setAt(key, record);
      if (referenceOut != nullptr) {
        referenceOut->add(created.release());
      } else {
        // The map does not own its records, so without an output list the record is kept alive
        // here until this object is destroyed.
        orphans_.push_back(std::move(created));
      }
    }

    auto citation = std::make_unique<RefIDItemInstance>();
    citation->position = m.position;
    citation->length = m.length;
    citation->titlePosition = m.titlePosition;
    citation->titleLength = m.titleLength;
    citation->element = record;
    citation->docMeta = &element;
    // The element takes ownership and hands back the pointer that the record merely lists. The
    // citation points back to both, so neither may go while it is still in use.
    SRItemInstance* held = element.refOccurrences.addOwned(std::move(citation));
    record->occurrences.addBorrowed(held);
  }
}

// Works like compileReferences, but takes every match the finder returns with a usable position
// and length, and uses the matched text unchanged as key apart from one trailing mark.
void CompileMetaDataReferences::compileStandards(DocMeta& element) {
  const std::string& text = element.text;
  int start = 1;
  for (;;) {
    StandardMatch m;
    const int end = kSearchLimit;
    if (findStandardInText(text, start, &end, &m) == nullptr || m.position < 1) break;
    int length = m.length;
    const std::size_t at = static_cast<std::size_t>(m.position - 1);
    if (length > 0 && at + static_cast<std::size_t>(length) <= text.size()) {
      const char last = text[at + static_cast<std::size_t>(length) - 1];
      // Drops a single closing full stop or hyphen so that a standard at the end of a sentence
      // shares the key of the same one elsewhere. A match at position 10 of length 9 ending in "."
      // becomes length 8, and the next search starts at 18, on the dropped mark.
      if (last == '.' || last == '-') --length;
    }
    // Counts at least one byte for the match and at least one step past the old start, so the loop
    // advances even when nothing is left of the match.
    start = std::max(m.position + std::max(length, 1), start + 1);
    if (length < 1) continue;

    const std::string key = text.substr(at, static_cast<std::size_t>(length));
    StdNoElem* record = nullptr;
    if (standardMap->lookup(key, record)) {
      ++record->count;
    } else {
      auto created = std::make_unique<StdNoElem>(key);
      created->count = 1;
      created->inPart1 = inPartOne_ ? 1 : 0;
      created->standardTitle.clear();
      record = created.get();
      standardMap->setAt(key, record);
      // No null test is needed: compileCurrent comes here only with a standardMap, and the
      // constructor makes one only when it was given a standards list.
      standardOut->add(created.release());
    }

    auto citation = std::make_unique<StdNoItemInstance>();
    citation->position = m.position;
    citation->length = length;
    citation->prefixIndex = m.prefixIndex;
    citation->element = record;
    citation->docMeta = &element;
    SRItemInstance* held = element.stdOccurrences.addOwned(std::move(citation));
    record->occurrences.addBorrowed(held);
  }
}

// ---- One section ----

int compileSectionReferences(ZEQPIO& store, SectionHandle h, std::string& text, CListRefIDElement* referenceOut,
                             CSuperReferenceIDList* referenceProject, CListStdNoElement* standardOut,
                             CSuperReferenceIDList* /*standardProject*/, const ReportTexts& texts) {
  if (int rc = store.loadSectionText(h, 0, 0, 0, 0, nullptr, 0); rc != 0) return rc;
  // Created only after a successful load, so a failed one is not released, while every later
  // return is covered.
  LoadedSection loaded(store, h);
  const SectionTextOut& out = store.sideTable(h).text[h.section() - 1];
  if (!out.inMemory()) return kHeaderUnreadable;
  // A reference into the loaded text, as is the range given to the builder below; neither may be
  // read after loaded.release().
  const std::string& sectionText = out.text();
  const SectionEntry& entry = *store.getSectionRecord(h);
  const bool french = entry.isFrench();

  // The header, read with the section's own layout.
  HDRUtils header;
  header.headerLanguage = french ? 1 : 0;
  header.layoutNumber = entry.layout.kind();
  header.resetHeaderGrid();
  header.buildHeaderGrid(&entry.layout);
  std::int32_t kind = formatkind::kOther;
  // The order counts: checkBuffer sets kind, which is then tested and passed to loadHeader. Only a
  // native header that loads fully goes on.
  if (header.checkBuffer(sectionText, kind) != 1 || kind != formatkind::kNative ||
      header.loadHeader(nullptr, sectionText, kind) != 1 || header.loaded != 1)
    return kHeaderUnreadable;

  // Declared before the emitter, whose destructor still uses the list it was given, so it is
  // destroyed after it.
  CListRefIDElement ownRecord;  // stands in for a missing referenceOut
  ownRecord.ownsElements = true;
  CListRefIDElement& record = referenceOut != nullptr ? *referenceOut : ownRecord;
  constexpr int kTitleItem = 3;
  constexpr int kNumberItem = 4;
  record.sectionNumber = header.data.has(kNumberItem) ? numberFromItem(header.data.item(kNumberItem)) : std::string();
  record.sectionTitle =
      header.data.has(kTitleItem) ? oemToAnsi(header.data.item(kTitleItem), kMaxTitleText) : std::string();

  // setRange takes the length as an int, so a longer text has to be refused before the cast.
  if (sectionText.size() > static_cast<std::size_t>(INT_MAX)) return kHeaderUnreadable;
  DocExportMeta builder(rewrite::columnFormatOf(sectionText));
  builder.french = french;
  builder.setRange(sectionText.data(), static_cast<int>(sectionText.size()));
  builder.collectElements(0);

  // Declared after the builder and so destroyed before it: the emitter's destructor clears the
  // citation lists while the elements still exist.
  CompileMetaDataReferences compiled(builder.elements, &record, standardOut);
  // Without an element list nothing is compiled, and the report then consists of the section
  // heading alone.
  if (builder.elements != nullptr) compiled.runWithList(0, 1);
  // The report needs only the keys, the map and the section record, so the loaded text can go
  // before it is written.
  loaded.release();

  KeyList keys;
  compiled.referenceMap->sortedKeys(keys);
  writeSectionReferenceReport(text, keys, record, referenceProject, compiled, texts);
  text += "\n\n";
  text.append(kReportRuleLength, '-');
  text += "\n";
  // The element list goes with the builder: no kept record may list its citations.
  compiled.forgetCitations();
  return 0;
}

void writeSectionReferenceReport(std::string& text, const KeyList& sortedKeys, const CListRefIDElement& sectionRecord,
                                 CSuperReferenceIDList* /*project*/, const CompileMetaDataReferences& compiled,
                                 const ReportTexts& texts) {
  // Built aside and moved in: the block replaces what text held.
  std::string block(1, '\n');
  block += texts.format(report_string::kSectionHeading,
                        {sectionRecord.sectionNumber.str(), sectionRecord.sectionTitle.str()});
  if (!sortedKeys.empty()) {
    block += "\n\n";
    block += texts.format(report_string::kCitedHeading, {});
  }
  for (const std::string& key : sortedKeys) {
    RefIDElem* e = nullptr;
    // A key the map does not know is passed over, so a key list from elsewhere cannot produce an
    // empty line.
    if (!compiled.referenceMap->lookup(key, e) || e == nullptr) continue;
    block += '\n';
    block += texts.format(report_string::kCitedLine, {std::to_string(e->count), e->refID.str(), e->title.str()});
  }
  text = std::move(block);
}

// ---- Report lines ----

void addReportHeading(int stringId, CSuperReferenceIDList& project, const ReportTexts& texts) {
  // Any entry blocks the heading, a separator included, so this has to be called before
  // addReportLines for the heading to appear.
  if (!project.reportLines.empty()) return;
  const std::time_t now = texts.now();
  std::tm local{};
  localtime_r(&now, &local);
  project.reportLines.push_back(texts.format(stringId, {formatLongDateTime(local, texts.language())}));
  addReportSeparator(project);
}

void addReportSeparator(CSuperReferenceIDList& project) {
  // One entry of 80 characters: the newline and 79 dashes.
  project.reportLines.push_back("\n" + std::string(kReportRuleLength, '-'));
}

void addReportLines(std::string_view lines, CSuperReferenceIDList& project) {
  // Empty input adds no entry of its own, but the separator still follows.
  if (!lines.empty()) project.reportLines.emplace_back(lines);
  addReportSeparator(project);
}

}  // namespace zeq
