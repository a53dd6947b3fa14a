#pragma once
// Writing sections of an open project out as files: a native section file (".mas", the
// stored line-pair text) or a Word document (".rtf"). Every path stays inside the folder
// the user chose, whatever the project file says (see ZEQPIO::exportSectionToFile and
// ZEQPIO::exportSections in store/project_store.hpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_codes.hpp"
#include "store/char_format.hpp"
#include "store/header_layout.hpp"

namespace zeq {

// Target kinds of SectionExportOptions.
namespace exportkind {
inline constexpr std::int32_t kNative = 1;           // native file, generated name
inline constexpr std::int32_t kWord = 2;             // Word file (".rtf")
inline constexpr std::int32_t kNativeKeepName = 3;   // native file, the name the caller gives
inline constexpr std::int32_t kNativeGenerated = 4;  // native file, generated name
}  // namespace exportkind

// Filled by the caller; memory only (it holds a pointer).
struct SectionExportOptions {
  // The layout the RTF writer fits the header lines to; exportSections points it at each
  // section's own layout. Null: built-in layout 1.
  HeaderLayout* headerLayout = nullptr;
  std::int32_t reserved = 0;
  std::int32_t targetKind = 0;        // exportkind
  std::int32_t french = 0;            // non-zero: a structured section is turned into French text
  std::int32_t privacySelection = 0;  // 1, 2 or 3: the parse selection for structured sections
  std::int32_t mirrorMargins = 0;     // 1: mirrored margins in the RTF document
  std::int32_t selectionMode = 0;     // how the export command marked the sections; not read here
  std::int32_t selectionFlag = 0;     // not read here
  std::int32_t listNumbering = 0;     // 1: the RTF writer numbers with a Word list
  // The section's character format as the project gives it (face and size for the RTF
  // header); exportSectionToFile points it at each section's own. Null: none is known.
  const CharFormat* characterFormat = nullptr;
};

// One export run over the marked sections of a project (ZEQPIO::exportSections). The
// run stops at the first error and returns it, except for a file that exists already
// without `overwrite`: that section is skipped, the others are written, and the run
// returns -42 at its end so that the caller can ask and run again with `overwrite`.
struct SectionExportRun {
  int slot = 0;
  std::string folder;            // host path of the target folder, '/' at its end or not
  SectionExportOptions options;  // passed on for target kind 2 only
  int overwrite = 0;             // 1: existing files are replaced
  // Results:
  int sectionsWritten = 0;           // files written
  int externalsRemoved = 0;          // export files of external-file sections removed
  std::vector<std::string> written;  // the full path of each file written, in order
  // The path of the section the run stopped at, or on -42 the first existing file.
  std::string failedPath;
};

// The RTF document of one section's stored text. The store writes the file; the text
// layer's RTF writer makes its bytes (sectionRtfWriter, text/rtf_writer.hpp), handed in through the
// store's services, since the store cannot see the writers.
class SectionRtfWriter {
 public:
  virtual ~SectionRtfWriter() = default;
  // 0 and the document's bytes in `out` (CR LF after every line), or -54 when the text
  // holds no line to write.
  virtual int write(std::string_view text, bool french, const SectionExportOptions& options,
                    std::string& out) const = 0;
};

// The code of a path refused because project data would steer it out of the chosen
// folder, through a link, or into a name that is not plain: the file layer's open
// failure (-48), which it is to the caller.
inline constexpr int kExportPathRefused = files::kOpenFailed;
// The code of a target kind that is none of exportkind's, or of RTF in a program that
// brought no RTF writer.
inline constexpr int kUnknownTargetKind = -60;

}  // namespace zeq
