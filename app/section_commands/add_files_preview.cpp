/*
 * Builds the text shown beside the file list and remembers whether a structured file was
 * previewed. A toolkit notice enters through currentSelection, which routes it to folderChanged or
 * selectionChanged; both end in show, whose result tells the caller whether the text must be
 * redrawn. The two handlers share a flag: a folder change sets it, and the next selectionChanged
 * clears it and returns without reading a file.
 */
#include "app/section_commands/add_files_preview.hpp"

#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "store/hdr_utils.hpp"

namespace zeq::ui {

namespace {

// Both languages: a structured header then gives its English title as item 3 and its
// French title as item 1.
constexpr int kBothLanguages = 2;
constexpr int kDefaultLayout = 1;
constexpr int kTitleItem = 3;
constexpr int kFirstItem = 1;
constexpr int kDateItem = 6;

// A header line as the reader keeps it (OEM) made ANSI, then shown.
std::string ansiLine(const std::string& oem) {
  static const ANSI_OEM_Cnvrt convert;
  std::string ansi;
  ansi.reserve(oem.size());
  for (char c : oem) {
    const char a = convert.toAnsi(c);
    // A character that converts to zero is dropped, so the line can come out shorter than it was
    // stored.
    if (a != '\0') ansi.push_back(a);
  }
  return codepage::cp1252ToUtf8(ansi);
}

std::string joined(const std::string& folder, const std::string& name) {
  // An absolute name ignores the folder, and a separator is added only where missing: "/a" and
  // "b.mas" give "/a/b.mas", "/" and "b.mas" give "/b.mas".
  if (name.empty() || name.front() == '/' || folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The first name of a list in double quotes, else the text itself.
std::string firstName(const std::string& fileSpec) {
  if (fileSpec.empty() || fileSpec.front() != '"') return fileSpec;
  HDRUtils scan;
  const char* position = scan.setScanText(fileSpec);
  std::string token;
  scan.nextQuotedToken(token, position);
  return token;
}

}  // namespace

AddFilesPreview::AddFilesPreview(int interfaceLanguage, StructuredHeaderSource* structured)
    : language_(interfaceLanguage), structured_(structured) {}

bool AddFilesPreview::show(std::string text) {
  if (text == text_) return false;
  text_ = std::move(text);
  return true;
}

std::string AddFilesPreview::folderText(const std::string& folder, int interfaceLanguage) {
  return (interfaceLanguage == 0 ? "Folder:\r\n\t" : "R\xC3\xA9pertoire :\r\n\t") + codepage::hostToUtf8(folder);
}

std::string AddFilesPreview::previewOfFile(const std::string& path, bool& structured, StructuredHeaderSource* source) {
  structured = false;
  HDRUtils h;
  h.headerLanguage = kBothLanguages;
  h.layoutNumber = kDefaultLayout;
  h.resetHeaderGrid();
  h.setStructuredSource(source);
  const int read = h.loadHeaderFromFile(path);
  // Set before the early return below, so a structured file counts as seen even when its header
  // yields no text.
  structured = h.formatKind == formatkind::kStructured;
  if (read == 0 || h.loaded == 0) return {};

  const std::string number = codepage::cp437ToUtf8(h.findSectionNumberText());
  const std::string title = codepage::cp437ToUtf8(h.data.item(kTitleItem));
  std::string text = number + "\t\t\t\t\t" + "\t" + title;
  if (structured) {
    text += "\r\nE:" + ansiLine(h.data.item(kTitleItem));
    text += "\r\nF:" + ansiLine(h.data.item(kFirstItem));
  } else {
    text += "\r\n" + ansiLine(h.data.item(kFirstItem));
    text += "\r\n" + ansiLine(h.data.item(kDateItem));
  }
  return text;
}

bool AddFilesPreview::initialise() {
  folderJustChanged_ = false;
  structuredSeen_ = false;
  // With no folder remembered, the first notice that names a folder and no selection counts as a
  // folder change.
  lastFolder_.clear();
  return show({});
}

bool AddFilesPreview::folderChanged(const std::string& folder) {
  lastFolder_ = folder;
  folderJustChanged_ = true;
  return show(folderText(folder, language_));
}

bool AddFilesPreview::selectionChanged(const std::string& folder, const std::string& fileSpec) {
  if (folderJustChanged_) {
    folderJustChanged_ = false;
    return false;
  }
  const std::string name = firstName(fileSpec);
  if (name.empty()) return show({});
  bool structured = false;
  std::string text = previewOfFile(joined(folder, name), structured, structured_);
  // Only ever raised here: selecting an unstructured file afterwards does not take it back,
  // initialise does.
  if (structured) structuredSeen_ = true;
  return show(std::move(text));
}

bool AddFilesPreview::currentSelection(const std::string& folder, const std::string& selected) {
  // A repeated notice for the remembered folder returns false, leaving both the text and the skip
  // flag as they were.
  if (selected.empty()) return folder != lastFolder_ ? folderChanged(folder) : false;
  if (files::isFolder(selected)) return selected != lastFolder_ ? folderChanged(selected) : false;
  return selectionChanged(folder, selected);
}

}  // namespace zeq::ui
