/*
 * Builds the element tree by recursive descent over a token stream, sums privacy and reference
 * counts upward as children are completed, and walks the finished tree for output. Constructing an
 * element takes the pending attribute pairs, and its reading loop turns pending character data
 * into Text children and start tags into child elements, chosen from a table of id ranges. A
 * MajorTag reads only its head and pushes the first body tag back, so its caller has to go on
 * reading from there. The walks visit the children in document order, and the parent, not the
 * child, ends the paragraph after a text element.
 */
#include "model/tag_tree.hpp"

#include <algorithm>
#include <cctype>

#include "model/element_layout.hpp"
#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/list_elements.hpp"
#include "model/model_trace.hpp"
#include "model/tag_names.hpp"

namespace zeq {

namespace {

constexpr int kTextId = 46;      // `text`: its paragraph ends after it
constexpr int kHeaderId = 30;    // `header`
constexpr int kRevstatuId = 29;  // `revstatu`
constexpr int kNumberId = 36;    // `no`
constexpr int kTitleId = 37;     // `title`

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because toupper is undefined for negative values, which a plain char above
    // 127 can have.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string upperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The child factory: which class a start tag inside an element builds. Ids not listed
// build a plain Tag.
using MakeChild = std::unique_ptr<Tag> (*)(TagSource&, int, Tag*);

std::unique_ptr<Tag> makePlain(TagSource& source, int tagId, Tag* parent) {
  return std::make_unique<Tag>(source, tagId, parent, nullptr);
}

std::unique_ptr<Tag> makeLanguageText(TagSource& source, int tagId, Tag* parent) {
  return std::make_unique<EFText>(source, tagId, parent);
}

template <typename Element>
std::unique_ptr<Tag> makeElement(TagSource& source, int tagId, Tag* parent) {
  return std::make_unique<Element>(source, tagId, parent);
}

// The range first to last is inclusive. With dropWhenEmpty the child is still built, so its tokens
// are consumed, but it is then discarded.
struct ChildKind {
  int first;
  int last;
  MakeChild make;
  bool dropWhenEmpty;  // not kept when it ends up without children
};

// Every class reads with privacy 3 by default except `action` and `options` (0).
constexpr ChildKind kChildKinds[] = {
    {49, 52, makeElement<Refph>, false},       // sectref, termref, standref, PARENTrf
    {55, 56, makeLanguageText, true},          // eng, fr
    {57, 58, makeElement<SubSuper>, false},    // sup, sub
    {59, 59, makeElement<Fraction>, false},    // frac
    {60, 60, makeElement<Action>, false},      // action
    {61, 61, makeElement<Empty>, false},       // empty
    {62, 62, makeElement<Options>, false},     // options
    {63, 63, makeElement<Graphic>, false},     // graphic
    {92, 95, makeElement<Ulst>, false},        // OL, UOL, SL, NL
    {96, 102, makeElement<Dlst>, false},       // DL, REVLIST, ORGLIST, REFLIST, FOOTLIST, SYML, VARL
    {166, 166, makeElement<ProcInst>, false},  // PISPEC
};

// The first matching range wins; the ranges do not overlap, so their order is free. Id 51 falls in
// 49 to 52 and builds a Refph, while 53 matches nothing and gives null, which addChild takes as a
// plain Tag.
const ChildKind* childKindOf(int tagId) {
  for (const ChildKind& kind : kChildKinds) {
    if (tagId >= kind.first && tagId <= kind.last) return &kind;
  }
  return nullptr;
}

// The indentation of dump lines, kept inside the line's indentation cells.
int dumpIndent(int columns) { return std::clamp(columns, 0, kTextStartCell); }

void formatRun(LineFormatter& formatter, PrintCallback& cb, std::string_view text) {
  formatter.formatText(text, formatter.attributes().top(), nullptr, 0, cb);
}

}  // namespace

// --- TagNode ---

TagNode::TagNode(std::unique_ptr<Tag> element) : element_(std::move(element)) {}
TagNode::TagNode(std::unique_ptr<Text> text) : text_(std::move(text)) {}
// The move operations and the destructor are defaulted here because the header declares TagNode
// before Tag is complete, and unique_ptr needs the complete type to delete its object.
TagNode::TagNode(TagNode&&) noexcept = default;
TagNode& TagNode::operator=(TagNode&&) noexcept = default;
TagNode::~TagNode() = default;

// --- attribute lookup ---

int getAttribute(const StringPool& pool, std::span<const AttributePair> pairs, int count, std::string_view name,
                 std::string& value) {
  value.clear();
  // A negative count becomes 0 and one that is too large is cut to the number of pairs, so the
  // loop stays inside the span.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), pairs.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!equalsIgnoringCase(pool.name(pairs[i].name), name)) continue;
    const std::string_view found = pool.value(pairs[i].value);
    // A valueless pair does not end the search: with PRIVPUB empty in the first pair and "private"
    // in a later one, the later one is returned.
    if (found.empty()) continue;
    value.assign(found);
    return 1;
  }
  return 0;
}

int getAttributeAt(const StringPool& pool, std::span<const AttributePair> pairs, int index, std::string& name,
                   std::string& value) {
  name.clear();
  value.clear();
  if (index < 1 || static_cast<std::size_t>(index) > pairs.size()) return 0;
  const AttributePair& pair = pairs[static_cast<std::size_t>(index - 1)];
  name.assign(pool.name(pair.name));
  value.assign(pool.value(pair.value));
  // A result of 0 also occurs for a valid index whose value is empty; only then can the name be
  // filled.
  return static_cast<int>(value.size());
}

void getAttributeRefAt(const StringPool& pool, std::span<const AttributePair> pairs, int index, std::string& name,
                       std::string_view& value, int& length) {
  name.clear();
  length = 0;
  if (index < 1 || static_cast<std::size_t>(index) > pairs.size()) return;
  const AttributePair& pair = pairs[static_cast<std::size_t>(index - 1)];
  name.assign(pool.name(pair.name));
  if (pair.value <= 0) return;
  value = pool.value(pair.value);
  length = static_cast<int>(value.size());
}

// --- Tag: building ---

Tag::Tag(TagSource& source, int tagId, Tag* parent, int* privacyFlag)
    : Tag(source, tagId, parent, privacyFlag, DeferRead{}) {
  // While this constructor runs, virtual calls still reach Tag's own versions. A subclass with its
  // own addChildElement or textTaken must therefore use the DeferRead constructor and call
  // readChildren from its own body.
  readChildren(source);
}

Tag::Tag(TagSource& source, int tagId, Tag* parent, int* privacyFlag, DeferRead) : tagId_(tagId) {
  // The pairs must be in place before the privacy is classified, since that looks up PRIVPUB among
  // them. Of privacyFlag only null or not null counts; the int behind it is not read.
  takeAttributes(source);
  classifyPrivacy(privacyFlag != nullptr);
  if (parent != nullptr) {
    ownerRef_ = parent->owner();
    // Set before any content is read, because children built from the reading loop derive their
    // own level from it.
    nesting_ = parent->nesting_ + 1;
  }
}

Tag::Tag(TagSource& source, int tagId, AttributesOnly) : tagId_(tagId) { takeAttributes(source); }

Tag::Tag(int tagId, Tag* parent) : tagId_(tagId) {
  if (parent != nullptr) {
    ownerRef_ = parent->owner();
    nesting_ = parent->nesting_ + 1;
  }
}

Tag::~Tag() = default;

void Tag::takeAttributes(TagSource& source) {
  // The pool is borrowed, not copied, so it has to outlive the element: the pairs are only offsets
  // into it.
  pool_ = &source.stringPool();
  ParseTextStore& store = source.textStore();
  attrs_ = std::move(store.pairs);
  // A moved-from vector need not be empty by contract. Clearing it makes sure that the next
  // element cannot pick up this one's pairs.
  store.pairs.clear();
}

// Reads until the end tag that belongs to this element or the end of input. The id of an end tag
// is not compared, so whichever end tag comes next closes the innermost open element.
void Tag::readChildren(TagSource& source) {
  bool start = false;
  int id = 0;
  // Start tags past the nesting limit are not nested: their content and their end tags
  // stay with this element.
  int flattened = 0;
  bool limitTraced = false;
  while (source.nextTag(start, id) != 0) {
    // Character data delivered with a token stands before that token, so it is stored before the
    // child is built. The child would otherwise take it as its own first text.
    takePendingText(source);
    if (start) {
      // An element at level 254 still gets children at 255, but at 255 a start tag is only
      // counted. For two nested start tags there, flattened goes 1, 2, then back to 1 and 0 with
      // their end tags, and the next end tag closes this element.
      if (nesting_ + 1 >= kMaxTagNesting) {
        if (!limitTraced) {
          traceLine(traceFormat(
              "Tag::readChildren - elements nested deeper than %d levels; tag %d and what " "follows are read into element %d",
              kMaxTagNesting, id, tagId_));
          limitTraced = true;
        }
        ++flattened;
      } else {
        addChildElement(source, id);
      }
    }
    // Also drops the attribute pairs of a flattened start tag, which no element has taken.
    source.clearPendingText();
    if (!start) {
      if (flattened == 0) break;
      --flattened;
    }
  }
}

int Tag::addChild(TagSource& source, int tagId) {
  const ChildKind* kind = childKindOf(tagId);
  std::unique_ptr<Tag> child = kind != nullptr ? kind->make(source, tagId, this) : makePlain(source, tagId, this);
  // The test works because the child's constructor has already read its content. A dropped child
  // adds nothing to the statistics, and the 0 tells the caller that the list did not grow.
  if (kind != nullptr && kind->dropWhenEmpty && child->children() == nullptr) return 0;
  // The reference stays valid after the move below, since only the owning pointer changes hands.
  Tag& added = *child;
  appendChild(std::move(child));
  addChildStats(added);
  return 1;
}

int Tag::takePendingText(TagSource& source) {
  ParseTextStore& store = source.textStore();
  if (store.text.empty()) return 0;
  auto text = std::make_unique<Text>(std::string_view(store.text));
  const Text& added = *text;
  appendText(std::move(text));
  // Without this a second call for the same token would add the text twice.
  store.text.clear();
  textTaken(added);
  return 1;
}

namespace {
// Most elements hold a few children: room for them at once spares the list two or three
// reallocations as it grows from one child.
constexpr std::size_t kFirstChildRoom = 4;
}  // namespace

// Growth of the list moves the nodes but not the elements they own, so Tag pointers held as parent
// or owner stay valid.
void Tag::appendChild(std::unique_ptr<Tag> child) {
  if (children_.capacity() == 0) children_.reserve(kFirstChildRoom);
  children_.emplace_back(std::move(child));
}
void Tag::appendText(std::unique_ptr<Text> text) {
  if (children_.capacity() == 0) children_.reserve(kFirstChildRoom);
  children_.emplace_back(std::move(text));
}

// --- Tag: privacy and statistics ---

void Tag::classifyPrivacy(bool flag) {
  stdRefs_ = 0;
  langRefBalance_ = 0;
  sectRefs_ = 0;
  privacy_ = flag ? privacy::kNone : privacy::kUnclassified;
  std::string value;
  // A missing PRIVPUB keeps the default set above, and so does a value other than the two tested
  // below.
  if (getAttribute("PRIVPUB", value) == 0) return;
  if (equalsIgnoringCase(value, "private")) {
    privacy_ = privacy::kPrivate;
  } else if (equalsIgnoringCase(value, "public")) {
    privacy_ = privacy::kPublic;
  }
}

int Tag::clearStatsRow() {
  statsRow_.fill(0);
  return 0;
}

void Tag::halveStatsRow() {
  // Only the privacy columns are halved: 5, 2, 1, 4, 7 becomes 2, 1, 0, 4, 7.
  for (int i = 0; i < 3; ++i) statsRow_[static_cast<std::size_t>(i)] /= 2;
}

// Both rows may be the same one, as in addChildStats. A private child with row 1, 0, 2, 0, 0 and
// one standard reference then adds 2, 0, 2, 1, 0. The values are copied at the time of the call,
// so the child's own counts must be final by then.
void Tag::accumulateStats(StatsRow& rowA, StatsRow& rowB, const Tag& child) {
  for (std::size_t i = 0; i < rowA.size(); ++i) rowA[i] += child.statsRow_[i];
  langRefTotal_ = static_cast<std::uint16_t>(langRefTotal_ + child.langRefTotal_);
  rowA[3] += child.stdRefs_;
  rowA[4] += static_cast<std::int32_t>(child.sectRefs_);
  // The balance is signed and the total has 16 bits: 5 and -2 give 3, but a sum below zero wraps
  // round to a large number.
  langRefTotal_ = static_cast<std::uint16_t>(langRefTotal_ + child.langRefBalance_);
  // The class number is not the column: class 0 counts in column 2, class 1 in column 0 and class
  // 2 in column 1.
  switch (child.privacy_) {
    case privacy::kNone: ++rowB[2]; break;
    case privacy::kPrivate: ++rowB[0]; break;
    case privacy::kPublic: ++rowB[1]; break;
    default: break;
  }
}

Tag& Tag::addChildStats(Tag& child) {
  accumulateStats(statsRow_, statsRow_, child);
  return child;
}

Tag& Tag::addChildToBlock(StatsBlock& block, Tag& child) {
  if (const StatsBlock* own = child.statsBlock()) addBlock(block, *own);
  const int id = child.tagId();
  // This return also skips the language totals, which accumulateStats would otherwise add to this
  // element.
  if (id >= 33 && id <= 35) return child;  // the PARTs add only their block
  std::size_t row = 3;
  if (id == 38) {
    row = 0;
  } else if (id == 39) {
    row = 1;
  } else if (id >= 40 && id <= 44) {
    row = 2;
  } else if (id == kTextId) {
    row = 4;
  } else if (id == 47) {
    row = 5;
  }
  // The child's sums go to row 3 whatever its kind; only its own privacy goes to the row chosen
  // above. A public para (id 38) thus adds its row to block[3] and 1 to block[0][1].
  accumulateStats(block[3], block[row], child);
  return child;
}

StatsBlock& Tag::addBlock(StatsBlock& destination, const StatsBlock& source) {
  for (std::size_t r = 0; r < destination.size(); ++r) {
    for (std::size_t c = 0; c < destination[r].size(); ++c) {
      // Row 5 starts at 5 * 5 = 25, so 25 to 27 are its private, public and neutral columns, while
      // its reference columns 28 and 29 are still added.
      const std::size_t flat = r * destination[r].size() + c;
      if (flat >= 25 && flat <= 27) continue;  // the table row's privacy counts
      destination[r][c] += source[r][c];
    }
  }
  return destination;
}

int Tag::sectionLevel(int tagId) {
  switch (tagId) {
    case 26: return 2;
    case 27: return 3;
    case 28: return 4;
    default: return 0;
  }
}

int Tag::getAttribute(std::string_view name, std::string& value) const {
  value.clear();
  if (pool_ == nullptr || attrs_.empty()) return 0;
  // The qualification is needed because the member function of the same name hides the free one.
  return zeq::getAttribute(*pool_, attrs_, attrCount(), name, value);
}

bool Tag::getNumberText(std::string&) const { return false; }

// --- Tag: texts ---

void Tag::getHeaderTexts(LineFormatter& formatter, std::unique_ptr<Text>& number, std::unique_ptr<Text>& englishTitle,
                         std::unique_ptr<Text>& frenchTitle) {
  for (TagNode& node : children_) {
    if (const Text* text = node.text()) {
      traceLine(traceFormat("Tag::getHeaderTexts - character data in the header: '%s'", text->getString().c_str()));
      continue;
    }
    Tag& child = *node.element();
    if (child.tagId() == kNumberId) {
      std::string collected;
      std::string digits = collectText(child, 0, kMaxTagNesting, kNumberId, false, collected).getString();
      std::erase_if(digits, [](char c) {
        const auto u = static_cast<std::uint8_t>(c);
        return u == text_char::kHardSpace || u == text_char::kPilcrowPad;
      });
      // An empty result keeps what an earlier element gave, while a later one with text replaces
      // it.
      if (!digits.empty()) number = std::make_unique<Text>(std::string_view(digits));
    } else if (child.tagId() == kTitleId) {
      // The same title element is laid out once per language into a line of its own, and the plain
      // characters are then taken from its cells. The callback is a PrintNULL because the text is
      // wanted from the record, not as output.
      for (int language = 0; language < 2; ++language) {
        const ElementLine lent(formatter);
        LineRecord& record = *lent;
        PrintNULL null;
        layoutElementToLine(formatter, child, record, language, null);
        std::string chars;
        getTextFromAtr(chars, record.cells, record.count);
        auto title = std::make_unique<Text>(std::string_view(chars));
        title->trim(true, true, true, ' ');
        if (title->getString().empty()) continue;
        (language == 0 ? englishTitle : frenchTitle) = std::move(title);
      }
    }
  }
}

void Tag::getLastText(std::unique_ptr<Text>& out) const {
  // Searches only direct children, from the end; text inside child elements is not looked at.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (const Text* text = it->text()) {
      out = std::make_unique<Text>(*text);
      return;
    }
  }
}

// --- Tag: walks ---

void Tag::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  for (TagNode& node : children_) {
    if (const Text* text = node.text()) {
      text->outputTo(formatter, cb);
      continue;
    }
    Tag& child = *node.element();
    child.outputTo(language, formatter, cb);
    // The end of the paragraph belongs to the parent's loop, so calling outputTo directly on a
    // plain text element leaves its paragraph open.
    if (child.tagId() == kTextId) formatter.endParagraph(cb);
  }
}

void Tag::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = sink != nullptr ? sink : second;
  for (TagNode& node : children_) {
    if (const Text* text = node.text()) {
      if (out != nullptr) text->printRaw(*out);
      continue;
    }
    Tag& child = *node.element();
    // Both sinks are passed on, not the chosen one, so an overriding child can still tell them
    // apart. When both are null the walk goes on but this version writes nothing.
    child.printText(language, sink, second);
    if (child.tagId() == kTextId && out != nullptr) out->line(nullptr, std::nullopt, 1);
  }
}

// Event kinds are 1 for start, 2 for end, 3 for character data and 0 after a text element. A plain
// para (38) holding "ab" and a text (46) with "c" gives 1/38, 3/38 "ab", 1/46, 3/46 "c", 2/46,
// 0/0, 2/38. Character data carries the id of the element that contains it.
int Tag::walkEvents(ExportEventSink& sink, int suppress, const ChildList* list) {
  if (suppress == 0) sink.event(1, tagId_, std::nullopt, std::nullopt);
  const ChildList& walked = list != nullptr ? *list : children_;
  for (const TagNode& node : walked) {
    if (const Text* text = node.text()) {
      sink.event(3, tagId_, text->getString(), std::nullopt);
      continue;
    }
    Tag& child = *node.element();
    child.walkOwnEvents(sink, 0);
    if (child.tagId() == kTextId) sink.event(0, 0, std::nullopt, std::nullopt);
  }
  if (suppress != 0) return suppress;
  return sink.event(2, tagId_, std::nullopt, std::nullopt);
}

int Tag::walkOwnEvents(ExportEventSink& sink, int suppress) { return walkEvents(sink, suppress, nullptr); }

int startEventWithFirstAttribute(const Tag& tag, ExportEventSink& sink) {
  if (tag.pool() != nullptr && tag.attrCount() > 0) {
    std::string name;
    std::string value;
    getAttributeAt(*tag.pool(), tag.attributes(), 1, name, value);
    return sink.event(1, tag.tagId(), name, value);
  }
  return sink.event(1, tag.tagId(), std::nullopt, std::nullopt);
}

int Tag::walkStartEnd(ExportEventSink& sink) {
  sink.event(1, tagId_, std::nullopt, std::nullopt);
  return sink.event(2, tagId_, std::nullopt, std::nullopt);
}

void Tag::printHierLine(LineFormatter& formatter, PrintCallback& cb, int depth, std::string_view text) {
  ParaDef& def = formatter.paraDef();
  // Depth 2 gives 19 for the first line and 22 for continuation lines. The current ParaDef is
  // changed in place, so calls belong between the pushParaDef and popParaDef of printHier.
  def.firstIndent = dumpIndent(2 * depth + 15);
  def.nextIndent = dumpIndent(2 * depth + 18);
  formatRun(formatter, cb, text);
  formatter.endParagraph(cb);
}

void Tag::printHierDetail(LineFormatter& formatter, PrintCallback& cb, int depth) {
  if (kindCode() != tag_kind::kParagraph) return;
  const std::string rule = "\xCD\xCD\xCD";
  std::string number;
  if (getNumberText(number) && !number.empty()) printHierLine(formatter, cb, depth, rule + "number:" + number);
  if (const Text* title = englishTitleText())
    printHierLine(formatter, cb, depth, rule + "ETitle:" + title->getString());
  if (const Text* title = frenchTitleText()) printHierLine(formatter, cb, depth, rule + "FTitle:" + title->getString());
}

void Tag::printHier(LineFormatter& formatter, PrintCallback& cb, int depth) {
  // Ends the caller's open paragraph first, so that it is not laid out with the settings this
  // element is about to change.
  formatter.endParagraph(cb);
  formatter.pushParaDef();

  // Heading: id, class name (blank for plain elements), indentation, element name.
  const std::string name(className());
  // Both formats yield 13 characters, so the element names line up by depth whether or not a class
  // name is shown. The id is padded with zeros, as in 046.
  std::string heading =
      name == "Tag" ? traceFormat("%3.3d          ", tagId_) : traceFormat("%3.3d %8.8s ", tagId_, name.c_str());
  heading.append(static_cast<std::size_t>(std::max(depth, 0)) * 2, ' ');
  std::string cell = upperCased(tagNameCell(tagId_));
  // An id outside the table has an empty cell, which becomes eight blanks here.
  cell.resize(kTagNameWidth, ' ');
  heading += cell;
  formatRun(formatter, cb, heading);
  formatter.endParagraph(cb);

  printHierDetail(formatter, cb, depth);
  if (pool_ != nullptr) {
    for (int i = 1; i <= attrCount(); ++i) {
      std::string attrName;
      std::string attrValue;
      if (getAttributeAt(*pool_, attrs_, i, attrName, attrValue) > 0)
        printHierLine(formatter, cb, depth, "\xC4\xC4\xC4" + attrName + ":" + attrValue);
    }
  }

  // Children: each run of character data as one paragraph ending in the run marker.
  const std::string runMarker = "\xB6\xFE";
  // Neighbouring Text children share one paragraph, and the marker is written once, before the
  // next element or after the loop. Before an element the paragraph is still open at that point;
  // the endParagraph at the start of Tag::printHier closes it.
  bool inRun = false;
  for (TagNode& node : children_) {
    if (const Text* text = node.text()) {
      if (!inRun) {
        ParaDef& def = formatter.paraDef();
        def.firstIndent = dumpIndent(2 * depth + 15);
        def.nextIndent = def.firstIndent;
        def.blankBeforeText = 0;
        inRun = true;
      }
      text->outputTo(formatter, cb);
      continue;
    }
    if (inRun) {
      formatRun(formatter, cb, runMarker);
      inRun = false;
    }
    node.element()->printHier(formatter, cb, depth + 1);
  }
  if (inRun) formatRun(formatter, cb, runMarker);

  formatter.emitLine(cb, 1);
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

// --- major elements ---

MajorTag::MajorTag(TagSource& source, int tagId) : Tag(source, tagId, AttributesOnly{}) {
  // The id is the value of the first pair, whatever its name, so the order of the attributes
  // matters.
  if (!attrs_.empty() && pool_ != nullptr) idText_.emplace(pool_->value(attrs_.front().value));
  bool start = false;
  int id = 0;
  while (source.nextTag(start, id) != 0) {
    if (start && (id == kHeaderId || id == kRevstatuId)) {
      takePendingText(source);
      // The part is temporary: it reads its element to the end tag, hands over its texts and is
      // destroyed. It neither becomes a child nor adds to this element's statistics.
      Tag part(source, id, this, nullptr);
      if (id == kHeaderId) {
        part.getHeaderTexts(source.formatter(), numberText_, englishTitle_, frenchTitle_);
      } else {
        part.getLastText(revisionText_);
      }
      source.clearPendingText();
      continue;
    }
    if (start) {
      // The body is the caller's to read.
      source.ungetTag();
      return;
    }
    // An end tag here means the element has no body; the text before it is still kept as a child.
    takePendingText(source);
    source.clearPendingText();
    return;
  }
}

const std::string& MajorTag::idString() const {
  // A static empty string lets the function return a reference even when there is no id.
  static const std::string kEmpty;
  return idText_ ? idText_->getString() : kEmpty;
}

// Ignores suppress and works from the texts the constructor collected, not from children. A
// missing number or title still gives its start and end events with nothing between them.
// Character data is sent with id 0 here, unlike in Tag::walkEvents, and the last event closes the
// header, not the section.
int Sect::walkOwnEvents(ExportEventSink& sink, int) {
  const auto none = std::nullopt;
  sink.event(1, tagId(), "ID", idString());
  sink.event(1, kHeaderId, none, none);
  sink.event(1, kNumberId, none, none);
  if (const Text* number = getNumber()) sink.event(3, 0, number->getString(), none);
  sink.event(2, kNumberId, none, none);
  sink.event(1, kTitleId, none, none);
  sink.event(1, 55, none, none);
  if (const Text* title = getEnglishTitle()) sink.event(3, 0, title->getString(), none);
  sink.event(2, 55, none, none);
  sink.event(1, 56, none, none);
  if (const Text* title = getFrenchTitle()) sink.event(3, 0, title->getString(), none);
  sink.event(2, 56, none, none);
  sink.event(2, kTitleId, none, none);
  return sink.event(2, kHeaderId, none, none);
}

}  // namespace zeq
