#pragma once
// Adding sections to a project, as the project list view does it: a master or document
// file (the add-files and import commands, a section file opened by itself), an external
// section or a batch file of them (command 32775), and a link to another project (command
// 32877). Each addition builds the 224-byte description (from the file and its header,
// or from the dialog's record), appends it under a transaction mark, auto-saves it when
// the project asks, and warns when the project nears its 4,096 sections. And the save of
// a scratch project's edited section back beside its file.
//
// The view's own state is not touched here: the functions take the project's slot (or
// the view, for its filler and columns) and the workspace; the scratch save asks its
// questions, in the texts of its strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/master_file_description.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ProjectDocumentController;
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class Workspace;
class SectionEditorPort;
class SectionPropertyDialogs;
struct ExternalSectionProperties;
struct LinkRecord;

// The header of a file that should have one could not be decoded.
inline constexpr int kHeaderNotDecoded = rc::kHeaderNotDecoded;
// The project cannot take sections: it was opened read-only or its header says so.
inline constexpr int kProjectReadOnly = rc::kOpenedReadOnly;

// Transaction kinds of the additions ("ADDZEQMaster", "ADDWordMstr", "ADDExtSectn": an
// external section and a project link).
inline constexpr std::uint16_t kAddMasterTransaction = 5;
inline constexpr std::uint16_t kAddDocumentTransaction = 6;
inline constexpr std::uint16_t kAddExternalTransaction = 7;

// A batch file's lines: a bad number (%1 the text, %2 the line) or page count (%1, %2)
// stops the batch; one separator (%1 the line) or none (%1) is only said.
inline constexpr int kBatchBadNumberString = 208;
inline constexpr int kBatchBadPageCountString = 209;
inline constexpr int kBatchNoPageCountString = 210;
inline constexpr int kBatchNoSeparatorString = 211;
// The code of a batch stopped at a line.
inline constexpr int kBatchStopped = -59;

// The scratch project's save: %1 the code (or "File already exists"), %2 the folder; the
// question whether to replace %1; the other name %1 the section was saved under.
inline constexpr int kSaveFailedString = 155;
inline constexpr int kReplaceExistingString = 176;
inline constexpr int kSavedUnderOtherNameString = 175;

// Message 207 (%1 the count) once a project holds more sections than this.
inline constexpr int kCapacityWarningString = 207;
inline constexpr int kCapacityWarningAbove = 3896;
inline constexpr int kProjectFullString = 213;

// The keep-layout values the callers pass: a section file opened by itself compares the
// header layout it found with the new entry's; the add-files and import commands do not.
inline constexpr int kCompareLayout = 0;
inline constexpr int kImportedDocument = 2;
inline constexpr int kAddedFile = 8;

// What an addition stored.
struct AddedSection {
  SectionHandle handle = SectionHandle::none();
  std::int32_t format = 0;  // the description's text format
};

// The description's fields from a file (sectionClassOf, setNumberFromHeaderText,
// setDescriptionDateText, setDescriptionBaseName, describeMasterFile) are the store's:
// store/master_file_description.hpp.

// Adds the file as a new section of the slot's project. With `buffer` the buffer is the
// section's native text (an imported document) and the path only names its origin.
// 0, or the code (after its messages): -40 for a file that is not there, -62 for a
// header that cannot be decoded, -11 for a project that cannot be written, -29 for a
// full project, or the store's or the auto-save's code. `added` names the new section
// whenever the store took it, also when its auto-save then failed.
int addMasterFileToProject(Workspace& workspace, int slot, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer = std::nullopt, AddedSection* added = nullptr);
int addMasterFileToProject(Workspace& workspace, CVantorqPView& view, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer = std::nullopt, AddedSection* added = nullptr);

// Commits the new section at once when the project auto-saves; 0, or the commit's code
// after "ZEQPView: Error auto-saving '<description>', rc=<code>.".
int autoSaveSection(Workspace& workspace, SectionHandle h, const std::string& description);

// Message 207 with the project's section count when it is above 3896; the count.
int warnWhenNearlyFull(Workspace& workspace, int slot);

// Before any addition: a project opened read-only, or whose header says so, is said and
// gets nothing. True when it may be written.
bool mayAddTo(Workspace& workspace, int slot);

// ---- External sections (command 32775) ----

// The command: the dialog on a record of initial values, then what it asks for.
int addExternalSections(Workspace& workspace, CVantorqPView& view, SectionPropertyDialogs& dialogs);
// What the dialog's record asks for, into the view's project: nothing in mode 0; the
// batch file's lines with the record's batch flag; else the one section. The sections are
// kind 3, text format 5, class 7; in modes 2 and 3 (without option B) the outside file
// gives the section's text, date, time and base name. Whenever a section was added the
// list and tree are refreshed once (keep scroll 1) and the capacity warned of. A batch
// that stopped (a bad number or page count, the file unread) or a line the full project
// refused is said with "Unable to add section"; lines skipped or without a page count
// are only said with their messages. 0, or the code.
int addExternalSectionsFrom(Workspace& workspace, CVantorqPView& view, const ExternalSectionProperties& record);

// ---- Links to other projects (command 32877) ----

// The command: the dialog on a record of the link defaults, then the link added.
int linkToProject(Workspace& workspace, CVantorqPView& view, SectionPropertyDialogs& dialogs);
// The link section (kind 4, text format 7, class 12) of the record: its stored path (the
// record's link path) is the section's stored text, which the opening of the project
// follows; with link type 2 the project file also gives the section's text. Link type 0
// is refused with "Project LinkType is Unknown!".
int addProjectLink(Workspace& workspace, CVantorqPView& view, const LinkRecord& record);

// ---- The scratch project ----

// The scratch project's one section: the file is added to the document's project, the
// view lists it (columns formatted, list and tree refilled), the project is marked clean,
// and its first section is opened for editing (run mode 0, the project's language).
// 0, or the code of the addition.
int addNewSection(Workspace& workspace, CVantorqPView& view, ProjectDocumentController& document,
                  const std::string& path, SectionEditorPort& editor);

// After an editing run of the scratch project's section: a section never saved anew only
// makes the project clean. Otherwise the edited text is exported beside the file it came
// from (an original not named ".mas" is first renamed over its ".bak"), the exported file
// takes the section's stamp as its time, and the project is clean again. A file of the
// export's name already there is replaced only when the user says so (by renaming the new
// file over it), else the text goes under a free "_n" name, which is said. A failed
// export is said (message 155) and leaves the document modified. 0, or the code.
int saveSectionAs(Workspace& workspace, int slot, ProjectDocumentController& document);

// Before the main frame closes the scratch project: while its edited text is in no file
// (the document is still modified), the user is asked whether to try the save again; No
// lets the project close with the changes lost, and asks nothing more.
void retryScratchSaveBeforeClose(Workspace& workspace, int slot, ProjectDocumentController& document);

}  // namespace zeq::ui
