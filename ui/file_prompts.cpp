/*
 * Turns a starting name into what an open prompt needs: an existing host folder, and either a
 * proposed file name or a filter entry. splitStartingName cuts the name at its last separator,
 * hostFolder checks or maps the folder part, and filterIndexOf finds the entry for a pattern.
 * startingName goes the other way and joins a folder and a pattern.
 */
#include "ui/file_prompts.hpp"

#include <vector>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_ops.hpp"

namespace zeq::ui {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The pieces are views into the text of `s`, which must outlive them. Even an empty text gives one
// piece, so front() on the result is valid.
std::vector<std::string_view> split(std::string_view s, char by) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t at = s.find(by); at != std::string_view::npos; at = s.find(by, from)) {
    out.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(s.substr(from));
  return out;
}

// With the filter "A|*.a;*.b|C|*.c" the pattern "*.C;*.x" is cut to "*.C", which matches part 3
// and so gives entry 1.
int filterIndexOf(std::string_view pattern, const std::string& filter) {
  const std::string_view first = split(pattern, ';').front();
  const std::vector<std::string_view> parts = split(filter, '|');
  // Names and pattern lists alternate.
  for (std::size_t entry = 0; 2 * entry + 1 < parts.size(); ++entry)
    for (std::string_view p : split(parts[2 * entry + 1], ';'))
      if (sameIgnoringCase(p, first)) return static_cast<int>(entry);
  return 0;
}

std::string fallbackFolder(const PromptFolders& folders) {
  if (!folders.documents.empty() && files::isFolder(folders.documents)) return folders.documents;
  return files::isFolder(folders.home) ? folders.home : std::string();
}

// For "C:\Work" `rest` becomes 3 and "Work" is mapped below the fallback folder; "C:\" leaves
// nothing to map and gives that folder itself.
std::string hostFolder(std::string folder, const PromptFolders& folders) {
  if (folder.empty()) return fallbackFolder(folders);
  if (folder.front() == '/') return files::isFolder(folder) ? folder : fallbackFolder(folders);
  // A stored path: the drive's root is the documents folder.
  std::size_t rest = hasDrive(folder) ? 2 : 0;
  while (rest < folder.size() && isSeparator(folder[rest])) ++rest;
  const std::string base = fallbackFolder(folders);
  if (rest >= folder.size() || base.empty()) return base;
  const files::MappedPath mapped = files::mapStoredPath(folder.substr(rest), base);
  return mapped.rc == 0 && files::isFolder(mapped.path) ? mapped.path : base;
}

}  // namespace

PromptStart splitStartingName(const std::string& name, const std::string& filter, const PromptFolders& folders) {
  std::size_t cut = std::string::npos;
  // The test comes before the decrement, so the unsigned index stops after 0 and an empty name is
  // never read.
  for (std::size_t i = name.size(); i-- > 0;)
    if (isSeparator(name[i])) {
      cut = i;
      break;
    }
  std::string folder;
  std::string last;
  if (cut != std::string::npos) {
    // "/" alone is the root, not an empty folder.
    folder = name.substr(0, cut == 0 ? 1 : cut);
    last = name.substr(cut + 1);
  } else if (hasDrive(name)) {
    // A drive with no separator: "C:x.spp" gives the folder "C:" and the name "x.spp".
    folder = name.substr(0, 2);
    last = name.substr(2);
  } else {
    last = name;
  }
  PromptStart start;
  start.folder = hostFolder(std::move(folder), folders);
  if (last.find_first_of("*?") != std::string::npos)
    start.filterIndex = filterIndexOf(last, filter);
  else
    start.fileName = std::move(last);
  return start;
}

std::string startingName(std::string_view folder, std::string_view pattern) {
  std::string name(folder);
  // An empty folder gets no separator, or the pattern would be looked for at the root.
  if (!name.empty() && !isSeparator(name.back())) name += '/';
  return name + std::string(pattern);
}

}  // namespace zeq::ui
