#pragma once
// System shared libraries opened on first use instead of at start-up: a program that never
// prints or reads a data source never pays for loading CUPS, fontconfig, FreeType or the
// ODBC driver manager and everything they pull in.

#include <dlfcn.h>

#include <string>

namespace zeq::syslib {

// A library opened by its soname through the dynamic loader's own search, the same the
// libraries linked at start go through. It is never closed: its functions may be held
// anywhere in the process.
class SystemLibrary {
 public:
  explicit SystemLibrary(const char* soname);
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // What failed first: the load, or the first function that was missing.
  const std::string& error() const { return error_; }

  // Sets `out` to the library's function `name`; on a miss `out` is null, the library
  // counts as unusable and error() names the function.
  template <class F>
  void bind(F*& out, const char* name) {
    out = reinterpret_cast<F*>(lookup(name));
  }

 private:
  void* lookup(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace zeq::syslib
