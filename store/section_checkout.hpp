#pragma once
// Data files of checked-out sections and the probe that tells whether the section
// editor is done with one.
//
// The editor's side of the contract (the editor link and any stand-in must honour it):
// while it works on a data file it keeps the file open and holds an open-file-description
// lock on it, fcntl(F_OFD_SETLK) with F_WRLCK over the whole file (start 0, length 0). It
// writes its saves into that same file (never a replace by rename), has written and
// fsync'ed the file before it sends a save report, writes it again only once that report
// was acknowledged (the check-in reads the file while it handles the report), and closes
// it (which drops the lock) before it sends its final report ("/DOSAVEEXIT" or
// "/DODISCARD"). The removal below runs while the program handles that report, inside the
// editor's wait for its acknowledgement: a file closed only after the report would always
// cost the probe's whole 2000 ms and stay (-58). An flock lock is not seen by the probe:
// it must be an fcntl lock.
//
// The store's side: it removes a data file with files::removeLockedFile, which opens it
// for writing without following a link and tries a non-blocking F_OFD_SETLK F_WRLCK over
// the whole file, every 100 ms for 2000 ms on a monotonic clock, and unlinks the file
// while holding that lock. A file that is already gone counts as removed.

#include <cstdint>
#include <functional>
#include <string>

namespace zeq {

struct ProjectSlot;

// Data files are "ZEQ<pid>-<start>-XXXXXX.spd" in the private temporary folder: the
// process id and its start let a later run tell a dead check-out's file from a live one's.
inline constexpr const char* kDataFilePrefix = "ZEQ";
inline constexpr const char* kDataFileSuffix = ".spd";

struct DataFileProbeTiming {
  std::function<std::int64_t()> nowMs;  // a monotonic clock in milliseconds
  std::function<void(int)> pauseMs;     // waits that many milliseconds
};

// Tests replace the clock and the pause so a held file gives up at once; an empty
// member keeps the real one.
void setDataFileProbeTiming(DataFileProbeTiming timing);

// 0 when the file was removed or is already gone; -58 while another holds it (it stays).
int removeDataFileWhenFree(const std::string& path);

// Unlinks the data files the slot still owns (sections still out, files an editor held).
void removeSlotDataFiles(ProjectSlot& slot);

}  // namespace zeq
