/*
 * Turns a word-processor or text document into section text for the editor.
 * importDocumentAsSection hands a DocImportSession to WordImportMeta, whose importDocument loads
 * the file with DocInit, pulls header lines through DocHdr and paragraphs through DocBody, and
 * adds them as elements that ZEQEditExport then writes out. The session carries the loaded
 * document, the parsers and the read positions between these calls, so DocInit has to run first
 * and DocClose ends the use of it. Inside the builder, currentLine() is the shared work area: a
 * line is filled there, and addElement or appendLine then puts it into the element list.
 */
#include "text/doc_import.hpp"
#include "platform/codepage/codepage.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/section_content.hpp"
#include "store/hdr_utils.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "store/workspace_calls.hpp"
#include "text/editor_format_writer.hpp"
#include "text/line_pair_text.hpp"
#include "text/text_wrap.hpp"

namespace zeq {
namespace {

constexpr int kWrapLines = 160;
constexpr int kTitleWidth = 19;
constexpr int kNoteWidth = 51;
// A text paragraph shorter than this is set at the first item column.
constexpr std::size_t kShortTextLength = 52;
constexpr int kSectionNumberItem = 4;

const std::string kRule72(72, '_');

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only blanks are removed, not tabs or other control bytes; a text of nothing but blanks becomes
// empty.
std::string rightTrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Header types: the converter gave RTF with its page header.
bool headerFromRtf(int type) {
  return type == doc_type::kWordSummary || type == doc_type::kRtf || type == doc_type::kWord632Summary ||
         type == doc_type::kWord8;
}

// The line limit of a wrap: 160 lines, or as many as the text has characters. At the
// limit the last line takes the rest of the text whole, and a written line is cut at 160
// characters (a title line at its margin): a long title, or a long item of levels 9 to 11
// (width 19), would lose its end.
int wrapLineLimit(std::string_view text) {
  return static_cast<int>(std::max<std::size_t>(static_cast<std::size_t>(kWrapLines), text.size()));
}

// The text padded with blanks to `width` columns (nothing cut).
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Blanks after an item's number so that its text starts at index 5, when it would start
// earlier; the number is at least the period and a digit.
void alignItemNumber(std::string& t) {
  if (t.empty() || t[0] != '.') return;
  const std::size_t blank = t.find(' ');
  if (blank == std::string::npos || blank < 2) return;
  const std::size_t textStart = t.find_first_not_of(' ', blank);
  if (textStart == std::string::npos || textStart > 4) return;
  // For ".1 Text" the blank is at 2 and the text at 3, so two blanks go in and the text moves to
  // index 5. For ".10 Text" the text is at 4 and one blank is enough.
  t.insert(blank, 5 - textStart, ' ');
}

}  // namespace

// ---- DocImportSession ----

DocImportSession::DocImportSession(const CDocConvert::Services& s) : services(s) {}

// Looks at the first run of digits in the file name, without folder and extension, and gives 1
// when that run is exactly five digits long and begins with 00 or 01. "sec01234.doc" gives 1,
// "12345.doc" gives 0, and "v2-01234.doc" gives 0 because the first run is the single 2. A name
// whose only period is its first character is taken whole.
int numberedFlagFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::size_t i = 0;
  while (i < name.size() && !isDigit(name[i])) ++i;
  std::size_t j = i;
  while (j < name.size() && isDigit(name[j])) ++j;
  if (j - i != 5) return 0;
  return name[i] == '0' && (name[i + 1] == '0' || name[i + 1] == '1') ? 1 : 0;
}

// Returns 1 when the document is loaded and its plain text extracted, 0 with session.failure set
// otherwise. keepWholeDocument has to be set before loadDocument, because the body text is taken
// from wholeDocument while DocHdr reads only the kept first part in buffer.
int DocInit(DocImportSession& session, const std::string& path) {
  session.numberedFlag = numberedFlagFromPath(path);
  session.converter = std::make_unique<CDocConvert>(session.services, session.progress);
  session.converter->keepWholeDocument = true;
  const int loaded = session.converter->loadDocument(path);
  session.block = std::make_unique<ParagraphBlock>();
  session.failure.clear();
  if (loaded == 0) {
    session.failure = session.converter->failure;
    return 0;
  }
  // The plain text comes from the bytes already read: an OEM text file was turned into
  // ANSI by its reader, everything else is RTF (the converter's or the file's own).
  CDocConvert& c = *session.converter;
  if (c.byteCount == 0) {
    // An empty file (or a converter that gave nothing) would only make a sample header.
    session.failure = "the document is empty";
    session.services.notices->notice(doc_message::kNothingToImport, {codepage::hostToUtf8(path)}, NoticeIcon::Warning);
    return 0;
  }
  const int textType = c.type == doc_type::kOemText ? kImportTextType : c.type;
  session.importText = extractImportText(c.wholeDocument, textType);
  // The header reads the first bytes (buffer); the rest is no longer needed.
  std::string().swap(c.wholeDocument);
  return 1;
}

// Delivers one header line per call: -1 at the end, 0 for an empty line, otherwise the number of
// bytes copied. fullLength is the length before the cut to room, so a caller can detect a cut. The
// RTF parser is built on the first call and only for types that headerFromRtf accepts; for the
// others the first call already returns -1, and importHeader then falls back to the sample header.
int DocHdr(DocImportSession& session, int room, std::string& destination, int& fullLength) {
  destination.clear();
  fullLength = 0;
  CDocConvert* c = session.converter.get();
  if (session.headerLinesDelivered == 0 && !session.rtfParser && c != nullptr && headerFromRtf(c->type) &&
      c->byteCount > 0) {
    session.rtfParser =
        std::make_unique<RTFParse>(std::string(c->buffer.data(), static_cast<std::size_t>(c->byteCount)),
                                   DocImportSession::kHeaderLineSlots, *session.services.notices);
    session.rtfParser->parseDocument();
    session.headerLineLimit = 0;
    // Text behind the header's last paragraph mark is a last line without its mark: it
    // lies in the slot behind the counted lines.
    const int lines = session.rtfParser->lineCount() > 0 ? session.rtfParser->lineCount() + 1 : 0;
    // Searches from the last slot down for the highest one that holds a line, so that empty
    // paragraphs at the end are not delivered. With a lineCount of 3, lines is 4 and slots 3 down
    // to 0 are tried. When none holds a line the limit stays 0 and the test below ends the header.
    for (int k = DocImportSession::kHeaderLineSlots; k >= 1; --k) {
      if (k <= lines && session.rtfParser->hasLine(k - 1)) {
        session.headerLineLimit = k;
        break;
      }
    }
  }
  if (!session.rtfParser || session.headerLinesDelivered >= session.headerLineLimit) return -1;
  const int n = ++session.headerLinesDelivered;
  // An empty header paragraph between lines with text gives an empty line, not the end:
  // the lines behind it are the user's header too.
  if (!session.rtfParser->hasLine(n - 1)) return 0;
  const std::string line = rightTrimmed(session.rtfParser->line(n - 1));
  fullLength = static_cast<int>(line.size());
  // A negative room counts as 0; cast directly to size_t it would become a huge limit.
  const std::size_t copied = std::min(line.size(), static_cast<std::size_t>(std::max(room, 0)));
  destination.assign(line, 0, copied);
  return static_cast<int>(copied);
}

// Delivers one paragraph per call: a negative result is the end, while 0 is a valid empty
// paragraph. Paragraphs come from the parser in blocks, and a new block is collected only when the
// last one is used up. The parser is made here on first use, from the text DocInit extracted.
int DocBody(DocImportSession& session, int room, std::string& destination, int& fullLength, int& level) {
  destination.clear();
  fullLength = 0;
  level = 0;
  if (!session.paragraphParser && session.importText)
    session.paragraphParser = std::make_unique<PARParse>(session.importText->text, session.numberedFlag != 0);
  if (!session.block || !session.paragraphParser) return -1;
  ParagraphBlock& b = *session.block;
  if (b.remaining == 0) {
    if (session.paragraphParser->collectBlock(b) == 0) return -1;
    b.remaining = b.count;
  }
  ++session.bodyParagraphsDelivered;
  // remaining counts down while entries are read upward: with a count of 3, remaining values 3, 2
  // and 1 select entries 0, 1 and 2.
  const ParagraphEntry& e = b.entries[static_cast<std::size_t>(b.count - b.remaining)];
  const std::string_view text = session.paragraphParser->entryText(e);
  const std::size_t limit = static_cast<std::size_t>(std::max(room, 0));
  for (char ch : text) {
    // Tabs are dropped and not counted in fullLength either, so they cannot make a paragraph look
    // cut.
    if (ch == '\t') continue;
    ++fullLength;
    if (destination.size() < limit) destination.push_back(ch);
  }
  level = e.flags;
  --b.remaining;
  return static_cast<int>(destination.size());
}

// The paragraph parser was built from importText's text and is released before it.
void DocClose(DocImportSession& session) {
  session.converter.reset();
  session.rtfParser.reset();
  session.paragraphParser.reset();
  session.block.reset();
  session.importText.reset();
}

// Number 12345 gives "A-ZEQ12345++". The hyphen at index 1 is what importHeader recognises such a
// line by.
std::string sectionIdLine(std::string_view sectionNumber) { return "A-ZEQ" + std::string(sectionNumber) + "++"; }

std::array<std::string, 4> sampleHeaderLines() {
  const auto family = familyTitle(0);
  // The columns are 26 and 30 wide, so the right-hand part of these three lines starts at index 56
  // as long as the family title fits its column.
  return {
      sectionIdLine("12345"),
      padded(family[0], 26) + padded("This is the", 30) + "Section   12345",
      padded(family[1], 26) + padded("Section", 30) + "Page  1",
      padded(family[2], 26) + padded("Title", 30) + "1998-12-31",
  };
}

// ---- WordImportMeta ----

WordImportMeta::WordImportMeta(std::unique_ptr<DocImportSession> s, std::string path)
    : DocExportMeta(kStandardFormat), documentPath(std::move(path)), session(std::move(s)) {}

WordImportMeta::~WordImportMeta() {
  if (session) DocClose(*session);
}

// Adding a blank element goes through currentLine(), so the line in work is saved first and put
// back afterwards. Callers depend on this: emitParagraphTitle and the PART branch of
// importDocument use the current line's text after calling here. With n at 0 nothing is added.
void WordImportMeta::insertBlankLines(int n) {
  const ZEQLine kept = currentLine();
  ZEQLine& line = currentLine();
  line.setText(0, std::string(), 0);
  line.reset();
  for (int i = 0; i < n; ++i) addElement(element_code::kBlankLine, 0, 1);
  currentLine() = kept;
}

// Returns 0 only at the end of the body; an empty paragraph still returns 1 with an empty
// destination. A paragraph longer than kBodyLineRoom is reported and the import goes on with the
// part that was copied.
int WordImportMeta::readBodyLine(std::string& destination, int& level) {
  int fullLength = 0;
  const int copied = DocBody(*session, kBodyLineRoom, destination, fullLength, level);
  if (copied < 0) return 0;
  // The program's own message, kept as written although it names the import's old entry
  // point rather than this function.
  if (fullLength > copied)
    session->services.notices->warning("DocImprt::InitInstance: Buffer too short: wanted " +
                                           std::to_string(fullLength) + " bytes, have " + std::to_string(copied) +
                                           " bytes",
                                       kApplicationName, NoticeIcon::Warning);
  destination = ansiToOemText(destination);
  return 1;
}

// Empty lines are skipped and lines beyond kHeaderLines are read but not kept. The cut to
// kHeaderColumns comes after the change to the OEM code page, so it applies to the text as it will
// be stored.
std::vector<std::string> WordImportMeta::readHeaderLines() {
  std::vector<std::string> lines;
  std::string line;
  int fullLength = 0;
  while (DocHdr(*session, 4096, line, fullLength) != -1) {
    if (line.empty() || static_cast<int>(lines.size()) >= kHeaderLines) continue;
    std::string oem = ansiToOemText(line);
    if (oem.size() > static_cast<std::size_t>(kHeaderColumns)) oem.resize(static_cast<std::size_t>(kHeaderColumns));
    lines.push_back(std::move(oem));
  }
  return lines;
}

void WordImportMeta::importHeader() { importHeader(readHeaderLines()); }

// Builds the header elements from the given lines, or from the sample header when there are none.
// The lines also go through HDRUtils, whose laid-out fields supply sectionNumber; it stays empty
// when no fields were loaded.
void WordImportMeta::importHeader(std::vector<std::string> lines) {
  const auto useSample = [&lines] {
    const auto sample = sampleHeaderLines();
    lines.assign(sample.begin(), sample.end());
  };
  if (lines.empty()) useSample();

  HDRUtils h;
  h.headerLanguage = 2;
  h.layoutNumber = 1;
  h.resetHeaderGrid();

  const auto isIdLine = [](const std::string& l) { return l.size() >= 2 && l[1] == '-'; };
  const auto hasSectionWord = [](const std::string& l) { return l.find("Section") != std::string::npos; };
  // At most one leading line is dropped: an identification line, or a title line without the word
  // "Section". The test for an identification line looks only at the character at index 1.
  if (isIdLine(lines.front()) || !hasSectionWord(lines.front())) lines.erase(lines.begin());
  if (lines.empty()) {
    // A single line that was only an identification or title line: the sample header.
    useSample();
    lines.erase(lines.begin());
  }

  h.lineTable.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) h.lineTable.line[i].text = lines[i];
  h.layoutHeaderFields(static_cast<int>(lines.size()));
  sectionNumber.clear();
  if (h.loaded != 0)
    sectionNumber = rightTrimmed(section_number::findSectionNumberText(h.data.item(kSectionNumberItem)));

  std::size_t next = 0;
  ZEQLine& current = currentLine();
  // When the first remaining line names the section, an identification line is made from the
  // section number and every remaining line follows it. Otherwise that first line itself becomes
  // the header element and the loop below starts at 1. The sample header takes the first way: its
  // own identification line was dropped above and is built anew here.
  if (hasSectionWord(lines.front()) && !isIdLine(lines.front())) {
    current.setText(0, sectionIdLine(sectionNumber), 0);
  } else {
    current.setText(0, lines.front(), 0);
    next = 1;
  }
  current.reset();
  current.setAttributes('@', kRule72, 0);
  addElement(element_code::kHeader, 0, 1);

  for (std::size_t i = next; i < lines.size(); ++i) {
    std::string text = lines[i];
    // A line that ends in the bare word gets a page number, giving "Page  1" as in the sample
    // header.
    if (endsWith(text, "Page")) text += "  1";
    current.setText(0, std::move(text), 0);
    current.reset();
    if (i + 1 == lines.size()) current.setAttributes('@', kRule72, 0);
    appendLine(0, 1);
  }
}

// Three blank lines, then the title wrapped to 19 columns: its first line opens the title element
// and the others are appended to it.
void WordImportMeta::emitParagraphTitle() {
  insertBlankLines(3);
  std::vector<std::string> wrapped;
  const std::string title = currentLine().text;
  wrapTextToList(wrapped, title, kTitleWidth, kTitleWidth, 1, wrapLineLimit(title), 1);
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    ZEQLine& line = currentLine();
    line.setText(0, rightTrimmed(wrapped[i]), 0);
    line.reset();
    // The last line is tested first, so a title that fits on one line gets the underscores and not
    // the blanks.
    if (i + 1 == wrapped.size())
      line.setAttributes('@', std::string(kTitleWidth, '_'), 0);
    else if (i == 0)
      line.setAttributes('@', std::string(kTitleWidth, ' '), 0);
    if (i == 0)
      addElement(element_code::kParagraphTitle, 1, 1);
    else
      appendLine(1, 1);
  }
}

// Writes one numbered item or note, wrapped, with its text at the column stop of its level.
// previousWasNote is read for the spacing and then updated for the next paragraph, so the blank
// lines have to be worked out before it is set.
void WordImportMeta::emitItemOrNote(int level, int afterTitle, int& previousWasNote) {
  std::string t = currentLine().text;
  const std::size_t first = t.find_first_not_of(' ');
  t.erase(0, first == std::string::npos ? t.size() : first);
  // The column passed is 1-based and refers to the current line, which still has its leading
  // blanks although t has lost them.
  const bool note = first != std::string::npos && currentLine().isNoteWordAt(static_cast<int>(first) + 1);
  const int v = std::clamp(level, element_code::kFirstItemLevel, element_code::kLastItemLevel);

  // A note directly under a title gets no blank line, any other note gets one. An item gets one
  // after a note, or when it is of level 1 and not directly under a title; a level 2 item after a
  // level 1 item therefore follows without a gap.
  int blanks = 0;
  if (note)
    blanks = afterTitle != 0 && previousWasNote == 0 ? 0 : 1;
  else if (v == 1 && afterTitle == 0)
    blanks = 1;
  else
    blanks = previousWasNote != 0 ? 1 : 0;
  insertBlankLines(blanks);
  previousWasNote = note ? 1 : 0;

  alignItemNumber(t);
  // The room for an item is what is left up to column 73, so deeper levels wrap narrower: a stop
  // of 54 leaves 19 columns. At level 1 the second width is 5 columns smaller than the first.
  // Notes use the fixed kNoteWidth at every level.
  const int stop = columnStop(kStandardFormat, v);
  std::vector<std::string> wrapped;
  if (note)
    wrapTextToList(wrapped, t, kNoteWidth, kNoteWidth, 1, wrapLineLimit(t), 1);
  else
    wrapTextToList(wrapped, t, 73 - stop, v == 1 ? 68 - stop : 73 - stop, 1, wrapLineLimit(t), 1);

  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    ZEQLine& line = currentLine();
    line.setText(static_cast<unsigned char>(v), rightTrimmed(wrapped[i]), stop);
    line.reset();
    // The attribute character follows the level: 'A' for level 1, 'B' for level 2.
    if (i == 0 && note) line.setAttributes(static_cast<unsigned char>('@' + v), std::string(9, '_'), stop);
    if (i == 0)
      addElement(note ? element_code::kNote : v, 3, 1);
    else
      appendLine(2, 1);
  }
}

// With continuing set, the lines are appended to the text element before them instead of opening a
// new one.
void WordImportMeta::emitTextParagraph(const std::string& text, bool continuing) {
  ZEQLine& line = currentLine();
  if (text.size() <= kLinePairMaxText) {
    // A text of 51 characters is set at the column of level 1, one of 52 starts at column 0.
    if (text.size() < kShortTextLength)
      line.setText(1, text, columnStop(kStandardFormat, 1));
    else
      line.setText(0, text, 0);
    line.reset();
    if (continuing)
      appendLine(0, 1);
    else
      addElement(element_code::kBodyText, 0, 1);
    return;
  }
  // Longer than a line may be: wrapped into lines of one text element, so nothing is cut.
  std::vector<std::string> wrapped;
  wrapTextToList(wrapped, text, kLongTextWidth, kLongTextWidth, 1, wrapLineLimit(text), 1);
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    line.setText(0, rightTrimmed(wrapped[i]), 0);
    line.reset();
    if (i == 0 && !continuing)
      addElement(element_code::kBodyText, 0, 1);
    else
      appendLine(0, 1);
  }
}

// Ends a failed import: keeps the reason for failureReason(), warns the user, and still adds the
// trailer element so that the list is closed as after a successful import.
int WordImportMeta::refuse(std::string reason) {
  failure_ = std::move(reason);
  session->services.notices->warning("ZEQ file '" + codepage::hostToUtf8(documentPath) + "' cannot be converted.\r\n",
                                     kApplicationName, NoticeIcon::Warning);
  currentLine().setText(0, std::string(), 0);
  currentLine().reset();
  addElement(element_code::kTrailer, 0, 1);
  return rc::kReadFailed;
}

// Returns 0 on success and kReadFailed otherwise. Each paragraph is tested as a PART line, then as
// a paragraph title, then as an item or note, and is plain text when none fits. The state kept
// between paragraphs decides the blank lines and whether text continues the element before it.
int WordImportMeta::importDocument() {
  if (!session) return rc::kReadFailed;
  if (DocInit(*session, documentPath) == 0) return refuse(session->failure);
  std::vector<std::string> header = readHeaderLines();
  const std::string* body = session->importText ? &session->importText->text : nullptr;
  // Blanks, control bytes and the ANSI no-break space 0xA0 do not count as text. This check comes
  // before importHeader, which would otherwise put in a sample header for a document with nothing
  // in it.
  const bool bodyHasText = body != nullptr && std::any_of(body->begin(), body->end(), [](char ch) {
                             const auto b = static_cast<unsigned char>(ch);
                             return b > 0x20 && b != 0xA0;
                           });
  if (header.empty() && !bodyHasText) {
    // Neither a header nor any text: the section would be the sample header alone.
    session->services.notices->notice(doc_message::kNothingToImport, {codepage::hostToUtf8(documentPath)},
                                      NoticeIcon::Warning);
    return refuse("the document holds no text that can be imported");
  }
  importHeader(std::move(header));

  int currentPart = 0;
  int lastParagraph = 0;
  int afterTitle = 0;
  int continuingText = 0;
  int previousWasNote = 0;
  bool firstLine = true;
  std::string t;
  int level = 0;
  while (readBodyLine(t, level) != 0) {
    ZEQLine& line = currentLine();
    line.setText(0, t, 0);
    line.reset();

    // A PART line is one line pair; a longer paragraph that begins so is text, and is
    // wrapped rather than cut.
    const bool partWord = (t.starts_with("PART ") || t.starts_with("PARTIE ")) && t.size() <= kLinePairMaxText;
    int partDigit = 0;
    if (partWord) {
      // "PART 1" has its blank at 4 and its digit at 5; "PARTIE 2" has them at 6 and 7. Without a
      // digit from 1 to 3 partDigit stays 0 and the line goes on to the other tests.
      const std::size_t blank = t.find(' ');
      const std::size_t d = t.find_first_not_of(' ', blank);
      if (d != std::string::npos && t[d] >= '1' && t[d] <= '3') partDigit = t[d] - '0';
    }
    const std::size_t firstNonBlank = t.find_first_not_of(' ');
    // The 1-based column of the first non-blank character, 0 for an empty or blank line; 0 keeps
    // such a line out of the item test.
    const int c = firstNonBlank == std::string::npos ? 0 : static_cast<int>(firstNonBlank) + 1;

    if (partDigit != 0) {
      currentPart = partDigit;
      // Paragraph numbering is followed anew within each part.
      lastParagraph = 0;
      insertBlankLines(2);
      french = t.starts_with("PARTIE ");
      sawFrenchPart_ = sawFrenchPart_ || french;
      line.setAttributes('@', std::string(t.size(), '_'), 0);
      addElement(element_code::kPartLine, 0, 1);
      continuingText = 0;
    } else if (line.isParagraphNumber(currentPart, &lastParagraph)) {
      emitParagraphTitle();
      afterTitle = 1;
      continuingText = 0;
      previousWasNote = 0;
    } else if (c > 0 && line.isItemOrNoteAt(c)) {
      emitItemOrNote(level, afterTitle, previousWasNote);
      afterTitle = 0;
      continuingText = 0;
    } else {
      // The blank line after a note is added here once; the text branch below adds its own only
      // when previousWasNote is 0, so the two never add up.
      if (previousWasNote != 0) {
        insertBlankLines(1);
        continuingText = 0;
      }
      if (level == kUncertaintyNoteLevel) {
        const int stop = columnStop(kStandardFormat, 1);
        line.setText(1, "SPEC NOTE: " + t, stop);
        // Nine underscores cover "SPEC NOTE" and leave out the colon.
        line.setAttributes('A', std::string(9, '_'), stop);
        addElement(element_code::kSecondTextLine, 2, 1);
        continuingText = 0;
      } else if (!t.empty()) {
        // Of two text paragraphs in a row, the first gets a blank line and opens an element, and
        // the second is appended to it. A title, item, note or empty paragraph between them ends
        // the run.
        const bool continuing = continuingText != 0;
        if (!continuing && previousWasNote == 0) insertBlankLines(1);
        emitTextParagraph(t, continuing);
        continuingText = 1;
      } else {
        // Empty paragraphs become blank lines, except one at the very start of the body.
        if (!firstLine) addElement(element_code::kBlankLine, 0, 1);
        continuingText = 0;
      }
      previousWasNote = 0;
      afterTitle = 0;
    }
    firstLine = false;
  }

  currentLine().setText(0, std::string(), 0);
  currentLine().reset();
  addElement(element_code::kTrailer, 0, 1);
  return 0;
}

// ---- The import in one call ----

SectionImport importDocumentAsSection(const std::string& path, std::string_view formatLine,
                                      const CDocConvert::Services& services, ProgressSink* progress) {
  // The builder takes over the session and closes it in its destructor, on the early returns as
  // well. On failure rc and reason are set and text stays empty.
  SectionImport result;
  auto session = std::make_unique<DocImportSession>(services);
  session->progress = progress;
  WordImportMeta builder(std::move(session), path);
  result.rc = builder.importDocument();
  if (result.rc != 0) {
    result.reason = builder.failureReason();
    return result;
  }
  result.sectionNumber = builder.getSectionNumber();

  ZEQEditExport writer(builder.elements);
  // Stays set once any part line began with "PARTIE ", whereas the builder's french follows the
  // latest part.
  writer.french = builder.sawFrenchPart();
  if (!writer.runWithList(0, 1) || !writer.output) {
    result.rc = rc::kReadFailed;
    result.reason = "its elements could not be written as section text";
    return result;
  }
  // The section text follows the format line directly, with nothing added between them, so
  // formatLine has to bring any line end it needs.
  result.text.assign(formatLine);
  result.text += joinEditorLines(*writer.output);
  return result;
}

}  // namespace zeq
