/*
 * Passes the model's messages on to the shared trace sink, whose open state decides whether
 * anything is written; traceFormat does not ask it and formats in any case.
 */
#include "model/model_trace.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/trace/trace.hpp"

namespace zeq {

void traceLine(std::string_view message) {
  if (!trace::isOpen()) return;
  trace::line(kModelTraceComponent, message);
}

void traceIndented(int inputLevel, std::string_view message) {
  if (!trace::isOpen()) return;
  const int levels = std::clamp(inputLevel, 1, 3);
  // Level 2 gives 3 * 2 = 6 blanks.
  std::string line(static_cast<std::size_t>(3 * levels), ' ');
  line.append(message);
  trace::line(kModelTraceComponent, line);
}

void traceChartLine(std::string_view message) { traceLine(message); }

std::string traceFormat(const char* format, ...) {
  char buffer[kTraceLineSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text would have had, so a cut text of 300 characters is
  // limited to the 239 bytes really in the buffer.
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

int openModelTrace(const std::string& folder, bool traceFlag) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += traceFlag ? "EViewer.txt" : "FViewer.txt";
  return trace::openFile(path);
}

bool modelTraceOpen() { return trace::isOpen(); }

}  // namespace zeq
