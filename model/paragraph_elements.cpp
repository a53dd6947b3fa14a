/*
 * Builds the numbered paragraph tree of a section and lays it out as formatted lines, plain text
 * lines or export events. Each paragraph copies the numbering of the one around it and goes a
 * level deeper, and its number text, columns and blank lines are all derived from that record.
 * Standards and references cited in paragraphs go into maps the section shares: SectionCitations
 * owns the records, while maps and paragraphs hold plain pointers, so it has to outlive them. The
 * privacy selection is applied by the formatted output, which also counts what it skips; the print
 * and event methods here do not ask it.
 */
#include "model/paragraph_elements.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <type_traits>

#include "model/cals_table.hpp"
#include "model/element_layout.hpp"
#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/list_elements.hpp"
#include "model/model_trace.hpp"
#include "model/sgml_parser.hpp"
#include "model/standard_numbers.hpp"

namespace zeq {

namespace {

// Element ids that the switches and comparisons below go by. The constructor treats 40 to 44 as
// one range, so the order of these numbers matters.
constexpr int kGeneralId = 33;
constexpr int kProductsId = 34;
constexpr int kExecutionId = 35;
constexpr int kTitleId = 37;
constexpr int kParaId = 38;
constexpr int kSubParaId = 39;
constexpr int kSpecNoteId = 40;
constexpr int kSnSupportId = 43;
constexpr int kInfoSheetId = 44;
constexpr int kSnEnvId = 42;
constexpr int kTextId = 46;
constexpr int kTableId = 47;
constexpr int kEngId = 55;
constexpr int kFrId = 56;
constexpr int kTGroupId = 69;
constexpr int kTableTitleId = 72;

// Rows of a statistics block.
constexpr std::size_t kOtherRow = 3;
constexpr std::size_t kTextRow = 4;
constexpr std::size_t kTableRow = 5;

constexpr std::uint8_t kHighlight = 0x80;
// Contains the bit of kHighlight: 0x8e is 0x80 plus 0x0e.
constexpr std::uint8_t kPartTitleBits = 0x8e;

std::string upperCased(std::string_view text) {
  std::string out(text);
  // Goes through unsigned char because toupper is undefined for negative values, which bytes above
  // 127 have where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void layOutRun(std::string_view chars, LineFormatter& formatter, PrintCallback& cb) {
  Text(chars).outputTo(formatter, cb);
}

// Character data laid out with attribute bits added for its length.
void layOutMarked(std::string_view chars, std::uint8_t bits, LineFormatter& formatter, PrintCallback& cb) {
  // Push and pop belong together: without the pop the bits would stay on for whatever is laid out
  // next.
  formatter.attributes().push(bits);
  layOutRun(chars, formatter, cb);
  formatter.attributes().pop();
}

// The first sink wins when both are given. The result is null when neither is, so callers test it
// before writing.
ExportLineSink* lineSinkOf(ExportLineSink* sink, ExportLineSink* second) { return sink != nullptr ? sink : second; }

// Paragraphs without PRIVPUB are neutral (the flag's presence is what counts).
int gNeutralByDefault = 0;

// Whether the active selection leaves out a paragraph of this privacy (nothing counted).
bool selectionLeavesOut(int privacyClass) {
  const ParseSelection* selection = activeSelection();
  // Without a selection, or with selection 0, nothing is left out. Otherwise a paragraph stays
  // when it is neutral or its class equals the selection.
  if (selection == nullptr || selection->selection() == 0) return false;
  return privacyClass != privacy::kNone && privacyClass != selection->selection();
}

// Whether the first thing `tag`'s children lay out runs into the paragraph still open
// (true) or opens a paragraph of its own first (false); nothing when they lay out
// nothing. Blank character data is skipped by the wrapping and a sub-paragraph the
// selection leaves out lays out nothing, so neither decides; a text block ends its
// paragraph, so one that lays out nothing leaves the next run to open the paragraph
// again.
std::optional<bool> leadsWithRunningText(Tag& tag) {
  for (TagNode& node : tag.childList()) {
    if (const Text* text = node.text()) {
      const std::string& chars = text->getString();
      const bool blank = std::all_of(chars.begin(), chars.end(), [](char c) {
        return c == ' ' || static_cast<std::uint8_t>(c) == text_char::kDotBlank;
      });
      if (!blank) return true;
      continue;
    }
    Tag* child = node.element();
    if (child == nullptr) continue;
    // Asks without counting, because the same sub-paragraph is asked again, and then counted, when
    // it is laid out.
    if (child->tagId() == kSubParaId && selectionLeavesOut(child->privacyClass())) continue;
    if (dynamic_cast<Para*>(child) != nullptr || dynamic_cast<Ulst*>(child) != nullptr ||
        dynamic_cast<Dlst*>(child) != nullptr || dynamic_cast<TGroup*>(child) != nullptr)
      return false;
    // The answer of a text block is final, even for one that lays out nothing; the children after
    // it are not looked at.
    if (child->tagId() == kTextId) return leadsWithRunningText(*child).value_or(false);
    // Other elements, such as inline ones, count as running text.
    return true;
  }
  return std::nullopt;
}

// Paragraph headers can hold more text than one line; the rest is poured out as blank
// lines. Each pass takes at least one header column, so this many passes always end it.
constexpr int kHeaderPasses = kHeaderCapacity + 1;

}  // namespace

// --- numbering ---

LineInfo ParaNumbering::lineInfo() const {
  LineInfo info;
  info.kind = kind;
  // The depth takes the first place and moves the numbers up by one: paragraph 2.1.3 gives 2, 2,
  // 1, 3.
  info.data[0] = depth;
  for (std::size_t i = 0; i < numbers.size(); ++i) info.data[i + 1] = numbers[i];
  return info;
}

// --- the section's citations ---

SectionCitations::SectionCitations(int language) {
  standards_.setValue(language);
  for (auto& map : references_) map.setValue(language);
}

CMapStringToReferenceID* SectionCitations::referenceMap(int index) {
  // An index outside the array gives null, which registerReference takes as nothing to register.
  if (index < 0 || index >= static_cast<int>(references_.size())) return nullptr;
  return &references_[static_cast<std::size_t>(index)];
}

const CMapStringToReferenceID* SectionCitations::referenceMap(int index) const {
  if (index < 0 || index >= static_cast<int>(references_.size())) return nullptr;
  return &references_[static_cast<std::size_t>(index)];
}

StandSummElem* SectionCitations::addStandard(std::unique_ptr<StandSummElem> element) {
  if (!element) return nullptr;
  // The pointer stays good after the move below, since only the ownership changes hands and the
  // record keeps its address. The same list owns the records of both kinds.
  StandSummElem* held = element.get();
  standards_.setAt(held->key.view(), held);
  records_.push_back(std::move(element));
  return held;
}

RefIDElem* SectionCitations::addReference(CMapStringToReferenceID& map, std::string_view key,
                                          std::unique_ptr<RefIDElem> element) {
  if (!element) return nullptr;
  RefIDElem* held = element.get();
  map.setAt(key, held);
  records_.push_back(std::move(element));
  return held;
}

// --- privacy ---

bool skipParagraphByPrivacy(int privacyClass, SkippedCount counter) {
  if (!selectionLeavesOut(privacyClass)) return false;
  // Not null here, because selectionLeavesOut says yes only with an active selection. Every yes
  // counts, so this may be asked just once for each paragraph laid out.
  ParseSelection* selection = activeSelection();
  switch (counter) {
    case SkippedCount::Paragraphs: ++selection->skippedParagraphs(); break;
    case SkippedCount::SubParagraphs: ++selection->skippedSubParagraphs(); break;
    case SkippedCount::SpecNotes: ++selection->skippedSpecNotes(); break;
  }
  return true;
}

// --- Para: building ---

Para::Para(TagSource& source, int tagId, Para* parent, const ParaNumbering& enclosing, int ordinal,
           SectionCitations* citations)
    : Tag(source, tagId, parent, &gNeutralByDefault, DeferRead{}),
      citations_(citations),
      numbering_(std::make_unique<ParaNumbering>(enclosing)) {
  languageContext_ = 2;
  // The record starts as a copy of the enclosing one, so only the own level has to be filled in.
  // Inside 2.1 (depth 1) ordinal 3 gives depth 2 and the number 2.1.3.
  ParaNumbering& n = *numbering_;
  n.kind = 0;
  if (n.depth >= ParaNumbering::kMaxDepth) {
    // The record has ten levels; deeper paragraphs are numbered at the last one.
    n.depth = ParaNumbering::kMaxDepth;
    traceLine(traceFormat("Para::Para - paragraph %d nested deeper than %d levels; numbered at level %d", tagId,
                          ParaNumbering::kLevels, ParaNumbering::kLevels));
  } else {
    n.depth = std::max(n.depth + 1, 0);
  }
  // Ordinal 0 marks a spec note; the column, spacing and level methods recognise one by it. At the
  // deepest level the ordinal replaces the number copied from the enclosing paragraph.
  n.numbers[static_cast<std::size_t>(n.depth)] = ordinal;

  // The three parts set their own number and everything below takes it over from its parent.
  switch (tagId) {
    case kGeneralId: partNumber_ = 1; break;
    case kProductsId: partNumber_ = 2; break;
    case kExecutionId: partNumber_ = 3; break;
    default: partNumber_ = parent != nullptr ? parent->partNumberOf() : 0; break;
  }
  // Default titles for notes; a title element that yields text replaces them.
  if (tagId >= kSpecNoteId && tagId <= kInfoSheetId) {
    englishTitle_ = std::make_unique<Text>(std::string_view("SPEC NOTE"));
    frenchTitle_ = std::make_unique<Text>(std::string_view("REDACTEUR"));
  }
  // Has to come last: addChildElement hands the children this record and they ask for this part
  // number, so both must be complete before the first child is read.
  readChildren(source);
}

Para::~Para() = default;

// Lays the title element out once per language into a borrowed line, with a callback that discards
// the output, and reads the bare characters back. The element goes into titles_ and not among the
// children, so the outputs work with the kept text.
void Para::readTitle(TagSource& source, int tagId) {
  auto title = std::make_unique<Tag>(source, tagId, this, nullptr);
  // The title texts are for the paragraph's output and dump only.
  for (int language = 0; language < 2 && source.layoutWanted(); ++language) {
    const ElementLine lent(source.formatter());
    LineRecord& record = *lent;
    PrintNULL null;
    layoutElementToLine(source.formatter(), *title, record, language, null);
    std::string chars;
    getTextFromAtr(chars, record.cells, record.count);
    auto text = std::make_unique<Text>(std::string_view(chars));
    text->trim(true, true, true, ' ');
    // A language without text leaves the title as it was, for a note the default one.
    if (text->getString().empty()) continue;
    (language == 0 ? englishTitle_ : frenchTitle_) = std::move(text);
  }
  titles_.push_back(std::move(title));
}

template <class Child>
int Para::addParagraph(TagSource& source, int tagId, int ordinal, bool always, int noteKind) {
  // Building the child reads its whole element, so a child dropped on the next line is
  // nevertheless gone from the source.
  auto child = std::make_unique<Child>(source, tagId, this, *numbering_, ordinal, citations_);
  if constexpr (std::is_same_v<Child, SpecNote>) child->setNoteKind(noteKind);
  if (!always && child->children() == nullptr && child->titles().empty()) return 0;
  // Taken before ownership moves into the child list, because the statistics need the child
  // afterwards.
  Tag& added = *child;
  appendChild(std::move(child));
  addChildToBlock(stats_, added);
  return 1;
}

// Returns 1 when a child was added here and 0 when there was none to add: a title is stored apart,
// and an empty paragraph or text block is dropped.
int Para::addChildElement(TagSource& source, int tagId) {
  switch (tagId) {
    case kTitleId:
    case kTableTitleId: readTitle(source, tagId); return 0;
    case kParaId:
    case kSubParaId: {
      // An empty paragraph is dropped and leaves its number to the next one.
      const int ordinal = numberedChildren_ + 1;
      // Paragraphs and sub-paragraphs share one counter. If the second of three is empty, the
      // third becomes number 2.
      const int kept = tagId == kParaId ? addParagraph<Para>(source, tagId, ordinal, false, 0)
                                        : addParagraph<SubPara>(source, tagId, ordinal, false, 0);
      numberedChildren_ += kept;
      return kept;
    }
    case kSpecNoteId:
    case kSpecNoteId + 1:
    case kSnEnvId:
    // Notes get ordinal 0 and do not raise the counter, so the numbers around them run on. They
    // are kept even when empty. The kind is the distance from id 40: 42 gives 2, the environmental
    // label.
    case kSnSupportId: return addParagraph<SpecNote>(source, tagId, 0, true, tagId - kSpecNoteId);
    case kTextId: {
      int neutral = 0;
      auto text = std::make_unique<Tag>(source, tagId, this, &neutral);
      if (text->children() == nullptr) return 0;
      Tag& added = *text;
      appendChild(std::move(text));
      accumulateStats(stats_[kOtherRow], stats_[kTextRow], added);
      return 1;
    }
    case kTableId: {
      std::unique_ptr<Para> table = makeTable(source, this, *numbering_, citations_);
      // Tables and table groups are made unclassified whatever they were read with.
      table->setPrivacy(privacy::kUnclassified);
      Tag& added = *table;
      appendChild(std::move(table));
      addChildToBlock(stats_, added);
      return 1;
    }
    case kTGroupId: {
      std::unique_ptr<Tag> group = makeTGroup(source, this);
      Tag& added = *group;
      appendChild(std::move(group));
      accumulateStats(stats_[kOtherRow], stats_[kTableRow], added);
      added.setPrivacy(privacy::kUnclassified);
      return 1;
    }
    default: return addChild(source, tagId);
  }
}

// --- Para: numbers and columns ---

std::string Para::numberText(const ParaNumbering& numbering) {
  // Depth 0 yields a word and deeper levels the dotted number: {2, 1, 3} at depth 2 is "2.1.3",
  // and a number of 100 or more shows as "XX", as in "2.1.XX". A note at that place reads "2.1.0".
  // A negative depth gives an empty text.
  const int depth = numbering.depth;
  if (depth < 0) return {};
  if (depth == 0) {
    switch (numbering.numbers[0]) {
      case 0: return "SpecNote";
      case 1: return "GENERAL";
      case 2: return "PRODUCTS";
      case 3: return "EXECUTION";
      default: return "UNKNOWN";
    }
  }
  std::string out;
  for (int level = 0; level <= std::min(depth, ParaNumbering::kMaxDepth); ++level) {
    if (level > 0) out += '.';
    const int number = numbering.numbers[static_cast<std::size_t>(level)];
    out += number >= 100 ? std::string("XX") : std::to_string(number);
  }
  return out;
}

bool Para::getNumberText(std::string& buffer) const {
  // The buffer is left untouched in this case, so callers pass an empty one.
  if (numbering_->depth < 0) return false;
  buffer = numberText(*numbering_);
  return true;
}

std::string Para::shortNumber() const {
  // Here a large number stops at 99 instead of turning into "XX". The label is padded to 5
  // characters: 3 gives ".3   " and 120 gives ".99  ".
  const int number = std::min(numbering_->numbers[static_cast<std::size_t>(std::max(depth(), 0))], 99);
  std::string out = "." + std::to_string(number);
  out.resize(std::max<std::size_t>(out.size(), 5), ' ');
  return out;
}

// Columns count from 1, so the layout takes off 1 to get an indent. Notes start at 22 at any
// depth, parts at 1 and titled paragraphs at 53. From depth 2 on each level moves 5 further: 2 * 5
// + 12 = 22, then 27.
int Para::firstColumn() const {
  const int d = depth();
  const int number = numbering_->numbers[static_cast<std::size_t>(std::max(d, 0))];
  if (number == 0) return 22;
  if (d <= 0) return 1;
  if (d == 1) return 53;
  return d * 5 + 12;
}

// Only a numbered paragraph at depth 2 hangs: it starts at 22 and continues at 27, just behind its
// label of 5 characters. Elsewhere the following lines start where the first one does.
int Para::nextColumn() const {
  const int d = depth();
  if (d == 2 && numbering_->numbers[2] > 0) return 27;
  return firstColumn();
}

// Parts get 2 lines and numbered paragraphs at depth 1 get 3. At depth 2 it is 1, and deeper
// numbered paragraphs follow without a gap. Notes get 1 everywhere.
int Para::blankLinesBefore() const {
  const int d = depth();
  const auto& numbers = numbering_->numbers;
  if (d <= 0) return numbers[0] != 0 ? 2 : 1;
  if (d == 1) return numbers[1] != 0 ? 3 : 1;
  if (d == 2) return 1;
  return numbers[static_cast<std::size_t>(d)] == 0 ? 1 : 0;
}

int Para::levelCode() const {
  const int d = depth();
  if (d <= 1) return (d <= 0 && numbering_->numbers[0] == 0) ? 1 : 0;
  return numbering_->numbers[static_cast<std::size_t>(d)] == 0 ? 1 : d - 1;
}

// Differs from levelCode only for a numbered paragraph at depth 2, which gives 2 instead of 1, the
// same case that nextColumn singles out.
int Para::levelCodeB() const {
  if (depth() == 2 && numbering_->numbers[2] != 0) return 2;
  return levelCode();
}

const Text* Para::titleIn(int language) const { return language == 1 ? frenchTitle_.get() : englishTitle_.get(); }

CMapStringToStandSummary* Para::standardsMapOf() const {
  return citations_ != nullptr ? &citations_->standards() : nullptr;
}

CMapStringToReferenceID* Para::referenceMapAt(int index) const {
  return citations_ != nullptr ? citations_->referenceMap(index) : nullptr;
}

// --- Para: registration ---

RefIDElem* Para::firstReferenceIn(int mapIndex) const {
  // The two lists run in parallel: entry i of referenceMaps_ names the map that reference i
  // belongs to, so they must be filled together.
  for (std::size_t i = 0; i < references_.size(); ++i)
    if (referenceMaps_[i] == mapIndex) return references_[i];
  return nullptr;
}

// Finds or creates the section's record of a standard, keyed by the number without its edition.
// Later citations raise the count and may add an edition; organisation, separator and part 1 flag
// stay those of the first.
StandSummElem* Para::registerStandard(std::string_view number, std::string_view organisation, bool inPart1) {
  const int organisationIndex = standardOrganisationIndex(organisation);

  // An edition is a bracketed text of at most 12 characters after the number proper.
  std::string_view key = number;
  std::string edition;
  std::uint8_t separatorKind = 0;
  const std::size_t open = number.find('[');
  const std::size_t close = number.rfind(']');
  // The bracket must follow at least 5 characters. "A 615 [1990a]" has it at 6 and splits into key
  // "A 615", edition "1990A" and separator 1. In "A36 [90]" it is at 4, so the whole text remains
  // the key.
  if (open != std::string_view::npos && open > 4 && close != std::string_view::npos && close > open &&
      close - open - 1 <= 12) {
    edition = upperCased(number.substr(open + 1, close - open - 1));
    switch (static_cast<std::uint8_t>(number[open - 1])) {
      case text_char::kHardSpace: separatorKind = 3; break;
      case ' ': separatorKind = 1; break;
      case '-': separatorKind = 2; break;
      default: separatorKind = 0; break;
    }
    // The separator is dropped from the key too; with no known separator the character before the
    // bracket belongs to the number.
    key = number.substr(0, separatorKind != 0 ? open - 1 : open);
  }
  std::string keyText = upperCased(key);
  // For a text of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so everything is
  // erased.
  keyText.erase(keyText.find_last_not_of(' ') + 1);

  if (citations_ == nullptr) return nullptr;
  CMapStringToStandSummary& map = citations_->standards();
  // Lookup and new record both use the bounded text, so what is searched for is what was stored.
  BoundedText<60> boundedKey(keyText);
  StandSummElem* entry = nullptr;
  if (map.lookup(boundedKey.view(), entry)) {
    if (!edition.empty()) {
      const BoundedText<12> wanted(edition);
      auto& slots = entry->editions;
      // Compared in the bounded form the slots hold. A new edition takes the first free slot, and
      // when none is free it replaces the last one.
      auto equal = std::find(slots.begin(), slots.end(), wanted);
      if (equal == slots.end()) {
        auto free = std::find_if(slots.begin(), slots.end(), [](const BoundedText<12>& s) { return s.empty(); });
        (free != slots.end() ? *free : slots.back()) = wanted.view();
      }
    }
    ++entry->count;
    return entry;
  }
  auto created = std::make_unique<StandSummElem>(boundedKey.view());
  created->organisationIndex = organisationIndex;
  created->separatorKind = separatorKind;
  created->editions[0] = edition;
  created->count = 1;
  created->inPart1 = inPart1 ? 1 : 0;
  return citations_->addStandard(std::move(created));
}

// Keeps one record for each section number in the map, with the count of its citations, and adds
// an occurrence for every call that says where it was cited.
RefIDElem* Para::registerReference(int index, std::string_view sectionNumber, Text* textNode, Tag* referenceElement,
                                   bool inPart1) {
  CMapStringToReferenceID* map = referenceMapAt(index);
  if (map == nullptr) return nullptr;
  const BoundedText<14> key(sectionNumber);
  RefIDElem* entry = nullptr;
  if (map->lookup(key.view(), entry)) {
    ++entry->count;
  } else {
    auto created = std::make_unique<RefIDElem>(key.view());
    created->count = 1;
    created->inPart1 = inPart1 ? 1 : 0;
    entry = citations_->addReference(*map, key.view(), std::move(created));
  }
  // The occurrence points at the text node and the reference element without owning them, so it is
  // of use only while the paragraph tree exists. The record owns the occurrence.
  auto occurrence = std::make_unique<RefIDItemInstance>();
  std::string number;
  getNumberText(number);
  occurrence->numberText = number;
  occurrence->textNode = textNode;
  occurrence->referenceElement = referenceElement;
  occurrence->element = entry;
  entry->occurrences.addOwned(std::move(occurrence));
  return entry;
}

// --- Para: outputs ---

void Para::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  // Part and SpecNote define their own four-argument form, while SubPara replaces this
  // three-argument one.
  outputTo(false, language, formatter, cb);
}

void Para::outputTo(bool, int language, LineFormatter& formatter, PrintCallback& cb) {
  formatter.endParagraph(cb);
  // Every path has to reach popParaDef at the end, which is why a missing title sets a flag
  // instead of returning.
  ParaDef& def = formatter.pushStandardParaDef();
  def.leftIndent = 0;
  def.firstRightIndent = 0;
  def.rightIndent = 0;
  std::string number;
  getNumberText(number);
  def.titleText = number;
  def.titleGap = 1;
  def.pending = 1;

  std::string label;
  bool layOut = true;
  if (const Text* title = titleIn(language)) {
    label = title->getString();
  } else if (number == "2.1" || number == "3.1") {
    // An untitled first paragraph of part 2 or 3 is left out with all its children; elsewhere the
    // placeholder below stands in for the title.
    traceLine(traceFormat("   NOTE: Paragraph %s is missing a title.", number.c_str()));
    def.pending = 0;
    layOut = false;
  } else {
    traceLine(traceFormat("   NOTE: Paragraph '%s' is missing a title.", number.c_str()));
    label = "[Unknown]";
  }

  if (layOut) {
    def.labelText = label;
    def.labelGap = -19;
    def.numberAttr = kHighlight;
    def.titleAttr = kHighlight;
    def.textAttr = kHighlight;
    def.underlineRest = 1;
    def.underlineMode = 2;
    def.blankBefore = blankLinesBefore();
    def.blankAfterHeader = -1;
    def.headerIndent = 0;
    def.leader = ' ';
    def.blankBeforeText = -1;
    // Indents 21 and 26 are columns 22 and 27, the same as those of a numbered paragraph at depth
    // 2.
    def.firstIndent = 21;
    def.nextIndent = 26;
    // The header opens the paragraph's first line and whatever comes first runs on after
    // its field. Sub-paragraphs, notes, tables and lists open a paragraph of their own,
    // which pours the header out first; text laid into the open paragraph would come
    // before it, so the header is poured out here for that case only.
    formatter.flushText(cb);
    if (leadsWithRunningText(*this).value_or(false)) formatter.flushHeaderText(cb);
    Tag::outputTo(language, formatter, cb);
    // Empties what is left of the header, including that of a paragraph with no content, while its
    // definition is still in force.
    for (int pass = 0; pass < kHeaderPasses && formatter.header().length > 0; ++pass) formatter.emitBlankLines(1, cb);
  }
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

void Para::endLine(ExportLineSink* out) {
  if (out != nullptr) out->line(nullptr, std::nullopt, 1);
}

void Para::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = lineSinkOf(sink, second);
  endLine(out);
  std::string number;
  getNumberText(number);
  if (out != nullptr) {
    // The kind is 0 from the constructor and is set just before the record is taken.
    numbering_->kind = para_kind::kPara;
    const LineInfo info = numbering_->lineInfo();
    out->line(&info, number, 0);
    out->line(nullptr, number + "  ", 0);
    if (const Text* title = titleIn(language)) out->line(nullptr, title->getString(), 1);
  }
  // Both sinks are passed on as given, so the children choose between them by the same rule.
  Tag::printText(language, sink, second);
  endLine(out);
}

int Para::walkOwnEvents(ExportEventSink& sink, int) {
  const auto none = std::nullopt;
  startEventWithFirstAttribute(*this, sink);
  // The title element is not among the children walkEvents goes through, so its events are made up
  // here from the kept texts. Event 1 opens an element, 3 carries text and 2 closes. The title
  // pair is sent even when both texts are missing.
  sink.event(1, kTitleId, none, none);
  if (englishTitle_) {
    sink.event(1, kEngId, none, none);
    sink.event(3, 0, englishTitle_->getString(), none);
    sink.event(2, kEngId, none, none);
  }
  if (frenchTitle_) {
    sink.event(1, kFrId, none, none);
    sink.event(3, 0, frenchTitle_->getString(), none);
    sink.event(2, kFrId, none, none);
  }
  sink.event(2, kTitleId, none, none);
  walkEvents(sink, 1, nullptr);
  return sink.event(2, tagId(), none, none);
}

// --- Part ---

std::string Part::partTitle(int language) const {
  static constexpr std::string_view kEnglish[] = {"PART 1 - GENERAL", "PART 2 - PRODUCTS", "PART 3 - EXECUTION"};
  static constexpr std::string_view kFrench[] = {"PARTIE 1 - GENERALITES", "PARTIE 2 - PRODUITS",
                                                 "PARTIE 3 - EXECUTION"};
  const int part = partNumberOf();
  // A part number outside 1 to 3 gives an empty title and keeps the index below within the tables.
  if (part < 1 || part > 3) return {};
  return std::string((language == 1 ? kFrench : kEnglish)[part - 1]);
}

void Part::outputTo(bool, int language, LineFormatter& formatter, PrintCallback& cb) {
  formatter.endParagraph(cb);
  ParaDef& def = formatter.pushStandardParaDef();
  def.blankBeforeText = blankLinesBefore();
  def.firstIndent = 0;
  def.nextIndent = 0;
  const std::string title = partTitle(language);
  layOutMarked(title, kPartTitleBits, formatter, cb);
  formatter.endParagraph(cb);

  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    const int id = child->tagId();
    // Privacy is asked here because Para and SpecNote do not ask in their own output; SubPara
    // does. A sub-paragraph directly under a part is traced and left out, and other elements are
    // passed over.
    if (id == kParaId) {
      if (!skipParagraphByPrivacy(child->privacyClass(), SkippedCount::Paragraphs))
        child->outputTo(language, formatter, cb);
    } else if (id == kSubParaId) {
      traceLine(traceFormat("Part::outputTo %s - UNEXPECTED CLASS/NUM SubPara %d", title.c_str(), kSubParaId));
    } else if (id == kSpecNoteId || id == kSnEnvId) {
      if (!skipParagraphByPrivacy(child->privacyClass(), SkippedCount::SpecNotes))
        child->outputTo(language, formatter, cb);
    }
  }
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

void Part::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = lineSinkOf(sink, second);
  if (out != nullptr) {
    LineInfo info;
    info.kind = para_kind::kPart;
    // Just the title is sent with the record, as a part has no dotted number to show.
    out->line(&info, partTitle(language), 1);
  }
  Tag::printText(language, sink, second);
  endLine(out);
}

int Part::walkOwnEvents(ExportEventSink& sink, int) {
  sink.event(1, tagId(), std::nullopt, std::nullopt);
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    const int id = child->tagId();
    // The same three ids that the formatted output lets through, but without asking the selection.
    if (id == kParaId || id == kSpecNoteId || id == kSnEnvId) child->walkOwnEvents(sink, 0);
  }
  return sink.event(2, tagId(), std::nullopt, std::nullopt);
}

// --- SubPara ---

void SubPara::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  // Returns before a definition is pushed, so the stack of definitions stays balanced.
  if (skipParagraphByPrivacy(privacyClass(), SkippedCount::SubParagraphs)) return;
  formatter.endParagraph(cb);
  formatter.pushStandardParaDef();
  bool numbered = false;
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    if (child->tagId() == kTextId) {
      if (child->children() == nullptr) continue;
      // The label goes out once, before the first text block that has content. For 2.1.3 the
      // indent is 21 and ".3   " fills 5 columns, so the text begins at 26, where the following
      // lines begin too. Children before that block are laid out with the standard definition.
      if (!numbered) {
        ParaDef& def = formatter.paraDef();
        def.blankBeforeText = blankLinesBefore();
        def.firstIndent = firstColumn() - 1;
        def.nextIndent = nextColumn() - 1;
        layOutRun(shortNumber(), formatter, cb);
        numbered = true;
      }
    }
    child->outputTo(language, formatter, cb);
  }
  formatter.endParagraph(cb);
  formatter.popParaDef();
  formatter.state().flushOnEnd = 1;
}

void SubPara::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = lineSinkOf(sink, second);
  endLine(out);
  bool numbered = false;
  for (TagNode& node : children_) {
    Tag* child = node.element();
    // Character data directly in a sub-paragraph is not part of its text (its formatted
    // output leaves it out too).
    if (child == nullptr) continue;
    if (child->tagId() == kTextId) {
      if (child->children() == nullptr) continue;
      // The flag is set below even without a sink, so only the first text block with content can
      // bring the number.
      if (!numbered && out != nullptr) {
        numbering_->kind = para_kind::kSubPara;
        std::string number;
        getNumberText(number);
        const LineInfo info = numbering_->lineInfo();
        out->line(&info, number, 0);
        out->line(nullptr, shortNumber(), 0);
      }
      numbered = true;
    }
    child->printText(language, sink, second);
  }
  endLine(out);
}

int SubPara::walkOwnEvents(ExportEventSink& sink, int) {
  startEventWithFirstAttribute(*this, sink);
  walkEvents(sink, 1, nullptr);
  return sink.event(2, tagId(), std::nullopt, std::nullopt);
}

// --- SpecNote ---

std::string_view SpecNote::kindLabel(int language) const {
  static constexpr std::string_view kEnglish[] = {
      ": ", ": DESCRIPTION: ", ": ENVIRONMENTAL: ", ": SUPPORT: ", ": INFORMATION: "};
  static constexpr std::string_view kFrench[] = {
      ": ", ": OBJET: ", ": PROTECTION DE L'ENVIRONNEMENT: ", ": VALIDATION: ", ": INFORMATION: "};
  // The kind is the index into both tables; values outside 0 to 4 take the nearest end. The label
  // follows the title directly, as in "SPEC NOTE: SUPPORT: ".
  const int kind = std::clamp(noteKind_, 0, 4);
  return (language == 1 ? kFrench : kEnglish)[kind];
}

void SpecNote::outputTo(bool, int language, LineFormatter& formatter, PrintCallback& cb) {
  formatter.endParagraph(cb);
  ParaDef& def = formatter.pushStandardParaDef();
  def.blankBeforeText = blankLinesBefore();
  // With number 0 both columns are 22, so the note is set as a block at indent 21 without a hang.
  def.firstIndent = firstColumn() - 1;
  def.nextIndent = nextColumn() - 1;
  // Only the title is highlighted; the label and the content run on behind it in the same
  // paragraph.
  if (const Text* title = titleIn(language)) layOutMarked(title->getString(), kHighlight, formatter, cb);
  layOutRun(kindLabel(language), formatter, cb);
  Tag::outputTo(language, formatter, cb);
  // Below depth 3 a blank line is added after the note, as numbered paragraphs there bring none of
  // their own.
  if (depth() > 3) formatter.breakWithBlankLine(cb);
  formatter.state().flushOnEnd = 1;
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

void SpecNote::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = lineSinkOf(sink, second);
  endLine(out);
  if (out != nullptr) {
    numbering_->kind = para_kind::kSpecNote;
    const LineInfo info = numbering_->lineInfo();
    out->line(&info, std::nullopt, 0);
    const Text* title = titleIn(language);
    // A missing title is sent as an empty text, so the sink gets the same number of calls for
    // every note.
    out->line(nullptr, title != nullptr ? std::string_view(title->getString()) : std::string_view(), 0);
    out->line(nullptr, kindLabel(language), 0);
  }
  Tag::printText(language, sink, second);
  endLine(out);
}

int SpecNote::walkOwnEvents(ExportEventSink& sink, int) {
  // Unlike Para, a note sends neither its first attribute nor its title, only its children between
  // the opening and closing events.
  sink.event(1, tagId(), std::nullopt, std::nullopt);
  walkEvents(sink, 1, nullptr);
  return sink.event(2, tagId(), std::nullopt, std::nullopt);
}

}  // namespace zeq
