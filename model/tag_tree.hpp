#pragma once
// The element tree of a structured master. Every element is a Tag (or a subclass) that
// owns its attribute pairs and an ordered list of children, each an element or a Text
// node. An element's constructor reads its content from the TagSource up to the next end
// tag, creating child elements through one factory. The tree then walks itself: formatted
// output through the LineFormatter, a plain-text walk, an event walk and a hierarchy dump.
// Every element also carries a privacy class (from PRIVPUB) and a statistics row that sums
// privacy classes and reference counts up the tree.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/print_sinks.hpp"
#include "model/string_pool.hpp"
#include "model/tag_source.hpp"
#include "model/text_cells.hpp"

namespace zeq {

class LineFormatter;
class Tag;

// Counters of one statistics row: private, public, neutral (privacy 0), standard
// references, section references.
using StatsRow = std::array<std::int32_t, 5>;
// Six rows: paragraphs, subparagraphs, spec notes, other elements, text runs, tables.
using StatsBlock = std::array<StatsRow, 6>;

// Tag::kindCode values.
namespace tag_kind {
inline constexpr int kElement = 1;
inline constexpr int kMajor = 4;
inline constexpr int kParagraph = 5;
}  // namespace tag_kind

// Privacy classes (Tag::privacyClass).
namespace privacy {
inline constexpr int kNone = 0;  // no PRIVPUB value, counted as neutral
inline constexpr int kPrivate = 1;
inline constexpr int kPublic = 2;
inline constexpr int kUnclassified = 3;  // not counted
}  // namespace privacy

// Elements nest at most this many levels below a root. A file may hold any number of
// nested start tags; deeper ones are read into the element at the last level, so that
// neither building nor the walks recurse without bound.
inline constexpr int kMaxTagNesting = 256;

// One child: an element or character data.
class TagNode {
 public:
  explicit TagNode(std::unique_ptr<Tag> element);
  explicit TagNode(std::unique_ptr<Text> text);
  TagNode(TagNode&&) noexcept;
  TagNode& operator=(TagNode&&) noexcept;
  ~TagNode();

  bool isText() const { return text_ != nullptr; }
  bool isElement() const { return element_ != nullptr; }
  // Null when the node is of the other kind.
  Text* text() const { return text_.get(); }
  Tag* element() const { return element_.get(); }

 private:
  std::unique_ptr<Tag> element_;
  std::unique_ptr<Text> text_;
};

using ChildList = std::vector<TagNode>;

// Attribute lookup over pool handle pairs (1 when found, else 0 with `value` empty): the
// first `count` pairs are searched for `name` without regard to case; a pair with an empty
// value does not count.
int getAttribute(const StringPool& pool, std::span<const AttributePair> pairs, int count, std::string_view name,
                 std::string& value);
// The pair at `index` (from 1): name and value copied; returns the value length. An index
// outside the pairs gives 0 and two empty texts.
int getAttributeAt(const StringPool& pool, std::span<const AttributePair> pairs, int index, std::string& name,
                   std::string& value);
// The same with the value as a view into the pool (valid until the pool next changes);
// `value` is left as it is and `length` is 0 when the pair has no value.
void getAttributeRefAt(const StringPool& pool, std::span<const AttributePair> pairs, int index, std::string& name,
                       std::string_view& value, int& length);

// The start event of `tag` with its first attribute's name and value, or with neither
// when it has no attributes; the event's result.
int startEventWithFirstAttribute(const Tag& tag, ExportEventSink& sink);

class Tag : public ClassNamed {
 public:
  // Takes the pending attributes, classifies the privacy (0 by default when
  // `privacyFlag` is given, else 3) and reads the element's content up to the next end
  // tag (or the end of input).
  Tag(TagSource& source, int tagId, Tag* parent, int* privacyFlag);
  // An element with no children and privacy 3 that reads nothing.
  Tag(int tagId, Tag* parent);
  ~Tag() override;
  Tag(const Tag&) = delete;
  Tag& operator=(const Tag&) = delete;

  std::string_view className() const override { return "Tag"; }
  virtual int kindCode() const { return tag_kind::kElement; }

  // The walks.
  // Hierarchy dump through the formatter, one heading per element.
  virtual void printHier(LineFormatter& formatter, PrintCallback& cb, int depth);
  // Formatted output of the children in `language` (0 English, 1 French).
  virtual void outputTo(int language, LineFormatter& formatter, PrintCallback& cb);
  // Plain text: character data raw to `sink` (to `second` when `sink` is null).
  virtual void printText(int language, ExportLineSink* sink, ExportLineSink* second);
  // Events: start (unless suppress), the children of `list` (the own children when
  // null), end (unless suppress). Returns the end event's result, or suppress when set.
  virtual int walkEvents(ExportEventSink& sink, int suppress, const ChildList* list);
  virtual int walkOwnEvents(ExportEventSink& sink, int suppress);
  // Start and end event, no children; the end event's result.
  virtual int walkStartEnd(ExportEventSink& sink);

  int tagId() const { return tagId_; }

  // On a `header` element: the number (from `no`, without hard spaces and pads), and the
  // English and French titles (from `title`, laid out in each language, blanks trimmed
  // and collapsed). An output is left as it is when its text is empty.
  virtual void getHeaderTexts(LineFormatter& formatter, std::unique_ptr<Text>& number,
                              std::unique_ptr<Text>& englishTitle, std::unique_ptr<Text>& frenchTitle);
  // A copy of the last character-data child; `out` untouched when there is none.
  virtual void getLastText(std::unique_ptr<Text>& out) const;
  // Paragraphs write their number text; elements without one answer false and leave the
  // buffer as it is.
  virtual bool getNumberText(std::string& buffer) const;
  // Paragraph titles for the dump; null for elements without them.
  virtual const Text* englishTitleText() const { return nullptr; }
  virtual const Text* frenchTitleText() const { return nullptr; }
  // The element's own statistics block (paragraphs keep one); null when it has none.
  virtual const StatsBlock* statsBlock() const { return nullptr; }

  // 2, 3, 4 for sectl2, sectl3, sectl4; 0 for every other id.
  static int sectionLevel(int tagId);

  int stdRefCount() const { return stdRefs_; }
  int langRefCount() const { return langRefBalance_; }
  // Paragraphs are their own owner; other elements carry their parent's.
  virtual Tag* owner() const { return ownerRef_; }
  std::uint16_t sectRefCount() const { return sectRefs_; }
  int privacyClass() const { return privacy_; }
  void setPrivacy(int value) { privacy_ = value; }
  StatsRow& getStatsRow() { return statsRow_; }
  const StatsRow& getStatsRow() const { return statsRow_; }
  int privacyTotal() const { return statsRow_[0] + statsRow_[1] + statsRow_[2]; }
  int langRefTotalOf() const { return langRefTotal_; }
  // Levels below the root this element was built at (0 for a root).
  int nestingLevel() const { return nesting_; }

  // Privacy 0 with the flag, else 3, then "private" / "public" of PRIVPUB (any case)
  // give 1 / 2; the three reference counts become 0.
  void classifyPrivacy(bool flag);
  int clearStatsRow();
  // The three privacy counters halved (toward zero).
  void halveStatsRow();
  // Adds the child's row, reference counts and language balance into `rowA` and this
  // element's language total, and counts the child's privacy in `rowB`.
  void accumulateStats(StatsRow& rowA, StatsRow& rowB, const Tag& child);
  Tag& addChildStats(Tag& child);
  // Adds the child's own block, then (except for the three PARTs) its row into `other`
  // and its privacy into the row of its kind.
  Tag& addChildToBlock(StatsBlock& block, Tag& child);
  // Adds the first 25 and the 29th and 30th values; the table row's privacy counts (26th
  // to 28th) are left alone.
  static StatsBlock& addBlock(StatsBlock& destination, const StatsBlock& source);

  // Attributes.
  int attrCount() const { return static_cast<int>(attrs_.size()); }
  std::span<const AttributePair> attributes() const { return attrs_; }
  // The pool the pairs point into; null for an element built without a source.
  const StringPool* pool() const { return pool_; }
  // getAttribute over all of this element's pairs.
  int getAttribute(std::string_view name, std::string& value) const;

  // Children: null when the element has none.
  const ChildList* children() const { return children_.empty() ? nullptr : &children_; }
  ChildList& childList() { return children_; }
  void appendChild(std::unique_ptr<Tag> child);
  void appendText(std::unique_ptr<Text> text);

 protected:
  // Steps shared with the subclasses, which read their content themselves once their own
  // part is built (virtual calls reach them only then).
  struct DeferRead {};
  // Attributes, privacy and owner, but no content read.
  Tag(TagSource& source, int tagId, Tag* parent, int* privacyFlag, DeferRead);
  struct AttributesOnly {};
  // Attributes, privacy 3, no owner, no content read (the major elements).
  Tag(TagSource& source, int tagId, AttributesOnly);

  void takeAttributes(TagSource& source);
  // The reading loop: character data and child elements up to the next end tag. Start
  // tags below the nesting limit go to addChildElement.
  void readChildren(TagSource& source);
  // A child element for a start tag; subclasses build their own kinds here and hand the
  // rest to the factory. 1 when a child was added.
  virtual int addChildElement(TagSource& source, int tagId) { return addChild(source, tagId); }
  // The child factory.
  int addChild(TagSource& source, int tagId);
  // Pending character data becomes a Text child: 1 when one was added.
  int takePendingText(TagSource& source);
  // Told of each Text child as it is added while reading.
  virtual void textTaken(const Text&) {}

  // Element-specific detail lines of the hierarchy dump (paragraphs: number and titles).
  virtual void printHierDetail(LineFormatter& formatter, PrintCallback& cb, int depth);
  // One detail line of the dump as its own paragraph.
  static void printHierLine(LineFormatter& formatter, PrintCallback& cb, int depth, std::string_view text);

  ChildList children_;
  std::vector<AttributePair> attrs_;
  const StringPool* pool_ = nullptr;
  int tagId_ = 0;
  std::int32_t stdRefs_ = 0;
  std::int32_t langRefBalance_ = 0;
  Tag* ownerRef_ = nullptr;
  std::uint16_t sectRefs_ = 0;
  std::uint16_t langRefTotal_ = 0;
  int privacy_ = privacy::kUnclassified;
  StatsRow statsRow_{};
  int nesting_ = 0;
};

// The head of a division, section, mini-master or mini-spec: its id (the first
// attribute's value), number, titles and revision status. Construction reads only the
// `header` and `revstatu` elements; the first other start tag is pushed back for the
// caller, which reads the body.
class MajorTag : public Tag {
 public:
  MajorTag(TagSource& source, int tagId);

  std::string_view className() const override { return "MajorTag"; }
  int kindCode() const override { return tag_kind::kMajor; }

  // The id text; empty when the element has no attributes.
  const std::string& idString() const;
  const Text* getNumber() const { return numberText_.get(); }
  const Text* getEnglishTitle() const { return englishTitle_.get(); }
  const Text* getFrenchTitle() const { return frenchTitle_.get(); }
  const Text* getRevision() const { return revisionText_.get(); }

 private:
  std::optional<UString> idText_;
  std::unique_ptr<Text> numberText_;
  std::unique_ptr<Text> englishTitle_;
  std::unique_ptr<Text> frenchTitle_;
  std::unique_ptr<Text> revisionText_;
};

class Div final : public MajorTag {
 public:
  using MajorTag::MajorTag;
  std::string_view className() const override { return "Div"; }
  const std::string& divisionId() const { return idString(); }
};

class Sect final : public MajorTag {
 public:
  using MajorTag::MajorTag;
  std::string_view className() const override { return "Sect"; }
  const std::string& sectionId() const { return idString(); }
  int sectFlag() const { return sectFlag_; }
  // The section head as events: id, number and both titles inside header/no/title/eng/fr.
  // The section's other children are not walked.
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  int sectFlag_ = 0;
};

class MMast final : public MajorTag {
 public:
  using MajorTag::MajorTag;
  std::string_view className() const override { return "MMast"; }
};

class MSpec final : public MajorTag {
 public:
  using MajorTag::MajorTag;
  std::string_view className() const override { return "MSpec"; }
  const std::string& miniSpecId() const { return idString(); }
};

}  // namespace zeq
