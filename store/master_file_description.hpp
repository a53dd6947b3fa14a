#pragma once
// A master or document file described as a new section, as Add Master Files describes it:
// the class from the file's extension, the time of its last change, and from its header
// (read for the project's language with built-in layout 1) the number, the date text,
// the title and the text format, then the file's base name. The project view's add walk
// and `zeqtool project add` describe files through this one road.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/section_entry.hpp"

namespace zeq {

class HDRUtils;

namespace rc {
inline constexpr int kHeaderNotDecoded = -62;  // a file that should have a header has none the reader finds
}  // namespace rc

// The description's section class: 0 for ".mas" and ".sgm" in any case, else 3.
std::int32_t sectionClassOf(std::string_view path);

// The number and sub-numbers of a header's number text into the description: a text
// of fewer than six characters, or in neither the plain ("123456") nor the spaced
// ("12 34 56") form, is a short number of at most five characters; a point behind the
// number brings the first sub-number, and the second stands at characters 13-14 of the
// spaced form, behind a first of two digits and a point. Only characters that are there
// and are digits are read.
void setNumberFromHeaderText(SectionDescription& d, std::string_view text);
// The description's other bounded texts: the date text at 64 (15 characters and a zero)
// and the file base name at 160, the file's name without folder and extension (47 and a
// zero). The title (79) has its setter on the description.
void setDescriptionDateText(SectionDescription& d, std::string_view text);
void setDescriptionBaseName(SectionDescription& d, const std::string& path);

// Fills `d` for the file at `path` (with `buffer`, the buffer is the section's native
// text and the path only names its origin), its header read for `language` (0 English,
// else French) into `h`, which the caller may read afterwards (the layout it fitted).
// Kind 0; a file whose header is not loaded (an RTF or plain text) gets text format 8 and
// no number, date text or title. 0, or rc::kNoSuchFile (not there), rc::kOpenFailed (a
// folder, a FIFO, a device), rc::kHeaderNotDecoded (a native text without a header the
// reader finds).
int describeMasterFile(const std::string& path, int language, std::optional<std::string_view> buffer, HDRUtils& h,
                       SectionDescription& d);

}  // namespace zeq
