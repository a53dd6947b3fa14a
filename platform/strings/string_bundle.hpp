#pragma once
// The numbered strings of a resource bundle ("ZEQResE", "ZEQResF"), read at run time from
// a text file of the program folder: one "ID<TAB>text" per line, UTF-8, "#" comment
// lines and blank lines skipped, "\n", "\t" and "\\" escapes in the text. The same file
// holds the bundle's other parts in sections (resource_bundle.hpp); this class keeps only
// the numbered strings, but refuses a file whose sections are bad as well.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::strings {

class StringBundle {
 public:
  // 0; -40 when the file cannot be read; -54 for a bad line, a numbered string that is
  // not "ID<TAB>text" or given twice among them ("FILE:LINE: what" in `error`). A failed
  // load keeps what was loaded before.
  int load(const std::string& path, std::string* error = nullptr);
  // The text of `id`, or null.
  const std::string* text(int id) const;
  // The text with its %1..%9 replaced by `args` in one pass, so an argument never acts as
  // a pattern; "%%" is a percent sign. An unknown id gives "string ID" and the arguments.
  std::string format(int id, const std::vector<std::string>& args) const;
  bool empty() const { return texts_.empty(); }

 private:
  friend class ResourceBundle;
  std::map<int, std::string> texts_;
};

std::string substitute(std::string_view pattern, const std::vector<std::string>& args);

// The bundle of the interface language (1 French, else English) in the program folder.
std::string bundlePath(const std::string& programFolder, int language);

}  // namespace zeq::strings
