/*
 * Turns a file problem into the fixed English phrase that a message puts after the file's name.
 */
#include "store/file_problems.hpp"

namespace zeq {

// The views point at string literals, so they stay valid for the whole run and a caller need not
// copy them.
std::string_view fileProblemText(FileProblem problem) {
  // There is no default case, so a compiler that checks enum switches can warn when a new problem
  // has no phrase yet.
  switch (problem) {
    case FileProblem::none: return {};
    // The limit is spelled out in the text and does not follow a constant, so it has to be changed
    // here too.
    case FileProblem::tooManyOpen: return "cannot be opened: 8 projects are open already";
    case FileProblem::missing: return "does not exist";
    case FileProblem::folder: return "is a folder";
    case FileProblem::notRegular: return "is not a regular file";
    case FileProblem::writerElsewhere: return "another program is writing it";
    case FileProblem::noWritePermission: return "cannot be written (no permission)";
    case FileProblem::notOpenableForWriting: return "cannot be opened for writing";
    case FileProblem::journalNotRolledBack: return "holds an interrupted commit that could not be rolled back";
    case FileProblem::notOpenableForReading: return "cannot be opened for reading";
    // The waiting time is likewise fixed in the words.
    case FileProblem::committerBusy: return "another program is committing it; tried for 10 s";
    case FileProblem::unreadable: return "cannot be read";
    case FileProblem::empty: return "not a project file (it is empty)";
    case FileProblem::shorterThanHeader: return "not a project file (shorter than a project header)";
    case FileProblem::noHeader: return "not a project file (no project header)";
    case FileProblem::newerVersion: return "written by a newer version of the program";
    case FileProblem::readOnlyProject: return "is a read-only project";
    case FileProblem::notOpenable: return "cannot be opened";
    case FileProblem::journalNotRemovable: return "has a journal left beside it that cannot be removed";
    case FileProblem::notReplaceable: return "cannot be replaced: it cannot be opened for writing";
    case FileProblem::headerUnreadable: return "its project header cannot be read";
    case FileProblem::eventsDamaged: return "its event blocks are damaged";
    case FileProblem::eventsCutShort: return "it is cut short inside its event blocks";
    case FileProblem::cutInFirstBlocks: return "it is cut short inside its first blocks";
    case FileProblem::divisionsDamaged: return "some division blocks are damaged or cut short";
    case FileProblem::recordsDamaged: return "the stored text of some sections is damaged or cut short";
  }
  // Reached only by a value outside the enumerators, such as 200 cast to the type; it reads as
  // empty, just as none does.
  return {};
}

}  // namespace zeq
