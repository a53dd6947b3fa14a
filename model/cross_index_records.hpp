#pragma once
// Cross-index records: one record per distinct cited section number or standard, one per
// citation, the string-keyed maps that find them, the per-section and project-wide lists
// that hold them, and the merge of a map into a citation summary.
//
// Who deletes what:
// - a map only finds records; destroying it leaves them alone;
// - a record belongs to one owning list (a per-section list with `ownsElements`, a
//   project-wide list) or to the summary it was copied into;
// - a citation record is owned by its item when the item made or copied it (section
//   content, summaries: `OccurrenceList::addOwned`), and only listed by it in the
//   reference compilation, where the structure list's element owns it
//   (`OccurrenceList::addBorrowed`).
//
// Texts are code page 437 bytes. Fixed-width fields keep at most their width: a longer
// value is cut, never written past. Text order is unsigned byte order throughout, and
// every ordered output goes through `insertSortedKey` or a map's `sortedInsert`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

class Text;
class Tag;
class DocMeta;
class RefIDElem;
class StdNoElem;
class CListRefIDElement;
class CListSectionNbrElement;

// A text field of at most N bytes. Assigning a longer value keeps its first N bytes.
template <std::size_t N>
class BoundedText {
 public:
  static constexpr std::size_t kMaxLength = N;

  BoundedText() = default;
  explicit BoundedText(std::string_view text) { assign(text); }
  BoundedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  // False when the value was longer than the field and was cut.
  bool assign(std::string_view text) {
    text_.assign(text.substr(0, N));
    return text.size() <= N;
  }
  void clear() { text_.clear(); }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  friend bool operator==(const BoundedText& a, const BoundedText& b) = default;
  friend bool operator==(const BoundedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

// Unsigned byte order: negative, 0 or positive. A text sorts before a longer one it begins.
int compareText(std::string_view a, std::string_view b);

struct ByteOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return compareText(a, b) < 0; }
};

using KeyList = std::vector<std::string>;

// Inserts `key` before the first entry that sorts after it (at the tail when none does);
// nothing when an equal entry is already there. Entries already in `out` take part.
void insertSortedKey(KeyList& out, std::string_view key);

// Kind codes of the records.
inline constexpr int kItemElementKind = 1;
inline constexpr int kRefIDElemKind = 2;
inline constexpr int kStdNoElemKind = 3;
inline constexpr int kStandSummElemKind = 5;
inline constexpr int kSRItemInstanceKind = 6;
inline constexpr int kRefIDItemInstanceKind = 7;
inline constexpr int kStdNoItemInstanceKind = 8;

// How a record is copied. A copy for a summary outlives the section's tree and structure
// list, so its citations keep their numbers and positions but no pointers into them.
enum class CopyMode { Whole, ForSummary };

// One citation of an item; the base has no data of its own.
class SRItemInstance {
 public:
  SRItemInstance() = default;
  SRItemInstance(const SRItemInstance&) = default;
  SRItemInstance& operator=(const SRItemInstance&) = default;
  virtual ~SRItemInstance() = default;

  virtual int kindCode() const { return kSRItemInstanceKind; }
};

// One citation of a section number.
class RefIDItemInstance : public SRItemInstance {
 public:
  int kindCode() const override { return kRefIDItemInstanceKind; }

  void copyFrom(const RefIDItemInstance& source) { *this = source; }
  // Drops the pointers into the section's tree and structure list.
  void detachFromTree() {
    textNode = nullptr;
    referenceElement = nullptr;
    docMeta = nullptr;
  }

  // Where the match lies in its text, as the finder reports it.
  std::int32_t position = 0;
  std::int32_t length = 0;
  std::int32_t titlePosition = 0;
  std::int32_t titleLength = 0;
  BoundedText<29> numberText;       // number of the citing paragraph (section content)
  Text* textNode = nullptr;         // not owned: character data of the citation
  Tag* referenceElement = nullptr;  // not owned: the reference element of the tree
  RefIDElem* element = nullptr;     // not owned: the record cited
  DocMeta* docMeta = nullptr;       // not owned: the structure-list element citing it
  std::array<std::int32_t, 3> words{};
  // Reference update: 1 when the title at this citation matched and was replaced. Kept per
  // citation, since one citation's title can match while another's does not.
  std::uint8_t titleFound = 0;
};

// One citation of a standard.
class StdNoItemInstance : public SRItemInstance {
 public:
  int kindCode() const override { return kStdNoItemInstanceKind; }

  void detachFromTree() { docMeta = nullptr; }

  std::int32_t position = 0;
  std::int32_t length = 0;  // a trailing '.' or '-' is not counted
  std::int32_t prefixIndex = 0;
  StdNoElem* element = nullptr;  // not owned: the record cited
  DocMeta* docMeta = nullptr;    // not owned
};

// The citations of one item, in the order they were added. Each entry is either owned
// (deleted with the list) or borrowed (belongs to someone else and is never touched when
// the list goes).
class OccurrenceList {
 public:
  OccurrenceList() = default;
  OccurrenceList(const OccurrenceList&) = delete;
  OccurrenceList& operator=(const OccurrenceList&) = delete;

  // Null is ignored; the result is the record now listed.
  SRItemInstance* addOwned(std::unique_ptr<SRItemInstance> record);
  void addBorrowed(SRItemInstance* record);
  // Deletes the owned entries, forgets the borrowed ones.
  void clear();

  std::size_t size() const { return entries_ ? entries_->records.size() : 0; }
  bool empty() const { return size() == 0; }
  SRItemInstance* operator[](std::size_t i) const { return entries_->records[i]; }
  SRItemInstance* const* begin() const { return entries_ ? entries_->records.data() : nullptr; }
  SRItemInstance* const* end() const {
    return entries_ ? entries_->records.data() + entries_->records.size() : nullptr;
  }

 private:
  // Made with the first entry: most structure-list elements cite nothing, and each has two
  // lists, so an unused list is one pointer.
  struct Entries {
    std::vector<SRItemInstance*> records;
    std::vector<std::unique_ptr<SRItemInstance>> owned;
  };
  Entries& entries();

  std::unique_ptr<Entries> entries_;
};

// One distinct cited item.
class ItemElement {
 public:
  ItemElement() = default;
  ItemElement(const ItemElement&) = delete;
  ItemElement& operator=(const ItemElement&) = delete;
  virtual ~ItemElement() = default;

  // copyFrom (whole), then itself.
  virtual ItemElement& assign(const ItemElement& source);
  virtual int kindCode() const { return kItemElementKind; }
  // Copies the counts and, replacing its own, copies of the source's citations: kind 7
  // whole, kind 8 its five data words; other kinds are skipped. A copied citation points
  // back to this record. Subclasses add their own fields when the source is of their class.
  virtual void copyFrom(const ItemElement& source, CopyMode mode);
  // The text the item is found and sorted by; none for the base.
  virtual const std::string* keyText() const { return nullptr; }

  // Citations of this item. Wider than the byte it once was, so a section citing an item
  // 256 times or more counts on.
  std::int64_t count = 0;
  std::uint8_t updateFlags = 0;  // reference update: 1 number replaced, 2 title replaced
  std::int32_t inPart1 = 0;      // 1: first cited inside PART 1 of its section
  OccurrenceList occurrences;
};

// A cited section number.
class RefIDElem : public ItemElement {
 public:
  RefIDElem() = default;
  explicit RefIDElem(std::string_view refId) { setRefID(refId); }

  int kindCode() const override { return kRefIDElemKind; }
  void copyFrom(const ItemElement& source, CopyMode mode) override;
  const std::string* keyText() const override { return &refID.str(); }

  // The number as cited, hard spaces (0xB0) turned into blanks, at most 14 characters.
  void setRefID(std::string_view refId);

  std::uint8_t titleFound = 0;  // reference update: every citation's title was replaced
  BoundedText<14> refID;
  BoundedText<14> newRefID;   // the number after renumbering
  BoundedText<140> title;     // ANSI: the title at the first citation
  BoundedText<140> newTitle;  // ANSI: the title after renumbering
};

// A cited standard number (reference compilation).
class StdNoElem : public ItemElement {
 public:
  StdNoElem() = default;
  explicit StdNoElem(std::string_view number) { standardNo = number; }

  int kindCode() const override { return kStdNoElemKind; }
  void copyFrom(const ItemElement& source, CopyMode mode) override;
  const std::string* keyText() const override { return &standardNo.str(); }

  std::uint8_t standardSpare = 0;
  BoundedText<60> standardNo;
  BoundedText<60> newStandardNo;
  BoundedText<140> standardTitle;  // empty as compiled
  BoundedText<140> newStandardTitle;
};

// A cited standard as a section's standards summary keeps it.
class StandSummElem : public ItemElement {
 public:
  static constexpr std::size_t kEditionSlots = 3;

  StandSummElem() = default;
  explicit StandSummElem(std::string_view keyValue) { key = keyValue; }

  int kindCode() const override { return kStandSummElemKind; }
  void copyFrom(const ItemElement& source, CopyMode mode) override;
  const std::string* keyText() const override { return &key.str(); }

  BoundedText<60> key;                 // normalised number without its edition
  std::uint8_t separatorKind = 0;      // before the edition: 0 none or other, 1 blank, 2 '-', 3 hard space
  std::int32_t organisationIndex = 0;  // 1-based row of the organisation, 82 when unknown
  std::array<BoundedText<12>, kEditionSlots> editions;
};

// Owned items in a summary's order.
using ItemList = std::vector<std::unique_ptr<ItemElement>>;

// What a map merges into: the part of a section summary that the merge fills. The
// section summaries build on it.
struct CitationSummary {
  ItemList items;
  std::int64_t generalCount = 0;  // items first cited in PART 1
  std::int64_t otherUses = 0;     // all citations less one for each of those items
};

// A list of records that deletes them when `ownsElements` is set.
template <class T>
class RecordList {
 public:
  RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  ~RecordList() {
    if (ownsElements)
      for (T* e : elements_) delete e;
  }

  // Appends at the tail; null is ignored.
  void add(T* element) {
    if (element) elements_.push_back(element);
  }
  // Deletes every listed record and empties the list (whatever ownsElements says), so
  // the list never holds a freed record.
  void deleteElements() {
    for (T* e : elements_) delete e;
    elements_.clear();
  }
  const std::vector<T*>& elements() const { return elements_; }
  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

  bool ownsElements = false;

 private:
  std::vector<T*> elements_;
};

// The section numbers one section cites, in order of first citation, and the section's
// own number and title (old and new, for the renumbering).
class CListRefIDElement : public RecordList<RefIDElem> {
 public:
  void initReferenceRecord();

  BoundedText<14> sectionNumber;
  BoundedText<140> sectionTitle;
  BoundedText<14> newSectionNumber;
  BoundedText<140> newSectionTitle;
};

// The standards one section cites, in order of first citation.
class CListStdNoElement : public RecordList<StdNoElem> {};

// One cited section number and the sections citing it (their lists belong to the
// project-wide reference list).
class CListSectionNbrElement {
 public:
  CListSectionNbrElement() = default;
  CListSectionNbrElement(const CListSectionNbrElement&) = delete;
  CListSectionNbrElement& operator=(const CListSectionNbrElement&) = delete;

  void add(CListRefIDElement* section) {
    if (section) sections_.push_back(section);
  }
  bool contains(const CListRefIDElement* section) const;
  // The `sectionNumber` of every listed section, ascending, each once.
  void sortedKeys(KeyList& out) const;

  const std::vector<CListRefIDElement*>& sections() const { return sections_; }
  std::size_t size() const { return sections_.size(); }

  BoundedText<14> sectionNumber;
  BoundedText<140> sectionTitle;
  std::int32_t reportFlag = 0;

 private:
  std::vector<CListRefIDElement*> sections_;
};

// A map from key text to records it does not own. Iteration is in key order, so no order
// depends on hashing.
template <class V>
class RecordMap {
 public:
  using Map = std::map<std::string, V*, ByteOrder>;

  class Position {
   public:
    Position() = default;
    explicit operator bool() const { return it_ != end_; }

   private:
    friend class RecordMap;
    Position(typename Map::const_iterator it, typename Map::const_iterator end) : it_(it), end_(end) {}
    typename Map::const_iterator it_{};
    typename Map::const_iterator end_{};
  };

  RecordMap() = default;
  RecordMap(const RecordMap&) = delete;
  RecordMap& operator=(const RecordMap&) = delete;
  virtual ~RecordMap() = default;

  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  void removeAll() { map_.clear(); }

  Position startPosition() const { return Position(map_.begin(), map_.end()); }
  // The entry at `pos`, then `pos` moves on. Call only while `pos` is true.
  void getNextAssoc(Position& pos, std::string& key, V*& value) const {
    key = pos.it_->first;
    value = pos.it_->second;
    ++pos.it_;
  }

  // The extra word (the section's language in a section's maps).
  std::int32_t getValue() const { return value_; }
  void setValue(std::int32_t value) { value_ = value; }

 protected:
  void put(std::string_view key, V* value) { map_.insert_or_assign(std::string(key), value); }
  V* find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  const Map& entries() const { return map_; }

 private:
  Map map_;
  std::int32_t value_ = 0;
};

// Key text to cross-index item. The base compares all items equal and copies none.
class CMapStringToElement : public RecordMap<ItemElement> {
 public:
  // The key text of every item, inserted into `out` as `insertSortedKey` does.
  virtual void sortedKeys(KeyList& out) const;
  virtual int compareElements(const ItemElement& a, const ItemElement& b) const;
  void nextAssoc(Position& pos, ItemElement*& element) const;
  // A deep copy (fields and citations) of an item of this map's kind; null otherwise.
  virtual std::unique_ptr<ItemElement> makeElementCopy(const ItemElement& element, CopyMode mode) const;
  // Before the first item that compares greater than `element`; at the tail when none
  // does. The list is in this map's order, as these inserts leave it. Null is ignored.
  virtual void sortedInsert(ItemList& list, std::unique_ptr<ItemElement> element) const;
  // Copies every item for the summary, in this map's order, and adds to its counts.
  virtual void mergeIntoSummary(CitationSummary& summary) const;
};

// A map of one kind of item, ordered and copied by that kind.
template <class T>
class ElementMap : public CMapStringToElement {
 public:
  void setAt(std::string_view key, T* element) { put(key, element); }
  bool lookup(std::string_view key, T*& element) const {
    element = static_cast<T*>(find(key));
    return element != nullptr;
  }
  void getNextAssoc(Position& pos, std::string& key, T*& element) const {
    ItemElement* e = nullptr;
    RecordMap<ItemElement>::getNextAssoc(pos, key, e);
    element = static_cast<T*>(e);
  }

  int compareElements(const ItemElement& a, const ItemElement& b) const override {
    const std::string* ka = a.keyText();
    const std::string* kb = b.keyText();
    return compareText(ka ? std::string_view(*ka) : std::string_view(),
                       kb ? std::string_view(*kb) : std::string_view());
  }
  std::unique_ptr<ItemElement> makeElementCopy(const ItemElement& element, CopyMode mode) const override {
    if (!dynamic_cast<const T*>(&element)) return nullptr;
    auto copy = std::make_unique<T>();
    copy->copyFrom(element, mode);
    return copy;
  }
};

class CMapStringToReferenceID : public ElementMap<RefIDElem> {};
class CMapStringToStandardNo : public ElementMap<StdNoElem> {};
class CMapStringToStandSummary : public ElementMap<StandSummElem> {};

// Project-wide indexes of lists; ordered by their own keys.
template <class V>
class ListMap : public RecordMap<V> {
 public:
  void setAt(std::string_view key, V* value) { this->put(key, value); }
  bool lookup(std::string_view key, V*& value) const {
    value = this->find(key);
    return value != nullptr;
  }
  void sortedKeys(KeyList& out) const {
    for (const auto& entry : this->entries()) insertSortedKey(out, entry.first);
  }
};

// Cited section number to the sections citing it.
class CMapStringToGlobalSectionNbrList : public ListMap<CListSectionNbrElement> {};
// Section number to that section's list of cited numbers.
class CMapStringToGlobalRefIDList : public ListMap<CListRefIDElement> {};

// Key to text; the map keeps its own copies.
class CMapStringToMyString {
 public:
  void setAt(std::string_view key, std::string_view text) {
    map_.insert_or_assign(std::string(key), std::string(text));
  }
  bool lookup(std::string_view key, std::string& out) const;
  void sortedKeys(KeyList& out) const;
  static int compare(std::string_view a, std::string_view b) { return compareText(a, b); }

  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

 private:
  std::map<std::string, std::string, ByteOrder> map_;
};

// The project-wide reference list: every section's lists, which it owns, the index of
// cited section numbers and the report lines.
class CSuperReferenceIDList {
 public:
  CSuperReferenceIDList() = default;
  CSuperReferenceIDList(const CSuperReferenceIDList&) = delete;
  CSuperReferenceIDList& operator=(const CSuperReferenceIDList&) = delete;

  // Append at the tail and return the list now held; null is ignored.
  CListRefIDElement* add(std::unique_ptr<CListRefIDElement> list);
  CListStdNoElement* addStandards(std::unique_ptr<CListStdNoElement> list);

  const std::vector<std::unique_ptr<CListRefIDElement>>& referenceLists() const { return referenceLists_; }
  const std::vector<std::unique_ptr<CListStdNoElement>>& standardLists() const { return standardLists_; }

  CMapStringToGlobalSectionNbrList sectionNumbers;  // does not own its values
  std::vector<std::string> reportLines;
  std::int32_t trailingWord = 0;

 private:
  std::vector<std::unique_ptr<CListRefIDElement>> referenceLists_;
  std::vector<std::unique_ptr<CListStdNoElement>> standardLists_;
};

// The project-wide list of cited section numbers, which it owns, with the index of the
// citing sections' lists.
class CSuperSectionNumberList {
 public:
  CSuperSectionNumberList() = default;
  CSuperSectionNumberList(const CSuperSectionNumberList&) = delete;
  CSuperSectionNumberList& operator=(const CSuperSectionNumberList&) = delete;

  CListSectionNbrElement* add(std::unique_ptr<CListSectionNbrElement> list);
  const std::vector<std::unique_ptr<CListSectionNbrElement>>& lists() const { return lists_; }

  CMapStringToGlobalRefIDList sections;  // does not own its values

 private:
  std::vector<std::unique_ptr<CListSectionNbrElement>> lists_;
};

}  // namespace zeq
