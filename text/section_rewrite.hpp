#pragma once
// The steps that every rewrite of a whole section shares (upper-cased titles,
// renumbering): the loaded text, the header spans of the section's layout in the text's
// own line numbers, the write-back through the editor-format writer, and the check-in
// inside a transaction of the rewrite's kind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/lines.hpp"
#include "store/hdr_utils.hpp"
#include "store/section_handle.hpp"
#include "text/editor_format_writer.hpp"

namespace zeq {

class ZEQPIO;
class MyMetaList;

namespace rewrite {

// The section's text as loadSectionText left it in memory; null when it is not.
const std::string* loadedText(ZEQPIO& store, SectionHandle h);

// The column format of a stored text: the alternate format when its format line holds
// the alternate column stops, else the standard one.
int columnFormatOf(std::string_view text);

// A section counts as French when its entry's flag byte has bits 0x80 and 0x01 set.
bool isFrenchSection(ZEQPIO& store, SectionHandle h);

// The native header of `text` read with the section's own layout. False when no header
// was found.
bool readSectionHeader(ZEQPIO& store, SectionHandle h, std::string_view text, HDRUtils& header);

// The area of layout item `item` (1-based) of the section's layout, placed on the lines of
// the header that `header` read: the item's first header line becomes the physical line
// of that header text line in the text (the format line, the lines before the header and
// attribute lines all count, as the writer counts them). Flag and text are left clear.
RangeSpec headerItemSpan(ZEQPIO& store, SectionHandle h, const HDRUtils& header, int item);

// The section written back with the given specs, the stored format line kept byte for
// byte and written once (it heads the header element the list was built with). Empty
// when the text gives no element list. `sectionNumber` receives the writer's result of
// the number widening.
struct WrittenSection {
  bool built = false;
  files::Lines lines;
  std::optional<MetaData::SectionNumberResult> sectionNumber;
};
WrittenSection writeBack(MyMetaList& list, std::string_view storedText, bool french, const EditRewriteSpecs& specs);

// The element list of a loaded text (no line skipped) held by its builder.
struct BuiltList {
  std::unique_ptr<DocExportMeta> builder;
  MyMetaList* list() const { return builder ? builder->elements : nullptr; }
};
BuiltList buildList(std::string_view text, bool french);

// The written lines joined with no header room, so the format line among them comes out
// exactly once. 0 or the code of joinHeaderAndLines.
int joinWritten(const files::Lines& lines, std::string& out);

// The check-in of a rewritten text and what follows it, for a rewrite of kind
// `transactionKind`:
// - a transaction of that kind is opened when none is open, and only that one is
//   finished again; an enclosing transaction of any kind is left alone;
// - on success the French flag is copied to the new entry (with `traceFlagChange`, only
//   when it differs there, after the trace hook is told "setFlagVal"), and the section
//   is committed when the project saves automatically; a failed commit is shown as
//   `autoSaveMessage` followed by "rc=<code>.", one that could not write by the file
//   and the system's reason (said by the message's first word, "PRJFuncs"); either way
//   its code is kept in `commitCode`;
// - a failed check-in drops the new text (the section stays as it was); -29 shows
//   message 213;
// - the section links are rebuilt in every case (while the project is in the store).
struct CheckInResult {
  int code = 0;
  SectionHandle newHandle = SectionHandle::none();
  int commitCode = 0;  // the failed auto-save commit's code, else 0
};
CheckInResult checkInRewritten(ZEQPIO& store, SectionHandle h, std::string text, bool french,
                               std::uint16_t transactionKind, const char* autoSaveMessage, bool traceFlagChange);

}  // namespace rewrite
}  // namespace zeq
