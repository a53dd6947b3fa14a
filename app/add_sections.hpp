#pragma once
// Adding a master or document file to a project as a new section, as the project list
// view does it for the add-files and import commands and for a section file opened by
// itself: the 224-byte description built from the file and its header, the store's
// append under a transaction mark, the auto-save that follows, and the warning when the
// project nears its 4,096 sections.
//
// The view's own state is not touched here: the functions take the project's slot (or
// the view, for its filler and columns) and the services the view works with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
class UserNotices;
class ProjectDocumentController;
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class SectionEditorPort;

// The header of a file that should have one could not be decoded.
inline constexpr int kHeaderNotDecoded = -62;
// The project cannot take sections: it was opened read-only or its header says so.
inline constexpr int kProjectReadOnly = rc::kOpenedReadOnly;

// Transaction kinds of the additions ("ADDZEQMaster", "ADDWordMstr").
inline constexpr std::uint16_t kAddMasterTransaction = 5;
inline constexpr std::uint16_t kAddDocumentTransaction = 6;

// Message 207 (%1 the count) once a project holds more sections than this.
inline constexpr int kCapacityWarningString = 207;
inline constexpr int kCapacityWarningAbove = 3896;
inline constexpr int kProjectFullString = 213;

// The keep-layout values the callers pass: a section file opened by itself compares the
// header layout it found with the new entry's; the add-files and import commands do not.
inline constexpr int kCompareLayout = 0;
inline constexpr int kImportedDocument = 2;
inline constexpr int kAddedFile = 8;

struct AddSectionServices {
  ZEQPIO* store = nullptr;                   // required
  TransactionRecord* transactions = nullptr; // required
  UserNotices* notices = nullptr;            // required
};

// What an addition stored.
struct AddedSection {
  SectionHandle handle = SectionHandle::none();
  std::int32_t format = 0;  // the description's text format
};

// The description's section class: 0 for ".mas" and ".sgm" in any case, else 3.
std::int32_t sectionClassOf(std::string_view path);

// The number and sub-numbers of a header's number text into the description: a text
// of fewer than six characters, or in neither the plain ("123456") nor the spaced
// ("12 34 56") form, is a short number of at most five characters; a point behind the
// number brings the first sub-number, and the second stands at characters 13-14 of the
// spaced form, behind a first of two digits and a point. Only characters that are there
// and are digits are read.
void setNumberFromHeaderText(SectionDescription& d, std::string_view text);

// Adds the file as a new section of the slot's project. With `buffer` the buffer is the
// section's native text (an imported document) and the path only names its origin.
// 0, or the code (after its messages): -40 for a file that is not there, -62 for a
// header that cannot be decoded, -11 for a project that cannot be written, -29 for a
// full project, or the store's or the auto-save's code. `added` names the new section
// whenever the store took it, also when its auto-save then failed.
int addMasterFileToProject(const AddSectionServices& services, int slot, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer = std::nullopt, AddedSection* added = nullptr);
int addMasterFileToProject(const AddSectionServices& services, CVantorqPView& view, const std::string& path,
                           int keepLayout, std::optional<std::string_view> buffer = std::nullopt,
                           AddedSection* added = nullptr);

// Commits the new section at once when the project auto-saves; 0, or the commit's code
// after "ZEQPView: Error auto-saving '<description>', rc=<code>.".
int autoSaveSection(const AddSectionServices& services, SectionHandle h, const std::string& description);

// Message 207 with the project's section count when it is above 3896; the count.
int warnWhenNearlyFull(const AddSectionServices& services, int slot);

// The scratch project's one section: the file is added to the document's project, the
// view lists it (columns formatted, list and tree refilled), the project is marked clean,
// and its first section is opened for editing (run mode 0, the project's language).
// 0, or the code of the addition.
int addNewSection(const AddSectionServices& services, CVantorqPView& view, ProjectDocumentController& document,
                  const std::string& path, SectionEditorPort& editor);

}  // namespace zeq::ui
