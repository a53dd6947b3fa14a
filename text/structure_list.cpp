#include "text/structure_list.hpp"

#include <algorithm>
#include <utility>

#include "text/export_framework.hpp"

namespace zeq {

namespace {

std::string_view rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace

const char* matchStateName(int state) {
  switch (state) {
    case kUndefined: return "Undefined";
    case kStartMatch: return "StartMatch";
    case kEndMatch: return "EndMatch";
    case kMatch: return "Match";
    case kAdded: return "Added";
    case kDeleted: return "Deleted";
    default: return "?";
  }
}

// ---- DocMeta ----

DocMeta::DocMeta(int elementCode, int elementLayout, std::string number, std::string numberMarksText)
    : kind(kindOfCode(elementCode)),
      code(elementCode),
      layout(elementLayout),
      numberText(std::move(number)),
      numberMarks(std::move(numberMarksText)) {}

DocMeta::~DocMeta() = default;

int DocMeta::kindOfCode(int c) {
  if (c >= -24 && c <= -1) return 27 + c;
  if (c >= 1) return element_kind::kItem;
  return element_kind::kBoundary;
}

void DocMeta::setTexts(std::string_view newText, std::string_view newMarks) {
  text.assign(rightTrimmed(newText));
  marks.assign(rightTrimmed(newMarks));
  textChanged();
  textJoins_ = {};
  marksJoins_ = {};
}

namespace {

constexpr std::string_view kJoin = "<br>";

bool holdsJoin(std::string_view s) { return s.find(kJoin) != std::string_view::npos; }

// The joins of `s` as they stand: the recorded ones while s is as they were made for,
// else every "<br>" in it, which from now on count as made. They are listed only from
// the first line that holds a "<br>" of its own.
void joinOn(std::string& s, DocMeta::Joins& joins, std::string_view more) {
  if (!joins.known || joins.size != s.size()) {
    joins.at.clear();
    joins.known = true;
    joins.listed = false;
  }
  if (!joins.listed && holdsJoin(more)) {
    for (std::size_t p = s.find(kJoin); p != std::string::npos; p = s.find(kJoin, p + kJoin.size()))
      joins.at.push_back(p);
    joins.listed = true;
  }
  if (joins.listed) joins.at.push_back(s.size());
  s.reserve(s.size() + kJoin.size() + more.size());
  s += kJoin;
  s += more;
  joins.size = static_cast<std::uint32_t>(s.size());
}

}  // namespace

void DocMeta::setFirstLine(std::string_view lineText, std::string_view lineMarks) {
  setTexts(lineText, lineMarks);
  // A "<br>" the line holds is text: the joins made after it are listed.
  textJoins_ = {{}, static_cast<std::uint32_t>(text.size()), true, holdsJoin(text)};
  marksJoins_ = {{}, static_cast<std::uint32_t>(marks.size()), true, holdsJoin(marks)};
}

void DocMeta::appendTexts(std::string_view moreText, std::string_view moreMarks) {
  joinOn(text, textJoins_, rightTrimmed(moreText));
  joinOn(marks, marksJoins_, rightTrimmed(moreMarks));
  textChanged();
}

void DocMeta::textChanged() {
  compareTextValid_ = false;
  compareHashValid_ = false;
}

std::size_t DocMeta::lineEnd(bool ofMarks, std::size_t from) const {
  const std::string& s = ofMarks ? marks : text;
  const Joins& joins = ofMarks ? marksJoins_ : textJoins_;
  if (joins.known && joins.listed && joins.size == s.size()) {
    const auto it = std::lower_bound(joins.at.begin(), joins.at.end(), from);
    if (it == joins.at.end()) return std::string::npos;
    if (s.compare(*it, kJoin.size(), kJoin) == 0) return *it;
  }
  return s.find(kJoin, from);
}

std::vector<std::string> DocMeta::lines(bool ofMarks) const {
  const std::string& s = ofMarks ? marks : text;
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = lineEnd(ofMarks, from);
    if (end == std::string::npos) {
      out.push_back(s.substr(std::min(from, s.size())));
      return out;
    }
    out.push_back(s.substr(from, end - from));
    from = end + kJoin.size();
  }
}

void DocMeta::assign(const DocMeta& other) {
  if (&other == this) return;
  kind = other.kind;
  spare = other.spare;
  code = other.code;
  layout = other.layout;
  matchState = other.matchState;
  spare2 = other.spare2;
  numberGap = other.numberGap;
  partner = other.partner;
  alternate = other.alternate;
  numberText = other.numberText;
  numberMarks = other.numberMarks;
  text = other.text;
  marks = other.marks;
  compareText_ = other.compareText_ ? std::make_unique<std::string>(*other.compareText_) : nullptr;
  compareTextValid_ = other.compareTextValid_;
  compareTextIsText_ = other.compareTextIsText_;
  compareHash_ = other.compareHash_;
  compareHashValid_ = other.compareHashValid_;
  textJoins_ = other.textJoins_;
  marksJoins_ = other.marksJoins_;
}

void DocMeta::shrinkToFit() {
  text.shrink_to_fit();
  marks.shrink_to_fit();
  textJoins_.at.shrink_to_fit();
  marksJoins_.at.shrink_to_fit();
}

namespace {

// Whether normaliseCompareText leaves s as it is: nothing to replace, nothing to trim.
bool isOwnCompareText(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  if (!s.empty() && (isSpace(s.front()) || isSpace(s.back()))) return false;
  return s.find("<br>") == std::string_view::npos && s.find("&nbsp;") == std::string_view::npos;
}

}  // namespace

const std::string& DocMeta::compareText() const {
  if (!compareTextValid_) {
    // Most texts of one line are their own compare text: they are not copied.
    compareTextIsText_ = isOwnCompareText(text);
    if (compareTextIsText_)
      compareText_.reset();
    else
      compareText_ = std::make_unique<std::string>(normaliseCompareText(text));
    compareTextValid_ = true;
  }
  return compareTextIsText_ ? text : *compareText_;
}

std::size_t DocMeta::compareTextHash() const {
  if (!compareHashValid_) {
    const auto hash = [](std::string_view s) { return std::hash<std::string_view>()(s); };
    if (compareTextValid_ || isOwnCompareText(text)) {
      compareHash_ = hash(compareText());
    } else {
      thread_local std::string normalised;
      normaliseCompareTextInto(text, normalised);
      compareHash_ = hash(normalised);
    }
    compareHashValid_ = true;
  }
  return compareHash_;
}

bool DocMeta::equalText(const DocMeta& other) const {
  if (text == other.text) return true;
  if (compareHashValid_ && other.compareHashValid_ && compareHash_ != other.compareHash_) return false;
  if (compareTextValid_ && other.compareTextValid_) return compareText() == other.compareText();
  thread_local std::string mine;
  thread_local std::string theirs;
  normaliseCompareTextInto(text, mine);
  normaliseCompareTextInto(other.text, theirs);
  return mine == theirs;
}

// ---- MyMetaList ----

std::vector<MyMetaList::Block>* MyMetaList::spareBlocks() {
  // Null once the thread's own objects are gone: a list that outlives them (one a static
  // object holds) neither takes nor leaves anything.
  static thread_local bool alive = false;
  struct Holder {
    std::vector<Block> blocks;
    Holder() { alive = true; }
    ~Holder() { alive = false; }
  };
  thread_local Holder holder;
  return alive ? &holder.blocks : nullptr;
}

MyMetaList::MyMetaList(int format) : formatIndex(format) {
  if (std::vector<Block>* spare = spareBlocks()) blocks_.swap(*spare);
}

MyMetaList::~MyMetaList() {
  clear();
  const std::size_t kept = blockBytes();
  if (kept == 0 || kept > kKeptBytes) return;
  std::vector<Block>* spare = spareBlocks();
  if (spare == nullptr) return;
  // Another list may have left more since this one was made.
  std::size_t spareBytes = 0;
  for (const Block& b : *spare) spareBytes += b.count * sizeof(Slot);
  if (spareBytes >= kept) return;
  spare->swap(blocks_);
}

std::size_t MyMetaList::blockBytes() const {
  std::size_t bytes = 0;
  for (const Block& b : blocks_) bytes += b.count * sizeof(Slot);
  return bytes;
}

void MyMetaList::reserve(std::size_t count) {
  std::size_t room = 0;
  for (std::size_t i = block_; i < blocks_.size() && room < count; ++i)
    room += blocks_[i].count - (i == block_ ? used_ : 0);
  if (room >= count) return;
  Block b;
  b.count = count - room;
  b.slots = std::make_unique_for_overwrite<Slot[]>(b.count);
  blocks_.push_back(std::move(b));
}

void* MyMetaList::takeSlot() {
  while (block_ < blocks_.size() && used_ == blocks_[block_].count) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    Block b;
    b.count = kSlotsPerBlock;
    b.slots = std::make_unique_for_overwrite<Slot[]>(b.count);
    blocks_.push_back(std::move(b));
    used_ = 0;
  }
  return blocks_[block_].slots[used_].bytes;
}

DocMeta* MyMetaList::addTail(std::unique_ptr<DocMeta> element) { return insertBefore(nullptr, std::move(element)); }

DocMeta* MyMetaList::insertBefore(DocMeta* position, std::unique_ptr<DocMeta> element) {
  if (!element) return nullptr;
  if (position && !holds(position)) return nullptr;
  return link(position, element.release());
}

DocMeta* MyMetaList::link(DocMeta* position, DocMeta* e) {
  e->owner_ = this;
  if (!position) {
    e->position_ = size_;
    e->prev_ = tail_;
    e->next_ = nullptr;
    if (tail_)
      tail_->next_ = e;
    else
      head_ = e;
    tail_ = e;
  } else {
    positionsKnown_ = false;
    e->next_ = position;
    e->prev_ = position->prev_;
    if (position->prev_)
      position->prev_->next_ = e;
    else
      head_ = e;
    position->prev_ = e;
  }
  ++size_;
  return e;
}

void MyMetaList::clear() {
  DocMeta* e = head_;
  while (e) {
    DocMeta* n = e->next_;
    if (e->inBlock_)
      e->~DocMeta();
    else
      delete e;
    e = n;
  }
  head_ = tail_ = nullptr;
  size_ = 0;
  positionsKnown_ = true;
  block_ = 0;
  used_ = 0;
}

int MyMetaList::indexOf(const DocMeta* e) const {
  if (!holds(e)) return -1;
  if (!positionsKnown_) {
    std::size_t i = 0;
    for (const DocMeta* c = head_; c; c = c->next_) c->position_ = i++;
    positionsKnown_ = true;
  }
  return static_cast<int>(e->position_);
}

// ---- MetaData ----

MetaData::~MetaData() { deleteOwnedList(); }

void MetaData::deleteOwnedList() {
  if (elements && !borrowedList) delete elements;  // each element's occurrence lists go with it
  elements = nullptr;
  borrowedList = 0;
  currentMeta = nullptr;
  nextPosition = nullptr;
  textCursor = marksCursor = kNoCursor;
}

MyMetaList* MetaData::createElementList(int formatIndex) {
  deleteOwnedList();
  elements = new MyMetaList(formatIndex);
  return elements;
}

void MetaData::attachList(MyMetaList* list, bool borrowed) {
  if (list != nullptr && list == elements) {  // the list held already: only its ownership changes
    borrowedList = borrowed ? 1 : 0;
    return;
  }
  deleteOwnedList();
  elements = list;
  borrowedList = borrowed ? 1 : 0;
}

MyMetaList* MetaData::detachList() {
  MyMetaList* list = elements;
  elements = nullptr;
  borrowedList = 0;
  currentMeta = nullptr;
  nextPosition = nullptr;
  textCursor = marksCursor = kNoCursor;
  return list;
}

// ---- DocExportMeta: the build ----

namespace {

bool isBlankText(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

// A non-blank within the first n positions (positions past the end count as blank).
bool hasNonBlankWithin(std::string_view s, int n) {
  if (n <= 0) return false;
  return !isBlankText(s.substr(0, std::min(s.size(), static_cast<std::size_t>(n))));
}

// 1-based position of the first non-blank at or after `column`; 0 when there is none.
int firstNonBlankFrom(std::string_view s, int column) {
  for (std::size_t i = static_cast<std::size_t>(std::max(column, 1) - 1); i < s.size(); ++i)
    if (s[i] != ' ') return static_cast<int>(i + 1);
  return 0;
}

// s without its first n characters (empty when it is no longer).
std::string_view dropFront(std::string_view s, int n) {
  if (n <= 0) return s;
  if (static_cast<std::size_t>(n) >= s.size()) return {};
  return s.substr(static_cast<std::size_t>(n));
}

std::string_view keepFront(std::string_view s, int n) {
  if (n <= 0) return {};
  return s.substr(0, std::min(s.size(), static_cast<std::size_t>(n)));
}

bool isLevelled(const ZEQLine& line) { return line.control != 0; }
// The control byte (readCleanLine keeps it within 0-11).
int levelOf(const ZEQLine& line) { return std::clamp<int>(line.control, 1, kColumnLevels); }

// "PART " or "PARTIE " (byte-exact) with part 1-3 as the first non-blank after the first
// blank. Both words are accepted whatever the section's language.
bool isPartText(std::string_view text) {
  if (text.substr(0, 5) != "PART " && text.substr(0, 7) != "PARTIE ") return false;
  const int digitAt = firstNonBlankFrom(text, static_cast<int>(text.find(' ')) + 1);
  if (digitAt == 0) return false;
  const char d = text[static_cast<std::size_t>(digitAt - 1)];
  return d >= '1' && d <= '3';
}

// The highest item level 1..7 whose column is at most pos.
int itemLevelAt(int format, int pos) {
  int level = 1;
  for (int k = 2; k <= 7; ++k)
    if (columnStop(format, k) <= pos) level = k;
  return level;
}

}  // namespace

int ZEQLine::itemLevel(int format) {
  textTaken = 1;
  if (control != 0) return !text.empty() && text[0] == '.' ? std::clamp<int>(control & 0x0F, 1, kColumnLevels) : -1;
  const int col = columnStop(format, 1);
  if (static_cast<std::size_t>(col) > text.size()) return element_code::kBoundary;
  const int pos = firstNonBlankFrom(text, col);
  if (pos == 0 || text[static_cast<std::size_t>(pos - 1)] != '.') return -1;
  return itemLevelAt(format, pos);
}

DocExportMeta::DocExportMeta(int formatIndex)
    : ZEQParser(formatIndex), validFormat_(formatIndex >= 0 && formatIndex <= 2) {}

DocExportMeta::~DocExportMeta() = default;

int DocExportMeta::collectElements(int skipFirstLine) {
  if (!validFormat_) return 0;
  createElementList(formatIndex());
  return buildMetaList(skipFirstLine);
}

namespace {

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// NUL, CR, LF and FF cannot stand in a line of text as they are (NUL ends a record's text,
// LF the line, CR and FF at its end are white space), so the list takes each as a blank:
// the editor-format writer writes them so, and the list it reads back is this list. The
// indented form keeps its indent.
void blankLineBreakers(std::string& s, std::string& indented) {
  const std::size_t indent = indented.size() >= s.size() ? indented.size() - s.size() : 0;
  bool changed = false;
  for (char& c : s) {
    if (c == '\0' || c == '\r' || c == '\n' || c == '\f') {
      c = ' ';
      changed = true;
    }
  }
  if (!changed) return;
  std::size_t n = s.size();
  while (n > 0 && isTrailingSpace(s[n - 1])) --n;
  s.resize(n);
  indented = std::string(indent, ' ') + s;
}

}  // namespace

bool DocExportMeta::readCleanLine() {
  if (!readLine()) return false;
  ZEQLine& line = currentLine();
  // A control byte outside 0-11 is no valid level. The reader lays a line of 0x80 or above
  // out as control 0 does, one of 12-127 at level 11's column: the line is read as that
  // level, so that its text, its marks and its item level agree with where it stands.
  if (line.control >= 0x80)
    line.control = 0;
  else if (line.control > kColumnLevels)
    line.control = kColumnLevels;
  blankLineBreakers(line.text, line.indentedText);
  blankLineBreakers(line.attrText, line.indentedAttrText);
  return true;
}

bool DocExportMeta::nextLine() {
  if (lineHeld()) {
    releaseLine();
    return true;
  }
  return readCleanLine();
}

void DocExportMeta::pushBack() {
  if (endState() < kExhausted) holdLine();
}

int DocExportMeta::buildMetaList(int skipFirstLine) {
  if (!validFormat_) return 0;
  if (!elements) createElementList(formatIndex());
  // Room for the elements from a count of the text's lines, one for every two: titles and
  // items run over several lines and most lines of text have an attribute line. A text
  // that gives more only takes more blocks.
  if (buffer_ != nullptr) {
    const auto lines = static_cast<std::size_t>(std::count(buffer_, buffer_ + length_, '\n'));
    elements->reserve(lines / 2 + 2);
  }
  layoutTables_.reset();
  if (skipFirstLine && !nextLine()) return 0;
  if (!nextLine()) return 0;
  addElement(element_code::kHeader, 0, 1);
  // The header runs to the first empty unlevelled line, which stays current for the body.
  bool more = nextLine();
  while (more && endState() <= kEndLineDelivered && (isLevelled(currentLine()) || !currentLine().text.empty())) {
    appendLine(0, 1);
    more = nextLine();
  }
  parseBody();
  // Normally the empty end line; at the very end the last line read stands in.
  nextLine();
  addElement(element_code::kTrailer, 0, 1);
  return 1;
}

void DocExportMeta::parseBody() {
  if (endState() > kEndLineDelivered) return;
  const int format = formatIndex();
  const int col = columnStop(format, 1);
  do {
    ZEQLine& line = currentLine();
    if (isBlankText(line.indentedText)) {
      layoutTables_.blank();
      if (endState() == kReading) addElement(element_code::kBlankLine, 0, 1);
      continue;
    }
    if (layoutTables_.laidOut()) {
      // A table's rows are no titles or items, whatever their columns hold.
      parseTextLines();
      continue;
    }
    if (!isLevelled(line) && isPartText(line.text)) {
      addElement(element_code::kPartLine, 0, 1);
      continue;
    }
    const bool marginText = !isLevelled(line) && hasNonBlankWithin(line.text, col - 1);
    if (format == kAlternateFormat) {
      if (marginText && (line.startsItemAt(col) || line.isParagraphNumber(-1, nullptr))) {
        parseParagraphTitle();  // holds the line that ended it
        continue;
      }
    } else if (marginText && line.startsItemAt(col)) {
      // The title is the left margin; the parser is back on the title's first line, whose
      // right-hand part is classified below.
      parseParagraphTitle();
    }
    ZEQLine& current = currentLine();
    const int pos = isLevelled(current) ? 1 : firstNonBlankFrom(current.text, col);
    if (current.isItemOrNoteAt(pos))
      parseItem();
    else
      parseTextLines();
  } while (nextLine());
}

void DocExportMeta::parseParagraphTitle() {
  const bool rewinds = formatIndex() != kAlternateFormat;
  if (rewinds) saveRewindPoint();
  const int mode = rewinds ? 1 : 0;
  bool first = true;
  while (endState() <= kEndLineDelivered) {
    const ZEQLine& line = currentLine();
    if (isLevelled(line) || isBlankText(line.indentedText)) break;
    if (first)
      addElement(element_code::kParagraphTitle, mode, 1);
    else
      appendLine(mode, 1);
    first = false;
    if (!nextLine()) break;
  }
  if (rewinds) {
    // The lines read so far are the title's block: the line that stopped the title is
    // the first after it.
    titleBlockEnd_ = endState() == kReading ? lineStartOffset() : cursorOffset();
    if (rewind()) readCleanLine();
  } else {
    pushBack();
  }
}

void DocExportMeta::parseItem() {
  const int col = columnStop(formatIndex(), 1);
  bool newElement = true;
  for (;;) {
    const bool lastLevelled = isLevelled(currentLine());
    if (newElement)
      addElement(currentLine().itemLevel(formatIndex()), 3, 1);
    else
      appendLine(2, 1);
    if (!nextLine()) return;
    const ZEQLine& line = currentLine();
    const int pos = isLevelled(line) ? 1 : firstNonBlankFrom(line.text, col);
    if (!line.isItemOrNoteAt(pos)) {
      if (isBlankText(line.indentedText)) break;
      // On a line of a paragraph title's block the margin is the title's: only the text
      // from the item column on is read here.
      const bool titleLine = lineStartOffset() < titleBlockEnd_;
      if (!isLevelled(line) && !titleLine && !line.text.empty() && line.text[0] == '$') break;
      if (lastLevelled && !isLevelled(line)) break;
      if (firstNonBlankFrom(line.indentedText, col) != 0) {
        newElement = false;  // text at the item column continues the item
      } else if (titleLine) {
        newElement = true;  // a title line with nothing beside it: an element of kind 24
      } else {
        // Text only in the margin, outside a title's block: without an item number or
        // note word it is no item line, and as an element of kind 24 its text would be
        // lost. It ends the item.
        break;
      }
    } else {
      if (isLevelled(line)) break;
      newElement = true;
    }
  }
  pushBack();
}

void DocExportMeta::parseTextLines() {
  const int format = formatIndex();
  const int col = columnStop(format, 1);
  addElement(element_code::kBodyText, 0, 1);
  followDirective(currentLine());
  while (nextLine()) {
    const ZEQLine& line = currentLine();
    bool ends = false;
    if (isBlankText(line.indentedText)) {
      ends = true;
    } else if (layoutTables_.laidOut()) {
      ends = false;
    } else if (isLevelled(line)) {
      ends = line.isItemOrNoteAt(1);
    } else {
      ends = isPartText(line.text) ||
             (hasNonBlankWithin(line.text, col - 1) &&
              (line.startsItemAt(col) || (format == kAlternateFormat && line.isParagraphNumber(-1, nullptr)))) ||
             line.isItemOrNoteAt(firstNonBlankFrom(line.text, col));
    }
    if (ends) {
      pushBack();
      return;
    }
    appendLine(0, 1);
    followDirective(line);
  }
}

void DocExportMeta::followDirective(const ZEQLine& line) {
  if (isLayoutDirective(line.text)) layoutTables_.directive(line.text);
}

void DocExportMeta::addElement(int code, int mode, int withMarks) {
  if (!elements) createElementList(formatIndex());
  ZEQLine& line = currentLine();
  const int format = formatIndex();
  const int col = columnStop(format, 1);
  // Views of the current line: it stays as it is until the element holds its texts.
  const std::string_view laidOut = line.getIndentedText();
  const std::string_view laidOutMarks =
      withMarks && line.hasAttributes ? std::string_view(line.getIndentedAttrText()) : std::string_view();

  // What the element is made of; it is made in the list's own storage at the end.
  int elementCode = code;
  int layout = meta_layout::kRPar;
  std::string number;
  std::string numberMarks;
  std::uint8_t numberGap = 0;
  std::string_view text;
  std::string_view marks;
  if (mode == 0) {
    if (code == element_code::kPartLine) extractPartNumber(number, line.indentedText, french);
    layout = meta_layout::kExpd;
    text = laidOut;
    marks = laidOutMarks;
  } else if (mode == 1) {
    // The left margin: "number blanks title".
    const std::string_view z = keepFront(laidOut, col - 1);
    const std::string_view zm = rightTrimmed(keepFront(laidOutMarks, col - 1));
    std::size_t b = 0;
    std::size_t t = 0;
    const std::size_t blank = z.find(' ');
    if (blank != std::string_view::npos) {
      b = blank;
      t = z.find_first_not_of(' ', blank);
      if (t == std::string_view::npos) t = z.size();
    }
    layout = meta_layout::kLfMr;
    number = z.substr(0, b);
    numberMarks = keepFront(zm, static_cast<int>(t));
    numberGap = static_cast<std::uint8_t>(std::min<std::size_t>(t - b, 0xFF));
    text = z.substr(t);
    marks = dropFront(zm, static_cast<int>(t));
  } else {
    // Modes 3 and 2: the first line of an item, cut at its number's column c.
    const bool levelled = isLevelled(line);
    int c = 0;
    if (levelled) {
      c = columnStop(format, levelOf(line));
      text = line.text;
    } else {
      c = firstNonBlankFrom(line.text, col);
      if (c == 0) c = static_cast<int>(line.text.size()) + 1;
      text = dropFront(line.text, c - 1);
    }
    marks = dropFront(laidOutMarks, c - 1);
    if (!text.empty() && text[0] == '.') {
      const std::size_t blank = text.find(' ');
      const int u = blank == std::string_view::npos ? 0 : static_cast<int>(blank);
      number = keepFront(text, u);
      numberMarks = keepFront(marks, u);
      text = dropFront(text, u);
      marks = dropFront(marks, u);
      // Blanks after the number left of the limit column go; those from it on are indent.
      int limit = 0;
      if (levelled) {
        limit = columnStop(format, levelOf(line) + 1);
      } else {
        const int level = itemLevelAt(format, c);
        limit = columnStop(format, level == 1 ? 3 : level + 1);
      }
      const int blanks = static_cast<int>(std::min(text.find_first_not_of(' '), text.size()));
      const int drop = std::clamp(limit - (c + u), 0, blanks);
      text = dropFront(text, drop);
      marks = dropFront(marks, drop);
    } else if (line.isNoteWordAt(levelled ? 1 : c)) {
      elementCode = element_code::kNote;
    } else {
      elementCode = element_code::kTableBlankLine;
    }
  }
  if (currentMeta != nullptr) currentMeta->shrinkToFit();  // finished: no more lines join it
  currentMeta = elements->emplaceTail(elementCode, layout, std::move(number), std::move(numberMarks));
  currentMeta->numberGap = numberGap;
  currentMeta->setFirstLine(text, marks);
}

void DocExportMeta::appendLine(int mode, int withMarks) {
  if (!currentMeta) return;
  ZEQLine& line = currentLine();
  const int format = formatIndex();
  const int col = columnStop(format, 1);
  const std::string_view laidOut = line.getIndentedText();
  const std::string_view laidOutMarks =
      withMarks && line.hasAttributes ? std::string_view(line.getIndentedAttrText()) : std::string_view();
  if (mode == 1) {
    currentMeta->appendTexts(keepFront(laidOut, col - 1), keepFront(laidOutMarks, col - 1));
  } else if (mode == 2) {
    if (isLevelled(line)) {
      currentMeta->appendTexts(line.text, dropFront(laidOutMarks, columnStop(format, levelOf(line)) - 1));
    } else {
      int c = firstNonBlankFrom(line.text, col);
      if (c == 0) c = static_cast<int>(line.text.size()) + 1;
      currentMeta->appendTexts(dropFront(line.text, c - 1), dropFront(laidOutMarks, c - 1));
    }
  } else {
    currentMeta->appendTexts(laidOut, laidOutMarks);
  }
}

}  // namespace zeq
