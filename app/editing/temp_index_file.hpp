#pragma once
// The index file of an editing run: one line that names the section, the editor, the
// run mode, the language and where the section's text lies. The opening writes it in the
// private temporary folder and hands its path to the section document, which reads it
// back; the external section editor reads the same file.
//
// The line: "%8.8X %1.1d %2.2d %2.2d %s %s %s %d %s" and CR LF: the handle, slot,
// division, section, editor word, run-mode word, "ENG" or "FRN", the data length and the
// data path. For Word the length is the text's length and the path field a run token
// (RunTextTokens) under which the loaded text is found; for the other editors the length
// is 0 and the field a path without blanks.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/editing/run_modes.hpp"
#include "store/folder_layout.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class UserNotices;
namespace files {
class File;
}
}  // namespace zeq

namespace zeq::ui {

// The opening's code for an index file that could not be written.
inline constexpr int kIndexFileFailed = -28;
// The longest data path a line carries.
inline constexpr std::size_t kMaxDataPath = 261;
// Index files begin with it; the check-out's data files ("ZEQ...") share their folder.
inline constexpr std::string_view kIndexFilePrefix = file_extensions::kTemporaryIndexPrefix;
// The numbered index files of run mode 13: "XKBExec1", "XKBExec2", ...
inline constexpr std::string_view kExecFileStem = "XKBExec";
// What the section document shows for a line it cannot decode.
inline constexpr std::string_view kIndexDecodeFailure = "ZEQDoc: Unable to decode temporary index file name.";

// ".spe" with a French interface, ".spd" with an English one, whatever the section's
// language.
std::string_view tempIndexExtension(int interfaceLanguage);

// What one line says, as the opening writes it.
struct TempIndexLine {
  SectionHandle handle;
  int editorKind = kExternalEditor;
  int runMode = kRunEdit;
  int languageFlag = 0;  // 0 "ENG", else "FRN"
  std::int32_t dataLength = 0;
  std::string dataPath;
};

// The line with its CR LF, as written.
std::string formatTempIndexLine(const TempIndexLine& line);

// Why the line could not be read back, or empty when it can: an editor or run mode out of
// the table, an empty data path, one longer than kMaxDataPath, or one holding a blank or
// a control byte.
std::string unreadableLineReason(const TempIndexLine& line);

// The index file of one opening. reserve() makes a new, empty file with a unique name in
// the private folder; its stem is what an external-file section is exported under. The
// index file is that file, or for run mode 13 the numbered "XKBExec" file beside it.
// What the name leaves behind when it goes: the index file once written and kept (the
// section document removes it when it closes); nothing else.
class TempIndexName {
 public:
  TempIndexName() = default;
  ~TempIndexName();
  TempIndexName(const TempIndexName&) = delete;
  TempIndexName& operator=(const TempIndexName&) = delete;

  // execNumber above 0: the numbered name of run mode 13. 0, or -41 / -48 when no name
  // can be made (errno says why).
  int reserve(int interfaceLanguage, int execNumber);

  // The index file's path.
  const std::string& path() const { return path_; }
  // The reserved file's name without folder and extension, and the folder with its '/'.
  const std::string& stem() const { return stem_; }
  const std::string& folder() const { return folder_; }

  // Writes the line, leaving the file read-only (mode 0444): 0, or kIndexFileFailed after
  // the warning "ZEQPView: Unable to create temporary index file for editing, msg='%s',
  // rc=%d." (the system's reason and errno, or the reason a line is refused and -28).
  // A numbered file is reused only when it is a regular file of ours.
  int write(const TempIndexLine& line, UserNotices& notices);
  bool written() const { return written_; }
  // The written index file stays for the section document.
  void keep() { kept_ = true; }
  // Removes what the name made (the reserved file, and the index file unless kept).
  void release();

 private:
  std::string path_;
  std::string reservedPath_;
  std::string stem_;
  std::string folder_;
  std::unique_ptr<files::File> reserved_;
  bool written_ = false;
  bool kept_ = false;
};

// What the section document makes of a line. The handle is rebuilt from the slot,
// division and section fields (the first field is read and not used).
struct TempIndexRecord {
  SectionHandle sectionHandle;
  SectionHandle reportHandle;
  int editorKind = kNoEditor;
  int runMode = kNoRunMode;
  int languageFlag = 0;
  std::int32_t bufferLength = 0;
  std::string dataPath;       // editor kinds 0 and 2
  std::int64_t runToken = 0;  // editor kind 1: the token the line names, 0 when it names none
  // The three words as read, for the log line.
  std::string editorWord;
  std::string runModeWord;
  std::string languageWord;
};

enum class TempIndexStatus {
  decoded,
  noLine,  // an empty file: nothing to do, nothing shown
  failed,  // the document shows kIndexDecodeFailure and keeps its initial values
};

struct TempIndexRead {
  TempIndexStatus status = TempIndexStatus::failed;
  TempIndexRecord record;
};

// The file's bytes decoded with explicit limits: nine fields separated by blanks, slots
// 1-8, divisions and sections 1-64, words of at most 32 characters, a length of 0 up to
// 2^31 - 1, a last field of at most kMaxDataPath bytes, and after it nothing but blanks
// and one line end. Anything else is a failure, never a guess.
TempIndexRead decodeTempIndexFile(std::string_view bytes);

// Reads an index file: only a regular file of ours inside the private folder, by its
// resolved path; any other file is a failure.
TempIndexRead readTempIndexFile(const std::string& path);

// The log line of a decoded record (UTF-8): with a path for editor kinds 0 and 2, with the
// run token and the first 18 bytes of the text it found (`bufferText`, code page 437) for
// kinds 1 and 3. A word outside the table is shown as read, with " (unknown)".
std::string tempIndexLogLine(const TempIndexRecord& record, const std::string& indexPath, std::string_view bufferText);

// The texts that Word runs read from the store, by the run token their index line names:
// a positive number, never used twice in one process. A section has at most one.
class RunTextTokens {
 public:
  // A new token for the section's loaded text (the section's earlier token is dropped).
  std::int64_t add(SectionHandle h);
  // The section a token stands for; none when it stands for none.
  SectionHandle find(std::int64_t token) const;
  void remove(std::int64_t token);

 private:
  std::int64_t next_ = 1;
  std::map<std::int64_t, SectionHandle> tokens_;
};

// The process's tokens.
RunTextTokens& runTextTokens();

}  // namespace zeq::ui
