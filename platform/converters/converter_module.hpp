#pragma once
// Finding and loading text-converter modules. Modules are looked for only in absolute
// folders that the caller fixes once (the program's own converter folder, or a test's);
// never in the current or the document's folder, a search path or LD_LIBRARY_PATH. A
// module file or folder that group or others can write, or that belongs to neither the
// user nor root, is refused: a module runs in-process with the user's rights.

#include <memory>
#include <string>
#include <vector>

#include "platform/converters/converter_abi.h"

namespace zeq::converters {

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

  // 1 when the module says the file is of its format; 0 when it says not, or has no
  // IsFormatCorrect32. The path is passed as given (UTF-8).
  int acceptsFile(const std::string& path) const;

 private:
  friend class ConverterLoader;
  ConverterModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

class ConverterLoader {
 public:
  // Folders that are not absolute are dropped. The application name is passed to
  // InitConverter32 in upper case.
  explicit ConverterLoader(std::vector<std::string> folders, std::string applicationName = "VANTORQ");

  const std::vector<std::string>& folders() const { return folders_; }

  // The absolute path of a module file of this name in the first folder that holds one
  // and passes the ownership and permission checks; empty when there is none. The name
  // is a bare file name (one with a '/' or that is "." or ".." finds nothing).
  std::string findModule(const std::string& fileName) const;
  bool exists(const std::string& fileName) const { return !findModule(fileName).empty(); }

  // Loads the module (RTLD_NOW | RTLD_LOCAL), binds its entry points and calls its
  // InitConverter32. Null when it is not found, refused, or not a library; the reason
  // goes to the trace.
  std::unique_ptr<ConverterModule> load(const std::string& fileName) const;

 private:
  std::vector<std::string> folders_;
  std::string applicationName_;
};

// Whether a module at this path may be loaded: the file (after links are followed) is a
// regular file, and it, the folder it lies in and the folder it was found in belong to
// the user or root and cannot be written by group or others. On refusal, why.
bool moduleIsTrusted(const std::string& path, std::string& why);

}  // namespace zeq::converters
