#pragma once
// Finding and loading text-converter modules. Modules are looked for only in absolute
// folders that the caller fixes once (the program's own converter folder, or a test's);
// never in the current or the document's folder, a search path or LD_LIBRARY_PATH. A
// module runs in-process with the user's rights, so only a file that nobody else can
// have put there or swapped is loaded:
//   - the folder is opened from the root down, one component at a time, without
//     following links; every folder on the way belongs to the user or root, and one that
//     group or others can write is taken only when it is sticky (as /tmp is);
//   - the converter folder itself and the module belong to the user or root and cannot
//     be written by group or others; the module is a regular file, never a link;
//   - the checks are made on the open descriptors, and the descriptor that was checked
//     is what the dynamic loader opens (through /proc/self/fd), never the path again.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/converters/converter_abi.h"

namespace zeq::converters {

// A module file opened and checked, not yet loaded; closes its descriptor when
// destroyed. Invalid (fd -1) when no file passed.
class CheckedModuleFile {
 public:
  CheckedModuleFile() = default;
  CheckedModuleFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~CheckedModuleFile();
  CheckedModuleFile(CheckedModuleFile&& other) noexcept;
  CheckedModuleFile& operator=(CheckedModuleFile&& other) noexcept;
  CheckedModuleFile(const CheckedModuleFile&) = delete;
  CheckedModuleFile& operator=(const CheckedModuleFile&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The folder and file name it was found as (for messages).
  const std::string& path() const { return path_; }
  // Gives the descriptor up to the caller.
  int release();

 private:
  int fd_ = -1;
  std::string path_;
};

// One loaded module (dlopen'ed, closed when destroyed) and its entry points; any of them
// may be null when the module does not export it.
class ConverterModule {
 public:
  ~ConverterModule();
  ConverterModule(const ConverterModule&) = delete;
  ConverterModule& operator=(const ConverterModule&) = delete;

  const std::string& path() const { return path_; }
  ZeqInitConverter32 initConverter = nullptr;
  ZeqIsFormatCorrect32 isFormatCorrect = nullptr;
  ZeqForeignToRtf32 foreignToRtf = nullptr;
  ZeqRtfToForeign32 rtfToForeign = nullptr;
  ZeqConverterErrorText32 errorText = nullptr;

  // 1 when the module says the file is of its format; 0 when it says not, or has no
  // IsFormatCorrect32. The path is passed as given (UTF-8).
  int acceptsFile(const std::string& path) const;

  // Why a conversion that returned `result` failed, in the module's words when it gives
  // any, else the module's file name and the result.
  std::string describeResult(int32_t result) const;

 private:
  friend class ConverterLoader;
  ConverterModule(void* handle, unsigned long long device, unsigned long long inode, std::string procPath,
                  std::string path)
      : handle_(handle), device_(device), inode_(inode), procPath_(std::move(procPath)), path_(std::move(path)) {}
  void* handle_;
  unsigned long long device_;  // the module file it was loaded from
  unsigned long long inode_;
  std::string procPath_;  // the name the dynamic loader knows it by
  std::string path_;
};

class ConverterLoader {
 public:
  // Folders that are not absolute are dropped. The application name is passed to
  // InitConverter32 in upper case.
  explicit ConverterLoader(std::vector<std::string> folders, std::string applicationName = "VANTORQ");

  const std::vector<std::string>& folders() const { return folders_; }

  // The module file of this name in the first folder that holds one, opened and checked
  // (see the top of this file); invalid when there is none. A refused file is skipped
  // with its reason in the trace. The name is a bare file name (one with a '/' or that
  // is "." or ".." finds nothing).
  CheckedModuleFile open(const std::string& fileName) const;

  // The path of the file open() finds; empty when there is none.
  std::string findModule(const std::string& fileName) const;
  bool exists(const std::string& fileName) const { return !findModule(fileName).empty(); }

  // Loads the module (RTLD_NOW | RTLD_LOCAL), binds its entry points and calls its
  // InitConverter32. Null when it is not found, refused, or not a library; the reason
  // goes to the trace.
  std::unique_ptr<ConverterModule> load(const std::string& fileName) const;
  // The same for a file open() gave: what loads is that file, whatever its path names
  // by now.
  std::unique_ptr<ConverterModule> load(CheckedModuleFile file) const;

 private:
  std::vector<std::string> folders_;
  std::string applicationName_;
};

}  // namespace zeq::converters
