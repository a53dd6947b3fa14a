#pragma once
// The kill points of the crash tests, shared by the crash writer and by the copy of
// zeqtool the tests run: every I/O point of the file layer is counted and lettered, and
// the chosen one ends the process with SIGKILL (a torn write stores half its bytes first).

#include <signal.h>

#include <cstddef>
#include <string>

#include "platform/files/file_ops.hpp"

namespace zeq::crash {

inline char kindLetter(files::IoKind kind) {
  switch (kind) {
    case files::IoKind::Write: return 'W';
    case files::IoKind::Sync: return 'S';
    case files::IoKind::Truncate: return 'T';
    case files::IoKind::Rename: return 'R';
    case files::IoKind::Remove: return 'X';
    case files::IoKind::FolderSync: return 'F';
    case files::IoKind::TornWriteDone: return '-';
  }
  return '?';
}

struct KillPoints {
  long killAt = 0;  // 0: run to the end
  bool torn = false;
  long points = 0;
  std::string kinds;  // one letter per point
  bool tornPending = false;

  // Counts the point; false for the end of a torn write, which is no point of its own
  // (the process ends there when the write was the chosen point).
  bool count(files::IoKind kind) {
    if (kind == files::IoKind::TornWriteDone) {
      if (tornPending) ::raise(SIGKILL);
      return false;
    }
    ++points;
    kinds.push_back(kindLetter(kind));
    return true;
  }
  // At the chosen point: a torn write goes on with half its bytes and ends the process
  // when they are stored; any other point ends it now.
  void killIfChosen(files::IoKind kind, std::size_t& allowed) {
    if (killAt <= 0 || points != killAt) return;
    if (torn && kind == files::IoKind::Write && allowed > 0) {
      allowed /= 2;
      tornPending = true;
      return;
    }
    ::raise(SIGKILL);
  }
};

}  // namespace zeq::crash
