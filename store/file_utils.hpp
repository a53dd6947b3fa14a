#pragma once
// Small file helpers used all over the program: whole files and line lists, temporary
// names, folders, file times, and starting other programs with a readable message when
// that fails. Failures come back as numbers, never as exceptions:
//   -40 the file does not exist (and creating it was not asked for)
//   -41 no temporary name could be made
//   -48 the file exists but cannot be opened
//   -49 writing: the folder of the path does not exist
//   -53 read error, -54 fewer bytes read than expected, -55 write error
//   -59 header longer than 1024 bytes
// Text lines are bytes (code page 437) and may hold NUL. Files have no text mode here:
// the line functions write and drop the CR of CR LF themselves.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file.hpp"

namespace zeq::fileutil {

// Open flags: the numeric mode bits callers pass, unchanged.
inline constexpr unsigned kModeRead = 0x0000;
inline constexpr unsigned kModeWrite = 0x0001;
inline constexpr unsigned kModeReadWrite = 0x0002;
inline constexpr unsigned kShareExclusive = 0x0010;
inline constexpr unsigned kModeCreate = 0x1000;      // create when missing; truncate unless...
inline constexpr unsigned kModeNoTruncate = 0x2000;  // ...this is set too

inline constexpr std::size_t kMaxHeaderRoom = 1024;

using Lines = std::vector<std::string>;

// 1 when the path names an existing file that is not a folder (out: its size), else 0
// (out: 0).
int fileExistsWithSize(const std::string& path, std::uint64_t* outSize = nullptr);

// 1 when the folder part of the path (up to its last '/'; the current folder when it has
// none) is an existing folder, else 0.
int folderOfPathExists(const std::string& path);

// Reads the file, or its first maxBytes when maxBytes is not 0, into out; an empty file
// gives an empty string. (out.c_str() supplies the zero byte after the data that callers
// of a raw buffer relied on.) Reading never creates or truncates, whatever the flags.
// 0, -40, -48 (also for what is not a regular file), -53, -54; out unchanged on failure.
int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = 0,
                  unsigned flags = kModeRead);

// Empties `lines`, then adds each line of the file: lines end at LF, and a CR just before
// the LF is dropped; a last line without LF counts, an empty file gives no line.
// 0, -40, -48, -53.
int readFileLines(const std::string& path, Lines& lines, unsigned flags = kModeRead);

// Writes the bytes from the start of the file. kModeCreate makes a missing file (and
// empties an existing one unless kModeNoTruncate); without it the file must exist and
// bytes past the new data stay. 0, -40 missing without kModeCreate, -49 the folder is
// missing (with kModeCreate), -48 other open failures, -55 write error.
int writeWholeFile(const std::string& path, std::string_view bytes, unsigned flags);

// Writes each line followed by CR LF, opening as writeWholeFile does; same codes.
int writeFileLines(const std::string& path, const Lines& lines, unsigned flags);

// out := n bytes of header room (zeros, for the caller to fill) followed by every line
// and CR LF, without a terminating zero; n grows by the lines' bytes. -59 when n > 1024
// (out and n untouched).
int joinHeaderAndLines(std::string& out, std::size_t& n, const Lines& lines);

// Writes the lines to a .txt file in the private temporary folder and shows it with the
// desktop's opener. With a base name the file is "<base>.txt" (replaced when it is
// already ours; a link or a file not ours there is refused), else a new unique name.
// The file stays until the program ends, so the viewer can read it at its own pace.
// 1 when the viewer was started; 0 when the file cannot be written or the base name is
// not a plain name, or, after a notice, when the viewer cannot be started.
int showLinesInNotepad(const Lines& lines, const std::string& baseName = {});

struct DelimiterCount {
  char opening = '{';
  char closing = '}';
  std::int16_t balance = 0;  // openings minus closings, kept in 16 bits
};
// Counts both characters over all lines; sets the balance and returns the opening count.
int countDelimiterBalance(DelimiterCount& count, const Lines& lines);

// Opens the file exclusively, trying for 2000 ms while another holds it (an exclusive
// whole-file lock): 0 on success (out holds the open, locked file), -48 when the time
// runs out, -40 when it does not exist and kModeCreate is not asked for. Opened for
// reading only, it is held with a shared lock taken while no one else held any.
// kModeCreate empties the file only once the lock is held.
int openFileWithRetry(std::unique_ptr<files::File>& out, const std::string& path, unsigned flags);

// A new, empty file in the private temporary folder, made exclusively (mode 0600), named
// prefix (default "zxq") + six random characters. 0, -41 or -48.
int makeTempFileName(std::string& outPath, const char* prefix = nullptr);

// The private temporary folder with a trailing '/': 0 or -48.
int tempFolderPath(std::string& out);

// 1 when removed, 0 on any failure.
int removeFileQuiet(const std::string& path);
// 1 when renamed, 0 on any failure; an existing file at the new path is never replaced.
int renameFileQuiet(const std::string& oldPath, const std::string& newPath);

// Creates the folder part of the path (a path ending in '/' names the folder itself),
// missing parents first. 1 when that folder exists afterwards (also when it already did,
// and for a path with no folder part), 0 when it cannot be made or a non-folder is in
// the way.
int createFolderPath(const std::string& path);

// Sets the access and modification times (Linux keeps no creation time) through the
// opened file, never through a symbolic link. 1 when done and when the file does not
// exist; 0 on any other failure (a link at the path too).
int setFileTimes(const std::string& path, std::time_t time);

// Starts `program` (searched on PATH) with `argument` as its one argument (none when
// empty; never split, never seen by a shell); with `wait`, waits for it to end. 1 when
// it ran, whatever its exit status. 0 when it could not be started, after a warning
// notice naming the reason, silently for a missing program with `quietMissing`.
// `zeroExit` is accepted for the callers' sake: a started program already gives 1.
int runProgram(const std::string& program, const std::string& argument, bool wait, bool zeroExit,
               bool quietMissing);

// Opens ("open" or empty) or prints ("print") the file with the desktop's tools. 1 on
// success (a shell result above 32) with an empty message; else 0 and the message for
// the result. There is no owner window or show command on this platform.
int shellExecuteWithMessage(const std::string& verb, const std::string& file,
                            const std::string& parameters, const std::string& folder,
                            std::string& outMessage);
// Splits a text buffer into lines (copies; the buffer is not kept). A line end is
// looked for only within 255 bytes of the line's start: a longer line and everything
// after it become one last line, as do bytes after the last LF. The CR of a CR LF pair is
// dropped; any other byte before a LF is kept.
class FileParser {
 public:
  static constexpr std::size_t kWindow = 255;

  FileParser(const char* text, std::size_t length);
  explicit FileParser(std::string_view text) : FileParser(text.data(), text.size()) {}

  const Lines& lines() const { return lines_; }
  std::size_t size() const { return lines_.size(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  // The length of the longest line in bytes.
  std::uint32_t longestLine() const { return longest_; }

 private:
  void add(std::string line);

  Lines lines_;
  std::uint32_t longest_ = 0;
};

}  // namespace zeq::fileutil
