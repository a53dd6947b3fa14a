// Linked into zeqtool_crash, the copy of zeqtool that the crash tests run: the file
// layer's I/O hook, set before main from the environment.
//   ZEQ_CRASH_KILL_AT=N    SIGKILL at the Nth I/O point
//   ZEQ_CRASH_TORN=1       when that point is a write, store only half of it first
//   ZEQ_CRASH_POINTS=PATH  at a normal exit, "N KINDS BYTES" (the points, their letters
//                          as the crash writer reports them, and the bytes of all the
//                          writes) is written to PATH

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/crash_writer/kill_points.hpp"

namespace {

zeq::crash::KillPoints gKill;
unsigned long long gBytes = 0;

void hook(zeq::files::IoKind kind, std::size_t& allowed) {
  if (!gKill.count(kind)) return;
  if (kind == zeq::files::IoKind::Write) gBytes += allowed;
  gKill.killIfChosen(kind, allowed);
}

void reportPoints() {
  const char* path = std::getenv("ZEQ_CRASH_POINTS");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%ld %s %llu\n", gKill.points, gKill.kinds.c_str(), gBytes);
    std::fclose(f);
  }
}

const bool gInstalled = [] {
  if (const char* at = std::getenv("ZEQ_CRASH_KILL_AT")) gKill.killAt = std::atol(at);
  if (const char* torn = std::getenv("ZEQ_CRASH_TORN")) gKill.torn = std::string(torn) == "1";
  zeq::files::setIoHook(hook);
  std::atexit(reportPoints);
  return true;
}();

}  // namespace
