// zeqtool project import-old OLD.prj NEW.spp: an import document opens OLD.prj, its
// first save answers the Save As prompt with NEW.spp, and the document closes. The
// user's messages go to stderr with their bundle texts.

#include "tools/zeqtool_import.hpp"
#include "tools/zeqtool_common.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/old_project_files.hpp"
#include "store/project_document.hpp"

namespace zeqtool {
namespace {

constexpr const char* kUsage = "usage: zeqtool project import-old OLD.prj NEW.spp\n";

bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The name the store writes for NEW: its extension becomes ".spp".
std::string sppForm(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= nameStart) return path + ".spp";
  return path.substr(0, dot) + ".spp";
}

// The user of the command line: the Save As prompt answers NEW once, questions are
// answered so that nothing more is written, and every message goes to stderr.
class ScriptedQuestions final : public zeq::UserQuestions {
 public:
  explicit ScriptedQuestions(std::string target) : target_(std::move(target)) {}
  void message(const std::string& text, zeq::MessageIcon) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool okCancel(const std::string& text, zeq::MessageIcon) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  }
  bool yesNo(const std::string& text, zeq::MessageIcon) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
  }
  zeq::SaveAnswer askToSave(const std::string&) override { return zeq::SaveAnswer::No; }
  zeq::RetryAnswer abortRetryIgnore(const std::string&, zeq::MessageIcon, int) override {
    return zeq::RetryAnswer::Ignore;
  }
  bool promptSaveAs(const std::string&, const std::string&, std::string& chosen) override {
    if (answered_) return false;
    answered_ = true;
    chosen = target_;
    return true;
  }

 private:
  std::string target_;
  bool answered_ = false;
};

}  // namespace

int runImportOld(int argc, char** argv) {
  std::vector<std::string> files;
  for (OptionReader r(argc, argv); r.next();) {
    const std::string_view a = r.current();
    if (isHelpOption(a)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Here an argument that starts with a single dash is taken for an option too.
    if (a.starts_with('-')) return printUsageError(r.unknownOption("project import-old"), kUsage);
    files.emplace_back(a);
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "zeqtool: 'project import-old' needs OLD.prj and NEW.spp\n%s", kUsage);
    return kExitUsage;
  }
  const std::string& oldPath = files[0];
  const std::string& newPath = files[1];
  // Nothing is written when the new project would replace a file, least of all the old one.
  for (const std::string& target : {newPath, sppForm(newPath)}) {
    if (sameFile(target, oldPath)) {
      std::fprintf(stderr, "project import-old: %s is the old project itself; nothing was written\n", target.c_str());
      return kExitFailure;
    }
    if (exists(target)) {
      std::fprintf(stderr, "project import-old: %s exists; nothing was written\n", target.c_str());
      return kExitFailure;
    }
  }

  ToolContext tool;
  ScriptedQuestions questions(newPath);
  zeq::ImportedProjectDocument doc(zeq::DocumentServices::fromContext(tool.context(), questions, &tool.bundle()));
  if (!doc.openDocumentFile(oldPath)) {
    // A list without one whole entry is refused, whatever else it holds.
    struct stat st{};
    const bool sized = ::stat(oldPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (sized && (doc.lastResult == zeq::rc::kNoSuchFile || doc.lastResult == zeq::rc::kShortRead) &&
        static_cast<std::uint64_t>(st.st_size) < zeq::oldproject::kPrjEntrySize) {
      if (st.st_size == 0)
        std::fprintf(stderr, "project import-old: %s: it is empty; nothing was imported, rc=%d\n", oldPath.c_str(),
                     doc.lastResult);
      else
        std::fprintf(
            stderr,
            "project import-old: %s: it is shorter than one entry (%lld bytes; an entry takes %zu); " "nothing was imported, rc=%d\n",
            oldPath.c_str(), static_cast<long long>(st.st_size), zeq::oldproject::kPrjEntrySize, doc.lastResult);
    } else {
      std::fprintf(stderr, "project import-old: %s was not imported, rc=%d\n", oldPath.c_str(), doc.lastResult);
    }
    doc.onCloseDocument();
    return kExitFailure;
  }
  const int imported = doc.importedSections;
  if (!doc.onProjectSave() || doc.slot == 0) {
    std::fprintf(stderr, "project import-old: the new project was not saved, rc=%d\n", doc.lastResult);
    doc.onCloseDocument();
    return kExitFailure;
  }
  const std::string written = doc.pathName();
  if (!doc.onProjectClose()) doc.onCloseDocument();
  std::printf("imported %d sections\nwrote %s\n", imported, written.c_str());
  return 0;
}

}  // namespace zeqtool
