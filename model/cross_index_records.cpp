/*
 * Orders texts, copies cross-index items together with their citations, and merges maps into
 * summaries. `mergeIntoSummary` walks a map, gets a fresh item from `makeElementCopy`, adds to the
 * totals and hands the copy to `sortedInsert`. Each subclass `copyFrom` runs the base one first,
 * which rebuilds counts and citations, then takes its own fields if the source is of its class.
 * Key lists, item order and the maps' own order all rest on `compareText`, so they agree with each
 * other.
 */
#include "model/cross_index_records.hpp"

#include <algorithm>
#include <utility>

namespace zeq {

int compareText(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, the order wanted for bytes >= 0x80; a
  // text that ends first is smaller.
  const int c = a.compare(b);
  // Reduces the result to -1, 0 or 1: for "AB" against "ABC", `c` is negative, giving 0 - 1 = -1.
  return (c > 0) - (c < 0);
}

void insertSortedKey(KeyList& out, std::string_view key) {
  // The list may come from elsewhere and need not be sorted, so look for the text
  // everywhere before choosing its place.
  for (const std::string& entry : out)
    if (compareText(entry, key) == 0) return;
  // In an unsorted list this is still the first greater entry: "B" put into {"C", "A"} gives {"B",
  // "C", "A"}.
  auto at = std::find_if(out.begin(), out.end(), [&](const std::string& e) { return compareText(e, key) > 0; });
  out.insert(at, std::string(key));
}

// --- citations ---------------------------------------------------------------------

OccurrenceList::Entries& OccurrenceList::entries() {
  if (!entries_) entries_ = std::make_unique<Entries>();
  return *entries_;
}

SRItemInstance* OccurrenceList::addOwned(std::unique_ptr<SRItemInstance> record) {
  if (!record) return nullptr;
  Entries& e = entries();
  // Taken before the move, which leaves `record` null.
  SRItemInstance* raw = record.get();
  e.owned.push_back(std::move(record));
  e.records.push_back(raw);
  return raw;
}

void OccurrenceList::addBorrowed(SRItemInstance* record) {
  if (record) entries().records.push_back(record);
}

void OccurrenceList::clear() {
  if (!entries_) return;
  // The plain pointers go first, so none is left pointing at a record the next line deletes. The
  // `Entries` block itself stays for reuse.
  entries_->records.clear();
  entries_->owned.clear();
}

// --- items -------------------------------------------------------------------------

ItemElement& ItemElement::assign(const ItemElement& source) {
  // `copyFrom` is virtual, so the fields of the actual class are copied too.
  copyFrom(source, CopyMode::Whole);
  return *this;
}

void ItemElement::copyFrom(const ItemElement& source, CopyMode mode) {
  // Without this, `occurrences.clear()` would delete owned citations of the very source about to
  // be read.
  if (&source == this) return;
  count = source.count;
  updateFlags = source.updateFlags;
  inPart1 = source.inPart1;
  occurrences.clear();
  // Entries can be used unchecked, since both add methods of `OccurrenceList` refuse null.
  for (SRItemInstance* occurrence : source.occurrences) {
    switch (occurrence->kindCode()) {
      case kRefIDItemInstanceKind: {
        const auto* from = dynamic_cast<const RefIDItemInstance*>(occurrence);
        if (!from) break;
        auto copy = std::make_unique<RefIDItemInstance>();
        // This also copies the source's `element` pointer, which must then be replaced.
        copy->copyFrom(*from);
        // The source's record may go before the copy does.
        copy->element = dynamic_cast<RefIDElem*>(this);
        if (mode == CopyMode::ForSummary) copy->detachFromTree();
        // The copy is owned here even where the source only borrowed its citation.
        occurrences.addOwned(std::move(copy));
        break;
      }
      case kStdNoItemInstanceKind: {
        const auto* from = dynamic_cast<const StdNoItemInstance*>(occurrence);
        if (!from) break;
        auto copy = std::make_unique<StdNoItemInstance>();
        copy->position = from->position;
        copy->length = from->length;
        copy->prefixIndex = from->prefixIndex;
        copy->element = dynamic_cast<StdNoElem*>(this);
        copy->docMeta = from->docMeta;
        if (mode == CopyMode::ForSummary) copy->detachFromTree();
        occurrences.addOwned(std::move(copy));
        break;
      }
      default: break;
    }
  }
}

void RefIDElem::setRefID(std::string_view refId) {
  std::string text(refId.substr(0, decltype(refID)::kMaxLength));
  // The literal is a `char`, so it matches the stored byte whether or not `char` is signed. One
  // byte replaces one, so the length limit still holds.
  std::replace(text.begin(), text.end(), '\xB0', ' ');
  refID = text;
}

void RefIDElem::copyFrom(const ItemElement& source, CopyMode mode) {
  if (&source == this) return;
  ItemElement::copyFrom(source, mode);
  // A source of another class leaves these fields at their present values.
  if (const auto* from = dynamic_cast<const RefIDElem*>(&source)) {
    titleFound = from->titleFound;
    refID = from->refID;
    newRefID = from->newRefID;
    title = from->title;
    newTitle = from->newTitle;
  }
}

void StdNoElem::copyFrom(const ItemElement& source, CopyMode mode) {
  if (&source == this) return;
  ItemElement::copyFrom(source, mode);
  if (const auto* from = dynamic_cast<const StdNoElem*>(&source)) {
    standardSpare = from->standardSpare;
    standardNo = from->standardNo;
    newStandardNo = from->newStandardNo;
    standardTitle = from->standardTitle;
    newStandardTitle = from->newStandardTitle;
  }
}

void StandSummElem::copyFrom(const ItemElement& source, CopyMode mode) {
  if (&source == this) return;
  ItemElement::copyFrom(source, mode);
  if (const auto* from = dynamic_cast<const StandSummElem*>(&source)) {
    key = from->key;
    separatorKind = from->separatorKind;
    organisationIndex = from->organisationIndex;
    // Copies every slot, empty ones included, so no earlier edition remains.
    editions = from->editions;
  }
}

// --- lists -------------------------------------------------------------------------

void CListRefIDElement::initReferenceRecord() {
  // Only the texts are reset; listed elements and `ownsElements` stay as they are.
  sectionNumber.clear();
  sectionTitle.clear();
  newSectionNumber.clear();
  newSectionTitle.clear();
}

bool CListSectionNbrElement::contains(const CListRefIDElement* section) const {
  // Compares addresses: another list with the same `sectionNumber` does not count.
  return std::find(sections_.begin(), sections_.end(), section) != sections_.end();
}

void CListSectionNbrElement::sortedKeys(KeyList& out) const {
  for (const CListRefIDElement* section : sections_) insertSortedKey(out, section->sectionNumber.view());
}

CListRefIDElement* CSuperReferenceIDList::add(std::unique_ptr<CListRefIDElement> list) {
  if (!list) return nullptr;
  referenceLists_.push_back(std::move(list));
  // The pointer stays valid as the vector grows, because only the `unique_ptr`s move, not the
  // lists they hold.
  return referenceLists_.back().get();
}

CListStdNoElement* CSuperReferenceIDList::addStandards(std::unique_ptr<CListStdNoElement> list) {
  if (!list) return nullptr;
  standardLists_.push_back(std::move(list));
  return standardLists_.back().get();
}

CListSectionNbrElement* CSuperSectionNumberList::add(std::unique_ptr<CListSectionNbrElement> list) {
  if (!list) return nullptr;
  lists_.push_back(std::move(list));
  return lists_.back().get();
}

// --- maps --------------------------------------------------------------------------

void CMapStringToElement::sortedKeys(KeyList& out) const {
  for (const auto& entry : entries()) {
    const ItemElement* element = entry.second;
    if (!element) continue;
    // Lists the item's own text, not the map key. A `RefIDElem` text is cut to 14 bytes while its
    // key is not, so they can differ.
    if (const std::string* key = element->keyText()) insertSortedKey(out, *key);
  }
}

// With all items equal, `sortedInsert` appends at the tail.
int CMapStringToElement::compareElements(const ItemElement&, const ItemElement&) const { return 0; }

void CMapStringToElement::nextAssoc(Position& pos, ItemElement*& element) const {
  std::string key;
  getNextAssoc(pos, key, element);
}

std::unique_ptr<ItemElement> CMapStringToElement::makeElementCopy(const ItemElement&, CopyMode) const {
  // `mergeIntoSummary` skips null copies, so a base map adds nothing to a summary.
  return nullptr;
}

void CMapStringToElement::sortedInsert(ItemList& list, std::unique_ptr<ItemElement> element) const {
  if (!element) return;
  // The list is in this order (every insert keeps it so), so the first item greater than
  // the new one is found by halving: a summary of a long master holds thousands of items.
  using Item = std::unique_ptr<ItemElement>;
  // Equal items keep their order of arrival: a new B in A, B, D goes between B and D.
  auto at = std::upper_bound(list.begin(), list.end(), element, [&](const Item& added, const Item& existing) {
    return compareElements(*existing, *added) > 0;
  });
  list.insert(at, std::move(element));
}

void CMapStringToElement::mergeIntoSummary(CitationSummary& summary) const {
  for (const auto& entry : entries()) {
    if (!entry.second) continue;
    std::unique_ptr<ItemElement> copy = makeElementCopy(*entry.second, CopyMode::ForSummary);
    if (!copy) continue;
    // With `count` 5 and `inPart1` set, `generalCount` grows by 1 and `otherUses` by 4; with
    // `inPart1` zero, `otherUses` grows by 5.
    const int general = copy->inPart1 != 0 ? 1 : 0;
    summary.generalCount += general;
    summary.otherUses += copy->count - general;
    // Must come last, as the move empties `copy`. An item equal to one already in the summary
    // becomes a second entry; their counts are not joined.
    sortedInsert(summary.items, std::move(copy));
  }
}

bool CMapStringToMyString::lookup(std::string_view key, std::string& out) const {
  auto it = map_.find(key);
  // On a miss `out` keeps its old text, so callers must check the result.
  if (it == map_.end()) return false;
  out = it->second;
  return true;
}

void CMapStringToMyString::sortedKeys(KeyList& out) const {
  // The map is already in order, but `out` may hold entries from elsewhere, so each key is still
  // placed individually.
  for (const auto& entry : map_) insertSortedKey(out, entry.first);
}

}  // namespace zeq
