#include "app/reports/wx_browser_engine.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/environment/environment.hpp"

namespace zeq::ui {
namespace {

// The module's entry, looked up once: a module that is missing or does not load stays so
// for the run, and is told once.
MakeBrowserViewFunction moduleEntry() {
  static const MakeBrowserViewFunction entry = []() -> MakeBrowserViewFunction {
#if ZEQ_HAVE_WEBVIEW
    // Only the program's own folder, by its absolute path.
    const std::string folder = environment::systemEnvironment().moduleFolder();
    if (folder.empty() || folder.front() != '/') return nullptr;
    const std::string path = folder + "/" + kBrowserModuleName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      std::fprintf(stderr, "vantorq: the browser engine's module cannot be loaded (%s): pages show without it\n",
                   why ? why : path.c_str());
      return nullptr;
    }
    // Kept loaded: the views and their handlers are its code.
    return reinterpret_cast<MakeBrowserViewFunction>(::dlsym(module, kMakeBrowserViewSymbol));
#else
    return nullptr;
#endif
  }();
  return entry;
}

}  // namespace

std::unique_ptr<BrowserView> makeBrowserView(wxWindow* parent, long style, BrowserView::Handlers handlers) {
  const MakeBrowserViewFunction make = moduleEntry();
  if (!make) return nullptr;
  return std::unique_ptr<BrowserView>(make(parent, style, handlers));
}

}  // namespace zeq::ui
