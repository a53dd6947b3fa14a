#pragma once
// The editor's own words, from its numbered string bundle in the program's data folder:
// "ZEQEdtF.strings" for a French run, else "ZEQEdtE.strings". A run's language is its
// index file's language flag; what belongs to no run (the command line, the service) speaks
// the interface language of the environment.
#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"

namespace zeq::section_editor {

std::string editorBundlePath(const std::string& programFolder, bool french);

class EditorTexts {
 public:
  // The bundle of the language, loaded once from the program's data folder. A bundle that
  // cannot be read leaves every text as "string ID" with its arguments, never nothing.
  static const EditorTexts& of(bool french);

  explicit EditorTexts(bool french) : french_(french) {}
  // Loads `path`; 0 or the bundle's error code (`error` says why).
  int load(const std::string& path, std::string* error = nullptr) { return bundle_.load(path, error); }

  bool french() const { return french_; }
  // The text of `id` with %1..%9 replaced by `args`.
  std::string text(int id, const std::vector<std::string>& args = {}) const { return bundle_.format(id, args); }
  bool has(int id) const { return bundle_.text(id) != nullptr; }

 private:
  bool french_;
  strings::StringBundle bundle_;
};

}  // namespace zeq::section_editor
