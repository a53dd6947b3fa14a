#pragma once
// The trace of the structured master model: notes and warnings of the tokenizer, the
// parser and the layout ("PARADEF OVERFLOW!"), one line each, through the program's trace
// sink. It stays closed unless a setting or a test opens it; while closed every call
// returns at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace zeq {

// The component every model trace line is written under.
inline constexpr std::string_view kModelTraceComponent = "model";
// A formatted trace line holds at most this many bytes, its terminator included.
inline constexpr std::size_t kTraceLineSize = 240;

// Writes the message as one line.
void traceLine(std::string_view message);
// Writes the message after three blanks per open input level, at least three: three at
// levels 0 and 1, six at level 2, nine at level 3.
void traceIndented(int inputLevel, std::string_view message);
// The tag-nesting chart's output: written like traceLine.
void traceChartLine(std::string_view message);

// printf-style formatting into at most kTraceLineSize - 1 bytes (the rest is cut). Outside
// text is always an argument ("%s"), never the format.
std::string traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the trace sink on "EViewer.txt" (traceFlag set) or "FViewer.txt" in `folder`,
// appending: 0, or -48 when the file cannot be opened (the sink then stays as it was).
int openModelTrace(const std::string& folder, bool traceFlag);

bool modelTraceOpen();

}  // namespace zeq
