#pragma once
// The structure list of a section: its line-pair text cut once into elements (header, PART
// lines, paragraph titles, items, notes, text runs, blank lines, trailer). The compare
// aligns two lists, the meta emitters walk one element by element.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cross_index_records.hpp"
#include "text/layout_directives.hpp"
#include "text/line_pair_text.hpp"

namespace zeq {

class MyMetaList;

// How far a compare has paired an element.
enum MatchState : std::int32_t {
  kUndefined = 0,   // not reached, or a kind the middle pass ignores
  kStartMatch = 1,  // paired walking forwards from the segment starts
  kEndMatch = 2,    // paired walking backwards from the segment ends
  kMatch = 3,       // paired in the middle pass
  kAdded = 4,       // only in the viewed list
  kDeleted = 5,     // only in the base list; also every copy of it inserted into the viewed list
};

// The name of a state ("Undefined", "StartMatch", ...); "?" outside 0-5.
const char* matchStateName(int state);

// Element layouts: how the element's lines were cut.
namespace meta_layout {
inline constexpr int kExpd = 0;  // whole laid-out lines
inline constexpr int kLfMr = 1;  // the left margin (paragraph number and title)
inline constexpr int kRtMr = 2;  // never produced
inline constexpr int kRPar = 3;  // the text right of an item number
}  // namespace meta_layout

// One element of a structure list. Elements are the nodes of their list: `partner` points
// at a node of the other list of a compare, `alternate` at one of an alternate list.
class DocMeta {
 public:
  DocMeta(int code, int layout, std::string numberText = {}, std::string numberMarks = {});
  DocMeta(const DocMeta&) = delete;
  DocMeta& operator=(const DocMeta&) = delete;
  ~DocMeta();

  // 27 + code for -24..-1, item for 1 and above, boundary otherwise.
  static int kindOfCode(int code);

  // Both right-trimmed; they replace text and marks. Texts joined already are split again
  // at every "<br>".
  void setTexts(std::string_view newText, std::string_view newMarks);
  // The first line as read, right-trimmed: a "<br>" that the line holds is text.
  void setFirstLine(std::string_view lineText, std::string_view lineMarks);
  // Both right-trimmed, then joined on with "<br>".
  void appendTexts(std::string_view moreText, std::string_view moreMarks);

  // Where the line of text (or of marks) that starts at `from` ends: the offset of the
  // "<br>" joined on after it, npos for the last line. Only the "<br>"s that appendTexts
  // joined on count while text and marks are as setFirstLine and appendTexts left them;
  // otherwise every "<br>" does.
  std::size_t lineEnd(bool ofMarks, std::size_t from) const;
  // The lines of text (or of marks), split as lineEnd splits them.
  std::vector<std::string> lines(bool ofMarks = false) const;
  // Gives back the room that the appends left in the texts; the builder calls it on each
  // element it has finished, so that a list holds about what its texts need.
  void shrinkToFit();

  // The joins appendTexts made, for a text of `size` bytes. While no line joined holds a
  // "<br>" of its own, every "<br>" in the text is a join and none is listed: "<br>" cannot
  // overlap itself, so no other one can span a join.
  struct Joins {
    std::vector<std::size_t> at;  // the joins' offsets, when `listed`
    std::uint32_t size = 0;
    bool known = false;
    bool listed = false;
  };
  // Every field of other but the occurrence lists and the reserved word.
  void assign(const DocMeta& other);

  std::string getText() const { return text; }
  std::string getAttributes() const { return marks; }
  std::string getNumberText() const { return numberText; }
  std::string getNumberMarks() const { return numberMarks; }

  // The text as the compare sees it (normaliseCompareText), worked out once per text.
  const std::string& compareText() const;
  // A hash of compareText(), worked out once per text; the compare text is not kept for it.
  std::size_t compareTextHash() const;
  // Equal normalised texts of this and other. Equal texts need no normalising, and none is
  // kept for the others.
  bool equalText(const DocMeta& other) const;

  std::int32_t kind;
  std::uint8_t spare = 0;
  std::int32_t code;
  std::int32_t layout;
  std::int32_t matchState = kUndefined;
  std::array<std::uint8_t, 2> spare2{};
  std::uint8_t numberGap = 0;    // blanks between a margin title's number and its text
  DocMeta* partner = nullptr;    // not owned: node of the other list
  DocMeta* alternate = nullptr;  // not owned: node of an alternate list
  OccurrenceList refOccurrences;
  OccurrenceList stdOccurrences;
  std::string numberText;
  std::string numberMarks;
  std::string text;   // lines joined with "<br>", each right-trimmed
  std::string marks;  // aligned with text, joined the same way
  std::int32_t reserved = 0;

 private:
  friend class MyMetaList;
  // Forgets what compareText and compareTextHash worked out.
  void textChanged();

  // A list holds thousands of elements: the rarely used parts are kept out of line and
  // the small fields together.
  DocMeta* prev_ = nullptr;
  DocMeta* next_ = nullptr;
  MyMetaList* owner_ = nullptr;
  mutable std::size_t position_ = 0;  // see MyMetaList::indexOf
  mutable std::size_t compareHash_ = 0;
  // Only for a text that is not its own compare text, once compareText was asked for.
  mutable std::unique_ptr<std::string> compareText_;
  Joins textJoins_;
  Joins marksJoins_;
  mutable bool compareTextValid_ = false;
  mutable bool compareTextIsText_ = false;  // text is its own compare text: not copied
  mutable bool compareHashValid_ = false;
  bool inBlock_ = false;  // made in its list's own storage (MyMetaList::emplaceBefore)
};

// Removes every "&nbsp;", turns every "<br> " and then every "<br>" into one blank, as if
// each replacement were repeated until nothing is left to replace, and trims white space
// (blank, tab, CR, LF, VT, FF) on both sides. One pass over the text.
std::string normaliseCompareText(std::string_view text);
// The same into `out` (replaced), whose buffer serves again.
void normaliseCompareTextInto(std::string_view text, std::string& out);

// One section's elements in text order; the list owns them. Nodes never move, so pointers
// to elements stay valid while others are inserted.
//
// A built list holds thousands of elements: the ones the list makes itself (emplaceTail,
// emplaceBefore) lie in blocks of its own, without an allocation each, and a builder that
// can tell about how many it will make reserves them in one block. Sections are built one
// after another: a list that goes away leaves its blocks to the next one made on the same
// thread (up to kKeptBytes), and a cleared list keeps them, so the pages they took are
// used again instead of fresh ones.
class MyMetaList {
 public:
  // The most bytes of blocks a list leaves to the next one.
  static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

  explicit MyMetaList(int format = kStandardFormat);
  MyMetaList(const MyMetaList&) = delete;
  MyMetaList& operator=(const MyMetaList&) = delete;
  ~MyMetaList();

  // Appends and returns the element now held; null is ignored (returns null).
  DocMeta* addTail(std::unique_ptr<DocMeta> element);
  // Inserts before `position` (an element of this list; null appends).
  DocMeta* insertBefore(DocMeta* position, std::unique_ptr<DocMeta> element);
  // The same for an element made in the list's blocks from DocMeta's constructor
  // arguments; null (and nothing made) when position is not an element of this list.
  template <typename... Args>
  DocMeta* emplaceBefore(DocMeta* position, Args&&... args);
  template <typename... Args>
  DocMeta* emplaceTail(Args&&... args) {
    return emplaceBefore(nullptr, std::forward<Args>(args)...);
  }
  // Room in the blocks for `count` more elements than the list holds.
  void reserve(std::size_t count);
  // Deletes every element; the blocks stay for the elements made next.
  void clear();

  DocMeta* head() const { return head_; }
  DocMeta* tail() const { return tail_; }
  static DocMeta* next(const DocMeta* e) { return e ? e->next_ : nullptr; }
  static DocMeta* prev(const DocMeta* e) { return e ? e->prev_ : nullptr; }
  // Whether e is a node of this list (constant time).
  bool holds(const DocMeta* e) const { return e && e->owner_ == this; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // 0-based position of e in this list; -1 when it is not one of its nodes. Constant time
  // while the list has only grown at its tail (a built list, the base of a compare); the
  // first call after an insertion elsewhere numbers the nodes again.
  int indexOf(const DocMeta* e) const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DocMeta;
    using difference_type = std::ptrdiff_t;
    using pointer = DocMeta*;
    using reference = DocMeta&;
    explicit Iterator(DocMeta* e = nullptr) : e_(e) {}
    DocMeta& operator*() const { return *e_; }
    DocMeta* operator->() const { return e_; }
    Iterator& operator++() {
      e_ = e_->next_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& o) const { return e_ == o.e_; }

   private:
    DocMeta* e_;
  };
  Iterator begin() const { return Iterator(head_); }
  Iterator end() const { return Iterator(); }

  int formatIndex;  // column format of the parser that built the list

 private:
  // Room for one element, left uninitialised until one is made in it.
  struct Slot {
    alignas(DocMeta) unsigned char bytes[sizeof(DocMeta)];
  };
  struct Block {
    std::unique_ptr<Slot[]> slots;
    std::size_t count = 0;
  };
  static constexpr std::size_t kSlotsPerBlock = 128;
  // Blocks left by the last list that went away on this thread.
  static std::vector<Block>* spareBlocks();

  // The next free slot, a new block when the ones held are full.
  void* takeSlot();
  // Links e (owned now) before position (null appends).
  DocMeta* link(DocMeta* position, DocMeta* e);
  std::size_t blockBytes() const;

  DocMeta* head_ = nullptr;
  DocMeta* tail_ = nullptr;
  std::size_t size_ = 0;
  // Whether every node's position_ is its place in the list.
  mutable bool positionsKnown_ = true;
  std::vector<Block> blocks_;
  std::size_t block_ = 0;  // the block being filled
  std::size_t used_ = 0;   // its slots in use
};

template <typename... Args>
DocMeta* MyMetaList::emplaceBefore(DocMeta* position, Args&&... args) {
  if (position && !holds(position)) return nullptr;
  // The slot is taken for good only once the element stands in it: a throwing
  // constructor leaves it free.
  void* slot = takeSlot();
  DocMeta* e = new (slot) DocMeta(std::forward<Args>(args)...);
  ++used_;
  e->inBlock_ = true;
  return link(position, e);
}

// The list an object builds or emits, the emitters' reading state and the line-buffer
// helpers. A second base of the builder and of the meta emitters.
class MetaData {
 public:
  static constexpr std::size_t kLineBufferCapacity = 160;
  // A line laid out at its level's column may be longer: up to 160 bytes of text after
  // the widest indent (level 11 of the standard format). Lines are split out whole.
  static constexpr std::size_t kLaidOutLineCapacity = kLinePairMaxText + 71;
  // The cursors' value when there is nothing to read.
  static constexpr std::size_t kNoCursor = static_cast<std::size_t>(-1);

  // Results of replaceSectionNumber.
  enum class SectionNumberResult {
    Replaced,       // the new number stands in the line
    NoSectionWord,  // no "SECTION" from the first column on
    BadNumber,      // no five-digit number after "SECTION"
    NotWider,       // the new number has five characters or fewer: nothing to widen
    NoRoom,         // the new number would overwrite text; the line is unchanged
  };

  MetaData() = default;
  MetaData(const MetaData&) = delete;
  MetaData& operator=(const MetaData&) = delete;
  // Deletes the list and its elements unless it is borrowed.
  virtual ~MetaData();

  // The next line of the current element into the two buffers; writers may replace it.
  virtual bool nextSplitLine() { return splitNextLine(); }
  virtual CMapStringToStandSummary* standardsSummary() { return &standardsSummary_; }
  virtual CMapStringToReferenceID* referenceIDs() { return &referenceIDs_; }

  // A new empty list, owned (any earlier owned list is deleted).
  MyMetaList* createElementList(int formatIndex);
  // Uses a list that belongs to someone else (borrowed) or is handed over (not borrowed).
  void attachList(MyMetaList* list, bool borrowed);
  // Gives up the list without deleting it, whoever owns it; the caller then owns it.
  MyMetaList* detachList();

  // The next line of the current element's text and marks into the line and marks
  // buffers, at most kLaidOutLineCapacity characters each. False when the text is used up.
  bool splitNextLine();
  std::string& lineBuffer() { return lineBuffer_; }
  std::string& marksBuffer() { return marksBuffer_; }

  // Line-buffer helpers; columns are 1-based into the line buffer.
  // Upper-cases first..last (last cut to the line); the column after last.
  int foldUpperCase(int first, int last);
  // Widens the five-digit number after "SECTION" (searched from `first`) to newNumber,
  // using the columns up to `last` (the line counts as blank up to 160).
  SectionNumberResult replaceSectionNumber(std::string_view newNumber, int first, int last);
  // Blanks first..last and fills them with the n-th line of text wrapped at their width.
  int replaceSpan(std::string_view text, int n, int first, int last);

  MyMetaList* elements = nullptr;
  int borrowedList = 0;
  DocMeta* currentMeta = nullptr;
  DocMeta* nextPosition = nullptr;
  std::size_t textCursor = kNoCursor;   // offset into currentMeta->text
  std::size_t marksCursor = kNoCursor;  // offset into currentMeta->marks

 protected:
  std::string lineBuffer_;   // never more than kLaidOutLineCapacity bytes
  std::string marksBuffer_;  // never more than kLaidOutLineCapacity bytes
  CMapStringToStandSummary standardsSummary_;
  CMapStringToReferenceID referenceIDs_;

 private:
  void deleteOwnedList();
};

// The upper-cased form of one code page 437 byte: a-z, and the accented lower-case letters
// as titles are set: most lose their accent (0x84 -> 'A'); é, ç, æ and ñ take their
// capital (0x82 -> 0x90, 0x87 -> 0x80, 0x91 -> 0x92, 0xA4 -> 0xA5).
unsigned char foldUpperCaseByte(unsigned char b);

// (text/meta_emission.cpp, with the other line-buffer helpers.)
// Word-wraps text at `width` columns and writes its n-th line (1-based) at the start of
// destination (width bytes at least; its other bytes are left alone). A word longer than
// the width is cut at the width. Returns the length written without trailing blanks, 0
// when the text has no n-th line.
int fitTextInLine(std::span<char> destination, int width, std::string_view text, int n);

// How alignMetaLists compared.
enum class CompareScope {
  None,     // a list is missing or empty: nothing compared
  ByParts,  // segment by segment between the PART lines
  Whole,    // as one segment: one list or both without PART lines, or PARTs out of order
};

// Builds a structure list from the parser's text range. Format 2 reads the standard column
// row; formats other than 0, 1 and 2 build nothing.
class DocExportMeta : public ZEQParser, public MetaData {
 public:
  explicit DocExportMeta(int formatIndex = kStandardFormat);
  ~DocExportMeta() override;

  // Creates the list and builds it; 1 when built, 0 when the text has no first line or the
  // format is not one of 0, 1, 2.
  int collectElements(int skipFirstLine);
  int buildMetaList(int skipFirstLine);

  // Build steps.
  void addElement(int code, int mode, int withMarks);
  void appendLine(int mode, int withMarks);
  void parseBody();
  void parseParagraphTitle();
  void parseItem();
  void parseTextLines();
  // The next line by the pushback rule: a held line is taken again, else one is read.
  bool nextLine();
  // Holds the current line for the next nextLine (unless the text is finished).
  void pushBack();
  // readLine, with the bytes a line of text cannot hold (NUL, CR, LF, FF) read as blanks
  // and a control byte outside 0-11 as the level the line is laid out at (0 from 0x80 on,
  // else 11).
  bool readCleanLine();

  // ---- Compare (text/section_compare.cpp) ----
  // Compares this (viewed) list with other's (base): states and partners in both lists,
  // copies of the base's deleted elements inserted into this list.
  CompareScope alignMetaLists(DocExportMeta& other);
  // First node; node before PART 1; PART 1; node before PART 2; PART 2; node before PART 3;
  // PART 3; last node. The last PART n of the list wins.
  static void splitIntoParts(const MyMetaList* list, std::array<DocMeta*, 8>& bounds);
  void alignSegment(DocExportMeta& other, DocMeta*& p, DocMeta*& q, DocMeta*& r, DocMeta*& s);
  void mergeDeletedElements(DocExportMeta& other, DocMeta* p, DocMeta* q, DocMeta* r, DocMeta* s);
  // A copy of o in state 5 before `position` in this list (null appends); the copy.
  DocMeta* insertDeletedCopy(const DocMeta& o, DocMeta* position);
  // On the base: each element gets its stand-in of the alternate list. 1 when both lists
  // ended together.
  int linkAlternateList(MyMetaList& alternate);
  // On the base, after the compare: each alternate takes its base element's state.
  void copyStatesToAlternate();
  // On the viewed list, after the compare: an element whose partner has an alternate takes
  // the alternate's text and marks.
  void takeAlternateTexts(MyMetaList* base);

  bool french = false;  // the PART number word follows "PARTIE"

 private:
  bool validFormat_ = true;
  // Where the block of lines of the last paragraph title read in the margin ends (offset
  // of the first line after it); 0 before any.
  std::size_t titleBlockEnd_ = 0;
  // The layout directives read so far: the lines of a laid-out table are all text.
  LayoutTableReader layoutTables_;
  void followDirective(const ZEQLine& line);
};

}  // namespace zeq
