#pragma once
// A word-processor document (RTF, or a Word or Write file that a converter module turns
// into RTF) made into the line-pair text of a new section: its page header becomes the
// section header, its paragraphs PART lines, paragraph titles, items, notes and text.
//
// DocImportSession reads the document once and hands out its header lines (from the RTF
// header group) and its body paragraphs (from the plain text, levelled by the paragraph
// parser). WordImportMeta turns them into the elements of a structure list in the
// standard column format, and importDocumentAsSection writes that list back as section
// text behind the project's format line.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "text/doc_convert.hpp"
#include "text/paragraph_parser.hpp"
#include "text/rtf_header_parser.hpp"
#include "text/rtf_text_extractor.hpp"
#include "text/structure_list.hpp"

namespace zeq {

class UserNotices;

// The converted document and the parsers over it, for one import.
class DocImportSession {
 public:
  // Header lines taken from the RTF header group, at most.
  static constexpr int kHeaderLineSlots = 8;

  explicit DocImportSession(const CDocConvert::Services& services);
  DocImportSession(const DocImportSession&) = delete;
  DocImportSession& operator=(const DocImportSession&) = delete;

  std::optional<ImportText> importText;  // the document's plain text, once read
  std::unique_ptr<CDocConvert> converter;
  std::unique_ptr<RTFParse> rtfParser;        // made on the first header request
  std::unique_ptr<PARParse> paragraphParser;  // made on the first body request
  int headerLinesDelivered = 0;
  int headerLineLimit = 0;  // 0 to 8
  int bodyParagraphsDelivered = 0;
  int numberedFlag = 0;
  std::unique_ptr<ParagraphBlock> block;
  std::string failure;  // why DocInit gave 0

  CDocConvert::Services services;
  // Where the converter's progress goes while it reads the document; null: nowhere.
  ProgressSink* progress = nullptr;
};

// 1 when the first run of digits in the file name (no folder, no extension) is exactly
// five digits long and begins with 00 or 01: a master-numbered document, whose plain
// numbered lines are paragraph headings.
int numberedFlagFromPath(std::string_view path);

// Detects and reads the document (converting it once, the whole RTF kept) and extracts
// its plain text. 1 when the document was read; 0 when it could not be (the user was told
// why), for a plain text file and for a document of no bytes; session.failure says why.
int DocInit(DocImportSession& session, const std::string& path);
// The next header line without trailing blanks, at most `room` bytes of it; fullLength
// receives its whole length. The bytes copied (0 for an empty header paragraph), or -1
// when no line is left. Lines come in order up to the last one with text (text behind
// the header's last paragraph mark included), and only from RTF (types 1, 4, 10 and 11).
int DocHdr(DocImportSession& session, int room, std::string& destination, int& fullLength);
// The next body paragraph without its tab characters, at most `room` bytes of it;
// fullLength receives its length without tabs, level its level byte (0-11, or 15 for
// the note behind an item of uncertain level). The bytes copied, or -1 at the end.
int DocBody(DocImportSession& session, int room, std::string& destination, int& fullLength, int& level);
// Drops the converted document, the parsers, the block and the text.
void DocClose(DocImportSession& session);

// "A-ZEQ" + number + "++": the first line of a generated section header.
std::string sectionIdLine(std::string_view sectionNumber);
// The four lines of the header used when a document gives none.
std::array<std::string, 4> sampleHeaderLines();

// Builds the structure list of an imported document (always the standard column format).
class WordImportMeta : public DocExportMeta, public ANSI_OEM_Cnvrt {
 public:
  // Body paragraphs longer than this are cut (with a warning).
  static constexpr int kBodyLineRoom = 4096;
  // Text paragraphs longer than a line-pair line are wrapped at this width.
  static constexpr int kLongTextWidth = 72;

  WordImportMeta(std::unique_ptr<DocImportSession> session, std::string documentPath);
  ~WordImportMeta() override;

  // The element list of the whole document, ending in the trailer. 0, or rc::kReadFailed
  // (-53) when the document could not be converted or holds no text at all (neither a
  // header line nor a body paragraph): the user was warned, failureReason() says why,
  // and the list holds only the trailer, which is no section.
  int importDocument();
  // The header element (and sectionNumber) from the document's header lines.
  void importHeader();
  // The document's header lines (at most kHeaderLines, OEM, cut to the header width);
  // empty when it has none.
  std::vector<std::string> readHeaderLines();
  // The header element from these lines, the sample header when there are none.
  void importHeader(std::vector<std::string> lines);
  const std::string& failureReason() const { return failure_; }
  // The next body paragraph, at most kBodyLineRoom bytes, in the OEM code page; 1, or 0
  // at the end.
  int readBodyLine(std::string& destination, int& level);
  void emitParagraphTitle();
  void emitItemOrNote(int level, int afterTitle, int& previousWasNote);
  // n blank-line elements; the current line stays as it was.
  void insertBlankLines(int n);
  std::string getSectionNumber() const { return sectionNumber; }
  // A PART line read "PARTIE": the text is French.
  bool sawFrenchPart() const { return sawFrenchPart_; }

  std::string sectionNumber;
  std::string documentPath;
  std::unique_ptr<DocImportSession> session;

 private:
  void emitTextParagraph(const std::string& text, bool continuing);
  int refuse(std::string reason);
  bool sawFrenchPart_ = false;
  std::string failure_;
};

// The section a document import gives.
struct SectionImport {
  int rc = 0;                 // 0, or rc::kReadFailed: nothing to store
  std::string reason;         // with rc::kReadFailed: why, for the user
  std::string text;           // the format line, then the section's line-pair text
  std::string sectionNumber;  // as found in the header, blanks included
};

// Imports the document at `path` as a new section's text behind `formatLine` (the
// project's 48-byte format line with its CR LF, or empty for none). Messages go to the
// services' notices, the reading's progress to `progress` when given.
SectionImport importDocumentAsSection(const std::string& path, std::string_view formatLine,
                                      const CDocConvert::Services& services, ProgressSink* progress = nullptr);

}  // namespace zeq
