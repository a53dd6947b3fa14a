#pragma once
// A project of 4,096 generated native sections whose items and notes cite a few sections
// and standards each, made once in the private temporary folder and removed at exit: the
// input of the project reports' benchmarks.

#include <string>

namespace zeq::bench {

inline constexpr int kCitingDivisions = 64;
inline constexpr int kCitingSectionsPerDivision = 64;

// Generated section `index` with a citation added to every item and note.
std::string citingSection(int index);

class CitingProject {
 public:
  CitingProject();
  ~CitingProject();
  CitingProject(const CitingProject&) = delete;
  CitingProject& operator=(const CitingProject&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  int sections() const { return sections_; }

 private:
  std::string path_;
  int sections_ = 0;
  bool ok_ = false;
};

// The one citing project of the program, made on first use.
const CitingProject& citingProject();

}  // namespace zeq::bench
