/*
 * Opens a shared library in the constructor and resolves its functions one at a time, keeping the
 * first failure as text.
 */
#include "platform/syslib/system_library.hpp"

namespace zeq::syslib {

SystemLibrary::SystemLibrary(const char* soname) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = std::string("cannot load ") + soname + ": " + (why ? why : "unknown error");
  }
}

void* SystemLibrary::lookup(const char* name) {
  if (!handle_) return nullptr;
  ::dlerror();
  void* symbol = ::dlsym(handle_, name);
  if (!symbol) {
    if (error_.empty()) error_ = std::string("the library has no function ") + name;
    // loaded() tests this handle, so one missing function makes every later lookup return null.
    handle_ = nullptr;  // left open (see the class comment), but no longer used
  }
  return symbol;
}

}  // namespace zeq::syslib
