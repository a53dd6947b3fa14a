#include "text/editor_format_writer.hpp"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

namespace zeq {

namespace {

constexpr std::uint8_t kAttributeBase = 0x40;  // '@': marks at column 1
constexpr std::uint8_t kNoteControl = 1;

// What a reader drops from a line's end: blanks and the other white space.
bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Drops trailing blanks from an output line, never its control byte. Other white space
// stays while the line is composed: a later merge may put text behind it.
void trimLine(std::string& line) {
  std::size_t n = line.size();
  while (n > 1 && line[n - 1] == ' ') --n;
  line.resize(n);
}

bool isCleared(const ZEQDataLinePair& r) {
  return r.control == 0 && r.attrControl == 0 && r.text.empty() && r.marks.empty();
}

// An attribute line's control byte: '@' + level. A raw level is raised to it.
char attributeControlOf(const ZEQDataLinePair& r) {
  const int a = r.attrControl < kAttributeBase ? r.attrControl + kAttributeBase : r.attrControl;
  return static_cast<char>(std::min(a, 0x7F));
}

bool isAttributeLine(std::string_view line) {
  return !line.empty() && static_cast<unsigned char>(line[0]) >= kAttributeBase;
}

// Joins `more` onto `into` with its marks kept under its text: marks that stopped short of
// the text so far are filled out with blanks first.
void appendAligned(ZEQDataLinePair& into, const ZEQDataLinePair& more) {
  if (!more.marks.empty() && into.marks.size() < into.text.size()) {
    into.marks.append(into.text.size() - into.marks.size(), ' ');
    into.marksLength = static_cast<std::uint8_t>(into.marks.size());
  }
  into.appendPair(more);
}

// Bytes a line cannot hold as they are: LF ends it, NUL ends a record's text, and a reader
// takes CR and FF at a line's end as white space (a CR before the LF as part of it). Each
// becomes a blank, so that what is written reads back as it was meant and a second rewrite
// changes nothing.
bool breaksLine(char c) { return c == '\0' || c == '\r' || c == '\n' || c == '\f'; }

void blankLineBreakers(std::string& s) { std::replace_if(s.begin(), s.end(), breaksLine, ' '); }

// A line (text or marks, without its control byte) placed at `level`'s column (0: column
// 1) that runs past what a line of the file holds, as a levelled line read with its indent
// does: it goes to the deepest level whose column its leading blanks reach, the column
// standing for those blanks. Returns the level it stands at.
int placeLongLine(std::string& s, int level, int format) {
  if (s.size() <= kLinePairMaxText) return level;
  const int base = std::max(columnStop(format, level), 1);
  const auto lead = static_cast<int>(std::min(s.find_first_not_of(' '), s.size()));
  int deeper = level;
  for (int k = std::max(level, 0) + 1; k <= kColumnLevels; ++k)
    if (columnStop(format, k) - base <= lead) deeper = k;
  if (deeper != level) s.erase(0, static_cast<std::size_t>(columnStop(format, deeper) - base));
  return deeper;
}

// The same for a whole attribute line, its control byte first.
void fitAttributeLine(std::string& attr, int format) {
  std::string marks = attr.substr(1);
  const int level = placeLongLine(marks, static_cast<unsigned char>(attr[0]) - kAttributeBase, format);
  attr = static_cast<char>(kAttributeBase + level) + marks;
}

bool inLines(const RangeSpec& spec, int n) { return spec.firstLine <= n && n <= spec.lastLine; }

bool isFailure(MetaData::SectionNumberResult r) {
  using R = MetaData::SectionNumberResult;
  return r == R::BadNumber || r == R::NotWider || r == R::NoRoom;
}

}  // namespace

void clearRangeSpec(RangeSpec& spec) { spec = RangeSpec{}; }

ZEQEditExport::ZEQEditExport(MyMetaList* list)
    : DocExportMetaEmission(list != nullptr && list->formatIndex == kAlternateFormat ? 1 : 0) {
  attributeCallsAtChangesOnly = true;
  splitItemNumbers = 1;
  paragraphMode = 0;
  clearRangeSpec(numberSpec);
  clearRangeSpec(headerSpec);
  clearRangeSpec(titleSpec);
  attachList(list, true);
}

ZEQEditExport::~ZEQEditExport() = default;

bool ZEQEditExport::setStoredFormatLine(std::string_view rawLine) {
  if (rawLine.size() < 2 || rawLine[0] != '\0' || rawLine[1] != '\x03' ||
      rawLine.find('\n') != std::string_view::npos) {
    storedFormatLine_.reset();
    return false;
  }
  storedFormatLine_ = std::string(rawLine);
  return true;
}

void ZEQEditExport::beginDocument() {
  headerLineNumber = 0;
  spanPiece_ = 0;
  headerLineSeen_ = false;
  lastTextElement_ = nullptr;
  pendingHeaderRecord_.reset();
  pendingRawLine_.reset();
  pendingRawMarks_.reset();
  sectionNumberResult.reset();
  expectNumber_ = false;
  numberPadding_ = 0;
}

// ---- The next-line hook ----

void ZEQEditExport::noteSectionNumber(MetaData::SectionNumberResult result) {
  using R = MetaData::SectionNumberResult;
  // A number that could not be widened must reach the caller whatever other lines did.
  if (sectionNumberResult && isFailure(*sectionNumberResult)) return;
  if (isFailure(result) || !sectionNumberResult || result == R::Replaced) sectionNumberResult = result;
}

bool ZEQEditExport::nextLine() {
  if (!splitNextLine()) {
    // An empty line as an element's only or last line (an empty header line, a title line
    // whose margin is empty, a title of a number alone) leaves no piece to split, but the
    // line is there: without it every rewrite would drop it.
    if (currentMeta == nullptr) return false;
    const std::string& text = currentMeta->text;
    constexpr std::size_t kJoinSize = 4;  // "<br>"
    const bool onlyLine = text.empty() && textCursor == 0;
    const bool lastLine = text.size() >= kJoinSize && textCursor == text.size() &&
                          currentMeta->lineEnd(false, text.size() - kJoinSize) == text.size() - kJoinSize;
    if (!onlyLine && !lastLine) return false;
    lineBuffer_.clear();
    marksBuffer_.clear();
    const std::string& marks = currentMeta->marks;
    if (marksCursor != kNoCursor && marksCursor < marks.size()) {
      const std::size_t end = std::min(currentMeta->lineEnd(true, marksCursor), marks.size());
      marksBuffer_.assign(marks, marksCursor, std::min(end - marksCursor, kLaidOutLineCapacity));
    }
    textCursor = kNoCursor;
    marksCursor = kNoCursor;
  }
  blankLineBreakers(lineBuffer_);
  blankLineBreakers(marksBuffer_);
  if (currentMeta == nullptr) return true;
  if (currentMeta->kind == element_kind::kHeader) {
    const int n = ++headerLineNumber;
    if (headerSpec.flag && inLines(headerSpec, n)) foldUpperCase(headerSpec.firstColumn, headerSpec.lastColumn);
    if (numberSpec.text && inLines(numberSpec, n))
      noteSectionNumber(replaceSectionNumber(*numberSpec.text, numberSpec.firstColumn, numberSpec.lastColumn));
    if (headerSpec.text && inLines(headerSpec, n)) {
      // Pieces go to the span's text lines in turn: an attribute line inside the span
      // takes a line number but no piece.
      replaceSpan(*headerSpec.text, ++spanPiece_, headerSpec.firstColumn, headerSpec.lastColumn);
    }
    if (!marksBuffer_.empty()) ++headerLineNumber;  // the attribute line
  } else if (currentMeta->kind == element_kind::kParagraphTitle && titleSpec.flag) {
    foldUpperCase(1, 999);
  }
  return true;
}

// ---- Records and lines ----

bool ZEQEditExport::writeRecordLines(const ZEQDataLinePair& r) {
  std::string line(1, static_cast<char>(r.control));
  line += r.text;
  trimLine(line);
  bool written = DocExport::emitLine(line) != 0;
  const std::string_view marks = rightTrimmed(r.marks);
  if (!marks.empty()) {
    std::string attr(1, attributeControlOf(r));
    attr += marks;
    written = DocExport::emitLine(attr) != 0 && written;
  }
  return written;
}

void ZEQEditExport::skipMergeLine() {
  if (!mergePosition || !output) return;
  DEList::Position pos = std::next(*mergePosition);
  if (pos != output->end() && isAttributeLine(*pos)) ++pos;
  if (pos == output->end())
    mergePosition.reset();  // the title's lines ran out: later lines are added at the end
  else
    mergePosition = pos;
}

bool ZEQEditExport::mergeCurrentItem() {
  const ZEQDataLinePair& item = *currentItem;
  const int format = formatIndex();
  DEList::Position pos = *mergePosition;

  // The item's text goes in from its level's column of the title line. A further line of
  // an item that would not fit there goes in from level 1's, where it stood: read back
  // without a level, any column from there on continues the item.
  int level = item.control;
  const auto width = std::max(item.text.size(), attributeControlOf(item) - kAttributeBase == item.control
                                                    ? rightTrimmed(item.marks).size()
                                                    : std::size_t{0});
  if (level > 1 && static_cast<std::size_t>(columnStop(format, level) - 1) + width > kLinePairMaxText) level = 1;
  std::string line(*pos);
  const auto column = static_cast<std::size_t>(columnStop(format, level));
  if (line.size() < column) line.resize(column, ' ');
  line += item.text;
  trimLine(line);
  output->replaceLine(pos, std::move(line));
  ++pos;

  const std::string_view marks = rightTrimmed(item.marks);
  if (!marks.empty()) {
    int marksLevel = attributeControlOf(item) - kAttributeBase;
    if (marksLevel == item.control) marksLevel = level;
    const int marksColumn = std::max(columnStop(format, marksLevel), 1);
    if (pos != output->end() && isAttributeLine(*pos)) {
      // The title line's own marks: the item's marks join them from its column, counted
      // from where that attribute line places its first mark.
      std::string attr(*pos);
      const int lineLevel = static_cast<unsigned char>(attr[0]) - kAttributeBase;
      const int base = std::max(columnStop(format, lineLevel), 1);
      const int length = marksColumn - base + 1;
      if (length > 0 && attr.size() < static_cast<std::size_t>(length))
        attr.resize(static_cast<std::size_t>(length), ' ');
      attr += marks;
      trimLine(attr);
      fitAttributeLine(attr, format);
      output->replaceLine(pos, std::move(attr));
      ++pos;
    } else {
      std::string attr(1, static_cast<char>(kAttributeBase + marksLevel));
      attr += marks;
      output->insertLineBefore(pos, std::move(attr));
    }
  } else if (pos != output->end() && isAttributeLine(*pos)) {
    ++pos;
  }
  if (pos == output->end())
    mergePosition.reset();
  else
    mergePosition = pos;
  return true;
}

bool ZEQEditExport::writeLinePair(const ZEQDataLinePair& r) {
  if (skipNextLine) {
    // The start record and the number of an item wait in currentItem for its text.
    if (currentItem) appendAligned(*currentItem, r);
    skipNextLine = 0;
    return true;
  }
  if (currentItem) {
    // The number's marks and the text's together may run past what a line holds even where
    // neither does alone: they are placed as one long line.
    const std::string& lineMarks = longMarks_ ? *longMarks_ : r.marks;
    std::string marks = currentItem->marks;
    if (!lineMarks.empty() && marks.size() < currentItem->text.size()) marks.resize(currentItem->text.size(), ' ');
    marks += lineMarks;
    appendAligned(*currentItem, r);
    placeLongMarks(*currentItem, std::move(marks));
    bool written = true;
    if (mergePosition && output)
      written = mergeCurrentItem();
    else
      written = writeRecordLines(*currentItem);
    currentItem->clear();
    return written;
  }
  if (longMarks_) {
    ZEQDataLinePair placed = r;
    placeLongMarks(placed, *longMarks_);
    return writeRecordLines(placed);
  }
  return writeRecordLines(r);
}

void ZEQEditExport::placeLongMarks(ZEQDataLinePair& r, std::string marks) const {
  if (marks.size() <= ZEQDataLinePair::kTextCapacity) return;
  const int level = placeLongLine(marks, attributeControlOf(r) - kAttributeBase, formatIndex());
  r.setMarks(static_cast<std::uint8_t>(kAttributeBase + level), marks);
}

void ZEQEditExport::keepTextLineAText(ZEQDataLinePair& r, bool firstLine) const {
  if (r.control < 1 || r.control > kColumnLevels) return;
  const int format = formatIndex();
  // A levelled line right after an item or note continues it when read: the text that
  // ended the item starts unlevelled, placed by its blanks, as it stood.
  const DocMeta* before = MyMetaList::prev(currentMeta);
  if (firstLine && before != nullptr && (before->kind == element_kind::kItem || before->kind == element_kind::kNote)) {
    const auto blanks = static_cast<std::size_t>(columnStop(format, r.control) - 1);
    r.setText(0, std::string(blanks, ' ') + r.text);
    return;
  }
  // A text line placed by blanks may have an item number or a note word at a level's
  // column. Written at that level it would read back as an item: it goes one level up
  // with the blanks between the two columns kept in front.
  if (r.control < 2) return;
  ZEQLine probe;
  probe.text = r.text;
  if (!probe.isItemOrNoteAt(1)) return;
  const int level = r.control - 1;
  const auto blanks = static_cast<std::size_t>(columnStop(format, r.control) - columnStop(format, level));
  r.setText(static_cast<std::uint8_t>(level), std::string(blanks, ' ') + r.text);
}

void ZEQEditExport::emitComposedLine(std::string& line, std::string& marks, ZEQDataLinePair* extra) {
  // Numbers are composed from the element as it stands, not from the line buffer.
  blankLineBreakers(line);
  blankLineBreakers(marks);
  std::string text = line;
  std::string lineMarks(rightTrimmed(marks));
  if (extra == nullptr) {
    // Composed from an item or PART text. Where the marks ran past the text, composeLine
    // padded the text (its last blank as 0xFF); the stored text had no such tail.
    const std::size_t source =
        currentItem && expectNumber_ && currentMeta ? currentMeta->numberText.size() : lineBuffer_.size();
    if (marks.size() > source) text.resize(text.size() - std::min(marks.size() - source, text.size()));
    // The blanks that afterItemNumber put before the first text line stand under no mark.
    if (numberPadding_ > 0 && !lineMarks.empty()) lineMarks.insert(0, static_cast<std::size_t>(numberPadding_), ' ');
    numberPadding_ = 0;
    ZEQDataLinePair r;
    r.setText(0, text);
    r.setMarks(kAttributeBase, lineMarks);
    if (lineMarks.size() > ZEQDataLinePair::kTextCapacity) longMarks_ = lineMarks;
    writeLinePair(r);
    longMarks_.reset();
    return;
  }
  if (currentMeta != nullptr &&
      (currentMeta->kind == element_kind::kBodyText || currentMeta->kind == element_kind::kSecondTextLine)) {
    const bool firstLine = currentMeta != lastTextElement_;
    lastTextElement_ = currentMeta;
    keepTextLineAText(*extra, firstLine);
  }
  std::string allMarks;
  if (isCleared(*extra)) {
    extra->setText(0, text);
    extra->setMarks(kAttributeBase, lineMarks);
    allMarks = lineMarks;
  } else {
    allMarks = extra->marks;
    if (!lineMarks.empty() && allMarks.size() < extra->text.size()) allMarks.resize(extra->text.size(), ' ');
    allMarks += lineMarks;
    ZEQDataLinePair more;
    more.setText(0, text);
    more.setMarks(kAttributeBase, lineMarks);
    appendAligned(*extra, more);
  }
  placeLongMarks(*extra, std::move(allMarks));
  writeLinePair(*extra);
}

int ZEQEditExport::emitLine(std::string& line) {
  if (pendingRawLine_) {
    std::string raw = std::move(*pendingRawLine_);
    pendingRawLine_.reset();
    const int written = DocExport::emitLine(raw);
    if (pendingRawMarks_) {
      std::string attr = std::move(*pendingRawMarks_);
      pendingRawMarks_.reset();
      DocExport::emitLine(attr);
    }
    return written;
  }
  if (pendingHeaderRecord_) {
    const ZEQDataLinePair r = std::move(*pendingHeaderRecord_);
    pendingHeaderRecord_.reset();
    return writeLinePair(r) ? 1 : 0;
  }
  return DocExport::emitLine(line);
}

void ZEQEditExport::formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) {
  out.clear();
  const bool first = !headerLineSeen_;
  headerLineSeen_ = true;
  if (first && storedFormatLine_ && !text.empty() && text[0] == '\x03') {
    pendingRawLine_ = *storedFormatLine_;
    // Marks under the format line are no part of it, but they were there.
    if (hasMarks) {
      const int level = placeLongLine(marks, 0, formatIndex());
      std::string attr(1, static_cast<char>(kAttributeBase + level));
      attr += std::string_view(marks).substr(0, kLinePairMaxText);
      trimLine(attr);
      if (attr.size() > 1) pendingRawMarks_ = std::move(attr);
    }
    return;
  }
  // Within the header only a levelled line may be empty: an empty line at control 0 would
  // end the header when the text is read again.
  const bool emptyInside = !first && rightTrimmed(text).empty();
  if (!hasMarks) marks.clear();
  const int textLevel = placeLongLine(text, 0, formatIndex());
  const int marksLevel = placeLongLine(marks, 0, formatIndex());
  ZEQDataLinePair r;
  r.setText(static_cast<std::uint8_t>(textLevel > 0 ? textLevel : emptyInside ? 1 : 0), text);
  r.setMarks(static_cast<std::uint8_t>(kAttributeBase + marksLevel), marks);
  pendingHeaderRecord_ = std::move(r);
}

// ---- Elements ----

void ZEQEditExport::emitParagraph(int recordMode) {
  // Only a title cut from the left margin shares its lines with the items beside it; a
  // title of the alternate format is a line of its own.
  const bool margin = currentMeta != nullptr && currentMeta->layout == meta_layout::kLfMr;
  std::optional<DEList::Position> before;
  if (output && !output->empty()) before = std::prev(output->end());
  DocExportMetaEmission::emitParagraph(recordMode);
  mergePosition.reset();
  if (!margin || !output) return;
  const DEList::Position first = before ? std::next(*before) : output->begin();
  if (first != output->end()) mergePosition = first;
}

void ZEQEditExport::emitItem(int recordMode, int second) {
  currentItem = std::make_unique<ZEQDataLinePair>();
  expectNumber_ = currentMeta != nullptr && currentMeta->kind != element_kind::kNote;
  numberPadding_ = 0;
  DocExportMetaEmission::emitItem(recordMode, second);
  currentItem.reset();
  expectNumber_ = false;
  numberPadding_ = 0;
}

void ZEQEditExport::beginElement(int code, int first) {
  ZEQDataLinePair r;
  if (code >= element_code::kFirstItemLevel) {
    // Levels above 11 are read at level 11's column, so they are written there.
    int level = std::min(code, element_code::kLastItemLevel);
    if (!first && level == 1) level = 2;  // a level-1 item continues under its text
    r.setText(static_cast<std::uint8_t>(level), {});
    r.setMarks(static_cast<std::uint8_t>(kAttributeBase + level), {});
    writeLinePair(r);
    return;
  }
  switch (code) {
    case element_code::kNote:
      r.setText(kNoteControl, {});
      r.setMarks(kAttributeBase + kNoteControl, {});
      writeLinePair(r);
      return;
    case element_code::kBlankLine:
      if (mergePosition) {
        skipMergeLine();
        return;
      }
      break;
    case element_code::kTableBlankLine:
      if (mergePosition && output && output->hasCurrentPosition() &&
          output->currentPosition() != std::prev(output->end())) {
        // Marks beside the title line's text are this element's: they go into the title
        // line's attribute line from the column after its text, where they were read.
        if (currentMeta != nullptr) mergeMarksBesideTitle(currentMeta->lines(true).front());
        skipMergeLine();
      } else {
        r.setText(0, {});
        r.setMarks(kAttributeBase, {});
        writeLinePair(r);
      }
      writeTitleLineContinuation();
      return;
    default: return;
  }
  // An empty line, with the marks a blank line may carry (underlined blanks to fill in).
  std::string marks;
  if (currentMeta != nullptr && currentMeta->kind == element_kind::kBlankLine) marks = currentMeta->marks;
  const int marksLevel = placeLongLine(marks, 0, formatIndex());
  r.setText(0, {});
  r.setMarks(static_cast<std::uint8_t>(kAttributeBase + marksLevel), marks);
  writeLinePair(r);
}

void ZEQEditExport::mergeMarksBesideTitle(std::string_view marks) {
  marks = rightTrimmed(marks);
  if (marks.empty() || !mergePosition || !output) return;
  const DEList::Position line = *mergePosition;
  const std::size_t column = std::max<std::size_t>((*line).size(), 1);  // after the text (control byte first)
  const DEList::Position next = std::next(line);
  std::string attr;
  std::size_t base = 1;
  if (next != output->end() && isAttributeLine(*next)) {
    attr = *next;
    base = static_cast<std::size_t>(
        std::max(columnStop(formatIndex(), static_cast<unsigned char>(attr[0]) - kAttributeBase), 1));
  } else {
    attr = std::string(1, static_cast<char>(kAttributeBase));
  }
  if (column < base) return;  // the attribute line starts past them: no room in that form
  attr.resize(column - base + 1, ' ');
  attr += marks;
  trimLine(attr);
  fitAttributeLine(attr, formatIndex());
  if (next != output->end() && isAttributeLine(*next))
    output->replaceLine(next, std::move(attr));
  else
    output->insertLineBefore(next, std::move(attr));
}

void ZEQEditExport::writeTitleLineContinuation() {
  if (currentMeta == nullptr || currentMeta->kind != element_kind::kTableBlankLine || currentItem) return;
  // The element's first line is a title line with nothing beside it; the lines after it
  // are text at the item column that continues it, written as a level-1 item's further
  // lines are.
  if (!nextSplitLine()) return;
  currentItem = std::make_unique<ZEQDataLinePair>();
  while (nextSplitLine()) {
    std::string out;
    skipNextLine = 1;
    beginElement(element_code::kFirstItemLevel, 0);
    composeLine(lineBuffer_, marksBuffer_, out, 1, ' ', nullptr);
  }
  currentItem.reset();
}

void ZEQEditExport::afterItemNumber(std::string& out, int numberLength) {
  // No number: the list left an item number without a blank after it in the text, so
  // the text stands at the level's column as it did.
  int blanks = 0;
  if (numberLength > 0 && currentMeta != nullptr) {
    const int format = formatIndex();
    const int level = std::clamp(currentMeta->code, element_code::kFirstItemLevel, kColumnLevels);
    const bool merged = mergePosition.has_value();
    // Reading the line back drops the blanks after the number up to a limit column: the
    // next level's (none past level 11), or for a line merged into a title's lines, read
    // without a level, level 3's for a level-1 item.
    const int column = columnStop(format, level);
    const int limit = columnStop(format, merged && level == 1 ? 3 : level + 1);
    const int places = std::max(limit - column, 0);
    if (!lineBuffer_.empty() && lineBuffer_[0] == ' ') {
      // Blanks the list kept as the text's indent: exactly the dropped places go before.
      blanks = std::max(places - numberLength, 0);
    } else if (!merged && numberLength >= places && level == 1 && currentItem) {
      // A level-1 number as wide as the places of a levelled line: it was read without a
      // level, at level 1's column, where the limit is level 3's. So it is written again:
      // placed by blanks, one blank after the number.
      const auto indent = static_cast<std::size_t>(column - 1);
      currentItem->text.insert(0, indent, ' ');
      if (!currentItem->marks.empty()) currentItem->marks.insert(0, indent, ' ');
      currentItem->setText(0, currentItem->text);
      currentItem->setMarks(kAttributeBase, currentItem->marks);
      blanks = 1;
    } else {
      // Five places, fewer where the line would not hold the text or its marks, never
      // none: the list drops them all on reading.
      const std::string_view lineMarks = rightTrimmed(marksBuffer_);
      const std::string_view numberMarks = rightTrimmed(currentMeta->numberMarks);
      const auto textFits = [&](int p) {
        return (merged ? column - 1 : 0) + numberLength + p + static_cast<int>(lineBuffer_.size()) <=
               static_cast<int>(kLinePairMaxText);
      };
      const auto marksFit = [&](int p) {
        if (lineMarks.empty()) return true;
        // Where the marks start and end, and the deepest column their line may start at.
        const int size = numberLength + p + static_cast<int>(lineMarks.size());
        std::size_t lead = numberMarks.find_first_not_of(' ');
        if (lead == std::string_view::npos)
          lead =
              static_cast<std::size_t>(numberLength + p) + std::min(lineMarks.find_first_not_of(' '), lineMarks.size());
        const int first = column + static_cast<int>(lead);
        int start = merged ? 1 : column;
        for (int k = 1; k <= kColumnLevels; ++k)
          if (columnStop(format, k) >= start && columnStop(format, k) <= first) start = columnStop(format, k);
        return column + size - start <= static_cast<int>(kLinePairMaxText);
      };
      blanks = std::max(1, 5 - numberLength);
      while (blanks > 1 && !(textFits(blanks) && marksFit(blanks))) --blanks;
      if (!textFits(blanks) || !marksFit(blanks)) {
        blanks = std::max(1, 5 - numberLength);
        while (blanks > 1 && !textFits(blanks)) --blanks;
      }
    }
  }
  out.append(static_cast<std::size_t>(blanks), ' ');
  numberPadding_ = blanks;
  expectNumber_ = false;
}

void ZEQEditExport::pushAttributes(std::string& /*out*/, int attr) {
  const int a = (attr == -1 || attr == element_code::kNoAttribute) ? element_code::kNoAttribute : attr;
  pushAttributeState(static_cast<unsigned char>(a));
}

int ZEQEditExport::popAttributes(std::string& out, int attr) {
  const int popped = popAttributeState();
  if (attr == element_code::kNoAttribute) {
    skipNextLine = 0;
    return element_code::kNoAttribute;
  }
  skipNextLine = 1;
  return changeAttributes(out, attr, popped == element_code::kNoAttribute ? 0 : popped, 0);
}

int ZEQEditExport::endMarkup(std::string& /*out*/, int code) {
  return (code == element_code::kNote || code == element_code::kBlankField) ? 1 : 0;
}

// ---- The rewrite in one call ----

std::string joinEditorLines(const DEList& lines) {
  std::string out;
  out.reserve(lines.byteSize() + 2 * lines.size());
  for (const std::string_view l : lines.lines()) {
    // A tab or VT that a cut left at a finished line's end is gone at the next read: such a
    // tail is not written, so a second rewrite writes the same bytes. Blanks alone stay (the
    // format line keeps its own).
    std::size_t n = l.size();
    bool other = false;
    while (n > 1 && isTrailingSpace(l[n - 1])) {
      --n;
      if (l[n] != ' ') other = true;
    }
    out.append(l, 0, other ? n : l.size());
    out += "\r\n";
  }
  return out;
}

std::string rewriteSectionText(std::string_view storedText, int format, bool french, const EditRewriteSpecs& specs,
                               std::optional<MetaData::SectionNumberResult>* sectionNumber) {
  if (sectionNumber != nullptr) sectionNumber->reset();
  if (storedText.empty() || storedText.size() > static_cast<std::size_t>(INT_MAX)) return {};
  // The format line stays in the list as the header's first line, so header lines are
  // numbered as the stored text numbers them and a section whose header is empty keeps
  // its first body line out of the header.
  DocExportMeta builder(format);
  builder.french = french;
  builder.setRange(storedText.data(), static_cast<int>(storedText.size()));
  if (builder.collectElements(0) == 0 || builder.elements == nullptr) return {};

  ZEQEditExport writer(builder.elements);
  writer.french = french;
  if (storedText.size() >= 2 && storedText[0] == '\0' && storedText[1] == '\x03') {
    std::string_view raw = storedText.substr(0, storedText.find('\n'));
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    writer.setStoredFormatLine(raw);
  }
  writer.numberSpec = specs.numberSpec;
  writer.headerSpec = specs.headerSpec;
  writer.titleSpec = specs.titleSpec;
  if (!writer.runWithList(0, 1) || !writer.output) return {};
  if (sectionNumber != nullptr) *sectionNumber = writer.sectionNumberResult;
  return joinEditorLines(*writer.output);
}

}  // namespace zeq
