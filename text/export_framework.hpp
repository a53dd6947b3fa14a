#pragma once
// The base of every writer of section text. A writer overrides the callbacks it needs and
// inherits the empty defaults for the rest; it is driven either by the parse route
// (DocExport::run over a LinePairText) or by the structure-list emitters, and both routes
// share composeLine and the closing sequence. Output lines go to a DEList.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/element_kind.hpp"
#include "text/layout_directives.hpp"
#include "text/line_pair_text.hpp"

namespace zeq {

// The 332-byte line-pair record of the meta emitters; composeLine only passes it through.
class ZEQDataLinePair;

// The output lines of one pass. Positions stay valid while lines are added, replaced or
// inserted elsewhere, so writers can come back to a line they wrote earlier.
//
// A pass writes thousands of short lines: their bytes go into large blocks and each line
// is a small record linked in text order, so a line costs no allocation of its own and
// nothing is moved as the list grows. Sections are written one after another: a list that
// goes away leaves its blocks to the next one made on the same thread (up to kKeptBytes),
// and a list that is cleared keeps them, so the heap is not given back and taken again for
// every section. A line reads as a string_view that holds until that line is replaced or
// the list is cleared.
class DEList {
  // A line's bytes and its neighbours; node 0 stands for end().
  struct Node {
    char* data;
    std::size_t length;
    std::size_t room;  // bytes a replacement may use in place
    std::uint32_t prev;
    std::uint32_t next;
  };
  static constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
  static constexpr std::uint32_t kNodesPerBlockShift = 11;  // 2,048 nodes, 64 KB
  static constexpr std::uint32_t kNodesPerBlock = std::uint32_t{1} << kNodesPerBlockShift;

 public:
  class Position {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Position() = default;
    std::string_view operator*() const {
      const Node& n = list_->node(node_);
      return std::string_view(n.data, n.length);
    }
    Position& operator++() {
      node_ = list_->node(node_).next;
      return *this;
    }
    Position operator++(int) {
      Position old = *this;
      ++*this;
      return old;
    }
    Position& operator--() {
      node_ = list_->node(node_).prev;
      return *this;
    }
    Position operator--(int) {
      Position old = *this;
      --*this;
      return old;
    }
    bool operator==(const Position& other) const { return node_ == other.node_ && list_ == other.list_; }

   private:
    friend class DEList;
    Position(const DEList* list, std::uint32_t node) : list_(list), node_(node) {}
    const DEList* list_ = nullptr;
    std::uint32_t node_ = 0;
  };

  // The lines in order, as DEList::lines() gives them.
  class Lines {
   public:
    Position begin() const { return list_.begin(); }
    Position end() const { return list_.end(); }
    std::string_view front() const { return *begin(); }
    std::string_view back() const { return *std::prev(end()); }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }

   private:
    friend class DEList;
    explicit Lines(const DEList& list) : list_(list) {}
    const DEList& list_;
  };

  // The most bytes of blocks a list leaves to the next one.
  static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

  DEList();
  ~DEList();
  // Not copied or moved: positions point into this list.
  DEList(const DEList&) = delete;
  DEList& operator=(const DEList&) = delete;

  // Appends at the tail; the new line becomes the current position.
  void addLine(std::string_view line);
  // Replaces the line at pos (a position of this list, not end()); pos becomes current.
  void replaceLine(Position pos, std::string_view line);
  // Inserts before pos (end() appends) and returns the new line's position. The current
  // position is left where it was.
  Position insertLineBefore(Position pos, std::string_view line);
  // No lines, no current position; the blocks stay for the next pass. Every earlier
  // position is void.
  void clear();

  // The line added or replaced last; end() before any.
  Position currentPosition() const { return Position(this, current_); }
  bool hasCurrentPosition() const { return current_ != 0; }

  Lines lines() const { return Lines(*this); }
  Position begin() const { return Position(this, node(0).next); }
  Position end() const { return Position(this, 0); }
  std::size_t size() const { return nodeCount_ - 1; }
  bool empty() const { return nodeCount_ == 1; }
  // Bytes of all lines together (replaced lines counted as they stand now).
  std::size_t byteSize() const { return bytes_; }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  // Blocks left by the last list that went away on this thread.
  struct Storage {
    std::vector<Block> blocks;
    std::vector<std::unique_ptr<Node[]>> nodeBlocks;
  };
  static Storage* spareStorage();

  Node& node(std::uint32_t i) { return nodeBlocks_[i >> kNodesPerBlockShift][i & (kNodesPerBlock - 1)]; }
  const Node& node(std::uint32_t i) const { return nodeBlocks_[i >> kNodesPerBlockShift][i & (kNodesPerBlock - 1)]; }
  // A copy of the line's bytes in a block (null for an empty line).
  char* store(std::string_view line);
  // A new node for the bytes at data, linked before node `before`.
  std::uint32_t link(std::uint32_t before, char* data, std::size_t length);
  std::size_t keptBytes() const;

  std::vector<Block> blocks_;
  std::size_t block_ = 0;  // the block being filled
  std::size_t used_ = 0;   // bytes of it in use
  std::vector<std::unique_ptr<Node[]>> nodeBlocks_;
  std::uint32_t nodeCount_ = 0;
  std::uint32_t current_ = 0;
  std::size_t bytes_ = 0;
};

// The output lines an element record accepted: a run of the writer's output, which the
// parse route only ever appends to. Without an output only their count is kept.
class ElementLines {
 public:
  DEList::Position begin() const { return count_ == 0 || list_ == nullptr ? end() : first_; }
  DEList::Position end() const { return count_ == 0 || list_ == nullptr ? DEList::Position() : std::next(last_); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // One more line accepted; pos is where the output holds it (output null: none).
  void add(const DEList* output, DEList::Position pos) {
    if (count_ == 0) {
      first_ = pos;
      list_ = output;
    } else if (output != list_) {
      list_ = nullptr;  // not one run of one output: only the count is kept
    }
    last_ = pos;
    ++count_;
  }

 private:
  const DEList* list_ = nullptr;
  DEList::Position first_;
  DEList::Position last_;
  std::size_t count_ = 0;
};

// One element record of a run pass: its code and kind and the output lines accepted while
// it was the current element. Only the kind is read back (by the RTF writer), so the
// record keeps no key or text of its own, and its lines are the output's, not copies.
struct DocStrs {
  DocStrs(int elementCode, bool isFrench, int layoutValue = 4)
      : kind(elementKindOf(elementCode)), french(isFrench), code(elementCode), layout(layoutValue) {}

  // Called by composeLine with each composed line; marks the element as having text.
  void appendText(const std::string& line);

  int kind;
  bool french;
  int code;
  int layout;
  bool appended = false;  // composeLine has given this element a line
  ElementLines lines;
};

using DocStrsList = std::list<DocStrs>;

// Removes `element` from records when it accepted no line (null, or one with lines: no
// change).
void dropEmptyElement(DocStrsList& records, DocStrs* element);

// The word after the first "PART" ("PARTIE" when french), blanks skipped, up to the next
// blank or the line's end. Returns the offset just after that word, or 0 when the line has
// no "PART" (buffer untouched then).
int extractPartNumber(std::string& buffer, const std::string& line, bool french);
// The first word after any leading blanks, up to the next blank. Returns the offset after
// the word (0 for an empty line).
int extractFirstWord(std::string& buffer, const std::string& line);
// As extractFirstWord, but the offset is also past the blanks after the word.
int extractFirstWordAndBlanks(std::string& buffer, const std::string& line);

class DocExport : public ZEQParser {
 public:
  // Attribute bits of the marks: '*' bold, '_' underline, '%' both.
  static constexpr int kBold = 1;
  static constexpr int kUnderline = 2;
  static constexpr int kAttributeStackSize = 12;
  // Layout value of an element record unless the caller gives another.
  static constexpr int kDefaultLayout = 4;

  // readMode 1: the section is in the alternate column format (parser format 1).
  explicit DocExport(int readMode = 0);
  ~DocExport() override;

  // The pass state again, as after construction. The output and element list still owned
  // are released here: an owner who wants the lines takes them first (takeOutput).
  void reset(int readMode);

  // One pass of the parse route over the text given to setRange (text/parse_route.cpp).
  // False when skipFirstLine is set and there is no line to skip.
  bool run(int skipFirstLine);

  // ---- Steps of the parse route ----
  // The held line if there is one (released), else the next line; false when none is left.
  bool advance();
  void parseHeader();
  void parseBody();
  void parseBlankLine();
  void parsePartLine();
  void parseParagraphTitle();
  void parseItem();
  void parseTextOrDirective();
  void parseLayoutBlankLine();
  void parseTextLine(int code);
  void parseTrailer();

  // ---- Callbacks, in the order of the framework's table ----
  virtual void emitComposedLine(std::string& line, std::string& marks, ZEQDataLinePair* extra);
  virtual int emitLine(std::string& line);
  virtual void beginDocument() {}
  virtual void endDocument() {}
  virtual void beginHeader() {}
  virtual std::string closeHeader() { return {}; }
  virtual void formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks);
  virtual void prepareHeaderLine(std::string& /*text*/, int /*hasMarks*/) {}
  virtual void beginTrailer() {}
  virtual void endTrailer() {}
  virtual void setLayoutMode(int /*layoutMode*/) {}
  virtual void beginElement(int /*code*/, int /*first*/) {}
  virtual std::string convertChar(char /*c*/) { return {}; }
  // convertChar(c) appended to out, as composeLine and formatHeaderLine use it. A writer
  // may override it to spare the string per character; it must append the same bytes.
  virtual void appendConverted(std::string& out, char c) { out += convertChar(c); }
  // appendConverted for each character of text in turn; the same applies to an override.
  virtual void appendConvertedText(std::string& out, std::string_view text) {
    for (const char c : text) appendConverted(out, c);
  }
  virtual int changeAttributes(std::string& /*out*/, int /*oldAttr*/, int /*newAttr*/, int /*flush*/) { return 0; }
  virtual void beginMarkup(std::string& /*out*/, int /*code*/) {}
  virtual void pushAttributes(std::string& /*out*/, int /*attr*/) {}
  virtual int popAttributes(std::string& /*out*/, int /*attr*/) { return element_code::kNoAttribute; }
  virtual int endMarkup(std::string& /*out*/, int /*code*/) { return 0; }
  virtual void beginMetaElement() {}
  virtual void endMetaElement() {}
  virtual void endComposedLine(std::string& /*line*/) {}
  virtual void closeAttributes(std::string& /*line*/, int /*attr*/) {}
  virtual void paragraphTitleLine(std::string& /*out*/) {}
  virtual void afterItemNumber(std::string& /*out*/, int /*numberLength*/) {}
  virtual void lineBreak(std::string& /*line*/) {}
  virtual void endElementText(std::string& /*out*/) {}
  virtual void continueItem(std::string& out) { endElementText(out); }
  virtual void beginPartTitle(std::string& /*out*/) {}
  virtual void beginParagraphTitle(std::string& /*out*/) {}
  virtual void afterHeaderLine() {}
  virtual void endBlankLine() {}
  virtual void insertPageNumber(int /*pageNumber*/, std::string& /*out*/) {}
  virtual int firstElementLine(std::string& /*line*/) { return 0; }

  // ---- The section editor's layout tables (text/layout_directives.hpp) ----
  // A writer that sets their lines in cells sets laysOutTables and gets these three;
  // any other writer gets the lines of a table as text lines, the directives left out.
  virtual void beginLayoutTable() {}
  virtual void layoutTableRow(const LayoutRow& /*row*/) {}
  virtual void endLayoutTable() {}

  // ---- Shared by both routes ----
  // The closing sequence at the end of every element: c is 99, or the item level.
  void closeElement(int c);
  // With an element list only: drops the current element if it took no lines and starts a
  // new one that becomes current.
  void startElement(int code, int layout = kDefaultLayout);
  // Composes one line of text with its marks into out and hands it to emitComposedLine.
  // pad fills the shorter of text and marks; pad 0 fills neither.
  void composeLine(std::string text, std::string marks, std::string& out, int withLineBreak, char pad,
                   ZEQDataLinePair* extra);

  // The output list (owned); setOutput replaces any earlier one.
  void setOutput(std::unique_ptr<DEList> list) { output = std::move(list); }
  std::unique_ptr<DEList> takeOutput() { return std::move(output); }
  // Starts keeping element records (owned); the current element is cleared.
  void setElementList(std::unique_ptr<DocStrsList> list) {
    currentElement = nullptr;
    elementRecords = std::move(list);
  }

  // Bounded use of the attribute stack: a push beyond its size is refused (false), a pop
  // of the empty stack gives no attribute (255).
  bool pushAttributeState(unsigned char state);
  int popAttributeState();

  // The attribute of one mark byte: '*' 1, '_' 2, '%' 3, anything else 0.
  static int attributeOfMark(char mark);

  // A cell's text through the writer's conversion, its marks as attribute changes, every
  // attribute closed at its end; with hardBlanks its blanks are hard blanks (kept apart).
  std::string composeCell(const LayoutCell& cell, bool hardBlanks);
  // What a directive line changes, told to a writer that lays the tables out.
  void followDirective(std::string_view text);
  // A line of a laid-out table as its writer's row (a writer that lays none out never
  // gets here).
  void emitLayoutRow(std::string_view text, std::string_view marks);
  // A blank line of a laid-out table: an empty row; the column set ends.
  void emitLayoutBlankRow();
  // A laid-out table still open at the end of the section is closed.
  void finishLayoutTables();

  // Set by a writer whose changeAttributes writes nothing and returns the new attribute
  // when the attribute stays: composeLine then calls it only where the marks change, and
  // hands the text between to appendConvertedText in runs.
  bool attributeCallsAtChangesOnly = false;
  // Set by a writer that overrides the layout-table callbacks.
  bool laysOutTables = false;

  // ---- Pass state, in the framework's order ----
  int mode = 0;              // 1: alternate column format, no layout modes signalled
  bool french = false;       // PART lines read "PARTIE"; set by the writer's owner
  int skipNextLine = 0;      // the next emitLine is swallowed
  int blankLinesToSkip = 0;  // blank body lines that make no element
  int splitItemNumbers = 1;  // item numbers are composed apart from their text
  int paragraphMode = 1;     // 1 for paragraph-building writers
  int headerLineNumber = 0;  // physical header line, counted by a next-line hook
  std::array<unsigned char, kAttributeStackSize> attributeStack{};
  int attributeDepth = 0;
  int linesEmitted = 0;            // lines accepted by emitLine in this pass
  std::string writerText;          // a text slot for writers
  int inTableLayout = 0;           // blank lines start with code -3 instead of -2
  LayoutTableReader layoutTables;  // the directives read so far in this pass
  std::unique_ptr<DEList> output;
  std::unique_ptr<DocStrsList> elementRecords;  // the run pass's element records
  DocStrs* currentElement = nullptr;            // borrowed from elementRecords

 private:
  void resetPassState(int readMode);

  // composeLine's line under construction, kept so that its buffer serves every line.
  std::string composeBuffer_;
};

}  // namespace zeq
