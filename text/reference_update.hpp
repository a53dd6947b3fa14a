#pragma once
// The reference update after a renumbering: for every element of a section's structure
// list that cites other sections, the cited numbers (and, where the cited section was
// retitled, the titles) are replaced in the element's text and marks. Items and notes are
// wrapped again to the item's widths; paragraph titles, PART lines and text lines keep
// their lines, each citation replaced where it stands. A title line that a longer number
// makes wider than the left margin is not broken: the editor-format writer gives a title
// only the rows its structure list holds, so a new line would take the next blank line's.
// Runs after the reference compilation has listed the citations and the new numbers and
// titles have been looked up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_index_records.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"

namespace zeq {

// The text that stands for a cited number after renumbering: `oldText` when `newRefID`
// is empty; a number longer than five characters spaced with hard spaces as the section
// text writes it ("013300" -> "01" 0xB0 "33" 0xB0 "00"); a shorter one as it is.
std::string newReferenceText(std::string_view oldText, std::string_view newRefID);

// Widths an item's text is wrapped to, from its level's column stop in column format
// `format`. A note (code -1) counts as level 1. Widths that come out below kMinWrapWidth
// are raised by the wrap.
struct ItemWrapWidths {
  int first = 0;
  int further = 0;
};
ItemWrapWidths itemWrapWidths(int code, int format);

// The meta emitter that does the update over a borrowed structure list. Construct it
// with the list, the section's per-section list and the compilation's map, then run
// emitMetaList(0, 1) (or run()). An element with no citations is left exactly as it is.
//
// It sets, per citation (RefIDItemInstance::titleFound) 1 when the title there matched
// and was replaced, else 0; per record (RefIDElem::titleFound) 1 only when every
// citation of the record had its title replaced, settled at the end of the pass; and
// ItemElement::updateFlags bit 1 when a number was replaced, bit 2 when a title was.
class UpdateMetaDataReferences : public DocExportMetaEmission {
 public:
  UpdateMetaDataReferences(MyMetaList* list, CListRefIDElement* sectionReferences, CMapStringToReferenceID* map);
  // The borrowed list and the records are left alone.
  ~UpdateMetaDataReferences() override;

  // emitMetaList(0, 1); false without a list.
  bool run();

  // Updates one item or note as emitItem does; false when it has no citations (untouched).
  bool updateElement(DocMeta& element);
  // Updates one element of another kind: each line stays a line. False when it has no
  // citations (untouched).
  bool updateInPlace(DocMeta& element);
  // RefIDElem::titleFound of every record of `references` and of every record met in
  // this pass. Called at the end of each pass.
  void settleRecords();

  // ---- Callbacks ----
  void formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) override;
  void emitHeader(int recordMode) override;
  void emitParagraph(int recordMode) override;
  void emitTextLine(int code, int recordMode) override;
  void emitPart(int recordMode) override;
  void emitItem(int recordMode, int second) override;
  void endDocument() override;

  std::int32_t partCount = 0;  // PART elements emitted
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  CListRefIDElement* references = nullptr;          // not owned
  CMapStringToReferenceID* referenceMap = nullptr;  // not owned

 private:
  struct RecordTally {
    RefIDElem* record = nullptr;
    int citations = 0;  // met in this object's passes
    int titlesReplaced = 0;
  };
  RecordTally& tallyOf(RefIDElem& record);
  // The citations of `element` replaced in t and m (m aligned with t); false when it has none.
  bool replaceCitations(DocMeta& element, std::string& t, std::string& m);
  // The current element in place, once; its lines are not read on (the emission would
  // split a text that changed under it).
  void updateCurrentInPlace();

  std::vector<RecordTally> tallies_;
};

}  // namespace zeq
