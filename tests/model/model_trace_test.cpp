// The model's trace lines: closed by default, indented by input level, bounded, and
// outside text never read as a format.

#include "model/model_trace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/trace/trace.hpp"

namespace zeq {
namespace {

using Lines = std::vector<std::string>;

// Checks the trace helpers through captured lines, which carry the component name and a colon in
// front, as line() builds them.
std::string line(const std::string& text) { return std::string(kModelTraceComponent) + ": " + text; }

TEST(ModelTrace, ClosedUnlessOpened) {
  // Has to run before the capture is made, since that opens the trace.
  ASSERT_FALSE(modelTraceOpen());
  traceLine("dropped");
  trace::Capture capture;
  EXPECT_TRUE(modelTraceOpen());
  EXPECT_TRUE(capture.lines().empty());
}

TEST(ModelTrace, IndentsThreeBlanksPerLevelAndAtLeastThree) {
  trace::Capture capture;
  traceLine("PARADEF OVERFLOW!");
  // Level times three blanks, held between 3 and 9: levels 0 and 1 give 3, level 2 gives 6, levels
  // 3 and 7 give 9.
  for (int level : {0, 1, 2, 3, 7}) traceIndented(level, "x");
  traceChartLine("<para>");
  EXPECT_EQ(capture.lines(), (Lines{line("PARADEF OVERFLOW!"), line("   x"), line("   x"), line("      x"),
                                    line("         x"), line("         x"), line("<para>")}));
}

TEST(ModelTrace, FormattingIsBoundedAndTextStaysText) {
  const std::string text = "%s%n%x '" + std::string(300, 'a');
  const std::string formatted = traceFormat("entity '%s'", text.c_str());
  // The 300 letters overrun the limit, so the result is cut to one character less than the line
  // size.
  EXPECT_EQ(formatted.size(), kTraceLineSize - 1);
  EXPECT_EQ(formatted.substr(0, 16), "entity '%s%n%x '");
  EXPECT_EQ(traceFormat("hex '%X'.", 0xB6u), "hex 'B6'.");
}

}  // namespace
}  // namespace zeq
