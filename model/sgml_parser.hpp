#pragma once
// The structured master parser: the one object through which the rest of the program
// reads structured masters. It owns the tokenizer, the formatter with its attribute stack,
// the attribute string pool, the sink state and the tag chart; it turns the tokenizer's
// tokens into tag ids, translates character entities into code page 437 and drives either
// the full parse (major elements handed to their processors, output through a print sink)
// or the header-only parse that stops at the first section element.
//
// Whoever needs a parser creates one (the application context, the tests); one parse runs
// at a time. The results of the last parse (header, statistics, selection) stay readable
// until the next OpenFile or OpenBuffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/line_layout.hpp"
#include "model/print_sinks.hpp"
#include "model/section_header.hpp"
#include "model/section_statistics.hpp"
#include "model/sgml_tokenizer.hpp"
#include "model/standards_summaries.hpp"
#include "model/string_pool.hpp"
#include "model/tag_chart.hpp"
#include "model/tag_source.hpp"
#include "model/text_cells.hpp"

namespace zeq {

// Result codes of the parse entries beside the file codes (-40 no such file, -48 cannot
// be opened).
// The parser is not in the mode the call needs (OpenFile or OpenBuffer first).
inline constexpr int kParserWrongMode = -81;
// The tokenizer could not open the input.
inline constexpr int kParserInputFailed = -82;

// The caller's selection for ParseAndCopyText: 31 words, copied in at the start. Word 0
// selects (0 every element, 1 only private ones, 2 only public ones); words 3, 8, 13 and
// 18 count what the selection left out; the others are carried unchanged.
struct ParseSelection {
  static constexpr std::size_t kWords = 31;
  static constexpr std::size_t kSelection = 0;
  static constexpr std::size_t kSkippedParagraphs = 3;
  static constexpr std::size_t kSkippedSubParagraphs = 8;
  static constexpr std::size_t kSkippedSpecNotes = 13;
  static constexpr std::size_t kSkippedInlineElements = 18;

  std::array<std::int32_t, kWords> words{};

  std::int32_t& selection() { return words[kSelection]; }
  std::int32_t selection() const { return words[kSelection]; }
  std::int32_t& skippedParagraphs() { return words[kSkippedParagraphs]; }
  std::int32_t& skippedSubParagraphs() { return words[kSkippedSubParagraphs]; }
  std::int32_t& skippedSpecNotes() { return words[kSkippedSpecNotes]; }
  std::int32_t& skippedInlineElements() { return words[kSkippedInlineElements]; }
};

// Where a streaming parse hands its laid-out line-pair text: each top-level element's
// text (a section's, as a rule) in one call as soon as it is finished, in order; their
// concatenation is what ParseAndCopyText gives.
class ParseTextSink {
 public:
  virtual ~ParseTextSink() = default;
  // 0, or a negative code that ends the parse with it.
  virtual int write(std::string_view bytes) = 0;
};

// One slot of the section selection: kind 0 selects one number, kind 1 an inclusive
// range in byte order. Numbers hold at most 7 characters; unused slots are blank.
struct SectionNumberRange {
  static constexpr std::size_t kNumberLength = 7;
  std::int32_t kind = 0;
  std::string low = std::string(kNumberLength, ' ');
  std::string high = std::string(kNumberLength, ' ');
};

// The id of a tag name: its first 8 characters, blank-padded and upper-cased, matched
// against whole 8-character cells of the tag-name table, the first match winning. A name
// not in the table is traced and gets 0. `empty` tells whether the element never has
// content (it is in the empty-element list).
int lookupTagId(std::string_view name, bool& empty);

// The code page 437 byte of a character entity name (its first 6 characters, compared
// with case; the first entry of a name wins), or -1 when the table has no such name.
int lookupCharacterEntity(std::string_view name);

// One line of the title list a diagnostic run writes for each section content: the number
// with its blanks removed, "NEW:" for an approval date in the third quarter of 2006 (four
// blanks otherwise), the date and the title, ending in a newline.
std::string formatTitleListLine(std::string_view number, std::string_view date, std::string_view title);

// Whether a streaming parse keeps the citation summaries of all its sections for its
// caller, or lets each section's go once the section is done (for a caller that reads
// none of them, so that what the parse holds does not grow with the master).
enum class CitationSummaries { Kept, Dropped };

class SGMLParser final : public TagSource {
 public:
  static constexpr int kRangeSlots = 10;
  // APRVLDT is looked for within the first characters of the input only.
  static constexpr std::size_t kApprovalSearchLimit = 640;

  SGMLParser();
  ~SGMLParser() override;
  SGMLParser(const SGMLParser&) = delete;
  SGMLParser& operator=(const SGMLParser&) = delete;

  // ---- Entry points ----
  // File mode on `path`: the tokenizer is reset and given the path, the input folder
  // becomes the path's drive and folder, the header and statistics are cleared.
  void OpenFile(const std::string& path);
  // Buffer mode on `text`, read in place: it is neither copied nor changed, and must
  // outlive the parses of it. The header and statistics are cleared. With the path of
  // the file the text was read from, file entities are read as for that file; without
  // one, none are.
  void OpenBuffer(InPlaceBuffer text, std::string sourcePath = {});

  // The header-only parse of the file from `startOffset` (taken modulo 65,536) on, in
  // file mode only, with the tag chart off. 0; -40 or -48 when the file cannot be opened,
  // -53 when it is larger than a master may be (openError() says so);
  // kParserWrongMode outside file mode; kParserInputFailed when no input level opens.
  int ParseFileHeader(std::int64_t startOffset);
  // Why the last ParseFileHeader could not open its file, when the reason is more than
  // its code; empty otherwise.
  const std::string& openError() const { return openError_; }
  // The same over the buffer, in buffer mode only.
  int ParseBufferHeader();

  // The full parse of the buffer into line-pair text (mode 0, the buffer sink appending to
  // `output`) or the Word dump (any other mode). `outputLength`, when given, is set to 0
  // first and to the bytes written at the end. The caller's selection is copied in and
  // the skip counters (words 3, 8, 13, 18) are handed back to it. In buffer mode only
  // (kParserWrongMode otherwise); mode 0 with a buffer size of 0 does nothing and gives 0.
  int ParseAndCopyText(int language, int mode, int approvalFlag, std::string* output, std::size_t* outputLength,
                       std::size_t bufferSize, ParseSelection& selection);
  // The full parse into line-pair text as ParseAndCopyText mode 0 gives it, handed to
  // `sink` an element at a time instead of kept: only the element being laid out is in
  // memory. In file mode the file is read in blocks; in buffer mode the buffer in place.
  // Either is read from byte `startOffset` on. With no sink nothing is laid out, and only
  // the header, statistics and summaries are kept (ParseAndCopyText with no output). The
  // selection as for ParseAndCopyText. 0; in file mode -40, -48 or -53 when the file
  // cannot be opened (openError() says why) and the read error's code when reading
  // failed part-way; kParserWrongMode in neither mode; kParserInputFailed when no input
  // level opens; the sink's code when a write failed (the parse stops there). With
  // `summaries` Dropped the summaries are empty after the parse.
  int ParseAndWriteText(int language, int approvalFlag, ParseTextSink* sink, ParseSelection& selection,
                        std::uint64_t startOffset = 0, CitationSummaries summaries = CitationSummaries::Kept);
  // The variant with the search sink: every section content, nothing written anywhere but
  // the search line sink's records. In buffer mode only.
  int ParseAndSearchForText(int language, int approvalFlag, ParseSelection& selection);

  // ---- Steps of the parses ----
  // Every parse starts here: no section ranges, no title list, the formatter and the
  // attribute stack reset, no buffer for the sink, the text store and pool emptied, no
  // token pushed back and no empty element pending.
  void resetParse();
  // The full parse over the open input: the major elements go to their processors with
  // `sink`; `events` receives the end-of-section events of the export sink 'u'. 0.
  int parseDocument(int language, bool dump, int approvalFlag, PrintCallback& sink, ExportEventSink* events = nullptr);
  // Reads up to the first section element and fills the header from it. 0.
  int parseHeaderOnly();

  // Appends `source` to `target` with its character entity references replaced by their
  // bytes ('?' and a warning for an unknown name): the number of bytes appended.
  int translateEntities(std::string_view source, std::string& target);

  // Whether a section number is in the slots in use (blanks removed; kind 0 exact, kind 1
  // a range after A-E and G are mapped to 51-56); 0 with no slot in use.
  int isSectionSelected(std::string_view number) const;
  // Sets the next free slot (kind 0 or 1; numbers cut to 7 characters with a trace): 0,
  // or -1 when all ten are in use.
  int addSectionRange(int kind, std::string_view low, std::string_view high);
  int sectionRangeCount() const { return rangeCount_; }
  const std::array<SectionNumberRange, kRangeSlots>& sectionRanges() const { return ranges_; }

  // The quarter-end date of an approval date, by the approval calendar; with an index of 0
  // or more the calendar's line is traced at column 2 + 4 * index. 1 when the result is
  // on or after 2006-09-30, else 0.
  static int approvalText(std::string& result, std::string_view date, int index);

  // ---- TagSource ----
  int nextTag(bool& start, int& tagId) override;
  void ungetTag() override { pushback_ = true; }
  void clearPendingText() override;
  ParseTextStore& textStore() override { return store_; }
  const StringPool& stringPool() const override { return pool_; }
  StringPool& stringPool() { return pool_; }
  LineFormatter& formatter() override { return formatter_; }
  AttributeStack& attributeStack() override { return attributes_; }
  int inputLevel() const override { return tokenizer_.level(); }
  // False only while parseDocument runs a parse that can show none of the layouts made
  // for output: no section selected, no dump, the trace closed and no skip counted.
  bool layoutWanted() const override { return layoutWanted_; }

  // ---- Results and owned parts ----
  SGMLSectionHeader& header() { return header_; }
  const SGMLSectionHeader& header() const { return header_; }
  const std::string& inputFolder() const { return inputFolder_; }
  SectionStatistics& statistics() { return statistics_; }
  // What the last section content cited; emptied by every OpenFile and OpenBuffer.
  SRSummary& standardsSummary() { return standards_; }
  SRSummary& englishReferences() { return englishReferences_; }
  SRSummary& frenchReferences() { return frenchReferences_; }
  const SRSummary& standardsSummary() const { return standards_; }
  const SRSummary& englishReferences() const { return englishReferences_; }
  const SRSummary& frenchReferences() const { return frenchReferences_; }
  const SectionStatistics& statistics() const { return statistics_; }
  ParseSelection& selection() { return selection_; }
  const ParseSelection& selection() const { return selection_; }
  bool fileMode() const { return fileMode_; }
  bool bufferMode() const { return bufferMode_; }
  bool pushedBack() const { return pushback_; }

  TagServr& tokenizer() { return tokenizer_; }
  TagChart& tagChart() { return chart_; }
  SinkOutput& sinkOutput() { return sinkOutput_; }

  // The title list of a diagnostic run: a caller-owned text that each section content
  // appends its line to. Null (the default, and after every parse reset): none.
  void setTitleList(std::string* list) { titleList_ = list; }
  std::string* titleList() const { return titleList_; }

 private:
  void emptySummaries() {
    standards_.empty();
    englishReferences_.empty();
    frenchReferences_.empty();
  }
  enum class EmptyState { None, EndOwed, ExplicitEndMayFollow };

  int openHeaderParse();
  int openParseInput(std::uint64_t startOffset);
  int runSelectionParse(int language, int mode, int approvalFlag, std::string* output, PrintCallback& sink,
                        ParseSelection& selection, ParseTextSink* textSink = nullptr, std::uint64_t startOffset = 0);
  // Hands what the sink buffer holds to the streaming parse's text sink and empties it:
  // false once a write has failed.
  bool flushText();
  void boundHeader();

  SGMLSectionHeader header_;
  std::string inputFolder_;
  std::string openError_;
  SectionStatistics statistics_;
  SRSummary standards_;
  SRSummary englishReferences_;
  SRSummary frenchReferences_;
  ParseSelection selection_;
  int rangeCount_ = 0;
  std::array<SectionNumberRange, kRangeSlots> ranges_;
  bool pushback_ = false;
  bool layoutWanted_ = true;
  bool dropSummaries_ = false;  // each section's citations are let go once it is done
  bool fileMode_ = false;
  bool bufferMode_ = false;
  std::string* titleList_ = nullptr;

  TagServr tokenizer_;
  AttributeStack attributes_;
  LineFormatter formatter_;
  StringPool pool_;
  TagChart chart_;
  SinkOutput sinkOutput_;
  ParseTextStore store_;

  // The last token (for a pushback) and the empty-element state.
  bool lastStart_ = false;
  int lastId_ = 0;
  int lastResult_ = 0;
  EmptyState emptyState_ = EmptyState::None;
  std::string emptyName_;
  int emptyId_ = 0;

  // The streaming parse's sink, and the laid-out text not yet handed to it.
  ParseTextSink* textSink_ = nullptr;
  std::string pendingOutput_;
  int textSinkRc_ = 0;

  PrintNULL printNull_;
  PrintBuffer printBuffer_{sinkOutput_};
  PrintWordDump printWordDump_;
  PrintSearch4Text printSearch_;
};

}  // namespace zeq
