#pragma once
// Whole-file operations beside the File object: rename, removal, folder sync, identity,
// and the test-only hook through which crash tests stop the program at any I/O point.

#include <cstddef>
#include <string>

namespace zeq::files {

// 0, or -55 when the rename fails.
int renameFile(const std::string& from, const std::string& to);
// 0, -40 when the file does not exist, -55 when it cannot be removed.
int removeFile(const std::string& path);
// fsync of the folder that holds `path`, so that a create, rename or removal in it is
// durable: 0 or -55.
int syncFolderOf(const std::string& path);
// True when both paths name the same existing file (device and inode).
bool sameFile(const std::string& a, const std::string& b);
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
