/*
 * Reads one section element into a tree of parts and notes, then sends that tree out in one of
 * three forms: laid-out rows to a print sink, line records to an export sink, or start/text/end
 * events. Reading happens wholly in the constructor, which routes each child through
 * addChildElement and then adds up the reference counts, so the outputs work on a finished tree.
 * The formatted and line-form outputs take number, title and date from the caller, while the event
 * output uses the approval date read with the section. The helpers at the top build the header
 * text that the first two forms share.
 */
#include "model/section_content.hpp"

#include <algorithm>
#include <vector>

#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/model_trace.hpp"
#include "model/print_sinks.hpp"

namespace zeq {

namespace {

constexpr int kApprovalDateId = 32;
constexpr int kGeneralId = 33;
constexpr int kExecutionId = 35;
constexpr int kSpecNoteId = 40;
constexpr int kInfoSheetId = 44;

constexpr std::uint8_t kPlain = 0x10;
constexpr std::uint8_t kUnderlined = 0x80;
constexpr int kHeaderColumns = 72;

// Values of the format record, each written as value + 32.
constexpr std::uint8_t kFormatValues[43] = {1,  1,  22, 0,  22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72,
                                            72, 72, 72, 72, 72, 1,  1,  0,  1,  0,  1,  0,  3,  1};

// Relies on the part ids being consecutive, 33 to 35. addChildElement subtracts from the same base
// to get the part number, so a new id inside this range would shift the numbering.
bool isPart(int id) { return id >= kGeneralId && id <= kExecutionId; }
bool isNote(int id) { return id >= kSpecNoteId && id <= kInfoSheetId; }

std::vector<TextAtr> cellsOf(std::string_view text, std::uint8_t attribute) {
  std::vector<TextAtr> cells;
  cells.reserve(text.size());
  for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attribute});
  return cells;
}

// Writes `text` into `line` from 1-based `column`, never past the line's end; the
// characters that did not fit.
std::size_t placeAt(std::string& line, int column, std::string_view text) {
  const std::size_t from = static_cast<std::size_t>(std::max(column, 1) - 1);
  // A column past the end leaves the line untouched and reports the whole text as not placed. A
  // column below 1 has already been taken as 1.
  if (from >= line.size()) return text.size();
  const std::size_t fits = std::min(text.size(), line.size() - from);
  line.replace(from, fits, text.substr(0, fits));
  return text.size() - fits;
}

// Rows go straight to the sink as kind 0 and flagged as last line, bypassing the formatter.
// Padding takes the row's own attribute, so an underlined row stays underlined across the pads.
// Text longer than padTo is passed on uncut, and a padTo of 0 means no padding.
void handOver(PrintCallback& cb, std::string_view text, std::uint8_t attribute, std::size_t padTo) {
  std::vector<TextAtr> cells = cellsOf(text, attribute);
  while (cells.size() < padTo) cells.push_back({text_char::kPilcrowPad, attribute});
  cb(0, cells, 0, static_cast<int>(cells.size()), 1);
}

// The date the header shows: capped at the quarter-end in approval mode.
std::string_view cappedDate(std::string_view date) {
  // Plain text comparison orders dates correctly as long as they are written year first with fixed
  // widths: "2006-10-01" becomes "2006-09-30", while "2006-09-30" and earlier pass unchanged.
  return date.compare(SectCon::kApprovalCap) > 0 ? SectCon::kApprovalCap : date;
}

}  // namespace

std::array<std::string_view, 3> familyTitle(int language) {
  if (language == 1) return {"DEVIS DIRECTEUR", "TEXTES DE CHANTIER", "PLW ED. 1"};
  return {"MASTER GUIDE SPEC", "SPECIFICATION TEXTS", "ZEQ EDITION 1"};
}

const std::string& familyTitleText(int language) {
  // Built once on first use and kept for the life of the program, so callers may hold on to the
  // returned reference.
  static const std::array<std::string, 2> texts = [] {
    std::array<std::string, 2> out;
    for (int l = 0; l < 2; ++l)
      for (std::string_view line : familyTitle(l)) {
        if (!out[static_cast<std::size_t>(l)].empty()) out[static_cast<std::size_t>(l)] += ' ';
        out[static_cast<std::size_t>(l)] += line;
      }
    return out;
  }();
  return texts[language == 1 ? 1 : 0];
}

// The result is 8 characters whatever the input length. "042200" gives "04 22 00"; a short last
// pair is right-aligned, so "04220" gives "04 22  0"; missing pairs become blanks and characters
// after the sixth are dropped.
std::string pairSectionNumber(std::string_view number) {
  std::string out;
  for (std::size_t i = 0; i < 6; i += 2) {
    if (i > 0) out += ' ';
    const std::string_view pair = i < number.size() ? number.substr(i, 2) : std::string_view();
    out += std::string(2 - pair.size(), ' ') + std::string(pair);
  }
  return out;
}

std::string sectionIdText(int language, std::string_view number) {
  return std::string("A-") + (language == 1 ? "PLW" : "ZEQ") + std::string(number) + "++";
}

// --- building ---

SectCon::SectCon(TagSource& source, int tagId, int sectionElementId, int language)
    : Tag(source, tagId, nullptr, nullptr, DeferRead{}), citations_(language), level_(sectionLevel(sectionElementId)) {
  // Called from this constructor's body rather than the base's: during base construction a virtual
  // call would not reach SectCon::addChildElement, and the citations and statistics it fills would
  // not exist yet.
  readChildren(source);
  auto& blocks = stats_.blocks;
  // Adds the part and note blocks into block 0. This must run once and after reading, because it
  // accumulates in place and a second pass would count the section twice.
  for (std::size_t block = SectionStatistics::kPart1; block <= SectionStatistics::kNotes; ++block) {
    for (std::size_t r = 0; r < SectionStatistics::kRows; ++r) {
      for (std::size_t c = 0; c < SectionStatistics::kCounters; ++c) blocks[0][r][c] += blocks[block][r][c];
    }
  }
  for (const auto& row : blocks[SectionStatistics::kTotal]) {
    stats_.standardRefTotal += row[SectionStatistics::kStandardRefs];
    stats_.sectionRefTotal += row[SectionStatistics::kSectionRefs];
  }
}

SectCon::~SectCon() = default;

int SectCon::addChildElement(TagSource& source, int tagId) {
  if (tagId == kApprovalDateId) {
    // The date element is a local that is gone when this branch ends, so its text is copied before
    // trimming. The first text child decides: if it trims to nothing, approvalDate_ keeps its
    // previous value, which is null unless an earlier date was read. Returning 0 instead of 1 goes
    // with the element not being appended as a child.
    Tag date(source, tagId, this, nullptr);
    for (TagNode& node : date.childList()) {
      if (const Text* text = node.text()) {
        auto trimmed = std::make_unique<Text>(*text);
        trimmed->trim(true, false, true, ' ');
        if (!trimmed->getString().empty()) approvalDate_ = std::move(trimmed);
        break;
      }
    }
    return 0;
  }
  if (isPart(tagId)) {
    // Ids 33, 34 and 35 become parts 1, 2 and 3, and the same number picks the statistics block.
    const int part = tagId - kGeneralId + 1;
    auto element = std::make_unique<Part>(source, tagId, nullptr, start_, part, &citations_);
    // Taken before the move. Ownership passes to the child list, but the element itself stays at
    // its heap address, so the reference remains good for the counting that follows.
    Tag& added = *element;
    appendChild(std::move(element));
    addChildToBlock(stats_.blocks[static_cast<std::size_t>(part)], added);
    return 1;
  }
  if (isNote(tagId)) {
    auto note = std::make_unique<SpecNote>(source, tagId, nullptr, start_, 0, &citations_);
    note->setNoteKind(tagId - kSpecNoteId);
    Tag& added = *note;
    appendChild(std::move(note));
    addChildToBlock(stats_.blocks[SectionStatistics::kNotes], added);
    return 1;
  }
  // Built so that it is read past, but not counted.
  auto other = std::make_unique<Tag>(source, tagId, this, nullptr);
  appendChild(std::move(other));
  return 1;
}

// --- header ---

std::string SectCon::headerNumberText(std::string_view number, int& shift) {
  std::string shown = number.size() == 6 ? pairSectionNumber(number) : std::string(number);
  // Each character beyond 8 moves the header blocks one column left, up to 6. A paired "04 22 00"
  // gives 0, an 11-character number gives 3, and 14 or more give 6.
  shift = std::max(static_cast<int>(std::min<std::size_t>(shown.size(), kHeaderNumberLength)) - 8, 0);
  return shown;
}

void SectCon::writeFormatRecord(int language, std::string_view number, PrintCallback& cb) {
  std::string record(1, '\x03');
  // The table has 43 entries but 29 written values; the other 14 are zero and go out as blanks (0
  // + 32). With the leading byte, the language and the closing zero, the record is 46 bytes long.
  for (std::uint8_t value : kFormatValues) record.push_back(static_cast<char>(value + 32));
  record.push_back(static_cast<char>((language == 1 ? 1 : 0) + 32));
  record.push_back('\0');
  handOver(cb, record, kPlain, 0);
  handOver(cb, sectionIdText(language, number), kUnderlined, kHeaderColumns);
}

void SectCon::writeTitleHeader(int language, std::string_view number, std::string_view title, std::string_view date,
                               bool approvalMode, PrintCallback& cb) {
  int shift = 0;
  const std::string shown = headerNumberText(number, shift);
  std::array<std::string, 3> lines;
  const auto family = familyTitle(language);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].assign(kHeaderColumns, ' ');
    placeAt(lines[i], 1, family[i]);
  }

  // The title in pieces of whole words from column 27 - shift.
  const std::vector<TextAtr> source = cellsOf(title, kPlain);
  const int last = static_cast<int>(source.size()) - 1;
  int index = 0;
  // With shift 0 the title fills columns 27 to 54 and the right-hand block starts at 57. With the
  // largest shift, 6, it fills 21 to 42 and the block starts at 51, which still clears the longest
  // family line, 19 characters.
  const int titleColumn = 27 - shift;
  for (std::string& line : lines) {
    while (index <= last && source[static_cast<std::size_t>(index)].character == ' ') ++index;
    if (index > last) break;
    std::vector<TextAtr> piece(static_cast<std::size_t>(28 - shift), TextAtr{' ', kPlain});
    // Goes in as the last usable index of the piece and comes back as the last index filled,
    // negative when nothing fitted. It has to be set afresh for each line.
    int limit = 27 - shift;
    copyCellsToWidth(source, index, last, piece, 0, limit, 0);
    if (limit < 0) break;  // a word wider than the column is not split
    std::string text;
    for (int i = 0; i <= limit; ++i) text.push_back(static_cast<char>(piece[static_cast<std::size_t>(i)].character));
    placeAt(line, titleColumn, text);
  }
  while (index <= last && source[static_cast<std::size_t>(index)].character == ' ') ++index;
  if (index <= last) traceIndented(1, "   NOTE: section title does not fit in 3-line header, truncated.");

  // The right-hand block.
  const int right = 57 - shift;
  std::string sectionText = std::string("Section") + (number.size() == 5 ? "   " : " ") + shown;
  // Cutting the line to one short of the block's column makes the append start exactly there. An
  // 8-character number then ends at column 72 (57 + 16 - 1), and so does a 14-character one (51 +
  // 22 - 1); a fifteenth character is cut.
  lines[0].resize(static_cast<std::size_t>(right - 1), ' ');
  lines[0] += sectionText;
  if (lines[0].size() > static_cast<std::size_t>(kHeaderColumns)) {
    traceIndented(1, traceFormat("   NOTE: section number '%s' does not fit in the header, cut at column %d.",
                                 shown.c_str(), kHeaderColumns));
    lines[0].resize(static_cast<std::size_t>(kHeaderColumns));
  }
  lines[1].resize(static_cast<std::size_t>(right - 1), ' ');
  lines[1] += "Page  1";

  if (!date.empty()) {
    std::string_view placed;
    bool place = true;
    if (approvalMode) {
      // The cap is tested before the length, so a late date in an odd format, such as "2006-12",
      // still shows as the cap. An earlier odd one, such as "2006-05", is left out and traced.
      if (date.compare(kApprovalCap) > 0) {
        placed = kApprovalCap;
      } else if (date.size() == 10) {
        placed = date;
      } else {
        place = false;
        traceIndented(1, "   NOTE: section date format is non-standard,");
        traceIndented(1, traceFormat("         expected len %d, found len %d.", 10, static_cast<int>(date.size())));
      }
    } else {
      placed = date.substr(0, 10);
    }
    if (place) {
      lines[2].resize(static_cast<std::size_t>(right - 1), ' ');
      lines[2] += placed;
    }
  }

  handOver(cb, lines[0], kPlain, 0);
  handOver(cb, lines[1], kPlain, 0);
  // A placed 10-character date leaves this row at 66 characters with shift 0, so six pads carry
  // the underline to column 72.
  handOver(cb, lines[2], kUnderlined, kHeaderColumns);
}

int SectCon::exportHeaderLines(int language, std::string_view number, std::string_view title, std::string_view date,
                               ExportLineSink& sink) {
  auto send = [&](LineKind kind, std::string_view text) {
    LineInfo info;
    info.kind = static_cast<std::int32_t>(kind);
    return sink.line(&info, text, 1);
  };
  // The three family lines travel as one.
  const auto family = familyTitle(language);
  send(LineKind::HeaderProjectName,
       std::string(family[0]) + " " + std::string(family[1]) + " " + std::string(family[2]));
  send(LineKind::HeaderTitle, title);
  send(LineKind::HeaderNumber, "Section   " + std::string(number));
  int result = send(LineKind::HeaderPageNumber, "Page  1");
  // The date goes last and is capped without regard to approval mode, which this path is not told
  // about. With an empty date, the page line's result is returned.
  if (!date.empty()) result = send(LineKind::HeaderDate, cappedDate(date));
  return result;
}

// --- outputs ---

void SectCon::formatSection(int language, std::string_view number, std::string_view title, std::string_view date,
                            bool approvalMode, LineFormatter& formatter, PrintCallback& cb) {
  // Flushes pending text first: the header rows skip the formatter and would otherwise overtake
  // it, and that text should still be laid out under the old paragraph settings.
  formatter.endParagraph(cb);
  ParaDef& def = formatter.pushStandardParaDef();
  def.firstLineKind = 0;
  def.nextLineKind = 0;
  def.leftIndent = 0;
  def.firstRightIndent = 0;
  def.rightIndent = 0;
  writeFormatRecord(language, number, cb);
  writeTitleHeader(language, number, title, date, approvalMode, cb);
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    if (isPart(child->tagId())) {
      child->outputTo(language, formatter, cb);
    } else if (isNote(child->tagId())) {
      // Notes are subject to the privacy selection here, whereas parts are passed on without a
      // check at this level. Children of other kinds stay in the tree but are not output.
      if (!skipParagraphByPrivacy(child->privacyClass(), SkippedCount::SpecNotes))
        child->outputTo(language, formatter, cb);
    }
  }
  formatter.endParagraph(cb);
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

int SectCon::exportSection(int language, std::string_view number, std::string_view title, std::string_view date,
                           ExportLineSink* first, ExportLineSink* second) {
  ExportLineSink* sink = first != nullptr ? first : second;
  if (sink == nullptr) return 0;
  // The id line is for the first sink alone; when the second one stands in, its output begins with
  // the header lines.
  if (first != nullptr) {
    LineInfo info;
    info.kind = static_cast<std::int32_t>(LineKind::SectionTopLine);
    first->line(&info, sectionIdText(language, number), 1);
  }
  exportHeaderLines(language, number, title, date, *sink);
  // The qualified call runs the base class version without virtual dispatch.
  Tag::printText(language, first, second);
  return sink->line(nullptr, std::nullopt, 1);
}

// The number and date arguments are ignored. The date sent is the section's own, without the cap.
int SectCon::emitEvents(std::string_view, int, std::string_view, ExportEventSink& sink) {
  const auto none = std::nullopt;
  sink.event(1, tagId(), none, none);
  sink.event(1, kApprovalDateId, none, none);
  // A section without an approval date still sends the element's (empty) text.
  sink.event(3, 0, approvalDate_ ? std::string_view(approvalDate_->getString()) : std::string_view(), none);
  sink.event(2, kApprovalDateId, none, none);
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child != nullptr && (isPart(child->tagId()) || isNote(child->tagId()))) child->walkOwnEvents(sink, 0);
  }
  return sink.event(2, tagId(), none, none);
}

}  // namespace zeq
