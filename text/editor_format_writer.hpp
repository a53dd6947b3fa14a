#pragma once
// The editor-format writer: a section's structure list written back as line-pair text, the
// editor's own format. It is the last step of every rewrite (upper-cased titles,
// renumbering, import). Every line travels as a ZEQDataLinePair record; the output DEList
// holds one string per file line, either the control byte and the text, or the attribute
// control ('@' + level) and the marks. Strings may begin with byte 0.
//
// On the way the writer can rewrite header lines in place (widen the section number,
// upper-case a span, put a new title into a span) and upper-case the paragraph titles, as
// three RangeSpec records ask.
//
// Canonical text comes back byte for byte from a rewrite with cleared specs: CR LF line
// ends, no trailing blanks, header lines at control 0 with '@' attribute lines, text lines
// at the control byte their indentation gives, items with their number followed by blanks
// to five places, and attribute lines only where marks exist.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"

namespace zeq {

// A span of header lines and columns, or a flag and a text, for one rewrite. Kept in
// memory only; the text is held by value (no value: no text).
struct RangeSpec {
  std::int32_t reserved = 0;
  std::int32_t firstColumn = 0;  // 1-based
  std::int32_t firstLine = 0;    // 1-based physical header line; attribute lines count
  std::int32_t lastColumn = 0;
  std::int32_t lastLine = 0;
  // headerSpec: upper-case the span; titleSpec: upper-case every paragraph-title line.
  std::int32_t flag = 0;
  // numberSpec: the new section number; headerSpec: the replacement text for the span
  // (code page 437; a longer text is wrapped over the span's lines).
  std::optional<std::string> text;
};

// Every field 0, no text.
void clearRangeSpec(RangeSpec& spec);

class ZEQEditExport : public DocExportMetaEmission, public ANSI_OEM_Cnvrt {
 public:
  // Over a borrowed structure list (null: emitMetaList does nothing). The column format is
  // the list's: format 1 reads the alternate column stops.
  explicit ZEQEditExport(MyMetaList* list);
  ~ZEQEditExport() override;

  // The stored section's format line, as it stands in the text from its control byte 0 to
  // before its CR LF. When the header's first line is a format line, this is written in
  // its place byte for byte (readers trim trailing blanks, which a format line may hold).
  // False, and nothing kept, unless it begins with 0, 3 and holds no LF.
  bool setStoredFormatLine(std::string_view rawLine);

  // Writes one record, merging it into a paragraph title's lines when one is open. False
  // when it was swallowed by skipNextLine.
  bool writeLinePair(const ZEQDataLinePair& record);

  // The next-line hook: the next line of the current element, with the specs applied to
  // header and paragraph-title lines.
  bool nextLine();
  bool nextSplitLine() override { return nextLine(); }

  // ---- Emission callbacks ----
  void emitParagraph(int recordMode) override;
  void emitItem(int recordMode, int second) override;

  // ---- Framework callbacks ----
  void emitComposedLine(std::string& line, std::string& marks, ZEQDataLinePair* extra) override;
  int emitLine(std::string& line) override;
  void beginDocument() override;
  std::string closeHeader() override { return {}; }
  void formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) override;
  void setLayoutMode(int layoutMode) override { inTableLayout = layoutMode; }
  void beginElement(int code, int first) override;
  std::string convertChar(char c) override { return std::string(1, c); }
  void appendConverted(std::string& out, char c) override { out += c; }
  void appendConvertedText(std::string& out, std::string_view text) override { out += text; }
  // Bold and underline travel in the marks, so no markup enters the text.
  int changeAttributes(std::string& /*out*/, int /*oldAttr*/, int newAttr, int /*flush*/) override { return newAttr; }
  void pushAttributes(std::string& out, int attr) override;
  int popAttributes(std::string& out, int attr) override;
  int endMarkup(std::string& out, int code) override;
  void closeAttributes(std::string& line, int attr) override { changeAttributes(line, attr, 0, 0); }
  void paragraphTitleLine(std::string& /*out*/) override { skipNextLine = 1; }
  void afterItemNumber(std::string& out, int numberLength) override;
  void beginPartTitle(std::string& /*out*/) override { skipNextLine = 1; }
  void insertPageNumber(int pageNumber, std::string& out) override { out += std::to_string(pageNumber); }

  // The item being collected: its start record, number and first text line become one
  // line. Exists only while emitItem runs.
  std::unique_ptr<ZEQDataLinePair> currentItem;
  RangeSpec numberSpec;
  RangeSpec headerSpec;
  RangeSpec titleSpec;

  // What the number widening did over the lines of numberSpec's range: no value when it was
  // not asked for (no text, or no header line in range); a failure (BadNumber, NotWider,
  // NoRoom) as soon as one line with "SECTION" could not be widened, even if another was;
  // else Replaced when a line was widened; else NoSectionWord.
  std::optional<MetaData::SectionNumberResult> sectionNumberResult;

 private:
  void noteSectionNumber(MetaData::SectionNumberResult result);
  // Moves the merge position past one line of the title block and its attribute line.
  void skipMergeLine();
  bool mergeCurrentItem();
  void writeTitleLineContinuation();
  void mergeMarksBesideTitle(std::string_view marks);
  void placeLongMarks(ZEQDataLinePair& record, std::string marks) const;
  bool writeRecordLines(const ZEQDataLinePair& record);
  void keepTextLineAText(ZEQDataLinePair& record, bool firstLine) const;

  std::optional<std::string> storedFormatLine_;
  // A header line waiting for the emitLine that follows formatHeaderLine.
  std::optional<ZEQDataLinePair> pendingHeaderRecord_;
  std::optional<std::string> pendingRawLine_;
  std::optional<std::string> pendingRawMarks_;  // the attribute line after it
  // The marks of the line being written where they are longer than a record holds.
  std::optional<std::string> longMarks_;
  bool headerLineSeen_ = false;
  const DocMeta* lastTextElement_ = nullptr;  // the text element whose lines are being written
  int spanPiece_ = 0;                         // wrapped pieces of headerSpec's text handed out so far
  bool expectNumber_ = false;                 // in an item, before its number was composed
  int numberPadding_ = 0;                     // blanks afterItemNumber put before the first text line
};

// The rewrite in one call: builds the structure list of `storedText` (format 0, 1 or 2;
// French for "PARTIE"), writes it back with the given specs (cleared by default) and
// joins the lines, each followed by CR LF. A leading format line is kept byte for byte
// and counts as header line 1, as the stored text numbers its lines. Empty when the text
// is empty or cannot be read as a section. `sectionNumber`, when given, receives the
// writer's sectionNumberResult.
struct EditRewriteSpecs {
  RangeSpec numberSpec;
  RangeSpec headerSpec;
  RangeSpec titleSpec;
};
std::string rewriteSectionText(std::string_view storedText, int format, bool french, const EditRewriteSpecs& specs = {},
                               std::optional<MetaData::SectionNumberResult>* sectionNumber = nullptr);

// The writer's lines joined as the file holds them: each line followed by CR LF.
std::string joinEditorLines(const DEList& lines);

}  // namespace zeq
