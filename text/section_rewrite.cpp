/*
 * Turns a section's stored text into an element list, the list back into lines, and the joined
 * lines into a new section entry. buildList makes the list that writeBack takes, joinWritten makes
 * one string of the written lines, and checkInRewritten puts such a string into the store. The
 * header functions work on the text and the section's layout instead, and give spans in physical
 * line numbers. Nothing is kept here between calls: the state is in the store and in the objects
 * the caller passes.
 */
#include "text/section_rewrite.hpp"

#include <algorithm>
#include <climits>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/transactions.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::rewrite {

namespace {
constexpr std::uint8_t kFrenchFlag = charflag::kTextSwitch;
constexpr int kDivisionsFullMessage = 213;
// Where the format line keeps its column stops (biased by 32).
constexpr std::size_t kFirstStopAt = 6;
constexpr int kStopBias = 32;
}  // namespace

const std::string* loadedText(ZEQPIO& store, SectionHandle h) {
  // Sections count from 1 and the table from 0, so a handle with section 0 must not come here.
  const SectionTextOut& out = store.sideTable(h).text[h.section() - 1];
  return out.inMemory() ? &out.text() : nullptr;
}

int columnFormatOf(std::string_view text) {
  // The length covers the last stop the loop reads, at kFirstStopAt + kColumnLevels - 1.
  if (text.size() < kFirstStopAt + kColumnLevels || text[0] != '\0' || text[1] != '\x03') return kStandardFormat;
  for (int level = 1; level <= kColumnLevels; ++level) {
    // A byte of 42 means column 10; the unsigned cast keeps bytes from 0x80 up from turning
    // negative.
    const int stop = static_cast<unsigned char>(text[kFirstStopAt + static_cast<std::size_t>(level - 1)]) - kStopBias;
    if (stop != columnStop(kAlternateFormat, level)) return kStandardFormat;
  }
  return kAlternateFormat;
}

bool isFrenchSection(ZEQPIO& store, SectionHandle h) { return store.getSectionRecord(h)->isFrench(); }

bool readSectionHeader(ZEQPIO& store, SectionHandle h, std::string_view text, HDRUtils& header) {
  const HeaderLayout& layout = store.getSectionRecord(h)->layout;
  header.headerLanguage = isFrenchSection(store, h) ? 1 : 0;
  header.layoutNumber = layout.kind();
  header.resetHeaderGrid();
  header.buildHeaderGrid(&layout);
  std::int32_t kind = formatkind::kOther;
  if (header.checkBuffer(text, kind) != 1 || kind != formatkind::kNative) return false;
  return header.loadHeader(nullptr, text, kind) == 1 && header.loaded == 1;
}

RangeSpec headerItemSpan(ZEQPIO& store, SectionHandle h, const HDRUtils& header, int item) {
  RangeSpec span;
  // Each early return below gives this cleared span: for an item number out of range, an item with
  // code 0 or no first line, or lines in reverse order.
  clearRangeSpec(span);
  const HeaderLayout& layout = store.getSectionRecord(h)->layout;
  if (item < 1 || item > HeaderLayout::kMaxItems) return span;
  const HeaderLayoutItem& it = layout.item[static_cast<std::size_t>(item - 1)];
  if (it.code == 0 || it.firstLine == 0 || it.lastLine < it.firstLine) return span;
  // Header text line k stands on the physical line after line k - 1 and the attribute
  // line that line k - 1 may carry.
  auto physical = [&](int k) {
    int line = header.parse.firstHeaderLine;
    for (int i = 1; i < k; ++i) {
      ++line;
      if (i <= kHeaderLines && header.lineTable.line[static_cast<std::size_t>(i - 1)].hasAttributes) ++line;
    }
    return line;
  };
  span.firstColumn = it.firstColumn;
  span.lastColumn = it.lastColumn;
  span.firstLine = physical(it.firstLine);
  span.lastLine = physical(it.lastLine);
  return span;
}

BuiltList buildList(std::string_view text, bool french) {
  BuiltList built;
  // setRange takes the length as an int, so a longer text is refused rather than cut by the cast.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return built;
  built.builder = std::make_unique<DocExportMeta>(columnFormatOf(text));
  built.builder->french = french;
  built.builder->setRange(text.data(), static_cast<int>(text.size()));
  // An empty list can exist even when collectElements gives 0; dropping the builder frees it and
  // makes list() null.
  if (built.builder->collectElements(0) == 0 || built.builder->elements == nullptr) built.builder.reset();
  return built;
}

WrittenSection writeBack(MyMetaList& list, std::string_view storedText, bool french, const EditRewriteSpecs& specs) {
  WrittenSection written;
  ZEQEditExport writer(&list);
  writer.french = french;
  if (storedText.size() >= 2 && storedText[0] == '\0' && storedText[1] == '\x03') {
    std::string_view raw = storedText.substr(0, storedText.find('\n'));
    // In a text with CRLF line ends the cut at LF leaves the CR, which is no part of the format
    // line.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    writer.setStoredFormatLine(raw);
  }
  clearRangeSpec(writer.numberSpec);
  clearRangeSpec(writer.headerSpec);
  clearRangeSpec(writer.titleSpec);
  writer.numberSpec = specs.numberSpec;
  writer.headerSpec = specs.headerSpec;
  writer.titleSpec = specs.titleSpec;
  // A run that gives no lines counts as failed too, so built stays false.
  if (!writer.runWithList(0, 1) || !writer.output || writer.output->empty()) return written;
  written.built = true;
  written.sectionNumber = writer.sectionNumberResult;
  written.lines.assign(writer.output->lines().begin(), writer.output->lines().end());
  return written;
}

int joinWritten(const files::Lines& lines, std::string& out) {
  std::size_t room = 0;
  return files::joinHeaderAndLines(out, room, lines);
}

// A result with code 0 and a commitCode other than 0 means that the new text is in the store but
// its automatic save failed. autoSaveMessage must not be null.
CheckInResult checkInRewritten(ZEQPIO& store, SectionHandle h, std::string text, bool french,
                               std::uint16_t transactionKind, const char* autoSaveMessage, bool traceFlagChange) {
  CheckInResult result;
  const StoreServices& services = store.services();
  // Inside a transaction someone else opened, that one goes on and is theirs to finish.
  TransactionMark mark(store, *services.transactions, transactionKind);

  result.code = store.replaceSectionText(h, std::move(text), result.newHandle, 0);
  if (result.code == 0) {
    SectionEntry& entry = *store.getSectionRecord(result.newHandle);
    const bool differs = ((entry.format.flags & kFrenchFlag) != 0) != french;
    if (!traceFlagChange) {
      store.setSectionEntryFlag(result.newHandle, kFrenchFlag, french);
    } else if (differs) {
      traceCall(2, "setFlagVal");
      store.setSectionEntryFlag(result.newHandle, kFrenchFlag, french);
    }
  }
  // Reached on failure as well, and before the automatic save starts.
  mark.close();

  if (result.code != 0) {
    // The new text took the loaded one's place; dropping it leaves the section as stored.
    if (store.getLoadedSectionText(h)) store.releaseSectionText(h);
    // Any other code is only returned, without a notice.
    if (result.code == rc::kDivisionsFull) services.notices->notice(kDivisionsFullMessage, {}, NoticeIcon::Warning);
  } else if (store.slot(h.slot()).autoSave) {
    // The old entry changed as well (stamped, given its successor): both go in one commit.
    const std::string path = store.slot(h.slot()).path;
    const std::string number = codepage::cp437ToUtf8(store.formatSectionNumber(result.newHandle));
    // A code of 0 passes both branches, a failed write takes this one, and any other code the
    // next.
    if (const int rc = store.commitSection(result.newHandle, h); rc != 0 && store.failedWriting(rc)) {
      result.commitCode = rc;
      // Who tells is the message's own first word ("ZEQPView: ...").
      const std::string_view message(autoSaveMessage);
      // "ZEQPView: text" gives "ZEQPView"; a message without a colon is taken whole.
      warnWriteFailure(*services.notices, write_msg::kAutoSaveSection,
                       {std::string(message.substr(0, message.find(':'))), number}, store.writeFailureFor(rc, path),
                       rc);
    } else if (rc != 0) {
      result.commitCode = rc;
      services.notices->warning(std::string(autoSaveMessage) + "rc=" + std::to_string(rc) + ".", {},
                                NoticeIcon::Warning);
    }
  }
  // The slot comes from h, since newHandle need not name a section after a failed check-in.
  store.rebuildSectionLinks(h.slot());
  return result;
}

}  // namespace zeq::rewrite
