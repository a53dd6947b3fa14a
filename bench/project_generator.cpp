/*
 * Generates project files by driving the store itself, so a benchmark opens a project made the way
 * the store makes one. A slot is created on a path that must still be free, its title and default
 * format line are set up, sections are added one at a time, and closing the slot completes the
 * file. A failure on the way frees the slot and hands the store's code back with the name of the
 * step. GeneratedProject ties such a file to an object's lifetime: it reserves a private path, has
 * the project written there, and unlinks the file when it is destroyed, rebuilt or assigned over.
 */
#include "bench/project_generator.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <span>
#include <utility>

#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "store/project_store.hpp"

namespace zeq::bench {

namespace {

// Hands `rc` back unchanged, so a caller can name the step and return its code in one statement; a
// null `failedStep` skips the name.
int fail(std::string* failedStep, const char* step, int rc) {
  if (failedStep) *failedStep = step;
  return rc;
}

// Section `i` of a list mix: its description and what happens to it once added.
struct MixedSection {
  SectionDescription desc;
  bool retired = false;
  bool checkedIn = false;
};

// Everything follows from `i` alone, so two runs give the same list. The number's form is chosen
// first: 63 gives "B0063" (63 % 50 is 13, letter 63 / 50 = 1), 64 gives "01064" and 65 gives "01
// 01 09".
MixedSection mixedSection(int i) {
  MixedSection m;
  SectionDescription& d = m.desc;
  d.kind = 0;
  d.type = texttype::kLinePair;
  d.state = state::kNormal;
  char number[16];
  if (i % 50 == 13) {
    std::snprintf(number, sizeof number, "%c%04d", "ABCDEFGZ"[(i / 50) % 8], i % 10000);
    section_number::setShortNumber(d, number);
  } else if (i % 4 == 0) {
    std::snprintf(number, sizeof number, "%02d%03d", (i / 64) % 49, i % 1000);
    section_number::setShortNumber(d, number);
  } else {
    std::snprintf(number, sizeof number, "%02d %02d %02d", (i / 64) % 50, i % 64, (i / 7) % 100);
    section_number::parseNumber(d, number);
    // The high bit is set on a value from 1 to 9: for i = 7 the suffix is 0x80 | 8 = 0x88.
    if (i % 4 == 3) d.suffix1 = static_cast<std::uint8_t>(0x80 | (i % 9 + 1));
  }
  char title[80];
  std::snprintf(title, sizeof title, "Listed section %d", i);
  d.setTitle(title);
  // The first test that holds wins, so the special cases exclude each other: 130 meets both 130 %
  // 41 == 7 and 130 % 9 == 4, and becomes an external section that is not checked in.
  if (i % 37 == 5) {
    d.type = texttype::kStructured;
    d.state = state::kFromMaster;
  } else if (i % 41 == 7) {
    d.kind = 3;
    d.type = texttype::kExternalFile;
    d.state = 7;
    d.marks = 0x08;
  } else if (i % 23 == 11) {
    m.retired = true;
  } else if (i % 9 == 4) {
    m.checkedIn = true;
  }
  return m;
}

// `added` counts stored sections and `i` the descriptions used, and they drift apart because a
// check-in stores a second version. With a total of 6, the section for i = 4 is the fifth and its
// new version the sixth, and the loop ends.
int addListMix(ZEQPIO& store, int slot, const std::string& formatLine, const ProjectShape& shape, int total,
               std::string* failedStep) {
  int added = 0;
  for (int i = 0; added < total; ++i) {
    const MixedSection m = mixedSection(i);
    SectionHandle h;
    const std::string text = sectionText(formatLine, static_cast<std::size_t>(i), shape.textBytes);
    if (int rc = store.addSectionWithText(slot, m.desc, text, h, nullptr, nullptr); rc != 0)
      return fail(failedStep, "addSectionWithText", rc);
    ++added;
    if (m.retired) {
      // The stamp goes straight into the stored record, so the store has to be told of the change
      // afterwards.
      store.getSectionRecord(h)->edit.set(2020, 1, 2, 3, 4, 5);
      store.markSectionChanged(h);
    }
    // A check-in adds one more section, so it is left out when the total is already reached; with
    // a total of 5, the section for i = 4 stays as added.
    if (m.checkedIn && added < total) {
      std::string path;
      SectionHandle next;
      if (int rc = store.extractSectionToTempFile(h, path, 0); rc != 0)
        return fail(failedStep, "extractSectionToTempFile", rc);
      if (int rc = store.checkInSectionText(h, next, 0, 0); rc != 0) return fail(failedStep, "checkInSectionText", rc);
      ++added;
    }
  }
  return 0;
}

}  // namespace

int reserveProjectPath(std::string& outPath) {
  // Nobody else can write in the private folder, so the name stays free.
  std::unique_ptr<files::File> file;
  // The file is created just to claim an unused name. It is closed and unlinked again because the
  // store wants to create the project file itself.
  int rc = files::createPrivateTempFile("bench-", ".spp", outPath, file);
  if (rc != 0) return rc;
  file->close();
  ::unlink(outPath.c_str());
  return 0;
}

std::string sectionText(const std::string& formatLine, std::size_t index, std::size_t bytes) {
  std::string text = formatLine;
  // The longest line fits: 20 digits of index, a dot, 10 digits of line number, a space, 49
  // characters of prose, CR LF and the final zero make 84 bytes, so snprintf's result is the
  // length really stored.
  char line[96];
  for (int n = 1; text.size() < bytes; ++n) {
    int len =
        std::snprintf(line, sizeof line, "%zu.%d The contractor shall supply and install the work.\r\n", index, n);
    text.append(line, static_cast<std::size_t>(len));
  }
  // Whole lines overshoot the size, so the text is cut and ended with a new CR LF: for index 0, 48
  // bytes of format line and three lines of 55 make 213, cut to 198 plus 2 for a size of 200. A
  // size that would cut into the format line leaves the text longer than asked.
  if (text.size() > bytes && bytes >= formatLine.size() + 2) {
    text.resize(bytes - 2);
    text += "\r\n";
  }
  return text;
}

std::string sectionLines(const std::string& formatLine, std::size_t index, int lines) {
  std::string text = formatLine;
  char line[96];
  for (int n = 1; n <= lines; ++n) {
    int len =
        std::snprintf(line, sizeof line, "%zu.%d The contractor shall supply and install the work.\r\n", index, n);
    text.append(line, static_cast<std::size_t>(len));
  }
  return text;
}

GeneratedProject::~GeneratedProject() { remove(); }

// The source is left with an empty path, so its destructor unlinks nothing and the file has one
// owner.
GeneratedProject::GeneratedProject(GeneratedProject&& other) noexcept
    : path_(std::exchange(other.path_, {})), sections_(other.sections_) {}

GeneratedProject& GeneratedProject::operator=(GeneratedProject&& other) noexcept {
  // Without this test, assigning an object to itself would unlink its own file.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    sections_ = other.sections_;
  }
  return *this;
}

// Clearing the path makes a second call do nothing, so build, copyTo and the destructor can all
// call this without asking whether there is a file.
void GeneratedProject::remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  sections_ = 0;
}

int writeProject(const std::string& path, const ProjectShape& shape, std::size_t& outSections,
                 std::string* failedStep) {
  outSections = 0;
  ZEQPIO store;
  int slot = 0;
  int rc = store.createProjectSlot(0, slot, 0, 0, path, true);
  if (rc != 0) return fail(failedStep, "createProjectSlot", rc);

  store.slot(slot).header->setTitle("Benchmark project");
  store.slot(slot).headerDirty = 1;

  std::array<std::uint8_t, FormatLine::kShortTextLength> lineBytes{};
  rc = store.getProjectDefaultFormatText(slot, lineBytes);
  if (rc != 0) {
    store.freeSlot(slot);
    return fail(failedStep, "getProjectDefaultFormatText", rc);
  }
  const std::string formatLine(lineBytes.begin(), lineBytes.end());

  const int grid = shape.divisions * shape.sectionsPerDivision;
  // A count of 0 or one beyond the grid means the whole grid: on 64 by 64, 100 stays 100 while
  // 5,000 becomes 4,096.
  const int regular = shape.sections > 0 && shape.sections < grid ? shape.sections : grid;
  if (shape.listMix) {
    rc = addListMix(store, slot, formatLine, shape, regular, failedStep);
    if (rc != 0) {
      store.freeSlot(slot);
      return rc;
    }
    rc = store.closeProject(slot);
    if (rc != 0) {
      // A failed close may or may not have given the slot up, so it is freed only if it still
      // checks as valid.
      if (store.checkSlot(slot) == 0) store.freeSlot(slot);
      return fail(failedStep, "closeProject", rc);
    }
    outSections = static_cast<std::size_t>(regular);
    return 0;
  }
  const int total = regular + (shape.longSectionLines > 0 ? 1 : 0);
  for (int i = 0; i < total; ++i) {
    const int d = i / shape.sectionsPerDivision + 1;
    const int s = i % shape.sectionsPerDivision + 1;
    SectionDescription desc;
    desc.kind = 0;
    desc.type = texttype::kLinePair;
    desc.state = state::kFromMaster;
    char number[16];
    // Division and section count from 1: on a grid 64 wide, i = 100 is section 37 of division 2,
    // numbered "02 37 00".
    std::snprintf(number, sizeof number, "%02d %02d %02d", d % 100, s % 100, (i / 4096) % 100);
    section_number::parseNumber(desc, number);
    char title[80];
    std::snprintf(title, sizeof title, "Benchmark section %d of division %d", s, d);
    desc.setTitle(title);

    SectionHandle h;
    const std::size_t index = static_cast<std::size_t>(i);
    // The long extra section comes first in the choice, as its index lies past the regular ones; a
    // text callback then goes before textLines, and textLines before textBytes.
    const std::string text = i >= regular          ? sectionLines(formatLine, index, shape.longSectionLines)
                             : shape.text          ? shape.text(formatLine, index)
                             : shape.textLines > 0 ? sectionLines(formatLine, index, shape.textLines)
                                                   : sectionText(formatLine, index, shape.textBytes);
    rc = store.addSectionWithText(slot, desc, text, h, nullptr, nullptr);
    if (rc != 0) {
      store.freeSlot(slot);
      return fail(failedStep, "addSectionWithText", rc);
    }
  }

  rc = store.closeProject(slot);
  if (rc != 0) {
    if (store.checkSlot(slot) == 0) store.freeSlot(slot);
    return fail(failedStep, "closeProject", rc);
  }
  outSections = static_cast<std::size_t>(total);
  return 0;
}

// The old file goes first, so a failed build leaves this object empty rather than with its former
// project.
int GeneratedProject::build(const ProjectShape& shape, std::string* failedStep) {
  remove();
  std::string path;
  int rc = reserveProjectPath(path);
  if (rc != 0) return fail(failedStep, "createPrivateTempFile", rc);
  std::size_t sections = 0;
  rc = writeProject(path, shape, sections, failedStep);
  // Whatever the store made at the path is ours to remove.
  path_ = path;
  if (rc != 0) {
    remove();
    return rc;
  }
  sections_ = sections;
  return 0;
}

// `out` must be another object, because its file is removed before this one's is read.
int GeneratedProject::copyTo(GeneratedProject& out) const {
  out.remove();
  std::string bytes;
  int rc = files::readWholeFile(path_, bytes);
  if (rc != 0) return rc;
  std::string path;
  std::unique_ptr<files::File> file;
  rc = files::createPrivateTempFile("bench-", ".spp", path, file);
  if (rc != 0) return rc;
  // `out` takes the path before the write, so a half-written copy is still removed with its owner.
  out.path_ = path;
  out.sections_ = sections_;
  rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // On the disk, as a project is that a program opens: a commit's sync then writes only
  // what the commit changed, not the whole copy.
  if (rc == 0) rc = file->sync();
  if (rc == 0) rc = file->close();
  return rc;
}

std::string freshTempFolder(const std::string& prefix) {
  std::string base;
  if (files::tempFolderPath(base) != 0) return {};
  // mkdtemp overwrites the six X in place, so the string must be writable. `base` is joined
  // without a separator and has to end in one.
  std::string folder = base + prefix + "XXXXXX";
  return ::mkdtemp(folder.data()) ? folder : std::string();
}

GeneratedProject buildOrExit(const ProjectShape& shape, const char* program) {
  GeneratedProject p;
  std::string step;
  if (const int rc = p.build(shape, &step); rc != 0) {
    std::fprintf(stderr, "%s: generating the project failed in %s, rc=%d\n", program, step.c_str(), rc);
    // std::exit does not destroy the local `p`, but a failed build has already removed its file.
    std::exit(1);
  }
  return p;
}

}  // namespace zeq::bench
