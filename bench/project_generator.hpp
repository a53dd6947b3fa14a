#pragma once
// Builds the large projects the benchmarks run on, through the store's own API, in the
// private temporary folder. A generated file is removed when its owner goes away.

#include <cstddef>
#include <functional>
#include <string>

namespace zeq::bench {

struct ProjectShape {
  int divisions = 64;
  int sectionsPerDivision = 64;
  std::size_t textBytes = 200;  // per section, format line included
  // When above 0: each section holds this many text lines after its format line, and
  // textBytes is not used.
  int textLines = 0;
  // When above 0: only this many sections of the grid are made, in order.
  int sections = 0;
  // When above 0: one more section after the others, of this many text lines.
  int longSectionLines = 0;
  // When set: the stored text of regular section `index` (0-based), given the project's
  // default format line; textBytes and textLines are not used.
  std::function<std::string(const std::string& formatLine, std::size_t index)> text;
  // When set: the sections are a mix as a project list shows them, of five-character,
  // lettered and six-digit numbers (some with a sub-number), with structured, retired and
  // external sections among them, and every ninth section checked out and in once, which
  // adds its newer version; `sections` (or the grid) counts the versions too.
  bool listMix = false;
};

// Writes a new project of the given shape at `path` (no file may be there yet): 0, or the
// store's code of the step that failed (`failedStep` names it). The file is the caller's.
int writeProject(const std::string& path, const ProjectShape& shape, std::string* failedStep = nullptr);

// A project file that lives as long as this object.
class GeneratedProject {
 public:
  GeneratedProject() = default;
  ~GeneratedProject();
  GeneratedProject(const GeneratedProject&) = delete;
  GeneratedProject& operator=(const GeneratedProject&) = delete;
  GeneratedProject(GeneratedProject&& other) noexcept;
  GeneratedProject& operator=(GeneratedProject&& other) noexcept;

  // Writes a new project of the given shape: 0, or the store's code of the step that
  // failed (`failedStep` names it).
  int build(const ProjectShape& shape, std::string* failedStep = nullptr);
  // A byte-for-byte copy of this project, synced, for a benchmark that changes its file.
  int copyTo(GeneratedProject& out) const;

  const std::string& path() const { return path_; }
  std::size_t sections() const { return sections_; }

 private:
  void remove();
  std::string path_;
  std::size_t sections_ = 0;
};

// A new empty folder "<prefix>XXXXXX" in the private temporary folder; empty when none
// could be made. The caller removes it.
std::string freshTempFolder(const std::string& prefix);

// A project of the given shape for a benchmark program, or the program ends with a
// message that names `program` and the step that failed.
GeneratedProject buildOrExit(const ProjectShape& shape, const char* program);

// Writes a new project of the given shape at `path` (created exclusively; -42 when it
// exists): 0, or the store's code of the step that failed (`failedStep` names it).
int writeProject(const std::string& path, const ProjectShape& shape, std::size_t& outSections,
                 std::string* failedStep = nullptr);

// A fresh project path in the private temporary folder, with no file there yet: the
// name is made exclusively and given back, so that the store can create it itself.
int reserveProjectPath(std::string& outPath);

// The text of section `index`: the project's default format line (48 bytes), then
// CR LF lines of printable text up to `bytes` in all.
std::string sectionText(const std::string& formatLine, std::size_t index, std::size_t bytes);
// The same text with exactly `lines` CR LF lines after the format line.
std::string sectionLines(const std::string& formatLine, std::size_t index, int lines);

}  // namespace zeq::bench
