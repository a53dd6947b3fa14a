#pragma once
// The one project store: up to 8 open projects in slots 1..8, reached by slot number
// and SectionHandle. Operations that can fail return a result code (store/result_codes.hpp).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/file.hpp"
#include "store/char_format.hpp"
#include "store/division_table.hpp"
#include "store/event_block.hpp"
#include "store/file_problems.hpp"
#include "store/format_line.hpp"
#include "store/header_data.hpp"
#include "store/project_header.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/section_handle.hpp"
#include "store/section_filter.hpp"
#include "store/section_record.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"
#include "store/write_failure.hpp"

namespace zeq {

class ZEQPIO;
struct OldImportReport;
struct SectionExportOptions;
struct SectionExportRun;
namespace oldproject {
struct ResChunk;
}

// A text the section editor saved and the store checked in, while no commit of the
// project holds it: its recovery file (store/editor_recoveries.hpp) stays until one does.
struct EditorSave {
  std::string path;     // the recovery file
  std::string project;  // its key
  std::string section;
  std::string text;  // what was checked in
};

struct ProjectSlot {
  std::uint8_t inUse = 0;
  std::uint8_t headerDirty = 0;  // the header must be written at the next commit
  std::uint8_t autoSave = 0;
  std::uint8_t writeAllowed = 0;  // commits go ahead although the header says read-only
  SectionHandle walkReturn = SectionHandle::none();
  std::uint16_t linkRefCount = 0;
  int openMode = 0;  // 1 read-only, 2 exclusive read-write, 3 shared
  std::unique_ptr<ProjectHeader> header;
  std::unique_ptr<DivisionTable> divisions;
  std::unique_ptr<EventBlockChain> events;
  std::uint32_t endOffset = 0;     // where the next record or block is appended
  std::uint32_t committedEnd = 0;  // end of the file at the last commit (or at the open)
  // Up to where the file is on the disk as the last commit (or the load) left it, which
  // that commit's sync saw to; 0 while it is not known. A journal cuts the file back to it.
  std::uint32_t durableEnd = 0;
  std::uint8_t scratch = 0;
  std::unique_ptr<files::File> file;
  files::File* archive = nullptr;  // sequential sink used instead of `file` when set
  std::string path;
  std::uint16_t editorCharSize = 0;  // 0 means 66
  // Run-time state beyond the record above:
  std::uint8_t partialLoad = 0;          // loaded with -63: divisions past the damage are unread
  std::uint8_t holdsWriterLock = 0;      // this slot is the project's one writer
  std::uint8_t journalLeft = 0;          // a failed commit could not roll back: the journal stays
  std::uint8_t journaled = 0;            // commits go through a journal beside the file
  std::uint8_t holdsCommitReadLock = 0;  // a reader while it reads the file's tables
  std::uint8_t appended = 0;             // bytes were appended since the last commit (or the open)
  std::uint8_t attachOnUse = 0;          // saved into a caller's archive: the file at `path` is
                                         // opened as the project's when it is next needed
  std::uint16_t damagedRecords = 0;      // entries whose records the load found cut short or broken
  // The file ends before its first division block does: whatever it held behind the
  // header is lost, and the load found an empty project. The slot holds it for reading
  // only, and nothing is ever written to it.
  std::uint8_t cutInFirstBlocks = 0;
  files::File* dryRun = nullptr;  // save-as: writes only move endOffset
  // Record headers found cut short whose magic is still in the file: cleared before the
  // first append, so that once the file grows past the cut no reader takes what follows
  // the cut for the rest of the record.
  std::vector<std::uint32_t> cutRecords;
  // Bytes below committedEnd that this session's appends wrote over (an unreferenced tail,
  // a cut record's magic), with what they held: a close without commit puts them back,
  // so that a command that fails leaves the file as it found it.
  struct Overwritten {
    std::uint64_t offset;
    std::vector<std::uint8_t> old;
  };
  std::vector<Overwritten> overwritten;
  // The file as this project last left it (at the open, or after its own last write):
  // before writing, the store makes sure that no other program changed it since, which
  // the locks cannot tell where they do not reach every program (a folder shared under
  // two views, a network file system whose clients keep their locks to themselves).
  files::FileIdentity fileSeen;
  std::uint8_t fileSeenKnown = 0;
  // Another program changed the file: nothing more is written to it, and the project's
  // changes stay in memory for a Save As.
  std::uint8_t changedElsewhere = 0;
  // The records this session appended since the last commit, by offset: the other
  // program may have written over them, and once it has changed the file they are read
  // from here.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> recordsSinceCommit;
  // Data files an editor still held when their check-in or discard ended; removed when
  // the slot is freed, as are the data files of sections still checked out.
  std::vector<std::string> heldDataFiles;
  // The editor's saves checked in since the last commit (store/editor_recoveries.hpp).
  std::vector<EditorSave> editorSaves;

  // Where reads and writes go: the dry run, else the file, else the archive.
  files::File* target() const { return dryRun ? dryRun : file ? file.get() : archive; }
  // Opened for reading only (mode 1, or mode 3 that fell back): never writes.
  bool readOnlyOpen() const { return openMode == 1; }

  // Frees slot n of the store as ZEQPIO::freeSlot does; with deleteScratch, the file of
  // a scratch project goes too (as at a close without saving).
  static void releaseAll(ZEQPIO& store, int n, bool deleteScratch);
};

class ZEQPIO {
 public:
  static constexpr int kSlots = 8;

  ZEQPIO();
  ~ZEQPIO();
  ZEQPIO(const ZEQPIO&) = delete;
  ZEQPIO& operator=(const ZEQPIO&) = delete;

  // The collaborators; null members keep the store's headless defaults.
  void setServices(const StoreServices& services);
  const StoreServices& services() const { return services_; }

  // ---- Slots ----
  // Slot n (1..8); the caller has checked n.
  ProjectSlot& slot(int n) { return slots_[n - 1]; }
  const ProjectSlot& slot(int n) const { return slots_[n - 1]; }
  // 0, or -33 for a number out of 1..8 or a slot not in use.
  int checkSlot(int n) const;
  // The first free slot, 0 when all 8 are in use.
  int findFreeSlot() const;
  // Frees everything the slot holds (closing its file, without writing) and resets it.
  void freeSlot(int n);

  // ---- Creating, opening, loading, saving and closing ----
  // A new project in a free slot with a default header. With a path and createFile the
  // file is created exclusively (-42 when it exists, -48 when it cannot be made);
  // without a path the project is a scratch file in the private temporary folder.
  int createProjectSlot(std::int32_t kind, int& outSlot, std::uint8_t language, std::uint8_t headerLayoutKind,
                        const std::string& path, bool createFile);
  // Opens an existing project file: mode 1 read-only, 2 the one writer (-11 and no slot
  // when the header says read-only; -48 when another writer holds it), 3 the writer when
  // free, else read-only with -11 and a slot. A hot journal is rolled back first.
  int openProjectFile(const std::string& path, int mode, int& outSlot);
  // Why the last openProjectFile, loadProjectTables or saveProjectAs failed (or, after a
  // load with warnings, what the load found), as it is said after the file's name ("is a
  // folder", "not a project file (it is empty)"); empty when it did not.
  const std::string& lastFileProblem() const { return problem_; }
  // The same as one value, for a message in the interface's language.
  FileProblem lastFileProblemKind() const { return problemKind_; }
  // The cause of the last write that failed: the file (the project's, its journal, a
  // data file; a save-as names its target) and the system's errno. Cleared when a commit,
  // a save-as, a create, an open, an add, a check-in or a check-out starts; an open for
  // writing that was refused, or fell back to reading, leaves its cause here too. The path
  // is empty while none failed.
  const WriteFailure& lastWriteFailure() const { return writeFailure_; }
  // What a message about an operation that failed with `code` names: the cause above
  // when the code is a write's (isWriteFailureCode) and one was recorded, else `path`
  // with no known errno.
  WriteFailure writeFailureFor(int code, const std::string& path) const {
    return failedWriting(code) ? writeFailure_ : WriteFailure{path, 0};
  }
  // Whether an operation that ended with `code` failed for a write: a write's code with a
  // cause recorded (the operations that read a file of their own give -48 as well).
  bool failedWriting(int code) const { return isWriteFailureCode(code) && !writeFailure_.path.empty(); }
  // Removes what processes that ended left of their work on this project and of their
  // check-outs (each name carries its maker's id and start, files::ownPrefix):
  // "NAME.tmp<pid>-<start>-<n>" beside it (a save-as or import cut short; in the whole
  // folder, for projects of any name, "*.spp.tmp<pid>-<start>-<n>"), and in the
  // private temporary folder "ZEQ<pid>-<start>-XXXXXX.spd" (a check-in cut short) and the
  // editing runs' index files "XKB<pid>-<start>-XXXXXX.spd" / ".spe", the latter two at
  // the first call of the process only. Files of live processes, files that someone holds
  // locked, and links stay.
  static void removeLeftoverTemporaries(const std::string& projectPath);
  // The same over a file object the caller made (tests, fuzzing): no locks, no journal.
  int openProjectOnFile(std::unique_ptr<files::File> file, const std::string& path, int mode, int& outSlot);
  // Header, event chain, division chain, checked-out sections reset, links rebuilt.
  // 0, -63 (some divisions dropped, records damaged, or the file cut short before the
  // end of its first division block: then held for reading only whatever the mode, the
  // writer's lock given up), or an error that frees the slot.
  int loadProjectTables(int slot);
  // Writes every section of the project into a new file and replaces the project by it
  // (the source is closed without commit). With an archive the file goes to it instead.
  int saveProjectAs(int slot, const std::string& path, int& outSlot, std::int32_t kind, files::File* archive);
  int commitAndReload(int slot);
  int closeProject(int slot);
  int closeProjectDiscarding(int slot);
  int closeAllProjects();
  // 0 unchanged, 1 header or event blocks changed, 2 sections or divisions changed.
  int getProjectChangeState(int slot) const;
  // Whether a section can be copied by a save-as.
  bool isSectionRecordReadable(SectionHandle h);

  // ---- Transactions and commits ----
  // Opens `kind` with `scope` when the record is on and nothing is open: 1 opened or
  // the record off, 0 another kind already open (it stays).
  int openTransaction(std::uint16_t kind, std::uint16_t scope = txscope::kSection);
  int closeTransactionSectionProperties(SectionHandle h);
  // The project may be written: opened for writing, and its header not read-only
  // unless the slot allows writing.
  bool isWritable(int slot) const;
  int commitSection(SectionHandle h, SectionHandle second);
  int commitSections(const SectionSortList& list, bool writeCounts);
  int commitSectionIfChanged(SectionHandle h);
  int commitProject(int slot);
  int commitProjectWithNotices(int slot);
  void markCommitted(int slot);
  // The journal that makes a commit atomic: NAME.spp-journal beside the project.
  static std::string journalPath(const std::string& projectPath);

  // ---- File layer ----
  // Reads 672 bytes at 0 (into `buffer` when given) and checks magic, trailer, length
  // and version: 0, -52, -53, -54, -31, -32.
  static int checkProjectHeader(files::File& file, std::array<std::uint8_t, ProjectHeader::kSize>* buffer);
  int readProjectHeader(int slot);
  int writeProjectHeader(int slot);
  // Appends one record; a leading format line of `text` goes into the record header
  // (and, when `format` is given, into it) instead of the text part.
  int writeSectionRecord(int slot, std::string_view name, std::string_view text, CharFormat* format);
  // Reads the record at the absolute file offset (see recordFileOffset). Any of the
  // outputs may be null; the text comes back as the format line's text followed by
  // the stored text. Offsets and lengths that reach past the end of the file give -54.
  int readSectionRecord(int slot, std::uint64_t offset, SectionRecordHeader* header, std::string* name,
                        std::string* text, CharFormat* format);
  int writeSectionEntry(SectionHandle h);
  int writeDivisionCount(SectionHandle h);
  int writeDivisionLink(SectionHandle h);
  int writeDivisionBlock(int slot, int division, bool append, bool force);
  int addEventBlock(int slot);
  int writeEventBlock(int slot, int n, bool append);

  // ---- Divisions and sections ----
  int addDivision(int slot);
  int addSectionRecord(int slot, const SectionDescription& description, const std::string* path,
                       SectionHandle& outHandle, const std::string* name, const CharFormat* format);
  int addSectionWithText(int slot, const SectionDescription& description, std::string_view text,
                         SectionHandle& outHandle, const std::string* name, const CharFormat* format);
  int storeSectionFile(SectionHandle h, const std::string* path, const std::string* name, const CharFormat* format);
  int storeSectionTextRecord(SectionHandle h, const std::string* path, std::string_view text, const std::string* name,
                             const CharFormat* format);

  // ---- Checking section texts out and in ----
  // The record at `offset` as text: kind 1 the format line followed by the structured
  // text laid out as line-pair text (`format`'s text switch; `flags` bit 1 public, bit 2
  // private selection), kind 2 the stored text without its format line, else format line
  // and stored text. `outSkip` receives the format line's length.
  int readSectionText(int slot, std::uint64_t offset, SectionRecordHeader* header, std::string* name,
                      std::string& outText, const CharFormat* format, int kind, int* outSkip, int flags);
  // The section's format with every setting it does not own taken from the project.
  void effectiveSectionFormat(CharFormat& out, int slot, SectionHandle h);
  // Checks the text out into a new data file in the private temporary folder.
  int extractSectionToTempFile(SectionHandle h, std::string& outPath, int editorFlag);
  // The bytes such a data file would hold, without making one or checking anything out,
  // and without a warning for a header that cannot be merged in.
  int checkOutText(SectionHandle h, std::string& out);
  // Writes the current text, format line first, into a new file at `path`.
  int writeSectionTextToFile(SectionHandle h, const std::string& path, const CharFormat& format);
  int loadSectionText(SectionHandle h, int styleFlag, int convert, int headerMerge, int stripFormat, int* outSkip,
                      int keepFormat);
  int readSectionRecordText(SectionHandle h, std::string& outName);
  // Loads without the format line, copies at most `capacity` bytes, releases.
  int readSectionTextInto(SectionHandle h, char* buffer, std::size_t& outLength, std::size_t capacity);
  int replaceSectionText(SectionHandle h, std::string text, SectionHandle& outHandle, int useProjectHeader);
  int checkInSectionText(SectionHandle h, SectionHandle& outHandle, int keep, int useProjectHeader);
  // Whether the data file of a section that is out holds other bytes than when the store
  // wrote it or last checked it in: 0 the same, 1 changed (also a memory text, a file
  // the store did not write, or one it cannot read); kBadSlot, kTextNotOut.
  int dataFileChanged(SectionHandle h);
  int discardSectionTempFile(SectionHandle h);
  int releaseSectionText(SectionHandle h);
  // The temporary section of a series print: its series file recorded as its data file,
  // its changed flag cleared, and at the end of its run its removal from the project (the
  // last entry of its division goes, the division's count written by the next commit;
  // any other entry is stamped so that no walk, list or export sees it). 0 or the code.
  static constexpr std::int32_t kTemporarySectionKind = 6;
  int setSectionTempFile(SectionHandle h, std::string path);
  void clearSectionChanged(SectionHandle h);
  int removeTemporarySection(SectionHandle h);
  int stampSectionEdited(SectionHandle h, std::int32_t newState);
  // Copies the section's current text into a new section of the project (a structured
  // master becomes a working line-pair section; `flags` bits 1 and 2 its public and
  // private selection).
  int storeSectionText(SectionHandle h, SectionHandle& outHandle, int flags, int styleFlag);
  // Rebuilds the header block of the section's memory text: the change record's project
  // titles (0x02, 0x40) and date (0x20) go in, laid out with the project's layout when
  // `useProjectHeader` is set. 1 done; 0 failed (warning 160 shown, text unchanged);
  // kHeaderLeftAlone, without a message, when the text holds no header block to replace
  // (HDRUtils::readBlockIsHeader): the text is unchanged.
  static constexpr int kHeaderLeftAlone = 2;
  int mergeProjectHeaderIntoSection(SectionHandle h, const HeaderData* change, const SectionDescription* description,
                                    HeaderLayout* outLayout, int useProjectHeader);
  // The same over a text held by the caller; a text without a header block to replace
  // gives warning 160 (code -78) and 0, or with `quietWithoutHeader` kHeaderLeftAlone.
  int mergeHeaderIntoText(SectionHandle h, const HeaderData* change, const SectionDescription& description,
                          std::string& text, HeaderLayout* outLayout, int useProjectHeader,
                          bool quietWithoutHeader = false);

  // ---- Section filter, marks and links ----
  // A caller's walk: clears the slot's return point first.
  SectionHandle findFirstSection(int slot, bool skipStamped, const SectionFilter& filter);
  SectionHandle findNextSection(SectionHandle h, bool skipStamped, const SectionFilter& filter);
  SectionHandle nextMatchingSection(SectionHandle h, bool skipStamped, std::int32_t type, std::int32_t state,
                                    std::uint8_t markMask);
  void rebuildSectionLinks(int slot);
  std::uint16_t getSectionBaseCode(SectionHandle h);
  std::uint16_t getSectionParentCode(SectionHandle h);
  int hasBaseLink(SectionHandle h);
  std::uint16_t getSectionLinkWord(SectionHandle h);
  int setSectionLinkWord(SectionHandle h, std::uint16_t word);
  void clearSectionLinkWords(int slot);
  int getLinkedProjectSlot(SectionHandle h);
  int setLinkedProjectSlot(SectionHandle h, int linkedSlot);
  int releaseLinkedProjects(int slot);
  void clearSectionMarks(int slot);
  int isSectionMarked(SectionHandle h);
  int markSection(SectionHandle h, int mode, bool force);
  int followSectionLink(SectionHandle h, bool follow, std::uint16_t* outPosition, bool useLinkWords);
  std::uint16_t resolveLinkTarget(SectionHandle h);
  int findLinkSource(SectionHandle h, SectionHandle& outHandle);
  // The edit date stamp on first edit / cleared again (see their definitions).
  int stampSectionDate(SectionHandle h);
  int clearSectionDate(SectionHandle h);
  std::time_t now() const;

  // ---- Entry accessors (the handle is trusted unless said otherwise) ----
  SectionEntry* getSectionRecord(SectionHandle h);
  // The file offset of the section's current record (its division block's offset plus
  // the entry's record offset, computed without wrapping); 0 when it has none.
  std::uint64_t recordFileOffset(SectionHandle h);
  DivisionSideTable& sideTable(SectionHandle h);
  // The section's text while the store holds it out (in memory or as a checked-out data
  // file); null when it is not out, and for a handle that names no loaded section.
  const SectionTextOut* getLoadedSectionText(SectionHandle h) const;
  SectionHandle findSectionByNumber(int slot, std::int32_t kind) const;
  int testSectionFlags(SectionHandle h, std::uint8_t mask);
  int testSectionOptionBits(SectionHandle h, std::uint8_t mask);
  void setSectionOptionBits(SectionHandle h, std::uint8_t bits, bool on);
  void setSectionEntryFlag(SectionHandle h, std::uint8_t bits, bool on);
  void setSectionParaFormat(SectionHandle h, const ParaFormatBlock& block);
  HeaderLayout* getSectionAuxBuffer(SectionHandle h);
  // A section text's header read with `layout` (kind 2 when its layout byte is above 1)
  // into the description: number and sub-numbers, date text and title (made ANSI).
  // `flag` is the header language. 1, or 0 when no header was found.
  int readSectionHeaderFromFile(int flag, const std::string& path, const HeaderLayout& layout, SectionDescription& d);
  int readSectionHeaderFromBuffer(int flag, std::string_view text, const HeaderLayout& layout, SectionDescription& d);
  CharFormat* getSectionFormatOverride(SectionHandle h);
  DateStamp* getSectionDateText(SectionHandle h);  // null for none
  std::uint16_t getSectionCopyLevel(SectionHandle h);
  int setSectionCopyLevel(SectionHandle h, std::uint16_t value);
  int isSectionNumberChanged(SectionHandle h);
  // The section's run options: read (null for none), store (the store owns them from
  // then on) and delete.
  EditorRunOptions* getSectionWordArray(SectionHandle h);
  void setSectionWordArray(SectionHandle h, std::unique_ptr<EditorRunOptions> options);
  void freeSectionWordArray(SectionHandle h);
  // True when the handle names a section place of a loaded division of a slot in use.
  // Handles that come from outside (an editor's topic) are checked with it before use.
  bool isLoadedSectionHandle(SectionHandle h) const;
  // The section's open document (not owned): read, set and clear. An invalid handle
  // reads null and changes nothing.
  SectionDocument* openSectionDocument(SectionHandle h) const;
  void setOpenSectionDocument(SectionHandle h, SectionDocument* document);
  void clearOpenSectionDocument(SectionHandle h) { setOpenSectionDocument(h, nullptr); }
  // Bytes from the section's record to the next later record of its division (or to
  // the next division block, or to the end of the file); see the definition.
  std::int64_t recordSpan(int slot, int division, int section, std::int64_t wanted, std::uint32_t* divisionOffset,
                          int* outSkip);
  // 0 when the stored entry equals the one in memory, else the 1-based position of the
  // first differing byte; a negative code when it cannot be read.
  int compareStoredSectionEntry(SectionHandle h);
  std::string formatSectionNumber(SectionHandle h);
  // Marks the section and its division changed, for the next commit.
  void markSectionChanged(SectionHandle h);

  // ---- Header layouts ----
  // out := the project header's layout record; 1 when the project's sections use it
  // (its custom-layout flag), else 0; -33 for a bad slot.
  int getProjectHeaderLayout(int slot, HeaderLayout* out) const;
  // out := the layout record of the section's entry; 1, or -33 for a handle to nothing.
  int getSectionHeaderLayout(SectionHandle h, HeaderLayout* out);
  // Brings the project's custom layout to the project's header layout kind, keeping the
  // other layout's geometry in its code; 1 converted (the header marked changed), 0
  // nothing to do, -33 for a bad slot.
  int convertProjectHeaderLayout(int slot);

  // ---- Project-wide section operations ----
  // Copies the marked sections of `sourceSlot` into `destSlot` (flags: bit 0 header
  // check, bit 1 format check, bit 2 copy the page layout instead of tracking copies).
  int copySectionsBetweenProjects(int destSlot, int sourceSlot, int& outCount, int flags);
  int copySectionInto(int destSlot, SectionHandle source, int flags, std::uint16_t copyLevel, SectionHandle& outHandle);
  // Pushes the project's default format (settings 0x04 justification, 0x08 width, 0x10
  // face, 0x20 size, 0x40 tabs) into the sections that do not set their own; memory only.
  int applyDefaultFormat(int slot, std::uint8_t settings);
  // Runs the section's stored text through the structured parser (without output) so the
  // parser's header, statistics and summaries describe it.
  int refreshSectionFormat(SectionHandle h, int styleFlag);
  std::string sectionFileBaseName(SectionHandle h);
  // Deletes the section's export file from `folder`; `name` (in: a chosen name or empty)
  // receives the full path in every case.
  int removeSectionExportFile(SectionHandle h, std::string& name, const std::string& folder, int french, int fileKind);

  // ---- Export to files (store/section_export.hpp) ----
  // Writes the section into `folder` (options null: a native file). `name`: a name wish
  // on entry (target kind 3, external-file sections); the full path written on 0, the
  // existing file's on -42. With uniqueNames, a name already in usedNames gets "_1",
  // "_2", ... before its extension and the name used is added. -48 for a path the project
  // data would steer outside the folder or through a link (a warning names the section
  // and the path); -60, with a warning, for options whose target kind is not 1 to 4.
  int exportSectionToFile(SectionHandle h, std::string& name, const std::string& folder, SectionExportOptions* options,
                          bool uniqueNames, std::vector<std::string>* usedNames);
  // Exports the marked sections of run.slot; see SectionExportRun. A target kind that is
  // not 1 to 4 is refused (-60, with a warning) before anything is written.
  int exportSections(SectionExportRun& run);

  // The project's default format as a 48-byte short format line; -33 for a bad slot.
  int getProjectDefaultFormatText(int slot, std::array<std::uint8_t, FormatLine::kShortTextLength>& out);

  // ---- Old-generation import (store/old_project_import.hpp) ----
  // Imports the ".prj" at prjPath and the ".res" beside it into `slot` (created, empty).
  // 0; -12 when a title was cut or a number was out of range (the project is kept, all
  // else imported); else -13, -40, -54 or a code of readWholeFile, and the slot is freed.
  int importOldProject(int slot, const std::string& prjPath, OldImportReport* report = nullptr);
  // Reads and splits the ".res"; with `layout`, its page format is written into it.
  // 0, -13 for a bad chunk, or a code of readWholeFile.
  int readResPageFormat(const std::string& resPath, HeaderLayout* layout);
  // Every chunk of a ".res" buffer; false at the first unknown tag or cut-off chunk.
  static bool splitResChunks(const std::uint8_t* buffer, std::size_t length, std::vector<oldproject::ResChunk>& table);
  // Adds the sections a ".prj" buffer lists, looking their files up in their stored
  // folders (under prjFolder) and then in prjFolder itself; each takes `layout`. 0 or -12.
  int importPrjEntries(int slot, const std::string& prjFolder, const std::uint8_t* buffer, std::size_t length,
                       const HeaderLayout& layout, OldImportReport* report = nullptr);
  // The project's layout := `layout` (keeping the stored packed code of the other layout
  // kind), its custom-layout byte := flag, the header marked changed; nothing when the
  // project already has that custom layout. 0, or -33.
  int setProjectHeaderLayout(int slot, const HeaderLayout& layout, int flag);

  // ---- Project settings (store/project_settings.cpp) ----
  // 1 when the project's flags set word (values word, default format's flag byte, list-
  // of-contents option byte) has any bit of `mask`, 0 when not, -33 for a bad slot.
  int testProjectFlagsSet(int slot, std::uint16_t mask) const;
  int testProjectFlagsValues(int slot, std::uint16_t mask) const;
  int testDefaultFormatFlags(int slot, std::uint8_t mask) const;
  int testLOCOptions(int slot, std::uint8_t mask) const;
  // A page width that differs from the project's (bit 15 set aside) replaces the whole
  // word, is pushed into the sections (applyDefaultFormat 8) and marks the project
  // changed: 1; 0 when it is the same; -33.
  int setProjectDocWidth(int slot, std::uint16_t width);
  // The custom-layout byte cleared, the project marked changed when it was set: 1 when it
  // was, 0 when not; -33.
  int clearProjectLayoutStored(int slot);
  // The list-of-contents number suffix := at most three characters of `text`, the other
  // bytes cleared; the project is marked changed only when the number changes (both read
  // as integers). 1 changed, 0 the same number, -33.
  int setLOCNumberSuffix(int slot, std::string_view text);

 private:
  // An in-place rewrite; during a commit it is gathered instead. `block`: a header, event
  // or division block, whose failed write frees the slot.
  int writeAt(int slot, std::uint64_t offset, std::span<const std::uint8_t> bytes, bool block);
  int appendBytes(int slot, std::span<const std::uint8_t> bytes);
  int prepareAppend(int slot, std::size_t size);
  // After a write to the slot's own file failed part-way: the file is cut back to
  // `length` when the write made it longer.
  void cutBackAfterFailedWrite(int slot, std::uint64_t length);
  // The file as the last commit (or the open) left it again: what was appended since is
  // cut off and what the appends wrote over below the committed end goes back. Nothing
  // for a project opened for reading, or one whose journal still waits to be rolled back.
  void restoreCommittedFile(int slot);
  // A project whose commit failed beyond repair leaves the store, its file as the last
  // commit left it.
  void freeSlotAfterFailedCommit(int slot);
  // Takes the file's identity as it is now, as this project left it; nothing once
  // another program has changed it.
  void rememberFile(int slot);
  // Before a write to the project's own file: 0 when the file is still as this project
  // left it, else -65 (and for good: the slot writes nothing more to it). A file that
  // was replaced under its name, or removed, counts as changed.
  int checkFileUnchanged(int slot);
  // The bytes of a record this session appended at `offset` before another program
  // changed the file, or null.
  const std::vector<std::uint8_t>* recordKeptInMemory(int slot, std::uint64_t offset) const;
  // Appends the first event block and the first division block to a project that has
  // neither yet, so that every file a commit leaves holds them: a shorter file is known
  // to be cut short. Nothing for a project loaded damaged.
  int addFirstBlocks(int slot);
  // The first writes to a file that holds nothing yet: the first event block and the
  // first division block behind the room of the header, then the header, whose last
  // bytes are the magic. So a file that shows itself as a project holds its first blocks
  // even when its writer was killed while starting it. On failure the file is emptied
  // again and the project holds no blocks.
  int startNewFile(int slot);
  int fileLength(int slot, std::uint64_t& out);
  // The slot's target, once the file an archive save-as wrote is attached.
  files::File* fileFor(int slot);
  // During a section commit: writes the header's version byte 2 when the project has more
  // than 16 divisions and the header on the file still says less (commit.cpp). `raised`
  // tells whether it was written.
  int raiseVersionByteIfBehind(int slot, bool& raised);
  int attachSavedFile(int slot);
  // The tables after the header, read in one pass through one buffer (project_file_io.cpp).
  class TableScan;
  // The event chain, the division chain, and where appends go: 0, or an error that has
  // freed the slot; `divisions` gets 0 or the code that stopped the division chain (the
  // divisions before it are loaded).
  int loadTables(int slot, int& divisions);
  int loadEventBlocks(int slot, TableScan& scan);
  // The division blocks and the header of every record their entries point to.
  int loadDivisionBlocks(int slot, TableScan& scan);
  // After the tables are read: where appends go (behind everything the project
  // references) and which entries' records are damaged.
  int settleAppendPoint(int slot, bool partial, const TableScan& scan);
  // A reader's wait for a finished commit: 0 with the shared commit lock held.
  int waitForCommittedState(files::File& file, const std::string& path, FileProblem* problem);
  // Save-as: the writer lock of the file about to be replaced (none when there is no file).
  int lockReplacedProject(const std::string& path, std::unique_ptr<files::File>& out);

  // A commit's in-place writes are gathered here (instead of reaching the file) and then
  // written through the journal.
  struct PendingWrite {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
    bool block;  // a header, event or division block: its failure frees the slot
  };
  int runCommit(int slot, std::vector<PendingWrite>& writes);
  // Before a project is read: rolls back a hot journal, sets an invalid one aside.
  int recoverJournal(const std::string& projectPath, files::File& file);
  int recoverJournalAsReader(const std::string& projectPath);
  int copySectionsForSaveAs(int source, int target, bool dryRun);
  void sendStatus(int stringId);
  int dataFileText(SectionHandle h, const CharFormat& effective, std::string& out,
                   std::unique_ptr<HeaderLayout>* outMerged, bool quiet = false);
  friend class GatherScope;

  std::array<ProjectSlot, kSlots> slots_;
  StoreServices services_;
  struct Defaults;
  std::unique_ptr<Defaults> defaults_;
  std::vector<PendingWrite>* gather_ = nullptr;
  // Sets both forms of the last problem; none clears them.
  void setProblem(FileProblem problem);
  std::string problem_;
  FileProblem problemKind_ = FileProblem::none;
  // Records the cause of a failed write and returns `code`, for the failing ways out.
  int noteWriteFailure(const std::string& path, int error, int code) {
    writeFailure_ = {path, error};
    return code;
  }
  void clearWriteFailure() { writeFailure_ = {}; }
  WriteFailure writeFailure_;
};

// The process-wide store, owned by the application context (store/app_context.hpp).
ZEQPIO& projectStore();

// Whether a run over many sections of `slot` stops after a section's step gave `rc`:
// the project left the store, or its file takes no more writes (a write failed, another
// program changed the file, the file is held read-only). Any other failure is that
// section's own, and the run goes on.
bool runOverSectionsStops(const ZEQPIO& store, int slot, int rc);

// The format merge used when a record is stored: the record's format `stored` is
// merged into the entry's copy, starting from `previous` when given.
void mergeSectionFormat(CharFormat& entryFormat, const CharFormat* previous, const CharFormat& stored);

}  // namespace zeq

namespace zeq {
// Sort comparator over two SectionHandle values of the process-wide store, for qsort:
// the case-insensitive order of their formatted numbers.
int compareSectionNumbers(const void* a, const void* b);
}  // namespace zeq
