#pragma once
// Whole-file operations beside the File object: rename, removal, folder sync, identity,
// what a path names, folders, file times, and the test-only hook through which crash
// tests stop the program at any I/O point.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace zeq::files {

struct FileIdentity;

// A failed rename, removal or folder sync leaves errno saying why.

// 0, or -55 when the rename fails.
int renameFile(const std::string& from, const std::string& to);
// A rename that never replaces: 0; -42 when something is at `to`; -55 when it fails.
int renameNoReplace(const std::string& from, const std::string& to);
// 0, -40 when the file does not exist, -55 when it cannot be removed.
int removeFile(const std::string& path);
// Removes the regular file at `path` while holding an exclusive lock over all of it, so
// that a program that keeps the file locked while it works on it (an editor, a writer)
// never loses it under its hands. Never through a link at the path, never waiting on a
// FIFO; the name is removed only while it still names the locked file. `retry`, when
// given, is asked after each lock that could not be taken: true to try again.
// 0 removed; -40 nothing (or no longer this file) is there; -48 a link, not a regular
// file, not opened, or the lock not taken; -55 the removal failed.
int removeLockedFile(const std::string& path, const std::function<bool()>& retry = {});
// fsync of the folder that holds `path`, so that a create, rename or removal in it is
// durable: 0 or -55.
int syncFolderOf(const std::string& path);
// True when both paths name the same existing file (device and inode).
bool sameFile(const std::string& a, const std::string& b);
// What a path names, following links. None: nothing can be found there (a missing path,
// a dangling link, a folder that cannot be searched).
enum class PathKind { None, Folder, RegularFile, Other };
PathKind pathKind(const std::string& path);
inline bool isFolder(const std::string& path) { return pathKind(path) == PathKind::Folder; }
// True when anything is at the path (a dangling link is not anything).
bool pathExists(const std::string& path);
// True when this process may write the file at the path.
bool mayWrite(const std::string& path);
// The identity of the file the path names now, following links: false when nothing is
// found there.
bool pathIdentity(const std::string& path, FileIdentity& out);

// 1 when the path names an existing file that is not a folder (out: its size), else 0
// (out: 0).
int fileExistsWithSize(const std::string& path, std::uint64_t* outSize = nullptr);
// 1 when the folder part of the path (up to its last '/'; the current folder when it has
// none) is an existing folder, else 0.
int folderOfPathExists(const std::string& path);
// Creates the folder part of the path (a path ending in '/' names the folder itself),
// missing parents first. 1 when that folder exists afterwards (also when it already did,
// and for a path with no folder part), 0 when it cannot be made or a non-folder is in
// the way.
int createFolderPath(const std::string& path);

// Copies the file or folder at `from` (links followed) to `to`, a folder with everything
// below it, replacing files already there and keeping the others; the folders above
// `to` are made when missing. 0; -40 when nothing is at `from`; -49 when the folders
// above `to` cannot be made; -55 when the copy fails (`why`, when given, says why; what
// was copied stays).
int copyTree(const std::string& from, const std::string& to, std::string* why = nullptr);

// Sets the access and modification times (Linux keeps no creation time) through the
// opened file, never through a symbolic link. 1 when done and when the file does not
// exist; 0 on any other failure (a link at the path too).
int setFileTimes(const std::string& path, std::time_t time);

// The folder part of a path ("." when it has none), and the file name part.
std::string folderOf(const std::string& path);
std::string fileNameOf(const std::string& path);

// ---- Crash-test hook ----
enum class IoKind { Write, Sync, Truncate, Rename, Remove, FolderSync, TornWriteDone };
// Called before every write, sync, truncate, rename, removal and folder sync of the
// program's files. It may end the process there, or shorten a write to `allowed` bytes:
// the write then stores only those bytes and calls the hook once more with TornWriteDone
// (where a crash test ends the process). Unset in the program.
using IoHook = void (*)(IoKind kind, std::size_t& allowed);
void setIoHook(IoHook hook);
// The file layer's call: runs the hook when one is set.
void ioPoint(IoKind kind, std::size_t& allowed);
inline void ioPoint(IoKind kind) {
  std::size_t none = 0;
  ioPoint(kind, none);
}

}  // namespace zeq::files
