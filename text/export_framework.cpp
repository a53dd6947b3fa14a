/*
 * Turns marked text into output lines and keeps the store those lines go to. composeLine and
 * formatHeaderLine walk text and marks side by side, hand characters and attribute changes to
 * callbacks a writer can override, and lead to emitLine, which appends to the output list and
 * notes the position in the current element. startElement therefore has to run before an element's
 * lines and closeElement after them. skipNextLine is shared by these steps: once set, it makes
 * emitLine drop one line. DEList links its lines in a ring of nodes, with the bytes in blocks that
 * a later list on the same thread can take over.
 */
#include "text/export_framework.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace zeq {

namespace {

// Both bytes replace a blank where a plain one would not do: as the last padded position under a
// mark, so the line does not end in ' ', and, for kHardSpace, throughout a cell composed with
// hardBlanks.
constexpr char kHardSpace = static_cast<char>(0xB0);
constexpr char kBlankAtEnd = static_cast<char>(0xFF);
constexpr char kBlankField[] = "[______]";
constexpr std::size_t kBlankFieldLength = sizeof kBlankField - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of the page-number digit in a header line: the first "PAGE " in any case, the
// blanks after it, then a digit. npos when there is none.
std::size_t findPageField(const std::string& text) {
  // Only the first "PAGE " counts: when no digit follows it, the search ends with npos and later
  // ones are not tried. "Page  3" matches at 0, the blanks run to 6, and 6 is returned.
  static constexpr char kWord[] = "PAGE ";
  constexpr std::size_t kWordLength = sizeof kWord - 1;
  for (std::size_t i = 0; i + kWordLength <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < kWordLength && upperAscii(text[i + k]) == kWord[k]) ++k;
    if (k < kWordLength) continue;
    std::size_t j = i + kWordLength;
    while (j < text.size() && text[j] == ' ') ++j;
    return (j < text.size() && isDigit(text[j])) ? j : std::string::npos;
  }
  return std::string::npos;
}

std::size_t skipBlanks(const std::string& line, std::size_t i) {
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

std::size_t wordEnd(const std::string& line, std::size_t i) {
  while (i < line.size() && line[i] != ' ') ++i;
  return i;
}

}  // namespace

// ---- DEList ----

DEList::Storage* DEList::spareStorage() {
  // Null once the thread's own objects are gone: a list that outlives them (one a static
  // object holds) neither takes nor leaves anything.
  static thread_local bool alive = false;
  struct Holder {
    Storage storage;
    Holder() { alive = true; }
    ~Holder() { alive = false; }
  };
  // Made on the first call in each thread, which sets the flag. The flag sits outside Holder
  // because it needs no destructor and so can still be read after the holder is destroyed.
  thread_local Holder holder;
  return alive ? &holder.storage : nullptr;
}

DEList::DEList() {
  // The swap empties the spare, so a second list alive at the same time starts without blocks.
  // clear() has to follow it, since it builds the end node in whichever node blocks the list now
  // owns.
  if (Storage* spare = spareStorage()) {
    blocks_.swap(spare->blocks);
    nodeBlocks_.swap(spare->nodeBlocks);
  }
  clear();
}

DEList::~DEList() {
  const std::size_t kept = keptBytes();
  if (kept > kKeptBytes) return;
  Storage* spare = spareStorage();
  if (spare == nullptr) return;
  // Another list may have left more since this one was made.
  std::size_t spareBytes = spare->nodeBlocks.size() * kNodesPerBlock * sizeof(Node);
  for (const Block& b : spare->blocks) spareBytes += b.size;
  if (spareBytes >= kept) return;
  spare->blocks.swap(blocks_);
  spare->nodeBlocks.swap(nodeBlocks_);
}

std::size_t DEList::keptBytes() const {
  std::size_t bytes = nodeBlocks_.size() * kNodesPerBlock * sizeof(Node);
  for (const Block& b : blocks_) bytes += b.size;
  return bytes;
}

char* DEList::store(std::string_view line) {
  // An empty line takes no bytes and has a null data pointer, so readers of a node must go by its
  // length.
  if (line.empty()) return nullptr;
  while (block_ < blocks_.size() && blocks_[block_].size - used_ < line.size()) {
    // The rest of this block stays unused; the next block that holds the line is taken.
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    Block b;
    b.size = std::max(kBlockBytes, line.size());
    b.bytes = std::make_unique_for_overwrite<char[]>(b.size);
    blocks_.push_back(std::move(b));
    used_ = 0;
  }
  char* at = blocks_[block_].bytes.get() + used_;
  std::memcpy(at, line.data(), line.size());
  used_ += line.size();
  return at;
}

std::uint32_t DEList::link(std::uint32_t before, char* data, std::size_t length) {
  // Node 0 is the end node and closes the ring, so linking before 0 appends. The first call after
  // clear() makes that node, linked to itself and not counted in bytes_. Node blocks from earlier
  // use are filled again before a new one is allocated.
  const std::uint32_t i = nodeCount_;
  if ((i >> kNodesPerBlockShift) == nodeBlocks_.size())
    nodeBlocks_.push_back(std::make_unique_for_overwrite<Node[]>(kNodesPerBlock));
  ++nodeCount_;
  Node& n = node(i);
  n.data = data;
  n.length = length;
  n.room = length;
  if (i == 0) {
    n.prev = n.next = 0;
    return 0;
  }
  n.prev = node(before).prev;
  n.next = before;
  node(n.prev).next = i;
  node(before).prev = i;
  bytes_ += length;
  return i;
}

void DEList::addLine(std::string_view line) { current_ = link(0, store(line), line.size()); }

void DEList::replaceLine(Position pos, std::string_view line) {
  // A position in another list, or the end node, is ignored. The room of a line stays what was
  // first stored for it: 10 bytes replaced by 4 keep room 10, so a later 8 fit in place. A longer
  // line gets new bytes, and the old ones stay unused until clear().
  if (pos.list_ != this || pos.node_ == 0) return;
  Node& n = node(pos.node_);
  bytes_ -= n.length;
  if (line.size() <= n.room) {
    // In place; the new bytes may overlap the old ones.
    if (!line.empty()) std::memmove(n.data, line.data(), line.size());
  } else {
    n.data = store(line);
    n.room = line.size();
  }
  n.length = line.size();
  bytes_ += n.length;
  current_ = pos.node_;
}

DEList::Position DEList::insertLineBefore(Position pos, std::string_view line) {
  // A position from another list falls back to the end node, so the line is appended. Unlike
  // addLine, this leaves current_ alone.
  const std::uint32_t before = pos.list_ == this ? pos.node_ : 0;
  return Position(this, link(before, store(line), line.size()));
}

void DEList::clear() {
  // Blocks and node blocks stay allocated for reuse. Node numbers start again from 0, so positions
  // taken before this call must not be used afterwards.
  block_ = 0;
  used_ = 0;
  nodeCount_ = 0;
  current_ = 0;
  bytes_ = 0;
  link(0, nullptr, 0);  // the end node
}

// ---- DocStrs ----

void DocStrs::appendText(const std::string& /*line*/) { appended = true; }

void dropEmptyElement(DocStrsList& records, DocStrs* element) {
  if (element == nullptr || !element->lines.empty()) return;
  // The current element is the last one made, so the search starts there.
  for (auto it = records.end(); it != records.begin();) {
    --it;
    if (&*it == element) {
      records.erase(it);
      return;
    }
  }
}

// ---- Helpers ----

int extractPartNumber(std::string& buffer, const std::string& line, bool french) {
  const char* word = french ? "PARTIE" : "PART";
  // The search is case-sensitive. For "PART 2 - PRODUCTS" the number starts at 5 and ends at 6, so
  // buffer becomes "2" and 6 is returned. Without the word the result is 0 and buffer keeps its
  // old content.
  const std::size_t at = line.find(word, 0, std::strlen(word));
  if (at == std::string::npos) return 0;
  const std::size_t start = skipBlanks(line, at + std::strlen(word));
  const std::size_t end = wordEnd(line, start);
  buffer = line.substr(start, end - start);
  return static_cast<int>(end);
}

int extractFirstWord(std::string& buffer, const std::string& line) {
  const std::size_t start = skipBlanks(line, 0);
  const std::size_t end = wordEnd(line, start);
  buffer = line.substr(start, end - start);
  return static_cast<int>(end);
}

int extractFirstWordAndBlanks(std::string& buffer, const std::string& line) {
  // Gives the column where the text after the first word starts: "1.1  TITLE" puts "1.1" in buffer
  // and returns 5, where extractFirstWord returns 3.
  return static_cast<int>(skipBlanks(line, static_cast<std::size_t>(extractFirstWord(buffer, line))));
}

// ---- DocExport ----

DocExport::DocExport(int readMode) : ZEQParser(readMode == 1 ? kAlternateFormat : kStandardFormat) {
  resetPassState(readMode);
}

DocExport::~DocExport() = default;

void DocExport::resetPassState(int readMode) {
  mode = readMode == 1 ? 1 : 0;
  french = false;
  skipNextLine = 0;
  blankLinesToSkip = 0;
  splitItemNumbers = 1;
  paragraphMode = 1;
  headerLineNumber = 0;
  attributeStack.fill(0);
  attributeDepth = 0;
  linesEmitted = 0;
  writerText.clear();
  inTableLayout = 0;
  layoutTables.reset();
}

void DocExport::reset(int readMode) {
  resetPassState(readMode);
  // currentElement points into elementRecords, so it is cleared before they go. Output and records
  // are both null afterwards; until records are set again, startElement does nothing.
  currentElement = nullptr;
  elementRecords.reset();
  output.reset();
}

bool DocExport::pushAttributeState(unsigned char state) {
  if (attributeDepth < 0 || attributeDepth >= kAttributeStackSize) return false;
  attributeStack[static_cast<std::size_t>(attributeDepth++)] = state;
  return true;
}

int DocExport::popAttributeState() {
  // An empty stack gives kNoAttribute rather than 0, because 0 is a valid saved state. A depth out
  // of range is also put back to 0.
  if (attributeDepth <= 0 || attributeDepth > kAttributeStackSize) {
    attributeDepth = 0;
    return element_code::kNoAttribute;
  }
  return attributeStack[static_cast<std::size_t>(--attributeDepth)];
}

int DocExport::attributeOfMark(char mark) {
  switch (mark) {
    case '*': return kBold;
    case '_': return kUnderline;
    case '%': return kBold | kUnderline;
    default: return 0;
  }
}

std::string DocExport::composeCell(const LayoutCell& cell, bool hardBlanks) {
  std::string out;
  int state = 0;
  for (std::size_t i = 0; i < cell.text.size(); ++i) {
    // Text beyond the end of the marks counts as unmarked, and marks beyond the text are ignored.
    const int a = i < cell.marks.size() ? attributeOfMark(cell.marks[i]) : 0;
    if (a != state) state = changeAttributes(out, state, a, 0);
    const char c = cell.text[i];
    appendConverted(out, hardBlanks && c == ' ' ? kHardSpace : c);
  }
  if (state != 0) changeAttributes(out, state, 0, 0);
  return out;
}

void DocExport::followDirective(std::string_view text) {
  // The reader sees each directive even when tables are not laid out, so its own state keeps up;
  // only the begin and end callbacks depend on laysOutTables.
  const LayoutTableReader::Event event = layoutTables.directive(text);
  if (!laysOutTables) return;
  if (event == LayoutTableReader::Event::open) beginLayoutTable();
  if (event == LayoutTableReader::Event::close) endLayoutTable();
}

void DocExport::emitLayoutRow(std::string_view text, std::string_view marks) {
  layoutTableRow(layoutTables.row(text, marks));
}

void DocExport::emitLayoutBlankRow() {
  layoutTables.blank();
  layoutTableRow(wholeLayoutRow({}, {}));
}

void DocExport::finishLayoutTables() {
  if (layoutTables.finish() == LayoutTableReader::Event::close && laysOutTables) endLayoutTable();
}

void DocExport::emitComposedLine(std::string& line, std::string& /*marks*/, ZEQDataLinePair* /*extra*/) {
  emitLine(line);
}

int DocExport::emitLine(std::string& line) {
  // The flag is used up by the one line it drops. That line is neither stored, recorded nor
  // counted, and the 0 returned tells closeElement so.
  if (skipNextLine) {
    skipNextLine = 0;
    return 0;
  }
  if (output) output->addLine(line);
  if (currentElement != nullptr)
    currentElement->lines.add(output.get(), output ? output->currentPosition() : DEList::Position());
  ++linesEmitted;
  return 1;
}

void DocExport::closeElement(int c) {
  std::string tail;
  endElementText(tail);
  popAttributes(tail, element_code::kNoAttribute);
  endMarkup(tail, c);
  if (tail.empty()) return;
  // A swallowed tail still has to close what it opened: ask for the closing markup again
  // and emit that on its own.
  if (emitLine(tail) == 0) {
    tail.clear();
    if (endMarkup(tail, c) != 0) emitLine(tail);
  }
}

void DocExport::startElement(int code, int layout) {
  if (!elementRecords) return;
  dropEmptyElement(*elementRecords, currentElement);
  elementRecords->emplace_back(code, french, layout);
  currentElement = &elementRecords->back();
}

void DocExport::formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) {
  const bool inParagraphs = splitItemNumbers && paragraphMode;
  std::size_t padding = 0;
  // Marks may run past the text, as under a blank to be filled in; padding the text gives those
  // marks a position to act on.
  if (marks.size() > text.size()) {
    padding = marks.size() - text.size();
    text.append(padding, ' ');
  }
  if (inParagraphs) prepareHeaderLine(text, hasMarks);

  // The field is the one position found here, so a stray 0x02 byte in the text stays text.
  const std::size_t field = findPageField(text);
  if (field != std::string::npos) text[field] = '\x02';

  int state = 0;
  bool pageFieldWritten = false;
  if (hasMarks) pushAttributes(out, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int a = (hasMarks && i < marks.size()) ? attributeOfMark(marks[i]) : 0;
    state = changeAttributes(out, state, a, 0);
    const char c = text[i];
    if (i == field) {
      // The header line is split here. For "PAGE 1" the digit at 5 gives way to the inserted
      // number and the line is emitted at once, with skipNextLine cleared so it is not dropped.
      // Attributes are closed before the split and reopened after it, so each piece stands alone.
      // The rest is left in out for the caller.
      popAttributes(out, state);
      insertPageNumber(1, out);
      skipNextLine = 0;
      emitLine(out);
      out.clear();
      pushAttributes(out, state);
      pageFieldWritten = true;
    } else if (c == ' ' && a != 0 && padding > 0 && i + 1 == text.size()) {
      appendConverted(out, inParagraphs ? kHardSpace : kBlankAtEnd);
    } else {
      appendConverted(out, c);
    }
  }
  if (hasMarks) popAttributes(out, state);
  // Once the page line has been emitted outside paragraph handling, the caller's next emitLine
  // drops the remainder.
  skipNextLine = (pageFieldWritten && !inParagraphs) ? 1 : 0;
}

void DocExport::composeLine(std::string text, std::string marks, std::string& out, int withLineBreak, char pad,
                            ZEQDataLinePair* extra) {
  std::size_t padding = 0;
  if (pad != 0) {
    if (text.size() > marks.size()) {
      marks.append(text.size() - marks.size(), pad);
    } else if (marks.size() > text.size()) {
      padding = marks.size() - text.size();
      text.append(padding, pad);
    }
  }
  // Positions from here on are padding. Text "AB" with marks "____" gives 2: position 2 stays a
  // blank and position 3, the last, becomes the special byte.
  const std::size_t paddedFrom = text.size() - padding;

  // A callback that composes a line of its own gets a buffer of its own.
  std::string line = std::move(composeBuffer_);
  line.clear();
  int state = 0;
  const int flush = paragraphMode ? 1 : 0;
  const auto attributeAt = [&marks](std::size_t i) { return i < marks.size() ? attributeOfMark(marks[i]) : 0; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int a = attributeAt(i);
    // In paragraph mode the first attribute change goes to out, ahead of the line, so appendText
    // and firstElementLine receive the line without it.
    std::string& target = (i == 0 && paragraphMode) ? out : line;
    if (!attributeCallsAtChangesOnly || a != state) state = changeAttributes(target, state, a, flush);
    const char c = text[i];
    if (c == '[' && text.size() - i >= kBlankFieldLength && text.compare(i, kBlankFieldLength, kBlankField) == 0) {
      beginMarkup(line, element_code::kBlankField);
      line += kBlankField;
      endMarkup(line, element_code::kBlankField);
      // The field is copied whole under the attribute of its '['; marks inside it are not looked
      // at.
      i += kBlankFieldLength - 1;
    } else if (c == ' ' && a != 0 && i >= paddedFrom) {
      if (i + 1 == text.size())
        appendConverted(line, paragraphMode ? kHardSpace : kBlankAtEnd);
      else
        appendConverted(line, ' ');
    } else if (attributeCallsAtChangesOnly) {
      // The run under the same attribute, up to the next field or the padding that stands
      // under a mark, is converted in one go.
      const std::size_t limit = a != 0 ? std::max(paddedFrom, i + 1) : text.size();
      // Starting at i + 1 guarantees progress and lets a '[' that opens no field join the run as
      // ordinary text.
      std::size_t end = i + 1;
      while (end < limit && text[end] != '[' && attributeAt(end) == a) ++end;
      appendConvertedText(line, std::string_view(text).substr(i, end - i));
      i = end - 1;
    } else {
      appendConverted(line, c);
    }
  }
  endComposedLine(line);
  if (state != 0) closeAttributes(line, state);
  if (withLineBreak) lineBreak(line);

  if (elementRecords) {
    if (currentElement != nullptr) {
      // Read before appendText, which sets the flag, so firstElementLine runs for an element's
      // first line only. Without records nothing remembers earlier lines, and it runs for each
      // one.
      const bool hadText = currentElement->appended;
      currentElement->appendText(line);
      if (!hadText) firstElementLine(line);
    }
  } else {
    firstElementLine(line);
  }

  out += line;
  // Returned before emitComposedLine, so a line composed from inside that call can reuse the
  // buffer's memory; out already has its own copy.
  composeBuffer_ = std::move(line);
  emitComposedLine(out, marks, extra);
  out.clear();
}

}  // namespace zeq
