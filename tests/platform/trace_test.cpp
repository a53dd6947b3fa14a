/*
 * Checks the process-wide trace sink, which writes each line as "component: text" to its current
 * receiver and drops it when there is none. The receiver is either a file opened for appending or
 * a Capture, which collects lines in memory and covers the file or outer Capture until it is
 * destroyed. The sink outlives a test, so the fixture demands that it be closed at the start and
 * closes it at the end.
 */
#include "platform/trace/trace.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.hpp"

namespace {

namespace trace = zeq::trace;
using Lines = std::vector<std::string>;
using zeq::testing_support::ScratchDir;

constexpr auto& contentsOf = zeq::testing_support::readFile;

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(trace::isOpen()) << "a test left the sink open"; }
  void TearDown() override { trace::close(); }
  ScratchDir dir;
};

TEST_F(TraceTest, ClosedByDefaultAndTracingThenDoesNothing) {
  EXPECT_FALSE(trace::isOpen());
  trace::line("Component", "dropped");
  trace::Capture capture;
  EXPECT_TRUE(capture.lines().empty()) << "a line traced while closed came through later";
}

TEST_F(TraceTest, CaptureCollectsLinesAndClosesAfter) {
  {
    trace::Capture capture;
    EXPECT_TRUE(trace::isOpen());
    trace::line("ZEQPIO::loadDivisionBlocks", "bad block at 1648");
    trace::line("X", std::string("a\0\x80z", 4));  // code page 437 bytes, zero included
    trace::line("", "");
    // The explicit lengths keep the zero byte: 4 bytes of text plus 3 for "X: " make 7.
    EXPECT_EQ(capture.lines(),
              (Lines{"ZEQPIO::loadDivisionBlocks: bad block at 1648", std::string("X: a\0\x80z", 7), ": "}));
  }
  EXPECT_FALSE(trace::isOpen());
}

TEST_F(TraceTest, NestedCapturesRestoreTheOuterOne) {
  trace::Capture outer;
  trace::line("A", "1");
  {
    trace::Capture inner;
    trace::line("A", "2");
    EXPECT_EQ(inner.lines(), (Lines{"A: 2"}));
  }
  trace::line("A", "3");
  EXPECT_EQ(outer.lines(), (Lines{"A: 1", "A: 3"}));
}

TEST_F(TraceTest, CapturesEndedOutOfOrder) {
  // Held by pointers because scopes could only end the inner one first.
  auto outer = std::make_unique<trace::Capture>();
  auto inner = std::make_unique<trace::Capture>();
  outer.reset();
  trace::line("A", "1");
  EXPECT_EQ(inner->lines(), (Lines{"A: 1"}));
  // With the outer one already gone, ending the inner one must leave the sink closed, not return
  // to the dead capture.
  inner.reset();
  EXPECT_FALSE(trace::isOpen());
  trace::line("A", "2");  // nothing left to reach
}

TEST_F(TraceTest, FileSinkAppendsLines) {
  const std::string path = dir / "trace.log";
  std::ofstream(path, std::ios::binary) << "earlier run\n";
  ASSERT_EQ(trace::openFile(path), 0);
  EXPECT_TRUE(trace::isOpen());
  trace::line("ZEQPIO::open", "rc=-31");
  trace::line("Other", "second");
  trace::close();
  EXPECT_FALSE(trace::isOpen());
  trace::line("Other", "after close");
  EXPECT_EQ(contentsOf(path), "earlier run\nZEQPIO::open: rc=-31\nOther: second\n");
}

TEST_F(TraceTest, ACaptureCoversTheFileWhileItLives) {
  const std::string path = dir / "trace.log";
  ASSERT_EQ(trace::openFile(path), 0);
  trace::line("A", "to the file");
  {
    trace::Capture capture;
    trace::line("A", "captured");
    EXPECT_EQ(capture.lines(), (Lines{"A: captured"}));
  }
  EXPECT_TRUE(trace::isOpen());
  trace::line("A", "to the file again");
  // Read while the sink is still open, so each line must reach the file without waiting for close.
  EXPECT_EQ(contentsOf(path), "A: to the file\nA: to the file again\n");
}

TEST_F(TraceTest, AFileThatCannotBeOpenedLeavesTheSinkAsItWas) {
  const std::string path = dir / "trace.log";
  ASSERT_EQ(trace::openFile(path), 0);
  EXPECT_EQ(trace::openFile(dir / "no/such/folder/trace.log"), -48);
  EXPECT_TRUE(trace::isOpen());
  trace::line("A", "still here");
  EXPECT_EQ(contentsOf(path), "A: still here\n");
}

TEST_F(TraceTest, ReopeningMovesToTheNewFile) {
  ASSERT_EQ(trace::openFile(dir / "one.log"), 0);
  trace::line("A", "1");
  ASSERT_EQ(trace::openFile(dir / "two.log"), 0);
  trace::line("A", "2");
  EXPECT_EQ(contentsOf(dir / "one.log"), "A: 1\n");
  EXPECT_EQ(contentsOf(dir / "two.log"), "A: 2\n");
}

TEST_F(TraceTest, UsedFromTwoThreadsInTurn) {
  trace::Capture capture;
  // Each thread is joined before the next starts, which fixes the order of the lines; the calls
  // never overlap.
  std::thread([] { trace::line("T", "first"); }).join();
  std::thread([] { trace::line("T", "second"); }).join();
  EXPECT_EQ(capture.lines(), (Lines{"T: first", "T: second"}));

  // The file is opened beneath the live capture, which goes on receiving: "outer" below still
  // lands in the capture.
  std::thread([this] { ASSERT_EQ(trace::openFile(dir / "t.log"), 0); }).join();
  std::thread([] {
    trace::Capture inner;
    trace::line("T", "inner");
  }).join();
  trace::line("T", "outer");
  trace::close();
  // Lines already collected stay readable after close.
  EXPECT_EQ(capture.lines(), (Lines{"T: first", "T: second", "T: outer"}));
}

}  // namespace
