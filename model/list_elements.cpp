/*
 * Pours list elements through the shared line formatter, bracketing lists with "$LIST n" and
 * "$LISTEND n" marker lines. Each list pushes a paragraph definition, adjusts it before every
 * child so that the next paragraph opens with the right label and indents, and pops it at the end.
 * Ulst handles item lists and generates the numbers of ordered ones, while Dlst lays a term out as
 * a label first and lets the entry after it supply the text. Marker depth and ordered-list
 * indentation live in two file-wide counters that nested lists share, so every change to them has
 * to be undone in reverse order.
 */
#include "model/list_elements.hpp"

#include <cstdint>
#include <string>

#include "model/element_layout.hpp"
#include "model/line_layout.hpp"
#include "model/model_trace.hpp"

namespace zeq {

namespace {

// Number of markers currently open. Lists, tables and forms all count here, so a list inside a
// table gets "$LIST 2".
int g_markerDepth = 0;
// Columns at which the next ordered list puts its numbers; 0 outside all ordered lists.
int g_orderedIndent = 0;

// Columns each nesting level of ordered lists adds: numbers stand at 0, then 7, then 14.
constexpr int kOrderedHang = 7;

constexpr int kTableId = 47;
constexpr int kItemId = 110;  // LI
constexpr int kOrderedListId = 92;

namespace dl {
constexpr int kDL = 96;
constexpr int kOrgList = 98;
constexpr int kSymList = 101;
constexpr int kVarList = 102;

constexpr int kVar = 78;
constexpr int kDD = 79;
constexpr int kDT = 80;
constexpr int kSym = 81;
constexpr int kRefHead = 83;
constexpr int kRefRef = 84;
constexpr int kRefTit = 85;
constexpr int kDesc = 86;
constexpr int kRevH = 88;
constexpr int kRevI = 89;
constexpr int kOrgAddr = 91;
constexpr int kRevTtl = 160;
}  // namespace dl

void layOut(std::string_view chars, LineFormatter& formatter, PrintCallback& cb) {
  Text(chars).outputTo(formatter, cb);
}

// Layout of one kind of definition list. Both text indents are extra columns for the entry text: a
// SYMLIST label starts at 2, its text at 12 and continuation lines at 15.
struct DlKind {
  int headerIndent;
  std::uint8_t leader;
  int firstIndent;
  int nextIndent;
  bool blankBetweenEntries;
  bool opens;  // starts with its own marker and layout
};

DlKind dlKindOf(int tagId) {
  switch (tagId) {
    case dl::kDL: return {2, ' ', 0, 4, true, true};
    case dl::kOrgList: return {0, '.', 12, 12, false, true};
    case dl::kSymList: return {2, '.', 12, 15, false, true};
    case dl::kVarList: return {3, ' ', 8, 11, true, true};
    default: return {0, ' ', 0, 0, false, false};  // REVLIST, REFLIST, FOOTLIST
  }
}

// `element` laid out into `label` with `bits` added to the attribute.
void layOutLabel(LineFormatter& formatter, Tag& element, LineRecord& label, std::uint8_t bits, int language,
                 PrintCallback& cb) {
  // The bits apply to everything laid out inside the element; the pop must follow directly or they
  // would also mark the text after the label.
  formatter.attributes().push(bits);
  layoutElementToLine(formatter, element, label, language, cb);
  formatter.attributes().pop();
}

}  // namespace

// Both counters outlive a parse. A leftover depth would shift the numbers in later markers, and a
// leftover indentation would keep an outermost ordered list from being marked.
void resetListMarkers() {
  g_markerDepth = 0;
  g_orderedIndent = 0;
}

int listMarkerDepth() { return g_markerDepth; }
int orderedListIndent() { return g_orderedIndent; }

// Returns 1 only when a marker line was printed. The opening call counts up before printing and
// the closing call prints before counting down, so a pair carries the same number: from depth 0,
// "$LIST 1" and "$LISTEND 1".
int writeListMarker(LineFormatter& formatter, bool opening, int type, PrintCallback& cb) {
  static constexpr const char* kOpen[] = {"$LIST %d", "$TABLE %d", "$FORM %d"};
  static constexpr const char* kClose[] = {"$LISTEND %d", "$TABLEEND %d", "$FORMEND %d"};
  // The type also indexes the two format tables, so anything outside their range must stop here.
  if (type < list_marker::kList || type > list_marker::kForm) return 0;
  int depth = 0;
  if (opening) {
    depth = ++g_markerDepth;
  } else {
    if (g_markerDepth <= 0) {
      traceLine(traceFormat("writeListMarker - closing marker of type %d without an opening one", type));
      return 0;
    }
    depth = g_markerDepth--;
  }
  // A nested form is counted but not printed. Inside a table it takes depth 2 and returns 0, yet
  // its closing call is still needed to bring the depth back to 1.
  if (type == list_marker::kForm && depth != 1) return 0;

  formatter.endParagraph(cb);
  formatter.endParagraph(cb);
  // The marker gets a definition of its own, so zeroing the indents leaves the caller's list
  // settings untouched.
  ParaDef& def = formatter.pushStandardParaDef();
  def.blankBeforeText = 0;
  def.firstIndent = 0;
  def.nextIndent = 0;
  layOut(traceFormat(opening ? kOpen[type] : kClose[type], depth), formatter, cb);
  formatter.endParagraph(cb);
  formatter.endParagraph(cb);
  formatter.popParaDef();
  return 1;
}

void Ulst::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  formatter.endParagraph(cb);
  formatter.endParagraph(cb);
  formatter.pushStandardParaDef();

  const bool numbered = tagId() == kOrderedListId;
  int hang = 0;
  if (numbered) {
    // The old value is both this list's number column and what is restored at the end. A
    // first-level list gets 0 and leaves 7 for a list nested in its items.
    hang = g_orderedIndent;
    g_orderedIndent += kOrderedHang;
  }
  // Only the outermost list is marked; its closing marker answers the opening one.
  bool marked = false;
  if (children() != nullptr) {
    formatter.breakWithBlankLine(cb);
    // The result is kept because the closing marker may be written only for an opening one that
    // was counted. An unnumbered list has hang 0 at any depth.
    if (hang == 0) marked = writeListMarker(formatter, true, list_marker::kList, cb) != 0;
    ParaDef& def = formatter.paraDef();
    def.blankBeforeText = 0;
    def.firstIndent = 3;
    def.nextIndent = 6;
  }

  int number = 0;
  for (TagNode& node : children_) {
    Tag* child = node.element();
    // Character data between items has no place in a list: kept, not output.
    if (child == nullptr) continue;
    if (child->tagId() == kTableId) {
      // Ended on both sides so that the table neither continues an item's last line nor has the
      // next item run on behind it.
      formatter.endParagraph(cb);
      child->outputTo(language, formatter, cb);
      formatter.endParagraph(cb);
      continue;
    }
    if (child->tagId() != kItemId) continue;
    formatter.endParagraph(cb);
    if (numbered) {
      // Set again for every item, because opening a paragraph consumes the label text and the
      // defaults below overwrite the indents. In a second-level list hang is 7, so "(1)" starts at
      // column 7 and the text at 12; blankAfterHeader -1 keeps both on one line.
      ParaDef& def = formatter.paraDef();
      def.spare = 0;
      def.blankBefore = 0;
      def.blankAfterHeader = -1;
      def.headerIndent = hang;
      def.leader = ' ';
      def.blankBeforeText = -1;
      def.firstIndent = hang + 5;
      def.nextIndent = hang + 5;
      def.labelText = "(" + std::to_string(++number) + ")";
      def.labelGap = 0;
      def.numberAttr = text_attr::kUnderline;
      def.titleAttr = text_attr::kUnderline;
      def.textAttr = text_attr::kUnderline;
      def.underlineRest = 0;
      def.underlineMode = 1;
      def.pending = 1;
    }
    child->outputTo(language, formatter, cb);
    // Back to the plain item layout for whatever follows; fetched anew since the item may have
    // pushed and popped definitions.
    ParaDef& def = formatter.paraDef();
    def.blankBeforeText = 1;
    def.firstIndent = 3;
    def.nextIndent = 6;
  }

  // Restored before the test two lines down, which is then true only when no ordered list encloses
  // this one.
  if (numbered) g_orderedIndent = hang;
  if (marked) writeListMarker(formatter, false, list_marker::kList, cb);
  if (g_orderedIndent == 0) formatter.breakWithBlankLine(cb);
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

void Dlst::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  formatter.endParagraph(cb);
  formatter.endParagraph(cb);
  formatter.pushStandardParaDef();
  // One record serves all labels of this list. The definition merely points to it, so a label's
  // cells must stay intact until its paragraph opens; a nested list borrows another record.
  const ElementLine lent(formatter);
  LineRecord& label = *lent;
  const DlKind kind = dlKindOf(tagId());
  // Every opening marker this list writes gets its closing one at the end, and no more:
  // the reference and revision lists open one per REFHEAD, or none at all.
  int opened = 0;
  auto open = [&] {
    formatter.breakWithBlankLine(cb);
    opened += writeListMarker(formatter, true, list_marker::kList, cb);
  };

  if (kind.opens) {
    open();
    ParaDef& def = formatter.paraDef();
    def.headerIndent = kind.headerIndent;
    def.leader = kind.leader;
    def.firstIndent = kind.firstIndent;
    def.nextIndent = kind.nextIndent;
    def.blankBefore = 0;
    def.blankAfterHeader = -1;
    def.blankBeforeText = -1;
  }

  // Prints an element as a standalone heading with the header settings the caller has just put
  // into the definition, which is why those are set before the call and replaced after it.
  auto header = [&](Tag& element) {
    layOutLabel(formatter, element, label, text_attr::kUnderline, language, cb);
    ParaDef& def = formatter.paraDef();
    def.labelLine = &label;
    def.labelGap = 0;
    def.pending = 1;
    // A header without text of its own: poured out now, not run into what follows.
    formatter.beginParagraph(cb);
    formatter.flushHeaderText(cb);
    formatter.endParagraph(cb);
  };

  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;  // character data between entries: kept, not output
    switch (child->tagId()) {
      case dl::kVar:
      case dl::kSym:
      case dl::kRevH:
      case dl::kDT: {
        // Nothing is printed yet: the label waits in the record, and pending makes the next text
        // open the paragraph with it, followed by two blanks.
        layOutLabel(formatter, *child, label,
                    child->tagId() == dl::kDT ? text_attr::kEmphasis40 : text_attr::kEmphasis50, language, cb);
        ParaDef& def = formatter.paraDef();
        def.labelLine = &label;
        def.labelGap = 2;
        def.pending = 1;
        break;
      }
      case dl::kDD:
      case dl::kRefTit:
      case dl::kDesc:
      case dl::kRevI:
      case dl::kOrgAddr: {
        child->outputTo(language, formatter, cb);
        formatter.endParagraph(cb);
        // Set only after an entry, so the first one follows the marker without a blank line and
        // later ones are separated. Other kinds keep the settings made at the start or by the last
        // heading.
        if (kind.blankBetweenEntries) {
          ParaDef& def = formatter.paraDef();
          def.blankBefore = 1;
          def.blankAfterHeader = -1;
          def.headerIndent = kind.headerIndent;
          def.leader = ' ';
        }
        break;
      }
      case dl::kRefHead: {
        open();
        ParaDef& def = formatter.paraDef();
        def.headerIndent = -1;
        def.leader = ' ';
        def.blankBefore = 0;
        def.blankAfterHeader = 1;
        header(*child);
        // From here on entries start at the margin with continuation lines indented by 4.
        ParaDef& after = formatter.paraDef();
        after.blankBefore = 0;
        after.blankAfterHeader = -1;
        after.headerIndent = 0;
        after.leader = ' ';
        after.blankBeforeText = -1;
        after.firstIndent = 0;
        after.nextIndent = 4;
        break;
      }
      case dl::kRefRef:
        child->outputTo(language, formatter, cb);
        // The paragraph is not ended here, so the title that follows can continue after the comma.
        layOut(", ", formatter, cb);
        break;
      case dl::kRevTtl: {
        formatter.breakWithBlankLine(cb);
        ParaDef& def = formatter.paraDef();
        def.blankBefore = 1;
        def.blankAfterHeader = 1;
        def.headerIndent = -1;
        def.leader = 0xCD;
        header(*child);
        formatter.breakWithBlankLine(cb);
        // The heading settings give way to the entry layout: dotted labels at column 2 and text at
        // 12, the heading itself having been printed already.
        ParaDef& after = formatter.paraDef();
        after.blankBefore = 0;
        after.blankAfterHeader = -1;
        after.headerIndent = 2;
        after.leader = '.';
        after.blankBeforeText = -1;
        after.firstIndent = 12;
        after.nextIndent = 12;
        break;
      }
      default: break;
    }
  }

  // Markers opened by several REFHEADs nest, as none is closed in between: two of them in an
  // outermost list give "$LIST 1" and "$LIST 2", closed here as "$LISTEND 2" and "$LISTEND 1".
  for (; opened > 0; --opened) writeListMarker(formatter, false, list_marker::kList, cb);
  formatter.endParagraph(cb);
  // The label record goes with this call; the definition must not keep pointing at it.
  formatter.paraDef().labelLine = nullptr;
  formatter.popParaDef();
}

}  // namespace zeq
